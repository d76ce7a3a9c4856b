#include "frame-pacer.h"

namespace {

const int DEFAULT_REFRESH_HZ = 60;
// Displays report whole numbers (60 for 59.94 Hz); 2 % short covers that and clock drift.
const double PERIOD_MARGIN = 0.98;

} // namespace

FramePacer::FramePacer(int refresh_hz) {
    if (refresh_hz <= 0)
        refresh_hz = DEFAULT_REFRESH_HZ;
    period_ = PERIOD_MARGIN / (double)refresh_hz;
}

double FramePacer::NextTickStart(double due, double now) const {
    double next = due + period_;
    return next < now ? now : next;
}
