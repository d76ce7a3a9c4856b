// The UI Lua functions: their registration, and what UI files and event scripts call to build
// components and to set and read component and screen properties by path (the component and
// screen queries and the stack are in ui-lua-comps.cpp and ui-lua-screens.cpp). Each acts on the UI
// set that owns the calling Lua state; from a state no set owns (the main state) only paths that
// name a screen reach anything. Arguments are read by position without type checks. They run on the
// thread that runs the script: the frame thread, or a loader thread while it preloads a screen.
#include <lauxlib.h>
#include <lua.h>
#include <string.h>

#include "components/ui-comp-lua.h"
#include "components/ui-comp.h"
#include "lua/lua-manager.h"
#include "lua/script-budget.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/ui-lua.h"
#include "screens/ui-set.h"
#include "script-keep.h"

namespace uilua {

UISet *CallingSet(lua_State *L) { return g_ScreenManager.GetUISetFromLuaState(L); }

Screen *CallingScreen(lua_State *L) {
    UISet *set = CallingSet(L);
    return set ? set->GetScreen() : nullptr;
}

UIComp *CallingComp(lua_State *L, const char *comp_name) {
    UISet *set = CallingSet(L);
    return set && comp_name ? set->GetComp(comp_name) : nullptr;
}

} // namespace uilua

namespace {

using uilua::CallingSet;
using uilua::Text;

// Paths and property names have always lived in 256-byte buffers: longer ones are refused.
const int kMaxPathLength = 255;

// What a property path names: a component with one of its properties, or a screen property
// (named_screen set, the property after the path's first ':').
struct PropertyTarget {
    UIComp *comp = nullptr;
    Screen *named_screen = nullptr;
    char property[kMaxPathLength + 1] = "";
};

void CopyText(char *buffer, const char *from, size_t length) {
    memcpy(buffer, from, length);
    buffer[length] = 0;
}

// The path forms: "prop" (the calling set's active component), "comp:prop" (a component of the
// calling set), "/:prop" (the calling set's screen), "/Screen:prop" (a screen), "/Screen/comp:prop"
// (a component of that screen's set) and "/Screen/prop" (the active component again; the screen
// part only selects the set). False when nothing is named.
bool ResolveCompProperty(UISet *calling, const char *path, PropertyTarget *target) {
    if (!path)
        return false;
    size_t path_length = strlen(path);
    if (path_length > (size_t)kMaxPathLength) {
        kv->Popup(KV_LOG_WARNING, "ResolveCompProperty '%.64s...' is longer than %d characters.\n",
                  path, kMaxPathLength);
        return false;
    }
    Screen *screen = calling ? calling->GetScreen() : nullptr;
    UIComp *comp = calling ? calling->GetActiveComp() : nullptr;
    UISet *set = calling;
    const char *rest = path;
    if (path[0] == '/') {
        if (path[1] == ':') {
            target->named_screen = screen;
            CopyText(target->property, path + 2, path_length - 2);
            return screen != nullptr;
        }
        char screen_name[kMaxPathLength + 1];
        CopyText(screen_name, path + 1, path_length - 1);
        char *separator = strchr(screen_name, '/');
        bool screen_only = false;
        if (!separator) {
            separator = strchr(screen_name, ':');
            screen_only = true;
        }
        if (!separator) {
            kv->Popup(KV_LOG_WARNING, "ResolveCompProperty '%s' formatting is bad.\n", path);
            return false;
        }
        *separator = 0;
        rest = path + 1 + (separator - screen_name) + 1;
        Screen *named = Screen::GetScreen(screen_name);
        if (!named) {
            kv->Popup(KV_LOG_WARNING, "ResolveCompProperty '%s' Screen '%s' not found.\n", path,
                      screen_name);
            return false;
        }
        target->named_screen = screen = named;
        if (screen_only) {
            CopyText(target->property, rest, strlen(rest));
            return true;
        }
    }
    if (screen)
        set = screen->GetUISet();
    if (!comp && !set)
        return false;
    const char *colon = strchr(rest, ':');
    if (colon) {
        char comp_name[kMaxPathLength + 1];
        CopyText(comp_name, rest, (size_t)(colon - rest));
        if (set) {
            comp = set->GetComp(comp_name);
        } else {
            kv->Popup(KV_LOG_WARNING, "ResolveCompProperty overflow with buffer '%s'.", comp_name);
            comp = nullptr;
        }
        rest = colon + 1;
    }
    CopyText(target->property, rest, strlen(rest));
    target->comp = comp;
    return comp || target->named_screen;
}

// The screen property's name: the text after the path's first ':', or the whole path.
const char *ScreenPropertyName(const char *path) {
    const char *colon = strchr(path, ':');
    return colon ? colon + 1 : path;
}

// The properties a path reaches on a screen: one table, names compared exactly, as a component's
// are. A name it lacks is warned about as a component's unknown property is; a name it has that
// cannot be set (or read) does nothing.
struct ScreenProperty {
    const char *name;
    void (*set)(Screen *screen, lua_State *L); // from argument 2; null: read only
    int (*get)(Screen *screen, lua_State *L);  // the values pushed; null: set only
};

float FadeSpeedArgument(lua_State *L) {
    return Screen::FadeSpeedForDuration((float)lua_tonumber(L, 2));
}

const ScreenProperty kScreenProperties[] = {
    {"name", nullptr,
     [](Screen *screen, lua_State *L) {
         lua_pushstring(L, screen->GetName());
         return 1;
     }},
    {"trans", [](Screen *screen, lua_State *L) { screen->SetTrans((float)lua_tonumber(L, 2)); },
     [](Screen *screen, lua_State *L) {
         lua_pushnumber(L, screen->GetTrans());
         return 1;
     }},
    {"default_comp",
     [](Screen *screen, lua_State *L) { screen->SetDefaultComp(screen->GetComp(Text(L, 2))); },
     nullptr},
    {"enter_trans_duration",
     [](Screen *screen, lua_State *L) { screen->SetEnterSpeed(FadeSpeedArgument(L)); }, nullptr},
    {"leave_trans_duration",
     [](Screen *screen, lua_State *L) { screen->SetLeaveSpeed(FadeSpeedArgument(L)); }, nullptr},
    {"only_update_when_top_screen",
     [](Screen *screen, lua_State *L) { screen->SetUpdatesOnlyWhenTop(lua_toboolean(L, 2) != 0); },
     nullptr},
    {"covers_screen",
     [](Screen *screen, lua_State *L) { screen->SetCoversScreen(lua_toboolean(L, 2) != 0); },
     nullptr},
};

// The table's entry of that name; null, with the warning, for a name it lacks.
const ScreenProperty *FindScreenProperty(const char *property, const char *operation) {
    for (const ScreenProperty &entry : kScreenProperties)
        if (KV_StrEqual(property, entry.name))
            return &entry;
    kv->Popup(KV_LOG_WARNING, "Screen::%s: Unknown Property '%s'\n", operation,
              property != nullptr ? property : "(null)");
    return nullptr;
}

void SetScreenProperty(Screen *screen, const char *property, lua_State *L) {
    const ScreenProperty *entry = FindScreenProperty(property, "SetProperty");
    if (entry != nullptr && entry->set != nullptr)
        entry->set(screen, L);
}

int GetScreenProperty(Screen *screen, const char *property, lua_State *L) {
    const ScreenProperty *entry = FindScreenProperty(property, "GetProperty");
    return entry != nullptr && entry->get != nullptr ? entry->get(screen, L) : 0;
}

// UIEvents (file): the calling set's event script.
int LuaUIEvents(lua_State *L) {
    if (UISet *set = CallingSet(L))
        set->SetEventScript(Text(L, 1));
    return 0;
}

// What a component takes beside its name, as what the game keeps for scripts reckons it: the
// larger kinds' own parts come on top of the base.
const size_t kCompCost = 2 * sizeof(UIComp);

// CreateComp (type, name): a new component at the end of the calling set, which becomes its
// active component. It counts as memory of the calling script's state (script-keep.h), and so do
// the parts it starts with (an emitter's first pool, what its template gives it): when its state
// may not hold them, the component is not kept.
int LuaCreateComp(lua_State *L) {
    UISet *set = CallingSet(L);
    if (!set)
        return 0;
    if (set->GetNumComps() >= LUA_MOST_COMPS_PER_SCREEN)
        return luaL_error(L, "CreateComp: a screen holds at most %d components",
                          LUA_MOST_COMPS_PER_SCREEN);
    size_t type_length = 0, name_length = 0;
    lua_tolstring(L, 1, &type_length);
    lua_tolstring(L, 2, &name_length);
    if (!ScriptKeepAdmitScript(ScriptKept::BY_SCREEN,
                               type_length > name_length ? type_length : name_length,
                               kCompCost + name_length))
        return 0;
    UIComp *comp = g_ScreenManager.CreateCompInSet(set, Text(L, 2), Text(L, 1));
    if (ScriptKeepRefusal() != nullptr)
        set->RemoveComp(comp);
    return 0;
}

// The texts a script sets: each no longer than what one value may hold. A property replaces what
// it held, and a screen holds a bounded number of components.
bool AdmitValues(lua_State *L) {
    int count = 0;
    ScriptKeptText texts[8];
    for (int i = 2; i <= lua_gettop(L) && count < 8; i++)
        if (lua_type(L, i) == LUA_TSTRING)
            texts[count++] = {lua_tostring(L, i), 0};
    return ScriptKeepAdmit(ScriptKept::BY_SCREEN, texts, count, 0);
}

// SetProperty (path, value...).
int LuaSetProperty(lua_State *L) {
    const char *path = Text(L, 1);
    PropertyTarget target;
    if (!ResolveCompProperty(CallingSet(L), path, &target) || !AdmitValues(L))
        return 0;
    if (target.comp)
        LuaSetCompProperty(target.comp, target.property, L);
    else if (target.named_screen)
        SetScreenProperty(target.named_screen, ScreenPropertyName(path), L);
    return 0;
}

// GetProperty (path): the property's values.
int LuaGetProperty(lua_State *L) {
    const char *path = Text(L, 1);
    PropertyTarget target;
    if (!ResolveCompProperty(CallingSet(L), path, &target))
        return 0;
    if (target.comp) {
        int count = LuaGetCompProperty(target.comp, target.property, L);
        return count > 0 ? count : 0;
    }
    if (target.named_screen)
        return GetScreenProperty(target.named_screen, ScreenPropertyName(path), L);
    return 0;
}

// SetActiveScreenProperty (property, value): only "selector_on_enter", the component the focus
// starts on at every enter.
int LuaSetActiveScreenProperty(lua_State *L) {
    UISet *set = CallingSet(L);
    Screen *screen = set ? set->GetScreen() : nullptr;
    if (!screen || !KV_StrEqual(Text(L, 1), "selector_on_enter"))
        return 0;
    const char *comp_name = Text(L, 2);
    screen->SetSelectorOnEnter(screen->GetComp(comp_name));
    if (!screen->GetSelectorOnEnter())
        kv->Popup(KV_LOG_WARNING, "Component '%s' not found in screen '%s'",
                  comp_name ? comp_name : "", screen->GetName());
    return 0;
}

} // namespace

void ScreenManager::RegisterLuaFunctions() {
    // Scripts and the console see the functions in this order.
    static const struct {
        const char *name;
        lua_CFunction function;
    } kFunctions[] = {
        {"LoadUI", uilua::LoadUI},
        {"UIEvents", LuaUIEvents},
        {"CreateScreen", uilua::CreateScreen},
        {"IsIntervalElapsed", uilua::IsIntervalElapsed},
        {"ClearListbox", uilua::ClearListbox},
        {"AddListboxLine", uilua::AddListboxLine},
        {"SetListboxLineTextRight", uilua::SetListboxLineTextRight},
        {"SetListboxLineBitmap", uilua::SetListboxLineBitmap},
        {"ScrollListboxUp", uilua::ScrollListboxUp},
        {"ScrollListboxDown", uilua::ScrollListboxDown},
        {"AutoMoveTouchfieldTo", uilua::AutoMoveTouchfieldTo},
        {"ZoomTouchfieldTo", uilua::ZoomTouchfieldTo},
        {"SetTouchfieldZoomPos", uilua::SetTouchfieldZoomPos},
        {"SpawnEmitterFX", uilua::SpawnEmitterFX},
        {"ResetEmitter", uilua::ResetEmitter},
        {"SetEmitterParticlePoolSize", uilua::SetEmitterParticlePoolSize},
        {"CreateComp", LuaCreateComp},
        {"SetProperty", LuaSetProperty},
        {"GetProperty", LuaGetProperty},
        {"SetActiveScreenProperty", LuaSetActiveScreenProperty},
        {"GetActiveScreenProperty", uilua::GetActiveScreenProperty},
        {"UICompEvent", uilua::UICompEvent},
        {"DoesCompExist", uilua::DoesCompExist},
        {"SendScreenMessage", uilua::SendScreenMessage},
        {"GetScreenMessage", uilua::GetScreenMessage},
        {"GetComps", uilua::GetComps},
        {"GetCompNameByIndex", uilua::GetCompNameByIndex},
        {"GetNumberOfComps", uilua::GetNumberOfComps},
        {"CompExists", uilua::CompExists},
        {"GetPathPointAt", uilua::GetPathPointAt},
        {"IsPointOverExpandedArea", uilua::IsPointOverExpandedArea},
        {"GetActiveCompName", uilua::GetActiveCompName},
        {"IsScreenLeaving", uilua::IsScreenLeaving},
        {"GetActiveScreenTransPhase", uilua::GetActiveScreenTransPhase},
        {"GetScreenTransPhase", uilua::GetScreenTransPhase},
        {"GetActiveScreenAnimKey", uilua::GetActiveScreenAnimKey},
        {"GetActiveScreenTimer", uilua::GetActiveScreenTimer},
        {"GetActiveScreenName", uilua::GetActiveScreenName},
        {"GetScreenPosX", uilua::GetScreenPosX},
        {"GetScreenPosY", uilua::GetScreenPosY},
        {"GetScreenWidth", uilua::GetScreenWidth},
        {"GetScreenHeight", uilua::GetScreenHeight},
        {"GetScreenReferenceScale", uilua::GetScreenReferenceScale},
        {"GetScreenReferenceScaleBasedOnWidth", uilua::GetScreenReferenceScaleBasedOnWidth},
        {"GetScreenReferenceScaleBasedOnHeight", uilua::GetScreenReferenceScaleBasedOnHeight},
        {"GetScreenReferenceWidth", uilua::GetScreenReferenceWidth},
        {"GetScreenReferenceHeight", uilua::GetScreenReferenceHeight},
        {"IsCursorOver", uilua::IsCursorOver},
        {"IsCursorFocusOver", uilua::IsCursorFocusOver},
        {"IsCursorLockedTo", uilua::IsCursorLockedTo},
        {"IsEditModeActive", uilua::IsEditModeActive},
        {"SetUIFocus", uilua::SetUIFocus},
        {"KV_SetCursor", uilua::SetCursor},
        {"IsScreenInStack", uilua::IsScreenInStack},
        {"IsTopScreen", uilua::IsTopScreen},
        {"PeekScreen", uilua::PeekScreen},
        {"GetNumberOfScreensInStack", uilua::GetNumberOfScreensInStack},
        {"PushScreen", uilua::PushScreen},
        {"PopScreen", uilua::PopScreen},
        {"PopAllScreens", uilua::PopAllScreens},
        {"SwitchScreen", uilua::SwitchScreen},
        {"KorvaReInit", uilua::KorvaReInit},
        {"PrintAllScreens", uilua::PrintAllScreens},
        {"Screens", uilua::Screens},
    };
    for (const auto &entry : kFunctions)
        g_LuaManager.AddLuaFunction(entry.name, entry.function);
}
