// The framework's start-up and shutdown over the stubbed services: which services start, in which
// order, and what the features change.
#include <gtest/gtest.h>

#include <stdarg.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core-state.h"
#include "framework-boot.h"
#include "framework-stubs.h"
#include "korva-string.h"
#include "lua/lua-manager.h"
#include "managers/analyst.h"
#include "managers/audio-manager.h"
#include "managers/held-resources.h"
#include "managers/localization-manager.h"
#include "managers/profile-manager.h"
#include "managers/program-record.h"
#include "particles/part-fx-manager.h"
#include "program/manager.h"
#include "program/program-hooks.h"
#include "recording-log.h"
#include "screens/ai-player-manager.h"
#include "screens/filter-noise.h"
#include "screens/leaderboards-manager.h"
#include "screens/news-fetcher.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/timeline.h"
#include "test-bitmap.h"

namespace {

using Names = std::vector<std::string>;

// The name a logged call stands for: analytics shows its start by registering its Lua
// functions, the news fetcher by its first fetch (which, without a news address, says so).
std::string StepOf(const StubCall &call) {
    if (call.name == "Console_AddCommand" && call.text == "Analyst_LogEvent")
        return "Analyst::RegisterLuaFunctions";
    if (call.name == "kv->Log news")
        return "NewsFetcher::Start";
    return call.name;
}

// The names of the logged calls that are among the given ones, in log order.
Names NamesAmong(const Names &wanted) {
    Names found;
    for (const StubCall &call : FrameworkStubs::Calls())
        for (const std::string &w : wanted)
            if (StepOf(call) == w)
                found.push_back(w);
    return found;
}

TEST(ManagerStartUp, TheStartUpEventStartsTheFirstServicesInOrder) {
    FrameworkBoot boot;
    boot.config.application += " locale=\"xx\"";
    boot.config.developer += " logging=\"1\"";
    ASSERT_TRUE(boot.Boot());
    // Lua first with the engine's and the general bindings; the features' functions follow, then
    // audio and localisation; the profiles register theirs, the game manager its own after the
    // effects' commands, which every state offers, the effects' own Lua state among them. Nothing
    // else is asked of the platform meanwhile.
    for (const std::string &name : FrameworkStubs::Names())
        EXPECT_EQ("Console_AddCommand", name);
    for (const char *command : {"PartFXParm", "PartBurstParm", "FXParm", "PartFXAddNew",
                                "FXAddNew", "AddFX"}) {
        EXPECT_TRUE(g_LuaManager.IsLuaFunction(g_PartFXManager.GetLuaState(), command)) << command;
        EXPECT_TRUE(g_LuaManager.IsLuaFunction(g_LuaManager.GetMainState(), command)) << command;
    }
    Names functions;
    for (const StubCall &call : FrameworkStubs::Calls("Console_AddCommand"))
        functions.push_back(call.text);
    // Each service's functions come after the last of the service before it.
    const Names families[] = {
        {"KV_LoadBitmap", "KV_DrawBitmap", "GetOverscan"},
        {"GetVersionString", "PlaySound", "Print"},
        {"FM_ProductFeatureExists", "FM_GetProductValue", "FM_UsesPackage"},
        {"AddProfile", "SetProfileValue", "GetStatisticsInt"},
        {"SetActiveGame", "DeleteGameState"},
    };
    size_t last_of_before = 0;
    for (const Names &family : families) {
        size_t first = functions.size(), last = 0;
        for (const std::string &name : family) {
            auto at = std::find(functions.begin(), functions.end(), name);
            ASSERT_NE(functions.end(), at) << name;
            size_t index = (size_t)(at - functions.begin());
            first = std::min(first, index);
            last = std::max(last, index);
        }
        EXPECT_GE(first, last_of_before) << family.front();
        last_of_before = last;
    }
    lua_State *main_state = g_LuaManager.GetMainState();
    ASSERT_NE(nullptr, main_state);
    for (const char *name : {"KV_DrawBitmap", "PlaySound", "FM_ProductFeatureExists", "FM_UsesPackage"})
        EXPECT_TRUE(g_LuaManager.IsLuaFunction(main_state, name)) << name;

    // The audio manager started before the localisation manager.
    std::string log = boot.core.LogFileText();
    size_t audio = log.find("AudioManager::Initialize.");
    size_t localization = log.find("Initializing language translation.");
    ASSERT_NE(std::string::npos, audio) << log;
    ASSERT_NE(std::string::npos, localization) << log;
    EXPECT_LT(audio, localization);
    EXPECT_FLOAT_EQ(0.75f, g_AudioManager.GetSoundVolume());
    EXPECT_TRUE(g_LocalizationManager.IsActive());
}

TEST(ManagerStartUp, TheFeaturesDecideBetweenWindowAndFullScreen) {
    struct Case {
        const char *features;
        bool windowed;
    } cases[] = {
        {"START_FULLSCREEN,ALWAYS_START_WINDOWED", true},
        {"START_FULLSCREEN", false},
        {"SHOW_NOTHING", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.features);
        FrameworkBoot boot;
        boot.Configure(c.features);
        ASSERT_TRUE(boot.Boot());
        EXPECT_EQ(c.windowed, ProgramRecord()->parms.windowed);
        // The core chose its display mode with the flag the start-up handed back.
        EXPECT_EQ(c.windowed, KVI_GetCurrentParams()->windowed);
    }
}

std::vector<std::pair<std::string, bool>> search_path_requests;

void RecordSearchPath(const char *path, bool add_first) {
    search_path_requests.emplace_back(path ? path : "(null)", add_first);
}

TEST(ManagerStartUp, DeveloperModeAddsTheDevelopmentDataAsTheLastSearchPath) {
    for (bool developer : {false, true}) {
        SCOPED_TRACE(developer);
        FrameworkBoot boot;
        boot.Configure("NEWS", "", developer);
        ASSERT_TRUE(boot.Boot());
        int count = kv->GetNumSearchPaths();
        ASSERT_GT(count, 0);
        std::string last = kv->GetSearchPath(count - 1);
        EXPECT_EQ(developer, last == "res://data-src/") << last;

        // Nothing else is asked for: not the user folder, which the core would refuse.
        search_path_requests.clear();
        auto add_search_path = kv->AddSearchPath;
        kv->AddSearchPath = RecordSearchPath;
        g_Manager.Initialize();
        kv->AddSearchPath = add_search_path;
        std::vector<std::pair<std::string, bool>> expected;
        if (developer)
            expected.emplace_back("res://data-src", false);
        EXPECT_EQ(expected, search_path_requests);
    }
}

int (*print_before_start)(const char *format, ...) = nullptr;
int (*log_before_start)(int level, const char *format, ...) = nullptr;

int RecordNewsStart(int level, const char *format, ...) {
    if (KV_StrStartsWith(format, "NewsFetcher: no product value news_url"))
        FrameworkStubs::Record("kv->Log news");
    va_list args;
    va_start(args, format);
    std::string text = RecordingLog::FormatArgs(format, args);
    va_end(args);
    return log_before_start(level, "%s", text.c_str());
}

// The achievement and leaderboards managers announce their start first thing.
int RecordManagerStarts(const char *format, ...) {
    if (KV_StrEqual(format, "AchievementManager Initializing.\n"))
        FrameworkStubs::Record("AchievementManager::Initialize");
    if (KV_StrEqual(format, "LeaderboardsManager Initializing.\n"))
        FrameworkStubs::Record("LeaderboardsManager::Initialize");
    va_list args;
    va_start(args, format);
    std::string text = RecordingLog::FormatArgs(format, args);
    va_end(args);
    return print_before_start("%s", text.c_str());
}

// The first frame (the late start-up) with the managers' start recorded among the stubs' calls.
// The leaderboards start once a run: an earlier test's start is forgotten first.
void StartRecordingPrints(FrameworkBoot &boot) {
    g_LeaderboardsManager.Shutdown();
    print_before_start = kv->Print;
    log_before_start = kv->Log;
    kv->Print = RecordManagerStarts;
    kv->Log = RecordNewsStart;
    boot.Frame();
    kv->Print = print_before_start;
    kv->Log = log_before_start;
}

TEST(ManagerLateStartUp, TheFeaturesChooseTheLateServices) {
    const Names late{"AIPlayer::Start", "AchievementManager::Initialize",
                     "LeaderboardsManager::Initialize", "Analyst::RegisterLuaFunctions",
                     "NewsFetcher::Start"};
    struct Case {
        const char *features;
        Names started;
        bool analytics;
    } cases[] = {
        {"NOTHING_ELSE", {"Analyst::RegisterLuaFunctions"}, false},
        {"AUTO_TESTING_MODE,ACHIEVEMENTS,LEADERBOARDS,ANALYST,NEWS", late, true},
        {"NEWS,NO_EXTERNAL_LINKS", {"Analyst::RegisterLuaFunctions"}, false},
        {"TEST_NEWS,ANALYST_LIVELOGGER", {"Analyst::RegisterLuaFunctions"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.features);
        FrameworkBoot boot;
        boot.Configure(c.features);
        ASSERT_TRUE(boot.Boot());
        StartRecordingPrints(boot);
        EXPECT_EQ(c.started, NamesAmong(late));
        EXPECT_EQ(c.analytics, g_Analyst.IsEnabled());
        EXPECT_EQ(c.started == late, g_NewsFetcher.IsStarted());
        // The feature also switches the automatic player on.
        EXPECT_EQ(std::string(c.features).find("AUTO_TESTING_MODE") != std::string::npos,
                  g_AIPlayerManager.IsActive());
    }
}

KvFileHandle *(*core_open_file)(const char *name, const char *mode) = nullptr;

// The localised texts are read first: their file is opened.
KvFileHandle *OpenFileIntoStubs(const char *name, const char *mode) {
    if (KV_StrEqual(name, "localized-texts.xml") || KV_StrEqual(name, "timeline.xml"))
        FrameworkStubs::Record((std::string("kv->OpenFile ") + name).c_str());
    return core_open_file(name, mode);
}

KvMutex *(*core_get_mutex)(const char *name) = nullptr;

// The effect manager sets up its commands under its load lock.
KvMutex *GetMutexIntoStubs(const char *name) {
    if (KV_StrEqual(name, "PART_FX_LOAD"))
        FrameworkStubs::Record("kv->GetMutex PART_FX_LOAD");
    return core_get_mutex(name);
}

TEST(ManagerLateStartUp, RunsItsStepsInOrderWithTheVirtualScreenForTheNews) {
    FrameworkBoot boot;
    boot.Configure("AUTO_TESTING_MODE,ACHIEVEMENTS,LEADERBOARDS,ANALYST,NEWS");
    boot.config.application += " reference_resolution=\"1000x750\"";
    ASSERT_TRUE(boot.core.tree.WriteRes(
        "timeline.xml", "<?xml version=\"1.0\"?>\n<root>\n<array id=\"timeline\">\n"
                        "<node id=\"title\" screens=\"Loading\"/>\n</array>\n</root>\n"));
    ASSERT_TRUE(boot.Boot());
    core_open_file = kv->OpenFile;
    core_get_mutex = kv->GetMutex;
    kv->OpenFile = OpenFileIntoStubs;
    kv->GetMutex = GetMutexIntoStubs;
    StartRecordingPrints(boot);
    kv->OpenFile = core_open_file;
    kv->GetMutex = core_get_mutex;
    Names steps{"kv->OpenFile localized-texts.xml",
                "AIPlayer::Start", // the automatic player's start, after its manager's
                "AchievementManager::Initialize",
                "LeaderboardsManager::Initialize",
                "Analyst::RegisterLuaFunctions",
                "kv->GetMutex PART_FX_LOAD", // the screen manager's start-up: effect commands
                "NewsFetcher::Start",
                "kv->OpenFile timeline.xml"}; // the timeline made active
    // The effects' commands were registered once already by the first start-up.
    Names among = NamesAmong(steps);
    among.erase(among.begin(),
                std::find(among.begin(), among.end(), "kv->OpenFile localized-texts.xml"));
    EXPECT_EQ(steps, among);
    EXPECT_EQ(1000, GetScreenSize().reference_width);
    EXPECT_EQ(750, GetScreenSize().reference_height);
    // The virtual screen is the display the core chose; the news take their share of it.
    const KvVideoParams &video = ProgramRecord()->parms;
    ASSERT_EQ(video.width, GetScreenSize().width);
    ASSERT_EQ(video.height, GetScreenSize().height);
    EXPECT_EQ((int)((float)video.width * 0.96f), g_NewsFetcher.GetAreaWidth());
    EXPECT_EQ((int)((float)video.height * 0.8f), g_NewsFetcher.GetAreaHeight());
    EXPECT_TRUE(g_Analyst.IsEnabled());
    // The timeline's Lua functions come just before its file is read.
    Names names = FrameworkStubs::Names();
    int opened = FrameworkStubs::IndexOf("kv->OpenFile timeline.xml");
    ASSERT_GT(opened, 0);
    EXPECT_EQ("Console_AddCommand", names.at(opened - 1));
    EXPECT_EQ("EventExists", FrameworkStubs::Calls().at(opened - 1).text);
    EXPECT_EQ(1000, g_Manager.GetRequestedParams().reference_width);
}

// Puts the framework's log lines into the stub log, so their order against the services shows.
int LogIntoStubs(int level, const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = RecordingLog::FormatArgs(format, args);
    va_end(args);
    FrameworkStubs::Record("kv->Log", {(double)level}, text);
    return (int)text.size();
}

int PrintIntoStubs(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = RecordingLog::FormatArgs(format, args);
    va_end(args);
    FrameworkStubs::Record("kv->Print", {}, text);
    return (int)text.size();
}

// The wait for profile saving comes last; the saving tests show that a save asked for just
// before the shutdown is on disk when it returns.
TEST(ManagerShutdown, LogsFirstThenStopsTheServicesInOrder) {
    FrameworkBoot boot;
    boot.config.application += " locale=\"xx\""; // so that the localisation manager has work
    // The screen filter's two pictures, the corner art and the music, which the shutdown gives
    // back.
    for (const char *picture : {FILTER_NOISE_BITMAP, FILTER_EDGES_BITMAP, PROGRAM_CORNER_BITMAP})
        ASSERT_TRUE(
            WriteImageFile(boot.core.tree.ResPath(picture), 8, 8, Rgba{128, 128, 128, 255}));
    ASSERT_TRUE(boot.core.tree.WriteRes("music/main-theme.ogg", "OggS"));
    ASSERT_TRUE(boot.core.tree.WriteRes(
        "timeline.xml", "<?xml version=\"1.0\"?>\n<root>\n<array id=\"timeline\">\n<node id=\"title\" screens=\"Loading\"/>\n"
                        "</array>\n</root>\n"));
    ASSERT_TRUE(boot.BootAndStart());
    ASSERT_STREQ("timeline.xml", g_Timeline.GetActiveTimeline());
    // The start-up's own profile saves run on their thread; on a busy machine they could still
    // be running, and be reported, when the shutdown waits for saving.
    g_ProfileManager.WaitForSaving();
    FrameworkStubs::Reset();
    g_Analyst.Enable();
    auto core_log = kv->Log;
    auto core_print = kv->Print;
    kv->Log = LogIntoStubs;
    kv->Print = PrintIntoStubs;
    ProgramShutdown();
    kv->Log = core_log;
    kv->Print = core_print;
    // The screen filter's two pictures go back while the services that hold them stop; what was
    // held by name for the run goes back after the scripts.
    Names expected{"kv->Log", "kv->Print", "kv->Print", "kv->Print", "kv->Log", "kv->Print",
                   "kv->Print"};
    ASSERT_EQ(expected, FrameworkStubs::Names());
    StubCall first = FrameworkStubs::Calls().at(0);
    EXPECT_EQ("Manager::Shutdown.\n", first.text);
    EXPECT_EQ(std::vector<double>{KV_LOG_SYSTEM}, first.numbers);
    EXPECT_EQ("LocalizationManager::Shutdown\n", FrameworkStubs::Calls().at(1).text);
    EXPECT_EQ("Hibernating bitmap 'filters/filter-noise.png'..",
              FrameworkStubs::Calls().at(2).text);
    EXPECT_EQ("Hibernating bitmap 'filters/filter-edges.png'..",
              FrameworkStubs::Calls().at(3).text);
    StubCall lua = FrameworkStubs::Calls().at(4);
    EXPECT_EQ(nullptr, g_Timeline.GetActiveTimeline()); // forgotten with the screens
    EXPECT_EQ("LuaManager::Shutdown.\n", lua.text);
    EXPECT_EQ(std::vector<double>{KV_LOG_SYSTEM}, lua.numbers);
    EXPECT_EQ(nullptr, g_LuaManager.GetMainState());
    EXPECT_EQ("Hibernating sound 'music/main-theme'..", FrameworkStubs::Calls().at(5).text);
    EXPECT_EQ("Hibernating bitmap 'filters/corner.png'..", FrameworkStubs::Calls().at(6).text);
    EXPECT_EQ(0, g_HeldResources.Count());
    EXPECT_FALSE(g_Analyst.IsEnabled());
}

TEST(ManagerShutdown, TheCoreShutsTheFrameworkDown) {
    FrameworkBoot boot;
    ASSERT_TRUE(boot.BootAndStart());
    // The stacked screens leave on the way out.
    Screen &loading = FrameworkStubs::LoadingScreen();
    ASSERT_TRUE(g_ScreenManager.IsInStack(&loading));
    ASSERT_TRUE(loading.IsEntered());
    g_Analyst.Enable();
    boot.core.Shutdown();
    EXPECT_TRUE(loading.HasLeft());
    EXPECT_FALSE(loading.IsInStack());
    EXPECT_FALSE(g_Analyst.IsEnabled());
}

} // namespace
