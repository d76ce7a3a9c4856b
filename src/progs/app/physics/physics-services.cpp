/*
 * Keeps one global pointer for each service that the physics code takes from its surroundings
 * (sound, effects, screen and others) and forwards calls through it. A setter installs a service;
 * from then on the forwarding functions pass their arguments to it unchanged. While a service is
 * not installed, they do nothing or answer with a neutral value, so physics code can run without a
 * screen or audio. The game and the preview head have no forwarding functions here and are reached
 * through their getters. The pointers are shared by the whole program and have no lock.
 */
#include "physics/physics-services.h"

// Plain pointers with constant initialisation, so a service installed from a static constructor
// is never overwritten by this file's own initialisation.
static PhysicsAudio *g_audio = nullptr;
static PhysicsEffects *g_effects = nullptr;
static PhysicsScreen *g_screen = nullptr;
static PhysicsDeveloper *g_developer = nullptr;
static PhysicsGame *g_game = nullptr;
static PhysicsAchievements *g_achievements = nullptr;
static PhysicsAutoPlayer *g_auto_player = nullptr;
static PhysicsHead *g_preview_head = nullptr;

// The screen the game's layouts are drawn for, standing in until a screen manager is installed.
static const float kDefaultScreenWidth = 1024.0f;
static const float kDefaultScreenHeight = 768.0f;

// The setters store only the pointer: nothing is copied, and the service installed before is not
// freed. A service must therefore outlive its installation, or be taken out with null before it is
// destroyed.
void PhysicsServices::SetAudio(PhysicsAudio *audio) { g_audio = audio; }
void PhysicsServices::SetEffects(PhysicsEffects *effects) { g_effects = effects; }
void PhysicsServices::SetScreen(PhysicsScreen *screen) { g_screen = screen; }
void PhysicsServices::SetDeveloper(PhysicsDeveloper *developer) { g_developer = developer; }
void PhysicsServices::SetGame(PhysicsGame *game) { g_game = game; }
void PhysicsServices::SetAchievements(PhysicsAchievements *achievements) {
    g_achievements = achievements;
}
void PhysicsServices::SetAutoPlayer(PhysicsAutoPlayer *auto_player) { g_auto_player = auto_player; }
void PhysicsServices::SetPreviewHead(PhysicsHead *head) { g_preview_head = head; }
// The getters return the bare pointer, null while nothing is installed, so a caller that goes
// through it needs its own check.
PhysicsAudio *PhysicsServices::GetAudio() { return g_audio; }
PhysicsEffects *PhysicsServices::GetEffects() { return g_effects; }
PhysicsScreen *PhysicsServices::GetScreen() { return g_screen; }
PhysicsDeveloper *PhysicsServices::GetDeveloper() { return g_developer; }
PhysicsGame *PhysicsServices::GetGame() { return g_game; }
PhysicsAchievements *PhysicsServices::GetAchievements() { return g_achievements; }
PhysicsAutoPlayer *PhysicsServices::GetAutoPlayer() { return g_auto_player; }
PhysicsHead *PhysicsServices::GetPreviewHead() { return g_preview_head; }

// 0 stands for "nothing was played" when the audio service or the sound is missing.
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

// A null effect is ignored, so the result of GetFX can be handed on without a check even when no
// effects service is installed.
void PhysicsServices::SpawnFX(ParticlePool *pool, PartFX *effect, const Vector2 &position,
                              float angle, float delay, bool play_sound) {
    if (g_effects == nullptr || pool == nullptr || effect == nullptr)
        return;
    g_effects->SpawnFX(pool, effect, position, angle, delay, play_sound);
}

// Null without an effects service, so the caller must be ready to go without a layer.
PhysicsParticleLayer *PhysicsServices::CreateParticleLayer() {
    return g_effects != nullptr ? g_effects->CreateParticleLayer() : nullptr;
}

// Without a screen no interval ever elapses, so work that waits for one does not run.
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

int32_t PhysicsServices::GetDrawCount() {
    return g_screen != nullptr ? g_screen->GetDrawCount() : 0;
}

float PhysicsServices::GetBlinkPhase() {
    return g_screen != nullptr ? g_screen->GetBlinkPhase() : 0.0f;
}

bool PhysicsServices::IsScreenInStack(const char *screen_name) {
    return GetStackIndex(screen_name) >= 0;
}

// -1 means not found, no screen or a null name. Index 0 is a valid place, which is why
// IsScreenInStack tests for >= 0: an index of 0 gives true, -1 gives false.
int PhysicsServices::GetStackIndex(const char *screen_name) {
    return g_screen != nullptr && screen_name != nullptr ? g_screen->GetStackIndex(screen_name) : -1;
}

KvFont *PhysicsServices::GetDefaultFont() {
    return g_screen != nullptr ? g_screen->GetDefaultFont() : nullptr;
}

void PhysicsServices::ClickComponent(const char *screen_name, const char *component_name,
                                     int button_code) {
    if (g_screen != nullptr && screen_name != nullptr && component_name != nullptr)
        g_screen->ClickComponent(screen_name, component_name, button_code);
}

bool PhysicsServices::IsDeveloperMode() {
    return g_developer != nullptr && g_developer->IsDeveloperMode();
}

bool PhysicsServices::IsKeyDown(int key_code) {
    return g_developer != nullptr && g_developer->IsKeyDown(key_code);
}

void PhysicsServices::UnlockAchievementThroughGate(const char *achievement_id) {
    if (g_achievements != nullptr && achievement_id != nullptr)
        g_achievements->UnlockThroughGate(achievement_id);
}

void PhysicsServices::UnlockAchievement(const char *achievement_id) {
    if (g_achievements != nullptr && achievement_id != nullptr)
        g_achievements->Unlock(achievement_id);
}

bool PhysicsServices::IsAutoPlayerActive() {
    return g_auto_player != nullptr && g_auto_player->IsActive();
}
