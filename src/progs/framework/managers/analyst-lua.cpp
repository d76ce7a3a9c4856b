/*
 * Lets Lua scripts log analytics events: each function converts its arguments, passes them to
 * g_Analyst and returns no values to Lua.
 */
#include "managers/analyst-lua.h"

#include <lua.h>
#include <math.h>

#include "managers/analyst.h"

namespace {

// Lua's own string conversion: numbers arrive as their decimal text; nil and the like as null.
const char *Text(lua_State *L, int index) { return lua_tostring(L, index); }

// Truncates towards zero, so -3.9 gives -3. Numbers out of range stop at the nearest int limit;
// NaN, and a string even if numeric, gives 0.
int TruncatedInteger(lua_State *L, int index) {
    if (lua_type(L, index) != LUA_TNUMBER)
        return 0;
    double number = lua_tonumber(L, index);
    if (!(number > -2147483649.0 && number < 2147483648.0))
        return number > 0 ? 2147483647 : number < 0 ? (-2147483647 - 1) : 0;
    return (int)trunc(number);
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
