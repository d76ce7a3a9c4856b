// The touch field's press, pinch, zoom and view as a test sets them up by hand and looks at them,
// named as the touch field names them, without the trailing underscore. Program code never
// includes this. Frame thread, as the components.
#pragma once

#include "components/ui-comp-touchfield.h"

struct UICompTouchFieldTestAccess {
    explicit UICompTouchFieldTestAccess(UICompTouchField &t)
        : content_width(t.content_width_), content_height(t.content_height_),
          area_width(t.area_width_), area_height(t.area_height_),
          base_area_width(t.base_area_width_), base_area_height(t.base_area_height_),
          clip_children(t.clip_children_), axis_x(t.axis_x_), axis_y(t.axis_y_),
          pressed(t.pressed_), press_point(t.press_point_), current_point(t.current_point_),
          drag_origin(t.drag_origin_), pinching(t.pinching_),
          pinch_start_distance(t.pinch_start_distance_),
          pinch_distance_change(t.pinch_distance_change_), pinch_start_zoom(t.pinch_start_zoom_),
          automatic_content_width(t.automatic_content_width_),
          automatic_content_height(t.automatic_content_height_), zoom(t.zoom_),
          target_zoom(t.target_zoom_), min_zoom_factor(t.min_zoom_factor_),
          max_zoom_factor(t.max_zoom_factor_), zoom_pos(t.zoom_pos_),
          zoom_out_of_range_time(t.zoom_out_of_range_time_), drag_started(t.drag_started_),
          drag_threshold(t.drag_threshold_),
          allow_dragging_only_inside_view_area(t.allow_dragging_only_inside_view_area_) {}
    explicit UICompTouchFieldTestAccess(UICompTouchField *t) : UICompTouchFieldTestAccess(*t) {}

    // Pointers 0 and 1, shared by every touch field.
    static bool *touch_down() { return UICompTouchField::touch_down_; }

    float &content_width;
    float &content_height;
    float &area_width;
    float &area_height;
    float &base_area_width;
    float &base_area_height;
    bool &clip_children;
    ScrollAxis &axis_x;
    ScrollAxis &axis_y;
    bool &pressed;
    Vector2 &press_point;
    Vector2 &current_point;
    Vector2 &drag_origin;
    bool &pinching;
    float &pinch_start_distance;
    float &pinch_distance_change;
    float &pinch_start_zoom;
    bool &automatic_content_width;
    bool &automatic_content_height;
    float &zoom;
    float &target_zoom;
    float &min_zoom_factor;
    float &max_zoom_factor;
    Vector2 &zoom_pos;
    float &zoom_out_of_range_time;
    bool &drag_started;
    float &drag_threshold;
    bool &allow_dragging_only_inside_view_area;
};
