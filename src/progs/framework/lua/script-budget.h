// The time limit of calls into Lua, so that a script that never returns cannot freeze the game.
// Every state carries a count hook (its coroutines inherit it) that looks at the clock every few
// thousand instructions: once the outermost call on the thread has run longer than the limit, or
// the game has been asked to quit since it began, the script is ended with a Lua error that names
// it, which the Lua manager reports like any other script error. Calls made from inside a call
// (a binding that runs a file or calls another state) share the time of the outermost one; the
// next outermost call starts afresh. Once the error has been raised, no script can catch it and
// carry on: whatever caught it (pcall, coroutine.resume, a nested file) ends at its next
// instruction.
// Threads: each thread keeps its own running call. The limit and the clock are set at start-up on
// the main thread (or by tests) and read from any thread.
#pragma once

#include <lua.h>

#include <cstdint>

// The limit when the configuration gives none: far above any real load.
const int LUA_DEFAULT_TIME_LIMIT_MS = 10000;
// The product value of prog.xml (the APPLICATION node or the build variant) that sets the limit,
// in milliseconds.
extern const char *const LUA_TIME_LIMIT_SETTING;
// How many Lua instructions run between two looks at the clock.
const int LUA_TIME_CHECK_INSTRUCTIONS = 4096;

// Marks a call into Lua on this thread for as long as it lives; the outermost one starts the
// clock. Construct it around every lua_pcall that runs script code.
class LuaScriptCall {
  public:
    LuaScriptCall();
    ~LuaScriptCall();
    LuaScriptCall(const LuaScriptCall &) = delete;
    LuaScriptCall &operator=(const LuaScriptCall &) = delete;
};

// For a new state, after the base library is open: the hook (coroutines made in the state inherit
// it), and no newproxy.
void LuaInstallTimeLimit(lua_State *state);

// Values below 1 restore the default.
void LuaSetTimeLimitMs(int milliseconds);
int LuaGetTimeLimitMs();
// Reads LUA_TIME_LIMIT_SETTING through the core's product values; a value that is not a positive
// whole number is reported in the log and leaves the default.
void LuaReadTimeLimitSetting();
// Test seam: the millisecond clock the limit is measured on; null restores the steady clock.
void LuaSetScriptClockForTesting(int64_t (*now_ms)());
