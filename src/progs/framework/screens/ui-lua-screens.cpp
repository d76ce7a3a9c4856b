// The UI Lua functions on screens: loading UI files and making screens from scripts, the calling
// screen's and named screens' state, messages between screens, the virtual screen's metrics, the
// stack (queries, push, pop, switch), the mouse cursor, re-initialising the display, and the
// developer's listings of the registry and the stack. They run on the thread of the calling
// script.
#include <lauxlib.h>
#include <lua.h>

#include <atomic>

#include "lua/binding-helpers.h"
#include "lua/lua-text.h"
#include "lua/script-budget.h"
#include "managers/display-request.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/ui-lua.h"
#include "screens/ui-set.h"

namespace uilua {

namespace {

int PushBoolean(lua_State *L, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}

int PushNumber(lua_State *L, double value) {
    lua_pushnumber(L, value);
    return 1;
}

int PushInteger(lua_State *L, int value) {
    lua_pushinteger(L, value);
    return 1;
}

// The screen the first argument names, or the calling set's screen without one.
Screen *NamedOrCallingScreen(lua_State *L) {
    const char *screen_name = Text(L, 1);
    return screen_name ? Screen::FindScreen(screen_name) : CallingScreen(L);
}

} // namespace

// Each UI set has a Lua state of its own, and the set a new one replaces stays: scripts load at
// most so many a run, as they make at most so many screens.
int LoadUI(lua_State *L) {
    static std::atomic<int> loaded{0};
    Screen *screen = CallingScreen(L);
    if (!screen)
        return 0;
    if (loaded.load() >= LUA_MOST_SCRIPT_UI_LOADS)
        return luaL_error(L, "LoadUI: scripts may load at most %d UI files", LUA_MOST_SCRIPT_UI_LOADS);
    loaded++;
    screen->LoadUI(Text(L, 1));
    return 0;
}

// Screens stay registered for the run.
int CreateScreen(lua_State *L) {
    static std::atomic<int> made{0};
    if (made.load() >= LUA_MOST_SCRIPT_SCREENS)
        return luaL_error(L, "CreateScreen: scripts may make at most %d screens",
                          LUA_MOST_SCRIPT_SCREENS);
    if (g_ScreenManager.CreateScreen(Text(L, 1), Text(L, 2)) != nullptr)
        made++;
    return 0;
}

int IsIntervalElapsed(lua_State *L) {
    return PushBoolean(L, g_ScreenManager.IsIntervalElapsed((float)lua_tonumber(L, 1)));
}

int GetActiveScreenProperty(lua_State *L) {
    (void)L;
    kv->Popup(KV_LOG_WARNING, "GetActiveScreenProperty is not implemented yet.");
    return 0;
}

// SendScreenMessage (screen, name, value): from the calling set's screen.
int SendScreenMessage(lua_State *L) {
    UISet *set = CallingSet(L);
    if (!set)
        return 0;
    Screen *target = Screen::GetScreen(Text(L, 1));
    if (!target)
        return 0;
    g_ScreenManager.SendScreenMessage(set->GetScreen(), target, Text(L, 2), Text(L, 3));
    return PushBoolean(L, true);
}

int GetScreenMessage(lua_State *L) {
    Screen *screen = Screen::FindScreen(Text(L, 1));
    if (!screen)
        return 0;
    OwnedString answer = g_ScreenManager.GetScreenMessage(screen, Text(L, 2));
    if (!answer.Get() || !answer.Get()[0])
        return 0;
    lua_pushstring(L, answer.Get());
    return 1;
}

int IsScreenLeaving(lua_State *L) {
    Screen *screen = NamedOrCallingScreen(L);
    return PushBoolean(L, screen && screen->IsLeaving());
}

int GetActiveScreenTransPhase(lua_State *L) {
    if (!CallingSet(L))
        return 0;
    Screen *screen = CallingScreen(L);
    return PushNumber(L, screen ? screen->GetTrans() : 0.0f);
}

int GetScreenTransPhase(lua_State *L) {
    Screen *screen = Screen::FindScreen(Text(L, 1));
    return screen ? PushNumber(L, screen->GetTrans()) : 0;
}

int GetActiveScreenAnimKey(lua_State *L) {
    Screen *screen = CallingScreen(L);
    return PushNumber(L, screen ? screen->GetAnimKey() : 0.0f);
}

int GetActiveScreenTimer(lua_State *L) {
    if (!CallingSet(L))
        return 0;
    Screen *screen = CallingScreen(L);
    return PushNumber(L, screen ? screen->GetTimer() : 0.0);
}

int GetActiveScreenName(lua_State *L) {
    Screen *screen = CallingScreen(L);
    return PushTextOrNothing(L, screen ? screen->GetName() : nullptr);
}

int GetScreenPosX(lua_State *L) { return PushInteger(L, (int)GetScreenSize().origin.x); }

int GetScreenPosY(lua_State *L) { return PushInteger(L, (int)GetScreenSize().origin.y); }

int GetScreenWidth(lua_State *L) { return PushInteger(L, GetScreenSize().width); }

int GetScreenHeight(lua_State *L) { return PushInteger(L, GetScreenSize().height); }

int GetScreenReferenceScale(lua_State *L) { return PushNumber(L, GetScreenSize().reference_scale); }

int GetScreenReferenceScaleBasedOnWidth(lua_State *L) {
    return PushNumber(L, GetScreenSize().reference_scale_x);
}

int GetScreenReferenceScaleBasedOnHeight(lua_State *L) {
    return PushNumber(L, GetScreenSize().reference_scale_y);
}

int GetScreenReferenceWidth(lua_State *L) {
    return PushInteger(L, GetScreenSize().reference_width);
}

int GetScreenReferenceHeight(lua_State *L) {
    return PushInteger(L, GetScreenSize().reference_height);
}

int IsEditModeActive(lua_State *L) { return PushBoolean(L, g_ScreenManager.IsEditModeActive()); }

// KV_SetCursor (shape): the two shapes the screen manager draws with are kept by their own
// names; every name goes on to the platform.
int SetCursor(lua_State *L) {
    const char *shape = Text(L, 1);
    for (const char *known : {"ARROW", "FINGER_POINT"})
        if (KV_StrEqualNoCase(shape, known))
            g_ScreenManager.SetCursorShape(known);
    kv->SetCursor(shape);
    return 0;
}

int IsScreenInStack(lua_State *L) {
    return PushBoolean(L, g_ScreenManager.IsScreenInStack(Text(L, 1)));
}

int IsTopScreen(lua_State *L) {
    UISet *set = CallingSet(L);
    Screen *top = g_ScreenManager.PeekScreen(0);
    return PushBoolean(L, set && top && top->GetUISet() == set);
}

int PeekScreen(lua_State *L) {
    Screen *screen = g_ScreenManager.PeekScreen(LuaToInt(L, 1));
    return PushTextOrNothing(L, screen ? screen->GetName() : nullptr);
}

int GetNumberOfScreensInStack(lua_State *L) {
    return PushInteger(L, g_ScreenManager.GetNumScreensInStack());
}

int PushScreen(lua_State *L) {
    g_ScreenManager.PushScreenByName(Text(L, 1), LuaToInt(L, 2));
    return 0;
}

// PopScreen (screen): fades out the named screen; without a name the stacked screen of the
// calling set, else the top screen.
int PopScreen(lua_State *L) {
    if (const char *screen_name = Text(L, 1)) {
        if (Screen *screen = Screen::GetScreen(screen_name))
            screen->StartLeaving();
        return 0;
    }
    UISet *set = CallingSet(L);
    if (Screen *own = set ? g_ScreenManager.GetScreenForUISet(set) : nullptr)
        own->StartLeaving();
    else
        g_ScreenManager.PopScreen(g_ScreenManager.PeekScreen(0), true);
    return 0;
}

int PopAllScreens(lua_State *L) {
    (void)L;
    for (int i = 0; i < g_ScreenManager.GetStack().Count(); i++)
        g_ScreenManager.GetStack()[i]->StartLeaving();
    return 0;
}

// SwitchScreen (names): the stack is replaced through the transition screen.
int SwitchScreen(lua_State *L) {
    g_ScreenManager.SwitchScreens(Text(L, 1));
    return 0;
}

int KorvaReInit(lua_State *L) {
    (void)L;
    KvVideoParams params = g_DisplayRequest.Get();
    kv->ReinitializeWithParameters(params);
    return 0;
}

int PrintAllScreens(lua_State *L) {
    (void)L;
    DynArray<Screen *> screens;
    Screen::GetAllScreens(&screens);
    for (int i = 0; i < screens.Count(); i++)
        kv->Print("Screen #%d: '%s' (%s)\n", i + 1, screens[i]->GetName(),
                  screens[i]->IsPreloaded() ? "Preloaded" : "Not Preloaded");
    return 0;
}

int Screens(lua_State *L) {
    (void)L;
    for (int i = 0; i < g_ScreenManager.GetStack().Count(); i++)
        kv->Print("%d '%s'\n", i + 1, g_ScreenManager.GetStack()[i]->GetName());
    return 0;
}

} // namespace uilua
