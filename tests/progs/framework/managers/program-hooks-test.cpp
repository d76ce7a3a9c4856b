// The program record and the five callbacks through which the core drives the framework, over the
// stubbed services and the headless core.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "console.h"
#include "core-state.h"
#include "filter-noise-test-access.h"
#include "framework-boot.h"
#include "framework-stubs.h"
#include "input.h"
#include "kv-recorder.h"
#include "log.h"
#include "managers/game-hooks.h"
#include "managers/held-resources.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "managers/program-record.h"
#include "particles/part-fx-manager.h"
#include "program/program-hooks.h"
#include "recording-log.h"
#include "screen-manager-test-access.h"
#include "screen-test-access.h"
#include "screens/filter-noise.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/timeline.h"
#include "sound-record.h"
#include "test-bitmap.h"

namespace {

using Names = std::vector<std::string>;

TEST(ProgramRecord, IsZeroedButForTheVersionThreeFlagsAndTheCallbacksInOrder) {
    KvProgram *record = GetKvProgram();
    memset(record, 0x5a, sizeof(*record)); // a record left over from another run
    record = GetKvProgram();
    EXPECT_EQ(1243, record->interface_version);
    EXPECT_EQ(ProgramRecord(), record);
    EXPECT_EQ(0, record->id[0]);
    EXPECT_EQ(0, record->title[0]);
    EXPECT_EQ(0, record->version[0]);
    EXPECT_EQ(0, record->developer_name[0]);
    EXPECT_EQ(nullptr, record->kv);
    KvVideoParams expected;
    memset(&expected, 0, sizeof(expected));
    expected.windowed = true;
    expected.reserved_flag = 1;
    expected.reference_counting = true;
    EXPECT_EQ(0, memcmp(&expected, &record->parms, sizeof(expected)));
    // The callbacks follow the video parameters in the order Init, Shutdown, Update, Draw,
    // OnEvent.
    void *callbacks[5];
    memcpy(callbacks, &record->Init, sizeof(callbacks));
    void *expected_callbacks[5] = {(void *)ProgramInit, (void *)ProgramShutdown,
                                   (void *)ProgramUpdate, (void *)ProgramDraw,
                                   (void *)ProgramOnEvent};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(expected_callbacks[i], callbacks[i]) << "callback " << i;
}

TEST(ProgramRecord, TheCoreRunsItRatherThanItsFallback) {
    FrameworkBoot boot;
    ASSERT_TRUE(boot.Boot());
    EXPECT_EQ(ProgramRecord(), KVI_GetProgram());
    EXPECT_EQ(kv, ProgramRecord()->kv);
    EXPECT_STREQ("Test Game", ProgramRecord()->title); // the core filled the identity
}

// While it exists, the start of the music, the opening of the localised texts and the effect
// manager's lock (taken to set up the effects' commands) are logged among the stubs' calls as
// "kv->PlayMusic" (sound name; volume and fade-in), "kv->OpenFile localized-texts.xml" and
// "kv->GetMutex PART_FX_LOAD", so their order against the services shows.
class MusicAndTextsIntoStubs {
  public:
    MusicAndTextsIntoStubs()
        : open_file(kv->OpenFile), play_music(kv->PlayMusic), get_mutex(kv->GetMutex) {
        core_open_file = open_file;
        core_play_music = play_music;
        core_get_mutex = get_mutex;
        kv->OpenFile = OpenFile;
        kv->PlayMusic = PlayMusic;
        kv->GetMutex = GetMutex;
    }
    ~MusicAndTextsIntoStubs() {
        kv->OpenFile = open_file;
        kv->PlayMusic = play_music;
        kv->GetMutex = get_mutex;
    }

  private:
    static KvFileHandle *OpenFile(const char *name, const char *mode) {
        if (name != nullptr && strcmp(name, "localized-texts.xml") == 0)
            FrameworkStubs::Record("kv->OpenFile localized-texts.xml");
        return core_open_file(name, mode);
    }
    static void PlayMusic(KvSound *sound, float volume, float fade_in_seconds) {
        FrameworkStubs::Record("kv->PlayMusic", {volume, fade_in_seconds},
                               sound != nullptr && sound->name != nullptr ? sound->name : "");
        core_play_music(sound, volume, fade_in_seconds);
    }
    static KvMutex *GetMutex(const char *name) {
        if (name != nullptr && strcmp(name, "PART_FX_LOAD") == 0)
            FrameworkStubs::Record("kv->GetMutex PART_FX_LOAD");
        return core_get_mutex(name);
    }

    decltype(KvInterface::OpenFile) open_file;
    decltype(KvInterface::PlayMusic) play_music;
    decltype(KvInterface::GetMutex) get_mutex;
    static inline decltype(KvInterface::OpenFile) core_open_file = nullptr;
    static inline decltype(KvInterface::PlayMusic) core_play_music = nullptr;
    static inline decltype(KvInterface::GetMutex) core_get_mutex = nullptr;
};

class ProgramInitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The noise filter's grain and the music, which the first frame loads.
        ASSERT_TRUE(WriteImageFile(boot.core.tree.ResPath(FILTER_NOISE_BITMAP), 8, 8,
                                   Rgba{128, 128, 128, 255}));
        ASSERT_TRUE(boot.core.tree.WriteRes("music/main-theme.ogg", "OggS"));
        ASSERT_TRUE(boot.Boot());
        rows.reset(new MusicAndTextsIntoStubs());
        FrameworkStubs::Record("-- boot done --");
    }
    void TearDown() override { rows.reset(); }
    // The calls since the boot.
    Names NamesSinceBoot() const {
        Names names = FrameworkStubs::Names();
        int start = FrameworkStubs::IndexOf("-- boot done --");
        return Names(names.begin() + start + 1, names.end());
    }
    FrameworkBoot boot;
    std::unique_ptr<MusicAndTextsIntoStubs> rows;
};

TEST_F(ProgramInitTest, TheFirstFrameStartsTheFrameworkThenTheGameWideSettingsInOrder) {
    g_ScreenManager.SetScreenCentered(false);
    boot.Frame();
    Names expected{"kv->OpenFile localized-texts.xml",
                   // the analytics functions
                   "Console_AddCommand",
                   "Console_AddCommand",
                   "Console_AddCommand",
                   // the screen manager's start-up: its UI functions, the effects' commands and
                   // the templates' section of the new strings
                   "kv->GetMutex PART_FX_LOAD",
                   // the timeline's eleven functions
                   "Console_AddCommand", "Console_AddCommand", "Console_AddCommand",
                   "Console_AddCommand", "Console_AddCommand", "Console_AddCommand",
                   "Console_AddCommand", "Console_AddCommand", "Console_AddCommand",
                   "Console_AddCommand", "Console_AddCommand",
                   "kv->PlayMusic",
                   "Wardrobe::Initialize",
                   "Console_AddCommand",
                   "Console_AddCommand",
                   "Console_AddCommand",
                   "PhysicsManager::Initialize"};
    // The screen manager's 64 UI functions follow the analytics' three, before the effects'
    // commands.
    expected.insert(expected.begin() + 4, 64, "Console_AddCommand");
    EXPECT_EQ(expected, NamesSinceBoot());
    EXPECT_TRUE(GetScreenSize().centered);
    // The noise filter was loaded, then given the player's grain strength (0.18 without a
    // profile) over the 0.16 it loads with.
    ASSERT_NE(nullptr, FilterNoiseTestAccess().noise_bitmap);
    EXPECT_STREQ(FILTER_NOISE_BITMAP, FilterNoiseTestAccess().noise_bitmap->name);
    EXPECT_FLOAT_EQ(0.18f, FilterNoiseTestAccess().noise.current);

    // At full volume under the player's music volume, at once.
    StubCall music = FrameworkStubs::Calls("kv->PlayMusic").at(0);
    EXPECT_EQ("music/main-theme", music.text);
    EXPECT_EQ((std::vector<double>{0.75, 0.0}), music.numbers);
    Names functions;
    for (const StubCall &call : FrameworkStubs::Calls("Console_AddCommand"))
        functions.push_back(call.text);
    auto analytics = std::find(functions.begin(), functions.end(), "Analyst_LogEvent");
    ASSERT_LE(3, functions.end() - analytics);
    EXPECT_EQ((Names{"Analyst_LogEvent", "Analyst_LogEventLevelTime",
                     "Analyst_LogEventWithKeyValue"}),
              Names(analytics, analytics + 3));
    Names noise_functions(functions.end() - 3, functions.end());
    EXPECT_EQ((Names{"FilterNoiseFade", "SetFilterNoiseDefaults", "SetFilterNoiseParameters"}),
              noise_functions);
    EXPECT_EQ(TIMELINE_TRANSITION_FADE_BLACK, g_Timeline.GetDefaultTransition());
    // The loading screen is preloaded and entered on top.
    Screen &loading = FrameworkStubs::LoadingScreen();
    EXPECT_TRUE(loading.IsPreloaded());
    ASSERT_EQ(1, g_ScreenManager.GetNumScreensInStack());
    EXPECT_EQ(&loading, g_ScreenManager.PeekScreen(0));
    EXPECT_TRUE(loading.IsEntered());
}

TEST_F(ProgramInitTest, TheGrainStrengthComesFromTheActiveProfile) {
    struct Case {
        const char *name;
        bool profile;
        const char *noise_effect; // null: not set
        float strength;
    } cases[] = {
        {"no active profile", false, nullptr, 0.18f},
        {"no value", true, nullptr, 0.18f},
        {"no grain", true, "0", 0.0f},
        {"a value", true, "0.5", 0.5f},
    };
    Profile *player = g_ActiveProfile;
    ASSERT_NE(nullptr, player);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FrameworkStubs::Reset();
        player->RemoveAttribute("OPTIONS", "noise_effect", "value");
        if (c.noise_effect)
            player->SetValue("OPTIONS", "noise_effect", "value", c.noise_effect);
        g_ActiveProfile = c.profile ? player : nullptr;
        g_FilterNoise.SetNoiseAlpha(0.9f, false);
        EXPECT_TRUE(ProgramInit());
        EXPECT_FLOAT_EQ(c.strength, FilterNoiseTestAccess().noise.current);
        EXPECT_EQ(1.0f, FilterNoiseTestAccess().noise.progress); // set at once, not faded
        g_ActiveProfile = player;
    }
}

// The game's listener hears of the active profile once the game is ready for it.
TEST(ProgramInit, HandsTheGameListenerToTheProfiles) {
    FrameworkBoot boot;
    boot.Configure("NO_MULTITHREADED_SAVING");
    ASSERT_TRUE(boot.BootAndStart());
    EXPECT_EQ(0, FrameworkStubs::Count("ProfileChangeListener::OnProfileActivated"));
    g_ProfileManager.SetReadyToLogInProfiles();
    EXPECT_EQ(1, FrameworkStubs::Count("ProfileChangeListener::OnProfileActivated"));
}

TEST_F(ProgramInitTest, GoesOnWithoutALoadingScreenOrGameHooks) {
    FrameworkStubs::LoadingScreen().SetName("NotLoading");
    SetGameHooks(GameHooks{});
    RecordingLog log;
    g_FilterNoise.SetNoiseAlpha(0.9f, false);
    EXPECT_TRUE(ProgramInit());
    EXPECT_EQ(0, g_ScreenManager.GetNumScreensInStack());
    EXPECT_EQ(0, FrameworkStubs::Count("ProfileManager::SetProfileChangeListener"));
    EXPECT_EQ(0, FrameworkStubs::Count("PhysicsManager::Initialize"));
    EXPECT_FLOAT_EQ(0.18f, FilterNoiseTestAccess().noise.current); // the rest still ran
    EXPECT_EQ(1, log.CountContaining(RecordingLog::LOG, "ProgramInit: there is no screen 'Loading'"));
}

TEST(ProgramInitMusic, TheLogoSplashStartsNoMusic) {
    for (const char *features : {"NEWS", "LOGO_SPLASH"}) {
        SCOPED_TRACE(features);
        FrameworkBoot boot;
        boot.Configure(features);
        ASSERT_TRUE(boot.Boot());
        MusicAndTextsIntoStubs rows;
        boot.Frame();
        EXPECT_EQ(std::string(features) == "NEWS" ? 1 : 0,
                  FrameworkStubs::Count("kv->PlayMusic"));
    }
}

// A grain fade just begun: its progress shows how much update time the filter was given.
void StartGrainFade() {
    g_FilterNoise.SetNoiseAlpha(0.0f, false);
    g_FilterNoise.SetNoiseAlpha(1.0f, true);
}

// A screen that notes the time of each step it is given.
class StepScreen : public Screen {
  public:
    void Update(float dt) override { steps.push_back(dt); }
    std::vector<double> steps;
};

TEST(ProgramUpdate, FastForwardRunsAHundredShortStepsWhateverTheFrameTime) {
    FrameworkBoot boot;
    boot.Configure("FAST_FORWARD");
    ASSERT_TRUE(boot.BootAndStart());
    // The screen manager's own fast-forward would run steps of its own inside each of them.
    ScreenManagerTestAccess(g_ScreenManager).fast_forward = false;
    static StepScreen screen;
    ScreenTestAccess(screen).preloaded = true;
    for (double frame_ms : {9.0, 150.0, 400.0}) {
        SCOPED_TRACE(frame_ms);
        FrameworkStubs::Reset(); // empties the stack
        g_ScreenManager.PushScreen(&screen, 0);
        StartGrainFade();
        ScreenManagerTestAccess(g_ScreenManager).skip_next_frame_time = false;
        screen.steps.clear();
        boot.Frame(frame_ms);
        // Every update of the screen manager is one step of the screens, given its time.
        const std::vector<double> &steps = screen.steps;
        ASSERT_EQ(100u, steps.size());
        double shortest = 1.0, longest = 0.0;
        for (double step : steps) {
            shortest = std::min(shortest, step);
            longest = std::max(longest, step);
        }
        EXPECT_GE(shortest, 0.01 - 1e-6);
        EXPECT_LE(longest, 0.1 + 1e-6);
        EXPECT_LT(shortest, longest); // drawn anew for each step
        // The noise filter still runs once, with the frame's own time.
        double expected_dt = frame_ms > 200.0 ? 0.030 : frame_ms / 1000.0;
        EXPECT_NEAR(expected_dt, FilterNoiseTestAccess().noise.progress, 1e-4);
    }
}

TEST(ProgramUpdate, NothingAdvancesForTheCaptureSplashOrTheConsoleButDrawingGoesOn) {
    struct Case {
        const char *features;
        bool console_open;
        int updates;
    } cases[] = {
        {"NEWS", false, 1},
        {"CAPTURE_SPLASH", false, 0},
        {"NEWS", true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.features) + (c.console_open ? " console" : ""));
        FrameworkBoot boot;
        ASSERT_TRUE(
            WriteImageFile(boot.core.tree.ResPath(FILTER_EDGES_BITMAP), 8, 8, Rgba{0, 0, 0, 255}));
        boot.Configure(c.features);
        ASSERT_TRUE(boot.BootAndStart());
        if (c.console_open)
            KVI_ToggleConsole(&kv_console);
        ASSERT_EQ(c.console_open, ProgramRecord()->parms.console_open);
        FrameworkStubs::Reset();
        StartGrainFade();
        g_FilterNoise.SetEdgeAlpha(0.5f, false);
        KvRecorder recorder;
        int draws = g_ScreenManager.GetDrawCount();
        int steps = ScreenManagerTestAccess(g_ScreenManager).step_count;
        boot.Frame();
        EXPECT_EQ(c.updates, ScreenManagerTestAccess(g_ScreenManager).step_count - steps);
        EXPECT_NEAR(c.updates * 0.016, FilterNoiseTestAccess().noise.progress, 1e-4);
        EXPECT_EQ(draws + 1, g_ScreenManager.GetDrawCount());
        EXPECT_EQ(1, recorder.Count("DrawQuad", FILTER_EDGES_BITMAP)); // the filter's edges
    }
}

// The corner art is 33 x 21 pixels: halved to whole pixels it is 16 x 10.
class CornerFrameTest : public ::testing::Test {
  protected:
    void BootWith(const char *features) {
        ASSERT_TRUE(WriteImageFile(boot.core.tree.ResPath(PROGRAM_CORNER_BITMAP), 33, 21,
                                   Rgba{255, 255, 255, 255}));
        ASSERT_TRUE(
            WriteImageFile(boot.core.tree.ResPath(FILTER_EDGES_BITMAP), 8, 8, Rgba{0, 0, 0, 255}));
        boot.Configure(features);
        ASSERT_TRUE(boot.BootAndStart());
        FrameworkStubs::Reset();
        ScreenManagerTestAccess(g_ScreenManager).size.origin = Vector2(10.0f, 20.0f);
        ScreenManagerTestAccess(g_ScreenManager).size.width = 1000;
        ScreenManagerTestAccess(g_ScreenManager).size.height = 750;
        ScreenManagerTestAccess(g_ScreenManager).size.cover_scale = 1.5f;
    }
    FrameworkBoot boot;
};

TEST_F(CornerFrameTest, DrawsTheCornerFourTimesOnePixelPastTheVirtualScreen) {
    BootWith("NEWS");
    KvRecorder recorder;
    ProgramDraw(0.016f);
    // First the screens' frame (an empty stack clears the screen), then the noise filter, which
    // has no grain image in this tree and no edges to draw.
    // The corner art was taken at the first frame and is held for the run.
    EXPECT_EQ((Names{"SetDepth", "SetProjectionParameters", "ClearDepth", "ClearScreen", "SetDepth",
                     "SetColor", "SetBlend", "SetAlpha", "DrawBitmapRS", "DrawBitmapRS",
                     "DrawBitmapRS", "DrawBitmapRS"}),
              recorder.Rows());
    EXPECT_EQ(std::vector<double>{KV_BLEND_NORMAL}, recorder.Calls("SetBlend").at(0).numbers);
    EXPECT_EQ(std::vector<double>{1.0}, recorder.Calls("SetAlpha").at(0).numbers);
    // hw = 16 * 1.5 = 24, hh = 10 * 1.5 = 15
    const float pi = kPi;
    const float expected[4][4] = {
        {10 + 24 - 1, 20 + 15 - 1, 0.0f, 1.5f},
        {10 + 1000 - 24 + 1, 20 + 15 - 1, pi / 2, 1.5f},
        {10 + 1000 - 24 + 1, 20 + 750 - 15 + 1, pi, 1.5f},
        {10 + 24 - 1, 20 + 750 - 15 + 1, -pi / 2, 1.5f},
    };
    std::vector<KvRecorder::Call> corners = recorder.Calls("DrawBitmapRS");
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(PROGRAM_CORNER_BITMAP, corners[i].text);
        for (int j = 0; j < 4; ++j)
            EXPECT_FLOAT_EQ(expected[i][j], (float)corners[i].numbers.at(j));
    }
}

TEST_F(CornerFrameTest, NoFrameWithoutBordersOrWithTheGameHidingThem) {
    BootWith("NO_BORDERS");
    g_FilterNoise.SetEdgeAlpha(0.5f, false);
    KvRecorder recorder;
    ProgramDraw(0.016f);
    EXPECT_EQ(0, recorder.Count("DrawBitmapRS"));
    // The filter is drawn all the same.
    EXPECT_EQ(1, recorder.Count("DrawQuad", FILTER_EDGES_BITMAP));
}

TEST_F(CornerFrameTest, TheGamesBorderSwitchHidesTheFrame) {
    BootWith("NEWS");
    FrameworkStubs::borders_hidden = true;
    KvRecorder recorder;
    ProgramDraw(0.016f);
    EXPECT_EQ(0, recorder.Count("DrawBitmapRS"));
}

KvBitmap *NoBitmap(const char *, KvCacheMode) { return nullptr; }

TEST_F(CornerFrameTest, NoFrameWhenTheCornerArtCannotBeHad) {
    BootWith("NEWS");
    g_HeldResources.ReleaseAll();
    auto load_bitmap = kv->LoadBitmap;
    kv->LoadBitmap = NoBitmap;
    {
        KvRecorder recorder;
        ProgramDraw(0.016f);
        EXPECT_EQ(0, recorder.Count("DrawBitmapRS"));
    }
    kv->LoadBitmap = load_bitmap;
}

// A screen on top of the stack that notes the events it is given as "type key".
class InputScreen : public Screen {
  public:
    bool OnInputEvent(KvEvent *event) override {
        heard.push_back(std::to_string(event->type) + " " + std::to_string(event->key_code));
        return false;
    }
    std::vector<std::string> heard;
};

// The input screen on top of the stack, faded in, with every screen preloaded.
InputScreen *StackInputScreen() {
    static InputScreen screen;
    ScreenTestAccess(screen).preloaded = true;
    if (!g_ScreenManager.IsInStack(&screen))
        g_ScreenManager.PushScreen(&screen, 0);
    screen.SetTrans(1.0f);
    g_ScreenManager.SetAllScreensPreloaded(true);
    screen.heard.clear();
    return &screen;
}

// Key L reads every effect file again: the effect a test keeps cached shows the file's new
// contents once it did.
const char kKeysEffect[] = "fxs/keys.lua";

bool WriteKeysEffect(FrameworkBoot &boot, int parts) {
    return boot.core.tree.WriteRes(kKeysEffect,
                                   "PartFXParm ('num_parts', " + std::to_string(parts) + ")");
}

TEST(ProgramOnEvent, TheDeveloperKeysActOnlyInDeveloperModeAndTheScreensStillGetTheEvent) {
    FrameworkBoot boot;
    ASSERT_TRUE(boot.BootAndStart());
    ASSERT_TRUE(WriteKeysEffect(boot, 1));
    PartFX *effect = g_PartFXManager.GetFX(kKeysEffect);
    struct Case {
        bool developer;
        int type;
        int key;
        bool reloads;       // the effects
        const char *action; // of the game's hooks; null: none
    } cases[] = {
        {false, KV_EVENT_KEY_DOWN, 76, false, nullptr},
        {false, KV_EVENT_KEY_DOWN, 82, false, nullptr},
        {true, KV_EVENT_KEY_DOWN, 76, true, nullptr},
        {true, KV_EVENT_KEY_DOWN, 82, false, "ShapeCache::DumpShapes"},
        {true, KV_EVENT_KEY_UP, 76, false, nullptr},
        {true, KV_EVENT_KEY_DOWN, 77, false, nullptr},
    };
    int parts = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.developer << " " << c.type << " " << c.key);
        FrameworkStubs::Reset();
        int before = effect->num_parts;
        ASSERT_TRUE(WriteKeysEffect(boot, ++parts));
        InputScreen *screen = StackInputScreen();
        ProgramRecord()->parms.developer_mode = c.developer;
        KvEvent event;
        memset(&event, 0, sizeof(event));
        event.type = c.type;
        event.key_code = c.key;
        // A key down is taken by the screen manager (hot keys and focus), a key up is not.
        EXPECT_EQ(c.type == KV_EVENT_KEY_DOWN ? 1 : 0, ProgramOnEvent(event));
        EXPECT_EQ(c.action ? Names{c.action} : Names{}, FrameworkStubs::Names());
        EXPECT_EQ(c.reloads ? parts : before, effect->num_parts);
        EXPECT_EQ(effect, g_PartFXManager.GetFX(kKeysEffect));
        EXPECT_EQ(std::vector<std::string>{std::to_string(c.type) + " " + std::to_string(c.key)},
                  screen->heard);
    }
    g_ScreenManager.SetAllScreensPreloaded(false);
}

TEST(ProgramOnEvent, TheShapeKeyWithoutAGameHookOnlyReachesTheScreens) {
    FrameworkBoot boot;
    ASSERT_TRUE(boot.BootAndStart());
    SetGameHooks(GameHooks{});
    ProgramRecord()->parms.developer_mode = true;
    FrameworkStubs::Reset();
    SetGameHooks(GameHooks{});
    InputScreen *screen = StackInputScreen();
    KvEvent event;
    memset(&event, 0, sizeof(event));
    event.type = KV_EVENT_KEY_DOWN;
    event.key_code = 82;
    ProgramOnEvent(event);
    EXPECT_EQ(Names{}, FrameworkStubs::Names());
    EXPECT_EQ(std::vector<std::string>{"8 82"}, screen->heard);
    g_ScreenManager.SetAllScreensPreloaded(false);
}

TEST(ProgramOnEvent, QueuedKeysOfTheCoreReachTheProgram) {
    FrameworkBoot boot;
    // Without borders no corner art is asked for: this tree has none.
    boot.Configure("NO_BORDERS", "", true);
    ASSERT_TRUE(boot.BootAndStart());
    ASSERT_TRUE(ProgramRecord()->parms.developer_mode); // written by the core
    ASSERT_TRUE(WriteKeysEffect(boot, 1));
    PartFX *effect = g_PartFXManager.GetFX(kKeysEffect);
    ASSERT_TRUE(WriteKeysEffect(boot, 2));
    KVI_PostKeyEvent(KV_EVENT_KEY_DOWN, 76);
    boot.Frame();
    EXPECT_EQ(2, effect->num_parts);
}

TEST(HasRunForNinetySeconds, NeedsAProfileAndMoreThanNinetySeconds) {
    FrameworkBoot boot;
    ASSERT_TRUE(boot.Boot());
    Profile *player = g_ActiveProfile;
    ASSERT_NE(nullptr, player);
    struct Case {
        bool profile;
        int32_t ms;
        bool answer;
    } cases[] = {
        {true, 89999, false}, {true, 90000, false}, {true, 90001, true},
        {false, 90001, false}, {false, 500000, false}, {true, 500000, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.profile << " " << c.ms);
        g_ActiveProfile = c.profile ? player : nullptr;
        boot.core.clock.AdvanceMs(c.ms - kv->GetTime());
        ASSERT_EQ(c.ms, kv->GetTime());
        EXPECT_EQ(c.answer, HasRunForNinetySeconds());
    }
    g_ActiveProfile = player;
}

} // namespace
