// What an executable's main hands this platform to be run: the start-up trace and the heap's
// tuning first, the platform's services, then the program's own set-up and its record, and the
// application on the main thread until the run ends. The program's main is the one caller, on
// the main thread.
#pragma once

#include "korva-interface.h"

// A program as this platform runs it.
struct LinuxProgram {
    // What the program sets up before the core starts (the hooks a game installs into its
    // framework); null for nothing.
    void (*install)();
    // The program record the core asks for at pre-initialisation.
    KvProgram *(*get_record)();
};

// The whole run of the executable with main's command line; the process's exit code.
int LinuxRunProgram(int argc, char **argv, const LinuxProgram &program);
