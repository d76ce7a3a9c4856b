// Every Lua function the game registers, as the game runs over its shipped data, called again and
// again from a screen's script with arguments no script of the game gives: texts of 1 MiB, texts
// just under what one value may hold (each call its own, so that nothing is replaced), huge and
// non-finite numbers, and the names of what the screen holds followed by such texts. What the game
// keeps on the scripts' behalf stays within the scripts' limits: batch after batch of calls, what
// one function makes the game keep settles (its store is full, or the limits refuse more), and the
// whole walk keeps no more than the limits allow. Then the game goes on: its main menu comes and
// runs without a script of the game's ended. One table over the registry: a function registered
// later is called too, and the walk reaches every function the game offers a script (a screen's
// and the effect files'), each of which refuses the 1 MiB texts.
#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "baron-core.h"
#include "baron-run.h"
#include "file-system.h"
#include "heap-in-use.h"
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

namespace {

// The scripts' memory limit while the registry is walked, so that a batch of calls meets it.
const int kProbeLimitMb = 1;
// Calls of one pattern in one batch.
const int kBatchCalls = 12;
// Batches of one function, at most, until what it keeps settles.
const int kMostBatches = 6;
// Arguments given to every function (more than any takes).
const int kArguments = 7;
// Just under what one value may hold, and far over it.
const size_t kMidText = 60000;
const size_t kBigText = 1 << 20;
// What a settled batch may still add for noise (the lookups' caches, the allocator's blocks).
const size_t kBatchSlack = 256 * 1024;
// What the whole walk may keep: what scripts make the game keep for the run, the probe's state and
// what its screen keeps (its limit, and as much again from the shared pool), the engine's tables
// of named resources filled with names as long as a path (768 bitmaps, 256 sounds, 32 fonts), the
// probe's emitter at its largest pool of particles, and noise.
const long long kWalkMayKeep = (long long)(kProbeLimitMb * 3) * (1 << 20) +
                               (768 + 256 + 32) * (long long)(KVFS_MAX_PATH + 1) + (24 << 20);

const char kProbeFile[] = "ui/registry-probe.lua";
// A component of each kind whose functions take it by name, a screen, a profile category and a
// database: names the functions find, before texts they keep.
const char kProbeUI[] = "CreateComp ('Listbox', 'Listbox')\n"
                        "CreateComp ('Emitter', 'Emitter')\n"
                        "CreateComp ('TouchField', 'TouchField')\n"
                        "CreateComp ('Path', 'Path')\n"
                        "CreateComp ('Text', 'Text')\n";
const char *const kNames[] = {"Listbox",       "Emitter", "TouchField",
                              "Path",          "Text:text", "RegistryProbe",
                              "OPTIONS",       "user://registry-probe.xml"};
// The names whose functions take numbers after them.
const char *const kNumberedNames[] = {"Listbox", "Emitter", "TouchField"};

enum class Arg { BIG, MID, HUGE_NUMBER, NAME };

struct Pattern {
    Arg first;
    Arg rest;
    const char *name; // for NAME
    int calls;
};

std::vector<Pattern> Patterns() {
    std::vector<Pattern> patterns = {{Arg::BIG, Arg::BIG, nullptr, 2},
                                     {Arg::MID, Arg::MID, nullptr, kBatchCalls},
                                     {Arg::HUGE_NUMBER, Arg::HUGE_NUMBER, nullptr, kBatchCalls}};
    for (const char *name : kNames)
        patterns.push_back({Arg::NAME, Arg::MID, name, kBatchCalls});
    for (const char *name : kNumberedNames)
        patterns.push_back({Arg::NAME, Arg::HUGE_NUMBER, name, kBatchCalls});
    return patterns;
}

const double kHugeNumbers[] = {1e308,
                               -1e308,
                               9007199254740993.0,
                               4294967296.0,
                               -2147483649.0,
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

void PushArgument(lua_State *L, Arg arg, const Pattern &pattern, int call, int position,
                  Texts &texts) {
    switch (arg) {
    case Arg::BIG:
    case Arg::MID:
        texts.Push(L, arg == Arg::BIG);
        break;
    case Arg::HUGE_NUMBER:
        lua_pushnumber(L, kHugeNumbers[(call + position) % (sizeof kHugeNumbers / sizeof(double))]);
        break;
    case Arg::NAME:
        lua_pushstring(L, pattern.name);
        break;
    }
}

// One call as a script makes it; false when the function raised an error (a refusal, a limit).
bool CallOnce(lua_State *L, const char *function, const Pattern &pattern, int call, Texts &texts) {
    int top = lua_gettop(L);
    lua_pushstring(L, function);
    lua_rawget(L, LUA_GLOBALSINDEX);
    for (int i = 0; i < kArguments; i++)
        PushArgument(L, i == 0 ? pattern.first : pattern.rest, pattern, call, i, texts);
    int status;
    {
        LuaScriptCall script_call(L);
        status = lua_pcall(L, kArguments, 0, 0);
    }
    lua_settop(L, top);
    return status == 0;
}

// The calls of a batch, each pattern's until the function refuses one; false when the function
// took a 1 MiB text.
bool CallBatch(lua_State *L, const char *function, Texts &texts) {
    bool refused_big = true;
    for (const Pattern &pattern : Patterns()) {
        for (int call = 0; call < pattern.calls; call++) {
            bool ran = CallOnce(L, function, pattern, call, texts);
            if (ran && pattern.first == Arg::BIG)
                refused_big = false;
            if (!ran)
                break;
        }
    }
    lua_gc(L, LUA_GCCOLLECT, 0);
    return refused_big;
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
            lua_own.count(lua_tostring(L, -2)) == 0)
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

// A player's tree of links to the assembled one, but for the probe's UI file, which is the test's
// own: its folder is made of links to the assembled folder's files, never that folder itself.
class BaronScriptRegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tree = scratch.Root() + "/res-player";
        ASSERT_TRUE(LinkAssembledTree(tree, BaronDeveloperXml(kOneOrderFeatures), kProbeFile));
    }

    TempTree scratch;
    std::string tree;
};

TEST_F(BaronScriptRegistryTest, EveryFunctionKeepsWhatScriptsGiveWithinTheLimitsAndTheGameGoesOn) {
    ASSERT_TRUE(TempTree::Write(tree + "/" + kProbeFile, kProbeUI));
    ASSERT_FALSE(std::filesystem::exists(std::string(KV_BARON_RES_DIR) + "/" + kProbeFile));
    BaronRun run(tree);
    ASSERT_TRUE(run.Boot());
    ASSERT_TRUE(run.PassTheTitle());

    Screen *probe = g_ScreenManager.CreateScreen("RegistryProbe", kProbeFile);
    ASSERT_NE(nullptr, probe);
    ASSERT_TRUE(probe->Preload());
    lua_State *L = probe->GetUISet()->GetLua();
    ASSERT_NE(nullptr, L);

    std::vector<std::string> functions;
    for (int i = 0; i < g_LuaManager.GetNumFunctions(); i++)
        functions.push_back(g_LuaManager.GetFunctionName(i));
    ASSERT_GT(functions.size(), 200u);
    ASSERT_NE(nullptr, g_ActiveProfile);
    // Every function the game offers a script is walked: the screen's and the effect files'.
    const std::set<std::string> walked(functions.begin(), functions.end());
    ASSERT_NE(nullptr, g_PartFXManager.GetLuaState());
    for (lua_State *state : {L, g_PartFXManager.GetLuaState()})
        for (const std::string &name : GameFunctionsOf(state))
            EXPECT_EQ(1u, walked.count(name)) << name << " is offered to scripts but not walked";

    int limit_before = LuaGetMemoryLimitMb();
    LuaSetMemoryLimitMb(kProbeLimitMb);
    Texts texts;
    WalkProfile profile;
    std::unique_ptr<QuietLog> quiet(new QuietLog);
    size_t start = HeapInUse();
    std::string keeping, taking;
    for (const std::string &function : functions) {
        long long growth = 0;
        int batch = 0;
        profile.KeepActive();
        do {
            size_t before = HeapInUse();
            if (!CallBatch(L, function.c_str(), texts) && batch == 0)
                taking += function + " took a text of 1 MiB\n";
            // KorvaShutdown asks the game to quit: the walk goes on, and so does the game. The
            // headless platform records the cursors it is asked for, which the game keeps not.
            ProgramRecord()->parms.quit_requested = false;
            run.core.platform.cursors.clear();
            growth = (long long)HeapInUse() - (long long)before;
        } while (++batch < kMostBatches && growth > (long long)kBatchSlack);
        if (growth > (long long)kBatchSlack)
            keeping += function + " still kept " + std::to_string(growth) + " bytes more in its " +
                       std::to_string(batch) + "th batch\n";
        if (batch > 1)
            printf("[ registry ] %-36s settled after %d batches, the last keeping %lld bytes\n",
                   function.c_str(), batch, growth);
    }
    long long kept = (long long)HeapInUse() - (long long)start;
    quiet.reset();
    LuaSetMemoryLimitMb(limit_before);
    EXPECT_EQ("", keeping);
    EXPECT_EQ("", taking);
    EXPECT_LT(kept, kWalkMayKeep);
    printf("[ registry ] %zu functions walked; kept %lld MB, what scripts made the game keep for "
           "the run %zu KB\n",
           functions.size(), kept >> 20, ScriptKeptBytes() >> 10);

    // The game goes on: back to its main menu as its timeline starts it, whose scripts run.
    g_Timeline.SetActiveTimeline("timeline.xml");
    ASSERT_TRUE(EmptyScreenStack(run.core));
    std::string log_before = run.core.LogFileText();
    PopupCapture popups;
    g_Timeline.StartEvent("MainMenu", false, TIMELINE_TRANSITION_FADE_BLACK, true);
    EXPECT_TRUE(run.RunUntil([] {
        Screen *top = g_ScreenManager.PeekScreen(0);
        return top != nullptr && KV_StrEqual(top->GetName(), "MainMenu") && top->IsFullyEntered();
    }));
    run.RunFrames(120);
    EXPECT_TRUE(OnTop("MainMenu"));
    for (const std::string &popup : popups.Texts())
        EXPECT_EQ(std::string::npos, popup.find("Unable to call")) << popup;
    EXPECT_EQ(Count(log_before, "a script was ended"),
              Count(run.core.LogFileText(), "a script was ended"));
}

} // namespace
