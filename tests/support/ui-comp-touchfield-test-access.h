// The touch field's press, pinch, zoom and view as a test sets them up by hand and looks at them,
// named as the touch field names them, without the trailing underscore. Program code never
// includes this. Frame thread, as the components.
#pragma once

#include "components/ui-comp-touchfield.h"

struct UICompTouchFieldTestAccess {
    explicit UICompTouchFieldTestAccess(UICompTouchField &t)
        : content_width(t.content_width_), content_height(t.content_height_),
          base_area_width(t.base_area_width_), clip_children(t.clip_children_), axis_x(t.axis_x_),
          axis_y(t.axis_y_), pressed(t.pressed_), drag_origin(t.drag_origin_),
          pinching(t.pinching_), pinch_start_distance(t.pinch_start_distance_),
          automatic_content_width(t.automatic_content_width_),
          automatic_content_height(t.automatic_content_height_), zoom(t.zoom_),
          target_zoom(t.target_zoom_), min_zoom_factor(t.min_zoom_factor_),
          max_zoom_factor(t.max_zoom_factor_), zoom_pos(t.zoom_pos_), drag_started(t.drag_started_),
          allow_dragging_only_inside_view_area(t.allow_dragging_only_inside_view_area_) {}
    explicit UICompTouchFieldTestAccess(UICompTouchField *t) : UICompTouchFieldTestAccess(*t) {}

    // Pointers 0 and 1, shared by every touch field.
    static bool *touch_down() { return UICompTouchField::touch_down_; }

    const float &content_width;
    const float &content_height;
    const float &base_area_width;
    bool &clip_children;
    ScrollAxis &axis_x;
    ScrollAxis &axis_y;
    bool &pressed;
    const Vector2 &drag_origin;
    const bool &pinching;
    const float &pinch_start_distance;
    bool &automatic_content_width;
    bool &automatic_content_height;
    float &zoom;
    float &target_zoom;
    float &min_zoom_factor;
    float &max_zoom_factor;
    const Vector2 &zoom_pos;
    const bool &drag_started;
    bool &allow_dragging_only_inside_view_area;
};
