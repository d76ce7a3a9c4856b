// The screen registry and the preloading walk over it. Each test starts from an empty registry.
#include "screens/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap-test-env.h"
#include "screen-test-env.h"
#include "screens/screen-manager.h"

namespace {

class ScreenRegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The framework's own screens (the transition screen) registered before the test.
        Screen::ForgetAllScreens();
        g_ScreenManager.all_screens_preloaded = false;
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

    BitmapTestEnv core;
};

TEST_F(ScreenRegistryTest, TheWalkVisitsTheFirstScreenThenTheLatestToTheEarliest) {
    TestScreen *a = new TestScreen("A");
    TestScreen *b = new TestScreen("B");
    TestScreen *c = new TestScreen("C");
    EXPECT_EQ((std::vector<std::string>{"A", "C", "B"}), Walk());
    struct Case {
        const char *name;
        int index;
    } cases[] = {{"A", 0}, {"C", 1}, {"B", 2}, {"D", -1}, {nullptr, -1}};
    for (const Case &k : cases)
        EXPECT_EQ(k.index, Screen::GetScreenIndex(k.name)) << (k.name ? k.name : "(null)");
    EXPECT_EQ(a, Screen::GetScreenByIndex(0));
    EXPECT_EQ(c, Screen::GetScreenByIndex(1));
    EXPECT_EQ(b, Screen::GetScreenByIndex(2));
    EXPECT_EQ(nullptr, Screen::GetScreenByIndex(3));
    EXPECT_EQ(nullptr, Screen::GetScreenByIndex(-1));
}

TEST_F(ScreenRegistryTest, OnlyAMissingNameInAFilledRegistryIsReported) {
    // An empty registry answers every lookup silently.
    EXPECT_EQ(nullptr, Screen::GetScreen("Menu"));
    EXPECT_EQ(-1, Screen::GetScreenIndex("Menu"));
    EXPECT_TRUE(core.log->Texts(RecordingLog::POPUP).empty());

    TestScreen *head = new TestScreen("Head");
    TestScreen *older = new TestScreen("Twin");
    TestScreen *newer = new TestScreen("Twin");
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
    Screen *screen = new Screen();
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
    std::vector<TestScreen *> screens = {new TestScreen("A"), new TestScreen("B"),
                                         new TestScreen("C")};
    struct Step {
        bool result;
        std::vector<int> loads; // of A, B, C
    } steps[] = {
        {false, {1, 0, 0}}, // the head first
        {false, {1, 0, 1}}, // then the latest
        {true, {1, 1, 1}},  // the last of the walk
        {true, {1, 1, 1}},  // nothing left
    };
    for (const Step &step : steps) {
        EXPECT_EQ(step.result, Screen::PreloadAllScreens(true));
        EXPECT_EQ(step.result, (bool)g_ScreenManager.all_screens_preloaded);
        std::vector<int> loads;
        for (TestScreen *screen : screens)
            loads.push_back(screen->load_calls);
        EXPECT_EQ(step.loads, loads);
    }
    for (TestScreen *screen : screens) {
        EXPECT_TRUE(screen->preloaded);
        EXPECT_EQ(1, screen->localizations);
        EXPECT_EQ(1, core.log->Count(RecordingLog::PRINT,
                                     "..Preloading Screen '" + std::string(screen->GetName()) +
                                         "'..\n"));
    }
}

TEST_F(ScreenRegistryTest, AFailedLoadIsReportedAndTriedAgainByTheNextWalk) {
    TestScreen *broken = new TestScreen("Broken");
    TestScreen *good = new TestScreen("Good");
    broken->load_result = false;
    // The failure neither stops the walk nor counts as the screen preloaded in this call.
    EXPECT_TRUE(Screen::PreloadAllScreens(true));
    EXPECT_TRUE(good->preloaded);
    EXPECT_FALSE(broken->preloaded);
    EXPECT_EQ(0, broken->localizations);
    EXPECT_EQ(1, Popups("Preloading screen 'Broken' failed."));

    broken->load_result = true;
    EXPECT_TRUE(Screen::PreloadAllScreens(false));
    EXPECT_TRUE(broken->preloaded);
    EXPECT_EQ(2, broken->load_calls);
    EXPECT_EQ(1, good->load_calls);
    // A preloaded screen is not loaded again when asked directly.
    EXPECT_TRUE(broken->Preload());
    EXPECT_EQ(2, broken->load_calls);
}

TEST_F(ScreenRegistryTest, UnloadingWalksEveryScreenInOrder) {
    std::vector<TestScreen *> screens = {new TestScreen("A"), new TestScreen("B")};
    Screen::UnloadAllScreens();
    EXPECT_EQ((std::vector<std::string>{"Unloading all screens..\n", "..Screen 'A'..\n",
                                        "..Screen 'B'..\n"}),
              core.log->Texts(RecordingLog::PRINT));
    for (TestScreen *screen : screens)
        EXPECT_EQ(1, screen->unload_calls);
}

} // namespace
