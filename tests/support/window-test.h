// Helpers for tests that open a real window through the AppShell: whether a display is there,
// a URL opener that opens nothing, and a loop that pumps the shell until a condition holds.
// Main thread only (the thread that made the shell).
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

#include "app-shell.h"
#include "library-pin.h"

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

// False when done() did not hold within the time, or the shell stopped first without it.
inline bool PumpShellUntil(AppShell &shell, const std::function<bool()> &done, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (!shell.Pump(5))
            return done();
    }
    return true;
}
