// A fixed number of particles in one block, moved every frame and drawn with each particle's own
// callback, so one pool mixes bitmap, text, streak and trail particles. Every owner of particles
// keeps its own pool. Nothing is allocated per frame (a default pool takes its block with its
// first particle): the particles live on an active and a free list, both circular and closed by
// a sentinel. Frame thread; a pool may also be (re)initialised on the screen-preloading thread
// before its screen is shown. Nothing is locked.
// A pool that a script's setting sizes (an emitter's) is kept on the script's account
// (KeepOnScriptAccount): its block counts as memory of the script's state that sized it, and so
// does what its particles carry (trails, texts), at most what that state may still hold.
#pragma once

#include <cstddef>

#include "particles/particle.h"
#include "script-keep.h"

class ParticlePool {
  public:
    static constexpr int DEFAULT_CAPACITY = 1536;
    // The most particles one pool holds, whoever asks: no burst fires more
    // (PartFX::MAX_NUM_PARTS).
    static constexpr int MAX_CAPACITY = 65536;
    // The most of a text one particle carries, its end included.
    static constexpr size_t MAX_TEXT_BYTES = 1024;

    // Room for DEFAULT_CAPACITY particles, allocated when the first one is asked for.
    ParticlePool();
    explicit ParticlePool(int capacity);
    ~ParticlePool();
    ParticlePool(const ParticlePool &) = delete;
    ParticlePool &operator=(const ParticlePool &) = delete;

    // From now on the pool is held on the account of the scripts that size it (script-keep.h):
    // before its first Init.
    void KeepOnScriptAccount() { kept_for_scripts_ = true; }
    // Drops every particle (no death callbacks) and makes room for that many in a new block (at
    // most MAX_CAPACITY: more is logged, naming the function and the numbers); also puts the
    // shared graphs and the gravity back. False, with the pool as it was, when a pool kept on a
    // script's account may not grow so (the script's call ends with the refusal).
    bool Init(int capacity);
    bool SetCapacity(int capacity);
    // Drops every particle without calling its death callback.
    void Clear();
    // The scale of spawned effects, also applied to `position` when drawing.
    void SetScale(float particleScale) { particle_scale_ = particleScale; }
    float GetScale() const { return particle_scale_; }

    void Update(float dt);
    void Draw();

    // The first free particle, now the newest active one. When none is free, the pool's dummy,
    // which is on no list: what the caller writes into it is never updated or drawn.
    Particle *AllocateParticle();
    void FreeParticle(Particle *particle);

    // A white bitmap particle that fades out over its life, at rest and weightless, with every
    // field set; the caller changes what it needs.
    Particle *SpawnBitmapParticle(const Vector2 &position, KvBitmap *bitmap, float ageToDie);
    Particle *SpawnTextParticle(const Vector2 &position, KvFont *font, float ageToDie,
                                const char *format, ...) KV_INTERFACE_PRINTF(5, 6);
    Particle *SpawnTrailParticle(const Vector2 &position, KvBitmap *trailBitmap, float ageToDie,
                                 float thickness);
    // Scales a particle spawned by hand as the pool scales its effects.
    void ApplyScale(Particle *particle) const;
    // What a particle of the pool carries beside its record, made through the pool so that the
    // pool counts it: a copy of a text (at most MAX_TEXT_BYTES of it) and a trail. Null when a
    // pool kept on a script's account may not hold it; the particle then goes without.
    char *CarryText(const char *text);
    ParticleTrail *CarryTrail(KvBitmap *trail_bitmap, const ParticleGraph *alpha,
                              const ParticleGraph *thickness);

    // How many more particles it takes before it is full.
    int Room() const { return capacity_ - num_active_; }
    int NumActive() const { return num_active_; }
    int Capacity() const { return capacity_; }
    // The pool's stand-in for a particle when it is full.
    bool IsDummy(const Particle *particle) const { return particle == &dummy_; }
    // The living particles, oldest first: from ActiveBegin along `next` up to ActiveEnd, the
    // list's sentinel, which is no particle.
    Particle *ActiveBegin() const { return active_.next; }
    const Particle *ActiveEnd() const { return &active_; }

    // Pulls every particle by its mass each second; (0, 9.81) until changed, and again after
    // Init.
    void SetGravity(const Vector2 &gravity) { gravity_ = gravity; }
    // Where and how the pool is drawn: the pool point drawn at the origin of the drawing frame
    // (in particle-scaled units), the frame's scale and the alpha of every particle.
    void SetPosition(const Vector2 &position) { position_ = position; }
    const Vector2 &GetPosition() const { return position_; }
    void SetDrawScale(float scale) { scale_ = scale; }
    void SetAlpha(float alpha) { alpha_ = alpha; }
    // Whether the effects particles carry may play their sounds when they fire (off while an
    // owner simulates ahead, possibly on a loading thread).
    void SetPlaySounds(bool play) { play_sounds_ = play; }

  private:
    friend struct ParticlePoolTestAccess;

    void ReleaseStorage();
    // A new block of capacity particles, all on the free list.
    void AllocateStorage();
    Particle *SpawnDefaults(const Vector2 &position, float ageToDie);
    void UpdateParticle(Particle *p, float dt);
    // Lets go of what the particle carries, counted.
    void ReleaseCarried(Particle *p);
    // The trail's next point, within the particle's most points and what the pool may hold.
    void LayTrail(Particle *p);

    int num_active_ = 0;
    int capacity_ = DEFAULT_CAPACITY;
    Vector2 gravity_ = Vector2(0.0f, 9.81f);
    Vector2 position_ = Vector2(0.0f, 0.0f);
    float scale_ = 1.0f;
    float alpha_ = 1.0f;
    float particle_scale_ = 1.0f;
    bool play_sounds_ = true;
    Particle *storage_ = nullptr; // capacity particles, owned (none yet in a new default pool)
    Particle active_;             // sentinel of the active list
    Particle free_;               // sentinel of the free list
    // Each pool has its own, so pools filled on different threads never write the same one.
    Particle dummy_;
    // The pool ran full and said so; it says so again once a particle was freed.
    bool reported_full_ = false;
    // Held on a script's account: the block and what the particles carry.
    bool kept_for_scripts_ = false;
    ScriptKeptHolding kept_;
};
