// The level-set screens: the crates of levels won since the last visit break once, after the
// fade-in, with their splinters and sound; the set's progress counts only its level buttons; the
// first level not won is selected and previewed; a click on the selected level plays it through
// the set's timeline, saving the world map's progress; the set's achievement comes with the last level, through the gate; a set without a
// first level button writes nothing; Escape leaves.
#include "meta/screen-level-set.h"

#include <string>
#include <vector>

#include "components/ui-comp-button.h"
#include "korva-names.h"
#include "meta-screen-env.h"
#include "screen-level-set-test-access.h"
#include "screens/achievement-manager.h"
#include "screens/timeline.h"
#include "test-bitmap.h"

namespace {

std::string SetUI(int buttons) {
    return "for i = 1, " + std::to_string(buttons) +
           " do\n"
           "  CreateComp (\"Button\", \"Level_\" .. i);\n"
           "  SetProperty (\"position\", 0.05 * i, 0.3);\n"
           "end\n"
           "CreateComp (\"Button\", \"Selector\");\n"
           "CreateComp (\"Button\", \"Play\");\n"
           "CreateComp (\"Button\", \"Exit\");\n" +
           kPreviewBoxUI;
}

class LevelSetTest : public MetaScreenTest {
  protected:
    void Open(ScreenLevelSetTemplate *set, int buttons, int level_files = 30) {
        screen = set;
        ASSERT_TRUE(Write("ui/level-set-" +
                              std::string(ScreenLevelSetTemplateTestAccess(*set).set_name.CStr()) +
                              ".lua",
                          SetUI(buttons)));
        for (int n = 1; n <= level_files; n++)
            ASSERT_TRUE(Write(set->GetLevelFile(n).CStr(), "<?xml version=\"1.0\"?>\n<root/>\n"));
        ASSERT_TRUE(WriteImageFile(boot.core.tree.ResPath(ScreenLevelSetTemplate::kCrateBitmap),
                                   16, 16, Rgba{150, 100, 50, 255}));
        ASSERT_TRUE(Write("fxs/wood-destroyed.lua", "PartFXParm (\"num_parts\", 3);\n"
                                                    "PartFXParm (\"age_to_die\", 1, 1);\n"));
        ASSERT_TRUE(Write("timeline-level-set.xml",
                          boottree::TimelineXml({"id=\"ISOLATED_LEVEL\" screens=\"Played\""})));
        ASSERT_TRUE(Write("achievements/achievements.xml",
                          "<?xml version=\"1.0\"?>\n<root>\n<array id=\"ACHIEVEMENTS\">\n"
                          " <node id=\"GRENADIER\" name=\"Grenadier\" />\n"
                          " <node id=\"ONE_ROCK_MASTER\" name=\"Master\" />\n</array>\n</root>\n"));
        Start(false, {}, "NO_MULTITHREADED_SAVING,ACHIEVEMENTS");
        ASSERT_TRUE(g_AchievementManager.Initialize());
        played = new boottree::UIFileScreen("Played", "ui/none.lua");
        Preload(set);
    }
    void Won(int n) {
        profile.SetValue(ScreenLevelSetTemplateTestAccess(*screen).set_name.CStr(),
                         screen->GetLevelFile(n).CStr(), "completed", "1");
    }
    // Entered, and run until the fade-in is over and one more update has revealed.
    void Enter() {
        g_ScreenManager.PushScreen(screen, 0);
        Update(1.5f);
    }
    void Leave() {
        g_ScreenManager.PopScreen(screen, false);
        Update(0.5f);
    }
    bool HasCrate(int n) {
        UICompButton *button =
            screen->GetComp<UICompButton>(("Level_" + std::to_string(n)).c_str());
        return button != nullptr && button->GetIcon() != nullptr;
    }
    int SoundsOf(const char *name) { return recorder->Count("PlaySound", name); }

    ScreenLevelSetTemplate *screen = nullptr;
    Screen *played = nullptr;
};

TEST_F(LevelSetTest, CratesOfNewlyWonLevelsBreakOnceAndTheProgressCountsTheButtons) {
    Open(&g_ScreenLevelSetBomb, 12);
    for (int n : {1, 2, 5})
        Won(n);
    Won(20); // beyond the set's buttons: never counted
    g_ScreenManager.PushScreen(screen, 0);
    // Before the fade-in is over nothing breaks; every level wears its crate.
    EXPECT_TRUE(HasCrate(1));
    EXPECT_EQ(3, ScreenLevelSetTemplateTestAccess(*screen).selected) << "the first level not won";
    EXPECT_EQ(0, SoundsOf("sfx/dirt-destroyed-01"));
    // The frame of the reveal: every crate breaks at once.
    for (int frame = 0; frame < 120 && SoundsOf("sfx/dirt-destroyed-01") == 0; frame++)
        Update(1.0f / 60.0f);
    EXPECT_TRUE(screen->IsTransitionFinished());
    EXPECT_EQ(3, SoundsOf("sfx/dirt-destroyed-01"));
    EXPECT_EQ(25, profile.GetStatisticsInt("Progress_bomb"));
    for (int n = 1; n <= 12; n++)
        EXPECT_EQ(n != 1 && n != 2 && n != 5, HasCrate(n)) << n;
    // One turning crate per broken level, and seven bursts of splinters each.
    int crates = 0, splinters = 0;
    for (Particle *p = ScreenLevelSetTemplateTestAccess(*screen).particles.ActiveBegin();
         p != nullptr && p != ScreenLevelSetTemplateTestAccess(*screen).particles.ActiveEnd();
         p = p->next) {
        if (p->age_to_die == 0.6f) {
            crates++;
            EXPECT_FLOAT_EQ(0.0f, p->start_angle);
            EXPECT_FLOAT_EQ(0.3926991f, p->end_angle);
        } else {
            splinters++;
        }
    }
    EXPECT_EQ(3, crates);
    EXPECT_EQ(3 * 7 * 3, splinters);

    // The next visit breaks nothing again; a level won since does.
    Leave();
    Won(3);
    recorder->Clear();
    Enter();
    EXPECT_EQ(1, SoundsOf("sfx/dirt-destroyed-01"));
    EXPECT_EQ(33, profile.GetStatisticsInt("Progress_bomb"));
    EXPECT_STREQ("1", profile.GetValue("bomb", screen->GetLevelFile(3).CStr(), "ack"));
}

TEST_F(LevelSetTest, AClickOnTheSelectedLevelPlaysItThroughTheSetsTimeline) {
    Open(&g_ScreenLevelSetBomb, 12);
    UseWorldMap("map-1");
    Enter();
    screen->OnCompClicked(screen->GetComp("Level_7"), 510);
    EXPECT_EQ(7, ScreenLevelSetTemplateTestAccess(*screen).selected);
    EXPECT_EQ(screen->GetComp("Level_7"), screen->GetComp("Selector")->GetParent());
    EXPECT_FALSE(g_ScreenManager.IsScreenInStack("TimelineTransition"));
    screen->OnCompClicked(screen->GetComp("Level_7"), 510);
    EXPECT_STREQ("level-sets/bomb/level-007.xml",
                 profile.GetValue("current_level", "level", "value"));
    EXPECT_STREQ("bomb", profile.GetValue("current_level", "set", "value"));
    EXPECT_STREQ("EXTRA_LEVEL_SET", profile.GetValue("current_level", "tags", "value"));
    EXPECT_STREQ("LevelSetBomb", profile.GetValue("world_map", "level_set_screen", "value"));
    EXPECT_STREQ("Terrain_purple", profile.GetValue("world_map", "background", "value"));
    EXPECT_STREQ("timeline-level-set.xml", g_Timeline.GetActiveTimeline());
    EXPECT_TRUE(g_ScreenManager.IsScreenInStack("TimelineTransition"));
    EXPECT_STREQ("map-1", profile.GetValue("worldmap", "current_map", "value"))
        << "the world map's progress is saved";
}

// The selected level is drawn through the world map's level preview, following the selection.
TEST_F(LevelSetTest, TheSelectedLevelIsPreviewed) {
    Open(&g_ScreenLevelSetBomb, 12);
    Won(1);
    Enter();
    screen->Draw(0.0f);
    EXPECT_EQ("level-sets/bomb/level-002.xml", PreviewedFile());
    screen->OnCompClicked(screen->GetComp("Level_9"), 510);
    screen->Draw(0.0f);
    EXPECT_EQ("level-sets/bomb/level-009.xml", PreviewedFile());
}

TEST_F(LevelSetTest, TheLastLevelAwardsTheSetsAchievementOnceTheGateIsOpen) {
    struct Case {
        ScreenLevelSetTemplate *set;
        bool gate_open;
        bool awarded;
    } cases[] = {{&g_ScreenLevelSetBomb, false, false}, {&g_ScreenLevelSetBomb, true, true}};
    Open(&g_ScreenLevelSetBomb, 4);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gate_open);
        profile.SetValue("LOCATIONS", "Achievements", "discovered", c.gate_open ? "1" : "0");
        for (int n = 1; n <= 4; n++)
            Won(n);
        Enter();
        EXPECT_EQ(c.awarded, g_AchievementManager.IsAchievementUnlocked("GRENADIER"));
        EXPECT_EQ(100, profile.GetStatisticsInt("Progress_bomb"));
        Leave();
    }
}

TEST_F(LevelSetTest, ASetWithoutAnAchievementOrAFirstButtonAwardsAndWritesNothing) {
    Open(&g_ScreenLevelSetMonocle, 0);
    profile.SetValue("LOCATIONS", "Achievements", "discovered", "1");
    Won(1);
    Enter();
    EXPECT_FALSE(profile.HasValue("STATS", "Progress_monocle"));
    EXPECT_EQ(0, g_AchievementManager.GetNumberOfUnlockedAchievements());

    // Escape leaves as Exit does.
    KvEvent escape = {};
    escape.type = KV_EVENT_KEY_DOWN;
    escape.key_code = KV_KEY_ESCAPE;
    screen->OnInputEvent(&escape);
    EXPECT_TRUE(screen->IsLeaving());
}

} // namespace
