// What tests of the rectangle look at beyond its properties: the unscaled size of the filled box.
// Made over a rectangle, it names that rectangle's fields, read-only. Program code never includes
// this. Frame thread, as the component.
#pragma once

#include "components/ui-comp-rectangle.h"

struct UICompRectangleTestAccess {
    explicit UICompRectangleTestAccess(const UICompRectangle &r)
        : rect_width(r.rect_width_), rect_height(r.rect_height_) {}

    const float &rect_width;
    const float &rect_height;
};
