// The marker: its box, the order of its scissor and transform work, the exclusive scissor flags,
// the transform it pushes, the edit drag, and its properties and export.
#include "components/ui-comp-marker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "ui-comp-marker-test-access.h"
#include "ui-comp-test-access.h"
#include "ui-comp-test-env.h"

namespace {

// Sets a marker up through scripts and direct calls, then looks at the calls its Draw leaves in
// the recorder, at its fields and at its exported text. Four flags decide which scissor and
// transform calls a draw makes; the area and the scale give the scissor's box, and the pushed
// transform is built about the marker's position. The tests call UpdateSize after changing the
// scale or the area, before they read a size or a scale or start an edit drag.
class UICompMarkerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        marker = env.Create<UICompMarker>("MARKER", "mark");
        UICompTestAccess(marker).scale_type = UICOMP_SCALE_ACTUAL_SIZE;
    }

    std::vector<std::string> DrawRows() {
        env.recorder.Clear();
        marker->Draw();
        return env.recorder.Rows();
    }

    std::string Export() {
        UIExportWriter out;
        marker->Export(out);
        return out.Text() ? out.Text() : "";
    }

    UICompTestEnv env;
    UICompMarker *marker = nullptr;
};

TEST_F(UICompMarkerTest, TheScissorIsOpenedOrClosedBeforeTheTransformIsPushedOrPopped) {
    struct Case {
        const char *flags;
        std::vector<std::string> rows;
    } cases[] = {
        {"", {}},
        {"enables_scissor_rectangle push_transform", {"PushScissorRectangle", "PushTransform"}},
        {"disables_scissor_rectangle pop_transform", {"PopScissorRectangle", "PopTransform"}},
        {"push_transform pop_transform", {"PushTransform", "PopTransform"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        std::string flags = c.flags;
        // All four flags are set each time, with false for those not listed, so nothing stays on
        // from the case before.
        for (const char *name : {"enables_scissor_rectangle", "disables_scissor_rectangle",
                                 "push_transform", "pop_transform"})
            env.Set(marker, (std::string("marker.") + name).c_str(),
                    flags.find(name) != std::string::npos);
        EXPECT_EQ(c.rows, DrawRows());
    }
}

// The cases follow on from each other on one marker. Setting one flag to true clears the other,
// but setting one to false leaves the other as it is: the second case keeps enables on, and the
// fourth keeps disables on.
TEST_F(UICompMarkerTest, OpeningAndClosingTheScissorAreExclusive) {
    struct Case {
        const char *property;
        bool value;
        bool enables, disables;
    } cases[] = {
        {"marker.enables_scissor_rectangle", true, true, false},
        {"marker.disables_scissor_rectangle", false, true, false},
        {"marker.disables_scissor_rectangle", true, false, true},
        {"marker.enables_scissor_rectangle", false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.property << " " << c.value);
        env.Set(marker, c.property, c.value);
        EXPECT_EQ(c.enables, UICompMarkerTestAccess(*marker).enables_scissor_rectangle);
        EXPECT_EQ(c.disables, UICompMarkerTestAccess(*marker).disables_scissor_rectangle);
    }
    // Lua truth: a 0 is true.
    env.Set(marker, "marker.push_transform", 0);
    EXPECT_TRUE(UICompMarkerTestAccess(*marker).push_transform);
}

TEST_F(UICompMarkerTest, TheScissorCoversTheBoxAndTheTransformScalesAboutThePosition) {
    // The position of one half puts the marker at 512, 384. The width is 50 * 2 = 100; the height
    // is not set, and its 128 is the default of 64 times the same scale.
    ASSERT_TRUE(env.Run("SetProperty ('position', 0.5, 0.5) SetProperty ('align', 'CENTER')"
                        "SetProperty ('scale', 2) SetProperty ('marker.area_width', 50)"
                        "SetProperty ('marker.enables_scissor_rectangle', true)"
                        "SetProperty ('marker.push_transform', true)"
                        "SetProperty ('marker.transform_scale.x', 2)"
                        "SetProperty ('marker.transform_scale.y', 2)"));
    marker->UpdateSize();
    EXPECT_FLOAT_EQ(100.0f, marker->GetWidth());
    EXPECT_FLOAT_EQ(128.0f, marker->GetHeight());
    env.recorder.Clear();
    marker->Draw();
    auto scissor = env.recorder.Calls("PushScissorRectangle");
    ASSERT_EQ(1u, scissor.size());
    // CENTER moves the box back from the position by half its size: 512 - 50 = 462 and 384 - 64 =
    // 320.
    EXPECT_EQ((std::vector<double>{462, 320, 100, 128}), scissor[0].numbers);
    auto push = env.recorder.Calls("PushTransform");
    ASSERT_EQ(1u, push.size());
    const std::vector<double> &m = push[0].numbers;
    double z = marker->GetDepth();
    // The matrix is stored row by row, four numbers to a row with the shift last; the first two
    // rows give x and y, taken at the marker's own depth.
    auto apply = [&](double x, double y) {
        return Vector2((float)(m[0] * x + m[1] * y + m[2] * z + m[3]),
                       (float)(m[4] * x + m[5] * y + m[6] * z + m[7]));
    };
    // The position stays; a point 10 right of it goes 20 right.
    Vector2 still = apply(512, 384);
    // 512 + 2 * 10 = 532, so transform_scale acts alone: with the marker's own scale of 2 mixed
    // in, the point would land on 552.
    Vector2 moved = apply(522, 384);
    EXPECT_NEAR(512.0f, still.x, 1e-3);
    EXPECT_NEAR(384.0f, still.y, 1e-3);
    EXPECT_NEAR(532.0f, moved.x, 1e-3);
    EXPECT_NEAR(384.0f, moved.y, 1e-3);
}

TEST_F(UICompMarkerTest, TheEditDragGivesTheUnscaledBoxAndNothingWithoutAScale) {
    ASSERT_TRUE(env.Run("SetProperty ('position', 0.5, 0.5) SetProperty ('align', 'HCENTER')"
                        "SetProperty ('scale', 2)"));
    marker->UpdateSize();
    // HCENTER centres the box sideways, so 30 to the right of the position is half its width: 60
    // divided by the scale of 2 is 30. Downwards the box starts at the position, so 50 / 2 = 25.
    env.host.cursor = Vector2(512.0f + 30.0f, 384.0f + 50.0f);
    marker->OnEditDrag(0.016f);
    EXPECT_FLOAT_EQ(30.0f, UICompMarkerTestAccess(*marker).area_width);
    EXPECT_FLOAT_EQ(25.0f, UICompMarkerTestAccess(*marker).area_height);
    // With a scale of 0 there is no unscaled size to divide out, so the box keeps what it had.
    env.Set(marker, "scale", 0);
    marker->UpdateSize();
    marker->OnEditDrag(0.016f);
    EXPECT_FLOAT_EQ(30.0f, UICompMarkerTestAccess(*marker).area_width);
    EXPECT_FLOAT_EQ(25.0f, UICompMarkerTestAccess(*marker).area_height);
}

TEST_F(UICompMarkerTest, ExportWritesFlagsAsBooleansAndTidiesTinyTransformValues) {
    // The export is measured against this template, so a plain value needs a line where the
    // template's differs: enables_scissor_rectangle is true here and false in the marker, and is
    // therefore written as false.
    UICompMarker *t = static_cast<UICompMarker *>(env.AddTemplate("MARKER", "DefaultMARKER"));
    UICompMarkerTestAccess(*t).enables_scissor_rectangle = true;
    UICompMarkerTestAccess(*t).transform_angle.z = 0.5f;
    marker = env.Create<UICompMarker>("MARKER", "mark2");
    EXPECT_FALSE(UICompMarkerTestAccess(*marker).enables_scissor_rectangle)
        << "a template's flags are not copied";
    ASSERT_TRUE(env.Run("SetProperty ('marker.area_height', 10)"
                        "SetProperty ('marker.pop_transform', true)"
                        "SetProperty ('marker.transform_angle.z', 1e-7)"
                        "SetProperty ('marker.transform_scale.y', 3)"));
    std::string first = Export();
    // The angle of 1e-7 is written as 0, and still gets its line because the template has 0.5. The
    // width was left alone and has none.
    EXPECT_EQ("CreateComp (\"Marker\", \"mark2\");\n"
              "SetProperty (\"marker.area_height\", 10);\n"
              "SetProperty (\"marker.enables_scissor_rectangle\", false);\n"
              "SetProperty (\"marker.pop_transform\", true);\n"
              "SetProperty (\"marker.transform_angle.z\", 0);\n"
              "SetProperty (\"marker.transform_scale.y\", 3);\n",
              first);
    ASSERT_TRUE(env.Run(first));
    marker = static_cast<UICompMarker *>(env.set.active);
    EXPECT_FALSE(UICompMarkerTestAccess(*marker).enables_scissor_rectangle);
    EXPECT_EQ(first, Export());

    UIComp *copy = marker->Clone("copy");
    // Unlike creation from a template, cloning does pass on the flags.
    EXPECT_TRUE(UICompMarkerTestAccess(*static_cast<UICompMarker *>(copy)).pop_transform);
    EXPECT_FLOAT_EQ(3.0f,
                    UICompMarkerTestAccess(*static_cast<UICompMarker *>(copy)).transform_scale.y);
    delete copy;

    // Empties the popups, as the list below is compared as a whole.
    env.recorder.Clear();
    env.Set(marker, "marker.area", 1);
    env.Get(marker, "marker.push_transform");
    EXPECT_EQ((std::vector<std::string>{
                  "UICompMarker::SetProperty: Unknown Property 'marker.area'\n",
                  "UICompMarker::GetProperty: Unknown Property 'marker.push_transform'\n"}),
              env.Popups());
}

} // namespace

namespace {

// On a screen of 1024 by 768 the scale is the smaller of 1024 / width and 768 / height. A width of
// 256 gives 4 and a height of 48 gives 16, so both together give 4. A side of 0 is skipped instead
// of divided by, and with both at 0 the scale is 1.
TEST_F(UICompMarkerTest, AFitTypeLeavesOutASideOfNoSize) {
    struct Case {
        float w, h;
        float scale;
    } cases[] = {{0, 0, 1}, {0, 48, 16}, {256, 0, 4}, {256, 48, 4}};
    UICompTestAccess(marker).scale_type = UICOMP_SCALE_FIT_INSIDE_SCREEN;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        UICompMarkerTestAccess(*marker).area_width = c.w;
        UICompMarkerTestAccess(*marker).area_height = c.h;
        marker->UpdateSize();
        EXPECT_FLOAT_EQ(c.scale, marker->GetDynamicScale());
    }
}

} // namespace
