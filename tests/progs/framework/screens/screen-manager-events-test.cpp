// The screen manager's engine events: the answers, the exit request with its confirmation screen,
// hot keys and focus input, the routing to the top screen and its Lua (keys, buttons, social and
// custom events), display changes, the fast-forward command, the virtual buttons, and events that
// arrive on another thread than the frame's.
// test-labels: threads
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "korva-names.h"
#include "recording-log.h"
#include "screen-flow-env.h"
#include "screen-manager-test-access.h"
#include "screen-test-access.h"
#include "screens/virtual-buttons.h"
#include "ui-comp-test-access.h"

namespace {

// Handlers report through Note, and their notes land in the same calls list as those of the C++
// components, so one list shows the order between script and component. SCREEN is a global that
// Stacked sets in front of this text; only the social handler prints it.
const char *const kNoteScript =
    "function OnKeyDown (key) Note ('KeyDown ' .. key) end\n"
    "function OnKeyUp (key) Note ('KeyUp ' .. key) end\n"
    "function OnMouseDown (x, y, b, i) Note ('MouseDown ' .. x .. ',' .. y .. ' ' .. b .. ' ' .. i) "
    "end\n"
    "function OnSocialEvent (a, b, c, n) Note ('Social ' .. SCREEN .. ' ' .. a .. b .. c .. n) end\n"
    "function OnCustomEvent (a, b, c) Note ('Custom ' .. a .. b .. c) end\n";

// A component that notes the input the manager hands it.
class InputComp : public FlowComp {
  public:
    explicit InputComp(const std::string &comp_name) : FlowComp(comp_name) {}
    // The key is noted as a number while the script gets its name, so a press of 'K' shows up as
    // "key 75" here and as "KeyDown K" in Lua.
    bool OnKeyDown(int key) override {
        calls.push_back(GetName() + std::string(" key ") + std::to_string(key));
        return true;
    }
    bool OnChar(char character) override {
        calls.push_back(GetName() + std::string(" char ") + character);
        return true;
    }
    bool OnMouseWheel(float delta) override {
        // The cast drops the decimals that to_string prints for a float, so a delta of -120 is
        // noted as "-120".
        calls.push_back(GetName() + std::string(" wheel ") + std::to_string((int)delta));
        return true;
    }
    bool OnClick() override {
        calls.push_back(GetName() + std::string(" click"));
        return true;
    }
};

// A screen that notes the raw event and the new size. OnInputEvent answers false, and the display
// test expects OnResize to be called after it.
class ResizeScreen : public FlowScreen {
  public:
    using FlowScreen::FlowScreen;
    void OnResize(int width, int height) override {
        calls.push_back("Resize " + std::to_string(width) + "x" + std::to_string(height));
    }
    bool OnInputEvent(KvEvent *event) override {
        calls.push_back("Input " + std::to_string(event->type));
        return false;
    }
};

class ScreenEventsTest : public ScreenFlowTest {
  protected:
    // Gives each test an empty stack, so that only the screens it pushes can answer. The cursor
    // count and the flags are set after ResetCursors, so the reset cannot overwrite them. With
    // both interfaces off, a navigation key is not held back to wake the selector.
    void SetUp() override {
        ScreenFlowTest::SetUp();
        ScreenManagerTestAccess(m).stack.Clear();
        m.ResetCursors();
        ScreenManagerTestAccess(m).cursor_count = 3;
        m.SetAllScreensPreloaded(true);
        ScreenManagerTestAccess(m).selector_allowed = true;
        ScreenManagerTestAccess(m).keyboard_interface =
            ScreenManagerTestAccess(m).gamepad_interface = false;
        ScreenManagerTestAccess(m).fast_forward = false;
    }
    void TearDown() override {
        ScreenManagerTestAccess(m).stack.Clear();
        m.ResetCursors();
        m.SetAllScreensPreloaded(false);
        // Some tests switch developer mode on and leave it on; it is switched off here so that it
        // does not leak into the next test through the program record.
        ProgramRecord()->parms.developer_mode = false;
    }

    // A screen on the stack, entered and faded in, whose event script notes its handlers.
    FlowScreen *Stacked(const std::string &name) {
        // The name is pasted between single quotes as Lua source, so it must contain no quote or
        // backslash.
        FlowScreen *screen = Make(name, std::string("SCREEN = '") + name + "'\n" + kNoteScript);
        m.PushScreen(screen, 0);
        // Anything below 1 counts as still fading, and a fading screen hears no keys; even 0.99 is
        // too little.
        screen->SetTrans(1.0f);
        // Drops the notes made while the screen was entered, and those of screens stacked before
        // it, so a test starts from an empty list.
        calls.clear();
        return screen;
    }

    // With the default hotkey of 0 a component answers to no key of its own, which suits those
    // that should get input through a cursor's focus alone.
    InputComp *AddComp(Screen *screen, const std::string &comp_name, int hotkey = 0) {
        InputComp *comp = new InputComp(comp_name);
        UICompTestAccess(comp).hotkey = hotkey;
        comp->SetScreen(screen);
        screen->GetUISet()->AddComp(comp);
        return comp;
    }

    static KvEvent Event(int type) {
        KvEvent event;
        // Fields a test does not set are zero. Tests rely on this: a zero flag means "before the
        // change" for a display event and "active" for an activation.
        memset(&event, 0, sizeof(event));
        event.type = type;
        return event;
    }
    static KvEvent Key(int type, int key) {
        KvEvent event = Event(type);
        event.key_code = key;
        return event;
    }
    // The event is taken by value, so the manager works on a copy and a test can send the same
    // event again unchanged.
    int Send(KvEvent event) { return m.OnEvent(&event); }
};

// The stack is empty here, so the answers come from the manager without any screen's help. A key
// press counts as taken even then, while its release does not.
TEST_F(ScreenEventsTest, TheAnswerSaysWhetherTheEventWasTaken) {
    struct Case {
        const char *what;
        KvEvent event;
        int result;
    } cases[] = {
        {"pointer move", Event(KV_EVENT_POINTER_MOVE), 1},
        {"key down", Key(KV_EVENT_KEY_DOWN, 'A'), 1},
        {"key up", Key(KV_EVENT_KEY_UP, 'A'), 0},
        {"wheel", Event(KV_EVENT_WHEEL), 1},
        {"character", Event(KV_EVENT_CHAR), 1},
        {"button down", Event(KV_EVENT_BUTTON_DOWN), 0},
        {"a type nobody handles", Event(3), 0},
        {"activation", Event(KV_EVENT_ACTIVATION), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, Send(c.event));
    }
    // In edit mode a key goes to no hot key and is not taken.
    ScreenManagerTestAccess(m).edit_mode = true;
    // The same press was answered with 1 in the table, so the 0 can only come from the edit mode.
    EXPECT_EQ(0, Send(Key(KV_EVENT_KEY_DOWN, 'A')));
    ScreenManagerTestAccess(m).edit_mode = false;
}

TEST_F(ScreenEventsTest, AnExitRequestShowsTheConfirmationOnceItIsReadyAndNothingIsLoading) {
    FlowScreen *menu = Make("Menu");
    m.PushScreen(menu, 0);
    // Without a confirmation screen the request is left to the core.
    EXPECT_EQ(0, Send(Event(KV_EVENT_EXIT)));
    EXPECT_TRUE(ScreenManagerTestAccess(m).skip_next_frame_time);

    // Created only after the first request, which has to find no confirmation screen at all.
    FlowScreen *confirmation = Make("ExitConfirmation");
    // The game's loading screen.
    Screen *loading = &FrameworkStubs::LoadingScreen();
    ScreenTestAccess(loading).preloaded = true;
    // The rows share one stack and must run in this order: the third pushes the confirmation and
    // leaves it there, so the fourth is answered with 2 again but adds nothing. A result of 2
    // means the manager has taken over the exit, 0 that it has not.
    struct Case {
        const char *what;
        bool preloaded;
        bool loading_stacked;
        int result;
        int pushed;
    } cases[] = {
        {"still loading", true, true, 0, 0},
        {"confirmation not preloaded", false, false, 0, 0},
        {"ready", true, false, 2, 1},
        {"asked again while it is up", true, false, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScreenTestAccess(confirmation).preloaded = c.preloaded;
        if (c.loading_stacked)
            m.PushScreen(loading, 0);
        // Cleared before every request, so that a true value afterwards was set by this request
        // and not by an earlier one.
        ScreenManagerTestAccess(m).skip_next_frame_time = false;
        // Counted after the loading screen is pushed, so that screen does not show up as a
        // difference. In the "ready" row the count goes from 1, the menu, to 2.
        int before = m.GetNumScreensInStack();
        EXPECT_EQ(c.result, Send(Event(KV_EVENT_EXIT)));
        EXPECT_TRUE(
            ScreenManagerTestAccess(m)
                .skip_next_frame_time); // the next step runs with no time, whatever happened
        EXPECT_EQ(c.result == 2, m.IsInStack(confirmation));
        EXPECT_EQ(before + c.pushed, m.GetNumScreensInStack());
        if (c.loading_stacked) {
            m.PopScreen(loading, false);
            // PopScreen alone does not finish the job: the screen is looked up by index and taken
            // out directly, so that the next row does not still find it loading.
            ScreenManagerTestAccess(m).stack.Remove(m.GetStackIndex(loading));
        }
    }
}

TEST_F(ScreenEventsTest, AHotKeyClicksTheFirstComponentOnlyAndFocusComponentsGetTheKey) {
    FlowScreen *screen = Stacked("HotKeys");
    InputComp *first = AddComp(screen, "First", 'K');
    InputComp *second = AddComp(screen, "Second", 'K');
    InputComp *field = AddComp(screen, "Field");
    // The focus is set on the cursor directly, so no pointer movement is needed to give the field
    // the keyboard.
    ScreenManagerTestAccess(m).cursors[0].focus_comp = field;
    calls.clear();
    Send(Key(KV_EVENT_KEY_DOWN, 'K'));
    // The order is fixed: the screen's script, then the hot key, then the focus. The click does
    // not use up the key, as the field still gets it. Second carries the same hot key but was
    // added later and stays silent.
    EXPECT_EQ((std::vector<std::string>{"Lua KeyDown K", "First click", "Field key 75"}), calls);
    // Both ramps jump straight to their full value, with no update in between, so the component
    // looks hovered and pressed at once.
    EXPECT_EQ(1.0f, first->GetHoverRamp());
    EXPECT_EQ(1.0f, first->GetPressRamp());
    EXPECT_EQ(0.0f, second->GetHoverRamp());

    // While the screen fades in neither the screen nor the hot key act; the focus still hears.
    screen->SetTrans(0.5f);
    calls.clear();
    Send(Key(KV_EVENT_KEY_DOWN, 'K'));
    EXPECT_EQ((std::vector<std::string>{"Field key 75"}), calls);

    // A hot key whose required features are missing is passed over.
    screen->SetTrans(1.0f);
    UICompTestAccess(first).features_present = false;
    calls.clear();
    Send(Key(KV_EVENT_KEY_DOWN, 'K'));
    EXPECT_EQ((std::vector<std::string>{"Lua KeyDown K", "Second click", "Field key 75"}), calls);
}

TEST_F(ScreenEventsTest, CharactersGoToThePointerFocusAndTheWheelToEveryFocus) {
    FlowScreen *screen = Stacked("Typing");
    InputComp *pointer_focus = AddComp(screen, "Edit");
    InputComp *pad_focus = AddComp(screen, "List");
    // SetUp leaves three cursors, with indices 0 to 2, so the count has to rise to 4 before cursor
    // 3 takes part.
    ScreenManagerTestAccess(m).cursor_count = 4;
    ScreenManagerTestAccess(m).cursors[3].key_driven = true;
    ScreenManagerTestAccess(m).cursors[3].focus_comp = pad_focus;
    ScreenManagerTestAccess(m).cursors[0].focus_comp = pointer_focus;
    calls.clear();
    KvEvent character = Event(KV_EVENT_CHAR);
    character.character = 'x';
    EXPECT_EQ(1, Send(character));
    KvEvent wheel = Event(KV_EVENT_WHEEL);
    wheel.pointer.wheel = -120;
    EXPECT_EQ(1, Send(wheel));
    // The character reaches only the component under cursor 0, not the one held by the key-driven
    // cursor. The wheel reaches both, in the order of the cursors, with its delta unchanged.
    EXPECT_EQ((std::vector<std::string>{"Edit char x", "Edit wheel -120", "List wheel -120"}), calls);
}

TEST_F(ScreenEventsTest, TheTopScreenAndItsLuaHearKeysAndButtonsOnceItHasFadedIn) {
    // This screen has the same handlers as the top one. If it heard anything, the exact comparison
    // below would find extra notes.
    Stacked("Bottom");
    FlowScreen *top = Stacked("Top");
    KvEvent down = Event(KV_EVENT_BUTTON_DOWN);
    down.pointer = {};
    down.pointer.x = 12;
    down.pointer.y = 34;
    down.pointer.button = KV_KEY_MOUSE_BUTTON_LEFT;
    Send(down);
    Send(Key(KV_EVENT_KEY_UP, KV_KEY_RETURN));
    std::string button = KeyCodeToName(KV_KEY_MOUSE_BUTTON_LEFT);
    // One button press reaches the script twice, first as a key carrying the button's name and
    // then as a mouse press with its position. The release of the return key follows as a third
    // note.
    EXPECT_EQ((std::vector<std::string>{"Lua KeyDown " + button, "Lua MouseDown 12,34 " + button + " 0",
                                        std::string("Lua KeyUp ") + KeyCodeToName(KV_KEY_RETURN)}),
              calls);

    // Each of the last three rows spoils a single condition of the first, so each condition is
    // shown to silence the script by itself.
    struct Case {
        const char *what;
        float trans;
        bool leaving;
        bool preloaded_all;
        bool heard;
    } cases[] = {
        {"faded in", 1.0f, false, true, true},
        {"fading in", 0.99f, false, true, false},
        {"fading out", 1.0f, true, true, false},
        {"screens still preloading", 1.0f, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        top->SetTrans(c.trans);
        // The rows reuse one screen, so the leaving state of the "fading out" row has to be undone
        // before the next one.
        if (c.leaving)
            top->StartLeaving();
        else
            top->StopLeaving();
        m.SetAllScreensPreloaded(c.preloaded_all);
        calls.clear();
        Send(Key(KV_EVENT_KEY_DOWN, 'A'));
        EXPECT_EQ(c.heard ? std::vector<std::string>{"Lua KeyDown A"} : std::vector<std::string>{}, calls);
    }
}

TEST_F(ScreenEventsTest, TheFirstNavigationKeyOnlyWakesTheSelector) {
    Stacked("Menu");
    // SetUp turns this off; without an active keyboard interface the test would not exercise the
    // selector's wake-up.
    ScreenManagerTestAccess(m).keyboard_interface = true;
    ScreenManagerTestAccess(m).selector_allowed = false;
    Send(Key(KV_EVENT_KEY_DOWN, KV_KEY_RIGHT));
    EXPECT_TRUE(ScreenManagerTestAccess(m).selector_allowed);
    // The press that woke the selector was swallowed. The identical press that follows gets
    // through, since the selector is now awake.
    EXPECT_EQ(std::vector<std::string>{}, calls);
    Send(Key(KV_EVENT_KEY_DOWN, KV_KEY_RIGHT));
    EXPECT_EQ(std::vector<std::string>{std::string("Lua KeyDown ") + KeyCodeToName(KV_KEY_RIGHT)}, calls);

    // A key that is not for navigation reaches Lua even while the selector sleeps.
    ScreenManagerTestAccess(m).selector_allowed = false;
    calls.clear();
    Send(Key(KV_EVENT_KEY_DOWN, 'A'));
    EXPECT_EQ(std::vector<std::string>{"Lua KeyDown A"}, calls);
    EXPECT_FALSE(ScreenManagerTestAccess(m).selector_allowed);

    // The developer's own keys stay out of the scripts.
    ProgramRecord()->parms.developer_mode = true;
    calls.clear();
    // One press and one release, so that both OnKeyDown and OnKeyUp are shown to stay quiet.
    Send(Key(KV_EVENT_KEY_DOWN, KV_KEY_CONTROL));
    Send(Key(KV_EVENT_KEY_UP, 'E'));
    EXPECT_EQ(std::vector<std::string>{}, calls);
}

TEST_F(ScreenEventsTest, ASocialEventReachesTheTopScreenThenTheOthersFromTheBottomUp) {
    Stacked("One");
    Stacked("Two");
    Stacked("Three");
    char a[] = "a", b[] = "b", c[] = "c";
    KvEvent social = Event(KV_EVENT_SOCIAL);
    social.social.texts[0] = a;
    social.social.texts[1] = b;
    social.social.texts[2] = c;
    social.social.value = 7;
    EXPECT_EQ(0, Send(social));
    // Three is on top and hears first; the rest follow from the bottom, and Three is not called a
    // second time. The answer stays 0 although all three scripts ran.
    EXPECT_EQ((std::vector<std::string>{"Lua Social Three abc7", "Lua Social One abc7", "Lua Social Two abc7"}),
              calls);

    // A custom event goes to the top screen only.
    calls.clear();
    KvEvent custom = Event(KV_EVENT_CUSTOM);
    custom.custom.texts[0] = a;
    custom.custom.texts[1] = b;
    custom.custom.texts[2] = c;
    Send(custom);
    // This note carries no screen name; the single entry shows that just one of the three scripts
    // ran.
    EXPECT_EQ(std::vector<std::string>{"Lua Custom abc"}, calls);
}

TEST_F(ScreenEventsTest, TheFastForwardCommandTogglesInDeveloperModeWhateverItsCase) {
    RecordingLog *log = env.core.log.get();
    KvEvent command = Event(KV_EVENT_CONSOLE_COMMAND);
    command.command = "FastForward";
    // Outside developer mode the command is refused: it is not taken and the flag stays as it was.
    EXPECT_EQ(0, Send(command));
    EXPECT_FALSE(ScreenManagerTestAccess(m).fast_forward);

    ProgramRecord()->parms.developer_mode = true;
    EXPECT_EQ(1, Send(command));
    EXPECT_TRUE(ScreenManagerTestAccess(m).fast_forward);
    command.command = "fastforward";
    EXPECT_EQ(1, Send(command));
    EXPECT_FALSE(ScreenManagerTestAccess(m).fast_forward);
    EXPECT_EQ(1, log->Count(RecordingLog::LOG, "Autoplayer toggled to 1\n"));
    EXPECT_EQ(1, log->Count(RecordingLog::LOG, "Autoplayer toggled to 0\n"));
    // One letter more is enough to miss, so the whole name is compared and not just its beginning.
    command.command = "fastforwards";
    EXPECT_EQ(0, Send(command));
}

TEST_F(ScreenEventsTest, ADisplayChangeTakesTheProgramsSizeAndTellsTheScreens) {
    // Built by hand because it must be a ResizeScreen, then given to the environment and marked as
    // preloaded before it is pushed.
    ResizeScreen *screen = new ResizeScreen("Resized");
    env.Adopt(screen);
    ScreenTestAccess(screen).preloaded = true;
    m.PushScreen(screen, 0);
    // The new size is in the program record before either event is sent, so the first event
    // leaving the width at 1024 shows that the flag decides, not the record.
    ProgramRecord()->parms.width = 1280;
    ProgramRecord()->parms.height = 720;
    calls.clear();
    KvEvent before = Event(KV_EVENT_REINIT);
    Send(before); // the announcement before the change does nothing here
    EXPECT_EQ(1024, GetScreenSize().width);
    KvEvent after = Event(KV_EVENT_REINIT);
    after.flag = 1;
    Send(after);
    EXPECT_EQ(1280, GetScreenSize().width);
    EXPECT_EQ(720, GetScreenSize().height);
    // 11 is the event's type as a number. It appears once although two events were sent, so the
    // announcement never reached the screen. The screen sees the raw event first and is then told
    // the new size.
    EXPECT_EQ((std::vector<std::string>{"Input 11", "Resize 1280x720"}), calls);

    // While the resolution menu is open the virtual size stays.
    ScreenManagerTestAccess(m).resolution_menu = true;
    ProgramRecord()->parms.width = 800;
    Send(after);
    EXPECT_EQ(1280, GetScreenSize().width);
    ScreenManagerTestAccess(m).resolution_menu = false;
    // This fixture's TearDown restores only developer mode in the program record, so the test has
    // to put the size back itself.
    ProgramRecord()->parms.width = 1024;
    ProgramRecord()->parms.height = 768;
}

TEST_F(ScreenEventsTest, TheVirtualButtonsHearEveryEventOutsideTheEditMode) {
    g_VirtualButtons.AddButton(0, "Fire", 100.0f, 100.0f, 20.0f, 0.0f, 0.0f, 'F', nullptr);
    Send(Key(KV_EVENT_KEY_DOWN, 'F'));
    EXPECT_TRUE(g_VirtualButtons.IsButtonPressed("Fire"));
    ScreenManagerTestAccess(m).edit_mode = true;
    Send(Key(KV_EVENT_KEY_UP, 'F'));
    // The release was withheld from the buttons by the edit mode, so Fire is still held. The same
    // release sent after the mode ends lets it go.
    EXPECT_TRUE(g_VirtualButtons.IsButtonPressed("Fire"));
    ScreenManagerTestAccess(m).edit_mode = false;
    Send(Key(KV_EVENT_KEY_UP, 'F'));
    EXPECT_FALSE(g_VirtualButtons.IsButtonPressed("Fire"));
}

TEST_F(ScreenEventsTest, EventsFromAnotherThreadWaitForTheNextUpdate) {
    Stacked("Social");
    // Starts as active, so that the queued deactivation makes a visible difference once it is
    // handled.
    ScreenManagerTestAccess(m).application_active = true;
    std::thread platform([this] {
        KvEvent inactive = Event(KV_EVENT_ACTIVATION);
        inactive.flag = 1;
        m.OnEvent(&inactive);
        // The texts live only as long as the sender's call.
        std::string texts[3] = {"x", "y", "z"};
        KvEvent social = Event(KV_EVENT_SOCIAL);
        for (int i = 0; i < 3; i++)
            social.social.texts[i] = &texts[i][0];
        social.social.value = 3;
        m.OnEvent(&social);
        // Overwrites the buffers as soon as OnEvent has returned. If the manager had kept only the
        // pointers, the later note could not read "xyz3"; it must have copied the texts during the
        // call.
        for (std::string &text : texts)
            text = "gone";
    });
    // Joining first ensures both events have been delivered and that the checks do not race with
    // the sender.
    platform.join();
    EXPECT_TRUE(m.IsApplicationActive());
    EXPECT_EQ(std::vector<std::string>{}, calls);

    // Update handles the waiting events on the frame's thread, where the scripts can be run; no
    // time has to pass for it.
    m.Update(0.0f);
    EXPECT_FALSE(m.IsApplicationActive());
    // Only the first note is checked, so others that the update itself may cause do not matter.
    // The next check counts this one note for the same reason.
    EXPECT_EQ("Lua Social Social xyz3", calls.at(0));
    calls.clear();
    m.Update(0.0f); // handled once
    EXPECT_EQ(0u, std::count(calls.begin(), calls.end(), "Lua Social Social xyz3"));

    // On the frame thread the event is handled at once.
    KvEvent active = Event(KV_EVENT_ACTIVATION);
    Send(active);
    EXPECT_TRUE(m.IsApplicationActive());
}

} // namespace
