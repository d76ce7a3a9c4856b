// The sprite benchmark's program: the sprite field (sprite-field.h) drawn with kv->DrawBitmap for
// a fixed number of frames with the engine's frame limiter off; the frame times are measured and
// summed up at the end.
// The engine calls the record's callbacks on its frame thread; the set-up and the results belong
// to the thread that runs the engine, before and after the run.
#pragma once

#include <string>
#include <vector>

#include "korva-interface.h"
#include "sprite-run.h"

// Prepares a run with these options and answers the program record the engine is to run.
void SpriteBenchSetup(const SpriteRunOptions &options);
KvProgram *SpriteBenchProgram();

// After the run: the frame times kept (the warm-up frames dropped), and whether the sprite
// bitmap could be made.
const std::vector<double> &SpriteBenchFrameTimes();
bool SpriteBenchFailed();
