// The game as baron runs it, started on a copy of the assembled tree whose data.pak is removed,
// emptied or cut short: the start stops before the window opens, the message box (stderr on
// Linux) names data.pak and the folder it was looked for in, and the run ends with an error
// status. Skips when no display can be opened.
// test-labels: threads
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "app-shell.h"
#include "baron-core.h"
#include "core-state.h"
#include "engine-database.h"
#include "file-system.h"
#include "linux-platform.h"
#include "program/program-hooks.h"
#include "rend-imp-opengl.h"
#include "sound-imp.h"
#include "startup/game-startup.h"
#include "temp-tree.h"
#include "window-test.h"

namespace {

class BaronDataPackageTest : public ::testing::Test {
  protected:
    BaronDataPackageTest() : platform(CreateRendImpOpenGL, CreateSoundImpNull, NoUrls) {}

    void SetUp() override {
        if (!DisplayAvailable())
            GTEST_SKIP() << "no display to open a window on";
        platform.Install();
        InstallGameHooks();
        KVI_SetProgramSource(GetKvProgram);
    }

    void TearDown() override { EndShell(shell); }

    TempTree tree;
    LinuxPlatform platform;
    std::unique_ptr<AppShell> shell;
};

TEST_F(BaronDataPackageTest, AMissingEmptyOrCutShortPackageStopsTheStartAndSaysWhy) {
    std::string packed;
    {
        std::ifstream in(std::string(KV_BARON_RES_DIR) + "/data.pak", std::ios::binary);
        packed.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(packed.size(), 1000u);
    struct Case {
        const char *name;
        bool present;
        std::string bytes;
        const char *says;
    };
    const Case cases[] = {
        {"removed", false, "", "data.pak is missing"},
        {"emptied", true, "", "data.pak is empty"},
        {"cut short", true, packed.substr(0, packed.size() / 2), "data.pak is damaged"},
    };
    int run = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = tree.Root() + "/res-" + std::to_string(run++);
        ASSERT_TRUE(MakeTreeFromAssembled(dir, {"data.pak"}));
        if (c.present) {
            ASSERT_TRUE(TempTree::Write(dir + "/data.pak", c.bytes));
        }
        KVFS_SetBaseFoldersForTesting(dir.c_str(), tree.DataHome().c_str());
        KVI_FreeDataMan(nullptr, "res://prog.xml");
        KVI_FreeDataMan(nullptr, "res://developer.xml");

        shell.reset(new AppShell());
        ::testing::internal::CaptureStderr();
        bool started = shell->Start();
        std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(started);
        EXPECT_EQ(1, shell->ExitCode());
        EXPECT_EQ(nullptr, shell->Window()) << "no window opens";
        EXPECT_NE(std::string::npos,
                  said.find(std::string("The Baron cannot start: its data package ") + c.says))
            << said;
        EXPECT_NE(std::string::npos, said.find("'" + dir + "'")) << said;
        EndShell(shell);
    }
    KVI_FreeDataMan(nullptr, "res://prog.xml");
    KVI_FreeDataMan(nullptr, "res://developer.xml");
}

} // namespace
