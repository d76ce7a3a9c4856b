// What tests of the warp grid look at beyond its operations: the effect's settings and clock, the
// vertex grid and the bitmap. Made over a grid, it names that grid's fields. Program code never
// includes this. Frame thread, as the component.
#pragma once

#include "components/ui-comp-warpgrid.h"

struct UICompWarpGridTestAccess {
    explicit UICompWarpGridTestAccess(UICompWarpGrid &w)
        : warp_akey(w.warp_akey_), warp_type(w.warp_type_), warp_source_pos(w.warp_source_pos_),
          warp_target_pos(w.warp_target_pos_), warp_angle(w.warp_angle_), warp_power(w.warp_power_),
          base_vertices(w.base_vertices_), num_vertices(w.num_vertices_), grid_width(w.grid_width_),
          grid_height(w.grid_height_), bitmap(w.bitmap_) {}

    double &warp_akey;
    int32_t &warp_type;
    Vector2 &warp_source_pos;
    Vector2 &warp_target_pos;
    float &warp_angle;
    float &warp_power;
    KvVertex *&base_vertices;
    int32_t &num_vertices;
    int32_t &grid_width;
    int32_t &grid_height;
    KvBitmap *&bitmap;
};
