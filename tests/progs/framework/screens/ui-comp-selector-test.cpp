// The focus selector's drawing (the component's own selector bitmap, the corner art settling on
// the component, the outline while the art is not on the GPU) and the selection frame's corners,
// turned about the component's static position and grabbed within 5 pixels.
#include "screens/ui-comp-selector.h"

#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "components/ui-comp.h"
#include "draw.h"
#include "screen-manager-test-access.h"
#include "screen-test-env.h"
#include "ui-comp-test-access.h"
#include "upload-queue.h"

namespace {

// Checks the selection frame and the selector on one 100 by 40 box, mostly through the drawing
// calls a KvRecorder collects, so the recorder has to exist before the Draw it observes. The frame
// is filled by SetFromComp and answers in screen pixels, while the selector draws under a pushed
// transform, in coordinates about the box's centre. What the selector draws depends on the
// component's own bitmap and on the corner art being uploaded, so an image is written, loaded and
// passed through ResourceQueue before Draw. The last test replaces the selector held by the global
// screen manager.
class SelectorTest : public ::testing::Test {
  protected:
    // Positions are fractions of a 1024 by 768 screen, so with align 0 the box spans (200, 300) to
    // (300, 340), the numbers the tests below rely on.
    void SetUp() override {
        comp.SetName("Box");
        comp.SetSize(100.0f, 40.0f);
        comp.SetAlign(0);
        UICompTestAccess(comp).position_type = UICOMP_POSITION_RELATIVE_TO_SCREEN;
        comp.MoveTo(Vector3(200.0f / 1024.0f, 300.0f / 768.0f, 0.0f));
    }

    // Declared first, so it is built before the component and the selector and destroyed after
    // them.
    ScreenTestEnv env;
    UIComp comp;
    UICompSelector selector{"Default"};
};

TEST_F(SelectorTest, TheFrameFindsACornerWithinFivePixelsOnBothAxes) {
    SelectionFrame frame;
    frame.SetFromComp(&comp);
    EXPECT_EQ(100, frame.width);
    EXPECT_EQ(40, frame.height);
    // Corners count from the top left: 0, 1 top right, 2 bottom right, 3 bottom left, and -1 for
    // none. The reach includes 5 itself: 195 is 5 from 200 and hits, 194 is 6 away and misses even
    // with y exact.
    struct Case {
        float x, y;
        int corner;
    } cases[] = {
        {200.0f, 300.0f, 0},           {195.0f, 295.0f, 0}, {194.0f, 300.0f, -1},
        {200.0f, 306.0f, -1},          {305.0f, 295.0f, 1}, {306.0f, 300.0f, -1},
        {300.0f, 345.0f, 2},           {196.0f, 336.0f, 3}, {250.0f, 320.0f, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(c.corner, frame.GetCornerAt(c.x, c.y));
    }
}

TEST_F(SelectorTest, ATurnedComponentsCornersTurnAboutItsStaticPosition) {
    comp.SetOwnAngle(kPi / 2.0f);
    SelectionFrame frame;
    frame.SetFromComp(&comp);
    Vector2 pivot = comp.GetStaticPosition();
    EXPECT_FLOAT_EQ(pivot.x, frame.position.x);
    // The box (200, 300)-(300, 340) turned by a quarter about (200, 300): x' = 200 - dy,
    // y' = 300 + dx.
    const float expected[4][2] = {{200.0f, 300.0f}, {200.0f, 400.0f}, {160.0f, 400.0f}, {160.0f, 300.0f}};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(expected[i][0], frame.corners[i].x, 1e-3);
        EXPECT_NEAR(expected[i][1], frame.corners[i].y, 1e-3);
    }
    // This point is 3 and 2 pixels from the turned corner 1 at (200, 400), but far from (300,
    // 300), where that corner lies unturned, so the grab must follow the turn.
    EXPECT_EQ(1, frame.GetCornerAt(203.0f, 398.0f));
}

TEST_F(SelectorTest, ThickEdgesAddFourOnePixelCopies) {
    SelectionFrame frame;
    frame.SetFromComp(&comp);
    KvRecorder recorder;
    frame.Draw(false);
    EXPECT_EQ(4, recorder.Count("DrawLine"));
    recorder.Clear();
    frame.Draw(true);
    std::vector<KvRecorder::Call> lines = recorder.Calls("DrawLine");
    ASSERT_EQ(20u, lines.size());
    EXPECT_EQ((std::vector<double>{200, 300, 300, 300}), lines[0].numbers);
    EXPECT_EQ((std::vector<double>{199, 300, 299, 300}), lines[1].numbers);
    EXPECT_EQ((std::vector<double>{200, 301, 300, 301}), lines[4].numbers);
}

TEST_F(SelectorTest, WithoutTheCornerArtTheSelectorOutlinesTheComponentOrShowsItsOwnBitmap) {
    comp.SetAlpha(0.5f);
    {
        KvRecorder recorder;
        selector.Draw(&comp, nullptr, 0.8f);
        EXPECT_EQ("PushTransform", recorder.Rows().front());
        EXPECT_EQ("PopTransform", recorder.Rows().back());
        // The unscaled component about its centre.
        EXPECT_EQ(4, recorder.Count("DrawLine"));
        EXPECT_EQ(0, recorder.Count("DrawBitmapRS"));
        EXPECT_EQ((std::vector<double>{-50, -20, 50, -20}), recorder.Calls("DrawLine")[0].numbers);
        // The component's alpha times the one passed to Draw: 0.5 * 0.8 = 0.4.
        EXPECT_NEAR(0.4, recorder.Calls("SetAlpha").back().numbers[0], 1e-6);
    }
    // The component's own selector replaces the corners, unturned and unscaled at its centre.
    ASSERT_TRUE(env.core.WriteImage("ui/own-selector.png", 8, 8, Rgba{255, 0, 0, 255}));
    UICompTestAccess(comp).bm_selector = kv->GetBitmap("ui/own-selector.png");
    ResourceQueue();
    {
        KvRecorder recorder;
        selector.Draw(&comp, nullptr, 1.0f);
        std::vector<KvRecorder::Call> drawn = recorder.Calls("DrawBitmapRS");
        ASSERT_EQ(1u, drawn.size());
        EXPECT_EQ("ui/own-selector.png", drawn[0].text);
        // The numbers are x, y, angle and scale.
        EXPECT_EQ((std::vector<double>{0, 0, 0, 1}), drawn[0].numbers);
        EXPECT_EQ(0, recorder.Count("DrawLine"));
    }
    // The test took this reference itself, so it gives it back, and does so before clearing the
    // field that the getter reads.
    kv->ReleaseBitmap(comp.GetSelectorBitmap());
    UICompTestAccess(comp).bm_selector = nullptr;
}

TEST_F(SelectorTest, TheCornersSettleOnTheComponentAsTheHoverClockGrows) {
    ASSERT_TRUE(env.core.WriteImage(SELECTOR_CORNER_BITMAP, 8, 8, Rgba{255, 255, 255, 255}));
    KvBitmap *corner = kv->GetBitmap(SELECTOR_CORNER_BITMAP);
    ResourceQueue(); // the frame's uploads
    // Without a drawable corner the selector would fall back to the outline, and the counts below
    // would fail for the wrong reason.
    ASSERT_TRUE(KVI_IsBitmapDrawable(corner));
    for (float hover : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(hover);
        UICompTestAccess(comp).time_cursor_over = hover;
        KvRecorder recorder;
        selector.Draw(&comp, nullptr, 1.0f);
        std::vector<KvRecorder::Call> corners = recorder.Calls("DrawBitmapRS");
        ASSERT_EQ(4u, corners.size());
        // The scale shrinks from 1.1 to 1 as the hover time goes from 0 to 1 and moves the corners
        // with it: at 0.5 it is 1.05, which puts the first corner at (-52.5, -21).
        const double s = 1.1 - 0.1 * hover, pi = kPiDouble;
        const double expected[4][3] = {{-s * 50, -s * 20, 0.0},
                                       {s * 50, -s * 20, pi / 2},
                                       {s * 50, s * 20, -pi},
                                       {-s * 50, s * 20, -pi / 2}};
        for (int i = 0; i < 4; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(SELECTOR_CORNER_BITMAP, corners[i].text);
            EXPECT_NEAR(expected[i][0], corners[i].numbers[0], 1e-4);
            EXPECT_NEAR(expected[i][1], corners[i].numbers[1], 1e-4);
            EXPECT_NEAR(expected[i][2], corners[i].numbers[2], 1e-4);
            EXPECT_NEAR(s, corners[i].numbers[3], 1e-6);
        }
        EXPECT_EQ(0, recorder.Count("DrawLine"));
    }
    kv->ReleaseBitmap(corner);
}

TEST_F(SelectorTest, TheManagerOwnsOneSelectorAndReplacesIt) {
    ScreenManager &m = g_ScreenManager;
    ASSERT_NE(nullptr, ScreenManagerTestAccess(m).selector);
    EXPECT_STREQ("Default", ScreenManagerTestAccess(m).selector->GetName());
    m.SetSelector(new UICompSelector("Other"));
    EXPECT_STREQ("Other", ScreenManagerTestAccess(m).selector->GetName());
    // The manager outlives this test, so it is left with a selector of the name it started with.
    m.SetSelector(new UICompSelector("Default"));
}

} // namespace
