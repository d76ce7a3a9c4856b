// The UI Lua functions on screens: the stack from scripts (push, peek, pop, pop all, switch), the
// calling and named screens' state, messages, the virtual screen's metrics, the cursor queries on
// the top screen, the mouse cursor shape, re-initialising the display and the developer's listings.
#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>

#include <string>
#include <vector>

#include "boot-tree.h"
#include "managers/display-request.h"
#include "program/manager.h"
#include "screen-flow-env.h"
#include "screen-manager-test-access.h"
#include "screen-test-access.h"
#include "screens/timeline-transition.h"
#include "screens/timeline.h"

namespace {

// What the platform rows this file swaps in were asked.
std::vector<std::string> cursor_requests;
// RecordReinit stores whole copies here, so a test can still read the parameters after the script
// call has returned. SetUp empties the list, which lets a test count its own requests from zero.
std::vector<KvVideoParams> reinit_requests;

// Takes the place of kv->SetCursor while a test runs. A null name is stored as the text "(null)",
// since a std::string cannot be built from a null pointer.
const char *RecordCursor(const char *name) {
    cursor_requests.push_back(name ? name : "(null)");
    return nullptr;
}

// Answers true, as a display that accepted the parameters would, and changes no real display.
bool RecordReinit(KvVideoParams params) {
    reinit_requests.push_back(params);
    return true;
}

// Gives a test two screens, lower and upper, with a UI set each, an empty stack, and a Lua state
// that belongs to no set. Running the same code in different states shows whether a function
// depends on who calls it. The platform's cursor and re-initialising calls are replaced by the
// recorders above for the length of one test.
class UILuaScreensTest : public ScreenFlowTest {
  protected:
    void SetUp() override {
        ScreenFlowTest::SetUp();
        // The stack is emptied directly, not by popping, because a popped screen stays stacked
        // until its fade has ended.
        ScreenManagerTestAccess(m).stack.Clear();
        m.ResetCursors();
        env.LoadTemplates("");
        // The number makes the names differ from test to test, so a lookup by name cannot find a
        // screen that another test made.
        lower = Make("LuaLower" + std::to_string(serial), "\n");
        upper = Make("LuaUpper" + std::to_string(serial), "\n");
        serial++;
        ownerless = g_LuaManager.CreateLuaState();
        // The platform's own functions must be saved before the recorders go in, or TearDown would
        // put the recorders back.
        saved_cursor_ = kv->SetCursor;
        saved_reinit_ = kv->ReinitializeWithParameters;
        kv->SetCursor = RecordCursor;
        kv->ReinitializeWithParameters = RecordReinit;
        cursor_requests.clear();
        reinit_requests.clear();
        // Cleared last, so that what the set-up itself logged is not counted by the tests that
        // compare popups or printed lines.
        env.core.log->Clear();
    }

    // Gives back what SetUp swapped or created, and empties the stack and the cursors that tests
    // wrote to directly.
    void TearDown() override {
        kv->SetCursor = saved_cursor_;
        kv->ReinitializeWithParameters = saved_reinit_;
        g_LuaManager.CloseLuaState(ownerless);
        ScreenManagerTestAccess(m).stack.Clear();
        m.ResetCursors();
        // The cursor test raises this count by hand, so it is put back by hand.
        ScreenManagerTestAccess(m).cursor_count = 0;
    }

    // The global `result` after the code, as Lua's tostring shows it.
    std::string Run(lua_State *state, const std::string &code) { return LuaResult(state, code); }
    // The name as a Lua string literal. Nothing is escaped, so a screen's name must hold no quote
    // or backslash.
    std::string Quoted(Screen *screen) { return std::string("\"") + screen->GetName() + "\""; }
    // Looks the set up again on each call, so after a LoadUI it gives the new set's state. The
    // screen must have a set.
    lua_State *Lua(Screen *screen) { return screen->GetUISet()->GetLua(); }

    // Shared by all tests of the fixture and raised once in SetUp after lower and upper are named.
    // A test that makes a further screen sees the raised value: beside LuaLower0 and LuaUpper0
    // comes LuaThird1.
    static inline int serial = 0;
    FlowScreen *lower = nullptr;
    FlowScreen *upper = nullptr;
    // Stands for a script outside the UI: functions that need a calling set or screen find none
    // here. SetUp creates it and TearDown closes it.
    lua_State *ownerless = nullptr;

  private:
    const char *(*saved_cursor_)(const char *) = nullptr;
    bool (*saved_reinit_)(KvVideoParams) = nullptr;
};

TEST_F(UILuaScreensTest, ScriptsPushPeekAndListTheStack) {
    EXPECT_EQ("nil", Run(ownerless, "result = PeekScreen (0)"));
    // The second argument is the depth counted from the top. Upper goes on the empty stack, then
    // lower is pushed at depth 1 and lands beneath it, which Stack() lists from the bottom as
    // lower, upper.
    Run(ownerless, "PushScreen (" + Quoted(upper) + ")\nPushScreen (" + Quoted(lower) + ", 1)");
    EXPECT_EQ(Stack(), (std::vector<Screen *>{lower, upper}));
    // PeekScreen counts from the top: 0 is upper and 1 is lower. A depth past the bottom, such as
    // 7 in a stack of two, gives the bottom screen, while a negative one gives nil. IsTopScreen
    // asks about the caller's screen, so the ownerless state gets false.
    struct Case {
        lua_State *state;
        std::string expression;
        std::string shown;
    } cases[] = {
        {ownerless, "PeekScreen (0)", upper->GetName()},
        {ownerless, "PeekScreen (1)", lower->GetName()},
        {ownerless, "PeekScreen (7)", lower->GetName()},
        {ownerless, "PeekScreen (-1)", "nil"},
        {ownerless, "GetNumberOfScreensInStack ()", "2"},
        {ownerless, "IsScreenInStack (" + Quoted(lower) + ")", "true"},
        {ownerless, "IsScreenInStack (\"NoSuchScreen\")", "false"},
        {Lua(upper), "IsTopScreen ()", "true"},
        {Lua(lower), "IsTopScreen ()", "false"},
        {ownerless, "IsTopScreen ()", "false"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.shown, Run(c.state, "result = " + c.expression)) << c.expression;

    // Screens numbers from 1 at the bottom, the opposite direction to PeekScreen: lower is printed
    // as 1 although it is at depth 1 from the top. The log is cleared first so that the comparison
    // sees this listing alone.
    env.core.log->Clear();
    Run(ownerless, "Screens ()");
    std::vector<std::string> listed = env.Texts(RecordingLog::PRINT);
    EXPECT_EQ(listed, (std::vector<std::string>{std::string("1 '") + lower->GetName() + "'\n",
                                                std::string("2 '") + upper->GetName() + "'\n"}));
    // An unknown name is reported by the lookup and pushes nothing.
    Run(ownerless, "PushScreen (\"NoSuchScreen\")");
    EXPECT_EQ(1, env.PopupCount("Screen::GetScreen ('NoSuchScreen') -- screen not found!\n"));
    EXPECT_EQ(2, m.GetNumScreensInStack());
}

TEST_F(UILuaScreensTest, SwitchGoesThroughTheTransitionWithABlackFadeOfHalfASecond) {
    // The transition screen's UI files must be in the test tree before Preload reads them.
    ASSERT_TRUE(boottree::WriteTransitionUI(env.core.tree));
    ASSERT_TRUE(g_TimelineTransition.Preload());
    m.PushScreen(lower, 0);
    // The script joins the two names with a comma into one string, and SwitchScreen splits it into
    // its targets in the order given, so upper comes before lower.
    Run(Lua(lower), "SwitchScreen (" + Quoted(upper) + " .. \",\" .. " + Quoted(lower) + ")");
    std::vector<Screen *> targets;
    for (int i = 0; i < g_TimelineTransition.GetTargetCount(); i++)
        targets.push_back(g_TimelineTransition.GetTarget(i).screen);
    EXPECT_EQ(targets, (std::vector<Screen *>{upper, lower}));
    EXPECT_EQ(nullptr, g_TimelineTransition.GetEventId());
    EXPECT_EQ(TIMELINE_TRANSITION_FADE_BLACK, g_TimelineTransition.GetTransitionType());
    // A speed is the inverse of a duration: 1 / 0.5 s gives 2.0, for entering and for leaving.
    EXPECT_EQ(2.0f, g_TimelineTransition.GetEnterSpeed());
    EXPECT_EQ(2.0f, g_TimelineTransition.GetLeaveSpeed());
    // At this point the transition lies on top of the old screen, and neither target has been
    // pushed by the switch.
    EXPECT_EQ(Stack(), (std::vector<Screen *>{lower, &g_TimelineTransition}));
    // The transition is a global object that outlives the test, so it is taken off the stack
    // before its test UI is forgotten.
    ScreenManagerTestAccess(m).stack.Clear();
    boottree::ForgetScreen(&g_TimelineTransition);
}

// Without a name, PopScreen takes the caller's screen if that is in the stack, and otherwise the
// top one. Third is never stacked, so its script makes upper leave, as the ownerless state does.
TEST_F(UILuaScreensTest, PopFadesOutTheNamedTheCallersOrTheTopScreen) {
    FlowScreen *third = Make("LuaThird" + std::to_string(serial), "\n");
    struct Case {
        const char *what;
        FlowScreen *caller; // whose script calls; null for the ownerless state
        std::string code;
        std::vector<bool> leaving; // lower, upper, third
    } cases[] = {
        {"by name", nullptr, "PopScreen (" + Quoted(lower) + ")", {true, false, false}},
        {"the caller's own screen", lower, "PopScreen ()", {true, false, false}},
        {"the top screen for a caller without a screen",
         nullptr,
         "PopScreen ()",
         {false, true, false}},
        {"the top screen for a caller not stacked", third, "PopScreen ()", {false, true, false}},
        {"every stacked screen", nullptr, "PopAllScreens ()", {true, true, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Rows must not inherit each other's marks: the stack is rebuilt and the leaving flags are
        // taken back, third's included. Adding to the stack directly avoids the side effects of a
        // push.
        ScreenManagerTestAccess(m).stack.Clear();
        for (FlowScreen *screen : {lower, upper, third})
            screen->StopLeaving();
        ScreenManagerTestAccess(m).stack.Add(lower);
        ScreenManagerTestAccess(m).stack.Add(upper);
        Run(c.caller ? Lua(c.caller) : ownerless, c.code);
        // The three flags are compared together, so a row also fails when a screen that should
        // stay has begun to leave.
        EXPECT_EQ(c.leaving,
                  (std::vector<bool>{lower->IsLeaving(), upper->IsLeaving(), third->IsLeaving()}));
        EXPECT_EQ(2, m.GetNumScreensInStack()); // they leave when their fades end
    }
}

TEST_F(UILuaScreensTest, ScreenStateReadsTheCallingOrTheNamedScreen) {
    // These values are exact in binary, so Lua prints them as the short texts expected below,
    // without rounding digits.
    upper->SetTrans(0.25f);
    ScreenTestAccess(upper).anim_key = 0.5f;
    ScreenTestAccess(upper).timer = 3.5;
    upper->StartLeaving();
    lower->StopLeaving();
    // A third kind of caller, between a screen's script and the ownerless state: there is a set,
    // but no screen behind it. The transition phase and the timer then read 0, where the ownerless
    // state gets nil.
    UISet *free_set = env.LoadFreeSet("ui/free.lua"); // a set without a screen
    lua_State *free_lua = free_set->GetLua();
    env.core.log->Clear();
    std::string named = Quoted(upper);
    struct Case {
        lua_State *state;
        std::string expression;
        std::string shown;
    } cases[] = {
        {Lua(upper), "GetActiveScreenName ()", upper->GetName()},
        {Lua(upper), "GetActiveScreenTransPhase ()", "0.25"},
        {Lua(upper), "GetActiveScreenAnimKey ()", "0.5"},
        {Lua(upper), "GetActiveScreenTimer ()", "3.5"},
        {Lua(upper), "IsScreenLeaving ()", "true"},
        {Lua(upper), "IsScreenLeaving (" + Quoted(lower) + ")", "false"},
        {ownerless, "IsScreenLeaving (" + named + ")", "true"},
        {ownerless, "IsScreenLeaving ()", "false"},
        {ownerless, "IsScreenLeaving (\"NoSuchScreen\")", "false"},
        {ownerless, "GetScreenTransPhase (" + named + ")", "0.25"},
        {ownerless, "GetScreenTransPhase (\"NoSuchScreen\")", "nil"},
        {ownerless, "GetActiveScreenName ()", "nil"},
        {ownerless, "GetActiveScreenTransPhase ()", "nil"},
        {ownerless, "GetActiveScreenTimer ()", "nil"},
        {ownerless, "GetActiveScreenAnimKey ()", "0"},
        {free_lua, "GetActiveScreenName ()", "nil"},
        {free_lua, "GetActiveScreenTransPhase ()", "0"},
        {free_lua, "GetActiveScreenTimer ()", "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.shown, Run(c.state, "result = " + c.expression)) << c.expression;
    // Asking about NoSuchScreen is quiet in IsScreenLeaving and GetScreenTransPhase, unlike in
    // PushScreen. The at(0) is evaluated only when the check fails, when there is a first popup to
    // show.
    EXPECT_TRUE(env.Popups().empty()) << env.Popups().at(0);
}

TEST_F(UILuaScreensTest, MessagesGoFromTheCallingScreen) {
    // The text upper gives when it is asked for "ask"; for another name such as "x" the script
    // gets nil.
    upper->answer = "42";
    std::string send = "result = SendScreenMessage (" + Quoted(upper) + ", \"score\", \"7\")";
    EXPECT_EQ("true", Run(Lua(lower), send));
    EXPECT_EQ(calls, std::vector<std::string>{"Message score=7"});
    EXPECT_EQ("nil", Run(ownerless, send)); // no calling set, no message
    // The count is still 1, which shows that the ownerless call did not reach upper at all, beyond
    // returning nil.
    EXPECT_EQ(1u, calls.size());
    EXPECT_EQ("nil",
              Run(Lua(lower), "result = SendScreenMessage (\"NoSuchScreen\", \"a\", \"b\")"));
    EXPECT_EQ(env.Popups(), std::vector<std::string>{
                                "Screen::GetScreen ('NoSuchScreen') -- screen not found!\n"});

    // Asking needs no calling set, so the ownerless state gets the answer here although it could
    // not send above.
    EXPECT_EQ("42", Run(ownerless, "result = GetScreenMessage (" + Quoted(upper) + ", \"ask\")"));
    EXPECT_EQ("nil", Run(ownerless, "result = GetScreenMessage (" + Quoted(upper) + ", \"x\")"));
    EXPECT_EQ("nil", Run(ownerless, "result = GetScreenMessage (\"NoSuchScreen\", \"ask\")"));
}

TEST_F(UILuaScreensTest, MetricsAreTheVirtualScreens) {
    // The positions are cut towards zero, not rounded or floored: 12.75 becomes 12 and -3.5
    // becomes -3, where a floor would give -4.
    ScreenManagerTestAccess(m).size.origin = Vector2(12.75f, -3.5f);
    ScreenManagerTestAccess(m).size.width = 800;
    ScreenManagerTestAccess(m).size.height = 600;
    ScreenManagerTestAccess(m).size.reference_width = 1024;
    ScreenManagerTestAccess(m).size.reference_height = 768;
    // The scales are written directly and do not follow from the sizes: 800 / 1024 would be
    // 0.78125, not 0.75. The functions must therefore give the stored values and not work them out
    // again.
    ScreenManagerTestAccess(m).size.reference_scale_x = 0.75f;
    ScreenManagerTestAccess(m).size.reference_scale_y = 0.5f;
    ScreenManagerTestAccess(m).size.reference_scale = 0.5f;
    ScreenManagerTestAccess(m).edit_mode = true;
    struct Case {
        const char *expression;
        const char *shown;
    } cases[] = {
        {"GetScreenPosX ()", "12"},
        {"GetScreenPosY ()", "-3"},
        {"GetScreenWidth ()", "800"},
        {"GetScreenHeight ()", "600"},
        {"GetScreenReferenceScale ()", "0.5"},
        {"GetScreenReferenceScaleBasedOnWidth ()", "0.75"},
        {"GetScreenReferenceScaleBasedOnHeight ()", "0.5"},
        {"GetScreenReferenceWidth ()", "1024"},
        {"GetScreenReferenceHeight ()", "768"},
        {"IsEditModeActive ()", "true"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.shown, Run(ownerless, std::string("result = ") + c.expression)) << c.expression;
    // Undoes the direct writes above, so that the edit mode and the odd metrics do not stay in the
    // manager.
    ScreenManagerTestAccess(m).edit_mode = false;
    m.SetScreenSize(1024, 768);
}

// Both sets have a component called Logo, so the answers show which set a name was looked up in:
// the top screen's, even for lower's own script.
TEST_F(UILuaScreensTest, CursorQueriesLookAtTheTopScreenWhoeverAsks) {
    ScreenManagerTestAccess(m).stack.Add(lower);
    ScreenManagerTestAccess(m).stack.Add(upper);
    UIComp *top_logo = upper->GetUISet()->GetComp("Logo");
    UIComp *lower_logo = lower->GetUISet()->GetComp("Logo");
    // One cursor is set up by hand, over upper's Logo but locked to lower's. Over must then be
    // true and locked false, as the lock is on a component of the same name in the wrong set.
    ScreenManagerTestAccess(m).cursor_count = 1;
    ScreenCursor &cursor = ScreenManagerTestAccess(m).cursors[0];
    cursor.in_use = true;
    cursor.idle_time = 0.0f;
    cursor.comp = top_logo;
    cursor.locked_comp = lower_logo;
    for (lua_State *state : {Lua(lower), Lua(upper), ownerless}) {
        EXPECT_EQ("true", Run(state, "result = IsCursorOver (\"Logo\")"));
        EXPECT_EQ("false", Run(state, "result = IsCursorLockedTo (\"Logo\")"));
        EXPECT_EQ("false", Run(state, "result = IsCursorFocusOver (\"Logo\")"));
        // A name the top screen's set does not have gives nil, which a script can tell from the
        // false of a component that is there but not under the cursor.
        EXPECT_EQ("nil", Run(state, "result = IsCursorOver (\"Missing\")"));
    }
    // Even lower's script gets false for its own Logo under the cursor, because the name still
    // resolves to upper's.
    cursor.comp = lower_logo;
    EXPECT_EQ("false", Run(Lua(lower), "result = IsCursorOver (\"Logo\")"));

    // The focus is set on the calling set's component, and read on the top screen's.
    Run(Lua(lower), "SetUIFocus (\"Logo\")");
    EXPECT_EQ(lower_logo, cursor.focus_comp);
    EXPECT_EQ("false", Run(Lua(lower), "result = IsCursorFocusOver (\"Logo\")"));
    // The second call names a component that upper lacks, and the focus stays where the first call
    // put it.
    Run(Lua(upper), "SetUIFocus (\"Logo\")\nSetUIFocus (\"Missing\")");
    EXPECT_EQ(top_logo, cursor.focus_comp);
    EXPECT_EQ("true", Run(Lua(lower), "result = IsCursorFocusOver (\"Logo\")"));

    ScreenManagerTestAccess(m).stack.Clear();
    // Without a top screen there is no set to look in, so the answer is nil and not false.
    EXPECT_EQ("nil", Run(ownerless, "result = IsCursorOver (\"Logo\")"));
}

TEST_F(UILuaScreensTest, CursorShapesKnownInAnyCaseAndEveryNameGoesToThePlatform) {
    struct Case {
        const char *name;
        const char *shape;
    } cases[] = {
        {"finger_point", "FINGER_POINT"},
        {"Arrow", "ARROW"},
        {"FINGER_POINT", "FINGER_POINT"},
        {"IBEAM", "FINGER_POINT"}, // unknown: the shape stays
    };
    // The rows build on each other from this known start: IBEAM is expected to show FINGER_POINT
    // because the row before it left that shape.
    m.SetCursorShape("ARROW");
    for (const Case &c : cases) {
        Run(ownerless, std::string("KV_SetCursor (\"") + c.name + "\")");
        EXPECT_STREQ(c.shape, ScreenManagerTestAccess(m).cursor_shape) << c.name;
    }
    // The platform gets the names as the scripts wrote them, unknown ones included. The direct
    // SetCursorShape call above adds no entry, so the requests come from KV_SetCursor alone.
    EXPECT_EQ(cursor_requests,
              (std::vector<std::string>{"finger_point", "Arrow", "FINGER_POINT", "IBEAM"}));
    m.SetCursorShape("ARROW");
}

TEST_F(UILuaScreensTest, ReInitAsksForTheRequestedVideoParameters) {
    KvVideoParams saved = g_DisplayRequest.Get();
    // Starting from a copy of the present request changes just the three fields that are checked
    // below.
    KvVideoParams requested = saved;
    requested.width = 800;
    requested.height = 600;
    requested.windowed = true;
    g_DisplayRequest.Take(requested);
    Run(Lua(lower), "KorvaReInit ()");
    // Restored before the first ASSERT, which would leave the test at once on failure and keep the
    // altered request in the global object.
    g_DisplayRequest.Take(saved);
    ASSERT_EQ(1u, reinit_requests.size());
    EXPECT_EQ(800, reinit_requests[0].width);
    EXPECT_EQ(600, reinit_requests[0].height);
    EXPECT_TRUE(reinit_requests[0].windowed);
}

TEST_F(UILuaScreensTest, PrintAllScreensListsTheRegistryWithTheirPreloading) {
    // The flag is lowered only around the listing, to have one screen of each kind, and raised
    // again before a failing check can end the test.
    ScreenTestAccess(upper).preloaded = false;
    Run(ownerless, "PrintAllScreens ()");
    ScreenTestAccess(upper).preloaded = true;
    std::vector<std::string> printed = env.Texts(RecordingLog::PRINT);
    DynArray<Screen *> all;
    Screen::GetAllScreens(&all);
    // One print is expected per registered screen. This is an ASSERT because the at() calls below
    // depend on the list being complete.
    ASSERT_EQ((size_t)all.Count(), printed.size());
    // The registry may hold other screens too, so the numbers are looked up. An index counts from
    // 0 and the listing from 1: the screen at index 4 is printed as #5 and is found again at
    // printed[4].
    int lower_number = Screen::GetScreenIndex(lower->GetName()) + 1;
    int upper_number = Screen::GetScreenIndex(upper->GetName()) + 1;
    EXPECT_EQ("Screen #" + std::to_string(lower_number) + ": '" + lower->GetName() +
                  "' (Preloaded)\n",
              printed.at(lower_number - 1));
    EXPECT_EQ("Screen #" + std::to_string(upper_number) + ": '" + upper->GetName() +
                  "' (Not Preloaded)\n",
              printed.at(upper_number - 1));
}

// Such durations have no usable inverse as a speed: 1 / 0 is infinite, a negative one would run
// the fade backwards, and a NaN fails all ordered comparisons, so a test for "zero or less" alone
// would miss it.
TEST_F(UILuaScreensTest, DurationsOfZeroOrLessFadeAtOnce) {
    // Lua's 0/0 is no number at all.
    for (const char *duration : {"0", "-1", "-1e30", "0/0"}) {
        Run(ownerless, "SetProperty (\"/" + std::string(upper->GetName()) +
                           ":enter_trans_duration\", " + duration + ")\nSetProperty (\"/" +
                           upper->GetName() + ":leave_trans_duration\", " + duration + ")");
        m.PushScreen(upper, 0);
        // The step of 0 is tried first because an infinite speed times 0 is not a number, which
        // would spoil the phase.
        m.UpdateStack(0.0f); // a step of no time leaves the fade where it is
        EXPECT_EQ(0.0f, upper->GetTrans()) << duration;
        // One millisecond is enough for the whole fade, from 0 to 1.
        m.UpdateStack(0.001f);
        EXPECT_EQ(1.0f, upper->GetTrans()) << duration;
        EXPECT_TRUE(upper->IsFullyEntered()) << duration;
        // Leaving takes two steps: the first brings the phase to 0, the second removes the screen.
        // The stack is then empty again for the next duration.
        Run(ownerless, "PopScreen (" + Quoted(upper) + ")");
        m.UpdateStack(0.001f);
        EXPECT_EQ(0.0f, upper->GetTrans()) << duration;
        m.UpdateStack(0.001f); // the step that finds the fade ended closes the screen
        EXPECT_EQ(0, m.GetNumScreensInStack()) << duration;
    }
}

TEST_F(UILuaScreensTest, LoadUIGivesTheCallingScreenANewSet) {
    ASSERT_TRUE(env.Write("ui/second.lua", "CreateComp (\"Image\", \"Second\")\n"));
    ASSERT_TRUE(env.Write("ui/second-events.lua", "\n"));
    // Kept because the screen drops its pointer to this set when the new one is loaded, and the
    // test must delete it.
    UISet *old_set = lower->GetUISet();
    // The call runs inside the old set's own Lua state, and Run reads the result from that state
    // afterwards. The old set must therefore outlive the call and is deleted only after Run has
    // returned.
    Run(Lua(lower), "LoadUI (\"ui/second.lua\")");
    ASSERT_NE(old_set, lower->GetUISet());
    EXPECT_NE(nullptr, lower->GetUISet()->GetComp("Second"));
    delete old_set; // a replaced set is left to its owner
    UISet *free_set = env.LoadFreeSet("ui/free.lua");
    Run(free_set->GetLua(), "LoadUI (\"ui/second.lua\")"); // no screen: nothing
    Run(ownerless, "LoadUI (\"ui/second.lua\")");
    // Had the file been loaded into the free set, it would now hold the component Second.
    EXPECT_EQ(0, free_set->GetNumComps());
}

} // namespace
