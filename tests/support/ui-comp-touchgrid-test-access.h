// What tests of the touch grid look at beyond its operations: the axes, the sizes derived from
// them and the press. Made over a grid, it names that grid's fields. Program code never includes
// this. Frame thread, as the component.
#pragma once

#include "components/ui-comp-touchgrid.h"

struct UICompTouchGridTestAccess {
    explicit UICompTouchGridTestAccess(UICompTouchGrid &g)
        : axis_x(g.axis_x_), axis_y(g.axis_y_), grid_width(g.grid_width_),
          grid_height(g.grid_height_), pressed(g.pressed_), press_point(g.press_point_),
          current_point(g.current_point_) {}

    TouchGridAxis &axis_x;
    TouchGridAxis &axis_y;
    const float &grid_width;
    const float &grid_height;
    bool &pressed;
    const Vector2 &press_point;
    const Vector2 &current_point;
};
