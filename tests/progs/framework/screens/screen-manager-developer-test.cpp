// The developer's keys on the framework booted headless in developer mode: the window the edit
// mode and the resolution menu ask for, the menu's preset and custom sizes with their eased
// change, the window put back at the virtual size, console commands run as Lua, and the
// screenshots as far as the null renderer lets them go. The resize passes of SetScreenSize run
// on the screen test core.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core-state.h"
#include "data-man.h"
#include "framework-boot.h"
#include "korva-names.h"
#include "kv-recorder.h"
#include "lua/lua-manager.h"
#include "managers/program-record.h"
#include "screen-flow-env.h"
#include "screen-manager-test-access.h"
#include "screen-test-access.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

namespace {

// What reached the platform and the core's re-initialisation, in order.
std::vector<std::string> trail;
// The core's own function, saved by SetUp before NoteReinitialize takes its place. The replacement
// forwards through it, so it has to be set before a window request comes in.
bool (*core_reinitialize)(KvVideoParams) = nullptr;

// Stands in for the core's function in kv: it writes the requested size and mode to the trail,
// then passes the same parameters on, so the core still re-initialises and its answer reaches the
// caller.
bool NoteReinitialize(KvVideoParams params) {
    trail.push_back("Reinit " + std::to_string(params.width) + "x" + std::to_string(params.height) +
                    (params.windowed ? " windowed" : " full"));
    return core_reinitialize(params);
}

// Boots the framework for each test and drives g_ScreenManager through OnEvent and Update. The
// manager and the trail are globals that outlive the fixture, so SetUp puts both into a known
// state by hand.
class DeveloperKeysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        trail.clear();
        boot.Configure("", "", true);
        // Keeps just the calls whose text starts with "Hacks" or "EditValue", so other platform
        // calls can't upset the exact comparisons of the trail. Key and parameter are joined by a
        // space, and a null becomes an empty string.
        boot.core.platform.extension_hook = [](const char *key, const char *parameter) {
            std::string text = std::string(key ? key : "") + " " + (parameter ? parameter : "");
            if (text.rfind("Hacks", 0) == 0 || text.rfind("EditValue", 0) == 0)
                trail.push_back(text);
        };
        ASSERT_TRUE(boot.BootAndStart());
        // The order of these two lines matters: saving after the swap would store NoteReinitialize
        // itself, and its forwarding call would recurse without end.
        core_reinitialize = kv->ReinitializeWithParameters;
        kv->ReinitializeWithParameters = NoteReinitialize;
        recorder.reset(new KvRecorder());
        // Modes left on by an earlier test would turn the first CONTROL+E or CONTROL+R into a
        // switch-off, and a left-over display_changed would let CONTROL+T act.
        ScreenManagerTestAccess(m).edit_mode = ScreenManagerTestAccess(m).resolution_menu =
            ScreenManagerTestAccess(m).display_changed = false;
        // Time and target are cleared together, so the test starts with no eased change running
        // and none remembered.
        ScreenManagerTestAccess(m).size_tween_time = 0.0f;
        ScreenManagerTestAccess(m).size_tween_to_width =
            ScreenManagerTestAccess(m).size_tween_to_height = 0;
        kv->SetKeyState(KV_KEY_CONTROL, 0);
        // Cleared last, so that nothing noted while booting counts in a test.
        trail.clear();
    }
    // The flags are taken back because the manager outlives the fixture; the recorder goes while
    // the boot it was created on still exists.
    void TearDown() override {
        recorder.reset();
        ScreenManagerTestAccess(m).edit_mode = ScreenManagerTestAccess(m).resolution_menu = false;
    }

    // Sends one key-down straight to the manager. CONTROL is set or released explicitly before the
    // event and released after it, so a press can't inherit the state of the one before. No key-up
    // follows.
    void Press(int key, bool control = false) {
        kv->SetKeyState(KV_KEY_CONTROL, control ? 1 : 0);
        KvEvent event;
        // Zeroes the fields that a key press doesn't set, which would otherwise hold whatever was
        // on the stack.
        memset(&event, 0, sizeof(event));
        event.type = KV_EVENT_KEY_DOWN;
        event.key_code = key;
        m.OnEvent(&event);
        kv->SetKeyState(KV_KEY_CONTROL, 0);
    }
    // The event carries the caller's pointer and not a copy, so the text has to stay valid while
    // OnEvent runs.
    void Command(const char *text) {
        KvEvent event;
        memset(&event, 0, sizeof(event));
        event.type = KV_EVENT_CONSOLE_COMMAND;
        event.command = text;
        m.OnEvent(&event);
    }
    // Update steps until the eased change has ended.
    void Settle() {
        // Three half-second steps make 1.5 seconds, more than the one second a change takes, so a
        // change started just before is over afterwards.
        for (int i = 0; i < 3; i++)
            m.Update(0.5f);
    }
    // Replaces the whole answer table, so one dialog at a time has an answer and the others count
    // as unanswered.
    void Answer(const std::string &key, const std::string &text) {
        boot.core.platform.extension_answers = {{key, text}};
    }
    // The virtual screen's size as text. The window's size is a separate matter: it shows in the
    // trail's "Reinit" entries and in the program record.
    std::string Size() const {
        return std::to_string(GetScreenSize().width) + "x" + std::to_string(GetScreenSize().height);
    }
    // Writes the desktop size into the core's screen information, from which the next window
    // request is worked out.
    void SetDesktop(int width, int height) {
        KVI_GetScreenInfo()->desktop_width = width;
        KVI_GetScreenInfo()->desktop_height = height;
    }

    // Declared before the recorder, so it is destroyed after it.
    FrameworkBoot boot;
    std::unique_ptr<KvRecorder> recorder;
    ScreenManager &m = g_ScreenManager;
};

// SetUp has cleared display_changed, so CONTROL+T must ask for neither the resolution hack nor a
// new window.
TEST_F(DeveloperKeysTest, ControlTDoesNothingUntilTheDisplayWasChanged) {
    Press('T', true);
    EXPECT_TRUE(trail.empty());
    EXPECT_EQ("1024x768", Size());
}

// The window is the desktop less 150 in width and 50 in height: 1920x1080 gives 1770x1030. A
// desktop 140 wide would give -10, so both dimensions fall back to 1230x768, as they do when
// either one is zero.
TEST_F(DeveloperKeysTest, EditModeAndMenuAskForAWindowOfTheDesktopLessItsBars) {
    struct Case {
        int desktop_width, desktop_height;
        std::string window;
    } cases[] = {
        {1920, 1080, "Reinit 1770x1030 windowed"},
        // Unknown or tiny desktops keep a window that fits most screens.
        {0, 0, "Reinit 1230x768 windowed"},
        {1920, 0, "Reinit 1230x768 windowed"},
        {140, 900, "Reinit 1230x768 windowed"},
    };
    // The rows share one manager, so each mode is switched on and off again within a row;
    // otherwise the next row's first press would close it instead of asking for a window.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window + " on " + std::to_string(c.desktop_width));
        SetDesktop(c.desktop_width, c.desktop_height);
        trail.clear();
        Press('E', true);
        EXPECT_TRUE(m.IsEditModeActive());
        // The exact comparison also fixes the order: all resolutions have to be allowed before the
        // window is asked for.
        EXPECT_EQ((std::vector<std::string>{"Hacks AllowAllResolutions", c.window}), trail);
        Press('E', true);
        EXPECT_FALSE(m.IsEditModeActive());
        trail.clear();
        Press('R', true);
        EXPECT_TRUE(m.IsResizeModeActive());
        EXPECT_EQ((std::vector<std::string>{"Hacks AllowAllResolutions", c.window}), trail);
        Press('R', true);
        EXPECT_FALSE(m.IsResizeModeActive());
        // The trail still holds the two entries from opening the menu; a third would mean that
        // closing it had asked for a window as well.
        EXPECT_EQ(2u, trail.size()) << "closing the menu leaves the window alone";
        EXPECT_EQ("1024x768", Size()) << "the virtual screen keeps its size";
        EXPECT_TRUE(m.IsDisplayChanged());
    }
}

// Takes the conditions away one at a time: first CONTROL, then developer mode, then the open menu.
// The trail is checked once at the end and covers all of them.
TEST_F(DeveloperKeysTest, TheKeysActOnlyWithControlAndInDeveloperMode) {
    Press('R');
    Press('E');
    EXPECT_FALSE(m.IsResizeModeActive());
    EXPECT_FALSE(m.IsEditModeActive());
    ProgramRecord()->parms.developer_mode = false;
    Press('R', true);
    EXPECT_FALSE(m.IsResizeModeActive());
    // Put back before the digit is pressed, so that the closed menu is the one reason left for the
    // key to be ignored.
    ProgramRecord()->parms.developer_mode = true;
    // Digits pick sizes only while the menu is open.
    Press('2');
    // Lets a wrongly started change run to its end, so that it would show in the size.
    Settle();
    EXPECT_EQ("1024x768", Size());
    EXPECT_TRUE(trail.empty());
}

// A key with two sizes gives its first one unless the screen already has it, and then the second:
// '2' goes to 480x320, and from 480x320 to 960x640. Key '3' pressed at 640x360 stays there. In
// portrait the same presets come with their sides swapped.
TEST_F(DeveloperKeysTest, TheMenusDigitKeysPickSizesInTheProgramsOrientation) {
    struct Case {
        bool portrait;
        int key;
        int from_width, from_height;
        std::string size;
    } cases[] = {
        {false, '2', 1024, 768, "480x320"},   {false, '2', 480, 320, "960x640"},
        {false, '1', 400, 320, "512x512"},    {false, '4', 800, 480, "854x480"},
        {false, '5', 480, 272, "960x544"},    {false, '6', 1024, 768, "800x600"},
        {false, '6', 800, 600, "640x480"},    {false, '3', 640, 360, "640x360"},
        {false, '9', 1024, 768, "1920x1080"}, {true, '2', 768, 1024, "320x480"},
        {true, '2', 320, 480, "640x960"},     {true, '8', 768, 1024, "720x1280"},
    };
    // Opened once for all rows, as picking a size leaves the menu open.
    Press('R', true);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(1, (char)c.key) + " from " + std::to_string(c.from_width) + "x" +
                     std::to_string(c.from_height) + (c.portrait ? " portrait" : ""));
        // The reference size decides the orientation: 768x1024 is taller than wide, so '2' gives
        // 320x480 in place of 480x320.
        ProgramRecord()->parms.reference_width = c.portrait ? 768 : 1024;
        ProgramRecord()->parms.reference_height = c.portrait ? 1024 : 768;
        // Sets the starting size at once, without easing, so the key's choice depends on the row
        // and not on where the row before it ended.
        m.SetScreenSize(c.from_width, c.from_height);
        // Forgets the target of the row before, so that the press is judged by the current size
        // and not taken for a repeat of a change to the same preset.
        ScreenManagerTestAccess(m).size_tween_to_width =
            ScreenManagerTestAccess(m).size_tween_to_height = 0;
        Press(c.key);
        Settle();
        EXPECT_EQ(c.size, Size());
    }
}

// Follows one change through its second and then tries answers that are refused or incomplete.
// Width stays at 1024 in the first change, so its progress shows in the height alone, on the way
// from 768 to 600.
TEST_F(DeveloperKeysTest, KeyZeroAsksForACustomSizeAndEasesToItOverOneSecond) {
    Press('R', true);
    trail.clear();
    Answer("EditValue: Enter custom resolution", "1024x600");
    Press('0');
    // The dialog offers 1980x1080 as its default. No "Reinit" entry stands beside it, so a custom
    // size changes the virtual screen and leaves the window alone.
    EXPECT_EQ((std::vector<std::string>{"EditValue: Enter custom resolution 1980x1080"}), trail);
    m.Update(0.5f);
    EXPECT_EQ(1024, GetScreenSize().width);
    EXPECT_GT(GetScreenSize().height, 600);
    EXPECT_LT(GetScreenSize().height, 768);
    // After 0.8 seconds the change must still be running; the next step of 0.2 completes the
    // second.
    m.Update(0.3f);
    EXPECT_NE("1024x600", Size());
    m.Update(0.2f);
    EXPECT_EQ("1024x600", Size());
    // A time of zero marks that no change is running, which the rows below rely on to tell whether
    // an answer started one.
    EXPECT_EQ(0.0f, ScreenManagerTestAccess(m).size_tween_time);

    // The rows build on each other. The refused answers keep the 1024x600 reached above, "800"
    // then moves to 800x480, and the last row starts from there. A zero on either side or a text
    // without a number is refused.
    struct Case {
        const char *answer; // null: unanswered
        bool starts;
        std::string size;
    } cases[] = {
        {"0x600", false, "1024x600"}, {"800x0", false, "1024x600"}, {"wide", false, "1024x600"},
        {nullptr, false, "1024x600"}, {"800", true, "800x480"}, // the height's default
        {"640x480", true, "640x480"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "(unanswered)");
        boot.core.platform.extension_answers.clear();
        if (c.answer)
            Answer("EditValue: Enter custom resolution", c.answer);
        Press('0');
        // Has to be checked before Settle, which brings the time back to zero for accepted answers
        // too.
        EXPECT_EQ(c.starts, ScreenManagerTestAccess(m).size_tween_time > 0.0f);
        Settle();
        EXPECT_EQ(c.size, Size());
    }
}

// Key '7' first moves the screen to another size, so that the '2' after it aims at its first size,
// 480x320.
TEST_F(DeveloperKeysTest, APresetPressedAgainDuringItsChangeDoesNotRestartIt) {
    Press('R', true);
    Press('7');
    Settle();
    Press('2');
    m.Update(0.3f);
    float progress = ScreenManagerTestAccess(m).size_tween_time;
    Press('2');
    // Nothing updates the time between the two readings, so an exact comparison is right; a
    // restart would have set the progress back.
    EXPECT_EQ(progress, ScreenManagerTestAccess(m).size_tween_time);
    // Completes the first press's second, 0.3 + 0.7. A change restarted by the second press would
    // still be on its way here.
    m.Update(0.7f);
    EXPECT_EQ("480x320", Size());
    // Once there, the same key picks its second size.
    Press('2');
    Settle();
    EXPECT_EQ("960x640", Size());
}

// Opening the menu marks the display as changed, which CONTROL+T needs. The menu is still open
// when the edit mode is switched on, so one press has to leave both.
TEST_F(DeveloperKeysTest, ControlTPutsTheWindowAtTheVirtualSizeAndLeavesMenuAndEditMode) {
    Press('R', true);
    boot.Frame();
    Press('2');
    Settle();
    Press('E', true);
    ASSERT_TRUE(m.IsEditModeActive());
    // Drops the window requests made on opening the menu and the edit mode, which leaves
    // CONTROL+T's own.
    trail.clear();
    Press('T', true);
    EXPECT_EQ((std::vector<std::string>{"Hacks AllowAllResolutions", "Reinit 480x320 windowed"}),
              trail);
    EXPECT_FALSE(m.IsResizeModeActive());
    EXPECT_FALSE(m.IsEditModeActive());
    EXPECT_EQ("480x320", Size());
    // The request shows in the trail at once, while the program record is read after a frame has
    // run.
    boot.Frame();
    EXPECT_EQ(480, ProgramRecord()->parms.width);
    EXPECT_EQ(320, ProgramRecord()->parms.height);
    // The window already has the virtual size.
    trail.clear();
    Press('T', true);
    EXPECT_TRUE(trail.empty());
}

// The command holds %s and %n, which would be expanded if the text were used as a format string.
// They stand behind "--", a Lua comment, so the line is still valid Lua.
TEST_F(DeveloperKeysTest, ACommandIsLoggedAsTextAndRunsInTheMainLuaState) {
    Command("developer_value = 42 -- %s%n");
    EXPECT_EQ(1, recorder->Count("Log", "Entered 'developer_value = 42 -- %s%n'\n"));
    EXPECT_EQ(42, g_LuaManager.GetLuaGlobalInteger(g_LuaManager.GetMainState(), "developer_value"));
    // The fast-forward command is the event handler's own, not Lua.
    recorder->Clear();
    bool fast_forward = ScreenManagerTestAccess(m).fast_forward;
    Command("fastforward");
    EXPECT_NE(fast_forward, ScreenManagerTestAccess(m).fast_forward);
    // A bare name isn't a Lua statement, so running the command as Lua would fail; the absence of
    // a popup shows that no such error was reported.
    EXPECT_EQ(0, recorder->Count("Popup"));
    // Put back because the manager is shared with the tests that follow.
    ScreenManagerTestAccess(m).fast_forward = fast_forward;
}

// A stacked screen that notes when its developer components are hidden and shown; global, as
// screens live for the run.
class DeveloperCompsScreen : public Screen {
  public:
    DeveloperCompsScreen() { SetName("DeveloperComps"); }
    // Notes the call and doesn't pass it to the base class; the trail then shows how often and in
    // which order the components are hidden and shown.
    void SetDeveloperCompsHidden(bool hidden) override {
        trail.push_back(hidden ? "hidden" : "shown");
    }
};
DeveloperCompsScreen comps_screen;

// Adds a stacked screen that reports hiding and showing, and control over developer.xml, from
// which the CONTROL+S sizes are read.
class ScreenshotKeyTest : public DeveloperKeysTest {
  protected:
    void SetUp() override {
        DeveloperKeysTest::SetUp();
        // A database left loaded by an earlier test could stand in for the file that this test
        // writes or leaves out; TearDown unloads it again for the same reason.
        g_DataMan.UnloadDatabase("res://developer.xml");
        // Marked by hand, as the screen has no UI set to load.
        ScreenTestAccess(comps_screen).preloaded = true;
        m.PushScreen(&comps_screen, 0);
        trail.clear();
    }
    void TearDown() override {
        // Emptying the list directly doesn't go through the screen, so its stacked mark is taken
        // back separately. The screen is global and is pushed again by the next test.
        ScreenManagerTestAccess(m).stack.Clear();
        comps_screen.MarkUnstacked();
        g_DataMan.UnloadDatabase("res://developer.xml");
        DeveloperKeysTest::TearDown();
    }
    // Wraps the given node elements in the SCREENSHOTS array. A failed write ends this helper and
    // marks the test as failed, but the test's body goes on.
    void WriteSizes(const std::string &nodes) {
        ASSERT_TRUE(boot.core.tree.WriteRes(
            "developer.xml", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array "
                             "id=\"SCREENSHOTS\">\n" +
                                 nodes + "</array>\n</root>\n"));
    }
    // Picks the screenshot lines out of the recorded prints by how they start and keeps their
    // order; other prints are ignored.
    std::vector<std::string> ScreenshotPrints() const {
        std::vector<std::string> found;
        for (const std::string &text : RowTexts(*recorder, "Print"))
            if (text.rfind("Saving screenshot", 0) == 0 || text.rfind("Invalid size", 0) == 0)
                found.push_back(text);
        return found;
    }
    // Popups of warning level, in order. The level is the call's first number, so calls without
    // numbers are skipped before it is read.
    std::vector<KvRecorder::Call> Warnings() const {
        std::vector<KvRecorder::Call> found;
        for (const KvRecorder::Call &call : recorder->Calls("Popup"))
            if (!call.numbers.empty() && call.numbers[0] == KV_LOG_WARNING)
                found.push_back(call);
        return found;
    }
};

TEST_F(ScreenshotKeyTest, WithoutTheArrayThePopupShowsHowToListTheSizes) {
    Press('S', true);
    std::vector<KvRecorder::Call> popups = recorder->Calls("Popup");
    ASSERT_EQ(1u, popups.size());
    EXPECT_EQ(KV_LOG_INFO, popups[0].numbers[0]);
    EXPECT_EQ("Screenshot sizes can be defined in developer.xml array as follows:\n\n"
              "<array id=\"SCREENSHOTS\">\n <node width=\"1024\" height=\"768\" />\n"
              " <node width=\"960\" height=\"640\" />\n</array>\n\n",
              popups[0].text);
    // The components are hidden and shown again even though there was no size to take.
    EXPECT_EQ((std::vector<std::string>{"hidden", "shown"}), trail);
    EXPECT_EQ(0, recorder->Count("CreateBitmap"));
}

// A missing height reads as 0, so the second node becomes 64x0. The size is announced before it is
// checked, hence two lines for each node, and a refused size doesn't stop the ones after it.
TEST_F(ScreenshotKeyTest, EachListedSizeIsTakenInOrderAndBadSizesAreRefused) {
    WriteSizes("<node width=\"0\" height=\"48\" />\n<node width=\"64\" />\n"
               "<node width=\"-5\" height=\"9\" />\n");
    Press('S', true);
    EXPECT_EQ((std::vector<std::string>{"Saving screenshot 0x48.", "Invalid size 0x48.",
                                        "Saving screenshot 64x0.", "Invalid size 64x0.",
                                        "Saving screenshot -5x9.", "Invalid size -5x9."}),
              ScreenshotPrints());
    EXPECT_EQ(0, recorder->Count("CreateBitmap"));
    // One pair for three sizes: the components are hidden around the whole list and not around
    // each screenshot.
    EXPECT_EQ((std::vector<std::string>{"hidden", "shown"}), trail);
}

// The edit mode gets every event but its own switch, the menu's and the window's: CONTROL+S
// saves the top screen's UI file there, and commands are not run.
TEST_F(ScreenshotKeyTest, WithEditModeOnOtherEventsGoToIt) {
    UISet *set = new UISet("ui/developer-comps.lua");
    comps_screen.AttachUISet(set);
    // A valid size, so that CONTROL+S would print a screenshot line if it went past the edit mode.
    WriteSizes("<node width=\"64\" height=\"48\" />\n");
    Press('E', true);
    ASSERT_TRUE(m.IsEditModeActive());
    recorder->Clear();
    trail.clear();
    Press('S', true);
    EXPECT_EQ(1, recorder->Count("Print", "Exporting UISet to 'data/ui/developer-comps.lua'..\n"));
    EXPECT_TRUE(ScreenshotPrints().empty());
    EXPECT_TRUE(trail.empty()) << "the developer components stay as they are";
    Command("developer_value = 7");
    EXPECT_EQ(0, recorder->Count("Log", "Entered 'developer_value = 7'\n"));
    // Compared with 7 and not with zero, since only that value would prove that the command ran.
    EXPECT_NE(7, g_LuaManager.GetLuaGlobalInteger(g_LuaManager.GetMainState(), "developer_value"));
    // The edit mode's own switch still works from inside it.
    Press('E', true);
    EXPECT_FALSE(m.IsEditModeActive());
    Press('S', true);
    // The same key with the edit mode off takes the listed size, which shows that the earlier
    // silence came from the mode and not from the file.
    EXPECT_EQ((std::vector<std::string>{"Saving screenshot 64x48."}), ScreenshotPrints());
    // The screen is global and outlives this set, so its pointer is cleared before the set is
    // deleted.
    ScreenTestAccess(comps_screen).ui_set = nullptr;
    delete set;
}

// The null renderer reads nothing back, and a size past the engine's limits has no target:
// neither saves, and the virtual screen is as it was.
TEST_F(ScreenshotKeyTest, AScreenshotThatCannotBeMadeWarnsAndLeavesTheScreenAlone) {
    struct Case {
        int width, height;
        std::string warning;
        int targets_pushed;
    } cases[] = {
        {64, 48, "ScreenManager::TakeScreenshot read no pixels back for 64x48; nothing saved.", 1},
        {100000, 48, "ScreenManager::TakeScreenshot has no 100000x48 render target; nothing saved.",
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.warning);
        recorder->Clear();
        // Set beforehand so that the last check can tell whether the centring was put back along
        // with the size.
        m.SetScreenCentered(true);
        m.TakeScreenshot(c.width, c.height);
        std::vector<KvRecorder::Call> warnings = Warnings();
        ASSERT_FALSE(warnings.empty());
        // Other warnings may come before it, so the last one is compared.
        EXPECT_EQ(c.warning, warnings.back().text);
        EXPECT_EQ(c.targets_pushed, recorder->Count("PushRenderTarget"));
        for (const KvRecorder::Call &call : recorder->Calls("PushRenderTarget"))
            EXPECT_NE(nullptr, call.pointer);
        EXPECT_EQ(0, recorder->Count("SaveBitmap"));
        EXPECT_EQ("1024x768", Size());
        EXPECT_TRUE(GetScreenSize().centered);
    }
}

// A screen that notes its resizes and a component of it that notes its size passes.
class SizePassComp : public FlowComp {
  public:
    using FlowComp::FlowComp;
    // Notes the pass in the call list shared with the screens, so the order of passes and resizes
    // can be read from one list.
    void UpdateSize() override { calls.push_back("Size " + std::string(GetName())); }
};

class SizeScreen : public FlowScreen {
  public:
    using FlowScreen::FlowScreen;
    // Notes the size as it arrives, which is the size after any correction by SetScreenSize.
    void OnResize(int width, int height) override {
        calls.push_back(std::string(GetName()) + " resize " + std::to_string(width) + "x" +
                        std::to_string(height));
    }
};

class ScreenSizeTest : public ScreenFlowTest {
  protected:
    // Builds a screen with a UI set made in memory and one component named after it, such as
    // "LowerComp" for "Lower". The preloaded mark is set by hand, so a test can choose a screen
    // that isn't loaded.
    SizeScreen *Sized(const std::string &name, bool preloaded) {
        SizeScreen *screen = new SizeScreen(name);
        env.Adopt(screen);
        screen->AttachUISet(new UISet(("ui/" + name + ".lua").c_str()));
        screen->GetUISet()->AddComp(new SizePassComp(name + "Comp"));
        ScreenTestAccess(screen).preloaded = preloaded;
        return screen;
    }
    void TearDown() override { ScreenManagerTestAccess(m).stack.Clear(); }
};

// Four screens separate the conditions: two are preloaded and stacked, "Outside" is preloaded but
// not stacked, and "Unloaded" is stacked but not preloaded. The last two must not appear in the
// calls.
TEST_F(ScreenSizeTest, ANewSizeReachesThePreloadedStackedScreensBetweenTwoSizePasses) {
    SizeScreen *lower = Sized("Lower", true);
    SizeScreen *upper = Sized("Upper", true);
    SizeScreen *outside = Sized("Outside", true);
    SizeScreen *unloaded = Sized("Unloaded", false);
    m.PushScreen(lower, 0);
    m.PushScreen(upper, 0);
    // Added straight to the list, with its mark set to match, so that it is on the stack while
    // still not preloaded.
    ScreenManagerTestAccess(m).stack.Add(unloaded);
    unloaded->MarkStacked();
    (void)outside;
    calls.clear();
    // The height of 10 is raised to 16 before the screens hear of it. Each pass runs over the
    // stack from the bottom up, and the resizes come between the two passes.
    m.SetScreenSize(800, 10);
    EXPECT_EQ((std::vector<std::string>{"Size LowerComp", "Size UpperComp", "Lower resize 800x16",
                                        "Upper resize 800x16", "Size LowerComp", "Size UpperComp"}),
              calls);
    unloaded->MarkUnstacked();
}

} // namespace
