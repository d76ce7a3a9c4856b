// The game as baron runs it, in its window on a real display, stuck in a script: ui/autoexec.lua
// loops for good on the frame thread during the late start-up, under a time limit far longer
// than the test and quit deadlines no busy machine meets. SIGTERM, or SIGHUP (the terminal
// closed, the session ended), then ends the script through the quit-signal watcher, and the run
// through the orderly shutdown with the signal's exit code. Skips when no display can be opened.
// test-labels: threads
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "app-shell.h"
#include "core-boot.h"
#include "engine-database.h"
#include "kv-recorder.h"
#include "library-pin.h"
#include "linux-platform.h"
#include "lua/lua-manager.h"
#include "platform-state.h"
#include "program/program-hooks.h"
#include "quit-signals.h"
#include "rend-imp-opengl.h"
#include "sound-imp.h"
#include "startup/game-startup.h"
#include "temp-tree.h"
#include "window-test.h"

namespace {

std::atomic<bool> looping{false};

int ScriptLooping(lua_State *) {
    looping = true;
    return 0;
}

class BaronScriptQuitTest : public ::testing::TestWithParam<int> {
  protected:
    BaronScriptQuitTest() : platform(CreateRendImpOpenGL, CreateSoundImpNull, NoUrls) {}

    void SetUp() override {
        if (!DisplayAvailable())
            GTEST_SKIP() << "no display to open a window on";
        CoreBoot::Config config;
        // Developer mode: script errors are popups, which the log then keeps.
        config.developer = "developer_mode=\"1\" console=\"1\" logging=\"1\"";
        config.application += " script_time_limit_ms=\"600000\"" + QuitDeadlinesBeyondAnyLoad();
        ASSERT_TRUE(tree.WriteRes("prog.xml", CoreBoot::ProgXml(config)));
        ASSERT_TRUE(tree.WriteRes("ui/autoexec.lua", "ScriptLooping()\nwhile true do end\n"));
        {
            // The registry outlives the runs; the console the name goes to may not exist yet.
            KvRecorder table;
            g_LuaManager.AddLuaFunction("ScriptLooping", ScriptLooping);
        }
        platform.Install();
        InstallGameHooks();
        KVI_SetProgramSource(GetKvProgram);
    }

    void TearDown() override {
        kvtest::KeepLoadedLibrariesMapped();
        if (shell)
            shell->Finish();
        shell.reset();
        LinuxClearQuitSignal();
        KVI_FreeDataMan(nullptr, "res://prog.xml");
        KVI_FreeDataMan(nullptr, "res://developer.xml");
    }

    TempTree tree;
    LinuxPlatform platform;
    std::unique_ptr<AppShell> shell;
};

TEST_P(BaronScriptQuitTest, ASignalWhileAScriptLoopsEndsTheRunInOrder) {
    int signal_number = GetParam();
    looping = false;
    shell.reset(new AppShell());
    ASSERT_TRUE(shell->Start());
    kvtest::KeepLoadedLibrariesMapped();
    // Not pumping meanwhile: the main thread's window work would wait for the stuck frame.
    ASSERT_TRUE(WaitFor("the script's loop", [] { return looping.load(); }));

    ASSERT_EQ(0, kill(getpid(), signal_number));
    ASSERT_TRUE(PumpShellUntil(*shell, [this] { return !shell->Running(); }));

    // In order: a stuck frame would outlast the main thread's wait for the shutdown, which then
    // ends the run without completing it (or the quit's deadline ends the process).
    EXPECT_EQ(128 + signal_number, shell->ExitCode());
    EXPECT_TRUE(LinuxGetPlatformState()->shutdown_complete);
    std::string log = tree.LogFileText();
    // The log numbers each line of the popup.
    for (const char *line : {"[POPUP] WARNING: ExecLuaFile: error running 'ui/autoexec.lua':",
                             "[string \"ui/autoexec.lua\"]:2: script ended because the game is "
                             "quitting"})
        EXPECT_NE(std::string::npos, log.find(line)) << line << " in:\n" << log;
    EXPECT_NE(std::string::npos, log.find("KORVA Shutdown."));
}

INSTANTIATE_TEST_SUITE_P(QuitSignals, BaronScriptQuitTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(info.param == SIGHUP ? "Sighup" : "Sigterm");
                         });

} // namespace
