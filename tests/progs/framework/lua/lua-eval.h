// For the binding tests: the values a Lua call gives, written with their types so that a test can
// tell no result from nil and a number from a text. Frame thread, like the scripts it runs.
#pragma once

#include <lua.h>

#include <string>

#include "lua/lua-manager.h"

// "string b", "number 2, nil", "nil"; "" for no value at all; "(not run)" when the call failed.
inline std::string LuaEval(lua_State *state, const std::string &call) {
    g_LuaManager.ExecLuaString(
        state, ("local function pack(...) return {n = select('#', ...), ...} end "
                "local v = pack(" + call + ") shown = '' for i = 1, v.n do "
                "shown = shown .. (i > 1 and ', ' or '') .. "
                "(v[i] == nil and 'nil' or type(v[i]) .. ' ' .. tostring(v[i])) end")
                   .c_str());
    lua_getglobal(state, "shown");
    std::string text = lua_isstring(state, -1) ? lua_tostring(state, -1) : "(not run)";
    lua_pop(state, 1);
    lua_pushnil(state);
    lua_setglobal(state, "shown");
    return text;
}
