// The frame thread's pacing: a tick per refresh period (aimed slightly short of it) where swaps
// do not wait for the display, no wait where they do, and no burst after a late tick.
#include "frame-pacer.h"

#include <gtest/gtest.h>

namespace {

TEST(FramePacerTest, TicksAreSpacedSlightlyShortOfTheRefreshPeriod) {
    struct Case {
        int refresh_hz;
        double period;
    };
    const Case cases[] = {{60, 0.98 / 60}, {144, 0.98 / 144}, {0, 0.98 / 60}, {-5, 0.98 / 60}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refresh_hz);
        FramePacer pacer(c.refresh_hz);
        EXPECT_DOUBLE_EQ(c.period, pacer.Period());
        // Quick ticks (no vsync): each one is due a period after the previous was due.
        double due = 100.0;
        for (int i = 0; i < 60; ++i)
            due = pacer.NextTickStart(due, due + 0.001);
        EXPECT_NEAR(100.0 + 60 * c.period, due, 1e-9);
    }
}

TEST(FramePacerTest, ALateTickIsNotMadeUpForAndASwapThatWaitedSetsThePace) {
    FramePacer pacer(60);
    // The tick took three periods: the next one starts now, not three times in a row.
    EXPECT_DOUBLE_EQ(10.05, pacer.NextTickStart(10.0, 10.05));
    // Vsync: the swap returns at the refresh, after the deadline, so there is no wait at all.
    double due = 20.0;
    for (int i = 1; i <= 10; ++i) {
        double refresh = 20.0 + i / 60.0;
        due = pacer.NextTickStart(due, refresh);
        EXPECT_DOUBLE_EQ(refresh, due);
    }
}

} // namespace
