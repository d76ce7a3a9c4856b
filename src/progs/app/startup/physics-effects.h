// The particle effects as the physics world reaches them: effect names resolved by the effect
// manager, bursts spawned through it, and particle layers that are plain particle pools. The game
// installs it (InstallGameHooks) before the first world is made. Frame thread, like the physics.
#pragma once

#include "physics/physics-services.h"

class EffectManagerPhysicsEffects : public PhysicsEffects {
  public:
    PartFX *GetFX(const char *name) override;
    void SpawnFX(ParticlePool *pool, PartFX *effect, const Vector2 &position, float angle,
                 float delay, bool play_sound) override;
    PhysicsParticleLayer *CreateParticleLayer() override;
};

// The one the game installs; it lives for the whole run.
EffectManagerPhysicsEffects &GamePhysicsEffects();
