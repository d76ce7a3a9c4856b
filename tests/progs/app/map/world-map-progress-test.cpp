// The player's progress on the world map: what loading it does with a first visit, a won and a
// lost level, a saved cell that cannot be entered or lies off the grid; the cells' values as the
// profile holds them; the percentage saved; which cells may be entered; unlock keys; a won cell's
// level; and the statistics of the cell played.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data-man.h"
#include "game/game-baron-tumble.h"
#include "map-play-env.h"

namespace {

using mapplay::Cell;

class WorldMapProgressTest : public MapPlayEnv {};

TEST_F(WorldMapProgressTest, AFirstVisitConquersTheEntryCellAndSavesIt) {
    LoadPlayMap(map);
    map.LoadProgress();

    EXPECT_TRUE(map.IsFirstVisit());
    EXPECT_EQ(0, map.AvatarX());
    EXPECT_EQ(1, map.AvatarY());
    EXPECT_FLOAT_EQ(1.0f, map.MoveProgress()) << "put there, no hop";
    MapCell *entry = map.GetCell(0, 1);
    EXPECT_TRUE(entry->conquered);
    EXPECT_TRUE(entry->revealed);
    EXPECT_STREQ("map-p", Value("worldmap", "current_map", "value"));
    EXPECT_STREQ("0", Value("map-p", "avatar", "x"));
    EXPECT_STREQ("1", Value("map-p", "avatar", "y"));
    EXPECT_STREQ("1", Value("map-p", "0-1", "conquered"));
    EXPECT_STREQ("0", Value("map-p", "1-1", "conquered"));

    // The next load finds the saved cell: no first visit any more.
    map.LoadProgress();
    EXPECT_FALSE(map.IsFirstVisit());
    EXPECT_EQ(0, map.AvatarX());
}

TEST_F(WorldMapProgressTest, TheSavedPercentageCountsConqueredCellsOfTheWholeMap) {
    LoadPlayMap(map, "map-1");
    for (int i = 0; i < 17; i++)
        map.GetCell(i % 10, i / 10)->conquered = true;
    map.SaveProgress();
    EXPECT_EQ(34, profile.GetStatisticsInt("Progress_map-1"));
    EXPECT_STREQ("1", Value("map-1", "6-1", "conquered"));
    EXPECT_STREQ("0", Value("map-1", "7-1", "conquered"));
}

TEST_F(WorldMapProgressTest, AWonLevelIsAppliedOnTheNextLoad) {
    LoadPlayMap(map);
    SaveCleared("map-p", {"0-1"});
    SaveAvatar("map-p", 1, 1);
    profile.SetValue("map-p", "avatar", "conquered_cell", "1");
    map.LoadProgress();

    EXPECT_EQ(1, map.AvatarX());
    EXPECT_EQ(1, map.AvatarY());
    EXPECT_TRUE(map.GetCell(1, 1)->conquered);
    EXPECT_FALSE(map.GetCell(1, 1)->enemy);
    EXPECT_STREQ("0", Value("map-p", "avatar", "conquered_cell"));
    EXPECT_STREQ("1", Value("map-p", "1-1", "conquered")) << "saved";
    EXPECT_EQ(EMOTION_HAPPY, map.Emotion());
    EXPECT_FLOAT_EQ(1.0f, map.MoveProgress());
}

// The avatar stands on (1, 1), whose level was lost: it hops to the first escape cell of left
// (0, 1), above (1, 0), right (2, 1) and below (1, 2). An active location does not count.
TEST_F(WorldMapProgressTest, ALostLevelStepsBackToTheFirstEscapeCell) {
    struct Case {
        std::vector<std::string> cleared;
        const char *location; // a cell made an active location, or null
        const char *expected; // where the avatar goes; the lost cell when nowhere
    } cases[] = {
        {{"0-1", "1-0", "2-1", "1-2"}, nullptr, "0-1"},
        {{"1-0", "1-2"}, nullptr, "1-0"},
        {{"2-1", "1-2"}, nullptr, "2-1"},
        {{"0-1", "1-0", "1-2"}, "0-1", "1-0"},
        {{"0-1"}, "0-1", "1-1"},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        profile.Create((std::to_string(70 + round++) + ".xml").c_str());
        LoadPlayMap(map);
        SaveCleared("map-p", c.cleared);
        SaveAvatar("map-p", 1, 1);
        if (c.location != nullptr) {
            int x = c.location[0] - '0', y = c.location[2] - '0';
            map.GetCell(x, y)->content_id = "Shop";
            map.GetCell(x, y)->action = "PUSH_SCREEN";
        }
        recorder->Clear();
        map.LoadProgress();
        EXPECT_EQ(c.expected, Cell(map.AvatarX(), map.AvatarY()));
        bool hops = std::string(c.expected) != "1-1";
        EXPECT_EQ(hops, map.MoveProgress() < 1.0f) << "an animated hop";
        EXPECT_EQ(EMOTION_SAD, map.Emotion());
        EXPECT_FALSE(map.GetCell(1, 1)->conquered);
        EXPECT_TRUE(map.GetCell(1, 1)->enemy);
        EXPECT_TRUE(recorder->Calls("Popup").empty());
    }
}

TEST_F(WorldMapProgressTest, ASavedCellThatCannotBeEnteredIsReportedAndUsed) {
    LoadPlayMap(map);
    SaveCleared("map-p", {"0-1"});
    SaveAvatar("map-p", 3, 2);
    map.LoadProgress();
    EXPECT_EQ(std::vector<std::string>{"Saved avatar cell position 3-2 is not playable!"},
              Popups());
    EXPECT_EQ(3, map.AvatarX());
    EXPECT_EQ(2, map.AvatarY());
}

// A saved cell off the grid (a damaged profile, a map made smaller) is reported and the avatar
// enters its district again, so that it can move and the next save mends the profile.
TEST_F(WorldMapProgressTest, ASavedCellOffTheGridGivesWayToTheEntryOfTheAvatarsDistrict) {
    const struct {
        int x, y;
        const char *district; // the saved district of the last level, or none
        const char *expected;
    } cases[] = {
        {4, 1, "1", "2-1"},  // one column beyond the grid, last played in district 1
        {9, 40, "0", "0-1"}, // far off, district 0
        {7, 0, nullptr, "0-1"},
        {2, 3, "7", "0-1"}, // a district the map does not have
    };
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        profile.Create((std::to_string(90 + round++) + ".xml").c_str());
        LoadPlayMap(map);
        SaveCleared("map-p", {"0-1", "2-1"});
        SaveAvatar("map-p", c.x, c.y);
        if (c.district != nullptr)
            profile.SetValue("map-p", "avatar", "district", c.district);
        recorder->Clear();
        map.LoadProgress();
        EXPECT_EQ(std::vector<std::string>{"Saved avatar cell position " + Cell(c.x, c.y) +
                                           " is not playable!"},
                  Popups());
        EXPECT_EQ(c.expected, Cell(map.AvatarX(), map.AvatarY()));
        EXPECT_FALSE(map.IsFirstVisit());
        map.SaveProgress();
        EXPECT_EQ(c.expected, std::string(Value("map-p", "avatar", "x")) + "-" +
                                  Value("map-p", "avatar", "y"));
    }
}

// The map's category of the profile as a damaged or old file may hold it: a cell's value twice,
// ids that only look like cells, values of other things. The first node of a cell counts, the
// others are left as they are, and a save adds a node only for a cell that has none.
TEST_F(WorldMapProgressTest, CellValuesAreReadAndWrittenByTheirExactIds) {
    LoadPlayMap(map);
    SaveAvatar("map-p", 0, 1);
    DataManArray *values = profile.GetDatabase()->GetArray("map-p");
    ASSERT_NE(nullptr, values);
    auto add = [values](const char *id, const char *attribute, const char *value) {
        DataManNode *node = values->AddNode(nullptr);
        node->SetAttribute("id", id);
        node->SetAttribute(attribute, value);
        return node;
    };
    add("1-1", "conquered", "1");
    add("1-1", "conquered", "0"); // a second node of the cell: not read
    add("01-2", "conquered", "1"); // no cell's id
    add("1-2x", "conquered", "1");
    add("+1-0", "conquered", "1");
    add("3-9", "conquered", "1"); // off the grid
    add("3-1", "LOSES", "2")->SetAttribute("RESTARTS", "1");
    add("district-0", "akey", "0.50");
    const int nodes = values->GetNodeCount();

    map.LoadProgress();
    const struct {
        int x, y;
        bool conquered;
    } cells[] = {{1, 1, true}, {1, 2, false}, {1, 0, false}, {3, 1, false}};
    for (const auto &c : cells)
        EXPECT_EQ(c.conquered, map.GetCell(c.x, c.y)->conquered) << Cell(c.x, c.y);
    EXPECT_EQ(3, map.GetCell(3, 1)->attempts);
    EXPECT_FLOAT_EQ(0.5f, map.GetDistrictFade(0));

    map.GetCell(2, 2)->conquered = true;
    map.SaveProgress();
    // Twelve cells, of which 1-1 and 3-1 had nodes.
    EXPECT_EQ(nodes + 10, values->GetNodeCount());
    EXPECT_STREQ("1", Value("map-p", "2-2", "conquered"));
    EXPECT_STREQ("0", Value("map-p", "1-2", "conquered"));
    EXPECT_STREQ("1", Value("map-p", "01-2", "conquered")) << "not a cell: left alone";
    EXPECT_STREQ("0", values->GetNodeByIndex(values->GetNodeIndex("1-1") + 1)->GetAttribute(
                          "conquered"))
        << "the second node of 1-1 is left alone";
    EXPECT_STREQ("2", Value("map-p", "3-1", "LOSES"));

    // A save that changes nothing leaves the profile clean.
    ASSERT_TRUE(profile.Save());
    map.SaveProgress();
    EXPECT_FALSE(profile.IsDirty());
}

TEST_F(WorldMapProgressTest, ACellIsEnteredFromAClearedNeighbourOfItsOwnDistrict) {
    LoadPlayMap(map);
    auto set = [this](int x, int y, bool revealed, bool conquered) {
        map.GetCell(x, y)->revealed = revealed;
        map.GetCell(x, y)->conquered = conquered;
    };
    set(1, 1, true, true);  // cleared, district 0
    set(0, 0, true, false); // revealed only
    struct Case {
        int x, y;
        bool enterable;
        const char *why;
    } cases[] = {
        {1, 1, true, "cleared itself"},
        {0, 0, true, "revealed itself"},
        {0, 1, true, "left of a cleared cell of its district"},
        {1, 2, true, "below a cleared cell of its district"},
        {2, 1, false, "next to a cleared cell of another district"},
        {1, 0, true, "above the cleared cell"},
        {0, 2, false, "next to nothing cleared"},
        {-1, 0, false, "outside"},
        {4, 0, false, "outside"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.enterable, map.IsCellEnterable(c.x, c.y)) << c.why;

    // Next to a revealed cell that is not conquered: not enterable.
    set(1, 1, false, false);
    EXPECT_FALSE(map.IsCellEnterable(1, 0));
    map.SetEditMode(true);
    EXPECT_TRUE(map.IsCellEnterable(2, 1)) << "edit mode enters anything on the map";
    EXPECT_FALSE(map.IsCellEnterable(4, 1));
    map.SetEditMode(false);
}

TEST_F(WorldMapProgressTest, AnUnlockRevealsItsCellsOnlyUntilItIsAcknowledged) {
    LoadPlayMap(map);
    MapCell *gate = map.GetCell(2, 2);
    gate->required_unlock = "Key";
    gate->unlock_fade = 1.0f;

    map.TriggerUnlock("Key");
    EXPECT_TRUE(map.IsUnlocked("Key"));
    EXPECT_FALSE(map.IsUnlockAcknowledged("Key"));
    EXPECT_FLOAT_EQ(0.0f, gate->unlock_fade) << "its fall starts";

    map.AcknowledgeUnlock("Key");
    gate->unlock_fade = 1.0f;
    map.TriggerUnlock("Key");
    EXPECT_FLOAT_EQ(1.0f, gate->unlock_fade) << "acknowledged: not revealed again";

    map.TriggerUnlock(nullptr);
    map.TriggerUnlock("");
    EXPECT_EQ(nullptr, profile.GetValue("map_unlocks", "", "tag"));
    EXPECT_TRUE(map.IsUnlocked("")) << "an empty key is always set";
    EXPECT_FALSE(map.IsUnlocked("Other"));
}

// The win of a cell's level is the cell's, wherever the avatar has gone since the level was
// started: here it stepped back to (0, 1) after losing (1, 1), and the level was started again
// as the game resumes its last level.
TEST_F(WorldMapProgressTest, AWonLevelConquersItsOwnCellWhereverTheAvatarStands) {
    LoadPlayMap(map);
    SaveCleared("map-p", {"0-1", "0-0"});
    SaveAvatar("map-p", 0, 1);
    map.LoadProgress();
    ASSERT_TRUE(map.SetLevelWon("map-p/cell-1-1.xml"));
    EXPECT_EQ("1-1", Cell(map.AvatarX(), map.AvatarY())) << "a save before the next load keeps it";
    map.SaveProgress();
    map.LoadProgress();
    EXPECT_TRUE(map.GetCell(1, 1)->conquered);
    EXPECT_FALSE(map.GetCell(1, 1)->enemy);
    EXPECT_EQ("1-1", Cell(map.AvatarX(), map.AvatarY()));
    EXPECT_EQ(EMOTION_HAPPY, map.Emotion());
    EXPECT_STREQ("0", Value("map-p", "avatar", "conquered_cell"));

    // A level of another map waits in that map's values; other files are no cell's level.
    EXPECT_TRUE(map.SetLevelWon("map-1/cell-12-0.xml"));
    EXPECT_STREQ("1", Value("map-1", "avatar", "conquered_cell"));
    EXPECT_STREQ("12", Value("map-1", "avatar", "x"));
    EXPECT_EQ("1-1", Cell(map.AvatarX(), map.AvatarY()));
    const char *const others[] = {"worlds/first.xml",     "map-p/cell-1.xml",
                                  "map-p/cell-01-1.xml",  "map-p/cell--1-1.xml",
                                  "map-p/cell-1-1.xml.xml", "cell-1-1.xml",
                                  "../map-p/cell-1-1.xml", "map p/cell-1-1.xml",
                                  "map-p/cell- 1-1.xml",  "",
                                  nullptr};
    for (const char *file : others) {
        SCOPED_TRACE(file != nullptr ? file : "(null)");
        EXPECT_FALSE(map.SetLevelWon(file));
    }
    EXPECT_STREQ("0", Value("map-p", "avatar", "conquered_cell"));
    EXPECT_STREQ("1", Value("map-p", "avatar", "x"));
}

// The game's statistics of a level go to the level's cell when it is a level of the map; any
// other level's go to the avatar's saved cell, and nowhere without one.
TEST_F(WorldMapProgressTest, StatisticsGoToTheCellWhoseLevelIsPlayed) {
    LoadPlayMap(map);
    map.AddToAvatarCellStat("WINS", 2);
    EXPECT_EQ(nullptr, Value("map-1", "-1--1", "WINS")) << "no saved cell: nothing";

    profile.SetValue("worldmap", "current_map", "value", "map-p");
    SaveAvatar("map-p", 0, 1);
    const struct {
        const char *level, *set;
        const char *cell; // where the statistics go
    } cases[] = {
        {"map-p/cell-1-2.xml", "Main", "1-2"},
        {"map-p/cell-1-0.xml", "Main", "1-0"},
        {"level-sets/bomb/level-001.xml", "bomb", "0-1"},
        {"map-p/cell-1-1.xml", "REPLAY", "0-1"}, // played again from the hall
        {"worlds/first.xml", "Main", "0-1"},
        {nullptr, nullptr, "0-1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level != nullptr ? c.level : "(no level)");
        profile.RemoveCategory("map-p");
        SaveAvatar("map-p", 0, 1);
        g_GameBaronTumble.SetCurrentLevel(c.level, c.set, "", "");
        map.AddToAvatarCellStat("WINS", 2);
        map.AddToAvatarCellStat("WINS", 3);
        map.SetAvatarCellStat("THROWS_LEFT", 4);
        EXPECT_STREQ("5", Value("map-p", c.cell, "WINS"));
        EXPECT_STREQ("4", Value("map-p", c.cell, "THROWS_LEFT"));
    }
    g_GameBaronTumble.SetCurrentLevel(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(5, map.GetCellStat(0, 1, "WINS"));
    EXPECT_EQ(0, map.GetCellStat(1, 1, "WINS"));
}

} // namespace
