// What the end of a hop onto a cell does: a location's actions (once for a consumable one,
// never for a locked one; a phone greets through the talk screen), a landing, a claim, or the start of the cell's level with its
// district's modifiers; and the map's Lua functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game-baron-tumble.h"
#include "game/wardrobe.h"
#include "lua/lua-manager.h"
#include "map-play-env.h"
#include "map/world-map-lua.h"
#include "meta/screen-phone-the-baron.h"
#include "screen-manager-test-access.h"
#include "screen-phone-the-baron-test-access.h"

namespace {

// The tests call EnterCell directly on the fixture's map, without a hop or a map screen, and read
// the outcome from the recorded sounds and events, the profile and the screen stack.
class WorldMapCellsTest : public MapPlayEnv {
  protected:
    void SetUp() override {
        MapPlayEnv::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked before the map is used.
        if (HasFatalFailure())
            return;
        LoadPlayMap(map);
        // The progress goes into the profile first, and LoadProgress then reads it into the map:
        // each test starts with the avatar on 0-1, a cleared cell. The recorder is emptied last,
        // so that nothing recorded during the setup counts.
        SaveCleared("map-p", {"0-1"});
        SaveAvatar("map-p", 0, 1);
        map.LoadProgress();
        recorder->Clear();
    }
    void TearDown() override {
        // The current level and its effects sit in globals that outlive the fixture. They are
        // reset here so that a level started by one test does not reach the next.
        g_GameBaronTumble.SetCurrentLevel(nullptr, nullptr, nullptr, nullptr);
        g_Wardrobe.SetLevelEffects("");
        MapPlayEnv::TearDown();
    }

    // Turns a cell of the loaded map into a location by setting its fields in memory. The
    // coordinates must be on the grid, as the cell pointer is used unchecked. The action may hold
    // several words separated by spaces, and an empty requirement leaves the location unlocked.
    MapCell *Location(int x, int y, const char *content, const char *action,
                      const char *required = "", const char *tags = "") {
        MapCell *cell = map.GetCell(x, y);
        cell->content_id = content;
        cell->action = action;
        cell->required_unlock = required;
        cell->tags = tags;
        return cell;
    }
};

TEST_F(WorldMapCellsTest, AnUnlockAndPushLocationSetsItsKeySavesAndPushesItsScreen) {
    // The content id serves both actions: "Shop" is the key that gets unlocked and the name of the
    // screen that is pushed. The location itself asks for another key, "Key", which the profile is
    // given before the entry.
    Location(0, 2, "Shop", "TRIGGER_UNLOCK PUSH_SCREEN", "Key");
    profile.AddTag("map_unlocks", "Key");
    map.EnterCell(0, 2);
    EXPECT_TRUE(map.IsUnlocked("Shop"));
    EXPECT_TRUE(InStack("Shop"));
    EXPECT_STREQ("1", Value("LOCATIONS", "Shop", "discovered"));
    EXPECT_STREQ("map-p", Value("worldmap", "current_map", "value")) << "saved";
}

TEST_F(WorldMapCellsTest, AConsumableLocationWorksOnceAndALockedOneNever) {
    Location(0, 2, "Shop", "PUSH_SCREEN", "", "CONSUMABLE");
    map.EnterCell(0, 2);
    EXPECT_TRUE(InStack("Shop"));
    g_ScreenManager.PopScreen(&mapplay::Stand("Shop"), false);
    // The screen is also taken off the stack by hand, so that finding it there after the second
    // entry could only mean that it was pushed again.
    ScreenManagerTestAccess(g_ScreenManager).stack.RemoveValue(&mapplay::Stand("Shop"));
    map.EnterCell(0, 2);
    EXPECT_FALSE(InStack("Shop")) << "consumed";
    EXPECT_TRUE(map.GetCell(0, 2)->conquered) << "it lands like any cell without an enemy";

    // The profile is never given "Lock", so the requirement stops both actions and the discovery
    // mark as well.
    Location(0, 0, "Note", "ZOOM_OUT TRIGGER_UNLOCK", "Lock");
    map.EnterCell(0, 0);
    EXPECT_FALSE(InStack("Note"));
    EXPECT_FALSE(map.IsUnlocked("Note"));
    EXPECT_EQ(nullptr, Value("LOCATIONS", "Note", "discovered")) << "not even discovered";
}

// A phone location has the talk screen start its greeting; the first visit shows the phone's
// note, a later one starts the timeline's "Speak" and gives the cell back.
TEST_F(WorldMapCellsTest, APhoneLocationGreetsThroughTheTalkScreen) {
    ASSERT_EQ(nullptr, ScreenPhoneTheBaron::GetServiceUrl()) << "no query leaves the test";
    mapplay::Stand("NotePhone").Preload();
    Location(0, 2, "Phone", "PHONE");
    // The profile is kept between the two rounds, which is what makes the second entry a later
    // visit. The greeted flag, the stack and the recorder are reset each time, so that every round
    // sees only its own effects.
    for (bool first : {true, false}) {
        SCOPED_TRACE(first ? "first visit" : "a later visit");
        ScreenPhoneTheBaronTestAccess(g_ScreenPhoneTheBaron).greeted = false;
        ClearStack();
        recorder->Clear();
        // Set to 1 beforehand, so that the 0 expected on the later visit must have been written by
        // the entry.
        profile.SetValue("map-p", "avatar", "conquered_cell", "1");
        map.EnterCell(0, 2);
        EXPECT_TRUE(ScreenPhoneTheBaronTestAccess(g_ScreenPhoneTheBaron).greeted);
        EXPECT_EQ(first, InStack("NotePhone"));
        if (first) {
            EXPECT_TRUE(EventsStarted().empty());
        } else {
            EXPECT_EQ(std::vector<std::string>{"Speak"}, EventsStarted());
            EXPECT_STREQ("0", Value("map-p", "avatar", "conquered_cell"));
        }
    }
    // The talk screen is a global, so its flag would otherwise stay set for the tests that follow.
    ScreenPhoneTheBaronTestAccess(g_ScreenPhoneTheBaron).greeted = false;
}

TEST_F(WorldMapCellsTest, ConqueredCellsLandAndEmptyOnesAreClaimed) {
    // SetUp saved 0-1 as cleared, so this entry has nothing to claim and no level to start: it
    // only lands.
    map.EnterCell(0, 1);
    EXPECT_EQ(std::vector<std::string>{"sfx/map-move-land"}, Sounds());
    EXPECT_TRUE(EventsStarted().empty());

    recorder->Clear();
    MapCell *empty = map.GetCell(0, 2);
    ASSERT_FALSE(empty->enemy);
    map.EnterCell(0, 2);
    EXPECT_EQ(std::vector<std::string>{"sfx/map-move-land"}, Sounds());
    EXPECT_TRUE(empty->conquered);
    EXPECT_TRUE(empty->revealed);

    recorder->Clear();
    // With edit mode off, 1-1 starts its level, as the next test shows; in edit mode entering it
    // must leave no sound and no event. The mode is switched off again before the checks.
    map.SetEditMode(true);
    map.EnterCell(1, 1);
    map.EnterCell(9, 9);
    map.SetEditMode(false);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_TRUE(EventsStarted().empty());
}

TEST_F(WorldMapCellsTest, TheLastEnemyOfADistrictStartsItsLevelWithTheDistrictsModifiers) {
    profile.SetValue("map-p", "avatar", "conquered_cell", "1");
    map.EnterCell(3, 1);
    EXPECT_EQ(std::vector<std::string>{"sfx/map-attack"}, Sounds());
    EXPECT_EQ(std::vector<std::string>{"ISOLATED_LEVEL"}, EventsStarted());
    EXPECT_STREQ("timeline.xml", g_Timeline.GetActiveTimeline());
    // The level's path is built from the map's name and the cell's coordinates: map-p and (3, 1)
    // give "map-p/cell-3-1.xml".
    EXPECT_STREQ("map-p/cell-3-1.xml", Value("current_level", "level", "value"));
    EXPECT_STREQ("Main", Value("current_level", "set", "value"));
    EXPECT_STREQ("LAST_LEVEL_OF_DISTRICT", Value("current_level", "tags", "value"));
    // The effects are kept in two places, the profile's current level and the wardrobe, and both
    // must hold the district's modifier.
    EXPECT_STREQ("LOW_GRAVITY", Value("current_level", "effects", "value"));
    EXPECT_STREQ("LOW_GRAVITY", g_Wardrobe.GetLevelEffects());
    EXPECT_STREQ("Terrain_grass", Value("world_map", "background", "value"));
    EXPECT_STREQ("0", Value("map-p", "avatar", "conquered_cell"));
    EXPECT_STREQ("1", Value("map-p", "avatar", "district"));
    EXPECT_TRUE(map.GetCell(3, 1)->enemy) << "won only when the level is";

    // District 0 has three enemies: no tag, no effects.
    recorder->Clear();
    map.EnterCell(1, 1);
    EXPECT_EQ(std::vector<std::string>{"ISOLATED_LEVEL"}, EventsStarted());
    // The profile still held LAST_LEVEL_OF_DISTRICT from the entry above, so an empty value shows
    // that each start overwrites the tags rather than leaving old ones behind.
    EXPECT_STREQ("", Value("current_level", "tags", "value"));
    EXPECT_STREQ("0", Value("map-p", "avatar", "district"));
}

TEST_F(WorldMapCellsTest, ATimelineJumpEndsTheEntry) {
    // The content id names the timeline event to start, here "Jump". The entry then resets the
    // conquered_cell flag and stops before the claim and the landing sound.
    MapCell *jump = Location(0, 2, "Jump", "TIMELINE_JUMP");
    profile.SetValue("map-p", "avatar", "conquered_cell", "1");
    map.EnterCell(0, 2);
    EXPECT_EQ(std::vector<std::string>{"Jump"}, EventsStarted());
    EXPECT_STREQ("0", Value("map-p", "avatar", "conquered_cell"));
    EXPECT_FALSE(jump->conquered) << "the entry stops before the claim";
    EXPECT_TRUE(Sounds().empty());
}

// In the Halloween season, a player who finished the intro tutorial and has not seen the
// season's intro gets only the intro when a location leads to the Halloween map.
TEST_F(WorldMapCellsTest, TheWayToTheHalloweenMapStartsTheSeasonsIntroFirst) {
    mapplay::NoteScreen &switcher = mapplay::Stand("MapSwitch");
    switcher.messages.clear();
    switcher.Preload();
    // The location is set once for all cases: each round replaces the profile, while the cell
    // stays as it is in the loaded map.
    Location(0, 2, "map-halloween", "SWITCH_MAP");
    // The first case meets all three conditions: October, tutorial done, intro not seen. Each of
    // the others breaks exactly one of them, in that order, and so goes straight to the map
    // switch.
    struct Case {
        int month;
        bool tutorial_done, intro_seen;
        bool intro;
    } cases[] = {
        {10, true, false, true},
        {12, true, false, false},
        {10, false, false, false},
        {10, true, true, false},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(round);
        // Each case gets a fresh profile, 80.xml to 83.xml, so that a tutorial or intro marked in
        // one round is not found in the next.
        profile.Create((std::to_string(80 + round++) + ".xml").c_str());
        ClearStack();
        switcher.messages.clear();
        recorder->Clear();
        boot.core.clock.SetLocalDate(2026, c.month, 30, 12, 0, 0);
        if (c.tutorial_done)
            profile.SetValue("tutorials", "intro_tutorial", "completed", "1");
        if (c.intro_seen)
            profile.SetValueAcknowledged("season_intro", "Halloween", true);
        map.EnterCell(0, 2);
        if (c.intro) {
            EXPECT_EQ(std::vector<std::string>{"TrickOrTreat"}, EventsStarted());
            EXPECT_TRUE(switcher.messages.empty());
            EXPECT_FALSE(InStack("MapSwitch"));
        } else {
            EXPECT_TRUE(EventsStarted().empty());
            // The target sent to the switch screen is the location's content id, passed as the
            // next_map_id message.
            EXPECT_EQ(std::vector<std::string>{"next_map_id=map-halloween"}, switcher.messages);
        }
        EXPECT_TRUE(Sounds().empty()) << "the entry ends there";
    }
}

// The Lua functions take their argument only when it is a string; without one they do nothing.
TEST_F(WorldMapCellsTest, TheMapsLuaFunctionsNeedAStringArgument) {
    RegisterWorldMapLuaFunctions();
    lua_State *L = g_LuaManager.GetMainState();
    ASSERT_NE(nullptr, L);
    // Both values are set to something recognisable, so that a call acting on a bad argument would
    // show in the checks after the loop. The number 12 is among the bad ones although Lua readily
    // converts numbers to strings.
    profile.SetValue("worldmap", "current_map", "value", "map-p");
    g_Wardrobe.SetLevelEffects("SLOW_DOWN_TIME");
    for (const char *script : {"WorldMap_SetCurrentMap ()", "WorldMap_SetCurrentMap (12)",
                               "WorldMap_TriggerUnlock ()", "WorldMap_TriggerUnlock ({})",
                               "ChangeAllHeadBaseGraphics ()"}) {
        SCOPED_TRACE(script);
        recorder->Clear();
        // A missing or wrong argument is no script error: the script still runs to its end, and no
        // popup appears.
        EXPECT_TRUE(g_LuaManager.ExecLuaString(L, script));
        EXPECT_TRUE(recorder->Calls("Popup").empty());
    }
    EXPECT_STREQ("map-p", Value("worldmap", "current_map", "value"));
    EXPECT_STREQ("SLOW_DOWN_TIME", g_Wardrobe.GetLevelEffects());

    EXPECT_TRUE(g_LuaManager.ExecLuaString(L, "WorldMap_TriggerUnlock ('Key')"));
    EXPECT_TRUE(map.IsUnlocked("Key"));
    EXPECT_TRUE(g_LuaManager.ExecLuaString(L, "WorldMap_SetCurrentMap ('map-1')"));
    EXPECT_STREQ("map-1", Value("worldmap", "current_map", "value"));
    // Setting the current map also drops the level effects, so the SLOW_DOWN_TIME that survived
    // the bad calls is gone now.
    EXPECT_STREQ("", g_Wardrobe.GetLevelEffects());
    // The last function takes no argument and works on the current map. That became map-1 just
    // above, so the flag is expected in map-1's avatar record and not in map-p's.
    SaveAvatar("map-1", 2, 3);
    EXPECT_TRUE(g_LuaManager.ExecLuaString(
        L, "WorldMap_SetLastPlayedCellConqueredInLevelCompleted ()"));
    EXPECT_STREQ("1", Value("map-1", "avatar", "conquered_cell"));
}

} // namespace
