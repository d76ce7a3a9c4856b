// The program record through which the core finds and drives the program, and the five callbacks
// it names. The core asks for the record and sends the start-up event on the thread that
// pre-initialises it; Init, Update, Draw, Shutdown and the queued events run on the frame thread.
#pragma once

#include "korva-interface.h"

// The noise filter's grain strength when the player has set none.
const float PROGRAM_DEFAULT_NOISE_EFFECT = 0.18f;
// The corner frame's art: the top-left corner, turned for the other three.
extern const char *const PROGRAM_CORNER_BITMAP;
// Developer keys: L reloads the particle effects, R lists the cached actor shapes.
const int PROGRAM_KEY_RELOAD_EFFECTS = 76;
const int PROGRAM_KEY_DUMP_SHAPES = 82;

// Fills the one record of the program and hands it to the core.
KvProgram *GetKvProgram();
// The record GetKvProgram filled; the core writes kv and the display flags into it.
KvProgram *ProgramRecord();
// Developer mode, as the configuration switched it on in the record; the one test for it.
bool IsDeveloperMode();
// Whether the caller runs on the thread that runs the frames (the one the core calls its main
// thread); true where no core answers, as for code run without one.
bool IsFrameThread();

// The framework's late start-up and the game-wide settings; true.
bool ProgramInit();
void ProgramShutdown();
void ProgramUpdate(float dt);
void ProgramDraw(float dt);
// Developer keys, then the screen manager's answer.
int ProgramOnEvent(KvEvent event);

// Whether a profile is active and the program has run for more than 90 seconds.
bool HasRunForNinetySeconds();
