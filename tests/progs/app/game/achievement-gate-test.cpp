// The achievement gate over the real achievement manager and a profile of the test's own: it
// opens only on LOCATIONS/Achievements/discovered = "1" exactly, and drops what it refuses.
#include "game/achievement-gate.h"

#include <gtest/gtest.h>

#include "../game/game-test-env.h"
#include "screens/achievement-manager.h"

namespace {

const char kFile[] = "achievements/achievements.xml";

class AchievementGateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(env.booted);
        ASSERT_TRUE(env.WriteDatabase(kFile, "<array id=\"ACHIEVEMENTS\">\n"
                                             " <node id=\"A1\" name=\"First\" />\n"
                                             " <node id=\"A2\" name=\"Second\" />\n"
                                             " <node id=\"A3\" name=\"Third\" />\n"
                                             "</array>\n"));
        ASSERT_TRUE(g_AchievementManager.Initialize());
    }
    void TearDown() override { g_AchievementManager.Shutdown(); }

    void Discovered(const char *value) {
        env.profile.RemoveCategory("LOCATIONS");
        if (value)
            env.profile.SetValue("LOCATIONS", "Achievements", "discovered", value);
    }

    GameTestEnv env;
};

TEST_F(AchievementGateTest, OnlyADiscoveredAchievementsLocationLetsAnAwardThrough) {
    for (const char *value : {(const char *)nullptr, "0", " 1", "1 ", "", "yes"}) {
        SCOPED_TRACE(value ? std::string("'") + value + "'" : "missing");
        Discovered(value);
        g_AchievementGate.Unlock("A2");
        EXPECT_FALSE(g_AchievementGate.IsOpen());
        EXPECT_FALSE(g_AchievementManager.IsAchievementUnlocked("A2"));
    }
    // What was dropped stays dropped once the gate opens.
    Discovered("1");
    g_AchievementGate.Refresh();
    EXPECT_TRUE(g_AchievementGate.IsOpen());
    EXPECT_FALSE(g_AchievementManager.IsAchievementUnlocked("A2"));
    g_AchievementGate.Unlock("A1");
    EXPECT_TRUE(g_AchievementManager.IsAchievementUnlocked("A1"));

    // Every award looks again: a profile without the location closes it.
    Discovered("0");
    g_AchievementGate.Unlock("A3");
    EXPECT_FALSE(g_AchievementGate.IsOpen());
    EXPECT_FALSE(g_AchievementManager.IsAchievementUnlocked("A3"));
}

} // namespace
