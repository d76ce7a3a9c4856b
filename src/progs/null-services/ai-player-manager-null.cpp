// The automatic player until it is built: it never drives the program.
#include "managers/ai-player-manager.h"
#include "null-service-notice.h"

AIPlayerManager g_AIPlayerManager;

namespace {
NullServiceNotice notice(
    "AIPlayerManager: the automatic player is not built in this program; it never plays.");
}

void AIPlayerManager::Initialize() { notice.Say(); }

void AIPlayerManager::Start() { notice.Say(); }
