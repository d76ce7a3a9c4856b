// The one way tests look into the hall of diamonds' state: the cell order, the terrain and level
// chosen, the listed levels, the diamonds won and their flashes. Made over the hall, it names its
// fields without their trailing underscore. Program code never includes this. Frame thread, as
// the hall.
#pragma once

#include "meta/screen-hall-of-diamonds.h"

struct ScreenHallOfDiamondsTestAccess {
    explicit ScreenHallOfDiamondsTestAccess(ScreenHallOfDiamonds &h)
        : cell_order(h.cell_order_), selected_terrain(h.selected_terrain_),
          selected_level(h.selected_level_), levels(h.levels_), flashes(h.flashes_),
          diamonds_won(h.diamonds_won_) {}

    const DynArray<int> &cell_order;
    const OwnedString &selected_terrain;
    const int &selected_level;
    const DynArray<HallOfDiamondsLevel> &levels;
    const ParticlePool &flashes;
    const int &diamonds_won;
};
