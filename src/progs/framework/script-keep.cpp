#include "script-keep.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

const size_t kDefaultLimit = (size_t)64 << 20;

std::atomic<size_t> g_limit{kDefaultLimit};
// What scripts made the game keep for the run, and the saved data held.
std::atomic<size_t> g_grown{0};
std::atomic<size_t> g_saved{0};

thread_local ScriptKeepScope *t_scope = nullptr;
// Open ScriptKeepAdmitted on this thread.
thread_local int t_admitted = 0;
// The innermost ScriptKeepGameWork on this thread: whether one is open, and the scope that was
// open when it began.
thread_local bool t_game_work = false;
thread_local const ScriptKeepScope *t_game_work_scope = nullptr;

int Clamped(size_t bytes) { return bytes < (size_t)INT_MAX ? (int)bytes : INT_MAX; }

// Adds growth to the run's count unless the total would pass the limit.
bool GrowForTheRun(size_t growth) {
    size_t grown = g_grown.load();
    do {
        if (grown + growth + g_saved.load() > g_limit.load())
            return false;
    } while (!g_grown.compare_exchange_weak(grown, grown + growth));
    return true;
}

} // namespace

ScriptKeepScope::ScriptKeepScope(const char *function, const ScriptKeepCaller &caller)
    : function_(function != nullptr ? function : "?"), caller_(caller), outer_(t_scope) {
    refusal_[0] = 0;
    t_scope = this;
}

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
    return t_scope != nullptr && !(t_game_work && t_scope == t_game_work_scope);
}

ScriptKeepAdmitted::ScriptKeepAdmitted() { t_admitted++; }

ScriptKeepAdmitted::~ScriptKeepAdmitted() { t_admitted--; }

bool ScriptKeepAdmitScript(ScriptKept where, size_t largest, size_t growth) {
    ScriptKeepScope *scope = t_scope;
    if (scope == nullptr || t_admitted > 0)
        return true;
    char why[160];
    if (largest > SCRIPT_KEPT_TEXT_LIMIT) {
        snprintf(why, sizeof why, "a value of %d bytes is more than a script may store (%d bytes)",
                 Clamped(largest), Clamped(SCRIPT_KEPT_TEXT_LIMIT));
        scope->Refuse(why);
        return false;
    }
    if (growth == 0)
        return true;
    if (where == ScriptKept::BY_SCREEN) {
        if (scope->caller_.charge != nullptr &&
            scope->caller_.charge(scope->caller_.state, growth))
            return true;
        scope->Refuse("the script's screen would hold more than the script's memory");
        return false;
    }
    if (GrowForTheRun(growth))
        return true;
    snprintf(why, sizeof why, "scripts have made the game keep more than %d MB",
             Clamped(g_limit.load() >> 20));
    scope->Refuse(why);
    return false;
}

bool ScriptKeepAdmit(ScriptKept where, const ScriptKeptText *texts, int count, size_t overhead) {
    ScriptKeepScope *scope = t_scope;
    if (scope == nullptr || t_admitted > 0 || scope->caller_.handed_over == nullptr)
        return true;
    bool scripts = false;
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
    return !scripts || ScriptKeepAdmitScript(where, largest, growth);
}

void ScriptKeepHoldSaved(size_t bytes) { g_saved += bytes; }

void ScriptKeepReleaseSaved(size_t bytes) {
    size_t saved = g_saved.load();
    while (!g_saved.compare_exchange_weak(saved, saved > bytes ? saved - bytes : 0)) {
    }
}

void ScriptKeepSetLimit(size_t bytes) { g_limit = bytes > 0 ? bytes : kDefaultLimit; }

size_t ScriptKeepLimit() { return g_limit.load(); }

size_t ScriptKeptBytes() { return g_grown.load() + g_saved.load(); }

void ScriptKeepForgetGrowth() { g_grown = 0; }
