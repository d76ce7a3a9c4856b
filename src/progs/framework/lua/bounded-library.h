// The library functions of the scripts' states that Lua's own versions would let outlive the
// scripts' limits (script-budget.h):
// - xpcall runs its handler only while the call's budget lasts: Lua calls the handler before it
//   unwinds, from inside the count hook for an ending, where no hook would ever stop it.
// - table.sort is Lua's quicksort with a depth bound past which it sorts the rest by heapsort, so
//   that no order of the elements makes it quadratic; it looks at the budget as it compares.
// - Every other function of the string and table libraries, the base library's functions whose
//   time grows with their input, pcall and coroutine.resume (which catch an ending) and every
//   binding look at the budget when they return (LuaPushTimedFunction): one C call counts as one
//   instruction for the count hook, however long it runs.
// - Every binding runs in a scope of what the game keeps for scripts (LuaPushBindingFunction).
// Used by the thread that runs the state.
#pragma once

#include <lua.h>

// Replaces the functions in a new state, after the base, string and table libraries are open and
// the string library's searches are bounded (LuaInstallBoundedStringFunctions). Call it inside a
// protected call.
void LuaInstallBoundedLibrary(lua_State *state);

// Pushes the function wrapped so that it looks at the running call's budget when it returns.
// The function must not use upvalues or yield.
void LuaPushTimedFunction(lua_State *state, lua_CFunction function);
// The same for a function of the game's registry, which also refuses a text argument longer than
// one value a script may store, and runs in a scope of what the game keeps for scripts
// (script-keep.h) under its name: when a store refused what it was given, the call ends with the
// refusal as its error. The name must outlive the state.
void LuaPushBindingFunction(lua_State *state, lua_CFunction function, const char *name);
