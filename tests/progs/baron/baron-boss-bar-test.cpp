// The boss fights of both maps as the game screen draws them: the boss's health bar lies in the
// band of ground at the foot of the view, clear of the ground line the boss and the structures
// stand on, and inside the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "baron-core.h"
#include "game/game-baron-tumble.h"
#include "kv-recorder.h"
#include "screens/game-manager.h"
#include "managers/profile.h"
#include "managers/profile-manager.h"
#include "map/world-map.h"
#include "physics/actor-material.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/physics-manager.h"
#include "physics/shape-cache.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

namespace {

class BaronBossBarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(BootBaron(core, KV_BARON_RES_DIR));
        core.Frame(16.0);
        game_screen = FindOrMakeScreen("GameBaronTumble");
        FindOrMakeScreen("LevelCompleted");
        FindOrMakeScreen("LevelFailed");
        game_screen->Preload();
    }
    void TearDown() override {
        g_GameBaronTumble.Unload();
        g_WorldMap.FreeCells();
        ShutdownBaron(core);
    }

    CoreBoot core;
    Screen *game_screen = nullptr;
};

TEST_F(BaronBossBarTest, TheBarLiesBelowTheGroundLineTheBossStandsOn) {
    ASSERT_TRUE(g_GameManager.SetActiveGame("BaronTumble"));
    ASSERT_NE(nullptr, g_ActiveProfile);
    GameBaronTumble &game = g_GameBaronTumble;
    for (const char *map : {"map-1", "map-2"}) {
        SCOPED_TRACE(map);
        // The map's boss fight: the one level tagged for it.
        ASSERT_TRUE(g_WorldMap.LoadMap(map));
        std::string level;
        for (int y = 0; g_WorldMap.GetCell(0, y) != nullptr; y++)
            for (int x = 0; g_WorldMap.GetCell(x, y) != nullptr; x++) {
                if (!g_WorldMap.GetCell(x, y)->has_level)
                    continue;
                std::string file = g_WorldMap.GetCellLevelFile(x, y).CStr();
                PhysicsManager world;
                world.LoadWorld(file.c_str());
                if (world.GetWorldTags().Contains("BOSS_FIGHT"))
                    level = file;
            }
        ASSERT_FALSE(level.empty());
        SCOPED_TRACE(level);
        ASSERT_TRUE(EmptyScreenStack(core));
        g_ScreenManager.PushScreen(game_screen, 0);
        g_ActiveProfile->SetValue("worldmap", "current_map", "value", map);
        game.SetCurrentLevel(level.c_str(), "Main", "", "");
        ASSERT_TRUE(g_GameManager.InitGameLevel(level.c_str()));
        ASSERT_NE(nullptr, game.GetBoss());

        KvRecorder recorder;
        game_screen->Draw(1.0f / 60.0f);
        // The HUD comes last: the bar's border, then its fill.
        std::vector<KvRecorder::Call> rects = recorder.Calls("DrawRect");
        ASSERT_GE(rects.size(), 2u);
        const KvRecorder::Call &border = rects[rects.size() - 2];
        const float top = (float)border.numbers[1], height = (float)border.numbers[3];
        // The boss's underside rests on the ground line.
        const ActorShape *shape = game.GetBoss()->GetShape();
        float underside = 0.0f;
        for (int i = 0; i < shape->GetVertexCount(); i++)
            underside = std::max(underside, shape->GetVertex(i).y / 30.0f);
        const Vector2 ground = game.GetWorld()->WorldToScreen(game.GetBoss()->GetPosition() +
                                                              Vector2(0.0f, underside));
        const Vector2 origin = GetScreenSize().origin;
        EXPECT_GE(top, ground.y + height / 2.0f) << "the bar cuts the ground line at "
                                                 << ground.y;
        EXPECT_LE(top + height, origin.y + GetScreenSize().height);
    }
}

} // namespace
