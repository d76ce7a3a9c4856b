// The kinetic scroll axis: following a finger and measuring its speed at the release, the fling
// and its slow-down, the limit types with the spring's resistance and pull-back, the momentum that
// decides whether a press stops a fling, eased scripted motion, and copying mid-drag.
#include "components/scroll-axis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

ScrollAxis AxisAt(float value, float min, float max, int limit_type = SCROLL_LIMIT_SPRING) {
    ScrollAxis axis;
    axis.SetLimits(min, max);
    axis.limit_type = limit_type;
    axis.value = axis.target = value;
    return axis;
}

TEST(ScrollAxisTest, AReleaseFlingsAtTheFingersSpeedWhichDecaysFastThenSlowly) {
    ScrollAxis axis = AxisAt(100, 0, 500);
    axis.Update(0.02f);
    axis.Update(0.02f);
    axis.BeginDrag();
    axis.Drag(5);
    EXPECT_EQ(105.0f, axis.value) << "inside the limits the value is the finger's";
    EXPECT_TRUE(axis.IsClick());
    axis.Update(0.02f);
    axis.Drag(12);
    EXPECT_FALSE(axis.IsClick()) << "more than 10 units away";
    EXPECT_EQ(112.0f, axis.value);
    axis.EndDrag();
    EXPECT_TRUE(axis.IsClick());
    // 7 units since the previous frame's 105, in one frame of 0.02 s.
    EXPECT_FLOAT_EQ(350.0f, axis.velocity);

    axis.Update(0.1f);
    EXPECT_FLOAT_EQ(147.0f, axis.value);
    EXPECT_NEAR(242.026, axis.velocity, 1e-3) << "x 0.025 per second at 100 units/s and more";
    axis.Update(0.1f);
    EXPECT_NEAR(171.2026, axis.value, 1e-3);

    struct Case {
        float velocity, dt;
        float value_after, velocity_after;
    } cases[] = {
        {1000, 1.0f, 1000, 25},        // fast: x 0.025 a second
        {25, 1.0f, 25, 0},             // slow: x 0.001, under 10 it stops
        {1000, 0.5f, 500, 158.11388f}, // a part of a second takes the root
        {9, 0.1f, 0.9f, 0},            // under the rest speed at once
        {-400, 0.5f, -200, -63.245552f},
    };
    for (const Case &c : cases) {
        ScrollAxis free = AxisAt(0, -5000, 5000, SCROLL_LIMIT_NONE);
        free.velocity = c.velocity;
        free.Update(c.dt);
        EXPECT_NEAR(c.value_after, free.value, 1e-3) << c.velocity;
        EXPECT_NEAR(c.velocity_after, free.velocity, 1e-3) << c.velocity;
    }
}

TEST(ScrollAxisTest, TheReleaseMeasuresFromTheOldestSampleWhenTheFingerRested) {
    ScrollAxis axis = AxisAt(0, 0, 500);
    for (int i = 0; i < 3; i++)
        axis.Update(0.02f);
    axis.BeginDrag();
    axis.Drag(20);
    axis.Update(0.02f);
    axis.Update(0.02f); // the finger rests a frame: the newest sample is the value
    axis.EndDrag();
    // Samples 0, 0, 0, 20, 20: from the oldest over two frames.
    EXPECT_FLOAT_EQ(500.0f, axis.velocity);

    ScrollAxis still = AxisAt(50, 0, 500);
    still.Update(0.02f);
    still.velocity = 0;
    still.BeginDrag();
    still.EndDrag();
    EXPECT_EQ(0.0f, still.velocity) << "no motion, no fling";
}

TEST(ScrollAxisTest, AReleaseWithoutAFrameBehindItDoesNotFling) {
    ScrollAxis fresh;
    fresh.BeginDrag();
    fresh.Drag(30);
    fresh.EndDrag();
    EXPECT_EQ(0.0f, fresh.velocity);

    // A scripted jump steps with a frame time of 0: the next release has no time to divide by.
    ScrollAxis jumped = AxisAt(0, 0, 500);
    jumped.MoveTo(200, 0, false, false);
    jumped.BeginDrag();
    jumped.Drag(30);
    jumped.EndDrag();
    EXPECT_EQ(0.0f, jumped.velocity);
    jumped.Update(0.02f);
    EXPECT_EQ(230.0f, jumped.value);
}

TEST(ScrollAxisTest, EachLimitTypeMeetsADragPastItsLimitsInItsOwnWay) {
    struct Case {
        int limit_type;
        float start, offset;
        float after_drag, after_update; // the update of 0.02 s that follows
    } cases[] = {
        {SCROLL_LIMIT_SPRING, 100, 40, 132, 132},  // 40 - 40^2/200 beyond
        {SCROLL_LIMIT_SPRING, 100, 100, 150, 150}, // at most 50 beyond
        {SCROLL_LIMIT_SPRING, 100, 250, 150, 150},
        {SCROLL_LIMIT_SPRING, 0, -40, -32, -32},  // the same below
        {SCROLL_LIMIT_SPRING, 50, 12.7f, 62, 62}, // the target is a whole number
        {SCROLL_LIMIT_STOP, 100, 40, 100, 100},
        {SCROLL_LIMIT_STOP, 30, -60, 0, 0},
        {SCROLL_LIMIT_NONE, 100, 40.6f, 100, 140},  // the update follows the finger
        {SCROLL_LIMIT_SMOOTH_DRAG, 50, 80, 50, 60}, // glides a tenth of the way per 0.01 s
        {SCROLL_LIMIT_SMOOTH_STOP, 50, 30, 50, 50},
    };
    for (const Case &c : cases) {
        ScrollAxis axis = AxisAt(c.start, 0, 100, c.limit_type);
        axis.Update(0.02f);
        axis.BeginDrag();
        axis.Drag(c.offset);
        EXPECT_FLOAT_EQ(c.after_drag, axis.value) << c.limit_type << " " << c.offset;
        axis.Update(0.02f);
        EXPECT_FLOAT_EQ(c.after_update, axis.value) << c.limit_type << " " << c.offset;
    }
}

TEST(ScrollAxisTest, ASpringPullsAReleasedValueBackInsideItsLimits) {
    ScrollAxis axis = AxisAt(-10, 0, 100);
    axis.Update(0.02f);
    EXPECT_FLOAT_EQ(-7.0f, axis.value) << "15 x 10 x 0.02 back";
    axis.Update(0.1f);
    EXPECT_EQ(0.0f, axis.value) << "set on the limit rather than carried past it";

    ScrollAxis above = AxisAt(110, 0, 100);
    above.velocity = 200;
    above.Update(0.01f);
    // Moved by the fling to 112, pulled back by 15 x 12 x 0.01, the velocity damped once.
    EXPECT_FLOAT_EQ(110.2f, above.value);
    EXPECT_NEAR(200 * std::pow(0.025, 0.01) * 0.8, above.velocity, 1e-3);

    ScrollAxis far_out = AxisAt(-60, 0, 100);
    far_out.velocity = -500;
    far_out.Update(0.001f);
    EXPECT_EQ(-50.0f, far_out.value) << "never shows more than 50 beyond";
    EXPECT_EQ(0.0f, far_out.velocity);
}

TEST(ScrollAxisTest, OnlyACalmPressStopsARunningFling) {
    ScrollAxis calm = AxisAt(100, 0, 500);
    calm.velocity = 300;
    calm.BeginDrag();
    EXPECT_EQ(0.0f, calm.velocity);

    // A quick flick leaves momentum behind; a press right after it keeps the fling going.
    ScrollAxis quick = AxisAt(100, 0, 500);
    quick.Update(0.02f);
    quick.BeginDrag();
    quick.Drag(3);
    quick.Drag(7);
    EXPECT_FLOAT_EQ(7.0f, quick.drag_momentum);
    quick.Drag(5);
    EXPECT_FLOAT_EQ(-2.0f, quick.drag_momentum) << "a turn starts the sum again";
    quick.Drag(20);
    quick.EndDrag();
    EXPECT_FLOAT_EQ(15.0f, quick.drag_momentum);
    float fling = quick.velocity;
    ASSERT_GT(fling, 0.0f);
    quick.Update(0.1f);
    // Clamped to 10, then x 0.000025 per second.
    EXPECT_NEAR(10 * std::pow(0.000025, 0.1), quick.drag_momentum, 1e-4);
    float coasting = quick.velocity;
    quick.BeginDrag();
    EXPECT_EQ(coasting, quick.velocity);
    quick.EndDrag();
    quick.Update(0.2f);
    quick.BeginDrag();
    EXPECT_EQ(0.0f, quick.velocity) << "the momentum has decayed under 2";
}

TEST(ScrollAxisTest, ABlockedReleaseKeepsTheVelocityItHad) {
    ScrollAxis axis = AxisAt(100, 0, 500);
    axis.Update(0.02f);
    axis.fling_block_time = 0.3f;
    axis.Update(0.1f);
    EXPECT_FLOAT_EQ(0.2f, axis.fling_block_time);
    axis.BeginDrag();
    axis.Drag(40);
    axis.EndDrag();
    EXPECT_EQ(0.0f, axis.velocity);
    axis.Update(0.25f);
    axis.BeginDrag();
    axis.Drag(40);
    axis.EndDrag();
    EXPECT_GT(axis.velocity, 0.0f) << "the block has run out";
}

TEST(ScrollAxisTest, MoveToEasesToTheClampedTargetOverItsDuration) {
    struct Case {
        bool ease_in, ease_out;
        float halfway;
    } cases[] = {
        {false, false, 50},
        {true, false, 29.289322f}, // 1 - cos(pi/4)
        {false, true, 70.710678f}, // sin(pi/4)
        {true, true, 44.401584f},  // sin((1 - cos(pi/4)) x pi/2)
    };
    for (const Case &c : cases) {
        ScrollAxis axis = AxisAt(0, 0, 500);
        axis.MoveTo(100, 2.0f, c.ease_in, c.ease_out);
        EXPECT_TRUE(axis.moving);
        axis.Update(1.0f);
        EXPECT_NEAR(c.halfway, axis.value, 1e-3) << c.ease_in << c.ease_out;
        axis.Update(1.5f);
        EXPECT_FALSE(axis.moving);
        EXPECT_EQ(100.0f, axis.value);
    }

    ScrollAxis held = AxisAt(100, 0, 500);
    held.BeginDrag();
    held.velocity = 80;
    held.MoveTo(900, 1.0f, false, false);
    EXPECT_EQ(500.0f, held.target) << "clamped before the motion starts";
    held.Update(0.5f);
    EXPECT_EQ(300.0f, held.value);
    held.SetLimits(0, 200);
    held.Update(0.25f);
    EXPECT_EQ(200.0f, held.value) << "clamped on every step";
    held.Update(0.25f);
    EXPECT_FALSE(held.held) << "the end of the motion ends the hold";
    EXPECT_EQ(0.0f, held.velocity);

    ScrollAxis at_once = AxisAt(10, 0, 500);
    at_once.MoveTo(-30, 0, true, true);
    EXPECT_EQ(0.0f, at_once.value);
    EXPECT_FALSE(at_once.moving);
}

TEST(ScrollAxisTest, MoveToFinishesWhateverTheLimitType) {
    for (int type : {SCROLL_LIMIT_SMOOTH_DRAG, SCROLL_LIMIT_SMOOTH_STOP}) {
        ScrollAxis axis = AxisAt(0, 0, 500, type);
        axis.MoveTo(100, 1.0f, false, false);
        axis.Update(0.5f);
        EXPECT_EQ(50.0f, axis.value) << type;
        axis.Update(0.5f);
        EXPECT_FALSE(axis.moving) << type;
        EXPECT_EQ(100.0f, axis.value) << type;
        axis.MoveTo(300, 0, false, false);
        EXPECT_EQ(300.0f, axis.value) << type;
        EXPECT_FALSE(axis.moving) << type;
    }
}

TEST(ScrollAxisTest, SmoothDragGlidesWithoutOvershootAndNeverFlings) {
    ScrollAxis axis = AxisAt(0, 0, 100, SCROLL_LIMIT_SMOOTH_DRAG);
    axis.Update(0.02f);
    axis.BeginDrag();
    axis.Drag(60);
    axis.EndDrag();
    float previous = axis.value;
    for (int i = 0; i < 40; i++) {
        axis.Update(0.05f);
        EXPECT_LE(axis.value, 60.0f);
        EXPECT_GE(axis.value, previous);
        previous = axis.value;
    }
    EXPECT_NEAR(60.0f, axis.value, 1e-3);
    axis.Update(0.2f); // a step longer than the time constant lands on the target
    EXPECT_EQ(60.0f, axis.value);
}

TEST(ScrollAxisTest, ACopyCarriesTheDragOnIncludingItsSamples) {
    ScrollAxis axis = AxisAt(0, 0, 500);
    axis.Update(0.02f);
    axis.BeginDrag();
    axis.Drag(10);
    axis.Update(0.02f);
    axis.Drag(25);
    ScrollAxis copy = axis;
    axis.Drag(200);
    EXPECT_EQ(25.0f, copy.value);
    copy.EndDrag();
    EXPECT_FLOAT_EQ(750.0f, copy.velocity) << "15 units since the copied newest sample";
}

TEST(ScrollAxisTest, LimitsHelpersAndWords) {
    ScrollAxis axis;
    axis.SetLimits(40, 10);
    EXPECT_EQ(40.0f, axis.min);
    EXPECT_EQ(40.0f, axis.max);

    struct Approach {
        float a, b, step, expected;
    } approaches[] = {{1, 5, 2, 3}, {1, 5, 10, 5}, {5, 1, 2, 3}, {5, 1, 10, 1}, {3, 3, 1, 3}};
    for (const Approach &c : approaches)
        EXPECT_EQ(c.expected, ApproachValue(c.a, c.b, c.step)) << c.a << " " << c.b;
    EXPECT_FLOAT_EQ(1.0f, EaseInSine(1.0f));
    EXPECT_FLOAT_EQ(1.0f, EaseOutSine(1.0f));
    EXPECT_FLOAT_EQ(0.0f, EaseInSine(0.0f));

    const char *words[] = {"SPRING", "STOP", "SMOOTH_STOP", "SMOOTH_DRAG", "NONE"};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(i, ScrollLimitTypeFromWord(words[i]));
        EXPECT_STREQ(words[i], ScrollLimitTypeWord(i));
    }
    EXPECT_EQ(SCROLL_LIMIT_SPRING, ScrollLimitTypeFromWord("stop")) << "exact case";
    EXPECT_EQ(SCROLL_LIMIT_SPRING, ScrollLimitTypeFromWord(nullptr));
    EXPECT_STREQ("SPRING", ScrollLimitTypeWord(9));
}

} // namespace
