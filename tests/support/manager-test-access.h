// What tests of the scripts' display requests set by hand beyond the manager's operations: the
// display settings asked for, whole. Program code never includes this. Frame thread, as the
// manager.
#pragma once

#include "managers/display-request.h"

struct ManagerTestAccess {
    explicit ManagerTestAccess(DisplayRequest &request = g_DisplayRequest)
        : requested_params(request.params_) {}

    KvVideoParams &requested_params;
};
