// A touch field on a real screen: a UI file makes it with a button inside, engine pointer events
// go through the screen manager to the field and the cursors, and the script calls move and zoom
// it. A tap on the button clicks it; a drag that starts on it scrolls the content and clicks
// nothing; the view stays clipped at any zoom.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../screens/screen-test-env.h"
#include "components/ui-comp-touchfield.h"
#include "korva-names.h"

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

class TouchFieldScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UICompTouchField::touch_down[0] = UICompTouchField::touch_down[1] = false;
        m.ResetCursors();
        m.cursors[0].position = Vector2(0.0f, 0.0f);
        m.touch_interface = false;
        m.stack.Clear();
        m.all_screens_preloaded = true;
        ASSERT_TRUE(env.core.WriteImage("ui/button.png", 40, 40, Rgba{255, 255, 255, 255}));
        ASSERT_TRUE(env.Write("ui/map.lua", kMapUI));
        env.LoadTemplates("");
        screen = new ClickScreen("TouchMap" + std::to_string(serial++));
        env.Adopt(screen);
        ASSERT_TRUE(screen->LoadUI("ui/map.lua"));
        screen->preloaded = true;
        m.PushScreen(screen, 0);
        screen->trans = 1.0f;
        field = static_cast<UICompTouchField *>(screen->GetComp("Map"));
        play = screen->GetComp("Play");
        ASSERT_NE(nullptr, field);
        ASSERT_EQ(UICOMP_TOUCHFIELD, field->type);
        ASSERT_NE(nullptr, play);
        ASSERT_EQ(play->parent, field);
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
        event.pointer.button = KV_KEY_MOUSE_BUTTON_LEFT;
        m.OnEvent(&event);
    }
    void Frame(float dt = 0.02f) { m.UpdateStack(dt); }
    void Run(const std::string &code) { env.Run(screen->ui_set, code); }

    ScreenManager &m = g_ScreenManager;
    ScreenTestEnv env;
    ClickScreen *screen = nullptr;
    UICompTouchField *field = nullptr;
    UIComp *play = nullptr;
    static int serial;
};

int TouchFieldScreenTest::serial = 0;

TEST_F(TouchFieldScreenTest, ATapOnAButtonInsideTheFieldClicksItAndScrollsNothing) {
    Vector2 corner = play->GetAlignedPosition();
    EXPECT_EQ(256.0f + 20, corner.x) << "a tenth into the field's 200 x 100 view";
    EXPECT_EQ(192.0f + 10, corner.y);
    Pointer(KV_EVENT_BUTTON_DOWN, corner.x + 20, corner.y + 20);
    EXPECT_TRUE(field->pressed);
    Frame();
    Pointer(KV_EVENT_POINTER_MOVE, corner.x + 14, corner.y + 20);
    Frame();
    Pointer(KV_EVENT_BUTTON_UP, corner.x + 14, corner.y + 20);
    Frame();
    EXPECT_EQ(std::vector<std::string>{"Play"}, screen->clicked);
    EXPECT_EQ(0.0f, field->axis_x.value);
}

TEST_F(TouchFieldScreenTest, ADragThatStartsOnTheButtonScrollsTheContentAndClicksNothing) {
    Vector2 corner = play->GetAlignedPosition();
    Pointer(KV_EVENT_BUTTON_DOWN, corner.x + 20, corner.y + 20);
    Frame();
    Pointer(KV_EVENT_POINTER_MOVE, corner.x + 4, corner.y + 20);
    EXPECT_EQ(16.0f, field->axis_x.value);
    Frame();
    Pointer(KV_EVENT_POINTER_MOVE, corner.x - 26, corner.y + 20);
    EXPECT_EQ(46.0f, field->axis_x.value);
    Frame();
    Pointer(KV_EVENT_BUTTON_UP, corner.x - 26, corner.y + 20);
    Frame();
    EXPECT_TRUE(screen->clicked.empty()) << screen->clicked.at(0);
    EXPECT_GT(field->axis_x.value, 46.0f) << "the release flings on";
    EXPECT_FLOAT_EQ(corner.x - field->axis_x.value, play->GetAlignedPosition().x)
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
    EXPECT_TRUE(field->axis_x.moving);
    for (int i = 0; i < 5; i++)
        Frame(0.1f);
    EXPECT_NEAR(44.4016, field->axis_x.value, 1e-3);
    for (int i = 0; i < 5; i++)
        Frame(0.1f);
    EXPECT_FLOAT_EQ(100.0f, field->axis_x.value);
    Run("AutoMoveTouchfieldTo ('Map', 'y', 484, 0, false, false)");
    EXPECT_EQ(100.0f, field->axis_y.value) << "at once";
    EXPECT_EQ("100",
              LuaResult(screen->ui_set->lua, "result = GetProperty ('Map:touchfield.value_y')"));

    Run("SetProperty ('Map:touchfield.min_zoom_factor', 0.5)\n"
        "SetProperty ('Map:touchfield.max_zoom_factor', 2)\n"
        "SetTouchfieldZoomPos ('Map', 0, 0)\n"
        "ZoomTouchfieldTo ('Map', 3)");
    EXPECT_EQ(2.0f, field->target_zoom);
    for (int i = 0; i < 40; i++)
        Frame(0.05f);
    EXPECT_EQ(2.0f, field->zoom);
    EXPECT_EQ("100",
              LuaResult(screen->ui_set->lua, "result = GetProperty ('Map:touchfield.area_width')"));
    EXPECT_FLOAT_EQ(100.0f, field->axis_x.value) << "zoomed about the view's corner";

    // The view keeps its size on the screen and still clips the button; the button grows with
    // the content.
    env.recorder.Clear();
    screen->DrawComps();
    std::vector<std::vector<double>> scissors;
    for (const KvRecorder::Call &call : env.recorder.Calls("PushScissorRectangle"))
        scissors.push_back(call.numbers);
    EXPECT_EQ((std::vector<std::vector<double>>{{256, 192, 200, 100}}), scissors);
    EXPECT_EQ(80.0f, play->width);
}

} // namespace
