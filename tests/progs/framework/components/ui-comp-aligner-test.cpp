// The aligner: which children it lays out, the grid it chooses, where each child goes, the
// automatic area, the edit drag, and its properties, clone and export.
#include "components/ui-comp-aligner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "components/ui-comp-export.h"
#include "ui-comp-aligner-test-access.h"
#include "ui-comp-test-access.h"
#include "ui-comp-test-env.h"

namespace {

class UICompAlignerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        aligner = env.Create<UICompAligner>("ALIGNER", "grid");
        // Not the default scale type, which is why the export test finds a scale_type line in its
        // text.
        UICompTestAccess(aligner).scale_type = UICOMP_SCALE_ACTUAL_SIZE;
        env.OnScreen(aligner, false);
    }

    // n children of w x h on the aligner's screen, in set order.
    void Children(int n, float w = 40.0f, float h = 40.0f) {
        for (int i = 0; i < n; i++) {
            UIComp *child = env.Create("RECTANGLE", ("c" + std::to_string(i)).c_str());
            child->SetScreen(aligner->GetScreen());
            child->SetParent(aligner);
            child->SetSize(w, h);
            // Creation order is layout order, so children[i] is the child in cell i as long as
            // none is hidden.
            children.push_back(child);
        }
    }

    // Writes the fields past the property setters, so UpdateSize has to follow before the next
    // Update lays out in the new box.
    void Area(float w, float h) {
        UICompAlignerTestAccess(*aligner).area_width = w;
        UICompAlignerTestAccess(*aligner).area_height = h;
        aligner->UpdateSize();
    }

    std::string Export() {
        UIExportWriter out;
        aligner->Export(out);
        // Text() may be null, and a std::string must not be built from a null pointer.
        return out.Text() ? out.Text() : "";
    }

    UICompTestEnv env;
    // Both this and the children are plain pointers to what env created; the fixture deletes none
    // of them.
    UICompAligner *aligner = nullptr;
    std::vector<UIComp *> children;
};

TEST_F(UICompAlignerTest, FiveChildrenFillFourColumnsAndCentreTheLastRow) {
    Children(5);
    Area(200, 100);
    aligner->Update(0.0f);
    // A child of 40 takes 48 with its padding, so 200 / 48 gives four columns, each 0.25 wide with
    // centres at -0.375, -0.125, 0.125 and 0.375. Two rows have their centres at -0.25 and 0.25,
    // and the fifth child, alone in its row, sits at x = 0.
    const float expected[5][2] = {
        {-0.375f, -0.25f}, {-0.125f, -0.25f}, {0.125f, -0.25f}, {0.375f, -0.25f}, {0.0f, 0.25f}};
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(expected[i][0], children[i]->GetPosition().x, 1e-6);
        EXPECT_NEAR(expected[i][1], children[i]->GetPosition().y, 1e-6);
    }
    // Measured from the top-left corner when the aligner is placed by it.
    aligner->SetAlign(KV_ALIGN_TOP_LEFT);
    aligner->Update(0.0f);
    // The same cells shifted by half a box: -0.375 + 0.5 = 0.125 across and -0.25 + 0.5 = 0.25
    // down.
    EXPECT_NEAR(0.125f, children[0]->GetPosition().x, 1e-6);
    EXPECT_NEAR(0.25f, children[0]->GetPosition().y, 1e-6);
    EXPECT_NEAR(0.5f, children[4]->GetPosition().x, 1e-6);
}

TEST_F(UICompAlignerTest, TheGridFollowsTheChildrenTheBoxAndTheFixedCounts) {
    struct Case {
        const char *what;
        int n;
        float child;
        float area_w, area_h;
        int fixed_columns, fixed_rows;
        // In three columns the centres are a third of the box apart, so the last one is at 1/3; in
        // two rows the lower one is at 0.25.
        float x_last, y_last; // the last child's position
    } cases[] = {
        // 3 columns fit; 2 rows, the last row of one centred.
        {"four in three columns", 4, 40, 150, 100, 0, 0, 0.0f, 0.25f},
        // More fixed columns than children: one row of all of them.
        {"columns clamped", 3, 40, 400, 100, 10, 0, 1.0f / 3.0f, 0.0f},
        // Taller than the box with padding: one row, however narrow.
        {"too tall", 3, 90, 60, 100, 0, 0, 1.0f / 3.0f, 0.0f},
        // Fixed rows beyond the children are clamped to them.
        {"rows clamped", 2, 40, 100, 400, 1, 9, 0.0f, 0.25f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Keeps only the aligner, the first component created, so the children of the previous
        // case do not count in this one. The vector is cleared with it, as back() must be a child
        // of this case.
        env.set.comps.resize(1);
        children.clear();
        Children(c.n, c.child, c.child);
        UICompAlignerTestAccess(*aligner).fixed_num_columns = c.fixed_columns;
        UICompAlignerTestAccess(*aligner).fixed_num_rows = c.fixed_rows;
        Area(c.area_w, c.area_h);
        aligner->Update(0.0f);
        EXPECT_NEAR(c.x_last, children.back()->GetPosition().x, 1e-5);
        EXPECT_NEAR(c.y_last, children.back()->GetPosition().y, 1e-5);
    }
}

TEST_F(UICompAlignerTest, HiddenChildrenKeepTheirPlaceAndABoxOfNoSizeMovesNobody) {
    Children(3);
    // A hidden child takes no cell: the two others split the row into halves centred at -0.25 and
    // 0.25, where three would stand at -1/3, 0 and 1/3.
    children[1]->SetVisible(false);
    children[1]->MoveTo(Vector3(0.7f, 0.7f, 0.0f));
    Area(200, 100);
    aligner->Update(0.0f);
    EXPECT_FLOAT_EQ(0.7f, children[1]->GetPosition().x);
    EXPECT_NEAR(-0.25f, children[0]->GetPosition().x, 1e-6) << "two children share the row";
    EXPECT_NEAR(0.25f, children[2]->GetPosition().x, 1e-6);

    for (float w : {0.0f, 200.0f}) {
        children[0]->MoveTo(Vector3(0.1f, 0.2f, 0.0f));
        // One side is zero in each round: 0 x 200 first, then 200 x 0. Neither may move a child or
        // leave a NaN from a division by the size.
        Area(w, 200.0f - w);
        aligner->Update(0.0f);
        EXPECT_FLOAT_EQ(0.1f, children[0]->GetPosition().x) << w;
        EXPECT_FALSE(std::isnan(children[2]->GetPosition().y)) << w;
    }
}

TEST_F(UICompAlignerTest, AnAutomaticWidthLeavesRoomForOneMoreColumn) {
    Children(6);
    UICompAlignerTestAccess(*aligner).automatic_area_width = true;
    UICompAlignerTestAccess(*aligner).fixed_num_rows = 2;
    aligner->UpdateSize();
    // Six children in two rows need three columns; one more makes four of 48, or 192. The height
    // is not automatic yet and keeps its 64.
    EXPECT_FLOAT_EQ(4 * 48.0f, UICompAlignerTestAccess(*aligner).area_width);
    EXPECT_FLOAT_EQ(64.0f, UICompAlignerTestAccess(*aligner).area_height);
    UICompAlignerTestAccess(*aligner).automatic_area_height = true;
    aligner->UpdateSize();
    // The height gets no spare row: two rows of 48 make 96.
    EXPECT_FLOAT_EQ(2 * 48.0f, UICompAlignerTestAccess(*aligner).area_height);

    // Without a scale the area stays as it is.
    UICompTestAccess(aligner).dynamic_scale = 0.0f;
    // Three rows would need two columns and one spare, 3 x 48 = 144, so a width still at 192 shows
    // that nothing was recalculated.
    UICompAlignerTestAccess(*aligner).fixed_num_rows = 3;
    aligner->UpdateSize();
    EXPECT_FLOAT_EQ(4 * 48.0f, UICompAlignerTestAccess(*aligner).area_width);
}

TEST_F(UICompAlignerTest, TheEditDragSizesTheUnscaledBoxAndNothingWithoutAScale) {
    // The script acts on the active component, here the aligner, and puts its centre at (512,
    // 384).
    ASSERT_TRUE(env.Run("SetProperty ('position', 0.5, 0.5) SetProperty ('scale', 2)"));
    aligner->UpdateSize();
    env.host.cursor = Vector2(512.0f + 50.0f, 384.0f - 20.0f);
    aligner->OnEditDrag(0.016f);
    // The cursor is 50 to the right of the centre, so the box spans 100 on screen, and 100 / 2 =
    // 50 unscaled. Upwards, 20 gives 40 / 2 = 20; the side of the centre the cursor is on does not
    // matter.
    EXPECT_FLOAT_EQ(50.0f, UICompAlignerTestAccess(*aligner).area_width)
        << "centred: twice the span, at half scale";
    EXPECT_FLOAT_EQ(20.0f, UICompAlignerTestAccess(*aligner).area_height);
    UICompTestAccess(aligner).dynamic_scale = 0.0f;
    aligner->OnEditDrag(0.016f);
    EXPECT_FLOAT_EQ(50.0f, UICompAlignerTestAccess(*aligner).area_width);
}

TEST_F(UICompAlignerTest, ExportWritesFlagsAsBooleansAndACloneKeepsThePadding) {
    ASSERT_TRUE(env.Run("SetProperty ('aligner.area_width', 120)"
                        "SetProperty ('aligner.min_padding', 0.5)"
                        "SetProperty ('aligner.fixed_num_columns', 3.7)"
                        "SetProperty ('aligner.automatic_area_height', 0)"));
    EXPECT_TRUE(UICompAlignerTestAccess(*aligner).automatic_area_height) << "Lua truth: 0 is true";
    ASSERT_EQ(1, env.Get(aligner, "aligner.area_width"));
    EXPECT_EQ("120", env.Value());
    std::string first = Export();
    // Properties left at their defaults, such as area_height, are not written. The column count is
    // a whole number, so 3.7 comes out as 3.
    EXPECT_EQ("CreateComp (\"Aligner\", \"grid\");\n"
              "SetProperty (\"scale_type\", \"ACTUAL_SIZE\");\n"
              "SetProperty (\"aligner.area_width\", 120);\n"
              "SetProperty (\"aligner.min_padding\", 0.5);\n"
              "SetProperty (\"aligner.fixed_num_columns\", 3);\n"
              "SetProperty (\"aligner.automatic_area_height\", true);\n",
              first);
    UICompAligner *copy = static_cast<UICompAligner *>(aligner->Clone("copy"));
    EXPECT_FLOAT_EQ(0.5f, UICompAlignerTestAccess(*copy).min_padding);
    EXPECT_EQ(3, UICompAlignerTestAccess(*copy).fixed_num_columns);
    EXPECT_TRUE(UICompAlignerTestAccess(*copy).automatic_area_height);
    // The clone belongs to the caller.
    delete copy;

    // Running the exported text creates a second aligner, which becomes the active one. Exporting
    // that one must give the same text again, so nothing is lost on the way through a file.
    ASSERT_TRUE(env.Run(first));
    aligner = static_cast<UICompAligner *>(env.set.active);
    EXPECT_EQ(first, Export());

    // Drops what was recorded so far, so that only the messages of the next two calls are
    // compared, in call order.
    env.recorder.Clear();
    env.Set(aligner, "aligner.rows", 2);
    env.Get(aligner, "aligner.min_padding");
    EXPECT_EQ((std::vector<std::string>{
                  "UICompAligner::SetProperty: Unknown Property 'aligner.rows'\n",
                  "UICompAligner::GetProperty: Unknown Property 'aligner.min_padding'\n"}),
              env.Popups());
}

} // namespace
