// What tests of the warp grid look at beyond its operations: the effect's settings and clock, the
// vertex grid and the bitmap. Made over a grid, it names that grid's fields, read-only. Program
// code never includes this. Frame thread, as the component.
#pragma once

#include "components/ui-comp-warpgrid.h"

struct UICompWarpGridTestAccess {
    explicit UICompWarpGridTestAccess(const UICompWarpGrid &w)
        : warp_akey(w.warp_akey_), warp_type(w.warp_type_), warp_source_pos(w.warp_source_pos_),
          warp_target_pos(w.warp_target_pos_), warp_angle(w.warp_angle_), warp_power(w.warp_power_),
          base_vertices(w.base_vertices_), num_vertices(w.num_vertices_), grid_width(w.grid_width_),
          grid_height(w.grid_height_), bitmap(w.bitmap_) {}

    const double &warp_akey;
    const int32_t &warp_type;
    const Vector2 &warp_source_pos;
    const Vector2 &warp_target_pos;
    const float &warp_angle;
    const float &warp_power;
    KvVertex *const &base_vertices;
    const int32_t &num_vertices;
    const int32_t &grid_width;
    const int32_t &grid_height;
    KvBitmap *const &bitmap;
};
