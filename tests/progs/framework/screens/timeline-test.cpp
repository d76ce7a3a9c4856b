// The timeline over the real screen stack: which targets it hands the transition screen, with
// which flags and fade, and what it pushes, sends and saves.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "boot-tree.h"
#include "framework-boot.h"
#include "framework-stubs.h"
#include "kv-recorder.h"
#include "lua/lua-manager.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "screen-test-access.h"
#include "screens/game-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/timeline-transition.h"
#include "screens/timeline.h"

namespace {

// The order of the nodes matters, since the next event is the next node: "again" is last to test
// the wrap, and "menu" is followed by two jumps in a row. "&amp;Menu" reads as "&Menu" once the
// XML is parsed. The game "Nobody" is deliberately never registered.
const char *const kTimeline =
    "<?xml version=\"1.0\"?>\n<root>\n<array id=\"timeline\">\n"
    "<node id=\"title\" screens=\"Title\" parm_mode=\"intro\" parm_level=\"3\"/>\n"
    "<node id=\"menu\" screens=\"Title,&amp;Menu\" transition=\"DYNAMIC\" "
    "transition_duration=\"0\" trans_delay=\"2\"/>\n"
    "<node id=\"jump1\" type=\"JUMP\" event=\"jump2\"/>\n"
    "<node id=\"jump2\" type=\"JUMP\" event=\"title\"/>\n"
    "<node id=\"options\" screens=\"Menu,Options\" key_screen=\"Title\"/>\n"
    "<node id=\"level\" screens=\"Title\" game=\"Tester\" level=\"l1\"/>\n"
    "<node id=\"lost\" screens=\"Title\" game=\"Nobody\"/>\n"
    "<node id=\"again\" screens=\"!&amp;Menu,Options\"/>\n"
    "</array>\n</root>\n";

// Keeps the levels it is asked to start, so a test can see that a delivery reached the game and
// with which level.
class TesterGame : public GameImplementation {
  public:
    const char *GetName() override { return "Tester"; }
    int InitLevel(const char *level) override {
        levels.push_back(level);
        return 0;
    }
    std::vector<std::string> levels;
};

// Global because the game manager goes on referring to a registered game after the test that
// registered it.
TesterGame tester;

// Screens live for the whole run, as the program's own do.
boottree::UIFileScreen title{"Title", "ui/title.lua"}, menu{"Menu", "ui/menu.lua"},
    options{"Options", "ui/options.lua"};

// SetUp writes the timelines, boots, clears the state the start left and only then begins
// recording. StartEvent fills the global transition screen and pushes it. No test here runs a
// frame, so the transition stays stacked with its targets, type and speeds to be read, and arrival
// is tested by calling SendEventParametersToKeyScreen directly.
class TimelineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        boot.Configure("", "", true);
        ASSERT_TRUE(boot.core.tree.WriteRes("timeline.xml", kTimeline));
        ASSERT_TRUE(boot.core.tree.WriteRes(
            "dup.xml", "<?xml version=\"1.0\"?>\n<root>\n<array id=\"timeline\">\n<node id=\"a\" screens=\"Title\"/>\n"
                       "<node id=\"a\" screens=\"Menu\"/>\n<node id=\"b\"/>\n"
                       "</array>\n</root>\n"));
        ASSERT_TRUE(boot.core.tree.WriteRes(
            "other.xml", "<?xml version=\"1.0\"?>\n<root>\n<array id=\"timeline\">\n"
                         "<node id=\"o1\" screens=\"Options\"/>\n</array>\n</root>\n"));
        ASSERT_TRUE(boottree::WriteTransitionUI(boot.core.tree));
        ASSERT_TRUE(boot.BootAndStart());
        g_Timeline.Reset();
        FrameworkStubs::Reset();
        for (Screen *screen : {(Screen *)&title, (Screen *)&menu, (Screen *)&options})
            ScreenTestAccess(screen).preloaded = true; // no UI: nothing to load
        // The screen is a global, so messages from an earlier test would still be in it.
        title.messages.clear();
        ASSERT_TRUE(g_ScreenManager.PreloadScreen(&g_TimelineTransition));
        // Made last, because it wraps the drawing and logging rows that the boot has filled in.
        // Popups and prints of the boot are therefore not counted.
        recorder.reset(new KvRecorder());
    }
    void TearDown() override {
        // The wrapper comes off first, while the rows it wraps still belong to a living boot.
        recorder.reset();
        FrameworkStubs::Reset();
        boottree::ForgetScreen(&g_TimelineTransition);
    }

    static void Stack(Screen &screen) { g_ScreenManager.PushScreen(&screen, 0); }
    static bool TransitionStacked() { return g_ScreenManager.IsInStack(&g_TimelineTransition); }

    // The transition's targets as "name" or "name*" for a re-entering one.
    static std::vector<std::string> Targets() {
        std::vector<std::string> out;
        // Keeps the order of the targets, which the tests compare along with the flags.
        for (int i = 0; i < g_TimelineTransition.GetTargetCount(); i++) {
            const TimelineTransition::Target &t = g_TimelineTransition.GetTarget(i);
            out.push_back(std::string(t.screen->GetName()) + (t.reenter ? "*" : ""));
        }
        return out;
    }

    FrameworkBoot boot;
    std::unique_ptr<KvRecorder> recorder;
};

TEST_F(TimelineTest, DeveloperModeReportsDuplicateIdsTwiceAndMissingScreenLists) {
    ASSERT_TRUE(g_Timeline.SetActiveTimeline("dup.xml"));
    // One pair of equal ids gives two popups. They are only reports: the timeline still becomes
    // active, as the true result above shows.
    EXPECT_EQ(2, recorder->Count("Popup", "Duplicate id 'a' in timeline 'dup.xml'.\n"));
    EXPECT_EQ(1, recorder->Count("Popup", "Event id 'b' is missing 'screens' definition in "
                                          "timeline 'dup.xml'.\n"));
    // A JUMP needs no screens.
    recorder->Clear();
    ASSERT_TRUE(g_Timeline.SetActiveTimeline("timeline.xml"));
    EXPECT_EQ(0, recorder->Count("Popup"));
    EXPECT_STREQ("timeline.xml", g_Timeline.GetActiveTimeline());
    EXPECT_FALSE(g_Timeline.SetActiveTimeline("missing.xml"));
    // A failed load does not fall back to the timeline that was active before; none is active
    // afterwards.
    EXPECT_EQ(nullptr, g_Timeline.GetActiveTimeline());
}

TEST_F(TimelineTest, UnknownEventsAndMissingTimelinesStartNothing) {
    EXPECT_FALSE(g_Timeline.StartEvent("title", false, 0, true)); // no timeline yet
    ASSERT_TRUE(g_Timeline.SetActiveTimeline("timeline.xml"));
    EXPECT_FALSE(g_Timeline.StartEvent("nowhere", false, 0, true));
    EXPECT_EQ(1, recorder->Count("Popup", "Timeline::StartEvent error: timeline event with id "
                                          "'nowhere' doesn't exist.\n"));
    // Covers both failed starts above, the one without a timeline and the one with an unknown id.
    EXPECT_EQ(0, FrameworkStubs::Count("ScreenManager::PushScreen"));
}

TEST_F(TimelineTest, ScreenItemsGiveTargetsWithReenterFlags) {
    // A target is normally re-entered. Two things stop that: an "&" on a stacked screen, and being
    // the first item while already stacked. "!" brings the re-entry back. So with Menu stacked,
    // "Menu,Options" gives Menu and Options*, while "!&Menu,Options" gives Menu* and Options*.
    struct Case {
        const char *event;
        bool menu_stacked;
        std::vector<std::string> targets;
    } cases[] = {
        {"menu", true, {"Title*", "Menu"}},       // &Menu stays where it is
        {"options", true, {"Menu", "Options*"}}, // a stacked first item stays
        {"options", false, {"Menu*", "Options*"}},
        {"again", true, {"Menu*", "Options*"}}, // !& re-enters even the first
    };
    ASSERT_TRUE(g_Timeline.SetActiveTimeline("timeline.xml"));
    for (const Case &c : cases) {
        // Also takes the screens of the previous case off the stack; the third row relies on Menu
        // not being there.
        FrameworkStubs::Reset();
        if (c.menu_stacked)
            Stack(menu);
        ASSERT_TRUE(g_Timeline.StartEvent(c.event, false, 0, true)) << c.event;
        EXPECT_EQ(c.targets, Targets()) << c.event;
        EXPECT_STREQ(c.event, g_TimelineTransition.GetEventId());
        EXPECT_EQ(&g_TimelineTransition, g_ScreenManager.PeekScreen(0)); // on top
    }
}

TEST_F(TimelineTest, TransitionTypeDurationAndDelay) {
    // SMART depends on the event's first screen: DYNAMIC when it is already stacked, otherwise a
    // fade through black. DEFAULT is replaced by the timeline's default type, and a type asked for
    // outright is kept unless the event's node names its own.
    struct Case {
        const char *event;
        int asked;
        bool first_stacked;
        int type;
    } cases[] = {
        {"options", TIMELINE_TRANSITION_SMART, true, TIMELINE_TRANSITION_DYNAMIC},
        {"options", TIMELINE_TRANSITION_SMART, false, TIMELINE_TRANSITION_FADE_BLACK},
        {"options", TIMELINE_TRANSITION_DEFAULT, true, TIMELINE_TRANSITION_DYNAMIC},
        {"options", TIMELINE_TRANSITION_DYNAMIC, false, TIMELINE_TRANSITION_DYNAMIC},
        {"menu", TIMELINE_TRANSITION_FADE_BLACK, false, TIMELINE_TRANSITION_DYNAMIC}, // the file wins
    };
    ASSERT_TRUE(g_Timeline.SetActiveTimeline("timeline.xml"));
    // The row asking for DEFAULT resolves through this setting: it becomes SMART, and then DYNAMIC
    // because Menu is stacked.
    g_Timeline.SetDefaultTransition(TIMELINE_TRANSITION_SMART);
    for (const Case &c : cases) {
        FrameworkStubs::Reset();
        if (c.first_stacked)
            Stack(menu);
        ASSERT_TRUE(g_Timeline.StartEvent(c.event, false, c.asked, true));
        EXPECT_EQ(c.type, g_TimelineTransition.GetTransitionType()) << c.event << " " << c.asked;
    }
    // A duration of 0 fades at once, at a speed that stays a number.
    EXPECT_GE(g_TimelineTransition.GetEnterSpeed(), 1000.0f);
    EXPECT_TRUE(std::isfinite(g_TimelineTransition.GetLeaveSpeed()));
    EXPECT_FLOAT_EQ(2.0f, g_TimelineTransition.GetTransitionDelay());
    FrameworkStubs::Reset();
    // This event sets neither duration nor delay, so it shows the defaults. The speed is one over
    // the duration, 1 / 0.5 = 2, and the delay must return to 0 and not keep the 2 of the event
    // before.
    ASSERT_TRUE(g_Timeline.StartEvent("options", false, 0, true));
    EXPECT_FLOAT_EQ(2.0f, g_TimelineTransition.GetEnterSpeed()); // 0.5 s
    EXPECT_FLOAT_EQ(2.0f, g_TimelineTransition.GetLeaveSpeed());
    EXPECT_FLOAT_EQ(0.0f, g_TimelineTransition.GetTransitionDelay());
}

TEST_F(TimelineTest, NextEventWrapsAndFollowsOneJump) {
    ASSERT_TRUE(g_Timeline.SetActiveTimeline("timeline.xml"));
    EXPECT_STREQ("menu", g_Timeline.GetNextEventId("title"));
    // The node after "menu" is "jump1", whose target "jump2" is itself a jump. Only the first is
    // followed, so the answer can be the id of another JUMP event.
    EXPECT_STREQ("jump2", g_Timeline.GetNextEventId("menu")); // not on to "title"
    EXPECT_STREQ("title", g_Timeline.GetNextEventId("again"));
    EXPECT_EQ(nullptr, g_Timeline.GetNextEventId("nowhere"));
}

TEST_F(TimelineTest, DeliveryMakesTheEventCurrentAndSendsItsParameters) {
    ASSERT_TRUE(g_Timeline.SetActiveTimeline("timeline.xml"));
    ASSERT_TRUE(g_Timeline.SendEventParametersToKeyScreen("title"));
    EXPECT_STREQ("title", g_Timeline.GetCurrentEvent());
    // Each parm_ attribute becomes one message with the prefix removed, in the order of the file:
    // parm_mode="intro" arrives as "mode=intro".
    EXPECT_EQ((std::vector<std::string>{"mode=intro", "level=3"}), title.messages);
    // Without key_screen the answer would be Options, the last item of the event's list. These
    // lookups take any event of the timeline, not just the current one.
    EXPECT_EQ(&title, g_Timeline.GetKeyScreenForEvent("options")); // key_screen wins
    EXPECT_EQ(&menu, g_Timeline.GetKeyScreenForEvent("menu"));     // last item, '&' stripped
}

TEST_F(TimelineTest, EndingStartsTheNextEventUnlessATransitionRuns) {
    ASSERT_TRUE(g_Timeline.SetActiveTimeline("timeline.xml"));
    EXPECT_FALSE(g_Timeline.EndEvent()); // no current event
    // Delivering the event directly makes it current without starting a transition, which would
    // block the end that follows.
    ASSERT_TRUE(g_Timeline.SendEventParametersToKeyScreen("again"));
    ASSERT_TRUE(g_Timeline.EndEvent());
    EXPECT_STREQ("title", g_TimelineTransition.GetEventId()); // the last wraps to the first
    // The transition is now stacked: a second end does nothing.
    ASSERT_TRUE(TransitionStacked());
    EXPECT_FALSE(g_Timeline.EndEvent());
    // Only the transition itself is stacked, so the refused end pushed nothing more.
    EXPECT_EQ(1, g_ScreenManager.GetNumScreensInStack());
    bool logged = false;
    for (const KvRecorder::Call &call : recorder->Calls("Print"))
        logged |= call.text.rfind("Timeline ending event 'again'. Event duration was ", 0) == 0;
    EXPECT_TRUE(logged);
}

TEST_F(TimelineTest, LuaBeginFirstEventAndQueries) {
    ASSERT_TRUE(g_Timeline.SetActiveTimeline("timeline.xml"));
    lua_State *L = g_LuaManager.GetMainState();
    ASSERT_TRUE(g_LuaManager.ExecLuaString(L, "BeginTimelineEvent('!FIRST')"));
    EXPECT_STREQ("title", g_TimelineTransition.GetEventId());
    // The script passed only the event, so these are the defaults for a begin from Lua: nothing is
    // restored on arrival, and the event is saved.
    EXPECT_FALSE(g_Timeline.GetRestoreOnArrival());
    EXPECT_TRUE(g_Timeline.GetSaveOnArrival());
    // An explicit nil as the transition starts nothing.
    FrameworkStubs::Reset();
    // Leaving the transition out, as above, is accepted; passing nil for it is not the same.
    ASSERT_TRUE(g_LuaManager.ExecLuaString(L, "BeginTimelineEvent('menu', nil)"));
    EXPECT_FALSE(TransitionStacked());
    // The whole condition is turned into 1 or 0 because the result is read back as a number. The
    // current event is still nil here: a begin only starts the transition, and an event becomes
    // current on delivery.
    ASSERT_TRUE(g_LuaManager.ExecLuaString(
        L, "ok = EventExists('menu') and not EventExists('nope') and "
           "GetActiveTimeline() == 'timeline.xml' and GetCurrentTimelineEvent() == nil "
           "and 1 or 0"));
    EXPECT_EQ(1.0f, g_LuaManager.GetLuaGlobalNumber(L, "ok"));
}

TEST_F(TimelineTest, UnansweredProfileQueryNamesNoScreen) {
    ASSERT_TRUE(boot.core.tree.WriteRes(
        "query.xml", "<?xml version=\"1.0\"?>\n<root>\n<array id=\"timeline\">\n"
                     "<node id=\"q\" screens=\"$profile.NOPE.none.value,Menu\"/>\n"
                     "</array>\n</root>\n"));
    ASSERT_TRUE(g_Timeline.SetActiveTimeline("query.xml"));
    ASSERT_TRUE(g_Timeline.StartEvent("q", false, 0, true));
    EXPECT_EQ(1, recorder->Count("Popup", "Profile query '$profile.NOPE.none.value' returned "
                                          "null."));
    // The unanswered item is dropped and the rest of the list still used, so the event starts with
    // Menu alone.
    EXPECT_EQ((std::vector<std::string>{"Menu*"}), Targets());
}

TEST_F(TimelineTest, PushScreensSwitchesWithoutAnEvent) {
    g_Timeline.PushScreens("Menu,Options");
    EXPECT_EQ(nullptr, g_TimelineTransition.GetEventId());
    // No target carries the re-enter mark here, unlike the same two screens started through the
    // "options" event with an empty stack.
    EXPECT_EQ((std::vector<std::string>{"Menu", "Options"}), Targets());
    EXPECT_EQ(TIMELINE_TRANSITION_FADE_BLACK, g_TimelineTransition.GetTransitionType());
    EXPECT_EQ(&g_TimelineTransition, g_ScreenManager.PeekScreen(0));
    // The screen manager's switch is the same.
    FrameworkStubs::Reset();
    g_ScreenManager.SwitchScreens("Title");
    EXPECT_EQ((std::vector<std::string>{"Title"}), Targets());
    EXPECT_EQ(&g_TimelineTransition, g_ScreenManager.PeekScreen(0));
}

TEST_F(TimelineTest, DeliveryActivatesTheEventsGameAndABeginRecordsTheEventLeft) {
    // The registration lasts as long as the process, so a repeated run of this test must not
    // register the game again.
    if (GameManager::FindGame("Tester") == nullptr)
        GameManager::RegisterGame(&tester);
    // The game is shared too, so levels from an earlier run are dropped before the delivery is
    // checked.
    tester.levels.clear();
    ASSERT_TRUE(g_Timeline.SetActiveTimeline("timeline.xml"));
    ASSERT_TRUE(g_Timeline.SendEventParametersToKeyScreen("level"));
    EXPECT_EQ(&tester, g_GameManager.GetActiveGame());
    // The level attribute of the node is handed to the game once, after which the game is the
    // active one.
    EXPECT_EQ(std::vector<std::string>{"l1"}, tester.levels);
    // The delivery recorded the event it made current.
    ASSERT_NE(nullptr, g_ActiveProfile);
    EXPECT_STREQ("level", g_ActiveProfile->GetValue("!TIMELINES", "timeline.xml", "event"));

    // A game nobody registered is reported; the event still arrives.
    ASSERT_TRUE(g_Timeline.SendEventParametersToKeyScreen("lost"));
    EXPECT_EQ(1, recorder->Count("Popup", "Timeline::SendEventParametersToKeyScreen: event "
                                          "referring to unknown game 'Nobody'\n"));
    EXPECT_STREQ("lost", g_Timeline.GetCurrentEvent());

    // "!FIRST" starts the first event and saves the one being left.
    ASSERT_TRUE(g_GameManager.SetActiveGame("Tester"));
    // A marker replaces whatever the delivery recorded, so finding "lost" below proves that the
    // begin wrote it.
    g_ActiveProfile->SetValue("!TIMELINES", "timeline.xml", "event", "elsewhere");
    ASSERT_TRUE(g_LuaManager.ExecLuaString(g_LuaManager.GetMainState(),
                                           "BeginTimelineEvent('!FIRST')"));
    EXPECT_STREQ("title", g_TimelineTransition.GetEventId());
    // The record names the event being left, not "title", which is only on its way until it is
    // delivered.
    EXPECT_STREQ("lost", g_ActiveProfile->GetValue("!TIMELINES", "timeline.xml", "event"));
}

// The event saved to resume at belongs to the timeline the profile records. A start makes its
// first timeline active without replacing that record, so the saved event of another timeline is
// the one resumed; a timeline set active afterwards is recorded.
TEST_F(TimelineTest, TheStartsTimelineLeavesTheSavedEventsTimelineToResume) {
    ASSERT_NE(nullptr, g_ActiveProfile);
    ASSERT_TRUE(g_Timeline.SetActiveTimeline("other.xml"));
    // SetActiveTimeline stores its choice in the profile, and resuming later goes by that entry.
    EXPECT_STREQ("other.xml", g_ActiveProfile->GetValue("!SAVE_STATE", "timeline", "value"));
    // Both timelines get a saved event, so the one resumed shows which timeline was consulted:
    // "o1" for other.xml, "title" for timeline.xml.
    g_ActiveProfile->SetValue("!TIMELINES", "other.xml", "event", "o1");
    g_ActiveProfile->SetValue("!TIMELINES", "timeline.xml", "event", "title");

    // Clears the active timeline but leaves the profile alone, which is the state a new start of
    // the program finds.
    g_Timeline.Reset();
    ASSERT_TRUE(g_Timeline.SetStartTimeline("timeline.xml"));
    EXPECT_STREQ("timeline.xml", g_Timeline.GetActiveTimeline());
    EXPECT_STREQ("other.xml", g_ActiveProfile->GetValue("!SAVE_STATE", "timeline", "value"));
    // Resuming switches the active timeline to the recorded one before it starts the event, since
    // "o1" exists only in other.xml.
    g_Timeline.ResumeSavedEvent();
    EXPECT_STREQ("other.xml", g_Timeline.GetActiveTimeline());
    EXPECT_STREQ("o1", g_TimelineTransition.GetEventId());

    ASSERT_TRUE(g_Timeline.SetActiveTimeline("timeline.xml"));
    EXPECT_STREQ("timeline.xml", g_ActiveProfile->GetValue("!SAVE_STATE", "timeline", "value"));
}

} // namespace
