// The UI Lua functions the UI files use: their registration, CreateComp, SetProperty and
// GetProperty with their property paths, UIEvents and SetActiveScreenProperty, the list box and
// touch field functions and the component queries, called from a screen's scripts and from a Lua
// state that no UI set owns.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "components/ui-comp-emitter.h"
#include "components/ui-comp-listbox.h"
#include "components/ui-comp-touchfield.h"
#include "screen-test-env.h"
#include "screens/screen.h"
#include "ui-comp-emitter-test-access.h"
#include "ui-comp-listbox-test-access.h"
#include "ui-comp-test-access.h"
#include "ui-comp-touchfield-test-access.h"

namespace {

// The names in registration order. The test below compares the whole list with what is announced,
// so a new function needs its name at the matching place here and a new count there.
const char *const kUIFunctionNames[] = {
    "LoadUI",
    "UIEvents",
    "CreateScreen",
    "IsIntervalElapsed",
    "ClearListbox",
    "AddListboxLine",
    "SetListboxLineTextRight",
    "SetListboxLineBitmap",
    "ScrollListboxUp",
    "ScrollListboxDown",
    "AutoMoveTouchfieldTo",
    "ZoomTouchfieldTo",
    "SetTouchfieldZoomPos",
    "SpawnEmitterFX",
    "ResetEmitter",
    "SetEmitterParticlePoolSize",
    "CreateComp",
    "SetProperty",
    "GetProperty",
    "SetActiveScreenProperty",
    "GetActiveScreenProperty",
    "UICompEvent",
    "DoesCompExist",
    "SendScreenMessage",
    "GetScreenMessage",
    "GetComps",
    "GetCompNameByIndex",
    "GetNumberOfComps",
    "CompExists",
    "GetPathPointAt",
    "IsPointOverExpandedArea",
    "GetActiveCompName",
    "IsScreenLeaving",
    "GetActiveScreenTransPhase",
    "GetScreenTransPhase",
    "GetActiveScreenAnimKey",
    "GetActiveScreenTimer",
    "GetActiveScreenName",
    "GetScreenPosX",
    "GetScreenPosY",
    "GetScreenWidth",
    "GetScreenHeight",
    "GetScreenReferenceScale",
    "GetScreenReferenceScaleBasedOnWidth",
    "GetScreenReferenceScaleBasedOnHeight",
    "GetScreenReferenceWidth",
    "GetScreenReferenceHeight",
    "IsCursorOver",
    "IsCursorFocusOver",
    "IsCursorLockedTo",
    "IsEditModeActive",
    "SetUIFocus",
    "KV_SetCursor",
    "IsScreenInStack",
    "IsTopScreen",
    "PeekScreen",
    "GetNumberOfScreensInStack",
    "PushScreen",
    "PopScreen",
    "PopAllScreens",
    "SwitchScreen",
    "KorvaReInit",
    "PrintAllScreens",
    "Screens",
};

// Console commands, as the Lua manager announces each function it registers.
std::vector<std::string> announced;
// Takes the place of kv->CallExtension and keeps the parameter of console command announcements,
// dropping other keys. A null parameter becomes an empty string, and the answer is null for any
// key.
const char *AnnounceExtension(const char *key, const char *parameter) {
    if (KV_StrEqual(key, "Console_AddCommand"))
        announced.push_back(parameter ? parameter : "");
    return nullptr;
}


// Three screens with a set and Lua state each, plus a state without a set. Main has one component,
// Play, which its own file hides. Options has Back and then Logo, and Empty has none. With
// different names in different sets, a test can tell which set a script call has reached.
class UILuaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        env.LoadTemplates("");
        // SetProperty without a component name acts on the active component, which is the one
        // created last, so this line hides Play.
        ASSERT_TRUE(env.Write("ui/main.lua", "CreateComp (\"Button\", \"Play\");\n"
                                             "SetProperty (\"visible\", false);\n"));
        // The order counts: Back gets index 0 and Logo index 1, and Logo stays the active
        // component because it is created last.
        ASSERT_TRUE(env.Write("ui/options.lua", "CreateComp (\"Button\", \"Back\");\n"
                                                "CreateComp (\"Image\", \"Logo\");\n"));
        ASSERT_TRUE(env.Write("ui/empty.lua", "\n"));
        // Every UI file here gets its events script beside it, empty, before the screens load
        // them.
        for (const char *name : {"ui/main-events.lua", "ui/options-events.lua",
                                 "ui/empty-events.lua"})
            ASSERT_TRUE(env.Write(name, "\n"));
        main_screen = env.MakeScreen("Main");
        options = env.MakeScreen("Options");
        empty = env.MakeScreen("Empty");
        // Options is the last of the three to create a component, as Empty's file makes none; a
        // test below relies on that order.
        ASSERT_TRUE(main_screen->LoadUI("ui/main.lua"));
        ASSERT_TRUE(options->LoadUI("ui/options.lua"));
        ASSERT_TRUE(empty->LoadUI("ui/empty.lua"));
        ownerless = g_LuaManager.CreateLuaState();
        // Messages from the set-up are dropped, so the popups a test compares are its own.
        env.core.log->Clear();
    }

    // Closes the one Lua state that the fixture created itself; the others belong to UI sets.
    void TearDown() override { g_LuaManager.CloseLuaState(ownerless); }

    // Runs the code and gives the global `result` as Lua's tostring shows it.
    std::string Run(lua_State *state, const std::string &code) { return LuaResult(state, code); }

    // Null when the screen's current set has no component of that name. The set is looked up on
    // each call, and the screen must have one.
    UIComp *Comp(TestScreen *screen, const char *name) { return screen->GetUISet()->GetComp(name); }

    ScreenTestEnv env;
    TestScreen *main_screen = nullptr;
    TestScreen *options = nullptr;
    TestScreen *empty = nullptr;
    lua_State *ownerless = nullptr;
};

TEST_F(UILuaTest, RegistersTheSixtyFourFunctionsInTheirOrder) {
    announced.clear();
    // The extension call is swapped just for the registration and put back before the first check,
    // so a failing ASSERT cannot leave the recorder in place.
    auto saved = kv->CallExtension;
    kv->CallExtension = AnnounceExtension;
    g_ScreenManager.RegisterLuaFunctions(); // already registered: only announced again
    kv->CallExtension = saved;
    std::vector<std::string> expected(std::begin(kUIFunctionNames), std::end(kUIFunctionNames));
    // Checked apart from the comparison, so that a name lost from the table and the registration
    // alike is still noticed.
    ASSERT_EQ(64u, expected.size());
    EXPECT_EQ(expected, announced);
    // Being announced is not enough: the functions must also be there in a state that no UI set
    // owns.
    for (const char *name : kUIFunctionNames)
        EXPECT_TRUE(g_LuaManager.IsLuaFunction(ownerless, name)) << name;
}

TEST_F(UILuaTest, AUIFileBuildsItsComponentsAndItsScriptsReachThemByName) {
    UISet *set = main_screen->GetUISet();
    UIComp *play = Comp(main_screen, "Play");
    ASSERT_NE(nullptr, play);
    EXPECT_EQ(UICOMP_BUTTON, play->GetType());
    EXPECT_EQ(main_screen, play->GetScreen());
    EXPECT_EQ(play, set->GetActiveComp());
    // Empty was loaded after Options but creates no component, so Options is still the set of the
    // last CreateComp.
    EXPECT_EQ(options->GetUISet(), g_ScreenManager.GetLastCreateCompUISet()); // loaded last
    EXPECT_TRUE(play->IsHidden());

    // "Play:visible" names the component, while the plain "visible" below goes to the active one.
    // Both reach Play here, so the change made through one form is read back through the other.
    EXPECT_EQ("false", Run(set->GetLua(), "result = GetProperty (\"Play:visible\")"));
    Run(set->GetLua(), "SetProperty (\"Play:visible\", true)");
    EXPECT_FALSE(play->IsHidden());
    EXPECT_EQ("true", Run(set->GetLua(), "result = GetProperty (\"visible\")"));

    // A state that no set owns creates nothing.
    Run(ownerless, "CreateComp (\"Button\", \"Stray\")");
    EXPECT_EQ(nullptr, Comp(main_screen, "Stray"));
    // The count shows that the stray button was not added to Main under another name either. The
    // missing popup shows that the refusal is silent.
    EXPECT_EQ(1, set->GetNumComps());
    EXPECT_TRUE(env.Popups().empty()) << env.Popups().at(0);
}

// The forms of a path: "/Screen:property" for a screen, "/Screen/Component:property" for a
// component of that screen, "/:property" for the calling screen, and "property" alone for the
// calling set's active component. The rows try these forms from states with and without a set, and
// then the malformed ones.
TEST_F(UILuaTest, PathsReachComponentsAndScreensOfAnySet) {
    lua_State *main_lua = main_screen->GetUISet()->GetLua();
    lua_State *empty_lua = empty->GetUISet()->GetLua();
    std::string missing_screen = "Screen::GetScreen ('Missing') -- screen not found!\n";
    // A row runs its code in one state, then its check, then compares the popups in full, so an
    // empty list demands silence. The checks capture by reference and are run inside the loop,
    // while the locals they use are alive.
    struct Case {
        const char *what;
        lua_State *state;
        std::string code;
        std::function<void()> check;
        std::vector<std::string> popups;
    } cases[] = {
        {"a screen property from the ownerless state",
         ownerless,
         "SetProperty (\"/Options:covers_screen\", true)",
         [&] { EXPECT_TRUE(options->CoversScreen()); },
         {}},
        {"a component of another screen",
         ownerless,
         "SetProperty (\"/Options/Back:active\", false)",
         [&] { EXPECT_TRUE(Comp(options, "Back")->IsDisabled()); },
         {}},
        {"the calling screen",
         main_lua,
         "SetProperty (\"/:trans\", 0)",
         [&] { EXPECT_EQ(0.0f, main_screen->GetTrans()); },
         {}},
        {"durations become speeds",
         main_lua,
         "SetProperty (\"/Options:enter_trans_duration\", 0.5)\n"
         "SetProperty (\"/Options:leave_trans_duration\", 0.25)",
         [&] {
             // A duration is stored as its inverse: 1 / 0.5 gives 2 for entering and 1 / 0.25
             // gives 4 for leaving.
             EXPECT_EQ(2.0f, options->GetEnterSpeed());
             EXPECT_EQ(4.0f, options->GetLeaveSpeed());
         },
         {}},
        {"the focus start by name",
         main_lua,
         "SetProperty (\"/Options:default_comp\", \"Back\")",
         [&] { EXPECT_EQ(Comp(options, "Back"), options->GetDefaultComp()); },
         {}},
        {"screen property names are exact, as a component's, and another is warned about",
         main_lua,
         "SetProperty (\"/Options:Trans\", 0.75)\nSetProperty (\"/Options:covers_screen\", false)\n"
         "SetProperty (\"/Options:covers_scren\", true)",
         [&] {
             // The phase keeps the 0.5 set before the row, not the 0.75 written under the wrong
             // case. The first row turned covers_screen on; the exact name turns it off here, and
             // the misspelt one after it cannot turn it on again.
             EXPECT_EQ(0.5f, options->GetTrans());
             EXPECT_FALSE(options->CoversScreen());
         },
         {"Screen::SetProperty: Unknown Property 'Trans'\n",
          "Screen::SetProperty: Unknown Property 'covers_scren'\n"}},
        {"a screen property that is only read is not set",
         main_lua,
         "SetProperty (\"/Options:name\", \"Renamed\")",
         [&] { EXPECT_STREQ("Options", options->GetName()); },
         {}},
        {"a missing screen is reported twice and changes nothing",
         main_lua,
         "SetProperty (\"/Missing:trans\", 1)",
         [&] { EXPECT_EQ(0.5f, main_screen->GetTrans()); },
         {missing_screen, "ResolveCompProperty '/Missing:trans' Screen 'Missing' not found.\n"}},
        {"a path without a separator after the screen",
         main_lua,
         "SetProperty (\"/Options\", true)",
         [] {},
         {"ResolveCompProperty '/Options' formatting is bad.\n"}},
        {"no active component, nothing reported",
         empty_lua,
         "SetProperty (\"visible\", false)",
         [] {},
         {}},
        {"the screen part only selects the set",
         main_lua,
         "SetProperty (\"/Options/visible\", false)",
         [&] {
             // Without a colon, "visible" is taken as the property and no component is named. The
             // value then lands on the active component of the calling set, so Play is hidden and
             // Back in Options is not.
             EXPECT_TRUE(Comp(main_screen, "Play")->IsHidden());
             EXPECT_FALSE(Comp(options, "Back")->IsHidden());
         },
         {}},
        {"a path longer than its buffer",
         main_lua,
         "SetProperty (\"" + std::string(256, 'p') + "\", 1)",
         [] {},
         {"ResolveCompProperty '" + std::string(64, 'p') +
          "...' is longer than 255 characters.\n"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Phases and Play's visibility return to known values before each row, as several checks
        // prove that nothing changed. Other properties carry over: covers_screen, for one, keeps
        // what an earlier row gave it.
        main_screen->SetTrans(0.5f);
        options->SetTrans(0.5f);
        Comp(main_screen, "Play")->SetVisible(true);
        // Cleared per row, so the popups compared below come from this row's code alone. The
        // longest path has 256 characters, one more than fits, and its message quotes just the
        // first 64.
        env.core.log->Clear();
        Run(c.state, c.code);
        c.check();
        EXPECT_EQ(c.popups, env.Popups());
    }
}

// Screen properties are read by the names they are set by, letter case as given; a name the screens
// do not know is warned about as a component's unknown property is, one only set gives nothing.
TEST_F(UILuaTest, ScreenPropertiesAreReadByTheirExactNames) {
    // One half is exact in binary, so Lua shows it as "0.5".
    options->SetTrans(0.5f);
    // Three different reasons give nil here. covers_screen can be set but not read, and gives no
    // warning. Unknown or wrongly cased names give a warning. "/:name" and "Play:name" need a
    // calling screen or set, which the ownerless state does not have, and stay quiet.
    struct Case {
        const char *path;
        const char *shown;
        std::vector<std::string> popups;
    } cases[] = {
        {"/Options:name", "Options", {}},
        {"/Options:trans", "0.5", {}},
        {"/Options:covers_screen", "nil", {}},
        {"/Options:NAME", "nil", {"Screen::GetProperty: Unknown Property 'NAME'\n"}},
        {"/Options:covers_scren", "nil", {"Screen::GetProperty: Unknown Property 'covers_scren'\n"}},
        {"/Options/Logo:name", "Logo", {}},
        {"/:name", "nil", {}},
        {"Play:name", "nil", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        env.core.log->Clear();
        EXPECT_EQ(c.shown, Run(ownerless, std::string("result = GetProperty (\"") + c.path + "\")"));
        EXPECT_EQ(c.popups, env.Popups());
    }
    // The same path as in the table, now from a script whose set has a screen, so it finds Main.
    EXPECT_EQ("Main", Run(main_screen->GetUISet()->GetLua(), "result = GetProperty (\"/:name\")"));
}

TEST_F(UILuaTest, TheFocusStartNamesAComponentOfTheCallingScreen) {
    lua_State *main_lua = main_screen->GetUISet()->GetLua();
    Run(main_lua, "SetActiveScreenProperty (\"selector_on_enter\", \"Play\")");
    EXPECT_EQ(Comp(main_screen, "Play"), main_screen->GetSelectorOnEnter());
    // An unknown property name is ignored without a message, and its value is not looked up: no
    // component called Nope is reported.
    Run(main_lua, "SetActiveScreenProperty (\"other\", \"Nope\")");
    EXPECT_EQ(Comp(main_screen, "Play"), main_screen->GetSelectorOnEnter());
    EXPECT_TRUE(env.Popups().empty());

    // Back exists, but in Options. The name is looked up in the calling screen's set, and a failed
    // lookup clears the earlier choice to null besides reporting it.
    Run(main_lua, "SetActiveScreenProperty (\"selector_on_enter\", \"Back\")");
    EXPECT_EQ(nullptr, main_screen->GetSelectorOnEnter());
    EXPECT_EQ((std::vector<std::string>{"Component 'Back' not found in screen 'Main'"}),
              env.Popups());
    // From the ownerless state there is no screen to set it on.
    Run(ownerless, "SetActiveScreenProperty (\"selector_on_enter\", \"Play\")");
    // Play would be found in Main's set, so a value here would mean that the ownerless call had
    // reached Main.
    EXPECT_EQ(nullptr, main_screen->GetSelectorOnEnter());

    // Reading is not offered: the script is told so.
    env.core.log->Clear();
    EXPECT_EQ("nil", Run(main_lua, "result = GetActiveScreenProperty (\"selector_on_enter\")"));
    EXPECT_EQ((std::vector<std::string>{"GetActiveScreenProperty is not implemented yet."}),
              env.Popups());
}

TEST_F(UILuaTest, UIEventsRunsTheScriptInTheCallingSet) {
    // The function's name is what matters: the set looks for OnClick, so a body that does nothing
    // is enough.
    ASSERT_TRUE(env.Write("ui/extra-events.lua", "function OnClick (name) end\n"));
    UISet *set = empty->GetUISet();
    EXPECT_FALSE(set->HasFunction(UISET_ON_CLICK));
    // The script runs in the state of the set that calls. The set also takes the file's name as
    // its event script and notes anew which handlers exist, which is why HasFunction changes from
    // false to true.
    Run(set->GetLua(), "UIEvents (\"ui/extra-events.lua\")");
    EXPECT_STREQ("ui/extra-events.lua", set->GetEventScript().Get());
    EXPECT_TRUE(set->HasFunction(UISET_ON_CLICK));
    EXPECT_TRUE(g_LuaManager.IsLuaFunction(set->GetLua(), "OnClick"));
    // The states are separate, so a function defined for Empty does not appear in Main's.
    EXPECT_FALSE(g_LuaManager.IsLuaFunction(main_screen->GetUISet()->GetLua(), "OnClick"));
    Run(ownerless, "UIEvents (\"ui/extra-events.lua\")");
    // Without a calling set the file is not run at all, not even in the state that asked for it.
    EXPECT_FALSE(g_LuaManager.IsLuaFunction(ownerless, "OnClick"));
}

// A list box named List in two sets, so a call shows which set it reached.
class UILuaListboxTest : public UILuaTest {
  protected:
    // The base set-up comes first, since it makes the screens and loads the sets that the lists
    // are added to.
    void SetUp() override {
        UILuaTest::SetUp();
        for (TestScreen *screen : {main_screen, options}) {
            env.Run(screen->GetUISet(), "CreateComp (\"LISTBOX\", \"List\")");
            UICompListbox *list = List(screen);
            ASSERT_NE(nullptr, list);
            UICompListboxTestAccess layout(list);
            // Written directly, so that the scroll distances do not depend on a font: 40 / 10
            // makes four lines a page.
            layout.line_height = 10;
            layout.padding_top = layout.padding_bottom = 0;
            layout.content_height = 40; // four lines a page: a scroll moves two
        }
    }

    // The type is checked before the cast, so a component of another type called List gives null,
    // just as a missing one does.
    UICompListbox *List(TestScreen *screen) {
        UIComp *comp = Comp(screen, "List");
        return comp && comp->GetType() == UICOMP_LISTBOX ? static_cast<UICompListbox *>(comp) : nullptr;
    }
    // A missing line and a line without text both give "(none)", as a std::string cannot be built
    // from null. The screen must have its list, which SetUp has made sure of.
    std::string LineText(TestScreen *screen, int index, bool right = false) {
        ListboxLine *line = List(screen)->GetLine(index);
        const char *text = line ? (right ? line->text_right : line->text) : nullptr;
        return text ? text : "(none)";
    }
};

TEST_F(UILuaListboxTest, LinesKeepTheirTextAsGivenAndGoToTheCallingSetsList) {
    UISet *set = main_screen->GetUISet();
    // The text must be treated as data, not as a format: "%s", "%d" and "%n" would otherwise read
    // arguments that are not there, and "50%%" would shrink to "50%".
    env.Run(set, "AddListboxLine (\"List\", \"100% %s %d %n\")\n"
                 "SetListboxLineTextRight (\"List\", \"50%%\")\n"
                 "AddListboxLine (\"List\", \"Second\")\n"
                 "AddListboxLine (\"Play\", \"on a button\")\n"
                 "AddListboxLine (\"Missing\", \"nowhere\")");
    // Five calls leave two lines: one sets a right text, and the last two name a button and a
    // component that does not exist, so they add nothing.
    ASSERT_EQ(2, List(main_screen)->GetNumLines());
    EXPECT_EQ("100% %s %d %n", LineText(main_screen, 0));
    EXPECT_EQ("50%%", LineText(main_screen, 0, true));
    EXPECT_EQ("Second", LineText(main_screen, 1));
    EXPECT_EQ(0, List(options)->GetNumLines());

    // The right text goes to the last line.
    env.Run(set, "SetListboxLineTextRight (\"List\", \"9\")");
    EXPECT_EQ("9", LineText(main_screen, 1, true));
    EXPECT_EQ("50%%", LineText(main_screen, 0, true));

    // Options' list has the same name, so clearing it from its own script must leave Main's two
    // lines alone.
    env.Run(options->GetUISet(), "ClearListbox (\"List\")");
    EXPECT_EQ(2, List(main_screen)->GetNumLines());
    env.Run(set, "ClearListbox (\"List\")");
    EXPECT_EQ(0, List(main_screen)->GetNumLines());
    Run(ownerless, "AddListboxLine (\"List\", \"stray\")");
    // Counts cannot be negative, so a sum of 0 means that both lists are empty.
    EXPECT_EQ(0, List(main_screen)->GetNumLines() + List(options)->GetNumLines());
}

TEST_F(UILuaListboxTest, TheLastLineTakesTheIconWhichLoadsEvenWithoutAList) {
    ASSERT_TRUE(env.core.WriteImage("gfx/icon.png", 4, 4, Rgba{255, 0, 0, 255}));
    UISet *set = main_screen->GetUISet();
    env.Run(set, "AddListboxLine (\"List\", \"a\")\nAddListboxLine (\"List\", \"b\")\n"
                 "SetListboxLineBitmap (\"List\", \"gfx/icon.png\")");
    // The icon belongs to the line that was last when the call was made, so the first line stays
    // without one.
    EXPECT_EQ(nullptr, List(main_screen)->GetLine(0)->bitmap);
    KvBitmap *icon = List(main_screen)->GetLine(1)->bitmap;
    ASSERT_NE(nullptr, icon);
    // The bitmap is loaded before the list is looked for, so this call too appears as a load and
    // takes a reference that has to be released.
    env.Run(set, "SetListboxLineBitmap (\"Missing\", \"gfx/icon.png\")");
    EXPECT_EQ((std::vector<std::string>{"gfx/icon.png", "gfx/icon.png"}),
              RowTexts(env.recorder, "LoadBitmap"));
    // The list does not release its icons; the calls above took two references.
    kv->ReleaseBitmap(icon);
    kv->ReleaseBitmap(icon);
}

TEST_F(UILuaListboxTest, ScriptsScrollHalfAPage) {
    UICompListbox *list = List(main_screen);
    // Called from C++, AddLine does format its text, unlike the script function above. Twelve
    // lines are three pages, enough room to scroll.
    for (int i = 0; i < 12; i++)
        list->AddLine(nullptr, "line %d", i);
    // Half of a four-line page is two lines, so one call leaves 2.0 to scroll.
    env.Run(main_screen->GetUISet(), "ScrollListboxDown (\"List\")");
    EXPECT_EQ(2.0f, UICompListboxTestAccess(list).pending_scroll);
    // Calls add up before anything moves: 2 + 2 - 2 is 2 again.
    env.Run(main_screen->GetUISet(), "ScrollListboxDown (\"List\")\nScrollListboxUp (\"List\")");
    EXPECT_EQ(2.0f, UICompListboxTestAccess(list).pending_scroll);
    // Same name, other set: Main's list must not take this scroll.
    env.Run(options->GetUISet(), "ScrollListboxDown (\"List\")");
    EXPECT_EQ(2.0f, UICompListboxTestAccess(list).pending_scroll);
}

TEST_F(UILuaTest, TouchFieldZoomStaysWithinItsLimits) {
    UISet *set = options->GetUISet();
    env.Run(set, "CreateComp (\"TouchField\", \"Map\")");
    auto *field = static_cast<UICompTouchField *>(Comp(options, "Map"));
    ASSERT_EQ(UICOMP_TOUCHFIELD, field->GetType());
    // The limits are set by hand to a narrow range, so that the rows below can fall inside, above
    // and beneath it.
    UICompTouchFieldTestAccess(field).min_zoom_factor = 0.5f;
    UICompTouchFieldTestAccess(field).max_zoom_factor = 2.0f;
    // 1.5 lies within 0.5 to 2.0 and is kept, 4 comes down to 2.0 and 0.1 goes up to 0.5. A nil
    // zoom ends at the lower limit as well.
    struct Case {
        const char *zoom;
        float expected;
    } cases[] = {{"1.5", 1.5f}, {"4", 2.0f}, {"0.1", 0.5f}, {"nil", 0.5f}};
    for (const Case &c : cases) {
        env.Run(set, std::string("ZoomTouchfieldTo (\"Map\", ") + c.zoom + ")");
        EXPECT_EQ(c.expected, UICompTouchFieldTestAccess(field).target_zoom) << c.zoom;
    }
    // Back is a button, so the two calls that name it must do nothing; the checks on Map show that
    // its position was not replaced by 1, 2.
    env.Run(set, "SetTouchfieldZoomPos (\"Map\", 30, 40)\n"
                 "SetTouchfieldZoomPos (\"Back\", 1, 2)\nZoomTouchfieldTo (\"Back\", 1)");
    EXPECT_EQ(30.0f, UICompTouchFieldTestAccess(field).zoom_pos.x);
    EXPECT_EQ(40.0f, UICompTouchFieldTestAccess(field).zoom_pos.y);
    Run(main_screen->GetUISet()->GetLua(), "SetTouchfieldZoomPos (\"Map\", 5, 5)"); // not its set
    EXPECT_EQ(30.0f, UICompTouchFieldTestAccess(field).zoom_pos.x);
}

TEST_F(UILuaTest, EmitterFunctionsSpawnResetAndSizeTheNamedEmittersPool) {
    // The two literals join into one line without a separator, which Lua accepts between two
    // calls.
    ASSERT_TRUE(env.Write("fxs/ui-lua-pop.lua", "PartFXParm ('num_parts', 3)"
                                                "PartFXParm ('age_to_die', 5, 5)"));
    UISet *set = options->GetUISet();
    env.Run(set, "CreateComp (\"Emitter\", \"Pops\")");
    auto *emitter = static_cast<UICompEmitter *>(Comp(options, "Pops"));
    ASSERT_EQ(UICOMP_EMITTER, emitter->GetType());
    // Both calls ask for the same effect of three particles, but Back is no emitter. The pool
    // therefore holds 3 active particles, and not 6.
    env.Run(set, "SpawnEmitterFX (\"Pops\", \"fxs/ui-lua-pop.lua\", 10, 20, 0, 0)\n"
                 "SpawnEmitterFX (\"Back\", \"fxs/ui-lua-pop.lua\", 10, 20, 0, 0)");
    EXPECT_EQ(UICompEmitter::SCRIPT_POOL_SIZE, UICompEmitterTestAccess(*emitter).pool.Capacity());
    EXPECT_EQ(3, UICompEmitterTestAccess(*emitter).pool.NumActive());
    // Resetting empties the pool of its active particles.
    env.Run(set, "ResetEmitter (\"Pops\")");
    EXPECT_EQ(0, UICompEmitterTestAccess(*emitter).pool.NumActive());
    // A count beyond any pool reaches the emitter whole and gets the most it has, not a wrapped
    // or negative size.
    struct Case {
        const char *count;
        int capacity;
    } cases[] = {{"300", 300}, {"1e12", UICompEmitter::MAX_POOL_SIZE}, {"-4", 0}};
    // 300 is taken as it is and -4 becomes an empty pool. 1e12 does not fit a 32-bit integer, so
    // it has to be limited before it is narrowed to one.
    for (const Case &c : cases) {
        env.Run(set, std::string("SetEmitterParticlePoolSize (\"Pops\", ") + c.count + ")");
        EXPECT_EQ(c.capacity, UICompEmitterTestAccess(*emitter).pool.Capacity()) << c.count;
    }
}

TEST_F(UILuaTest, ComponentQueriesAnswerForTheCallingSet) {
    lua_State *options_lua = options->GetUISet()->GetLua();
    // Indices count from 0, so 1 is Logo, and 2 or -1 is out of range and gives nil. GetComps
    // returns separate values and not a table, hence the select ('#') that counts them. Without a
    // set, DoesCompExist answers false but CompExists nil, and no active component gives an empty
    // name.
    struct Case {
        lua_State *state;
        const char *expression;
        const char *shown;
    } cases[] = {
        {options_lua, "GetNumberOfComps ()", "2"},
        {options_lua, "select ('#', GetComps ())", "2"},
        {options_lua, "table.concat ({GetComps ()}, ',')", "Back,Logo"},
        {options_lua, "GetCompNameByIndex (1)", "Logo"},
        {options_lua, "GetCompNameByIndex (2)", "nil"},
        {options_lua, "GetCompNameByIndex (-1)", "nil"},
        {options_lua, "DoesCompExist (\"Back\")", "true"},
        {options_lua, "DoesCompExist (\"back\")", "false"},
        {options_lua, "CompExists (\"Play\")", "false"},
        {options_lua, "GetActiveCompName ()", "Logo"},
        {empty->GetUISet()->GetLua(), "GetActiveCompName ()", ""},
        {ownerless, "GetNumberOfComps ()", "0"},
        {ownerless, "select ('#', GetComps ())", "0"},
        {ownerless, "DoesCompExist (\"Back\")", "false"},
        {ownerless, "CompExists (\"Back\")", "nil"},
        {ownerless, "GetActiveCompName ()", ""},
        {options_lua, "GetPathPointAt (\"Back\", 0, 0)", "-1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.shown, Run(c.state, std::string("result = ") + c.expression)) << c.expression;
}

TEST_F(UILuaTest, GetCompsGivesEveryNameOfALargeSet) {
    UISet *set = empty->GetUISet();
    std::string code;
    // 300 values are far more than the 20 stack slots that Lua guarantees a C function, so
    // GetComps has to ask for room before it pushes the names.
    for (int i = 0; i < 300; i++)
        code += "CreateComp (\"Image\", \"I" + std::to_string(i) + "\")\n";
    env.Run(set, code);
    ASSERT_EQ(300, set->GetNumComps());
    // Lua tables count from 1, so names[300] is I299. Checking the count and both ends shows that
    // no name was dropped at either side.
    EXPECT_EQ("300 I0 I299",
              Run(set->GetLua(), "local names = {GetComps ()}\n"
                                 "result = #names .. ' ' .. names[1] .. ' ' .. names[300]"));
}

TEST_F(UILuaTest, ExpandedAreaCountsForThePointQuery) {
    UIComp *back = Comp(options, "Back");
    // A square of 100 at scale 1 reaches 50 from its centre to each side, which the query point
    // below is measured against.
    UICompTestAccess(back).width = UICompTestAccess(back).height = 100.0f;
    UICompTestAccess(back).dynamic_scale = 1.0f;
    back->SetAlign(0);
    UICompTestAccess(back).position_type = UICOMP_POSITION_RELATIVE_TO_SCREEN;
    back->MoveTo(Vector3(200.0f / 1024.0f, 200.0f / 768.0f, 0.0f));
    // Taken from the component itself, so the test does not depend on how the alignment and the
    // relative position work out.
    Vector2 centre = back->GetCenter();
    // Just outside the right edge: inside only with the margin.
    std::string x = std::to_string(centre.x + 55.0f), y = std::to_string(centre.y);
    // The point lies 55 to the right of the centre, 5 beyond the edge at 50. With no margin it is
    // outside, and a margin of 10 takes it in.
    std::string query = "result = IsPointOverExpandedArea (\"Back\", " + x + ", " + y + ")";
    lua_State *lua = options->GetUISet()->GetLua();
    UICompTestAccess(back).expanded_hit_area = 0.0f;
    EXPECT_EQ("false", Run(lua, query));
    UICompTestAccess(back).expanded_hit_area = 10.0f;
    EXPECT_EQ("true", Run(lua, query));
    EXPECT_EQ("false", Run(main_screen->GetUISet()->GetLua(), query)); // no Back in that set
}

TEST_F(UILuaTest, UICompEventNamesItsOwnSlotOnTheActiveComponent) {
    UISet *set = options->GetUISet();
    UIComp *logo = Comp(options, "Logo"); // the active one
    // The event's name chooses the slot whatever its letter case, and the slot keeps the name as
    // written, so "onclick" is stored in small letters. OnPress has no slot of its own.
    env.Run(set, "UICompEvent (\"onclick\")\nUICompEvent (\"OnUpdate\")\n"
                 "UICompEvent (\"OnPress\")");
    EXPECT_STREQ("onclick", logo->GetHandler(UICOMP_HANDLER_ON_CLICK));
    EXPECT_STREQ("OnUpdate", logo->GetHandler(UICOMP_HANDLER_ON_UPDATE));
    // The slots left over must be empty, so the unknown OnPress was not put into another event's
    // slot.
    for (UICompHandler other : {UICOMP_HANDLER_ON_LOAD, UICOMP_HANDLER_ON_ENTER,
                                UICOMP_HANDLER_ON_LEAVE, UICOMP_HANDLER_ON_DRAW})
        EXPECT_EQ(nullptr, logo->GetHandler(other)) << other;
    // Back was created before Logo and is no longer active, so it gets no handler.
    EXPECT_EQ(nullptr, Comp(options, "Back")->GetHandler(UICOMP_HANDLER_ON_CLICK));
}

} // namespace
