// The game's profile listener: a new profile starts on the first map with the green terrain, no
// current level and no wardrobe choice, so that the season's item is worn; a profile made active
// has its map progress read, the level's effects forgotten and the achievement gate looked at
// again.
#include "game/baron-tumble-profile-listener.h"

#include "game/achievement-gate.h"
#include "gameplay-env.h"

namespace {

using gameplay::GameplayEnv;

class ProfileListenerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(env.booted); }
    GameplayEnv env;
};

TEST_F(ProfileListenerTest, ANewProfileStartsOnTheFirstMapWithTheSeasonsItem) {
    struct Case {
        int year, month, day;
        const char *item;
    } cases[] = {{2014, 6, 1, "CROWN"}, {2014, 10, 30, "PUMPKIN_STEM"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        env.boot.core.clock.SetLocalDate(c.year, c.month, c.day, 12, 0, 0);
        // What the profile that was active before left behind.
        g_GameBaronTumble.SetCurrentLevel("worlds/old.xml", "Main", "BOSS_FIGHT", "NO_GRAVITY");
        env.profile.SetValue("worldmap", "current_map", "value", "map-2");
        env.profile.SetValue("world_map", "background", "value", "Terrain_blue");
        g_Wardrobe.SetLevelEffects("NO_GRAVITY");
        env.profile.RemoveCategory("WARDROBE");

        g_BaronTumbleProfileListener.OnProfileCreated(&env.profile);
        for (const char *node : {"level", "set", "tags", "effects"})
            EXPECT_EQ(nullptr, env.profile.GetValue("current_level", node, "value")) << node;
        EXPECT_TRUE(g_GameBaronTumble.GetLevelName().IsNull());
        EXPECT_STREQ("map-1", env.profile.GetValue("worldmap", "current_map", "value"));
        EXPECT_STREQ("Terrain_green", env.profile.GetValue("world_map", "background", "value"));
        EXPECT_EQ(nullptr, g_Wardrobe.GetChosenItemId());
        g_Wardrobe.WearChoice();
        EXPECT_STREQ(c.item, g_Wardrobe.GetActiveItemId());
        EXPECT_STREQ("", g_Wardrobe.GetLevelEffects());
    }
}

// A profile taken for new at start-up (it has no playing time yet) may already hold a choice.
TEST_F(ProfileListenerTest, AChoiceAlreadyInTheProfileStays) {
    g_Wardrobe.SetActiveItem("HALO");
    g_BaronTumbleProfileListener.OnProfileCreated(&env.profile);
    EXPECT_STREQ("HALO", g_Wardrobe.GetChosenItemId());
}

TEST_F(ProfileListenerTest, AnActivatedProfileReloadsTheMapProgressAndTheGate) {
    g_Wardrobe.SetLevelEffects("MIRRORED");
    env.profile.SetValue("LOCATIONS", "Achievements", "discovered", "1");
    EXPECT_FALSE(g_AchievementGate.IsOpen());
    g_BaronTumbleProfileListener.OnProfileActivated(&env.profile);
    EXPECT_EQ((std::vector<std::string>{"LoadProgress"}), env.progress.calls);
    EXPECT_STREQ("", g_Wardrobe.GetLevelEffects());
    EXPECT_FALSE(g_Wardrobe.HasEffect("MIRRORED"));
    EXPECT_TRUE(g_AchievementGate.IsOpen());
}

} // namespace
