// A scrollable and zoomable view of its children.
// So far it behaves as the base component and has no properties of its own. Frame thread.
#pragma once

#include "components/ui-comp.h"

class UICompTouchField : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_TOUCHFIELD;
    static constexpr const char *CLASS_NAME = "UICompTouchField";

    UICompTouchField();

    UIComp *Clone(const char *new_name) const override;
    int GetProperty(const char *property, lua_State *L) override;
    int SetProperty(const char *property, lua_State *L) override;

    // The screen's draw pass clips the field's descendants to its view box when this is set.
    bool clip_children;
    // The visible part of the content plane, in unscaled units.
    float area_width, area_height;

    // Scripted motion (the UI Lua functions). The zoom the field moves to, within its limits.
    void ZoomTo(float zoom);
    // Eased motion of one scroll axis to a content position over duration seconds. The field
    // has no scroll axes yet, so it stays where it is.
    void MoveAxisTo(bool vertical, float target, float duration, bool ease_in, bool ease_out);
    float target_zoom;
    float min_zoom_factor, max_zoom_factor; // equal limits turn zooming off
    Vector2 zoom_pos;                        // the screen point that zooming keeps in place
};
