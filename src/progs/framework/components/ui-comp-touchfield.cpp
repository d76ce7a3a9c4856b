#include "components/ui-comp-touchfield.h"

UICompTouchField::UICompTouchField()
    : clip_children(false), area_width(100.0f), area_height(100.0f) {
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
