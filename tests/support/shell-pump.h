// Runs a test's AppShell event loop until a condition holds, for tests that drive a real window.
// Main thread only (the thread that made the shell).
#pragma once

#include <chrono>
#include <functional>

#include "app-shell.h"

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
