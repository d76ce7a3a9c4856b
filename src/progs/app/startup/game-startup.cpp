#include "startup/game-startup.h"

#include "managers/game-hooks.h"
#include "map/screen-ui-file.h"
#include "meta/wardrobe.h"
#include "physics/physics-manager.h"
#include "physics/shape-cache.h"
#include "startup/physics-adapters.h"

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
    CreateFrontScreens();
}
