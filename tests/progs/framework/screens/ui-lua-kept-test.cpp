// What a screen's components keep for the settings scripts give them (a particle pool, a grid's
// vertices, a path's points, a list's lines, the texts of properties, a template's texts copied)
// counts as memory of the calling script's state: a setting past the state's limit ends the call
// with an error that names the function and keeps nothing; what a component lets go of is given
// back, so that settings made again and again stay within the limit; and the sixty emitters of
// 65,536 particles a mod made keep what the limit allows, not hundreds of MB. Every setting of
// every kind, given what no script of the game gives, keeps no more than its script is charged:
// a setting added later that keeps something uncounted fails here. A scripted component's own Lua
// state comes out of the scripts' shared pool, so thousands of them stop where the pool does.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "components/ui-comp-emitter.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-listbox.h"
#include "components/ui-comp-path.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-scriptable.h"
#include "components/ui-comp-warpgrid.h"
#include "heap-in-use.h"
#include "lua/script-budget.h"
#include "particles/particle.h"
#include "screen-test-env.h"
#include "script-keep.h"
#include "ui-comp-emitter-test-access.h"
#include "ui-comp-path-test-access.h"
#include "ui-comp-settings.h"
#include "ui-comp-test-access.h"
#include "ui-comp-warpgrid-test-access.h"

namespace {

const char kRefusal[] = ": the script's screen would hold more than the script's memory";

// A template whose texts every component made from it copies.
const char kTemplates[] = "CreateComp ('Rectangle', 'BigTags')\n"
                          "SetProperty ('tags', string.rep ('t', 60000))\n";

// Ten definitions of 1,535 particles a burst: a pool of 15,360 (3 MB) for an emitter.
std::string WideEffect() {
    std::string text;
    for (int i = 0; i < 10; i++)
        text += std::string(i > 0 ? "PartFXAddNew ()\n" : "") + "PartFXParm ('num_parts', 1535)\n";
    return text;
}
// Five definitions of 100 particles living 10 s: 505 particles fired once, 7,680 fired every
// millisecond.
std::string FiveEffect() {
    std::string text;
    for (int i = 0; i < 5; i++)
        text += std::string(i > 0 ? "PartFXAddNew ()\n" : "") +
                "PartFXParm ('num_parts', 100)\nPartFXParm ('age_to_die', 10, 10)\n";
    return text;
}

class UILuaKeptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        env.LoadTemplates(kTemplates);
        ASSERT_TRUE(env.Write("fxs/kept-wide.lua", WideEffect()));
        ASSERT_TRUE(env.Write("fxs/kept-five.lua", FiveEffect()));
        ASSERT_TRUE(env.Write("ui/kept.lua", "\n"));
        ASSERT_TRUE(env.Write("ui/kept-events.lua", "\n"));
    }
    void TearDown() override { LuaSetMemoryLimitMb(0); }

    // A screen with a set and a Lua state of its own.
    UISet *NewScreen(const std::string &name) { return NewTestScreen(name)->GetUISet(); }
    TestScreen *NewTestScreen(const std::string &name) {
        TestScreen *screen = env.MakeScreen(name);
        EXPECT_TRUE(screen->LoadUI("ui/kept.lua"));
        return screen;
    }

    template <class Kind> static Kind *Comp(UISet *set, const char *name) {
        return static_cast<Kind *>(set->GetComp(name));
    }

    ScreenTestEnv env;
};

const std::string kLine = std::string(4000, 'l');

// Each setting past a limit of 1 MB, from a script of its own screen: the call ends with the
// error that names the function, and the component keeps what it had.
TEST_F(UILuaKeptTest, ASettingPastTheScriptsMemoryEndsWithTheErrorAndKeepsNothing) {
    struct Case {
        const char *function;
        std::string setup;
        std::string call; // a loop sets `done` after each call that went through
        std::function<void(UISet *)> kept_nothing;
    } cases[] = {
        {"SetEmitterParticlePoolSize", "CreateComp ('Emitter', 'E')",
         "SetEmitterParticlePoolSize ('E', 65536)",
         [](UISet *set) {
             EXPECT_EQ(UICompEmitter::INITIAL_POOL_SIZE,
                       UICompEmitterTestAccess(*Comp<UICompEmitter>(set, "E")).pool.Capacity());
         }},
        // Each emitter starts with a pool of its own: one whose pool its state may not hold is
        // not made.
        {"CreateComp", "", "for i = 1, 1e6 do CreateComp ('Emitter', 'E' .. i) done = i end",
         [](UISet *set) {
             int made = set->GetNumComps();
             EXPECT_EQ(LuaResult(set->GetLua(), "result = done"), std::to_string(made));
             EXPECT_LT(made * UICompEmitter::INITIAL_POOL_SIZE * sizeof(Particle), (size_t)1 << 20);
         }},
        {"SetProperty", "CreateComp ('Emitter', 'E')",
         "SetProperty ('E:emitter.fx', 'fxs/kept-wide.lua')",
         [](UISet *set) {
             UICompEmitterTestAccess emitter(*Comp<UICompEmitter>(set, "E"));
             EXPECT_EQ(nullptr, emitter.fx);
             EXPECT_EQ(UICompEmitter::INITIAL_POOL_SIZE, emitter.pool.Capacity());
         }},
        {"SetProperty",
         "CreateComp ('Emitter', 'E')\nSetProperty ('E:emitter.fx', 'fxs/kept-five.lua')",
         "SetProperty ('E:emitter.time_interval', 0.001)",
         [](UISet *set) {
             UICompEmitterTestAccess emitter(*Comp<UICompEmitter>(set, "E"));
             EXPECT_EQ(0.0f, emitter.time_interval);
             EXPECT_EQ(505, emitter.pool.Capacity());
         }},
        // A script spawn grows the pool to 2,048 particles, which a full state may not hold.
        {"SpawnEmitterFX",
         "CreateComp ('Emitter', 'E')\nballast = {} for i = 1, 14 do ballast[i] = string.rep "
         "('b', 50000) .. i end",
         "SpawnEmitterFX ('E', 'fxs/kept-five.lua', 0, 0, 0, 0)",
         [](UISet *set) {
             UICompEmitterTestAccess emitter(*Comp<UICompEmitter>(set, "E"));
             EXPECT_EQ(UICompEmitter::INITIAL_POOL_SIZE, emitter.pool.Capacity());
             EXPECT_EQ(0, emitter.pool.NumActive());
         }},
        {"SetProperty", "CreateComp ('WarpGrid', 'W')",
         "SetProperty ('W:warpgrid.grid_size', 1024, 1024)",
         [](UISet *set) {
             UICompWarpGridTestAccess grid(*Comp<UICompWarpGrid>(set, "W"));
             EXPECT_EQ(8, grid.grid_width);
             EXPECT_EQ(64, grid.num_vertices);
         }},
        {"SetProperty", "CreateComp ('Path', 'P')",
         "for i = 1, 1e6 do SetProperty ('P:path.point', i, i) done = i end",
         [](UISet *set) {
             int points = UICompPathTestAccess(*Comp<UICompPath>(set, "P")).points.Count();
             EXPECT_EQ(LuaResult(set->GetLua(), "result = done"), std::to_string(points));
         }},
        {"AddListboxLine", "CreateComp ('Listbox', 'L')",
         "for i = 1, 1e6 do AddListboxLine ('L', '" + kLine + "') done = i end",
         [](UISet *set) {
             EXPECT_EQ(LuaResult(set->GetLua(), "result = done"),
                       std::to_string(Comp<UICompListbox>(set, "L")->GetNumLines()));
         }},
        // The texts of the properties, on components made for them and on a script's own
        // properties of a scripted component.
        {"SetProperty", "for i = 1, 100 do CreateComp ('Rectangle', 'R' .. i) end",
         "for i = 1, 100 do SetProperty ('R' .. i .. ':tags', string.rep ('t', 60000)) done = i "
         "end",
         [](UISet *set) {
             EXPECT_EQ("", LuaResult(set->GetLua(), "result = GetProperty ('R' .. (done + 1) .. "
                                                    "':tags')"));
         }},
        {"SetProperty", "CreateComp ('Scriptable', 'S')",
         "for i = 1, 1e6 do SetProperty ('S:scriptable.custom.k' .. i, string.rep ('c', 60000)) "
         "done = i end",
         [](UISet *set) {
             EXPECT_EQ("nil", LuaResult(set->GetLua(), "result = GetProperty "
                                                       "('S:scriptable.custom.k' .. (done + 1))"));
         }},
        // A component made from a template copies the template's texts.
        {"SetProperty", "for i = 1, 100 do CreateComp ('Rectangle', 'R' .. i) end",
         "for i = 1, 100 do SetProperty ('R' .. i .. ':inherit', 'BigTags') done = i end",
         [](UISet *set) {
             EXPECT_EQ("", LuaResult(set->GetLua(), "result = GetProperty ('R' .. (done + 1) .. "
                                                    "':tags')"));
         }},
    };
    LuaSetMemoryLimitMb(1);
    int screen = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call.substr(0, 60));
        UISet *set = NewScreen("KeptRefused" + std::to_string(screen++));
        EXPECT_EQ("nil", LuaResult(set->GetLua(),
                                   "result = select (2, pcall (function () " + c.setup + " end))"));
        std::string error = LuaResult(
            set->GetLua(), "done = 0\nresult = select (2, pcall (function () " + c.call + " end))");
        EXPECT_NE(std::string::npos, error.find("]:3: " + std::string(c.function) + kRefusal))
            << error;
        c.kept_nothing(set);
        EXPECT_LE(LuaStateMemoryUsed(set->GetLua()), (size_t)1 << 20);
    }
}

// Settings made again and again, larger and smaller: what is charged follows what the components
// hold, so none is refused; a component that goes gives its share back, also to a state whose
// script set it from another screen, and a state that has gone takes nothing back.
TEST_F(UILuaKeptTest, WhatIsChargedFollowsWhatTheComponentsHold) {
    LuaSetMemoryLimitMb(1);
    UISet *set = NewScreen("KeptUpDown");
    env.Run(set, "CreateComp ('Emitter', 'E')\nCreateComp ('WarpGrid', 'W')\n"
                 "CreateComp ('Listbox', 'L')\nCreateComp ('Rectangle', 'R')");
    // What the state holds, its garbage collected.
    auto held = [set]() {
        LuaResult(set->GetLua(), "collectgarbage ()");
        return LuaStateMemoryUsed(set->GetLua());
    };
    size_t before = held();
    std::string result = LuaResult(
        set->GetLua(),
        "result = select (2, pcall (function () for i = 1, 200 do\n"
        "  SetEmitterParticlePoolSize ('E', 2000) SetEmitterParticlePoolSize ('E', 10)\n"
        "  SetProperty ('W:warpgrid.grid_size', 100, 100) SetProperty ('W:warpgrid.grid_size', 2, "
        "2)\n"
        "  ClearListbox ('L') for k = 1, 10 do AddListboxLine ('L', '" +
            kLine +
            "') end\n"
            "  SetProperty ('R:tags', string.rep ('t', 60000) .. i)\n"
            "end return 'went through' end))");
    EXPECT_EQ("went through", result);
    size_t after = held();
    // The last lines and tags (140 KB), a smaller pool and grid: far below one round's 470 KB.
    EXPECT_LT(after, before + 200 * 1024);
    EXPECT_EQ(10, UICompEmitterTestAccess(*Comp<UICompEmitter>(set, "E")).pool.Capacity());

    // A large pool, then the component goes: the state holds what it held before.
    env.Run(set, "SetEmitterParticlePoolSize ('E', 2000)");
    size_t with_pool = held();
    EXPECT_GE(with_pool, after + 1900 * sizeof(Particle));
    set->RemoveComp(set->GetComp("E"));
    EXPECT_LE(held(), with_pool - 2000 * sizeof(Particle));

    // A grid set from another screen's script is that script's; it goes back to it with the
    // component, and nowhere once that script's state has closed.
    TestScreen *other = env.MakeScreen("KeptOther");
    ASSERT_TRUE(other->LoadUI("ui/kept.lua"));
    UISet *other_set = other->GetUISet();
    size_t other_before = LuaStateMemoryUsed(other_set->GetLua());
    env.Run(other_set, "SetProperty ('/KeptUpDown/W:warpgrid.grid_size', 100, 100)");
    EXPECT_GE(LuaStateMemoryUsed(other_set->GetLua()),
              other_before + 100 * 100 * 2 * sizeof(KvVertex));
    size_t own = LuaStateMemoryUsed(set->GetLua());
    delete other->DetachUISet();
    set->RemoveComp(set->GetComp("W"));
    EXPECT_EQ(own, LuaStateMemoryUsed(set->GetLua()));
}

// The mod as it was met: sixty emitters asked for pools of 65,536 particles each (14 MB). The
// script's state keeps the pools its limit allows (64 MB by default) and the rest are refused:
// the heap grows by about the limit, not by hundreds of MB.
TEST_F(UILuaKeptTest, SixtyEmittersOfTheLargestPoolKeepWhatTheLimitAllows) {
    UISet *set = NewScreen("KeptSixty");
    size_t heap_before = HeapInUse();
    std::string refused =
        LuaResult(set->GetLua(), "refused = 0\n"
                                 "for i = 1, 60 do\n"
                                 "  CreateComp ('EMITTER', 'E' .. i)\n"
                                 "  if not pcall (SetEmitterParticlePoolSize, 'E' .. i, 65536) "
                                 "then refused = refused + 1 end\n"
                                 "end\n"
                                 "result = refused");
    size_t grown = HeapInUse() - heap_before;
    size_t pool = (size_t)UICompEmitter::MAX_POOL_SIZE * sizeof(Particle);
    size_t limit = (size_t)LuaGetMemoryLimitMb() << 20;
    EXPECT_EQ(std::to_string(60 - (int)(limit / pool)), refused);
    EXPECT_LT(grown, limit + ((size_t)8 << 20)) << grown;
    int full = 0;
    for (int i = 1; i <= 60; i++)
        full +=
            UICompEmitterTestAccess(*Comp<UICompEmitter>(set, ("E" + std::to_string(i)).c_str()))
                .pool.Capacity() == UICompEmitter::MAX_POOL_SIZE;
    EXPECT_EQ((int)(limit / pool), full);
}

// Every setting of every kind, the base's and the kind's, walked from their tables: each set
// again and again on several components of a screen with long texts, with large numbers and with
// huge ones. What the heap keeps for it beyond what is counted (the screen's state with what its
// components keep for it, what scripts made the game keep for the run, a scripted component's
// own Lua state by its own limits) stays within a little noise: a setting added later that keeps
// something uncounted fails here, named.
TEST_F(UILuaKeptTest, EverySettingOfEveryKindKeepsNoMoreThanItsScriptIsCharged) {
    const int kComps = 8;
    const long long kNoise = 256 * 1024;
    for (int type = 1; type < UICOMP_TYPE_COUNT; type++) {
        std::string kind = UIComp::GetTypeAsString(type);
        TestScreen *screen = NewTestScreen("KeptWalk" + kind);
        UISet *set = screen->GetUISet();
        lua_State *L = set->GetLua();
        env.Run(set, "for i = 1, " + std::to_string(kComps) + " do CreateComp ('" + kind +
                         "', 'C' .. i) end");
        ASSERT_EQ(kComps, set->GetNumComps());
        ASSERT_NE(nullptr, UICompTestAccess(set->GetCompAt(0)).kind);
        const std::vector<std::string> names = UICompSettingNames(set->GetCompAt(0));
        // The test's records of the warnings (which quote the texts) go first: a game writes
        // them out and keeps none. Then the garbage, before the heap is read.
        auto counted = [&]() {
            env.recorder.Clear();
            env.core.log->Clear();
            LuaResult(L, "collectgarbage ()");
            long long bytes = (long long)(LuaStateMemoryUsed(L) + ScriptKeptBytes());
            for (int i = 0; i < set->GetNumComps(); i++)
                if (set->GetCompAt(i)->GetType() == UICOMP_SCRIPTABLE)
                    bytes += (long long)LuaStateMemoryUsed(
                        static_cast<UICompScriptable *>(set->GetCompAt(i))->GetLuaState());
            return bytes;
        };
        // Each kind of value by itself, measured by itself: a later one may undo what an
        // earlier one made (a text read as a size of 0).
        const char *const values[] = {"1000, 1000, 1000, 1000", "1e9, -1e9, 1e9, 1e9",
                                      "t, t, t, t"};
        for (const std::string &name : names) {
            for (const char *value : values) {
                long long counted_before = counted(), heap_before = (long long)HeapInUse();
                LuaResult(L, "for round = 1, 3 do for i = 1, " + std::to_string(kComps) +
                                 " do\n"
                                 "  local t = string.rep ('w', 60000) .. round .. i\n"
                                 "  pcall (SetProperty, 'C' .. i .. ':" +
                                 name + "', " + value +
                                 ")\n"
                                 "end end");
                long long counted_grown = counted() - counted_before;
                long long heap_grown = (long long)HeapInUse() - heap_before;
                EXPECT_LT(heap_grown, counted_grown + kNoise)
                    << kind << " " << name << " (" << value << "): the heap grew by " << heap_grown
                    << ", the count by " << counted_grown;
            }
        }
        // The next kind starts with the states' shared pool as this one found it.
        delete screen->DetachUISet();
    }
}

// Scripted components run in Lua states of their own, and a screen may hold thousands of them.
// Such a state holds nothing of its own: it comes out of the pool the scripts' states share, its
// making too, and what its scripts made other components keep stays counted in the pool after the
// state has gone, until those components let go of it.
class UILuaScriptedStatesTest : public UILuaKeptTest {
  protected:
    static constexpr size_t kMiB = (size_t)1 << 20;

    // The pool and the limit of the screen's own state, with a little noise: what scripts may
    // make the heap hold beyond what it held.
    static size_t WithinTheLimits() {
        size_t limit = (size_t)LuaGetMemoryLimitMb() << 20;
        return limit * (LUA_SHARED_POOL_LIMITS + 1) + 2 * kMiB;
    }

    static int Number(lua_State *L, const std::string &global) {
        return atoi(LuaResult(L, "result = " + global).c_str());
    }

    static void RemoveAll(UISet *set, const std::string &prefix) {
        for (int i = set->GetNumComps() - 1; i >= 0; i--) {
            const char *name = set->GetCompAt(i)->GetName();
            if (name != nullptr && std::string(name).compare(0, prefix.size(), prefix) == 0)
                set->RemoveComp(set->GetCompAt(i));
        }
    }
};

const char kNoRoomForState[] =
    ": SetProperty: the game's scripts together would use more than their memory with another "
    "Lua state";

// Two thousand scripted components asked for: the making stops with the error that names the
// function once the pool is spent, the component asked for last left without a state, and the
// heap grows by about the pool, not by two thousand states. Once they have gone, as many can be
// made again.
TEST_F(UILuaScriptedStatesTest, ManyScriptedComponentsStopAtTheScriptsMemory) {
    LuaSetMemoryLimitMb(4);
    ASSERT_TRUE(env.Write("ui/kept-widget.lua", "function OnDraw () end\n"));
    UISet *set = NewScreen("KeptScripted");
    const std::string make = "made = 0\n"
                             "result = select (2, pcall (function () for i = 1, 2000 do\n"
                             "  CreateComp ('Scriptable', 'S' .. i)\n"
                             "  SetProperty ('S' .. i .. ':scriptable.script', "
                             "'ui/kept-widget.lua') made = i\n"
                             "end end))";
    int made[2] = {0, 0};
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        size_t heap_before = HeapInUse();
        std::string error = LuaResult(set->GetLua(), make);
        size_t grown = HeapInUse() - heap_before;
        EXPECT_NE(std::string::npos, error.find("]:5" + std::string(kNoRoomForState))) << error;
        made[round] = Number(set->GetLua(), "made");
        EXPECT_GT(made[round], 0);
        EXPECT_LT(made[round], 2000);
        EXPECT_LT(grown, WithinTheLimits()) << made[round] << " made";
        auto *last = Comp<UICompScriptable>(set, ("S" + std::to_string(made[round] + 1)).c_str());
        ASSERT_NE(nullptr, last);
        EXPECT_EQ(nullptr, last->GetLuaState());
        EXPECT_NE(nullptr, Comp<UICompScriptable>(set, "S1")->GetLuaState());
        RemoveAll(set, "S");
    }
    EXPECT_GE(made[1], made[0] * 9 / 10);
}

// Scripts of scripted components that each keep within a state's limit end once together they
// have taken the pool, with the error that says so; the screen's own script, within its own part,
// goes on.
TEST_F(UILuaScriptedStatesTest, ScriptedComponentsScriptsEndPastTheSharedMemory) {
    LuaSetMemoryLimitMb(1);
    const size_t ballast = 200 * 1024;
    ASSERT_TRUE(env.Write("ui/kept-ballast.lua",
                          "ballast = string.rep ('b', " + std::to_string(ballast) + ")\n"));
    UISet *set = NewScreen("KeptBallast");
    env.Run(set, "function Make (name)\n"
                 "  CreateComp ('Scriptable', name)\n"
                 "  SetProperty (name .. ':scriptable.script', 'ui/kept-ballast.lua')\n"
                 "end");
    size_t heap_before = HeapInUse();
    env.core.log->Clear();
    const int kMade = 60;
    for (int i = 1; i <= kMade; i++)
        g_LuaManager.CallLuaFunctionS(set->GetLua(), "Make", ("B" + std::to_string(i)).c_str());
    size_t grown = HeapInUse() - heap_before;
    int holding = 0;
    for (int i = 1; i <= kMade; i++) {
        lua_State *L =
            Comp<UICompScriptable>(set, ("B" + std::to_string(i)).c_str())->GetLuaState();
        if (L == nullptr)
            continue;
        // Read from outside: with the pool spent, no code runs in such a state.
        lua_getglobal(L, "ballast");
        holding += lua_objlen(L, -1) == ballast;
        lua_pop(L, 1);
    }
    EXPECT_GT(holding, 0);
    EXPECT_LE(holding * ballast, LUA_SHARED_POOL_LIMITS * kMiB);
    EXPECT_LT(grown, WithinTheLimits()) << holding << " hold their ballast";
    // The call that made a component whose script was ended ends with the same error; once the
    // pool cannot hold another state, the call that asks for one is refused it.
    const std::string together =
        ":3: the game's scripts together used more than their memory and this one was ended";
    int ended = 0, refused = 0;
    for (const std::string &popup : env.Texts(RecordingLog::POPUP)) {
        if (popup.rfind("Unable to call 'Make'", 0) != 0)
            continue;
        ended += popup.find(together) != std::string::npos;
        refused += popup.find(":3" + std::string(kNoRoomForState)) != std::string::npos;
        EXPECT_EQ(1, (popup.find(together) != std::string::npos) +
                         (popup.find(kNoRoomForState) != std::string::npos))
            << popup;
    }
    EXPECT_GT(ended, 0);
    EXPECT_GT(refused, 0);
    EXPECT_EQ("went through", LuaResult(set->GetLua(), "local mine = string.rep ('m', 300 * 1024)\n"
                                                       "result = 'went through'"));
}

// A scripted component's script sets long texts on components of its screen, and the screen's
// script starts it afresh again and again: each new state's texts come on top of the last ones'
// in the pool, until its settings are refused; the heap stays within the limits. When the
// components with those texts go, the room comes back.
TEST_F(UILuaScriptedStatesTest, WhatAScriptedComponentsScriptMadeOthersKeepOutlivesItsState) {
    LuaSetMemoryLimitMb(1);
    ASSERT_TRUE(env.Write("ui/kept-tagger.lua",
                          "local round = GetProperty ('/KeptTagger/T:scriptable.custom.round')\n"
                          "for i = 1, 10 do\n"
                          "  SetProperty ('/KeptTagger/R' .. round .. '_' .. i .. ':tags', "
                          "string.rep ('t', 60000) .. i)\n"
                          "  tagged = i\n"
                          "end\n"));
    UISet *set = NewScreen("KeptTagger");
    env.Run(set, "for round = 1, 30 do for i = 1, 10 do CreateComp ('Rectangle', 'R' .. round .. "
                 "'_' .. i) end end\n"
                 "CreateComp ('Scriptable', 'T')");
    const std::string tag_round = "SetProperty ('T:scriptable.custom.round', round)\n"
                                  "SetProperty ('T:scriptable.script', 'ui/kept-tagger.lua')\n";
    auto tagged = [&]() {
        int count = 0;
        for (int i = 0; i < set->GetNumComps(); i++)
            count += KV_StrStartsWith(set->GetCompAt(i)->GetName(), "R") &&
                     LuaResult(set->GetLua(), std::string("result = GetProperty ('") +
                                                  set->GetCompAt(i)->GetName() + ":tags')")
                             .size() > 1000;
        return count;
    };
    size_t heap_before = HeapInUse();
    LuaResult(set->GetLua(), "for round = 1, 30 do pcall (function () " + tag_round + " end) end");
    size_t grown = HeapInUse() - heap_before;
    int kept = tagged();
    EXPECT_GT(kept, 10);
    EXPECT_LE(kept * 60000, LUA_SHARED_POOL_LIMITS * kMiB);
    EXPECT_LT(grown, WithinTheLimits()) << kept << " tagged";

    RemoveAll(set, "R");
    env.Run(set, "for i = 1, 10 do CreateComp ('Rectangle', 'R31_' .. i) end\n"
                 "round = 31\n" +
                     tag_round);
    EXPECT_EQ("10", LuaResult(Comp<UICompScriptable>(set, "T")->GetLuaState(), "result = tagged"));
}

} // namespace
