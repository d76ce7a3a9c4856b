// The nine game behaviours against a recording game, screen, achievements and automatic player,
// in a world without gravity unless a test needs it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actor-shape-test-access.h"
#include "actor-test-access.h"
#include "game-behavior-env.h"
#include "physics/world-preview.h"

namespace {

// Destroys, touches, updates and draws single actors, then reads the effect from a neighbouring
// probe or ball and from the recording services. The neighbours have a mass of 1, so the speed
// they gain equals the impulse they were given. manager.DestroyActor asks the behaviour first,
// which is how a grenade or copter can outlive a hit, and it leaves the actor readable until
// FreeActor. Several effects need a game, so tests either call StartGame or leave it out on
// purpose.
class GameBehaviorTest : public ::testing::Test, public GameBehaviorEnv {
  protected:
    void SetUp() override { manager.SetGravity(0.0f, 0.0f); }

    // A 1 x 1 box of mass 1 (wood) 1.5 world units right of the origin: explosions at the
    // origin give it (1 - 1.5 / radius) x force.
    Actor *Probe() { return Place(Shape("probe", ""), 1.5f, 0.0f); }
};

TEST_F(GameBehaviorTest, ExplosivesAndCollectiblesActOnTheirDestructionOnlyInAGame) {
    struct Case {
        const char *behavior;
        bool game;
        float probe_speed;
        int collected;
    };
    // At 1.5 units the crate, with radius 6 and force 55, gives the probe 0.75 x 55 = 41.25; the
    // tank, with radius 3 and force 30, gives 0.5 x 30 = 15. The collectible pushes nothing and is
    // counted instead.
    const Case cases[] = {
        {"BOMB_CRATE", true, (1.0f - 1.5f / 6.0f) * 55.0f, 0},
        {"TANK", true, (1.0f - 1.5f / 3.0f) * 30.0f, 0},
        {"COLLECTIBLE", true, 0.0f, 1},
        {"BOMB_CRATE", false, 0.0f, 0},
        {"TANK", false, 0.0f, 0},
        {"COLLECTIBLE", false, 0.0f, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.behavior) + (c.game ? " in a game" : " without a game"));
        // Takes away the game left by the row before, so rows marked without one really run
        // without it.
        PhysicsServices::SetGame(nullptr);
        physics.game.collected = 0;
        if (c.game)
            physics.StartGame(&manager);
        Actor *actor = Place(Behaving(c.behavior), 0.0f, 0.0f);
        Actor *probe = Probe();
        manager.DestroyActor(actor);
        EXPECT_TRUE(actor->IsDying());
        EXPECT_NEAR(c.probe_speed, probe->GetLinearVelocity().x, 1e-3);
        EXPECT_FLOAT_EQ(0.0f, actor->GetLinearVelocity().x) << "the exploding one stays";
        EXPECT_EQ(c.collected, physics.game.collected);
        manager.FreeActor(probe);
        manager.FreeActor(actor);
    }
}

TEST_F(GameBehaviorTest, AGrenadeSurvivesItsFirstDestructionAndGoesOffWhenItsFuseHasRun) {
    physics.StartGame(&manager);
    Actor *grenade = Place(Behaving("GRENADE"), 0.0f, 0.0f);
    Actor *probe = Probe();
    manager.DestroyActor(grenade);
    ASSERT_FALSE(grenade->IsDying());
    EXPECT_FLOAT_EQ(2.001f, grenade->GetHealth());
    EXPECT_EQ(1, grenade->GetBehaviorState());

    float exploded_at = -1.0f;
    for (int step = 0; step < 150 && exploded_at < 0.0f; step++) {
        float before = grenade->GetTimer();
        manager.Update(0.02f); // one sub-step
        // Read after the update, so timer and health belong to the same sub-step. Negative health
        // by itself does not mean that the grenade has gone off.
        if (grenade->GetTimer() < 1.5f)
            ASSERT_FLOAT_EQ(2.001f, grenade->GetHealth()) << "the fuse burns from 1.5 s";
        else
            ASSERT_LT(grenade->GetHealth(), 0.0f);
        if (grenade->IsDying())
            exploded_at = grenade->GetTimer();
        else
            ASSERT_FLOAT_EQ(0.0f, probe->GetLinearVelocity().x) << "at " << before;
    }
    EXPECT_GE(exploded_at, 2.0f);
    EXPECT_LT(exploded_at, 2.02f) << "the first sub-step at or after 2 s";
    EXPECT_NEAR((1.0f - 1.5f / 6.0f) * 52.0f, probe->GetLinearVelocity().x, 1e-3);
}

TEST_F(GameBehaviorTest, AGrenadeShowsItsFuseTimeOnlyToADeveloper) {
    physics.StartGame(&manager);
    Actor *grenade = Place(Behaving("GRENADE", InfoNode("tags", "FORCEFIELD")), 2.0f, 3.0f);
    grenade->SetTimer(1.234f);
    physics.recorder.Clear();
    grenade->GetBehavior()->DrawForeground(grenade);
    EXPECT_TRUE(Rows().empty()) << "no foreground and no forcefield either";

    physics.developer.developer_mode = true;
    grenade->GetBehavior()->DrawForeground(grenade);
    // Alignment and transform are put back after the text, to top left and to 1, 1, 0; otherwise
    // later text would be drawn centred and shrunk to world units.
    EXPECT_EQ(std::vector<std::string>({"SetTextAlign", "SetTextTransform", "DrawText",
                                        "SetTextTransform", "SetTextAlign"}),
              Rows());
    std::vector<KvRecorder::Call> text = Calls("DrawText");
    ASSERT_EQ(1u, text.size());
    EXPECT_EQ("1.23", text[0].text);
    EXPECT_EQ(std::vector<double>({2.0, 3.0}), text[0].numbers);
    EXPECT_EQ(KV_ALIGN_CENTER, Calls("SetTextAlign")[0].numbers[0]);
    EXPECT_NEAR(1.0 / 30.0, Calls("SetTextTransform")[0].numbers[0], 1e-7);
    EXPECT_EQ(std::vector<double>({1.0, 1.0, 0.0}), Calls("SetTextTransform")[1].numbers);
    EXPECT_EQ(KV_ALIGN_TOP_LEFT, Calls("SetTextAlign")[1].numbers[0]);
}

// StartGame is left out on purpose. In a game the first destruction would move both to state 1 and
// keep them alive; here the state stays 0.
TEST_F(GameBehaviorTest, WithoutAGameGrenadesAndCoptersDieAtOnce) {
    for (const char *behavior : {"GRENADE", "COPTER"}) {
        SCOPED_TRACE(behavior);
        Actor *actor = Place(Behaving(behavior), 0.0f, 0.0f);
        manager.DestroyActor(actor);
        EXPECT_TRUE(actor->IsDying());
        EXPECT_EQ(0, actor->GetBehaviorState());
    }
}

TEST_F(GameBehaviorTest, ACopterHitOnceFallsWithASmallExplosionAndTheNextHitEndsIt) {
    RecordingParticleLayer layer("game", &physics.journal);
    physics.game.layer = &layer;
    physics.StartGame(&manager);
    Actor *copter =
        Place(Behaving("COPTER", InfoNode("tags", "MOVE_LEFT_RIGHT,MOVE_UP_DOWN,BULLET")), 0.0f,
              0.0f, 0, LAYER_FOREGROUND, 0.4f);
    // A damping other than zero, so that the reset to 0 by the first hit can be seen.
    copter->GetBody()->SetLinearDamping(2.0f);
    Actor *probe = Probe();

    manager.DestroyActor(copter);
    EXPECT_FALSE(copter->IsDying());
    EXPECT_EQ(1, copter->GetBehaviorState());
    // Just above zero: the copter still counts as alive, but next to no further damage is needed
    // to finish it.
    EXPECT_FLOAT_EQ(0.001f, copter->GetHealth());
    EXPECT_EQ(ActorFlags::BULLET, copter->GetFlags()) << "its patrol is over";
    EXPECT_FLOAT_EQ(0.8f, copter->GetBody()->GetGravityScale());
    EXPECT_FLOAT_EQ(0.0f, copter->GetBody()->GetLinearDamping());
    ASSERT_EQ(1u, physics.effects.spawns.size());
    const RecordingEffects::Spawn &spawn = physics.effects.spawns[0];
    EXPECT_EQ("fxs/explosion-tiny.lua", spawn.effect);
    EXPECT_EQ(layer.GetPool(), spawn.pool);
    EXPECT_FLOAT_EQ(0.4f, spawn.angle);
    EXPECT_FLOAT_EQ(0.0f, spawn.delay);
    EXPECT_TRUE(spawn.play_sound);
    // The first blast gives 0.5 x 20 = 10 and the second adds 0.5 x 30 = 15, making 25. The world
    // is not stepped in between, so the probe is still 1.5 units away for the second one.
    float after_hit = (1.0f - 1.5f / 3.0f) * 20.0f;
    EXPECT_NEAR(after_hit, probe->GetLinearVelocity().x, 1e-3);

    manager.DestroyActor(copter);
    EXPECT_TRUE(copter->IsDying());
    EXPECT_NEAR(after_hit + (1.0f - 1.5f / 3.0f) * 30.0f, probe->GetLinearVelocity().x, 1e-3);
}

// In state 0 one Update sets the angle to 0 outright, without easing towards it. State 1, the
// falling copter, keeps the angle it has.
TEST_F(GameBehaviorTest, ACopterStaysUprightOnlyWhileItFlies) {
    Actor *copter = Place(Behaving("COPTER"), 0.0f, 0.0f, 0, LAYER_FOREGROUND, 0.7f);
    copter->GetBehavior()->Update(copter, 0.02f);
    EXPECT_FLOAT_EQ(0.0f, copter->GetAngle());
    copter->SetAngle(0.7f);
    copter->SetBehaviorState(1);
    copter->GetBehavior()->Update(copter, 0.02f);
    EXPECT_FLOAT_EQ(0.7f, copter->GetAngle());
}

TEST_F(GameBehaviorTest,
       CopterAndHumanOverlaysTurnThroughTheirFramesAndASingleImageStaysOnFrameZero) {
    WriteBitmap("actors/gfx/body*.png", 30, 30, 4);
    WriteBitmap("actors/gfx/rotor*.png", 30, 10, 4);
    WriteBitmap("actors/gfx/still.png", 30, 10);
    struct Case {
        const char *behavior;
        const char *overlay;
        float phase;
        int32_t draw_count;
        double frame;
    };
    // The sum wraps at the frame count. First row: 0.05 x 100 = 5, plus 17 / 8 = 2 in whole
    // numbers, is 7, and 7 modulo 4 is frame 3. The human reaches the same 7 with 5 + 2. A single
    // image stays at 0 whatever the sum.
    const Case cases[] = {
        // trunc(phase x 100) + draw count / 8 for the rotor, + draw count for the human.
        {"COPTER", "actors/gfx/rotor*.png", 0.05f, 17, 3},
        {"COPTER", "actors/gfx/rotor*.png", 0.0f, 8, 1},
        {"COPTER", "actors/gfx/still.png", 0.05f, 17, 0},
        {"HUMAN", "actors/gfx/rotor*.png", 0.05f, 2, 3},
        {"HUMAN", "actors/gfx/still.png", 0.05f, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.behavior) + " " + c.overlay);
        Actor *actor = Place(Behaving(c.behavior, InfoNode("bitmap", "actors/gfx/body*.png") +
                                                      InfoNode("bitmap2", c.overlay) +
                                                      InfoNode("tags", "DRAW_FLOATING")),
                             1.0f, 1.0f);
        ActorTestAccess(*actor).phase = c.phase;
        physics.screen.draw_count = c.draw_count;
        physics.recorder.Clear();
        actor->GetBehavior()->Draw(actor);
        std::vector<double> frames;
        for (const KvRecorder::Call &call : Calls("SetBitmapFrame")) {
            if (call.text == c.overlay)
                frames.push_back(call.numbers[0]);
        }
        EXPECT_EQ(std::vector<double>({c.frame}), frames);
        std::vector<KvRecorder::Call> drawn = Calls("DrawBitmapRS");
        ASSERT_EQ(2u, drawn.size());
        EXPECT_EQ(c.overlay, drawn[1].text);
        EXPECT_EQ(drawn[0].numbers, drawn[1].numbers) << "at the same place, angle and scale";
        manager.FreeActor(actor);
    }
}

TEST_F(GameBehaviorTest, CopterAndTrooperDamageFramesReachTheLastFrameAndSurviveNoHitPoints) {
    WriteBitmap("actors/gfx/hull*.png", 30, 30, 4);
    struct Case {
        float hit_points;
        float health;
        double frame;
    };
    // trunc((1 - clamp(health / hit points / 0.9)) x (4 - 1)).
    const Case cases[] = {{100, 100, 0}, {100, 50, 1}, {100, 0, 3}, {0, 100, 3}};
    for (const char *behavior : {"COPTER", "TROOPER"}) {
        ActorShape *shape = Behaving(behavior, InfoNode("bitmap", "actors/gfx/hull*.png"));
        Actor *actor = Place(shape, 0.0f, 0.0f);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(behavior) + " " + std::to_string(c.health) + "/" +
                         std::to_string(c.hit_points));
            // Hit points belong to the shape and health to the actor, so one actor serves all
            // rows. For 50 of 100: 0.5 / 0.9 = 0.556, and 0.444 x 3 = 1.33 gives frame 1. With no
            // hit points there is nothing to divide by, and the actor shows as fully damaged.
            ActorShapeTestAccess(shape).settings.hit_points = c.hit_points;
            actor->SetHealth(c.health);
            physics.recorder.Clear();
            actor->GetBehavior()->Draw(actor);
            std::vector<KvRecorder::Call> frames = Calls("SetBitmapFrame");
            ASSERT_EQ(1u, frames.size());
            EXPECT_EQ(c.frame, frames[0].numbers[0]);
        }
    }
}

TEST_F(GameBehaviorTest, ABumperThrowsWhatTouchesItAwayWithASoundAndOneSquashAtATime) {
    physics.StartGame(&manager);
    Actor *bumper = Place(Behaving("BUMPER"), 0.0f, 0.0f);
    Actor *ball = Place(Shape("ball", ""), 3.0f, 4.0f);
    bumper->GetBehavior()->OnContact(bumper, ball, nullptr);
    // 50 along (0.6, 0.8) on a mass of 1.
    EXPECT_NEAR(30.0f, ball->GetLinearVelocity().x, 1e-3);
    EXPECT_NEAR(40.0f, ball->GetLinearVelocity().y, 1e-3);
    EXPECT_EQ(1, bumper->GetBehaviorState());
    ASSERT_EQ(1u, physics.audio.plays.size());
    const RecordingAudio::Play &play = physics.audio.plays[0];
    EXPECT_EQ("sfx/bumper-bounce", play.sound);
    EXPECT_TRUE(play.volume >= 0.9f && play.volume <= 1.0f);
    EXPECT_EQ(0.0f, play.pan);
    EXPECT_TRUE(play.pitch >= 0.9f && play.pitch <= 1.1f);

    // The squash runs 1 / 0.7 s; a touch halfway leaves it running.
    for (int i = 0; i < 7; i++)
        bumper->GetBehavior()->Update(bumper, 0.1f);
    float halfway = bumper->GetTimer();
    // The timer gains 0.7 a second and ends at 1. Seven updates of 0.1 s make 0.49 and fourteen
    // make 0.98, still running; the fifteenth would make 1.05, so state and timer go back to 0.
    EXPECT_NEAR(0.49f, halfway, 1e-5);
    bumper->GetBehavior()->OnContact(bumper, ball, nullptr);
    EXPECT_EQ(1, bumper->GetBehaviorState());
    EXPECT_FLOAT_EQ(halfway, bumper->GetTimer());
    // The second touch plays its sound again although it does not restart the squash.
    EXPECT_EQ(2u, physics.audio.plays.size());
    for (int i = 0; i < 7; i++)
        bumper->GetBehavior()->Update(bumper, 0.1f);
    EXPECT_EQ(1, bumper->GetBehaviorState()) << "1.4 s";
    bumper->GetBehavior()->Update(bumper, 0.1f);
    EXPECT_EQ(0, bumper->GetBehaviorState()) << "1.5 s";
    EXPECT_EQ(0.0f, bumper->GetTimer());
}

// Two equal centres give a direction of length zero, and normalising that would divide by zero.
// The ball must get no speed at all, because a NaN velocity would spread to its position in the
// next step, which the later Update checks.
TEST_F(GameBehaviorTest, ABumperGivesNoDirectionToWhatSitsOnItsCentreAndNoSquashWithoutAGame) {
    Actor *bumper = Place(Behaving("BUMPER"), 1.0f, 1.0f);
    Actor *ball = Place(Shape("ball", ""), 1.0f, 1.0f);
    bumper->GetBehavior()->OnContact(bumper, ball, nullptr);
    Vector2 v = ball->GetLinearVelocity();
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    EXPECT_EQ(0.0f, v.Length());
    EXPECT_EQ(0, bumper->GetBehaviorState());
    EXPECT_TRUE(physics.audio.plays.empty());
    manager.Update(0.02f);
    EXPECT_TRUE(std::isfinite(ball->GetPosition().x));

    Actor *aside = Place(Shape("ball", ""), 1.0f, 3.0f);
    bumper->GetBehavior()->OnContact(bumper, aside, nullptr);
    EXPECT_NEAR(50.0f, aside->GetLinearVelocity().y, 1e-2) << "without a game it still bounces";
    EXPECT_EQ(0, bumper->GetBehaviorState());
}

TEST_F(GameBehaviorTest, ABumperSquashesBackAndForthAsItsSquashRuns) {
    WriteBitmap("actors/gfx/pad.png", 30, 30);
    Actor *bumper = Place(Behaving("BUMPER", InfoNode("bitmap", "actors/gfx/pad.png")), 0, 0);
    // The state is left at 0, so the timer alone shapes the drawing. Here q = 0.15 x 0.875 =
    // 0.13125: the half width grows from 0.5 to 0.566 while the half height shrinks to 0.434, so
    // the pad gets wider as it gets flatter.
    bumper->SetTimer(0.125f); // q = 0.15 sin(pi / 2) (1 - 0.125)
    bumper->GetBehavior()->Draw(bumper);
    std::vector<KvRecorder::Call> quads = Calls("DrawQuad");
    ASSERT_EQ(1u, quads.size());
    float q = 0.15f * 0.875f;
    EXPECT_NEAR(-0.5 * (1 + q), quads[0].numbers[0], 1e-5);
    EXPECT_NEAR(-0.5 * (1 - q), quads[0].numbers[1], 1e-5);
}

} // namespace
