#include "lua/script-budget.h"

#include <lauxlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "korva-interface.h"
#include "korva-settings.h"
#include "managers/feature-manager.h"
#include "managers/program-hooks.h"

// What a state made by LuaNewBudgetedState has allocated, and whether a script in it went past
// the limit. Used by the thread that runs the state.
struct StateBudget {
    size_t used = 0;
    // Calls into the state now running (LuaScriptCall): the limit holds only while one does.
    int enforcing = 0;
    // The state of the outermost such call, whose next instruction ends the script once the
    // limit is passed.
    lua_State *call_state = nullptr;
    // The running call went past the limit: it ends at its next instruction.
    bool over = false;
    // ... and it was the limit of all states together that it passed.
    bool over_together = false;
};

namespace {

// A day: anything longer is a typing error rather than a limit.
const long kLongestLimitMs = 24L * 60 * 60 * 1000;
// More than any machine this runs on could give one script.
const long kLargestMemoryLimitMb = 64L * 1024;

std::atomic<int> g_limit_ms{LUA_DEFAULT_TIME_LIMIT_MS};
std::atomic<int> g_memory_limit_mb{LUA_DEFAULT_MEMORY_LIMIT_MB};
std::atomic<int64_t (*)()> g_clock{nullptr};
// The growth of what scripts made the game keep through its functions (LuaKeepForScript).
std::atomic<size_t> g_kept_bytes{0};

enum class Ending { NONE, TIME, QUIT, MEMORY };

// An allocation at least this large looks at the clock: the copy or fill that follows it costs
// more than the look, and a loop of such instructions would otherwise run thousands of them
// between two looks.
const size_t kTimedAllocationBytes = 256 * 1024;

// The outermost call into Lua running on this thread.
struct RunningCall {
    int depth = 0;
    int64_t started_ms = 0;
    // A call that begins after the quit request (the shutdown's own scripts) is not ended by it.
    bool quit_before = false;
    Ending ending = Ending::NONE;
    // Why the call was ended, for the log line the outermost call writes when it returns.
    char ended_because[256] = "";
};
thread_local RunningCall t_call;
thread_local uint64_t t_calls_begun = 0;

size_t MemoryLimitBytes() { return (size_t)g_memory_limit_mb.load() << 20; }

// Every screen's UI set has a state of its own: all states together may hold this many times the
// limit of one, so that making more screens gives a mod no more memory.
const int kAllStatesLimits = 4;
// What every state made by LuaNewBudgetedState holds.
std::atomic<size_t> g_all_states_used{0};

size_t AllStatesLimitBytes() { return MemoryLimitBytes() * kAllStatesLimits; }

bool TimeIsUp();

// Past the limit a script still runs to its next instruction, where it is ended with an error
// that names it; only an allocation that would take the state this far beyond it is refused
// outright (one instruction can ask for a lot at once: a concatenation, string.rep).
size_t HardMemoryLimitBytes() {
    size_t limit = MemoryLimitBytes();
    return limit + limit / 4;
}

void *BudgetedAlloc(void *data, void *block, size_t old_size, size_t new_size) {
    StateBudget *budget = static_cast<StateBudget *>(data);
    if (new_size == 0) {
        free(block);
        budget->used -= old_size;
        g_all_states_used -= old_size;
        return nullptr;
    }
    if (new_size > old_size && budget->enforcing > 0) {
        size_t after = budget->used - old_size + new_size;
        size_t all_after = g_all_states_used.load() - old_size + new_size;
        bool together = all_after > AllStatesLimitBytes();
        if ((after > MemoryLimitBytes() || together) && !budget->over) {
            budget->over = true;
            budget->over_together = together && after <= MemoryLimitBytes();
            // lua_sethook may be called at any moment: the script ends at its next instruction.
            if (budget->call_state != nullptr)
                lua_sethook(budget->call_state, lua_gethook(budget->call_state), LUA_MASKCOUNT, 1);
        }
        if (after > HardMemoryLimitBytes() ||
            all_after > AllStatesLimitBytes() + MemoryLimitBytes() / 4)
            return nullptr;
        if (new_size - old_size >= kTimedAllocationBytes && budget->call_state != nullptr &&
            TimeIsUp())
            lua_sethook(budget->call_state, lua_gethook(budget->call_state), LUA_MASKCOUNT, 1);
    }
    void *moved = realloc(block, new_size);
    if (moved == nullptr)
        return nullptr;
    budget->used = budget->used - old_size + new_size;
    if (new_size > old_size)
        g_all_states_used += new_size - old_size;
    else
        g_all_states_used -= old_size - new_size;
    return moved;
}

// The count of a state made by LuaNewBudgetedState; null for any other state.
StateBudget *BudgetOf(lua_State *state) {
    if (state == nullptr)
        return nullptr;
    void *data = nullptr;
    lua_Alloc alloc = lua_getallocf(state, &data);
    return alloc == BudgetedAlloc ? static_cast<StateBudget *>(data) : nullptr;
}

int Panic(lua_State *state) {
    fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n",
            lua_tostring(state, -1) ? lua_tostring(state, -1) : "?");
    return 0;
}

int64_t NowMs() {
    if (int64_t (*clock)() = g_clock.load())
        return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Whether the running call on this thread has used up its time (its ending is raised at its next
// instruction).
bool TimeIsUp() {
    const RunningCall &call = t_call;
    return call.depth > 0 && NowMs() - call.started_ms > (int64_t)g_limit_ms.load();
}

// The quit byte of the program record: kv->RequestShutdown, the quit signals and the window's
// close button raise it, from any thread.
bool QuitRequested() {
    KvProgram *record = ProgramRecord();
    return record != nullptr && __atomic_load_n(&record->parms.quit_requested, __ATOMIC_ACQUIRE);
}

// The innermost Lua function on the stack is the script the error names: level 0 inside the
// hook, the caller of a library function that checks the budget. False when there is none.
bool WhereScriptRuns(lua_State *state, lua_Debug *where) {
    for (int level = 0; lua_getstack(state, level, where); level++) {
        if (lua_getinfo(state, "Sl", where) && where->currentline >= 0)
            return true;
    }
    return false;
}

const char kOverTogether[] = "the game's scripts together used more than their memory and this "
                            "one was ended";

bool OverTogether(lua_State *state) {
    StateBudget *budget = BudgetOf(state);
    return budget != nullptr && budget->over_together;
}

// The first reason the running call was ended is the one its log line gives.
void RememberEnding(const char *text) {
    RunningCall &call = t_call;
    if (call.depth > 0 && call.ended_because[0] == 0 && text != nullptr)
        snprintf(call.ended_because, sizeof(call.ended_because), "%s", text);
}

// From then on the hook of this state (or coroutine) runs at every instruction, so that code
// which caught the error (pcall, a nested file or call) ends at its next instruction; its next
// call restores the interval.
[[noreturn]] void RaiseEnding(lua_State *state, Ending ending) {
    lua_sethook(state, lua_gethook(state), LUA_MASKCOUNT, 1);
    lua_Debug where;
    const char *script = "?";
    int line = 0;
    if (WhereScriptRuns(state, &where)) {
        script = where.short_src;
        line = where.currentline;
    }
    if (ending == Ending::QUIT)
        lua_pushfstring(state, "%s:%d: script ended because the game is quitting", script, line);
    else if (ending == Ending::MEMORY && OverTogether(state))
        lua_pushfstring(state, "%s:%d: %s", script, line, kOverTogether);
    else if (ending == Ending::MEMORY)
        lua_pushfstring(state, "%s:%d: script used more than %d MB of memory and was ended",
                        script, line, g_memory_limit_mb.load());
    else
        lua_pushfstring(state, "%s:%d: script ran longer than %d ms and was ended", script, line,
                        g_limit_ms.load());
    RememberEnding(lua_tostring(state, -1));
    lua_error(state);
    abort(); // lua_error does not return
}

// Decides whether the running call must end now; false when it goes on.
bool EndingDue(lua_State *state, RunningCall &call) {
    if (call.depth == 0)
        return false;
    if (call.ending == Ending::NONE) {
        StateBudget *budget = BudgetOf(state);
        if (!call.quit_before && QuitRequested())
            call.ending = Ending::QUIT;
        else if (budget != nullptr && budget->over)
            call.ending = Ending::MEMORY;
        else if (NowMs() - call.started_ms > (int64_t)g_limit_ms.load())
            call.ending = Ending::TIME;
        else
            return false;
    }
    return true;
}

void CheckTime(lua_State *state, lua_Debug *) {
    RunningCall &call = t_call;
    if (call.depth == 0 || call.ending == Ending::NONE) {
        if (lua_gethookcount(state) != LUA_TIME_CHECK_INSTRUCTIONS)
            lua_sethook(state, CheckTime, LUA_MASKCOUNT, LUA_TIME_CHECK_INSTRUCTIONS);
    }
    if (EndingDue(state, call))
        RaiseEnding(state, call.ending);
}

// A whole number from 1 to most, or 0 (with a log line) for anything else; 0 also for no value.
long ReadPositiveSetting(const char *name, long most, long default_value) {
    const char *value = g_FeatureManager.GetProductValue(name);
    if (value == nullptr || value[0] == 0)
        return 0;
    char *end = nullptr;
    errno = 0;
    long number = strtol(value, &end, 10);
    if (errno != 0 || end == value || *end != 0 || number < 1 || number > most) {
        kv->Log(KV_LOG_WARNING,
                "LuaManager: %s '%s' is not a whole number from 1 to %ld; scripts get %ld.\n",
                name, value, most, default_value);
        return 0;
    }
    return number;
}

} // namespace

LuaScriptCall::LuaScriptCall(lua_State *state) : state_(state), budget_(BudgetOf(state)) {
    t_calls_begun++;
    if (budget_ != nullptr && budget_->enforcing++ == 0) {
        budget_->call_state = state;
        budget_->over = false;
        budget_->over_together = false;
    }
    RunningCall &call = t_call;
    if (call.depth++ > 0)
        return;
    call.started_ms = NowMs();
    call.quit_before = QuitRequested();
    call.ending = Ending::NONE;
}

LuaScriptCall::~LuaScriptCall() {
    t_calls_begun++;
    if (budget_ != nullptr && --budget_->enforcing == 0)
        budget_->call_state = nullptr;
    RunningCall &call = t_call;
    if (--call.depth > 0)
        return;
    call.ending = Ending::NONE;
    // Popups reach only the developer: a player's log says why a mod stopped.
    if (call.ended_because[0] != 0 && kv != nullptr && kv->Log != nullptr)
        kv->Log(KV_LOG_WARNING, "LuaManager: a script was ended: %s\n", call.ended_because);
    call.ended_because[0] = 0;
}

void LuaScriptCall::NameMemoryError(int status, const char *script) {
    if (status != LUA_ERRMEM || budget_ == nullptr || !budget_->over)
        return;
    // The program's own text: no limit refuses it, even inside the call.
    int enforcing = budget_->enforcing;
    budget_->enforcing = 0;
    lua_pop(state_, 1);
    if (budget_->over_together)
        lua_pushfstring(state_, "%s: %s", script != nullptr ? script : "?", kOverTogether);
    else
        lua_pushfstring(state_, "%s: script used more than %d MB of memory and was ended",
                        script != nullptr ? script : "?", g_memory_limit_mb.load());
    RememberEnding(lua_tostring(state_, -1));
    budget_->enforcing = enforcing;
}

lua_State *LuaNewBudgetedState() {
    StateBudget *budget = new StateBudget();
    lua_State *state = lua_newstate(BudgetedAlloc, budget);
    if (state == nullptr) {
        delete budget;
        return nullptr;
    }
    lua_atpanic(state, Panic);
    return state;
}

void LuaCloseBudgetedState(lua_State *state) {
    if (state == nullptr)
        return;
    StateBudget *budget = BudgetOf(state);
    lua_close(state);
    delete budget;
}

size_t LuaStateMemoryUsed(lua_State *state) {
    StateBudget *budget = BudgetOf(state);
    return budget != nullptr ? budget->used : 0;
}

void LuaInstallTimeLimit(lua_State *state) {
    lua_sethook(state, CheckTime, LUA_MASKCOUNT, LUA_TIME_CHECK_INSTRUCTIONS);
    // Finalisers run with hooks switched off, so a __gc method could loop where no limit reaches
    // it; newproxy is the only way a script makes an object that has one.
    lua_pushnil(state);
    lua_setfield(state, LUA_GLOBALSINDEX, "newproxy");
}

uint64_t LuaScriptCallsOnThisThread() { return t_calls_begun; }

void LuaCheckScriptBudget(lua_State *state) {
    RunningCall &call = t_call;
    if (EndingDue(state, call))
        RaiseEnding(state, call.ending);
}

bool LuaScriptEndingDue(lua_State *state) { return EndingDue(state, t_call); }

void LuaKeepForScript(lua_State *state, const char *call, size_t value_bytes, size_t growth) {
    if (value_bytes > LUA_KEPT_VALUE_LIMIT)
        luaL_error(state, "%s: a value of %d bytes is more than a script may store (%d bytes)",
                   call, (int)(value_bytes < INT_MAX ? value_bytes : INT_MAX),
                   (int)LUA_KEPT_VALUE_LIMIT);
    if (growth == 0)
        return;
    size_t kept = g_kept_bytes.load();
    do {
        if (kept + growth > MemoryLimitBytes())
            luaL_error(state, "%s: scripts have made the game keep more than %d MB", call,
                       g_memory_limit_mb.load());
    } while (!g_kept_bytes.compare_exchange_weak(kept, kept + growth));
}

void LuaForgetKeptForScripts() { g_kept_bytes = 0; }

void LuaSetTimeLimitMs(int milliseconds) {
    g_limit_ms = milliseconds > 0 ? milliseconds : LUA_DEFAULT_TIME_LIMIT_MS;
}

int LuaGetTimeLimitMs() { return g_limit_ms.load(); }

void LuaSetMemoryLimitMb(int mebibytes) {
    g_memory_limit_mb = mebibytes > 0 ? mebibytes : LUA_DEFAULT_MEMORY_LIMIT_MB;
}

int LuaGetMemoryLimitMb() { return g_memory_limit_mb.load(); }

void LuaReadScriptLimitSettings() {
    LuaSetTimeLimitMs(
        (int)ReadPositiveSetting(KV_SETTING_SCRIPT_TIME_LIMIT_MS, kLongestLimitMs, LUA_DEFAULT_TIME_LIMIT_MS));
    LuaSetMemoryLimitMb((int)ReadPositiveSetting(KV_SETTING_SCRIPT_MEMORY_LIMIT_MB, kLargestMemoryLimitMb,
                                                 LUA_DEFAULT_MEMORY_LIMIT_MB));
}

void LuaSetScriptClockForTesting(int64_t (*now_ms)()) { g_clock = now_ms; }
