// SIGINT, SIGTERM and SIGHUP end the run through the engine's orderly shutdown instead of killing
// the process. The handler only notes the signal; a small thread of its own then raises the core's
// quit flag and the program record's quit byte (which a load checks between files and a running
// script watches, so either stops early) and calls the wake function, which lets a waiting main
// loop notice the quit at once.
// The same thread keeps every quit request to its word: once one is made (a signal, the window's
// close button, Ctrl+Q), the process ends within the answer deadline unless the frame loop has
// started the shutdown by then, and within the end deadline in any case: with exit status 1,
// one line in the game's log and on stderr saying why, and whatever was saved before (saves are
// written whole or not at all). A frame stuck in C or C++ work, or a main thread stuck waiting
// for it, thus never keeps the game from ending.
// Start and Stop on the main thread; the others from any thread.
#pragma once

#include "korva-settings.h"

// How long the frame loop has to start the orderly shutdown after a quit request (the answer
// deadline), and how long the whole run may take to end after it (the end deadline): these by
// default, the settings below when prog.xml gives them.
const int LINUX_QUIT_ANSWER_MS = KV_DEFAULT_QUIT_ANSWER_DEADLINE_MS;
const int LINUX_QUIT_END_MS = KV_DEFAULT_QUIT_END_DEADLINE_MS;
// The settings of the two deadlines, in milliseconds: product values (the build variant's
// attribute, else APPLICATION's), as the scripts' limits are. A value that is not a whole number
// from LINUX_QUIT_DEADLINE_LEAST_MS to LINUX_QUIT_DEADLINE_MOST_MS keeps the default, with a
// warning in the log; an end deadline shorter than the answer deadline is raised to it.
const char *const LINUX_QUIT_ANSWER_SETTING = KV_SETTING_QUIT_ANSWER_DEADLINE_MS;
const char *const LINUX_QUIT_END_SETTING = KV_SETTING_QUIT_END_DEADLINE_MS;
// Below a second the orderly shutdown, which saves the player's progress, could not finish; above
// an hour a stuck game is no longer bounded in any useful sense.
const int LINUX_QUIT_DEADLINE_LEAST_MS = KV_QUIT_DEADLINE_LEAST_MS;
const int LINUX_QUIT_DEADLINE_MOST_MS = KV_QUIT_DEADLINE_MOST_MS;
// The exit status of a run the quit deadline ended.
const int LINUX_QUIT_DEADLINE_STATUS = 1;
// How long the line about a run ended without its teardown may wait for the log (another
// thread may hold it).
const int LINUX_LOG_LINE_WAIT_MS = 300;

// Installs the handlers and starts the thread. wake may be null. False when either fails (the
// signals then keep their previous handling).
bool LinuxStartQuitSignals(void (*wake)());
// Restores the previous handlers and ends the thread. Signals noted so far stay noted; a quit
// deadline set meanwhile no longer applies.
void LinuxStopQuitSignals();

// The first SIGINT, SIGTERM or SIGHUP received since the start, 0 for none.
int LinuxQuitSignal();
// Forgets a noted signal and a quit deadline, and puts the deadlines back to their defaults (a
// new run in the same process, as in tests).
void LinuxClearQuitSignal();

// Reads the deadlines' settings through the core's product values; call it once the core has
// read its configuration (pre-initialisation). Main thread.
void LinuxReadQuitDeadlineSettings();
// The deadlines in force, in milliseconds.
int LinuxQuitAnswerMs();
int LinuxQuitEndMs();
// How long the main thread waits for the frame thread's shutdown of the core: five sixths of the
// end deadline (10 s of the default 12), so that when the shutdown does not finish, the main
// thread's own line says so before the deadline ends the process.
int LinuxShutdownWaitMs();

// A quit the player asked for through the window (reason names it, "the close button"): the
// deadlines above start now, unless a quit already started them. A noted signal starts them by
// itself. Does nothing while the thread does not run.
void LinuxStartQuitDeadline(const char *reason);
// Whether a quit request's deadlines are running.
bool LinuxQuitDeadlineRunning();
