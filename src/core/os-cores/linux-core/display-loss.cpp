#include "display-loss.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "core-state.h"
#include "log.h"
#include "quit-signals.h"

// Last: Xlib's macros would clash with names in the headers above.
#include <X11/Xlib.h>

namespace {

const int kCrashSignals[] = {SIGSEGV, SIGBUS};
const int kCrashSignalCount = (int)(sizeof(kCrashSignals) / sizeof(kCrashSignals[0]));

std::atomic<bool> lost{false};
std::atomic<bool> logged{false};
std::atomic<bool> watching{false};
std::atomic<int> held_threads{0};
std::atomic<int> held_mid_work{0};
// The DisplayLossWorkScopes open on this thread.
thread_local int work_scopes = 0;
// Set by Start on the main thread before the handlers are installed, read by them.
pthread_t main_thread;
std::atomic<void (*)(void *)> end_run_function{nullptr};
std::atomic<void *> end_run_context{nullptr};
// The socket of the watched connection, -1 for none.
std::atomic<int> watched_socket{-1};
XIOErrorHandler previous_handler = nullptr;
struct sigaction previous_crash_actions[kCrashSignalCount];
// The line about the loss, written once by the thread that noted it, then marked ready for the
// log's line, which any thread may write.
char loss_line[256];
std::atomic<bool> line_ready{false};

bool OnMainThread() { return pthread_equal(pthread_self(), main_thread) != 0; }

// The first thread to see the loss says so on stderr and asks for the quit; the others only
// follow. Only calls a signal handler may make, but for the formatting of the line.
void NoteLoss(const char *server) {
    bool none = false;
    if (!lost.compare_exchange_strong(none, true))
        return;
    int length = snprintf(loss_line, sizeof(loss_line),
                          "LinuxDisplayLoss: the display was lost (the connection to %s broke); "
                          "the game quits in order and ends with status %d.",
                          server != nullptr && server[0] != 0 ? server : "the X server",
                          LINUX_DISPLAY_LOST_STATUS);
    if (length > (int)sizeof(loss_line) - 1)
        length = (int)sizeof(loss_line) - 1;
    char with_end[sizeof(loss_line) + 1];
    int written_length = snprintf(with_end, sizeof(with_end), "%.*s\n", length, loss_line);
    ssize_t written = write(STDERR_FILENO, with_end, (size_t)written_length);
    (void)written;
    line_ready.store(true, std::memory_order_release);
    // The quit as a signal asks for it, bounded by the same deadlines: a shutdown that cannot
    // finish without the display still ends the process.
    KVI_RequestShutdown();
    LinuxStartQuitDeadline("the display was lost");
}

// The log's line about the loss, once, outside a signal handler.
void LogLoss() {
    // Until the line is ready the thread writing it logs it afterwards.
    if (!line_ready.load(std::memory_order_acquire))
        return;
    bool none = false;
    if (logged.compare_exchange_strong(none, true))
        KVI_TryLogText(KV_LOG_ERROR, loss_line, LINUX_LOG_LINE_WAIT_MS);
}

bool ServerHungUp() {
    int socket = watched_socket.load();
    if (socket < 0)
        return false;
    struct pollfd state = {socket, POLLRDHUP, 0};
    return poll(&state, 1, 0) > 0 && (state.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

[[noreturn]] void Hold() {
    // Counted mid-work first: whoever sees the thread held also sees where.
    if (work_scopes > 0)
        ++held_mid_work;
    ++held_threads;
    for (;;)
        pause();
}

// Xlib's handler of a broken connection, on the thread whose call met it. It never returns: the
// call would fail and its caller go on with what the failure left unset.
int OnConnectionLost(Display *display) {
    NoteLoss(display != nullptr ? DisplayString(display) : nullptr);
    LogLoss();
    if (OnMainThread())
        LinuxEndRunWithoutDisplay();
    Hold();
}

// A crash after the server went away is taken for the loss, met inside a library that does not
// report it (the GL driver crashes on the answer that never came). Any other crash goes to the
// handling there was before (the sanitizers' report, or the default end).
void OnCrash(int signal_number, siginfo_t *, void *) {
    if (lost.load() || ServerHungUp()) {
        NoteLoss(nullptr);
        if (OnMainThread()) {
            // The thread that would end the run cannot go on: the process ends here.
            _exit(LINUX_DISPLAY_LOST_STATUS);
        }
        Hold();
    }
    for (int i = 0; i < kCrashSignalCount; ++i)
        if (kCrashSignals[i] == signal_number)
            sigaction(signal_number, &previous_crash_actions[i], nullptr);
    // Returning repeats the faulting access, which the previous handling then meets.
}

} // namespace

void LinuxStartWatchingDisplay(void (*end_run)(void *context), void *context) {
    main_thread = pthread_self();
    end_run_context = context;
    end_run_function = end_run;
    if (watching.exchange(true))
        return;
    // Xlib is used from several threads: this must come before any other Xlib call.
    XInitThreads();
    previous_handler = XSetIOErrorHandler(OnConnectionLost);
    struct sigaction action = {};
    action.sa_sigaction = OnCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (int i = 0; i < kCrashSignalCount; ++i)
        sigaction(kCrashSignals[i], &action, &previous_crash_actions[i]);
}

void LinuxStopWatchingDisplay() {
    if (!watching.exchange(false))
        return;
    for (int i = 0; i < kCrashSignalCount; ++i)
        sigaction(kCrashSignals[i], &previous_crash_actions[i], nullptr);
    XSetIOErrorHandler(previous_handler);
    previous_handler = nullptr;
    end_run_function = nullptr;
    end_run_context = nullptr;
    watched_socket = -1;
}

void LinuxWatchConnection(void *display) {
    watched_socket = display != nullptr ? ConnectionNumber(static_cast<Display *>(display)) : -1;
}

void LinuxForgetConnection(void *display) {
    if (display == nullptr)
        return;
    int socket = ConnectionNumber(static_cast<Display *>(display));
    watched_socket.compare_exchange_strong(socket, -1);
}

bool LinuxDisplayLost() { return lost.load(); }

bool LinuxCheckDisplay() {
    if (lost.load())
        return true;
    if (!watching.load() || !ServerHungUp())
        return false;
    NoteLoss(nullptr);
    LogLoss();
    return true;
}

void LinuxClearDisplayLost() {
    lost = false;
    line_ready = false;
    logged = false;
    held_threads = 0;
    held_mid_work = 0;
}

int LinuxDisplayLossHeldThreads() { return held_threads.load(); }

int LinuxDisplayLossHeldMidWork() { return held_mid_work.load(); }

DisplayLossWorkScope::DisplayLossWorkScope() { ++work_scopes; }

DisplayLossWorkScope::~DisplayLossWorkScope() { --work_scopes; }

void LinuxEndRunWithoutDisplay() {
    LogLoss();
    void (*end_run)(void *) = end_run_function.load();
    if (end_run != nullptr)
        end_run(end_run_context.load());
    LinuxEndForLostDisplay();
}

void LinuxEndForLostDisplay() {
    // The thread that noted the loss may still be writing its line, on stderr and for the log.
    for (int waited = 0; lost.load() && !line_ready.load() && waited < 100; ++waited)
        usleep(1000);
    LogLoss();
    fflush(stdout);
    fflush(stderr);
    _exit(LINUX_DISPLAY_LOST_STATUS);
}
