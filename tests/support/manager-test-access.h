// What tests of the scripts' display requests set by hand beyond the manager's operations: the
// display settings asked for, whole. Program code never includes this. Frame thread, as the
// manager.
#pragma once

#include "managers/manager.h"

struct ManagerTestAccess {
    explicit ManagerTestAccess(Manager &manager = g_Manager)
        : requested_params(manager.requested_params_) {}

    KvVideoParams &requested_params;
};
