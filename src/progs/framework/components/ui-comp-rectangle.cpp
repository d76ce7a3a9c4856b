#include "components/ui-comp-rectangle.h"

UICompRectangle::UICompRectangle() { type = TYPE; }

UIComp *UICompRectangle::Clone(const char *new_name) const {
    return CloneInto(new UICompRectangle(), new_name);
}

int UICompRectangle::GetProperty(const char *property, lua_State *L) {
    return GetKindProperty(CLASS_NAME, property, L);
}

int UICompRectangle::SetProperty(const char *property, lua_State *L) {
    return SetKindProperty(CLASS_NAME, property, L);
}
