#include "game/screen-level-end.h"

#include "korva-interface.h"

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
