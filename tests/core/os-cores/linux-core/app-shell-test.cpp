// The whole application on a real display (Xvfb with Mesa in the tests), with the OpenGL
// renderer, a recording test program and a temporary resource tree: start-up, the frame
// thread, full-screen switching, the window's fit on the desktop, the quit paths (quit
// signals among them) and what they write to the log. Input arrives as events pushed into SDL's
// queue. Skips when no display can be opened, except for the run without one.
// test-labels: threads
#include "app-shell.h"
#include "window-test.h"

#include <gtest/gtest.h>

#include <SDL_opengl.h>
#include <SDL_syswm.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core-boot.h"
#include "core-state.h"
#include "engine-database.h"
#include "korva-sanitizers.h"
#include "library-pin.h"
#include "linux-platform.h"
#include "main-thread-queue.h"
#include "quit-signals.h"
#include "rend-imp-opengl.h"
#include "rend-imp.h"
#include "sdl-events.h"
#include "sound-imp.h"
#include "startup-trace.h"
#include "temp-tree.h"
#include "test-program.h"
#include "text-prompt.h"
#include "threads.h"

namespace {

// A renderer whose start always fails, so the core's initialisation does.
class FailingRenderer : public RendImpNull {
  public:
    bool Init(KvInterface *, KvState *, KvVideoParams *) override { return false; }
};

RendImp *CreateFailingRenderer() {
    static FailingRenderer renderer;
    return &renderer;
}

void ForgetConfigurationFiles() {
    KVI_FreeDataMan(nullptr, "res://prog.xml");
    KVI_FreeDataMan(nullptr, "res://developer.xml");
}

int Count(const std::string &text, const std::string &piece) {
    int count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

class AppShellTest : public ::testing::Test {
  protected:
    AppShellTest() : platform(CreateRendImpOpenGL, CreateSoundImpNull, NoUrls) {}

    void SetUp() override {
        if (!DisplayAvailable())
            GTEST_SKIP() << "no display to open a window on";
        Prepare();
    }

    void Prepare() {
        ForgetConfigurationFiles();
        config.developer = "console=\"1\" logging=\"1\"";
        config.variants = "<node id=\"LINUX\" resolutions=\"640x480\" />";
        // A landscape game, as ours is: sizes handed over by the window keep their orientation.
        config.application += " reference_resolution=\"640x480\"";
        WriteConfig();
        platform.Install();
        program.Install();
        program.update_hook = [this](float) {
            frame_thread = KVI_GetThreadId();
            int count = ++updates;
            if (quit_after_updates > 0 && count == quit_after_updates)
                kv->RequestShutdown();
        };
        program.shutdown_hook = [this] {
            shutdown_thread = KVI_GetThreadId();
            ++shutdowns;
        };
        program.draw_hook = [](float) { kv->ClearScreen(0.0f, 0.0f, 1.0f); };
    }

    void TearDown() override {
        EndShell(shell);
        ForgetConfigurationFiles();
    }

    // prog.xml: `config`, with `quit_deadlines` in its APPLICATION node.
    void WriteConfig() {
        CoreBoot::Config written = config;
        written.application += quit_deadlines;
        ASSERT_TRUE(tree.WriteRes("prog.xml", CoreBoot::ProgXml(written)));
    }

    void Start() {
        shell.reset(new AppShell());
        ASSERT_TRUE(shell->Start());
        kvtest::KeepLoadedLibrariesMapped();
        // Start-up ends when the window mode the core asked for has been carried out here and
        // applied by a frame; frames may run before that, the more so in a slow (sanitised)
        // build. A program that quits early may end the run first.
        ASSERT_TRUE(PumpUntil([this] {
            if (!shell->Running())
                return updates > 0;
            if (updates <= 2 || !(SDL_GetWindowFlags(shell->Window()) & SDL_WINDOW_SHOWN))
                return false;
            FrameGateLock gate;
            return !kv_state.reinit_requested;
        })) << "start-up did not end";
    }

    // Runs the event loop until done() holds; false when the shell stopped first or the hang
    // guard passed.
    bool PumpUntil(const std::function<bool()> &done, const char *file = __builtin_FILE(),
                   int line = __builtin_LINE()) {
        return PumpShellUntil(*shell, done, file, line);
    }

    bool RunToTheEnd(const char *file = __builtin_FILE(), int line = __builtin_LINE()) {
        return PumpUntil([this] { return !shell->Running(); }, file, line);
    }

    void Push(SDL_Event event) { ASSERT_EQ(1, SDL_PushEvent(&event)); }

    void PushKey(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
        ASSERT_TRUE(PushKeyPress(shell->Window(), key, mod));
    }

    std::string LogText() const { return tree.LogFileText(); }

    void PushWindowEvent(Uint8 which) {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_WINDOWEVENT;
        event.window.event = which;
        event.window.windowID = SDL_GetWindowID(shell->Window());
        Push(event);
    }

    // The window's close button.
    void PushClose() { PushWindowEvent(SDL_WINDOWEVENT_CLOSE); }

    void ExpectOneShutdownOnTheFrameThread() {
        EXPECT_FALSE(shell->Running());
        EXPECT_EQ(0, shell->ExitCode());
        EXPECT_TRUE(LinuxGetPlatformState()->shutdown_complete);
        EXPECT_EQ(1, shutdowns);
        EXPECT_EQ(frame_thread.load(), shutdown_thread.load());
        EXPECT_NE(KVI_GetThreadId(), shutdown_thread.load());
        std::string log = LogText();
        EXPECT_EQ(1, Count(log, "Signalled shutdown, shutting down..."));
        EXPECT_EQ(1, Count(log, "KORVA Shutdown."));
        EXPECT_EQ(1, Count(log, "Destroy Window."));
    }

    CoreBoot::Config config;
    // Only the tests of the quit's deadlines run under the game's own.
    std::string quit_deadlines = QuitDeadlinesBeyondAnyLoad();
    TempTree tree;
    TestProgram program;
    LinuxPlatform platform;
    std::unique_ptr<AppShell> shell;

    std::atomic<int> updates{0};
    std::atomic<int> quit_after_updates{0};
    std::atomic<int> shutdowns{0};
    std::atomic<KvThreadId> frame_thread{0};
    std::atomic<KvThreadId> shutdown_thread{0};
};

TEST_F(AppShellTest, StartUpShowsTheWindowAndReportsItInTheLog) {
    Start();
    SDL_Window *window = shell->Window();
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN);
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_EQ(640, width);
    EXPECT_EQ(480, height);
    EXPECT_STREQ("Test Game", SDL_GetWindowTitle(window));
    EXPECT_NE(KVI_GetThreadId(), frame_thread.load());

    SDL_DisplayMode desktop;
    ASSERT_EQ(0, SDL_GetDesktopDisplayMode(0, &desktop));
    std::string log = LogText();
    EXPECT_EQ(1, Count(log, "InitWithFrame"));
    EXPECT_EQ(1, Count(log, "Window already created. Resizing to 640x480."));
    EXPECT_EQ(1, Count(log, "Desktop resolution " + std::to_string(desktop.w) + " x " +
                                std::to_string(desktop.h)));
    EXPECT_EQ(1, Count(log, "Switching to windowed mode."));
}

TEST_F(AppShellTest, AWindowShowingTheGameAtItsOwnSizeIsDrawnIntoStraight) {
    Start();
    GLWindow &game_window = shell->GameWindow();
    game_window.LockContext();
    int width = 0, height = 0;
    game_window.GetBackbufferSize(&width, &height);
    EXPECT_EQ(640, width);
    EXPECT_EQ(480, height);
    EXPECT_EQ(0u, LinuxGetGameFramebuffer());
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(LinuxGetGameFramebuffer(), (uint32_t)bound);
    unsigned char rgba[4] = {};
    glReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    game_window.UnlockContext();
    EXPECT_EQ(0, rgba[0]);
    EXPECT_EQ(0, rgba[1]);
    EXPECT_EQ(255, rgba[2]);
}

TEST_F(AppShellTest, ARunToEndAfterItsFirstFrameExitsCleanlyWithACompleteLog) {
    AppShellOptions options;
    options.exit_after_first_frame = true;
    LinuxStartupReset(); // main's part
    shell.reset(new AppShell(options));
    ASSERT_TRUE(shell->Start());
    kvtest::KeepLoadedLibrariesMapped();
    ASSERT_TRUE(RunToTheEnd());
    EXPECT_EQ(0, shell->ExitCode());
    EXPECT_EQ(1, updates.load());
    EXPECT_EQ(1, shutdowns);
    std::string log = LogText();
    EXPECT_EQ(1, Count(log, "Initializing Program"));
    EXPECT_EQ(1, Count(log, "ms first frame presented"));
    EXPECT_EQ(1, Count(log, "ms window created"));
    EXPECT_EQ(1, Count(log, "Shutdown successful. Closing console and logging."));
    EXPECT_EQ(1, Count(log, "KORVA log: "));
}

TEST(AppShellOptionsTest, OnlyTheOptionsItKnowsAreTaken) {
    struct Case {
        std::vector<const char *> words;
        bool exit_after_first_frame;
    } cases[] = {
        {{"baron"}, false},
        {{"baron", "--exit-after-first-frame"}, true},
        {{"baron", "--windowed", "--exit-after-first-frame"}, true},
        {{"baron", "--exit-after-first-frame=1"}, false},
    };
    for (Case &c : cases) {
        AppShellOptions options =
            LinuxReadOptions((int)c.words.size(), const_cast<char **>(c.words.data()));
        EXPECT_EQ(c.exit_after_first_frame, options.exit_after_first_frame) << c.words.back();
    }
}

TEST_F(AppShellTest, TheCloseButtonShutsTheCoreDownOnceOnTheFrameThread) {
    Start();
    PushClose();
    ASSERT_TRUE(RunToTheEnd());
    ExpectOneShutdownOnTheFrameThread();
}

TEST_F(AppShellTest, CtrlQShutsTheCoreDownOnceOnTheFrameThread) {
    Start();
    PushKey(SDLK_q, KMOD_LCTRL);
    ASSERT_TRUE(RunToTheEnd());
    ExpectOneShutdownOnTheFrameThread();
}

// A frame that does not end (a script stuck in a loop, which watches the program record's quit
// byte) learns of the close button at once, not after the main thread's wait for it.
TEST_F(AppShellTest, TheCloseButtonDuringABusyFrameRaisesTheQuitByteThatFrameCanSee) {
    std::atomic<bool> hold{false}, held{false}, seen_in_frame{false};
    program.update_hook = [&](float) {
        frame_thread = KVI_GetThreadId();
        ++updates;
        if (!hold.exchange(false))
            return;
        held = true;
        seen_in_frame = WaitFor("the close request in the program record", [&] {
            return __atomic_load_n(&program.record.parms.quit_requested, __ATOMIC_ACQUIRE);
        });
    };
    Start();
    hold = true;
    ASSERT_TRUE(WaitFor("the frame held", [&] { return held.load(); }));
    PushClose();
    ASSERT_TRUE(RunToTheEnd());
    EXPECT_TRUE(seen_in_frame);
    ExpectOneShutdownOnTheFrameThread();
}

TEST_F(AppShellTest, AProgramQuitEndsTheRunAfterOneShutdownOnTheFrameThread) {
    quit_after_updates = 5;
    Start();
    ASSERT_TRUE(RunToTheEnd());
    ExpectOneShutdownOnTheFrameThread();
    EXPECT_EQ(5, updates);
}

TEST_F(AppShellTest, F11SwitchesToFullScreenAndBack) {
    Start();
    SDL_Window *window = shell->Window();
    // The frame thread owns the parameters; they are read between frames.
    auto fullscreen = [&] {
        FrameGateLock gate;
        return shell->IsInFullscreenMode() &&
               (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) &&
               !program.record.parms.windowed && !KVI_GetCurrentParams()->windowed;
    };
    auto windowed = [&] {
        FrameGateLock gate;
        return !shell->IsInFullscreenMode() &&
               !(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) &&
               program.record.parms.windowed && KVI_GetCurrentParams()->windowed;
    };
    PushKey(SDLK_F11);
    ASSERT_TRUE(PumpUntil(fullscreen));
    int frames = updates;
    ASSERT_TRUE(PumpUntil([&] { return updates > frames + 2; })) << "frames stopped";

    PushKey(SDLK_F11);
    ASSERT_TRUE(PumpUntil(windowed));
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_EQ(640, width);
    EXPECT_EQ(480, height);
    std::string log = LogText();
    EXPECT_EQ(1, Count(log, "Switching to full screen mode."));
    EXPECT_EQ(2, Count(log, "Switching to windowed mode."));
}

TEST_F(AppShellTest, MovingOrResizingTheWindowOnTheSameDisplayChangesNothing) {
    Start();
    int selections = Count(LogText(), "Selecting optimal resolution");
    for (Uint8 change : {SDL_WINDOWEVENT_MOVED, SDL_WINDOWEVENT_SIZE_CHANGED}) {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_WINDOWEVENT;
        event.window.event = change;
        event.window.windowID = SDL_GetWindowID(shell->Window());
        event.window.data1 = 800;
        event.window.data2 = 700;
        Push(event);
    }
    int frames = updates;
    ASSERT_TRUE(PumpUntil([&] { return updates > frames + 3; }));
    EXPECT_EQ(selections, Count(LogText(), "Selecting optimal resolution"));
    FrameGateLock gate;
    EXPECT_EQ(640, KVI_GetCurrentParams()->width);
    EXPECT_EQ(480, KVI_GetCurrentParams()->height);
    EXPECT_FALSE(kv_state.reinit_requested);
}

TEST_F(AppShellTest, MovingTheWindowToAnotherDisplayAppliesTheResolutionChosenThere) {
    Start();
    auto current_size_is = [](int width, int height) {
        FrameGateLock gate;
        return KVI_GetCurrentParams()->width == width && KVI_GetCurrentParams()->height == height;
    };
    // The game runs at a size the resolution list does not hold (as one chosen on another
    // display would be).
    {
        FrameGateLock gate;
        kv->CallExtension("Hacks", "AllowAllResolutions");
        KvVideoParams params = program.record.parms;
        params.width = 800;
        params.height = 600;
        ASSERT_TRUE(kv->ReinitializeWithParameters(params));
    }
    // The switch ends on the main thread, which asks once more for the windowed mode at the
    // new size; a display change pushed before that would be overtaken by it.
    ASSERT_TRUE(PumpUntil([&] {
        if (!current_size_is(800, 600) || Count(LogText(), "Switching to windowed mode.") < 2)
            return false;
        FrameGateLock gate;
        return !kv_state.reinit_requested;
    }));
    {
        // The screen record holds the size the last frame applied; with the old size the move
        // below would look like no change at all.
        FrameGateLock gate;
        EXPECT_EQ(800, KVI_GetScreenInfo()->width);
        EXPECT_EQ(600, KVI_GetScreenInfo()->height);
    }

    // The window arrives from a display other than the one it is on now.
    LinuxGetPlatformState()->last_display = 5;
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_DISPLAY_CHANGED;
    event.window.windowID = SDL_GetWindowID(shell->Window());
    Push(event);
    ASSERT_TRUE(PumpUntil([&] { return current_size_is(640, 480); }))
        << "the size chosen for the display was not applied";
    EXPECT_EQ(1, Count(LogText(), "Applying ReInit: 800x600 (w) -> 640x480 (w)"));
}

TEST_F(AppShellTest, WithoutAProgramRecordTheRunEndsAtOnceWithAnError) {
    TestProgram::InstallNone();
    shell.reset(new AppShell());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(shell->Start());
    std::string stderr_text = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, stderr_text.find("AppShell::Start"));
    EXPECT_EQ(1, shell->ExitCode());
    EXPECT_EQ(nullptr, shell->Window());
    shell->Finish();
    EXPECT_TRUE(LinuxGetPlatformState()->shutdown_complete);
}

// The core explains an unreadable prog.xml itself; the shell adds what that means for the
// window, and points at no log, since none could be opened.
TEST_F(AppShellTest, AnUnreadableProgXmlEndsTheRunWithoutPointingAtALog) {
    ForgetConfigurationFiles();
    ASSERT_TRUE(tree.WriteRes("prog.xml", "<root><array id=\"PARAMETERS\">\n<node id="));
    shell.reset(new AppShell());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(shell->Start());
    std::string stderr_text = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, stderr_text.find("Cannot read res://prog.xml"));
    EXPECT_NE(std::string::npos, stderr_text.find("no size to open its window at"));
    EXPECT_EQ(std::string::npos, stderr_text.find("the log")) << stderr_text;
    EXPECT_EQ(1, shell->ExitCode());
    EXPECT_EQ(nullptr, shell->Window());
    shell->Finish();
}

TEST_F(AppShellTest, AFailedInitialisationStaysBlackAndTheCloseButtonStillEndsTheRun) {
    LinuxPlatform failing(CreateFailingRenderer, CreateSoundImpNull, NoUrls);
    failing.Install();
    shell.reset(new AppShell());
    testing::internal::CaptureStderr();
    ASSERT_TRUE(shell->Start());
    std::string stderr_text = testing::internal::GetCapturedStderr();
    kvtest::KeepLoadedLibrariesMapped();
    EXPECT_NE(std::string::npos,
              stderr_text.find("Core initialization failed. See generated log for details."));
    EXPECT_EQ(1, shell->ExitCode());
    // The window shows although no mode was ever requested, so that it can be closed.
    EXPECT_TRUE(SDL_GetWindowFlags(shell->Window()) & SDL_WINDOW_SHOWN);
    int ticks = shell->Frames().TickCount();
    ASSERT_TRUE(PumpUntil([&] { return shell->Frames().TickCount() > ticks + 3; }));
    EXPECT_EQ(0, updates);

    GLWindow &game_window = shell->GameWindow();
    game_window.LockContext();
    unsigned char rgba[4] = {9, 9, 9, 9};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    game_window.UnlockContext();
    EXPECT_EQ(0, rgba[0] + rgba[1] + rgba[2]);

    SDL_Event close;
    SDL_zero(close);
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(close);
    ASSERT_TRUE(RunToTheEnd());
    EXPECT_EQ(1, shell->ExitCode());
    EXPECT_TRUE(LinuxGetPlatformState()->shutdown_complete);
    EXPECT_EQ(1, Count(LogText(), "Signalled shutdown, shutting down..."));
    shell->Finish();
}

TEST_F(AppShellTest, TwoQuickF11PressesLeaveTheModeAsItWas) {
    Start();
    {
        // Both presses come before the next frame.
        FrameGateLock gate;
        SDL_Event press;
        SDL_zero(press);
        press.type = SDL_KEYDOWN;
        press.key.state = SDL_PRESSED;
        press.key.keysym.sym = SDLK_F11;
        shell->HandleEvent(press);
        shell->HandleEvent(press);
    }
    int frames = updates;
    ASSERT_TRUE(PumpUntil([&] { return updates > frames + 5; }));
    FrameGateLock gate;
    EXPECT_FALSE(shell->IsInFullscreenMode());
    EXPECT_TRUE(program.record.parms.windowed);
    EXPECT_EQ(0, Count(LogText(), "Switching to full screen mode."));
}

TEST_F(AppShellTest, AGameLargerThanTheDesktopGetsAWindowThatFitsAndClicksMapThroughIt) {
    ForgetConfigurationFiles();
    config.variants = "<node id=\"LINUX\" resolutions=\"1600x1200\" />";
    config.application = CoreBoot::Config().application + " reference_resolution=\"1600x1200\"";
    WriteConfig();
    std::atomic<int> click_x{-1}, click_y{-1};
    program.event_hook = [&](const KvEvent &event) {
        if (event.type == KV_EVENT_BUTTON_DOWN) {
            click_x = event.pointer.x;
            click_y = event.pointer.y;
        }
    };
    Start();
    {
        FrameGateLock gate;
        ASSERT_EQ(1600, KVI_GetCurrentParams()->width);
        ASSERT_EQ(1200, KVI_GetCurrentParams()->height);
    }
    SDL_Window *window = shell->Window();
    SDL_Rect usable;
    ASSERT_EQ(0, SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window), &usable));
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    // As large as the desktop allows, with the game's shape.
    EXPECT_LE(width, usable.w);
    EXPECT_LE(height, usable.h);
    EXPECT_TRUE(width == usable.w || height == usable.h) << width << "x" << height;
    EXPECT_LE(std::abs(width * 1200 - height * 1600), 1600);
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    EXPECT_GE(x, usable.x);
    EXPECT_GE(y, usable.y);

    SDL_Event click;
    SDL_zero(click);
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.windowID = SDL_GetWindowID(window);
    click.button.button = SDL_BUTTON_LEFT;
    click.button.state = SDL_PRESSED;
    click.button.x = width / 2;
    click.button.y = height / 2;
    Push(click);
    ASSERT_TRUE(PumpUntil([&] { return click_x >= 0; }));
    EXPECT_NEAR(800, click_x.load(), 2);
    EXPECT_NEAR(600, click_y.load(), 2);
}

TEST_F(AppShellTest, FramesSendNothingOverTheConnectionTheMainThreadWaitsOn) {
    Start();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(shell->Window(), &info) || info.subsystem != SDL_SYSWM_X11)
        GTEST_SKIP() << "not an X11 display";
    // The main thread stays out of SDL meanwhile; any request on SDL's connection is a frame's,
    // and each would wake the main thread's wait for input with its reply.
    unsigned long before = XNextRequest(info.info.x11.display);
    int frames = updates;
    ASSERT_TRUE(WaitFor("five more frames", [&] { return updates > frames + 5; }));
    EXPECT_EQ(before, XNextRequest(info.info.x11.display));
}

TEST_F(AppShellTest, QueuedMainThreadWorkEndsTheWaitForEvents) {
    Start();
    std::atomic<bool> ran{false};
    std::thread other([&] { LinuxRunOnMainThread([&] { ran = true; }); });
    // Without a wake-up this would wait a whole minute for an event that never comes.
    while (!ran)
        shell->Pump(60000);
    other.join();
    EXPECT_TRUE(shell->Running());
}

// A frame asks for a value and waits in the prompt over the game, keeping the frame gate; the main
// loop hands it the typing, also while the main thread itself waits for that gate, and keeps the
// window's own work (which needs the gate) for after the answer.
class AppShellPromptTest : public AppShellTest {
  protected:
    void SetUp() override {
        AppShellTest::SetUp();
        if (IsSkipped())
            return;
        program.update_hook = [this](float) {
            frame_thread = KVI_GetThreadId();
            ++updates;
            if (!ask.exchange(false))
                return;
            about_to_ask = true;
            if (ask_delay_ms > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(ask_delay_ms));
            const char *given = kv->CallExtension("EditValue: Name", "x");
            answer = given ? given : "(none)";
            answered = true;
        };
        program.event_hook = [this](const KvEvent &event) {
            if (event.type == KV_EVENT_ACTIVATION)
                ++activations;
        };
    }

    void Ask() {
        ask = true;
        ASSERT_TRUE(PumpUntil([] { return LinuxPromptOpen(); })) << "no prompt";
    }

    void PushText(const char *text) {
        SDL_Event event = SdlText(text);
        event.text.windowID = SDL_GetWindowID(shell->Window());
        Push(event);
    }

    // Ten rounds of the main loop while the prompt waits, with no typing; whether it still waits
    // after them. A main loop that waited for the gate there would wait for ever: a guard answers
    // the prompt after a while, so that such a fault fails the test instead of hanging it.
    bool PromptStillWaitsAfterTenRounds() {
        std::atomic<bool> pumped{false};
        SDL_Event enter = SdlKey(SDL_KEYDOWN, SDLK_RETURN);
        enter.key.windowID = SDL_GetWindowID(shell->Window());
        std::thread guard([&pumped, enter]() mutable {
            if (!WaitFor("ten rounds of the main loop under the prompt",
                         [&pumped] { return pumped.load(); }))
                SDL_PushEvent(&enter);
        });
        for (int i = 0; i < 10; i++)
            shell->Pump(5);
        const bool still_open = LinuxPromptOpen();
        pumped = true;
        guard.join();
        return still_open;
    }

    // The window moved and losing focus, then ten rounds of the main loop: the prompt still
    // waits; typed into, it answers, and the focus loss reaches the program after it.
    void ExpectWindowWorkAfterTheAnswer(const char *typed) {
        const int activations_before = activations.load();
        PushWindowEvent(SDL_WINDOWEVENT_MOVED);
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        ASSERT_TRUE(PromptStillWaitsAfterTenRounds())
            << "the main loop waited for the prompt's answer";
        PushKey(SDLK_BACKSPACE);
        PushText(typed);
        PushKey(SDLK_RETURN);
        ASSERT_TRUE(PumpUntil([this] { return answered.load(); }));
        EXPECT_EQ(typed, answer);
        ASSERT_TRUE(PumpUntil([&] { return activations.load() > activations_before; }))
            << "the focus loss, after the answer";
        EXPECT_TRUE(shell->Running());
    }

    std::atomic<bool> ask{false};
    std::atomic<bool> about_to_ask{false}; // the frame took the request, the gate held
    std::atomic<int> ask_delay_ms{0};      // how long it keeps the gate before it asks
    std::atomic<bool> answered{false};
    std::string answer; // written by the frame before `answered`
    std::atomic<int> activations{0};
};

TEST_F(AppShellPromptTest, TheMainLoopTypesIntoThePromptAlsoWhileItWaitsForTheFramesGate) {
    Start();
    Ask();
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushKey(SDLK_BACKSPACE);
    PushText("Ann");
    PushKey(SDLK_RETURN);
    {
        // The main thread waits for the gate the prompt's frame keeps, typing into it meanwhile.
        FrameGateLock gate;
        EXPECT_TRUE(gate.Held());
    }
    ASSERT_TRUE(PumpUntil([this] { return answered.load(); }));
    EXPECT_EQ("Ann", answer);
    ASSERT_TRUE(PumpUntil([this] { return activations.load() > 0; })) << "the focus loss";
    // The keys went to the prompt, not to the game.
    EXPECT_EQ(0, kv->GetKeyState(13));
    EXPECT_TRUE(shell->Running());
}

// A window moved or losing focus while the prompt waits: the main loop does not wait for the
// frame's gate then, which only the answer frees; it goes on, so that the typing still comes, and
// the window's work is done after the answer.
TEST_F(AppShellPromptTest, TheWindowsWorkWaitsForThePromptsAnswerWhileTheMainLoopGoesOn) {
    Start();
    Ask();
    ExpectWindowWorkAfterTheAnswer("Ann");
}

// The same work already waiting for the gate when the frame that keeps it opens the prompt: it
// gives way then, and is done after the answer.
TEST_F(AppShellPromptTest, WindowWorkWaitingForTheGateGivesWayToAPromptOpenedMeanwhile) {
    Start();
    ask_delay_ms = 300;
    ask = true;
    ASSERT_TRUE(PumpUntil([this] { return about_to_ask.load(); }));
    ExpectWindowWorkAfterTheAnswer("Bo");
}

TEST_F(AppShellPromptTest, ClosingTheWindowCancelsAWaitingPromptAndEndsTheRun) {
    Start();
    Ask();
    PushClose();
    ASSERT_TRUE(RunToTheEnd());
    EXPECT_TRUE(answered);
    EXPECT_EQ("(none)", answer);
    ExpectOneShutdownOnTheFrameThread();
}

// The quit signals, sent to this process while the shell runs. The test process keeps its own
// handling once the shell has finished.
class AppShellSignalTest : public AppShellTest {
  protected:
    void TearDown() override {
        AppShellTest::TearDown();
        LinuxClearQuitSignal();
    }

    void ExpectOrderlyEndBy(int signal_number) {
        EXPECT_FALSE(shell->Running());
        EXPECT_EQ(128 + signal_number, shell->ExitCode());
        EXPECT_TRUE(LinuxGetPlatformState()->shutdown_complete);
        EXPECT_EQ(1, Count(LogText(), "KORVA Shutdown."));
    }
};

TEST_F(AppShellSignalTest, SigtermEndsTheRunThroughTheShutdownOnTheFrameThread) {
    Start();
    ASSERT_EQ(0, kill(getpid(), SIGTERM));
    ASSERT_TRUE(RunToTheEnd());
    ExpectOrderlyEndBy(SIGTERM);
    EXPECT_EQ(1, shutdowns);
    EXPECT_EQ(frame_thread.load(), shutdown_thread.load());
    EXPECT_EQ(1, Count(LogText(), "Signalled shutdown, shutting down..."));
}

TEST_F(AppShellSignalTest, SigintDuringABusyFrameRaisesTheQuitFlagThatFrameCanSee) {
    std::atomic<bool> seen_in_frame{false};
    program.update_hook = [&](float) {
        frame_thread = KVI_GetThreadId();
        if (++updates != 3)
            return;
        // A long load: it checks the quit flag between its files; a script watches the program
        // record's quit byte.
        kill(getpid(), SIGINT);
        seen_in_frame = WaitFor("the signal's quit request in the frame", [&] {
            return kv_state.quit_requested.load() &&
                   __atomic_load_n(&program.record.parms.quit_requested, __ATOMIC_ACQUIRE);
        });
    };
    Start();
    ASSERT_TRUE(RunToTheEnd());
    EXPECT_TRUE(seen_in_frame);
    ExpectOrderlyEndBy(SIGINT);
    // The busy frame was the last one.
    EXPECT_EQ(3, updates);
    EXPECT_EQ(1, shutdowns);
}

TEST_F(AppShellSignalTest, ASignalDuringThePreInitialisationShutsDownWithoutOpeningTheWindow) {
    std::atomic<bool> seen{false};
    program.event_hook = [&](const KvEvent &event) {
        if (event.type != KV_EVENT_PRE_VIDEO_INIT)
            return;
        kill(getpid(), SIGTERM);
        seen = WaitFor("the signal seen", [] { return LinuxQuitSignal() != 0; });
    };
    shell.reset(new AppShell());
    EXPECT_FALSE(shell->Start());
    kvtest::KeepLoadedLibrariesMapped();
    EXPECT_TRUE(seen);
    EXPECT_EQ(nullptr, shell->Window());
    ExpectOrderlyEndBy(SIGTERM);
    EXPECT_EQ(0, updates);
    shell->Finish();
}

// A frame that never ends inside the program's code (no script, no load: nothing that watches
// the quit flags), and the quit's deadline that ends the process all the same. The process that
// is ended runs the test again by itself (a death test); its resource tree, log included, is made
// in a folder the test names, where the test reads the log afterwards.
class AppShellQuitDeadlineTest : public AppShellSignalTest {
  protected:
    // The ended process finds the folder in its environment, and makes its tree there.
    static constexpr const char *kFolderVariable = "KV_QUIT_DEADLINE_TEST_FOLDER";

    // The game's own deadlines, unless a test gives others.
    AppShellQuitDeadlineTest() { quit_deadlines.clear(); }

    void SetUp() override {
#if defined(KV_TSAN_BUILD)
        GTEST_SKIP() << "the ended process is a copy, which ThreadSanitizer cannot follow";
#endif
        AppShellSignalTest::SetUp();
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        program.update_hook = [this](float) {
            frame_thread = KVI_GetThreadId();
            ++updates;
            if (!stick)
                return;
            stuck = true;
            for (;;)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        };
        if (const char *inherited = getenv(kFolderVariable)) {
            folder = inherited;
            return;
        }
        char pattern[] = "/tmp/quit-deadline-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            FAIL() << "no folder for the ended process";
        folder = pattern;
        setenv(kFolderVariable, folder.c_str(), 1);
        const char *tmpdir = getenv("TMPDIR");
        saved_tmpdir = tmpdir ? tmpdir : "";
        had_tmpdir = tmpdir != nullptr;
        setenv("TMPDIR", folder.c_str(), 1);
        owns_folder = true;
    }

    void TearDown() override {
        AppShellSignalTest::TearDown();
        if (!owns_folder)
            return;
        unsetenv(kFolderVariable);
        if (had_tmpdir)
            setenv("TMPDIR", saved_tmpdir.c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // In the ended process: starts the shell, sticks a frame, asks to quit as `quit` does, and
    // pumps the events as the game does. A run that outlives the hang guard ends by SIGALRM,
    // which the death test then reports as the wrong ending.
    void RunStuck(const std::function<void()> &quit) {
        alarm((unsigned)std::chrono::duration_cast<std::chrono::seconds>(HangGuard()).count());
        Start();
        stick = true;
        if (!WaitFor("the frame stuck", [this] { return stuck.load(); }))
            _exit(90);
        quit();
        PumpUntil([this] { return !shell->Running(); });
        _exit(91);
    }

    // The log the ended process wrote in the folder.
    std::string EndedRunsLog() const {
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            std::string name = it->path().filename().string();
            if (name.rfind("korva-", 0) == 0 && it->path().extension() == ".log")
                return TempTree::Read(it->path().string());
        }
        return "";
    }

    std::atomic<bool> stick{false};
    std::atomic<bool> stuck{false};
    std::string folder;
    std::string saved_tmpdir;
    bool had_tmpdir = false;
    bool owns_folder = false;
};

TEST_F(AppShellQuitDeadlineTest, SigtermEndsTheProcessWhenAFrameIsStuckInCode) {
    EXPECT_EXIT(RunStuck([] { kill(getpid(), SIGTERM); }),
                ::testing::ExitedWithCode(LINUX_QUIT_DEADLINE_STATUS),
                "LinuxQuitDeadline: the game did not start shutting down within 3000 ms of the "
                "quit request \\(SIGTERM\\); it ends now with status 1");
    EXPECT_EQ(1, Count(EndedRunsLog(), "LinuxQuitDeadline: the game did not start shutting down"));
}

// The main thread waits on the stuck frame (here to pass on the window's loss of focus) instead
// of reading its events: the close button behind that still ends the process.
TEST_F(AppShellQuitDeadlineTest, TheCloseButtonEndsTheProcessWhileTheMainThreadWaitsOnAStuckFrame) {
    EXPECT_EXIT(RunStuck([this] {
                    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
                    PushClose();
                }),
                ::testing::ExitedWithCode(LINUX_QUIT_DEADLINE_STATUS),
                "the quit request \\(the window was closed\\)");
    EXPECT_EQ(1, Count(EndedRunsLog(), "(the window was closed); it ends now"));
}

// The deadline prog.xml gives is the one kept.
TEST_F(AppShellQuitDeadlineTest, TheAnswerDeadlineIsTheOneTheSettingsGive) {
    quit_deadlines = QuitDeadlineAttributes(1500, LINUX_QUIT_END_MS);
    ForgetConfigurationFiles();
    WriteConfig();
    EXPECT_EXIT(RunStuck([] { kill(getpid(), SIGTERM); }),
                ::testing::ExitedWithCode(LINUX_QUIT_DEADLINE_STATUS),
                "the game did not start shutting down within 1500 ms of the quit request "
                "\\(SIGTERM\\)");
}

// A shutdown that has started within the first deadline may take its time, up to the second
// (here one that no busy machine meets).
TEST_F(AppShellSignalTest, ASlowShutdownThatHasStartedIsNotCutShort) {
    quit_deadlines = QuitDeadlineAttributes(LINUX_QUIT_ANSWER_MS, HangGuard().count() / 2);
    ForgetConfigurationFiles();
    WriteConfig();
    program.shutdown_hook = [this] {
        shutdown_thread = KVI_GetThreadId();
        ++shutdowns;
        std::this_thread::sleep_for(std::chrono::milliseconds(LINUX_QUIT_ANSWER_MS + 1000));
    };
    Start();
    ASSERT_EQ(0, kill(getpid(), SIGTERM));
    ASSERT_TRUE(RunToTheEnd());
    ExpectOrderlyEndBy(SIGTERM);
    EXPECT_EQ(1, shutdowns);
}

// No display: DISPLAY and WAYLAND_DISPLAY unset, no driver asked for.
class AppShellWithoutDisplayTest : public AppShellTest {
  protected:
    void SetUp() override {
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
            if (const char *value = getenv(name))
                saved.push_back({name, value});
            unsetenv(name);
        }
        // Where a real driver still comes up (a console with KMS) there is a display.
        if (SDL_VideoInit(nullptr) == 0) {
            std::string driver = SDL_GetCurrentVideoDriver();
            SDL_VideoQuit();
            if (driver != "offscreen" && driver != "dummy")
                GTEST_SKIP() << "SDL finds the " << driver << " driver without a display";
        }
        Prepare();
    }
    void TearDown() override {
        AppShellTest::TearDown();
        for (const auto &entry : saved)
            setenv(entry.first.c_str(), entry.second.c_str(), 1);
    }
    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(AppShellWithoutDisplayTest, TheGameSaysThereIsNoDisplayAndEndsWithAnError) {
    shell.reset(new AppShell());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(shell->Start());
    std::string stderr_text = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, stderr_text.find("no display")) << stderr_text;
    EXPECT_EQ(1, shell->ExitCode());
    EXPECT_EQ(nullptr, shell->Window());
    EXPECT_EQ(0, program.source_calls);
    shell->Finish();
}

TEST(AppShellDriverTest, OnlyDriversThatShowSomethingCountAsADisplayUnlessAskedFor) {
    struct Case {
        const char *driver;
        const char *requested;
        bool display;
    };
    const Case cases[] = {
        {"x11", nullptr, true},
        {"wayland", nullptr, true},
        {"KMSDRM", nullptr, true},
        {"offscreen", nullptr, false},
        {"offscreen", "", false},
        {"offscreen", "x11", false},
        {"offscreen", "offscreen", true},
        {"offscreen", "x11,offscreen", true},
        {"offscreen", "offscreens", false},
        {"dummy", "DUMMY", true},
        {"dummy", nullptr, false},
        {nullptr, nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.driver ? c.driver : "(none)") + " asked " +
                     (c.requested ? c.requested : "(nothing)"));
        EXPECT_EQ(c.display, LinuxIsDisplayDriver(c.driver, c.requested));
    }
}

} // namespace
