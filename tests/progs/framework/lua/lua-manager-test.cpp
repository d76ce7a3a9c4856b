// test-labels: threads
#include "korva-settings.h"
#include "lua/lua-manager.h"

#include <gtest/gtest.h>

#include <lauxlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core-state.h"
#include "file-system-table.h"
#include "file-system.h"
#include "managers/program-record.h"
#include "program/program-hooks.h"
#include "recording-log.h"
#include "script-clock.h"
#include "temp-tree.h"
#include "test-program.h"
#include "threads.h"
#include "wait-for.h"
#include "work-watch.h"

namespace {

// The extension and thread rows the manager uses, recorded; the file rows are the real file
// system over a temporary tree, the log rows a recording log.
class LuaManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        log_.reset(new RecordingLog());
        kv->CallExtension = RecordExtension;
        kv->IsMainThread = AnswerMainThread;
        main_thread = true;
        std::lock_guard<std::mutex> guard(extension_lock);
        extension_calls.clear();
    }

    void TearDown() override {
        for (lua_State *state : states_)
            g_LuaManager.CloseLuaState(state);
        log_.reset();
    }

    lua_State *NewState() {
        lua_State *state = g_LuaManager.CreateLuaState();
        states_.push_back(state);
        return state;
    }

    // Runs the text and gives the global `result` as Lua's tostring shows it ("nil" when unset).
    static std::string Eval(lua_State *state, const std::string &text) {
        lua_pushnil(state);
        lua_setglobal(state, "result");
        g_LuaManager.ExecLuaString(state, text.c_str());
        lua_getglobal(state, "tostring");
        lua_getglobal(state, "result");
        lua_call(state, 1, 1);
        std::string shown = lua_tostring(state, -1);
        lua_pop(state, 1);
        return shown;
    }

    static const char *RecordExtension(const char *key, const char *parameter) {
        std::lock_guard<std::mutex> guard(extension_lock);
        extension_calls.push_back(std::string(key) + ":" + (parameter ? parameter : "(null)"));
        if (strcmp(key, "GetProductValue") == 0 && parameter != nullptr &&
            strcmp(parameter, KV_SETTING_SCRIPT_TIME_LIMIT_MS) == 0)
            return time_limit_setting;
        if (strcmp(key, "GetProductValue") == 0 && parameter != nullptr &&
            strcmp(parameter, KV_SETTING_SCRIPT_MEMORY_LIMIT_MB) == 0)
            return memory_limit_setting;
        if (strcmp(key, "GetProductValue") == 0 && parameter != nullptr &&
            strcmp(parameter, KV_SETTING_QUIT_ANSWER_DEADLINE_MS) == 0)
            return quit_answer_setting;
        if (strcmp(key, "GetProductValue") == 0 && parameter != nullptr &&
            strcmp(parameter, KV_SETTING_QUIT_END_DEADLINE_MS) == 0)
            return quit_end_setting;
        return nullptr;
    }

    static bool AnswerMainThread() { return main_thread; }

    static std::vector<std::string> ExtensionCalls() {
        std::lock_guard<std::mutex> guard(extension_lock);
        return extension_calls;
    }

    static std::mutex extension_lock;
    static std::vector<std::string> extension_calls;
    static std::atomic<bool> main_thread;
    // The configuration's answers for the scripts' time and memory limits; null for none.
    static const char *time_limit_setting;
    static const char *memory_limit_setting;
    static const char *quit_answer_setting;
    static const char *quit_end_setting;

    TempTree tree_;
    FileSystemTable files_;
    std::unique_ptr<RecordingLog> log_;
    std::vector<lua_State *> states_;
};

std::mutex LuaManagerTest::extension_lock;
std::vector<std::string> LuaManagerTest::extension_calls;
std::atomic<bool> LuaManagerTest::main_thread{true};
const char *LuaManagerTest::time_limit_setting = nullptr;
const char *LuaManagerTest::memory_limit_setting = nullptr;
const char *LuaManagerTest::quit_answer_setting = nullptr;
const char *LuaManagerTest::quit_end_setting = nullptr;

int ReturnSeven(lua_State *state) {
    lua_pushinteger(state, 7);
    return 1;
}

int ReturnEight(lua_State *state) {
    lua_pushinteger(state, 8);
    return 1;
}

TEST_F(LuaManagerTest, FunctionsReachStatesMadeBeforeAndAfterTheirRegistration) {
    lua_State *before = NewState();
    g_LuaManager.AddLuaFunction("ReachEveryState", ReturnSeven);
    lua_State *after = NewState();

    EXPECT_EQ(Eval(before, "result = ReachEveryState()"), "7");
    EXPECT_EQ(Eval(after, "result = ReachEveryState()"), "7");
}

TEST_F(LuaManagerTest, ADuplicateNameKeepsTheFirstFunctionAndStillReachesTheConsole) {
    g_LuaManager.AddLuaFunction("RegisteredTwice", ReturnSeven);
    g_LuaManager.AddLuaFunction("RegisteredTwice", ReturnEight);
    g_LuaManager.AddLuaFunction("RegisteredTwice", ReturnEight);

    EXPECT_EQ(Eval(NewState(), "result = RegisteredTwice()"), "7");
    EXPECT_EQ(log_->Count(RecordingLog::POPUP, "LuaManager::AddLuaFunction: adding function "
                                               "with name RegisteredTwice multiple times!\n"),
              2);
    std::vector<std::string> expected(3, "Console_AddCommand:RegisteredTwice");
    EXPECT_EQ(ExtensionCalls(), expected);
}

TEST_F(LuaManagerTest, RegisteringOffTheMainThreadIsWarnedAboutInDeveloperModeOnly) {
    TestProgram program;
    program.Install();
    ASSERT_TRUE(KVI_LoadProgram());
    const std::string warning =
        "Adding lua-function 'OffMainThread%d' from non-main thread! Should "
        "not do this unless you're doing this within kv->Synchronize "
        "block.\n";
    struct Case {
        bool developer;
        bool on_main;
        bool warned;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    int n = 0;
    for (const Case &c : cases) {
        program.record.parms.developer_mode = c.developer;
        main_thread = c.on_main;
        std::string name = "OffMainThread" + std::to_string(n++);
        g_LuaManager.AddLuaFunction(name.c_str(), ReturnSeven);
        std::string expected = warning;
        expected.replace(expected.find("%d"), 2, std::to_string(n - 1));
        EXPECT_EQ(log_->Count(RecordingLog::LOG, expected), c.warned ? 1 : 0) << name;
        EXPECT_EQ(Eval(NewState(), "result = " + name + "()"), "7") << name;
    }
    KVI_ForgetProgram();
    TestProgram::InstallNone();
}

// A loader thread that holds the main loop (as every screen loader does while it registers its
// bindings) keeps the frame waiting, so it is as safe as the main thread: no warning. A thread
// that registers without holding it is still warned about.
TEST_F(LuaManagerTest, RegisteringUnderTheMainLoopLockOffTheMainThreadIsNotWarnedAbout) {
    TestProgram program;
    program.Install();
    ASSERT_TRUE(KVI_LoadProgram());
    program.record.parms.developer_mode = true;
    main_thread = false;
    struct Case {
        const char *name;
        bool hold_main_loop;
        bool warned;
    } cases[] = {{"UnderMainLoopLock", true, false}, {"WithoutMainLoopLock", false, true}};
    for (const Case &c : cases) {
        std::thread loader([&] {
            if (c.hold_main_loop)
                KV_LockMainLoop();
            g_LuaManager.AddLuaFunction(c.name, ReturnSeven);
            if (c.hold_main_loop)
                KV_UnlockMainLoop();
        });
        loader.join();
        EXPECT_EQ(log_->Count(RecordingLog::LOG, std::string("Adding lua-function '") + c.name +
                                                     "' from non-main thread! Should not do this "
                                                     "unless you're doing this within "
                                                     "kv->Synchronize block.\n"),
                  c.warned ? 1 : 0)
            << c.name;
        EXPECT_EQ(Eval(NewState(), std::string("result = ") + c.name + "()"), "7") << c.name;
    }
    main_thread = true;
    KVI_ForgetProgram();
    TestProgram::InstallNone();
}

TEST_F(LuaManagerTest, ExecLuaStringAnswersFalseOnlyForCodeThatDoesNotCompile) {
    lua_State *state = NewState();
    const std::string binary = std::string("\x1bLua") + "Q";
    struct Case {
        const char *text;
        bool result;
        const char *logged; // the warning, or null for silence
    } cases[] = {
        {nullptr, true, nullptr},
        {"", true, nullptr},
        {"ran = 1", true, nullptr},
        {"ran = ", false, nullptr},
        {"error('boom')", true, "WARNING: ExecLuaString: error running string 'error('boom')'.\n"},
        {binary.c_str(), false, "LuaManager::ExecLuaString: a precompiled chunk is not run.\n"},
    };
    for (const Case &c : cases) {
        log_->Clear();
        int top = lua_gettop(state);
        EXPECT_EQ(g_LuaManager.ExecLuaString(state, c.text), c.result)
            << (c.text ? c.text : "null");
        EXPECT_EQ(lua_gettop(state), top);
        std::vector<RecordingLog::Line> lines = log_->Lines();
        if (c.logged == nullptr) {
            EXPECT_TRUE(lines.empty()) << (c.text ? c.text : "null");
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].kind, RecordingLog::LOG);
            EXPECT_EQ(lines[0].level, KV_LOG_WARNING);
            EXPECT_EQ(lines[0].text, c.logged);
        }
    }
    EXPECT_EQ(Eval(state, "result = ran"), "1");
}

TEST_F(LuaManagerTest, ExecLuaFileRunsFilesAndReportsEachFailureByName) {
    lua_State *state = NewState();
    ASSERT_TRUE(tree_.WriteRes("good.lua", "ran_file = (ran_file or 0) + 1"));
    ASSERT_TRUE(tree_.WriteRes("broken.lua", "ran_file = "));
    ASSERT_TRUE(tree_.WriteRes("throws.lua", "error('thrown here')"));
    ASSERT_TRUE(tree_.WriteRes("dumped.lua", std::string("\x1bLuaQ\0\1\4", 8)));
    ASSERT_TRUE(tree_.WriteUser("cached.lua", "ran_file = 100"));
    struct Case {
        const char *name;
        bool result;
        const char *popup_start; // the popup's beginning, or null for none
        const char *popup_piece; // a piece of Lua's message it must carry
    } cases[] = {
        {"res://good.lua", true, nullptr, nullptr},
        {"res://missing.lua", false, "WARNING: ExecLuaFile: File 'res://missing.lua' not found.\n",
         nullptr},
        {"res://broken.lua", false, "WARNING: ExecLuaFile: error compiling 'res://broken.lua':\n\n",
         "res://broken.lua"},
        {"res://throws.lua", false, "WARNING: ExecLuaFile: error running 'res://throws.lua':\n\n",
         "thrown here"},
        {"res://dumped.lua", false, "WARNING: ExecLuaFile: error compiling 'res://dumped.lua':\n\n",
         "binary"},
        {"cache://cached.lua", false, nullptr, "cache://cached.lua"},
        {"http://example.com/x.lua", false, nullptr, "http://example.com/x.lua"},
        {"HTTP://example.com/x.lua", false, nullptr, "HTTP://example.com/x.lua"},
    };
    for (const Case &c : cases) {
        log_->Clear();
        int top = lua_gettop(state);
        EXPECT_EQ(g_LuaManager.ExecLuaFile(state, c.name), c.result) << c.name;
        EXPECT_EQ(lua_gettop(state), top);
        std::vector<std::string> popups = log_->Texts(RecordingLog::POPUP);
        if (c.popup_start == nullptr && c.popup_piece == nullptr) {
            EXPECT_TRUE(popups.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(popups.size(), 1u) << c.name;
        if (c.popup_start != nullptr) {
            EXPECT_EQ(popups[0].rfind(c.popup_start, 0), 0u) << popups[0];
        }
        if (c.popup_piece != nullptr) {
            EXPECT_NE(popups[0].find(c.popup_piece), std::string::npos) << popups[0];
        }
    }
    // Only the good file ran; the user file behind cache:// never did.
    EXPECT_EQ(Eval(state, "result = ran_file"), "1");
}

TEST_F(LuaManagerTest, ANullStateRunsInTheMainState) {
    ASSERT_TRUE(g_LuaManager.Initialize());
    lua_State *main_state = g_LuaManager.GetMainState();
    ASSERT_NE(main_state, nullptr);
    ASSERT_TRUE(tree_.WriteRes("main.lua", "from_file = 2"));

    EXPECT_TRUE(g_LuaManager.ExecLuaString(nullptr, "from_string = 1"));
    EXPECT_TRUE(g_LuaManager.ExecLuaFile(nullptr, "res://main.lua"));
    EXPECT_EQ(Eval(main_state, "result = from_string + from_file"), "3");
    // The engine bindings are there before the main state is made.
    EXPECT_TRUE(g_LuaManager.IsLuaFunction(main_state, "KV_DrawBitmap"));

    g_LuaManager.Shutdown();
}

TEST_F(LuaManagerTest, ShutdownClosesOnlyTheMainState) {
    ASSERT_TRUE(g_LuaManager.Initialize());
    lua_State *other = NewState();
    log_->Clear();

    g_LuaManager.Shutdown();

    EXPECT_EQ(g_LuaManager.GetMainState(), nullptr);
    std::vector<RecordingLog::Line> lines = log_->Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, RecordingLog::LOG);
    EXPECT_EQ(lines[0].level, KV_LOG_SYSTEM);
    EXPECT_EQ(lines[0].text, "LuaManager::Shutdown.\n");
    // A function registered now must not touch the closed state (the sanitizers would see it),
    // and the other state still takes it.
    g_LuaManager.AddLuaFunction("AfterShutdown", ReturnSeven);
    EXPECT_EQ(Eval(other, "result = AfterShutdown()"), "7");
    EXPECT_FALSE(g_LuaManager.ExecLuaString(nullptr, "x = 1"));
}

TEST_F(LuaManagerTest, ClosingAStateTwiceIsRefused) {
    lua_State *state = g_LuaManager.CreateLuaState();
    g_LuaManager.CloseLuaState(state);
    g_LuaManager.CloseLuaState(state);
    EXPECT_EQ(log_->CountContaining(RecordingLog::LOG, "LuaManager::CloseLuaState"), 1);
}

TEST_F(LuaManagerTest, CallingByNamePassesEachArgumentListAndReadsOneResult) {
    lua_State *state = NewState();
    ASSERT_TRUE(g_LuaManager.ExecLuaString(state, R"(
        function digits(...)
            local n = 0
            for i = 1, select('#', ...) do n = n * 10 + (tonumber((select(i, ...))) or 0) end
            return n
        end
        function kinds(...)
            local t = {}
            for i = 1, select('#', ...) do t[#t + 1] = type((select(i, ...))) end
            return table.concat(t, ",")
        end
        function twice(i, j) return i * 2 + (j or 0) end
        function fraction() return 2.5 end
        function words() return "not a number" end
    )"));
    LuaManager &M = g_LuaManager;
    struct Case {
        const char *what;
        float result;
        float expected;
    } cases[] = {
        {"none", M.CallLuaFunction(state, "fraction"), 2.5f},
        {"S", M.CallLuaFunctionS(state, "digits", "4"), 4.0f},
        {"SS", M.CallLuaFunctionSS(state, "digits", "4", "2"), 42.0f},
        {"SSS", M.CallLuaFunctionSSS(state, "digits", "1", "2", "3"), 123.0f},
        {"SSSN", M.CallLuaFunctionSSSN(state, "digits", "1", "2", "3", 4.0f), 1234.0f},
        {"N", M.CallLuaFunctionN(state, "digits", 9.0f), 9.0f},
        {"NN", M.CallLuaFunctionNN(state, "digits", 9.0f, 8.0f), 98.0f},
        {"NNN", M.CallLuaFunctionNNN(state, "digits", 9.0f, 8.0f, 7.0f), 987.0f},
        {"NNNN", M.CallLuaFunctionNNNN(state, "digits", 9.0f, 8.0f, 7.0f, 6.0f), 9876.0f},
        {"NNSI", M.CallLuaFunctionNNSI(state, "digits", 1.0f, 2.0f, "3", 4), 1234.0f},
        {"I", (float)M.CallLuaFunctionI(state, "twice", 21), 42.0f},
        {"II", (float)M.CallLuaFunctionII(state, "twice", 21, 1), 43.0f},
        {"a text result", M.CallLuaFunction(state, "words"), 0.0f},
        {"null state", M.CallLuaFunctionN(nullptr, "digits", 1.0f), 0.0f},
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(c.result, c.expected) << c.what;

    EXPECT_EQ(M.CallLuaFunctionForString(state, "kinds", "x").CStr(), std::string("string"));
    // A null text arrives as nil.
    EXPECT_EQ(M.CallLuaFunctionForString(state, "kinds", nullptr).CStr(), std::string("nil"));
    EXPECT_TRUE(M.CallLuaFunctionForString(nullptr, "kinds", "x").IsEmpty());
    EXPECT_EQ(M.CallLuaFunctionNNSI(state, "digits", 1.5f, 0.0f, nullptr, 0), 1500.0f);
    EXPECT_EQ(lua_gettop(state), 0);
    EXPECT_TRUE(log_->Lines().empty());
}

TEST_F(LuaManagerTest, CallingAMissingOrFailingFunctionShowsLuasMessageAndKeepsTheStack) {
    lua_State *state = NewState();
    ASSERT_TRUE(
        g_LuaManager.ExecLuaString(state, "function fails() error('inner trouble', 0) end"));
    lua_pushinteger(state, 5); // something of the caller's own on the stack
    int top = lua_gettop(state);

    EXPECT_EQ(g_LuaManager.CallLuaFunctionN(state, "nowhere", 1.0f), 0.0f);
    EXPECT_EQ(lua_gettop(state), top);
    std::vector<std::string> popups = log_->Texts(RecordingLog::POPUP);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].rfind("Unable to call 'nowhere'\n\n", 0), 0u) << popups[0];
    EXPECT_NE(popups[0].find("attempt to call a nil value"), std::string::npos) << popups[0];

    log_->Clear();
    EXPECT_EQ(std::string(g_LuaManager.CallLuaFunctionForString(state, "fails", "x").CStr()),
              "inner trouble");
    EXPECT_EQ(log_->Count(RecordingLog::POPUP, "Unable to call 'fails'\n\ninner trouble\n"), 1);
    EXPECT_EQ(lua_gettop(state), top);
}

// Scripts that guard their globals with metamethods that raise errors must not bring the program
// down when the engine reads or installs globals.
TEST_F(LuaManagerTest, GuardedGlobalsRaiseNoErrorOutsideAProtectedCall) {
    lua_State *state = NewState();
    ASSERT_TRUE(g_LuaManager.ExecLuaString(state, R"(
        answer = 42
        setmetatable(_G, {
            __index = function(_, name) error("undeclared " .. name, 0) end,
            __newindex = function(_, name) error("undeclared " .. name, 0) end,
        })
    )"));
    g_LuaManager.AddLuaFunction("InstalledPastTheGuard", ReturnSeven);

    EXPECT_EQ(g_LuaManager.CallLuaFunction(state, "missing"), 0.0f);
    EXPECT_EQ(log_->Count(RecordingLog::POPUP, "Unable to call 'missing'\n\nundeclared missing\n"),
              1);
    EXPECT_EQ(g_LuaManager.CallLuaFunction(state, "InstalledPastTheGuard"), 7.0f);
    EXPECT_EQ(g_LuaManager.GetLuaGlobalInteger(state, "answer"), 42);
    EXPECT_EQ(g_LuaManager.GetLuaGlobalNumber(state, "missing"), 0.0f);
    EXPECT_EQ(lua_gettop(state), 0);
}

TEST_F(LuaManagerTest, GlobalReadersGiveZeroForWhatIsNotANumber) {
    lua_State *state = NewState();
    ASSERT_TRUE(g_LuaManager.ExecLuaString(state, "ratio = 0.25 count = 12.9 label = 'x'"));
    EXPECT_FLOAT_EQ(g_LuaManager.GetLuaGlobalNumber(state, "ratio"), 0.25f);
    EXPECT_EQ(g_LuaManager.GetLuaGlobalInteger(state, "count"), 12);
    EXPECT_EQ(g_LuaManager.GetLuaGlobalNumber(state, "label"), 0.0f);
    EXPECT_EQ(g_LuaManager.GetLuaGlobalInteger(state, "absent"), 0);
    EXPECT_EQ(lua_gettop(state), 0);
}

TEST_F(LuaManagerTest, IsLuaFunctionTellsFunctionsFromOtherGlobals) {
    g_LuaManager.AddLuaFunction("RegisteredInC", ReturnSeven);
    lua_State *state = NewState();
    ASSERT_TRUE(g_LuaManager.ExecLuaString(
        state, "function in_lua() end  a_table = {}  a_number = 3  a_text = 'print'"));
    struct Case {
        const char *name;
        bool is_function;
    } cases[] = {{"RegisteredInC", true}, {"in_lua", true},  {"a_table", false},
                 {"a_number", false},     {"a_text", false}, {"absent", false}};
    for (const Case &c : cases) {
        EXPECT_EQ(g_LuaManager.IsLuaFunction(state, c.name), c.is_function) << c.name;
        EXPECT_EQ(lua_gettop(state), 0) << c.name;
    }
}

TEST_F(LuaManagerTest, ScriptsGetOnlyTheFourLibrariesAndNoWayToRunBytecode) {
    lua_State *state = NewState();
    struct Case {
        const char *expression;
        const char *shown;
    } cases[] = {
        {"io", "nil"},
        {"os", "nil"},
        {"package", "nil"},
        {"debug", "nil"},
        {"require", "nil"},
        {"dofile", "nil"},
        {"loadfile", "nil"},
        {"type(math.floor)", "function"},
        {"type(string.format)", "function"},
        {"type(table.insert)", "function"},
        {"type(coroutine.wrap)", "function"},
        {"type(getfenv)", "function"},
        {"loadstring('return 6 * 7')()", "42"},
        {"load(function() if not done then done = true return 'return 5' end end)()", "5"},
        {"select(2, loadstring(string.dump(function() return 1 end)))",
         "binary chunks are not accepted"},
        {"select(2, load(function() if not sent then sent = true "
         "return string.dump(function() return 1 end) end end))",
         "binary chunks are not accepted"},
        {"loadstring(string.dump(function() return 1 end))", "nil"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Eval(state, std::string("result = ") + c.expression), c.shown) << c.expression;
}

int RecordOwner(lua_State *state) {
    lua_pushlightuserdata(state, g_LuaManager.GetStateOwner(state));
    return 1;
}

TEST_F(LuaManagerTest, TheOwnerIsFoundFromTheStateAndFromItsCoroutines) {
    g_LuaManager.AddLuaFunction("OwnerHere", RecordOwner);
    lua_State *state = NewState();
    EXPECT_EQ(g_LuaManager.GetStateOwner(state), nullptr);

    UISet *owner = reinterpret_cast<UISet *>(&owner);
    g_LuaManager.SetStateOwner(state, owner);
    ASSERT_TRUE(g_LuaManager.ExecLuaString(state, R"(
        direct = OwnerHere()
        inside = coroutine.wrap(function() return OwnerHere() end)()
    )"));
    lua_getglobal(state, "direct");
    lua_getglobal(state, "inside");
    EXPECT_EQ(lua_touserdata(state, -2), (void *)owner);
    EXPECT_EQ(lua_touserdata(state, -1), (void *)owner);
    lua_pop(state, 2);

    g_LuaManager.SetStateOwner(state, nullptr);
    EXPECT_EQ(g_LuaManager.GetStateOwner(state), nullptr);
    EXPECT_EQ(g_LuaManager.GetStateOwner(NewState()), nullptr);
}

int ReturnIndex(lua_State *state) {
    lua_pushinteger(state, 1);
    return 1;
}

// Loader threads make states while the frame thread registers functions: a state made at any
// moment of the registrations ends up with every function, however the two interleave.
TEST_F(LuaManagerTest, StatesMadeOnOneThreadWhileAnotherRegistersGetEveryFunction) {
    const int kFunctions = 40;
    std::vector<std::string> names;
    for (int i = 0; i < kFunctions; i++)
        names.push_back("Concurrent" + std::to_string(i));
    std::atomic<bool> done{false};
    std::atomic<int> made_count{0};
    std::vector<lua_State *> made;

    std::thread loader([&] {
        while (!done.load()) {
            made.push_back(g_LuaManager.CreateLuaState());
            made_count++;
        }
    });
    // Each registration waits for a state made after it began, so the two keep overlapping.
    for (int i = 0; i < kFunctions; i++) {
        int before = made_count.load();
        g_LuaManager.AddLuaFunction(names[i].c_str(), ReturnIndex);
        while (made_count.load() == before)
            std::this_thread::yield();
    }
    done = true;
    loader.join();

    ASSERT_FALSE(made.empty());
    int incomplete = 0;
    for (lua_State *state : made) {
        for (const std::string &name : names) {
            if (!g_LuaManager.IsLuaFunction(state, name.c_str()))
                incomplete++;
        }
        g_LuaManager.CloseLuaState(state);
    }
    EXPECT_EQ(incomplete, 0);
}

TEST_F(LuaManagerTest, ADownloadedFileNeverRunsWhateverNameReachesIt) {
    lua_State *state = NewState();
    ASSERT_TRUE(tree_.WriteUser("cache/dl.lua", "ran_download = true"));
    ASSERT_TRUE(tree_.WriteUser("mine.lua", "ran_mine = true"));
    // A resource folder that leads into the cache, reached by name and through a search path.
    ASSERT_TRUE(tree_.WriteRes("keep.txt", ""));
    ASSERT_EQ(0, symlink(KVFS_GetPrefixFolder("cache"), tree_.ResPath("linked").c_str()));
    kv->AddSearchPath("res://linked", false);
    const std::string downloaded = "' is a downloaded file; it is not run as a script.\n";
    struct Case {
        const char *name;
        bool opens; // the name reaches the file (else it is refused as a name)
    } cases[] = {
        {"cache://dl.lua", true},       {"CACHE://dl.lua", true},
        {"user://cache/dl.lua", true},  {"USER://cache/dl.lua", true},
        {"user://./cache/dl.lua", true}, {"user://CACHE/DL.LUA", true},
        {"res://linked/dl.lua", true},  {"dl.lua", true},
        {"user://./cache/../cache/dl.lua", false},
    };
    for (const Case &c : cases) {
        log_->Clear();
        EXPECT_FALSE(g_LuaManager.ExecLuaFile(state, c.name)) << c.name;
        std::vector<std::string> popups = log_->Texts(RecordingLog::POPUP);
        ASSERT_FALSE(popups.empty()) << c.name;
        if (c.opens) {
            EXPECT_EQ(popups.back(), std::string("WARNING: ExecLuaFile: '") + c.name + downloaded);
        } else {
            EXPECT_NE(popups.back().find("not found"), std::string::npos) << popups.back();
        }
    }
    EXPECT_EQ(Eval(state, "result = ran_download"), "nil");
    // Files of the user folder outside the cache still run.
    EXPECT_TRUE(g_LuaManager.ExecLuaFile(state, "user://mine.lua"));
    EXPECT_EQ(Eval(state, "result = ran_mine"), "true");
}

// Popups reach the developer only: a script file that is refused says so in the log of a player
// too, one line each.
TEST_F(LuaManagerTest, ARefusedScriptLeavesALineInThePlayersLog) {
    lua_State *state = NewState();
    ASSERT_TRUE(tree_.WriteUser("cache/dl.lua", "ran = true"));
    ASSERT_TRUE(tree_.WriteRes("compiled.lua", std::string("\x1bLuaQ") + std::string(40, '\0')));
    struct Case {
        const char *name;
        const char *said;
    } cases[] = {
        {"res://compiled.lua",
         "WARNING: ExecLuaFile: error compiling 'res://compiled.lua':\n\nbinary chunks are not "
         "accepted\n"},
        {"user://cache/dl.lua",
         "WARNING: ExecLuaFile: 'user://cache/dl.lua' is a downloaded file; it is not run as a "
         "script.\n"},
        {"res://../outside.lua",
         "WARNING: ExecLuaFile: 'res://../outside.lua' is refused: A name must not hold '..'.\n"},
    };
    for (const Case &c : cases) {
        log_->Clear();
        EXPECT_FALSE(g_LuaManager.ExecLuaFile(state, c.name)) << c.name;
        EXPECT_EQ(1, log_->Count(RecordingLog::LOG, c.said)) << c.name;
    }
    // A file that is only missing is no refusal: a screen's event script may be left out.
    log_->Clear();
    EXPECT_FALSE(g_LuaManager.ExecLuaFile(state, "res://missing-events.lua"));
    EXPECT_EQ(0, log_->CountContaining(RecordingLog::LOG, "missing-events.lua"));
    log_->Clear();
    EXPECT_FALSE(g_LuaManager.ExecLuaString(state, "\x1bLuaQ"));
    EXPECT_EQ(1, log_->CountContaining(RecordingLog::LOG, "a precompiled chunk is not run"));
    EXPECT_EQ(Eval(state, "result = ran"), "nil");
}

// A script that escapes the limits holds the test for ever: the alarm ends the process instead,
// once the hang guard has passed.
const unsigned kHangSeconds =
    (unsigned)std::chrono::duration_cast<std::chrono::seconds>(HangGuard()).count();

// The scripts' time limit on a clock the scripts move themselves (MoveClock).
class ScriptTimeLimitTest : public LuaManagerTest {
  protected:
    void SetUp() override {
        LuaManagerTest::SetUp();
        scriptclock::Install();
        LuaSetTimeLimitMs(500);
        alarm(kHangSeconds);
    }

    void TearDown() override {
        alarm(0);
        scriptclock::Uninstall();
        LuaManagerTest::TearDown();
    }

    // The warning the log keeps of an ending, whatever the mode.
    int EndingsLogged(const std::string &message) {
        return log_->Count(RecordingLog::LOG, "LuaManager: a script was ended: " + message + "\n");
    }
};

TEST_F(ScriptTimeLimitTest, ScriptsThatNeverReturnEndWithAnErrorThatNamesThem) {
    lua_State *state = NewState();
    // Each loops for good once it has moved the clock past the limit; all but the first two
    // try to catch the ending and go on.
    const char *loops[] = {
        "while true do end",
        "coroutine.wrap(function() while true do end end)()",
        "while true do pcall(function() while true do end end) end",
        "while true do xpcall(function() while true do end end, function(e) return e end) end",
        "while true do coroutine.resume(coroutine.create(function() while true do end end)) end",
        "while true do load(function() while true do end end) end",
        // An xpcall handler that loops, reached from the count hook and from a string search.
        "xpcall(function() while true do end end, function() while true do end end)",
        ("xpcall(function() string.find(string.rep('a', 4000), string.rep('a.-', 7) .. 'b') "
         "end, function() while true do end end)"),
    };
    int n = 0;
    for (const char *loop : loops) {
        std::string name = "res://loop" + std::to_string(n++) + ".lua";
        ASSERT_TRUE(tree_.WriteRes(name.substr(6), std::string("MoveClock(501)\n") + loop));
        log_->Clear();
        EXPECT_FALSE(g_LuaManager.ExecLuaFile(state, name.c_str())) << loop;
        std::vector<std::string> popups = log_->Texts(RecordingLog::POPUP);
        ASSERT_EQ(popups.size(), 1u) << loop;
        EXPECT_EQ(popups[0].rfind("WARNING: ExecLuaFile: error running '" + name + "':\n\n", 0),
                  0u)
            << popups[0];
        EXPECT_NE(popups[0].find(name + "\"]:2: script ran longer than 500 ms and was ended"),
                  std::string::npos)
            << popups[0];
        EXPECT_EQ(EndingsLogged("[string \"" + name +
                                "\"]:2: script ran longer than 500 ms and was ended"),
                  1)
            << loop;
    }

    // An event function, called by name.
    ASSERT_TRUE(tree_.WriteRes("events.lua",
                               "function OnUpdate(dt)\n  MoveClock(501) while true do end\nend\n"));
    ASSERT_TRUE(g_LuaManager.ExecLuaFile(state, "res://events.lua"));
    log_->Clear();
    EXPECT_EQ(g_LuaManager.CallLuaFunctionN(state, "OnUpdate", 0.016f), 0.0f);
    EXPECT_EQ(log_->Count(RecordingLog::POPUP,
                          "Unable to call 'OnUpdate'\n\n[string \"res://events.lua\"]:2: script "
                          "ran longer than 500 ms and was ended\n"),
              1);

    // A string: run errors are logged, not shown.
    log_->Clear();
    EXPECT_TRUE(g_LuaManager.ExecLuaString(state, "MoveClock(501) while true do end"));
    EXPECT_EQ(log_->Count(RecordingLog::LOG, "WARNING: ExecLuaString: error running string "
                                             "'MoveClock(501) while true do end'.\n"),
              1);

    // The state goes on working, and the next call has its own time.
    EXPECT_EQ(Eval(state, "local n = 0 for i = 1, 100000 do n = n + 1 end result = n"), "100000");
    EXPECT_EQ(lua_gettop(state), 0);
}

int RunFile(lua_State *state) {
    lua_pushboolean(state, g_LuaManager.ExecLuaFile(state, lua_tostring(state, 1)));
    return 1;
}

TEST_F(ScriptTimeLimitTest, EachCallHasItsOwnTimeWhichTheCallsInsideItShare) {
    g_LuaManager.AddLuaFunction("RunFile", RunFile);
    lua_State *state = NewState();
    ASSERT_TRUE(g_LuaManager.ExecLuaString(
        state, "function step() MoveClock(300) for i = 1, 20000 do end return 1 end"));
    // Five calls of 300 ms: together far past the limit, each within it.
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(g_LuaManager.CallLuaFunction(state, "step"), 1.0f) << i;
    EXPECT_TRUE(log_->Texts(RecordingLog::POPUP).empty());

    // A file run from inside a call does not start the time again: the loop that runs it ends
    // in its third round.
    ASSERT_TRUE(tree_.WriteRes("quick.lua", "for i = 1, 20000 do end"));
    ASSERT_TRUE(tree_.WriteRes("outer.lua", "for i = 1, 10 do\n  MoveClock(200) "
                                            "RunFile('res://quick.lua') rounds = i\nend\n"
                                            "finished = true\n"));
    log_->Clear();
    EXPECT_FALSE(g_LuaManager.ExecLuaFile(state, "res://outer.lua"));
    EXPECT_EQ(Eval(state, "result = finished"), "nil");
    EXPECT_EQ(Eval(state, "result = rounds"), "2");
    std::vector<std::string> popups = log_->Texts(RecordingLog::POPUP);
    ASSERT_FALSE(popups.empty());
    EXPECT_EQ(popups.back().rfind("WARNING: ExecLuaFile: error running 'res://outer.lua'", 0), 0u)
        << popups.back();
}

// Whatever catches an ending (pcall, xpcall, coroutine.resume, a wrapped coroutine caught by
// pcall), no script code of that call runs after it: neither the code after the catch nor an
// xpcall handler, including one that would loop for ever.
TEST_F(ScriptTimeLimitTest, OnceEndedNoScriptCodeOfTheCallRunsAgain) {
    lua_State *state = NewState();
    const char *catchers[] = {
        "pcall(function() while true do end end)",
        "xpcall(function() while true do end end, function(e) handled = true return e end)",
        "xpcall(function() error('plain') end, function(e) handled = true while true do end end)",
        "coroutine.resume(coroutine.create(function() while true do end end))",
        "pcall(coroutine.wrap(function() while true do end end))",
        "pcall(string.find, string.rep('a', 4000), string.rep('a.-', 7) .. 'b')",
    };
    int n = 0;
    for (const char *catcher : catchers) {
        std::string name = "res://catch" + std::to_string(n++) + ".lua";
        ASSERT_TRUE(tree_.WriteRes(name.substr(6), std::string("MoveClock(501)\n") + catcher +
                                                       "\nafter = true\n"));
        log_->Clear();
        EXPECT_FALSE(g_LuaManager.ExecLuaFile(state, name.c_str())) << catcher;
        EXPECT_EQ(Eval(state, "result = after"), "nil") << catcher;
        EXPECT_EQ(Eval(state, "result = handled"), "nil") << catcher;
        EXPECT_EQ(log_->CountContaining(RecordingLog::POPUP,
                                        name + "\"]:2: script ran longer than 500 ms"),
                  1)
            << catcher;
    }
}

// A clock that moves one millisecond each time it is read: the limit of 500 ms is then 500 looks
// at the clock, and a loop ends within the limit plus one call only if every call of a slow
// function looks at it.
int64_t ClockMovedByEachRead() {
    static thread_local int64_t now_ms = 0;
    return ++now_ms;
}

int DoNothing(lua_State *) { return 0; }

TEST_F(ScriptTimeLimitTest, ALoopOfSlowLibraryCallsOrBindingsEndsWithinOneCallOfTheLimit) {
    g_LuaManager.AddLuaFunction("DoNothing", DoNothing);
    lua_State *state = NewState();
    LuaSetScriptClockForTesting(ClockMovedByEachRead);
    const std::string numbers = "local t = {} for i = 1, 50 do t[i] = (i * 7919) % 53 end "
                                "local big = {} for i = 1, 50000 do big[i] = (i * 7919) % 50021 "
                                "end local s = 'text'";
    struct Case {
        const char *call;
        int most_calls; // finished calls before the ending
    } cases[] = {
        {"collectgarbage()", 500},
        {"table.sort(t)", 500},
        {"table.insert(t, 1, 0) table.remove(t, 1)", 500},
        {"s = string.upper(s)", 500},
        {"s = table.concat(t, ',') .. s:sub(1, 4)", 500},
        {"pcall(DoNothing)", 500},
        {"DoNothing()", 500},
        // A sort of 50,000 numbers makes some 900,000 comparisons: it looks at the clock as it
        // sorts.
        {"table.sort(big)", 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        std::string name = "res://slow" + std::to_string(n++) + ".lua";
        ASSERT_TRUE(tree_.WriteRes(name.substr(6), numbers + "\ncalls = 0 while true do " +
                                                       c.call + " calls = calls + 1 end\n"));
        log_->Clear();
        EXPECT_FALSE(g_LuaManager.ExecLuaFile(state, name.c_str())) << c.call;
        EXPECT_EQ(log_->CountContaining(RecordingLog::POPUP,
                                        name + "\"]:2: script ran longer than 500 ms"),
                  1)
            << c.call;
        int calls = std::stoi(Eval(state, "result = calls"));
        EXPECT_LE(calls, c.most_calls) << c.call;
    }
}

int RequestQuit(lua_State *) {
    KVI_RequestShutdown();
    return 0;
}

TEST_F(ScriptTimeLimitTest, AQuitRequestEndsTheRunningScriptButNotTheOnesAfterIt) {
    // The framework's own record, whose quit byte kv->RequestShutdown raises.
    KVI_SetProgramSource(GetKvProgram);
    ASSERT_TRUE(KVI_LoadProgram());
    g_LuaManager.AddLuaFunction("RequestQuit", RequestQuit);
    lua_State *state = NewState();
    ASSERT_TRUE(tree_.WriteRes("quits.lua", "RequestQuit()\nwhile true do end\n"));

    EXPECT_FALSE(g_LuaManager.ExecLuaFile(state, "res://quits.lua"));
    EXPECT_EQ(log_->Count(RecordingLog::POPUP,
                          "WARNING: ExecLuaFile: error running 'res://quits.lua':\n\n[string "
                          "\"res://quits.lua\"]:1: script ended because the game is quitting\n"),
              1);
    // The shutdown's own scripts run to their end, within the time limit.
    EXPECT_EQ(Eval(state, "local n = 0 for i = 1, 100000 do n = n + 1 end result = n"), "100000");

    KVI_ForgetProgram();
    TestProgram::InstallNone();
    ProgramRecord()->parms.quit_requested = false;
}

// What the core's long work (a decode, a parse) is told by the watch the Lua manager installs:
// whose work it is, and when to give up, as the thread's running call stands.
struct WatchSeen {
    bool for_script;
    bool should_stop;
};
std::vector<WatchSeen> watch_seen;

// SeeWatch (quit): with quit true, asks the game to quit first.
int SeeWatch(lua_State *state) {
    if (lua_toboolean(state, 1))
        KVI_RequestShutdown();
    watch_seen.push_back({KVI_WorkIsForScript(), KVI_WorkShouldStop()});
    return 0;
}

TEST_F(ScriptTimeLimitTest, TheCoresLongWorkIsToldWhoseItIsAndWhenTheCallThatCausedItEnds) {
    KVI_SetProgramSource(GetKvProgram);
    ASSERT_TRUE(KVI_LoadProgram());
    LuaInstallWorkWatch();
    g_LuaManager.AddLuaFunction("SeeWatch", SeeWatch);
    lua_State *state = NewState();
    watch_seen.clear();

    // Outside any call: the game's own work, stopped only by a quit.
    EXPECT_FALSE(KVI_WorkIsForScript());
    EXPECT_FALSE(KVI_WorkShouldStop());
    ASSERT_TRUE(tree_.WriteRes("watch.lua", "SeeWatch()\nMoveClock(501)\nSeeWatch()\n"));
    EXPECT_FALSE(g_LuaManager.ExecLuaFile(state, "res://watch.lua"));
    ASSERT_TRUE(tree_.WriteRes("quit.lua", "SeeWatch(true)\n"));
    EXPECT_FALSE(g_LuaManager.ExecLuaFile(state, "res://quit.lua"));
    EXPECT_FALSE(KVI_WorkIsForScript());
    EXPECT_TRUE(KVI_WorkShouldStop());
    // A call begun after the quit goes on within the shutdown's share.
    ASSERT_TRUE(tree_.WriteRes("after.lua", "SeeWatch()\n"));
    EXPECT_TRUE(g_LuaManager.ExecLuaFile(state, "res://after.lua"));

    ASSERT_EQ(watch_seen.size(), 4u);
    const WatchSeen expected[] = {{true, false}, {true, true}, {true, true}, {true, false}};
    for (size_t i = 0; i < watch_seen.size(); i++) {
        EXPECT_EQ(watch_seen[i].for_script, expected[i].for_script) << i;
        EXPECT_EQ(watch_seen[i].should_stop, expected[i].should_stop) << i;
    }

    KVI_SetWorkWatch(nullptr);
    KVI_ForgetProgram();
    TestProgram::InstallNone();
    ProgramRecord()->parms.quit_requested = false;
}

// The screens a mod stacks, each leaving with a script that never returns: the calls made after
// the quit request have one bound between them, counted from the first, so the shutdown that
// makes them ends however many there are, long before the time limit of each.
TEST_F(ScriptTimeLimitTest, TheCallsAfterAQuitRequestShareOneShortBound) {
    KVI_SetProgramSource(GetKvProgram);
    ASSERT_TRUE(KVI_LoadProgram());
    LuaSetTimeLimitMs(2000);
    LuaSetShutdownScriptsMs(300);
    const char *leaves[] = {
        "function OnLeave() MoveClock(301) while true do end end",
        "function OnLeave() while true do end end",
        "function OnLeave() while true do pcall(function() while true do end end) end end",
        // Within the bound it would run to its end; past it, it ends at its first look.
        "function OnLeave() for i = 1, 100000 do end finished = true end",
    };
    std::vector<lua_State *> screens;
    for (const char *leave : leaves) {
        std::string name = "leave" + std::to_string(screens.size()) + ".lua";
        ASSERT_TRUE(tree_.WriteRes(name, leave));
        screens.push_back(NewState());
        ASSERT_TRUE(g_LuaManager.ExecLuaFile(screens.back(), ("res://" + name).c_str()));
    }
    log_->Clear();
    KVI_RequestShutdown();
    for (size_t i = 0; i < screens.size(); i++) {
        g_LuaManager.CallLuaFunction(screens[i], "OnLeave");
        std::string ended = "[string \"res://leave" + std::to_string(i) +
                            ".lua\"]:1: script ran past the 300 ms the game's scripts have while "
                            "it quits and was ended";
        EXPECT_EQ(log_->Count(RecordingLog::POPUP, "Unable to call 'OnLeave'\n\n" + ended + "\n"),
                  1)
            << leaves[i];
        EXPECT_EQ(EndingsLogged(ended), 1) << leaves[i];
    }
    EXPECT_EQ(Eval(screens[3], "result = finished"), "nil");

    // A later run in the same process has the whole bound again.
    ProgramRecord()->parms.quit_requested = false;
    EXPECT_EQ(Eval(screens[3], "result = 1"), "1");
    KVI_RequestShutdown();
    log_->Clear();
    g_LuaManager.CallLuaFunction(screens[3], "OnLeave");
    EXPECT_TRUE(log_->Texts(RecordingLog::POPUP).empty());
    EXPECT_EQ(Eval(screens[3], "result = finished"), "true");

    KVI_ForgetProgram();
    TestProgram::InstallNone();
    ProgramRecord()->parms.quit_requested = false;
    LuaSetShutdownScriptsMs(0);
}

TEST_F(LuaManagerTest, ALongLoadWithinTheDefaultLimitRunsToItsEnd) {
    LuaSetTimeLimitMs(0);
    ASSERT_EQ(LuaGetTimeLimitMs(), LUA_DEFAULT_TIME_LIMIT_MS);
    lua_State *state = NewState();
    ASSERT_TRUE(tree_.WriteRes("long.lua", "local t = {}\nfor i = 1, 2000000 do t[i] = i * 2 end\n"
                                           "loaded = #t\n"));
    EXPECT_TRUE(g_LuaManager.ExecLuaFile(state, "res://long.lua"));
    EXPECT_EQ(Eval(state, "result = loaded"), "2000000");
}

TEST_F(LuaManagerTest, TheLimitsComeFromTheConfiguration) {
    struct Case {
        const char *time_setting; // null: not configured
        const char *memory_setting;
        int time_limit;
        int memory_limit;
        int warnings;
        // The quit's answer and end deadlines, and what the shutdown's scripts then have between
        // them: half the one, at most a quarter of the other. The deadlines' warnings are the
        // platform's, which keeps the default for a value out of range and raises an end
        // deadline shorter than the answer deadline to it.
        const char *quit_answer_setting = nullptr;
        const char *quit_end_setting = nullptr;
        int shutdown_scripts = 1500;
    } cases[] = {
        {nullptr, nullptr, LUA_DEFAULT_TIME_LIMIT_MS, LUA_DEFAULT_MEMORY_LIMIT_MB, 0},
        {"2500", "16", 2500, 16, 0, "1000", "60000", 500},
        {"0", "0", LUA_DEFAULT_TIME_LIMIT_MS, LUA_DEFAULT_MEMORY_LIMIT_MB, 2, "999", "-12000"},
        {"-20", "-1", LUA_DEFAULT_TIME_LIMIT_MS, LUA_DEFAULT_MEMORY_LIMIT_MB, 2, "3s", "12s"},
        {"5s", "64MB", LUA_DEFAULT_TIME_LIMIT_MS, LUA_DEFAULT_MEMORY_LIMIT_MB, 2, "10000", "20000",
         5000},
        {"", "", LUA_DEFAULT_TIME_LIMIT_MS, LUA_DEFAULT_MEMORY_LIMIT_MB, 0, "", ""},
        {"99999999999", "99999999999", LUA_DEFAULT_TIME_LIMIT_MS, LUA_DEFAULT_MEMORY_LIMIT_MB, 2,
         "3600001", "3600001"},
        {nullptr, nullptr, LUA_DEFAULT_TIME_LIMIT_MS, LUA_DEFAULT_MEMORY_LIMIT_MB, 0, "3000",
         "2000", 750},
        {nullptr, nullptr, LUA_DEFAULT_TIME_LIMIT_MS, LUA_DEFAULT_MEMORY_LIMIT_MB, 0, "3600000",
         "3600000", 900000},
    };
    for (const Case &c : cases) {
        time_limit_setting = c.time_setting;
        memory_limit_setting = c.memory_setting;
        quit_answer_setting = c.quit_answer_setting;
        quit_end_setting = c.quit_end_setting;
        LuaSetTimeLimitMs(1);
        LuaSetMemoryLimitMb(1);
        LuaSetShutdownScriptsMs(1);
        log_->Clear();
        LuaReadScriptLimitSettings();
        std::string shown = std::string(c.time_setting ? c.time_setting : "(none)") + " / " +
                            (c.memory_setting ? c.memory_setting : "(none)");
        EXPECT_EQ(LuaGetTimeLimitMs(), c.time_limit) << shown;
        EXPECT_EQ(LuaGetMemoryLimitMb(), c.memory_limit) << shown;
        EXPECT_EQ(LuaGetShutdownScriptsMs(), c.shutdown_scripts)
            << (c.quit_answer_setting ? c.quit_answer_setting : "(none)") << " / "
            << (c.quit_end_setting ? c.quit_end_setting : "(none)");
        EXPECT_EQ(log_->CountContaining(RecordingLog::LOG, KV_SETTING_SCRIPT_TIME_LIMIT_MS) +
                      log_->CountContaining(RecordingLog::LOG, KV_SETTING_SCRIPT_MEMORY_LIMIT_MB),
                  c.warnings)
            << shown;
    }
    time_limit_setting = nullptr;
    memory_limit_setting = nullptr;
    quit_answer_setting = nullptr;
    quit_end_setting = nullptr;
    LuaSetTimeLimitMs(0);
    LuaSetMemoryLimitMb(0);
    LuaSetShutdownScriptsMs(0);
}

// The string library's searches run inside C: a pattern that backtracks for ever still ends
// at the limit, in each function that searches.
TEST_F(ScriptTimeLimitTest, APatternThatBacktracksForEverEndsAtTheLimit) {
    lua_State *state = NewState();
    const std::string subject = "string.rep('a', 4000)";
    const std::string pattern = "string.rep('a.-', 7) .. 'b'";
    const std::string searches[] = {
        "string.find(" + subject + ", " + pattern + ")",
        "string.match(" + subject + ", " + pattern + ")",
        "for w in string.gmatch(" + subject + ", " + pattern + ") do end",
        "string.gsub(" + subject + ", " + pattern + ", 'x')",
        "local s = " + subject + " s:find(" + pattern + ")",
    };
    int n = 0;
    for (const std::string &search : searches) {
        std::string name = "res://pattern" + std::to_string(n++) + ".lua";
        ASSERT_TRUE(tree_.WriteRes(name.substr(6), "MoveClock(501)\n" + search + "\n"));
        log_->Clear();
        EXPECT_FALSE(g_LuaManager.ExecLuaFile(state, name.c_str())) << search;
        EXPECT_EQ(log_->Count(RecordingLog::POPUP,
                              "WARNING: ExecLuaFile: error running '" + name + "':\n\n[string \"" +
                                  name + "\"]:2: script ran longer than 500 ms and was ended\n"),
                  1)
            << search;
    }
    // Within the limit the same search runs to its answer.
    EXPECT_EQ(Eval(state, "result = string.find(string.rep('a', 20), string.rep('a.-', 3) .. "
                          "'b')"),
              "nil");
    EXPECT_EQ(Eval(state, "result = select(2, string.gsub('banana', 'a', 'o'))"), "3");
}

// A script that takes more memory than its state may have ends with an error naming it, however
// it takes it (a little at a time, all at once, while catching the errors), and the state goes
// on working.
class ScriptMemoryLimitTest : public LuaManagerTest {
  protected:
    void SetUp() override {
        LuaManagerTest::SetUp();
        LuaSetMemoryLimitMb(8);
        alarm(kHangSeconds);
    }
    void TearDown() override {
        alarm(0);
        LuaSetMemoryLimitMb(0);
        LuaManagerTest::TearDown();
    }
};

TEST_F(ScriptMemoryLimitTest, AScriptPastTheLimitEndsWithAnErrorNamingItAndTheStateGoesOn) {
    lua_State *state = NewState();
    const std::string ended = "script used more than 8 MB of memory and was ended";
    struct Case {
        const char *code;  // the file's second line
        std::string where; // what the message names
    } cases[] = {
        {"local t = {} for i = 1, 1e9 do t[i] = {} end", "[string \"res://memory0.lua\"]:2"},
        {"local t = {} for i = 1, 1e9 do t[i] = tostring(i) .. ' bytes' end",
         "[string \"res://memory1.lua\"]:2"},
        {"while true do pcall(function() local t = {} for i = 1, 1e9 do t[i] = {} end end) end",
         "[string \"res://memory2.lua\"]:2"},
        // Asked for at once, beyond what even the end of the instruction could be given: the
        // message names the file.
        {"local s = string.rep('x', 512 * 1024) s = s .. s local t = s .. s .. s .. s .. s .. s "
         ".. s .. s .. s .. s .. s",
         "res://memory3.lua"},
        {"local s = string.rep('x', 1024 * 1024) local t = s .. s .. s .. s .. s .. s .. s .. s "
         ".. s .. s .. s",
         "res://memory4.lua"},
        // An xpcall handler that loops never runs for the ending.
        {"xpcall(function() local t = {} for i = 1, 1e9 do t[i] = {} end end, function() while "
         "true do end end)",
         "[string \"res://memory5.lua\"]:2"},
    };
    int n = 0;
    for (const Case &c : cases) {
        std::string name = "res://memory" + std::to_string(n++) + ".lua";
        ASSERT_TRUE(tree_.WriteRes(name.substr(6), std::string("-- grows\n") + c.code + "\n"));
        log_->Clear();
        EXPECT_FALSE(g_LuaManager.ExecLuaFile(state, name.c_str())) << c.code;
        EXPECT_EQ(log_->Count(RecordingLog::POPUP, "WARNING: ExecLuaFile: error running '" + name +
                                                       "':\n\n" + c.where + ": " + ended + "\n"),
                  1)
            << c.code << "\n"
            << (log_->Texts(RecordingLog::POPUP).empty() ? ""
                                                         : log_->Texts(RecordingLog::POPUP)[0]);
        // What the script held is garbage now, and the state works as before.
        lua_gc(state, LUA_GCCOLLECT, 0);
        EXPECT_LT(LuaStateMemoryUsed(state), (size_t)2 * 1024 * 1024) << c.code;
        EXPECT_EQ(Eval(state, "local t = {} for i = 1, 1000 do t[i] = {} end result = #t"), "1000");
    }

    // A text too large to compile within the limit, though within the most source one compile
    // takes: 100,000 names, each a constant of the chunk.
    std::string names = "return {";
    for (int i = 0; i < 100000; i++)
        names += "k" + std::to_string(100000 + i) + "=1,";
    ASSERT_LT(names.size(), LUA_MOST_SOURCE_BYTES);
    ASSERT_TRUE(tree_.WriteRes("huge.lua", names + "}\n"));
    log_->Clear();
    EXPECT_FALSE(g_LuaManager.ExecLuaFile(state, "res://huge.lua"));
    EXPECT_EQ(log_->Count(RecordingLog::POPUP, "WARNING: ExecLuaFile: error compiling "
                                               "'res://huge.lua':\n\nres://huge.lua: " +
                                                   ended + "\n"),
              1);
    // What the compile made is garbage now.
    lua_gc(state, LUA_GCCOLLECT, 0);
    EXPECT_LT(LuaStateMemoryUsed(state), (size_t)2 * 1024 * 1024);

    // An event function called by name, and the next call, which has its own memory again.
    ASSERT_TRUE(tree_.WriteRes("events.lua", "function Grow()\n  local t = {} for i = 1, 1e9 do "
                                             "t[i] = {} end\nend\nfunction Small() return 5 end\n"));
    ASSERT_TRUE(g_LuaManager.ExecLuaFile(state, "res://events.lua"));
    log_->Clear();
    EXPECT_EQ(g_LuaManager.CallLuaFunction(state, "Grow"), 0.0f);
    EXPECT_EQ(log_->Count(RecordingLog::POPUP, "Unable to call 'Grow'\n\n[string "
                                               "\"res://events.lua\"]:2: " +
                                                   ended + "\n"),
              1);
    EXPECT_EQ(g_LuaManager.CallLuaFunction(state, "Small"), 5.0f);
    EXPECT_EQ(lua_gettop(state), 0);
}

// Each screen has a state of its own: what the states hold beyond their own MiB comes from one pool
// of four times the limit of one (32 MB here), so making more states gives a script no more
// memory.
TEST_F(ScriptMemoryLimitTest, WhatStatesHoldPastTheirOwnPartComesFromAPoolOfFourTimesTheLimit) {
    // About 7 MB: the text, five copies of it and Lua's concatenation buffer.
    ASSERT_TRUE(tree_.WriteRes("keep.lua", "local s = string.rep('x', 1024 * 1024)\n"
                                           "collectgarbage()\n"
                                           "kept = {} for i = 1, 5 do kept[i] = s .. i end\n"));
    int refused = 0;
    for (int i = 0; i < 6; i++) {
        lua_State *state = NewState();
        log_->Clear();
        if (g_LuaManager.ExecLuaFile(state, "res://keep.lua")) {
            EXPECT_EQ(0, refused) << "state " << i;
            continue;
        }
        refused++;
        EXPECT_EQ(log_->CountContaining(RecordingLog::POPUP,
                                        "the game's scripts together used more than their "
                                        "memory and this one was ended"),
                  1)
            << "state " << i;
    }
    // Five states of 6 MB past their own part fit; the sixth does not.
    EXPECT_EQ(1, refused);
    // What the others let go of is free for the next.
    for (lua_State *state : states_)
        g_LuaManager.CloseLuaState(state);
    states_.clear();
    EXPECT_TRUE(g_LuaManager.ExecLuaFile(NewState(), "res://keep.lua"));
}

// Once the pool is spent by one script's states, the scripts that keep within their own part (as
// every screen of the game does) go on, however often they run: the limit ends only what holds the
// memory.
TEST_F(ScriptMemoryLimitTest, WhenThePoolIsSpentTheStatesWithinTheirOwnPartGoOn) {
    ASSERT_TRUE(tree_.WriteRes("hog.lua", "hog = {} for i = 1, 1e9 do hog[i] = string.rep('h', "
                                          "1000) .. i end\n"));
    for (int i = 0; i < 6; i++)
        EXPECT_FALSE(g_LuaManager.ExecLuaFile(NewState(), "res://hog.lua"));
    lua_State *games = NewState();
    ASSERT_TRUE(tree_.WriteRes("screen.lua",
                               "function OnUpdate() local t = {} for i = 1, 1000 do t[i] = "
                               "string.rep('s', 100) .. i end return #t end\n"));
    log_->Clear();
    ASSERT_TRUE(g_LuaManager.ExecLuaFile(games, "res://screen.lua"));
    for (int frame = 0; frame < 20; frame++)
        EXPECT_EQ(1000.0f, g_LuaManager.CallLuaFunction(games, "OnUpdate")) << frame;
    EXPECT_EQ(0, log_->CountContaining(RecordingLog::POPUP, "used more than"));
    // A hog's next allocation still ends it, in the compile or at the code's first instruction.
    log_->Clear();
    g_LuaManager.ExecLuaString(states_.front(), "for i = 1, 100 do hog[#hog + 1] = {} end");
    EXPECT_EQ(1, log_->CountContaining(RecordingLog::LOG, "LuaManager: a script was ended: "
                                                          "[string \"for i = 1, 100 do hog"));
}

} // namespace
