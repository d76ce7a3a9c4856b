// Stands in for the automatic player: records its start.
#include "framework-stubs.h"
#include "managers/ai-player-manager.h"

AIPlayerManager g_AIPlayerManager;

void AIPlayerManager::Initialize() { FrameworkStubs::Record("AIPlayerManager::Initialize"); }

void AIPlayerManager::Start() { FrameworkStubs::Record("AIPlayerManager::Start"); }
