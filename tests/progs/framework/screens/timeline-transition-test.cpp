// test-labels: threads
// The transition screen over the whole framework, frame by frame: what it takes off the stack and
// how, what it delivers, when it pushes the new screens (after the loader thread, the delay and
// the news), in which order, and how it draws its cover.
#include <gtest/gtest.h>
#include <lua.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "boot-tree.h"
#include "framework-boot.h"
#include "framework-stubs.h"
#include "kv-recorder.h"
#include "lua/lua-manager.h"
#include "managers/profile-manager.h"
#include "news-service.h"
#include "screens/news-fetcher.h"
#include "screens/screen-manager.h"
#include "screens/screen-pravel-news.h"
#include "screens/timeline-transition.h"
#include "screens/timeline.h"
#include "screens/ui-set.h"

namespace {

using boottree::UIFileScreen;

UIFileScreen screen_a{"ScreenA", "ui/screena.lua"}, screen_b{"ScreenB", "ui/screenb.lua"};
UIFileScreen old_screen{"OldScreen", "ui/oldscreen.lua"};

const char *const kNoteMessages =
    "function OnScreenMessage (name, value) got = (got or '') .. name .. '=' .. value .. ';' end\n";

class TimelineTransitionTest : public ::testing::Test {
  protected:
    // With news, the fetcher's first fetch has brought the service's item (news.SetBody).
    void Start(const std::string &features = "", bool with_news = false) {
        boot.Configure(features);
        if (with_news) {
            ASSERT_TRUE(news.Prepare(boot));
        }
        TempTree &tree = boot.core.tree;
        ASSERT_TRUE(boottree::WriteTemplates(tree));
        ASSERT_TRUE(boottree::WriteTransitionUI(tree));
        ASSERT_TRUE(boottree::WriteScreenUI(tree, "screena", {"Go"}));
        ASSERT_TRUE(boottree::WriteScreenUI(tree, "screenb", {"Back"}, kNoteMessages));
        ASSERT_TRUE(boottree::WriteScreenUI(tree, "oldscreen", {"Old"}));
        ASSERT_TRUE(boottree::WriteTimeline(
            tree, {"id=\"first\" screens=\"OldScreen\"",
                   "id=\"play\" screens=\"ScreenA,ScreenB\" parm_level=\"3\" parm_mode=\"hard\"",
                   "id=\"fade\" screens=\"ScreenA\" transition=\"DYNAMIC\"",
                   "id=\"keep\" screens=\"ScreenA,&amp;OldScreen\"",
                   "id=\"slow\" screens=\"ScreenA\" trans_delay=\"2\"",
                   "id=\"quick\" screens=\"ScreenA\" transition_duration=\"0\""}));
        ASSERT_TRUE(boot.BootAndStart());
        // The recorder rewrites the table the fetch and the profile saves read.
        ASSERT_TRUE(CoreBoot::WaitForEngineThreads());
        FrameworkStubs::Reset(); // the loading screen goes
        for (UIFileScreen *screen : All()) {
            screen->messages.clear();
            ASSERT_TRUE(g_ScreenManager.PreloadScreen(screen));
        }
        ASSERT_TRUE(g_ScreenManager.PreloadScreen(&g_TimelineTransition));
        recorder.reset(new KvRecorder());
    }

    void TearDown() override {
        // The next boot rewrites the interface table: no thread of this one may still use it.
        boottree::WaitForTimelineLoader();
        EXPECT_TRUE(CoreBoot::WaitForEngineThreads()); // the reports and the saves
        recorder.reset();
        NewsService::ForgetScreen();
        FrameworkStubs::Reset();
        for (UIFileScreen *screen : All())
            boottree::ForgetScreen(screen);
        boottree::ForgetScreen(&g_TimelineTransition);
    }

    static std::vector<UIFileScreen *> All() {
        return {&screen_a, &screen_b, &old_screen};
    }

    static bool Running() { return g_ScreenManager.IsInStack(&g_TimelineTransition); }

    // Frames of the given length until the transition has gone; the number of frames.
    int RunTransition(double frame_ms = 16.0, int limit = 5000) {
        int frames = 0;
        while (Running() && frames < limit) {
            boottree::WaitForTimelineLoader();
            boot.Frame(frame_ms);
            frames++;
        }
        EXPECT_FALSE(Running()) << "phase " << g_TimelineTransition.GetPhase();
        return frames;
    }

    static std::vector<Screen *> Stack() {
        std::vector<Screen *> screens;
        for (int i = 0; i < g_ScreenManager.GetStack().Count(); i++)
            screens.push_back(g_ScreenManager.GetStack()[i]);
        return screens;
    }

    // The position of a printed line among the prints, -1 when it was not printed.
    int PrintIndex(const std::string &text) const {
        std::vector<KvRecorder::Call> prints = recorder->Calls("Print");
        for (size_t i = 0; i < prints.size(); i++)
            if (prints[i].text == text)
                return (int)i;
        return -1;
    }

    static std::string LuaText(Screen *screen, const char *global) {
        lua_State *L = screen->GetUISet()->GetLua();
        lua_getglobal(L, global);
        const char *text = lua_tostring(L, -1);
        std::string value = text ? text : "(nil)";
        lua_pop(L, 1);
        return value;
    }

    // News in the run: a ready item, and the run past the 90 seconds before news may show (the
    // frame after the jump takes it up).
    void StartWithNewsFor(const char *allowed_events) {
        news.SetBody(NewsBody(std::string("id=\"c1\" image=\"news/small.png\" allowed_events=\"") +
                              allowed_events + "\""));
        Start("NEWS", true);
        ASSERT_TRUE(g_NewsFetcher.GetItem().ready);
        boot.core.clock.AdvanceMs(90001.0);
        boot.Frame(16.0);
        ASSERT_TRUE(g_NewsFetcher.IsNewsReady());
    }

    // Declared before the boot: the core's shutdown waits for reports still talking to it.
    NewsService news;
    FrameworkBoot boot;
    std::unique_ptr<KvRecorder> recorder;
};

TEST_F(TimelineTransitionTest, ASwitchPushesTheScreensInListOrderUnderItselfAndLeavesTheLastOnTop) {
    StartWithNewsFor(""); // a plain switch shows no news all the same
    g_ScreenManager.SwitchScreens("ScreenA,ScreenB");
    ASSERT_EQ(&g_TimelineTransition, g_ScreenManager.PeekScreen(0));
    RunTransition();
    EXPECT_EQ((std::vector<Screen *>{&screen_a, &screen_b}), Stack());
    int pop = PrintIndex("DoTransitionPhasePop.\n");
    int push = PrintIndex("DoTransitionPhasePush.\n");
    int push_b = PrintIndex("DoTransitionPhasePush: pushing 'ScreenB'\n");
    int push_a = PrintIndex("DoTransitionPhasePush: pushing 'ScreenA'\n");
    ASSERT_GE(pop, 0);
    EXPECT_LT(pop, push);
    EXPECT_LT(push, push_b);
    EXPECT_LT(push_b, push_a);
    // The loader had loaded both sets before they were pushed.
    EXPECT_TRUE(screen_a.GetUISet()->AreResourcesLoaded() &&
                screen_b.GetUISet()->AreResourcesLoaded());
    int loader_reports = 0;
    for (const KvRecorder::Call &call : recorder->Calls("Print"))
        loader_reports += call.text.rfind("Loading thread spent ", 0) == 0;
    EXPECT_EQ(1, loader_reports);
    // No event: no parameters, no news.
    EXPECT_EQ("(nil)", LuaText(&screen_b, "got"));
    EXPECT_TRUE(screen_b.messages.empty());
    EXPECT_FALSE(GetScreenPravelNews()->IsInStack());
    EXPECT_TRUE(g_NewsFetcher.IsNewsReady());
    EXPECT_EQ(0, recorder->Count("Print", "Save at next timeline event.\n"));
    EXPECT_EQ(0, g_ScreenManager.GetLoadingCount());

    // A name that names no screen is reported and left out.
    g_TimelineTransition.ClearTargetScreens();
    g_TimelineTransition.AddTargetScreen(nullptr, true);
    EXPECT_EQ(1, recorder->Count("Popup",
                                 "TimelineTransition::AddTargetScreen has null screen parameter!"));
    EXPECT_EQ(0, g_TimelineTransition.GetTargetCount());
}

TEST_F(TimelineTransitionTest, AnEventClosesTheOldScreensBehindTheCoverAndDeliversItsParameters) {
    Start();
    g_ScreenManager.PushScreen(&old_screen, 0);
    ASSERT_TRUE(g_Timeline.StartEvent("play", false, TIMELINE_TRANSITION_FADE_BLACK, true));
    // Fading in: the old screen is still there.
    boot.Frame(16.0);
    EXPECT_TRUE(old_screen.IsInStack());
    // Once covered it is closed at once, without a fade of its own.
    while (Running() && g_TimelineTransition.GetPhase() == 0)
        boot.Frame(16.0);
    EXPECT_FALSE(old_screen.IsInStack());
    EXPECT_TRUE(old_screen.HasLeft());
    EXPECT_EQ(1, recorder->Count("Print", "DoTransitionPhasePop: removing 'OldScreen'\n"));
    RunTransition();
    EXPECT_EQ((std::vector<Screen *>{&screen_a, &screen_b}), Stack());
    // The key screen (the last) got the parm_ values in the file's order, and so did its script.
    EXPECT_EQ((std::vector<std::string>{"level=3", "mode=hard"}), screen_b.messages);
    EXPECT_EQ("level=3;mode=hard;", LuaText(&screen_b, "got"));
    EXPECT_TRUE(screen_a.messages.empty());
    EXPECT_STREQ("play", g_Timeline.GetCurrentEvent());
    EXPECT_TRUE(g_Timeline.GetSaveOnArrival());
}

TEST_F(TimelineTransitionTest, ADynamicSwitchLetsTheOldScreenFadeOutInView) {
    Start();
    g_ScreenManager.PushScreen(&old_screen, 0);
    for (int i = 0; i < 40; i++)
        boot.Frame(16.0);
    ASSERT_TRUE(g_Timeline.StartEvent("fade", false, TIMELINE_TRANSITION_FADE_BLACK, true));
    while (Running() && g_TimelineTransition.GetPhase() == 0)
        boot.Frame(16.0);
    // Still stacked, fading, and nothing is pushed until it has gone.
    EXPECT_TRUE(old_screen.IsInStack() && old_screen.IsLeaving());
    float faded_from = old_screen.GetTrans();
    boot.Frame(16.0);
    EXPECT_LT(old_screen.GetTrans(), faded_from);
    EXPECT_FALSE(screen_a.IsInStack());
    RunTransition();
    EXPECT_EQ((std::vector<Screen *>{&screen_a}), Stack());
}

TEST_F(TimelineTransitionTest, OnlyTheBlackCoverIsDrawn) {
    Start();
    struct Case {
        int type;
        float trans;
        int rects;
    } cases[] = {{TIMELINE_TRANSITION_FADE_BLACK, 0.25f, 1},
                 {TIMELINE_TRANSITION_DYNAMIC, 1.0f, 0},
                 {7, 1.0f, 0}}; // a type the file cannot name draws nothing either
    for (const Case &c : cases) {
        recorder->Clear();
        g_TimelineTransition.SetTransitionType(c.type);
        g_TimelineTransition.SetTrans(c.trans);
        g_TimelineTransition.Draw(0.016f);
        std::vector<KvRecorder::Call> rects = recorder->Calls("DrawRect");
        ASSERT_EQ(c.rects, (int)rects.size()) << c.type;
        UIComp *fader = g_TimelineTransition.GetUISet()->GetComp("fader");
        ASSERT_NE(nullptr, fader);
        EXPECT_EQ(c.type == 0 ? 1.0f : 0.0f, fader->GetColor().a);
        if (!c.rects)
            continue;
        // Over the whole virtual screen at the fade's alpha; white and opaque after.
        EXPECT_EQ(
            (std::vector<double>{GetScreenSize().origin.x, GetScreenSize().origin.y,
                                 (double)GetScreenSize().width, (double)GetScreenSize().height}),
            rects[0].numbers);
        std::vector<KvRecorder::Call> alphas = recorder->Calls("SetAlpha");
        ASSERT_EQ(2u, alphas.size());
        EXPECT_EQ(c.trans, (float)alphas[0].numbers.at(0));
        EXPECT_EQ(1.0, alphas[1].numbers.at(0));
    }
}

TEST_F(TimelineTransitionTest, ATargetThatStaysIsNeitherClosedNorPushedAndNewOnesGoUnderIt) {
    Start();
    g_ScreenManager.PushScreen(&old_screen, 0);
    boot.Frame(16.0);
    ASSERT_TRUE(g_Timeline.StartEvent("keep", false, TIMELINE_TRANSITION_FADE_BLACK, true));
    RunTransition();
    EXPECT_EQ((std::vector<Screen *>{&screen_a, &old_screen}), Stack());
    EXPECT_TRUE(old_screen.IsEntered());
    EXPECT_FALSE(old_screen.HasLeft()); // it never left
    EXPECT_EQ(0, recorder->Count("Print", "DoTransitionPhasePop: removing 'OldScreen'\n"));
    EXPECT_EQ(1, recorder->Count("Print", "DoTransitionPhasePush: screen 'OldScreen' is already "
                                          "in stack no need to do anything\n"));
}

// On the frame thread the loading is as quick as the frames, so the times are exact.
TEST_F(TimelineTransitionTest, TheCoverHoldsForTheDelayAndAFadeOfNoDurationIsInstant) {
    Start("NO_MULTITHREADED_LOADING");
    struct Case {
        const char *event;
        double least_cover_s; // from the full cover to the push
        double most_cover_s;
        int most_fade_in_frames;
    } cases[] = {
        // The frame after the push may have no time: the enter loaded the cover's resources.
        {"slow", 2.0, 2.5, 6}, // 0.5 s fade in at 0.1 s frames
        {"quick", 0.0, 0.5, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.event);
        FrameworkStubs::Reset();
        ASSERT_TRUE(g_Timeline.StartEvent(c.event, false, TIMELINE_TRANSITION_FADE_BLACK, true));
        int frame = 0, covered = -1, pushed = -1;
        bool loaded_here = false;
        while (Running() && frame < 200) {
            boot.Frame(100.0);
            frame++;
            EXPECT_TRUE(std::isfinite(g_TimelineTransition.GetTrans()));
            if (covered < 0 && g_TimelineTransition.GetPhase() != 0)
                covered = frame;
            // Without a loader thread the screens are loaded within the frame that starts it.
            if (g_TimelineTransition.GetPhase() == 4 && g_TimelineTransition.GetLoaderState() == 2)
                loaded_here = true;
            if (pushed < 0 && screen_a.IsInStack())
                pushed = frame;
        }
        ASSERT_FALSE(Running());
        ASSERT_GT(covered, 0);
        EXPECT_LE(covered, c.most_fade_in_frames + 1);
        EXPECT_GE((pushed - covered) * 0.1 + 1e-6, c.least_cover_s);
        EXPECT_LE((pushed - covered) * 0.1, c.most_cover_s);
        EXPECT_TRUE(loaded_here || c.least_cover_s == 0.0);
        EXPECT_EQ(&screen_a, g_ScreenManager.PeekScreen(0));
    }
}

TEST_F(TimelineTransitionTest, NewsMeantForTheEventIsShownOverTheCoverAndHoldsTheSwitch) {
    StartWithNewsFor("Before_play");
    ASSERT_TRUE(g_Timeline.SendEventParametersToKeyScreen("first"));
    ASSERT_TRUE(g_Timeline.StartEvent("play", false, TIMELINE_TRANSITION_FADE_BLACK, true));
    ScreenPravelNews *news_screen = GetScreenPravelNews();
    while (Running() && !news_screen->IsInStack())
        boot.Frame(16.0);
    ASSERT_TRUE(news_screen->IsInStack());
    // Over the full cover, with the old screens gone and nothing new loaded yet.
    EXPECT_EQ((std::vector<Screen *>{&g_TimelineTransition, news_screen}), Stack());
    EXPECT_EQ(1.0f, g_TimelineTransition.GetTrans());
    EXPECT_EQ(1, recorder->Count("Print", "Save at next timeline event.\n"));
    EXPECT_TRUE(g_NewsFetcher.IsNewsSeen("c1"));
    // Everything waits for it.
    for (int i = 0; i < 50; i++)
        boot.Frame(16.0);
    EXPECT_TRUE(screen_b.messages.empty());
    EXPECT_FALSE(screen_a.IsInStack());
    // The player closes it: the new screens follow.
    news_screen->OnCompClicked(news_screen->GetComp("Close"), 0);
    RunTransition();
    EXPECT_EQ((std::vector<Screen *>{&screen_a, &screen_b}), Stack());
    EXPECT_EQ((std::vector<std::string>{"level=3", "mode=hard"}), screen_b.messages);
}

TEST_F(TimelineTransitionTest, NewsMeantForAnotherEventWaitsForIt) {
    StartWithNewsFor("Before_menu");
    ASSERT_TRUE(g_Timeline.StartEvent("play", false, TIMELINE_TRANSITION_FADE_BLACK, true));
    RunTransition();
    EXPECT_EQ((std::vector<Screen *>{&screen_a, &screen_b}), Stack());
    EXPECT_FALSE(GetScreenPravelNews()->IsInStack());
    EXPECT_TRUE(g_NewsFetcher.IsNewsReady());
    // The news asked for a save at the next event all the same.
    EXPECT_EQ(1, recorder->Count("Print", "Save at next timeline event.\n"));
}

TEST_F(TimelineTransitionTest, ATransitionPushedBeforeItWasPreloadedKeepsItsEvent) {
    Start();
    boottree::ForgetScreen(&g_TimelineTransition);
    ASSERT_TRUE(g_Timeline.StartEvent("play", false, TIMELINE_TRANSITION_FADE_BLACK, true));
    EXPECT_EQ(1, recorder->Count("Popup", "ScreenManager::PushScreen Trying to push screen "
                                          "'TimelineTransition' which has not been preloaded "
                                          "yet. Preloading screen.\n"));
    RunTransition();
    EXPECT_EQ((std::vector<Screen *>{&screen_a, &screen_b}), Stack());
    EXPECT_EQ((std::vector<std::string>{"level=3", "mode=hard"}), screen_b.messages);
}

} // namespace
