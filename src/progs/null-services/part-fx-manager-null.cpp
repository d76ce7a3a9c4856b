// The particle-effect manager until it is built: no effect commands, and every effect name
// resolves to nothing, so no particles are drawn.
#include "null-service-notice.h"
#include "particles/part-fx-manager.h"

PartFXManager g_PartFXManager;

namespace {
NullServiceNotice notice(
    "PartFXManager: particle effects are not built in this program; none are shown.");
}

void PartFXManager::RegisterCommands() { notice.Say(); }

PartFX *PartFXManager::GetFX(const char *) {
    notice.Say();
    return nullptr;
}

void PartFXManager::ReloadAll() { notice.Say(); }

// Nothing to spawn: every effect name resolves to nothing, so no pool carries an effect.
void PartFXManager::SpawnFX(ParticlePool *, PartFX *, const Vector2 &, float, float, bool) {}
