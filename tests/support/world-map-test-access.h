// The world map's private record for tests that set up a map by hand (a name without loading its
// files, the avatar placed on a cell, the camera moved) or look at its layout and animation. Made
// over a map, it names that map's fields as the map itself does. Frame thread, tests only.
#pragma once

#include "map/world-map.h"

struct WorldMapTestAccess {
    explicit WorldMapTestAccess(WorldMap &map)
        : name(map.name_), info_path(map.info_path_), assets(map.assets_), cells(map.cells_),
          avatar_x(map.avatar_x_), avatar_y(map.avatar_y_), camera(map.camera_),
          district_blend(map.district_blend_), district_from(map.district_from_),
          district_to(map.district_to_), clear_fade(map.clear_fade_), zoom(map.zoom_),
          zoom_progress(map.zoom_progress_), origin(map.origin_), center_pos(map.center_pos_),
          cells_pos(map.cells_pos_), cell_width(map.cell_width_), cell_height(map.cell_height_),
          area_width(map.area_width_), area_height(map.area_height_),
          center_marker(map.center_marker_), cells_marker(map.cells_marker_),
          preview(map.preview_) {}

    OwnedString &name;
    OwnedString &info_path;
    AssetManager &assets;
    MapCell *const &cells;
    int16_t &avatar_x, &avatar_y;
    Vector2 &camera;
    const float &district_blend;
    const int16_t &district_from, &district_to;
    const float &clear_fade;
    const float &zoom;
    float &zoom_progress;
    const Vector2 &origin, &center_pos, &cells_pos;
    const float &cell_width, &cell_height, &area_width, &area_height;
    UIComp *const &center_marker, *const &cells_marker;
    WorldPreview *const &preview;
};
