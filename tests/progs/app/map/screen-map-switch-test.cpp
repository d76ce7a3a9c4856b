// The map switch screen: it switches to the last target it was told of, once a visit, when it is
// fully shown, and dresses the title character for the map it leaves for.
#include "map/screen-map-switch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boot-tree.h"
#include "game/wardrobe.h"
#include "managers/profile.h"
#include "map-play-env.h"
#include "screen-map-switch-test-access.h"

namespace {

class ScreenMapSwitchTest : public MapPlayEnv {
  protected:
    void SetUp() override {
        MapPlayEnv::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Write("ui/map-switch.lua", ""));
        ASSERT_TRUE(Write("ui/map-switch-events.lua", "-- nothing\n"));
        ASSERT_TRUE(g_ScreenManager.PreloadScreen(&g_ScreenMapSwitch));
    }
    void TearDown() override {
        MapPlayEnv::TearDown();
        boottree::ForgetScreen(&g_ScreenMapSwitch);
    }
    void Tell(const char *map_name) {
        g_ScreenManager.SendScreenMessage(nullptr, &g_ScreenMapSwitch, "next_map_id", map_name);
    }
    void Frames(int count) {
        for (int i = 0; i < count; i++)
            boot.Frame();
    }
};

TEST_F(ScreenMapSwitchTest, TheLastTargetBeforeTheSwitchCountsAndNothingAfterIt) {
    profile.SetValue("worldmap", "current_map", "value", "map-p");
    Tell("map-halloween");
    Tell("map-1");
    g_ScreenManager.PushScreen(&g_ScreenMapSwitch, 0);
    for (int i = 0; i < 200 && !ScreenMapSwitchTestAccess(g_ScreenMapSwitch).switched; i++) {
        EXPECT_STREQ("map-p", Value("worldmap", "current_map", "value")) << "not before shown";
        boot.Frame();
    }
    ASSERT_TRUE(ScreenMapSwitchTestAccess(g_ScreenMapSwitch).switched);
    EXPECT_TRUE(g_ScreenMapSwitch.IsTransitionFinished());
    EXPECT_STREQ("map-1", Value("worldmap", "current_map", "value"));
    EXPECT_EQ(std::vector<std::string>{"WorldMap"}, EventsStarted());

    Tell("map-p");
    Frames(20);
    EXPECT_STREQ("map-1", Value("worldmap", "current_map", "value"));
    EXPECT_EQ(std::vector<std::string>{"WorldMap"}, EventsStarted());

    // The next visit switches again.
    ClearStack();
    g_ScreenManager.PushScreen(&g_ScreenMapSwitch, 0);
    EXPECT_FALSE(ScreenMapSwitchTestAccess(g_ScreenMapSwitch).switched);
    Frames(200);
    EXPECT_STREQ("map-p", Value("worldmap", "current_map", "value"));
}

// The Halloween map puts its stem on; every other map shows the player's choice (the default
// item, the stem in the season, for a player who has none).
TEST_F(ScreenMapSwitchTest, LeavingDressesTheTitleCharacterForTheTargetMapAndTheSeason) {
    struct Case {
        int month, day;
        const char *target;
        const char *chosen; // null: none
        const char *item;
    } cases[] = {{12, 15, "map-1", nullptr, "CROWN"},
                 {12, 15, "map-1", "HALO", "HALO"},
                 {12, 15, "map-halloween", "HALO", "PUMPKIN_STEM"},
                 {10, 30, "map-1", nullptr, "PUMPKIN_STEM"},
                 {10, 30, "map-1", "HALO", "HALO"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.target) + " on " + std::to_string(c.month) + "-" +
                     std::to_string(c.day) + " " + (c.chosen ? c.chosen : ""));
        boot.core.clock.SetLocalDate(2026, c.month, c.day, 12, 0, 0);
        g_ActiveProfile->RemoveCategory("WARDROBE");
        if (c.chosen != nullptr)
            g_Wardrobe.SetActiveItem(c.chosen);
        Tell(c.target);
        g_ScreenMapSwitch.OnLeave();
        EXPECT_STREQ(c.item, g_Wardrobe.GetActiveItemId());
        EXPECT_STREQ(c.chosen, g_Wardrobe.GetChosenItemId());
    }
}

} // namespace
