#include "components/ui-comp-checkbox.h"

UICompCheckbox::UICompCheckbox() { type = TYPE; }

UIComp *UICompCheckbox::Clone(const char *new_name) const {
    return CloneInto(new UICompCheckbox(), new_name);
}

int UICompCheckbox::GetProperty(const char *property, lua_State *L) {
    return GetKindProperty(CLASS_NAME, property, L);
}

int UICompCheckbox::SetProperty(const char *property, lua_State *L) {
    return SetKindProperty(CLASS_NAME, property, L);
}
