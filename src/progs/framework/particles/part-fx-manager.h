// The particle-effect definitions, written in Lua and run in the effect manager's own Lua state.
// One global object, g_PartFXManager; frame thread.
#pragma once

#include "korva-math.h"

class PartFX;
class ParticlePool;

class PartFXManager {
  public:
    // The effect-definition commands of the effect manager's Lua state.
    void RegisterCommands();
    // The cached definition of the effect, loaded from its file with its bitmaps the first time
    // it is asked for; null for a null name.
    PartFX *GetFX(const char *name);
    // Reloads every cached definition from its file.
    void ReloadAll();
    // One burst of the effect and of every definition chained to it into the pool, at a point
    // in pool units, turned by the angle (radians) and born after the delay (seconds); the
    // definitions' sounds play when allowed. Nothing for a null pool or effect.
    void SpawnFX(ParticlePool *pool, PartFX *fx, const Vector2 &position, float angle, float delay,
                 bool playSound);
};

extern PartFXManager g_PartFXManager;
