#include "components/ui-comp-listbox.h"

UICompListbox::UICompListbox() { type = TYPE; }

UIComp *UICompListbox::Clone(const char *new_name) const {
    return CloneInto(new UICompListbox(), new_name);
}

int UICompListbox::GetProperty(const char *property, lua_State *L) {
    return GetKindProperty(CLASS_NAME, property, L);
}

int UICompListbox::SetProperty(const char *property, lua_State *L) {
    return SetKindProperty(CLASS_NAME, property, L);
}
