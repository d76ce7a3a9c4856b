// The start-up trace: the moments the run reaches its phases (SDL video, the core's
// pre-initialisation, the window, the core's initialisation, the first frame presented, the
// shutdown), measured from the start of main, so that the start can be timed phase by phase.
// Any thread may mark a phase; the marks are kept for the process.
#pragma once

#include <cstdio>
#include <string>

// The test seam of the start's moments: KV_STARTUP_HOLD names phases ("window created,first
// frame drawn"); the thread that marks the first of them reached stops the whole process
// (SIGSTOP) once the mark is made, once in the process's life, so that a test can change the world
// at exactly that moment (end the X server, say) and then let the run go on (SIGCONT). Read once,
// by LinuxStartupBegin.
const char *const LINUX_STARTUP_HOLD_VARIABLE = "KV_STARTUP_HOLD";

// Main thread, first thing in main: the moment the phases are measured from.
void LinuxStartupBegin();
// Any thread: the phase `name` (a literal) is reached now. Marks past the trace's room, and
// marks before LinuxStartupBegin, are dropped.
void LinuxStartupMark(const char *name);
// The marks so far, one line each, "start-up: <ms since main, 3 decimals> ms <phase>", in the
// order they were made.
std::string LinuxStartupReport();
// For a new run (and tests): no marks, and the start is now.
void LinuxStartupReset();
