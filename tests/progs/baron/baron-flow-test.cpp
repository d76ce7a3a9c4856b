// The game's own screens as baron's scripts make them, over the assembled tree: the dialogs the
// map and the game push by name show what they are sent and close with their button, the pause
// menu knows whether a level lies under it, the end screens of a level lead back to where the
// level was started or play it again (a win is kept as the level-completed screen comes in: a
// map cell's level for the map to conquer, any other as completed in its set), and each
// terrain's background screen shows its picture.
#include <gtest/gtest.h>

#include <lua.h>

#include <string>
#include <vector>

#include "baron-core.h"
#include "bitmap.h"
#include "components/ui-comp-image.h"
#include "components/ui-comp-textbox.h"
#include "game-baron-tumble-test-access.h"
#include "game/game-baron-tumble.h"
#include "log.h"
#include "lua/lua-manager.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "physics/actor-material.h"
#include "physics/shape-cache.h"
#include "screens/game-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/timeline-transition.h"
#include "screens/timeline.h"
#include "screens/ui-set.h"

namespace {

// The map's mark of a won level, as its Lua function writes it: the avatar's cell of the current
// map is to be conquered when the map comes back. The map screen registers the real function
// when it loads; until the map is built the test stands in for it.
const char kConquer[] = "WorldMap_SetLastPlayedCellConqueredInLevelCompleted";

std::string CurrentMap() {
    const char *map = g_ActiveProfile->GetValue("worldmap", "current_map", "value");
    return map != nullptr ? map : "map-1";
}

int MarkConquest(lua_State *) {
    g_ActiveProfile->SetValue(CurrentMap().c_str(), "avatar", "conquered_cell", "1");
    return 0;
}

class BaronFlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(BootBaron(core));
        core.Frame(16.0);
        ASSERT_NE(nullptr, g_ActiveProfile);
        // The screens of other parts of the game the flow reaches: stand-ins where the game has
        // none yet, the end screens with their own UI files.
        for (const char *name : {"WorldMap", "GameBaronTumble", "LevelSetBomb", "HallOfDiamonds"})
            FindOrMakeScreen(name);
        Screen::FindScreen("WorldMap")->Preload();
        if (!g_LuaManager.IsLuaFunction(g_LuaManager.GetMainState(), kConquer))
            g_LuaManager.AddLuaFunction(kConquer, MarkConquest);
        for (const char *name : {"LevelCompleted", "LevelFailed"})
            if (Screen::FindScreen(name) == nullptr)
                g_ScreenManager.CreateScreen(name, KV_StrEqual(name, "LevelCompleted")
                                                       ? "ui/level-completed.lua"
                                                       : "ui/level-failed.lua");
        ClearStack();
        warnings = kv_console.counters[KV_LOG_WARNING];
    }
    void TearDown() override {
        const int new_warnings = kv_console.counters[KV_LOG_WARNING] - warnings;
        ClearStack();
        g_GameBaronTumble.Unload();
        core.Shutdown();
        // The end screen's names are no failure.
        std::string log = core.LogFileText();
        for (const std::string name : {"LevelFailed", "level-failed"})
            for (size_t at; (at = log.find(name)) != std::string::npos;)
                log.replace(at, name.size(), "level-lost");
        ExpectNoFaultLogged(log);
        EXPECT_EQ(allowed_warnings, new_warnings) << log;
        ShutdownBaron(core);
    }

    void ClearStack() { ASSERT_TRUE(EmptyScreenStack(core)); }

    // Pushes the screen and runs frames until it has come in and takes clicks.
    Screen *Show(const char *name) {
        Screen *screen = Screen::FindScreen(name);
        EXPECT_NE(nullptr, screen) << name;
        if (screen == nullptr)
            return nullptr;
        EXPECT_TRUE(screen->Preload()) << name;
        g_ScreenManager.PushScreen(screen, 0);
        for (int frame = 0; frame < 120 && screen->GetTrans() < 1.0f; frame++)
            core.Frame(16.0);
        EXPECT_GE(screen->GetTrans(), 1.0f) << name;
        return screen;
    }

    // The screen manager's click of a component the screen shows.
    static void Click(Screen *screen, const char *name) {
        const UIComp *comp = screen->GetComp(name);
        EXPECT_TRUE(comp == nullptr || !comp->IsHidden()) << screen->GetName() << ":" << name;
        ASSERT_TRUE(ClickThroughManager(screen, name)) << screen->GetName() << ":" << name;
    }

    static std::string Text(Screen *screen, const char *name = "Text") {
        auto *box = screen->GetComp<UICompTextbox>(name);
        return box != nullptr && box->GetText() != nullptr ? box->GetText() : "(no text box)";
    }

    // Whether the screen left the stack or is fading out of it.
    static bool Leaving(Screen *screen) {
        return !g_ScreenManager.IsInStack(screen) || screen->IsLeaving();
    }

    static void SetProfileValue(const char *category, const char *node, const char *value) {
        g_ActiveProfile->SetValue(category, node, "value", value);
    }

    CoreBoot core;
    int warnings = 0;
    int allowed_warnings = 0;
};

TEST_F(BaronFlowTest, DialogsShowWhatTheyAreSentAndCloseWithTheirButton) {
    const struct {
        const char *screen;
        const char *message, *value; // sent before the push, as the map sends it
        const char *text;
        const char *button;
    } cases[] = {
        {"ItemFound", "item_id", "PUMPKIN_STEM", "A new pumpkin stem for the Baron's wardrobe!",
         "OK"},
        {"Note", "text", "Three tanks wait beyond the river.", "Three tanks wait beyond the river.",
         "OK"},
        {"NotePhone", nullptr, nullptr, "Come back to this square to call the Baron.", "OK"},
        {"NoteReplay", nullptr, nullptr,
         "Stand on a conquered square and press Enter to play it again.", "OK"},
        {"UnlockedAchievementsScreen", nullptr, nullptr,
         "The Baron's deeds are counted from now on.", "OK"},
        // Opened from its square rather than by the timeline's "outro": it only closes.
        {"Outro", nullptr, nullptr, "Every tank is scrap and the Baron swings in peace.", "OK"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.screen);
        Screen *map = Show("WorldMap");
        Screen *screen = Screen::FindScreen(c.screen);
        ASSERT_NE(nullptr, screen);
        ASSERT_TRUE(screen->Preload());
        if (c.message != nullptr)
            g_ScreenManager.SendScreenMessage(nullptr, screen, c.message, c.value);
        ASSERT_EQ(screen, Show(c.screen));
        EXPECT_EQ(c.text, Text(screen));
        Click(screen, c.button);
        EXPECT_TRUE(Leaving(screen));
        EXPECT_FALSE(Leaving(map));
        EXPECT_FALSE(g_ScreenManager.IsScreenInStack("TimelineTransition"));
        ClearStack();
    }
}

TEST_F(BaronFlowTest, ThePauseMenuRestartsALevelAndLeadsFromTheMapToTheMainMenu) {
    // Over a level the game sends the Baron's square first.
    Show("GameBaronTumble");
    Screen *menu = Screen::FindScreen("GamePopMenu");
    ASSERT_NE(nullptr, menu);
    ASSERT_TRUE(menu->Preload());
    g_ScreenManager.SendScreenMessage(nullptr, menu, "location", "2b3");
    Show("GamePopMenu");
    EXPECT_EQ("Square 2b3", Text(menu));
    EXPECT_FALSE(menu->GetComp("Restart")->IsHidden());
    Click(menu, "Resume");
    EXPECT_TRUE(Leaving(menu));
    EXPECT_FALSE(Leaving(Screen::FindScreen("GameBaronTumble")));
    ClearStack();

    // Over the map the last level's square is gone and there is nothing to restart or leave; the
    // menu leads to the main menu instead, or to the reset of the map.
    Screen *map = Show("WorldMap");
    Show("GamePopMenu");
    EXPECT_EQ("", Text(menu));
    for (const char *name : {"Restart", "Map"})
        EXPECT_TRUE(menu->GetComp(name)->IsHidden()) << name;
    Click(menu, "ResetProgress");
    EXPECT_TRUE(Leaving(menu));
    EXPECT_FALSE(Leaving(map));
    EXPECT_TRUE(g_ScreenManager.IsScreenInStack("ResetProgress"));
    ClearStack();

    Show("WorldMap");
    Show("GamePopMenu");
    Click(menu, "MainMenu");
    ASSERT_TRUE(g_ScreenManager.IsScreenInStack("TimelineTransition"));
    EXPECT_STREQ("MainMenu", g_TimelineTransition.GetEventId());
}

TEST_F(BaronFlowTest, TheEndScreensLeadBackToWhereTheLevelWasStarted) {
    ASSERT_TRUE(g_GameManager.SetActiveGame("BaronTumble"));
    SetProfileValue("world_map", "level_set_screen", "LevelSetBomb");
    const struct {
        const char *timeline;
        const char *set;
        const char *level;
        const char *end_screen;
        const char *event;
        std::vector<std::string> screens;
        const char *conquered; // the map's mark once the end screen is in
        const char *completed; // the level's "completed" in its set then
    } cases[] = {
        // A cell of the campaign map: a win marks it for the map to conquer.
        {"timeline.xml", "Main", "map-1/cell-0-1.xml", "LevelCompleted", "WorldMap",
         {"WorldMap"}, "1", nullptr},
        {"timeline.xml", "Main", "map-1/cell-0-1.xml", "LevelFailed", "WorldMap", {"WorldMap"},
         "0", nullptr},
        // Levels away from the map's cells never conquer the cell the Baron stands on; a win is
        // completed in the level's set.
        {"timeline-level-set.xml", "bomb", "level-sets/bomb/level-002.xml", "LevelCompleted",
         "LevelSet", {"WorldMap", "LevelSetBomb"}, "0", "1"},
        {"timeline-level-set.xml", "bomb", "level-sets/bomb/level-003.xml", "LevelFailed",
         "LevelSet", {"WorldMap", "LevelSetBomb"}, "0", nullptr},
        {"timeline-phone-the-baron.xml", "Previews", "worlds/first.xml", "LevelCompleted",
         "Return", {"WorldMap"}, "0", "1"},
        {"timeline-phone-the-baron.xml", "Secret", "worlds/snowfield.xml", "LevelFailed",
         "Return", {"WorldMap"}, "0", nullptr},
        // A map level played again from the hall: its own set, not the map's cell.
        {"timeline-replay.xml", "REPLAY", "map-1/cell-0-3.xml", "LevelCompleted", "Return",
         {"WorldMap", "HallOfDiamonds"}, "0", "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.timeline) + " " + c.set + " " + c.end_screen);
        ASSERT_TRUE(g_Timeline.SetActiveTimeline(c.timeline));
        g_ActiveProfile->SetValue(CurrentMap().c_str(), "avatar", "conquered_cell", "0");
        Show("GameBaronTumble");
        // A level with its targets standing, ended: the game neither wins it late nor plays on.
        g_GameBaronTumble.SetCurrentLevel(c.level, c.set, "", "");
        ASSERT_TRUE(g_GameManager.InitGameLevel("!ISOLATED_LEVEL"));
        GameBaronTumbleTestAccess(g_GameBaronTumble).level.running = false;
        Screen *end = Show(c.end_screen);
        ASSERT_NE(nullptr, end);
        // The outcome is kept before any button is pressed; Continue only leads on.
        for (const char *moment : {"on entry", "after Continue"}) {
            SCOPED_TRACE(moment);
            EXPECT_STREQ(c.conquered, g_ActiveProfile->GetValue(CurrentMap().c_str(), "avatar",
                                                                "conquered_cell"));
            EXPECT_STREQ(c.completed, g_ActiveProfile->GetValue(c.set, c.level, "completed"));
            if (moment[0] == 'o')
                Click(end, "Continue");
        }
        ASSERT_TRUE(g_ScreenManager.IsScreenInStack("TimelineTransition"));
        EXPECT_STREQ(c.event, g_TimelineTransition.GetEventId());
        std::vector<std::string> targets;
        for (int i = 0; i < g_TimelineTransition.GetTargetCount(); i++) {
            const Screen *target = g_TimelineTransition.GetTarget(i).screen;
            targets.push_back(target != nullptr ? target->GetName() : "(none)");
        }
        EXPECT_EQ(c.screens, targets);
        ClearStack();
    }
}

TEST_F(BaronFlowTest, RetryPlaysTheSameLevelAgain) {
    ASSERT_TRUE(g_GameManager.SetActiveGame("BaronTumble"));
    ASSERT_TRUE(g_Timeline.SetActiveTimeline("timeline.xml"));
    for (const char *end_screen : {"LevelCompleted", "LevelFailed"}) {
        SCOPED_TRACE(end_screen);
        g_GameBaronTumble.SetCurrentLevel("map-1/cell-0-1.xml", "Main", "", "");
        Show("GameBaronTumble");
        ASSERT_TRUE(g_GameManager.InitGameLevel("!ISOLATED_LEVEL"));
        GameBaronTumbleTestAccess(g_GameBaronTumble).level.running = false; // as when the level ended
        // Each set-up of the level warns while the game has no wardrobe screen.
        if (Screen::FindScreen("Wardrobe") == nullptr)
            allowed_warnings += 2;
        g_ActiveProfile->SetValue(CurrentMap().c_str(), "avatar", "conquered_cell", "0");
        Screen *end = Show(end_screen);
        Click(end, "Retry");
        EXPECT_TRUE(Leaving(end));
        EXPECT_TRUE(g_GameBaronTumble.IsLevelRunning());
        EXPECT_STREQ("map-1/cell-0-1.xml", g_GameBaronTumble.GetLevelFile());
        // A win stays won when the level is played once more.
        EXPECT_STREQ(KV_StrEqual(end_screen, "LevelCompleted") ? "1" : "0",
                     g_ActiveProfile->GetValue(CurrentMap().c_str(), "avatar", "conquered_cell"));
        EXPECT_FALSE(g_ScreenManager.IsScreenInStack("TimelineTransition"));
        ClearStack();
    }
}

TEST_F(BaronFlowTest, EachTerrainScreenShowsItsBackground) {
    for (const char *word :
         {"green", "autumn", "marsh", "blue", "brass", "snow", "purple", "pink", "white"}) {
        std::string name = std::string("Terrain_") + word;
        SCOPED_TRACE(name);
        Screen *screen = Show(name.c_str());
        ASSERT_NE(nullptr, screen);
        auto *image = screen->GetComp<UICompImage>("Background");
        ASSERT_NE(nullptr, image);
        ASSERT_NE(nullptr, image->GetBitmap());
        EXPECT_EQ("terrains/" + std::string(word) + "/background.jpg",
                  std::string(image->GetBitmap()->name));
        ClearStack();
    }
}

} // namespace
