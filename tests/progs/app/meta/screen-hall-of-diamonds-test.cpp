// The hall of diamonds over a small map-1 of its own: the cells in district order, a fresh
// profile with nothing to replay, the diamonds awarded once (flash and sound together, 0.3 s after
// the fade-in), the watermark with every diamond, the selection previewed and the replay started
// through its timeline with the world map's progress saved, the clicks on level buttons, and a
// map of fewer cells than a full one.
#include "meta/screen-hall-of-diamonds.h"

#include <set>
#include <string>
#include <vector>

#include "components/ui-comp-button.h"
#include "components/ui-comp-textbox.h"
#include "map/terrain-types.h"
#include "meta-screen-env.h"
#include "screen-hall-of-diamonds-test-access.h"
#include "screens/timeline.h"

namespace {

const char kUI[] = "for i = 1, 32 do\n"
                   "  CreateComp (\"Button\", \"Level_\" .. i);\n"
                   "  SetProperty (\"position\", 0.03 * i, 0.4);\n"
                   "end\n"
                   "CreateComp (\"Button\", \"Terrain_green\");\n"
                   "CreateComp (\"Button\", \"Terrain_snow\");\n"
                   "CreateComp (\"Button\", \"Selector\");\n"
                   "CreateComp (\"Button\", \"TerrainSelector\");\n"
                   "CreateComp (\"Button\", \"Play\");\n"
                   "CreateComp (\"Button\", \"Exit\");\n"
                   "CreateComp (\"Textbox\", \"Diamonds\");\n"
                   "SetProperty (\"localize\", 0);\n"
                   "CreateComp (\"Textbox\", \"Watermark\");\n"
                   "SetProperty (\"localize\", 0);\n";

// Cell index i is "c<i>"; green on the first row (indices 0 to 11), snow on the rest; levels
// exist for the given indices.
class HallTest : public MetaScreenTest {
  protected:
    void Open(const std::vector<int> &levels, int cells = 144) {
        std::string nodes;
        for (int i = 0; i < cells; i++)
            nodes += " <node id=\"c" + std::to_string(i) + "\" type=\"" +
                     (i < 12 ? "green" : "snow") + "\" />\n";
        ASSERT_TRUE(Write("map-1/terrain.xml", "<?xml version=\"1.0\"?>\n<root>\n"
                                               "<array id=\"terrain\">\n" + nodes +
                                                   "</array>\n</root>\n"));
        for (int i : levels)
            ASSERT_TRUE(Write("map-1/cell-c" + std::to_string(i) + ".xml",
                              "<?xml version=\"1.0\"?>\n<root>\n<array id=\"info\">\n"
                              " <node id=\"background\" value=\"Terrain_green_2\" />\n"
                              "</array>\n</root>\n"));
        ASSERT_TRUE(Write("terrains/terrain-types.xml",
                          "<?xml version=\"1.0\"?>\n<root>\n<array id=\"types\">\n"
                          " <node id=\"green\" />\n <node id=\"snow\" />\n</array>\n</root>\n"));
        ASSERT_TRUE(Write("ui/hall-of-diamonds.lua", std::string(kUI) + kPreviewBoxUI));
        for (const char *picture :
             {"ui/gfx/diamond.png", "ui/gfx/diamond-slot.png", "ui/gfx/diamond-slot-locked.png"})
            ASSERT_TRUE(WriteGamePicture(boot.core.tree, picture));
        ASSERT_TRUE(Write("timeline-replay.xml",
                          boottree::TimelineXml({"id=\"ISOLATED_LEVEL\" screens=\"Played\""})));
        Start();
        if (TerrainTypes::GetCount() == 0) {
            ASSERT_TRUE(TerrainTypes::Load());
        }
        played = new boottree::UIFileScreen("Played", "ui/none.lua");
        Preload(&hall);
    }
    void Conquer(int i) { profile.SetValue("map-1", ("c" + std::to_string(i)).c_str(), "conquered", "1"); }
    void Replayed(int i, int throws_left) {
        std::string file = "map-1/cell-c" + std::to_string(i) + ".xml";
        profile.SetValue("REPLAY", file.c_str(), "completed", "1");
        profile.SetValueFormatted("REPLAY", file.c_str(), "THROWS_LEFT", "%d", throws_left);
    }
    bool Shown(int n) { return hall.GetComp(("Level_" + std::to_string(n)).c_str())->IsVisible(); }
    const char *Text(const char *name) { return hall.GetComp<UICompTextbox>(name)->GetText(); }

    ScreenHallOfDiamonds &hall = g_ScreenHallOfDiamonds;
    ScreenHallOfDiamondsTestAccess access{g_ScreenHallOfDiamonds};
    Screen *played = nullptr;
};

TEST_F(HallTest, TheCellsGoDistrictByDistrictColumnByColumn) {
    Open({});
    ASSERT_EQ(144, access.cell_order.Count());
    EXPECT_EQ(std::vector<int>({96, 108, 120, 132, 97}),
              std::vector<int>(access.cell_order.Data(), access.cell_order.Data() + 5));
    EXPECT_EQ(91, access.cell_order[143]);
    EXPECT_EQ(144u, std::set<int>(access.cell_order.Data(), access.cell_order.Data() + 144).size());

    // No level at all: nothing to collect, so no watermark either.
    g_ScreenManager.PushScreen(&hall, 0);
    hall.Draw(0.0f);
    EXPECT_STREQ("0 / 0", Text("Diamonds"));
    EXPECT_STREQ("", Text("Watermark"));
}

TEST_F(HallTest, AFreshProfileHasNothingToReplay) {
    Open({0, 1, 20});
    g_ScreenManager.PushScreen(&hall, 0);
    Update(1.0f);
    EXPECT_TRUE(access.selected_terrain.IsEmpty());
    EXPECT_EQ(0, access.levels.Count());
    for (int n = 1; n <= 32; n++)
        EXPECT_FALSE(Shown(n)) << n;
    hall.Draw(0.0f);
    EXPECT_STREQ("0 / 3", Text("Diamonds"));
    EXPECT_STREQ("", Text("Watermark"));

    // Once a level is won, the next visit shows its terrain and its level: the empty visit
    // before chose nothing.
    g_ScreenManager.PopScreen(&hall, false);
    Update(0.5f);
    Conquer(1);
    g_ScreenManager.PushScreen(&hall, 0);
    Update(1.0f);
    EXPECT_STREQ("green", access.selected_terrain.CStr());
    EXPECT_EQ(2, access.selected_level); // c1, after c0 among green's levels
    EXPECT_TRUE(Shown(1) && Shown(2));
}

// Play with nothing to replay does nothing: no level without a file, no black screen; nor does a
// selection left over from a list that has changed since (another profile's).
TEST_F(HallTest, PlayWithoutAConqueredSelectionStartsNothing) {
    Open({0, 1, 20});
    UseWorldMap("map-1");
    const struct {
        const char *what;
        bool conquer_first; // before the visit, taken back after it
    } cases[] = {{"a selection no longer conquered", true}, {"nothing conquered", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.conquer_first)
            Conquer(0);
        g_ScreenManager.PushScreen(&hall, 0);
        Update(1.0f);
        if (c.conquer_first) {
            ASSERT_EQ(1, access.selected_level);
            profile.RemoveCategory("map-1");
            hall.RebuildLevelList();
        }
        profile.RemoveCategory("current_level");
        hall.OnCompClicked(hall.GetComp("Play"), 510);
        EXPECT_EQ(nullptr, profile.GetValue("current_level", "level", "value"));
        EXPECT_FALSE(g_ScreenManager.IsScreenInStack("TimelineTransition"));
        g_ScreenManager.PopScreen(&hall, false);
        Update(0.5f);
    }
}

TEST_F(HallTest, NewDiamondsFlashAndSoundTogetherOnceAfterTheFadeIn) {
    Open({0, 1, 2, 5});
    for (int i : {0, 1, 2})
        Conquer(i);
    Replayed(1, 2);
    Replayed(2, 1);
    Replayed(0, 0); // won without throws left: no diamond, the faint icon
    g_ScreenManager.PushScreen(&hall, 0);
    EXPECT_EQ("green", std::string(access.selected_terrain.CStr()));
    ASSERT_EQ(4, access.levels.Count());
    EXPECT_EQ(1, access.selected_level) << "the first level without a diamond";

    int frames_with_sound = 0, sounds = 0;
    float shown_for = -1.0f;
    for (int frame = 0; frame < 120; frame++) {
        int before = recorder->Count("PlaySound", "sfx/combo");
        g_ScreenManager.Update(1.0f / 60.0f);
        if (hall.IsTransitionFinished() && shown_for < 0.0f)
            shown_for = 0.0f;
        else if (shown_for >= 0.0f)
            shown_for += 1.0f / 60.0f;
        int now = recorder->Count("PlaySound", "sfx/combo") - before;
        if (now > 0) {
            frames_with_sound++;
            sounds += now;
            EXPECT_NEAR(0.3f, shown_for, 0.05f);
            EXPECT_EQ(2, access.flashes.NumActive());
        }
    }
    EXPECT_EQ(1, frames_with_sound);
    EXPECT_EQ(2, sounds);
    EXPECT_EQ(2, access.diamonds_won);
    EXPECT_STREQ("1", profile.GetValue("REPLAY", "map-1/cell-c1.xml", "ack"));
    // Two diamonds over the 32 buttons of the hall.
    EXPECT_EQ(6, profile.GetStatisticsInt("Progress_REPLAY"));
    UICompButton *faint = hall.GetComp<UICompButton>("Level_1");
    ASSERT_NE(nullptr, faint->GetIcon());
    EXPECT_FLOAT_EQ(0.075f, faint->GetIconColor().a);

    // The next visit awards nothing again.
    g_ScreenManager.PopScreen(&hall, false);
    Update(0.5f);
    recorder->Clear();
    g_ScreenManager.PushScreen(&hall, 0);
    Update(2.0f);
    EXPECT_EQ(0, recorder->Count("PlaySound", "sfx/combo"));
}

TEST_F(HallTest, EveryDiamondShowsTheWatermark) {
    Open({0, 1});
    for (int i : {0, 1}) {
        Conquer(i);
        Replayed(i, 3);
    }
    profile.AddActiveTime(12345.678f);
    profile.SetStatisticsInt("WINS", 4);
    profile.SetStatisticsInt("LOSES", 5);
    profile.SetStatisticsInt("RESTARTS", 6);
    g_ScreenManager.PushScreen(&hall, 0);
    Update(2.0f);
    hall.Draw(0.0f);
    EXPECT_STREQ("2 / 2", Text("Diamonds"));
    EXPECT_STREQ("123\n4-5-6", Text("Watermark"));
}

TEST_F(HallTest, ClicksSelectConqueredLevelsAndPlayTheSelectedOne) {
    Open({0, 1, 2});
    UseWorldMap("map-1");
    Conquer(0);
    Conquer(2);
    g_ScreenManager.PushScreen(&hall, 0);
    Update(1.0f);
    ASSERT_EQ(1, access.selected_level);
    // The selection is drawn through the world map's level preview.
    hall.Draw(0.0f);
    EXPECT_EQ("map-1/cell-c0.xml", PreviewedFile());
    // Level 2 (cell 1) is not conquered: nothing changes.
    hall.OnCompClicked(hall.GetComp("Level_2"), 510);
    EXPECT_EQ(1, access.selected_level);
    hall.OnCompClicked(hall.GetComp("Level_3"), 510);
    EXPECT_EQ(3, access.selected_level);
    EXPECT_FALSE(g_ScreenManager.IsScreenInStack("TimelineTransition"));
    hall.OnCompClicked(hall.GetComp("Level_3"), 510);
    EXPECT_STREQ("timeline-replay.xml", g_Timeline.GetActiveTimeline());
    EXPECT_STREQ("map-1/cell-c2.xml", profile.GetValue("current_level", "level", "value"));
    EXPECT_STREQ("REPLAY", profile.GetValue("current_level", "set", "value"));
    EXPECT_STREQ("LAST_ROCK_IS_DIAMOND", profile.GetValue("current_level", "effects", "value"));
    EXPECT_STREQ("Terrain_green", profile.GetValue("world_map", "background", "value"));
    EXPECT_TRUE(g_ScreenManager.IsScreenInStack("TimelineTransition"));
    EXPECT_STREQ("map-1", profile.GetValue("worldmap", "current_map", "value"))
        << "the world map's progress is saved";
}

TEST_F(HallTest, AMapOfFewerCellsListsWhatItHas) {
    Open({0, 3}, 20);
    Conquer(0);
    Conquer(3);
    g_ScreenManager.PushScreen(&hall, 0);
    Update(1.0f);
    EXPECT_EQ(2, access.levels.Count());
    EXPECT_TRUE(Shown(2));
    EXPECT_FALSE(Shown(3));
}

} // namespace
