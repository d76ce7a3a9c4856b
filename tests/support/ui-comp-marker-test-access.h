// What tests of the marker look at beyond its operations: the area, the switches and the
// transform. Made over a marker, it names that marker's fields. Program code never includes
// this. Frame thread, as the component.
#pragma once

#include "components/ui-comp-marker.h"

struct UICompMarkerTestAccess {
    explicit UICompMarkerTestAccess(UICompMarker &m)
        : area_width(m.area_width_), area_height(m.area_height_),
          enables_scissor_rectangle(m.enables_scissor_rectangle_),
          disables_scissor_rectangle(m.disables_scissor_rectangle_),
          push_transform(m.push_transform_), pop_transform(m.pop_transform_),
          transform_angle(m.transform_angle_), transform_scale(m.transform_scale_) {}

    float &area_width;
    float &area_height;
    bool &enables_scissor_rectangle;
    const bool &disables_scissor_rectangle;
    const bool &push_transform;
    const bool &pop_transform;
    Vector3 &transform_angle;
    const Vector3 &transform_scale;
};
