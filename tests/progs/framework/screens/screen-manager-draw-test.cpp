// The screen manager's drawing: which screens are drawn (from the highest one that covers the
// screen), with their event scripts, and the loading indicator's look as it fades and turns.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "screen-flow-env.h"
#include "screen-manager-test-access.h"
#include "screen-test-access.h"

namespace {

// Replaces a screen's drawing with a note of its name, so the call list shows which screens were
// drawn and in which order.
class DrawnScreen : public FlowScreen {
  public:
    using FlowScreen::FlowScreen;
    void Draw(float) override { calls.push_back(std::string("Draw ") + GetName()); }
};

class ScreenDrawTest : public ScreenFlowTest {
  protected:
    // Creates a screen, marks it preloaded by hand and puts it on top of the stack; calling it in
    // a row therefore builds the stack from the bottom up.
    DrawnScreen *Pushed(const std::string &name, bool covers) {
        DrawnScreen *screen = new DrawnScreen(name);
        env.Adopt(screen);
        ScreenTestAccess(screen).preloaded = true;
        screen->SetCoversScreen(covers);
        m.PushScreen(screen, 0);
        return screen;
    }
};

// With covers {true, true, false} drawing starts at S1, the higher of the two, and S0 is left out.
// The screen is cleared exactly in the rows where nothing covers it, the empty stack included.
TEST_F(ScreenDrawTest, DrawingStartsAtTheHighestCoveringScreen) {
    struct Case {
        const char *what;
        std::vector<bool> covers; // bottom first
        std::vector<std::string> drawn;
        bool cleared;
    } cases[] = {
        {"none covers", {false, false}, {"Draw S0", "Draw S1"}, true},
        {"the bottom covers", {true, false}, {"Draw S0", "Draw S1"}, false},
        {"two cover", {true, true, false}, {"Draw S1", "Draw S2"}, false},
        {"the top covers", {false, false, true}, {"Draw S2"}, false},
        {"empty", {}, {}, true},
    };
    int made = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FrameworkStubs::Reset(); // an empty stack
        std::vector<DrawnScreen *> screens;
        for (size_t i = 0; i < c.covers.size(); i++) {
            // Created under a number that goes on counting across the rows, then renamed S0, S1
            // and so on to match the expected list.
            screens.push_back(Pushed("Cover" + std::to_string(made++), c.covers[i]));
            screens.back()->SetName(("S" + std::to_string(i)).c_str());
        }
        calls.clear();
        env.recorder.Clear();
        m.Draw(0.016f);
        EXPECT_EQ(c.drawn, calls);
        EXPECT_EQ(c.cleared ? 1 : 0, env.recorder.Count("ClearScreen"));
        for (DrawnScreen *screen : screens) // names live with the screens; keep them unique
            screen->SetName(("Cover" + std::to_string(made++)).c_str());
    }
}

TEST_F(ScreenDrawTest, ClosedScreensAndTheirScriptsAreNotDrawn) {
    DrawnScreen *gone = Pushed("DrawGone", false);
    FlowScreen *scripted = Make("DrawScripted", "function OnDraw () Note ('OnDraw') end\n");
    m.PushScreen(scripted, 0);
    // The closed screen lies below the scripted one, so it is closed by its pointer and not as the
    // top of the stack.
    m.PopScreen(gone, false);
    calls.clear();
    m.Draw(0.016f);
    EXPECT_EQ(std::vector<std::string>{"Lua OnDraw"}, calls);
}

TEST_F(ScreenDrawTest, TheLoadingIndicatorFadesInAndTurns) {
    ASSERT_TRUE(env.core.WriteImage("loader/windmill.png", 40, 20, Rgba{255, 255, 255, 255}));
    // With no alpha and nothing loading, the first draw must leave the indicator out.
    ScreenManagerTestAccess(m).loading_alpha = 0.0f;
    env.recorder.Clear();
    m.Draw(0.0f);
    EXPECT_EQ(0, env.recorder.Count("DrawBitmapRS"));

    m.IncLoadingCount();
    m.UpdateLoadingIndicator(1.0f / 6.0f); // full alpha already, half size
    ASSERT_NE(nullptr, kv->GetBitmap("loader/windmill.png")); // loading takes time of its own
    // Goes to the next multiple of 1500 ms and 375 ms beyond. From 2000 that is 1000 + 375, giving
    // 3375, and 3375 % 1500 is 375: a quarter of a turn, the pi / 2 checked below.
    env.core.clock.AdvanceMs(1500 - kv->GetTime() % 1500 + 375);
    env.recorder.Clear();
    m.Draw(0.0f);
    std::vector<KvRecorder::Call> drawn = env.recorder.Calls("DrawBitmapRS");
    ASSERT_EQ(1u, drawn.size());
    EXPECT_EQ("loader/windmill.png", drawn[0].text);
    // In the corner of the 1024 x 768 screen, a quarter turn after a whole one.
    EXPECT_FLOAT_EQ(1024.0f - 36.0f, (float)drawn[0].numbers[0]);
    EXPECT_FLOAT_EQ(768.0f - 26.0f, (float)drawn[0].numbers[1]);
    // The tolerance of 0.01 radians is worth about 2.4 ms of a 1500 ms turn.
    EXPECT_NEAR(kPiDouble / 2.0, drawn[0].numbers[2], 0.01);
    EXPECT_FLOAT_EQ(KV_EaseInOut(0.5f), (float)drawn[0].numbers[3]);
    std::vector<KvRecorder::Call> alphas = env.recorder.Calls("SetAlpha");
    ASSERT_FALSE(alphas.empty());
    EXPECT_FLOAT_EQ(1.0f, (float)alphas.front().numbers[0]);
    // Balances the count raised above and hides the indicator, as the manager is shared with later
    // tests.
    m.DecLoadingCount();
    ScreenManagerTestAccess(m).loading_alpha = 0.0f;
}

} // namespace
