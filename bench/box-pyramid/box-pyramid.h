// The box pyramid: rows of unit boxes stacked into a pyramid on an edge ground, sleeping off,
// stepped at 1/60 s with 3 velocity and 3 position iterations; on Box2D itself and through the
// physics manager (box actors from an actor file, a two-point chain ground, one sub-step per
// update), each step timed. Both worlds hold the same bodies made in the same order, so both end
// with the top box in the same place; the runs take turns, the order alternating from one
// repetition to the next. The manager run needs the engine's interface table with
// res:// holding the bench's materials.xml and actor files. Run on one thread.
#pragma once

#include <string>
#include <vector>

#include "time-summary.h"

struct BoxPyramidOptions {
    int rows = 40;
    int warm_up_steps = 64;
    int timed_steps = 256;
    int repetitions = 4;
};

struct BoxPyramidRun {
    std::vector<double> step_ms; // the timed steps
    float top_y = 0.0f;          // where the top box ended, to compare the two runs
    bool ok = false;
    int repetitions = 0; // runs added together (AddBoxPyramidRun)
};

struct BoxPyramidComparison {
    BoxPyramidRun raw;
    BoxPyramidRun managed;
};

// Reads "[rows [warm_up_steps [timed_steps [repetitions]]]]"; false, with the reason in `error`, otherwise.
bool ParseBoxPyramidArguments(int argc, char **argv, BoxPyramidOptions *options,
                              std::string *error);

int BoxPyramidBoxCount(const BoxPyramidOptions &options);

BoxPyramidRun RunBoxPyramidOnBox2D(const BoxPyramidOptions &options);
BoxPyramidRun RunBoxPyramidThroughManager(const BoxPyramidOptions &options);
// Adds one run's step times to the total; the total stays ok while every run is ok and ends
// with the top box where the first did.
void AddBoxPyramidRun(const BoxPyramidRun &run, BoxPyramidRun *total);
// options.repetitions of each run, raw first in even repetitions and managed first in odd ones.
BoxPyramidComparison RunBoxPyramidComparison(const BoxPyramidOptions &options);

// The two runs side by side, with a header line naming the layout.
std::string BoxPyramidReport(const BoxPyramidOptions &options, const BoxPyramidRun &raw,
                             const BoxPyramidRun &managed);
