// test-labels: threads
// The framework booted whole from the core's start-up to a first screen, over a resource tree of
// its own: the loading screen starts the timeline's first event, the title comes up through the
// transition, a click on Play ends the event and the menu follows; the shutdown stops the
// services and leaves the player's profile saved.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "boot-tree.h"
#include "framework-boot.h"
#include "framework-stubs.h"
#include "kv-recorder.h"
#include "lua/lua-manager.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "screens/screen-manager.h"
#include "screens/timeline-transition.h"
#include "screens/timeline.h"
#include "screens/ui-set.h"

namespace {

using boottree::UIFileScreen;

// The game's two screens, global as the program's own are.
UIFileScreen title{"Title", "ui/title.lua"};
UIFileScreen menu{"Menu", "ui/menu.lua"};

class FrameworkBootTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // The next boot rewrites the interface table: no thread of this one may still use it.
        boottree::WaitForTimelineLoader();
        g_ProfileManager.WaitForSaving();
        recorder.reset();
        for (Screen *screen : {(Screen *)&title, (Screen *)&menu, (Screen *)&g_TimelineTransition})
            boottree::ForgetScreen(screen);
    }

    bool RunUntilOnTop(Screen *screen) { return boot.RunUntilOnTop(screen); }

    void Click(UIComp *comp) {
        Vector2 at = comp->GetCenter();
        for (KvEventType type : {KV_EVENT_BUTTON_DOWN, KV_EVENT_BUTTON_UP}) {
            KvEvent event = {};
            event.type = type;
            event.pointer.index = 0;
            event.pointer.x = (int32_t)at.x;
            event.pointer.y = (int32_t)at.y;
            event.pointer.button = 510;
            g_ScreenManager.OnPointerEvent(&event);
        }
    }

    FrameworkBoot boot;
    std::unique_ptr<KvRecorder> recorder;
};

TEST_F(FrameworkBootTest, FromStartUpToTheTitleThenTheMenuAndAProfileSavedAtShutdown) {
    TempTree &tree = boot.core.tree;
    ASSERT_TRUE(boottree::WriteTemplates(tree));
    ASSERT_TRUE(boottree::WriteTransitionUI(tree));
    ASSERT_TRUE(boottree::WriteTimeline(tree, {"id=\"title\" screens=\"Title\"",
                                               "id=\"menu\" screens=\"Menu\""}));
    ASSERT_TRUE(boottree::WriteScreenUI(
        tree, "title", {"Play"},
        "function OnClick (name) if name == 'Play' then EndTimelineEvent () end end\n"));
    ASSERT_TRUE(boottree::WriteScreenUI(tree, "menu", {"Options", "Quit"},
                                        "function OnEnter () entered = 1 end\n"));
    FrameworkStubs::loading_starts_timeline = true;
    ASSERT_TRUE(boot.BootAndStart());
    ASSERT_STREQ("timeline.xml", g_Timeline.GetActiveTimeline());

    // Start-up: the loading screen preloads everything and hands over to the first event.
    ASSERT_TRUE(RunUntilOnTop(&title));
    EXPECT_EQ(1, g_ScreenManager.GetNumScreensInStack()); // the loading screen has gone
    EXPECT_STREQ("title", g_Timeline.GetCurrentEvent());
    EXPECT_TRUE(menu.IsPreloaded());
    ASSERT_NE(nullptr, title.GetUISet());
    UIComp *play = title.GetUISet()->GetComp("Play");
    ASSERT_NE(nullptr, play);

    // Play ends the event: the menu comes up through the transition.
    Click(play);
    EXPECT_TRUE(g_ScreenManager.IsInStack(&g_TimelineTransition));
    ASSERT_TRUE(RunUntilOnTop(&menu));
    EXPECT_EQ(1, g_ScreenManager.GetNumScreensInStack());
    EXPECT_FALSE(title.IsInStack());
    EXPECT_STREQ("menu", g_Timeline.GetCurrentEvent());
    EXPECT_EQ(1.0, g_LuaManager.GetLuaGlobalNumber(menu.GetUISet()->GetLua(), "entered"));

    // The shutdown stops the services in order and the profile is on disk.
    ASSERT_NE(nullptr, g_ActiveProfile);
    std::string profile_file = tree.UserPath(std::string("profiles/") +
                                             g_ActiveProfile->GetFileName());
    // The recorder rewrites the interface table: no save thread may be reading it meanwhile.
    g_ProfileManager.WaitForSaving();
    recorder.reset(new KvRecorder());
    boot.core.Shutdown();
    int manager = -1, lua = -1;
    std::vector<KvRecorder::Call> logs = recorder->Calls("Log");
    for (size_t i = 0; i < logs.size(); i++) {
        if (logs[i].text == "Manager::Shutdown.\n")
            manager = (int)i;
        if (logs[i].text == "LuaManager::Shutdown.\n")
            lua = (int)i;
    }
    ASSERT_GE(manager, 0);
    EXPECT_GT(lua, manager);
    std::string saved = TempTree::Read(profile_file);
    EXPECT_NE(std::string::npos, saved.find("<node id=\"name\" value=\"Player\" />")) << saved;
}

} // namespace
