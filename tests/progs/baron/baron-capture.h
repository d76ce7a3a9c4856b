// The picture the game draws in its window, read back for window tests: the framework's program
// record with a Draw that, when asked, reads what the program drew from where it drew it, on the
// frame thread right after the program drew it (a presented frame's buffer is not to be read).
// The test asks on its own thread and waits for `captured`. And the fixture of such tests: the
// game in its window on a real display, over the assembled tree.
#pragma once

#include <gtest/gtest.h>

#include <SDL_opengl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app-shell.h"
#include "core-state.h"
#include "draw-batcher.h"
#include "engine-database.h"
#include "file-system.h"
#include "library-pin.h"
#include "linux-platform.h"
#include "program/program-hooks.h"
#include "rend-imp-opengl.h"
#include "sound-imp.h"
#include "startup/game-startup.h"
#include "temp-tree.h"
#include "window-test.h"

struct Pixel {
    int r, g, b;
};

const int kCaptureWidth = 1024, kCaptureHeight = 768;

// The picture of the frame after the one in which it was asked for, rows from the bottom.
inline std::atomic<bool> capture_wanted{false};
inline std::atomic<bool> captured{false};
inline std::vector<unsigned char> picture((size_t)kCaptureWidth *kCaptureHeight * 4);

// What has been drawn so far into the frame being drawn, whole, into a picture of the captured
// size (rows from the bottom, four bytes a pixel); on the thread that draws.
inline void ReadPicture(std::vector<unsigned char> *into) {
    kv_draw_batcher.Flush();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kCaptureWidth, kCaptureHeight, GL_RGBA, GL_UNSIGNED_BYTE, into->data());
}

// The framework's own drawing, then (when asked) what it drew.
inline void DrawAndCapture(float dt) {
    ProgramDraw(dt);
    if (!capture_wanted.exchange(false))
        return;
    ReadPicture(&picture);
    captured = true;
}

inline KvProgram *ProgramWithCapture() {
    KvProgram *record = GetKvProgram();
    record->Draw = DrawAndCapture;
    return record;
}

// A pixel of a captured picture (rows from the bottom, four bytes each) at screen coordinates
// (y down).
inline Pixel PictureAt(const std::vector<unsigned char> &image, int x, int y) {
    const unsigned char *p = &image[((size_t)(kCaptureHeight - 1 - y) * kCaptureWidth + x) * 4];
    return Pixel{p[0], p[1], p[2]};
}

// The game as baron runs it, in its window on a real display (Xvfb with Mesa in the tests): the
// Linux layer with the OpenGL renderer, null sound, the game's hooks, the program record the test
// gives (one that reads its pictures back) and the tree the build assembles beside baron (or one
// a test makes of its own), with the player's data in the test's temporary folder. Skips when no
// display can be opened. The test starts the shell; the fixture ends it.
class BaronWindowFixture : public ::testing::Test {
  protected:
    explicit BaronWindowFixture(KvGetProgramFunction program = ProgramWithCapture)
        : platform(CreateRendImpOpenGL, CreateSoundImpNull, NoUrls), program_(program) {}

    void SetUp() override {
        if (!DisplayAvailable())
            GTEST_SKIP() << "no display to open a window on";
        MakeResources();
        if (HasFatalFailure())
            return;
        KVFS_SetBaseFoldersForTesting(resources.c_str(), tree.DataHome().c_str());
        KVFS_Init();
        KVFS_CreateUserFolders();
        platform.Install();
        InstallGameHooks();
        KVI_SetProgramSource(program_);
    }

    void TearDown() override {
        EndShell(shell);
        KVI_FreeDataMan(nullptr, "res://prog.xml");
        KVI_FreeDataMan(nullptr, "res://developer.xml");
    }

    bool PumpUntil(const std::function<bool()> &done, const char *file = __builtin_FILE(),
                   int line = __builtin_LINE()) {
        return PumpShellUntil(*shell, done, file, line);
    }

    // A tree of the test's own to run on, made once a window can be opened: it sets `resources`
    // to its folder.
    virtual void MakeResources() {}

    std::string resources = KV_BARON_RES_DIR;
    TempTree tree;
    LinuxPlatform platform;
    std::unique_ptr<AppShell> shell;

  private:
    KvGetProgramFunction program_;
};
