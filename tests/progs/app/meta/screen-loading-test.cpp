// The loading screen as the framework's start-up pushes it, with its screens preloaded on the
// frame thread (NO_MULTITHREADED_LOADING; the "Loader" thread has its own tests): the start
// prompt for the control interface, the keys that start and the ones used up, the intro's clock,
// the music, the start itself, the hand-over to the timeline or the Halloween intro, the head it
// draws, the Halloween head swap, the cover under a logo splash and the logo splash itself.
#include "meta/screen-loading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../../framework/screens/screen-test-input.h"
#include "bitmap.h"
#include "character-head-test-access.h"
#include "components/ui-comp-textbox.h"
#include "filter-noise-test-access.h"
#include "framework-stubs.h"
#include "front-end-env.h"
#include "input.h"
#include "korva-names.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "meta/screen-logo-splash.h"
#include "program-driver.h"
#include "screen-loading-test-access.h"
#include "screen-logo-splash-test-access.h"
#include "screens/filter-noise.h"
#include "screens/timeline-transition.h"

namespace {

// The loading screen's clocks and steps.
ScreenLoadingTestAccess loading(g_ScreenLoading);

// The screen the timeline's events lead to.
boottree::UIFileScreen transit{"Transit", "ui/transit.lua"};

const char kLoadingUI[] = "CreateComp (\"Marker\", \"TheHead\");\n"
                          "SetProperty (\"marker.area_width\", 224);\n"
                          "SetProperty (\"marker.area_height\", 232);\n"
                          "SetProperty (\"align\", \"HCENTER VCENTER\");\n"
                          "SetProperty (\"position\", 0.5, 0.5);\n"
                          "SetProperty (\"scale\", 0.772);\n"
                          "SetProperty (\"custom_draw\", 1);\n"
                          "CreateComp (\"Marker\", \"Stem\");\n"
                          "SetProperty (\"parent\", \"TheHead\");\n"
                          "SetProperty (\"visible\", 0);\n"
                          "CreateComp (\"Textbox\", \"Logo\");\n"
                          "SetProperty (\"textbox.text\", \"The Baron\");\n"
                          "CreateComp (\"Textbox\", \"Subtitle\");\n"
                          "SetProperty (\"localize\", 0);\n";

const char kGamepadPrompt[] =
    "Press |img color=#ffffff src='gamepad/button-action.png' offset=10| to start";

class LoadingTest : public FrontEndTest {
  protected:
    LoadingTest() {
        // The game's loading screen is the one the start-up pushes.
        FrameworkStubs::LoadingScreen().SetName("StubLoading");
        boot.core.clock.SetLocalDate(2015, 6, 1, 12, 0, 0);
        Use(&g_ScreenLoading);
        Use(&g_ScreenLogoSplash);
        Use(&transit);
    }

    // The tree and the boot; the start-up's first frame pushes the loading screen.
    void BootLoading(const std::string &features = "NO_MULTITHREADED_LOADING",
                     const std::string &controls = "MOUSE",
                     const std::vector<std::string> &events = {
                         R"(id="first" screens="Transit")",
                         R"(id="TrickOrTreat" screens="Transit")"}) {
        ASSERT_TRUE(Write("ui/fw/loading.lua", kLoadingUI));
        ASSERT_TRUE(Write("ui/logo-splash.lua", "CreateComp (\"Textbox\", \"Logo\");\n"));
        ASSERT_TRUE(boottree::WriteScreenUI(boot.core.tree, "transit", {"Go"}));
        boot.config.application += " reference_resolution=\"1024x768\"";
        Boot(features, controls, false, events);
    }

    void StartLoading(const std::string &features = "NO_MULTITHREADED_LOADING") {
        BootLoading(features);
        FirstFrame();
        ASSERT_TRUE(g_ScreenManager.IsInStack(&g_ScreenLoading));
    }

    // Frames of 16 ms until the condition holds; false after ten thousand.
    bool RunUntil(const std::function<bool()> &done) {
        return done() || StepUntil([this] { boot.Frame(kStepMs); }, done, 10000);
    }

    // Every screen preloaded, any head swap done and the intro under way, without waiting for
    // it.
    void SkipToIntro(float intro_time) {
        Screen::PreloadAllScreens(false);
        loading.halloween_time = 1.0f;
        loading.screen_time = 2.5f;
        loading.intro_time = intro_time;
    }

    UICompTextbox *Subtitle() { return g_ScreenLoading.GetComp<UICompTextbox>("Subtitle"); }
};

struct PromptCase {
    const char *controls;
    const char *prompt;
};

class LoadingPromptTest : public LoadingTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(LoadingPromptTest, TheSubtitleAsksForTheFirstControlInterfacesStartKey) {
    BootLoading("NO_MULTITHREADED_LOADING", GetParam().controls);
    FirstFrame();
    ASSERT_NE(nullptr, Subtitle());
    EXPECT_STREQ(GetParam().prompt, Subtitle()->GetText());
}

// Test names from the case's words: letters and digits kept, the rest '_'.
std::string NameOf(const char *words) {
    std::string name = words;
    for (char &ch : name)
        if (!isalnum((unsigned char)ch))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Controls, LoadingPromptTest,
                         ::testing::Values(PromptCase{"MOUSE,KEYBOARD", "Click to Start"},
                                           PromptCase{"GAMEPAD,MOUSE", kGamepadPrompt},
                                           PromptCase{"TOUCH", "Tap to Start"},
                                           PromptCase{"KEYBOARD,MOUSE", "Tap to Start"}),
                         [](const ::testing::TestParamInfo<PromptCase> &info) {
                             return NameOf(info.param.controls);
                         });

// A translation is shown as it is: a '%' in it is text, never a format.
TEST_F(LoadingTest, ATranslatedPromptWithPercentSignsIsShownAsItIs) {
    BootLoading();
    FrameworkStubs::SetTranslation("Click to Start", "Klick %s %d %n 100% los");
    FirstFrame();
    ASSERT_NE(nullptr, Subtitle());
    EXPECT_STREQ("Klick %s %d %n 100% los", Subtitle()->GetText());
}

TEST_F(LoadingTest, StartKeysArePressesSpaceReturnAndThePadsStartButtonsOnly) {
    StartLoading();
    SkipToIntro(0.6f);
    KvEvent press = {}, release = {};
    press.type = KV_EVENT_BUTTON_DOWN;
    release.type = KV_EVENT_BUTTON_UP;
    const int pad = KV_KEY_GAMEPAD_BASE, stride = KV_KEY_GAMEPAD_STRIDE;
    struct Case {
        const char *what;
        KvEvent event;
        bool starts;
    } cases[] = {
        {"pointer press", press, true},
        {"pointer release", release, false},
        {"Space", KeyDownEvent(KV_KEY_SPACE), true},
        {"Return", KeyDownEvent(KV_KEY_RETURN), true},
        {"the letter A", KeyDownEvent('A'), false},
        {"left trigger", KeyDownEvent(pad + 1), true},
        {"right trigger", KeyDownEvent(pad + 2), true},
        {"Start", KeyDownEvent(pad + 20), true},
        {"Back", KeyDownEvent(pad + 21), false},
        {"left thumb press", KeyDownEvent(pad + 22), true},
        {"button Y", KeyDownEvent(pad + 29), true},
        {"a stick's axis", KeyDownEvent(pad + 4), false},
        {"the fourth pad's A", KeyDownEvent(pad + 3 * stride + 26), true},
        {"the second pad's shoulder", KeyDownEvent(pad + stride + 24), true},
        {"the second pad's Back", KeyDownEvent(pad + stride + 21), false},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        loading.started = false;
        EXPECT_TRUE(g_ScreenLoading.OnInputEvent(&c.event)) << "every event is used up";
        EXPECT_EQ(c.starts, loading.started);
    }
    KvEvent key_up = KeyDownEvent(KV_KEY_SPACE);
    key_up.type = KV_EVENT_KEY_UP;
    loading.started = false;
    g_ScreenLoading.OnInputEvent(&key_up);
    EXPECT_FALSE(loading.started) << "a key's release";
}

// The intro runs once every screen is preloaded (on this thread from a second after the screen
// was half in) and two seconds have passed; a click before, or in its first half second, is used
// up; the loading count raised at the entry falls once the last screen is preloaded.
TEST_F(LoadingTest, TheIntroWaitsForThePreloadingAndTwoSecondsAndTakesAClickAfterHalfASecond) {
    StartLoading();
    EXPECT_EQ(1, g_ScreenManager.GetLoadingCount());
    auto click = [this] {
        KVI_PostButtonEvent(KV_EVENT_BUTTON_DOWN, 0, 510, 100.0f, 100.0f, 0);
        boot.Frame(16.0);
    };
    // The music starts once the screen has been half in for 0.2 s.
    ASSERT_TRUE(RunUntil([this] { return recorder->Count("PlayMusic") > 0; }));
    EXPECT_GT(loading.screen_time, 0.2f);
    EXPECT_LT(loading.screen_time, 0.26f);
    EXPECT_EQ((std::vector<std::string>{"music/main-theme"}), Texts("PlayMusic"));

    ASSERT_TRUE(RunUntil([] { return loading.screen_time > 1.9f; }));
    EXPECT_TRUE(g_ScreenManager.AreAllScreensPreloaded());
    EXPECT_EQ(0, g_ScreenManager.GetLoadingCount());
    EXPECT_EQ(0.0f, loading.intro_time);
    click();
    EXPECT_FALSE(loading.started) << "before the intro";

    ASSERT_TRUE(RunUntil([] { return loading.intro_time > 0.3f; }));
    EXPECT_LT(loading.screen_time - loading.intro_time, 2.05f);
    click();
    EXPECT_FALSE(loading.started) << "in the intro's first half second";

    ASSERT_TRUE(RunUntil([] { return loading.intro_time > 0.5f; }));
    click();
    EXPECT_TRUE(loading.started);
    EXPECT_EQ(0, g_ScreenManager.GetLoadingCount()) << "lowered once";
    EXPECT_EQ(1, recorder->Count("PlayMusic"));
}

TEST_F(LoadingTest, TheStartStopsTheMusicPlaysThePickAndLogsTheDisplaySizesOnce) {
    StartLoading();
    SkipToIntro(0.6f);
    recorder->Clear();
    KvEvent space = KeyDownEvent(KV_KEY_SPACE);
    g_ScreenLoading.OnInputEvent(&space);
    ASSERT_TRUE(loading.started);
    std::vector<KvRecorder::Call> stops = recorder->Calls("StopMusic");
    ASSERT_EQ(1u, stops.size());
    EXPECT_EQ(2.0, stops[0].numbers.at(0));
    EXPECT_EQ((std::vector<std::string>{"sfx/pick-ammo"}), Texts("PlaySound"));
    std::vector<std::string> sizes;
    for (const std::string &line : Texts("Print"))
        if (line.compare(0, 5, "prog.") == 0 || line.compare(0, 5, "sman.") == 0)
            sizes.push_back(line);
    EXPECT_EQ((std::vector<std::string>{
                  "prog.parms.reference_height = 768\n", "prog.parms.reference_width = 1024\n",
                  "prog.parms.height = 768\n", "prog.parms.width = 1024\n",
                  "sman.reference_scale = 1.000000\n", "sman.reference_height = 768\n",
                  "sman.reference_width = 1024\n", "sman.screen_height = 768\n",
                  "sman.screen_width = 1024\n"}),
              sizes);

    recorder->Clear();
    g_ScreenLoading.OnInputEvent(&space);
    g_ScreenLoading.ConfirmStart();
    EXPECT_EQ(0, recorder->Count("PlaySound")) << "once per entry";
}

TEST_F(LoadingTest, EscapeAsksTheProgramToQuit) {
    StartLoading();
    KvEvent escape = KeyDownEvent(KV_KEY_ESCAPE);
    EXPECT_TRUE(g_ScreenLoading.OnInputEvent(&escape));
    EXPECT_TRUE(__atomic_load_n(&ProgramRecord()->parms.quit_requested, __ATOMIC_ACQUIRE));
    EXPECT_FALSE(loading.started);
}

// 1.15 s after the start, on top: the profiles log in, then the saved event resumes (here the
// first), unless the player has been on the map and the Halloween intro is due.
struct HandOverCase {
    const char *what;
    bool in_season, been_on_map, seen_intro, tutorial_done, timeline_has_intro;
    const char *event;
};

class LoadingHandOverTest : public LoadingTest,
                            public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(LoadingHandOverTest, TheStartHandsOverAfterASecondAndAHalf) {
    const HandOverCase &c = GetParam();
    boot.core.clock.SetLocalDate(2015, c.in_season ? 10 : 6, 30, 12, 0, 0);
    std::vector<std::string> events = {R"(id="first" screens="Transit")"};
    if (c.timeline_has_intro)
        events.push_back(R"(id="TrickOrTreat" screens="Transit")");
    BootLoading("NO_MULTITHREADED_LOADING", "MOUSE", events);
    FirstFrame();
    Profile *profile = g_ActiveProfile;
    ASSERT_NE(nullptr, profile);
    profile->SetValueAcknowledged("map-1", "district-0", c.been_on_map);
    profile->SetValueAcknowledged("season_intro", "Halloween", c.seen_intro);
    profile->SetValue("tutorials", "intro_tutorial", "completed", c.tutorial_done ? "1" : "0");

    SkipToIntro(1.0f);
    g_ScreenLoading.ConfirmStart();
    g_ScreenLoading.Update(1.1f);
    EXPECT_FALSE(g_ProfileManager.IsReadyToLogIn());
    EXPECT_FALSE(g_ScreenManager.IsInStack(&g_TimelineTransition));
    g_ScreenLoading.Update(0.1f);
    EXPECT_TRUE(g_ProfileManager.IsReadyToLogIn());
    ASSERT_TRUE(g_ScreenManager.IsInStack(&g_TimelineTransition));
    EXPECT_STREQ(c.event, g_TimelineTransition.GetEventId());
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, LoadingHandOverTest,
    ::testing::Values(
        HandOverCase{"every condition met", true, true, false, true, true, "TrickOrTreat"},
        HandOverCase{"a new player", true, false, false, true, true, "first"},
        HandOverCase{"the intro seen", true, true, true, true, true, "first"},
        HandOverCase{"the tutorial not done", true, true, false, false, true, "first"},
        HandOverCase{"out of season", false, true, false, true, true, "first"},
        HandOverCase{"no intro in the timeline", true, true, false, true, false, "first"}),
    [](const ::testing::TestParamInfo<HandOverCase> &info) { return NameOf(info.param.what); });

TEST_F(LoadingTest, TheHandOverWaitsWhileAnotherScreenIsOnTop) {
    StartLoading();
    SkipToIntro(1.0f);
    g_ScreenLoading.ConfirmStart();
    Push(&transit);
    g_ScreenLoading.Update(2.0f);
    EXPECT_FALSE(g_ProfileManager.IsReadyToLogIn());
    // The frame after the one that takes the closed screen off the stack.
    g_ScreenManager.PopScreen(&transit, false);
    boot.Frame(16.0);
    boot.Frame(16.0);
    EXPECT_TRUE(g_ProfileManager.IsReadyToLogIn());
}

// Waiting while loading, happy in the intro, raging once started; the head takes the
// component's place, scale and alpha and stands upright.
TEST_F(LoadingTest, TheHeadWaitsThenSmilesThenRagesWhereItsComponentIs) {
    StartLoading();
    UIComp *head = g_ScreenLoading.GetComp("TheHead");
    ASSERT_NE(nullptr, head);
    head->SetAlpha(0.5f);
    struct Case {
        float intro, start;
        Emotion emotion;
    } cases[] = {{0.0f, 0.0f, EMOTION_WAITING},
                 {0.02f, 0.0f, EMOTION_HAPPY},
                 {1.0f, 0.005f, EMOTION_HAPPY},
                 {1.0f, 0.02f, EMOTION_RAGE}};
    for (const Case &c : cases) {
        loading.intro_time = c.intro;
        loading.start_time = c.start;
        g_ScreenLoading.OnDrawComp(head);
        EXPECT_EQ(c.emotion, HeadMedium.GetEmotion())
            << c.intro << ", " << c.start;
    }
    Vector2 at = head->GetStaticPosition();
    EXPECT_FLOAT_EQ(at.x, CharacterHeadTestAccess(HeadMedium).position.x);
    EXPECT_FLOAT_EQ(at.y, CharacterHeadTestAccess(HeadMedium).position.y);
    EXPECT_FLOAT_EQ(head->GetDynamicScale(), CharacterHeadTestAccess(HeadMedium).scale);
    EXPECT_FLOAT_EQ(0.5f, CharacterHeadTestAccess(HeadMedium).alpha);
    EXPECT_EQ(1, CharacterHeadTestAccess(HeadMedium).size);
    EXPECT_FLOAT_EQ(CharacterHead::kUpright, CharacterHeadTestAccess(HeadMedium).angle);
}

// The start makes the head grow and fly off; the prompt fades in with the intro and out after
// the start.
TEST_F(LoadingTest, TheHeadFliesOffAndThePromptFadesOutAfterTheStart) {
    StartLoading();
    UIComp *head = g_ScreenLoading.GetComp("TheHead");
    ASSERT_NE(nullptr, head);
    SkipToIntro(0.2f);
    g_ScreenLoading.Update(0.0f);
    EXPECT_FLOAT_EQ(0.772f, head->GetOwnScale());
    EXPECT_FLOAT_EQ(0.0f, head->GetOffset().x);
    EXPECT_NEAR(0.4f, Subtitle()->GetAlpha(), 1e-5);
    loading.intro_time = 0.6f;
    g_ScreenLoading.ConfirmStart();
    // The components follow the start's clock as the update found it: 1 s, s = 0.85.
    g_ScreenLoading.Update(1.0f);
    g_ScreenLoading.Update(0.0f);
    EXPECT_NEAR(0.772f * (1.0f + 0.75f * KV_EaseInOut(sinf(1.5707964f * 0.85f))),
                head->GetOwnScale(), 1e-5);
    EXPECT_NEAR(2.0f * 0.85f * 0.85f, head->GetOffset().x, 1e-5);
    EXPECT_NEAR(2.0f * 0.425f * 0.425f, head->GetOffset().y, 1e-5);
    EXPECT_FLOAT_EQ(0.0f, Subtitle()->GetAlpha());
}

// The title shows the bare head; leaving it brings back the player's choice, or the default item
// for a player who has chosen none, and stores nothing else.
TEST_F(LoadingTest, TheEntryWearsNoItemAndTheLeaveThePlayersChoice) {
    boot.core.clock.SetLocalDate(2015, 6, 1, 12, 0, 0);
    StartLoading();
    struct Case {
        const char *chosen; // null: none
        const char *worn;
    } cases[] = {{nullptr, "CROWN"}, {"HALO", "HALO"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen ? c.chosen : "(nothing chosen)");
        g_ActiveProfile->RemoveCategory("WARDROBE");
        if (c.chosen)
            g_Wardrobe.SetActiveItem(c.chosen);
        if (!g_ScreenManager.IsInStack(&g_ScreenLoading))
            g_ScreenManager.PushScreen(&g_ScreenLoading, 0);
        EXPECT_STREQ("NONE", g_Wardrobe.GetActiveItemId());
        g_ScreenManager.PopScreen(&g_ScreenLoading, false);
        EXPECT_STREQ(c.worn, g_Wardrobe.GetActiveItemId());
        EXPECT_STREQ(c.chosen, g_ActiveProfile->GetValue("WARDROBE", "active_item", "value"));
        EXPECT_STREQ("head/medium/head-base.png",
                     CharacterHeadTestAccess(HeadMedium).medium.head_base->name);
        boot.Frame(16.0);
    }
}

// In the season the head fades out, takes the pumpkin base and fades in again, with the stem
// shown; only the first entry does it.
TEST_F(LoadingTest, InTheHalloweenSeasonTheFirstEntrySwapsTheHeadForAPumpkin) {
    boot.core.clock.SetLocalDate(2015, 10, 30, 12, 0, 0);
    StartLoading();
    ASSERT_TRUE(loading.halloween_intro);
    UIComp *head = g_ScreenLoading.GetComp("TheHead");
    UIComp *stem = g_ScreenLoading.GetComp("Stem");
    ASSERT_NE(nullptr, head);
    ASSERT_NE(nullptr, stem);
    EXPECT_FALSE(stem->IsHidden());
    EXPECT_FALSE(stem->IsFading()) << "fading in";

    loading.halloween_time = 0.0f;
    float alphas[4];
    const char *bases[4];
    for (int i = 0; i < 4; i++) {
        g_ScreenLoading.Update(0.125f);
        alphas[i] = head->GetAlpha();
        bases[i] = CharacterHeadTestAccess(HeadMedium).medium.head_base->name;
    }
    EXPECT_FLOAT_EQ(0.5f, alphas[0]);
    EXPECT_FLOAT_EQ(0.0f, alphas[1]);
    EXPECT_STREQ("head/medium/head-base.png", bases[0]);
    EXPECT_STREQ("head/medium/head-base-pumpkin.png", bases[1]);
    EXPECT_FLOAT_EQ(0.5f, alphas[2]);
    EXPECT_FLOAT_EQ(1.0f, alphas[3]);

    // A second entry keeps the pumpkin and shows the head at once.
    g_ScreenManager.PopScreen(&g_ScreenLoading, false);
    g_ScreenManager.PushScreen(&g_ScreenLoading, 0);
    g_ScreenLoading.Update(0.125f);
    EXPECT_FLOAT_EQ(1.0f, loading.halloween_time);
    EXPECT_FLOAT_EQ(1.0f, head->GetAlpha());
    EXPECT_STREQ("head/medium/head-base-pumpkin.png",
                 CharacterHeadTestAccess(HeadMedium).medium.head_base->name);
}

// With a logo splash the loading screen stays black under it; the logo leaves after two seconds
// of its own clock however long the frames, the grain vanishes and comes back at 0.75 s, and
// the loading screen then fades in at 1.5 per second.
TEST_F(LoadingTest, UnderALogoSplashTheScreenStaysBlackAndFadesInWhenTheLogoHasGone) {
    StartLoading("NO_MULTITHREADED_LOADING,LOGO_SPLASH");
    ASSERT_EQ(&g_ScreenLogoSplash, g_ScreenManager.PeekScreen(0));
    EXPECT_EQ(1.0f, loading.cover_alpha);
    EXPECT_EQ(0.0f, FilterNoiseTestAccess().noise.current);
    EXPECT_EQ(1.5f, g_ScreenLogoSplash.GetEnterSpeed());

    // The loading screen draws only its black cover.
    recorder->Clear();
    g_ScreenLoading.Draw(0.016f);
    EXPECT_EQ(0, recorder->Count("DrawBitmapRS")) << "no head under the cover";
    std::vector<KvRecorder::Call> rects = recorder->Calls("DrawRect");
    ASSERT_EQ(1u, rects.size());
    EXPECT_EQ((std::vector<double>{0, 0, 1024, 768}), rects[0].numbers);

    // Half faded in, the logo's clock runs; a long frame adds 0.005 only.
    ASSERT_TRUE(RunUntil([] { return g_ScreenLogoSplash.GetTrans() > 0.5f; }));
    float before = ScreenLogoSplashTestAccess(g_ScreenLogoSplash).splash_timer;
    g_ScreenLogoSplash.Update(0.5f);
    EXPECT_FLOAT_EQ(before + 0.005f, ScreenLogoSplashTestAccess(g_ScreenLogoSplash).splash_timer);
    EXPECT_FALSE(ScreenLogoSplashTestAccess(g_ScreenLogoSplash).noise_restored);
    ASSERT_TRUE(
        RunUntil([] { return ScreenLogoSplashTestAccess(g_ScreenLogoSplash).noise_restored; }));
    EXPECT_GT(ScreenLogoSplashTestAccess(g_ScreenLogoSplash).splash_timer, 0.75f);
    EXPECT_LT(FilterNoiseTestAccess().noise.progress, 1.0f) << "faded back";
    EXPECT_FLOAT_EQ(FILTER_NOISE_DEFAULT_STRENGTH, FilterNoiseTestAccess().noise.target);

    ASSERT_TRUE(RunUntil([] { return g_ScreenLogoSplash.IsLeaving(); }));
    EXPECT_GT(ScreenLogoSplashTestAccess(g_ScreenLogoSplash).splash_timer, 2.0f);
    EXPECT_LT(ScreenLogoSplashTestAccess(g_ScreenLogoSplash).splash_timer, 2.03f);
    EXPECT_EQ(1.0f, loading.cover_alpha) << "still under the logo";
    EXPECT_EQ(0.0f, loading.screen_time);

    ASSERT_TRUE(RunUntil([] { return !g_ScreenManager.IsInStack(&g_ScreenLogoSplash); }));
    float cover = loading.cover_alpha;
    g_ScreenLoading.Update(0.1f);
    EXPECT_NEAR(cover - 0.15f, loading.cover_alpha, 1e-5);
    ASSERT_TRUE(RunUntil([] { return loading.cover_alpha == 0.0f; }));
}

// Clicks and keys are used up while the logo shows.
TEST_F(LoadingTest, TheLogoSplashUsesUpEveryEvent) {
    StartLoading("NO_MULTITHREADED_LOADING,LOGO_SPLASH");
    KvEvent space = KeyDownEvent(KV_KEY_SPACE);
    EXPECT_TRUE(g_ScreenLogoSplash.OnInputEvent(&space));
    EXPECT_TRUE(g_ScreenLogoSplash.OnCompClicked(nullptr, 510));
    EXPECT_FALSE(loading.started);
}

} // namespace
