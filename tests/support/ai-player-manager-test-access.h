// The one way tests reach the automatic player manager's private state: they switch it on or off
// without the developer's key, make a player the one that runs, hand it a navigation table of
// their own and fix its roll. Program code never includes this. Frame thread, as the manager.
#pragma once

#include "screens/ai-player-manager.h"

struct AIPlayerManagerTestAccess {
    explicit AIPlayerManagerTestAccess(AIPlayerManager &m = g_AIPlayerManager)
        : enabled(m.enabled_), navigation(m.navigation_), forward(m.forward_),
          current(m.current_), random_int(m.random_int_) {}

    bool &enabled;
    DataManArray *&navigation;
    DataManArray *&forward;
    AIPlayer *&current;
    int (*&random_int)(int low, int high);
};
