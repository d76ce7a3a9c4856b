// The game as baron plays it on the resource tree the build assembles: the first world is set up
// from the packed data, played by aiming each throw at a standing tank, and won, with no file
// missing on the way; the restart button stays from the first throw on; and every actor file's
// bitmaps exist at the size of its geometry, so that what is drawn is what collides.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "baron-core.h"
#include "baron-play.h"
#include "bitmap.h"
#include "game/game-baron-tumble.h"
#include "physics/actor-material.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/game-names.h"
#include "physics/shape-cache.h"
#include "screens/game-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

namespace {

// The game screen of the program; the test drives the game itself, frame by frame.
Screen &GameScreen() { return *Screen::FindScreen("GameBaronTumble"); }

class BaronGameplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(BootBaron(core));
        // The framework's late start-up: the screen manager with its virtual screen.
        core.Frame(16.0);
        GameScreen().Preload();
    }
    void TearDown() override {
        g_GameBaronTumble.Unload();
        ShutdownBaron(core);
    }

    // The run's log without the name of the level-failed screen, which is no failure.
    std::string Log() {
        std::string log = core.LogFileText();
        for (size_t at = log.find("'LevelFailed'"); at != std::string::npos;
             at = log.find("'LevelFailed'"))
            log.erase(at, strlen("'LevelFailed'"));
        return log;
    }

    // The first world on the game screen, set up with those modifiers.
    void StartFirstWorld(const char *effects) {
        ASSERT_TRUE(g_GameManager.SetActiveGame("BaronTumble"));
        g_ScreenManager.PushScreen(&GameScreen(), 0);
        g_GameBaronTumble.SetCurrentLevel("worlds/first.xml", "Main", "", effects);
        ASSERT_TRUE(g_GameManager.InitGameLevel("worlds/first.xml"));
    }

    CoreBoot core;
};

TEST_F(BaronGameplayTest, TheFirstWorldIsPlayedAndWonWithEveryFileFound) {
    GameBaronTumble &game = g_GameBaronTumble;
    ASSERT_NO_FATAL_FAILURE(StartFirstWorld(""));
    EXPECT_STREQ("Box Top", game.GetWorld()->GetWorldName().CStr());
    EXPECT_EQ(3, game.Ammo().Left());
    EXPECT_EQ(2, game.GetWorld()->CountActorsWithFlags(ActorFlags::REQUIRED_TARGET));
    EXPECT_TRUE(game.IsLevelRunning());

    const float dt = 1.0f / 60.0f;
    int throws = 0;
    PlayLevel([dt] { PlayFrame(dt); },
              [&throws](int) {
                  bool aimed = AimedAtATarget();
                  throws += aimed ? 1 : 0;
                  return aimed;
              },
              [&] { return !game.IsLevelRunning(); }, 60 * 60);
    EXPECT_FALSE(game.IsLevelRunning());
    EXPECT_TRUE(g_ScreenManager.IsScreenInStack("LevelCompleted"));
    EXPECT_FALSE(g_ScreenManager.IsScreenInStack("LevelFailed"));
    EXPECT_EQ(0, game.GetWorld()->CountActorsWithFlags(ActorFlags::REQUIRED_TARGET));
    EXPECT_GE(throws, 1);
    EXPECT_LE(throws, 3);
    EXPECT_EQ(throws, game.Ammo().Throws());

    core.Shutdown();
    ExpectNoFaultLogged(Log());
}

// The restart button comes with the first throw and stays, also when the tongue then takes the
// pause button as the last piece of a level of two (one piece more to throw again, none given).
TEST_F(BaronGameplayTest, RestartStaysAfterTheFirstThrowOfATwoPieceLevel) {
    GameBaronTumble &game = g_GameBaronTumble;
    ASSERT_NO_FATAL_FAILURE(StartFirstWorld("REMOVE_ONE_AMMO"));
    ASSERT_EQ(2, game.Ammo().Left());
    UIComp *restart = GameScreen().GetComp("Restart");
    ASSERT_NE(nullptr, restart);

    // The game screen's frame, as the screen manager runs it, and the Baron posed.
    const float dt = 1.0f / 60.0f;
    auto frame = [&] {
        GameScreen().Update(dt);
        game.Draw();
        game.DrawHUD();
    };
    for (int i = 0; i < 600 && !game.CanRelease(); i++)
        frame();
    ASSERT_TRUE(game.CanRelease());
    frame();
    EXPECT_TRUE(restart->IsFading()) << "nothing to restart before the first throw";
    ReleaseTheRock();
    ASSERT_EQ(1, game.Ammo().Throws());
    for (int i = 0; i < 600 && game.GetState() != BARON_FETCH; i++)
        frame();
    ASSERT_EQ(BARON_FETCH, game.GetState());
    // The pause trick's turn came up: the tongue takes the pause button instead.
    game.SetState(BARON_FETCH_PAUSE_BUTTON, 1.5f);
    for (int i = 0; i < 600 && !game.CanRelease(); i++) {
        frame();
        ASSERT_FALSE(restart->IsFading()) << "frame " << i << ", state " << game.GetState();
    }
    ASSERT_TRUE(game.CanRelease());
    EXPECT_STREQ("actors/ammo-pause-button.xml", ActorShape::NameOf(game.Ammo().Held()));
    frame();
    EXPECT_FALSE(restart->IsFading());
    core.Shutdown();
    ExpectNoFaultLogged(Log());
}

TEST_F(BaronGameplayTest, EveryActorsBitmapsExistAtTheSizeOfItsGeometry) {
    ASSERT_GT(g_ShapeCache.GetActorFileCount(), 0);
    for (int i = 0; i < g_ShapeCache.GetActorFileCount(); i++) {
        OwnedString file = g_ShapeCache.GetActorFileName(i);
        SCOPED_TRACE(file.CStr());
        ActorShape *shape = g_ShapeCache.GetShape(file.CStr());
        ASSERT_NE(nullptr, shape->GetBitmap());
        // Its pixels, read from the file here and now.
        KvBitmap *bitmap = kv->LoadBitmap(shape->GetBitmap()->name, KV_CACHE_FULL_DATA);
        ASSERT_GT(bitmap->width, 1);
        float width = 0.0f, height = 0.0f;
        if (shape->GetSettings().kind == SHAPE_CIRCLE) {
            width = height = 2.0f * shape->GetSettings().radius;
        } else if (shape->GetSettings().kind == SHAPE_CHAIN) {
            // A ground's surface line: the picture is centred on the origin and reaches as far
            // each way as the line does; below the line it is earth, as deep as it is drawn.
            float reach = 0.0f, top = 0.0f;
            for (int v = 0; v < shape->GetVertexCount(); v++) {
                reach = fmaxf(reach, fabsf(shape->GetVertex(v).x));
                top = fminf(top, shape->GetVertex(v).y);
            }
            width = 2.0f * reach;
            height = (float)bitmap->height;
            EXPECT_LE(-top, bitmap->height / 2 + 1) << "the surface's top is in the picture";
        } else {
            ASSERT_EQ(SHAPE_POLYGON, shape->GetSettings().kind);
            float x1 = 1e9f, y1 = 1e9f, x2 = -1e9f, y2 = -1e9f;
            for (int v = 0; v < shape->GetVertexCount(); v++) {
                x1 = fminf(x1, shape->GetVertex(v).x), x2 = fmaxf(x2, shape->GetVertex(v).x);
                y1 = fminf(y1, shape->GetVertex(v).y), y2 = fmaxf(y2, shape->GetVertex(v).y);
            }
            width = x2 - x1, height = y2 - y1;
        }
        // A rim or a shine may reach a few pixels beyond the outline.
        EXPECT_NEAR(width, bitmap->width, 6.0f);
        // The boss's turret and its crown of spikes rise above its hull's outline.
        if (!KV_StrEqual(file.CStr(), kBossShapeName)) {
            EXPECT_NEAR(height, bitmap->height, 6.0f);
        }
        kv->ReleaseBitmap(bitmap);
    }
    core.Shutdown();
    ExpectNoFaultLogged(Log());
}

} // namespace
