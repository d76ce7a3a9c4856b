#include "components/ui-comp-editbox.h"

UICompEditbox::UICompEditbox() { type = TYPE; }

UIComp *UICompEditbox::Clone(const char *new_name) const {
    return CloneInto(new UICompEditbox(), new_name);
}

int UICompEditbox::GetProperty(const char *property, lua_State *L) {
    return GetKindProperty(CLASS_NAME, property, L);
}

int UICompEditbox::SetProperty(const char *property, lua_State *L) {
    return SetKindProperty(CLASS_NAME, property, L);
}
