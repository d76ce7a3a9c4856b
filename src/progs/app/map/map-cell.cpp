/*
 * Puts a cell into its unvisited state and tells whether its fades have caught up with its flags.
 */
#include "map/map-cell.h"

MapCell::MapCell()
    : x(0), y(0), center(0.0f, 0.0f), district(0), revealed(false), fog(1.0f), enterable(false),
      enterable_glow(0.0f), conquered(false), conquered_fade(0.0f), enemy(false), has_level(false),
      unlock_fade(0.0f), attempts(0), action(""), tags(""), content_id(""), required_unlock(""),
      terrain(nullptr), after_found_image(""), before_found_image("") {
    Reset();
}

void MapCell::Reset() {
    // has_level survives the reset, so the enemy returns to a level cell.
    enemy = has_level;
    attempts = 0;
    revealed = enterable = conquered = false;
    fog = 1.0f;
    enterable_glow = conquered_fade = unlock_fade = 0.0f;
}

bool MapCell::IsSettled() const {
    if (conquered && conquered_fade < 1.0f)
        return false;
    if (enterable && enterable_glow < 1.0f)
        return false;
    // Fog runs down to 0, while the two fades above run up to 1.
    return !(revealed && fog > 0.0f);
}
