// The screen manager's stack: pushing at a depth, the enter and leave procedures, popping with and
// without a fade, the queries, re-localisation, shutdown and screen messages. Frame thread.
#include <climits>

#include "components/ui-comp.h"
#include "lua/lua-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/ui-set.h"

namespace {

const char *UIFileName(const UISet *set) { return set && set->GetName() ? set->GetName() : ""; }

} // namespace

void ScreenManager::PushScreenByName(const char *name, int at_depth) {
    Screen *screen = Screen::GetScreen(name);
    if (screen)
        PushScreen(screen, at_depth);
}

void ScreenManager::PushScreen(Screen *screen, int at_depth) {
    int count = stack_.Count();
    if (at_depth < 0 || at_depth > count) {
        kv->Popup(KV_LOG_WARNING, "ScreenManager::PushScreen at_depth (%d) out of range (0..%d)",
                  at_depth, count);
        return;
    }
    if (!screen)
        return;
    if (!screen->IsPreloaded()) {
        kv->Popup(KV_LOG_WARNING,
                  "ScreenManager::PushScreen Trying to push screen '%s' which has not been "
                  "preloaded yet. Preloading screen.\n",
                  screen->GetName());
        // A screen that could not load would never fade in nor be removed when popped: the update
        // passes over screens that are not preloaded. It stays off the stack (Preload has said
        // why) and a later push tries again.
        if (!screen->Preload())
            return;
    }
    if (IsInStack(screen)) {
        kv->Popup(KV_LOG_WARNING,
                  "ScreenManager::PushScreen Screen '%s' already in stack (leaving=%s). Not doing "
                  "anything.\n",
                  screen->GetName(), screen->IsLeaving() ? "TRUE" : "FALSE");
        return;
    }
    int32_t start = kv->GetTime();
    ResetCursors();
    int index = count - at_depth;
    stack_.Insert(index > 0 ? index : 0, screen);
    kv->Print("PushScreen: '%s'\n", screen->GetName());
    screen->MarkStacked();
    EnterScreen(screen);
    kv->Print("PushScreen '%s' took %d msecs.\n", screen->GetName(), (int)(kv->GetTime() - start));
}

void ScreenManager::EnterScreen(Screen *screen) {
    if (!screen)
        return;
    if (screen->IsEntered()) {
        kv->Print("Skipping Screen '%s' Enter Procedure.\n", screen->GetName());
        return;
    }
    int32_t start = kv->GetTime();
    screen->StartEnter();

    UISet *set = screen->GetUISet();
    if (set) {
        set->ApplyCacheModeOnEnter();
        set->UpdateCompSizes();
    }
    kv->Print("Screen '%s' Enter Procedure ApplyCacheModeOnEnter took %d msecs.\n",
              screen->GetName(), (int)(kv->GetTime() - start));

    screen->OnEnter();
    screen->OnEntered();
    if (set) {
        for (int i = 0; i < set->GetNumComps(); i++)
            set->GetCompAt(i)->OnScreenEnter(screen);
        if (set->GetLua()) {
            if (trace_lua_enter_leave_)
                kv->Log(KV_LOG_INFO, "%s::OnEnter ()\n", UIFileName(set));
            if (set->HasFunction(UISET_ON_ENTER))
                g_LuaManager.CallLuaFunction(set->GetLua(), "OnEnter");
            if (set->HasFunction(UISET_ON_UPDATE))
                g_LuaManager.CallLuaFunctionN(set->GetLua(), "OnUpdate", 0.0f);
        }
    }
    screen->Update(0.0f);
    kv->Print("Screen '%s' Enter Procedure took %d msecs.\n", screen->GetName(),
              (int)(kv->GetTime() - start));
}

void ScreenManager::LeaveScreen(Screen *screen) {
    if (!screen || screen->HasLeft())
        return;
    screen->StartLeave();
    screen->OnLeave();
    screen->OnLeft();
    UISet *set = screen->GetUISet();
    if (!set)
        return;
    if (set->GetLua() && set->HasFunction(UISET_ON_LEAVE)) {
        if (trace_lua_enter_leave_)
            kv->Log(KV_LOG_INFO, "%s::OnLeave ()\n", UIFileName(set));
        g_LuaManager.CallLuaFunction(set->GetLua(), "OnLeave");
    }
    for (int i = 0; i < set->GetNumComps(); i++)
        set->GetCompAt(i)->OnScreenLeave(screen);
    set->ApplyCacheModeOnLeave();
}

Screen *ScreenManager::PopScreen(Screen *screen, bool fade) {
    if (!screen)
        return nullptr;
    if (fade) {
        // The update step pops it for good once the fade reaches 0.
        screen->StartLeaving();
        return screen;
    }
    // A cursor must not go on pressing a component of a screen that has left.
    if (screen->GetUISet()) {
        for (const ScreenCursor &cursor : cursors_) {
            if (cursor.locked_comp && cursor.locked_comp->GetScreen() == screen) {
                ResetCursors();
                break;
            }
        }
    }
    if (!IsInStack(screen))
        return nullptr;
    screen->StartLeaving();
    if (screen->IsInStack())
        LeaveScreen(screen);
    screen->MarkUnstacked();
    return screen;
}

Screen *ScreenManager::PopScreenByName(const char *name) {
    return PopScreen(Screen::GetScreen(name), true);
}

Screen *ScreenManager::PopScreenAtDepth(int depth) {
    ResetCursors();
    Screen *screen = PeekScreen(depth);
    if (!screen)
        return nullptr;
    if (screen->IsInStack())
        LeaveScreen(screen);
    screen->MarkUnstacked();
    return screen;
}

void ScreenManager::PopAllScreens() {
    ResetCursors();
    for (int i = stack_.Count() - 1; i >= 0; i--)
        PopScreen(stack_[i], true);
}

Screen *ScreenManager::PeekScreen(int depth) const {
    int count = stack_.Count();
    // A negative depth would count past the top, where screens that have left once stood.
    if (count == 0 || depth < 0)
        return nullptr;
    int index = count - depth - 1;
    return stack_[index > 0 ? index : 0];
}

bool ScreenManager::IsInStack(Screen *screen) const { return screen && stack_.Contains(screen); }

bool ScreenManager::IsScreenInStack(const char *name) { return IsInStack(Screen::FindScreen(name)); }

int ScreenManager::GetStackIndex(Screen *screen) const { return stack_.Find(screen); }

Screen *ScreenManager::GetScreenForUISet(UISet *set) const {
    for (int i = 0; i < stack_.Count(); i++)
        if (stack_[i]->GetUISet() == set)
            return stack_[i];
    return nullptr;
}

bool ScreenManager::PreloadScreen(Screen *screen) { return screen && screen->Preload(); }

void ScreenManager::UpdateLocalizations() {
    if (!all_screens_preloaded_)
        return;
    DynArray<Screen *> screens;
    Screen::GetAllScreens(&screens);
    if (screens.Count() == 0)
        return;
    for (int i = 0; i < screens.Count(); i++) {
        Screen *screen = screens[i];
        if (!screen->IsPreloaded())
            continue;
        if (screen->GetUISet())
            screen->GetUISet()->UpdateLocalizations();
        screen->OnUpdateLocalizations();
    }
    SkipNextFrameTime();
}

void ScreenManager::Shutdown() {
    DynArray<Screen *> copy;
    for (int i = 0; i < stack_.Count(); i++)
        copy.Add(stack_[i]);
    for (int i = 0; i < copy.Count(); i++)
        PopScreen(copy[i], false);
    // What stays loaded from one entry to the next goes back too, in every screen.
    DynArray<Screen *> screens;
    Screen::GetAllScreens(&screens);
    for (int i = 0; i < screens.Count(); i++)
        if (UISet *set = screens[i]->GetUISet())
            set->ReleaseResources();
}

void ScreenManager::SendScreenMessage(Screen *sender, Screen *target, const char *message,
                                      const char *value) {
    if (!target)
        return;
    target->OnScreenMessage(sender, message, value);
    UISet *set = target->GetUISet();
    if (set && set->GetLua() && g_LuaManager.IsLuaFunction(set->GetLua(), "OnScreenMessage"))
        g_LuaManager.CallLuaFunctionSS(set->GetLua(), "OnScreenMessage", message, value);
}

OwnedString ScreenManager::GetScreenMessage(Screen *screen, const char *message) {
    if (!screen)
        return OwnedString();
    OwnedString answer = screen->GetScreenMessage(message);
    UISet *set = screen->GetUISet();
    if (answer.IsEmpty() && set && set->GetLua() &&
        g_LuaManager.IsLuaFunction(set->GetLua(), "OnGetScreenMessage"))
        answer =
            g_LuaManager.CallLuaFunctionForString(set->GetLua(), "OnGetScreenMessage", message);
    return answer;
}

void ScreenManager::SkipNextFrameTime() { skip_next_frame_time_ = true; }

bool ScreenManager::IsIntervalElapsed(float seconds) { return IsIntervalElapsedWithOffset(seconds, 0); }

bool ScreenManager::IsIntervalElapsedWithOffset(float seconds, int offset_ms) {
    // A script may ask for 0, a negative interval, or one longer than the clock counts or not a
    // number at all: no such interval ever elapses, rather than a division by zero or a
    // conversion out of an int's range.
    const float wanted_ms = seconds * 1000.0f;
    if (!(wanted_ms >= 1.0f && wanted_ms < (float)INT_MAX))
        return false;
    const int ms = (int)wanted_ms;
    return (previous_ms_clock_ - offset_ms) / ms != (ms_clock_ - offset_ms) / ms;
}
