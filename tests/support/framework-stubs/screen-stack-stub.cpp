// Stands in for the screen manager's stack, update and drawing: records every call with its
// arguments. Its stack is the names of the screens pushed since the last reset (nothing is ever
// popped); the interval test reads the update clock as a test sets it.
#include <set>
#include <string>

#include "framework-stubs.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

namespace {

std::string ScreenName(Screen *screen) {
    return screen && screen->GetName() ? screen->GetName() : "";
}

std::set<std::string> stacked_names;

void ResetScreenStack() {
    stacked_names.clear();
    g_ScreenManager.application_active = true;
    g_ScreenManager.ms_clock = 0;
    g_ScreenManager.previous_ms_clock = 0;
    g_ScreenManager.edit_mode = false;
}

FrameworkStubs::ResetHook reset(ResetScreenStack);

} // namespace

void ScreenManager::Shutdown() { FrameworkStubs::Record("ScreenManager::Shutdown"); }

void ScreenManager::Update(float dt) { FrameworkStubs::Record("ScreenManager::Update", {dt}); }

void ScreenManager::Draw(float dt) { FrameworkStubs::Record("ScreenManager::Draw", {dt}); }

bool ScreenManager::PreloadScreen(Screen *screen) {
    FrameworkStubs::Record("ScreenManager::PreloadScreen", {}, ScreenName(screen));
    return true;
}

void ScreenManager::PushScreen(Screen *screen, int at_depth) {
    FrameworkStubs::Record("ScreenManager::PushScreen", {(double)at_depth}, ScreenName(screen));
    stacked_names.insert(ScreenName(screen));
}

bool ScreenManager::IsScreenInStack(const char *name) {
    return name && stacked_names.count(name) > 0;
}

void ScreenManager::UpdateLocalizations() {
    FrameworkStubs::Record("ScreenManager::UpdateLocalizations");
}

void ScreenManager::SkipNextFrameTime() {
    FrameworkStubs::Record("ScreenManager::SkipNextFrameTime");
    skip_next_frame_time = true;
}

bool ScreenManager::IsIntervalElapsed(float seconds) {
    FrameworkStubs::Record("ScreenManager::IsIntervalElapsed", {seconds});
    int ms = (int)(seconds * 1000.0f);
    if (ms < 1)
        return false;
    return previous_ms_clock / ms != ms_clock / ms;
}

// Screen messages: recorded as "receiver:message=value".
bool ScreenManager::SendScreenMessage(Screen *sender, Screen *receiver, const char *message,
                                      const char *value) {
    (void)sender;
    if (!receiver)
        return false;
    FrameworkStubs::Record("ScreenManager::SendScreenMessage", {},
                           ScreenName(receiver) + ":" + (message ? message : "") + "=" +
                               (value ? value : ""));
    return true;
}
