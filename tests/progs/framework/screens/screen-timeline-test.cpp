// The timeline browser with the program's own UI file over a booted framework: the events listed
// with their types, the selected event's game and screens, and Play jumping the flow there.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "boot-tree.h"
#include "components/ui-comp-button.h"
#include "components/ui-comp-listbox.h"
#include "components/ui-comp-textbox.h"
#include "data-man.h"
#include "framework-boot.h"
#include "framework-stubs.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "screen-test-access.h"
#include "screens/screen-manager.h"
#include "screens/screen-timeline.h"
#include "screens/timeline-transition.h"
#include "screens/timeline.h"
#include "temp-tree.h"

namespace {

// Game and screens of each event: "n/a" where the event has none.
const std::vector<std::string> kEvents = {
    R"(id="title" screens="Title")",
    R"(id="level" type="GAME" game="map" screens="Title,Menu")",
    R"(id="50%s" type="JUMP" event="title")",
    R"(id="%n%n" type="GAME" game="%s%n" screens="%n")",
};

// The screens that the events name. They are globals and outlive each test's boot, so SetUp marks
// them preloaded every time.
boottree::UIFileScreen title{"Title", "ui/title.lua"}, menu{"Menu", "ui/menu.lua"};

// SetUp writes the files, boots the framework, clears the timeline the start left, and preloads
// the transition and the browser. Each test then makes browse.xml active before it calls Enter,
// because the browser fills its list on entering. Lines and TextOf read back what the screen
// shows.
class ScreenTimelineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const TempTree &tree = boot.core.tree;
        std::string ui = TempTree::Read(KV_TEST_DATA_DIR "/../../res/ui/fw/timeline.lua");
        // Stops here when the program's file could not be read, before the lookups fail for a less
        // obvious reason.
        ASSERT_FALSE(ui.empty());
        ASSERT_TRUE(tree.WriteRes("ui/fw/timeline.lua", ui));
        // An empty event script stands beside the real UI file, so what the tests see comes from
        // the C++ screen and that file.
        ASSERT_TRUE(tree.WriteRes("ui/fw/timeline-events.lua", ""));
        ASSERT_TRUE(boottree::WriteTemplates(tree));
        ASSERT_TRUE(boottree::WriteTransitionUI(tree));
        ASSERT_TRUE(boottree::WriteTimeline(tree, kEvents, "browse.xml"));
        ASSERT_TRUE(boot.BootAndStart());
        g_Timeline.Reset();
        FrameworkStubs::Reset();
        // Their UI files are not written in this tree, so the flag keeps a push from trying to
        // load them.
        for (Screen *screen : {(Screen *)&title, (Screen *)&menu})
            ScreenTestAccess(screen).preloaded = true;
        ASSERT_TRUE(g_ScreenManager.PreloadScreen(&g_TimelineTransition));
        ASSERT_TRUE(g_ScreenManager.PreloadScreen(&g_ScreenTimeline));
        // Looked up only after the preload, which makes the UI set the list belongs to.
        list = g_ScreenTimeline.GetComp<UICompListbox>("Events");
        ASSERT_NE(nullptr, list);
    }
    void TearDown() override {
        FrameworkStubs::Reset();
        // Both screens are globals of the program. They are let go here while the boot is still
        // alive, since the fixture's members are destroyed only after TearDown.
        boottree::ForgetScreen(&g_TimelineTransition);
        boottree::ForgetScreen(&g_ScreenTimeline);
    }

    void Enter() {
        g_ScreenManager.PushScreen(&g_ScreenTimeline, 0);
        // Puts the fade at its end, so the screen counts as fully entered without any frames being
        // run.
        g_ScreenTimeline.SetTrans(1.0f);
    }
    // Gives each line as "id|text|right text". A null right text shows as "(none)", so a line
    // ending in "|" has a right text that is present but empty.
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (int i = 0; i < list->GetNumLines(); i++) {
            ListboxLine *line = list->GetLine(i);
            lines.push_back(std::string(line->id) + "|" + line->text + "|" +
                            (line->text_right ? line->text_right : "(none)"));
        }
        return lines;
    }
    // "(none)" stands for a missing component or a null text, which keeps both apart from a box
    // that was set to an empty string.
    std::string TextOf(const char *name) {
        UICompTextbox *box = g_ScreenTimeline.GetComp<UICompTextbox>(name);
        return box && box->GetText() ? box->GetText() : "(none)";
    }

    FrameworkBoot boot;
    UICompListbox *list = nullptr;
};

TEST_F(ScreenTimelineTest, TheUIFileGivesTheListTheTextsUnlocalisedAndPlay) {
    EXPECT_STREQ("Timeline", g_ScreenTimeline.GetName());
    EXPECT_EQ(&g_ScreenTimeline, Screen::FindScreen("Timeline"));
    for (const char *name : {"QuestName", "QuestDesc"}) {
        UICompTextbox *box = g_ScreenTimeline.GetComp<UICompTextbox>(name);
        ASSERT_NE(nullptr, box) << name;
        // These boxes show values from the timeline file, which are data and not strings to
        // translate.
        EXPECT_FALSE(box->IsLocalized()) << name;
    }
    EXPECT_NE(nullptr, g_ScreenTimeline.GetComp<UICompButton>("Play"));
    EXPECT_EQ(nullptr, g_ScreenTimeline.GetEvents());
}

// Ids, types and games are shown as written, whatever "%" they hold.
TEST_F(ScreenTimelineTest, EnteringListsTheEventsInFileOrderWithTheirTypes) {
    ASSERT_TRUE(g_Timeline.SetActiveTimeline("browse.xml"));
    Enter();
    // The right column holds the type, followed by "=" and the game for a GAME event. The first
    // event has no type, so its column is empty.
    EXPECT_EQ((std::vector<std::string>{"title|title|", "level|level|GAME=map",
                                        "50%s|50%s|JUMP", "%n%n|%n%n|GAME=%s%n"}),
              Lines());
    ASSERT_NE(nullptr, g_ScreenTimeline.GetEvents());
    EXPECT_EQ(4, g_ScreenTimeline.GetEvents()->GetNodeCount());

    // Without an active timeline the next enter leaves the list as it was.
    g_ScreenManager.PopScreen(&g_ScreenTimeline, false);
    g_ScreenManager.Update(0.0f);
    g_Timeline.Reset();
    Enter();
    EXPECT_EQ(4u, Lines().size());
}

TEST_F(ScreenTimelineTest, TheSelectedEventsGameAndScreensShowOnTheNextFrame) {
    ASSERT_TRUE(g_Timeline.SetActiveTimeline("browse.xml"));
    Enter();
    struct Case {
        int line;
        std::string game, screens;
    } cases[] = {
        {1, "map", "Title,Menu"},
        {0, "n/a", "Title"},
        {2, "n/a", "n/a"},
        {3, "%s%n", "%n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        list->Select(c.line);
        // The texts follow the selection during the update, so a frame has to run before they are
        // read.
        g_ScreenManager.Update(0.016f);
        EXPECT_EQ(c.game, TextOf("QuestName"));
        EXPECT_EQ(c.screens, TextOf("QuestDesc"));
    }
    // A line whose id names no event empties both.
    list->SetLineId(0, "gone");
    list->Select(0);
    g_ScreenManager.Update(0.016f);
    EXPECT_EQ("", TextOf("QuestName"));
    EXPECT_EQ("", TextOf("QuestDesc"));
}

TEST_F(ScreenTimelineTest, PlayWithASelectionDeletesTheSavedGameAndJumpsThere) {
    ASSERT_TRUE(g_Timeline.SetActiveTimeline("browse.xml"));
    const char *saved = "profiles/saves/save-game-001.dat";
    ASSERT_TRUE(boot.core.tree.WriteUser(saved, "saved"));
    ASSERT_NE(nullptr, g_ActiveProfile);
    // The profile keeps the path of the saved game under the timeline's file name; this is how
    // Play finds the file to delete.
    g_ActiveProfile->SetValue("!TIMELINES", "browse.xml", "savefile", saved);
    Enter();
    UIComp *play = g_ScreenTimeline.GetComp("Play");
    UIComp *other = g_ScreenTimeline.GetComp("QuestName");

    // Another component, or Play without a selection: nothing.
    EXPECT_TRUE(g_ScreenTimeline.OnCompClicked(other, 0));
    list->Select(-1);
    EXPECT_TRUE(g_ScreenTimeline.OnCompClicked(play, 0));
    // Each of these clicks returns true whether or not it did anything, so the file and the stack
    // are what tell them apart.
    EXPECT_TRUE(TempTree::Exists(boot.core.tree.UserPath(saved)));
    EXPECT_FALSE(g_ScreenManager.IsInStack(&g_TimelineTransition));

    list->Select(1);
    EXPECT_TRUE(g_ScreenTimeline.OnCompClicked(play, 0));
    EXPECT_FALSE(TempTree::Exists(boot.core.tree.UserPath(saved)));
    EXPECT_TRUE(g_ScreenManager.IsInStack(&g_TimelineTransition));
    EXPECT_STREQ("level", g_TimelineTransition.GetEventId());
}

} // namespace
