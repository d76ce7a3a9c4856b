// Shared by the tests of a scrolling component on a real screen (touch field, touch grid): a UI
// file makes the component with a button "Play" inside, the screen records what it is told was
// clicked, and engine pointer events go through the screen manager. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../screens/screen-test-env.h"
#include "korva-names.h"
#include "screen-manager-test-access.h"
#include "screen-test-access.h"

class ClickScreen : public TestScreen {
  public:
    using TestScreen::TestScreen;
    bool OnCompClicked(UIComp *comp, int code) override {
        (void)code;
        clicked.push_back(comp->GetName());
        return true;
    }
    std::vector<std::string> clicked;
};

class ScrollingScreenTest : public ::testing::Test {
  protected:
    // Loads the UI file on a new screen named after the prefix and pushes it; the component of
    // that name and kind holds "Play".
    void Show(const char *ui_text, const std::string &screen_prefix, const char *comp_name,
              int comp_type) {
        m.ResetCursors();
        ScreenManagerTestAccess(m).cursors[0].position = Vector2(0.0f, 0.0f);
        ScreenManagerTestAccess(m).touch_interface = false;
        ScreenManagerTestAccess(m).stack.Clear();
        m.SetAllScreensPreloaded(true);
        ASSERT_TRUE(env.core.WriteImage("ui/button.png", 40, 40, Rgba{255, 255, 255, 255}));
        ASSERT_TRUE(env.Write("ui/scrolling.lua", ui_text));
        env.LoadTemplates("");
        static int serial = 0;
        screen = new ClickScreen(screen_prefix + std::to_string(serial++));
        env.Adopt(screen);
        ASSERT_TRUE(screen->LoadUI("ui/scrolling.lua"));
        ScreenTestAccess(screen).preloaded = true;
        m.PushScreen(screen, 0);
        screen->SetTrans(1.0f);
        comp = screen->GetComp(comp_name);
        play = screen->GetComp("Play");
        ASSERT_NE(nullptr, comp);
        ASSERT_EQ(comp_type, comp->GetType());
        ASSERT_NE(nullptr, play);
        ASSERT_EQ(play->GetParent(), comp);
        Frame();
    }

    void TearDown() override {
        ScreenManagerTestAccess(m).stack.Clear();
        m.ResetCursors();
        m.SetAllScreensPreloaded(false);
    }

    // A left-button pointer event at (x, y), coming from (prev_x, prev_y).
    void PointerFrom(int type, float x, float y, float prev_x, float prev_y) {
        KvEvent event = {};
        event.type = type;
        event.pointer.x = (int32_t)x;
        event.pointer.y = (int32_t)y;
        event.pointer.prev_x = (int32_t)prev_x;
        event.pointer.prev_y = (int32_t)prev_y;
        event.pointer.button = KV_KEY_MOUSE_BUTTON_LEFT;
        m.OnEvent(&event);
    }
    void Frame(float dt = 0.02f) { m.UpdateStack(dt); }

    ScreenManager &m = g_ScreenManager;
    ScreenTestEnv env;
    ClickScreen *screen = nullptr;
    UIComp *comp = nullptr;
    UIComp *play = nullptr;
};
