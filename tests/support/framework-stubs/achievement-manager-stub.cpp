// Stands in for the achievement manager: records its start.
#include "framework-stubs.h"
#include "managers/achievement-manager.h"

AchievementManager g_AchievementManager;

bool AchievementManager::Initialize() {
    FrameworkStubs::Record("AchievementManager::Initialize");
    return true;
}
