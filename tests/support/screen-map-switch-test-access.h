// The one way tests look into the map switch: whether it switched and the map it goes to. Made
// over the screen, it names its fields without their trailing underscore. Program code never
// includes this. Frame thread, as the screen.
#pragma once

#include "map/screen-map-switch.h"

struct ScreenMapSwitchTestAccess {
    explicit ScreenMapSwitchTestAccess(ScreenMapSwitch &s)
        : switched(s.switched_), next_map_id(s.next_map_id_) {}

    bool &switched;
    OwnedString &next_map_id;
};
