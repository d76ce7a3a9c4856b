// When the frame thread's next tick starts. Where buffer swaps wait for the display (vsync), the
// swap sets the pace and the pacer adds no wait; where they do not (Xvfb, software GL, vsync off),
// the pacer spaces ticks one refresh period apart. It aims slightly short of the period, so that
// a swap that waits for the display always ends past the pacer's deadline and a slow drift
// between the two clocks can never make a tick miss its refresh. A late tick is not made up for
// with a burst of quick ones. Used by the frame thread only; times are seconds of a monotonic
// clock.
#pragma once

class FramePacer {
  public:
    // Refresh rates of 0 or less (unknown) count as 60 Hz.
    explicit FramePacer(int refresh_hz);

    // The start of the next tick, given when the tick just done was due to start and the time
    // now (after it).
    double NextTickStart(double due, double now) const;

    double Period() const { return period_; }

  private:
    double period_;
};
