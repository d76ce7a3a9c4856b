// A touch grid on a real screen: a UI file makes it with a button in its first cell, and engine
// pointer events go through the screen manager to the grid and the cursors. A tap on the button
// clicks it; a drag that starts on it turns the page, and lifting the finger over the button
// then clicks nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ui-comp-touchgrid.h"
#include "scrolling-screen-test.h"
#include "ui-comp-touchgrid-test-access.h"

namespace {

const char *const kPagesUI = "CreateComp ('TouchGrid', 'Pages')\n"
                             "SetProperty ('position_type', 'RELATIVE_TO_SCREEN')\n"
                             "SetProperty ('position', 0.25, 0.25)\n"
                             "SetProperty ('scale_type', 'ACTUAL_SIZE')\n"
                             "SetProperty ('touchgrid.num_steps_axis_x', 3)\n"
                             "SetProperty ('touchgrid.step_size_axis_x', 200)\n"
                             "SetProperty ('touchgrid.step_size_axis_y', 100)\n"
                             "CreateComp ('Button', 'Play')\n"
                             "SetProperty ('parent', 'Pages')\n"
                             "SetProperty ('position', 0.1, 0.1)\n"
                             "SetProperty ('scale_type', 'ACTUAL_SIZE')\n"
                             "SetProperty ('button.bm_idle', 'ui/button.png')\n";

class TouchGridScreenTest : public ScrollingScreenTest {
  protected:
    void SetUp() override {
        Show(kPagesUI, "TouchPages", "Pages", UICOMP_TOUCHGRID);
        grid = static_cast<UICompTouchGrid *>(comp);
    }

    // The grid follows the pointer from where it was last.
    void Pointer(int type, float x, float y) {
        PointerFrom(type, x, y, last.x, last.y);
        last = Vector2(x, y);
    }

    UICompTouchGrid *grid = nullptr;
    Vector2 last = Vector2(0.0f, 0.0f);
};

TEST_F(TouchGridScreenTest, ATapOnAButtonInTheGridClicksItAndTurnsNoPage) {
    Vector2 corner = play->GetAlignedPosition();
    EXPECT_EQ(256.0f + 20, corner.x) << "a tenth into the grid's 200 x 100 cell";
    EXPECT_EQ(192.0f + 10, corner.y);
    last = corner + Vector2(20, 20);
    Pointer(KV_EVENT_BUTTON_DOWN, corner.x + 20, corner.y + 20);
    EXPECT_TRUE(UICompTouchGridTestAccess(*grid).pressed);
    Frame();
    Pointer(KV_EVENT_POINTER_MOVE, corner.x + 14, corner.y + 20);
    Frame();
    Pointer(KV_EVENT_BUTTON_UP, corner.x + 14, corner.y + 20);
    Frame();
    EXPECT_EQ(std::vector<std::string>{"Play"}, screen->clicked);
    EXPECT_EQ(0, UICompTouchGridTestAccess(*grid).axis_x.selected_step);
}

TEST_F(TouchGridScreenTest, ADragThatStartsOnTheButtonTurnsThePageAndClicksNothing) {
    Vector2 corner = play->GetAlignedPosition();
    last = corner + Vector2(30, 20);
    Pointer(KV_EVENT_BUTTON_DOWN, corner.x + 30, corner.y + 20);
    Frame();
    EXPECT_TRUE(m.IsCursorLockedTo(play)) << "the finger presses the button";
    Pointer(KV_EVENT_POINTER_MOVE, corner.x + 9, corner.y + 20);
    EXPECT_EQ(1, UICompTouchGridTestAccess(*grid).axis_x.selected_step)
        << "21 units flick the page";
    Frame();
    EXPECT_FALSE(m.IsCursorLockedTo(play)) << "let go while the page moves";
    // The finger comes back over the button and lifts.
    Vector2 now = play->GetAlignedPosition();
    Pointer(KV_EVENT_POINTER_MOVE, now.x + 20, now.y + 20);
    Frame();
    Pointer(KV_EVENT_BUTTON_UP, now.x + 20, now.y + 20);
    Frame();
    EXPECT_TRUE(screen->clicked.empty()) << screen->clicked.at(0);

    // Once the page rests, the button (now a page to the left) takes taps again.
    for (int i = 0; i < 200; i++)
        Frame(0.05f);
    ASSERT_TRUE(UICompTouchGridTestAccess(*grid).axis_x.IsSettled());
    Vector2 moved = play->GetAlignedPosition();
    EXPECT_EQ(corner.x - 200.0f, moved.x);
    UICompTouchGridTestAccess(*grid).axis_x.SetStepInstant(0);
    moved = play->GetAlignedPosition();
    last = moved + Vector2(20, 20);
    Pointer(KV_EVENT_BUTTON_DOWN, moved.x + 20, moved.y + 20);
    Frame();
    Pointer(KV_EVENT_BUTTON_UP, moved.x + 20, moved.y + 20);
    Frame();
    EXPECT_EQ(std::vector<std::string>{"Play"}, screen->clicked);
}

} // namespace
