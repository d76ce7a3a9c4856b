#include "lua/script-budget.h"

#include <lauxlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "bitmap-budget.h"
#include "korva-interface.h"
#include "korva-settings.h"
#include "managers/feature-manager.h"
#include "managers/program-record.h"
#include "script-keep.h"
#include "work-watch.h"

// What a state made by LuaNewBudgetedState has allocated, and whether a script in it went past
// the limit. Used by the thread that runs the state.
struct StateBudget {
    // What Lua allocated in the state, and what its screen keeps for its scripts
    // (LuaChargeStateMemory).
    size_t used = 0;
    size_t kept = 0;
    // What of the two the state draws from the shared pool (the part past its own).
    size_t pooled = 0;
    // Calls into the state now running (LuaScriptCall): the limit holds only while one does.
    int enforcing = 0;
    // The state of the outermost such call, whose next instruction ends the script once the
    // limit is passed.
    lua_State *call_state = nullptr;
    // The number of the state's account (LuaStateAccount).
    uint64_t account = 0;
    // The running call went past the limit: it ends at its next instruction.
    bool over = false;
    // ... and it was the shared pool that it passed.
    bool over_together = false;
    // The state's first LUA_STATE_OWN_MEMORY is its own (LuaStateMemory::OWN_PART).
    bool own_part = true;
    // A POOLED state not yet set up: what would pass a limit is refused outright.
    bool setting_up = false;
    // The state has closed; a POOLED state's budget lives on for what is charged to it.
    bool closed = false;
};

namespace {

// A day: anything longer is a typing error rather than a limit.
const long kLongestLimitMs = 24L * 60 * 60 * 1000;
// More than any machine this runs on could give one script.
const long kLargestMemoryLimitMb = 64L * 1024;

std::atomic<int> g_limit_ms{LUA_DEFAULT_TIME_LIMIT_MS};
std::atomic<int> g_memory_limit_mb{LUA_DEFAULT_MEMORY_LIMIT_MB};
std::atomic<int64_t (*)()> g_clock{nullptr};
std::atomic<int> g_shutdown_scripts_ms{LUA_DEFAULT_SHUTDOWN_SCRIPTS_MS};
// When the first call begun after the quit request began, on the scripts' clock; 0 while none
// has (a call begun with no quit requested puts it back: a new run in the same process).
std::atomic<int64_t> g_shutdown_scripts_began{0};

// POOL: the state passed the pool the states share rather than its own limit. SHUTDOWN: a call
// begun after the quit request ran past what such calls have between them.
enum class Ending { NONE, TIME, QUIT, MEMORY, POOL, SHUTDOWN };

// An allocation at least this large looks at the clock: the copy or fill that follows it costs
// more than the look, and a loop of such instructions would otherwise run thousands of them
// between two looks.
const size_t kTimedAllocationBytes = 256 * 1024;

// The outermost call into Lua running on this thread.
struct RunningCall {
    int depth = 0;
    int64_t started_ms = 0;
    // A call that begins after the quit request (the shutdown's own scripts) is not ended by it,
    // but runs no later than shutdown_ends_ms.
    bool quit_before = false;
    int64_t shutdown_ends_ms = 0;
    Ending ending = Ending::NONE;
    // Why the call was ended, for the log line the outermost call writes when it returns.
    char ended_because[256] = "";
};
thread_local RunningCall t_call;
thread_local uint64_t t_calls_begun = 0;

size_t MemoryLimitBytes() { return (size_t)g_memory_limit_mb.load() << 20; }

// What the states made by LuaNewBudgetedState draw from the shared pool, all together: making
// more screens gives a mod no more memory, and the states that keep to their own part never meet
// the pool's limit.
std::atomic<size_t> g_pool_used{0};

size_t PoolLimitBytes() { return MemoryLimitBytes() * LUA_SHARED_POOL_LIMITS; }

// The live states' budgets by their account, so that what was charged to a state is given back
// to it only while it lives: a component may outlive the state of the script that grew it.
struct Accounts {
    std::mutex lock;
    uint64_t last = 0;
    std::unordered_map<uint64_t, StateBudget *> budgets;
};
Accounts &TheAccounts() {
    static Accounts *accounts = new Accounts(); // never destroyed: states close at exit
    return *accounts;
}

// The part of what a state holds that comes from the pool.
size_t Pooled(const StateBudget *budget, size_t held) {
    size_t own = budget->own_part ? std::min(LUA_STATE_OWN_MEMORY, MemoryLimitBytes()) : 0;
    return held > own ? held - own : 0;
}

// After the state's holding changed: the pool follows (unsigned arithmetic wraps both ways).
void Repool(StateBudget *budget) {
    size_t pooled = Pooled(budget, budget->used + budget->kept);
    g_pool_used += pooled - budget->pooled;
    budget->pooled = pooled;
}

// Whether holding after bytes would take the state past its own limit, or draw on a pool that
// would then be past its limit (by slack more).
bool PastOwnLimit(size_t after, size_t slack) { return after > MemoryLimitBytes() + slack; }
bool PastPool(const StateBudget *budget, size_t after, size_t slack) {
    size_t pooled = Pooled(budget, after);
    return pooled > budget->pooled &&
           g_pool_used.load() - budget->pooled + pooled > PoolLimitBytes() + slack;
}

bool TimeIsUp();

// Why a POOLED state was not made, for the function a script called that asked for it.
const char kNoRoomForState[] =
    "the game's scripts together would use more than their memory with another Lua state";

// While a POOLED state is set up no script runs in it to end: an allocation that would pass a limit
// fails, and so does the set-up.
bool AdmitSetUp(StateBudget *budget, size_t after) {
    if (!PastOwnLimit(after, 0) && !PastPool(budget, after, 0))
        return true;
    ScriptKeepRefuse(kNoRoomForState);
    return false;
}

// Past a limit a script still runs to its next instruction, where it is ended with an error that
// names it; only an allocation that would take it a quarter of a limit further is refused outright
// (one instruction can ask for a lot at once: a concatenation, string.rep).
void *BudgetedAlloc(void *data, void *block, size_t old_size, size_t new_size) {
    StateBudget *budget = static_cast<StateBudget *>(data);
    if (new_size == 0) {
        free(block);
        budget->used -= old_size;
        Repool(budget);
        return nullptr;
    }
    if (new_size > old_size && budget->setting_up &&
        !AdmitSetUp(budget, budget->used + budget->kept - old_size + new_size))
        return nullptr;
    if (new_size > old_size && budget->enforcing > 0) {
        size_t after = budget->used + budget->kept - old_size + new_size;
        bool own = PastOwnLimit(after, 0);
        bool together = PastPool(budget, after, 0);
        if ((own || together) && !budget->over) {
            budget->over = true;
            budget->over_together = together && !own;
            // lua_sethook may be called at any moment: the script ends at its next instruction.
            if (budget->call_state != nullptr)
                lua_sethook(budget->call_state, lua_gethook(budget->call_state), LUA_MASKCOUNT, 1);
        }
        size_t slack = MemoryLimitBytes() / 4;
        if (PastOwnLimit(after, slack) || PastPool(budget, after, slack))
            return nullptr;
        if (new_size - old_size >= kTimedAllocationBytes && budget->call_state != nullptr &&
            TimeIsUp())
            lua_sethook(budget->call_state, lua_gethook(budget->call_state), LUA_MASKCOUNT, 1);
    }
    void *moved = realloc(block, new_size);
    if (moved == nullptr)
        return nullptr;
    budget->used = budget->used - old_size + new_size;
    Repool(budget);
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
    if (call.depth == 0)
        return false;
    int64_t now = NowMs();
    return now - call.started_ms > (int64_t)g_limit_ms.load() ||
           (call.quit_before && now > call.shutdown_ends_ms);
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

// The first reason the running call was ended is the one its log line gives.
void RememberEnding(const char *text) {
    RunningCall &call = t_call;
    if (call.depth > 0 && call.ended_because[0] == 0 && text != nullptr)
        snprintf(call.ended_because, sizeof(call.ended_because), "%s", text);
}

// From then on the hook of this state (or coroutine) runs at every instruction, so that code
// which caught the error (pcall, a nested file or call) ends at its next instruction; its next
// call restores the interval. The message names the innermost script function with its line;
// where none runs on the state (a file the game compiles itself), the script given, else "?:0".
[[noreturn]] void RaiseEnding(lua_State *state, Ending ending, const char *script) {
    lua_sethook(state, lua_gethook(state), LUA_MASKCOUNT, 1);
    lua_Debug where;
    if (WhereScriptRuns(state, &where))
        lua_pushfstring(state, "%s:%d", where.short_src, where.currentline);
    else
        lua_pushfstring(state, "%s", script != nullptr ? script : "?:0");
    const char *at = lua_tostring(state, -1);
    if (ending == Ending::QUIT)
        lua_pushfstring(state, "%s: script ended because the game is quitting", at);
    else if (ending == Ending::POOL)
        lua_pushfstring(state, "%s: %s", at, kOverTogether);
    else if (ending == Ending::MEMORY)
        lua_pushfstring(state, "%s: script used more than %d MB of memory and was ended", at,
                        g_memory_limit_mb.load());
    else if (ending == Ending::SHUTDOWN)
        lua_pushfstring(state,
                        "%s: script ran past the %d ms the game's scripts have while it quits "
                        "and was ended",
                        at, g_shutdown_scripts_ms.load());
    else
        lua_pushfstring(state, "%s: script ran longer than %d ms and was ended", at,
                        g_limit_ms.load());
    lua_remove(state, -2);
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
            // The reason stays with the call: the states of its outer calls end for it too.
            call.ending = budget->over_together ? Ending::POOL : Ending::MEMORY;
        else if (int64_t now = NowMs(); now - call.started_ms > (int64_t)g_limit_ms.load())
            call.ending = Ending::TIME;
        else if (call.quit_before && now > call.shutdown_ends_ms)
            call.ending = Ending::SHUTDOWN;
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
        RaiseEnding(state, call.ending, nullptr);
}

// A whole number from 1 to most, or 0 (with a log line) for anything else; 0 also for no value.
long ReadPositiveSetting(const char *name, long most, long default_value) {
    const char *value = g_FeatureManager.GetProductValue(name);
    if (value == nullptr || value[0] == 0)
        return 0;
    long number = 0;
    if (!KV_StrToWholeNumberIn(value, 1, most, &number)) {
        kv->Log(KV_LOG_WARNING,
                "LuaManager: %s '%s' is not a whole number from 1 to %ld; scripts get %ld.\n",
                name, value, most, default_value);
        return 0;
    }
    return number;
}

// A quit deadline as the platform keeps it: the setting when it is a whole number in the
// deadlines' range, else the default (the platform reports a value it does not take).
long QuitDeadlineMs(const char *name, long default_ms) {
    long number = default_ms;
    KV_StrToWholeNumberIn(g_FeatureManager.GetProductValue(name), KV_QUIT_DEADLINE_LEAST_MS,
                          KV_QUIT_DEADLINE_MOST_MS, &number);
    return number;
}

// What the calls begun after the quit request have between them, by the deadlines in force.
long ShutdownScriptsMs() {
    long answer =
        QuitDeadlineMs(KV_SETTING_QUIT_ANSWER_DEADLINE_MS, KV_DEFAULT_QUIT_ANSWER_DEADLINE_MS);
    long end = std::max(
        answer, QuitDeadlineMs(KV_SETTING_QUIT_END_DEADLINE_MS, KV_DEFAULT_QUIT_END_DEADLINE_MS));
    return std::min(answer / LUA_SHUTDOWN_SHARE_OF_QUIT_ANSWER,
                    end / LUA_SHUTDOWN_SHARE_OF_QUIT_END);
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
    if (call.quit_before) {
        // The first call of the shutdown starts what they all have; each ends by its end.
        int64_t none = 0;
        g_shutdown_scripts_began.compare_exchange_strong(none, call.started_ms);
        call.shutdown_ends_ms = g_shutdown_scripts_began.load() + g_shutdown_scripts_ms.load();
    } else if (g_shutdown_scripts_began.load() != 0) {
        g_shutdown_scripts_began = 0;
    }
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

lua_State *LuaNewBudgetedState(LuaStateMemory memory) {
    StateBudget *budget = new StateBudget();
    budget->own_part = memory == LuaStateMemory::OWN_PART;
    budget->setting_up = !budget->own_part;
    lua_State *state = lua_newstate(BudgetedAlloc, budget);
    if (state == nullptr) {
        delete budget;
        return nullptr;
    }
    lua_atpanic(state, Panic);
    Accounts &accounts = TheAccounts();
    std::lock_guard<std::mutex> guard(accounts.lock);
    budget->account = ++accounts.last;
    accounts.budgets[budget->account] = budget;
    return state;
}

void LuaEndStateSetUp(lua_State *state) {
    if (StateBudget *budget = BudgetOf(state))
        budget->setting_up = false;
}

namespace {

// Ends the count of a closed state. Under the accounts' lock.
void Forget(Accounts &accounts, StateBudget *budget) {
    accounts.budgets.erase(budget->account);
    budget->kept = 0;
    Repool(budget);
    delete budget;
}

} // namespace

void LuaCloseBudgetedState(lua_State *state) {
    if (state == nullptr)
        return;
    StateBudget *budget = BudgetOf(state);
    lua_close(state);
    if (budget == nullptr)
        return;
    Accounts &accounts = TheAccounts();
    std::lock_guard<std::mutex> guard(accounts.lock);
    budget->closed = true;
    budget->setting_up = false;
    // Such states come and go as often as scripts like: what their scripts made components keep
    // stays counted until the components let go of it.
    if (budget->own_part || budget->kept == 0)
        Forget(accounts, budget);
}

size_t LuaStateMemoryUsed(lua_State *state) {
    StateBudget *budget = BudgetOf(state);
    return budget != nullptr ? budget->used + budget->kept : 0;
}

namespace {

bool Charge(StateBudget *budget, size_t bytes) {
    if (budget == nullptr)
        return true;
    size_t after = budget->used + budget->kept + bytes;
    if (PastOwnLimit(after, 0) || PastPool(budget, after, 0))
        return false;
    budget->kept += bytes;
    Repool(budget);
    return true;
}

} // namespace

bool LuaChargeStateMemory(lua_State *state, size_t bytes) { return Charge(BudgetOf(state), bytes); }

uint64_t LuaStateAccount(lua_State *state) {
    StateBudget *budget = BudgetOf(state);
    return budget != nullptr ? budget->account : 0;
}

bool LuaChargeAccount(uint64_t account, size_t bytes) {
    Accounts &accounts = TheAccounts();
    std::lock_guard<std::mutex> guard(accounts.lock);
    auto found = accounts.budgets.find(account);
    return found == accounts.budgets.end() || Charge(found->second, bytes);
}

void LuaGiveBackToAccount(uint64_t account, size_t bytes) {
    Accounts &accounts = TheAccounts();
    std::lock_guard<std::mutex> guard(accounts.lock);
    auto found = accounts.budgets.find(account);
    if (found == accounts.budgets.end())
        return;
    StateBudget *budget = found->second;
    budget->kept -= std::min(bytes, budget->kept);
    Repool(budget);
    if (budget->closed && budget->kept == 0)
        Forget(accounts, budget);
}

void LuaInstallTimeLimit(lua_State *state) {
    lua_sethook(state, CheckTime, LUA_MASKCOUNT, LUA_TIME_CHECK_INSTRUCTIONS);
    // Finalisers run with hooks switched off, so a __gc method could loop where no limit reaches
    // it; newproxy is the only way a script makes an object that has one.
    lua_pushnil(state);
    lua_setfield(state, LUA_GLOBALSINDEX, "newproxy");
}

uint64_t LuaScriptCallsOnThisThread() { return t_calls_begun; }

void LuaCheckScriptBudget(lua_State *state, const char *script) {
    RunningCall &call = t_call;
    if (EndingDue(state, call))
        RaiseEnding(state, call.ending, script);
}

bool LuaScriptEndingDue(lua_State *state) { return EndingDue(state, t_call); }

void LuaInstallWorkWatch() {
    KvWorkWatch watch;
    watch.for_script = ScriptKeepWorkIsScripts;
    watch.should_stop = [] {
        return t_call.depth > 0 ? EndingDue(nullptr, t_call) : QuitRequested();
    };
    watch.refused = ScriptKeepRefuse;
    KVI_SetWorkWatch(&watch);
}

void LuaSetTimeLimitMs(int milliseconds) {
    g_limit_ms = milliseconds > 0 ? milliseconds : LUA_DEFAULT_TIME_LIMIT_MS;
}

int LuaGetTimeLimitMs() { return g_limit_ms.load(); }

void LuaSetMemoryLimitMb(int mebibytes) {
    g_memory_limit_mb = mebibytes > 0 ? mebibytes : LUA_DEFAULT_MEMORY_LIMIT_MB;
    // What scripts make the game keep for the run may add up to the limit of one state, and the
    // pictures they make it decode to a few times that, beside the room of the game's own in the
    // total of all decoded pictures (bitmap-budget.h).
    ScriptKeepSetLimit(MemoryLimitBytes());
    size_t script_pictures = (size_t)KV_SCRIPT_PICTURE_LIMITS * MemoryLimitBytes();
    KVI_SetScriptPictureLimit(script_pictures);
    KVI_SetPictureLimit(KV_GAME_PICTURE_BYTES + script_pictures);
}

int LuaGetMemoryLimitMb() { return g_memory_limit_mb.load(); }

void LuaSetShutdownScriptsMs(int milliseconds) {
    g_shutdown_scripts_ms = milliseconds > 0 ? milliseconds : LUA_DEFAULT_SHUTDOWN_SCRIPTS_MS;
}

int LuaGetShutdownScriptsMs() { return g_shutdown_scripts_ms.load(); }

void LuaReadScriptLimitSettings() {
    LuaSetTimeLimitMs(
        (int)ReadPositiveSetting(KV_SETTING_SCRIPT_TIME_LIMIT_MS, kLongestLimitMs, LUA_DEFAULT_TIME_LIMIT_MS));
    LuaSetMemoryLimitMb((int)ReadPositiveSetting(KV_SETTING_SCRIPT_MEMORY_LIMIT_MB, kLargestMemoryLimitMb,
                                                 LUA_DEFAULT_MEMORY_LIMIT_MB));
    LuaSetShutdownScriptsMs((int)ShutdownScriptsMs());
}

void LuaSetScriptClockForTesting(int64_t (*now_ms)()) {
    g_clock = now_ms;
    // A time read on the other clock means nothing on this one.
    g_shutdown_scripts_began = 0;
}
