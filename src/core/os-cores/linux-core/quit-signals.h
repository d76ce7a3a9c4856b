// SIGINT and SIGTERM end the run through the engine's orderly shutdown instead of killing the
// process. The handler only notes the signal; a small thread of its own then raises the core's
// quit flag and the program record's quit byte (which a load checks between files and a running
// script watches, so either stops early) and calls the wake function, which lets a waiting main
// loop notice the quit at once.
// Start and Stop on the main thread; LinuxQuitSignal from any thread.
#pragma once

// Installs the handlers and starts the thread. wake may be null. False when either fails (the
// signals then keep their previous handling).
bool LinuxStartQuitSignals(void (*wake)());
// Restores the previous handlers and ends the thread. Signals noted so far stay noted.
void LinuxStopQuitSignals();

// The first SIGINT or SIGTERM received since the start, 0 for none.
int LinuxQuitSignal();
// Forgets a noted signal (a new run in the same process, as in tests).
void LinuxClearQuitSignal();
