// Stands in for the game manager: records its start.
#include "framework-stubs.h"
#include "managers/game-manager.h"

GameManager g_GameManager;

void GameManager::Initialize() { FrameworkStubs::Record("GameManager::Initialize"); }
