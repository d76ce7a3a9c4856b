// The world map's answers about the player's place on it.
#include "map/world-map.h"

#include <gtest/gtest.h>

#include "framework-boot.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"

namespace {

TEST(WorldMapTest, TheCurrentMapIsTheProfilesOrTheFirstMap) {
    FrameworkBoot boot;
    boot.Configure("NO_MULTITHREADED_SAVING");
    ASSERT_TRUE(boot.Boot());
    Profile *saved = g_ActiveProfile;

    g_ActiveProfile = nullptr;
    EXPECT_STREQ(g_WorldMap.GetCurrentMapName().Get(), "map-1");

    Profile profile;
    profile.Create("63.xml");
    g_ActiveProfile = &profile;
    EXPECT_STREQ(g_WorldMap.GetCurrentMapName().Get(), "map-1");
    profile.SetValue("worldmap", "current_map", "value", "map-2");
    EXPECT_STREQ(g_WorldMap.GetCurrentMapName().Get(), "map-2");
    g_ActiveProfile = saved;
}

} // namespace
