// What the game keeps on behalf of scripts: the values, names and texts a script hands to one of
// the game's functions and that the game then holds (database and profile values and their names,
// profile tags and flags, statistics, global settings, texts recorded for the translators, what a
// screen's components and lines keep). Every function a script calls runs inside a
// ScriptKeepScope, which the Lua manager opens around each of them and which knows the texts the
// script handed over; every store of such things asks ScriptKeepAdmit before it grows. That is the
// one way in: a function added later is bounded by the stores it reaches, without a line of its
// own, and what the game itself keeps while a script's call runs (a player's progress, its own
// texts) is never refused.
// Bounds: one text a script handed over at most SCRIPT_KEPT_TEXT_LIMIT bytes; what the game keeps
// for the run (databases, profiles, translation records) at most the total limit, counted from
// the Lua manager's start together with what the player's saved data held when it was loaded, so
// that one start after another cannot make a save grow; what a screen's components keep counts as
// memory of the calling script's own state (the scope's charge), and goes with it.
// Inside a scope, a store that would pass a bound keeps nothing; the scope remembers why, and the
// function's call ends with an error that names the function once the function returns.
// Threads: a scope belongs to the thread that opened it (the frame thread, or a loader thread that
// runs a screen's scripts); the counts and the limit are shared by all threads.
#pragma once

#include <cstddef>

// The most one text a script hands the game may hold (a value, a name, a text).
const size_t SCRIPT_KEPT_TEXT_LIMIT = 64 * 1024;

// Where what a store keeps belongs.
enum class ScriptKept {
    FOR_THE_RUN, // the databases, profiles, translation records: kept until the game ends
    BY_SCREEN,   // a screen's components and lines: kept as long as the calling script's state
};

// One text a store is about to keep: the text and the bytes it adds (its length when it is new,
// what it grows by when it replaces another, 0 when it changes nothing).
struct ScriptKeptText {
    const char *text;
    size_t growth;
};

// What a scope asks of the scripting side: whether a text is one the calling script handed over
// in this call, and charging bytes to the calling script's own state (false when the state may
// not hold that much more).
struct ScriptKeepCaller {
    void *state;
    bool (*handed_over)(void *state, const char *text);
    bool (*charge)(void *state, size_t bytes);
};

class ScriptKeepScope {
  public:
    // function: the name the error gives (kept as given); caller: the script's side.
    ScriptKeepScope(const char *function, const ScriptKeepCaller &caller);
    ~ScriptKeepScope();
    ScriptKeepScope(const ScriptKeepScope &) = delete;
    ScriptKeepScope &operator=(const ScriptKeepScope &) = delete;

    // Why a store refused during this scope, the function's name first; null when nothing was.
    const char *Refusal() const { return refused_ ? refusal_ : nullptr; }

  private:
    friend bool ScriptKeepAdmitScript(ScriptKept, size_t, size_t);
    friend bool ScriptKeepAdmit(ScriptKept, const ScriptKeptText *, int, size_t);
    friend void ScriptKeepRefuse(const char *);
    void Refuse(const char *why);

    const char *function_;
    ScriptKeepCaller caller_;
    ScriptKeepScope *outer_;
    bool refused_ = false;
    char refusal_[192];
};

// Whether a function a script called runs on this thread (a scope is open).
bool ScriptKeepScopeOpen();

// For a store outside the script's accounts that refuses what the running function asked for on
// its script's behalf (a table of the core whose share of scripts is spent): the function's call
// ends with why, the function's name in front, once the function returns. Nothing outside a
// scope.
void ScriptKeepRefuse(const char *why);

// The game's own work on a thread that runs a function a script called: an effect file that the
// game's own code loads runs its commands as functions of a script, but the pictures, sounds and
// fonts they load are the game's. For as long as it lives, on its thread, the work is not a
// script's (ScriptKeepWorkIsScripts), unless a function a script calls inside it opens a scope of
// its own.
class ScriptKeepGameWork {
  public:
    ScriptKeepGameWork();
    ~ScriptKeepGameWork();
    ScriptKeepGameWork(const ScriptKeepGameWork &) = delete;
    ScriptKeepGameWork &operator=(const ScriptKeepGameWork &) = delete;

  private:
    const ScriptKeepScope *outer_scope_;
    bool outer_active_;
};

// Whether the thread works on a script's behalf: a function a script called runs on it, and not
// as the game's own work begun inside that function (ScriptKeepGameWork). The core asks it
// (work-watch.h) to tell what scripts hold of its tables.
bool ScriptKeepWorkIsScripts();

// For a store about to keep the texts, with overhead bytes of its own entries: whether it may.
// Only what the calling script handed over counts: when some of the texts are the script's, each
// of those must be within the text limit, and their growth with the overhead within the bound of
// where they go. True outside a scope, and for texts that are all the game's own.
bool ScriptKeepAdmit(ScriptKept where, const ScriptKeptText *texts, int count, size_t overhead);
inline bool ScriptKeepAdmit(ScriptKept where, const char *text, size_t growth, size_t overhead) {
    ScriptKeptText kept = {text, growth};
    return ScriptKeepAdmit(where, &kept, 1, overhead);
}
// Within a store's operation that was admitted whole, or while it reads a file: what the stores it
// calls keep is not asked about again. For as long as it lives, on its thread.
class ScriptKeepAdmitted {
  public:
    ScriptKeepAdmitted();
    ~ScriptKeepAdmitted();
    ScriptKeepAdmitted(const ScriptKeepAdmitted &) = delete;
    ScriptKeepAdmitted &operator=(const ScriptKeepAdmitted &) = delete;
};

// For a function that keeps something on its script's account whatever texts it holds (an entry
// without text, a component): its longest text holds largest bytes, and it grows by growth. True
// outside a scope.
bool ScriptKeepAdmitScript(ScriptKept where, size_t largest, size_t growth);

// The player's saved data as loaded (a profile, the profile index, the score table): counted
// toward the run's total from its load until it is let go.
void ScriptKeepHoldSaved(size_t bytes);
void ScriptKeepReleaseSaved(size_t bytes);

// The run's total (0 restores the default of 64 MiB); the Lua manager sets it with the scripts'
// memory limit.
void ScriptKeepSetLimit(size_t bytes);
size_t ScriptKeepLimit();
// What counts toward the total now: the growth scripts caused this run and the saved data held.
size_t ScriptKeptBytes();
// A new run: the growth counts afresh (the saved data held stays counted).
void ScriptKeepForgetGrowth();
