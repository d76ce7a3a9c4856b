// What a level keeps once it is left: a run of shipped levels, one on each terrain, played in
// turn as the program plays them (the level's terrain screen behind the game screen, frames of
// the whole program with throws aimed at the targets, both screens left for the next level), and
// played again: the second round adds nothing to the engine's own counts (bitmaps holding
// pixels or a texture, textures, sounds held, particles, actors), neither at its end nor at its
// most, so whatever the first round loaded for a level was given back or is reused, not loaded
// a second time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "baron-core.h"
#include "baron-play.h"
#include "bitmap.h"
#include "game/game-baron-tumble.h"
#include "particles/particle-pool.h"
#include "physics/actor-material.h"
#include "physics/physics-manager.h"
#include "physics/physics-services.h"
#include "physics/shape-cache.h"
#include "screens/game-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "sound-record.h"
#include "sound.h"

namespace {

// One level on each terrain the game ships.
const char *const kLevels[] = {
    "map-1/cell-0-1.xml",  "map-1/cell-2-1.xml",  "map-1/cell-4-1.xml",
    "map-1/cell-5-4.xml",  "map-1/cell-6-1.xml",  "map-1/cell-8-1.xml",
    "level-sets/big-rock/level-001.xml", "level-sets/bomb/level-001.xml",
    "level-sets/one-rock/level-001.xml",
};
const int kFramesPerLevel = 150;

// The engine's counts, taken after a level was left.
struct Counts {
    int bitmaps = 0;   // bitmaps holding pixels or a texture
    int textures = 0;  // bitmaps on the GPU
    int sounds = 0;    // sounds held
    int particles = 0; // particles alive in the game's layers, and the room the layers hold
    int actors = 0;    // actors and decorations of the game's world
};

int Particles(PhysicsParticleLayer *layer) {
    ParticlePool *pool = layer != nullptr ? layer->GetPool() : nullptr;
    return pool != nullptr ? pool->NumActive() + pool->Capacity() : 0;
}

Counts Count() {
    Counts counts;
    for (int i = 0; i < KVI_GetBitmapSlotCount(); i++) {
        const KvBitmap *bitmap = KVI_GetBitmapSlot(i);
        if (bitmap == nullptr || bitmap->name == nullptr)
            continue;
        bool on_gpu = (bitmap->hw.on_gpu & KV_BITMAP_ON_GPU) != 0;
        counts.bitmaps += bitmap->pixels != nullptr || on_gpu ? 1 : 0;
        counts.textures += on_gpu ? 1 : 0;
    }
    for (int i = 0; i < KVI_GetSoundSlotCount(); i++) {
        const KvSound *sound = KVI_GetSoundSlot(i);
        counts.sounds += sound != nullptr && sound->name != nullptr && sound->ref_count > 0;
    }
    const PhysicsManager &world = *g_GameBaronTumble.GetWorld();
    counts.particles = Particles(world.GetFrontLayer()) + Particles(world.GetBackLayer());
    counts.actors = world.GetActors().Count() + world.GetDecorations().Count();
    return counts;
}

class BaronLevelMemoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(BootBaron(core));
        core.Frame(16.0);
        game_screen = FindOrMakeScreen("GameBaronTumble");
        FindOrMakeScreen("LevelCompleted");
        FindOrMakeScreen("LevelFailed");
        ASSERT_TRUE(game_screen->Preload());
        ASSERT_TRUE(g_GameManager.SetActiveGame("BaronTumble"));
    }
    void TearDown() override {
        g_GameBaronTumble.Unload();
        ShutdownBaron(core);
    }

    // The level with its terrain behind it, played for a while, then left as the program leaves
    // it (every screen off the stack, and a frame).
    void Play(const char *level) {
        GameBaronTumble &game = g_GameBaronTumble;
        ASSERT_TRUE(EmptyScreenStack(core)) << TopName();
        g_ScreenManager.PushScreen(game_screen, 0);
        game.SetCurrentLevel(level, "Main", "", "");
        ASSERT_TRUE(g_GameManager.InitGameLevel(level)) << level;
        Screen *terrain = Screen::FindScreen(game.GetWorld()->GetBackgroundName().CStr());
        ASSERT_NE(nullptr, terrain) << level << ": " << game.GetWorld()->GetBackgroundName().CStr();
        g_ScreenManager.PushScreen(terrain, 1);
        PlayLevel([this] { core.Frame(kStepMs); },
                  [&](int) { return game.IsLevelRunning() && AimedAtATarget(); },
                  [] { return false; }, kFramesPerLevel);
        ASSERT_TRUE(EmptyScreenStack(core)) << TopName();
    }

    CoreBoot core;
    Screen *game_screen = nullptr;
};

TEST_F(BaronLevelMemoryTest, ASecondRoundOfLevelsAddsNothingToTheEnginesCounts) {
    // The counts after each level was left, round after round.
    std::vector<Counts> rounds[2];
    for (std::vector<Counts> &round : rounds) {
        for (const char *level : kLevels) {
            Play(level);
            if (HasFatalFailure())
                return;
            round.push_back(Count());
        }
    }
    const struct {
        const char *name;
        int Counts::*count;
    } rows[] = {{"bitmaps loaded", &Counts::bitmaps},
                {"textures", &Counts::textures},
                {"sounds held", &Counts::sounds},
                {"particles", &Counts::particles},
                {"actors", &Counts::actors}};
    // What the game loads on first use and holds for the run (a drawing's bitmaps taken with
    // kv->GetBitmap) may come in at a later level of the first round than of the second, so each
    // round is held against the other at its end and at its most.
    for (const auto &row : rows) {
        int most[2] = {0, 0};
        for (int round = 0; round < 2; round++)
            for (const Counts &counts : rounds[round])
                most[round] = std::max(most[round], counts.*row.count);
        EXPECT_LE(rounds[1].back().*row.count, rounds[0].back().*row.count)
            << row.name << " after the last level";
        EXPECT_LE(most[1], most[0]) << row.name << " at its most";
        // The run did load something: a count that stays 0 shows nothing.
        EXPECT_GT(most[0], 0) << row.name;
    }
}

} // namespace
