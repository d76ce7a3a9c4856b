// The developer's timing search: the keys that start it and replay its best combination, the
// programmed throws, the odometer of release times with its summary, the wins and losses it
// counts and what it waits for, the level's own pieces kept while extra rocks are refused, and its
// lines on the HUD.
#include <cmath>
#include <string>
#include <vector>

#include "game-baron-tumble-test-access.h"
#include "gameplay-env.h"

namespace {

using gameplay::GameplayEnv;
using gameplay::Placed;

const int kKeyY = 89;
const int kKeyU = 85;

class TimingSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(env.booted);
        env.ShowGameScreen();
    }

    void PressKey(int key) {
        KvEvent event = GameplayEnv::Key(key);
        game.OnInputEvent(&event);
    }

    std::vector<int> Times() const {
        std::vector<int> times;
        for (int i = 0; i < access.search.times.Count(); i++)
            times.push_back(access.search.times[i]);
        return times;
    }
    static std::vector<int> Of(const DynArray<int32_t> &array) {
        std::vector<int> values;
        for (int i = 0; i < array.Count(); i++)
            values.push_back(array[i]);
        return values;
    }

    int Summaries() const {
        int n = 0;
        for (const KvRecorder::Call &call : env.recorder->Calls("Print"))
            n += call.text.rfind("Iteration complete.", 0) == 0;
        return n;
    }

    GameBaronTumble &game = g_GameBaronTumble;
    GameBaronTumbleTestAccess access{game};
    GameplayEnv env{GameplayEnv::Developer(true)};
};

TEST_F(TimingSearchTest, YStartsTheSearchOnTheLevelsOwnPiecesAndRefusesExtraRocks) {
    env.PlayLevel("ROCK,BOMB", GameplayEnv::StillTargets(1), "", "EXTRA_BOMB");
    game.AddAmmo("ROCK_EXTRA", 1.0f); // won in the level before: not part of the search
    ASSERT_EQ(4, game.Ammo().Total());
    access.search.wins = 7;
    PressKey(kKeyY);
    EXPECT_TRUE(game.IsTimingSearchOn());
    // The level is set up again: its two pieces and the district's extra bomb, one time each.
    EXPECT_EQ(3, game.Ammo().Left());
    EXPECT_EQ(std::vector<int>({0, 0, 0}), Times());
    EXPECT_EQ(0, access.search.wins);
    EXPECT_EQ(0, access.search.throw_index);

    game.AddAmmo("ROCK_EXTRA", 0.0f);
    game.AddFlyingAmmo("ROCK_EXTRA", Vector2(10.0f, 10.0f));
    EXPECT_EQ(3, game.Ammo().Left());

    // Without developer mode the key is a plain key.
    game.StopTimingSearch();
    env.developer.developer_mode = false;
    PressKey(kKeyY);
    EXPECT_FALSE(game.IsTimingSearchOn());
}

TEST_F(TimingSearchTest, EachThrowGoesAtItsProgrammedTimeWithoutTheSwingClock) {
    env.PlayLevel("ROCK,ROCK", GameplayEnv::StillTargets(1));
    PressKey(kKeyY);
    access.search.times[0] = 785; // the bottom of the swing
    access.search.times[1] = 393;
    ASSERT_TRUE(env.RunUntilState(BARON_THROWN));
    EXPECT_EQ(785, access.swing.time_ms);
    EXPECT_EQ(1, access.search.throw_index);
    // Released at the bottom, swinging back up to the right: straight to the right at full
    // speed, the direction taken from 20 ms before.
    EXPECT_NEAR(17.34f, access.projectile.release_velocity.x, 0.05f);
    EXPECT_NEAR(0.0f, access.projectile.release_velocity.y, 0.05f);
    // The rock is taken away so that it decides nothing.
    game.GetWorld()->DestroyActor(access.projectile.actor);
    access.projectile.actor = nullptr;

    // The clock stands still between throws.
    game.Update(0.25f);
    EXPECT_EQ(785, access.swing.time_ms);

    ASSERT_TRUE(env.RunUntilState(BARON_SWING));
    game.Update(1.0f / 60.0f);
    EXPECT_EQ(BARON_THROWN, game.GetState());
    EXPECT_EQ(393, access.swing.time_ms);
    EXPECT_EQ(2, access.search.throw_index);
    EXPECT_NEAR(12.26f, access.projectile.release_velocity.Length(), 0.05f);

    // A throw past the programmed ones goes at 0 ms.
    env.PlayLevel("ROCK", GameplayEnv::StillTargets(1));
    access.search.times.Clear();
    access.search.throw_index = 0;
    access.swing.time_ms = 500;
    env.recorder->Clear();
    ASSERT_TRUE(env.RunUntilState(BARON_THROWN));
    EXPECT_EQ(0, access.swing.time_ms);
    // Released at a turning point it starts at rest: the attempt waits until it has fallen.
    env.Run(0.1f);
    EXPECT_EQ(0, access.search.losses);
}

TEST_F(TimingSearchTest, TheOdometerRunsThroughEveryTimeAndThenPrintsItsSummary) {
    env.PlayLevel("ROCK", GameplayEnv::StillTargets(1));
    PressKey(kKeyY);
    // One throw: 0, 20, ..., 3160 ms, the summary at the end of the 159th attempt.
    std::vector<int> tried = {access.search.times[0]};
    for (int attempt = 1; attempt < 159; attempt++) {
        game.NextTimingSearchAttempt();
        tried.push_back(access.search.times[0]);
    }
    EXPECT_EQ(0, Summaries());
    for (int i = 0; i < 159; i++)
        ASSERT_EQ(20 * i, tried[i]);
    access.search.losses = 158;
    access.search.wins = 1;
    game.NextTimingSearchAttempt();
    EXPECT_EQ(1, env.recorder->Count("Print", "Iteration complete. AI won 1, lost 158\n"));
    EXPECT_EQ(std::vector<int>({0}), Times());
    EXPECT_EQ(0, access.search.losses);
    EXPECT_EQ(1, game.Ammo().Left()); // the level set up again

    // Two throws: the first is the lowest digit.
    struct Case {
        std::vector<int> before, after;
    } cases[] = {{{0, 0}, {20, 0}}, {{3160, 0}, {0, 20}}, {{3160, 3140}, {0, 3160}}};
    env.PlayLevel("ROCK,ROCK", GameplayEnv::StillTargets(1));
    PressKey(kKeyY);
    for (const Case &c : cases) {
        access.search.times[0] = c.before[0];
        access.search.times[1] = c.before[1];
        access.search.throw_index = 2;
        game.NextTimingSearchAttempt();
        EXPECT_EQ(c.after, Times());
        EXPECT_EQ(0, access.search.throw_index);
    }
    access.search.times[0] = access.search.times[1] = 3160;
    game.NextTimingSearchAttempt();
    EXPECT_EQ(2, Summaries());
    EXPECT_EQ(std::vector<int>({0, 0}), Times());

    // Nothing to throw: exhausted at once.
    env.PlayLevel("ROCK", GameplayEnv::StillTargets(1), "", "REMOVE_ALL_AMMO");
    PressKey(kKeyY);
    EXPECT_TRUE(Times().empty());
    env.recorder->Clear();
    game.NextTimingSearchAttempt();
    EXPECT_EQ(1, env.recorder->Count("Print", "Iteration complete. AI won 0, lost 0\n"));
}

TEST_F(TimingSearchTest, AnAttemptAtRestCountsAWinOrALossAndTheNextOneFollows) {
    env.PlayLevel("ROCK,ROCK", GameplayEnv::StillTargets(1));
    PressKey(kKeyY);
    env.Run(0.1f);
    // Undecided: targets stand and pieces are left.
    EXPECT_EQ(std::vector<int>({0, 0}), Times());

    access.search.times[0] = 40;
    DynArray<Actor *> targets = game.GetWorld()->GetActorsWithFlags(ActorFlags::REQUIRED_TARGET);
    for (int i = 0; i < targets.Count(); i++)
        game.GetWorld()->DestroyActor(targets[i]);
    env.Run(0.2f);
    EXPECT_EQ(0, access.search.wins) << "decided only after a moment at rest";
    env.Run(0.1f);
    EXPECT_EQ(1, access.search.wins);
    EXPECT_EQ(std::vector<int>({40, 0}), Of(access.search.best_times));
    EXPECT_EQ(std::vector<int>({60, 0}), Times());
    // Never the level's end screens.
    EXPECT_FALSE(g_ScreenManager.IsScreenInStack("LevelCompleted"));

    // Both pieces thrown, and taken away as they go so that they decide nothing: the target
    // still stands.
    for (int i = 0; i < 20 * 60 && access.search.losses == 0; i++) {
        game.Update(1.0f / 60.0f);
        DynArray<Actor *> thrown = game.GetWorld()->GetActorsWithFlags(ActorFlags::AMMO);
        for (int k = 0; k < thrown.Count(); k++)
            game.GetWorld()->DestroyActor(thrown[k]);
    }
    EXPECT_EQ(1, access.search.losses);
    EXPECT_EQ(std::vector<int>({80, 0}), Times());
    EXPECT_FALSE(g_ScreenManager.IsScreenInStack("LevelFailed"));
    EXPECT_EQ(0u, env.progress.calls.size()) << "the search writes no statistic";
}

// An attempt waits for what may still change the level, as the level's own end does: not for a
// target on patrol, which never rests, but for a bomb whose fuse burns. With nothing to throw
// each attempt is the whole search: its summary counts the loss.
TEST_F(TimingSearchTest, AnAttemptIsDecidedDespiteAPatrolButNotWhileABombBurns) {
    auto Losses = [this] {
        return env.recorder->Count("Print", "Iteration complete. AI won 0, lost 1\n");
    };
    struct Case {
        const char *what;
        std::string actors;
        bool light_the_bomb;
        float undecided_for; // seconds
    } cases[] = {
        {"a target on patrol",
         GameplayEnv::StillTargets(1) +
             "  <node actor=\"actors/target.xml\" x=\"8\" y=\"7.4\" "
             "additional_tags=\"MOVE_LEFT_RIGHT\" behavior_const_float=\"2\" />\n",
         false, 0.0f},
        {"a lit bomb", GameplayEnv::StillTargets(1) + Placed("actors/ammo-bomb.xml", -15, 7.5f),
         true, 1.5f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        env.PlayLevel("ROCK", c.actors, "", "REMOVE_ALL_AMMO");
        PressKey(kKeyY);
        env.recorder->Clear();
        ASSERT_EQ(0, game.Ammo().Left());
        if (c.light_the_bomb) {
            Actor *bomb =
                game.GetWorld()->FindActorByShape(g_ShapeCache.GetShape("actors/ammo-bomb.xml"));
            ASSERT_NE(nullptr, bomb);
            game.GetWorld()->DestroyActor(bomb);
        }
        env.Run(c.undecided_for);
        EXPECT_EQ(0, Losses());
        env.Run(3.0f);
        EXPECT_GE(Losses(), 1);
    }
}

TEST_F(TimingSearchTest, UReplaysTheBestTimesOnlyWhenTheyFitTheLevel) {
    struct Case {
        const char *what;
        const char *ammos;
        std::vector<int> best;
        std::vector<int> expected;
    } cases[] = {
        {"after a win", "ROCK,ROCK", {40, 3100}, {40, 3100}},
        {"before any win", "ROCK,ROCK", {}, {20, 0}},
        {"another level", "ROCK", {40, 3100}, {20}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        env.PlayLevel(c.ammos, GameplayEnv::StillTargets(1));
        access.search.on = true;
        access.search.best_times.Clear();
        for (int t : c.best)
            access.search.best_times.Add(t);
        PressKey(kKeyU);
        EXPECT_EQ(c.expected, Times());
        ASSERT_TRUE(env.RunUntilState(BARON_THROWN));
        EXPECT_EQ(c.expected[0], access.swing.time_ms);
    }
}

TEST_F(TimingSearchTest, TheHudListsTheTimesTheIndexAndTheRatio) {
    env.PlayLevel("ROCK,ROCK", GameplayEnv::StillTargets(1));
    env.recorder->Clear();
    game.DrawHUD();
    EXPECT_EQ(0, env.recorder->Count("DrawText")) << "nothing while the search is off";

    PressKey(kKeyY);
    access.search.times[1] = 260;
    access.search.throw_index = 1;
    struct Case {
        int wins, losses;
        const char *line;
    } cases[] = {{3, 6, "won: 3   lost: 6  (ratio 50)"}, {4, 0, "won: 4   lost: 0  (ratio 0)"}};
    for (const Case &c : cases) {
        access.search.wins = c.wins;
        access.search.losses = c.losses;
        env.recorder->Clear();
        game.DrawHUD();
        std::vector<KvRecorder::Call> texts = env.recorder->Calls("DrawText");
        ASSERT_EQ(4u, texts.size());
        const char *expected[] = {"throw #1: 0", "throw #2: 260", "throw index: 1", c.line};
        const float rows[] = {50.0f, 90.0f, 130.0f, 170.0f};
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(expected[i], texts[i].text);
            EXPECT_FLOAT_EQ(10.0f, texts[i].numbers[0]);
            EXPECT_FLOAT_EQ(rows[i], texts[i].numbers[1]);
        }
    }
}

} // namespace
