#include "physics/physics-services.h"

// Plain pointers with constant initialisation, so a service installed from a static constructor
// is never overwritten by this file's own initialisation.
static PhysicsAudio *g_audio = nullptr;
static PhysicsEffects *g_effects = nullptr;
static PhysicsScreen *g_screen = nullptr;
static PhysicsDeveloper *g_developer = nullptr;

// The screen the game's layouts are drawn for, standing in until a screen manager is installed.
static const float kDefaultScreenWidth = 1024.0f;
static const float kDefaultScreenHeight = 768.0f;

void PhysicsServices::SetAudio(PhysicsAudio *audio) { g_audio = audio; }
void PhysicsServices::SetEffects(PhysicsEffects *effects) { g_effects = effects; }
void PhysicsServices::SetScreen(PhysicsScreen *screen) { g_screen = screen; }
void PhysicsServices::SetDeveloper(PhysicsDeveloper *developer) { g_developer = developer; }
PhysicsAudio *PhysicsServices::GetAudio() { return g_audio; }
PhysicsEffects *PhysicsServices::GetEffects() { return g_effects; }
PhysicsScreen *PhysicsServices::GetScreen() { return g_screen; }
PhysicsDeveloper *PhysicsServices::GetDeveloper() { return g_developer; }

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

PhysicsParticleLayer *PhysicsServices::CreateParticleLayer() {
    return g_effects != nullptr ? g_effects->CreateParticleLayer() : nullptr;
}

bool PhysicsServices::IsIntervalElapsed(float seconds) {
    return g_screen != nullptr && g_screen->IsIntervalElapsed(seconds);
}

float PhysicsServices::GetScreenWidth() {
    return g_screen != nullptr ? g_screen->GetScreenWidth() : kDefaultScreenWidth;
}

float PhysicsServices::GetScreenHeight() {
    return g_screen != nullptr ? g_screen->GetScreenHeight() : kDefaultScreenHeight;
}

Vector2 PhysicsServices::GetScreenOrigin() {
    return g_screen != nullptr ? g_screen->GetScreenOrigin() : Vector2(0.0f, 0.0f);
}

bool PhysicsServices::IsScreenResizing() {
    return g_screen != nullptr && g_screen->IsScreenResizing();
}

bool PhysicsServices::IsDeveloperMode() {
    return g_developer != nullptr && g_developer->IsDeveloperMode();
}

bool PhysicsServices::IsKeyDown(int key_code) {
    return g_developer != nullptr && g_developer->IsKeyDown(key_code);
}
