// Stands in for the screen manager's engine events and control interfaces: records every call
// (a pointer event with its button and positions).
// Like the real handler it answers the core's start-up event by taking the interface table,
// running the framework's first start-up and handing the windowed flag back.
#include "framework-stubs.h"
#include "managers/manager.h"
#include "managers/program-hooks.h"
#include "screens/screen-manager.h"

int ScreenManager::OnEvent(KvEvent *event) {
    bool key = event->type == KV_EVENT_KEY_DOWN || event->type == KV_EVENT_KEY_UP;
    bool pointer = event->type == KV_EVENT_POINTER_MOVE || event->type == KV_EVENT_BUTTON_UP ||
                   event->type == KV_EVENT_BUTTON_DOWN;
    if (pointer) // type, button, x, y, previous x, previous y
        FrameworkStubs::Record("ScreenManager::OnEvent",
                               {(double)event->type, (double)event->pointer.button,
                                (double)event->pointer.x, (double)event->pointer.y,
                                (double)event->pointer.prev_x, (double)event->pointer.prev_y});
    else
        FrameworkStubs::Record("ScreenManager::OnEvent",
                               {(double)event->type, key ? (double)event->key_code : 0.0});
    if (event->type == KV_EVENT_PRE_VIDEO_INIT) {
        kv = event->pre_video_init.kv;
        g_Manager.Initialize();
        event->pre_video_init.parms->windowed = ProgramRecord()->parms.windowed;
    }
    return 0;
}

void ScreenManager::UpdateControlInterfaces(float dt) {
    FrameworkStubs::Record("ScreenManager::UpdateControlInterfaces", {dt});
}
