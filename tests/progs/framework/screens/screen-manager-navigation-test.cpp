// Keyboard and gamepad navigation over a screen of buttons, with key and pad states set in the
// core's table: held keys and their repeat, components that take a key, the order of the
// directions, the stick threshold, the list order and the direction search, and the selector
// drawn on the cursor's component.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "components/ui-comp.h"
#include "korva-names.h"
#include "screen-manager-test-access.h"
#include "screen-test-access.h"
#include "screen-test-env.h"
#include "screens/ui-comp-selector.h"
#include "ui-comp-test-access.h"

namespace {

const int kPad0 = KV_KEY_GAMEPAD_BASE;

// A button that may take the arrow keys for itself, as a slider does, and counts the offers.
class NavComp : public UIComp {
  public:
    bool OnNavigationKey(ScreenCursor *cursor, int key, float dt) override {
        (void)cursor, (void)dt;
        offers.push_back(key);
        return takes_keys;
    }
    bool takes_keys = false;
    std::vector<int> offers;
};

class ScreenNavigationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ScreenManagerTestAccess(m).stack.Clear();
        m.ResetCursors();
        ScreenManagerTestAccess(m).keyboard_interface = true;
        ScreenManagerTestAccess(m).gamepad_interface = false;
        ScreenManagerTestAccess(m).touch_interface = false;
        env.LoadTemplates("");
        ASSERT_TRUE(env.Write("ui/row.lua", "\n"));
        screen = env.MakeScreen("Row" + std::to_string(serial++));
        ASSERT_TRUE(screen->LoadUI("ui/row.lua"));
        ScreenTestAccess(screen).preloaded = true;
        m.PushScreen(screen, 0);
        screen->SetTrans(1.0f);
    }
    void TearDown() override {
        for (int key : held_)
            kv->SetKeyState(key, 0);
        for (int axis : axes_)
            kv->SetKeyStateFloat(axis, 0.0f);
        ScreenManagerTestAccess(m).stack.Clear();
        m.ResetCursors();
        ScreenManagerTestAccess(m).keyboard_interface = false;
        delete screen->DetachUISet();
    }

    // A 100 x 50 button with its top-left corner at (x, y) of the virtual screen.
    NavComp *Add(const char *comp_name, float x, float y) {
        NavComp *comp = new NavComp();
        comp->SetName(comp_name);
        comp->SetSize(100.0f, 50.0f);
        comp->SetAlign(0);
        UICompTestAccess(comp).position_type = UICOMP_POSITION_RELATIVE_TO_SCREEN;
        comp->MoveTo(Vector3(x / 1024.0f, y / 768.0f, 0.0f));
        comp->SetScreen(screen);
        screen->GetUISet()->AddComp(comp);
        return comp;
    }
    void Hold(int key, bool down = true) {
        kv->SetKeyState(key, down ? 2 : 0);
        held_.push_back(key);
    }
    void Axis(int axis, float value) {
        kv->SetKeyStateFloat(axis, value);
        axes_.push_back(axis);
    }
    ScreenCursor &Nav() { return ScreenManagerTestAccess(m).cursors[3]; }
    // One cursor step; the component the navigation cursor rests on afterwards.
    UIComp *Step(float dt) {
        m.UpdateCursors(dt);
        return Nav().comp;
    }

    static int serial;
    ScreenTestEnv env;
    ScreenManager &m = g_ScreenManager;
    TestScreen *screen = nullptr;

  private:
    std::vector<int> held_;
    std::vector<int> axes_;
};

int ScreenNavigationTest::serial = 0;

TEST_F(ScreenNavigationTest, AHeldKeyMovesAtOnceThenEveryQuarterSecond) {
    NavComp *a = Add("A", 0.0f, 100.0f);
    NavComp *b = Add("B", 150.0f, 100.0f);
    NavComp *c = Add("C", 300.0f, 100.0f);
    NavComp *d = Add("D", 450.0f, 100.0f);
    EXPECT_EQ(a, Step(0.0f)); // the first component of the player
    EXPECT_EQ(3 + 1, ScreenManagerTestAccess(m).cursor_count);
    EXPECT_TRUE(Nav().key_driven);
    EXPECT_EQ(a, screen->GetDefaultComp());

    ScreenManagerTestAccess(m).cursors[3].repeat_delay = 0.0f;
    Hold(KV_KEY_RIGHT);
    EXPECT_EQ(b, Step(0.01f));
    EXPECT_EQ(b, Step(0.2f));
    EXPECT_EQ(c, Step(0.06f)); // 0.26 s after the first move
    EXPECT_EQ(0.0f, Nav().idle_time);
    // Letting go: the next press acts at once.
    Hold(KV_KEY_RIGHT, false);
    EXPECT_EQ(c, Step(0.01f));
    Hold(KV_KEY_RIGHT);
    EXPECT_EQ(d, Step(0.01f));
    EXPECT_EQ(d, screen->GetDefaultComp()); // remembered for the screen
    // The cursor sits on its component's centre.
    EXPECT_EQ(d->GetAlignedCenter().x, Nav().position.x);
    // At the end of the row there is nothing further: the cursor stays where it rests.
    EXPECT_EQ(d, Step(0.3f));
}

TEST_F(ScreenNavigationTest, AComponentThatTakesTheKeyIsAskedAgainAfterATenthOfASecond) {
    NavComp *slider = Add("Slider", 0.0f, 100.0f);
    NavComp *next = Add("Next", 150.0f, 100.0f);
    slider->takes_keys = true;
    Step(0.0f);
    Nav().repeat_delay = 0.0f;
    Hold(KV_KEY_RIGHT);
    EXPECT_EQ(slider, Step(0.01f));
    EXPECT_EQ(std::vector<int>{KV_KEY_RIGHT}, slider->offers);
    EXPECT_EQ(slider, Step(0.05f));
    EXPECT_EQ(1u, slider->offers.size());
    Step(0.06f);
    EXPECT_EQ(2u, slider->offers.size());

    // A declined key is offered twice (as the horizontal and again as the vertical key), then
    // moves the cursor.
    slider->takes_keys = false;
    slider->offers.clear();
    EXPECT_EQ(next, Step(0.2f));
    EXPECT_EQ((std::vector<int>{KV_KEY_RIGHT, KV_KEY_RIGHT}), slider->offers);
}

TEST_F(ScreenNavigationTest, KeysAndSticksPickTheDirection) {
    // The centre button with one neighbour on each side.
    NavComp *centre = Add("Centre", 300.0f, 300.0f);
    NavComp *left = Add("Left", 150.0f, 300.0f);
    NavComp *right = Add("Right", 450.0f, 300.0f);
    NavComp *up = Add("Up", 300.0f, 200.0f);
    NavComp *down = Add("Down", 300.0f, 400.0f);
    struct Case {
        const char *what;
        std::vector<int> keys;
        int axis;
        float value;
        UIComp *expected;
    } cases[] = {
        {"LEFT and RIGHT give RIGHT", {KV_KEY_LEFT, KV_KEY_RIGHT}, 0, 0.0f, right},
        {"UP and RIGHT give UP", {KV_KEY_UP, KV_KEY_RIGHT}, 0, 0.0f, up},
        {"DOWN", {KV_KEY_DOWN}, 0, 0.0f, down},
        {"stick at -0.3 stays", {}, kPad0 + 4, -0.3f, centre},
        {"stick at -0.36 moves", {}, kPad0 + 4, -0.36f, left},
        {"right stick down", {}, kPad0 + 7, 0.5f, down},
        {"D-pad up", {kPad0 + 10}, 0, 0.0f, up},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Step(0.0f);
        Nav().comp = centre;
        Nav().repeat_delay = 0.0f;
        for (int key : c.keys)
            Hold(key);
        if (c.axis)
            Axis(c.axis, c.value);
        EXPECT_EQ(c.expected, Step(0.01f));
        for (int key : c.keys)
            Hold(key, false);
        if (c.axis)
            Axis(c.axis, 0.0f);
    }
    // Without the keyboard interface the arrows are not the player's; the pad still is.
    ScreenManagerTestAccess(m).keyboard_interface = false;
    EXPECT_FALSE(m.IsDirectionKeyDown(0, KV_KEY_RIGHT));
    Hold(KV_KEY_RIGHT);
    EXPECT_FALSE(m.IsDirectionKeyDown(0, KV_KEY_RIGHT));
    Hold(kPad0 + 64 * 2 + 13);
    EXPECT_TRUE(m.IsDirectionKeyDown(2, KV_KEY_RIGHT));
    EXPECT_TRUE(m.IsDirectionKeyDown(-1, KV_KEY_RIGHT));
    EXPECT_FALSE(m.IsDirectionKeyDown(1, KV_KEY_RIGHT));
}

TEST_F(ScreenNavigationTest, TheConfirmInputPressesAndClicksTheComponent) {
    NavComp *a = Add("A", 0.0f, 100.0f);
    Step(0.0f);
    Hold(KV_KEY_RETURN);
    Step(0.0f);
    EXPECT_TRUE(Nav().button_held);
    EXPECT_EQ(a, Nav().locked_comp);
    Hold(KV_KEY_RETURN, false);
    Step(0.0f);
    EXPECT_EQ(nullptr, Nav().locked_comp);
    EXPECT_EQ(a, screen->GetUISet()->GetActiveComp()); // clicked
    // Pad 1's A button confirms for that pad only.
    Hold(kPad0 + 64 + 26);
    EXPECT_TRUE(m.IsConfirmDown(1));
    EXPECT_TRUE(m.IsConfirmDown(-1));
    EXPECT_FALSE(m.IsConfirmDown(0));
}

TEST_F(ScreenNavigationTest, TheListOrderSkipsWhatCannotBeUsedAndStopsAtTheEnds) {
    NavComp *a = Add("A", 0.0f, 0.0f);
    NavComp *hidden = Add("Hidden", 0.0f, 0.0f);
    hidden->SetVisible(false);
    NavComp *b = Add("B", 0.0f, 0.0f);
    UISet *set = screen->GetUISet();
    EXPECT_EQ(b, m.GetNextComp(set, a, 1));
    EXPECT_EQ(b, m.GetNextComp(set, b, 1));
    EXPECT_EQ(a, m.GetNextComp(set, b, -1));
    EXPECT_EQ(a, m.GetNextComp(set, a, 0));
    EXPECT_EQ(a, m.GetNextComp(set, nullptr, 1));
    EXPECT_EQ(nullptr, m.GetNextComp(set, hidden, 1));
}

TEST_F(ScreenNavigationTest, TheDirectionSearchTakesTheNearestInLine) {
    NavComp *from = Add("From", 0.0f, 100.0f);
    NavComp *far_one = Add("Far", 400.0f, 100.0f);
    NavComp *near_one = Add("Near", 200.0f, 100.0f);
    // Summed heights 100: an offset of more than 165 is out of line however near.
    NavComp *off_line = Add("OffLine", 110.0f, 100.0f + 166.0f);
    UISet *set = screen->GetUISet();
    EXPECT_EQ(near_one, m.FindCompInDirection(set, from, Vector2(1.0f, 0.0f), -1));
    EXPECT_EQ(nullptr, m.FindCompInDirection(set, from, Vector2(-1.0f, 0.0f), -1));
    EXPECT_EQ(from, m.FindCompInDirection(set, from, Vector2(0.0f, 0.0f), -1));
    // Just inside the line the near offset one wins over the far one.
    UICompTestAccess(off_line).position.y = (100.0f + 160.0f) / 768.0f;
    EXPECT_EQ(near_one, m.FindCompInDirection(set, from, Vector2(1.0f, 0.0f), -1));
    EXPECT_EQ(off_line, m.FindCompInDirection(set, from, Vector2(0.0f, 1.0f), -1));
    // A component of another player is no candidate.
    UICompTestAccess(near_one).control_mask = 2;
    EXPECT_EQ(far_one, m.FindCompInDirection(set, from, Vector2(1.0f, 0.0f), 1));
}

TEST_F(ScreenNavigationTest, TheSelectorIsDrawnOnTheNavigationCursorsComponent) {
    NavComp *a = Add("A", 100.0f, 100.0f);
    ScreenManagerTestAccess(m).selector_alpha = 1.0f;
    Step(0.0f);
    ASSERT_EQ(a, Nav().comp);
    Nav().active_time = 0.1f;
    KvRecorder recorder;
    m.Draw(0.0f);
    int lines = recorder.Count("DrawLine");
    std::vector<KvRecorder::Call> alphas = recorder.Calls("SetAlpha");
    bool faded = false;
    for (const KvRecorder::Call &call : alphas)
        faded = faded || std::abs(call.numbers.at(0) - 0.3) < 1e-5;
    // At the cursor's fade of 3 x its active time.
    EXPECT_TRUE(faded);

    // Without a navigation interface nothing marks the component; with it the corner art is
    // missing in this tree, so the mark is the outline's four lines.
    ScreenManagerTestAccess(m).keyboard_interface = false;
    recorder.Clear();
    m.Draw(0.0f);
    EXPECT_EQ(lines - 4, recorder.Count("DrawLine"));
}

TEST_F(ScreenNavigationTest, NavigationKeysAreThoseOfTheInterfacesInUse) {
    struct Case {
        bool keyboard, gamepad;
        int key;
        bool navigation;
    } cases[] = {
        {true, false, KV_KEY_LEFT, true},         {true, false, KV_KEY_RETURN, false},
        {false, true, KV_KEY_LEFT, false},        {false, true, kPad0 + 26, true},
        {false, true, kPad0 + 3 * 64 + 13, true}, {false, true, kPad0 + 5, true},
        {false, true, kPad0 + 6, false},          {false, true, kPad0 + 2, false},
        {true, false, kPad0 + 26, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        ScreenManagerTestAccess(m).keyboard_interface = c.keyboard;
        ScreenManagerTestAccess(m).gamepad_interface = c.gamepad;
        EXPECT_EQ(c.navigation, m.IsNavigationKey(c.key));
    }
}

} // namespace
