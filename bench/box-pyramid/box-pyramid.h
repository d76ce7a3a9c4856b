// The box pyramid: rows of unit boxes stacked into a pyramid on an edge ground, sleeping off,
// stepped at 1/60 s with 3 velocity and 3 position iterations; once on Box2D itself and once
// through the physics manager (box actors from an actor file, a two-point chain ground, one
// sub-step per update), each step timed. The manager run needs the engine's interface table with
// res:// holding the bench's materials.xml and actor files. Run on one thread.
#pragma once

#include <string>
#include <vector>

#include "time-summary.h"

struct BoxPyramidOptions {
    int rows = 40;
    int warm_up_steps = 64;
    int timed_steps = 256;
};

struct BoxPyramidRun {
    std::vector<double> step_ms; // the timed steps
    float top_y = 0.0f;          // where the top box ended, to compare the two runs
    bool ok = false;
};

// Reads "[rows [warm_up_steps [timed_steps]]]"; false, with the reason in `error`, otherwise.
bool ParseBoxPyramidArguments(int argc, char **argv, BoxPyramidOptions *options,
                              std::string *error);

int BoxPyramidBoxCount(const BoxPyramidOptions &options);

BoxPyramidRun RunBoxPyramidOnBox2D(const BoxPyramidOptions &options);
BoxPyramidRun RunBoxPyramidThroughManager(const BoxPyramidOptions &options);

// The two runs side by side, with a header line naming the layout.
std::string BoxPyramidReport(const BoxPyramidOptions &options, const BoxPyramidRun &raw,
                             const BoxPyramidRun &managed);
