// The timeline's Lua functions.
#include <lua.h>

#include "data-man.h"
#include "korva-interface.h"
#include "lua/binding-helpers.h"
#include "lua/lua-manager.h"
#include "screens/game-manager.h"
#include "screens/timeline.h"

namespace {

int PushTextOrNil(lua_State *L, const char *text) {
    if (text)
        lua_pushstring(L, text);
    else
        lua_pushnil(L);
    return 1;
}

int LuaSetActiveTimeline(lua_State *L) {
    g_Timeline.SetActiveTimeline(lua_tostring(L, 1));
    return 0;
}

int LuaGetActiveTimeline(lua_State *L) { return PushTextOrNil(L, g_Timeline.GetActiveTimeline()); }

int LuaEndTimelineEvent(lua_State *) {
    kv->Print("End timeline event.\n");
    g_Timeline.EndEvent();
    const char *current = g_Timeline.GetCurrentEvent();
    if (!current)
        kv->Popup(KV_LOG_WARNING, "Warning: null timeline event.");
    g_GameManager.SaveGameState(current);
    return 0;
}

int LuaBeginTimelineEvent(lua_State *L) {
    const char *id = lua_tostring(L, 1);
    bool restore = true;
    if (KV_StrEqual(id, "!FIRST")) {
        id = nullptr;
        restore = false;
    }
    bool save = HasArgument(L, 3) ? FlagArgument(L, 3) : true;
    int type;
    if (!HasArgument(L, 2))
        type = TIMELINE_TRANSITION_DEFAULT;
    else if (lua_type(L, 2) == LUA_TNUMBER)
        type = IntegerArgument(L, 2);
    else if (lua_type(L, 2) == LUA_TSTRING)
        type = Timeline::GetTransitionTypeFromString(lua_tostring(L, 2));
    else
        return 0;
    g_Timeline.StartEvent(id, restore, type, save);
    if (save)
        g_GameManager.SaveGameState(g_Timeline.GetCurrentEvent());
    return 0;
}

int LuaSaveAtNextTimelineEvent(lua_State *) {
    g_Timeline.SaveAtNextEvent();
    return 0;
}

int LuaResumeSavedTimelineEvent(lua_State *) {
    g_Timeline.ResumeSavedEvent();
    return 0;
}

int LuaRestartTimelineEvent(lua_State *) {
    g_Timeline.RestartEvent();
    return 0;
}

int LuaSavedTimelineEventExists(lua_State *L) {
    lua_pushboolean(L, g_Timeline.SavedEventExists());
    return 1;
}

int LuaGetCurrentTimelineEventType(lua_State *L) {
    DataManNode *event =
        g_Timeline.GetCurrentEvent() ? g_Timeline.GetEvent(g_Timeline.GetCurrentEvent()) : nullptr;
    const char *type = event ? event->GetAttribute("type") : nullptr;
    if (!type)
        return 0;
    lua_pushstring(L, type);
    return 1;
}

int LuaGetCurrentTimelineEvent(lua_State *L) { return PushTextOrNil(L, g_Timeline.GetCurrentEvent()); }

int LuaEventExists(lua_State *L) {
    const char *id = lua_tostring(L, 1);
    lua_pushboolean(L, id && g_Timeline.GetActiveTimeline() && g_Timeline.GetEvent(id));
    return 1;
}

} // namespace

void Timeline::RegisterLuaFunctions() {
    g_LuaManager.AddLuaFunction("SetActiveTimeline", LuaSetActiveTimeline);
    g_LuaManager.AddLuaFunction("GetActiveTimeline", LuaGetActiveTimeline);
    g_LuaManager.AddLuaFunction("EndTimelineEvent", LuaEndTimelineEvent);
    g_LuaManager.AddLuaFunction("BeginTimelineEvent", LuaBeginTimelineEvent);
    g_LuaManager.AddLuaFunction("SaveAtNextTimelineEvent", LuaSaveAtNextTimelineEvent);
    g_LuaManager.AddLuaFunction("ResumeSavedTimelineEvent", LuaResumeSavedTimelineEvent);
    g_LuaManager.AddLuaFunction("RestartTimelineEvent", LuaRestartTimelineEvent);
    g_LuaManager.AddLuaFunction("SavedTimelineEventExists", LuaSavedTimelineEventExists);
    g_LuaManager.AddLuaFunction("GetCurrentTimelineEventType", LuaGetCurrentTimelineEventType);
    g_LuaManager.AddLuaFunction("GetCurrentTimelineEvent", LuaGetCurrentTimelineEvent);
    g_LuaManager.AddLuaFunction("EventExists", LuaEventExists);
}
