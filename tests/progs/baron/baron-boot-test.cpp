// The game as baron runs it, on the headless core: the framework's program record, the game's
// hooks and screens, the null services and the resource tree the build assembles beside baron.
// From start-up it reaches the title screen (the transition loads it on its "TimelineLoader"
// thread) with its sparks flying, a click on Play brings the menu, and the run reads every file it
// asks for.
// test-labels: threads
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "baron-core.h"
#include "bitmap.h"
#include "input.h"
#include "kv-recorder.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/ui-set.h"

namespace {

int Count(const std::string &text, const std::string &piece) {
    int count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

class BaronBootTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(BootBaron(core)); }

    // Runs frames until the named screen is on top with nothing above it leaving or covering.
    // The transition loads the screens on its own thread: the wait is bounded in real time.
    bool RunUntilOnTop(const char *name, int seconds = 30) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            core.Frame(16.0);
            Screen *top = g_ScreenManager.PeekScreen(0);
            if (top && KV_StrEqual(top->GetName(), name) && top->fully_entered &&
                !g_ScreenManager.IsScreenInStack("TimelineTransition"))
                return true;
        }
        return false;
    }

    std::string TopName() {
        Screen *top = g_ScreenManager.PeekScreen(0);
        return top ? top->GetName() : "(empty stack)";
    }

    void Click(const char *comp_name) {
        Screen *top = g_ScreenManager.PeekScreen(0);
        ASSERT_NE(nullptr, top);
        UIComp *comp = top->GetComp(comp_name);
        ASSERT_NE(nullptr, comp) << comp_name;
        Vector2 at = comp->GetStaticPosition();
        KVI_PostMoveEvent(0, at.x, at.y, 0);
        core.Frame(16.0);
        KVI_PostButtonEvent(KV_EVENT_BUTTON_DOWN, 0, 510, at.x, at.y, 0);
        core.Frame(16.0);
        KVI_PostButtonEvent(KV_EVENT_BUTTON_UP, 0, 510, at.x, at.y, 0);
        core.Frame(16.0);
    }

    void TearDown() override { ShutdownBaron(core); }

    CoreBoot core;
};

// One run, as the framework's services and screens are the program's globals: from start-up to
// the title, Play brings the menu, Back the title again; the log then names no missing file and
// no failure (every file the start-up and the screens ask for is in the tree, the scripts run).
TEST_F(BaronBootTest, GoesFromTheTitleToTheMenuAndBackFindingEveryFileItAsksFor) {
    ASSERT_TRUE(RunUntilOnTop("Title")) << "on top: " << TopName();
    // The loading screen and the transition have left: the title is the only screen.
    EXPECT_EQ(1, g_ScreenManager.GetNumScreensInStack());
    {
        // Its sparks are in flight from the first frame on, drawn with their loaded bitmap.
        KvRecorder recorder;
        core.Frame(16.0);
        int sparks = 0;
        for (const KvRecorder::Call &call : recorder.Calls("DrawBitmapRS")) {
            if (call.text != "fxs/gfx/spark.png")
                continue;
            sparks++;
            EXPECT_EQ(32, static_cast<const KvBitmap *>(call.pointer)->width);
        }
        EXPECT_LT(10, sparks);
    }

    Click("Play");
    ASSERT_TRUE(RunUntilOnTop("Menu")) << "on top: " << TopName();
    EXPECT_EQ(1, g_ScreenManager.GetNumScreensInStack());

    // Back ends the menu's event; the timeline wraps round to the title.
    Click("Back");
    ASSERT_TRUE(RunUntilOnTop("Title")) << "on top: " << TopName();

    core.Shutdown();
    std::string log = core.LogFileText();
    ExpectNoFaultLogged(log);
    EXPECT_NE(std::string::npos, log.find("KORVA log: 0 errors,"));
    // Each null service says once that it does nothing, however often it is used.
    EXPECT_EQ(1, Count(log, "Loading: "));
    EXPECT_NE(std::string::npos, log.find("Manager::Shutdown."));
    EXPECT_NE(std::string::npos, log.find("LuaManager::Shutdown."));
}

} // namespace
