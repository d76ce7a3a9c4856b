// The driver of the whole-program tests: the headless core booted over a resource tree with the
// game's hooks, run frame by frame from the test thread as a player would (until a condition,
// for a number of frames or of game seconds; clicks where a component is seen; keys; screens
// pushed over one another), a level played with a throw policy, and a test's body run in a
// process of its own. Header only: it stands on the game's library, which the support library
// does not link. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "core-boot.h"
#include "file-system.h"
#include "game/game-baron-tumble.h"
#include "input.h"
#include "korva-math.h"
#include "managers/program-hooks.h"
#include "meta/screen-loading.h"
#include "physics/actor-material.h"
#include "physics/actor.h"
#include "physics/shape-cache.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/timeline-transition.h"
#include "screens/timeline.h"
#include "startup/game-startup.h"

// One frame of the core, in milliseconds.
inline const double kStepMs = 16.0;

// The level sets the game ships, each a folder of levels.
const char *const kLevelSetFolders[] = {"level-sets/bomb", "level-sets/monocle",
                                        "level-sets/big-rock", "level-sets/one-rock"};

// Pre-initialisation and initialisation of the core over the tree at res_dir, with the game's
// hooks and the player's data in the core's temporary folder or the one given (where a later
// boot finds what this run saved).
inline bool BootProgram(CoreBoot &core, const char *res_dir, const char *data_home = nullptr) {
    KVFS_SetBaseFoldersForTesting(res_dir,
                                  data_home != nullptr ? data_home : core.tree.DataHome().c_str());
    KVFS_Init();
    KVFS_CreateUserFolders();
    InstallGameHooks();
    core.UseProgramSource(GetKvProgram);
    return core.Boot();
}

// A stand-in for a screen another part of the game registers: a test that only needs the screen
// to exist (in the stack, as a timeline target) makes one when the game has none of that name.
class BareScreen : public Screen {
  public:
    explicit BareScreen(const char *name) { SetName(name); }
};

inline Screen *FindOrMakeScreen(const char *name) {
    Screen *screen = Screen::FindScreen(name);
    return screen != nullptr ? screen : new BareScreen(name);
}

// Takes every screen off the stack at once and runs a frame; false when some stayed.
inline bool EmptyScreenStack(CoreBoot &core) {
    std::vector<Screen *> stacked;
    for (int depth = 0; depth < g_ScreenManager.GetNumScreensInStack(); depth++)
        stacked.push_back(g_ScreenManager.PeekScreen(depth));
    for (Screen *screen : stacked)
        g_ScreenManager.PopScreen(screen, false);
    core.Frame(kStepMs);
    return g_ScreenManager.GetNumScreensInStack() == 0;
}

// A left click at virtual-screen coordinates as the input posts one: the move, the press and the
// release, each followed by step (a frame of the core, or a pump of the window's loop).
inline void PostClickAt(Vector2 at, const std::function<void()> &step) {
    KVI_PostMoveEvent(0, at.x, at.y, 0);
    step();
    KVI_PostButtonEvent(KV_EVENT_BUTTON_DOWN, 0, 510, at.x, at.y, 0);
    step();
    KVI_PostButtonEvent(KV_EVENT_BUTTON_UP, 0, 510, at.x, at.y, 0);
    step();
}

// The name of the screen on top of the stack, for messages.
inline std::string TopName() {
    Screen *top = g_ScreenManager.PeekScreen(0);
    return top != nullptr ? top->GetName() : "(empty stack)";
}

// The screen is on top, in, and no transition covers it.
inline bool OnTop(const char *name) {
    Screen *top = g_ScreenManager.PeekScreen(0);
    return top != nullptr && KV_StrEqual(top->GetName(), name) && top->fully_entered &&
           !g_ScreenManager.IsScreenInStack("TimelineTransition");
}

// Steps (each a frame of the core, or a pump of the window's loop) until done holds after one,
// at most most_frames of them. False when it did not come.
inline bool StepUntil(const std::function<void()> &step, const std::function<bool()> &done,
                      int most_frames) {
    for (int frame = 0; frame < most_frames; frame++) {
        step();
        if (done())
            return true;
    }
    return false;
}

// Steps until done holds after one, for at most the given real time: the wait for work on other
// threads (screens loading on their own), which a count of frames does not bound.
inline bool StepUntilWithin(const std::function<void()> &step, const std::function<bool()> &done,
                            std::chrono::seconds most) {
    auto deadline = std::chrono::steady_clock::now() + most;
    while (std::chrono::steady_clock::now() < deadline) {
        step();
        if (done())
            return true;
    }
    return false;
}

// A start as the player makes it, from the loading screen the first frame pushed: frames (each
// through step) until its prompt shows, a click on it, and frames until the first screen of the
// player's timeline is on top and in. False when either did not come within most_frames.
inline bool PassTheTitle(const std::function<void()> &step, int most_frames) {
    if (!StepUntil(step, [] { return g_ScreenLoading.intro_time > 0.6f; }, most_frames))
        return false;
    PostClickAt(Vector2(512.0f, 384.0f), step);
    return StepUntil(
        step,
        [] {
            Screen *top = g_ScreenManager.PeekScreen(0);
            return top != nullptr && !KV_StrEqual(top->GetName(), "Loading") &&
                   top->fully_entered && !g_ScreenManager.IsScreenInStack("TimelineTransition");
        },
        most_frames);
}

// One frame of the game as its screen runs it: the update, then the drawing, which poses the
// Baron (his head on the swing, the tongue's tip, the held ammunition's angle) that a throw
// starts from. Without the drawing the head stays where it was last drawn, or at the origin.
inline void PlayFrame(float dt) {
    GameBaronTumble &game = g_GameBaronTumble;
    game.Update(dt);
    game.Draw();
    game.DrawHUD();
}

// Whether a rock let go now would come down within reach of a required target: its path under
// gravity a frame at a time, while it is inside the world, against where each target will be by
// then at the speed it has now (copters patrol).
inline bool AimedAtATarget() {
    const GameBaronTumble &game = g_GameBaronTumble;
    Vector2 p = game.tongueTip, v = game.GetReleaseVelocity(0.0f);
    Vector2 g = game.world.GetGravity();
    DynArray<Actor *> targets = game.world.GetActorsWithFlags(ActorFlags::REQUIRED_TARGET);
    const WorldRect &bounds = game.world.GetWorldBounds();
    for (int step = 0; step < 360 && p.y < bounds.y2 && p.x > bounds.x1 && p.x < bounds.x2;
         step++) {
        // Where each target will be by then, at the speed it has now (copters patrol).
        float t = (float)step / 60.0f;
        for (int i = 0; i < targets.Count(); i++) {
            Vector2 at = targets[i]->GetPosition() + targets[i]->GetLinearVelocity() * t;
            if ((at - p).Length() < 0.9f)
                return true;
        }
        v = v + g * (1.0f / 60.0f);
        p = p + v * (1.0f / 60.0f);
    }
    return false;
}

// A press on the game screen, away from its buttons: the rock leaves the tongue.
inline void ReleaseTheRock() {
    KvEvent press = {};
    press.type = KV_EVENT_BUTTON_DOWN;
    press.pointer.x = 500;
    press.pointer.y = 400;
    press.pointer.button = 510;
    g_GameBaronTumble.OnInputEvent(&press);
}

// When the player lets the rock go, asked at each frame (counted from 0) at which the Baron can
// throw.
typedef std::function<bool(int frame)> ThrowPolicy;

// Lets go whenever the rock would come down on a target.
inline bool ThrowWhenAimed(int) { return AimedAtATarget(); }

// A level played frame by frame: before each frame (through step) the rock let go when the game
// can release it and the policy says so, until done holds after a frame, at most most_frames of
// them. False when done did not come.
inline bool PlayLevel(const std::function<void()> &step, const ThrowPolicy &throw_now,
                      const std::function<bool()> &done, int most_frames) {
    for (int frame = 0; frame < most_frames; frame++) {
        if (g_GameBaronTumble.CanRelease() && throw_now(frame))
            ReleaseTheRock();
        step();
        if (done())
            return true;
    }
    return false;
}

// One run of the program over a tree, with the player's data in the run's own folder.
class ProgramDriver {
  public:
    explicit ProgramDriver(const std::string &tree) : tree_(tree) {}
    ~ProgramDriver() { End(); }

    bool Boot() { return booted_ = BootProgram(core, tree_.c_str()); }

    // The player's data of an earlier run: as if the game were started again on this machine.
    bool TakeDataOf(const ProgramDriver &earlier) {
        std::error_code error;
        std::filesystem::copy(earlier.core.tree.DataHome(), core.tree.DataHome(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing,
                              error);
        return !error;
    }

    void Step() { core.Frame(kStepMs); }

    // Frames until done holds after one, at most frames of them.
    bool RunUntil(const std::function<bool()> &done, int frames = 3000) {
        return StepUntil([this] { Step(); }, done, frames);
    }

    // Frames until done holds after one, at most the frames of game_seconds of play.
    bool RunUntilSeconds(const std::function<bool()> &done, double game_seconds) {
        return RunUntil(done, (int)(game_seconds * 1000.0 / kStepMs + 0.5));
    }

    void ClickAt(Vector2 at) {
        PostClickAt(at, [this] { Step(); });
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
        Step();
        KVI_PostKeyEvent(KV_EVENT_KEY_UP, key_code);
        Step();
    }

    // From start-up past the title to the first screen of the player's timeline.
    bool PassTheTitle() {
        return ::PassTheTitle([this] { Step(); }, 3000);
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

    // The level on the game screen played through the core's frames with the policy, until done.
    bool PlayLevel(const ThrowPolicy &throw_now, const std::function<bool()> &done,
                   int frames = 3000) {
        return ::PlayLevel([this] { Step(); }, throw_now, done, frames);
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
        core.Shutdown();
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
