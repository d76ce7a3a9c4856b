/*
 * Keeps one table of hooks, all null until SetScreenHooks replaces it.
 */
#include "managers/screen-hooks.h"

namespace {
ScreenHooks screen_hooks = {};
}

void SetScreenHooks(const ScreenHooks &hooks) { screen_hooks = hooks; }

const ScreenHooks &GetScreenHooks() { return screen_hooks; }
