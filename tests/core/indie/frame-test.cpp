// Start-up, the frame loop and shutdown on a headless core with the injected clock.
// test-labels: threads
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "config.h"
#include "core-boot.h"
#include "core-state.h"
#include "frame.h"
#include "image-loader.h"
#include "input.h"
#include "korva-names.h"
#include "recording-log.h"
#include "recording-renderer.h"
#include "recording-sound.h"
#include "sound-imp.h"
#include "test-bitmap.h"

namespace {

// Boots a headless core for each test. The tests change the configuration and the program's hooks
// first and boot afterwards. The renderer is declared before boot and therefore destroyed after
// it, which matters because the core works with a pointer to it.
class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        boot.platform.rend_imp_factory = [this] { return &renderer; };
    }

    // The file has to be written before the boot that reads it. A test that wants to influence
    // start-up makes its changes before this call.
    void BootWith(const CoreBoot::Config &cfg) {
        ASSERT_TRUE(boot.WriteConfig(cfg));
        ASSERT_TRUE(boot.Boot());
    }

    kvtest::RecordingRenderer renderer;
    CoreBoot boot;
    CoreBoot::Config config;
};

TEST_F(FrameTest, TheStepFollowsTheClockAndLongStallsBecomeThirtyMilliseconds) {
    BootWith(config);
    // The first frame is released at once, with one minimum frame time as its step.
    size_t sleeps_before = boot.clock.Sleeps().size();
    // Taken to show that the first frame does not move the clock: no waiting, although no time has
    // passed.
    int32_t first_release = kv->GetTime();
    boot.Frame(0);
    EXPECT_EQ(sleeps_before, boot.clock.Sleeps().size());
    EXPECT_EQ(first_release, kv->GetTime());
    ASSERT_EQ(1u, boot.program.updates.size());
    EXPECT_FLOAT_EQ(0.008f, boot.program.updates[0]);

    struct Case {
        double stall_ms;
        float update;
    };
    // Stalls up to 200 ms are passed on as they are, while 201 already counts as too long and
    // becomes 0.03. At the low end 3 ms becomes 0.008, because the limiter holds the frame back
    // until 8 ms have passed.
    const Case cases[] = {{250, 0.03f}, {200, 0.2f}, {201, 0.03f}, {8, 0.008f},
                          {16, 0.016f}, {3, 0.008f}, {5000, 0.03f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stall_ms);
        // Both lists are emptied so that each case looks at its own frame only.
        boot.program.updates.clear();
        boot.program.draws.clear();
        boot.Frame(c.stall_ms);
        ASSERT_EQ(1u, boot.program.updates.size());
        EXPECT_FLOAT_EQ(c.update, boot.program.updates[0]);
        ASSERT_EQ(1u, boot.program.draws.size());
        EXPECT_FLOAT_EQ(c.update, boot.program.draws[0]);
    }
}

// kv->GetTime is a 32-bit millisecond count and wraps after about 24.8 days of running; the
// frames on either side of the wrap keep their ordinary step.
TEST_F(FrameTest, FramesKeepTheirStepWhenTheMillisecondClockWraps) {
    BootWith(config);
    boot.Frame(10);
    // Moves the clock to 20 ms before the largest value. This long frame is not checked; it only
    // brings the wrap within reach.
    boot.Frame((double)INT32_MAX - 20.0 - (double)kv->GetTime());
    // The first step ends 4 ms before the largest value, the second crosses it and the third lies
    // wholly beyond it.
    const double steps[] = {16, 16, 16};
    for (double step : steps) {
        boot.program.updates.clear();
        boot.Frame(step);
        ASSERT_EQ(1u, boot.program.updates.size());
        EXPECT_FLOAT_EQ(0.001f * (float)step, boot.program.updates[0]) << kv->GetTime();
    }
    EXPECT_LT(kv->GetTime(), 0); // the count did wrap
}

TEST_F(FrameTest, LimiterReleasesFramesEveryMinimumFrameTime) {
    BootWith(config);
    std::vector<int32_t> starts;
    // Notes when each frame starts and then spends 3 ms, so the limiter has to count from the
    // start of the frame and not from its end.
    boot.program.update_hook = [&](float) {
        starts.push_back(kv->GetTime());
        boot.clock.AdvanceMs(3); // the frame's own work
    };
    // The first frame is released without waiting, so it stays out of the loop that counts sleeps.
    boot.Frame(0);
    for (int i = 0; i < 5; ++i) {
        std::vector<int64_t> before = boot.clock.Sleeps();
        boot.Frame(0);
        std::vector<int64_t> sleeps = boot.clock.Sleeps();
        int whole_ms = 0;
        // Looks only at sleeps this frame added. Those of 1000 microseconds are the whole
        // milliseconds.
        for (size_t s = before.size(); s < sleeps.size(); ++s)
            if (sleeps[s] == 1000)
                ++whole_ms;
        // 3 ms of work leave 5 ms: three 1 ms sleeps, the last 2 ms polled.
        EXPECT_EQ(3, whole_ms);
    }
    ASSERT_EQ(6u, starts.size());
    // 3 ms of work and 5 ms of waiting give 8. Had the wait been added on top of the work, the
    // distance would be 11.
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_EQ(8, starts[i] - starts[i - 1]);
    for (float step : boot.program.updates)
        EXPECT_FLOAT_EQ(0.008f, step);
}

TEST_F(FrameTest, FramesWithinTheSameMillisecondDrawButDoNotUpdate) {
    // This limit leads to a minimum frame time of 0, so two frames can start in the same
    // millisecond.
    config.application += " fps_limit=\"999\"";
    BootWith(config);
    ASSERT_EQ(0, boot.program.record.parms.min_frame_ms);
    boot.Frame(5);
    boot.Frame(0);
    ASSERT_EQ(2u, boot.program.draws.size());
    EXPECT_FLOAT_EQ(0.0f, boot.program.draws[1]);
    // The first frame does not update either: its step is one minimum frame time, which is 0 here.
    // A step of 0 still draws.
    EXPECT_TRUE(boot.program.updates.empty());
}

TEST_F(FrameTest, StereoDrawsEachEyeButUpdatesOnce) {
    struct Case {
        const char *features;
        std::vector<std::string> begins;
        size_t draws;
    };
    const Case cases[] = {{"RENDER_STEREO", {"BeginFrame(1)", "BeginFrame(2)"}, 2},
                          {"SHOW_FPS", {"BeginFrame(0)"}, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.features);
        // Declared before run so that it outlives it; the core holds a pointer to this renderer
        // until run is gone.
        kvtest::RecordingRenderer eyes;
        CoreBoot run;
        run.platform.rend_imp_factory = [&eyes] { return &eyes; };
        CoreBoot::Config cfg;
        cfg.application += std::string(" features=\"") + c.features + "\"";
        ASSERT_TRUE(run.WriteConfig(cfg));
        ASSERT_TRUE(run.Boot());
        // Posted before the first frame. The program's events are not cleared below, so a second
        // delivery for the other eye or in the next frame would show in the count.
        KVI_PostKeyEvent(KV_EVENT_KEY_DOWN, 65);
        run.Frame(10);
        eyes.Clear();
        run.program.updates.clear();
        run.program.draws.clear();
        run.Frame(10);
        std::vector<std::string> begins;
        // Keeps the calls that start with BeginFrame and drops the rest, so that only the number
        // and order of the eyes are compared.
        for (const std::string &call : eyes.calls)
            if (call.rfind("BeginFrame", 0) == 0)
                begins.push_back(call);
        EXPECT_EQ(c.begins, begins);
        EXPECT_EQ(1u, run.program.updates.size());
        EXPECT_EQ(c.draws, run.program.draws.size());
        EXPECT_EQ(1, run.program.init_calls);
        // The key press of the first frame was delivered once.
        int key_events = 0;
        for (const KvEvent &event : run.program.events)
            if (event.type == KV_EVENT_KEY_DOWN)
                ++key_events;
        EXPECT_EQ(1, key_events);
        // The frame is closed after the last eye has been drawn.
        EXPECT_EQ("EndFrame()", eyes.calls.back());
    }
}

TEST_F(FrameTest, QueuedEventsArriveBeforeTheUpdate) {
    BootWith(config);
    std::vector<std::string> order;
    boot.program.event_hook = [&](const KvEvent &event) {
        if (event.type == KV_EVENT_KEY_DOWN)
            order.push_back("event");
    };
    // The program is initialised in its first frame and not during the boot, so this hook can
    // still be set here.
    boot.program.init_hook = [&] { order.push_back("init"); };
    boot.program.update_hook = [&](float) { order.push_back("update"); };
    boot.program.draw_hook = [&](float) { order.push_back("draw"); };
    // Posted while the program is not yet initialised. The event waits in the queue and must
    // arrive after init, as the expected order shows.
    KVI_PostKeyEvent(KV_EVENT_KEY_DOWN, 32);
    boot.Frame(10);
    EXPECT_EQ(std::vector<std::string>({"init", "event", "update", "draw"}), order);
}

TEST_F(FrameTest, FailedProgramInitIsReportedAndFramesGoOn) {
    // Has to be set before the first frame, the only one that calls the program's init.
    boot.program.init_result = false;
    BootWith(config);
    RecordingLog log;
    boot.Frame(10);
    boot.Frame(10);
    boot.Frame(10);
    // Three frames but one attempt and one popup: a failed initialisation is not tried again.
    EXPECT_EQ(1, log.Count(RecordingLog::POPUP, "Program initialization failed."));
    EXPECT_EQ(1, log.Count(RecordingLog::PRINT, "Initializing Program 'Test Game'.."));
    EXPECT_EQ(1, boot.program.init_calls);
    EXPECT_EQ(3u, boot.program.updates.size());
    EXPECT_EQ(3u, boot.program.draws.size());
}

TEST_F(FrameTest, NothingRunsBeforeInitialisation) {
    // Stops after the first stage of start-up, so no window or renderer is there yet.
    ASSERT_TRUE(boot.PreInitWith(config));
    size_t sleeps = boot.clock.Sleeps().size();
    boot.Frame(10);
    // The frame returns before it reaches the limiter, so not even a wait is recorded.
    EXPECT_EQ(sleeps, boot.clock.Sleeps().size());
    EXPECT_EQ(0, boot.program.init_calls);
    EXPECT_TRUE(boot.program.draws.empty());
}

TEST_F(FrameTest, UnbalancedTransformsAreReportedAtFrameEnd) {
    BootWith(config);
    // One push without its pop for every frame drawn, which gives the 1 in the message below.
    boot.program.draw_hook = [](float) { kv->PushTransform(nullptr); };
    RecordingLog log;
    boot.Frame(10);
    EXPECT_EQ(1, log.Count(RecordingLog::POPUP,
                           "Transform stack is not empty at frame end: there are 1 more "
                           "kv->PushTransform calls than kv->PopTransform calls."));
}

TEST_F(FrameTest, StartUpEventHandsTheProgramTheTableAndItsParameters) {
    config.developer = "console=\"1\" developer_mode=\"1\"";
    KvInterface *seen_table = nullptr;
    KvVideoParams *seen_parms = nullptr;
    // Set before the boot, since the event is sent during start-up.
    boot.program.event_hook = [&](const KvEvent &event) {
        if (event.type != KV_EVENT_PRE_VIDEO_INIT)
            return;
        seen_table = event.pre_video_init.kv;
        seen_parms = event.pre_video_init.parms;
        // Width, height and windowed are chosen by the core; the frame time is the program's.
        event.pre_video_init.parms->width = 320;
        event.pre_video_init.parms->min_frame_ms = 20;
    };
    BootWith(config);
    EXPECT_EQ(kv, seen_table);
    // The event points at the program's own record and not at a copy, which is how the frame time
    // set in the hook takes effect.
    EXPECT_EQ(&boot.program.record.parms, seen_parms);
    // The 320 from the hook is gone: the core chose the size after the event. The frame time of 20
    // written in the same place is kept.
    EXPECT_EQ(1024, boot.program.record.parms.width);
    EXPECT_EQ(768, boot.program.record.parms.height);
    EXPECT_EQ(20, boot.program.record.parms.min_frame_ms);
    EXPECT_TRUE(boot.program.record.parms.developer_mode);
    EXPECT_EQ(kv, boot.program.record.kv);
    boot.Frame(0);
    boot.Frame(5);
    // Only 5 ms pass on their own; the limiter fills up to the program's 20 ms, so the step is
    // 0.02.
    EXPECT_FLOAT_EQ(0.02f, boot.program.updates.back());
}

TEST_F(FrameTest, PreInitFailsWithoutAProgramRecord) {
    // Takes the program record away before the core looks for it.
    TestProgram::InstallNone();
    ASSERT_TRUE(boot.WriteConfig(config));
    EXPECT_FALSE(boot.PreInit());
}

TEST_F(FrameTest, WindowFailureStopsInitialisation) {
    boot.platform.create_window_result = false;
    ASSERT_TRUE(boot.PreInitWith(config));
    // The failed window leaves the core not running, so the frame below must do nothing, the
    // program's init included.
    EXPECT_FALSE(boot.Init());
    EXPECT_FALSE(kv_state.running);
    boot.Frame(10);
    EXPECT_EQ(0, boot.program.init_calls);
}

TEST_F(FrameTest, RendererFailureTellsTheUserAndDestroysTheWindow) {
    renderer.init_result = false;
    config.variants = "<node id=\"LINUX\" renderer_implementation=\"ri_opengl\" "
                      "resolutions=\"1024x768\" />";
    ASSERT_TRUE(boot.PreInitWith(config));
    EXPECT_FALSE(boot.Init());
    // The window is opened before the renderer starts. A renderer that fails must therefore have
    // it closed again.
    EXPECT_EQ(1, boot.platform.destroy_window_calls);
    bool told = false;
    // Compares only the beginning of the text, which includes the mode that failed. One matching
    // box of level 2 is enough.
    for (const auto &box : boot.platform.message_boxes)
        told |= box.level == 2 &&
                box.text.rfind("Unable to initialize the graphics (1024x768 windowed). Please "
                               "try restarting the application.\nIf that doesn't help",
                               0) == 0;
    EXPECT_TRUE(told);
}

TEST_F(FrameTest, SoundIsOffNullOrThePlatformsAsConfigured) {
    // Shared by all cases and declared outside the loop, so it outlives every core that may hold a
    // pointer to it.
    RecordingSound sound;
    struct Case {
        const char *features;
        bool platform_has_sound;
        bool init_result;
        const char *line;
        bool platform_sound_installed;
    };
    // Real sound needs all three: sound not switched off, a platform that has it and an Init that
    // succeeds. In each other case the null implementation is installed and start-up still
    // succeeds.
    const Case cases[] = {
        {"NO_SOUND", true, true, "Sounds disabled. Null Sound Implementation in use.", false},
        {"", true, true, "SoundImp initialized.", true},
        {"", true, false, "No Sound Implementation available.", false},
        {"", false, true, "No Sound Implementation available.", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        sound.init_result = c.init_result;
        CoreBoot run;
        if (c.platform_has_sound)
            run.platform.sound_imp_factory = [&sound] { return &sound; };
        else
            run.platform.sound_imp_factory = [] { return (SoundImp *)nullptr; };
        CoreBoot::Config cfg;
        cfg.application += std::string(" features=\"") + c.features + "\"";
        ASSERT_TRUE(run.PreInitWith(cfg));
        // Created between the two stages of start-up, so it sees what Init logs and nothing from
        // before.
        RecordingLog log;
        ASSERT_TRUE(run.Init());
        EXPECT_EQ(1, log.Count(RecordingLog::LOG, c.line));
        if (c.platform_sound_installed)
            EXPECT_EQ(&sound, kv_state.sound_imp);
        else
            EXPECT_EQ(CreateSoundImpNull(), kv_state.sound_imp);
        // Playing goes wherever sound was installed, without an error.
        EXPECT_EQ(0, kv->PlaySound(nullptr, 1.0f, 0.0f, 1.0f));
        // Forgets the calls made during start-up, so that the counts below belong to one frame.
        sound.ClearCalls();
        run.Frame(10);
        EXPECT_EQ(c.platform_sound_installed ? 1 : 0, sound.Count("BeginFrame"));
        EXPECT_EQ(c.platform_sound_installed ? 1 : 0, sound.Count("Update"));
    }
}

TEST_F(FrameTest, ReinitRequestWithTheSameModeLeavesTheDisplayAlone) {
    BootWith(config);
    boot.Frame(10);
    renderer.Clear();
    // A copy with nothing changed, so the request asks for the mode that is already there.
    KvVideoParams same = boot.program.record.parms;
    ASSERT_TRUE(kv->ReinitializeWithParameters(same));
    // The call only notes the request. It is dealt with during the next frame, which clears the
    // flag even if there is nothing to change.
    ASSERT_TRUE(kv_state.reinit_requested);
    boot.Frame(10);
    EXPECT_FALSE(kv_state.reinit_requested);
    EXPECT_EQ(0, renderer.Count("Reinit"));
    EXPECT_EQ(0, renderer.Count("Init"));
}

TEST_F(FrameTest, AChangedModeIsAppliedAtTheFrameEndAndAWindowBelow640x480StaysWindowed) {
    struct Case {
        const char *name;
        int width, height;
        bool windowed;
        const char *line;
        const char *reinit;
    };
    // The second case asks for full screen at 600x400, but that is below 640x480. It stays a
    // window, hence the (w) in the log line and the 1 as last argument of Reinit.
    const Case cases[] = {
        {"a window of another size", 800, 600, true, "Applying ReInit: 1024x768 (w) -> 800x600 (w)",
         "Reinit(800, 600, 1)"},
        {"full screen too small for it", 600, 400, false,
         "Applying ReInit: 1024x768 (w) -> 600x400 (w)", "Reinit(600, 400, 1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::RecordingRenderer rend;
        CoreBoot run;
        run.platform.rend_imp_factory = [&rend] { return &rend; };
        ASSERT_TRUE(run.WriteConfig(config));
        ASSERT_TRUE(run.Boot());
        run.Frame(10);
        // The request comes in while the program updates; the display changes once the frame
        // has been presented.
        run.program.update_hook = [&](float) {
            kv_state.requested_params.width = c.width;
            kv_state.requested_params.height = c.height;
            kv_state.requested_params.windowed = c.windowed;
            kv_state.reinit_requested = true;
        };
        rend.Clear();
        RecordingLog log;
        run.Frame(10);
        EXPECT_EQ(1, log.Count(RecordingLog::LOG, c.line));
        EXPECT_FALSE(kv_state.reinit_requested);
        // Positions are stored plus one, so that 0 can mean not found. The first call of each kind
        // counts.
        size_t end_frame = 0, reinit = 0;
        for (size_t i = 0; i < rend.calls.size(); ++i) {
            if (rend.calls[i] == "EndFrame()" && !end_frame)
                end_frame = i + 1;
            if (rend.calls[i].rfind("Reinit(", 0) == 0 && !reinit)
                reinit = i + 1;
        }
        ASSERT_NE(0u, reinit);
        EXPECT_EQ(c.reinit, rend.calls[reinit - 1]);
        // The mode may change only after the frame has been presented, although the request came
        // in during its update.
        EXPECT_LT(end_frame, reinit);
        EXPECT_EQ(c.width, KVI_GetCurrentParams()->width);
        EXPECT_TRUE(KVI_GetCurrentParams()->windowed);
        EXPECT_TRUE(kv_state.renderer_ready);
        // The hook asks for a new mode at every update, so it is removed as soon as the case is
        // done.
        run.program.update_hook = nullptr;
        run.Shutdown();
    }
}

TEST_F(FrameTest, ReinitRequestThatTurnsSoundOnRestartsIt) {
    RecordingSound sound;
    boot.platform.sound_imp_factory = [&sound] { return &sound; };
    config.application += " features=\"NO_SOUND\"";
    BootWith(config);
    // The starting point: NO_SOUND puts the null implementation in place although the platform has
    // a real one.
    ASSERT_EQ(CreateSoundImpNull(), kv_state.sound_imp);
    boot.Frame(10);
    KvVideoParams with_sound = boot.program.record.parms;
    with_sound.no_sound = false;
    ASSERT_TRUE(kv->ReinitializeWithParameters(with_sound));
    boot.Frame(10);
    EXPECT_EQ(&sound, kv_state.sound_imp);
    EXPECT_FALSE(boot.program.record.parms.no_sound);
    EXPECT_EQ(1, sound.Count("Init"));
    // Only the sound setting differs, so the renderer is left alone.
    EXPECT_EQ(0, renderer.Count("Reinit"));
    boot.Shutdown(); // while the sound double still exists
}

TEST_F(FrameTest, ShutdownRunsInOrderAndOnlyOnce) {
    // Logging is switched on because the order is read from the log file.
    config.developer = "console=\"1\" logging=\"1\"";
    BootWith(config);
    boot.Frame(10);
    KVI_Shutdown();
    std::string log = boot.LogFileText();
    const char *const in_order[] = {
        "KORVA Shutdown.",
        "Waiting for threads to exit... (0 threads)",
        "Releasing Input Implementations.",
        "Releasing sounds.",
        "Releasing fonts.",
        "Releasing Sound Implementation.",
        "Korva RendImp Shutdown.",
        "Shutdown successful. Closing console and logging.",
        "KORVA log: 0 errors, ",
    };
    size_t at = 0;
    // Each search starts where the last line was found, so a line that comes too early counts as
    // missing. After a miss the position stays, and the remaining lines are still checked.
    for (const char *line : in_order) {
        size_t found = log.find(line, at);
        EXPECT_NE(std::string::npos, found) << line;
        if (found != std::string::npos)
            at = found;
    }
    EXPECT_EQ(std::string::npos, log.find("Time out:"));
    EXPECT_TRUE(kv_state.quit_requested);
    EXPECT_TRUE(boot.program.record.parms.quit_requested);
    EXPECT_EQ(1, boot.program.shutdown_calls);
    EXPECT_EQ(1, renderer.Count("Shutdown()"));
    EXPECT_EQ(1, boot.platform.destroy_window_calls);
    EXPECT_EQ(nullptr, KVI_GetProgram());
    EXPECT_EQ(nullptr, kv_state.rend_imp);

    // A second shutdown has to do nothing at all: no calls to the program or the platform, and not
    // one more byte in the log.
    KVI_Shutdown();
    EXPECT_EQ(1, boot.program.shutdown_calls);
    EXPECT_EQ(1, boot.platform.destroy_window_calls);
    EXPECT_EQ(log, boot.LogFileText());
}

TEST_F(FrameTest, StartUpRunsItsStepsInOrder) {
    config.developer = "console=\"1\" logging=\"1\"";
    // These settings bring out the lines on memory mode and on input implementations that the list
    // below expects.
    config.application += " features=\"UNLIMITED_MEMORY\"";
    config.variants =
        "<node id=\"LINUX\" resolutions=\"1024x768\" input_implementations=\"ii_pad\" />";
    BootWith(config);
    boot.Shutdown();
    // Read after the shutdown, so that the file is complete and its last expected line can be
    // there.
    std::string log = boot.LogFileText();
    const char *const in_order[] = {
        "Logging started on ",
        "Logging Verbose Level set to 0.",
        "Checking parameters with the program before video init.",
        "Closest supported aspect ratio is 1024x768",
        "Program orientation: ",
        "Virtually unlimited memory mode active.",
        "KV Core PreInitialized.",
        "Portable Image loader initializing..",
        "Endianness: 1234.",
        "Renderer Initializing: 1024x768 windowed..",
        "Renderer Initialization done.",
        "No extra input imps in static version: 'ii_pad.dll' not loaded.",
        "SoundImp initialized.",
        "KORVA Shutdown.",
    };
    size_t at = 0;
    for (const char *line : in_order) {
        size_t found = log.find(line, at);
        EXPECT_NE(std::string::npos, found) << line;
        if (found != std::string::npos)
            at = found;
    }
}

// With reference counting a bitmap the program still holds is reported and released once, its
// GetBitmap hold included; one that nobody holds is left alone. Without counting every bitmap
// goes quietly.
TEST_F(FrameTest, BitmapsStillHeldAtExitAreReleasedOnce) {
    struct Case {
        const char *name;
        bool counting;
        int reports;
    };
    const Case cases[] = {{"counting references", true, 1}, {"not counting", false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CoreBoot run;
        // Set before the boot, so the whole run uses one way of counting.
        run.program.record.parms.reference_counting = c.counting;
        ASSERT_TRUE(run.WriteConfig(config));
        TestBitmap image(4, 4);
        std::string sleeping_path = run.tree.ResPath("sleeping.tga");
        ASSERT_TRUE(ImageLoaderImpPortable::WriteTGA(image.get(), sleeping_path.c_str()));
        ASSERT_TRUE(run.Boot());
        run.Frame(10);

        KvBitmap *held = kv->CreateBitmap("held", 8, 8, false);
        ASSERT_NE(nullptr, held);
        // The creation counts one and the first get another, which makes the 2 in the message
        // expected at exit.
        ASSERT_EQ(held, kv->GetBitmap("held"));
        KvBitmap *sleeping = nullptr;
        // A bitmap can hibernate only with counting on. Without counting the release would free it
        // and there would be nothing to leave alone.
        if (c.counting) {
            EXPECT_EQ(2, held->ref_count);
            sleeping = kv->LoadBitmap("sleeping.tga", KV_CACHE_DEFAULT);
            ASSERT_NE(nullptr, sleeping);
            kv->ReleaseBitmap(sleeping);
            ASSERT_STREQ("sleeping.tga", sleeping->name); // hibernating, count 0
        }

        RecordingLog log;
        run.Shutdown();
        EXPECT_EQ(c.reports, log.Count(RecordingLog::LOG,
                                       "Bitmap 'held' Reference count 2 at exit, releasing..."));
        EXPECT_EQ(0, log.CountContaining(RecordingLog::LOG, "'sleeping.tga' Reference count"));
        // The hold from GetBitmap is cleared as part of the release, so nothing complains about
        // too many releases.
        EXPECT_TRUE(log.Texts(RecordingLog::POPUP).empty());
        EXPECT_EQ(nullptr, held->name);
        if (sleeping) {
            // It was at count 0 already and keeps its name, which shows that the shutdown passed
            // it by.
            EXPECT_STREQ("sleeping.tga", sleeping->name);
        }
    }
}

TEST_F(FrameTest, ProgramShutdownNeedsAnInitialisedProgram) {
    // No frame is run, so the program was never initialised and its Shutdown must not be called.
    BootWith(config);
    boot.Shutdown();
    EXPECT_EQ(0, boot.program.shutdown_calls);
}

TEST_F(FrameTest, ShutdownGivesUpOnThreadsThatDoNotEnd) {
    BootWith(config);
    boot.Frame(10); // the program is initialised, so its Shutdown runs
    // Static because the thread's function captures nothing and can only reach such a variable. It
    // is reset below in case the test runs more than once in a process.
    static std::atomic<bool> release{false};
    release = false;
    KvThreadHandle thread = kv->CreateThread(
        "Stuck",
        [](void *) {
            while (!release)
                KVI_GetClockSource()->SleepMicroseconds(0);
        },
        nullptr, 0);
    ASSERT_NE(nullptr, thread);
    // Waits until the thread is counted as running; a shutdown before that would have nothing to
    // wait for.
    while (KVI_GetRunningThreadCount() < 1) {
    }
    // The program's shutdown comes after the wait; it lets the thread go before the core
    // frees the thread registry.
    int running_at_program_shutdown = -1;
    boot.program.shutdown_hook = [&] {
        running_at_program_shutdown = KVI_GetRunningThreadCount();
        release = true;
        while (KVI_GetRunningThreadCount() > 0) {
        }
    };
    RecordingLog log;
    // Marks where the sleeps of the shutdown begin, so earlier ones are not counted.
    size_t sleeps = boot.clock.Sleeps().size();
    KVI_Shutdown();
    std::vector<int64_t> all = boot.clock.Sleeps();
    int waits = 0;
    for (size_t i = sleeps; i < all.size(); ++i)
        if (all[i] == 50000)
            ++waits;
    // 60 waits of 50000 microseconds are 3 seconds on the injected clock, after which the shutdown
    // goes on without the thread.
    EXPECT_EQ(60, waits);
    // The program's shutdown is called with the thread still running, so a program has to expect
    // that.
    EXPECT_EQ(1, running_at_program_shutdown);
    EXPECT_EQ(1, log.Count(RecordingLog::LOG, "Waiting for threads to exit... (1 threads)"));
    EXPECT_EQ(1, log.Count(RecordingLog::LOG, "Time out: 1 threads left running!"));
}

// A thread that outlives the wait still holds the mutexes it took and ends through the thread
// registry later; neither may have been freed under it.
TEST_F(FrameTest, AThreadLeftRunningAfterShutdownCanStillUseItsMutexesAndEnd) {
    BootWith(config);
    boot.Frame(10);
    struct Worker {
        KvMutex *mutex = nullptr;
        std::atomic<bool> holding{false};
        std::atomic<bool> release{false};
        std::atomic<bool> finished{false};
    };
    // Static for the same reason as in the test above, and because the thread goes on using it
    // after the shutdown.
    static Worker worker;
    worker.mutex = kv->GetMutex("Saver");
    worker.holding = false;
    worker.release = false;
    worker.finished = false;
    ASSERT_NE(nullptr, kv->CreateThread(
                           "Saver",
                           [](void *) {
                               kv->LockMutex(worker.mutex);
                               worker.holding = true;
                               while (!worker.release)
                                   KVI_GetClockSource()->SleepMicroseconds(0);
                               kv->UnlockMutex(worker.mutex);
                               // Taking the mutex a second time, after the shutdown, shows that it
                               // can still be locked and not just released.
                               kv->LockMutex(worker.mutex);
                               kv->UnlockMutex(worker.mutex);
                               worker.finished = true;
                           },
                           nullptr, 0));
    // The shutdown must begin while the mutex is held, so the test waits until the thread has it.
    while (!worker.holding) {
    }
    RecordingLog log;
    boot.Shutdown();
    EXPECT_EQ(1, log.Count(RecordingLog::LOG, "Time out: 1 threads left running!"));

    worker.release = true;
    // The thread signs off from the registry after the shutdown. The count reaches 0 only if the
    // registry still works by then.
    while (KVI_GetRunningThreadCount() > 0) {
    }
    EXPECT_TRUE(worker.finished);
}

TEST_F(FrameTest, DeviceRecordDescribesThisPlatform) {
    // The first stage of start-up is enough to fill the device record. No renderer has started,
    // and the gpu text is still empty.
    ASSERT_TRUE(boot.PreInitWith(config));
    const KvDeviceInfo *device = KVI_GetDeviceInfo();
    EXPECT_EQ(KV_PLATFORM_LINUX, device->platform_id);
    EXPECT_EQ(KV_SIZE_CLASS_LARGE, device->size_class);
    EXPECT_STREQ("UNKNOWN", device->unique_id);
    EXPECT_STREQ("", device->gpu);
}

} // namespace
