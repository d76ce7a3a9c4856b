// Throws and input: the release and what it spawns, the tutorial's quiet start, presses that
// belong to the game buttons, the double rock, the extra rocks' achievement, the pause button
// taken as ammunition, and the keys of the buttons and of the developer.
#include <cmath>
#include <string>
#include <vector>

#include "gameplay-env.h"
#include "managers/program-record.h"
#include "screen-manager-test-access.h"
#include "ui-comp-test-access.h"

namespace {

using gameplay::Bare;
using gameplay::GameplayEnv;
using gameplay::Placed;
using gameplay::TheGameScreen;

class GameThrowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(env.booted);
        env.ShowGameScreen();
    }

    bool Press(float x, float y) {
        KvEvent event = GameplayEnv::Press(x, y);
        return game.OnInputEvent(&event);
    }
    bool Key(int key_code) {
        KvEvent event = GameplayEnv::Key(key_code);
        return game.OnInputEvent(&event);
    }

    // The ammunition actors in the world.
    std::vector<Actor *> Thrown() const {
        std::vector<Actor *> thrown;
        const DynArray<Actor *> &actors = game.GetWorld()->GetActors();
        for (int i = 0; i < actors.Count(); i++)
            if (actors[i]->HasFlag(ActorFlags::AMMO))
                thrown.push_back(actors[i]);
        return thrown;
    }

    GameBaronTumble &game = g_GameBaronTumble;

    GameBaronTumbleTestAccess access{game};
    GameplayEnv env;
};

TEST_F(GameThrowTest, APressWhileSwingingThrowsTheHeldPieceAlongTheSwing) {
    env.SwingWith("ROCK,ROCK");
    EXPECT_TRUE(game.CanRelease());
    Vector2 tip = game.GetTongueTip();
    Vector2 expected = game.GetReleaseVelocity(0.0f);
    EXPECT_TRUE(Press(500, 400));
    std::vector<Actor *> thrown = Thrown();
    ASSERT_EQ(1u, thrown.size());
    EXPECT_EQ(thrown[0], access.projectile.actor);
    EXPECT_NEAR(tip.x, thrown[0]->GetPosition().x, 1e-4);
    EXPECT_NEAR(tip.y, thrown[0]->GetPosition().y, 1e-4);
    EXPECT_NEAR(expected.x, thrown[0]->GetLinearVelocity().x, 1e-4);
    EXPECT_NEAR(expected.y, thrown[0]->GetLinearVelocity().y, 1e-4);
    EXPECT_EQ(BARON_THROWN, game.GetState());
    EXPECT_FLOAT_EQ(3.5f, access.swing.state_rate);
    EXPECT_EQ(nullptr, game.Ammo().Held());
    EXPECT_EQ(1, game.Ammo().Left());
    EXPECT_EQ(1, game.Ammo().Throws());
    EXPECT_EQ(1, env.profile.GetStatisticsInt("TOTAL_THROWS"));
    EXPECT_EQ(1, env.recorder->Count("PlaySound", "sfx/pendulum"));
    // The restart button fades in with the first throw.
    EXPECT_FALSE(TheGameScreen().GetComp("Restart")->IsFading());

    // Nothing is held now: a second press throws nothing.
    EXPECT_TRUE(Press(500, 400));
    EXPECT_EQ(1u, Thrown().size());
}

TEST_F(GameThrowTest, ATutorialWorldThrowsNothingInItsFirstFiveSeconds) {
    env.SwingWith("ROCK", "TUTORIAL");
    ASSERT_LT(game.GetLevelTime(), 5000);
    Press(500, 400);
    EXPECT_TRUE(Thrown().empty());
    EXPECT_EQ(BARON_SWING, game.GetState());
    EXPECT_NE(nullptr, game.Ammo().Held());
    while (game.GetLevelTime() < 5000)
        game.Update(1.0f / 60.0f);
    ASSERT_EQ(BARON_SWING, game.GetState());
    Press(500, 400);
    EXPECT_EQ(1u, Thrown().size());
}

TEST_F(GameThrowTest, APressOnOrNearAGameButtonIsTheButtonsNotAThrow) {
    // The pause button covers (900, 20) to (1000, 60).
    struct Case {
        float x, y;
        bool throws;
    } cases[] = {
        {950, 40, false}, {1010, 40, false}, {950, 70, false}, {890, 40, false},
        {1020, 40, true}, {950, 80, true},   {500, 400, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        env.SwingWith("ROCK");
        EXPECT_TRUE(Press(c.x, c.y));
        EXPECT_EQ(c.throws ? 1u : 0u, Thrown().size());
    }
    // The confirm keys throw wherever the pointer is.
    for (int key : {32, 13}) {
        env.SwingWith("ROCK");
        Key(key);
        EXPECT_EQ(1u, Thrown().size()) << key;
    }
}

// A press on a button the player cannot see is a throw: the restart button before the first
// throw, the editor's button outside developer mode, the pause button while the title character
// holds it.
TEST_F(GameThrowTest, APressWhereAHiddenButtonSitsThrows) {
    struct Case {
        const char *what;
        const char *button;
        float x, y; // the button's middle
        void (*hide)(UIComp *);
        bool throws;
    } cases[] = {
        {"restart before the first throw", "Restart", 830, 40, [](UIComp *) {}, true},
        {"the editor's button without developer mode", "EditLevel", 710, 40,
         [](UIComp *c) { UICompTestAccess(c).features_present = false; }, true},
        {"pause held as ammunition", "Pause", 950, 40,
         [](UIComp *c) { g_ScreenManager.SetCompVisible(c, false); }, true},
        {"pause on the screen", "Pause", 950, 40, [](UIComp *) {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        env.SwingWith("ROCK");
        UIComp *button = TheGameScreen().GetComp(c.button);
        c.hide(button);
        EXPECT_TRUE(Press(c.x, c.y));
        EXPECT_EQ(c.throws ? 1u : 0u, Thrown().size());
        UICompTestAccess(button).features_present = true;
    }
}

TEST_F(GameThrowTest, ADoubleRockIsTwoSmallRocksSpreadAlittleAndOneThrow) {
    env.SwingWith("DOUBLE_ROCK");
    float direction = game.GetThrowDirection(0.0f);
    Press(500, 400);
    std::vector<Actor *> thrown = Thrown();
    ASSERT_EQ(2u, thrown.size());
    std::vector<float> angles;
    for (Actor *piece : thrown) {
        EXPECT_STREQ("actors/ammo-rock-small.xml", piece->GetShape()->GetName());
        Vector2 v = piece->GetLinearVelocity();
        angles.push_back(atan2f(v.y, v.x));
    }
    if (game.GetReleaseVelocity(0.0f).Length() > 0.1f) {
        EXPECT_NEAR(direction - 0.05f, angles[0], 1e-3);
        EXPECT_NEAR(direction + 0.05f, angles[1], 1e-3);
    }
    EXPECT_EQ(thrown[1], access.projectile.actor);
    EXPECT_EQ(1, game.Ammo().Throws());
    EXPECT_EQ(0, game.Ammo().Left());
}

// Without small rocks in the catalogue a double rock cannot be split: nothing is thrown and the
// title character keeps it, rather than swinging on with nothing to throw. A level that has
// nothing else says so and ends as lost.
TEST(GameThrowWithoutSmallRocks, ADoubleRockThrowsNothingAndIsKept) {
    GameplayEnv env(GameplayEnv::WithoutAmmo("SMALL_ROCK"));
    ASSERT_TRUE(env.booted);
    GameBaronTumble &game = g_GameBaronTumble;
    GameBaronTumbleTestAccess access{game};
    auto said = [&env] {
        int n = 0;
        for (const std::string &popup : env.Texts("Popup", KV_LOG_WARNING))
            n += popup.find("cannot be played") != std::string::npos;
        return n;
    };
    env.SwingWith("ROCK,DOUBLE_ROCK");
    EXPECT_EQ(0, said());
    KvEvent press = GameplayEnv::Press(500, 400);
    game.OnInputEvent(&press);
    EXPECT_EQ(3, game.GetWorld()->GetActors().Count()); // ground, swing and the target only
    EXPECT_EQ(BARON_SWING, game.GetState());
    EXPECT_STREQ("actors/ammo-double-rock.xml", ActorShape::NameOf(game.Ammo().Held()));
    EXPECT_EQ(2, game.Ammo().Left());
    EXPECT_EQ(0, game.Ammo().Throws());

    env.recorder->Clear();
    env.SwingWith("DOUBLE_ROCK");
    EXPECT_EQ(1, said());
    env.Run(2.0f);
    EXPECT_TRUE(g_ScreenManager.IsScreenInStack("LevelFailed"));
}

TEST_F(GameThrowTest, TheFifthExtraRockOfALevelUnlocksItsAchievement) {
    env.OpenAchievementGate();
    env.PlayLevel("ROCK", GameplayEnv::StillTargets(1));
    for (int n = 1; n <= 6; n++) {
        game.AddAmmo("ROCK_EXTRA", 0.0f);
        EXPECT_EQ(n, game.GetExtraRocks());
        EXPECT_EQ(n >= 5, g_AchievementManager.IsAchievementUnlocked("FIVE_EXTRA_ROCKS")) << n;
    }
    EXPECT_EQ(7, game.Ammo().Left());
    EXPECT_EQ(7, game.Ammo().Total());
    // Each new piece goes to the front and drops in above its slot.
    const AmmoQueueEntry &front = game.Ammo().Entry(0);
    Vector2 slot = game.GetAmmoSlotPosition(6); // the slot after the six already there
    EXPECT_FLOAT_EQ(slot.x, front.start_position.x);
    EXPECT_FLOAT_EQ(slot.y - 100.0f * GetScreenSize().reference_scale, front.start_position.y);
    EXPECT_FLOAT_EQ(1.8f, front.speed);
}

TEST_F(GameThrowTest, AnExtraRockBecomesADiamondInAnEmptyQueueOrCandy) {
    struct Case {
        const char *effects;
        bool queue_empty;
        const char *becomes;
    } cases[] = {
        {"LAST_ROCK_IS_DIAMOND", true, "actors/ammo-diamond.xml"},
        {"LAST_ROCK_IS_DIAMOND", false, "actors/ammo-rock-extra.xml"},
        {"LAST_ROCK_IS_DIAMOND,CANDY_INSTEAD_ROCKS", false, "actors/ammo-candy.xml"},
        {"", true, "actors/ammo-rock-extra.xml"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.effects) + (c.queue_empty ? " empty" : " waiting"));
        std::string effects = std::string(c.effects) + (c.queue_empty ? ",REMOVE_ALL_AMMO" : "");
        env.PlayLevel("ROCK", GameplayEnv::StillTargets(1), "", effects.c_str());
        game.AddAmmo("ROCK_EXTRA", 0.0f);
        EXPECT_STREQ(c.becomes, ActorShape::NameOf(game.Ammo().Entry(0).shape));
    }
}

TEST_F(GameThrowTest, AFlyingPieceFliesFasterFromNearbyWithinItsLimits) {
    env.PlayLevel("", GameplayEnv::StillTargets(1), "", "REMOVE_ALL_AMMO");
    float reference = GetScreenSize().reference_scale;
    Vector2 slot = game.GetAmmoSlotPosition(0);
    struct Case {
        float distance; // reference pixels
        float speed;
    } cases[] = {{1000.0f, 0.5f}, {500.0f, 1.0f}, {250.0f, 2.0f}, {100.0f, 2.0f}, {0.0f, 2.0f}};
    for (const Case &c : cases) {
        game.RemoveAmmo();
        game.AddFlyingAmmo("ROCK", slot + Vector2(c.distance * reference, 0.0f));
        ASSERT_EQ(1, game.Ammo().Queued());
        EXPECT_FLOAT_EQ(c.speed, game.Ammo().Entry(0).speed) << c.distance;
        EXPECT_FLOAT_EQ(0.0f, game.Ammo().Entry(0).progress);
    }
    // A refused id leaves the row as it was.
    game.AddFlyingAmmo("NO_SUCH_AMMO", slot);
    EXPECT_EQ(1, game.Ammo().Queued());
    EXPECT_FLOAT_EQ(2.0f, game.Ammo().Entry(0).speed);
}

// The pause button thrown as a piece is pressed where the player sees it: on a mirrored level
// the world, and so the piece, is drawn mirrored about the middle of the display.
TEST_F(GameThrowTest, APressOnTheThrownPauseButtonWhereItIsDrawnPressesThePauseButton) {
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "plain");
        TheGameScreen().clicks.clear();
        env.PlayLevel("ROCK", GameplayEnv::StillTargets(1), "", mirrored ? "MIRRORED" : "");
        ASSERT_EQ(mirrored, game.IsMirrored());
        ActorShape *button = g_ShapeCache.GetAmmoShape("PAUSE_BUTTON");
        Actor *piece =
            game.GetWorld()->CreateActor(button, Vector2(-8.0f, -5.0f), 0.0f, 1.0f, LAYER_FOREGROUND);
        ASSERT_NE(nullptr, piece);
        Vector2 at = game.GetWorld()->WorldToScreen(piece->GetPosition());
        float middle = (float)(ProgramRecord()->parms.width / 2);
        Vector2 drawn = mirrored ? Vector2(2.0f * middle - at.x, at.y) : at;
        float reach = 40.0f * GetScreenSize().reference_scale;
        if (mirrored) {
            ASSERT_GT(fabsf(drawn.x - at.x), 2.0f * reach) << "the two places must lie apart";
        }

        // While the button is on the screen a press there is only a press.
        Press(drawn.x + reach * 0.5f, drawn.y);
        EXPECT_TRUE(TheGameScreen().clicks.empty());

        g_ScreenManager.SetCompVisible(TheGameScreen().GetComp("Pause"), false);
        Press(drawn.x + reach * 1.2f, drawn.y);
        EXPECT_TRUE(TheGameScreen().clicks.empty());
        if (mirrored) {
            Press(at.x, at.y); // where it would be without the mirror
            EXPECT_TRUE(TheGameScreen().clicks.empty());
        }
        Press(drawn.x, drawn.y + reach * 0.8f);
        EXPECT_EQ((std::vector<std::string>{"Pause 510"}), TheGameScreen().clicks);
    }
}

TEST_F(GameThrowTest, TheButtonsKeysClickTheirButtons) {
    env.SwingWith("ROCK,ROCK");
    struct Case {
        int key;
        bool gamepad;
        const char *click; // "" for none
    } cases[] = {
        {27, false, "Pause 510"},
        {756 + 64, false, ""},
        {756 + 64 * 2, true, "Pause 510"},
        {82, false, ""}, // the restart button is hidden until the first throw
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        TheGameScreen().clicks.clear();
        ScreenManagerTestAccess(g_ScreenManager).gamepad_interface = c.gamepad;
        Key(c.key);
        EXPECT_EQ(c.click[0] ? std::vector<std::string>{c.click} : std::vector<std::string>{},
                  TheGameScreen().clicks);
    }
    ScreenManagerTestAccess(g_ScreenManager).gamepad_interface = false;
    Key(32); // a throw brings the restart button in
    TheGameScreen().clicks.clear();
    Key(82);
    EXPECT_EQ((std::vector<std::string>{"Restart 510"}), TheGameScreen().clicks);
}

TEST(GameThrowDeveloperKeys, WorkOnlyInDeveloperMode) {
    for (bool developer : {false, true}) {
        SCOPED_TRACE(developer);
        GameplayEnv env(GameplayEnv::Developer(developer));
        ASSERT_TRUE(env.booted);
        env.ShowGameScreen();
        GameBaronTumble &game = g_GameBaronTumble;
        GameBaronTumbleTestAccess access{game};
        env.PlayLevel("ROCK", GameplayEnv::StillTargets(3));
        KvEvent key = GameplayEnv::Key(67); // C: every target destroyed, one combo
        game.OnInputEvent(&key);
        EXPECT_EQ(developer ? 0 : 3,
                  game.GetWorld()->CountActorsWithFlags(ActorFlags::REQUIRED_TARGET));
        EXPECT_EQ(developer ? 3 : 0, access.level.combo_count);
        int queued = game.Ammo().Queued();
        ScreenManagerTestAccess(g_ScreenManager).mouse_position = Vector2(300.0f, 200.0f);
        key = GameplayEnv::Key(65); // A: an extra rock from the pointer
        game.OnInputEvent(&key);
        ASSERT_EQ(queued + (developer ? 1 : 0), game.Ammo().Queued());
        if (developer) {
            EXPECT_FLOAT_EQ(300.0f, game.Ammo().Entry(0).start_position.x);
            EXPECT_FLOAT_EQ(200.0f, game.Ammo().Entry(0).start_position.y);
        }
        key = GameplayEnv::Key(90); // Z: the HUD hidden
        game.OnInputEvent(&key);
        EXPECT_EQ(developer, game.IsHudHidden());
        key = GameplayEnv::Key(70); // F: straight to the bring-up
        game.OnInputEvent(&key);
        EXPECT_EQ(developer ? BARON_BRING_UP : BARON_ENTER, game.GetState());
        access.hud_hidden = false;
    }
}

} // namespace
