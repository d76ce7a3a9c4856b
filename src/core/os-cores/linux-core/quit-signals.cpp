#include "quit-signals.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "config.h"
#include "core-state.h"
#include "log.h"
#include "platform-state.h"
#include "threads.h"

namespace {

// SIGHUP: the terminal the game runs in was closed, or the session ended.
const int QUIT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
const int SIGNAL_COUNT = (int)(sizeof(QUIT_SIGNALS) / sizeof(QUIT_SIGNALS[0]));

static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free words");

std::atomic<int> noted_signal{0};
std::atomic<bool> stopping{false};
std::atomic<bool> watching{false};
// The handler writes a byte to wake the thread; Stop and a quit deadline do too.
int wake_pipe[2] = {-1, -1};
struct sigaction previous_actions[SIGNAL_COUNT];
std::thread watcher;
void (*wake_main_loop)() = nullptr;

// When the quit deadlines started (monotonic milliseconds, 0: not running) and for what.
std::atomic<int64_t> deadline_start_ms{0};
std::atomic<const char *> deadline_reason{nullptr};
// The deadlines in force (the settings once read).
std::atomic<int> answer_ms{LINUX_QUIT_ANSWER_MS};
std::atomic<int> end_ms{LINUX_QUIT_END_MS};

const char *SignalName(int signal_number) {
    switch (signal_number) {
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "SIGTERM";
    }
}

void WakeWatcher() {
    char byte = 1;
    ssize_t written = write(wake_pipe[1], &byte, 1);
    (void)written; // a full pipe already holds a wake-up
}

void OnQuitSignal(int signal_number) {
    int saved_errno = errno;
    int none = 0;
    noted_signal.compare_exchange_strong(none, signal_number);
    WakeWatcher();
    errno = saved_errno;
}

bool BeginDeadline(const char *reason) {
    int64_t none = 0;
    int64_t now = KVI_RealMonotonicMs();
    if (!deadline_start_ms.compare_exchange_strong(none, now > 0 ? now : 1))
        return false;
    deadline_reason = reason;
    return true;
}

// The frame loop has answered the quit: the core's shutdown has started (or is over).
bool ShutdownStarted() {
    const LinuxPlatformState *state = LinuxGetPlatformState();
    return state->shutdown_done.load() || state->shutdown_complete.load();
}

// The quit was not kept in time: one line on stderr and in the log (when the log comes free
// soon; a stuck thread may hold it), then the process ends.
[[noreturn]] void EndForDeadline(bool started, int waited_ms) {
    char line[320];
    snprintf(line, sizeof(line),
             "LinuxQuitDeadline: the game did not %s within %d ms of the quit request (%s); it "
             "ends now with status %d, keeping what it saved before.",
             started ? "finish shutting down" : "start shutting down", waited_ms,
             deadline_reason.load() ? deadline_reason.load() : "quit", LINUX_QUIT_DEADLINE_STATUS);
    char with_end[sizeof(line) + 1];
    int length = snprintf(with_end, sizeof(with_end), "%s\n", line);
    ssize_t written = write(STDERR_FILENO, with_end, (size_t)length);
    (void)written;
    // Written by a thread of its own, so that a log that never comes free cannot keep the
    // process alive.
    std::atomic<bool> logged{false};
    std::thread([&line, &logged] {
        KVI_TryLogText(KV_LOG_ERROR, line, LINUX_LOG_LINE_WAIT_MS);
        logged = true;
    }).detach();
    for (int waited = 0; !logged && waited < LINUX_LOG_LINE_WAIT_MS + 200; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    _exit(LINUX_QUIT_DEADLINE_STATUS);
}

// Milliseconds to wait before the deadlines must be looked at again; -1 while none runs.
int CheckDeadline() {
    int64_t start = deadline_start_ms.load();
    if (start == 0)
        return -1;
    bool started = ShutdownStarted();
    int limit = started ? end_ms.load() : answer_ms.load();
    int64_t left = start + limit - KVI_RealMonotonicMs();
    if (left <= 0)
        EndForDeadline(started, limit);
    // The shutdown may start meanwhile, which moves the deadline: look again soon.
    return (int)(left < 50 ? left : 50);
}

void Watch() {
    pthread_setname_np(pthread_self(), "quit-signals");
    for (;;) {
        struct pollfd readable = {wake_pipe[0], POLLIN, 0};
        if (poll(&readable, 1, CheckDeadline()) < 0 && errno != EINTR)
            return;
        char bytes[64];
        while (read(wake_pipe[0], bytes, sizeof(bytes)) > 0) {
        }
        if (stopping)
            return;
        if (int signal_number = noted_signal.load()) {
            BeginDeadline(SignalName(signal_number));
            // The program's record too: a script running in the frame watches its quit byte.
            KVI_RequestShutdown();
            if (wake_main_loop)
                wake_main_loop();
        }
    }
}

// The setting's value in milliseconds, or default_ms when it is absent or not a whole number in
// range (which the log then says).
int ReadDeadlineSetting(const char *name, int default_ms) {
    const char *value = KVI_GetProductValue(name);
    if (value == nullptr || value[0] == 0)
        return default_ms;
    long number = 0;
    if (!KV_StrToWholeNumberIn(value, LINUX_QUIT_DEADLINE_LEAST_MS, LINUX_QUIT_DEADLINE_MOST_MS,
                               &number)) {
        if (kv && kv->Log)
            kv->Log(KV_LOG_WARNING,
                    "LinuxReadQuitDeadlineSettings: %s '%s' is not a whole number of "
                    "milliseconds from %d to %d; the quit keeps %d ms.",
                    name, value, LINUX_QUIT_DEADLINE_LEAST_MS, LINUX_QUIT_DEADLINE_MOST_MS,
                    default_ms);
        return default_ms;
    }
    return (int)number;
}

void StopWatcher() {
    stopping = true;
    WakeWatcher();
    watcher.join();
    watching = false;
    for (int &end : wake_pipe) {
        if (end >= 0)
            close(end);
        end = -1;
    }
    wake_main_loop = nullptr;
    deadline_start_ms = 0;
}

} // namespace

bool LinuxStartQuitSignals(void (*wake)()) {
    if (watcher.joinable())
        return true;
    if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    stopping = false;
    wake_main_loop = wake;
    watching = true;
    watcher = std::thread(Watch);

    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // Calls interrupted in other threads carry on; the thread above does the work.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < SIGNAL_COUNT; ++i) {
        if (sigaction(QUIT_SIGNALS[i], &action, &previous_actions[i]) != 0) {
            for (int j = 0; j < i; ++j)
                sigaction(QUIT_SIGNALS[j], &previous_actions[j], nullptr);
            StopWatcher();
            return false;
        }
    }
    return true;
}

void LinuxStopQuitSignals() {
    if (!watcher.joinable())
        return;
    for (int i = 0; i < SIGNAL_COUNT; ++i)
        sigaction(QUIT_SIGNALS[i], &previous_actions[i], nullptr);
    StopWatcher();
}

int LinuxQuitSignal() { return noted_signal.load(); }

void LinuxClearQuitSignal() {
    noted_signal = 0;
    deadline_start_ms = 0;
    answer_ms = LINUX_QUIT_ANSWER_MS;
    end_ms = LINUX_QUIT_END_MS;
}

void LinuxReadQuitDeadlineSettings() {
    int answer = ReadDeadlineSetting(LINUX_QUIT_ANSWER_SETTING, LINUX_QUIT_ANSWER_MS);
    int end = ReadDeadlineSetting(LINUX_QUIT_END_SETTING, LINUX_QUIT_END_MS);
    if (end < answer) {
        // A shutdown that starts just in time must not be cut short at once.
        if (kv && kv->Log)
            kv->Log(KV_LOG_WARNING,
                    "LinuxReadQuitDeadlineSettings: %s (%d ms) is shorter than %s (%d ms); it "
                    "is raised to %d ms.",
                    LINUX_QUIT_END_SETTING, end, LINUX_QUIT_ANSWER_SETTING, answer, answer);
        end = answer;
    }
    // A quit already waiting looks at these within 50 ms (CheckDeadline).
    answer_ms = answer;
    end_ms = end;
}

int LinuxQuitAnswerMs() { return answer_ms.load(); }

int LinuxQuitEndMs() { return end_ms.load(); }

int LinuxShutdownWaitMs() { return end_ms.load() / 6 * 5; }

void LinuxStartQuitDeadline(const char *reason) {
    if (!watching || !BeginDeadline(reason))
        return;
    WakeWatcher();
}

bool LinuxQuitDeadlineRunning() { return deadline_start_ms.load() != 0; }
