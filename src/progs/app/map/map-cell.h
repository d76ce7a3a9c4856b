// One cell of a world map: its place in the grid and on the screen, its district, the progress
// flags with the fades that follow them, the level that may stand on it, and the location data of
// a special cell. The world map owns its cells; a special cell names its images, which the map's
// assets hold only while the map screen is shown (WorldMap::GetCellImage). Frame thread only.
#pragma once

#include <cstdint>

#include "korva-math.h"
#include "korva-string.h"

struct TerrainType;

// A plain record: one row of the map's grid, the values the map file and the saved progress give
// it. The world map changes them by its rules, which span many cells (districts, unlocks, the
// way out), and the developer's cell editor writes the location data; a cell alone guards
// nothing.
struct MapCell {
    // Texts empty, pointers null, position (0, 0), then Reset.
    MapCell();

    // Back to an unvisited cell: an enemy exactly where there is a level, no attempts, hidden
    // (fog 1), neither enterable nor conquered, every fade at 0.
    void Reset();
    // No fade is still running: a conquered cell has finished its conquest, an enterable cell
    // its glow and a revealed cell its fog.
    bool IsSettled() const;

    int32_t x, y;
    Vector2 center; // screen position, kept up to date with the layout
    int32_t district;
    bool revealed;
    float fog; // 1 dark, 0 clear
    bool enterable;
    float enterable_glow;
    bool conquered;
    float conquered_fade;
    bool enemy; // a level still to be won stands here
    bool has_level;
    float unlock_fade; // the fall of a newly unlocked location, 0..1
    int32_t attempts;  // the level's losses and restarts
    OwnedString action;
    OwnedString tags;
    OwnedString content_id;
    OwnedString required_unlock;
    TerrainType *terrain;           // null when the cell has none
    OwnedString after_found_image;  // drawn once the cell is conquered; empty for none
    OwnedString before_found_image; // drawn before; empty for none
};
