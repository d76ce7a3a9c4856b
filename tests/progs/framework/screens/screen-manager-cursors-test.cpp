// The pointer cursors on a screen of buttons fed with engine pointer events: presses, slides,
// releases and clicks, the click's order of work, the screens that take no clicks, the touch
// interface, the empty place and the focus.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "components/ui-comp.h"
#include "korva-names.h"
#include "screen-manager-test-access.h"
#include "screen-test-access.h"
#include "screen-test-env.h"
#include "ui-comp-test-access.h"

namespace {

// Holds just the keys, in call order. SetUp empties it, and a test clears it midway when it wants
// to see only what a later press asks for.
std::vector<std::string> extension_calls;

// Stands in for kv->CallExtension during a test, so nothing reaches the real function. It is a
// plain function pointer with no object behind it, which is why the record lives outside the
// fixture. The null it returns means no answer text.
const char *RecordExtension(const char *key, const char *parameter) {
    (void)parameter;
    extension_calls.push_back(key);
    return nullptr;
}

// A button that writes its click into the set's Lua steps, so the order against Lua shows.
class ClickComp : public UIComp {
  public:
    bool OnClick() override {
        clicks++;
        // The count goes up in any case, but the Lua step needs a screen with a UI set, as the
        // steps string lives in that set's Lua state.
        if (GetScreen() && GetScreen()->GetUISet())
            g_LuaManager.ExecLuaString(GetScreen()->GetUISet()->GetLua(),
                                       "steps = steps .. 'Comp;'");
        return true;
    }
    int clicks = 0;
};

// Writes its step into the same Lua string as the button and the event script, so one string shows
// the order across C++ and Lua. The names are copied into strings and so stay readable when a
// component is gone.
class ClickScreen : public TestScreen {
  public:
    using TestScreen::TestScreen;
    bool OnCompClicked(UIComp *comp, int code) override {
        (void)code;
        g_LuaManager.ExecLuaString(ui_set_->GetLua(), "steps = steps .. 'Screen;'");
        clicked.push_back(comp->GetName());
        return true;
    }
    std::vector<std::string> clicked;
};

// All tests work on the one global ScreenManager, so whatever a test changes there outlives it
// unless SetUp, TearDown or the test itself puts it back. The edit mode flag is not among the
// things reset here: the tests that set it must clear it.
class ScreenManagerCursorsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ScreenManager &m = g_ScreenManager;
        m.ResetCursors();
        // Places the pointer by hand at a spot outside both buttons, which begin at x = 100 and x
        // = 300, so no test starts out hovering.
        ScreenManagerTestAccess(m).cursors[0].position = Vector2(0.0f, 0.0f);
        ScreenManagerTestAccess(m).touch_interface = false;
        ScreenManagerTestAccess(m).stack.Clear();
        extension_calls.clear();
        // Kept so that TearDown can put the real function back; the kv table is shared with
        // everything else that runs in this program.
        saved_extension_ = kv->CallExtension;
        kv->CallExtension = RecordExtension;
        ASSERT_TRUE(env.Write("ui/buttons.lua", "\n"));
        // The files must be written before LoadUI below. The layout itself is a bare newline, so
        // the buttons come from AddButton alone, and the script starts steps as an empty string
        // that each handler appends to.
        ASSERT_TRUE(env.Write("ui/buttons-events.lua",
                              "steps = ''\n"
                              "function OnClick (name) steps = steps .. 'Lua ' .. name .. ';' end\n"
                              "function OnCursorEnter (name) steps = steps .. 'Enter;' end\n"));
        ASSERT_TRUE(env.Write("ui/play-click.lua", "steps = steps .. 'File;'\n"));
        env.LoadTemplates("");
        // The running number gives each test's screen a name of its own.
        screen = new ClickScreen("Buttons" + std::to_string(serial++));
        ASSERT_TRUE(screen->LoadUI("ui/buttons.lua"));
        // A screen that is not leaving takes clicks only at a full 1.0; at 0.99 it would refuse
        // them all.
        screen->SetTrans(1.0f);
        screen->MarkStacked();
        play = AddButton("Play", 100.0f);
        quit = AddButton("Quit", 300.0f);
        // Added to the stack directly and not through PushScreen, which would also reset the
        // cursors.
        ScreenManagerTestAccess(m).stack.Add(screen);
    }

    void TearDown() override {
        // The manager lets go first: the stack drops its pointer to the screen and the cursors
        // drop theirs to the buttons. Only then are the set and the screen deleted, so no pointer
        // to freed memory stays in the global manager.
        ScreenManagerTestAccess(g_ScreenManager).stack.Clear();
        g_ScreenManager.ResetCursors();
        kv->CallExtension = saved_extension_;
        // A detached set is the caller's to delete, so it is deleted here, apart from the screen.
        delete screen->DetachUISet();
        delete screen; // it leaves the registry with the test
    }

    // A 100 x 100 button at (x, 200) of the virtual screen.
    ClickComp *AddButton(const char *comp_name, float x) {
        ClickComp *comp = new ClickComp();
        comp->SetName(comp_name);
        UICompTestAccess(comp).width = UICompTestAccess(comp).height = 100.0f;
        UICompTestAccess(comp).dynamic_scale = 1.0f; // the click margin is in unscaled pixels
        comp->SetAlign(0);
        UICompTestAccess(comp).position_type = UICOMP_POSITION_RELATIVE_TO_SCREEN;
        // MoveTo takes fractions of the 1024 x 768 virtual screen here: x = 100 gives about 0.098.
        // The position is the top left corner, so Play covers 100 to 200 across and 200 to 300
        // down, with its centre at (150, 250).
        comp->MoveTo(Vector3(x / 1024.0f, 200.0f / 768.0f, 0.0f));
        // Order matters: of two buttons at one place, the one added later is in front.
        screen->GetUISet()->AddComp(comp);
        return comp;
    }

    // Goes in through OnPointerEvent, as a real pointer would. The casts drop any fraction of a
    // pixel. Index 0 is the pointer that cursors[0] follows; an event with index 1 leaves the
    // cursors alone.
    void Pointer(KvEventType type, float x, float y) {
        KvEvent event = {};
        event.type = type;
        event.pointer.index = 0;
        event.pointer.x = (int32_t)x;
        event.pointer.y = (int32_t)y;
        event.pointer.button = 510;
        g_ScreenManager.OnPointerEvent(&event);
    }
    // Asked afresh at each call, so it follows a button that a drag has moved.
    Vector2 At(UIComp *comp) { return comp->GetCenter(); }
    void Press(UIComp *comp) { Pointer(KV_EVENT_BUTTON_DOWN, At(comp).x, At(comp).y); }
    void Move(float x, float y) { Pointer(KV_EVENT_POINTER_MOVE, x, y); }
    void Release(float x, float y) { Pointer(KV_EVENT_BUTTON_UP, x, y); }

    std::string Steps() {
        lua_getglobal(screen->GetUISet()->GetLua(), "steps");
        // Lua owns this text and keeps it valid only while the value is on its stack, so it is
        // copied into a std::string before the pop. The pop keeps the stack level however often a
        // test asks.
        const char *text = lua_tostring(screen->GetUISet()->GetLua(), -1);
        std::string steps = text ? text : "(nil)";
        lua_pop(screen->GetUISet()->GetLua(), 1);
        return steps;
    }

    static int serial;
    ScreenTestEnv env;
    ClickScreen *screen = nullptr;
    ClickComp *play = nullptr;
    ClickComp *quit = nullptr;

  private:
    const char *(*saved_extension_)(const char *, const char *) = nullptr;
};

int ScreenManagerCursorsTest::serial = 0;

// The press locks the button, slides do not unlock it, and only the place of the release decides.
// The margin ends between 15 and 17 pixels outside the edge: with a half width of 50, an offset of
// 65 clicks and 67 does not.
TEST_F(ScreenManagerCursorsTest, AReleaseClicksOnlyWithinTheMarginOfThePressedButton) {
    struct Case {
        const char *what;
        std::vector<float> slide_x; // pointer moves after the press, as offsets from the centre
        float release_x;            // offset of the release from the centre
        int clicks;
    } cases[] = {
        {"press and release in place", {}, 0.0f, 1},
        {"slide off and release there", {150.0f}, 150.0f, 0},
        {"slide off, back on, release", {150.0f, 10.0f}, 10.0f, 1},
        {"release just inside the margin", {}, 50.0f + 15.0f, 1},
        {"release just outside the margin", {}, 50.0f + 17.0f, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        play->clicks = 0;
        Vector2 centre = At(play);
        Press(play);
        EXPECT_EQ(play, ScreenManagerTestAccess(g_ScreenManager).cursors[0].locked_comp);
        for (float dx : c.slide_x)
            Move(centre.x + dx, centre.y);
        Release(centre.x + c.release_x, centre.y);
        EXPECT_EQ(c.clicks, play->clicks);
        EXPECT_EQ(nullptr, ScreenManagerTestAccess(g_ScreenManager).cursors[0].locked_comp);
        // The slide of 150 from Play's centre at 150 ends at x = 300, the left edge of Quit.
        // Letting go there must not click Quit either, since the press was not on it.
        EXPECT_EQ(0, quit->clicks);
    }
}

TEST_F(ScreenManagerCursorsTest, AClickRunsItsStepsInOrder) {
    // Adds a handler file on top of the set's OnClick function. Both run, the function before the
    // file, between the component's own OnClick and the screen's OnCompClicked.
    play->SetHandler("OnClick", "ui/play-click.lua");
    Press(play);
    Release(At(play).x, At(play).y);
    EXPECT_EQ("Comp;Lua Play;File;Screen;", Steps());
    EXPECT_EQ(std::vector<std::string>{"Play"}, screen->clicked);
    EXPECT_EQ(play, screen->GetUISet()->GetActiveComp());
    EXPECT_EQ(std::vector<std::string>{"EndKeyboardInput"}, extension_calls);

    // An edit box asks for the keyboard.
    extension_calls.clear();
    // Only the type field changes; the object is still a ClickComp and still counts its clicks.
    UICompTestAccess(quit).type = UICOMP_EDITBOX;
    Press(quit);
    Release(At(quit).x, At(quit).y);
    EXPECT_EQ(std::vector<std::string>{"BeginKeyboardInput"}, extension_calls);
}

// Calls ClickComponent directly, without a pointer, so that only the state of the screen decides.
// The two cases at 0.99 differ in the leaving flag alone: fading in refuses the click, fading out
// takes it.
TEST_F(ScreenManagerCursorsTest, ScreensStillFadingInOrNotOnTopTakeNoClicks) {
    struct Case {
        const char *what;
        float trans;
        bool leaving;
        bool on_top;
        int clicks;
    } cases[] = {
        {"entered", 1.0f, false, true, 1},
        {"fading in", 0.99f, false, true, 0},
        {"fading out", 0.99f, true, true, 1},
        {"under another screen", 1.0f, false, false, 0},
    };
    TestScreen *cover = env.MakeScreen("Cover" + std::to_string(serial));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        play->clicks = 0;
        screen->SetTrans(c.trans);
        if (c.leaving)
            screen->StartLeaving();
        else
            screen->StopLeaving();
        // The last screen in the stack is the top one, so the cover hides the button's screen
        // until RemoveLast below takes it off again for the next case.
        if (!c.on_top)
            ScreenManagerTestAccess(g_ScreenManager).stack.Add(cover);
        g_ScreenManager.ClickComponent(play, screen->GetUISet());
        EXPECT_EQ(c.clicks, play->clicks);
        if (!c.on_top)
            ScreenManagerTestAccess(g_ScreenManager).stack.RemoveLast();
    }
    // Back to a state that takes clicks, so that the refusals below can come only from the null or
    // inactive arguments. The count is already 0 from the last case.
    screen->SetTrans(1.0f);
    screen->StopLeaving();
    // Null and inactive components are no clicks either.
    g_ScreenManager.ClickComponent(nullptr, screen->GetUISet());
    g_ScreenManager.ClickComponent(play, static_cast<UISet *>(nullptr));
    play->SetActive(false);
    g_ScreenManager.ClickComponent(play, screen->GetUISet());
    EXPECT_EQ(0, play->clicks);
}

// The cursor never holds null over an empty place: it points at the manager's own empty_comp.
// GetCompAtPosition, in contrast, returns null there.
TEST_F(ScreenManagerCursorsTest, HoverFindsTheFrontmostButtonOrTheEmptyPlace) {
    ScreenManager &m = g_ScreenManager;
    Move(At(quit).x, At(quit).y);
    m.UpdateCursors(0.1f);
    EXPECT_EQ(quit, ScreenManagerTestAccess(m).cursors[0].comp);
    EXPECT_TRUE(m.IsCursorOver(quit));
    EXPECT_FALSE(m.IsCursorOver(play));

    // A second button on top of the first wins.
    ClickComp *front = AddButton("Front", 300.0f);
    // The pointer has not moved since the last update. The hover is looked up anew on each one, so
    // a button added or hidden under a resting pointer changes it.
    m.UpdateCursors(0.1f);
    EXPECT_EQ(front, ScreenManagerTestAccess(m).cursors[0].comp);
    front->SetVisible(false);
    m.UpdateCursors(0.1f);
    EXPECT_EQ(quit, ScreenManagerTestAccess(m).cursors[0].comp);

    Move(900.0f, 700.0f);
    m.UpdateCursors(0.1f);
    EXPECT_EQ(&ScreenManagerTestAccess(m).empty_comp, ScreenManagerTestAccess(m).cursors[0].comp);
    EXPECT_FALSE(ScreenManagerTestAccess(m).empty_comp.IsInteractive());
    EXPECT_EQ(nullptr, m.GetCompAtPosition(screen, Vector2(900.0f, 700.0f)));
    // Front is still hidden at this point. Unlike the hover, this lookup does not pass over
    // invisible components.
    EXPECT_EQ(front, m.GetCompAtPosition(screen, At(quit))); // the last that contains it

    // A cursor idle for more than 5 s is no longer over anything.
    Move(At(play).x, At(play).y);
    // A step of zero looks up the hover without adding idle time; the next step of 5.5 s then
    // passes the limit in one go.
    m.UpdateCursors(0.0f);
    EXPECT_TRUE(m.IsCursorOver(play));
    m.UpdateCursors(5.5f);
    EXPECT_FALSE(m.IsCursorOver(play));
}

TEST_F(ScreenManagerCursorsTest, PressingAnEmptyPlaceTakesTheFocusAndClicksNothing) {
    ScreenManager &m = g_ScreenManager;
    UICompTestAccess(quit).type = UICOMP_EDITBOX;
    Press(quit);
    Release(At(quit).x, At(quit).y);
    EXPECT_EQ(quit, ScreenManagerTestAccess(m).cursors[0].focus_comp);
    EXPECT_TRUE(m.IsCursorFocusOver(quit));

    // An empty place is locked and focused like a component, through empty_comp, so the edit box
    // loses the focus. The one click on Quit below comes from the earlier press.
    Pointer(KV_EVENT_BUTTON_DOWN, 900.0f, 700.0f);
    EXPECT_EQ(&ScreenManagerTestAccess(m).empty_comp,
              ScreenManagerTestAccess(m).cursors[0].locked_comp);
    EXPECT_EQ(&ScreenManagerTestAccess(m).empty_comp,
              ScreenManagerTestAccess(m).cursors[0].focus_comp);
    EXPECT_FALSE(m.IsCursorFocusOver(quit));
    Release(900.0f, 700.0f);
    EXPECT_EQ(1, quit->clicks);
    EXPECT_EQ(0, play->clicks);
}

// A lifted finger is nowhere, unlike a mouse that stays where it was. The release still clicks,
// but afterwards the cursor is over nothing, not even empty_comp, and an update at the old
// position does not bring the hover back.
TEST_F(ScreenManagerCursorsTest, LiftingATouchLeavesNoCursorOver) {
    ScreenManager &m = g_ScreenManager;
    ScreenManagerTestAccess(m).touch_interface = true;
    Press(play);
    EXPECT_TRUE(m.IsCursorOver(play));
    Release(At(play).x, At(play).y);
    EXPECT_EQ(1, play->clicks);
    EXPECT_FALSE(m.IsCursorOver(play));
    m.UpdateCursors(0.0f);
    EXPECT_FALSE(m.IsCursorOver(play));
    EXPECT_FALSE(m.IsCursorOver(&ScreenManagerTestAccess(m).empty_comp));
}

TEST_F(ScreenManagerCursorsTest, AnotherPointerOrADeletedComponentLeavesNothingBehind) {
    ScreenManager &m = g_ScreenManager;
    KvEvent event = {};
    event.type = KV_EVENT_BUTTON_DOWN;
    event.pointer.index = 1;
    event.pointer.x = (int32_t)At(play).x;
    event.pointer.y = (int32_t)At(play).y;
    m.OnPointerEvent(&event);
    EXPECT_EQ(nullptr, ScreenManagerTestAccess(m).cursors[0].locked_comp);
    EXPECT_FALSE(ScreenManagerTestAccess(m).cursors[1].button_held);

    Press(play);
    ASSERT_EQ(play, ScreenManagerTestAccess(m).cursors[0].locked_comp);
    // Removed while pressed: the set must clear the lock, the hover and the focus at once, or the
    // release below would follow a pointer to a removed component. The test does not read play
    // after this.
    screen->GetUISet()->RemoveComp(play);
    EXPECT_EQ(nullptr, ScreenManagerTestAccess(m).cursors[0].locked_comp);
    EXPECT_EQ(nullptr, ScreenManagerTestAccess(m).cursors[0].comp);
    EXPECT_EQ(nullptr, ScreenManagerTestAccess(m).cursors[0].focus_comp);
    Release(100.0f, 200.0f); // nothing pressed: no click, no stale pointer
    EXPECT_EQ(0, quit->clicks);
}

TEST_F(ScreenManagerCursorsTest, ButtonsWithoutAHoverSoundEnterSilently) {
    Move(At(play).x, At(play).y);
    g_ScreenManager.UpdateCursors(1.0f);
    EXPECT_EQ(play, ScreenManagerTestAccess(g_ScreenManager).cursors[0].comp);
    // The set's script does define OnCursorEnter, which would have left "Enter;" here, so the
    // empty string shows that it was not called.
    EXPECT_EQ("", Steps());
}

TEST_F(ScreenManagerCursorsTest, TheFocusAsksForTheKeyboardOnlyWhenItChanges) {
    ScreenManager &m = g_ScreenManager;
    UICompTestAccess(quit).type = UICOMP_EDITBOX;
    // Past the 5 s after which a cursor counts as over nothing; taking the focus sets it back to
    // zero.
    ScreenManagerTestAccess(m).cursors[0].idle_time = 6.0f;
    m.SetFocusComp(quit);
    m.SetFocusComp(quit);
    EXPECT_EQ(0.0f, ScreenManagerTestAccess(m).cursors[0].idle_time);
    m.SetFocusComp(play);
    m.SetFocusComp(nullptr);
    // Four calls, two requests: Quit begins the input, Quit again changes nothing, Play ends it,
    // and null asks for nothing more. The extra parentheses keep the macro from splitting the list
    // at its comma.
    EXPECT_EQ((std::vector<std::string>{"BeginKeyboardInput", "EndKeyboardInput"}),
              extension_calls);
    EXPECT_EQ(nullptr, ScreenManagerTestAccess(m).cursors[0].focus_comp);
}

// The edit mode's drags, with the edit-mode flag set directly: CONTROL moves the pressed
// component, the corners of the selected one's frame scale it, or with ALT rotate it.
TEST_F(ScreenManagerCursorsTest, EditModeDragsMoveScaleAndRotateFromThePress) {
    ScreenManager &m = g_ScreenManager;
    ScreenManagerTestAccess(m).edit_mode = true;
    // Offsets count from the top left corner, the pivot. Move: (90, 80) less (50, 50) gives (40,
    // 30). Scale: the distance from the pivot doubles from (100, 100) to (200, 200), so 2.0.
    // Rotate: from (100, 0) to (0, 100) is a quarter turn, pi / 2. The last case locks the
    // component but drags nothing.
    struct Case {
        const char *what;
        int key;         // held during the press
        bool selected;   // the component is selected before the press
        Vector2 press;   // offset from the component's static position
        Vector2 release; // the same, where the pointer is let go
        int drag_mode;
        Vector2 moved; // of the static position
        float scale;
        float angle;
    } cases[] = {
        {"move", KV_KEY_CONTROL, false, {50, 50}, {90, 80}, 2, {40, 30}, 1.0f, 0.0f},
        {"scale at a corner", 0, true, {100, 100}, {200, 200}, 3, {0, 0}, 2.0f, 0.0f},
        {"rotate at a corner", KV_KEY_ALT, true, {100, 0}, {0, 100}, 5, {0, 0}, 1.0f,
         kPi / 2.0f},
        {"no key, no corner", 0, false, {50, 50}, {90, 80}, 0, {0, 0}, 1.0f, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Two forms of one place: start is what MoveTo takes back after the case, while pivot is
        // in pointer pixels, to which the offsets are added.
        Vector3 start = play->GetPosition();
        Vector2 pivot = play->GetStaticPosition();
        // Set for each case, null included, so that a selection from the case before cannot turn a
        // plain press into a corner drag.
        ScreenManagerTestAccess(m).selected_comp = c.selected ? play : nullptr;
        if (c.key)
            kv->SetKeyState(c.key, 2);
        Pointer(KV_EVENT_BUTTON_DOWN, pivot.x + c.press.x, pivot.y + c.press.y);
        EXPECT_EQ(play, ScreenManagerTestAccess(m).cursors[0].locked_comp);
        EXPECT_EQ(c.drag_mode, ScreenManagerTestAccess(m).cursors[0].drag_mode);
        Move(pivot.x + c.release.x, pivot.y + c.release.y);
        m.UpdateCursors(0.0f);
        Release(pivot.x + c.release.x, pivot.y + c.release.y);
        if (c.key)
            kv->SetKeyState(c.key, 0);
        Vector2 moved = play->GetStaticPosition() - pivot;
        EXPECT_NEAR(c.moved.x, moved.x, 0.01f);
        EXPECT_NEAR(c.moved.y, moved.y, 0.01f);
        EXPECT_NEAR(c.scale, play->GetOwnScale(), 1e-4f);
        EXPECT_NEAR(c.angle, play->GetOwnAngle().z, 1e-4f);
        EXPECT_EQ(0, play->clicks); // the edit mode clicks nothing
        // The next case counts on a frame of 100 x 100 pixels, unscaled and unturned; otherwise
        // its corner offsets would miss the corners.
        play->MoveTo(start);
        play->SetOwnScale(1.0f);
        play->SetOwnAngle(0.0f);
    }
    // SetUp does not clear this flag, and in edit mode the click tests that run later would get no
    // clicks.
    ScreenManagerTestAccess(m).edit_mode = false;
}

TEST_F(ScreenManagerCursorsTest, TheRightButtonDuringADragPutsTheComponentBack) {
    ScreenManager &m = g_ScreenManager;
    ScreenManagerTestAccess(m).edit_mode = true;
    Vector3 start = play->GetPosition();
    Vector2 pivot = play->GetStaticPosition();
    kv->SetKeyState(KV_KEY_CONTROL, 2);
    Press(play);
    Move(At(play).x + 60.0f, At(play).y);
    m.UpdateCursors(0.0f);
    EXPECT_NEAR(pivot.x + 60.0f, play->GetStaticPosition().x, 0.01f);
    kv->SetKeyState(KV_KEY_MOUSE_BUTTON_RIGHT, 2);
    m.UpdateCursors(0.0f);
    // Compared exactly, where the drag above had a tolerance: the component must get its very
    // start position back.
    EXPECT_EQ(start.x, play->GetPosition().x);
    EXPECT_EQ(start.y, play->GetPosition().y);
    // The lock passes to empty_comp while the button is still down, so later updates have nothing
    // to drag and the release clicks nothing. Only that release sets the lock to null.
    EXPECT_EQ(&ScreenManagerTestAccess(m).empty_comp,
              ScreenManagerTestAccess(m).cursors[0].locked_comp);
    m.UpdateCursors(0.0f);
    EXPECT_EQ(&ScreenManagerTestAccess(m).empty_comp, m.GetSelectedComp());
    EXPECT_EQ(start.x, play->GetPosition().x); // the drag does not come back
    kv->SetKeyState(KV_KEY_MOUSE_BUTTON_RIGHT, 0);
    kv->SetKeyState(KV_KEY_CONTROL, 0);
    Release(At(play).x + 60.0f, At(play).y);
    EXPECT_EQ(0, play->clicks);
    EXPECT_EQ(nullptr, ScreenManagerTestAccess(m).cursors[0].locked_comp);
    ScreenManagerTestAccess(m).edit_mode = false;
}

// The frame's part of the cursors: a push resets them, and the update's hover and press clocks
// follow them in plain time.
TEST_F(ScreenManagerCursorsTest, APushResetsTheCursorsAndTheClocksFollowThem) {
    ScreenManager &m = g_ScreenManager;
    ScreenTestAccess(screen).preloaded = true;
    screen->StopLeaving();
    Move(At(play).x, At(play).y);
    m.UpdateCursors(0.0f);
    m.UpdateScreen(screen, 0.1f);
    // Each 0.1 s step adds 0.3 to the hover ramp, so three steps give 0.3, 0.6 and 0.9.
    EXPECT_NEAR(0.3f, play->GetHoverRamp(), 1e-5f);
    EXPECT_EQ(0.0f, play->GetPressRamp());
    Press(play);
    m.UpdateScreen(screen, 0.1f);
    EXPECT_NEAR(0.6f, play->GetHoverRamp(), 1e-5f);
    // The press ramp rises faster than the hover ramp: one step of 0.1 s takes it from 0 to 0.9.
    EXPECT_NEAR(0.9f, play->GetPressRamp(), 1e-5f);
    // Pressed but slid off: the cursor keeps its component, but the press clock falls.
    Move(900.0f, 700.0f);
    m.UpdateCursors(0.0f);
    m.UpdateScreen(screen, 0.1f);
    EXPECT_NEAR(0.9f, play->GetHoverRamp(), 1e-5f);
    // Falling is slower than rising: 0.1 s takes off 0.5, from 0.9 to 0.4. The hover ramp goes on
    // rising, as the locked button stays the cursor's component.
    EXPECT_NEAR(0.4f, play->GetPressRamp(), 1e-5f);

    TestScreen *dialog = env.MakeScreen("Dialog" + std::to_string(serial));
    ScreenTestAccess(dialog).preloaded = true;
    // Pushed while Play is still held down, so the reset has a lock and a hover to clear, without
    // any release.
    m.PushScreen(dialog, 0);
    EXPECT_EQ(nullptr, ScreenManagerTestAccess(m).cursors[0].locked_comp);
    EXPECT_EQ(nullptr, ScreenManagerTestAccess(m).cursors[0].comp);
    // A reset cursor starts beyond the 5 s idle limit, so it is over nothing until the pointer
    // does something again.
    EXPECT_EQ(6.0f, ScreenManagerTestAccess(m).cursors[0].idle_time);
}

} // namespace
