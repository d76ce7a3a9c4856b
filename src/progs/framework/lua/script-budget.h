// The limits of calls into Lua, so that a script can neither freeze the game nor eat its memory.
// Time: every state carries a count hook (its coroutines inherit it) that looks at the clock every
// few thousand instructions; the functions that can run long inside C (the string patterns,
// string.rep, table.sort) look at it as they work, and so does the compiler, between the pieces
// of source the Lua manager hands it; every other library function and binding looks at it when
// it returns (bounded-library.h), and so does every large allocation, so that a loop
// of slow calls ends within one call of the limit: once the outermost call on the thread has run
// longer than the limit, or the game has been asked to quit since it began, the script is ended
// with a Lua error that names it, which the Lua manager reports like any other script error and
// which is logged as a warning when the outermost call returns. Calls made from inside a call (a binding that runs a file or calls another state)
// share the time of the outermost one; the next outermost call starts afresh.
// Memory: a state made by LuaNewBudgetedState counts what it allocates; while a script runs in it
// (inside a LuaScriptCall on that state), an allocation past the memory limit is refused, and the
// call ends with an error that names the script, however the script tried to catch it. Every
// screen has a state of its own, and scripts make screens: each state may hold its first
// LUA_STATE_OWN_MEMORY of its own, and what the states hold beyond that comes out of one shared
// pool of four times the limit of one. Past the pool, a script whose state draws on it ends the
// same way; the scripts whose states stay within their own part (the game's screens) go on. Work
// the program itself does in a state (pushing arguments, reading results) is never refused.
// A state made for what scripts make in any number (a scriptable component's) has no part of its
// own: all it holds is drawn from the pool, from its making on, which is refused when the pool
// cannot hold it; what its scripts charged to it (script-keep.h) stays in the pool after it closes,
// until the components let go of it. Scripts make the other states (a screen's) a bounded number
// of times a run.
// Quitting: a call that begins after the quit request (the rest of the frame the request came in,
// then the shutdown's own scripts, a screen's OnLeave among them) is not ended by the request.
// All such calls together have the shutdown's share of the quit's deadlines instead, counted from
// the first of them: past it, each ends at its next look at the clock as if its time were up, so
// that however many screens a mod stacks, the shutdown starts and finishes within the deadlines.
// Once an ending has been raised, no script code of that call runs again: whatever caught it
// (pcall, xpcall, coroutine.resume, a nested file) raises it again as it returns, and an xpcall
// handler is not run for it.
// Threads: each thread keeps its own running call, and a state belongs to one thread at a time.
// The limits and the clock are set at start-up on the main thread (or by tests) and read from any
// thread.
#pragma once

#include <lua.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "korva-settings.h"

// The limits when the configuration gives none: far above any real load. The product values
// script_time_limit_ms and script_memory_limit_mb (korva-settings.h) set them, in milliseconds
// and in mebibytes of one state.
const int LUA_DEFAULT_TIME_LIMIT_MS = KV_DEFAULT_SCRIPT_TIME_LIMIT_MS;
const int LUA_DEFAULT_MEMORY_LIMIT_MB = KV_DEFAULT_SCRIPT_MEMORY_LIMIT_MB;
// What each state may hold of its own before it draws on the pool all states share.
const size_t LUA_STATE_OWN_MEMORY = (size_t)1 << 20;
// What the states together may draw on, in limits of one state.
const int LUA_SHARED_POOL_LIMITS = 4;
// How many Lua instructions run between two looks at the clock.
const int LUA_TIME_CHECK_INSTRUCTIONS = 4096;

// Marks a call into Lua on this thread for as long as it lives; the outermost one starts the
// clock. While it lives, the state's memory limit holds (states not made by
// LuaNewBudgetedState have none). Construct it right around the lua_pcall that runs script
// code, after the arguments are pushed.
class LuaScriptCall {
  public:
    explicit LuaScriptCall(lua_State *state);
    ~LuaScriptCall();
    LuaScriptCall(const LuaScriptCall &) = delete;
    LuaScriptCall &operator=(const LuaScriptCall &) = delete;

    // After the call failed with LUA_ERRMEM because the limit refused memory: replaces Lua's
    // "not enough memory" on top of the stack with the message that names the script (the
    // source of the function that was called, else the name given). Anything else is left.
    void NameMemoryError(int status, const char *script);

  private:
    lua_State *state_;
    struct StateBudget *budget_;
};

// Where a new state's memory comes from.
enum class LuaStateMemory {
    // Its first LUA_STATE_OWN_MEMORY is its own, the rest from the pool: a screen's state, the
    // effect files', the autoexec's.
    OWN_PART,
    // All of it from the pool: a scriptable component's state. Until LuaEndStateSetUp, while its
    // libraries and functions are installed outside any call, an allocation that would take it
    // past its limit or the states past the pool fails (a protected set-up then fails with
    // LUA_ERRMEM), and the function a script called that made it ends with the error that names
    // it (ScriptKeepRefuse). What was charged to it outlives it in the pool until given back.
    POOLED,
};

// A new state whose memory is counted and limited, with the panic function of luaL_newstate;
// null when it cannot be allocated (or the pool cannot hold a POOLED one). Close it with
// LuaCloseBudgetedState.
lua_State *LuaNewBudgetedState(LuaStateMemory memory = LuaStateMemory::OWN_PART);
// The state is set up: from now on its limits hold only while a call runs in it.
void LuaEndStateSetUp(lua_State *state);
// lua_close, then frees the state's count (a POOLED state's charges stay counted while anything of
// them is held). Any state may be given.
void LuaCloseBudgetedState(lua_State *state);
// What the state has allocated, in bytes; 0 for a state without a count.
size_t LuaStateMemoryUsed(lua_State *state);

// For a new state, after the base library is open: the hook (coroutines made in the state inherit
// it), and no newproxy.
void LuaInstallTimeLimit(lua_State *state);

// Counts the calls into Lua (LuaScriptCall) this thread has begun and ended: a change means
// scripts ran, which may have changed anything they reach.
uint64_t LuaScriptCallsOnThisThread();

// From inside a C function that may run long: raises the ending (a Lua error naming the script)
// when the running call's time is up, the game is quitting or the state ran out of its memory;
// returns at once otherwise, and when no call runs on this thread. The error names the innermost
// script function running on the state with its line; where none runs (a compile of a file the
// game runs itself), it names script, or "?:0" when that is null.
void LuaCheckScriptBudget(lua_State *state, const char *script = nullptr);
// Tells the core (work-watch.h) which of its work is a script's (a function a script called runs
// on the thread, not as the game's own work inside it) and when long work should give up: when the
// running call on the thread is due to end, or, outside any call, once the game has been asked to
// quit; and ends the running function's call when the core refuses what it asked for. The Lua
// manager installs it.
void LuaInstallWorkWatch();

// Whether the running call on this thread has been ended, or is due to be now; false when no call
// runs.
bool LuaScriptEndingDue(lua_State *state);

// What a screen's components keep for its scripts (script-keep.h) counts as memory of the script's
// state: bytes more for the state (through its coroutines too), under the same limits as what Lua
// allocates in it. False, and nothing charged, when the state or the states together may not
// hold that much more; true for a state without a count. What is charged is given back through
// the state's account, and whatever is left when the state closes (a POOLED state's: when its
// account has been given it all back).
bool LuaChargeStateMemory(lua_State *state, size_t bytes);
// The account of a state's charges: a number no other state has in the run, which outlives the
// state (0 for a state without a count). Charging an account is LuaChargeStateMemory on its
// state; giving back takes off what was charged (no more than the state holds so). An account
// whose state has closed refuses nothing and takes nothing back, but a POOLED state's lives on in
// the pool, under the same limits, for as long as something is charged to it. Charging and giving
// back run on the thread that runs the state's scripts, or while none runs.
uint64_t LuaStateAccount(lua_State *state);
bool LuaChargeAccount(uint64_t account, size_t bytes);
void LuaGiveBackToAccount(uint64_t account, size_t bytes);
// What scripts build: a screen's components (CreateComp), the screens made by scripts
// (CreateScreen) and the UI files they load into a screen (LoadUI), each of the last two with a
// Lua state of its own (OWN_PART), kept for the run.
const int LUA_MOST_COMPS_PER_SCREEN = 4096;
const int LUA_MOST_SCRIPT_SCREENS = 64;
const int LUA_MOST_SCRIPT_UI_LOADS = 64;

// What the calls begun after the quit request have between them: half the quit's answer deadline
// (quit_answer_deadline_ms, korva-settings.h), so that the frame the request came in still ends in
// time to start the shutdown, and no more than a quarter of its end deadline
// (quit_end_deadline_ms), which leaves the rest of the shutdown three quarters of it.
const int LUA_SHUTDOWN_SHARE_OF_QUIT_ANSWER = 2;
const int LUA_SHUTDOWN_SHARE_OF_QUIT_END = 4;
const int LUA_DEFAULT_SHUTDOWN_SCRIPTS_MS =
    std::min(KV_DEFAULT_QUIT_ANSWER_DEADLINE_MS / LUA_SHUTDOWN_SHARE_OF_QUIT_ANSWER,
             KV_DEFAULT_QUIT_END_DEADLINE_MS / LUA_SHUTDOWN_SHARE_OF_QUIT_END);

// Values below 1 restore the defaults.
void LuaSetTimeLimitMs(int milliseconds);
int LuaGetTimeLimitMs();
void LuaSetMemoryLimitMb(int mebibytes);
int LuaGetMemoryLimitMb();
void LuaSetShutdownScriptsMs(int milliseconds);
int LuaGetShutdownScriptsMs();
// Reads the script limits' product values through the core; a value that is not a positive
// whole number in range is reported in the log and leaves the default. The shutdown's share
// follows the quit's deadlines as the platform reads them (a value out of their range keeps the
// default deadline, which the platform reports; an end deadline shorter than the answer deadline
// is raised to it).
void LuaReadScriptLimitSettings();
// Test seam: the millisecond clock the limit is measured on; null restores the steady clock.
void LuaSetScriptClockForTesting(int64_t (*now_ms)());
