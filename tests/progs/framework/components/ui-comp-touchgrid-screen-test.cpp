// A touch grid on a real screen: a UI file makes it with a button in its first cell, and engine
// pointer events go through the screen manager to the grid and the cursors. A tap on the button
// clicks it; a drag that starts on it turns the page, and lifting the finger over the button
// then clicks nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../screens/screen-test-env.h"
#include "components/ui-comp-touchgrid.h"
#include "korva-names.h"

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

class ClickScreen : public TestScreen {
  public:
    using TestScreen::TestScreen;
    bool OnCompClicked(UIComp *comp, int code) override {
        (void)code;
        clicked.push_back(comp->name);
        return true;
    }
    std::vector<std::string> clicked;
};

class TouchGridScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m.ResetCursors();
        m.cursors[0].position = Vector2(0.0f, 0.0f);
        m.touch_interface = false;
        m.stack.Clear();
        m.all_screens_preloaded = true;
        ASSERT_TRUE(env.core.WriteImage("ui/button.png", 40, 40, Rgba{255, 255, 255, 255}));
        ASSERT_TRUE(env.Write("ui/pages.lua", kPagesUI));
        env.LoadTemplates("");
        screen = new ClickScreen("TouchPages" + std::to_string(serial++));
        env.Adopt(screen);
        ASSERT_TRUE(screen->LoadUI("ui/pages.lua"));
        screen->preloaded = true;
        m.PushScreen(screen, 0);
        screen->trans = 1.0f;
        grid = static_cast<UICompTouchGrid *>(screen->GetComp("Pages"));
        play = screen->GetComp("Play");
        ASSERT_NE(nullptr, grid);
        ASSERT_EQ(UICOMP_TOUCHGRID, grid->type);
        ASSERT_NE(nullptr, play);
        ASSERT_EQ(play->parent, grid);
        Frame();
    }

    void TearDown() override {
        m.stack.Clear();
        m.ResetCursors();
        m.all_screens_preloaded = false;
    }

    void Pointer(int type, float x, float y) {
        KvEvent event = {};
        event.type = type;
        event.pointer.x = (int32_t)x;
        event.pointer.y = (int32_t)y;
        event.pointer.prev_x = (int32_t)last.x;
        event.pointer.prev_y = (int32_t)last.y;
        event.pointer.button = KV_KEY_MOUSE_BUTTON_LEFT;
        last = Vector2(x, y);
        m.OnEvent(&event);
    }
    void Frame(float dt = 0.02f) { m.UpdateStack(dt); }

    ScreenManager &m = g_ScreenManager;
    ScreenTestEnv env;
    ClickScreen *screen = nullptr;
    UICompTouchGrid *grid = nullptr;
    UIComp *play = nullptr;
    Vector2 last = Vector2(0.0f, 0.0f);
    static int serial;
};

int TouchGridScreenTest::serial = 0;

TEST_F(TouchGridScreenTest, ATapOnAButtonInTheGridClicksItAndTurnsNoPage) {
    Vector2 corner = play->GetAlignedPosition();
    EXPECT_EQ(256.0f + 20, corner.x) << "a tenth into the grid's 200 x 100 cell";
    EXPECT_EQ(192.0f + 10, corner.y);
    last = corner + Vector2(20, 20);
    Pointer(KV_EVENT_BUTTON_DOWN, corner.x + 20, corner.y + 20);
    EXPECT_TRUE(grid->pressed);
    Frame();
    Pointer(KV_EVENT_POINTER_MOVE, corner.x + 14, corner.y + 20);
    Frame();
    Pointer(KV_EVENT_BUTTON_UP, corner.x + 14, corner.y + 20);
    Frame();
    EXPECT_EQ(std::vector<std::string>{"Play"}, screen->clicked);
    EXPECT_EQ(0, grid->axis_x.selected_step);
}

TEST_F(TouchGridScreenTest, ADragThatStartsOnTheButtonTurnsThePageAndClicksNothing) {
    Vector2 corner = play->GetAlignedPosition();
    last = corner + Vector2(30, 20);
    Pointer(KV_EVENT_BUTTON_DOWN, corner.x + 30, corner.y + 20);
    Frame();
    EXPECT_TRUE(m.IsCursorLockedTo(play)) << "the finger presses the button";
    Pointer(KV_EVENT_POINTER_MOVE, corner.x + 9, corner.y + 20);
    EXPECT_EQ(1, grid->axis_x.selected_step) << "21 units flick the page";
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
    ASSERT_TRUE(grid->axis_x.IsSettled());
    Vector2 moved = play->GetAlignedPosition();
    EXPECT_EQ(corner.x - 200.0f, moved.x);
    grid->axis_x.SetStepInstant(0);
    moved = play->GetAlignedPosition();
    last = moved + Vector2(20, 20);
    Pointer(KV_EVENT_BUTTON_DOWN, moved.x + 20, moved.y + 20);
    Frame();
    Pointer(KV_EVENT_BUTTON_UP, moved.x + 20, moved.y + 20);
    Frame();
    EXPECT_EQ(std::vector<std::string>{"Play"}, screen->clicked);
}

} // namespace
