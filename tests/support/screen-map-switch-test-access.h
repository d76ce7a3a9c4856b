// The one way tests look into the map switch: whether it switched. Made over the screen, it names
// its field without the trailing underscore. Program code never includes this. Frame thread, as
// the screen.
#pragma once

#include "map/screen-map-switch.h"

struct ScreenMapSwitchTestAccess {
    explicit ScreenMapSwitchTestAccess(ScreenMapSwitch &s) : switched(s.switched_) {}

    const bool &switched;
};
