// The loading screen's "Loader" thread: it starts a second after the screen passed half its
// fade-in, preloads every registered screen one per call while the frames go on, and counts
// itself out of the loading count; the intro follows. On quit it stops after the screen it is
// loading. Screens whose load waits at a gate show what the thread does in between.
// test-labels: threads
#include "meta/screen-loading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework-stubs.h"
#include "front-end-env.h"
#include "screen-loading-test-access.h"
#include "wait-for.h"

namespace {

// The loading screen's clocks and steps.
ScreenLoadingTestAccess loading(g_ScreenLoading);

// A screen whose load says that it started and then waits until its gate opens.
class GatedScreen : public Screen {
  public:
    explicit GatedScreen(const char *screen_name) { SetName(screen_name); }
    bool Load() override {
        started = true;
        // Read on the loader's own thread, which is the one that sets the flag.
        saw_all_preloaded = g_ScreenManager.AreAllScreensPreloaded();
        while (!gate)
            std::this_thread::yield();
        return true;
    }
    std::atomic<bool> started{false};
    std::atomic<bool> saw_all_preloaded{false};
    std::atomic<bool> gate{true};
};

GatedScreen gated_a("GatedA");
GatedScreen gated_b("GatedB");

class LoaderTest : public FrontEndTest {
  protected:
    LoaderTest() {
        FrameworkStubs::LoadingScreen().SetName("StubLoading");
        boot.core.clock.SetLocalDate(2015, 6, 1, 12, 0, 0);
        for (Screen *screen : {(Screen *)&g_ScreenLoading, (Screen *)&gated_a, (Screen *)&gated_b})
            Use(screen);
    }

    void TearDown() override {
        for (GatedScreen *screen : {&gated_a, &gated_b}) {
            screen->gate = true;
            screen->started = false;
            screen->saw_all_preloaded = false;
        }
        // The thread reads the interface table, which the next boot rewrites.
        EXPECT_TRUE(CoreBoot::WaitForEngineThreads());
        __atomic_store_n(&ProgramRecord()->parms.quit_requested, false, __ATOMIC_RELEASE);
        FrontEndTest::TearDown();
    }

    void StartLoading() {
        ASSERT_TRUE(Write("ui/fw/loading.lua", "CreateComp (\"Textbox\", \"Subtitle\");\n"));
        Start("NO_MULTITHREADED_SAVING");
        ASSERT_TRUE(g_ScreenManager.IsInStack(&g_ScreenLoading));
    }

    // Frames of 16 ms until the loader has been started; the time from the entry to the start
    // of that frame (the thread's own sleeps move the test clock as soon as it runs).
    int RunUntilLoaderStarts() {
        int entered = kv->GetTime(), before = entered;
        for (int i = 0; i < 1000 && !loading.loader_started; i++) {
            before = kv->GetTime();
            boot.Frame(16.0);
        }
        return before - entered;
    }
};

TEST_F(LoaderTest, StartsASecondAfterHalfTheFadeInPreloadsEveryScreenAndCountsItselfOut) {
    StartLoading();
    EXPECT_EQ(1, g_ScreenManager.GetLoadingCount());
    // Half in after a sixth of a second (3 per second), then a second.
    int waited = RunUntilLoaderStarts();
    ASSERT_TRUE(loading.loader_started);
    EXPECT_GE(waited, 1130);
    EXPECT_LE(waited, 1200);
    EXPECT_GE(loading.screen_time, 1.0f);

    // The frames go on while it works.
    for (int i = 0; i < 5; i++)
        boot.Frame(16.0);
    ASSERT_TRUE(
        WaitFor("the loader to finish", [] { return g_ScreenManager.GetLoadingCount() == 0; }));
    EXPECT_TRUE(g_ScreenManager.AreAllScreensPreloaded());
    EXPECT_TRUE(gated_a.IsPreloaded() && gated_b.IsPreloaded());
    // Not before the last screen: while these loaded, the flag was still down. (Read after the
    // frame that started the thread, it could already be up: the thread's sleeps take no time on
    // the test clock.)
    EXPECT_FALSE(gated_a.saw_all_preloaded);
    EXPECT_FALSE(gated_b.saw_all_preloaded);
    EXPECT_EQ((std::vector<std::string>{"Spawned loading thread.\n"}), [this] {
        std::vector<std::string> spawned;
        for (const std::string &line : Texts("Print"))
            if (line.find("loading thread") != std::string::npos)
                spawned.push_back(line);
        return spawned;
    }());
    // A quarter of a second first, then a millisecond between screens.
    std::vector<int64_t> sleeps = boot.core.clock.Sleeps();
    EXPECT_EQ(1, std::count(sleeps.begin(), sleeps.end(), 250000));
    EXPECT_GE(std::count(sleeps.begin(), sleeps.end(), 1000), 1);

    // The intro starts once two seconds have passed.
    EXPECT_EQ(0.0f, loading.intro_time);
    for (int i = 0; i < 100 && loading.intro_time == 0.0f; i++)
        boot.Frame(16.0);
    EXPECT_GT(loading.intro_time, 0.0f);
    EXPECT_GT(loading.screen_time, 2.0f);
    EXPECT_LT(loading.screen_time, 2.1f);
}

// Quit while a screen loads: that screen ends, the next is never started, and the thread counts
// itself out.
TEST_F(LoaderTest, StopsAfterTheScreenItIsLoadingWhenTheProgramQuits) {
    gated_a.gate = false;
    gated_b.gate = false;
    StartLoading();
    // The quit and the open gates come from a thread of their own: the loader holds the main
    // loop while a screen loads, and the frame that starts it takes the main loop once more
    // before it ends, so that frame may wait for the gate itself.
    std::atomic<bool> loading_seen{false};
    std::thread quitter([&loading_seen] {
        loading_seen = WaitFor("a gated screen to start loading",
                               [] { return gated_a.started || gated_b.started; });
        __atomic_store_n(&ProgramRecord()->parms.quit_requested, true, __ATOMIC_RELEASE);
        gated_a.gate = true;
        gated_b.gate = true;
    });
    RunUntilLoaderStarts();
    quitter.join();
    ASSERT_TRUE(loading_seen);
    ASSERT_TRUE(
        WaitFor("the loader to finish", [] { return g_ScreenManager.GetLoadingCount() == 0; }));
    EXPECT_NE(gated_a.IsPreloaded(), gated_b.IsPreloaded()) << "one screen per call";
    EXPECT_FALSE(gated_a.started && gated_b.started);
    EXPECT_FALSE(g_ScreenManager.AreAllScreensPreloaded());
}

} // namespace
