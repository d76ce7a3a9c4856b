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
// memory of the calling script's own state (the scope's charge), given back as the components let
// go of it (ScriptKeptHolding) and at the latest when the state goes. A file a script names and the
// game then keeps (a database) counts for the run with what it holds, from its read until it is let
// go (ScriptKeepRead).
// Inside a scope, a store that would pass a bound keeps nothing; the scope remembers why, and the
// function's call ends with an error that names the function once the function returns. Once a
// scope has refused, nothing more of the script's is kept in it: the call ends anyway.
// Threads: a scope belongs to the thread that opened it (the frame thread, or a loader thread that
// runs a screen's scripts); the counts and the limit are shared by all threads.
#pragma once

#include <cstddef>
#include <cstdint>

// The most one text a script hands the game may hold (a value, a name, a text).
const size_t SCRIPT_KEPT_TEXT_LIMIT = 64 * 1024;

// The longest refusal a scope keeps, the function's name first: room for a file name of a whole
// path (511 bytes) besides the words around it.
const size_t SCRIPT_KEEP_REFUSAL_BYTES = 704;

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

// The accounts of the scripts' states, for what is held and later given back
// (ScriptKeptHolding): the account of the calling script's state (a number no other state has
// this run; 0 for one that is not counted), charging an account by bytes (false when its state
// may not hold that much more), and giving back to an account bytes charged to it. An account
// whose state has gone refuses nothing and takes nothing back.
struct ScriptKeepAccounts {
    uint64_t (*account_of)(void *state);
    bool (*charge)(uint64_t account, size_t bytes);
    void (*give_back)(uint64_t account, size_t bytes);
};

// What a scope asks of the scripting side: whether a text is one the calling script handed over
// in this call, charging bytes to the calling script's own state (false when the state may not
// hold that much more), and the accounts (null: what is held cannot be given back before the
// state goes).
struct ScriptKeepCaller {
    void *state;
    bool (*handed_over)(void *state, const char *text);
    bool (*charge)(void *state, size_t bytes);
    const ScriptKeepAccounts *accounts;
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
    friend class ScriptKeepRead;
    friend bool ScriptKeepAdmitScript(ScriptKept, size_t, size_t, size_t *);
    friend bool ScriptKeepAdmit(ScriptKept, const ScriptKeptText *, int, size_t, size_t *);
    friend void ScriptKeepRefuse(const char *);
    friend class ScriptKeptHolding;
    void Refuse(const char *why);

    const char *function_;
    ScriptKeepCaller caller_;
    ScriptKeepScope *outer_;
    bool refused_ = false;
    char refusal_[SCRIPT_KEEP_REFUSAL_BYTES];
};

// Whether a function a script called runs on this thread (a scope is open).
bool ScriptKeepScopeOpen();
// Why a store refused during the function a script called that runs on this thread (the innermost
// scope's refusal); null when nothing was refused, or no scope is open. For a function that makes
// something whole and keeps none of it when a part was refused.
const char *ScriptKeepRefusal();

// For a store outside the script's accounts that refuses what the running function asked for on
// its script's behalf (a table of the core whose share of scripts is spent, a picture past what
// scripts may hold): the function's call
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
// charged, when given, grows by what was charged for the run (see ScriptKeepLetGoForTheRun).
bool ScriptKeepAdmit(ScriptKept where, const ScriptKeptText *texts, int count, size_t overhead,
                     size_t *charged = nullptr);
inline bool ScriptKeepAdmit(ScriptKept where, const char *text, size_t growth, size_t overhead,
                            size_t *charged = nullptr) {
    ScriptKeptText kept = {text, growth};
    return ScriptKeepAdmit(where, &kept, 1, overhead, charged);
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
// outside a scope. What it charges BY_SCREEN stays charged until the state goes: for what lasts
// as long as the state (a component made in the script's own screen); what grows and shrinks
// with a script's settings is held through a ScriptKeptHolding. charged, when given, grows by
// what was charged for the run (FOR_THE_RUN).
bool ScriptKeepAdmitScript(ScriptKept where, size_t largest, size_t growth,
                           size_t *charged = nullptr);
// What was charged for the run (the charged of ScriptKeepAdmit or ScriptKeepAdmitScript) for
// something the game lets go of before the run ends (an effect's definition, dropped or read
// again): it goes back to the run's total.
void ScriptKeepLetGoForTheRun(size_t bytes);

// A read of a file whose contents the game keeps for the run (a database): the read is the
// script's when a scope is open on the thread, no operation admitted whole is around it, and the
// file's name is one the script handed over; any other read (the game's own data, a player's save)
// is neither counted nor refused, nor told to give up. A script's read takes room in the run's
// total as it goes: first the file's size, before a byte is read (the text is held whole while it
// is parsed, and a database keeps about what its file spells, or more), then what the parse has
// made so far once that is more. A read that would pass the total is refused with the limit's
// error, naming the function and the file, and must give up; so must one whose script call is due
// to end (ShouldStop). What it did not keep goes back when it ends.
// Belongs to the thread that made it, like the scope.
class ScriptKeepRead {
  public:
    explicit ScriptKeepRead(const char *name);
    ~ScriptKeepRead();
    ScriptKeepRead(const ScriptKeepRead &) = delete;
    ScriptKeepRead &operator=(const ScriptKeepRead &) = delete;

    bool ForScript() const { return scope_ != nullptr; }
    // The read takes bytes in all now (never less than before): false, with the call refused,
    // when the run's total would pass the limit. True for a read that is not the script's.
    bool Take(size_t bytes);
    // Whether the read should give up now: the script's call is due to end (its time, the quit).
    // Asks the clock: every few thousand nodes or a few MiB, not for every one. False for a read
    // that is not the script's.
    bool ShouldStop() const;
    // The read is complete and the game keeps bytes of it (at most what it took): they stay
    // counted until ScriptKeepLetGoRead. Returns what the owner lets go later: 0 for a read that
    // is not the script's.
    size_t Keep(size_t bytes);

  private:
    ScriptKeepScope *scope_; // null for a read that is not the script's
    const char *name_;
    size_t taken_ = 0;
};
// What a kept read counted (ScriptKeepRead::Keep), given back when its contents go.
void ScriptKeepLetGoRead(size_t bytes);

// What one part of a screen's component keeps on a script's account, sized by what the script gave
// it: a particle pool, a grid's vertices, a path's points, a list's lines, a component's texts.
// The count follows what the part holds: the part asks Grow (or Hold) before it takes more and
// says Shrink (or Hold) once it lets go. Growth in a function a script called (a scope is open) is
// charged to that script's state as memory of the state (BY_SCREEN); a growth its state may not
// hold is refused (the scope's error names the function) and the part must then take nothing.
// What shrinks is given back, and what is left when the holding goes. Growth outside a scope
// (the game's own settings) is held uncharged. A part that the scripts of two states grow is
// charged to the later one whole, the earlier one getting its share back, so that one account
// holds it. Every kept part that a script's number sizes goes through one of these: a part added
// later is counted by holding it so, without a rule of its own.
// Threads: the part's (a holding is not locked); giving back may run when the part goes, on the
// thread that runs the screen.
class ScriptKeptHolding {
  public:
    ScriptKeptHolding() = default;
    ~ScriptKeptHolding();
    ScriptKeptHolding(const ScriptKeptHolding &) = delete;
    ScriptKeptHolding &operator=(const ScriptKeptHolding &) = delete;

    // Before the part takes bytes more: whether it may.
    bool Grow(size_t bytes);
    // Before the part takes bytes more on its own, outside a script's call, because of what a
    // script gave it (a pool's particles carrying trails): charged to the account that holds the
    // part, and refused (nothing reported) when its state may not hold that much more. Free while
    // no script's account holds anything of the part.
    bool GrowOnAccount(size_t bytes);
    // The game's own growth of the part (what it adds of its own, whichever call runs): held,
    // never charged or refused.
    void Take(size_t bytes) { held_ += bytes; }
    // Once the part has let go of bytes.
    void Shrink(size_t bytes);
    // Before the part changes to hold bytes in all: Grow or Shrink by the difference.
    bool Hold(size_t bytes);
    // What the part holds, as told; and what of it is charged to a script's state.
    size_t Held() const { return held_; }
    size_t Charged() const { return charged_; }

  private:
    // Gives back what is charged beyond what the part holds.
    void GiveBackPastHeld();

    const ScriptKeepAccounts *accounts_ = nullptr;
    uint64_t account_ = 0;
    size_t held_ = 0;
    size_t charged_ = 0;
};

// The player's saved data as loaded (a profile, the profile index, the score table): counted
// toward the run's total from its load until it is let go.
void ScriptKeepHoldSaved(size_t bytes);
void ScriptKeepReleaseSaved(size_t bytes);

// The run's total (0 restores the default of 64 MiB); the Lua manager sets it with the scripts'
// memory limit.
void ScriptKeepSetLimit(size_t bytes);
size_t ScriptKeepLimit();
// What counts toward the total now: the growth scripts caused this run, the files scripts read
// that are still kept, and the saved data held.
size_t ScriptKeptBytes();
// A new run: the growth counts afresh (the saved data held stays counted).
void ScriptKeepForgetGrowth();
