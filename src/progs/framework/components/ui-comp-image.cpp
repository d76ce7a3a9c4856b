#include "components/ui-comp-image.h"

UICompImage::UICompImage() { type = TYPE; }

UIComp *UICompImage::Clone(const char *new_name) const {
    return CloneInto(new UICompImage(), new_name);
}

int UICompImage::GetProperty(const char *property, lua_State *L) {
    return GetKindProperty(CLASS_NAME, property, L);
}

int UICompImage::SetProperty(const char *property, lua_State *L) {
    return SetKindProperty(CLASS_NAME, property, L);
}
