#include "components/ui-comp-touchfield.h"

UICompTouchField::UICompTouchField()
    : clip_children(false), area_width(100.0f), area_height(100.0f), target_zoom(1.0f),
      min_zoom_factor(1.0f), max_zoom_factor(1.0f), zoom_pos(0.0f, 0.0f) {
    type = TYPE;
    interactive = false;
}

UIComp *UICompTouchField::Clone(const char *new_name) const {
    return CloneInto(new UICompTouchField(), new_name);
}

int UICompTouchField::GetProperty(const char *property, lua_State *L) {
    return GetKindProperty(CLASS_NAME, property, L);
}

int UICompTouchField::SetProperty(const char *property, lua_State *L) {
    return SetKindProperty(CLASS_NAME, property, L);
}

void UICompTouchField::ZoomTo(float zoom) {
    if (zoom < min_zoom_factor)
        zoom = min_zoom_factor;
    if (zoom > max_zoom_factor)
        zoom = max_zoom_factor;
    target_zoom = zoom;
}

void UICompTouchField::MoveAxisTo(bool vertical, float target, float duration, bool ease_in,
                                  bool ease_out) {
    (void)vertical, (void)target, (void)duration, (void)ease_in, (void)ease_out;
}
