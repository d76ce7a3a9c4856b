// Stands in for the screen manager: records every call with its arguments. Like the real one it
// answers the core's start-up event by taking the interface table, running the framework's first
// start-up and handing the windowed flag back. Its virtual screen is the reference size it is
// given (800 x 600 without one); the origin and the cover scale stay as a test sets them.
#include "framework-stubs.h"
#include "managers/manager.h"
#include "managers/program-hooks.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

ScreenManager g_ScreenManager;

namespace {

const int kDefaultWidth = 800;
const int kDefaultHeight = 600;

void ResetScreenManager() {
    g_ScreenManager.screen_width = kDefaultWidth;
    g_ScreenManager.screen_height = kDefaultHeight;
    g_ScreenManager.screen_origin = Vector2(0.0f, 0.0f);
    g_ScreenManager.center_screen = true;
    g_ScreenManager.cover_scale = 1.0f;
    g_ScreenManager.application_active = true;
}

FrameworkStubs::ResetHook reset(ResetScreenManager);

std::string ScreenName(Screen *screen) {
    return screen && screen->GetName() ? screen->GetName() : "";
}

} // namespace

ScreenManager::ScreenManager()
    : screen_width(kDefaultWidth), screen_height(kDefaultHeight), screen_origin(0.0f, 0.0f),
      center_screen(true), cover_scale(1.0f) {}

void ScreenManager::Init(int reference_width, int reference_height) {
    FrameworkStubs::Record("ScreenManager::Init",
                           {(double)reference_width, (double)reference_height});
    screen_width = reference_width >= 16 ? reference_width : kDefaultWidth;
    screen_height = reference_height >= 16 ? reference_height : kDefaultHeight;
}

void ScreenManager::Shutdown() { FrameworkStubs::Record("ScreenManager::Shutdown"); }

void ScreenManager::Update(float dt) { FrameworkStubs::Record("ScreenManager::Update", {dt}); }

void ScreenManager::Draw(float dt) { FrameworkStubs::Record("ScreenManager::Draw", {dt}); }

int ScreenManager::OnEvent(KvEvent *event) {
    bool key = event->type == KV_EVENT_KEY_DOWN || event->type == KV_EVENT_KEY_UP;
    FrameworkStubs::Record("ScreenManager::OnEvent",
                           {(double)event->type, key ? (double)event->key_code : 0.0});
    if (event->type == KV_EVENT_PRE_VIDEO_INIT) {
        kv = event->pre_video_init.kv;
        g_Manager.Initialize();
        event->pre_video_init.parms->windowed = ProgramRecord()->parms.windowed;
    }
    return 0;
}

bool ScreenManager::PreloadScreen(Screen *screen) {
    FrameworkStubs::Record("ScreenManager::PreloadScreen", {}, ScreenName(screen));
    return true;
}

void ScreenManager::PushScreen(Screen *screen, int at_depth) {
    FrameworkStubs::Record("ScreenManager::PushScreen", {(double)at_depth}, ScreenName(screen));
}

void ScreenManager::UpdateLocalizations() {
    FrameworkStubs::Record("ScreenManager::UpdateLocalizations");
}

void ScreenManager::SkipNextFrameTime() { FrameworkStubs::Record("ScreenManager::SkipNextFrameTime"); }
