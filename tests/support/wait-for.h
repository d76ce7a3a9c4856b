// The one way a test waits for what comes in its own time: another thread's work done, a reply, a
// window mapped, a process ended, and the frames (or pumps, or game updates) a test runs
// meanwhile. No wait is bounded by what a quick machine needs; the only bound on wall time is the
// hang guard (HangGuard(): minutes, more under the sanitizers), and a wait it ends fails the test
// with a message that says what was awaited and where. A count of steps bounds the program's own
// time only: a step taken while an engine thread is at work does not count.
// Any thread may wait (a test's server waits on its connections); GoogleTest records the failure.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

// How long one wait may last before the test takes it for a hang: 2 minutes, 5 under
// AddressSanitizer, 10 under ThreadSanitizer, far above what a busy machine makes of any wait
// the tests have.
std::chrono::milliseconds HangGuard();

// Shortens the hang guard while it lives, for a test of the waits themselves.
class ScopedHangGuard {
  public:
    explicit ScopedHangGuard(std::chrono::milliseconds guard);
    ~ScopedHangGuard();
    ScopedHangGuard(const ScopedHangGuard &) = delete;
    ScopedHangGuard &operator=(const ScopedHangGuard &) = delete;

  private:
    long long previous_;
};

// One wait's watch over the hang guard, started when it is made. Tripped() turns true once the
// guard has passed, and its first true fails the running test at the waiter's file and line with
// "gave up after N s waiting for <what>" and the state given (what the wait saw last).
class WaitWatch {
  public:
    WaitWatch(std::string what, const char *file, int line);
    bool Tripped(const std::string &state = "");
    // The whole seconds since the watch started.
    long long Seconds() const;

  private:
    std::string what_;
    const char *file_;
    int line_;
    std::chrono::steady_clock::time_point start_;
    bool reported_ = false;
};

// Waits until done holds, looking every millisecond: another thread's work, a reply, a file the
// program writes. False when the hang guard passed first (the test then fails, naming what).
bool WaitFor(const std::string &what, const std::function<bool()> &done,
             const char *file = __builtin_FILE(), int line = __builtin_LINE());

// Steps (a frame of the core, a pump of a window's loop, an update of the game) until done holds
// after one. most_steps bounds the steps in the program's own time: a step taken while an engine
// thread is at work (a loader reading screens, a save, a request: the work those steps wait for)
// does not count, and the thread is given room to run before the next. False when most_steps
// counted steps passed (the caller's check says so) or the hang guard did (the test then fails,
// naming the wait's place and the engine threads still at work).
bool StepUntil(const std::function<void()> &step, const std::function<bool()> &done, int most_steps,
               const char *file = __builtin_FILE(), int line = __builtin_LINE());

// Waits until the child process ends and gives its wait status in *status (when given). When the
// hang guard passes first, the child is killed (SIGKILL) and reaped, and the test fails naming
// what; false then.
bool WaitForExit(pid_t child, const std::string &what, int *status = nullptr,
                 const char *file = __builtin_FILE(), int line = __builtin_LINE());

// Waits until fd has something to read (data, its end or an error). False when the hang guard
// passed first (the test then fails, naming what) or polling failed.
bool WaitForReadable(int fd, const std::string &what, const char *file = __builtin_FILE(),
                     int line = __builtin_LINE());
