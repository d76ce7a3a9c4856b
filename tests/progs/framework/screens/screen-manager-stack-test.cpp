// test-labels: threads
// The screen stack: pushing at a depth, the enter and leave procedures in their order, popping
// with and without a fade, the queries, re-localisation, shutdown and screen messages.
#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>

#include <string>
#include <thread>
#include <vector>

#include "screen-flow-env.h"
#include "screen-manager-test-access.h"
#include "screen-test-access.h"

namespace {

using ScreenStackTest = ScreenFlowTest;

// Each handler notes its own name, and the notes land in calls with "Lua " in front, so script and
// C++ steps can be compared in one list.
const char *const kScript = "function OnEnter () Note ('OnEnter') end\n"
                            "function OnUpdate (dt) Note ('OnUpdate ' .. dt) end\n"
                            "function OnLeave () Note ('OnLeave') end\n";

// Depth counts down from the top, while Stack() lists the screens from the bottom up. A push
// accepts depths from 0 to the current count, where the count itself means below everything.
TEST_F(ScreenStackTest, PushesAtADepthFromTheTop) {
    Screen *a = Make("StackA"), *b = Make("StackB"), *c = Make("StackC");
    m.PushScreen(a, 0); // empty stack: the top
    EXPECT_EQ(std::vector<Screen *>{a}, Stack());
    m.PushScreen(b, 1); // below the one there
    EXPECT_EQ((std::vector<Screen *>{b, a}), Stack());
    // Two screens are stacked, so 0 to 2 are allowed. A depth outside that is refused with a popup
    // and not clamped, unlike in PeekScreen.
    m.PushScreen(c, 3); // past the bottom
    EXPECT_EQ(1, env.PopupCount("ScreenManager::PushScreen at_depth (3) out of range (0..2)"));
    m.PushScreen(c, -1);
    EXPECT_EQ(1, env.PopupCount("ScreenManager::PushScreen at_depth (-1) out of range (0..2)"));
    EXPECT_FALSE(c->IsInStack());
    m.PushScreen(c, 2); // the bottom itself is in range
    EXPECT_EQ((std::vector<Screen *>{c, b, a}), Stack());
    // A null screen is ignored without a popup, as the count of two popups at the end confirms.
    m.PushScreen(nullptr, 0);
    EXPECT_EQ(3, m.GetNumScreensInStack());

    // Peeking past the bottom gives the bottom, above the top nothing; indexes count from the
    // bottom.
    EXPECT_EQ(a, m.PeekScreen(0));
    // Three screens are stacked, so depth 5 is clamped to the bottom one.
    EXPECT_EQ(c, m.PeekScreen(5));
    EXPECT_EQ(nullptr, m.PeekScreen(-1));
    EXPECT_EQ(nullptr, m.PopScreenAtDepth(-1));
    EXPECT_TRUE(a->IsInStack());
    EXPECT_EQ(0, m.GetStackIndex(c));
    EXPECT_EQ(-1, m.GetStackIndex(Make("StackD")));
    EXPECT_TRUE(m.IsScreenInStack("StackB"));
    EXPECT_FALSE(m.IsScreenInStack("StackD"));
    EXPECT_FALSE(m.IsScreenInStack("NoSuchScreenAnywhere"));
    EXPECT_TRUE(env.Popups().size() == 2) << env.Popups().back(); // unknown names are silent
}

// The clamping in PeekScreen needs a bottom screen to fall back on; with none, every depth tried
// gives null.
TEST_F(ScreenStackTest, AnEmptyStackHasNoScreenToPeek) {
    EXPECT_EQ(nullptr, m.PeekScreen(0));
    EXPECT_EQ(nullptr, m.PeekScreen(5));
    EXPECT_EQ(nullptr, m.PopScreenAtDepth(0));
}

TEST_F(ScreenStackTest, AScreenNotPreloadedIsPreloadedAndStillPushed) {
    // Taken straight from env, the screen has not been loaded, unlike those from Make, which can
    // be pushed without a warning.
    TestScreen *late = env.MakeScreen("StackLate");
    m.PushScreen(late, 0);
    EXPECT_EQ(1, env.PopupCount("ScreenManager::PushScreen Trying to push screen 'StackLate' which "
                                "has not been preloaded yet. Preloading screen.\n"));
    EXPECT_TRUE(late->IsPreloaded());
    EXPECT_EQ(1, late->load_calls);
    EXPECT_EQ(late, m.PeekScreen(0));
    EXPECT_TRUE(late->IsInStack() && late->IsEntered());
}

TEST_F(ScreenStackTest, AScreenThatCannotBePreloadedIsNotPushedAndLeavesTheTopAsItWas) {
    Screen *base = Make("StackBase");
    m.PushScreen(base, 0);
    TestScreen *broken = env.MakeScreen("StackBroken");
    // Makes the screen's load fail, so the push gives two popups: one that it is preloading and
    // one that this failed.
    broken->load_result = false;
    m.PushScreen(broken, 0);
    EXPECT_EQ(1, env.PopupCount("ScreenManager::PushScreen Trying to push screen 'StackBroken' "
                                "which has not been preloaded yet. Preloading screen.\n"));
    EXPECT_EQ(1, env.PopupCount("Preloading screen 'StackBroken' failed."));
    EXPECT_EQ(std::vector<Screen *>{base}, Stack());
    EXPECT_FALSE(broken->IsInStack() || broken->IsEntered());
    // Popping it finds nothing to take away: the screen below stays on top, fades in and takes
    // the clicks.
    m.PopScreenByName("StackBroken");
    // Four steps of 0.5 add up to 2 seconds, enough for the base screen to finish fading in.
    for (int step = 0; step < 4; step++)
        m.UpdateStack(0.5f);
    EXPECT_EQ(std::vector<Screen *>{base}, Stack());
    EXPECT_TRUE(base->IsFullyEntered());

    // Once it loads, a push takes it.
    broken->load_result = true;
    m.PushScreen(broken, 0);
    EXPECT_EQ(broken, m.PeekScreen(0));
    // One call for the failed attempt and one for the retry: a failure is not remembered as
    // loaded.
    EXPECT_EQ(2, broken->load_calls);
    // A fading pop flags even an unstacked screen as leaving, so the push has to take that flag
    // back or the screen would fade out again.
    EXPECT_TRUE(broken->IsEntered() && !broken->IsLeaving());
}

TEST_F(ScreenStackTest, EnterAndLeaveRunInTheirOrders) {
    FlowScreen *menu = Make("FlowMenu", kScript);
    // Timer and transition start with values that are wrong for a new screen, so the zeros checked
    // below must come from the enter procedure.
    ScreenTestAccess(menu).timer = 7.0;
    menu->SetTrans(1.0f);
    m.PushScreen(menu, 0);
    // The components load first, then the screen's own hooks run, then the components and the
    // script enter. An update with a step of 0 closes the sequence, so the script's OnUpdate has
    // run once before any time passes.
    EXPECT_EQ((std::vector<std::string>{"Load Logo", "OnEnter", "OnEntered", "Comp enter Logo",
                                        "Lua OnEnter", "Lua OnUpdate 0", "Update 0"}),
              calls);
    EXPECT_EQ(1, env.PrintCount("PushScreen: 'FlowMenu'\n"));
    EXPECT_TRUE(menu->IsInStack() && menu->IsEntered());
    EXPECT_FALSE(menu->HasLeft() || menu->IsLeaving() || menu->IsFullyEntered());
    EXPECT_EQ(0.0, menu->GetTimer());
    EXPECT_EQ(0.0f, menu->GetTrans());

    // A second enter changes nothing.
    calls.clear();
    // Entering is guarded by the entered flag, so the hooks do not run twice; the skip is just
    // printed.
    m.EnterScreen(menu);
    EXPECT_EQ(1, env.PrintCount("Skipping Screen 'FlowMenu' Enter Procedure.\n"));
    EXPECT_TRUE(calls.empty());

    // Without a fade the whole leave procedure runs inside this call. The screen's hooks come
    // before the script's, and the components are released last, so the script can still use them.
    EXPECT_EQ(menu, m.PopScreen(menu, false));
    EXPECT_EQ((std::vector<std::string>{"OnLeave", "OnLeft", "Lua OnLeave", "Comp leave Logo",
                                        "Release Logo"}),
              calls);
    EXPECT_TRUE(menu->HasLeft() && menu->IsLeaving());
    EXPECT_FALSE(menu->IsEntered() || menu->IsInStack());
    calls.clear();
    // The screen has already left, so a direct second leave must not release its components again.
    m.LeaveScreen(menu);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ScreenStackTest, APoppedScreenKeepsItsPlaceUntilRemoved) {
    FlowScreen *under = Make("PopUnder"), *top = Make("PopTop");
    m.PushScreen(under, 0);
    m.PushScreen(top, 0);
    EXPECT_EQ(top, m.PopScreen(top, false));
    // There are two notions of being stacked. The screen's own flag drops as soon as it is closed,
    // while the manager's list keeps the entry, so PeekScreen and the manager's IsInStack still
    // find it.
    EXPECT_EQ(top, m.PeekScreen(0));
    EXPECT_TRUE(m.IsInStack(top));
    // Once closed, a second pop without fade leaves nothing again.
    calls.clear();
    EXPECT_EQ(top, m.PopScreen(top, false));
    EXPECT_TRUE(calls.empty());
    // A screen never pushed: without fade nothing, with fade only its flag.
    FlowScreen *stray = Make("PopStray");
    // Sets the flag to a known false, so the checks below show which kind of pop raises it.
    stray->StopLeaving();
    EXPECT_EQ(nullptr, m.PopScreen(stray, false));
    EXPECT_FALSE(stray->IsLeaving());
    EXPECT_EQ(stray, m.PopScreen(stray, true));
    EXPECT_TRUE(stray->IsLeaving());
    EXPECT_FALSE(stray->IsInStack() || stray->HasLeft());
    EXPECT_EQ(nullptr, m.PopScreen(nullptr, true));

    // At a depth: closed at once, its leaving flag as it was.
    EXPECT_EQ(under, m.PopScreenAtDepth(1));
    EXPECT_FALSE(under->IsInStack());
    EXPECT_TRUE(under->HasLeft());
    EXPECT_FALSE(under->IsLeaving());
}

TEST_F(ScreenStackTest, AfterPopAllAFadingScreenIsRefusedAndANewOneSitsAbove) {
    FlowScreen *a = Make("AllA"), *b = Make("AllB"), *fresh = Make("AllFresh");
    m.PushScreen(a, 0);
    m.PushScreen(b, 0);
    // The screens are popped with a fade, so both are flagged as leaving but stay listed until the
    // fade is over.
    m.PopAllScreens();
    EXPECT_TRUE(a->IsLeaving() && b->IsLeaving());
    EXPECT_TRUE(a->IsInStack() && b->IsInStack()); // still fading
    // A leaving screen still counts as stacked, so it cannot be pushed again until it is gone. The
    // popup tells this case from a plain double push by its leaving value.
    m.PushScreen(b, 0);
    EXPECT_EQ(1, env.PopupCount("ScreenManager::PushScreen Screen 'AllB' already in stack "
                                "(leaving=TRUE). Not doing anything.\n"));
    m.PushScreen(fresh, 0);
    // Depth 0 is above the fading screens too, and the new screen does not take over their leaving
    // flag.
    EXPECT_EQ((std::vector<Screen *>{a, b, fresh}), Stack());
    EXPECT_FALSE(fresh->IsLeaving());
    m.PushScreen(fresh, 0);
    EXPECT_EQ(1, env.PopupCount("ScreenManager::PushScreen Screen 'AllFresh' already in stack "
                                "(leaving=FALSE). Not doing anything.\n"));
}

TEST_F(ScreenStackTest, ByNameAndByUISet) {
    FlowScreen *named = Make("ByNameScreen", kScript);
    m.PushScreenByName("ByNameScreen", 0);
    EXPECT_EQ(named, m.PeekScreen(0));
    EXPECT_EQ(named, m.GetScreenForUISet(named->GetUISet()));
    // Null must not match a screen that has no UI set.
    EXPECT_EQ(nullptr, m.GetScreenForUISet(nullptr));
    // The failed lookup reports itself and hands on nothing to push, so the stack stays at one
    // screen.
    m.PushScreenByName("ByNameMissing", 0);
    EXPECT_EQ(1, env.PopupCount("Screen::GetScreen ('ByNameMissing') -- screen not found!\n"));
    EXPECT_EQ(1, m.GetNumScreensInStack());
    // By name always fades.
    EXPECT_EQ(named, m.PopScreenByName("ByNameScreen"));
    EXPECT_TRUE(named->IsLeaving() && named->IsInStack() && named->IsEntered());
    EXPECT_EQ(nullptr, m.PopScreenByName("ByNameMissing"));
}

TEST_F(ScreenStackTest, ShutdownLeavesEveryStackedScreenOnce) {
    FlowScreen *a = Make("DownA"), *b = Make("DownB");
    m.PushScreen(a, 0);
    m.PushScreen(b, 0);
    m.PopScreen(b, false); // already left: not again
    // Drops the calls made by the pushes and by the pop of b. The single OnLeave and OnLeft pair
    // that follows is a's; leaving b again would add a second pair.
    calls.clear();
    m.Shutdown();
    EXPECT_EQ((std::vector<std::string>{"OnLeave", "OnLeft"}), calls);
    EXPECT_FALSE(a->IsInStack() || b->IsInStack());
}

TEST_F(ScreenStackTest, LocalisationWaitsForEveryScreenToBePreloaded) {
    FlowScreen *screen = Make("L10nScreen");
    m.UpdateLocalizations();
    EXPECT_EQ(0, screen->localizations);
    // The flag is raised only when the screens were in fact localised, as the second half of the
    // test shows.
    EXPECT_FALSE(ScreenManagerTestAccess(m).skip_next_frame_time);
    m.SetAllScreensPreloaded(true);
    m.UpdateLocalizations();
    EXPECT_EQ(1, screen->localizations);
    EXPECT_TRUE(ScreenManagerTestAccess(m).skip_next_frame_time);
}

TEST_F(ScreenStackTest, MessagesReachTheScreenAndItsScriptWithoutAFlag) {
    FlowScreen *target = Make("MsgTarget", "Note ('loaded')\n");
    // Drops the note the script made while loading, so just the message calls are compared.
    calls.clear();
    // Defined after the script ran: no has-function flag covers them.
    env.Run(target->GetUISet(),
            "function OnScreenMessage (n, v) Note ('msg ' .. n .. '=' .. v) end\n"
            "function OnGetScreenMessage (n) return 'lua:' .. n end\n");
    m.SendScreenMessage(nullptr, target, "level", "3");
    // The screen's C++ handler gets the message before the script does.
    EXPECT_EQ((std::vector<std::string>{"Message level=3", "Lua msg level=3"}), calls);
    // Without a target the message is dropped, so the two earlier calls remain the only ones.
    m.SendScreenMessage(nullptr, nullptr, "level", "3");
    EXPECT_EQ(2u, calls.size());

    // The screen itself has no answer yet, so the script is asked.
    EXPECT_STREQ("lua:ask", m.GetScreenMessage(target, "ask").Get());
    // Once the screen gives an answer of its own, that one wins over the script's.
    target->answer = "screen";
    EXPECT_STREQ("screen", m.GetScreenMessage(target, "ask").Get());
    EXPECT_TRUE(m.GetScreenMessage(nullptr, "ask").IsEmpty());
    // With neither an answer nor a script function the result is an empty string, the same as for
    // a null screen.
    FlowScreen *bare = Make("MsgBare");
    EXPECT_TRUE(m.GetScreenMessage(bare, "ask").IsEmpty());
}

TEST_F(ScreenStackTest, TheLoadingCountIsSharedWithTheLoaderThreads) {
    std::vector<std::thread> loaders;
    // Each thread makes 1000 balanced pairs and then one increment that is not taken back, so 4
    // must remain. An update lost between threads would show as another count.
    for (int t = 0; t < 4; t++)
        loaders.emplace_back([this] {
            for (int i = 0; i < 1000; i++) {
                m.IncLoadingCount();
                m.DecLoadingCount();
            }
            m.IncLoadingCount();
        });
    // All threads are joined before the count is read, so the result is final and no thread
    // outlives the fixture it uses.
    for (std::thread &loader : loaders)
        loader.join();
    EXPECT_EQ(4, m.GetLoadingCount());
}

} // namespace
