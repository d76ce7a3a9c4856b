/*
 * Keeps the one hook table, all null until SetGameHooks replaces it whole; a field left null in a
 * later call clears that hook.
 */
#include "managers/game-hooks.h"

namespace {
GameHooks game_hooks = {};
}

void SetGameHooks(const GameHooks &hooks) { game_hooks = hooks; }

const GameHooks &GetGameHooks() { return game_hooks; }
