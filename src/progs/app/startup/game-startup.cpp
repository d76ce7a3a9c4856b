#include "startup/game-startup.h"

#include "editors/editor-screens.h"
#include "game/ai-player-baron-tumble.h"
#include "game/baron-tumble-profile-listener.h"
#include "game/character-head.h"
#include "game/game-baron-tumble.h"
#include "game/map-progress.h"
#include "game/wardrobe.h"
#include "managers/game-hooks.h"
#include "map/map-dialogs.h"
#include "map/world-map.h"
#include "meta/screen-achievements.h"
#include "meta/screen-hall-of-diamonds.h"
#include "meta/screen-level-set.h"
#include "meta/screen-loading.h"
#include "meta/screen-logo-splash.h"
#include "meta/screen-main-menu.h"
#include "meta/screen-phone-the-baron.h"
#include "meta/screen-postcard.h"
#include "meta/screen-wardrobe.h"
#include "meta/screen-world-previews.h"
#include "physics/actor-material.h"
#include "physics/game-behaviors.h"
#include "physics/physics-manager.h"
#include "physics/physics-services.h"
#include "physics/shape-cache.h"
#include "startup/physics-adapters.h"
#include "startup/physics-effects.h"

Screen *const kGameScreens[] = {
    &g_ScreenLoading,
    &g_ScreenLogoSplash,
    &g_ScreenMainMenu,
    &g_ScreenWardrobe,
    &g_ScreenAchievements,
    &g_ScreenReplayLevel,
    &g_ScreenResetProgress,
    &g_ScreenEditCell,
    &GetEditorScreens().object_lab,
    &GetEditorScreens().world_lab,
    &GetEditorScreens().world_parms,
    &GetEditorScreens().actor_parms,
    &GetEditorScreens().object_selector,
    &g_ScreenPhoneTheBaron,
    &g_ScreenWorldPreviews,
    &g_ScreenPostcard,
    &g_ScreenGameAlert,
    &g_ScreenHallOfDiamonds,
    &g_ScreenLevelSetMonocle,
    &g_ScreenLevelSetBigRock,
    &g_ScreenLevelSetBomb,
    &g_ScreenLevelSetOneRock,
};
const int kGameScreenCount = (int)(sizeof(kGameScreens) / sizeof(kGameScreens[0]));
// The game's automatic player registers itself when it is made; naming it here makes it part of
// every program that installs the game.
AIPlayer *const kGameAutoPlayer = &g_AIPlayerBaronTumble;

namespace {

// The game's behaviours are registered before any actor file is read: a shape read earlier (a
// level set's preview, the map's) would find no behaviour by its name and keep the default for
// good, so that a thrown bomb broke without going off in the first level of a start.
void InitializePhysics() {
    // "DEFAULT" first: the physics start-up makes it, and it must come before the game's own.
    PhysicsManager::Initialize(&g_ShapeCache);
    CreateGameBehaviors();
}

void DumpShapes() { g_ShapeCache.DumpShapes(); }

void InitializeWardrobe() { g_Wardrobe.Initialize(); }

// The developer's key Z hides the game's buttons and row, and with them the corner frame.
bool BordersHidden() { return g_GameBaronTumble.IsHudHidden(); }

// At the orderly shutdown: the game's own resources, the title screens' heads, the map's, the
// wardrobe items' pictures, the materials' sounds and every bitmap of the shape cache go back.
// The map's preview holds shapes' bitmaps, so it goes before the cache lets go of them.
void ShutdownGame() {
    g_GameBaronTumble.Unload();
    HeadSmall.Unload();
    HeadMedium.Unload();
    g_WorldMap.Unload();
    g_Wardrobe.Shutdown();
    ActorMaterial::ReleaseAllSounds();
    g_ShapeCache.ReleaseAllBitmaps();
}

} // namespace

void InstallGameHooks() {
    GameHooks hooks = {};
    hooks.InitializePhysics = InitializePhysics;
    hooks.InitializeWardrobe = InitializeWardrobe;
    hooks.DumpShapes = DumpShapes;
    hooks.BordersHidden = BordersHidden;
    hooks.Shutdown = ShutdownGame;
    hooks.profile_listener = &g_BaronTumbleProfileListener;
    SetGameHooks(hooks);
    InstallPhysicsServices();
    PhysicsServices::SetEffects(&GamePhysicsEffects());
    // The world map keeps the statistics and unlock keys of the levels played.
    SetMapProgress(&g_WorldMap);
}
