// The game as baron runs it, on the headless core: the framework's program record, the game's
// hooks and screens and the resource tree the build assembles beside baron.
// From start-up it shows the loading screen with the head and the start prompt while its
// "Loader" thread preloads every screen; a click leads through the timeline to the main menu,
// where sparks fly and whose buttons open the wardrobe and the achievements; the run reads every
// file it asks for.
// test-labels: threads
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "baron-core.h"
#include "bitmap.h"
#include "components/ui-comp-textbox.h"
#include "game/wardrobe.h"
#include "input.h"
#include "kv-recorder.h"
#include "lua/lua-manager.h"
#include "managers/profile-manager.h"
#include "meta/screen-loading.h"
#include "screen-loading-test-access.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/ui-set.h"
#include "startup/game-startup.h"

namespace {

class BaronBootTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(BootBaron(core)); }

    // Runs frames until the condition holds. The screens load on threads of their own: the
    // frames wait on them (StepUntil), and count only in the program's own time.
    bool RunUntil(const std::function<bool()> &done, const char *file = __builtin_FILE(),
                  int line = __builtin_LINE()) {
        return StepUntil([this] { core.Frame(kStepMs); }, done, 3000, file, line);
    }

    // The named screen on top with nothing above it leaving or covering.
    bool RunUntilOnTop(const char *name, const char *file = __builtin_FILE(),
                       int line = __builtin_LINE()) {
        return RunUntil([name] { return OnTop(name); }, file, line);
    }

    std::vector<std::string> StackNames() {
        std::vector<std::string> names;
        for (int i = 0; i < g_ScreenManager.GetStack().Count(); i++)
            names.push_back(g_ScreenManager.GetStack()[i]->GetName());
        return names;
    }

    void ClickAt(Vector2 at) {
        PostClickAt(at, [this] { core.Frame(kStepMs); });
    }

    void Click(const char *comp_name) {
        ASSERT_TRUE(ClickShown(comp_name, [this] { core.Frame(kStepMs); }))
            << comp_name << " on " << TopName();
    }

    void TearDown() override { ShutdownBaron(core); }

    CoreBoot core;
};

// One run, as the framework's services and screens are the program's globals: the loading screen
// until its intro runs, a click to the main menu, the wardrobe and the achievements opened and
// closed from it; the log then names no missing file and no failure (every file the start-up and
// the screens ask for is in the tree, the scripts run).
TEST_F(BaronBootTest, StartsAtTheLoadingScreenAndAClickLeadsToTheMainMenuFindingEveryFile) {
    ASSERT_TRUE(RunUntil([] { return ScreenLoadingTestAccess(g_ScreenLoading).intro_time > 0.6f; }))
        << "on top: " << TopName();
    EXPECT_EQ((std::vector<std::string>{"MenuBackground", "Loading"}), StackNames());
    UICompTextbox *prompt = g_ScreenLoading.GetComp<UICompTextbox>("Subtitle");
    ASSERT_NE(nullptr, prompt);
    EXPECT_STREQ("Click to Start", prompt->GetText()) << "the mouse is the first control interface";
    EXPECT_GT(prompt->GetAlpha(), 0.0f);
    ASSERT_NE(nullptr, g_ScreenLoading.GetComp("TheHead"));
    for (int i = 0; i < kGameScreenCount; i++)
        EXPECT_TRUE(kGameScreens[i]->IsPreloaded()) << kGameScreens[i]->GetName();
    EXPECT_TRUE(g_LuaManager.IsLuaFunction(g_LuaManager.GetMainState(), "BT_DrawHeadMedium"));
    // The wardrobe screen's markers put every part where the head's art expects it, in medium
    // head pixels from its centre.
    struct Attach {
        const char *what;
        Vector2 measured, expected;
    } attach[] = {
        {"eyes", g_Wardrobe.GetEyesOffset(), Vector2(0.0f, -22.0f)},
        {"mouth", g_Wardrobe.GetMouthOffset(), Vector2(0.0f, 42.0f)},
        {"NONE", g_Wardrobe.GetItem("NONE")->attach_offset, Vector2(0.0f, 0.0f)},
        {"CROWN", g_Wardrobe.GetItem("CROWN")->attach_offset, Vector2(0.0f, -104.0f)},
        {"PUMPKIN_STEM", g_Wardrobe.GetItem("PUMPKIN_STEM")->attach_offset, Vector2(0.0f, -104.0f)},
        {"MUSTACHE", g_Wardrobe.GetItem("MUSTACHE")->attach_offset, Vector2(0.0f, 29.0f)},
        {"HALO", g_Wardrobe.GetItem("HALO")->attach_offset, Vector2(0.0f, -126.0f)},
    };
    for (const Attach &a : attach) {
        EXPECT_NEAR(a.expected.x, a.measured.x, 0.5f) << a.what;
        EXPECT_NEAR(a.expected.y, a.measured.y, 0.5f) << a.what;
    }

    ClickAt(Vector2(512.0f, 384.0f));
    EXPECT_TRUE(ScreenLoadingTestAccess(g_ScreenLoading).started);
    ASSERT_TRUE(RunUntilOnTop("MainMenu")) << "on top: " << TopName();
    EXPECT_EQ((std::vector<std::string>{"MenuBackground", "MainMenu"}), StackNames());
    {
        // Its sparks are in flight from the first frame on, drawn with their loaded bitmap. The
        // recorder swaps the interface's rows, so the profiles' saving thread is let finish first.
        g_ProfileManager.WaitForSaving();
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

    for (const char *screen : {"Wardrobe", "Achievements"}) {
        Click(screen);
        ASSERT_TRUE(RunUntilOnTop(screen)) << "on top: " << TopName();
        Click("Back");
        ASSERT_TRUE(RunUntilOnTop("MainMenu")) << "on top: " << TopName();
    }

    core.Shutdown();
    std::string log = core.LogFileText();
    ExpectNoFaultLogged(log);
    EXPECT_NE(std::string::npos, log.find("KORVA log: 0 errors,"));
    EXPECT_EQ(1, Count(log, "Spawned loading thread.")) << log;
    // The display sizes at the start, in order.
    size_t at = 0;
    for (const char *line :
         {"prog.parms.reference_height = 768", "prog.parms.reference_width = 1024",
          "prog.parms.height = 768", "prog.parms.width = 1024", "sman.reference_scale = 1.000000",
          "sman.reference_height = 768", "sman.reference_width = 1024", "sman.screen_height = 768",
          "sman.screen_width = 1024"}) {
        size_t found = log.find(line, at);
        EXPECT_NE(std::string::npos, found) << line;
        if (found != std::string::npos)
            at = found;
    }
    EXPECT_EQ(0, Count(log, "Loading: ")) << "the loading screen is the game's own";
    EXPECT_NE(std::string::npos, log.find("Manager::Shutdown."));
    EXPECT_NE(std::string::npos, log.find("LuaManager::Shutdown."));
}

} // namespace
