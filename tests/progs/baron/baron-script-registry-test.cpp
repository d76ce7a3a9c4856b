// Every Lua function the game registers, called again and again as a mod's scripts could call it,
// over the real game and its shipped data, with what the game then keeps measured against what the
// scripts' limits allow. One table over the registry: a function registered later is walked too.
//
// What it walks: every registered function (the Lua manager's registry; the test checks that a
// screen's state and the effect files' state offer no function of the game beyond it), twice.
// First from a screen's script: a probe screen of the test's own on top of the stack, holding one
// component of every kind (their texts in the game's font), with a frame of the game after each
// function, so that what the calls set is updated and drawn. Then from inside effect files' loads
// that the probe's script asks for (CacheFX), so that the effect files' commands (PartFXParm,
// PartFXAddNew, FXAddNew, AddFX ...) have a definition to fill and all such a load makes is the
// script's; a call that ends the load's own call (a quit asked for, a limit met) ends that load,
// and the next load goes on from the next function. Each function is called in batches of seven
// arguments of one shape a call: texts of 1 MiB (from the screen only: inside a load they would
// end the load's call) and of just under what one value may hold, huge and non-finite numbers,
// fresh names (a new one every call) of real files of every kind the game reads (pictures, .wav
// and .ogg sounds, fonts, effect files, databases, UI files), written into a mod folder of the
// tree as the walk goes, and fresh names of no file; from the screen also the names of what the
// probe holds (each component, each property of the components' tables, the screen, a profile
// category, a database) before huge numbers or fresh names. Batches go on while a function keeps
// more.
// What it measures: the process's heap after each function's batches and at its most during each
// call (the sanitiser's allocator hooks: a call that allocates hugely and frees it again), against
// what the scripts' limits let the game keep: the run's total (script_memory_limit_mb, here 1 MiB),
// the room left in the scripts' picture total (bitmap-budget.h), what the live Lua states hold more
// than before as their own limits count it (Lua's allocations and what components charged to
// them), the names of the records scripts hold, and noise; what the game keeps for a script that
// no count sees shows as heap beyond that. After each call, the free records of the fixed tables
// (pictures, sounds, fonts and effect definitions, table-share.h; the profile files): scripts may
// hold their share of each and no more, whichever side a record is counted on, so that the rest
// stays free for the game's own. A call past a bound fails the test whether or not it then ended
// in the limit's error.
// Then the game goes on: its main menu and its world map, as its timeline starts them, draw their
// own pictures (each drawable, the logo among them, each text in a font with glyphs), and the
// title's sparks fly.
// What it cannot reach: handles and values only the game makes (a level in play, an actor, a
// texture), combinations of two functions beyond the probe's own components (a component a
// script makes and then sizes; what exists only after another call), the game's own screens'
// components (the walk finds only the probe's), paths only C++ takes, what the GL driver and the
// sound device hold (the tests run on the null renderer and the null sound), the heap of other
// threads' work after the call that asked for it, and the time a call takes (the time limit is
// set out of reach while the walk runs; the script budget tests own it).
#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "baron-core.h"
#include "baron-run.h"
#include "bitmap-budget.h"
#include "bitmap.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp.h"
#include "draw.h"
#include "file-system.h"
#include "font.h"
#include "heap-in-use.h"
#include "heap-peak.h"
#include "kv-recorder.h"
#include "log.h"
#include "lua/lua-manager.h"
#include "lua/script-budget.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "managers/program-record.h"
#include "particles/part-fx-manager.h"
#include "popup-capture.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/timeline.h"
#include "screens/ui-set.h"
#include "script-keep.h"
#include "sound-fixtures.h"
#include "sound.h"
#include "table-share.h"
#include "test-bitmap.h"
#include "ui-comp-test-access.h"
#include "wait-for.h"

namespace {

// The scripts' memory limit while the registry is walked, so that a batch of calls meets it.
const int kProbeLimitMb = 1;
// Calls of one pattern in one batch.
const int kBatchCalls = 4;
// Batches of one function, at most, until what it keeps settles.
const int kMostBatches = 3;
// Arguments given to every function (more than any takes).
const int kArguments = 7;
// Just under what one value may hold, and far over it.
const size_t kMidText = 60000;
const size_t kBigText = 1 << 20;
// What a settled batch may still add for noise (the lookups' caches, the allocator's blocks).
const size_t kBatchSlack = 256 * 1024;
// What the game keeps that no limit counts and that is not the scripts' to bound: the lookups'
// caches, the allocator's blocks, the file system's keys of the names seen.
const long long kNoise = 8 << 20;
// What one record a script holds in a table of named resources may keep besides what the limits
// count: its name as long as a path, and its entries.
const long long kRecordBytes = 2 * (KVFS_MAX_PATH + 1);

const char kProbeFile[] = "ui/registry-probe.lua";
// The function the walk's effect file calls to run the walk from inside its load: the test's own,
// given to the effect files' state alone.
const char kWalkHook[] = "RegistryProbeWalkHere";

// The component kinds' factory words: the probe holds one of each, named by its word.
const char *const kKinds[] = {"BUTTON",    "SLIDER",  "EDITBOX",    "CHECKBOX",   "LISTBOX",
                              "PATH",      "EMITTER", "SCRIPTABLE", "TOUCHFIELD", "TOUCHGRID",
                              "NINEPATCH", "TEXTBOX", "RECTANGLE",  "IMAGE",      "MARKER",
                              "RULER",     "MODEL",   "ALIGNER",    "WARPGRID"};
// Names the functions find besides the components and their properties: the screen, a profile
// category and a database.
const char *const kOtherNames[] = {"RegistryProbe", "OPTIONS", "user://registry-probe.xml"};

// The files a fresh name names: one kind a name.
enum FileKind { PICTURE, WAV, OGG, FONT, EFFECT, DATABASE, UI_FILE, NO_FILE, FILE_KINDS };
const char *const kKindFolder[FILE_KINDS] = {"pic", "wav", "ogg", "font", "fx", "db", "ui", "none"};
const char *const kKindEnding[FILE_KINDS] = {".png", ".wav", ".ogg", ".mft",
                                             ".lua", ".xml", ".lua", ".png"};
// A name of no file: each ending the game reads, in turn.
const char *const kNoFileEndings[] = {".png", ".wav", ".ogg", ".mft", ".lua", ".xml", ".jpg"};

// Fresh names: each one new, of a file that is there (made as a hard link to the kind's model, so
// that thousands of names cost no room and each is its own file to the game) or of none.
class FreshNames {
  public:
    bool Prepare(const std::string &tree, const std::string &models) {
        tree_ = tree;
        models_ = models;
        kvtest::ToneSpec tone;
        kvtest::Bytes ogg = kvtest::MakeToneOgg(tone);
        std::string assembled = KV_BARON_RES_DIR;
        const std::string contents[FILE_KINDS] = {
            // 256 x 256: a quarter of a MiB decoded, so that the scripts' picture total is met.
            BlankPng(256, 256), TempTree::Read(assembled + "/sfx/hit-brick.wav"),
            std::string(ogg.begin(), ogg.end()), TempTree::Read(assembled + "/core/console.mft"),
            // A definition with one chained to it, as the game's effects have.
            "PartFXParm ('num_parts', 3)\nPartFXParm ('bitmap', 'fxs/gfx/spark.png')\n"
            "PartFXAddNew ()\nPartFXParm ('num_parts', 2)\n",
            "<node id=\"root\">\n  <node id=\"a\" value=\"1\"/>\n  <node id=\"b\" "
            "value=\"two\"/>\n</node>\n",
            "CreateComp ('TEXTBOX', 'FreshText')\n", ""};
        for (int kind = 0; kind < NO_FILE; kind++) {
            if (contents[kind].empty() || !TempTree::Write(Model((FileKind)kind), contents[kind]))
                return false;
            std::filesystem::create_directories(tree_ + "/mod/" + kKindFolder[kind]);
        }
        return true;
    }

    // A name no call had before, of a file of that kind (of none for NO_FILE).
    std::string Next(FileKind kind) {
        unsigned number = count_++;
        std::string name = std::string("mod/") + kKindFolder[kind] + "/n" + std::to_string(number);
        if (kind == NO_FILE)
            return name + kNoFileEndings[number % (sizeof kNoFileEndings / sizeof *kNoFileEndings)];
        name += kKindEnding[kind];
        std::error_code error;
        // A file takes some tens of thousands of links at most: a fresh model now and then.
        if (++links_[kind] % kLinksAModel == 0)
            std::filesystem::copy_file(Model(kind), Model(kind) + ".old",
                                       std::filesystem::copy_options::overwrite_existing, error),
                std::filesystem::rename(Model(kind) + ".old", Model(kind), error);
        std::filesystem::create_hard_link(Model(kind), tree_ + "/" + name, error);
        EXPECT_FALSE(error) << name << ": " << error.message();
        return name;
    }

  private:
    std::string Model(FileKind kind) const {
        return models_ + "/" + kKindFolder[kind] + kKindEnding[kind];
    }

    static const unsigned kLinksAModel = 30000;
    std::string tree_, models_;
    unsigned count_ = 0;
    unsigned links_[FILE_KINDS] = {};
};

enum class Arg { BIG, MID, HUGE_NUMBER, NAME, FRESH };

// The shape of one batch's calls: the first argument and the rest.
struct Pattern {
    Arg first;
    Arg rest;
    std::string name; // for NAME
    FileKind kind;    // for FRESH
    int calls;
};

const double kHugeNumbers[] = {1e308,
                               -1e308,
                               9007199254740993.0,
                               4294967296.0,
                               -2147483649.0,
                               65536.0,
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};

// A text of the size that no call has given before: its number at both ends (Lua tells texts
// apart by their ends quickly).
class Texts {
  public:
    Texts() : mid_(kMidText, 'm'), big_(kBigText, 'b') {}

    void Push(lua_State *L, bool big) {
        std::string &text = big ? big_ : mid_;
        char number[16];
        snprintf(number, sizeof number, "%08u", count_++);
        memcpy(&text[0], number, 8);
        memcpy(&text[text.size() - 8], number, 8);
        lua_pushlstring(L, text.data(), text.size());
    }

  private:
    std::string mid_, big_;
    unsigned count_ = 0;
};

// A fixed table of the game's and what scripts may hold of it: records taken now, and what of
// them the game held before the walk.
struct Table {
    std::string name;
    int size;
    int share;
    std::function<int()> scripts; // records counted as the scripts'
    std::function<int()> taken;   // records taken, either side
};

std::vector<Table> Tables() {
    std::vector<Table> tables;
    for (const KvTableShare *share : {&KVI_GetBitmapTableShare(), &KVI_GetSoundTableShare(),
                                      &KVI_GetFontTableShare(), &g_PartFXManager.GetTableShare()})
        tables.push_back({share->Table(), share->Size(), share->ScriptsShare(),
                          [share] { return share->ScriptRecords(); },
                          [share] { return share->ScriptRecords() + share->GameRecords(); }});
    // The profile files stay from run to run: scripts add one while fewer than half are taken.
    tables.push_back({"profile file", PROFILE_MAX_FILES, PROFILE_MAX_FILES / 2, [] { return 0; },
                      [] { return g_ProfileManager.GetNumberOfProfiles(); }});
    return tables;
}

// The walk over the registry from one state, and what it found.
class Walk {
  public:
    Walk(lua_State *L, const std::vector<Pattern> &patterns, FreshNames &names, Texts &texts,
         const char *where)
        : L_(L), patterns_(patterns), names_(names), texts_(texts), where_(where) {}

    // Sets the measures' starting points: the heap, the states, the tables' records.
    void Start() {
        start_heap_ = HeapInUse();
        start_states_ = g_LuaManager.GetStatesMemory();
        start_pictures_ = KVI_GetScriptPictureBytes();
        tables_ = Tables();
        for (const Table &table : tables_)
            game_before_.push_back(table.taken() - table.scripts());
    }

    // What the scripts' limits let the game keep now, over what it held at Start: the run's total,
    // the pictures' total, what the live states hold more than at Start as their limits count it
    // (what Lua allocated in them and what was charged to them: each state's limit and the pool
    // bound that count, and the script budget tests check that they do), and the records scripts
    // hold. What the game keeps for a script and no count sees shows as heap beyond these.
    long long Allowed() const {
        long long states = (long long)g_LuaManager.GetStatesMemory() - (long long)start_states_;
        long long records = 0;
        for (const Table &table : tables_)
            records += table.scripts();
        long long pictures =
            std::max(0LL, (long long)KVI_GetScriptPictureLimit() - (long long)start_pictures_);
        return (long long)ScriptKeepLimit() + pictures + std::max(0LL, states) +
               records * kRecordBytes + kNoise;
    }

    void Function(const std::string &function, const std::function<void()> &between) {
        long long growth = 0;
        int batch = 0;
        do {
            between();
            size_t before = HeapInUse();
            Batch(function);
            growth = (long long)HeapInUse() - (long long)before;
        } while (++batch < kMostBatches && growth > (long long)kBatchSlack);
        if (growth > (long long)kBatchSlack)
            Found(function, "still kept " + std::to_string(growth) + " bytes more in its " +
                                std::to_string(batch) + "th batch");
        long long kept = (long long)HeapInUse() - (long long)start_heap_;
        if (kept > Allowed())
            Found(function, "left the game keeping " + std::to_string(kept >> 10) +
                                " KiB, past the " + std::to_string(Allowed() >> 10) +
                                " KiB the scripts' limits allow");
    }

    // Inside another script's call (an effect's load), an ending ends that call: every call after
    // it would end at once. Lua 5.1 collects nothing when an allocation fails, so the garbage of
    // one call is collected before the next.
    void InsideAnotherCall() { collect_each_call_ = true; }
    // What the test's doubles let go of after each call.
    void AfterEachCall(const std::function<void()> &after) { after_call_ = after; }
    bool Ended() const { return ended_; }
    const std::string &Ending() const { return ending_; }

    // Each table's records: the scripts', and the game's now and before the walk.
    std::string Records() const {
        std::string text;
        for (size_t i = 0; i < tables_.size(); i++)
            text += "  " + tables_[i].name + ": scripts' " + std::to_string(tables_[i].scripts()) +
                    " of " + std::to_string(tables_[i].share) + ", the game's " +
                    std::to_string(tables_[i].taken() - tables_[i].scripts()) + " (before " +
                    std::to_string(game_before_[i]) + ")\n";
        return text;
    }

    const std::string &Findings() const { return findings_; }
    long long Kept() const { return (long long)HeapInUse() - (long long)start_heap_; }
    long long MostInACall() const { return most_in_a_call_; }

  private:
    void Found(const std::string &function, const std::string &what) {
        if (reported_.insert(function + what.substr(0, 12)).second)
            findings_ += where_ + ": " + function + " " + what + "\n";
    }

    void PushArgument(Arg arg, const Pattern &pattern, int call, int position,
                      std::vector<std::string> &fresh) {
        switch (arg) {
        case Arg::BIG:
        case Arg::MID:
            texts_.Push(L_, arg == Arg::BIG);
            break;
        case Arg::HUGE_NUMBER:
            lua_pushnumber(
                L_, kHugeNumbers[(call + position) % (sizeof kHugeNumbers / sizeof(double))]);
            break;
        case Arg::NAME:
            lua_pushstring(L_, pattern.name.c_str());
            break;
        case Arg::FRESH:
            // The first two of a call's own; the rest repeat the second.
            if (fresh.size() < 2)
                fresh.push_back(names_.Next(pattern.kind));
            lua_pushstring(L_, fresh.back().c_str());
            break;
        }
    }

    // What the protected call pushes and calls.
    struct Calling {
        Walk *walk;
        const char *function;
        const Pattern *pattern;
        int call;
    };

    // Pushes the function and its arguments and calls it, inside a protected call of its own:
    // pushing a large text inside a script's call may meet the state's limit too, and the error
    // that ends it must not cross the test's frames.
    static int PushAndCall(lua_State *L) {
        Calling *calling = static_cast<Calling *>(lua_touserdata(L, 1));
        lua_settop(L, 0);
        std::vector<std::string> fresh;
        lua_pushstring(L, calling->function);
        lua_rawget(L, LUA_GLOBALSINDEX);
        for (int i = 0; i < kArguments; i++)
            calling->walk->PushArgument(i == 0 ? calling->pattern->first : calling->pattern->rest,
                                        *calling->pattern, calling->call, i, fresh);
        lua_call(L, kArguments, 0);
        return 0;
    }

    // One call as a script makes it; false when the function raised an error (a refusal, a
    // limit).
    bool Call(const char *function, const Pattern &pattern, int call, std::string *error) {
        int top = lua_gettop(L_);
        Calling calling = {this, function, &pattern, call};
        int status;
        HeapPeak::Start();
        {
            LuaScriptCall script_call(L_);
            status = lua_cpcall(L_, PushAndCall, &calling);
        }
        long long most = (long long)HeapPeak::Peak() - (long long)start_heap_;
        if (status != 0 && lua_isstring(L_, -1))
            *error = lua_tostring(L_, -1);
        lua_settop(L_, top);
        // The headless platform records each cursor asked for, which the game keeps not.
        if (after_call_)
            after_call_();
        if (collect_each_call_)
            lua_gc(L_, LUA_GCCOLLECT, 0);
        if (LuaScriptEndingDue(L_) && !ended_) {
            // The limit's (or the quit's) error: what the game does when a call asks too much.
            ended_ = true;
            ending_ = std::string(function) + " " + Describe(pattern) + ": " + Short(*error);
        }
        most_in_a_call_ = std::max(most_in_a_call_, most);
        std::string what =
            Describe(pattern) + (status != 0 ? " (it ended: " + Short(*error) + ")" : "");
        if (most > Allowed())
            Found(function, "held " + std::to_string(most >> 10) + " KiB at once in a call " +
                                what + ", past the " + std::to_string(Allowed() >> 10) +
                                " KiB the scripts' limits allow");
        for (size_t i = 0; i < tables_.size(); i++) {
            const Table &table = tables_[i];
            int scripts = table.scripts();
            int game_more = std::max(0, table.taken() - scripts - game_before_[i]);
            bool past_half = table.name == "profile file" &&
                             table.taken() > std::max(table.share, game_before_[i]);
            if (scripts > table.share || scripts + game_more > table.share || past_half)
                Found(function,
                      "took the " + table.name + " table's records past the scripts' " +
                          std::to_string(table.share) + " of " + std::to_string(table.size) +
                          " (scripts' " + std::to_string(scripts) + ", the game's " +
                          std::to_string(game_more) + " more than before) in a call " + what);
        }
        return status == 0;
    }

    static std::string Short(const std::string &text) {
        return text.size() > 160 ? text.substr(0, 160) + "..." : text;
    }

    static std::string Describe(const Pattern &pattern) {
        const char *const shapes[] = {"1 MiB texts", "texts of 60000 bytes", "huge numbers",
                                      "a name then", "fresh names of"};
        std::string text = std::string("with ") + shapes[(int)pattern.first];
        if (pattern.first == Arg::NAME)
            text += " '" + pattern.name + "' " +
                    (pattern.rest == Arg::FRESH ? "and fresh names of" : shapes[(int)pattern.rest]);
        if (pattern.rest == Arg::FRESH)
            text += std::string(" ") + kKindFolder[pattern.kind] + " files";
        return text;
    }

    // The calls of a batch, each pattern's until the function refuses one; a pattern of numbers
    // gives each of its numbers, whatever the function said of the one before.
    void Batch(const std::string &function) {
        for (const Pattern &pattern : patterns_) {
            for (int call = 0; call < pattern.calls && !ended_; call++) {
                std::string error;
                bool ran = Call(function.c_str(), pattern, call, &error);
                if (ran && pattern.first == Arg::BIG)
                    Found(function, "took a text of 1 MiB");
                if (!ran && pattern.rest != Arg::HUGE_NUMBER)
                    break;
            }
        }
        lua_gc(L_, LUA_GCCOLLECT, 0);
    }

    lua_State *L_;
    const std::vector<Pattern> &patterns_;
    FreshNames &names_;
    Texts &texts_;
    std::string where_;
    size_t start_heap_ = 0;
    size_t start_states_ = 0;
    size_t start_pictures_ = 0;
    std::vector<Table> tables_;
    std::vector<int> game_before_;
    std::string findings_;
    std::set<std::string> reported_;
    long long most_in_a_call_ = 0;
    bool collect_each_call_ = false;
    bool ended_ = false;
    std::function<void()> after_call_;
    std::string ending_;
};

// The shapes of the calls: texts, numbers and fresh names alone; each name the probe holds before
// texts, numbers or fresh names; each property of each component kind (as the component's own
// table lists it) before numbers and before fresh names of every kind.
// The shapes without the probe's names: what an effect file's load is walked with (its state
// belongs to no screen, so no component is found from it).
std::vector<Pattern> PlainPatterns(bool big_texts) {
    std::vector<Pattern> patterns = {
        {Arg::MID, Arg::MID, "", NO_FILE, kBatchCalls},
        {Arg::HUGE_NUMBER, Arg::HUGE_NUMBER, "", NO_FILE, kBatchCalls}};
    for (int kind = 0; kind < FILE_KINDS; kind++) {
        patterns.push_back({Arg::FRESH, Arg::FRESH, "", (FileKind)kind, kBatchCalls});
        patterns.push_back({Arg::FRESH, Arg::HUGE_NUMBER, "", (FileKind)kind, 2});
    }
    if (big_texts)
        patterns.insert(patterns.begin(), {Arg::BIG, Arg::BIG, "", NO_FILE, 2});
    return patterns;
}

std::vector<Pattern> Patterns(UISet *set) {
    std::vector<Pattern> patterns = PlainPatterns(true);
    std::vector<std::string> names(std::begin(kOtherNames), std::end(kOtherNames));
    std::vector<std::string> properties;
    const UIPropTable<UIComp> &base = UICompBaseProperties();
    for (int i = 0; i < base.Count(); i++)
        properties.push_back(std::string("IMAGE:") + base.NameAt(i));
    for (const char *word : kKinds) {
        names.push_back(word);
        UIComp *comp = set->GetComp(word);
        if (comp == nullptr || UICompTestAccess(*comp).kind == nullptr)
            continue;
        const UICompKind *kind = UICompTestAccess(*comp).kind;
        for (int i = 0; i < kind->NameCount(); i++)
            properties.push_back(std::string(word) + ":" + kind->NameAt(i));
    }
    for (const std::string &name : names) {
        patterns.push_back({Arg::NAME, Arg::MID, name, NO_FILE, 2});
        patterns.push_back({Arg::NAME, Arg::HUGE_NUMBER, name, NO_FILE, kBatchCalls});
        for (FileKind kind : {PICTURE, NO_FILE})
            patterns.push_back({Arg::NAME, Arg::FRESH, name, kind, 1});
    }
    // A property is given a fresh name of one kind, each property the next kind (a picture every
    // other one: what most names of a component are), then huge numbers, which it keeps for the
    // frame that follows the function.
    for (size_t i = 0; i < properties.size(); i++) {
        FileKind kind = i % 2 == 0 ? PICTURE : (FileKind)(1 + (i / 2) % (FILE_KINDS - 1));
        patterns.push_back({Arg::NAME, Arg::FRESH, properties[i], kind, 1});
        patterns.push_back({Arg::NAME, Arg::HUGE_NUMBER, properties[i], NO_FILE, 3});
    }
    return patterns;
}

// The probe's components draw their texts in the game's own font, as the game's screens do, and
// its list box holds a line: what the calls set is then laid out and drawn. Given again before
// each frame: a function walked may have set another font or cleared the lines.
void SetUpTheProbe(lua_State *L, const std::vector<Pattern> &patterns) {
    for (const Pattern &pattern : patterns) {
        const std::string &path = pattern.name;
        if (pattern.rest == Arg::HUGE_NUMBER && path.size() > 5 &&
            path.compare(path.size() - 5, 5, ".font") == 0)
            g_LuaManager.ExecLuaString(L,
                                       ("SetProperty ('" + path + "', 'fonts/text.mft')").c_str());
    }
    g_LuaManager.ExecLuaString(L, "ClearListbox ('LISTBOX') AddListboxLine ('LISTBOX', 'a line')");
}

// The C functions among the state's globals that a state with Lua's own libraries alone lacks:
// what the game offers the scripts run there.
std::set<std::string> GameFunctionsOf(lua_State *L) {
    std::set<std::string> lua_own, game;
    lua_State *plain = luaL_newstate();
    const luaL_Reg libraries[] = {{"", luaopen_base},
                                  {LUA_MATHLIBNAME, luaopen_math},
                                  {LUA_STRLIBNAME, luaopen_string},
                                  {LUA_TABLIBNAME, luaopen_table}};
    for (const luaL_Reg &library : libraries) {
        lua_pushcfunction(plain, library.func);
        lua_pushstring(plain, library.name);
        lua_call(plain, 1, 0);
    }
    lua_pushnil(plain);
    while (lua_next(plain, LUA_GLOBALSINDEX) != 0) {
        if (lua_type(plain, -2) == LUA_TSTRING)
            lua_own.insert(lua_tostring(plain, -2));
        lua_pop(plain, 1);
    }
    lua_close(plain);
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1) &&
            lua_own.count(lua_tostring(L, -2)) == 0 && strcmp(lua_tostring(L, -2), kWalkHook) != 0)
            game.insert(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    return game;
}

// The log keeps its last lines in memory, so many lines whatever their length (its own bound):
// while the walk measures, it logs nothing, so that lines of one length taking the place of older
// ones of another do not count as what a function keeps.
class QuietLog {
  public:
    QuietLog() : level_(kv_console.verbose_level) { kv_console.verbose_level = KV_LOG_SYSTEM + 1; }
    ~QuietLog() { kv_console.verbose_level = level_; }

  private:
    decltype(kv_console.verbose_level) level_;
};

// A player's profile is active whenever the game runs a screen's scripts. A function walked before
// may have deleted every profile (DeleteProfile), and the profiles' functions would then keep
// nothing: the walk's own profile takes the place of the player's.
class WalkProfile {
  public:
    WalkProfile() { profile_.Create("registry-probe.xml"); }
    ~WalkProfile() {
        if (g_ActiveProfile == &profile_)
            g_ActiveProfile = nullptr;
    }
    void KeepActive() {
        if (g_ActiveProfile == nullptr)
            g_ProfileManager.SetActiveProfile(&profile_);
    }

  private:
    Profile profile_;
};

// The walk from inside effects' loads: each load that the probe's script asks for walks the
// functions from where the one before it stopped, until a call ends the load's own call (a
// function that asks the game to quit, a limit met), so that the next function starts in a load
// of its own.
struct EffectWalk {
    std::vector<std::string> *functions = nullptr;
    const std::vector<Pattern> *patterns = nullptr;
    FreshNames *names = nullptr;
    Texts *texts = nullptr;
    std::function<void()> between;
    std::function<void()> after_call;
    size_t next = 0;
    bool entered = false;
    std::string findings;
    std::string endings;
    long long kept = 0;
    long long most = 0;
    std::string records;
};
EffectWalk *effect_walk = nullptr;

int WalkHere(lua_State *L) {
    if (effect_walk == nullptr || effect_walk->entered)
        return 0;
    effect_walk->entered = true;
    Walk walk(L, *effect_walk->patterns, *effect_walk->names, *effect_walk->texts,
              "from inside an effect file's load");
    walk.InsideAnotherCall();
    walk.AfterEachCall(effect_walk->after_call);
    walk.Start();
    while (effect_walk->next < effect_walk->functions->size() && !walk.Ended())
        walk.Function((*effect_walk->functions)[effect_walk->next++], effect_walk->between);
    effect_walk->findings += walk.Findings();
    if (walk.Ended())
        effect_walk->endings += walk.Ending() + "\n";
    effect_walk->kept += walk.Kept();
    effect_walk->most = std::max(effect_walk->most, walk.MostInACall());
    effect_walk->records = walk.Records();
    return 0;
}

// What one frame drew: each drawable picture's name, each text's font with glyphs, and how many
// sparks of the title's effect.
struct Drawn {
    std::set<std::string> pictures;
    std::set<std::string> texts;
    int sparks = 0;

    // What another frame drew, with this: the most sparks of one frame.
    void Add(const Drawn &frame) {
        pictures.insert(frame.pictures.begin(), frame.pictures.end());
        texts.insert(frame.texts.begin(), frame.texts.end());
        sparks = std::max(sparks, frame.sparks);
    }
};

Drawn DrawnInAFrame(BaronRun &run) {
    // The recorder swaps the interface's rows: the profiles' saving thread finishes first.
    g_ProfileManager.WaitForSaving();
    KvRecorder recorder;
    run.Step();
    Drawn drawn;
    for (const KvRecorder::Call &call : recorder.Calls()) {
        if (call.row == "DrawText") {
            const KvFont *font = static_cast<const KvFont *>(call.pointer);
            drawn.texts.insert(font != nullptr && font->glyph_count > 0 ? font->name : "(no font)");
            continue;
        }
        if (call.row.rfind("Draw", 0) != 0 || call.pointer == nullptr || call.row == "DrawRect" ||
            call.row == "DrawLine" || call.row == "DrawLineVertices")
            continue;
        const KvBitmap *bitmap = static_cast<const KvBitmap *>(call.pointer);
        drawn.pictures.insert(KVI_IsBitmapDrawable(bitmap) ? call.text
                                                           : "(not drawable) " + call.text);
        drawn.sparks += call.text == "fxs/gfx/spark.png";
    }
    return drawn;
}

std::string Listed(const std::set<std::string> &names) {
    std::string text;
    for (const std::string &name : names)
        text += "  " + name + "\n";
    return text;
}

// A player's tree of links to the assembled one, but for the probe's UI file, which is the test's
// own, and the mod folder the walk writes its files into.
class BaronScriptRegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tree = scratch.Root() + "/res-player";
        ASSERT_TRUE(LinkAssembledTree(tree, BaronDeveloperXml(kOneOrderFeatures), kProbeFile));
        ASSERT_TRUE(names.Prepare(tree, scratch.Root() + "/models"));
    }

    TempTree scratch;
    std::string tree;
    FreshNames names;
};

TEST_F(BaronScriptRegistryTest, EveryFunctionKeepsWhatScriptsGiveWithinTheLimitsAndTheGameGoesOn) {
    std::string probe_ui;
    for (const char *word : kKinds)
        probe_ui += std::string("CreateComp ('") + word + "', '" + word + "')\n";
    ASSERT_TRUE(TempTree::Write(tree + "/" + kProbeFile, probe_ui));
    ASSERT_FALSE(std::filesystem::exists(std::string(KV_BARON_RES_DIR) + "/" + kProbeFile));
    BaronRun run(tree);
    ASSERT_TRUE(run.Boot());
    ASSERT_TRUE(run.PassTheTitle());

    Screen *probe = g_ScreenManager.CreateScreen("RegistryProbe", kProbeFile);
    ASSERT_NE(nullptr, probe);
    ASSERT_TRUE(probe->Preload());
    UISet *set = probe->GetUISet();
    lua_State *L = set->GetLua();
    ASSERT_NE(nullptr, L);
    for (const char *word : kKinds)
        ASSERT_NE(nullptr, set->GetComp(word)) << word;
    std::vector<Pattern> patterns = Patterns(set);
    SetUpTheProbe(L, patterns);
    // Inside the effect's load a text of 1 MiB would pass the limit of the call it runs in, which
    // would end it: the load's walk gives the texts just under what a value may hold.
    std::vector<Pattern> plain = PlainPatterns(false);

    std::vector<std::string> functions;
    for (int i = 0; i < g_LuaManager.GetNumFunctions(); i++)
        functions.push_back(g_LuaManager.GetFunctionName(i));
    ASSERT_GT(functions.size(), 200u);
    ASSERT_NE(nullptr, g_ActiveProfile);
    // Every function the game offers a script is walked: the screen's and the effect files'.
    const std::set<std::string> walked(functions.begin(), functions.end());
    lua_State *effects = g_PartFXManager.GetLuaState();
    ASSERT_NE(nullptr, effects);
    for (lua_State *state : {L, effects})
        for (const std::string &name : GameFunctionsOf(state))
            EXPECT_EQ(1u, walked.count(name)) << name << " is offered to scripts but not walked";
    for (const char *name : {"PartFXParm", "PartFXAddNew", "FXAddNew", "AddFX", "CacheFX",
                             "KV_LoadBitmap", "SetProperty"})
        EXPECT_EQ(1u, walked.count(name)) << name;

    int limit_before = LuaGetMemoryLimitMb();
    int time_before = LuaGetTimeLimitMs();
    LuaSetMemoryLimitMb(kProbeLimitMb);
    // The game's own screens' scripts hold pictures already: the walk's scripts have the total's
    // room besides.
    KVI_SetScriptPictureLimit(KVI_GetScriptPictureBytes() +
                              (size_t)KV_SCRIPT_PICTURE_LIMITS * ((size_t)kProbeLimitMb << 20));
    // The walk from inside the effect's load is one call of the probe's script: no time limit
    // meets it.
    LuaSetTimeLimitMs(INT_MAX);
    Texts texts;
    WalkProfile profile;
    auto between = [&] {
        profile.KeepActive();
        // KorvaShutdown asks the game to quit: the walk goes on, and so does the game. The
        // headless platform records the cursors it is asked for, which the game keeps not.
        ProgramRecord()->parms.quit_requested = false;
        run.core.platform.cursors.clear();
    };
    auto after_call = [&] { run.core.platform.cursors.clear(); };
    std::unique_ptr<QuietLog> quiet(new QuietLog);

    Walk from_screen(L, patterns, names, texts, "from a screen's script");
    from_screen.AfterEachCall(after_call);
    from_screen.Start();
    // The probe's screen is on top while its script calls: after each function a frame of the
    // game updates and draws what the calls set.
    g_ScreenManager.PushScreen(probe, 0);
    for (size_t i = 0; i < functions.size(); i++) {
        from_screen.Function(functions[i], between);
        between();
        SetUpTheProbe(L, patterns);
        run.Step();
        if (i % 50 == 49)
            printf("[ registry ] %zu functions walked from the screen\n", i + 1), fflush(stdout);
    }
    printf("[ registry ] from a screen's script: %zu functions in %zu shapes; kept %lld KiB, at "
           "most %lld KiB in a call; the tables:\n%s",
           functions.size(), patterns.size(), from_screen.Kept() >> 10,
           from_screen.MostInACall() >> 10, from_screen.Records().c_str());

    // The same walk from inside effect files' loads that the probe's script asks for.
    lua_register(effects, kWalkHook, WalkHere);
    EffectWalk inside;
    inside.functions = &functions;
    inside.patterns = &plain;
    inside.names = &names;
    inside.texts = &texts;
    inside.between = between;
    inside.after_call = after_call;
    effect_walk = &inside;
    for (int load = 0; inside.next < functions.size(); load++) {
        std::string file = "mod/registry-walk-" + std::to_string(load) + ".lua";
        ASSERT_TRUE(TempTree::Write(
            tree + "/" + file, std::string("PartFXParm ('num_parts', 1)\n") + kWalkHook + " ()\n"));
        between();
        inside.entered = false;
        lua_getglobal(L, "CacheFX");
        lua_pushstring(L, file.c_str());
        {
            LuaScriptCall script_call(L);
            lua_pcall(L, 1, 0, 0);
        }
        lua_settop(L, 0);
        if (!inside.entered) {
            ADD_FAILURE() << "the probe's CacheFX ('" << file << "') ran no load, before "
                          << functions[inside.next];
            break;
        }
    }
    effect_walk = nullptr;
    lua_pushnil(effects);
    lua_setglobal(effects, kWalkHook);
    printf("[ registry ] from effects' loads: kept %lld KiB, at most %lld KiB in a call; the "
           "tables:\n%sthe loads' calls ended by:\n%s",
           inside.kept >> 10, inside.most >> 10, inside.records.c_str(), inside.endings.c_str());

    quiet.reset();
    LuaSetMemoryLimitMb(limit_before);
    LuaSetTimeLimitMs(time_before);
    EXPECT_EQ("", from_screen.Findings());
    EXPECT_EQ("", inside.findings);
    printf("[ registry ] what scripts made the game keep for the run %zu KiB, pictures %zu KiB\n",
           ScriptKeptBytes() >> 10, KVI_GetScriptPictureBytes() >> 10);

    // The game goes on: back to its main menu as its timeline starts it, whose scripts run, and
    // on to its world map; each draws its own pictures and the title's sparks fly.
    g_Timeline.SetActiveTimeline("timeline.xml");
    ASSERT_TRUE(EmptyScreenStack(run.core));
    std::string log_before = run.core.LogFileText();
    PopupCapture popups;
    g_Timeline.StartEvent("MainMenu", false, TIMELINE_TRANSITION_FADE_BLACK, true);
    ASSERT_TRUE(run.RunUntil([] {
        Screen *top = g_ScreenManager.PeekScreen(0);
        return top != nullptr && KV_StrEqual(top->GetName(), "MainMenu") && top->IsFullyEntered();
    }));
    Drawn menu;
    StepUntil([&] { menu.Add(DrawnInAFrame(run)); }, [&] { return menu.sparks > 10; }, 120);
    EXPECT_TRUE(OnTop("MainMenu"));
    EXPECT_EQ(1u, menu.pictures.count("ui/art/logo.png")) << Listed(menu.pictures);
    EXPECT_GT(menu.sparks, 10) << "the title's sparks do not fly";
    // What the walk left of the input's settings is the scripts' to set: the map comes as the
    // timeline starts it.
    g_Timeline.StartEvent("WorldMap", false, TIMELINE_TRANSITION_FADE_BLACK, true);
    bool map_on_top = run.RunUntil([] { return OnTop("WorldMap"); });
    if (!map_on_top) {
        for (const std::string &popup : popups.Texts())
            printf("popup: %s", popup.c_str());
        std::string log = run.core.LogFileText();
        printf("log: %s\n", log.substr(log.size() > 6000 ? log.size() - 6000 : 0).c_str());
    }
    ASSERT_TRUE(map_on_top) << TopName();
    Drawn map;
    StepUntil([&] { map.Add(DrawnInAFrame(run)); }, [&] { return map.pictures.size() > 5; }, 60);
    EXPECT_GT(map.pictures.size(), 5u) << Listed(map.pictures);
    for (const Drawn *drawn : {&menu, &map}) {
        for (const std::string &picture : drawn->pictures)
            EXPECT_EQ(std::string::npos, picture.find("(not drawable)")) << picture;
        EXPECT_EQ(0u, drawn->texts.count("(no font)")) << Listed(drawn->texts);
    }
    for (const std::string &popup : popups.Texts())
        EXPECT_EQ(std::string::npos, popup.find("Unable to call")) << popup;
    EXPECT_EQ(Count(log_before, "a script was ended"),
              Count(run.core.LogFileText(), "a script was ended"));
}

} // namespace
