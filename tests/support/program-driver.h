// The driver of the whole-program tests: the headless core booted over a resource tree with the
// game's hooks, run frame by frame from the test thread as a player would (until a condition,
// for a number of frames or of game seconds; clicks where a component is seen; keys; screens
// pushed over one another), a level played with a throw policy, and a test's body run in a
// process of its own (started again for the test, or forked with a reply). The steps, clicks and
// stand-in screens that a screen's own tests share are screen-driver.h's. Header only: it stands on
// the game's library, which the support library does not link. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core-boot.h"
#include "file-system.h"
#include "game/game-baron-tumble.h"
#include "game/level-start.h"
#include "game/map-progress.h"
#include "input.h"
#include "korva-math.h"
#include "meta/screen-loading.h"
#include "physics/actor-material.h"
#include "physics/actor.h"
#include "physics/shape-cache.h"
#include "program/program-hooks.h"
#include "screen-driver.h"
#include "screen-loading-test-access.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/timeline-transition.h"
#include "screens/timeline.h"
#include "startup/game-startup.h"
#include "wait-for.h"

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

// A start as the player makes it, from the loading screen the first frame pushed: frames (each
// through step) until its prompt shows, a click on it, and frames until the first screen of the
// player's timeline is on top and in. False when either did not come within most_frames of the
// program's own time (StepUntil: the frames while the loader reads the screens do not count).
inline bool PassTheTitle(const std::function<void()> &step, int most_frames,
                         const char *file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (!StepUntil(
            step, [] { return ScreenLoadingTestAccess(g_ScreenLoading).intro_time > 0.6f; },
            most_frames, file, line))
        return false;
    PostClickAt(Vector2(512.0f, 384.0f), step);
    return StepUntil(
        step,
        [] {
            Screen *top = g_ScreenManager.PeekScreen(0);
            return top != nullptr && !KV_StrEqual(top->GetName(), "Loading") &&
                   top->IsFullyEntered() && !g_ScreenManager.IsScreenInStack("TimelineTransition");
        },
        most_frames, file, line);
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

// Whether a rock let go from p at velocity v would come down within reach of a required target:
// its path under gravity a frame at a time, while it is inside the world, against where each
// target will be by then at the speed it has now (copters patrol).
inline bool AimedFrom(Vector2 p, Vector2 v) {
    const GameBaronTumble &game = g_GameBaronTumble;
    Vector2 g = game.GetWorld()->GetGravity();
    DynArray<Actor *> targets = game.GetWorld()->GetActorsWithFlags(ActorFlags::REQUIRED_TARGET);
    const WorldRect &bounds = game.GetWorld()->GetWorldBounds();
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

// The same for a rock let go now from the tongue's tip at the swing's speed.
inline bool AimedAtATarget() {
    return AimedFrom(g_GameBaronTumble.GetTongueTip(), g_GameBaronTumble.GetReleaseVelocity(0.0f));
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
// them. False when done did not come. The count is the play's own time, whatever runs beside it,
// so that a level and a policy always play the same frames.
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

    // Frames until done holds after one, at most frames of them in the program's own time: the
    // frames while an engine thread works (a loader, a save) wait on that work and do not count
    // (StepUntil).
    bool RunUntil(const std::function<bool()> &done, int frames = 3000,
                  const char *file = __builtin_FILE(), int line = __builtin_LINE()) {
        return StepUntil([this] { Step(); }, done, frames, file, line);
    }

    // frames frames, each followed by after (given the frame's number, from 0) where one is given.
    void RunFrames(int frames, const std::function<void(int frame)> &after = nullptr) {
        for (int frame = 0; frame < frames; frame++) {
            Step();
            if (after)
                after(frame);
        }
    }

    // Frames until done holds after one, at most the frames of game_seconds of play (RunUntil).
    bool RunUntilSeconds(const std::function<bool()> &done, double game_seconds,
                         const char *file = __builtin_FILE(), int line = __builtin_LINE()) {
        return RunUntil(done, (int)(game_seconds * 1000.0 / kStepMs + 0.5), file, line);
    }

    void ClickAt(Vector2 at) {
        PostClickAt(at, [this] { Step(); });
    }

    // A click on a component of the top screen where the player sees it.
    bool Click(const char *comp_name) {
        return ClickShown(comp_name, [this] { Step(); });
    }

    void Key(int key_code) {
        KVI_PostKeyEvent(KV_EVENT_KEY_DOWN, key_code);
        Step();
        KVI_PostKeyEvent(KV_EVENT_KEY_UP, key_code);
        Step();
    }

    // From start-up past the title to the first screen of the player's timeline.
    bool PassTheTitle(const char *file = __builtin_FILE(), int line = __builtin_LINE()) {
        return ::PassTheTitle([this] { Step(); }, 3000, file, line);
    }

    // Pushes the screen over what is there and runs frames until it has come in.
    Screen *Show(const char *name, const char *file = __builtin_FILE(),
                 int line = __builtin_LINE()) {
        Screen *screen = Screen::FindScreen(name);
        if (screen == nullptr || !screen->Preload())
            return nullptr;
        g_ScreenManager.PushScreen(screen, 0);
        RunUntil([screen] { return screen->GetTrans() >= 1.0f; }, 200, file, line);
        return screen->GetTrans() >= 1.0f ? screen : nullptr;
    }

    // A level of the map, started as the map starts one (with the district's effects, if any),
    // played until the game has set it up.
    bool StartLevel(const char *level_file, const char *effects = "",
                    const char *file = __builtin_FILE(), int line = __builtin_LINE()) {
        LevelStartRequest request;
        request.level = level_file;
        request.set = kMapLevelSet;
        request.tags = "";
        request.effects = effects;
        ::StartLevel(request);
        return RunUntil(
            [level_file] {
                return OnTop("GameBaronTumble") &&
                       KV_StrEqual(g_GameBaronTumble.GetLevelFile(), level_file);
            },
            3000, file, line);
    }

    // The level on the game screen played through the core's frames with the policy, until done.
    bool PlayLevel(const ThrowPolicy &throw_now, const std::function<bool()> &done,
                   int frames = 3000) {
        return ::PlayLevel([this] { Step(); }, throw_now, done, frames);
    }

    // The player's quit: the core's orderly shutdown as the program runs it, nothing let go
    // beforehand; the run's log is kept in log. The shape cache and the materials, which the
    // game keeps for the process, are then cleared for a later run.
    void Quit() {
        if (!booted_)
            return;
        booted_ = false;
        core.Shutdown();
        log = core.LogFileText();
        g_ShapeCache.DeleteAll();
        ActorMaterial::DeleteAll();
    }

    // The screens taken off and the level let go first, then the quit.
    void End() {
        if (!booted_)
            return;
        EmptyScreenStack(core);
        g_GameBaronTumble.Unload();
        Quit();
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

// Runs body in a child forked from this process, whose globals are this one's as they are now
// (fresh where the process has started no game yet), and gives back the text body returned,
// through a pipe; the parent waits for it (up to the hang guard, which kills the child). The child
// then exits by itself, or, with killed_after, is killed (SIGKILL) as it stands: a player's game
// killed at that moment, with no quit. A failure of the test when the child did not end so; the
// child's own checks stay in it.
inline std::string InForkedProcess(const std::function<std::string()> &body,
                                   bool killed_after = false) {
    int reply[2];
    if (pipe(reply) != 0) {
        ADD_FAILURE() << "no pipe to the child";
        return "";
    }
    pid_t child = fork();
    EXPECT_NE(-1, child);
    if (child == -1) {
        close(reply[0]);
        close(reply[1]);
        return "";
    }
    if (child == 0) {
        close(reply[0]);
        std::string text = body();
        bool written = true;
        for (size_t at = 0; written && at < text.size();) {
            ssize_t wrote = write(reply[1], text.data() + at, text.size() - at);
            written = wrote > 0;
            at += written ? (size_t)wrote : 0;
        }
        close(reply[1]);
        if (!written)
            _exit(2);
        if (!killed_after)
            _exit(0);
        // Killed here.
        for (;;)
            pause();
    }
    close(reply[1]);
    std::string text;
    char buffer[4096];
    bool replied = true;
    for (ssize_t got = 1; got > 0;) {
        replied = WaitForReadable(reply[0], "the forked child's reply");
        if (!replied)
            break;
        got = read(reply[0], buffer, sizeof buffer);
        if (got > 0)
            text.append(buffer, (size_t)got);
    }
    close(reply[0]);
    if (killed_after || !replied)
        kill(child, SIGKILL);
    int status = 0;
    EXPECT_TRUE(WaitForExit(child, "the forked child's end", &status));
    if (killed_after)
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    else
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return text;
}
