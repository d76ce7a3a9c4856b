// The particle effects the game gives its physics world: installed with the game's hooks, effect
// names resolved by the effect manager, bursts into particle layers that are the world's pools.
#include "startup/physics-effects.h"

#include <gtest/gtest.h>

#include <memory>

#include "bitmap-test-env.h"
#include "kv-recorder.h"
#include "particles/part-fx-manager.h"
#include "particles/particle-pool.h"
#include "physics/physics-services.h"
#include "startup/game-startup.h"

namespace {

TEST(PhysicsEffects, TheGameInstallsThemWithItsHooks) {
    PhysicsServices::SetEffects(nullptr);
    InstallGameHooks();
    EXPECT_EQ(&GamePhysicsEffects(), PhysicsServices::GetEffects());
    PhysicsServices::SetEffects(nullptr);
}

TEST(PhysicsEffects, AWorldsEffectLandsInItsLayerScaledToTheWorld) {
    BitmapTestEnv core;
    ASSERT_TRUE(core.WriteImage("fxs/chip.png", 4, 4, Rgba{255, 255, 255, 255}));
    ASSERT_TRUE(core.tree.WriteRes("fxs/physics-chips.lua",
                                   "PartFXParm ('num_parts', 2) PartFXParm ('pos_offset', 20, 0)"
                                   "PartFXParm ('bitmap', 'fxs/chip.png')"
                                   "PartFXParm ('age_to_die', 1, 1)"));
    PhysicsServices::SetEffects(&GamePhysicsEffects());
    PartFX *chips = PhysicsServices::GetFX("fxs/physics-chips.lua");
    ASSERT_NE(nullptr, chips);
    EXPECT_EQ(chips, g_PartFXManager.GetFX("fxs/physics-chips.lua"));
    EXPECT_EQ(2, chips->num_parts);

    std::unique_ptr<PhysicsParticleLayer> layer(PhysicsServices::CreateParticleLayer());
    ASSERT_NE(nullptr, layer);
    layer->Init(8);
    EXPECT_EQ(8, layer->GetPool()->Capacity());
    // Sizes are given in pixels; the world draws 50 pixels to the unit.
    layer->SetScale(0.02f);
    PhysicsServices::SpawnFX(layer->GetPool(), chips, Vector2(3.0f, 4.0f), 0.0f, 0.0f, true);
    ParticlePool *pool = layer->GetPool();
    ASSERT_EQ(2, pool->NumActive());
    EXPECT_FLOAT_EQ(3.4f, pool->ActiveBegin()->position.x);

    KvRecorder recorder;
    layer->Update(0.5f);
    layer->Draw();
    EXPECT_EQ(2, recorder.Count("DrawBitmapRS", "fxs/chip.png"));
    layer->Update(0.6f);
    EXPECT_EQ(0, pool->NumActive());
    PhysicsServices::SetEffects(nullptr);
}

} // namespace
