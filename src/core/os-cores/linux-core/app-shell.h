// The application: SDL, the core's pre-initialisation and initialisation, the game window and
// its modes (F11 toggles full screen, Ctrl+Q, the close button, SIGINT, SIGTERM and SIGHUP quit,
// and so does the loss of the display), the event loop that feeds input to the core and runs the
// main-thread work queue, and the orderly end of the run: the core shuts down on the frame thread
// while the main thread waits for it (10 s at most). The windowed window fits the desktop's usable area and may be resized; the
// game keeps its own size and is shown in it, and in full screen, with its aspect kept.
// Main thread only, except Terminate.
#pragma once

#include <SDL.h>

#include <atomic>
#include <deque>
#include <string>

#include "frame-driver.h"
#include "gl-window.h"
#include "input-translation.h"
#include "platform-state.h"
#include "window-fit.h"

// The longest wait for events: input, queued main-thread work, a quit request or a quit signal
// each end the wait at once, so this only bounds how long a missed wake-up could go unnoticed.
const int LINUX_IDLE_WAIT_MS = 1000;

// Whether an SDL video driver shows anything: the offscreen and dummy drivers only when they are
// what was asked for (requested: SDL's video driver hint, a comma-separated list, or null).
bool LinuxIsDisplayDriver(const char *driver, const char *requested);

// Main thread, before any other SDL call: SDL video as the game window needs it, with the GL
// connection, driver and context made ahead on their thread meanwhile (LinuxPrepareGL, which
// warms the renderer's draws up when asked). False, with the reason in `error`, when SDL video
// cannot start or shows nothing; SDL is then left started for the caller's SDL_Quit when it did
// start (*started).
bool LinuxStartVideo(bool warm_up_draws, bool *started, std::string *error);

struct AppShellOptions {
    // Developer option "--exit-after-first-frame": the run presents one frame, shuts down in
    // order and ends (exit code 0), and prints the start-up trace, so that the start can be
    // timed without a player.
    bool exit_after_first_frame = false;
};

// The options on the executable's command line; words it does not know are left alone.
AppShellOptions LinuxReadOptions(int argc, char **argv);

class AppShell : public LinuxWindowController {
  public:
    AppShell();
    explicit AppShell(const AppShellOptions &options);
    ~AppShell() override;
    AppShell(const AppShell &) = delete;
    AppShell &operator=(const AppShell &) = delete;

    // SDL, the core's pre-initialisation, the hidden window, the frame thread and the core's
    // initialisation. False when the run cannot go on (ExitCode says how it ended): no display
    // ("no display" on stderr), no program, no window, or a quit signal before the frames start
    // (the core is then shut down here). A failed core initialisation is not such a case: the
    // window then stays black until closed.
    bool Start();
    // One round of the event loop: waits up to timeout_ms for events, handles them and the
    // queued main-thread work, and carries out a quit. False once the run is over.
    bool Pump(int timeout_ms);
    // Asks the core to shut down and waits for the frame thread to finish it. False when the
    // wait ran out.
    bool Quit();
    // Stops the frame thread, destroys the window and leaves SDL.
    void Finish();

    // 0 after a clean run; 1 when start-up or the core's initialisation failed, the shutdown
    // did not finish or the display was lost (the process then ends in EndWithoutDisplay); 128 + the signal's number after a run ended by SIGINT, SIGTERM or SIGHUP (as
    // a shell reports a process the signal ended).
    int ExitCode() const;
    bool Running() const { return running_; }
    SDL_Window *Window() const { return window_.Window(); }
    GLWindow &GameWindow() { return window_; }
    const FrameThread &Frames() const { return frames_; }

    // Acts on one SDL event. While a prompt is open over the game, the typing is the prompt's and
    // the other events wait for its answer: the window's work (a move, the focus, a mode, a
    // dropped file) needs the frame gate, which the frame waiting in the prompt keeps, and the
    // main loop must go on handing the prompt its typing meanwhile.
    void HandleEvent(const SDL_Event &event);
    // F11: carried out by the next frame once the core has its table and a program.
    void ToggleFullscreen();

    // LinuxWindowController
    void ResizeBackbuffer() override;
    void GoFullscreenMode(bool record_mode) override;
    void GoWindowedMode(bool record_mode) override;
    void SetWindowTitle(const char *title_utf8) override;
    void Terminate() override;
    bool IsInFullscreenMode() const override { return in_fullscreen_; }

  private:
    // Start up to the frames; false as Start says.
    bool Begin();
    // The display is gone (display-loss.h): the core's orderly shutdown where the start has come
    // far enough for it and nothing keeps it from running (on this thread once the core is
    // pre-initialised, as the quit's on the frame thread once the frames run), then the process
    // ends with LINUX_DISPLAY_LOST_STATUS, without the teardown of the window, the GL driver and
    // SDL, whose connection is broken. Main thread, from the X error handler or a look at the
    // display between the start's steps.
    [[noreturn]] void EndWithoutDisplay();
    // Ends the run so when the display is found lost.
    void EndIfDisplayLost();
    // The core's shutdown on this thread, no frame running.
    void ShutDownHere();
    static void EndRunWithoutDisplay(void *shell);
    InputContext CurrentInputContext() const;
    // The window moved, changed size or display.
    void Reshape();
    // True when the window is now on another display (re-measured then).
    bool ScreenChanged();
    // Records the mode in the program's parameters and tells the core (inside the frame gate).
    void RequestMode(bool windowed);
    // The window leaves full screen, takes its windowed size and place and shows.
    void ShowWindowed();
    // The size and place the window had before full screen, when it still fits its display's
    // usable area; false (and nothing done) otherwise.
    bool RestorePlayerWindow();
    // Sizes the windowed window to fit its display's usable area, and centres it there when
    // asked (else keeps it where it is, moved only as far as its frame must to lie inside the
    // area); returns the window manager's borders it allowed for.
    WindowBorders FitWindow(bool centre);
    // While this thread waits for the frame gate and a prompt is open: the typing goes to the
    // prompt, the other events wait for the next round (a quit also ends the prompt).
    static void ServePromptWhileWaiting();
    // An event while a prompt is open: the prompt's typing goes to it, a quit also ends the
    // prompt, and everything but the typing waits for the next round after the answer.
    void KeepWhilePromptOpen(const SDL_Event &event);
    // The events kept meanwhile, once no prompt is open.
    void HandleWaitingEvents();
    // The window work that gave way to a prompt (a reshape, a mode, the focus), once no prompt is
    // open.
    void DoKeptWindowWork();
    // The window manager frames a window some time after it shows, and may frame it anew later:
    // whenever its borders differ from those the last fit allowed for, the windowed window is
    // fitted again (centred the first time when its showing centred it). Called after every
    // round of events.
    void RefitWhenFramed();

    // How far the run has come, for the end after a lost display: the main thread sets it, the
    // main thread reads it (also inside the X error handler).
    enum class StartPhase : uint8_t {
        CONNECTING,       // SDL and the GL connection start; the core has not begun
        PRE_INITIALISING, // inside the core's pre-initialisation
        PRE_INITIALISED,  // the window is made; the core waits between calls
        INITIALISING,     // inside the core's initialisation
        RUNNING,          // the frames run; the frame thread shuts the core down
        ENDED,            // the core has shut down; the window and SDL are taken down
    };
    std::atomic<StartPhase> phase_{StartPhase::CONNECTING};

    AppShellOptions options_;
    GLWindow window_;
    FrameThread frames_;
    InputTranslator translator_;
    CoreInputSink sink_;
    bool sdl_started_ = false;
    bool running_ = false;
    bool quit_wanted_ = false;
    bool in_fullscreen_ = false;
    // What the last fit of the windowed window allowed for, and whether the next refit centres.
    WindowBorders fitted_borders_;
    bool refit_centres_ = false;
    // The windowed window as full screen found it.
    struct PlayerWindow {
        bool valid = false;
        WindowRect place; // the content, in screen coordinates
        WindowBorders borders;
        int display = -1;
    };
    PlayerWindow player_window_;
    // The window took the player's size back: a new frame does not fit it again.
    bool kept_player_window_ = false;
    int exit_code_ = 0;
    std::atomic<bool> terminate_requested_{false};
    // Events kept while a prompt was open, in the order they came.
    std::deque<SDL_Event> waiting_events_;
    // Window work that gave way to a prompt opened while it waited for the frame gate.
    bool reshape_kept_ = false;
    enum class KeptMode : uint8_t { NONE, WINDOWED, FULLSCREEN };
    KeptMode kept_mode_ = KeptMode::NONE;
};

// Whether the run ends as soon as the core has shut down, leaving the window, the GL driver and
// SDL to the process's end: a run that ends after its first frame, once the core's shutdown is
// complete, except in builds whose leak checker must see the whole teardown.
bool LinuxEndsWithoutTeardown(const AppShellOptions &options, bool shutdown_complete);

// The whole run of the executable (main thread): the platform and the program source must be
// installed. Returns the process's exit code. With exit_after_first_frame the start-up trace
// goes to stdout at the end.
int LinuxRunApplication(const AppShellOptions &options = AppShellOptions());
