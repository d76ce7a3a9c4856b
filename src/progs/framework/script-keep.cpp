/*
 * Decides whether something a script hands over may be kept, and counts what is. A store's
 * question goes through ScriptKeepAdmit, which picks out the script's own texts, to
 * ScriptKeepAdmitScript, which charges either the calling state or the run's total. Thread-local
 * variables tell which script call is running and whether its work is exempt; three shared atomic
 * counts make up the run's total. A refusal is written into the innermost scope, where the caller
 * finds it after the function returns. ScriptKeptHolding keeps its own balance so that a state's
 * memory can be given back later.
 */
#include "script-keep.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "work-watch.h"

namespace {

const size_t kDefaultLimit = (size_t)64 << 20;

std::atomic<size_t> g_limit{kDefaultLimit};
// What scripts made the game keep for the run, the files they read that are kept (and the reads
// under way), and the saved data held.
std::atomic<size_t> g_grown{0};
std::atomic<size_t> g_read{0};
std::atomic<size_t> g_saved{0};

thread_local ScriptKeepScope *t_scope = nullptr;
// Open ScriptKeepAdmitted on this thread.
thread_local int t_admitted = 0;
// The innermost ScriptKeepGameWork on this thread: whether one is open, and the scope that was
// open when it began.
thread_local bool t_game_work = false;
thread_local const ScriptKeepScope *t_game_work_scope = nullptr;

// For messages printed with %d: a larger size shows as INT_MAX instead of turning negative.
int Clamped(size_t bytes) { return bytes < (size_t)INT_MAX ? (int)bytes : INT_MAX; }

// Adds growth to one of the run's counts unless the total would pass the limit.
bool GrowForTheRun(std::atomic<size_t> &count, size_t growth) {
    // A failed exchange reloads counted, so the other counts and the limit are looked at again
    // before the next try, and an update made meanwhile by another thread is not overwritten.
    size_t counted = count.load();
    do {
        size_t others = 0;
        for (const std::atomic<size_t> *other : {&g_grown, &g_read, &g_saved})
            others += other != &count ? other->load() : 0;
        // Growth is compared alone first because the subtraction is unsigned and would wrap for a
        // growth above the limit. With a limit of 100, 30 counted here and 60 in the others, a
        // growth of 10 fits (90 > 90 is false) and 11 is refused (90 > 89).
        if (growth > g_limit.load() || counted + others > g_limit.load() - growth)
            return false;
    } while (!count.compare_exchange_weak(counted, counted + growth));
    return true;
}

// Stops at 0 instead of wrapping: taking 150 from 100 leaves 0. This matters after
// ScriptKeepForgetGrowth, when something charged earlier may still be let go.
void Subtract(std::atomic<size_t> &count, size_t bytes) {
    size_t counted = count.load();
    while (!count.compare_exchange_weak(counted, counted > bytes ? counted - bytes : 0)) {
    }
}

// Why the total refuses; about reading a file when name is given.
struct TotalRefusal {
    char why[160];

    explicit TotalRefusal(const char *name) {
        int written = snprintf(why, sizeof why, "scripts have made the game keep more than %d MB",
                               Clamped(g_limit.load() >> 20));
        // snprintf returns the length it wanted to write, so the name is appended only when the
        // first part fitted; otherwise the offset would point past the buffer.
        if (name != nullptr && written > 0 && (size_t)written < sizeof why)
            snprintf(why + written, sizeof why - written, " (reading '%.64s')", name);
    }
};

} // namespace

// The function name is kept as a pointer and must outlive the scope; a null one becomes "?"
// because Refuse prints it with %s.
ScriptKeepScope::ScriptKeepScope(const char *function, const ScriptKeepCaller &caller)
    : function_(function != nullptr ? function : "?"), caller_(caller), outer_(t_scope) {
    refusal_[0] = 0;
    t_scope = this;
}

// Scopes form a stack through outer_, so they must end in reverse order on the thread that opened
// them.
ScriptKeepScope::~ScriptKeepScope() { t_scope = outer_; }

void ScriptKeepScope::Refuse(const char *why) {
    // The first refusal is the one the error gives.
    if (refused_)
        return;
    refused_ = true;
    snprintf(refusal_, sizeof refusal_, "%s: %s", function_, why);
}

bool ScriptKeepScopeOpen() { return t_scope != nullptr; }

void ScriptKeepRefuse(const char *why) {
    if (t_scope != nullptr && why != nullptr)
        t_scope->Refuse(why);
}

const char *ScriptKeepRefusal() { return t_scope != nullptr ? t_scope->Refusal() : nullptr; }

// Both previous values are saved, so that game work begun inside other game work restores the
// outer one when it ends.
ScriptKeepGameWork::ScriptKeepGameWork()
    : outer_scope_(t_game_work_scope), outer_active_(t_game_work) {
    t_game_work = true;
    t_game_work_scope = t_scope;
}

ScriptKeepGameWork::~ScriptKeepGameWork() {
    t_game_work = outer_active_;
    t_game_work_scope = outer_scope_;
}

bool ScriptKeepWorkIsScripts() {
    // With scope A open, game work records A and the answer is false. If a script function called
    // inside it opens scope B, t_scope differs from A and the answer is true until B closes.
    return t_scope != nullptr && !(t_game_work && t_scope == t_game_work_scope);
}

// A count, not a flag, so that the end of a nested one leaves the outer one in force.
ScriptKeepAdmitted::ScriptKeepAdmitted() { t_admitted++; }

ScriptKeepAdmitted::~ScriptKeepAdmitted() { t_admitted--; }

bool ScriptKeepAdmitScript(ScriptKept where, size_t largest, size_t growth, size_t *charged) {
    ScriptKeepScope *scope = t_scope;
    if (scope == nullptr || t_admitted > 0)
        return true;
    char why[160];
    // Tested before growth, so a text over the limit is refused even when storing it would add no
    // bytes.
    if (largest > SCRIPT_KEPT_TEXT_LIMIT) {
        snprintf(why, sizeof why, "a value of %d bytes is more than a script may store (%d bytes)",
                 Clamped(largest), Clamped(SCRIPT_KEPT_TEXT_LIMIT));
        scope->Refuse(why);
        return false;
    }
    if (growth == 0)
        return true;
    // Comes after the test for zero growth: a store that adds nothing still passes in a scope that
    // has already refused, but nothing more is charged.
    if (scope->refused_)
        return false;
    if (where == ScriptKept::BY_SCREEN) {
        if (scope->caller_.charge != nullptr && scope->caller_.charge(scope->caller_.state, growth))
            return true;
        scope->Refuse("the script's screen would hold more than the script's memory");
        return false;
    }
    if (GrowForTheRun(g_grown, growth)) {
        // Added to, not set, so one variable can collect the charges of several calls. The
        // BY_SCREEN path leaves it alone.
        if (charged != nullptr)
            *charged += growth;
        return true;
    }
    scope->Refuse(TotalRefusal(nullptr).why);
    return false;
}

void ScriptKeepLetGoForTheRun(size_t bytes) { Subtract(g_grown, bytes); }

bool ScriptKeepAdmit(ScriptKept where, const ScriptKeptText *texts, int count, size_t overhead,
                     size_t *charged) {
    ScriptKeepScope *scope = t_scope;
    // Without handed_over there is no telling whose texts these are, so they pass as the game's
    // own.
    if (scope == nullptr || t_admitted > 0 || scope->caller_.handed_over == nullptr)
        return true;
    bool scripts = false;
    // Overhead is counted once, and only matters if a text proves to be the script's. With an
    // overhead of 32, a script text growing by 10 and a game text growing by 20, the growth asked
    // for is 42.
    size_t largest = 0, growth = overhead;
    for (int i = 0; i < count; i++) {
        const char *text = texts[i].text;
        if (text == nullptr || !scope->caller_.handed_over(scope->caller_.state, text))
            continue;
        scripts = true;
        size_t length = strlen(text);
        largest = length > largest ? length : largest;
        growth += texts[i].growth;
    }
    return !scripts || ScriptKeepAdmitScript(where, largest, growth, charged);
}

ScriptKeepRead::ScriptKeepRead(const char *name) : scope_(nullptr), name_(name) {
    ScriptKeepScope *scope = t_scope;
    if (scope != nullptr && t_admitted == 0 && name != nullptr &&
        scope->caller_.handed_over != nullptr &&
        scope->caller_.handed_over(scope->caller_.state, name))
        scope_ = scope;
}

// Keep sets taken_ to 0, so this returns room only for a read that was given up or failed.
ScriptKeepRead::~ScriptKeepRead() { Subtract(g_read, taken_); }

bool ScriptKeepRead::Take(size_t bytes) {
    // The argument is a running total: Take(1000) and then Take(1500) charge 1000 and 500, and a
    // later Take(1200) charges nothing. After a refusal the room already taken stays counted until
    // the read ends.
    if (scope_ == nullptr || bytes <= taken_)
        return true;
    if (!scope_->refused_ && GrowForTheRun(g_read, bytes - taken_)) {
        taken_ = bytes;
        return true;
    }
    scope_->Refuse(TotalRefusal(name_).why);
    return false;
}

bool ScriptKeepRead::ShouldStop() const { return scope_ != nullptr && KVI_WorkShouldStop(); }

size_t ScriptKeepRead::Keep(size_t bytes) {
    if (scope_ == nullptr)
        return 0;
    if (bytes > taken_)
        g_read += bytes - taken_;
    else
        Subtract(g_read, taken_ - bytes);
    // The bytes kept now belong to the owner's later ScriptKeepLetGoRead; without this reset the
    // destructor would give them back as well.
    taken_ = 0;
    return bytes;
}

void ScriptKeepLetGoRead(size_t bytes) { Subtract(g_read, bytes); }

// Added without asking the limit: saved data is never refused, but it leaves less room for what
// scripts add.
void ScriptKeepHoldSaved(size_t bytes) { g_saved += bytes; }

void ScriptKeepReleaseSaved(size_t bytes) { Subtract(g_saved, bytes); }

void ScriptKeepSetLimit(size_t bytes) { g_limit = bytes > 0 ? bytes : kDefaultLimit; }

size_t ScriptKeepLimit() { return g_limit.load(); }

size_t ScriptKeptBytes() { return g_grown.load() + g_read.load() + g_saved.load(); }

void ScriptKeepForgetGrowth() { g_grown = 0; }

ScriptKeptHolding::~ScriptKeptHolding() { Shrink(held_); }

bool ScriptKeptHolding::Grow(size_t bytes) {
    ScriptKeepScope *scope = t_scope;
    // Bytes held on this path raise held_ but not charged_, and the difference is what Shrink lets
    // go of first.
    if (bytes == 0 || scope == nullptr || t_admitted > 0) {
        held_ += bytes;
        return true;
    }
    const ScriptKeepCaller &caller = scope->caller_;
    const ScriptKeepAccounts *accounts = caller.accounts;
    uint64_t account = accounts != nullptr ? accounts->account_of(caller.state) : 0;
    // Another state's script grows the part: its account takes the whole part over.
    bool moves = charged_ > 0 && (accounts != accounts_ || account != account_);
    // The new account is charged for the whole part before the old one gets anything back, so a
    // refusal leaves both as they were. If A holds 300 and a script of B adds 100, B is charged
    // 400 and then A gets 300 back.
    if (caller.charge == nullptr || !caller.charge(caller.state, (moves ? charged_ : 0) + bytes)) {
        scope->Refuse("the script's screen would hold more than the script's memory");
        return false;
    }
    if (moves && accounts_ != nullptr && account_ != 0)
        accounts_->give_back(account_, charged_);
    accounts_ = accounts;
    account_ = account;
    charged_ += bytes;
    held_ += bytes;
    return true;
}

bool ScriptKeptHolding::GrowOnAccount(size_t bytes) {
    if (bytes > 0 && charged_ > 0 && accounts_ != nullptr && account_ != 0) {
        // A refusal returns before held_ changes, so the part's count still matches what it holds.
        if (!accounts_->charge(account_, bytes))
            return false;
        charged_ += bytes;
    }
    held_ += bytes;
    return true;
}

void ScriptKeptHolding::Shrink(size_t bytes) {
    held_ -= bytes < held_ ? bytes : held_;
    // Uncharged bytes go first. With 500 held and 300 charged, shrinking by 100 gives nothing
    // back; shrinking by 250 more leaves 150 held and gives back 150.
    GiveBackPastHeld();
}

bool ScriptKeptHolding::Hold(size_t bytes) {
    if (bytes >= held_)
        return Grow(bytes - held_);
    Shrink(held_ - bytes);
    return true;
}

void ScriptKeptHolding::GiveBackPastHeld() {
    if (charged_ <= held_)
        return;
    if (accounts_ != nullptr && account_ != 0)
        accounts_->give_back(account_, charged_ - held_);
    // Lowered even when there is no account to give back to, which keeps charged_ from exceeding
    // held_.
    charged_ = held_;
}
