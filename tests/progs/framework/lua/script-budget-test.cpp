// test-labels: threads
// The scripts' time limit in the framework booted whole: endless scripts where the framework runs
// them (ui/autoexec.lua at the late start-up, a screen's UI file when screens are preloaded, a
// screen's event function when it enters) each end with the error that names them, and the game
// goes on to its first screen. The limit is the one prog.xml sets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "boot-tree.h"
#include "framework-boot.h"
#include "framework-stubs.h"
#include "kv-recorder.h"
#include "managers/profile-manager.h"
#include "screens/screen-manager.h"
#include "screens/timeline-transition.h"
#include "script-clock.h"

namespace {

using boottree::UIFileScreen;

UIFileScreen title{"Title", "ui/title.lua"};
UIFileScreen looping{"Looping", "ui/looping.lua"};

const char kEndless[] = "MoveClock(3001)\nwhile true do end\n";

class ScriptBudgetBootTest : public ::testing::Test {
  protected:
    void TearDown() override {
        boottree::WaitForTimelineLoader();
        g_ProfileManager.WaitForSaving();
        recorder.reset();
        for (Screen *screen :
             {(Screen *)&title, (Screen *)&looping, (Screen *)&g_TimelineTransition})
            boottree::ForgetScreen(screen);
        scriptclock::Uninstall();
    }

    // The popups whose text holds the piece.
    std::vector<std::string> PopupsWith(const std::string &piece) {
        std::vector<std::string> found;
        for (const KvRecorder::Call &call : recorder->Calls("Popup")) {
            if (call.text.find(piece) != std::string::npos)
                found.push_back(call.text);
        }
        return found;
    }

    FrameworkBoot boot;
    std::unique_ptr<KvRecorder> recorder;
};

TEST_F(ScriptBudgetBootTest, EndlessScriptsEndWithAnErrorNamingThemAndTheGameGoesOn) {
    TempTree &tree = boot.core.tree;
    ASSERT_TRUE(boottree::WriteTemplates(tree));
    ASSERT_TRUE(boottree::WriteTransitionUI(tree));
    ASSERT_TRUE(boottree::WriteTimeline(tree, {"id=\"title\" screens=\"Title\""}));
    ASSERT_TRUE(boottree::WriteScreenUI(tree, "title", {"Play"},
                                        "function OnEnter ()\n  MoveClock(3001) while true do "
                                        "end\nend\n"));
    ASSERT_TRUE(tree.WriteRes("ui/looping.lua", kEndless));
    ASSERT_TRUE(tree.WriteRes("ui/autoexec.lua", kEndless));
    boot.Configure("");
    boot.config.application += " script_time_limit_ms=\"3000\"";
    FrameworkStubs::loading_starts_timeline = true;
    ASSERT_TRUE(boot.Boot());
    scriptclock::Install();
    recorder.reset(new KvRecorder());

    boot.Frame(); // the late start-up: ui/autoexec.lua
    ASSERT_TRUE(boot.RunUntilOnTop(&title));

    const std::string ended = "script ran longer than 3000 ms and was ended\n";
    struct Case {
        const char *script;
        std::string popup;
    } cases[] = {
        {"ui/autoexec.lua", "WARNING: ExecLuaFile: error running 'ui/autoexec.lua':\n\n[string "
                            "\"ui/autoexec.lua\"]:2: " +
                                ended},
        {"ui/looping.lua", "WARNING: ExecLuaFile: error running 'ui/looping.lua':\n\n[string "
                           "\"ui/looping.lua\"]:2: " +
                               ended},
        {"ui/title-events.lua",
         "Unable to call 'OnEnter'\n\n[string \"ui/title-events.lua\"]:2: " + ended},
    };
    for (const Case &c : cases) {
        std::vector<std::string> popups = PopupsWith(c.script);
        ASSERT_EQ(1u, popups.size()) << c.script;
        EXPECT_EQ(c.popup, popups[0]);
    }
    EXPECT_EQ(1, g_ScreenManager.GetNumScreensInStack());
}

} // namespace
