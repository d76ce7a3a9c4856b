// The services the physics side calls without linking them: the audio manager, which plays every
// sound at the player's volume; the particle-effect manager, which resolves effect names, spawns
// effects and owns the particle pools; the screen manager, which keeps the virtual screen and its
// clock; and the program's developer mode with the keys held. The game installs its
// implementations before the first world is made; until then sounds stay silent, effect names
// resolve to nothing, spawns are dropped, no particle layer exists, the screen is 1024 x 768 at
// the origin with a clock that never ticks, and developer mode is off.
// Frame thread only, like the physics world.
#pragma once

#include <cstdint>

#include "korva-math.h"

struct KvSound;
class PartFX;
class ParticlePool;

class PhysicsAudio {
  public:
    virtual ~PhysicsAudio() {}
    // The engine's channel handle, 0 when nothing played.
    virtual int PlaySound(KvSound *sound, float volume, float pan, float pitch) = 0;
};

// One particle pool of the effect manager as a physics world drives it; whoever created it owns
// it.
class PhysicsParticleLayer {
  public:
    virtual ~PhysicsParticleLayer() {}
    // Drops every particle and makes room for that many.
    virtual void Init(int capacity) = 0;
    // The draw scale: particle sizes are given in pixels, the world draws in world units.
    virtual void SetScale(float scale) = 0;
    virtual void Update(float dt) = 0;
    virtual void Draw() = 0;
    // The pool that effects spawn into.
    virtual ParticlePool *GetPool() = 0;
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
    // A new, empty particle layer owned by the caller.
    virtual PhysicsParticleLayer *CreateParticleLayer() = 0;
};

// The screen manager as a physics world sees it.
class PhysicsScreen {
  public:
    virtual ~PhysicsScreen() {}
    // True in the update in which the screen manager's clock crossed a multiple of the interval.
    virtual bool IsIntervalElapsed(float seconds) = 0;
    // The virtual screen in pixels.
    virtual float GetScreenWidth() = 0;
    virtual float GetScreenHeight() = 0;
    // Where the virtual screen sits inside the display, in pixels.
    virtual Vector2 GetScreenOrigin() = 0;
    // The developer's resizing mode, in which the virtual screen may change every frame.
    virtual bool IsScreenResizing() = 0;
};

class PhysicsDeveloper {
  public:
    virtual ~PhysicsDeveloper() {}
    virtual bool IsDeveloperMode() = 0;
    // Whether the key of that engine key code is held.
    virtual bool IsKeyDown(int key_code) = 0;
};

class PhysicsServices {
  public:
    // Null uninstalls. The objects are not owned and must outlive their use.
    static void SetAudio(PhysicsAudio *audio);
    static void SetEffects(PhysicsEffects *effects);
    static void SetScreen(PhysicsScreen *screen);
    static void SetDeveloper(PhysicsDeveloper *developer);
    static PhysicsAudio *GetAudio();
    static PhysicsEffects *GetEffects();
    static PhysicsScreen *GetScreen();
    static PhysicsDeveloper *GetDeveloper();

    // Forwarders that answer the defaults above while no service is installed.
    static int PlaySound(KvSound *sound, float volume, float pan, float pitch);
    static PartFX *GetFX(const char *name);
    static void SpawnFX(ParticlePool *pool, PartFX *effect, const Vector2 &position, float angle,
                        float delay, bool play_sound);
    static PhysicsParticleLayer *CreateParticleLayer();
    static bool IsIntervalElapsed(float seconds);
    static float GetScreenWidth();
    static float GetScreenHeight();
    static Vector2 GetScreenOrigin();
    static bool IsScreenResizing();
    static bool IsDeveloperMode();
    static bool IsKeyDown(int key_code);
};
