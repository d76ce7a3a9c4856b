#include "startup/game-startup.h"

#include "managers/game-hooks.h"
#include "map/screen-ui-file.h"
#include "physics/physics-manager.h"
#include "physics/physics-services.h"
#include "physics/shape-cache.h"
#include "startup/physics-effects.h"

namespace {

void InitializePhysics() { PhysicsManager::Initialize(&g_ShapeCache); }

void DumpShapes() { g_ShapeCache.DumpShapes(); }

} // namespace

void InstallGameHooks() {
    GameHooks hooks = {};
    hooks.InitializePhysics = InitializePhysics;
    hooks.DumpShapes = DumpShapes;
    SetGameHooks(hooks);
    PhysicsServices::SetEffects(&GamePhysicsEffects());
    CreateFrontScreens();
}
