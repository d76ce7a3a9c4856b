// The game's frame: the swing clock and the release speed, the fetch and bring-up of the state
// machine, the pause trick's odds, the end of a level (won, lost, won after all, held open by a
// bomb) with what it writes, the played time, and the death ray.
#include <cmath>
#include <string>
#include <vector>

#include "gameplay-env.h"
#include "particles/particle-draw.h"

namespace {

using gameplay::Bare;
using gameplay::GameplayEnv;
using gameplay::Placed;

class GameUpdateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(env.booted);
        env.ShowGameScreen();
    }

    // Frames through the screen manager, which updates the game screen (and so the game) and
    // runs the stack's fades and its clock.
    void Frames(float seconds, float dt = 1.0f / 60.0f) {
        for (float t = 0.0f; t < seconds - 1e-6f; t += dt)
            g_ScreenManager.Update(dt);
    }

    // Destroys the level's targets the way a kill does; only those that stand still (static
    // bodies) when asked.
    void KillTargets(uint32_t flags = ActorFlags::REQUIRED_TARGET, bool still_only = false) {
        DynArray<Actor *> targets = game.GetWorld()->GetActorsWithFlags(flags);
        for (int i = 0; i < targets.Count(); i++)
            if (!still_only || targets[i]->GetShape()->GetSettings().body_type != BODY_DYNAMIC)
                game.GetWorld()->DestroyActor(targets[i]);
    }

    GameBaronTumble &game = g_GameBaronTumble;

    GameBaronTumbleTestAccess access{game};
    GameplayEnv env;
};

TEST_F(GameUpdateTest, TheSwingClockWrapsWithoutAJumpAndTheReleaseSpeedFollowsTheSwing) {
    env.PlayLevel("ROCK,ROCK", GameplayEnv::StillTargets(1));
    ASSERT_TRUE(env.RunUntilState(BARON_SWING));
    access.swing.time_ms = 6270;
    game.Update(0.005f);
    EXPECT_EQ(6275, access.swing.time_ms);
    game.Update(0.010f);
    EXPECT_EQ(0, access.swing.time_ms);
    EXPECT_NEAR(kPi, access.swing.angle, 1e-4);
    EXPECT_NEAR(access.swing.previous_angle, access.swing.angle, 1e-3);

    // |sin| of twice the clock in seconds: 0 at the turning points, 1 at the bottom.
    struct Case {
        int32_t ms;
        float speed;
    } cases[] = {{0, 0.0f}, {785, 17.3416f}, {1571, 0.0f}, {2356, 17.3416f}, {393, 12.262f}};
    for (const Case &c : cases) {
        access.swing.time_ms = c.ms;
        EXPECT_NEAR(c.speed, game.GetReleaseVelocity(0.0f).Length(), 0.01f) << c.ms;
    }
    // At the bottom, swinging to the right, the throw goes straight to the right.
    access.swing.time_ms = 785;
    access.swing.angle = 0.5f * kPi;
    access.swing.direction = -1.0f;
    Vector2 v = game.GetReleaseVelocity(0.0f);
    EXPECT_NEAR(17.34f, v.x, 0.01f);
    EXPECT_NEAR(0.0f, v.y, 0.01f);
}

TEST_F(GameUpdateTest, TheFetchTakesTheFrontPieceAndTheBringUpSetsTheSwingClock) {
    env.PlayLevel("ROCK,BOMB", GameplayEnv::StillTargets(1));
    ASSERT_TRUE(env.RunUntilState(BARON_BRING_UP));
    EXPECT_STREQ("actors/ammo-bomb.xml", ActorShape::NameOf(game.Ammo().Held()));
    EXPECT_EQ(1, game.Ammo().Queued());
    EXPECT_EQ(2, game.Ammo().Left()); // the held piece counts until it is thrown
    EXPECT_FLOAT_EQ(-1.0f, access.swing.direction);
    ASSERT_TRUE(env.RunUntilState(BARON_SWING));
    EXPECT_EQ(523, access.swing.time_ms);
    EXPECT_EQ(1, env.recorder->Count("PlaySound", "sfx/pick-ammo"));

    // From the pause button the swing goes on from the other side.
    access.swing.fetch_from_queue = 0.0f;
    game.SetState(BARON_BRING_UP, 1.0f);
    access.swing.state_progress = 0.999f;
    game.Update(0.01f);
    EXPECT_EQ(BARON_SWING, game.GetState());
    EXPECT_EQ(-1047, access.swing.time_ms);

    // An empty queue at the end of a fetch is a fault of the data: said, and nothing is held.
    env.PlayLevel("ROCK", GameplayEnv::StillTargets(1), "", "REMOVE_ALL_AMMO");
    ASSERT_TRUE(env.RunUntilState(BARON_BRING_UP));
    EXPECT_EQ(nullptr, game.Ammo().Held());
    EXPECT_EQ(1, env.PopupCount("Should have more ammo in ACTION switch-case"));
}

// With one piece left and targets standing, the tongue now and then takes the pause button.
TEST_F(GameUpdateTest, ThePauseTricksOddsFollowThePlayersTimeAndHistory) {
    struct Case {
        const char *what;
        int active_ms;
        int picks_before;
        const char *world_tags;
        int trials;
        int min_taken, max_taken;
    } cases[] = {
        // 1 in 1000 for a player of over half an hour who never saw it.
        {"veteran, never seen", 1800001, 0, "", 20000, 8, 40},
        // 1 in 50 after four minutes; 1 in 100 once seen, 1 in 200 after the third time.
        {"four minutes", 240000, 0, "", 4000, 50, 110},
        {"seen three times", 240000, 3, "", 4000, 8, 40},
        {"under four minutes", 239999, 0, "", 4000, 0, 0},
        {"boss fight", 1800001, 0, "BOSS_FIGHT", 4000, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        env.PlayLevel("ROCK", GameplayEnv::StillTargets(1), c.world_tags);
        ASSERT_TRUE(env.RunUntilState(BARON_SWING));
        ASSERT_EQ(1, game.Ammo().Left());
        env.profile.AddActiveTime(-env.profile.GetActiveTime() / 1000.0f);
        env.profile.AddActiveTime(c.active_ms / 1000.0f);
        int taken = 0;
        for (int i = 0; i < c.trials; i++) {
            env.profile.SetStatisticsInt("TIMES_PICKED_PAUSE", c.picks_before);
            game.SetState(BARON_FOLLOW_THROUGH, 1.0f);
            access.swing.state_progress = 0.9999f;
            game.Update(0.001f);
            if (game.GetState() == BARON_FETCH_PAUSE_BUTTON) {
                taken++;
                EXPECT_EQ(c.picks_before + 1, env.profile.GetStatisticsInt("TIMES_PICKED_PAUSE"));
            } else {
                ASSERT_EQ(BARON_FETCH, game.GetState());
            }
        }
        EXPECT_GE(taken, c.min_taken);
        EXPECT_LE(taken, c.max_taken);
    }
}

// The pause button is one more piece to throw, but no piece the level gave.
TEST_F(GameUpdateTest, TakingThePauseButtonHoldsItAndHidesTheButton) {
    env.PlayLevel("ROCK,ROCK", GameplayEnv::StillTargets(1));
    ASSERT_TRUE(env.RunUntilState(BARON_SWING));
    game.Throw();
    ASSERT_EQ(1, game.Ammo().Left());
    game.SetState(BARON_FETCH_PAUSE_BUTTON, 1.5f);
    access.swing.state_progress = 0.999f;
    game.Update(0.01f);
    EXPECT_EQ(BARON_BRING_UP, game.GetState());
    EXPECT_STREQ("actors/ammo-pause-button.xml", ActorShape::NameOf(game.Ammo().Held()));
    EXPECT_EQ(2, game.Ammo().Left());
    EXPECT_EQ(2, game.Ammo().Total());
    EXPECT_EQ(1, game.Ammo().Throws());
    EXPECT_TRUE(gameplay::TheGameScreen().GetComp("Pause")->IsHidden());
    EXPECT_FLOAT_EQ(1.0f, access.swing.direction);
}

// Without a pause button in the catalogue there is nothing to hold: the trick is never taken
// (taking it anyway would count a piece that is not there, and the level could not be lost).
TEST(GameUpdateWithoutPauseButton, ThePauseTrickIsNeverTaken) {
    GameplayEnv env(GameplayEnv::WithoutAmmo("PAUSE_BUTTON"));
    ASSERT_TRUE(env.booted);
    GameBaronTumble &game = g_GameBaronTumble;
    GameBaronTumbleTestAccess access{game};
    env.SwingWith("ROCK");
    env.profile.AddActiveTime(300.0f);
    for (int i = 0; i < 2000; i++) {
        game.SetState(BARON_FOLLOW_THROUGH, 1.0f);
        access.swing.state_progress = 0.9999f;
        game.Update(0.001f);
        ASSERT_EQ(BARON_FETCH, game.GetState()) << "trial " << i;
    }
}

TEST_F(GameUpdateTest, AClearedLevelIsWonOnceTheBaronHasLeftAndTheEndTimerPassedASecond) {
    env.OpenAchievementGate();
    env.PlayLevel("ROCK,ROCK,ROCK", GameplayEnv::StillTargets(2), "BONUS");
    ASSERT_TRUE(env.RunUntilState(BARON_SWING));
    game.Throw();
    for (int i = 0; i < 3; i++) // more than the level gave: extra rocks were earned
        game.AddAmmo("ROCK_EXTRA", 1.0f);
    ASSERT_EQ(1, game.Ammo().Throws());
    ASSERT_EQ(5, game.Ammo().Left());
    KillTargets();
    game.Update(1.0f / 60.0f);
    EXPECT_TRUE(game.IsCleared());
    float decided_after = 0.0f;
    while (game.IsLevelRunning() && decided_after < 5.0f) {
        game.Update(1.0f / 60.0f);
        decided_after += 1.0f / 60.0f;
        if (game.IsLevelRunning()) {
            EXPECT_FALSE(g_ScreenManager.IsScreenInStack("LevelCompleted"));
        }
    }
    ASSERT_FALSE(game.IsLevelRunning());
    EXPECT_GT(game.GetEndTimer(), 1.0f);
    EXPECT_TRUE(game.GetState() == BARON_EXIT ||
                (game.GetState() == BARON_CLEARED && access.swing.state_progress > 0.3f));
    EXPECT_TRUE(g_ScreenManager.IsScreenInStack("LevelCompleted"));
    EXPECT_EQ(1, env.profile.GetStatisticsInt("WINS"));
    EXPECT_GT(env.profile.GetStatisticsInt("MSECS_PLAYED"), 0);
    EXPECT_EQ(0, access.level.ms_pending_stats);
    EXPECT_TRUE(g_AchievementManager.IsAchievementUnlocked("ONE_THROW_WIN"));
    EXPECT_TRUE(g_AchievementManager.IsAchievementUnlocked("MORE_THROWS_LEFT"));
    EXPECT_EQ(1, env.recorder->Count("PlaySound", "sfx/short-level-won"));

    // On the main map the cell keeps the throws left; WINS goes to the cell with the time.
    const std::vector<std::string> &calls = env.progress.calls;
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ("Add WINS 1", calls[0]);
    EXPECT_EQ(0u, calls[1].find("Add MSECS_PLAYED "));
    EXPECT_EQ("Set THROWS_LEFT 5", calls[2]);

    const std::vector<std::string> &messages = Bare("LevelCompleted").messages;
    ASSERT_EQ(2u, messages.size());
    std::string phrase = messages[0].substr(strlen("win_phrase="));
    EXPECT_EQ(0u, messages[0].find("win_phrase="));
    bool best = false;
    for (int i = 0; i < access.phrases.win_best.Count(); i++)
        best = best || phrase == access.phrases.win_best[i].CStr();
    EXPECT_TRUE(best) << phrase;
    EXPECT_EQ("level_tags=BONUS", messages[1]);
}

TEST_F(GameUpdateTest, TheWinPhraseFollowsTheThrowsLeft) {
    struct Case {
        int left;
        const char *tags;
        const DynArray<OwnedString> *table;
    } cases[] = {{0, "", &access.phrases.win_plain},
                 {1, "", &access.phrases.win_good},
                 {2, "", &access.phrases.win_best},
                 {7, "", &access.phrases.win_best}};
    for (const Case &c : cases) {
        env.PlayLevel("ROCK", GameplayEnv::StillTargets(1), "", "REMOVE_ALL_AMMO");
        for (int i = 0; i < c.left; i++)
            game.AddAmmo("ROCK", 0.0f);
        ASSERT_EQ(c.left, game.Ammo().Left());
        for (int n = 0; n < 20; n++) {
            OwnedString phrase = game.GetWinPhrase();
            bool found = false;
            for (int i = 0; i < c.table->Count(); i++)
                found = found || (*c.table)[i].Equals(phrase.CStr());
            EXPECT_TRUE(found) << c.left << ": " << phrase.CStr();
        }
    }
    env.PlayLevel("ROCK", GameplayEnv::StillTargets(1), "", "REMOVE_ALL_AMMO");
    game.SetCurrentLevel("l", "Extra", "EXTRA_LEVEL_SET", nullptr);
    EXPECT_STREQ("Epic Win!", game.GetWinPhrase().CStr());
}

TEST_F(GameUpdateTest, ThrowsLeftOutsideTheMainMapOnlyEverRise) {
    struct Case {
        int stored; // -1: none yet
        int left;
        int kept;
    } cases[] = {{-1, 2, 2}, {3, 1, 3}, {3, 5, 5}, {4, 4, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " then " + std::to_string(c.left));
        std::string rocks = "ROCK";
        for (int i = 1; i < c.left; i++)
            rocks += ",ROCK";
        ASSERT_TRUE(env.WriteWorld("worlds/set.xml", rocks, "",
                                   env.StandardActors(GameplayEnv::StillTargets(1))));
        game.SetCurrentLevel("level-007", "Forest", "", nullptr);
        env.profile.RemoveCategory("Forest");
        if (c.stored >= 0)
            env.profile.SetValueFormatted("Forest", "level-007", "THROWS_LEFT", "%d", c.stored);
        game.InitLevel("worlds/set.xml");
        ASSERT_TRUE(env.RunUntilState(BARON_SWING));
        ASSERT_EQ(c.left, game.Ammo().Left());
        KillTargets();
        env.Run(3.0f);
        ASSERT_FALSE(game.IsLevelRunning());
        EXPECT_EQ(c.kept, KV_StrToInt(env.profile.GetValue("Forest", "level-007", "THROWS_LEFT"), -1));
        GameplayEnv::Pop("LevelCompleted");
    }
    for (const std::string &call : env.progress.calls)
        EXPECT_EQ(std::string::npos, call.find("THROWS_LEFT")) << call;
}

TEST_F(GameUpdateTest, WinningTheBossFightEndsTheGameOfItsMap) {
    env.OpenAchievementGate();
    struct Case {
        const char *map;
        const char *achievement;
    } cases[] = {{"map-1", "WORLD_ENDED"}, {"map-2", "SECRET_WORLD"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.map);
        env.progress.calls.clear();
        env.profile.SetValue("worldmap", "current_map", "value", c.map);
        env.PlayLevel("ROCK", GameplayEnv::StillTargets(1), "BOSS_FIGHT");
        ASSERT_TRUE(env.RunUntilState(BARON_SWING));
        KillTargets();
        env.Run(3.0f);
        ASSERT_FALSE(game.IsLevelRunning());
        EXPECT_TRUE(g_AchievementManager.IsAchievementUnlocked(c.achievement));
        std::vector<std::string> unlocks;
        for (const std::string &call : env.progress.calls)
            if (call.compare(0, 7, "Unlock ") == 0)
                unlocks.push_back(call);
        EXPECT_EQ((std::vector<std::string>{"Unlock CreditsUnlock", "Unlock BossWon"}), unlocks);
        GameplayEnv::Pop("LevelCompleted");
    }
    EXPECT_FALSE(g_AchievementManager.IsAchievementUnlocked("ONE_THROW_WIN"));
}

TEST_F(GameUpdateTest, ALevelOutOfAmmunitionAndAtRestIsLost) {
    env.PlayLevel("ROCK", GameplayEnv::StillTargets(1), "", "REMOVE_ALL_AMMO");
    Frames(3.0f);
    ASSERT_TRUE(g_ScreenManager.IsScreenInStack("LevelFailed"));
    EXPECT_FALSE(game.IsLevelRunning());
    EXPECT_EQ(1, env.profile.GetStatisticsInt("LOSES"));
    ASSERT_EQ(1u, Bare("LevelFailed").messages.size());
    std::string phrase = Bare("LevelFailed").messages[0];
    ASSERT_EQ(0u, phrase.find("lose_phrase="));
    bool known = false;
    for (int i = 0; i < access.phrases.lose.Count(); i++)
        known = known || phrase == std::string("lose_phrase=") + access.phrases.lose[i].CStr();
    EXPECT_TRUE(known) << phrase;
}

// A target that dies after the level was lost wins it after all, whatever the kill brought: the
// third kill of a combo and a target landing on the swing each bring a rock.
TEST_F(GameUpdateTest, ALateKillWinsALostLevelWhateverItBrings) {
    struct Case {
        const char *what;
        int targets;         // still targets, killed together once the level is lost
        bool onto_the_swing; // and one more that falls onto the swing
        int rocks_brought;
    } cases[] = {
        {"one kill", 1, false, 0},
        {"the third kill of a combo", 3, false, 1},
        {"a target landing on the swing", 1, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        env.profile.SetStatisticsInt("WINS", 0);
        env.profile.SetStatisticsInt("LOSES", 0);
        env.PlayLevel("ROCK", GameplayEnv::StillTargets(c.targets), "", "REMOVE_ALL_AMMO");
        Frames(3.0f);
        ASSERT_TRUE(g_ScreenManager.IsScreenInStack("LevelFailed"));

        if (c.onto_the_swing) {
            // Just above the swing at (-10, -5): it lands on it within a second.
            ASSERT_NE(nullptr,
                      game.GetWorld()->CreateActor(g_ShapeCache.GetShape("actors/target.xml"),
                                             Vector2(-10.0f, -7.0f), 0.0f, 1.0f, LAYER_FOREGROUND));
        }
        KillTargets(ActorFlags::REQUIRED_TARGET, /*still_only=*/true);
        Frames(1.0f);
        EXPECT_EQ(c.rocks_brought, game.GetExtraRocks());
        Frames(3.0f);
        EXPECT_FALSE(g_ScreenManager.IsScreenInStack("LevelFailed"));
        EXPECT_TRUE(g_ScreenManager.IsScreenInStack("LevelCompleted"));
        EXPECT_EQ(1, env.profile.GetStatisticsInt("WINS"));
        EXPECT_EQ(1, env.profile.GetStatisticsInt("LOSES"));
        GameplayEnv::Pop("LevelCompleted");
    }
}

// With nothing left to throw, a bomb keeps the level open while it can still go off: while it
// moves, or once it is lit until it has gone off. A bomb that lies still and unlit does not.
TEST_F(GameUpdateTest, ABombKeepsTheLevelOpenOnlyWhileItCanStillGoOff) {
    // Far from the target: its blast decides nothing.
    const std::string bomb = Placed("actors/ammo-bomb.xml", -15.0f, 7.5f);
    ActorShape *bomb_shape = g_ShapeCache.GetShape("actors/ammo-bomb.xml");
    struct Case {
        const char *what;
        const char *effects;
        bool lit;
        float open_for; // seconds the level is still running
    } cases[] = {
        {"lying still", "REMOVE_ALL_AMMO", false, 0.0f},
        {"floating still without gravity", "REMOVE_ALL_AMMO,NO_GRAVITY", false, 0.0f},
        {"lit", "REMOVE_ALL_AMMO", true, 3.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        env.PlayLevel("ROCK", GameplayEnv::StillTargets(1) + bomb, "", c.effects);
        Actor *placed = game.GetWorld()->FindActorByShape(bomb_shape);
        ASSERT_NE(nullptr, placed);
        if (c.lit) {
            Frames(0.5f);
            game.GetWorld()->DestroyActor(placed); // the first blow lights the fuse
            ASSERT_EQ(placed, game.GetWorld()->FindActorByShape(bomb_shape));
        }
        if (c.open_for > 0.0f) {
            Frames(c.open_for * 0.5f);
            EXPECT_TRUE(game.IsLevelRunning());
            EXPECT_LE(game.GetEndTimer(), 1.0f);
        }
        Frames(c.open_for + 3.0f);
        if (c.lit) {
            EXPECT_EQ(nullptr, game.GetWorld()->FindActorByShape(bomb_shape)) << "it has gone off";
        }
        EXPECT_FALSE(game.IsLevelRunning());
        EXPECT_TRUE(g_ScreenManager.IsScreenInStack("LevelFailed"));
        GameplayEnv::Pop("LevelFailed");
    }

    // A bomb thrown at a turning point of the swing without gravity hangs where it was let go:
    // the level, with nothing more to throw, is lost.
    env.PlayLevel("BOMB", GameplayEnv::StillTargets(1), "", "NO_GRAVITY");
    ASSERT_TRUE(env.RunUntilState(BARON_SWING));
    access.swing.time_ms = 0;
    game.Throw();
    ASSERT_EQ(0, game.Ammo().Left());
    Actor *thrown = game.GetWorld()->FindActorByShape(bomb_shape);
    ASSERT_NE(nullptr, thrown);
    EXPECT_NEAR(0.0f, thrown->GetLinearVelocity().Length(), 1e-4);
    Frames(5.0f);
    EXPECT_FALSE(game.IsLevelRunning());
    EXPECT_TRUE(g_ScreenManager.IsScreenInStack("LevelFailed"));
}

TEST_F(GameUpdateTest, PlayedTimeCountsOnlyWhileTheGameIsPlayedAndGoesWithTheNextResult) {
    env.PlayLevel("ROCK,ROCK", GameplayEnv::StillTargets(1));
    env.Run(0.5f, 0.1f);
    EXPECT_EQ(500, access.level.ms_pending_stats);
    EXPECT_EQ(500, game.GetLevelTime());
    for (const char *over : {"LevelFailed", "LevelCompleted"}) {
        env.PushBare(over);
        env.Run(0.5f, 0.1f);
        EXPECT_EQ(500, access.level.ms_pending_stats) << over;
        GameplayEnv::Pop(over);
    }
    EXPECT_EQ(1500, game.GetLevelTime());
    // Under the pause menu the game does not run at all.
    env.PushBare("GamePopMenu");
    env.Run(0.5f, 0.1f);
    EXPECT_EQ(1500, game.GetLevelTime());
    GameplayEnv::Pop("GamePopMenu");

    game.AddStatistic("RESTARTS", 1);
    EXPECT_EQ(500, env.profile.GetStatisticsInt("MSECS_PLAYED"));
    EXPECT_EQ(1, env.profile.GetStatisticsInt("RESTARTS"));
    EXPECT_EQ(0, access.level.ms_pending_stats);
    EXPECT_EQ((std::vector<std::string>{"Add RESTARTS 1", "Add MSECS_PLAYED 500"}),
              env.progress.calls);
}

TEST_F(GameUpdateTest, TheDeathRayKillsTheFirstOfSeveralTargetsAfterASecond) {
    struct Case {
        int targets;
        int left;
    } cases[] = {{3, 2}, {1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.targets);
        env.PlayLevel("ROCK", GameplayEnv::StillTargets(c.targets), "", "REMOVE_ONE_ENEMY");
        DynArray<Actor *> before = game.GetWorld()->GetActorsWithFlags(ActorFlags::REQUIRED_TARGET);
        Frames(0.9f);
        EXPECT_EQ(c.targets, game.GetWorld()->CountActorsWithFlags(ActorFlags::REQUIRED_TARGET));
        Frames(0.2f);
        EXPECT_FALSE(access.level.death_ray_active);
        EXPECT_EQ(c.left, game.GetWorld()->CountActorsWithFlags(ActorFlags::REQUIRED_TARGET));
        if (c.targets > 1) {
            EXPECT_TRUE(before[0]->IsDying());
            // Its streaks ran from the mouth to the target.
            ParticlePool *pool = env.FrontPool();
            ASSERT_NE(nullptr, pool);
            int streaks = 0;
            for (Particle *p = pool->ActiveBegin(); p != pool->ActiveEnd(); p = p->next)
                streaks += p->draw == DrawStreakParticle &&
                           (p->end - before[0]->GetPosition()).Length() < 0.3f;
            EXPECT_GE(streaks, 4);
        }
    }
}

} // namespace
