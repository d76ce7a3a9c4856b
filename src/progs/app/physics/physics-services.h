// The game services the physics side calls without linking them: the audio manager, which plays
// every sound at the player's volume, and the particle-effect manager, which resolves effect names
// and spawns effects. The game installs its implementations before the first world is made;
// until then sounds stay silent, effect names resolve to nothing and spawns are dropped.
// Frame thread only, like the physics world.
#pragma once

#include <cstdint>

struct KvSound;
class PartFX;
class ParticlePool;
class Vector2;

class PhysicsAudio {
  public:
    virtual ~PhysicsAudio() {}
    // The engine's channel handle, 0 when nothing played.
    virtual int PlaySound(KvSound *sound, float volume, float pan, float pitch) = 0;
};

class PhysicsEffects {
  public:
    virtual ~PhysicsEffects() {}
    // The cached definition of that name (loaded on the first request); null for a null name.
    virtual PartFX *GetFX(const char *name) = 0;
    // Spawns the effect into the pool at a position in the pool's units; nothing for a null
    // effect or pool.
    virtual void SpawnFX(ParticlePool *pool, PartFX *effect, const Vector2 &position, float angle,
                         float delay, bool play_sound) = 0;
};

class PhysicsServices {
  public:
    // Null uninstalls. The objects are not owned and must outlive their use.
    static void SetAudio(PhysicsAudio *audio);
    static void SetEffects(PhysicsEffects *effects);
    static PhysicsAudio *GetAudio();
    static PhysicsEffects *GetEffects();

    // Forwarders that answer 0 / null / nothing while no service is installed.
    static int PlaySound(KvSound *sound, float volume, float pan, float pitch);
    static PartFX *GetFX(const char *name);
    static void SpawnFX(ParticlePool *pool, PartFX *effect, const Vector2 &position, float angle,
                        float delay, bool play_sound);
};
