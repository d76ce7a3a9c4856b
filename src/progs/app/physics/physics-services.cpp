#include "physics/physics-services.h"

// Plain pointers with constant initialisation, so a service installed from a static constructor
// is never overwritten by this file's own initialisation.
static PhysicsAudio *g_audio = nullptr;
static PhysicsEffects *g_effects = nullptr;

void PhysicsServices::SetAudio(PhysicsAudio *audio) { g_audio = audio; }
void PhysicsServices::SetEffects(PhysicsEffects *effects) { g_effects = effects; }
PhysicsAudio *PhysicsServices::GetAudio() { return g_audio; }
PhysicsEffects *PhysicsServices::GetEffects() { return g_effects; }

int PhysicsServices::PlaySound(KvSound *sound, float volume, float pan, float pitch) {
    if (g_audio == nullptr || sound == nullptr)
        return 0;
    return g_audio->PlaySound(sound, volume, pan, pitch);
}

PartFX *PhysicsServices::GetFX(const char *name) {
    if (g_effects == nullptr || name == nullptr)
        return nullptr;
    return g_effects->GetFX(name);
}

void PhysicsServices::SpawnFX(ParticlePool *pool, PartFX *effect, const Vector2 &position,
                              float angle, float delay, bool play_sound) {
    if (g_effects == nullptr || pool == nullptr || effect == nullptr)
        return;
    g_effects->SpawnFX(pool, effect, position, angle, delay, play_sound);
}
