// Helpers for tests that open a real window through the AppShell: whether a display is there,
// a URL opener that opens nothing, the wait that pumps the shell until a condition holds, and the
// quit's deadlines for a test's prog.xml. Main thread only (the thread that made the shell).
#pragma once

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app-shell.h"
#include "library-pin.h"
#include "quit-signals.h"
#include "wait-for.h"

// True when SDL's video can start here (an X or Wayland display); window tests skip otherwise.
inline bool DisplayAvailable() {
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
        return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

inline bool NoUrls(const char *) { return false; }

// Attributes of prog.xml's APPLICATION node (or of the build variant's) that set the quit's
// deadlines, in milliseconds.
inline std::string QuitDeadlineAttributes(long long answer_ms, long long end_ms) {
    return std::string(" ") + LINUX_QUIT_ANSWER_SETTING + "=\"" + std::to_string(answer_ms) +
           "\" " + LINUX_QUIT_END_SETTING + "=\"" + std::to_string(end_ms) + "\" ";
}

// The deadlines of a test whose subject they are not: half the hang guard each (a minute, more
// under the sanitizers). A busy machine does not trip them, and a run the game fails to end still
// ends by the game's own deadline, with its line in the log, before the test's guard gives up.
inline std::string QuitDeadlinesBeyondAnyLoad() {
    long long half_guard = HangGuard().count() / 2;
    return QuitDeadlineAttributes(half_guard, half_guard);
}

// Ends a test's run of the shell, if it has one. Libraries opened during the run are unloaded by
// SDL_Quit in Finish; they stay mapped for the leak report's stacks.
inline void EndShell(std::unique_ptr<AppShell> &shell) {
    kvtest::KeepLoadedLibrariesMapped();
    if (shell)
        shell->Finish();
    shell.reset();
}

// Queues a press and release of the key for the window, as the keyboard would; false when SDL's
// queue did not take them.
inline bool PushKeyPress(SDL_Window *window, SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_KEYDOWN;
    event.key.windowID = SDL_GetWindowID(window);
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    if (SDL_PushEvent(&event) != 1)
        return false;
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    return SDL_PushEvent(&event) == 1;
}

// Pumps the shell's events until done() holds (the window mapped, a frame drawn, a mode
// applied). False when the shell stopped first without it, or the hang guard passed (wait-for.h:
// the test then fails, naming the wait's place).
inline bool PumpShellUntil(AppShell &shell, const std::function<bool()> &done,
                           const char *file = __builtin_FILE(), int line = __builtin_LINE()) {
    WaitWatch watch("the window's condition awaited at " + std::string(file) + ":" +
                        std::to_string(line),
                    file, line);
    while (!done()) {
        if (watch.Tripped())
            return false;
        if (!shell.Pump(5))
            return done();
    }
    return true;
}
