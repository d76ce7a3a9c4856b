// The nine-patch: its size from the bitmap and the client area, its own dynamic scale, the nine
// quads it draws, the edit drag, and its properties and export.
#include "components/ui-comp-ninepatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap.h"
#include "components/ui-comp-export.h"
#include "ui-comp-ninepatch-test-access.h"
#include "ui-comp-test-access.h"
#include "ui-comp-test-env.h"

namespace {

// Checks a nine-patch by its reported size and by the vertices of the quads it draws, using a 100
// x 100 bitmap. Scripts or direct calls change the component, and a draw is then captured and
// unpacked into corners for comparison with worked positions. The scale type is fixed in the setup
// so that sizes come out in plain pixels unless a test changes it. With the default cut lines at
// 10 and 90, the borders are 10 wide on each side, and most expected numbers build on that.
class UICompNinePatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(env.WriteBitmap("ui/frame.png", 100, 100));
        patch = env.Create<UICompNinePatch>("NINEPATCH", "frame");
        UICompTestAccess(patch).scale_type = UICOMP_SCALE_ACTUAL_SIZE;
    }

    // The cache mode goes first so that it is already in force when the bitmap is named.
    void WithBitmap() {
        ASSERT_TRUE(env.Run("SetProperty ('cache_mode', 'PRELOAD')"
                            "SetProperty ('ninepatch.bitmap', 'ui/frame.png')"));
    }

    // The quads of one draw: for each, its four vertices' x, y, z, colour, u, v.
    std::vector<std::vector<double>> Quads() {
        // Drops whatever was recorded earlier, so the result holds the quads of this one draw and
        // is empty when nothing was drawn.
        env.recorder.Clear();
        patch->Draw();
        std::vector<std::vector<double>> quads;
        for (const KvRecorder::Call &call : env.recorder.Calls("DrawQuad"))
            quads.push_back(call.numbers);
        return quads;
    }

    std::string Export() {
        UIExportWriter out;
        patch->Export(out);
        return out.Text() ? out.Text() : "";
    }

    UICompTestEnv env;
    // Points at the component under test, and is moved to the recreated one in the export test, so
    // the helpers follow it.
    UICompNinePatch *patch = nullptr;
};

// Vertex v of a recorded quad: x, y, colour, u, v.
struct Vertex {
    double x, y, u, v;
};
// A vertex takes six numbers, so vertex 3 starts at 18: x and y are at 18 and 19, z and colour are
// skipped, and u and v are at 22 and 23. The vertices run top left, top right, bottom left, bottom
// right.
Vertex At(const std::vector<double> &quad, int v) {
    return {quad[6 * v], quad[6 * v + 1], quad[6 * v + 4], quad[6 * v + 5]};
}

TEST_F(UICompNinePatchTest, TheDefaultFrameSqueezesTheMiddleIntoTheClientArea) {
    WithBitmap();
    // The default client area is 50 wide, so the frame is 10 + 50 + 10 = 70. The corners keep
    // their size while the 80 pixels between the cut lines are squeezed into 50.
    EXPECT_FLOAT_EQ(70.0f, patch->GetWidth());
    EXPECT_FLOAT_EQ(70.0f, patch->GetHeight());
    auto quads = Quads();
    ASSERT_EQ(9u, quads.size());
    // Row by row, top-left corner first: (x0, y0)-(x1, y1) drawn, u and v of the corners.
    struct Expected {
        double x0, y0, x1, y1, u0, v0, u1, v1;
    } expected[] = {
        {0, 0, 10, 10, 0, 0, 0.1, 0.1},       {10, 0, 60, 10, 0.1, 0, 0.9, 0.1},
        {60, 0, 70, 10, 0.9, 0, 1, 0.1},      {0, 10, 10, 60, 0, 0.1, 0.1, 0.9},
        {10, 10, 60, 60, 0.1, 0.1, 0.9, 0.9}, {60, 10, 70, 60, 0.9, 0.1, 1, 0.9},
        {0, 60, 10, 70, 0, 0.9, 0.1, 1},      {10, 60, 60, 70, 0.1, 0.9, 0.9, 1},
        {60, 60, 70, 70, 0.9, 0.9, 1, 1},
    };
    // The table shares its edges between neighbours, so matching every row also shows that the
    // quads meet without a gap or an overlap.
    for (int q = 0; q < 9; q++) {
        SCOPED_TRACE(q);
        const Expected &e = expected[q];
        Vertex tl = At(quads[q], 0), tr = At(quads[q], 1), bl = At(quads[q], 2),
               br = At(quads[q], 3);
        EXPECT_NEAR(e.x0, tl.x, 1e-4);
        EXPECT_NEAR(e.y0, tl.y, 1e-4);
        EXPECT_NEAR(e.x1, tr.x, 1e-4);
        EXPECT_NEAR(e.y1, bl.y, 1e-4);
        EXPECT_NEAR(e.x1, br.x, 1e-4);
        EXPECT_NEAR(e.y1, br.y, 1e-4);
        EXPECT_NEAR(e.u0, tl.u, 1e-5);
        EXPECT_NEAR(e.v0, tl.v, 1e-5);
        EXPECT_NEAR(e.u1, br.u, 1e-5);
        EXPECT_NEAR(e.v1, br.v, 1e-5);
    }
}

TEST_F(UICompNinePatchTest,
       AClientAreaAsWideAsTheMiddleDrawsTheBitmapAtItsSizeScaledAboutItsCorner) {
    WithBitmap();
    ASSERT_TRUE(env.Run("SetProperty ('ninepatch.client_size', 80.9, 80) SetProperty ('scale', 2)"
                        "SetProperty ('position', 0.25, 0.5)"));
    // The client size is held in whole pixels and the fraction is cut off, not rounded: 80.9
    // becomes 80.
    EXPECT_EQ(80, UICompNinePatchTestAccess(*patch).client_width);
    // (10 + 80 + 10) * 2 = 200.
    EXPECT_FLOAT_EQ(200.0f, patch->GetWidth());
    auto quads = Quads();
    ASSERT_EQ(9u, quads.size());
    // Vertex 3 of the last quad is the frame's bottom right corner. The position (0.25, 0.5) puts
    // the top left at (256, 384), and the scaled size is added to it.
    Vertex last = At(quads[8], 3);
    EXPECT_NEAR(256 + 200, last.x, 1e-3);
    EXPECT_NEAR(384 + 200, last.y, 1e-3);
    Vertex middle = At(quads[4], 0);
    // The left border is scaled too, so the middle begins 10 * 2 = 20 after the frame's left edge.
    EXPECT_NEAR(256 + 20, middle.x, 1e-3);
}

TEST_F(UICompNinePatchTest, WithoutAFrameBitmapItIsOnePixelAndDrawsNothing) {
    patch->UpdateSize();
    EXPECT_FLOAT_EQ(1.0f, patch->GetWidth());
    EXPECT_TRUE(Quads().empty());
    // A name of no file is no bitmap: the same, not a negative size.
    ASSERT_TRUE(env.Run("SetProperty ('ninepatch.bitmap', 'ui/missing.png')"));
    EXPECT_EQ(nullptr, UICompNinePatchTestAccess(*patch).bitmap);
    EXPECT_FLOAT_EQ(1.0f, patch->GetWidth());
    EXPECT_FLOAT_EQ(1.0f, patch->GetHeight());
    EXPECT_TRUE(Quads().empty());
}

TEST_F(UICompNinePatchTest, CutLinesTakeEffectAtTheNextSizeUpdate) {
    WithBitmap();
    ASSERT_TRUE(env.Run("SetProperty ('ninepatch.bitmap_client_rect', 20, 20, 80, 80)"));
    // Still the old width, as setting the cut lines does not recompute it. After the update the
    // borders are 20 and 100 - 80 = 20, so the width is 20 + 50 + 20 = 90.
    EXPECT_FLOAT_EQ(70.0f, patch->GetWidth());
    patch->UpdateSize();
    EXPECT_FLOAT_EQ(90.0f, patch->GetWidth());
}

TEST_F(UICompNinePatchTest, RelativeToParentTakesTheParentsWholeScaleThenItsOwn) {
    WithBitmap();
    UIComp *panel = env.Create("IMAGE", "panel");
    UICompTestAccess(panel).dynamic_scale = 1.5f;
    patch->SetParent(panel);
    // Switched off to show that this scale type takes the parent's scale regardless of the flag:
    // 1.5 * 2 = 3, and 70 * 3 = 210.
    UICompTestAccess(patch).inherit_scale = false;
    patch->SetOwnScale(2.0f);
    UICompTestAccess(patch).scale_type = UICOMP_SCALE_RELATIVE_TO_PARENT;
    patch->UpdateSize();
    EXPECT_FLOAT_EQ(3.0f, patch->GetDynamicScale());
    EXPECT_FLOAT_EQ(210.0f, patch->GetWidth());
    // The fit types fit the whole frame, cover by the larger ratio.
    patch->SetParent(nullptr);
    patch->SetOwnScale(1.0f);
    UICompTestAccess(patch).scale_type = UICOMP_SCALE_FIT_TO_COVER_SCREEN;
    env.Set(patch, "ninepatch.client_size", 180, 10);
    // The frame is now 10 + 180 + 10 = 200 by 10 + 10 + 10 = 30. The ratios are 1024 / 200 = 5.12
    // and 768 / 30 = 25.6, and covering the screen needs the larger. Setting the client size
    // refreshes the scale at once, unlike the cut lines.
    EXPECT_FLOAT_EQ(768.0f / 30.0f, patch->GetDynamicScale());
}

TEST_F(UICompNinePatchTest, TheEditDragSizesTheClientAreaToReachTheCursor) {
    WithBitmap();
    ASSERT_TRUE(env.Run("SetProperty ('position', 0.5, 0.5) SetProperty ('align', 'HCENTER')"));
    // The cursor is 60 to the right of the component's position and 45.5 above it.
    env.host.cursor = Vector2(512.0f + 60.0f, 384.0f - 45.5f);
    patch->OnEditDrag(0.016f);
    // Centred across, the frame must reach 60 to both sides: 120 wide, less the borders of 10 +
    // 10, leaves 100.
    EXPECT_EQ(100, UICompNinePatchTestAccess(*patch).client_width);
    // Not centred vertically, so the distance counts once, and without its sign: 45.5 - 20 = 25.5,
    // cut to 25.
    EXPECT_EQ(25, UICompNinePatchTestAccess(*patch).client_height);
}

TEST_F(UICompNinePatchTest, PropertiesExportInTheirOrderAndReadBackTheSame) {
    WithBitmap();
    ASSERT_TRUE(env.Run("SetProperty ('ninepatch.client_size', 30, 40)"
                        "SetProperty ('ninepatch.bitmap_client_rect', 5, 6, 95, 94.5)"));
    // The height can be read by itself, although the script sets it together with the width.
    ASSERT_EQ(1, env.Get(patch, "ninepatch.client_height"));
    EXPECT_EQ("40", env.Value());
    ASSERT_EQ(1, env.Get(patch, "ninepatch.bitmap"));
    EXPECT_EQ("ui/frame.png", env.Value());
    std::string first = Export();
    // The scale type appears because the setup changed it; the position and scale were left alone
    // and have no line.
    EXPECT_EQ("CreateComp (\"NinePatch\", \"frame\");\n"
              "SetProperty (\"cache_mode\", \"PRELOAD\");\n"
              "SetProperty (\"scale_type\", \"ACTUAL_SIZE\");\n"
              "SetProperty (\"ninepatch.bitmap\", \"ui/frame.png\");\n"
              "SetProperty (\"ninepatch.bitmap_client_rect\", 5, 6, 95, 94.5);\n"
              "SetProperty (\"ninepatch.client_size\", 30, 40);\n",
              first);
    ASSERT_TRUE(env.Run(first));
    // The script's new component is the active one, so the second export and the checks after it
    // use that.
    patch = static_cast<UICompNinePatch *>(env.set.active);
    EXPECT_EQ(first, Export());

    // The clone is never added to a set, so the test has to delete it itself.
    UIComp *copy = patch->Clone("copy");
    EXPECT_EQ(30, UICompNinePatchTestAccess(*static_cast<UICompNinePatch *>(copy)).client_width);
    EXPECT_FLOAT_EQ(
        94.5f, UICompNinePatchTestAccess(*static_cast<UICompNinePatch *>(copy)).client_rect[3]);
    delete copy;

    // Clears earlier records so that the popups compared are those of the next two calls.
    env.recorder.Clear();
    env.Set(patch, "ninepatch.client_width", 3);
    env.Get(patch, "ninepatch.client_rect");
    EXPECT_EQ((std::vector<std::string>{
                  "UICompNinePatch::SetProperty: Unknown Property 'ninepatch.client_width'\n",
                  "UICompNinePatch::GetProperty: Unknown Property 'ninepatch.client_rect'\n"}),
              env.Popups());
}

} // namespace
