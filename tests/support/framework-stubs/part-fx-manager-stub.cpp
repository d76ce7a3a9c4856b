// Stands in for the particle-effect manager: records its calls.
#include "framework-stubs.h"
#include "particles/part-fx-manager.h"

PartFXManager g_PartFXManager;

void PartFXManager::RegisterCommands() { FrameworkStubs::Record("PartFXManager::RegisterCommands"); }

void PartFXManager::ReloadAll() { FrameworkStubs::Record("PartFXManager::ReloadAll"); }

PartFX *PartFXManager::GetFX(const char *name) {
    FrameworkStubs::Record("PartFXManager::GetFX", {}, name ? name : "");
    return nullptr;
}

// Numbers: x, y, angle, delay, sounds allowed (1 or 0).
void PartFXManager::SpawnFX(ParticlePool *, PartFX *, const Vector2 &position, float angle,
                            float delay, bool playSound) {
    FrameworkStubs::Record("PartFXManager::SpawnFX",
                           {position.x, position.y, angle, delay, playSound ? 1.0 : 0.0});
}
