// The game's drawing: the level's name at its start, the markers of targets above the view, the
// ammunition row, the boss's bar, the developer's texts and switch, and the title character
// posed on his swing.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "actor-shape-test-access.h"
#include "game/baron-tumble-profile-listener.h"
#include "gameplay-env.h"
#include "managers/game-hooks.h"
#include "managers/program-record.h"
#include "physics/actor-drawing.h"
#include "startup/game-startup.h"

namespace {

using gameplay::GameplayEnv;
using gameplay::Placed;
using gameplay::TheGameScreen;

class GameDrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(env.booted);
        env.ShowGameScreen();
    }

    // The texts drawn, each once however often it was drawn in a row (an outline draws its text
    // round the letters first).
    std::vector<std::string> TextsDrawn() {
        std::vector<std::string> texts;
        for (const KvRecorder::Call &call : env.recorder->Calls("DrawText"))
            if (texts.empty() || texts.back() != call.text)
                texts.push_back(call.text);
        return texts;
    }

    GameBaronTumble &game = g_GameBaronTumble;

    GameBaronTumbleTestAccess access{game};
    GameplayEnv env;
};

TEST_F(GameDrawTest, TheLevelsNameShowsForItsFirstSecondAndAHalf) {
    struct Case {
        const char *name;
        int32_t ms;
        bool shown;
    } cases[] = {{"Test World", 0, true},   {"Test World", 1499, true}, {"Test World", 1500, false},
                 {"A", 0, false},          {"", 0, false},            {"Go", 10, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.ms));
        ASSERT_TRUE(env.WriteWorld("worlds/named.xml", "ROCK", "",
                                   env.StandardActors(GameplayEnv::StillTargets(1)), c.name));
        game.InitLevel("worlds/named.xml");
        access.level.ms_in_level = c.ms;
        env.recorder->Clear();
        game.Draw();
        EXPECT_EQ(c.shown ? std::vector<std::string>{c.name} : std::vector<std::string>{},
                  TextsDrawn());
    }
}

TEST_F(GameDrawTest, TargetsAboveTheViewGetAMarkerThatFadesInWithTheirHeight) {
    env.PlayLevel("ROCK", GameplayEnv::StillTargets(1));
    // Targets and ammunition of dynamic bodies only; the still target stays in view.
    game.GetWorld()->CreateActor(g_ShapeCache.GetShape("actors/target.xml"), Vector2(0.0f, -200.0f), 0,
                           1, LAYER_FOREGROUND);
    Actor *low = game.GetWorld()->CreateActor(g_ShapeCache.GetShape("actors/target.xml"),
                                        Vector2(5.0f, 0.0f), 0, 1, LAYER_FOREGROUND);
    game.GetWorld()->CreateActor(g_ShapeCache.GetShape("actors/crate.xml"), Vector2(-5.0f, -200.0f), 0, 1,
                           LAYER_FOREGROUND);
    // Just above the top edge: 6 pixels above it.
    Vector2 edge = game.GetWorld()->ScreenToWorld(Vector2(500.0f, -6.0f));
    low->GetBody()->SetTransform(b2Vec2(edge.x, edge.y), 0.0f);

    env.recorder->Clear();
    game.Draw();
    std::vector<KvRecorder::Call> calls = env.recorder->Calls();
    std::vector<float> alphas;
    float alpha = 1.0f;
    for (const KvRecorder::Call &call : calls) {
        if (call.row == "SetAlpha")
            alpha = (float)call.numbers[0];
        if (call.row == "DrawBitmapRS" && call.text == "game/trajectory-arrow.png") {
            alphas.push_back(alpha);
            EXPECT_FLOAT_EQ(-kPi / 2, (float)call.numbers[2]);
            EXPECT_FLOAT_EQ(0.75f * GetScreenSize().reference_scale, (float)call.numbers[3]);
        }
    }
    ASSERT_EQ(2u, alphas.size());
    EXPECT_FLOAT_EQ(1.0f, alphas[0]);
    EXPECT_NEAR(6.0f / (60.0f * GetScreenSize().reference_scale), alphas[1], 0.01f);
}

TEST_F(GameDrawTest, TheRowShowsTheNextPieceRightmostSwellingAsItFliesIn) {
    env.PlayLevel("", GameplayEnv::StillTargets(1), "", "REMOVE_ALL_AMMO");
    // Each joins the row at its front: the bomb is thrown next, the small rock on its way in.
    game.AddAmmo("ROCK", 2.0f);
    game.AddAmmo("SMALL_ROCK", 0.6f);
    game.AddAmmo("BOMB", 2.0f);
    const float e = KV_EaseInOut(0.5f);
    env.recorder->Clear();
    game.DrawHUD();
    std::vector<KvRecorder::Call> draws = env.recorder->Calls("DrawBitmapRS");
    ASSERT_EQ(3u, draws.size());
    // Drawn from the last entry to the first: slots 0, 1, 2.
    const char *order[] = {"actors/gfx/ammo-rock.png", "actors/gfx/ammo-rock-small.png",
                           "actors/gfx/ammo-bomb.png"};
    for (int slot = 0; slot < 3; slot++) {
        EXPECT_EQ(order[slot], draws[slot].text);
        const AmmoQueueEntry &entry = game.Ammo().Entry(2 - slot);
        Vector2 at = game.GetAmmoSlotPosition(slot);
        if (slot == 1)
            at = at * e + entry.start_position * (1.0f - e);
        EXPECT_NEAR(at.x, draws[slot].numbers[0], 1e-3);
        EXPECT_NEAR(at.y, draws[slot].numbers[1], 1e-3);
        float swell = slot == 1 ? 1.0f + 0.4f * sinf(e * kPi) : 1.0f;
        EXPECT_NEAR(game.GetWorld()->GetZoom() * swell, draws[slot].numbers[3], 1e-4);
    }
}

// The bar's share comes from the actor's drawing rules: a boss with no health left, or a shape
// without hit points, shows an empty bar, never a width that is not a number.
TEST_F(GameDrawTest, TheBossBarShowsTheBossesHealthUntilItIsGone) {
    env.PlayLevel("ROCK", GameplayEnv::StillTargets(1) + Placed("actors/enemy-tank-boss.xml", -3, 0));
    ASSERT_NE(nullptr, game.GetBoss());
    float hit_points = game.GetBoss()->GetShape()->GetSettings().hit_points;
    struct Case {
        float health;
        float hit_points;
        float share;
    } cases[] = {{hit_points, hit_points, 1.0f},
                 {hit_points * 0.5f, hit_points, 0.5f},
                 {0.0f, hit_points, 0.0f},
                 {-10.0f, hit_points, 0.0f},
                 {5.0f, 0.0f, 0.0f}};
    float w = GetScreenSize().width * 0.5f;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.health) + " of " + std::to_string(c.hit_points));
        access.level.boss->SetHealth(c.health);
        ActorShapeTestAccess(access.level.boss->GetShape()).settings.hit_points = c.hit_points;
        env.recorder->Clear();
        game.DrawHUD();
        std::vector<KvRecorder::Call> rects = env.recorder->Calls("DrawRect");
        ASSERT_EQ(2u, rects.size());
        EXPECT_FLOAT_EQ(w + 4.0f * GetScreenSize().reference_scale, (float)rects[0].numbers[2]);
        ASSERT_TRUE(std::isfinite(rects[1].numbers[2]));
        EXPECT_NEAR(c.share * w, rects[1].numbers[2], 1e-3);
    }
    ActorShapeTestAccess(access.level.boss->GetShape()).settings.hit_points = hit_points;
    game.GetWorld()->FreeActor(access.level.boss);
    env.recorder->Clear();
    game.DrawHUD();
    EXPECT_EQ(nullptr, game.GetBoss());
    EXPECT_EQ(0, env.recorder->Count("DrawRect"));
}

TEST(GameDrawDeveloper, KeyIShowsTheStateAndKeyZHidesTheButtonsAndTheCornerFrame) {
    for (bool developer : {false, true}) {
        SCOPED_TRACE(developer);
        GameplayEnv env(GameplayEnv::Developer(developer));
        ASSERT_TRUE(env.booted);
        env.ShowGameScreen();
        // The game's own hooks, with the test's developer kept for the physics side.
        InstallGameHooks();
        PhysicsServices::SetDeveloper(&env.developer);
        GameBaronTumble &game = g_GameBaronTumble;
        GameBaronTumbleTestAccess access{game};
        env.PlayLevel("ROCK,ROCK", GameplayEnv::StillTargets(1));
        access.projectile.distance = 2.5;
        env.developer.keys_held = {73};
        env.recorder->Clear();
        game.DrawHUD();
        std::vector<std::string> texts;
        for (const KvRecorder::Call &call : env.recorder->Calls("DrawText"))
            texts.push_back(call.text);
        EXPECT_EQ(developer ? std::vector<std::string>{"action 0 timer 0.00. throwsleft 2 dist 2.5"}
                            : std::vector<std::string>{},
                  texts);

        EXPECT_EQ(&g_BaronTumbleProfileListener, GetGameHooks().profile_listener);
        ASSERT_NE(nullptr, GetGameHooks().BordersHidden);
        EXPECT_FALSE(GetGameHooks().BordersHidden());
        KvEvent z = GameplayEnv::Key(90);
        game.OnInputEvent(&z);
        EXPECT_EQ(developer, GetGameHooks().BordersHidden());
        env.recorder->Clear();
        game.DrawHUD();
        EXPECT_EQ(developer ? 0 : 2, env.recorder->Count("DrawBitmapRS"));
        for (const char *name : {"Pause", "Restart", "EditLevel"})
            EXPECT_EQ(developer, TheGameScreen().GetComp(name)->IsHidden()) << name;
        access.hud_hidden = false;
    }
}

// The tongue reaches for the pause button where the player sees it: the world is drawn mirrored
// on a mirrored level, the button is not.
TEST_F(GameDrawTest, TheTongueFetchesThePauseButtonFromWhereItIsDrawn) {
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "plain");
        env.PlayLevel("ROCK", GameplayEnv::StillTargets(1), "", mirrored ? "MIRRORED" : "");
        ASSERT_TRUE(env.RunUntilState(BARON_SWING));
        game.SetState(BARON_FETCH_PAUSE_BUTTON, 1.5f);
        access.swing.state_progress = 0.5f;
        game.DrawBaronAndSwing(nullptr);
        EXPECT_FLOAT_EQ(0.0f, access.swing.fetch_from_queue);
        Vector2 target = game.GetWorld()->WorldToScreen(access.swing.fetch_target);
        if (mirrored)
            target.x = 2.0f * (float)(ProgramRecord()->parms.width / 2) - target.x;
        Vector2 button = g_ScreenManager.GetCompPosition(TheGameScreen().GetComp("Pause"));
        EXPECT_NEAR(button.x, target.x, 0.01f);
        EXPECT_NEAR(button.y, target.y, 0.01f);
    }
}

TEST_F(GameDrawTest, TheSwingIsPosedForTheStateAndTheTongueReachesOutOnlyWhenItShould) {
    env.PlayLevel("ROCK", GameplayEnv::StillTargets(1));
    Actor *swing =
        game.GetWorld()->FindActorByShape(g_ShapeCache.GetShape("actors/game-swing.xml"));
    ASSERT_NE(nullptr, swing);
    EXPECT_FLOAT_EQ(-10.0f, access.swing.rest_position.x);
    EXPECT_FLOAT_EQ(-5.0f, access.swing.rest_position.y);

    // At the start he comes down from above the view, tongue in.
    game.DrawBaronAndSwing(nullptr);
    EXPECT_FLOAT_EQ(0.0f, game.GetTongueExtension());
    EXPECT_LT(swing->GetPosition().y, access.swing.rest_position.y - 5.0f);
    EXPECT_FLOAT_EQ(-10.0f, swing->GetPosition().x);

    ASSERT_TRUE(env.RunUntilState(BARON_SWING));
    game.DrawBaronAndSwing(swing);
    EXPECT_FLOAT_EQ(1.0f, game.GetTongueExtension());
    EXPECT_FLOAT_EQ(-5.0f, swing->GetPosition().y);
    Vector2 mouth = game.GetSwingHead()->GetMouthPosition();
    float a = access.swing.angle;
    EXPECT_NEAR(mouth.x + game.GetTongueLength() * cosf(a), game.GetTongueTip().x, 1e-4);
    EXPECT_NEAR(mouth.y + game.GetTongueLength() * sinf(a), game.GetTongueTip().y, 1e-4);
    EXPECT_NEAR(a - kPi / 2, game.GetHeldAmmoAngle(), 1e-5);
    EXPECT_NEAR(game.GetReleaseVelocity(0.0f).x, access.projectile.aim_velocity.x, 1e-4);
    EXPECT_EQ(game.GetTongueTip().x, access.projectile.aim_start.x);

    // Out of ammunition and waiting, the tongue stays in and the head is sad.
    game.Throw();
    ASSERT_EQ(0, game.Ammo().Left());
    game.SetState(BARON_WAITING, 1.0f);
    game.DrawBaronAndSwing(swing);
    EXPECT_FLOAT_EQ(0.0f, game.GetTongueExtension());
    EXPECT_EQ(EMOTION_SAD, access.head.GetEmotion());

    // Tried out from the editor, he neither comes down nor leaves: the swing stays put.
    game.SetPlayingFromEditor(true);
    game.SetState(BARON_EXIT, 1.0f);
    access.swing.state_progress = 0.9f;
    game.DrawBaronAndSwing(swing);
    EXPECT_FLOAT_EQ(-5.0f, swing->GetPosition().y);
    game.SetPlayingFromEditor(false);
    game.DrawBaronAndSwing(swing);
    EXPECT_LT(swing->GetPosition().y, -10.0f);
}

} // namespace
