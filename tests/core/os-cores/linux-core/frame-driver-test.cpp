// The frame driver on a headless core: the frame gate, the skip-frame counter, the full-screen
// toggle, the quit path and the frame thread, with a surface and a window controller that
// record what they are asked to do.
// test-labels: threads
#include "frame-driver.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core-boot.h"
#include "core-state.h"
#include "frame.h"
#include "linux-platform.h"
#include "main-thread-queue.h"
#include "platform-state.h"
#include "startup-trace.h"
#include "threads.h"
#include "wait-for.h"

namespace {

class RecordingSurface : public FrameSurface {
  public:
    void LockContext() override { Add("lock"); }
    void UnlockContext() override { Add("unlock"); }
    uint32_t PrepareFrame() override {
        Add("prepare");
        return framebuffer.load();
    }
    void ClearToBlack() override { Add("clear"); }
    void Present() override { Add("present"); }
    void AttachFrameThread() override {}
    void DetachFrameThread() override {}
    void IdleUntil(TimePoint deadline) override {
        ++idles;
        std::unique_lock<std::mutex> lock(mutex_);
        woken_.wait_until(lock, deadline, [this] { return wake_; });
        wake_ = false;
    }
    void WakeIdle() override {
        std::lock_guard<std::mutex> lock(mutex_);
        wake_ = true;
        woken_.notify_all();
    }

    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }

    // What PrepareFrame answers.
    std::atomic<uint32_t> framebuffer{0};
    // Waits between ticks so far.
    std::atomic<int> idles{0};

  private:
    void Add(const char *call) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(call);
    }
    std::mutex mutex_;
    std::condition_variable woken_;
    bool wake_ = false;
    std::vector<std::string> calls_;
};

class RecordingController : public LinuxWindowController {
  public:
    void ResizeBackbuffer() override {
        calls.push_back("resize " + std::to_string(LinuxGetPlatformState()->requested_width) + "x" +
                        std::to_string(LinuxGetPlatformState()->requested_height));
    }
    void GoFullscreenMode(bool record) override {
        calls.push_back(record ? "fullscreen" : "fullscreen (overtaken)");
    }
    void GoWindowedMode(bool record) override {
        calls.push_back(record ? "windowed" : "windowed (overtaken)");
    }
    void SetWindowTitle(const char *title) override {
        calls.push_back(std::string("title ") + title);
    }
    void Terminate() override { ++terminations; }
    bool IsInFullscreenMode() const override { return false; }

    std::vector<std::string> calls; // main-thread calls, run by the test
    std::atomic<int> terminations{0};
};

typedef std::vector<std::string> Calls;
const Calls BLACK_TICK = {"lock", "prepare", "clear", "present", "unlock"};
const Calls FRAME_TICK = {"lock", "prepare", "present", "unlock"};
// The start's first engine frame: cleared (and flushed) before the program draws, so its calls
// are those of a black tick.
const Calls FIRST_FRAME_TICK = BLACK_TICK;

class FrameDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        LinuxResetPlatformState();
        LinuxClearMainThreadQueue();
        config.developer = "console=\"1\" logging=\"1\"";
    }

    void TearDown() override {
        // A test that did not quit leaves the core running.
        if (pre_initialised && !LinuxGetPlatformState()->shutdown_complete) {
            KVI_SetMainThread();
            KVI_Shutdown();
        }
        LinuxResetPlatformState();
        LinuxClearMainThreadQueue();
    }

    void PreInit() {
        ASSERT_TRUE(boot.WriteConfig(config));
        pre_initialised = true;
        ASSERT_TRUE(LinuxPreInit());
        LinuxGetPlatformState()->controller = &controller;
    }

    void Boot() {
        ASSERT_NO_FATAL_FAILURE(PreInit());
        ASSERT_TRUE(LinuxInit());
        LinuxRunMainThreadQueue();
        controller.calls.clear();
    }

    size_t Updates() const { return boot.program.updates.size(); }

    // Waits for the frame thread to finish the core's shutdown.
    static void AwaitShutdown(const char *file = __builtin_FILE(), int line = __builtin_LINE()) {
        WaitFor(
            "the frame thread to finish the shutdown",
            [] { return LinuxGetPlatformState()->shutdown_complete.load(); }, file, line);
    }

    int CountLogLines(const std::string &text) {
        std::string log = boot.LogFileText();
        int count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }

    CoreBoot::Config config;
    CoreBoot boot;
    RecordingSurface surface;
    RecordingController controller;
    bool pre_initialised = false;
};

TEST_F(FrameDriverTest, PreInitialisationMakesTheFrameGateAndSaysSo) {
    PreInit();
    KvMutex *gate = LinuxGetPlatformState()->frame_mutex;
    ASSERT_NE(nullptr, gate);
    EXPECT_STREQ("OS_X_MAIN_FRAME", gate->name);
    EXPECT_EQ(1, CountLogLines("InitWithFrame"));
}

TEST_F(FrameDriverTest, TicksBeforeInitialisationPresentBlackAndRunNoFrame) {
    PreInit();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(LinuxTick(&surface));
    Calls expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), BLACK_TICK.begin(), BLACK_TICK.end());
    EXPECT_EQ(expected, surface.Calls());
    EXPECT_TRUE(boot.program.draws.empty());
}

TEST_F(FrameDriverTest, ATickThatFindsTheFrameGateHeldIsDropped) {
    Boot();
    pthread_mutex_t *gate = LinuxGetPlatformState()->frame_mutex->mutex;
    pthread_mutex_lock(gate);
    EXPECT_FALSE(LinuxTick(&surface));
    pthread_mutex_unlock(gate);
    EXPECT_TRUE(surface.Calls().empty());
    EXPECT_TRUE(boot.program.draws.empty());
    EXPECT_TRUE(LinuxTick(&surface));
    EXPECT_EQ(FRAME_TICK, surface.Calls());
}

TEST_F(FrameDriverTest, EachFrameDrawsIntoTheFramebufferTheSurfaceChoseForItsTick) {
    Boot();
    std::vector<uint32_t> drawn_into;
    boot.program.draw_hook = [&](float) { drawn_into.push_back(LinuxGetGameFramebuffer()); };
    LinuxTick(&surface); // the first tick runs no engine frame
    for (uint32_t framebuffer : {0u, 7u, 7u, 0u}) {
        surface.framebuffer = framebuffer;
        LinuxTick(&surface);
    }
    EXPECT_EQ((std::vector<uint32_t>{0u, 7u, 7u, 0u}), drawn_into);
}

TEST_F(FrameDriverTest, ARunToEndAfterItsFirstFrameShutsDownRightAfterPresentingIt) {
    LinuxStartupReset();
    Boot();
    LinuxGetPlatformState()->exit_after_first_frame = true;
    LinuxTick(&surface); // the first tick runs no engine frame
    EXPECT_FALSE(LinuxGetPlatformState()->shutdown_done);
    surface.Clear();
    LinuxTick(&surface);
    EXPECT_EQ(FIRST_FRAME_TICK, surface.Calls());
    EXPECT_EQ(1u, boot.program.draws.size());
    EXPECT_TRUE(LinuxGetPlatformState()->shutdown_complete);
    EXPECT_EQ(1, controller.terminations);
    // Later ticks only present.
    surface.Clear();
    LinuxTick(&surface);
    EXPECT_EQ(FRAME_TICK, surface.Calls());
    EXPECT_EQ(1u, boot.program.draws.size());

    // The whole run is in the log, the start-up trace with it, and the log was closed in order.
    EXPECT_EQ(1, CountLogLines("ms first frame presented"));
    EXPECT_EQ(1, CountLogLines("Signalled shutdown, shutting down..."));
    EXPECT_EQ(1, CountLogLines("Shutdown successful. Closing console and logging."));
    EXPECT_EQ(1, CountLogLines("KORVA log: "));
    EXPECT_NE(std::string::npos, LinuxStartupReport().find("ms core shut down"));
}

TEST_F(FrameDriverTest, TheFirstTickAndTheFirstAfterEachDisplayModeRequestRunNoEngineFrame) {
    Boot();
    LinuxTick(&surface);
    EXPECT_EQ(0u, Updates());
    LinuxTick(&surface);
    EXPECT_EQ(1u, Updates());

    LinuxRequestDisplayMode(800, 600, true);
    LinuxTick(&surface);
    EXPECT_EQ(1u, Updates());
    LinuxTick(&surface);
    LinuxTick(&surface);
    EXPECT_EQ(3u, Updates());

    // The window changes wait for the main thread, resize first.
    EXPECT_TRUE(controller.calls.empty());
    EXPECT_EQ(2, LinuxRunMainThreadQueue());
    EXPECT_EQ(Calls({"resize 800x600", "fullscreen"}), controller.calls);
    // Every engine frame presents; the skipped one presents too. Only the start's first engine
    // frame is cleared ahead.
    EXPECT_EQ(5u * FRAME_TICK.size() + 1u, surface.Calls().size());
}

TEST_F(FrameDriverTest, OnlyTheStartsFirstEngineFrameIsClearedAndBeforeTheProgramDraws) {
    Boot();
    LinuxTick(&surface); // skipped: no engine frame, nothing to clear ahead of
    EXPECT_EQ(FRAME_TICK, surface.Calls());
    Calls at_draw;
    boot.program.draw_hook = [&](float) { at_draw = surface.Calls(); };
    surface.Clear();
    LinuxTick(&surface);
    EXPECT_EQ(FIRST_FRAME_TICK, surface.Calls());
    EXPECT_EQ(Calls({"lock", "prepare", "clear"}), at_draw);
    surface.Clear();
    LinuxTick(&surface);
    EXPECT_EQ(FRAME_TICK, surface.Calls());
}

TEST_F(FrameDriverTest, TheTickThatAppliesANewSizeLeavesItInTheScreenRecord) {
    Boot();
    LinuxTick(&surface);
    kv->CallExtension("Hacks", "AllowAllResolutions");
    KvVideoParams params = boot.program.record.parms;
    params.width = 800;
    params.height = 600;
    ASSERT_TRUE(kv->ReinitializeWithParameters(params));
    for (int tick = 0; tick < 3 && KVI_GetCurrentParams()->width != 800; ++tick)
        LinuxTick(&surface);
    ASSERT_EQ(800, KVI_GetCurrentParams()->width);
    // The main thread reads the record between ticks (a window moved to another display).
    EXPECT_EQ(800, KVI_GetScreenInfo()->width);
    EXPECT_EQ(600, KVI_GetScreenInfo()->height);
}

TEST_F(FrameDriverTest, DisplayModeRequestsBeforeTheWindowControllerDoNothing) {
    Boot();
    LinuxTick(&surface);
    LinuxGetPlatformState()->controller = nullptr;
    LinuxRequestDisplayMode(800, 600, false);
    EXPECT_EQ(0, LinuxMainThreadQueueLength());
    EXPECT_EQ(0, LinuxGetPlatformState()->skip_frames.load());
    EXPECT_EQ(640, LinuxGetPlatformState()->requested_width.load());
    LinuxTick(&surface);
    EXPECT_EQ(1u, Updates());
}

TEST_F(FrameDriverTest, TheFullScreenToggleFlipsTheProgramsModeAndAsksTheCore) {
    Boot();
    LinuxTick(&surface);
    ASSERT_TRUE(boot.program.record.parms.windowed);
    LinuxRequestFullscreenToggle();
    LinuxTick(&surface);
    EXPECT_EQ(0, LinuxGetPlatformState()->fullscreen_toggles.load());
    EXPECT_FALSE(boot.program.record.parms.windowed);
    EXPECT_TRUE(kv_state.reinit_requested);
    EXPECT_FALSE(kv_state.requested_params.windowed);
}

TEST_F(FrameDriverTest, EveryTogglePressCountsEvenWhenPressesComeFasterThanTheModeChanges) {
    Boot();
    LinuxTick(&surface);
    // Two presses before a frame cancel out; three toggle once.
    const struct {
        int presses;
        bool windowed_after;
    } cases[] = {{2, true}, {3, false}, {4, false}, {1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.presses);
        kv_state.reinit_requested = false;
        bool before = boot.program.record.parms.windowed;
        for (int i = 0; i < c.presses; ++i)
            LinuxRequestFullscreenToggle();
        LinuxTick(&surface);
        EXPECT_EQ(c.windowed_after, boot.program.record.parms.windowed);
        EXPECT_EQ(before != c.windowed_after, (bool)kv_state.reinit_requested);
    }

    // A press that comes after the core applied a mode but before the main thread switched the
    // window to it: the switch still happens, but it may not write the old mode back over the
    // newer wish.
    LinuxTick(&surface);
    LinuxRunMainThreadQueue();
    controller.calls.clear();
    ASSERT_TRUE(boot.program.record.parms.windowed);
    LinuxRequestFullscreenToggle();
    LinuxTick(&surface);
    // The renderer applying full screen queues the window's switch.
    LinuxRequestDisplayMode(640, 480, true);
    LinuxRequestFullscreenToggle();
    LinuxTick(&surface);
    LinuxTick(&surface);
    LinuxRequestDisplayMode(640, 480, false);
    LinuxRunMainThreadQueue();
    EXPECT_EQ(Calls({"resize 640x480", "fullscreen (overtaken)", "resize 640x480", "windowed"}),
              controller.calls);
    EXPECT_TRUE(boot.program.record.parms.windowed);
}

TEST_F(FrameDriverTest, AQuitShutsTheCoreDownOnceAndEndsTheRunOnce) {
    Boot();
    LinuxTick(&surface);
    LinuxTick(&surface);
    kv->RequestShutdown();
    LinuxTick(&surface);
    LinuxTick(&surface);
    LinuxTick(&surface);
    EXPECT_TRUE(LinuxGetPlatformState()->shutdown_complete);
    EXPECT_EQ(1, boot.program.shutdown_calls);
    EXPECT_EQ(1, controller.terminations);
    EXPECT_EQ(nullptr, LinuxGetPlatformState()->controller.load());
    EXPECT_EQ(1, CountLogLines("Signalled shutdown, shutting down..."));
    EXPECT_EQ(1, CountLogLines("KORVA Shutdown."));
}

TEST_F(FrameDriverTest, AFailedInitialisationStaysBlackSaysSoOnStderrAndStillQuits) {
    boot.platform.create_window_result = false;
    ASSERT_NO_FATAL_FAILURE(PreInit());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LinuxInit());
    std::string stderr_text = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos,
              stderr_text.find("Core initialization failed. See generated log for details.\n"));

    LinuxTick(&surface);
    LinuxTick(&surface);
    EXPECT_EQ(2u * BLACK_TICK.size(), surface.Calls().size());
    EXPECT_FALSE(LinuxGetPlatformState()->shutdown_done);

    kv->RequestShutdown();
    LinuxTick(&surface);
    EXPECT_TRUE(LinuxGetPlatformState()->shutdown_complete);
    EXPECT_EQ(1, controller.terminations);
    EXPECT_TRUE(boot.program.draws.empty());
    EXPECT_EQ(0, boot.program.shutdown_calls); // its Init never ran
    EXPECT_EQ(1, CountLogLines("Signalled shutdown, shutting down..."));
}

TEST_F(FrameDriverTest, TheFrameThreadRunsFramesAndTheShutdownOnItself) {
    Boot();
    std::atomic<int> updates{0};
    std::atomic<bool> frames_on_main_thread{true};
    std::atomic<KvThreadId> shutdown_thread{0};
    std::atomic<int> shutdowns{0};
    boot.program.update_hook = [&](float) {
        if (!kv->IsMainThread())
            frames_on_main_thread = false;
        if (++updates == 3)
            kv->RequestShutdown();
    };
    boot.program.shutdown_hook = [&] {
        shutdown_thread = KVI_GetThreadId();
        ++shutdowns;
    };

    FrameThread frames;
    ASSERT_TRUE(frames.Start(&surface, 240));
    AwaitShutdown();
    // A few more ticks after the shutdown must not run it again.
    int ticks = frames.TickCount();
    WaitFor("three more ticks", [&] { return frames.TickCount() >= ticks + 3; });
    frames.Stop();

    ASSERT_TRUE(LinuxGetPlatformState()->shutdown_complete);
    EXPECT_EQ(3, updates);
    EXPECT_TRUE(frames_on_main_thread);
    EXPECT_EQ(1, shutdowns);
    EXPECT_NE(KVI_GetThreadId(), shutdown_thread.load());
    EXPECT_EQ(1, controller.terminations);
}

TEST_F(FrameDriverTest, APreparedFrameThreadTicksOnlyOnceStartedAndStopsWithoutEverStarting) {
    Boot();
    {
        // Stopped while it waits for its surface: no tick, and the thread ends.
        FrameThread waiting;
        ASSERT_TRUE(waiting.Prepare());
        EXPECT_FALSE(waiting.Prepare());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(0, waiting.TickCount());
        EXPECT_TRUE(surface.Calls().empty());
        waiting.Stop();
        EXPECT_FALSE(waiting.Running());
        EXPECT_EQ(0, waiting.TickCount());
    }
    std::atomic<int> updates{0};
    boot.program.update_hook = [&](float) {
        if (++updates == 2)
            kv->RequestShutdown();
    };
    FrameThread frames;
    ASSERT_TRUE(frames.Prepare());
    EXPECT_FALSE(frames.Start(nullptr, 240));
    ASSERT_TRUE(frames.Start(&surface, 240));
    // Ticks run already: a second surface is refused.
    RecordingSurface other;
    EXPECT_FALSE(frames.Start(&other, 240));
    AwaitShutdown();
    frames.Stop();
    EXPECT_TRUE(LinuxGetPlatformState()->shutdown_complete);
    EXPECT_EQ(2, updates);
    EXPECT_TRUE(other.Calls().empty());
    // Stopped, the thread can be started again.
    EXPECT_TRUE(frames.Start(&other, 240));
    frames.Stop();
}

TEST_F(FrameDriverTest, TheFirstFrameFollowsTheSkippedTickAtOnceAndLaterFramesKeepThePace) {
    Boot();
    // At 1 Hz a wait for the next refresh would be plain to see in the count of waits.
    std::vector<int> idles_at_update;
    boot.program.update_hook = [&](float) {
        idles_at_update.push_back(surface.idles.load());
        if (idles_at_update.size() == 2)
            kv->RequestShutdown();
    };
    FrameThread frames;
    ASSERT_TRUE(frames.Start(&surface, 1));
    AwaitShutdown();
    frames.Stop();
    ASSERT_EQ(2u, idles_at_update.size());
    // The skipped tick, then the first frame with no wait between them.
    EXPECT_EQ(0, idles_at_update[0]);
    // The next frame waits for its refresh.
    EXPECT_EQ(1, idles_at_update[1]);
}

} // namespace
