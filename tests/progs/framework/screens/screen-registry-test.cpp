// The screen registry and the preloading walk over it. Each test's screens go with it (a screen
// leaves the registry when it is destroyed), so every test starts from the same registry; the
// framework's own global screens may be registered before it starts, and the expectations allow
// for them.
#include "screens/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bitmap-test-env.h"
#include "screen-test-access.h"
#include "screen-test-env.h"
#include "screens/screen-manager.h"

namespace {

class ScreenRegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The framework's global screens, registered before the test; the walks skip them.
        DynArray<Screen *> screens;
        Screen::GetAllScreens(&screens);
        for (int i = 0; i < screens.Count(); i++) {
            ScreenTestAccess(screens[i]).preloaded = true;
            before.push_back(screens[i]->GetName());
        }
        g_ScreenManager.SetAllScreensPreloaded(false);
    }

    // The walk once these screens (in the order made) join the registry: the head (the first
    // screen ever registered), then the latest to the earliest.
    std::vector<std::string> ExpectedWalk(const std::vector<std::string> &made) const {
        // The registration order: the walk of the screens before read back, then the new ones.
        std::vector<std::string> registered;
        if (!before.empty()) {
            registered.push_back(before[0]);
            registered.insert(registered.end(), before.rbegin(), before.rend() - 1);
        }
        registered.insert(registered.end(), made.begin(), made.end());
        std::vector<std::string> walk;
        if (!registered.empty()) {
            walk.push_back(registered[0]);
            walk.insert(walk.end(), registered.rbegin(), registered.rend() - 1);
        }
        return walk;
    }
    // The walk without the screens registered before the test.
    std::vector<std::string> MadeInWalkOrder(const std::vector<std::string> &made) const {
        std::vector<std::string> order;
        for (const std::string &name : ExpectedWalk(made))
            if (std::find(made.begin(), made.end(), name) != made.end())
                order.push_back(name);
        return order;
    }

    static std::vector<std::string> Walk() {
        DynArray<Screen *> screens;
        Screen::GetAllScreens(&screens);
        std::vector<std::string> names;
        for (int i = 0; i < screens.Count(); i++)
            names.push_back(screens[i]->GetName());
        return names;
    }

    int Popups(const std::string &text) const { return core.log->Count(RecordingLog::POPUP, text); }

    // A screen that goes with the test.
    template <class Kind> Kind *Own(Kind *screen) {
        owned.emplace_back(screen);
        return screen;
    }
    TestScreen *Make(const char *name) { return Own(new TestScreen(name)); }

    BitmapTestEnv core;
    std::vector<std::string> before;
    std::vector<std::unique_ptr<Screen>> owned; // destroyed before the core
};

TEST_F(ScreenRegistryTest, TheWalkVisitsTheFirstScreenThenTheLatestToTheEarliest) {
    TestScreen *a = Make("A");
    TestScreen *b = Make("B");
    TestScreen *c = Make("C");
    std::vector<std::string> walk = ExpectedWalk({"A", "B", "C"});
    if (before.empty()) {
        EXPECT_EQ((std::vector<std::string>{"A", "C", "B"}), walk);
    }
    EXPECT_EQ(walk, Walk());
    for (int i = 0; i < (int)walk.size(); i++) {
        EXPECT_EQ(i, Screen::GetScreenIndex(walk[i].c_str())) << walk[i];
        EXPECT_STREQ(walk[i].c_str(), Screen::GetScreenByIndex(i)->GetName());
    }
    for (TestScreen *screen : {a, b, c})
        EXPECT_EQ(screen, Screen::FindScreen(screen->GetName()));
    EXPECT_EQ(-1, Screen::GetScreenIndex("D"));
    EXPECT_EQ(-1, Screen::GetScreenIndex(nullptr));
    EXPECT_EQ(nullptr, Screen::GetScreenByIndex((int)walk.size()));
    EXPECT_EQ(nullptr, Screen::GetScreenByIndex(-1));
}

TEST_F(ScreenRegistryTest, ADestroyedScreenLeavesTheRegistryAndTheWalkClosesOverIt) {
    // Without screens of the framework's own, First is the head, and its going moves the head.
    std::vector<std::string> walk = ExpectedWalk({"First", "Second", "Third"});
    auto without = [&walk](const std::string &name) {
        walk.erase(std::find(walk.begin(), walk.end(), name));
        return walk;
    };
    Screen *first = new TestScreen("First");
    Screen *second = new TestScreen("Second");
    Screen *third = new TestScreen("Third");
    for (Screen *gone : {second, first, third}) {
        std::string name = gone->GetName();
        delete gone;
        EXPECT_EQ(without(name), Walk()) << name;
        EXPECT_EQ(nullptr, Screen::FindScreen(name.c_str()));
        EXPECT_EQ((int)walk.size(), Screen::GetScreenCount());
    }
    EXPECT_EQ(before, Walk());
    // The ring takes new screens as before.
    TestScreen *again = Make("Again");
    EXPECT_EQ(again, Screen::GetScreen("Again"));
    EXPECT_EQ(ExpectedWalk({"Again"}), Walk());
}

TEST_F(ScreenRegistryTest, OnlyAMissingNameInAFilledRegistryIsReported) {
    // An empty registry answers every lookup silently.
    if (before.empty()) {
        EXPECT_EQ(nullptr, Screen::GetScreen("Menu"));
        EXPECT_EQ(-1, Screen::GetScreenIndex("Menu"));
        EXPECT_TRUE(core.log->Texts(RecordingLog::POPUP).empty());
    }

    TestScreen *head = Make("Head");
    TestScreen *older = Make("Twin");
    TestScreen *newer = Make("Twin");
    (void)older;
    EXPECT_EQ(head, Screen::GetScreen("Head"));
    // The later twin comes first in the walk.
    EXPECT_EQ(newer, Screen::GetScreen("Twin"));
    EXPECT_EQ(newer, Screen::FindScreen("Twin"));
    EXPECT_EQ(nullptr, Screen::GetScreen("twin")); // names are compared exactly
    EXPECT_EQ(nullptr, Screen::GetScreen(nullptr));
    EXPECT_EQ(nullptr, Screen::FindScreen("Gone"));
    EXPECT_EQ(1, Popups("Screen::GetScreen ('twin') -- screen not found!\n"));
    EXPECT_EQ(1, (int)core.log->Texts(RecordingLog::POPUP).size());
}

TEST_F(ScreenRegistryTest, AScreenIsNamedAfterItsAddressUntilItIsRenamed) {
    Screen *screen = Own(new Screen());
    char expected[32];
    snprintf(expected, sizeof(expected), "Scr%X", (unsigned int)(uintptr_t)screen);
    EXPECT_STREQ(expected, screen->GetName());
    EXPECT_EQ(screen, Screen::FindScreen(expected));
    screen->SetName(nullptr);
    EXPECT_STREQ("", screen->GetName());
    screen->SetName("Options");
    EXPECT_EQ(screen, Screen::FindScreen("Options"));
    EXPECT_EQ(nullptr, Screen::FindScreen(expected));
}

TEST_F(ScreenRegistryTest, PreloadingOnePerCallAnswersWhetherTheWalkHasEnded) {
    std::vector<TestScreen *> screens = {Make("A"), Make("B"), Make("C")};
    std::vector<std::string> order = MadeInWalkOrder({"A", "B", "C"});
    if (before.empty()) {
        EXPECT_EQ((std::vector<std::string>{"A", "C", "B"}), order);
    }
    // One screen a call in walk order. A call answers true when the screen it preloads ends the
    // walk (the framework's own screens, preloaded already, may come after it), and when none is
    // left to preload.
    const std::string walk_end = ExpectedWalk({"A", "B", "C"}).back();
    for (size_t call = 0; call <= order.size(); call++) {
        bool ended = call >= order.size() || order[call] == walk_end;
        EXPECT_EQ(ended, Screen::PreloadAllScreens(true)) << call;
        EXPECT_EQ(ended, (bool)g_ScreenManager.AreAllScreensPreloaded());
        for (TestScreen *screen : screens) {
            size_t place = std::find(order.begin(), order.end(), screen->GetName()) - order.begin();
            EXPECT_EQ(place <= call ? 1 : 0, (int)screen->load_calls) << screen->GetName();
        }
    }
    for (TestScreen *screen : screens) {
        EXPECT_TRUE(screen->IsPreloaded());
        EXPECT_EQ(1, screen->localizations);
        EXPECT_EQ(
            1, core.log->Count(RecordingLog::PRINT,
                               "..Preloading Screen '" + std::string(screen->GetName()) + "'..\n"));
    }
}

TEST_F(ScreenRegistryTest, AFailedLoadIsReportedAndTriedAgainByTheNextWalk) {
    // Made so that the walk meets Broken first: the head, or the latest after a head of the
    // framework's own.
    TestScreen *broken = before.empty() ? Make("Broken") : nullptr;
    TestScreen *good = Make("Good");
    if (!broken)
        broken = Make("Broken");
    broken->load_result = false;
    // The failure neither stops the walk nor counts as the screen preloaded in this call, which
    // ends the walk unless screens of the framework's own follow Good.
    std::vector<std::string> made = before.empty() ? std::vector<std::string>{"Broken", "Good"}
                                                   : std::vector<std::string>{"Good", "Broken"};
    EXPECT_EQ(ExpectedWalk(made).back() == "Good", Screen::PreloadAllScreens(true));
    EXPECT_TRUE(good->IsPreloaded());
    EXPECT_FALSE(broken->IsPreloaded());
    EXPECT_EQ(0, broken->localizations);
    EXPECT_EQ(1, Popups("Preloading screen 'Broken' failed."));

    broken->load_result = true;
    EXPECT_TRUE(Screen::PreloadAllScreens(false));
    EXPECT_TRUE(broken->IsPreloaded());
    EXPECT_EQ(2, broken->load_calls);
    EXPECT_EQ(1, good->load_calls);
    // A preloaded screen is not loaded again when asked directly.
    EXPECT_TRUE(broken->Preload());
    EXPECT_EQ(2, broken->load_calls);
}

TEST_F(ScreenRegistryTest, UnloadingWalksEveryScreenInOrder) {
    std::vector<TestScreen *> screens = {Make("A"), Make("B")};
    Screen::UnloadAllScreens();
    std::vector<std::string> expected{"Unloading all screens..\n"};
    for (const std::string &name : ExpectedWalk({"A", "B"}))
        expected.push_back("..Screen '" + name + "'..\n");
    if (before.empty()) {
        EXPECT_EQ((std::vector<std::string>{"Unloading all screens..\n", "..Screen 'A'..\n",
                                            "..Screen 'B'..\n"}),
                  expected);
    }
    EXPECT_EQ(expected, core.log->Texts(RecordingLog::PRINT));
    for (TestScreen *screen : screens)
        EXPECT_EQ(1, screen->unload_calls);
}

} // namespace
