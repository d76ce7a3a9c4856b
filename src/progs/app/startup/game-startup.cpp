#include "startup/game-startup.h"

#include "managers/game-hooks.h"
#include "map/map-dialogs.h"
#include "meta/screen-achievements.h"
#include "meta/screen-loading.h"
#include "meta/screen-logo-splash.h"
#include "meta/screen-main-menu.h"
#include "meta/screen-wardrobe.h"
#include "meta/wardrobe.h"
#include "physics/physics-manager.h"
#include "physics/physics-services.h"
#include "physics/shape-cache.h"
#include "startup/physics-adapters.h"
#include "startup/physics-effects.h"

Screen *const kGameScreens[] = {
    &g_ScreenLoading,      &g_ScreenLogoSplash,  &g_ScreenMainMenu,      &g_ScreenWardrobe,
    &g_ScreenAchievements, &g_ScreenReplayLevel, &g_ScreenResetProgress, &g_ScreenEditCell,
};
const int kGameScreenCount = (int)(sizeof(kGameScreens) / sizeof(kGameScreens[0]));

namespace {

void InitializePhysics() { PhysicsManager::Initialize(&g_ShapeCache); }

void DumpShapes() { g_ShapeCache.DumpShapes(); }

void InitializeWardrobe() { g_Wardrobe.Initialize(); }

} // namespace

void InstallGameHooks() {
    GameHooks hooks = {};
    hooks.InitializePhysics = InitializePhysics;
    hooks.InitializeWardrobe = InitializeWardrobe;
    hooks.DumpShapes = DumpShapes;
    SetGameHooks(hooks);
    InstallPhysicsServices();
    PhysicsServices::SetEffects(&GamePhysicsEffects());
}
