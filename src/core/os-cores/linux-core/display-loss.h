// The X server going away under the game (the session ends, the display server restarts). Xlib
// reports a broken connection to one process-wide handler, on whichever thread's call met it,
// and its own handler ends the process there with exit(): the static destructors then run while
// the frame thread still draws, which crashes. Here the loss becomes an orderly quit instead:
// one line on stderr and in the log, the core's quit request and the quit's deadlines
// (quit-signals.h), and no thread going on into a connection that is gone:
// - the main thread (SDL's connection) hands over to the run's end routine, which waits for the
//   frame thread's shutdown (what a quit saves is saved) and ends the process without touching
//   X again;
// - the thread of the GL connection given at the start (the frame thread) goes on: its calls on
//   that connection fail from then on instead of ending the process, its frames end in the
//   orderly shutdown, and the window no longer presents them;
// - any other thread that meets the loss waits there for the end of the process (its connection
//   may belong to a library, whose calls Xlib would otherwise end the process from).
// Start and Stop on the main thread; LinuxDisplayLost from any thread.
#pragma once

// The exit status of a run that ended because its display was lost (as X clients end then).
const int LINUX_DISPLAY_LOST_STATUS = 1;

// Main thread, once the game window and its GL connection (an Xlib Display, null when the
// context has none of its own) exist: installs the handler. end_run(context) is called on the
// main thread when it meets the loss, or when the main loop sees it, and must not return.
void LinuxStartWatchingDisplay(void *gl_connection, void (*end_run)(void *context),
                               void *context);
// Main thread, at the end of the run: Xlib's previous handling comes back (a loss after it ends
// the process as Xlib does). A loss already noted stays noted.
void LinuxStopWatchingDisplay();

// Whether the display was lost during the run.
bool LinuxDisplayLost();
// Forgets a noted loss (a new run in the same process, as in tests).
void LinuxClearDisplayLost();
