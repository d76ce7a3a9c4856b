// Particle effects placed among the components: the emitter owns a particle pool drawn in its
// place (scaled with it, faded with its opacity), fires its effect at a fixed interval from its
// own position, and lets scripts spawn further bursts at screen points. The pool grows to what
// the effect needs. The pool is kept on the account of the scripts that size it (script-keep.h):
// a setting that would grow it past what the calling script's state may hold keeps the pool, and
// the setting, as they were. Frame thread; a UI file that sets "emitter.initial_simulation_time"
// runs the first updates on the thread that loads the file, without sounds.
#pragma once

#include "components/ui-comp.h"
#include "particles/particle-pool.h"

struct PartFX;

class UICompEmitter : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_EMITTER;
    static constexpr const char *CLASS_NAME = "UICompEmitter";
    static constexpr int INITIAL_POOL_SIZE = 128;
    // What a script spawn grows the pool to.
    static constexpr int SCRIPT_POOL_SIZE = 2048;
    // The most particles an emitter's pool is given, however many are asked for.
    static constexpr int MAX_POOL_SIZE = ParticlePool::MAX_CAPACITY;
    // Seconds of one step of the initial simulation, and the most steps it takes.
    static constexpr float SIMULATION_STEP = 0.05f;
    static constexpr int MAX_SIMULATION_STEPS = 6000;

    UICompEmitter();

    // Grows the pool to the effect's estimate, then switches the bitmaps while the screen's
    // resources are loaded. Null fires nothing. False, with the effect and the pool as they were,
    // when the pool may not grow so.
    virtual bool SetEffect(PartFX *effect);
    // Grows the pool (dropping the particles alive) when it holds fewer than the effect needs at
    // the current interval; it never shrinks here. False when it may not grow so.
    virtual bool RescaleParticlePool();
    PartFX *GetEffect() const { return fx_; }

    // A burst or a single particle at a screen point (scripts, screens). The pool first grows to
    // SCRIPT_POOL_SIZE; when it may not, nothing is spawned (the particle is null). An emitter
    // without size (dynamic scale 0) spawns no burst, and places a single particle at its origin.
    void SpawnFX(PartFX *effect, const Vector2 &point, float angle, float delay, bool play_sound);
    Particle *SpawnBitmapParticle(KvBitmap *bitmap, const Vector2 &point, float age_to_die);
    void ResetParticles();
    // Drops every particle and makes room for that many (at most MAX_POOL_SIZE, with a warning
    // naming the emitter). False, with the pool as it was, when it may not grow so.
    bool SetParticlePoolSize(int count);
    // Runs the emitter that many seconds ahead at once, without sounds, in steps of
    // SIMULATION_STEP (at most MAX_SIMULATION_STEPS, with a warning).
    void Simulate(float seconds);

    void Update(float dt) override;
    void Draw() override;
    void ManageResources(int action) override;
    // The interval follows the cursor: 0 s at the left edge of the display, 2 s at the right.
    void OnEditDrag(float dt) override;

  private:
    friend struct UICompEmitterProps;
    friend struct UICompEmitterTestAccess;

    PartFX *fx_; // owned by the effect manager
    ParticlePool pool_;
    bool emitting_; // keeps the timer running while `active` is off
    float time_interval_;
    float timer_;
    float initial_simulation_time_;

    // At most MAX_POOL_SIZE, with a warning naming the emitter when it asked for more.
    int CapPoolSize(int count) const;
    // Grows the pool to at least `count` particles, capped; false when it may not.
    bool GrowPool(int count);
    // The pool the effect needs when fired at that interval, grown to; false when it may not.
    bool RescaleParticlePool(PartFX *effect, float interval);
    // The screen point in pool units; false for an emitter without size.
    bool ToPool(const Vector2 &point, Vector2 *at) const;

    bool simulating_; // no sounds while set
};
