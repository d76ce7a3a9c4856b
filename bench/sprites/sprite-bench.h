// The sprite benchmark's program: N copies of one 32 x 32 bitmap, each with its own velocity
// under gravity, bouncing off the edges of the screen, drawn for a fixed number of frames with
// the engine's frame limiter off; the frame times are measured and summed up at the end.
// The engine calls the record's callbacks on its frame thread; the set-up and the results belong
// to the thread that runs the engine, before and after the run.
#pragma once

#include <string>
#include <vector>

#include "korva-interface.h"
#include "time-summary.h"

struct SpriteBenchOptions {
    int sprite_count = 10000;
    int frame_count = 300;
};

// Reads "[sprites [frames]]"; false, with the reason in `error`, for anything else.
bool ParseSpriteBenchArguments(int argc, char **argv, SpriteBenchOptions *options,
                               std::string *error);

// Prepares a run with these options and answers the program record the engine is to run.
void SpriteBenchSetup(const SpriteBenchOptions &options);
KvProgram *SpriteBenchProgram();

// After the run: the frame times measured (one per frame after the first), and whether the
// sprite bitmap could be made.
const std::vector<double> &SpriteBenchFrameTimes();
bool SpriteBenchFailed();

// The result line: "sprites N frames F ms_per_frame X p5 Y p95 Z".
std::string SpriteBenchReport(const SpriteBenchOptions &options, const FrameTimeSummary &summary);
