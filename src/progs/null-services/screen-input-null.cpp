// The screen manager's engine events until its input routing is built: the core's start-up
// event runs the framework's first start-up, the mouse reaches the pointer cursors (so buttons
// can be clicked), and every other event is left to the core (an exit request quits). Keyboard
// and gamepad navigation do nothing. Frame thread; the start-up event comes on the thread that
// pre-initialises the core.
#include "managers/manager.h"
#include "managers/program-hooks.h"
#include "null-service-notice.h"
#include "screens/screen-manager.h"

namespace {
NullServiceNotice notice("ScreenManager: keyboard and gamepad navigation are not built in this "
                         "program; only the mouse reaches the screens.");
}

int ScreenManager::OnEvent(KvEvent *event) {
    switch (event->type) {
    case KV_EVENT_PRE_VIDEO_INIT:
        kv = event->pre_video_init.kv;
        g_Manager.Initialize();
        event->pre_video_init.parms->windowed = ProgramRecord()->parms.windowed;
        return 0;
    case KV_EVENT_POINTER_MOVE:
    case KV_EVENT_BUTTON_DOWN:
    case KV_EVENT_BUTTON_UP:
        OnPointerEvent(event);
        return 1;
    case KV_EVENT_KEY_DOWN:
        notice.Say();
        return 0;
    default:
        return 0;
    }
}

void ScreenManager::UpdateControlInterfaces(float) {}
