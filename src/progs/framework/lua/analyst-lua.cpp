#include "lua/analyst-lua.h"

#include <lua.h>

#include "lua/binding-helpers.h"
#include "lua/lua-manager.h"
#include "managers/analyst.h"

namespace {

// Lua's own string conversion: numbers arrive as their decimal text; nil and the like as null.
const char *Text(lua_State *L, int index) { return lua_tostring(L, index); }

// Only a number counts: a text that reads as one is 0 here.
int TruncatedInteger(lua_State *L, int index) {
    return lua_type(L, index) == LUA_TNUMBER ? LuaToInt(L, index) : 0;
}

} // namespace

int Analyst_LogEvent(lua_State *L) {
    g_Analyst.LogEventWithoutValues(Text(L, 1));
    return 0;
}

int Analyst_LogEventLevelTime(lua_State *L) {
    g_Analyst.LogEventLevelTime(Text(L, 1), TruncatedInteger(L, 2));
    return 0;
}

int Analyst_LogEventWithKeyValue(lua_State *L) {
    g_Analyst.LogEventWithKeyValue(Text(L, 1), Text(L, 2), Text(L, 3));
    return 0;
}

void RegisterAnalystLuaFunctions() {
    g_LuaManager.AddLuaFunction("Analyst_LogEvent", Analyst_LogEvent);
    g_LuaManager.AddLuaFunction("Analyst_LogEventLevelTime", Analyst_LogEventLevelTime);
    g_LuaManager.AddLuaFunction("Analyst_LogEventWithKeyValue", Analyst_LogEventWithKeyValue);
}
