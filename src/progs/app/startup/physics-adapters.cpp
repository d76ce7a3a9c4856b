/*
 * Connects the physics side's abstract services to the managers that do the work. Each adapter
 * keeps no state and forwards a call as it arrives, so every answer is the manager's present one.
 * InstallPhysicsServices hands over the addresses of the objects made here, and from then on the
 * physics code reaches sound, screen, keys and achievements without including their headers.
 */
#include "startup/physics-adapters.h"

#include "game/achievement-gate.h"
#include "game/character-head.h"
#include "korva-interface.h"
#include "korva-string.h"
#include "managers/audio-manager.h"
#include "managers/program-record.h"
#include "physics/physics-services.h"
#include "screens/achievement-manager.h"
#include "screens/ai-player-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

namespace {

class AudioAdapter : public PhysicsAudio {
  public:
    int PlaySound(KvSound *sound, float volume, float pan, float pitch) override {
        return g_AudioManager.PlaySound(sound, volume, pan, pitch);
    }
};

class ScreenAdapter : public PhysicsScreen {
  public:
    bool IsIntervalElapsed(float seconds) override {
        return g_ScreenManager.IsIntervalElapsed(seconds);
    }
    // The size is asked for anew at each call and never kept here, so a changed screen size shows
    // at the next call.
    float GetScreenWidth() override { return (float)GetScreenSize().width; }
    float GetScreenHeight() override { return (float)GetScreenSize().height; }
    Vector2 GetScreenOrigin() override { return GetScreenSize().origin; }
    bool IsScreenResizing() override { return g_ScreenManager.IsResizeModeActive(); }
    int32_t GetDrawCount() override { return g_ScreenManager.GetDrawCount(); }
    float GetBlinkPhase() override { return g_ScreenManager.GetBlinkPhase(); }
    // A name that no screen has gives -1 without reaching the screen manager.
    int GetStackIndex(const char *screen_name) override {
        Screen *screen = Screen::FindScreen(screen_name);
        return screen != nullptr ? g_ScreenManager.GetStackIndex(screen) : -1;
    }
    KvFont *GetDefaultFont() override { return g_ScreenManager.GetDefaultFont(); }
    void ClickComponent(const char *screen_name, const char *component_name,
                        int button_code) override {
        Screen *screen = Screen::FindScreen(screen_name);
        // A missing screen leaves comp null as well, so the one test below covers both cases, and
        // past it screen cannot be null.
        UIComp *comp = screen != nullptr ? screen->GetComp(component_name) : nullptr;
        if (comp == nullptr) {
            kv->Log(KV_LOG_WARNING,
                    "PhysicsScreen::ClickComponent no component '%s' in screen '%s'",
                    component_name, screen_name);
            return;
        }
        // The screen's handler runs inside this call, with no press or release before it.
        screen->OnCompClicked(comp, button_code);
    }
};

class DeveloperAdapter : public PhysicsDeveloper {
  public:
    // The leading :: picks the global function; without it the method would call itself without
    // end.
    bool IsDeveloperMode() override { return ::IsDeveloperMode(); }
    bool IsKeyDown(int key_code) override {
        // Before the engine interface exists every key reads as up.
        return kv != nullptr && kv->GetKeyState(key_code) != 0;
    }
};

class AutoPlayerAdapter : public PhysicsAutoPlayer {
  public:
    bool IsActive() override { return g_AIPlayerManager.IsActive(); }
};

class AchievementsAdapter : public PhysicsAchievements {
  public:
    void UnlockThroughGate(const char *achievement_id) override {
        g_AchievementGate.Unlock(achievement_id);
    }
    void Unlock(const char *achievement_id) override {
        g_AchievementManager.UnlockAchievement(achievement_id);
    }
};

// Static objects, because PhysicsServices is given their addresses: they have to outlive every
// call made through it.
AudioAdapter audio_adapter;
ScreenAdapter screen_adapter;
DeveloperAdapter developer_adapter;
AutoPlayerAdapter auto_player_adapter;
AchievementsAdapter achievements_adapter;

} // namespace

void InstallPhysicsServices() {
    PhysicsServices::SetAudio(&audio_adapter);
    PhysicsServices::SetScreen(&screen_adapter);
    PhysicsServices::SetDeveloper(&developer_adapter);
    PhysicsServices::SetAutoPlayer(&auto_player_adapter);
    PhysicsServices::SetAchievements(&achievements_adapter);
    PhysicsServices::SetPreviewHead(&HeadSmall);
}
