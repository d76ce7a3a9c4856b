#include "lua/script-budget.h"

#include <lauxlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>

#include "korva-interface.h"
#include "managers/feature-manager.h"
#include "managers/program-hooks.h"

const char *const LUA_TIME_LIMIT_SETTING = "script_time_limit_ms";

namespace {

// A day: anything longer is a typing error rather than a limit.
const long kLongestLimitMs = 24L * 60 * 60 * 1000;

std::atomic<int> g_limit_ms{LUA_DEFAULT_TIME_LIMIT_MS};
std::atomic<int64_t (*)()> g_clock{nullptr};

enum class Ending { NONE, TIME, QUIT };

// The outermost call into Lua running on this thread.
struct RunningCall {
    int depth = 0;
    int64_t started_ms = 0;
    // A call that begins after the quit request (the shutdown's own scripts) is not ended by it.
    bool quit_before = false;
    Ending ending = Ending::NONE;
};
thread_local RunningCall t_call;

int64_t NowMs() {
    if (int64_t (*clock)() = g_clock.load())
        return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The quit byte of the program record: kv->RequestShutdown, the quit signals and the window's
// close button raise it, from any thread.
bool QuitRequested() {
    KvProgram *record = ProgramRecord();
    return record != nullptr && __atomic_load_n(&record->parms.quit_requested, __ATOMIC_ACQUIRE);
}

// Inside the hook, level 0 is the Lua function that was running: the script the error names.
// From then on the hook of this state (or coroutine) runs at every instruction, so that code
// which caught the error (pcall, a nested file or call) ends at its next instruction; its next
// call restores the interval.
[[noreturn]] void RaiseEnding(lua_State *state, Ending ending) {
    lua_sethook(state, lua_gethook(state), LUA_MASKCOUNT, 1);
    lua_Debug where;
    const char *script = "?";
    int line = 0;
    if (lua_getstack(state, 0, &where) && lua_getinfo(state, "Sl", &where)) {
        script = where.short_src;
        line = where.currentline;
    }
    if (ending == Ending::QUIT)
        lua_pushfstring(state, "%s:%d: script ended because the game is quitting", script, line);
    else
        lua_pushfstring(state, "%s:%d: script ran longer than %d ms and was ended", script, line,
                        g_limit_ms.load());
    lua_error(state);
    abort(); // lua_error does not return
}

void CheckTime(lua_State *state, lua_Debug *) {
    RunningCall &call = t_call;
    if (call.depth == 0 || call.ending == Ending::NONE) {
        if (lua_gethookcount(state) != LUA_TIME_CHECK_INSTRUCTIONS)
            lua_sethook(state, CheckTime, LUA_MASKCOUNT, LUA_TIME_CHECK_INSTRUCTIONS);
    }
    if (call.depth == 0)
        return;
    if (call.ending == Ending::NONE) {
        if (!call.quit_before && QuitRequested())
            call.ending = Ending::QUIT;
        else if (NowMs() - call.started_ms > (int64_t)g_limit_ms.load())
            call.ending = Ending::TIME;
        else
            return;
    }
    RaiseEnding(state, call.ending);
}

} // namespace

LuaScriptCall::LuaScriptCall() {
    RunningCall &call = t_call;
    if (call.depth++ > 0)
        return;
    call.started_ms = NowMs();
    call.quit_before = QuitRequested();
    call.ending = Ending::NONE;
}

LuaScriptCall::~LuaScriptCall() {
    RunningCall &call = t_call;
    if (--call.depth == 0)
        call.ending = Ending::NONE;
}

void LuaInstallTimeLimit(lua_State *state) {
    lua_sethook(state, CheckTime, LUA_MASKCOUNT, LUA_TIME_CHECK_INSTRUCTIONS);
    // Finalisers run with hooks switched off, so a __gc method could loop where no limit reaches
    // it; newproxy is the only way a script makes an object that has one.
    lua_pushnil(state);
    lua_setfield(state, LUA_GLOBALSINDEX, "newproxy");
}

void LuaSetTimeLimitMs(int milliseconds) {
    g_limit_ms = milliseconds > 0 ? milliseconds : LUA_DEFAULT_TIME_LIMIT_MS;
}

int LuaGetTimeLimitMs() { return g_limit_ms.load(); }

void LuaReadTimeLimitSetting() {
    const char *value = g_FeatureManager.GetProductValue(LUA_TIME_LIMIT_SETTING);
    if (value == nullptr || value[0] == 0) {
        LuaSetTimeLimitMs(0);
        return;
    }
    char *end = nullptr;
    errno = 0;
    long milliseconds = strtol(value, &end, 10);
    if (errno != 0 || end == value || *end != 0 || milliseconds < 1 ||
        milliseconds > kLongestLimitMs) {
        kv->Log(KV_LOG_WARNING,
                "LuaManager: %s '%s' is not a number of milliseconds from 1 to %ld; scripts get "
                "%d ms.\n",
                LUA_TIME_LIMIT_SETTING, value, kLongestLimitMs, LUA_DEFAULT_TIME_LIMIT_MS);
        LuaSetTimeLimitMs(0);
        return;
    }
    LuaSetTimeLimitMs((int)milliseconds);
}

void LuaSetScriptClockForTesting(int64_t (*now_ms)()) { g_clock = now_ms; }
