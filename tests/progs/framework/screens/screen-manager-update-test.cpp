// The screen manager's update: the step's time (cut, skipped, scaled), the fades with the removal
// of finished screens, the clocks of screens held still below the top, the interval ticks, the
// developer speed keys and the loading indicator's fade.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core-state.h"
#include "korva-names.h"
#include "screen-flow-env.h"
#include "screen-manager-test-access.h"
#include "screens/screen.h"
#include "ui-comp-test-access.h"

namespace {

// The step is noted in whole milliseconds, rounded by adding 0.5 before the floor, so that float
// error can't turn 125 into 124.
const char *const kUpdateScript = "function OnUpdate (dt) Note ('OnUpdate ' .. math.floor (dt * "
                                  "1000 + 0.5)) end\n";

class ScreenUpdateTest : public ScreenFlowTest {
  protected:
    // Key states, developer mode and fast-forward live outside the fixture and would carry over
    // into later tests. Doing this in TearDown covers tests that stop early at a failed assertion
    // too.
    void TearDown() override {
        for (int key : {(int)KV_KEY_SHIFT, (int)KV_KEY_CONTROL, (int)KV_KEY_ALT, (int)'P', (int)'Q', (int)'X'})
            kv->SetKeyState(key, 0);
        ProgramRecord()->parms.developer_mode = false;
        ScreenManagerTestAccess(m).fast_forward = false;
    }

    // A screen pushed and fully faded in, its calls forgotten.
    FlowScreen *Pushed(const std::string &name, const std::string &script = "") {
        // Making and pushing the screen records calls, so the list is cleared last. The fade is
        // set to its end by hand to spare the tests the steps of fading in.
        FlowScreen *screen = Make(name, script);
        m.PushScreen(screen, 0);
        screen->SetTrans(1.0f);
        ScreenManagerTestAccess(m).skip_next_frame_time = false; // entering loaded its resources
        calls.clear();
        return screen;
    }

    // The frame times the screen's Update saw, in milliseconds.
    static std::vector<std::string> Updates() {
        // The match must be at the very start, which leaves out entries such as "Lua OnUpdate 0"
        // and "Comp update 0". The 7 characters dropped are "Update " with its space.
        std::vector<std::string> seen;
        for (const std::string &call : calls)
            if (call.rfind("Update ", 0) == 0)
                seen.push_back(call.substr(7));
        return seen;
    }
};

// The first step of 500 seconds counts as 200. The skip turns the following step into 0 and is
// then used up, so the third passes whole. The timer adds up the same values: 200 + 0 + 0.5 =
// 200.5.
TEST_F(ScreenUpdateTest, AStepIsCutAt200SecondsAndSkippedOnRequest) {
    FlowScreen *screen = Pushed("TimeCut");
    m.UpdateStack(500.0f);
    m.SkipNextFrameTime();
    m.UpdateStack(0.5f);
    m.UpdateStack(0.5f);
    EXPECT_EQ((std::vector<std::string>{"200000", "0", "500"}), Updates());
    EXPECT_DOUBLE_EQ(200.5, screen->GetTimer());
    EXPECT_FALSE(ScreenManagerTestAccess(m).skip_next_frame_time);
}

TEST_F(ScreenUpdateTest, AScreenBelowTheTopCanBeHeldStillWhileItsClocksRun) {
    FlowScreen *below = Pushed("HeldBelow", kUpdateScript);
    // Held still means the screen gets its update calls with a step of 0 rather than none. Its
    // timer, its animation key and its components' fades still take the full 0.25 seconds.
    below->SetUpdatesOnlyWhenTop(true);
    below->SetTrans(0.5f);
    UIComp *logo = below->GetUISet()->GetComps()[0];
    // The logo starts invisible and comes in at a rate of 1 per second, so a step of 0.25 must
    // bring its key to 0.25. That would stay 0 if it followed the held step.
    logo->SetFading(false);
    UICompTestAccess(logo).fading_akey = 0.0f;
    logo->SetFadeRate(1.0f);
    Pushed("HeldTop");
    m.UpdateStack(0.25f);
    EXPECT_EQ((std::vector<std::string>{"Lua OnUpdate 0", "Update 0", "Comp update 0",
                                        "Update 250"}),
              calls);
    EXPECT_FLOAT_EQ(0.5f, below->GetTrans()); // the fade waits
    EXPECT_DOUBLE_EQ(0.25, below->GetTimer());
    EXPECT_FLOAT_EQ(0.25f, below->GetAnimKey());
    EXPECT_FLOAT_EQ(0.25f, logo->GetFadeKey());

    // On top it runs with the step, scaled by its own time scale.
    m.PopScreen(m.PeekScreen(0), false);
    m.UpdateStack(0.0f); // the closed top keeps its place until this step's end
    below->SetTimeScale(0.5f, 0.0f);
    // The step of 0 just made also recorded calls, so they are dropped before the one that counts.
    // That one gives 0.25 * 0.5 = 0.125 seconds to the script, the screen and the component alike.
    calls.clear();
    m.UpdateStack(0.25f);
    EXPECT_EQ((std::vector<std::string>{"Lua OnUpdate 125", "Update 125", "Comp update 125"}),
              calls);
}

TEST_F(ScreenUpdateTest, AFinishedFadeOutLeavesAndIsRemovedInTheNextStep) {
    FlowScreen *screen = Pushed("FadeOut");
    // At a speed of 10 per second, one step of 0.1 takes the fade from 1 to 0. The screen is not
    // removed in that same step: the next one finds the fade finished, lets the screen leave and
    // takes it off the stack.
    screen->SetLeaveSpeed(10.0f);
    m.PopScreen(screen, true);
    m.UpdateStack(0.1f);
    EXPECT_FLOAT_EQ(0.0f, screen->GetTrans());
    EXPECT_TRUE(m.IsInStack(screen));
    EXPECT_FALSE(screen->HasLeft());
    m.UpdateStack(0.1f);
    EXPECT_TRUE(screen->HasLeft());
    EXPECT_FALSE(m.IsInStack(screen));
    EXPECT_EQ(1, env.PrintCount("Removing 'FadeOut' from Screen Stack\n"));
    // Pushed again, it enters afresh.
    m.PushScreen(screen, 0);
    EXPECT_TRUE(screen->IsEntered());
    EXPECT_FLOAT_EQ(0.0f, screen->GetTrans());
}

// A fade of no duration has infinite speed, and infinity times a step of 0 is NaN, which would
// then stick in the fade value. The zero step is therefore tried in both directions before a real
// one.
TEST_F(ScreenUpdateTest, AFadeOfNoDurationNeverTurnsIntoNaN) {
    const float instant = std::numeric_limits<float>::infinity();
    FlowScreen *screen = Pushed("FadeInstant");
    screen->SetTrans(0.0f);
    screen->SetEnterSpeed(instant);
    screen->SetLeaveSpeed(instant);
    m.SkipNextFrameTime();
    m.UpdateStack(0.1f); // a step of 0 leaves the fade as it is
    EXPECT_EQ(0.0f, screen->GetTrans());
    // With a positive step, however small, the change is infinite and is cut to the end of the
    // range, exactly 1 on entering and exactly 0 on leaving.
    m.UpdateStack(0.01f);
    EXPECT_EQ(1.0f, screen->GetTrans());
    EXPECT_TRUE(screen->IsFullyEntered());

    m.PopScreen(screen, true);
    m.SkipNextFrameTime();
    m.UpdateStack(0.1f);
    EXPECT_EQ(1.0f, screen->GetTrans());
    m.UpdateStack(0.01f);
    EXPECT_EQ(0.0f, screen->GetTrans());
    m.UpdateStack(0.01f);
    EXPECT_FALSE(m.IsInStack(screen));
}

// An interval has elapsed if a multiple of it lies after the previous clock and no later than the
// current one. From 90 to 100 reaches 100, but 100 to 150 doesn't count it again. An offset of 5
// moves the mark to 105, so 90 to 100 misses it and 100 to 110 passes it.
TEST_F(ScreenUpdateTest, IntervalsElapseWhenTheClockPassesAMultiple) {
    struct Case {
        int from, to;
        float seconds;
        int offset;
        bool elapsed;
    } cases[] = {
        {90, 100, 0.1f, 0, true},   {100, 150, 0.1f, 0, false}, {150, 199, 0.1f, 0, false},
        {199, 216, 0.1f, 0, true},  {290, 310, 0.1f, 0, true},  {0, 16, 0.1f, 0, false},
        {90, 100, 0.1f, 5, false},  {100, 110, 0.1f, 5, true},
        // Below a millisecond nothing elapses (and nothing divides by zero).
        {0, 1000, 0.0f, 0, false},  {0, 1000, 0.0004f, 0, false}, {0, 1000, -1.0f, 0, false},
        // Nor does an interval longer than the clock counts, or none a script could mean.
        {0, 1000, 3.0e6f, 0, false}, {0, 1000, std::numeric_limits<float>::infinity(), 0, false},
        {0, 1000, std::numeric_limits<float>::quiet_NaN(), 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to) + " every " +
                     std::to_string(c.seconds) + " offset " + std::to_string(c.offset));
        // Both clocks are set directly, so each row stands alone. The offset 0 rows go through the
        // plain call and the others through the one with an offset. The row of 3.0e6 seconds is
        // 3,000,000,000 ms, more than a 32-bit int holds.
        ScreenManagerTestAccess(m).previous_ms_clock = c.from;
        ScreenManagerTestAccess(m).ms_clock = c.to;
        EXPECT_EQ(c.elapsed, c.offset ? m.IsIntervalElapsedWithOffset(c.seconds, c.offset)
                                      : m.IsIntervalElapsed(c.seconds));
    }
}

TEST_F(ScreenUpdateTest, TheDeveloperKeysSlowDownBurstAndFastForward) {
    ProgramRecord()->parms.developer_mode = true;
    Pushed("DevKeys");
    // All rows start from a frame of 100 ms. P alone leaves a fifth of it, 20 ms, and with SHIFT a
    // fiftieth, 2 ms. Q runs 64 steps of a fixed length instead, 40 ms or, with SHIFT, 10 ms.
    struct Case {
        const char *what;
        std::vector<int> keys;
        std::vector<std::string> updates;
    } cases[] = {
        {"slow motion", {'P'}, {"20"}},
        {"slower motion", {'P', (int)KV_KEY_SHIFT}, {"2"}},
        {"burst", {'Q'}, std::vector<std::string>(64, "40")},
        {"fine burst", {'Q', (int)KV_KEY_SHIFT}, std::vector<std::string>(64, "10")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (int key : c.keys)
            kv->SetKeyState(key, 2);
        calls.clear();
        int clock = m.GetClockMs();
        // The speed keys are handled in Update, so the tests for them can't call UpdateStack
        // directly as the earlier ones do.
        m.Update(0.1f);
        EXPECT_EQ(c.updates, Updates());
        if (c.keys[0] == 'Q') {
            // The clock takes the frame's own 100 ms and every burst step on top: 100 + 64 * 40 =
            // 2660, or 100 + 64 * 10 = 740 for the fine burst.
            EXPECT_EQ(clock + 100 + 64 * std::stoi(c.updates[0]), m.GetClockMs());
        }
        for (int key : c.keys)
            kv->SetKeyState(key, 0);
    }

    // CONTROL with a fresh press of Q toggles once and fast-forwards at once.
    kv->SetKeyState(KV_KEY_CONTROL, 2);
    kv->SetKeyState('Q', 3);
    calls.clear();
    m.Update(0.1f);
    EXPECT_TRUE(ScreenManagerTestAccess(m).fast_forward);
    EXPECT_EQ(64u, Updates().size());
    // Letting go of the keys must not end fast-forward; only a second fresh press does. That press
    // takes effect within its own frame, which already runs as one normal step of 100 ms.
    kv->SetKeyState('Q', 0);
    kv->SetKeyState(KV_KEY_CONTROL, 0);
    m.Update(0.1f);
    EXPECT_TRUE(ScreenManagerTestAccess(m).fast_forward);
    kv->SetKeyState(KV_KEY_CONTROL, 2);
    kv->SetKeyState('Q', 3);
    calls.clear();
    m.Update(0.1f);
    EXPECT_FALSE(ScreenManagerTestAccess(m).fast_forward);
    EXPECT_EQ(std::vector<std::string>{"100"}, Updates());
}

TEST_F(ScreenUpdateTest, OutsideDeveloperModeTheKeysDoNothing) {
    Pushed("NoDevKeys");
    kv->SetKeyState('P', 2);
    kv->SetKeyState(KV_KEY_ALT, 2);
    kv->SetKeyState('X', 2);
    m.Update(0.1f);
    EXPECT_EQ(std::vector<std::string>{"100"}, Updates());
    EXPECT_FALSE(kv_state.quit_requested);
    // The keys are still held, so the mode is the only thing that changes. That the quit now
    // happens proves the keys were set properly for the check before.
    ProgramRecord()->parms.developer_mode = true;
    m.Update(0.1f);
    EXPECT_TRUE(kv_state.quit_requested);
    // The quit request is global state that TearDown doesn't reset, so it is withdrawn here.
    kv_state.quit_requested = false;
}

TEST_F(ScreenUpdateTest, TheLoadingIndicatorFadesWithTheLoaders) {
    ScreenManagerTestAccess(m).loading_alpha = 0.0f;
    m.IncLoadingCount();
    // The indicator moves by 3 per second both ways: a sixth of a second adds 0.5, and a quarter
    // takes 0.75 off the full value. The steps of one second would overshoot and show that the
    // value stops at 1 and at 0.
    m.UpdateLoadingIndicator(1.0f / 6.0f);
    EXPECT_FLOAT_EQ(0.5f, ScreenManagerTestAccess(m).loading_alpha);
    m.UpdateLoadingIndicator(1.0f);
    EXPECT_FLOAT_EQ(1.0f, ScreenManagerTestAccess(m).loading_alpha);
    m.DecLoadingCount();
    m.UpdateLoadingIndicator(0.25f);
    EXPECT_FLOAT_EQ(0.25f, ScreenManagerTestAccess(m).loading_alpha);
    m.UpdateLoadingIndicator(1.0f);
    EXPECT_FLOAT_EQ(0.0f, ScreenManagerTestAccess(m).loading_alpha);
}

TEST_F(ScreenUpdateTest, TheVirtualScreenKeepsItsMinimumAndScales) {
    ProgramRecord()->parms.width = 1024;
    m.SetScreenSize(10, 5);
    EXPECT_EQ(16, GetScreenSize().width);
    EXPECT_EQ(16, GetScreenSize().height);
    m.SetScreenSize(1024, 768); // the reference size
    EXPECT_EQ(1.0f, GetScreenSize().cover_scale);
    EXPECT_EQ(1.0f, GetScreenSize().reference_scale);
    m.SetScreenSize(1025, 768);
    EXPECT_FLOAT_EQ(1027.0f / 1024.0f, GetScreenSize().cover_scale);
    m.SetScreenSize(1024, 768);
    // Only cover_scale is changed, and the result doubles, so this is the factor that
    // ApplyReferenceScale uses despite its name. It is put back at the end because the manager's
    // size outlives the test.
    ScreenManagerTestAccess(m).size.cover_scale = 2.0f;
    Vector2 scaled = m.ApplyReferenceScale(Vector2(10.0f, 20.0f));
    EXPECT_FLOAT_EQ(20.0f, scaled.x);
    EXPECT_FLOAT_EQ(40.0f, scaled.y);
    ScreenManagerTestAccess(m).size.cover_scale = 1.0f;
}

} // namespace
