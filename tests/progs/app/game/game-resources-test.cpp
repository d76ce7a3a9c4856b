// The game's shared resources as the game's asset list holds them, and the Halloween calendar.
#include "game/game-resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game-test-env.h"

namespace {

// Two tests, each booting its own GameTestEnv, pin down what LoadGameResources requests and on
// which dates IsSeasonActive reports Halloween. The first reads the load calls back from the env's
// recorder and compares them with the counts in g_GameAssets, a global list that carries over from
// one load to the next, so it ends by releasing it. The second moves the env's clock and asks
// again after each change.
TEST(GameResourcesTest, EveryLoadListsTwelveBitmapsForTheGpuAndSixSoundsAgain) {
    GameTestEnv env;
    ASSERT_TRUE(env.booted);
    const std::vector<std::string> bitmaps = {"ui/gfx/panel-small.png",
                                              "ui/gfx/button-medium-idle.png",
                                              "game/trajectory-arrow.png",
                                              "game/trajectory-dot.png",
                                              "actors/gfx/forcefield.png",
                                              "ui/gfx/tutorial-hand.png",
                                              "fxs/ink-small.png",
                                              "game/2x.png",
                                              "game/3x.png",
                                              "game/4x.png",
                                              "game/5x.png",
                                              "game/6x.png"};
    const std::vector<std::string> sounds = {"sfx/bumper-bounce", "sfx/pick-ammo",
                                             "sfx/combo",         "sfx/pendulum",
                                             "sfx/extra-rock",    "sfx/short-level-won"};
    // The second pass shows that a repeated load is not deduplicated: the same names are requested
    // again and the totals grow from 12 to 24 bitmaps and from 6 to 12 sounds.
    for (int load = 1; load <= 2; load++) {
        SCOPED_TRACE("load " + std::to_string(load));
        // Without this the second pass would compare 24 recorded bitmap calls with 12 names.
        env.recorder->Clear();
        LoadGameResources();
        std::vector<std::string> loaded;
        for (const KvRecorder::Call &call : env.Calls("LoadBitmap")) {
            EXPECT_EQ(4.0, call.numbers.at(0)) << call.text;
            loaded.push_back(call.text);
        }
        // Comparing whole vectors makes the order of the loads part of the check.
        EXPECT_EQ(bitmaps, loaded);
        std::vector<std::string> played;
        for (const KvRecorder::Call &call : env.Calls("LoadSound"))
            played.push_back(call.text);
        EXPECT_EQ(sounds, played);
        EXPECT_EQ(12 * load, g_GameAssets.GetBitmaps().Count());
        EXPECT_EQ(6 * load, g_GameAssets.GetSounds().Count());
    }
    g_GameAssets.ReleaseAll();
    EXPECT_EQ(0, g_GameAssets.GetBitmaps().Count());
}

TEST(GameResourcesTest, HalloweenRunsFromTheNinthOfOctoberInItsFirstYearThenFromThe24th) {
    GameTestEnv env;
    ASSERT_TRUE(env.booted);
    // The rows straddle the boundaries: 9 October is in for 2013 but out for 2012 and 2014, 23
    // October 2014 is out and the 24th in, and 4 November is in while the 5th is out.
    struct Case {
        int year, month, day;
        bool active;
    } cases[] = {
        {2013, 10, 8, false}, {2013, 10, 9, true},   {2013, 10, 31, true},  {2013, 11, 4, true},
        {2014, 10, 9, false}, {2014, 10, 23, false}, {2014, 10, 24, true},  {2014, 11, 4, true},
        {2014, 11, 5, false}, {2020, 11, 1, true},   {2020, 12, 25, false}, {2012, 10, 9, false},
    };
    for (const Case &c : cases) {
        env.boot.core.clock.SetLocalDate(c.year, c.month, c.day, 12, 0, 0);
        EXPECT_EQ(c.active, IsSeasonActive("Halloween"))
            << c.year << "-" << c.month << "-" << c.day;
    }
    // No date at all: no season.
    env.boot.core.clock.SetCalendarSeconds(INT64_MAX);
    EXPECT_FALSE(IsSeasonActive("Halloween"));
    // Back to a date inside the season, so a false result below can only come from the name:
    // matching is case-sensitive, and empty or null names are accepted but match nothing.
    env.boot.core.clock.SetLocalDate(2014, 10, 31, 12, 0, 0);
    for (const char *other : {"halloween", "Christmas", "", (const char *)nullptr})
        EXPECT_FALSE(IsSeasonActive(other)) << (other ? other : "(null)");
}

} // namespace
