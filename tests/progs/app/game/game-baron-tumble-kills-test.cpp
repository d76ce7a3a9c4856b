// Kills and combos: the extra rocks of a throw's kills, the combo sounds and pop-ups, what a kill
// of anything else changes, contacts and the projectile's distance, extra rocks earned inside
// the world's step, and the aim trajectory.
#include <cmath>
#include <string>
#include <vector>

#include "gameplay-env.h"
#include "particles/particle-graph.h"

namespace {

using gameplay::GameplayEnv;
using gameplay::Placed;

// Each test gets its own booted GameplayEnv but plays the one global game, so state poked through
// access outlives a level unless the test or the next PlayLevel sets it again. Kills are made by
// destroying actors directly, without a throw, and their effects are then read from the queue, the
// recorder, the profile and the front particle pool.
class GameKillTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(env.booted);
        env.ShowGameScreen();
    }

    // Kills the still targets one by one, noting the queue's length after each.
    std::vector<int> KillOneByOne() {
        std::vector<int> queue;
        // The list is taken once, before the first kill, so the index stays valid while the world
        // loses actors. Nothing is thrown between the kills, so they all count towards one combo.
        DynArray<Actor *> targets =
            game.GetWorld()->GetActorsWithFlags(ActorFlags::REQUIRED_TARGET);
        for (int i = 0; i < targets.Count(); i++) {
            game.GetWorld()->DestroyActor(targets[i]);
            queue.push_back(game.Ammo().Queued());
        }
        return queue;
    }

    // The pop-ups in the world's foreground layer: their bitmaps' names, oldest first.
    std::vector<std::string> Popups() const {
        std::vector<std::string> names;
        ParticlePool *pool = env.FrontPool();
        // The pool may hold other particles too; a pop-up is told apart by having a bitmap and
        // growing along graph_pop.
        for (Particle *p = pool->ActiveBegin(); p != pool->ActiveEnd(); p = p->next)
            if (p->bitmap != nullptr && p->scale_graph == &graph_pop)
                names.push_back(p->bitmap->name);
        return names;
    }

    GameBaronTumble &game = g_GameBaronTumble;

    GameBaronTumbleTestAccess access{game};
    GameplayEnv env;
};

TEST_F(GameKillTest, EveryThirdKillOfAThrowFliesARockIntoTheRow) {
    struct Case {
        const char *effects;
        const char *tags;
        // With three kills to a rock, the queue grows at kills 3 and 6: 1, 1, 2, 2, 2, 3, 3. The
        // bonus makes it two kills, so it grows at 2, 4 and 6. Under NO_EXTRA_ROCKS it stays at 1,
        // though the combo still counts to seven.
        std::vector<int> queue; // its length after each of seven kills (it starts with one)
    } cases[] = {
        {"", "", {1, 1, 2, 2, 2, 3, 3}},
        {"COMBO_2X_BONUS", "", {1, 2, 2, 3, 3, 4, 4}},
        {"", "NO_EXTRA_ROCKS", {1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.effects) + c.tags);
        env.PlayLevel("ROCK", GameplayEnv::StillTargets(7), c.tags, c.effects);
        EXPECT_EQ(c.queue, KillOneByOne());
        EXPECT_EQ(7, access.level.combo_count);
    }
    // The rock flies in from the third dead target's place on the screen, landing with a sound.
    env.PlayLevel("ROCK", GameplayEnv::StillTargets(3));
    DynArray<Actor *> targets = game.GetWorld()->GetActorsWithFlags(ActorFlags::REQUIRED_TARGET);
    // The place has to be worked out before the kills, since the actor is gone afterwards. Index 2
    // is the third to die because KillOneByOne goes through the same flag's list in order.
    Vector2 third = game.GetWorld()->WorldToScreen(targets[2]->GetPosition());
    KillOneByOne();
    // An earned rock joins at the front, so it is entry 0 and the level's own rock moves behind
    // it.
    const AmmoQueueEntry &rock = game.Ammo().Entry(0);
    EXPECT_STREQ("actors/ammo-rock-extra.xml", ActorShape::NameOf(rock.shape));
    EXPECT_FLOAT_EQ(third.x, rock.start_position.x);
    EXPECT_FLOAT_EQ(third.y, rock.start_position.y);
    ASSERT_NE(nullptr, rock.arrival_sound);
    EXPECT_STREQ("sfx/extra-rock", rock.arrival_sound->name);
    env.recorder->Clear();
    // Up to 0.85 of the flight there must be no sound; the next 0.2 seconds cover the landing,
    // which plays it exactly once.
    while (game.Ammo().Entry(0).progress < 0.85f)
        game.Update(1.0f / 60.0f);
    EXPECT_EQ(0, env.recorder->Count("PlaySound", "sfx/extra-rock"));
    env.Run(0.2f);
    EXPECT_EQ(1, env.recorder->Count("PlaySound", "sfx/extra-rock"));
}

TEST_F(GameKillTest, EachFurtherKillSoundsHigherAndTwoToSixKillsShowTheirPopUp) {
    env.OpenAchievementGate();
    env.PlayLevel("ROCK", GameplayEnv::StillTargets(7));
    KillOneByOne();
    std::vector<std::string> combos;
    for (const std::string &sound : env.SoundsPlayed())
        if (sound.compare(0, 9, "sfx/combo") == 0)
            combos.push_back(sound);
    // Seven kills make six sounds, as the first has none. The second plays at 1.10 and each later
    // one 0.10 higher, so the seventh is at 1.60.
    EXPECT_EQ((std::vector<std::string>{"sfx/combo@1.10", "sfx/combo@1.20", "sfx/combo@1.30",
                                        "sfx/combo@1.40", "sfx/combo@1.50", "sfx/combo@1.60"}),
              combos);
    EXPECT_EQ((std::vector<std::string>{"game/2x.png", "game/3x.png", "game/4x.png",
                                        "game/5x.png", "game/6x.png"}),
              Popups());
    ParticlePool *pool = env.FrontPool();
    // Unlike Popups(), this loop filters nothing, so it also requires that the kills leave only
    // pop-ups in the front pool.
    for (Particle *p = pool->ActiveBegin(); p != pool->ActiveEnd(); p = p->next) {
        EXPECT_FLOAT_EQ(0.75f, p->age_to_die);
        EXPECT_EQ(&graph_fade_in_out, p->alpha_graph);
        EXPECT_FLOAT_EQ(-0.1f, p->start_angle);
        EXPECT_FLOAT_EQ(0.1f, p->end_angle);
        EXPECT_FLOAT_EQ(game.GetWorld()->GetUnitsPerPixel(), p->scale);
    }
    EXPECT_EQ(7, env.profile.GetStatisticsInt("ENEMIES_DESTROYED"));
    // The statistics count each length as the combo passes through it, so one run of seven adds
    // one to every counter from COMBO_1Xs to COMBO_7Xs, not just to the last.
    for (int combo = 1; combo <= 7; combo++)
        EXPECT_EQ(1, env.profile.GetStatisticsInt(("COMBO_" + std::to_string(combo) + "Xs").c_str()));
    EXPECT_TRUE(g_AchievementManager.IsAchievementUnlocked("COMBO4X"));
    EXPECT_TRUE(g_AchievementManager.IsAchievementUnlocked("COMBO6X"));

    // The next throw starts the count again.
    access.level.combo_count = 0;
    // One below the threshold, so the single kill that follows brings the total to 1000. That kill
    // is also the second combo of length one, after the first level's.
    env.profile.SetStatisticsInt("ENEMIES_DESTROYED", 999);
    env.PlayLevel("ROCK", GameplayEnv::StillTargets(1));
    KillOneByOne();
    EXPECT_EQ(2, env.profile.GetStatisticsInt("COMBO_1Xs"));
    EXPECT_TRUE(g_AchievementManager.IsAchievementUnlocked("DESTROYED_1000"));
}

TEST_F(GameKillTest, AKillOfAnythingButATargetOnlyForgetsTheProjectile) {
    env.PlayLevel("ROCK", GameplayEnv::StillTargets(1) + Placed("actors/crate.xml", 0, 7));
    Actor *crate = game.GetWorld()->FindActorByShape(g_ShapeCache.GetShape("actors/crate.xml"));
    // The crate plays the projectile, so its death must clear the pointer. A combo of 2 beforehand
    // would reveal both a reset and an increment.
    access.projectile.actor = crate;
    access.level.combo_count = 2;
    game.GetWorld()->DestroyActor(crate);
    EXPECT_EQ(nullptr, access.projectile.actor);
    EXPECT_EQ(2, access.level.combo_count);
    EXPECT_EQ(0, env.profile.GetStatisticsInt("ENEMIES_DESTROYED"));
    EXPECT_EQ(1, game.Ammo().Queued());
}

TEST_F(GameKillTest, OnlyContactsWithWhatIsNoTargetRestartTheProjectilesDistance) {
    env.PlayLevel("ROCK", GameplayEnv::StillTargets(1) + Placed("actors/crate.xml", 0, 7));
    Actor *crate = game.GetWorld()->FindActorByShape(g_ShapeCache.GetShape("actors/crate.xml"));
    Actor *target = game.GetWorld()->FindActorWithFlags(ActorFlags::REQUIRED_TARGET);
    Actor *rock = game.GetWorld()->CreateActor(g_ShapeCache.GetAmmoShape("ROCK"), Vector2(0, -3), 0, 1,
                                         LAYER_FOREGROUND);
    access.projectile.actor = rock;
    PhysicsEventListener *listener = game.GetWorld()->GetEventListener();
    ASSERT_NE(nullptr, listener);
    // The pair is tried in both orders, since the listener must find the projectile on either
    // side. The last case leaves the projectile out, so its distance must stay.
    struct Case {
        Actor *a, *b;
        bool restarts;
    } cases[] = {{rock, target, false}, {target, rock, false}, {rock, crate, true},
                 {crate, rock, true},   {crate, target, false}};
    for (const Case &c : cases) {
        access.projectile.distance = 5.0;
        // Calling the listener directly keeps the world from stepping, so only the contact itself
        // can change the distance.
        listener->OnActorsContact(c.a, c.b);
        EXPECT_EQ(c.restarts ? 0.0 : 5.0, access.projectile.distance);
    }
}

// The swing destroys a target that falls on it: inside the world's step, where no actor can be
// made, the game only notes the rock and adds it once the step is over.
TEST_F(GameKillTest, ARockEarnedInsideTheWorldsStepJoinsTheRowAfterIt) {
    // The second target starts two units above the swing's rest position of (-10, -5); y grows
    // downwards, so it falls onto it. This one head shot earns a rock, without the three kills a
    // throw needs.
    env.PlayLevel("ROCK", GameplayEnv::StillTargets(1) + Placed("actors/target.xml", -10, -7));
    int queued = game.Ammo().Queued();
    env.Run(1.5f);
    EXPECT_EQ(1, access.level.head_shots);
    EXPECT_EQ(queued + 1, game.Ammo().Queued());
    EXPECT_EQ(queued + 1, game.Ammo().Left());
    EXPECT_EQ(1, game.GetExtraRocks());
    for (const std::string &popup : env.Texts("Popup", KV_LOG_ERROR))
        EXPECT_EQ(std::string::npos, popup.find("while the world steps")) << popup;
}

TEST_F(GameKillTest, TheTrajectoryIsDotsAndAnArrowAlongTheBallisticPath) {
    env.PlayLevel("ROCK", GameplayEnv::StillTargets(1), "", "LOW_GRAVITY");
    const Vector2 start(1.0f, 2.0f), v(6.0f, -3.0f), g(0.0f, 0.5f);
    const float h = 1.0f / 15.0f;
    // The position after n steps when each step adds gravity to the velocity before moving, so the
    // gravity terms sum to n(n+1)/2. For n = 2: x = 1 + 6 * 2/15 = 1.8 and y = 2 - 0.4 + 0.5 *
    // 3/225, about 1.607. The continuous n²/2 would miss the tolerance. The g here must match what
    // LOW_GRAVITY sets.
    auto p = [&](int n) { return start + v * (n * h) + g * ((n + n * n) * 0.5f * h * h); };
    struct Case {
        int steps;
        int dots;
    } cases[] = {{6, 4}, {100, 98}, {2, 0}, {1, -1}, {0, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.steps);
        env.recorder->Clear();
        game.DrawAimTrajectory(start, v, c.steps);
        std::vector<KvRecorder::Call> draws = env.recorder->Calls("DrawBitmapRS");
        // This case has to leave early, because draws.back() below needs at least one draw.
        if (c.dots < 0) {
            EXPECT_TRUE(draws.empty());
            continue;
        }
        ASSERT_EQ((size_t)c.dots + 1, draws.size());
        for (int i = 0; i < c.dots; i++) {
            EXPECT_EQ("game/trajectory-dot.png", draws[i].text);
            EXPECT_NEAR(p(i + 2).x, draws[i].numbers[0], 1e-4);
            EXPECT_NEAR(p(i + 2).y, draws[i].numbers[1], 1e-4);
        }
        const KvRecorder::Call &arrow = draws.back();
        EXPECT_EQ("game/trajectory-arrow.png", arrow.text);
        // The arrow points along the last step. With 2 steps that direction starts from p(1), a
        // point that gets no dot.
        Vector2 end = p(c.steps), before = p(c.steps - 1);
        EXPECT_NEAR(end.x, arrow.numbers[0], 1e-4);
        EXPECT_NEAR(end.y, arrow.numbers[1], 1e-4);
        EXPECT_NEAR(atan2f(end.y - before.y, end.x - before.x), arrow.numbers[2], 1e-4);
        EXPECT_FLOAT_EQ(game.GetWorld()->GetUnitsPerPixel(), (float)arrow.numbers[3]);
    }
}

TEST(GameKillOverlay, TheDevelopersViewOfTheLastThrowNeedsKeyIInDeveloperMode) {
    for (bool developer : {false, true}) {
        SCOPED_TRACE(developer);
        // The developer switch is given when the environment is built, so each pass boots its own
        // instead of using the fixture.
        GameplayEnv env(GameplayEnv::Developer(developer));
        ASSERT_TRUE(env.booted);
        GameBaronTumble &game = g_GameBaronTumble;
        GameBaronTumbleTestAccess access{game};
        env.PlayLevel("ROCK", GameplayEnv::StillTargets(1));
        PhysicsGameHooks *hooks = game.GetWorld()->GetGameHooks();
        ASSERT_NE(nullptr, hooks);
        // Clearing first makes each count cover a single call of the overlay, so the checks below
        // don't add up.
        auto drawn = [&] {
            env.recorder->Clear();
            hooks->DrawOverlay();
            return env.recorder->Count("DrawBitmapRS");
        };
        EXPECT_EQ(0, drawn());
        env.developer.keys_held = {73};
        EXPECT_EQ(0, drawn()); // nothing thrown yet
        access.projectile.release_position = Vector2(0.0f, 0.0f);
        access.projectile.release_velocity = Vector2(10.0f, -5.0f);
        // A recorded release is now there to draw: 98 dots and the arrow, the 99 draws that a
        // trajectory of 100 steps makes in the test above.
        EXPECT_EQ(developer ? 100 - 1 : 0, drawn());
        // The throw is still recorded, so the empty overlay shows that the key must be held and
        // does not toggle the view.
        env.developer.keys_held.clear();
        EXPECT_EQ(0, drawn());
    }
}

} // namespace
