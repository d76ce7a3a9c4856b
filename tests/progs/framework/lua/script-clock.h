// The clock of the scripts' time limit for tests: real time plus an offset of the calling thread,
// which a script moves with MoveClock(ms). A script thus runs past its limit in no time, and
// only on its own thread: a call running meanwhile on another thread keeps its time.
#pragma once

#include <lua.h>

#include <chrono>
#include <cstdint>

#include "lua/lua-manager.h"
#include "lua/script-budget.h"

namespace scriptclock {

inline thread_local int64_t offset_ms = 0;

inline int64_t Now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
               .count() +
           offset_ms;
}

inline int MoveClock(lua_State *state) {
    offset_ms += (int64_t)lua_tonumber(state, 1);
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
    LuaSetScriptClockForTesting(nullptr);
    LuaSetTimeLimitMs(0);
}

} // namespace scriptclock
