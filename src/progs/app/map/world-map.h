// The world map: the board of cells and districts on which the campaign's levels lie, with the
// player's place on it. One global object, g_WorldMap, for the whole run; frame thread only.
#pragma once

#include "korva-string.h"

class WorldMap {
  public:
    // The folder name of the map the player is on: the active profile's
    // ("worldmap", "current_map", "value"), or "map-1" without a profile or value.
    OwnedString GetCurrentMapName() const;
};

extern WorldMap g_WorldMap;
