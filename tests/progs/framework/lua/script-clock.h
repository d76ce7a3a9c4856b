// The clock of the scripts' time limit for tests: real time plus an offset of the calling thread,
// which a script moves with MoveClock(ms). A script thus runs past its limit in no time, and
// only on its own thread: a call running meanwhile on another thread keeps its time. Bindings look
// at the clock as they return; the move shows from the look after MoveClock's own on, so the
// script goes on to its next lines (the loop a test means to end) before it is seen.
#pragma once

#include <lua.h>

#include <chrono>
#include <cstdint>

#include "lua/lua-manager.h"
#include "lua/script-budget.h"

namespace scriptclock {

inline thread_local int64_t offset_ms = 0;
inline thread_local int64_t pending_ms = 0;
inline thread_local bool move_pending = false;

inline int64_t Now() {
    if (move_pending) {
        move_pending = false; // MoveClock's own look
    } else {
        offset_ms += pending_ms;
        pending_ms = 0;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
               .count() +
           offset_ms;
}

inline int MoveClock(lua_State *state) {
    pending_ms += (int64_t)lua_tonumber(state, 1);
    move_pending = true;
    return 0;
}

// Makes the limit run on this clock and gives scripts MoveClock (registered once: the registry
// lives for the process). Call it while kv is in place.
inline void Install() {
    static bool registered = false;
    if (!registered)
        g_LuaManager.AddLuaFunction("MoveClock", MoveClock);
    registered = true;
    LuaSetScriptClockForTesting(Now);
}

inline void Uninstall() {
    pending_ms = 0;
    move_pending = false;
    LuaSetScriptClockForTesting(nullptr);
    LuaSetTimeLimitMs(0);
}

} // namespace scriptclock
