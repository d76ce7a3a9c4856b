// A scrollable and zoomable view of its children. The children lie on a content plane of
// content_width x content_height units, shown through a view of area_width x area_height units;
// one finger (or the mouse) drags the content with kinetic motion, two fingers pinch to zoom and
// pan, the wheel zooms or scrolls. In play it draws nothing of its own: the base places its
// children at their position minus the scroll offset, its zoom becomes its scale, and the screen's
// draw pass clips its descendants to the view when clip_children is set. Frame thread.
#pragma once

#include "components/scroll-axis.h"
#include "components/ui-comp.h"

class UICompTouchField : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_TOUCHFIELD;
    static constexpr const char *CLASS_NAME = "UICompTouchField";

    UICompTouchField();

    void Update(float dt) override;
    // The debug overlay only, in developer mode while the UI edit mode is on or SHIFT is held.
    void Draw() override;
    void OnEditDrag(float dt) override;
    bool OnInputEvent(KvEvent *event) override;
    void OnScreenEnter(Screen *entered) override;
    void OnScreenLeave(Screen *left) override;
    void UpdateSize() override;

    // The view as set, at zoom 1; each resizes the field.
    void SetAreaWidth(float w);
    void SetAreaHeight(float h);
    void SetContentWidth(float w);
    void SetContentHeight(float h);
    // Jumps the axis there (value and target).
    void SetValueX(float v);
    void SetValueY(float v);
    // Releases the axis toward it (a SMOOTH_DRAG axis glides there).
    void SetTargetValueX(float v);
    void SetTargetValueY(float v);
    // Zooms about zoom_pos: the content under that screen point stays under it.
    void SetZoom(float z);
    // Scripted zoom: the zoom the field moves to, within its limits.
    void ZoomTo(float z);
    // Scripted eased motion of one axis to a content position over duration seconds.
    void MoveAxisTo(bool vertical, float target, float duration, bool ease_in, bool ease_out);
    // Scrolls so that a screen point comes to the middle of the view, within the content.
    void CenterOn(const Vector2 &point);
    // Ends the press (the enabled axes are released).
    void ReleaseAll();
    // Whether the zoom limits leave room to zoom.
    bool IsZoomable() const;
    // A zoom limit (min_zoom_factor or max_zoom_factor) must leave a view: finite and above 0,
    // else it is refused with a warning naming the property.
    void SetZoomLimit(float *limit, const char *property, float value);
    bool IsInsideView(const Vector2 &point) const;
    bool IsInsideContent(const Vector2 &point) const;
    // The scroll in screen pixels that the base takes off the children's positions.
    float GetScrollOffsetX() const;
    float GetScrollOffsetY() const;

    // The view shown at the current zoom (content units), as the screen clips the children to it.
    float GetAreaWidth() const { return area_width_; }
    float GetAreaHeight() const { return area_height_; }
    // Whether the screen clips the field's descendants to its view.
    bool ClipsChildren() const { return clip_children_; }
    // The horizontal scroll (content units).
    float GetValueX() const { return axis_x_.value; }
    // The screen point that zooming keeps in place.
    void SetZoomPoint(const Vector2 &point) { zoom_pos_ = point; }

  private:
    friend struct UICompTouchFieldProps;
    friend struct UICompTouchFieldTestAccess;

    float content_width_, content_height_; // content units
    // The visible part of the content plane: base_area / zoom.
    float area_width_, area_height_;
    float base_area_width_, base_area_height_; // the view as set, at zoom 1
    bool clip_children_;
    ScrollAxis axis_x_, axis_y_;
    bool pressed_;          // a press of this field is in progress
    Vector2 press_point_;   // screen point of the press
    Vector2 current_point_; // latest pointer position during the press
    Vector2 drag_origin_;   // where the drag offset is measured from
    bool pinching_;
    float pinch_start_distance_; // finger distance that corresponds to pinch_start_zoom
    float pinch_distance_change_;
    float pinch_start_zoom_;
    bool automatic_content_width_, automatic_content_height_; // the content follows the children
    float zoom_;
    float target_zoom_;
    // Equal limits turn zooming off; both stay finite and above 0, so there is always a view.
    float min_zoom_factor_, max_zoom_factor_;
    Vector2 zoom_pos_; // the screen point that zooming keeps in place
    // Grows by 5 a second while target_zoom lies outside the limits: the zoom may overshoot the
    // maximum a little, briefly.
    float zoom_out_of_range_time_;
    bool drag_started_; // the press has turned into a drag
    // Pixels from the press point after which a press on an interactive child becomes a drag.
    float drag_threshold_;
    bool allow_dragging_only_inside_view_area_; // else a press must hit the content

    // Pointers 0 and 1, shared by every touch field: the latest down or move position of each
    // and whether it is down.
    static Vector2 touch_points_[2];
    static bool touch_down_[2];

    bool OnButtonDown(int index, const Vector2 &point);
    bool OnButtonUp(int index, const Vector2 &point);
    bool OnPointerMove(int index, const Vector2 &point);
    void OnWheel(const Vector2 &point, int delta);
    void PanWhilePinching(ScrollAxis &axis, float shift);
    // The last component of the field's screen that contains the point.
    UIComp *GetCompAt(const Vector2 &point) const;
};
