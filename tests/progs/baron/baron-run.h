// One run of baron over a linked resource tree, driven frame by frame from the test thread as a
// player would (clicks where a component is seen, keys, screens pushed over one another), and the
// way to run a test's body in a process of its own. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include <unistd.h>

#include "baron-core.h"
#include "game/game-baron-tumble.h"
#include "input.h"
#include "meta/wardrobe.h"
#include "physics/actor-material.h"
#include "physics/shape-cache.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/timeline-transition.h"
#include "screens/timeline.h"

inline const double kStepMs = 16.0;

// The screens preloaded one a frame on the frame thread and the profiles saved on it: one run, one
// order.
inline const char kOneOrderFeatures[] = "NO_MULTITHREADED_LOADING,NO_MULTITHREADED_SAVING";

inline const char *Worn() {
    const char *id = g_Wardrobe.GetActiveItemId();
    return id != nullptr ? id : "(none)";
}

// The level's end screens, made from their UI files when the game has not registered them, so
// that they can be shown over a level.
inline void MakeEndScreens() {
    for (const char *name : {"LevelCompleted", "LevelFailed"})
        if (Screen::FindScreen(name) == nullptr)
            g_ScreenManager.CreateScreen(name, KV_StrEqual(name, "LevelCompleted")
                                                   ? "ui/level-completed.lua"
                                                   : "ui/level-failed.lua");
}

// One run of baron over a linked tree, with the player's data in the run's own folder.
class BaronRun {
  public:
    explicit BaronRun(const std::string &tree) : tree_(tree) {}
    ~BaronRun() { End(); }

    bool Boot() { return booted_ = BootBaron(core, tree_.c_str()); }

    // The player's data of an earlier run: as if the game were started again on this machine.
    bool TakeDataOf(const BaronRun &earlier) {
        std::error_code error;
        std::filesystem::copy(earlier.core.tree.DataHome(), core.tree.DataHome(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing,
                              error);
        return !error;
    }

    bool RunUntil(const std::function<bool()> &done, int frames = 3000) {
        for (int frame = 0; frame < frames; frame++) {
            core.Frame(kStepMs);
            if (done())
                return true;
        }
        return false;
    }

    void ClickAt(Vector2 at) {
        PostClickAt(at, [this] { core.Frame(kStepMs); });
    }

    // A click on a component of the top screen where the player sees it.
    bool Click(const char *comp_name) {
        Screen *top = g_ScreenManager.PeekScreen(0);
        UIComp *comp = top != nullptr ? top->GetComp(comp_name) : nullptr;
        if (comp == nullptr || !comp->IsVisible())
            return false;
        ClickAt(comp->GetStaticPosition());
        return true;
    }

    void Key(int key_code) {
        KVI_PostKeyEvent(KV_EVENT_KEY_DOWN, key_code);
        core.Frame(kStepMs);
        KVI_PostKeyEvent(KV_EVENT_KEY_UP, key_code);
        core.Frame(kStepMs);
    }

    // From start-up past the title to the first screen of the player's timeline.
    bool PassTheTitle() {
        return ::PassTheTitle([this] { core.Frame(kStepMs); }, 3000);
    }

    // Pushes the screen over what is there and runs frames until it has come in.
    Screen *Show(const char *name) {
        Screen *screen = Screen::FindScreen(name);
        if (screen == nullptr || !screen->Preload())
            return nullptr;
        g_ScreenManager.PushScreen(screen, 0);
        RunUntil([screen] { return screen->trans >= 1.0f; }, 200);
        return screen->trans >= 1.0f ? screen : nullptr;
    }

    // A level of the map, started as the map starts one (with the district's effects, if any),
    // played until the game has set it up.
    bool StartLevel(const char *level_file, const char *effects = "") {
        g_GameBaronTumble.SetCurrentLevel(level_file, "Main", "", effects);
        g_Timeline.SetActiveTimeline("timeline.xml");
        g_Timeline.StartEvent("ISOLATED_LEVEL", false, TIMELINE_TRANSITION_FADE_BLACK, true);
        return RunUntil([level_file] {
            return OnTop("GameBaronTumble") && KV_StrEqual(g_GameBaronTumble.levelFile, level_file);
        });
    }

    void End() {
        if (!booted_)
            return;
        booted_ = false;
        EmptyScreenStack(core);
        g_GameBaronTumble.Unload();
        g_ShapeCache.DeleteAll();
        ActorMaterial::DeleteAll();
        core.Shutdown();
        log = core.LogFileText();
        ShutdownBaron(core);
    }

    CoreBoot core;
    std::string log;

  private:
    std::string tree_;
    bool booted_ = false;
};

// The child's failures go to its error output, which the parent shows when the child fails.
inline void ReportFailuresAndExit() {
    const ::testing::TestResult *result =
        ::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result->total_part_count(); i++) {
        const ::testing::TestPartResult &part = result->GetTestPartResult(i);
        if (part.failed())
            fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?",
                    part.line_number(), part.message());
    }
    fflush(stderr);
    _exit(result->Failed() ? 1 : 0);
}


// Runs the body in a process of its own (the test program started again for this test
// alone), whose first core is the body's: screens stay loaded for a process, with the
// pictures of the core they were loaded in, so a second core in the same process would lay
// them out without their sizes.
template <class Body> inline void InFreshProcess(Body body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            ReportFailuresAndExit();
        },
        ::testing::ExitedWithCode(0), "");
}
