#include "quit-signals.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "core-state.h"

namespace {

const int QUIT_SIGNALS[] = {SIGINT, SIGTERM};
const int SIGNAL_COUNT = (int)(sizeof(QUIT_SIGNALS) / sizeof(QUIT_SIGNALS[0]));

static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free words");

std::atomic<int> noted_signal{0};
std::atomic<bool> stopping{false};
// The handler writes a byte to wake the thread; Stop does too.
int wake_pipe[2] = {-1, -1};
struct sigaction previous_actions[SIGNAL_COUNT];
std::thread watcher;
void (*wake_main_loop)() = nullptr;

void OnQuitSignal(int signal_number) {
    int saved_errno = errno;
    int none = 0;
    noted_signal.compare_exchange_strong(none, signal_number);
    char byte = 1;
    ssize_t written = write(wake_pipe[1], &byte, 1);
    (void)written; // a full pipe already holds a wake-up
    errno = saved_errno;
}

void Watch() {
    pthread_setname_np(pthread_self(), "quit-signals");
    for (;;) {
        struct pollfd readable = {wake_pipe[0], POLLIN, 0};
        if (poll(&readable, 1, -1) < 0 && errno != EINTR)
            return;
        char bytes[64];
        while (read(wake_pipe[0], bytes, sizeof(bytes)) > 0) {
        }
        if (stopping)
            return;
        if (noted_signal.load()) {
            // The program's record too: a script running in the frame watches its quit byte.
            KVI_RequestShutdown();
            if (wake_main_loop)
                wake_main_loop();
        }
    }
}

void StopWatcher() {
    stopping = true;
    char byte = 1;
    ssize_t written = write(wake_pipe[1], &byte, 1);
    (void)written;
    watcher.join();
    for (int &end : wake_pipe) {
        if (end >= 0)
            close(end);
        end = -1;
    }
    wake_main_loop = nullptr;
}

} // namespace

bool LinuxStartQuitSignals(void (*wake)()) {
    if (watcher.joinable())
        return true;
    if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    stopping = false;
    wake_main_loop = wake;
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

void LinuxClearQuitSignal() { noted_signal = 0; }
