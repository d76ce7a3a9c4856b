// The program record through which the core finds and drives the program (the program's start-up
// fills it, program/program-hooks.h), and what every part of the framework reads of it: the
// record itself, the developer mode, whether the caller runs on the frame thread. The core writes
// kv and the display flags into the record; read them on the frame thread.
#pragma once

#include "korva-interface.h"

// The one record of the program.
KvProgram *ProgramRecord();
// Developer mode, as the configuration switched it on in the record; the one test for it.
bool IsDeveloperMode();
// Whether the caller runs on the thread that runs the frames (the one the core calls its main
// thread); true where no core answers, as for code run without one.
bool IsFrameThread();

// Whether a profile is active and the program has run for more than 90 seconds.
bool HasRunForNinetySeconds();
