#include "program/manager.h"

#include <string.h>

#include "korva-string.h"
#include "lua/analyst-lua.h"
#include "lua/feature-manager-lua.h"
#include "lua/lua-manager.h"
#include "lua/profile-lua.h"
#include "managers/analyst.h"
#include "managers/audio-manager.h"
#include "managers/feature-manager.h"
#include "managers/game-hooks.h"
#include "managers/held-resources.h"
#include "managers/localization-manager.h"
#include "managers/profile-manager.h"
#include "managers/program-record.h"
#include "particles/part-fx-manager.h"
#include "program/general-lua.h"
#include "screens/achievement-manager.h"
#include "screens/ai-player-manager.h"
#include "screens/filter-noise.h"
#include "screens/game-manager.h"
#include "screens/leaderboards-manager.h"
#include "screens/news-fetcher.h"
#include "screens/screen-manager.h"
#include "screens/timeline.h"

Manager g_Manager;

namespace {

// The news image may take this share of the virtual screen.
const float kNewsAreaWidth = 0.96f;
const float kNewsAreaHeight = 0.8f;

// The core writes the developer-mode flag of the video parameters only at its initialisation,
// after the start-up event; its feature list says it already.
bool DeveloperModeAtStartUp() {
    return KV_StrHasWord(kv->CallExtension("ProgramInfo", "Features"), "DEVELOPER_MODE");
}

} // namespace

bool Manager::Initialize() {
    // Unpacked development data is searched after everything else. The user folder is never a
    // search path: user files are always named with their "user://" prefix.
    if (DeveloperModeAtStartUp())
        kv->AddSearchPath("res://data-src", false);
    KvVideoParams &parms = ProgramRecord()->parms;
    g_LuaManager.Initialize();
    RegisterGeneralLuaFunctions();
    g_FeatureManager.Initialize();
    RegisterFeatureLuaFunctions();
    parms.windowed = !g_FeatureManager.FeatureExists("START_FULLSCREEN");
    g_AudioManager.Initialize();
    g_LocalizationManager.Initialize();
    RegisterProfileLuaFunctions();
    g_ProfileManager.Initialize();
    g_PartFXManager.RegisterCommands();
    g_GameManager.Initialize();
    // After the profiles, whose index may have remembered full screen.
    if (g_FeatureManager.FeatureExists("ALWAYS_START_WINDOWED"))
        parms.windowed = true;
    return true;
}

bool Manager::LateInitialize() {
    g_DisplayRequest.Take(ProgramRecord()->parms);
    g_LocalizationManager.LoadLocalizedTexts();
    g_AIPlayerManager.Initialize();
    if (g_FeatureManager.FeatureExists("AUTO_TESTING_MODE"))
        g_AIPlayerManager.Start();
    if (g_FeatureManager.FeatureExists("ACHIEVEMENTS"))
        g_AchievementManager.Initialize();
    if (g_FeatureManager.FeatureExists("LEADERBOARDS"))
        g_LeaderboardsManager.Initialize();
    // Scripts may call the analytics functions in every build; only the feature sends anything.
    RegisterAnalystLuaFunctions();
    if (g_FeatureManager.FeatureExists("ANALYST"))
        g_Analyst.Enable();
    g_ScreenManager.Init(g_DisplayRequest.Get().reference_width,
                         g_DisplayRequest.Get().reference_height);
    if (g_FeatureManager.FeatureExists("NEWS") &&
        !g_FeatureManager.FeatureExists("NO_EXTERNAL_LINKS")) {
        // The virtual screen size is the one the screen manager has just set up.
        int width = (int)((float)GetScreenSize().width * kNewsAreaWidth);
        int height = (int)((float)GetScreenSize().height * kNewsAreaHeight);
        g_NewsFetcher.Start(width, height);
    }
    g_Timeline.RegisterLuaFunctions();
    // The profiles are loaded: the timeline of their saved event is resumed later, not replaced.
    g_Timeline.SetStartTimeline("timeline.xml");
    return true;
}

void Manager::Shutdown() {
    kv->Log(KV_LOG_SYSTEM, "Manager::Shutdown.\n");
    g_LocalizationManager.Shutdown();
    g_ScreenManager.Shutdown();
    // What the game, the achievements, the screen filter and the particle effects hold goes back
    // while the core that counts it still runs: the core's exit check then names only what was
    // really lost. The effects go after the screens' emitters and the game's materials, which
    // point at them.
    if (GetGameHooks().Shutdown != nullptr)
        GetGameHooks().Shutdown();
    g_AchievementManager.Shutdown();
    g_FilterNoise.Unload();
    g_PartFXManager.Shutdown();
    g_Timeline.Reset();
    g_LuaManager.Shutdown();
    // What was asked for by name and kept for the run goes back after every screen, script and
    // game object that used it has stopped.
    g_HeldResources.ReleaseAll();
    g_Analyst.Disable();
    // The clients' locks go back while the core, which frees every mutex it made, still runs.
    g_LeaderboardsManager.Shutdown();
    // Last: a profile written on its own thread must reach the disk before the process ends.
    g_ProfileManager.WaitForSaving();
}
