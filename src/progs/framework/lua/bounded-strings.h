// The string library's functions that can run for a long time inside C, where the count hook of
// the scripts' time limit never fires: string.find, string.match, string.gmatch (and its old name
// gfind), string.gsub and string.rep. These versions give the same answers and errors as Lua 5.1's
// own, and look at the running call's budget as they work (LuaCheckScriptBudget), so a pattern
// that backtracks for ever ends like any endless script. One limit of their own: a pattern nests
// its optional, repeated and captured items at most LUA_PATTERN_MAX_NESTING deep ("pattern too
// complex"), where Lua would run out of C stack.
// Used by the thread that runs the state.
#pragma once

#include <lua.h>

const int LUA_PATTERN_MAX_NESTING = 200;

// Replaces the functions in the state's string table (the string metatable's methods are the
// same table). Call it after the string library is open, inside a protected call.
void LuaInstallBoundedStringFunctions(lua_State *state);
