// The world previews: one thumbnail per world file, five to a row, labelled with the file name;
// the grid's vertical pages follow the count; a tap selects, a press released on another
// thumbnail does not; "Swap" exchanges two thumbnails under their labels; "Play" starts the
// selected world; every entry builds the thumbnails afresh.
#include "meta/screen-world-previews.h"

#include <string>
#include <vector>

#include "components/ui-comp-touchgrid.h"
#include "fake-folder.h"
#include "game/game-baron-tumble.h"
#include "korva-names.h"
#include "meta-screen-env.h"
#include "physics/world-preview.h"
#include "screen-manager-test-access.h"
#include "screen-world-previews-test-access.h"
#include "ui-comp-touchgrid-test-access.h"

namespace {

// The tests fetch these components by name, so "Previews", "Play", "Swap" and "TG_Previews" must
// keep their spelling here and in the GetComp calls.
const char kUI[] = "CreateComp (\"TouchGrid\", \"TG_Previews\");\n"
                   "SetProperty (\"position\", 0.0, 0.0);\n"
                   "SetProperty (\"touchgrid.step_size_axis_x\", 1000);\n"
                   "SetProperty (\"touchgrid.step_size_axis_y\", 700);\n"
                   "CreateComp (\"Button\", \"Previews\");\n"
                   "SetProperty (\"position\", 0.1, 0.1);\n"
                   "CreateComp (\"Button\", \"Play\");\n"
                   "CreateComp (\"Button\", \"Swap\");\n";

class PreviewsTest : public MetaScreenTest {
  protected:
    // The screen is a global that outlives the test, so it is unloaded here before the base class
    // tears down the rest. FindFiles goes back only if Open got as far as replacing it; otherwise
    // the saved pointer is still null.
    void TearDown() override {
        screen.Unload();
        if (original_find_ != nullptr)
            kv->FindFiles = original_find_;
        MetaScreenTest::TearDown();
    }

    // Worlds w00.xml ... in the folder, a world file each.
    void SetWorlds(int worlds) {
        // Clearing first makes a second call replace the folder's contents, which the page-count
        // test relies on when it goes from 4 worlds to 15.
        FakeFolder::names.clear();
        for (int i = 0; i < worlds; i++) {
            char name[32];
            snprintf(name, sizeof(name), "worlds/w%02d.xml", i);
            ASSERT_TRUE(Write(name, "<?xml version=\"1.0\"?>\n<root>\n<array id=\"info\">\n"
                                    " <node id=\"name\" value=\"W\" />\n</array>\n</root>\n"));
            FakeFolder::names.push_back(name);
        }
    }

    void Open(int worlds) {
        ASSERT_TRUE(Write("ui/world-previews.lua", kUI));
        SetWorlds(worlds);
        ASSERT_TRUE(Write("timeline-phone-the-baron.xml",
                          boottree::TimelineXml({"id=\"ISOLATED_LEVEL\" screens=\"Played\""})));
        // The layout and the timeline are on disk before Start. FindFiles is swapped after it and
        // before the push, so the screen's search on entry reaches the fake folder.
        Start();
        original_find_ = kv->FindFiles;
        kv->FindFiles = FakeFolder::Find;
        // With the list emptied here, what the first test finds in it comes from entering the
        // screen alone.
        FakeFolder::asked.clear();
        played = new boottree::UIFileScreen("Played", "ui/none.lua");
        Push(&screen);
        Update(1.0f);
    }

    // The centre of cell k as the grid draws it.
    Vector2 Centre(int k) {
        // Cells are 180 by 130 units times the button's dynamic scale, filled row by row. Cell 7
        // is column 2, row 1, so it lies at the origin plus (360 s, 130 s). The tests that call
        // this draw the screen once beforehand.
        float s = screen.GetComp("Previews")->GetDynamicScale();
        return ScreenWorldPreviewsTestAccess(screen).origin +
               Vector2(180.0f * s * (float)(k % 5), 130.0f * s * (float)(k / 5));
    }
    // The pointer at the point with the left button as given, and one draw of the grid.
    void PointerAt(const Vector2 &point, bool down) {
        // The screen reacts to the pointer while it draws, so position and button have to be set
        // before the Draw call.
        ScreenManagerTestAccess(g_ScreenManager).mouse_position = point;
        kv->SetKeyState(KV_KEY_MOUSE_BUTTON_LEFT, down ? 1 : 0);
        screen.Draw(0.0f);
    }
    // A tap takes two draws, one with the button down and one with it up. Different points make a
    // press that slides off its thumbnail.
    void Tap(const Vector2 &from, const Vector2 &to) {
        PointerAt(from, true);
        PointerAt(to, false);
    }
    std::vector<std::string> Files() {
        std::vector<std::string> files;
        for (int i = 0; i < ScreenWorldPreviewsTestAccess(screen).previews.Count(); i++)
            files.push_back(
                ScreenWorldPreviewsTestAccess(screen).previews[i]->GetWorldFile().CStr());
        return files;
    }

    ScreenWorldPreviews &screen = g_ScreenWorldPreviews;
    Screen *played = nullptr;

  private:
    bool (*original_find_)(KvFileList *, const char *, const char *, bool) = nullptr;
};

TEST_F(PreviewsTest, TwelveWorldsMakeRowsOfFiveFiveAndTwoLabelledWithTheirNames) {
    Open(12);
    ASSERT_EQ(12, ScreenWorldPreviewsTestAccess(screen).previews.Count());
    // Entering the screen searches the folder once, with this one pattern.
    EXPECT_EQ(std::vector<std::string>({"worlds/ *.xml"}), FakeFolder::asked);
    // Dropping the calls made so far leaves the labels of a single draw, twelve in grid order.
    recorder->Clear();
    screen.Draw(0.0f);
    std::vector<KvRecorder::Call> labels = recorder->Calls("DrawText");
    ASSERT_EQ(12u, labels.size());
    float s = screen.GetComp("Previews")->GetDynamicScale();
    for (int k = 0; k < 12; k++) {
        SCOPED_TRACE(k);
        char name[16];
        snprintf(name, sizeof(name), "w%02d.xml", k);
        EXPECT_EQ(name, labels[k].text);
        EXPECT_NEAR(Centre(k).x, labels[k].numbers[0], 0.01f);
        EXPECT_NEAR(Centre(k).y + 48.0f * s, labels[k].numbers[1], 0.01f);
    }
    UICompTouchGrid *grid = screen.GetComp<UICompTouchGrid>("TG_Previews");
    EXPECT_EQ(1, UICompTouchGridTestAccess(*grid).axis_y.num_steps);

    // Entering again builds the thumbnails afresh, not on top of the old ones.
    g_ScreenManager.PopScreen(&screen, false);
    Update(0.5f);
    g_ScreenManager.PushScreen(&screen, 0);
    // Thumbnails appended to the old ones would give 24 here.
    EXPECT_EQ(12, ScreenWorldPreviewsTestAccess(screen).previews.Count());
}

TEST_F(PreviewsTest, TheVerticalPagesFollowTheCount) {
    Open(0);
    struct Case {
        // Twelve worlds fit on one page in the test above while fifteen need two, although both
        // fill three rows. The step count therefore does not simply follow the number of rows in
        // use.
        int worlds, steps;
    } cases[] = {{0, 1}, {4, 1}, {15, 2}, {16, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.worlds);
        SetWorlds(c.worlds);
        // Calling OnEnter directly rebuilds the thumbnails from the new folder without going
        // through the screen stack.
        screen.OnEnter();
        ASSERT_EQ(c.worlds, ScreenWorldPreviewsTestAccess(screen).previews.Count());
        screen.Draw(0.0f);
        EXPECT_EQ(c.steps,
                  UICompTouchGridTestAccess(*screen.GetComp<UICompTouchGrid>("TG_Previews"))
                      .axis_y.num_steps);
    }
}

TEST_F(PreviewsTest, ATapSelectsAPressReleasedElsewhereDoesNotAndSwapExchangesThumbnails) {
    Open(6);
    screen.Draw(0.0f);
    // The release is 3 units off the centre but still on thumbnail 2, so it counts as a tap.
    Tap(Centre(2), Centre(2) + Vector2(3.0f, 0.0f));
    EXPECT_EQ(2, ScreenWorldPreviewsTestAccess(screen).selected);
    EXPECT_EQ(0, ScreenWorldPreviewsTestAccess(screen).previous);
    Tap(Centre(3), Centre(4));
    EXPECT_EQ(2, ScreenWorldPreviewsTestAccess(screen).selected) << "released on another thumbnail";
    Tap(Centre(4), Centre(4));
    EXPECT_EQ(4, ScreenWorldPreviewsTestAccess(screen).selected);
    // Each successful tap moves the old selection into previous, and the failed one left both
    // alone. Swap below therefore works on thumbnails 4 and 2.
    EXPECT_EQ(2, ScreenWorldPreviewsTestAccess(screen).previous);

    WorldPreview *at_2 = ScreenWorldPreviewsTestAccess(screen).previews[2];
    WorldPreview *at_4 = ScreenWorldPreviewsTestAccess(screen).previews[4];
    std::vector<std::string> before = Files();
    screen.OnCompClicked(screen.GetComp("Swap"), 510);
    EXPECT_EQ(at_4, ScreenWorldPreviewsTestAccess(screen).previews[2]);
    EXPECT_EQ(at_2, ScreenWorldPreviewsTestAccess(screen).previews[4]);
    // The preview objects changed places, yet reading the file names by index gives the same list,
    // so a name belongs to the position and not to the object.
    EXPECT_EQ(before, Files()) << "the labels stay";

    screen.OnCompClicked(screen.GetComp("Play"), 510);
    // Index 4 is still selected after the swap, and its label still reads w04, so that is the
    // world started.
    EXPECT_STREQ("worlds/w04.xml", profile.GetValue("current_level", "level", "value"));
    EXPECT_STREQ("Previews", profile.GetValue("current_level", "set", "value"));
    EXPECT_STREQ("EXTRA_LEVEL_SET", profile.GetValue("current_level", "tags", "value"));
    EXPECT_TRUE(g_ScreenManager.IsScreenInStack("TimelineTransition"));
}

} // namespace
