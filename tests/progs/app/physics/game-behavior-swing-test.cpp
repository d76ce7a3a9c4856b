// The title character's swing: head shots, its destruction and its drawing, against a recording
// game, screen, achievements and automatic player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actor-test-access.h"
#include "game-behavior-env.h"
#include "physics/world-preview.h"

namespace {

// Hands contacts, destruction and drawing straight to the behaviour of one static swing at the
// origin, and reads the outcome from the recording services. One test instead lets a target fall,
// so that the contact comes out of a real physics step. Calls on the game and the heads go into a
// shared journal, which shows their order, while plain drawing goes to the recorder. Both keep
// growing, as do the lists of sounds, rocks and achievements, so loops clear what they are about
// to compare.
class SwingTest : public ::testing::Test, public GameBehaviorEnv {
  protected:
    void SetUp() override {
        manager.SetGravity(0.0f, 0.0f);
        physics.StartGame(&manager);
        swing_actor = Place(Behaving("SWING", InfoNode("type", "STATIC")), 0.0f, 0.0f);
    }

    Actor *swing_actor = nullptr;
};

TEST_F(SwingTest, AHeadShotDestroysRequiredTargetsAndAmmunitionAndEarnsARock) {
    struct Case {
        const char *what;
        const char *tags;
        bool dying_already;
        bool no_extra_rocks;
        bool game;
        bool shot;
    };
    // A shot needs a game, a target that is not yet dying, and the REQUIRED_TARGET or AMMO tag.
    // NO_EXTRA_ROCKS takes away just the rock: the sound, the achievement and the count still
    // come.
    const Case cases[] = {
        {"a required target", "REQUIRED_TARGET", false, false, true, true},
        {"ammunition", "AMMO", false, false, true, true},
        {"a bonus target", "BONUS_TARGET", false, false, true, false},
        {"a plain actor", "", false, false, true, false},
        {"a dying target", "REQUIRED_TARGET", true, false, true, false},
        {"a world without extra rocks", "REQUIRED_TARGET", false, true, true, true},
        {"no game", "REQUIRED_TARGET", false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        physics.game.flying.clear();
        physics.game.tags.clear();
        physics.audio.plays.clear();
        physics.achievements.gated.clear();
        // Three rows are shots. Without this reset the last of them would be the third of the
        // level and add THREE_HEAD_SHOTS to the single entry expected below.
        physics.game.head_shots = 0;
        if (c.no_extra_rocks)
            physics.game.tags.insert("NO_EXTRA_ROCKS");
        PhysicsServices::SetGame(c.game ? &physics.game : nullptr);
        // Moves the camera off the origin, so a rock launched from a point that ignores the camera
        // would not match WorldToScreen.
        manager.SetCameraCenter(Vector2(10.0f, 5.0f));
        Actor *other = Place(Behaving("DEFAULT", InfoNode("tags", c.tags)), 2.0f, 1.0f);
        if (c.dying_already)
            other->StartDying();

        EXPECT_TRUE(swing_actor->GetBehavior()->OnContact(swing_actor, other, nullptr));

        EXPECT_EQ(c.shot || c.dying_already, other->IsDying());
        bool rock = c.shot && !c.no_extra_rocks;
        ASSERT_EQ(rock ? 1u : 0u, physics.game.flying.size());
        if (rock) {
            EXPECT_EQ("ROCK_EXTRA", physics.game.flying[0].id);
            Vector2 expected = manager.WorldToScreen(Vector2(2.0f, 1.0f));
            EXPECT_FLOAT_EQ(expected.x, physics.game.flying[0].screen_point.x);
            EXPECT_FLOAT_EQ(expected.y, physics.game.flying[0].screen_point.y);
        }
        EXPECT_EQ(c.shot ? std::vector<std::string>({"HEAD_SHOT"}) : std::vector<std::string>(),
                  physics.achievements.gated);
        ASSERT_EQ(c.shot ? 1u : 0u, physics.audio.plays.size());
        if (c.shot) {
            EXPECT_EQ("sfx/extra-rock", physics.audio.plays[0].sound);
            EXPECT_EQ(1.0f, physics.audio.plays[0].volume);
            EXPECT_EQ(0.0f, physics.audio.plays[0].pan);
            EXPECT_EQ(1.0f, physics.audio.plays[0].pitch);
        }
        EXPECT_EQ(c.shot ? 1 : 0, physics.game.head_shots);
        manager.FreeActor(other);
    }
}

// A fresh target is used for each hit because a dying one no longer counts. The third hit adds
// HEAD_SHOT and then THREE_HEAD_SHOTS; the fourth adds HEAD_SHOT alone, so the extra entry belongs
// to a count of exactly three.
TEST_F(SwingTest, TheThirdHeadShotOfALevelUnlocksItsAchievementOnce) {
    for (int i = 0; i < 4; i++) {
        Actor *target = Place(Behaving("DEFAULT", InfoNode("tags", "REQUIRED_TARGET")), 2.0f, 1.0f);
        swing_actor->GetBehavior()->OnContact(swing_actor, target, nullptr);
    }
    EXPECT_EQ(std::vector<std::string>(
                  {"HEAD_SHOT", "HEAD_SHOT", "HEAD_SHOT", "THREE_HEAD_SHOTS", "HEAD_SHOT"}),
              physics.achievements.gated);
    EXPECT_TRUE(physics.achievements.unlocked.empty());
}

TEST_F(SwingTest, ATargetFallingOnTheSwingIsShotInsideTheStepAndItsRockOnlyQueued) {
    manager.SetGravity(0.0f, 10.0f);
    // Both boxes are 1 x 1, so the target's bottom starts at -0.7, 0.2 above the swing's top at
    // -0.5. At 10 units per second squared that fall takes about 0.2 s, well within the 50 steps
    // of the loop.
    Actor *target = Place(Behaving("DEFAULT", InfoNode("tags", "REQUIRED_TARGET")), 0.0f, -1.2f);
    for (int i = 0; i < 50 && !target->IsDying(); i++)
        manager.Update(0.02f);
    ASSERT_TRUE(target->IsDying());
    ASSERT_EQ(1u, physics.game.flying.size());
    // Box2D locks its world during a step and takes no new bodies then, so the game must be able
    // to tell such a call and put off making the rock.
    EXPECT_TRUE(physics.game.flying[0].inside_step);
    EXPECT_EQ(1, physics.game.head_shots);
}

TEST_F(SwingTest, DestroyingTheSwingUnlocksSelfDestructAndRestartsAnAutomaticTest) {
    for (bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "automatic player" : "a person playing");
        physics.auto_player.active = automatic;
        physics.achievements.unlocked.clear();
        physics.screen.clicks.clear();
        // Called directly and not through manager.DestroyActor, which lets the same swing go
        // through its destruction once for each kind of player.
        EXPECT_TRUE(swing_actor->GetBehavior()->OnDestroy(swing_actor));
        EXPECT_EQ(std::vector<std::string>({"SELF_DESTRUCT"}), physics.achievements.unlocked);
        ASSERT_EQ(automatic ? 1u : 0u, physics.screen.clicks.size());
        if (automatic) {
            EXPECT_EQ("GameBaronTumble", physics.screen.clicks[0].screen);
            EXPECT_EQ("Restart", physics.screen.clicks[0].component);
            EXPECT_EQ(510, physics.screen.clicks[0].button);
        }
    }
}

TEST_F(SwingTest, InALevelTheSwingDrawsTheBaronTongueHeldAmmunitionAndAim) {
    WriteBitmap("actors/gfx/rock.png", 20, 20);
    ActorShape *rock = Shape("rock", InfoNode("bitmap", "actors/gfx/rock.png"));
    Actor *held = Place(rock, 50.0f, 50.0f); // keeps the rock's bitmap loaded
    physics.game.tongue_extension = 0.5f;
    physics.game.held = {rock, Vector2(1.0f, 2.0f), 0.3f};
    physics.game.aim = {true, Vector2(0.0f, 0.0f), Vector2(1.0f, -1.0f), 0.4f};
    // Over the map, and over the level editor that a level is played from.
    for (const std::vector<std::string> &stack :
         {std::vector<std::string>{"WorldMap", "GameBaronTumble"},
          std::vector<std::string>{"WorldLab", "Terrain_white", "GameBaronTumble"}}) {
        SCOPED_TRACE(stack[0]);
        // The last name is the screen on top. GameBaronTumble is there in both stacks, so an
        // editor lower down must not switch the swing to its editor drawing.
        physics.screen.stack = stack;
        physics.journal.clear();
        physics.recorder.Clear();
        swing_actor->GetBehavior()->Draw(swing_actor);
        EXPECT_EQ(Journal({"game.Baron", "game.Tongue", "game.Aim 6"}), physics.journal);
        std::vector<KvRecorder::Call> drawn = Calls("DrawBitmapRS");
        ASSERT_EQ(1u, drawn.size());
        EXPECT_EQ("actors/gfx/rock.png", drawn[0].text);
        EXPECT_FLOAT_EQ(0.3f, (float)drawn[0].numbers[2]);
        // The scale is one over the 30 pixels per unit, which draws the bitmap in world units.
        EXPECT_NEAR(1.0 / 30.0, drawn[0].numbers[3], 1e-7);
        ASSERT_EQ(1u, Calls("SetAlpha").size());
        EXPECT_FLOAT_EQ(0.4f, (float)Calls("SetAlpha")[0].numbers[0]);
    }

    physics.game.tongue_extension = 0.0f;
    physics.game.held.shape = nullptr;
    physics.game.aim.shown = false;
    physics.journal.clear();
    physics.recorder.Clear();
    swing_actor->GetBehavior()->Draw(swing_actor);
    EXPECT_EQ(Journal({"game.Baron"}), physics.journal);
    EXPECT_EQ(0, physics.recorder.Count("DrawBitmapRS"));
    manager.FreeActor(held);
}

// In the editors' worlds, and in the game's while the level editor lies over it.
TEST_F(SwingTest, OutsideALevelTheSwingStandsStillWithTheReachOfItsTongue) {
    RecordingHead head(&physics.journal);
    head.mouth = Vector2(3.0f, 4.0f); // 5 from the swing
    physics.game.head = &head;
    for (const std::vector<std::string> &stack :
         {std::vector<std::string>{"WorldLab"},
          std::vector<std::string>{"GameBaronTumble", "WorldLab"}}) {
        physics.screen.stack = stack;
        // Starts from a wrong value in both passes: Draw is expected to put 30 back, and the
        // head's scale of 0.0333333 is 1 / 30, not 1 / 60.
        manager.SetPixelsPerUnit(60.0f);
        physics.journal.clear();
        physics.recorder.Clear();
        swing_actor->GetBehavior()->Draw(swing_actor);
        EXPECT_EQ(Journal({"head.Emotion 0", "head.Position 0,0", "head.Angle 0",
                           "head.Scale 0.0333333", "head.Size 0", "head.Draw"}),
                  physics.journal);
        EXPECT_FLOAT_EQ(30.0f, manager.GetPixelsPerUnit());
        std::vector<KvRecorder::Call> lines = Calls("DrawLine");
        ASSERT_FALSE(lines.empty());
        // The circle starts at its rightmost point: 1.1 x the tongue (6) + 5.
        EXPECT_NEAR(11.6, lines[0].numbers[0], 1e-4);
        EXPECT_NEAR(0.0, lines[0].numbers[1], 1e-4);
    }

    PhysicsServices::SetGame(nullptr);
    physics.journal.clear();
    physics.recorder.Clear();
    swing_actor->GetBehavior()->Draw(swing_actor);
    EXPECT_TRUE(physics.journal.empty());
    EXPECT_TRUE(Rows().empty()) << "nothing without a game";
}

TEST_F(SwingTest, ASwingPreviewShowsOnlyTheFrontEndsSmallHead) {
    WorldPreviewSprite sprite;
    sprite.SetFromActor(swing_actor);
    // Position and scale are changed after SetFromActor, so the values in the journal must come
    // from the sprite and not from the swing at the origin.
    sprite.position = Vector2(7.0f, 8.0f);
    sprite.scale = 0.5f;
    physics.journal.clear();
    swing_actor->GetBehavior()->DrawPreview(&sprite);
    EXPECT_TRUE(physics.journal.empty()) << "no preview head, nothing";

    RecordingHead head(&physics.journal);
    PhysicsServices::SetPreviewHead(&head);
    physics.recorder.Clear();
    swing_actor->GetBehavior()->DrawPreview(&sprite);
    EXPECT_EQ(Journal({"head.Position 7,8", "head.Scale 0.5", "head.Size 0", "head.Emotion 0",
                       "head.Angle 1.5708", "head.Draw"}),
              physics.journal);
    EXPECT_TRUE(Rows().empty());
}

} // namespace
