// The game as baron runs it, in its window on a real display (Xvfb with Mesa in the tests): the
// Linux layer with the OpenGL renderer, the framework's program record, the game's hooks and
// screens, the null services and the resource tree the build assembles beside baron. The loading
// screen is found drawn, its intro running, by reading the game's pixels back on the frame thread,
// right after the program has drawn its frame (a presented frame's buffer is not to be read); a
// click then leads to the main menu, whose Play leads to the map, and the run's log names no
// missing file. Skips when no display can be opened.
// test-labels: threads
#include <gtest/gtest.h>

#include <SDL_opengl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app-shell.h"
#include "baron-capture.h"
#include "baron-core.h"
#include "core-state.h"
#include "draw-batcher.h"
#include "engine-database.h"
#include "file-system.h"
#include "input.h"
#include "library-pin.h"
#include "linux-platform.h"
#include "managers/program-record.h"
#include "meta/screen-loading.h"
#include "platform-state.h"
#include "rend-imp-opengl.h"
#include "screen-loading-test-access.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "sound-imp.h"
#include "startup/game-startup.h"
#include "temp-tree.h"
#include "window-test.h"

namespace {

const int kWidth = kCaptureWidth, kHeight = kCaptureHeight;

class BaronWindowTest : public BaronWindowFixture {
  protected:
    // The loading screen on top of the backdrop, its intro running, for a few frames (so it has
    // been drawn since).
    bool IntroShown() {
        FrameGateLock gate;
        Screen *top = g_ScreenManager.PeekScreen(0);
        if (top != &g_ScreenLoading || !top->IsFullyEntered() ||
            g_ScreenManager.GetNumScreensInStack() != 2 ||
            ScreenLoadingTestAccess(g_ScreenLoading).intro_time < 0.5f) {
            intro_frames = 0;
            return false;
        }
        return ++intro_frames > 3;
    }

    // The named screen on top, come in, with no timeline transition over it.
    static bool OnTop(const char *name) {
        FrameGateLock gate;
        return ::OnTop(name);
    }

    // A left click at virtual-screen coordinates, as the window's input turns a mouse click into
    // the core's events, with a few rounds of the loop between its parts.
    void ClickAt(Vector2 at) {
        PostClickAt(at, [this] { shell->Pump(20); });
    }

    // A pixel of the captured picture at virtual-screen coordinates (y down).
    static Pixel At(int x, int y) { return PictureAt(picture, x, y); }

    int intro_frames = 0;
};

TEST_F(BaronWindowTest, TheLoadingScreenIsDrawnInTheWindowAndLeadsThroughTheMenuToTheMap) {
    shell.reset(new AppShell());
    ASSERT_TRUE(shell->Start());
    kvtest::KeepLoadedLibrariesMapped();
    ASSERT_TRUE(PumpUntil([this] { return IntroShown(); })) << "the intro did not come up";

    {
        FrameGateLock gate;
        ASSERT_EQ(kWidth, GetScreenSize().width);
        ASSERT_EQ(kHeight, GetScreenSize().height);
    }
    capture_wanted = true;
    ASSERT_TRUE(PumpUntil([] { return captured.load(); })) << "no frame was drawn";
    // Tolerances allow for the grain of the screen filter and its darkened edges.
    struct Case {
        const char *where;
        int x, y;
        std::function<bool(const Pixel &)> looks_right;
    } cases[] = {
        {"the sky of the backdrop is blue", 120, 80,
         [](const Pixel &p) { return p.b > p.r + 30 && p.b > 80; }},
        {"the hills are green", 150, 700,
         [](const Pixel &p) { return p.g > p.r && p.g > p.b && p.g > 20; }},
        // The head's box is 224 x 232 at 0.772, centred at (512, 491): the forehead is skin (or,
        // in the Halloween season, pumpkin), warm and light.
        {"the head's forehead is skin", 543, 429,
         [](const Pixel &p) { return p.r > 150 && p.r > p.g && p.g > p.b; }},
    };
    for (const Case &c : cases) {
        Pixel p = At(c.x, c.y);
        EXPECT_TRUE(c.looks_right(p)) << c.where << ": (" << p.r << ", " << p.g << ", " << p.b
                                      << ") at " << c.x << ", " << c.y;
    }
    // The title's gold letters somewhere along their line, above the head.
    bool gold = false;
    for (int x = 330; x < 700 && !gold; x++) {
        Pixel p = At(x, 176);
        gold = p.r > 180 && p.g > 120 && p.b < 110;
    }
    EXPECT_TRUE(gold) << "no gold letter pixel on the title's line";
    // The prompt: light letters over the dark hills along its line. It pulses down to about half
    // its strength, and the hills hold little blue.
    bool letters = false;
    for (int x = 380; x < 644 && !letters; x++) {
        Pixel p = At(x, 699);
        letters = p.r > 100 && p.g > 100 && p.b > 90;
    }
    EXPECT_TRUE(letters) << "no light letter pixel on the prompt's line";

    // A click starts the game: the main menu, whose Play leads to the map.
    ClickAt(Vector2(512.0f, 384.0f));
    ASSERT_TRUE(PumpUntil([] { return OnTop("MainMenu"); })) << "the menu did not come up";
    Vector2 play;
    {
        FrameGateLock gate;
        UIComp *button = g_ScreenManager.PeekScreen(0)->GetComp("Play");
        ASSERT_NE(nullptr, button);
        play = button->GetCenter();
    }
    ClickAt(play);
    ASSERT_TRUE(PumpUntil([] { return OnTop("WorldMap"); })) << "the map did not come up";

    // Every file the run asked for was there.
    EndShell(shell);
    ExpectNoFaultLogged(tree.LogFileText());
}

} // namespace
