#include "components/ui-comp-slider.h"

UICompSlider::UICompSlider() { type = TYPE; }

UIComp *UICompSlider::Clone(const char *new_name) const {
    return CloneInto(new UICompSlider(), new_name);
}

int UICompSlider::GetProperty(const char *property, lua_State *L) {
    return GetKindProperty(CLASS_NAME, property, L);
}

int UICompSlider::SetProperty(const char *property, lua_State *L) {
    return SetKindProperty(CLASS_NAME, property, L);
}
