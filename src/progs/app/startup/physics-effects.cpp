/*
 * Gives the physics world its particle effects: names and bursts go to the global effect manager,
 * while each layer owns a pool of its own.
 */
#include "startup/physics-effects.h"

#include "particles/part-fx-manager.h"
#include "particles/particle-pool.h"

namespace {

class PoolLayer : public PhysicsParticleLayer {
  public:
    void Init(int capacity) override { pool_.Init(capacity); }
    void SetScale(float scale) override { pool_.SetScale(scale); }
    void Update(float dt) override { pool_.Update(dt); }
    void Draw() override { pool_.Draw(); }
    // The pool is a member of the layer, so this pointer is good only as long as the layer lives.
    ParticlePool *GetPool() override { return &pool_; }

  private:
    ParticlePool pool_;
};

} // namespace

PartFX *EffectManagerPhysicsEffects::GetFX(const char *name) { return g_PartFXManager.GetFX(name); }

void EffectManagerPhysicsEffects::SpawnFX(ParticlePool *pool, PartFX *effect,
                                          const Vector2 &position, float angle, float delay,
                                          bool play_sound) {
    g_PartFXManager.SpawnFX(pool, effect, position, angle, delay, play_sound);
}

// Every call allocates a new layer and keeps no pointer to it, so deleting it falls to the caller.
PhysicsParticleLayer *EffectManagerPhysicsEffects::CreateParticleLayer() { return new PoolLayer(); }

EffectManagerPhysicsEffects &GamePhysicsEffects() {
    static EffectManagerPhysicsEffects effects;
    return effects;
}
