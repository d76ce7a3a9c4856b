/*
 * Polls for conditions that another thread or process brings about, under one shared time limit.
 * Each wait makes a WaitWatch, loops over its own check and asks Tripped() once a look has failed.
 * Tripped() measures the steady clock against HangGuard(), which a living ScopedHangGuard
 * overrides through an atomic. As the check comes before the guard, a condition that already holds
 * succeeds even when the time is up.
 */
#include "wait-for.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <thread>

#include "korva-sanitizers.h"
#include "threads.h"

namespace {

#if defined(KV_TSAN_BUILD)
const long long kGuardMs = 10 * 60 * 1000;
#elif defined(KV_ASAN_BUILD)
const long long kGuardMs = 5 * 60 * 1000;
#else
const long long kGuardMs = 2 * 60 * 1000;
#endif

// A ScopedHangGuard's value in milliseconds; 0 when none lives.
std::atomic<long long> g_guard_override{0};

// How often a wait on another thread or process looks again.
const std::chrono::milliseconds kLookInterval(1);

} // namespace

std::chrono::milliseconds HangGuard() {
    long long shortened = g_guard_override.load();
    return std::chrono::milliseconds(shortened > 0 ? shortened : kGuardMs);
}

// The exchange keeps the value it replaces, so nested guards restore each other when they end in
// reverse order. A guard of 0 ms selects the default, since HangGuard() takes only positive
// values.
ScopedHangGuard::ScopedHangGuard(std::chrono::milliseconds guard)
    : previous_(g_guard_override.exchange(guard.count())) {}

ScopedHangGuard::~ScopedHangGuard() { g_guard_override.store(previous_); }

WaitWatch::WaitWatch(std::string what, const char *file, int line)
    : what_(std::move(what)), file_(file), line_(line), start_(std::chrono::steady_clock::now()) {}

long long WaitWatch::Seconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                            start_)
        .count();
}

bool WaitWatch::Tripped(const std::string &state) {
    // The guard is read anew on each call, so shortening it also affects a watch already running.
    if (std::chrono::steady_clock::now() - start_ < HangGuard())
        return false;
    if (!reported_) {
        reported_ = true;
        ADD_FAILURE_AT(file_, line_)
            << "gave up after " << Seconds() << " s (the hang guard) waiting for " << what_
            << (state.empty() ? "" : "; ") << state;
    }
    return true;
}

bool WaitFor(const std::string &what, const std::function<bool()> &done, const char *file,
             int line) {
    WaitWatch watch(what, file, line);
    while (!done()) {
        if (watch.Tripped())
            return false;
        std::this_thread::sleep_for(kLookInterval);
    }
    return true;
}

bool StepUntil(const std::function<void()> &step, const std::function<bool()> &done, int most_steps,
               const char *file, int line) {
    WaitWatch watch("the condition awaited at " + std::string(file) + ":" + std::to_string(line),
                    file, line);
    int counted = 0, taken = 0;
    while (counted < most_steps) {
        step();
        taken++;
        if (done())
            return true;
        int at_work = KVI_GetRunningThreadCount();
        // Only steps taken with no engine thread at work use up most_steps. With most_steps 3 and
        // thread counts 0, 1, 0, 0 after the steps, counted goes 1, 1, 2, 3 and the wait ends
        // after four steps.
        if (at_work == 0) {
            counted++;
            continue;
        }
        if (watch.Tripped(std::to_string(taken) + " steps taken, " + std::to_string(counted) +
                          " of them counted; engine threads at work: " + std::to_string(at_work)))
            return false;
        // The step just taken held what the thread may need (the main loop): it gets its turn.
        std::this_thread::sleep_for(kLookInterval);
    }
    return false;
}

bool WaitForExit(pid_t child, const std::string &what, int *status, const char *file, int line) {
    WaitWatch watch(what, file, line);
    for (;;) {
        int wait_status = 0;
        // WNOHANG returns 0 while the child still runs, which lets the loop reach the guard.
        pid_t ended = waitpid(child, &wait_status, WNOHANG);
        if (ended == child) {
            if (status != nullptr)
                *status = wait_status;
            return true;
        }
        // An interrupted call is tried again; another error, such as no such child, would not pass
        // with time.
        if (ended < 0 && errno != EINTR) {
            ADD_FAILURE_AT(file, line) << "no child " << child << " to wait for (" << what << ")";
            return false;
        }
        if (watch.Tripped("the child " + std::to_string(child) + " is killed")) {
            kill(child, SIGKILL);
            // This call blocks until the kill has taken effect, so no zombie stays behind; *status
            // is left untouched.
            waitpid(child, nullptr, 0);
            return false;
        }
        std::this_thread::sleep_for(kLookInterval);
    }
}

bool WaitForReadable(int fd, const std::string &what, const char *file, int line) {
    WaitWatch watch(what, file, line);
    for (;;) {
        pollfd entry = {fd, POLLIN, 0};
        // The 20 ms limit brings the loop back to the guard, and poll itself does the sleeping.
        int ready = poll(&entry, 1, 20);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR) {
            ADD_FAILURE_AT(file, line)
                << "poll failed (errno " << errno << ") waiting for " << what;
            return false;
        }
        if (watch.Tripped())
            return false;
    }
}
