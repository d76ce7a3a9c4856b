#include "display-loss.h"

#include <pthread.h>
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

std::atomic<bool> lost{false};
std::atomic<bool> watching{false};
// Set by Start on the main thread before the handler is installed, read by the handler.
pthread_t main_thread;
std::atomic<Display *> gl_connection{nullptr};
std::atomic<void (*)(void *)> end_run_function{nullptr};
std::atomic<void *> end_run_context{nullptr};
XIOErrorHandler previous_handler = nullptr;

// The first thread to meet the loss says so and asks for the quit; the others only follow.
void NoteLoss(Display *display) {
    bool none = false;
    if (!lost.compare_exchange_strong(none, true))
        return;
    const char *name = display != nullptr ? DisplayString(display) : nullptr;
    char line[256];
    int length = snprintf(line, sizeof(line),
                          "LinuxDisplayLoss: the display was lost (the connection to %s broke); "
                          "the game quits in order and ends with status %d.",
                          name != nullptr && name[0] != 0 ? name : "the X server",
                          LINUX_DISPLAY_LOST_STATUS);
    if (length > (int)sizeof(line) - 1)
        length = (int)sizeof(line) - 1;
    char with_end[sizeof(line) + 1];
    int written_length = snprintf(with_end, sizeof(with_end), "%.*s\n", length, line);
    ssize_t written = write(STDERR_FILENO, with_end, (size_t)written_length);
    (void)written;
    // The quit as a signal asks for it, bounded by the same deadlines: a shutdown that cannot
    // finish without the display still ends the process.
    KVI_RequestShutdown();
    LinuxStartQuitDeadline("the display was lost");
    KVI_TryLogText(KV_LOG_ERROR, line, LINUX_LOG_LINE_WAIT_MS);
}

// Xlib's handler of a broken connection, on the thread whose call met it. Returning lets Xlib
// end the process, except on the GL connection, whose exit handler below lets the call fail.
int OnConnectionLost(Display *display) {
    NoteLoss(display);
    void (*end_run)(void *) = end_run_function.load();
    if (end_run != nullptr && pthread_equal(pthread_self(), main_thread))
        end_run(end_run_context.load());
    if (display == gl_connection.load() && watching)
        return 0;
    // A connection this layer does not own: Xlib would end the process on return, and the
    // library that made the call cannot be given a failure. The main thread or the quit's
    // deadline ends the process.
    for (;;)
        pause();
}

// Called by Xlib after the handler above returned for the GL connection: the call that met the
// loss fails and the thread goes on. Xlib locks the connection to this thread from then on, and
// only this thread uses it.
void LetCallFail(Display *, void *) {
    if (!watching)
        exit(1); // Xlib's own end of the process, when the loss comes after the run
}

} // namespace

void LinuxStartWatchingDisplay(void *connection, void (*end_run)(void *context), void *context) {
    main_thread = pthread_self();
    end_run_context = context;
    end_run_function = end_run;
    Display *display = static_cast<Display *>(connection);
    gl_connection = display;
    if (display != nullptr)
        XSetIOErrorExitHandler(display, LetCallFail, nullptr);
    if (!watching.exchange(true))
        previous_handler = XSetIOErrorHandler(OnConnectionLost);
}

void LinuxStopWatchingDisplay() {
    if (!watching.exchange(false))
        return;
    XSetIOErrorHandler(previous_handler);
    previous_handler = nullptr;
    end_run_function = nullptr;
    end_run_context = nullptr;
    gl_connection = nullptr;
}

bool LinuxDisplayLost() { return lost.load(); }

void LinuxClearDisplayLost() { lost = false; }
