#include "game/screen-level-end.h"

#include "game/map-progress.h"
#include "korva-interface.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"

ScreenLevelCompleted g_ScreenLevelCompleted;
ScreenLevelFailed g_ScreenLevelFailed;

ScreenLevelEnd::ScreenLevelEnd(const char *screen_name, const char *ui_file,
                               const char *video_request)
    : ui_file_(ui_file), video_request_(video_request) {
    SetName(screen_name);
}

bool ScreenLevelEnd::Load() { return LoadUI(ui_file_); }

void ScreenLevelEnd::Draw(float) { DrawComps(); }

void ScreenLevelEnd::OnEnter() {
    // An optional platform service: nobody answering changes nothing.
    kv->CallExtension("VideoRecorder", "Stop");
    kv->CallExtension("VideoRecorder", video_request_);
}

bool ScreenLevelEnd::OnCompClicked(UIComp *, int) { return true; }

bool ScreenLevelEnd::OnInputEvent(KvEvent *) { return true; }

void ScreenLevelCompleted::OnEnter() {
    ScreenLevelEnd::OnEnter();
    RecordWin();
}

void ScreenLevelCompleted::RecordWin() {
    Profile *profile = g_ActiveProfile;
    if (profile == nullptr)
        return;
    const char *level = GetCurrentLevelValue("level");
    const char *set = GetCurrentLevelValue("set");
    if (KV_StrEqual(set, kMapLevelSet)) {
        if (MapProgress *progress = GetMapProgress())
            progress->SetLevelWon(level);
    } else if (level != nullptr && set != nullptr && set[0] != 0) {
        // The set's screens read whether a level was won from here.
        profile->SetValue(set, level, "completed", "1");
    }
    // With the game's statistics of the win: nothing of it waits for the player to go on.
    g_ProfileManager.SaveProfiles();
}
