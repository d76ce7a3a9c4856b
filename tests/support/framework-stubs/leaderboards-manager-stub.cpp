// Stands in for the leaderboards manager: records its start.
#include "framework-stubs.h"
#include "managers/leaderboards-manager.h"

LeaderboardsManager g_LeaderboardsManager;

bool LeaderboardsManager::Initialize() {
    FrameworkStubs::Record("LeaderboardsManager::Initialize");
    return true;
}
