// A touch field on a real screen: a UI file makes it with a button inside, engine pointer events
// go through the screen manager to the field and the cursors, and the script calls move and zoom
// it. A tap on the button clicks it; a drag that starts on it scrolls the content and clicks
// nothing; the view stays clipped at any zoom.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ui-comp-touchfield.h"
#include "scrolling-screen-test.h"
#include "ui-comp-touchfield-test-access.h"

namespace {

const char *const kMapUI = "CreateComp ('TouchField', 'Map')\n"
                           "SetProperty ('position_type', 'RELATIVE_TO_SCREEN')\n"
                           "SetProperty ('position', 0.25, 0.25)\n"
                           "SetProperty ('scale_type', 'ACTUAL_SIZE')\n"
                           "SetProperty ('touchfield.area_width', 200)\n"
                           "SetProperty ('touchfield.area_height', 100)\n"
                           "SetProperty ('touchfield.content_width', 1000)\n"
                           "SetProperty ('touchfield.content_height', 1000)\n"
                           "SetProperty ('touchfield.clip_children', true)\n"
                           "CreateComp ('Button', 'Play')\n"
                           "SetProperty ('parent', 'Map')\n"
                           "SetProperty ('position', 0.1, 0.1)\n"
                           "SetProperty ('scale_type', 'ACTUAL_SIZE')\n"
                           "SetProperty ('button.bm_idle', 'ui/button.png')\n";

class TouchFieldScreenTest : public ScrollingScreenTest {
  protected:
    void SetUp() override {
        UICompTouchFieldTestAccess::touch_down()[0] = UICompTouchFieldTestAccess::touch_down()[1] =
            false;
        Show(kMapUI, "TouchMap", "Map", UICOMP_TOUCHFIELD);
        field = static_cast<UICompTouchField *>(comp);
    }

    void Pointer(int type, float x, float y) { PointerFrom(type, x, y, 0.0f, 0.0f); }
    void Run(const std::string &code) { env.Run(screen->GetUISet(), code); }

    UICompTouchField *field = nullptr;
};

TEST_F(TouchFieldScreenTest, ATapOnAButtonInsideTheFieldClicksItAndScrollsNothing) {
    Vector2 corner = play->GetAlignedPosition();
    EXPECT_EQ(256.0f + 20, corner.x) << "a tenth into the field's 200 x 100 view";
    EXPECT_EQ(192.0f + 10, corner.y);
    Pointer(KV_EVENT_BUTTON_DOWN, corner.x + 20, corner.y + 20);
    EXPECT_TRUE(UICompTouchFieldTestAccess(field).pressed);
    Frame();
    Pointer(KV_EVENT_POINTER_MOVE, corner.x + 14, corner.y + 20);
    Frame();
    Pointer(KV_EVENT_BUTTON_UP, corner.x + 14, corner.y + 20);
    Frame();
    EXPECT_EQ(std::vector<std::string>{"Play"}, screen->clicked);
    EXPECT_EQ(0.0f, UICompTouchFieldTestAccess(field).axis_x.value);
}

TEST_F(TouchFieldScreenTest, ADragThatStartsOnTheButtonScrollsTheContentAndClicksNothing) {
    Vector2 corner = play->GetAlignedPosition();
    Pointer(KV_EVENT_BUTTON_DOWN, corner.x + 20, corner.y + 20);
    Frame();
    Pointer(KV_EVENT_POINTER_MOVE, corner.x + 4, corner.y + 20);
    EXPECT_EQ(16.0f, UICompTouchFieldTestAccess(field).axis_x.value);
    Frame();
    Pointer(KV_EVENT_POINTER_MOVE, corner.x - 26, corner.y + 20);
    EXPECT_EQ(46.0f, UICompTouchFieldTestAccess(field).axis_x.value);
    Frame();
    Pointer(KV_EVENT_BUTTON_UP, corner.x - 26, corner.y + 20);
    Frame();
    EXPECT_TRUE(screen->clicked.empty()) << screen->clicked.at(0);
    EXPECT_GT(UICompTouchFieldTestAccess(field).axis_x.value, 46.0f) << "the release flings on";
    EXPECT_FLOAT_EQ(corner.x - UICompTouchFieldTestAccess(field).axis_x.value,
                    play->GetAlignedPosition().x)
        << "the button moves with the content";

    // Once at rest, the button takes taps again.
    for (int i = 0; i < 100; i++)
        Frame(0.05f);
    Vector2 moved = play->GetAlignedPosition();
    Pointer(KV_EVENT_BUTTON_DOWN, moved.x + 20, moved.y + 20);
    Frame();
    Pointer(KV_EVENT_BUTTON_UP, moved.x + 20, moved.y + 20);
    Frame();
    EXPECT_EQ(std::vector<std::string>{"Play"}, screen->clicked);
}

TEST_F(TouchFieldScreenTest, ScriptsMoveAndZoomTheField) {
    // The target comes to the middle of a reference-sized (1024 x 768) view: 612 - 512 = 100.
    // Without ease flags the motion eases in and out.
    Run("AutoMoveTouchfieldTo ('Map', 'x', 612, 1)");
    EXPECT_TRUE(UICompTouchFieldTestAccess(field).axis_x.moving);
    for (int i = 0; i < 5; i++)
        Frame(0.1f);
    EXPECT_NEAR(44.4016, UICompTouchFieldTestAccess(field).axis_x.value, 1e-3);
    for (int i = 0; i < 5; i++)
        Frame(0.1f);
    EXPECT_FLOAT_EQ(100.0f, UICompTouchFieldTestAccess(field).axis_x.value);
    Run("AutoMoveTouchfieldTo ('Map', 'y', 484, 0, false, false)");
    EXPECT_EQ(100.0f, UICompTouchFieldTestAccess(field).axis_y.value) << "at once";
    EXPECT_EQ("100", LuaResult(screen->GetUISet()->GetLua(),
                               "result = GetProperty ('Map:touchfield.value_y')"));

    Run("SetProperty ('Map:touchfield.min_zoom_factor', 0.5)\n"
        "SetProperty ('Map:touchfield.max_zoom_factor', 2)\n"
        "SetTouchfieldZoomPos ('Map', 0, 0)\n"
        "ZoomTouchfieldTo ('Map', 3)");
    EXPECT_EQ(2.0f, UICompTouchFieldTestAccess(field).target_zoom);
    for (int i = 0; i < 40; i++)
        Frame(0.05f);
    EXPECT_EQ(2.0f, UICompTouchFieldTestAccess(field).zoom);
    EXPECT_EQ("100", LuaResult(screen->GetUISet()->GetLua(),
                               "result = GetProperty ('Map:touchfield.area_width')"));
    EXPECT_FLOAT_EQ(100.0f, UICompTouchFieldTestAccess(field).axis_x.value)
        << "zoomed about the view's corner";

    // The view keeps its size on the screen and still clips the button; the button grows with
    // the content.
    env.recorder.Clear();
    screen->DrawComps();
    std::vector<std::vector<double>> scissors;
    for (const KvRecorder::Call &call : env.recorder.Calls("PushScissorRectangle"))
        scissors.push_back(call.numbers);
    EXPECT_EQ((std::vector<std::vector<double>>{{256, 192, 200, 100}}), scissors);
    EXPECT_EQ(80.0f, play->GetWidth());
}

} // namespace
