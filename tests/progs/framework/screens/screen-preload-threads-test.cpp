// test-labels: threads
// Preloading on a loader thread while the frame thread draws, looks screens up, registers a
// screen and preloads one the loader has not reached: every screen loads exactly once. Two
// threads preloading one screen load it once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "screen-test-access.h"
#include "screen-test-env.h"

namespace {

void WaitFor(const std::atomic<bool> &flag) {
    while (!flag)
        std::this_thread::yield();
}

// A screen whose Load says that it started and then waits until the gate opens.
class GatedScreen : public TestScreen {
  public:
    GatedScreen(const std::string &screen_name, const std::string &file)
        : TestScreen(screen_name, file) {}

    bool Load() override {
        started = true;
        WaitFor(gate);
        return TestScreen::Load();
    }

    std::atomic<bool> started{false};
    std::atomic<bool> gate{false};
};

class ScreenPreloadThreadsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        env.LoadTemplates("CreateComp (\"Button\", \"DefaultButton\");\n");
        for (int i = 0; i < 6; i++) {
            std::string base = "ui/s" + std::to_string(i);
            ASSERT_TRUE(env.Write(base + ".lua", "CreateComp (\"Button\", \"Play\");\n"
                                                 "CreateComp (\"Image\", \"Logo\");\n"
                                                 "SetProperty (\"parent\", \"Play\");\n"));
            ASSERT_TRUE(env.Write(base + "-events.lua", "function OnLoad () loaded = true end\n"));
        }
    }

    ScreenTestEnv env;
};

TEST_F(ScreenPreloadThreadsTest, TheLoaderPreloadsWhileTheFrameThreadDrawsAndLooksUp) {
    // The screen on show while loading.
    TestScreen *busy = env.MakeScreen("Busy");
    busy->AttachUISet(new UISet("ui/busy.lua"));
    std::vector<std::string> drawn;
    for (const char *name : {"Spinner", "Label"})
        busy->GetUISet()->AddComp(new RecordingComp(name, &drawn));
    ScreenTestAccess(busy).preloaded = true;

    // Walked from the head, then from the latest: S0 comes last, S3 halfway.
    std::vector<TestScreen *> screens;
    GatedScreen *halfway = nullptr;
    for (int i = 0; i < 6; i++) {
        std::string name = "S" + std::to_string(i);
        std::string file = "ui/s" + std::to_string(i) + ".lua";
        TestScreen *screen = i == 3 ? (halfway = new GatedScreen(name, file))
                                    : env.MakeScreen(name, file);
        if (screen == halfway)
            env.Adopt(halfway);
        screens.push_back(screen);
    }

    std::atomic<bool> done{false};
    std::thread loader([&] {
        while (!Screen::PreloadAllScreens(true)) {
        }
        done = true;
    });

    // While the loader waits inside S3: a new screen joins the ring and the frame thread needs
    // S0 at once, as a push of a screen not yet preloaded does.
    WaitFor(halfway->started);
    TestScreen *late = env.MakeScreen("Late", "ui/s5.lua");
    EXPECT_TRUE(screens[0]->Preload());
    halfway->gate = true;

    int frames = 0;
    while (!done || frames < 3) {
        busy->DrawComps();
        for (const char *name : {"S0", "S3", "Late", "Busy"}) {
            EXPECT_NE(nullptr, Screen::FindScreen(name));
            EXPECT_GE(Screen::GetScreenIndex(name), 0);
        }
        DynArray<Screen *> all;
        Screen::GetAllScreens(&all);
        EXPECT_GE(all.Count(), 8);
        frames++;
    }
    loader.join();
    // A screen registered after the loader's last walk is picked up by the next one.
    EXPECT_TRUE(Screen::PreloadAllScreens(false));

    screens.push_back(late);
    for (TestScreen *screen : screens) {
        SCOPED_TRACE(screen->GetName());
        EXPECT_TRUE(screen->IsPreloaded());
        EXPECT_EQ(1, screen->load_calls);
        ASSERT_NE(nullptr, screen->GetUISet());
        EXPECT_EQ(2, screen->GetUISet()->GetNumComps());
        lua_getglobal(screen->GetUISet()->GetLua(), "loaded");
        EXPECT_TRUE(lua_toboolean(screen->GetUISet()->GetLua(), -1));
        lua_pop(screen->GetUISet()->GetLua(), 1);
    }
    EXPECT_TRUE(g_ScreenManager.AreAllScreensPreloaded());
    EXPECT_EQ(2 * frames, (int)drawn.size());
}

TEST_F(ScreenPreloadThreadsTest, TwoThreadsPreloadingOneScreenLoadItOnce) {
    GatedScreen *screen = new GatedScreen("Shared", "ui/s1.lua");
    env.Adopt(screen);
    std::atomic<bool> second_started{false};
    bool first_result = false, second_result = false;
    std::thread first([&] { first_result = screen->Preload(); });
    WaitFor(screen->started);
    std::thread second([&] {
        second_started = true;
        second_result = screen->Preload();
    });
    WaitFor(second_started);
    screen->gate = true;
    first.join();
    second.join();
    EXPECT_TRUE(first_result);
    EXPECT_TRUE(second_result);
    EXPECT_EQ(1, screen->load_calls);
    EXPECT_EQ(1, screen->localizations);
}

} // namespace
