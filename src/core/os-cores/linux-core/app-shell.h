// The application: SDL, the core's pre-initialisation and initialisation, the game window and
// its modes (F11 toggles full screen, Ctrl+Q and the close button quit), the event loop that
// feeds input to the core and runs the main-thread work queue, and the orderly end of the run:
// the core shuts down on the frame thread while the main thread waits for it (10 s at most).
// Main thread only, except Terminate.
#pragma once

#include <SDL.h>

#include <atomic>

#include "frame-driver.h"
#include "gl-window.h"
#include "input-translation.h"
#include "platform-state.h"

// How long the main thread waits for the frame thread's shutdown of the core.
const int LINUX_SHUTDOWN_WAIT_MS = 10000;

class AppShell : public LinuxWindowController {
  public:
    AppShell();
    ~AppShell() override;
    AppShell(const AppShell &) = delete;
    AppShell &operator=(const AppShell &) = delete;

    // SDL, the core's pre-initialisation, the hidden window, the frame thread and the core's
    // initialisation. False when the run cannot go on (ExitCode says how it ended). A failed
    // core initialisation is not such a case: the window then stays black until closed.
    bool Start();
    // One round of the event loop: waits up to timeout_ms for events, handles them and the
    // queued main-thread work, and carries out a quit. False once the run is over.
    bool Pump(int timeout_ms);
    // Asks the core to shut down and waits for the frame thread to finish it. False when the
    // wait ran out.
    bool Quit();
    // Stops the frame thread, destroys the window and leaves SDL.
    void Finish();

    // 0 after a clean run; 1 when start-up or the core's initialisation failed or the shutdown
    // did not finish.
    int ExitCode() const { return exit_code_; }
    bool Running() const { return running_; }
    SDL_Window *Window() const { return window_.Window(); }
    GLWindow &GameWindow() { return window_; }
    const FrameThread &Frames() const { return frames_; }

    // Acts on one SDL event.
    void HandleEvent(const SDL_Event &event);
    // F11: carried out by the next frame once the core has its table and a program.
    void ToggleFullscreen();

    // LinuxWindowController
    void ResizeBackbuffer() override;
    void GoFullscreenMode() override;
    void GoWindowedMode() override;
    void SetWindowTitle(const char *title_utf8) override;
    void Terminate() override;
    bool IsInFullscreenMode() const override { return in_fullscreen_; }

  private:
    InputContext CurrentInputContext() const;
    // The window moved, changed size or display.
    void Reshape();
    // True when the window is now on another display (re-measured then).
    bool ScreenChanged();
    // Records the mode in the program's parameters and tells the core (inside the frame gate).
    void RequestMode(bool windowed);

    GLWindow window_;
    FrameThread frames_;
    CoreInputSink sink_;
    bool sdl_started_ = false;
    bool running_ = false;
    bool quit_wanted_ = false;
    bool in_fullscreen_ = false;
    int exit_code_ = 0;
    std::atomic<bool> terminate_requested_{false};
};

// The whole run of the executable (main thread): the platform and the program source must be
// installed. Returns the process's exit code.
int LinuxRunApplication();
