// The program's wiring as the core meets it: the program record filled with the five callbacks it
// names (the record itself and what the framework reads of it: managers/program-record.h). The
// core asks for the record and sends the start-up event on the thread that pre-initialises it;
// Init, Update, Draw, Shutdown and the queued events run on the frame thread.
#pragma once

#include "korva-interface.h"

// The noise filter's grain strength when the player has set none.
const float PROGRAM_DEFAULT_NOISE_EFFECT = 0.18f;
// The corner frame's art: the top-left corner, turned for the other three.
extern const char *const PROGRAM_CORNER_BITMAP;
// Developer keys: L reloads the particle effects, R lists the cached actor shapes.
const int PROGRAM_KEY_RELOAD_EFFECTS = 76;
const int PROGRAM_KEY_DUMP_SHAPES = 82;

// Fills the one record of the program (ProgramRecord) and hands it to the core.
KvProgram *GetKvProgram();

// The framework's late start-up and the game-wide settings; true.
bool ProgramInit();
void ProgramShutdown();
void ProgramUpdate(float dt);
void ProgramDraw(float dt);
// The start-up event starts the framework's services (g_Manager); developer keys; then the
// screen manager's answer.
int ProgramOnEvent(KvEvent event);
