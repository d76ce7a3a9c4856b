// The player's progress on the world map: what loading it does with a first visit, a won and a
// lost level and a saved cell that cannot be entered; the percentage saved; which cells may be
// entered; unlock keys; and the statistics of the avatar's cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map-play-env.h"

namespace {

using mapplay::Cell;

class WorldMapProgressTest : public MapPlayEnv {};

TEST_F(WorldMapProgressTest, AFirstVisitConquersTheEntryCellAndSavesIt) {
    LoadPlayMap(map);
    map.LoadProgress();

    EXPECT_TRUE(map.first_visit);
    EXPECT_EQ(0, map.avatar_x);
    EXPECT_EQ(1, map.avatar_y);
    EXPECT_FLOAT_EQ(1.0f, map.move_progress) << "put there, no hop";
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
    EXPECT_FALSE(map.first_visit);
    EXPECT_EQ(0, map.avatar_x);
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

    EXPECT_EQ(1, map.avatar_x);
    EXPECT_EQ(1, map.avatar_y);
    EXPECT_TRUE(map.GetCell(1, 1)->conquered);
    EXPECT_FALSE(map.GetCell(1, 1)->enemy);
    EXPECT_STREQ("0", Value("map-p", "avatar", "conquered_cell"));
    EXPECT_STREQ("1", Value("map-p", "1-1", "conquered")) << "saved";
    EXPECT_EQ(EMOTION_HAPPY, map.emotion);
    EXPECT_FLOAT_EQ(1.0f, map.move_progress);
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
        EXPECT_EQ(c.expected, Cell(map.avatar_x, map.avatar_y));
        bool hops = std::string(c.expected) != "1-1";
        EXPECT_EQ(hops, map.move_progress < 1.0f) << "an animated hop";
        EXPECT_EQ(EMOTION_SAD, map.emotion);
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
    EXPECT_EQ(3, map.avatar_x);
    EXPECT_EQ(2, map.avatar_y);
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
    map.edit_mode = true;
    EXPECT_TRUE(map.IsCellEnterable(2, 1)) << "edit mode enters anything on the map";
    EXPECT_FALSE(map.IsCellEnterable(4, 1));
    map.edit_mode = false;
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

TEST_F(WorldMapProgressTest, StatisticsGoToTheAvatarsSavedCellOfTheCurrentMap) {
    LoadPlayMap(map);
    map.AddToAvatarCellStat("WINS", 2);
    EXPECT_EQ(nullptr, Value("map-1", "-1--1", "WINS")) << "no saved cell: nothing";

    profile.SetValue("worldmap", "current_map", "value", "map-p");
    SaveAvatar("map-p", 1, 2);
    map.AddToAvatarCellStat("WINS", 2);
    map.AddToAvatarCellStat("WINS", 3);
    map.SetAvatarCellStat("THROWS_LEFT", 4);
    EXPECT_STREQ("5", Value("map-p", "1-2", "WINS"));
    EXPECT_STREQ("4", Value("map-p", "1-2", "THROWS_LEFT"));
    EXPECT_EQ(5, map.GetCellStat(1, 2, "WINS"));
    EXPECT_EQ(0, map.GetCellStat(1, 1, "WINS"));
}

} // namespace
