// The game manager until it is built: no game implementation is ever active.
#include "managers/game-manager.h"
#include "null-service-notice.h"

GameManager g_GameManager;

namespace {
NullServiceNotice notice("GameManager: the game manager is not built in this program.");
}

void GameManager::Initialize() { notice.Say(); }
