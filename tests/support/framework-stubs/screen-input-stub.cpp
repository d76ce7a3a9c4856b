// Stands in for the screen manager's cursors, input routing, navigation and engine events:
// records every call. Like the real handler it answers the core's start-up event by taking the
// interface table, running the framework's first start-up and handing the windowed flag back.
// Its cursor 0 rests where a test puts it (FrameworkStubs::SetCursorPosition).
#include "components/ui-comp.h"
#include "framework-stubs.h"
#include "managers/manager.h"
#include "managers/program-hooks.h"
#include "screens/screen-manager.h"

namespace {

Vector2 cursor_position(0.0f, 0.0f);

void ResetCursor() { cursor_position = Vector2(0.0f, 0.0f); }

FrameworkStubs::ResetHook reset(ResetCursor);

} // namespace

namespace FrameworkStubs {

void SetCursorPosition(float x, float y) { cursor_position = Vector2(x, y); }

} // namespace FrameworkStubs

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

void ScreenManager::UpdateControlInterfaces(float dt) {
    FrameworkStubs::Record("ScreenManager::UpdateControlInterfaces", {dt});
}

void ScreenManager::ReleaseCompFromCursors(UIComp *comp) {
    FrameworkStubs::Record("ScreenManager::ReleaseCompFromCursors", {},
                           comp && comp->name ? comp->name : "");
}

Vector2 ScreenManager::GetCursorPosition() const { return cursor_position; }

// The input components' click, focus and cursor-button queries.
void ScreenManager::ClickComponent(UIComp *comp, UICompSet *set) {
    FrameworkStubs::Record("ScreenManager::ClickComponent", {},
                           std::string(comp && comp->name ? comp->name : "") + " in " +
                               (set ? set->GetUISetName() : "(none)"));
}

UICompSet *ScreenManager::GetTopScreenUISet() const {
    FrameworkStubs::Record("ScreenManager::GetTopScreenUISet", {});
    return nullptr;
}

bool ScreenManager::IsCompFocused(const UIComp *comp) const {
    FrameworkStubs::Record("ScreenManager::IsCompFocused", {},
                           comp && comp->name ? comp->name : "");
    return false;
}

bool ScreenManager::IsCursorButtonHeld(const ScreenCursor *cursor) const {
    (void)cursor;
    FrameworkStubs::Record("ScreenManager::IsCursorButtonHeld", {});
    return false;
}

bool ScreenManager::IsCursorLockedTo(const UIComp *comp) const {
    FrameworkStubs::Record("ScreenManager::IsCursorLockedTo", {},
                           comp && comp->name ? comp->name : "");
    return false;
}
