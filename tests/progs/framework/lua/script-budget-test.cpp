// test-labels: threads
// The scripts' time limit in the framework booted whole: endless scripts where the framework runs
// them (ui/autoexec.lua at the late start-up, a screen's UI file when screens are preloaded, a
// screen's event function when it enters) each end with the error that names them, and the game
// goes on to its first screen. The limit is the one prog.xml sets. Then the compiles scripts cause
// (a file a script includes, load, loadstring, a UI file a screen loads on the loader's thread):
// each ends at the limit, or at once when the game is asked to quit, however long the source.
#include <gtest/gtest.h>

#include <lua.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "boot-tree.h"
#include "colliding-literals.h"
#include "framework-boot.h"
#include "framework-stubs.h"
#include "kv-recorder.h"
#include "lua-eval.h"
#include "managers/profile-manager.h"
#include "managers/program-record.h"
#include "screens/screen-manager.h"
#include "screens/timeline-transition.h"
#include "screens/ui-set.h"
#include "script-clock.h"

namespace {

using boottree::UIFileScreen;

UIFileScreen title{"Title", "ui/title.lua"};
UIFileScreen looping{"Looping", "ui/looping.lua"};

const char kEndless[] = "MoveClock(3001)\nwhile true do end\n";

// The title's functions that compile the global `source` (or the file ui/source.lua) on each path a
// script has; each sets `after` when the script goes on, and `message` to what load and loadstring
// answer.
const char kCompilingFunctions[] =
    "function ViaLuaInclude () LuaInclude ('ui/source.lua') after = true end\n"
    "function ViaLoad () local f, m = load (function () local piece = source source = nil "
    "return piece end) message = m after = true end\n"
    "function ViaLoadstring () local f, m = loadstring (source) message = m after = true end\n";

// A screen's UI file loaded on the loader's thread, as the game preloads screens.
void PreloadSourceScreen() {
    UIFileScreen screen{"Source", "ui/source.lua"};
    std::thread loader([&screen] { screen.Preload(); });
    loader.join();
    boottree::ForgetScreen(&screen);
}


class ScriptBudgetBootTest : public ::testing::Test {
  protected:
    void TearDown() override {
        boottree::WaitForTimelineLoader();
        g_ProfileManager.WaitForSaving();
        recorder.reset();
        for (Screen *screen :
             {(Screen *)&title, (Screen *)&looping, (Screen *)&g_TimelineTransition})
            boottree::ForgetScreen(screen);
        scriptclock::Uninstall();
    }

    // The popups whose text holds the piece.
    std::vector<std::string> PopupsWith(const std::string &piece) {
        std::vector<std::string> found;
        for (const KvRecorder::Call &call : recorder->Calls("Popup")) {
            if (call.text.find(piece) != std::string::npos)
                found.push_back(call.text);
        }
        return found;
    }

    // Boots to the title, whose scripts compile on every path a script has (kCompilingFunctions),
    // with the scripts' time limit given; the title's state, null when the boot failed. No thread
    // of the start-up is still running when it returns.
    lua_State *BootTitleThatCompiles(const char *time_limit_ms) {
        TempTree &tree = boot.core.tree;
        if (!boottree::WriteTemplates(tree) || !boottree::WriteTransitionUI(tree) ||
            !boottree::WriteTimeline(tree, {"id=\"title\" screens=\"Title\""}) ||
            !boottree::WriteScreenUI(tree, "title", {"Play"}, kCompilingFunctions))
            return nullptr;
        boot.Configure("");
        boot.config.application += std::string(" script_time_limit_ms=\"") + time_limit_ms + "\"";
        FrameworkStubs::loading_starts_timeline = true;
        if (!boot.Boot() || !boot.RunUntilOnTop(&title))
            return nullptr;
        // The start-up's profile save and the timeline's loader run on threads of their own: both
        // end before a test installs its recorder over the interface they call.
        boottree::WaitForTimelineLoader();
        g_ProfileManager.WaitForSaving();
        return title.GetUISet()->GetLua();
    }

    FrameworkBoot boot;
    std::unique_ptr<KvRecorder> recorder;
};

TEST_F(ScriptBudgetBootTest, EndlessScriptsEndWithAnErrorNamingThemAndTheGameGoesOn) {
    TempTree &tree = boot.core.tree;
    ASSERT_TRUE(boottree::WriteTemplates(tree));
    ASSERT_TRUE(boottree::WriteTransitionUI(tree));
    ASSERT_TRUE(boottree::WriteTimeline(tree, {"id=\"title\" screens=\"Title\""}));
    ASSERT_TRUE(boottree::WriteScreenUI(tree, "title", {"Play"},
                                        "function OnEnter ()\n  MoveClock(3001) while true do "
                                        "end\nend\n"));
    ASSERT_TRUE(tree.WriteRes("ui/looping.lua", kEndless));
    ASSERT_TRUE(tree.WriteRes("ui/autoexec.lua", kEndless));
    boot.Configure("");
    boot.config.application += " script_time_limit_ms=\"3000\"";
    FrameworkStubs::loading_starts_timeline = true;
    ASSERT_TRUE(boot.Boot());
    scriptclock::Install();
    recorder.reset(new KvRecorder());

    boot.Frame(); // the late start-up: ui/autoexec.lua
    ASSERT_TRUE(boot.RunUntilOnTop(&title));

    const std::string ended = "script ran longer than 3000 ms and was ended\n";
    struct Case {
        const char *script;
        std::string popup;
    } cases[] = {
        {"ui/autoexec.lua", "WARNING: ExecLuaFile: error running 'ui/autoexec.lua':\n\n[string "
                            "\"ui/autoexec.lua\"]:2: " +
                                ended},
        {"ui/looping.lua", "WARNING: ExecLuaFile: error running 'ui/looping.lua':\n\n[string "
                           "\"ui/looping.lua\"]:2: " +
                               ended},
        {"ui/title-events.lua",
         "Unable to call 'OnEnter'\n\n[string \"ui/title-events.lua\"]:2: " + ended},
    };
    for (const Case &c : cases) {
        std::vector<std::string> popups = PopupsWith(c.script);
        ASSERT_EQ(1u, popups.size()) << c.script;
        EXPECT_EQ(c.popup, popups[0]);
    }
    EXPECT_EQ(1, g_ScreenManager.GetNumScreensInStack());
}

// The scripts' clock of the compile tests: a millisecond further at each look, whichever thread
// looks (one compiles at a time); at the look quit_at_look (when above 0) the game is asked to
// quit.
std::atomic<int64_t> looks{0};
std::atomic<int64_t> quit_at_look{0};

int64_t ClockOfLooks() {
    int64_t now = ++looks;
    if (now == quit_at_look.load())
        __atomic_store_n(&ProgramRecord()->parms.quit_requested, true, __ATOMIC_RELEASE);
    return now;
}

// The compiler runs inside C, where the count hook never does: every compile a script causes looks
// at the limit and the quit between the pieces of source it is handed. A source that would compile
// for a long while (a megabyte of statements against a limit of 3,000 looks; literals that collide
// in Lua's string hash, whose compile grows with the square of their number) ends at the limit, or
// at the first look after the quit request, wherever the compile comes from; the code after it
// never runs.
TEST_F(ScriptBudgetBootTest, CompilesEndAtTheTimeLimitAndAtTheQuit) {
    TempTree &tree = boot.core.tree;
    lua_State *state = BootTitleThatCompiles("3000");
    ASSERT_NE(nullptr, state);
    LuaSetScriptClockForTesting(ClockOfLooks);
    recorder.reset(new KvRecorder());

    auto call = [state](const char *function) {
        return [state, function] { g_LuaManager.CallLuaFunction(state, function); };
    };
    // What names the ending: the script that caused the compile, at its line; the UI file itself,
    // which the game compiles with no script running.
    const std::string events = "[string \"ui/title-events.lua\"]:";
    struct Path {
        const char *what;
        std::function<void()> compile;
        std::string popup; // before the ending's message
        std::string where;
    } paths[] = {
        {"LuaInclude of a file", call("ViaLuaInclude"), "Unable to call 'ViaLuaInclude'\n\n",
         events + "1"},
        {"load with a reader function", call("ViaLoad"), "Unable to call 'ViaLoad'\n\n",
         events + "2"},
        {"loadstring", call("ViaLoadstring"), "Unable to call 'ViaLoadstring'\n\n", events + "3"},
        {"a UI file's script, loaded on the loader's thread", PreloadSourceScreen,
         "WARNING: ExecLuaFile: error compiling 'ui/source.lua':\n\n", "ui/source.lua"},
    };
    // Within the most source one compile takes.
    std::string statements;
    for (int i = 0; i < 150000; i++)
        statements += "x = 1\n";
    struct Ending {
        const char *what;
        std::string source;
        int64_t quit_at_look;
        std::string message;
    } endings[] = {
        {"the time limit", statements, 0, "script ran longer than 3000 ms and was ended"},
        {"the quit", CollidingLiteralsSource(10000), 50,
         "script ended because the game is quitting"},
    };
    for (const Ending &ending : endings) {
        ASSERT_TRUE(tree.WriteRes("ui/source.lua", ending.source));
        for (const Path &path : paths) {
            SCOPED_TRACE(std::string(path.what) + ", ended by " + ending.what);
            lua_pushlstring(state, ending.source.data(), ending.source.size());
            lua_setglobal(state, "source");
            lua_pushnil(state);
            lua_setglobal(state, "after");
            recorder->Clear();
            looks = 0;
            quit_at_look = ending.quit_at_look;
            path.compile();
            int64_t looked = looks.load();
            quit_at_look = 0;
            __atomic_store_n(&ProgramRecord()->parms.quit_requested, false, __ATOMIC_RELEASE);

            std::string ended = path.where + ": " + ending.message;
            EXPECT_EQ(1, recorder->Count("Popup", path.popup + ended + "\n"));
            EXPECT_EQ(1, recorder->Count("Log", "LuaManager: a script was ended: " + ended + "\n"));
            EXPECT_EQ("nil", LuaEval(state, "after"));
            if (ending.quit_at_look > 0)
                EXPECT_LE(looked, ending.quit_at_look + 1);
        }
    }
}

// A source longer than one compile takes is refused before the compiler sees a byte of it, on every
// path: a file (included, or a screen's UI file) is not even read, and load and loadstring answer
// nil and why. Nothing of it runs; the script that asked goes on.
TEST_F(ScriptBudgetBootTest, ASourceLongerThanOneCompileTakesIsRefusedUnread) {
    TempTree &tree = boot.core.tree;
    lua_State *state = BootTitleThatCompiles("10000");
    ASSERT_NE(nullptr, state);
    std::string source = "ran = true\n--";
    source.resize(LUA_MOST_SOURCE_BYTES + 1, 'x');
    ASSERT_TRUE(tree.WriteRes("ui/source.lua", source));
    recorder.reset(new KvRecorder());
    const std::string too_long = "the source is longer than " +
                                 std::to_string(LUA_MOST_SOURCE_BYTES) +
                                 " bytes and is not compiled";
    const std::string file_refused = "WARNING: ExecLuaFile: 'ui/source.lua' is " +
                                     std::to_string(source.size()) +
                                     " bytes; a script file may have at most " +
                                     std::to_string(LUA_MOST_SOURCE_BYTES) + ".\n";
    struct Path {
        const char *what;
        std::function<void()> compile;
        const char *after;   // what the script's `after` reads after it
        std::string message; // load's and loadstring's answer
        int file_lines;      // log lines refusing the file
    } paths[] = {
        {"LuaInclude of a file", [state] { g_LuaManager.CallLuaFunction(state, "ViaLuaInclude"); },
         "boolean true", "", 1},
        {"load with a reader function",
         [state] { g_LuaManager.CallLuaFunction(state, "ViaLoad"); }, "boolean true", too_long,
         0},
        {"loadstring", [state] { g_LuaManager.CallLuaFunction(state, "ViaLoadstring"); },
         "boolean true", too_long, 0},
        {"a UI file's script, loaded on the loader's thread", PreloadSourceScreen, "nil", "", 1},
    };
    for (const Path &path : paths) {
        SCOPED_TRACE(path.what);
        for (const char *global : {"ran", "after", "message"}) {
            lua_pushnil(state);
            lua_setglobal(state, global);
        }
        lua_pushlstring(state, source.data(), source.size());
        lua_setglobal(state, "source");
        recorder->Clear();
        path.compile();
        EXPECT_EQ("nil", LuaEval(state, "ran"));
        EXPECT_EQ(path.after, LuaEval(state, "after"));
        if (!path.message.empty())
            EXPECT_NE(std::string::npos, LuaEval(state, "message").find(path.message));
        // Out of developer mode, where the popup is not shown, the log line tells the player.
        EXPECT_EQ(path.file_lines, recorder->Count("Log", file_refused));
        for (const KvRecorder::Call &call : recorder->Calls("Log"))
            EXPECT_EQ(std::string::npos, call.text.find("a script was ended")) << call.text;
    }
}

} // namespace
