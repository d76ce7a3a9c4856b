// The X server going away under the game (the session ends, the display server restarts), at any
// moment from the first connection on. Xlib reports a broken connection to one process-wide
// handler, on whichever thread's call met it, and its own handler ends the process there with
// exit(): the static destructors then run while the other threads go on, which crashes. A handler
// that returns is no better: the call that met the loss fails, and the library that made it (the
// GL driver among them) goes on with values the failed call never filled in, which damages the
// heap. The GL driver also talks to the server without Xlib, and crashes on the first answer that
// does not come.
// Here the loss ends the run instead: one line on stderr and in the log, the core's quit request
// and the quit's deadlines (quit-signals.h), and no thread ever goes back into a call that met it:
// - the main thread hands over to the run's end routine (end_run below), which knows what the
//   start-up has reached and so what may still run: the orderly shutdown where the core is
//   between calls, the process's end at once where it is not;
// - any other thread that meets the loss waits there for the end of the process (the main thread
//   or the quit's deadline ends it);
// - a crash of a thread after the server went away is the loss met inside a library: the main
//   thread ends the process at once, another thread waits as above;
// - the threads look for the loss before they talk to the server where they can
//   (LinuxCheckDisplay), so that they meet it between two calls rather than inside one.
// Start and Stop on the main thread; the others from any thread.
#pragma once

// The exit status of a run that ended because its display was lost (as X clients end then).
const int LINUX_DISPLAY_LOST_STATUS = 1;

// Main thread, before the run's first X connection: installs the handlers. end_run(context) is
// called on the main thread when it meets the loss, or when it finds the loss another thread met
// (LinuxEndRunWithoutDisplay), and must not return; null ends the process at once.
void LinuxStartWatchingDisplay(void (*end_run)(void *context), void *context);
// Main thread, at the end of the run: Xlib's previous handling comes back (a loss after it ends
// the process as Xlib does). A loss already noted stays noted.
void LinuxStopWatchingDisplay();
// A connection (an Xlib Display) whose socket LinuxCheckDisplay looks at; the process's
// connections all go to one server, so one of them tells for all. Null forgets it.
void LinuxWatchConnection(void *display);
// The connection is about to close: it is no longer watched when it was.
void LinuxForgetConnection(void *display);

// Whether the display was lost during the run.
bool LinuxDisplayLost();
// Whether the display is lost: noted already, or the watched connection's server has hung up (the
// loss is then noted here, as the handler would). Any thread; asks the socket, not the server.
bool LinuxCheckDisplay();
// Forgets a noted loss (a new run in the same process, as in tests).
void LinuxClearDisplayLost();
// Threads that met the loss and wait for the end of the process, and those of them that met it
// inside work that cannot be cut short where it stands (DisplayLossWorkScope).
int LinuxDisplayLossHeldThreads();
int LinuxDisplayLossHeldMidWork();

// Marks the calling thread's work, while the scope lasts, as work that must not stop where it
// stands (a frame of the core, its shutdown): a thread that meets the loss inside it leaves what
// it did unfinished, so the core cannot be shut down in order after it. Scopes may nest.
class DisplayLossWorkScope {
  public:
    DisplayLossWorkScope();
    ~DisplayLossWorkScope();
    DisplayLossWorkScope(const DisplayLossWorkScope &) = delete;
    DisplayLossWorkScope &operator=(const DisplayLossWorkScope &) = delete;
};

// Main thread, once the loss is noted: the run's end routine (it does not return).
[[noreturn]] void LinuxEndRunWithoutDisplay();
// Any thread: ends the process at once with LINUX_DISPLAY_LOST_STATUS, after the log's line about
// the loss when it was not written yet.
[[noreturn]] void LinuxEndForLostDisplay();
