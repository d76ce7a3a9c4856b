#include "components/ui-comp-scriptable.h"

UICompScriptable::UICompScriptable() { type = TYPE; }

UIComp *UICompScriptable::Clone(const char *new_name) const {
    return CloneInto(new UICompScriptable(), new_name);
}

int UICompScriptable::GetProperty(const char *property, lua_State *L) {
    return GetKindProperty(CLASS_NAME, property, L);
}

int UICompScriptable::SetProperty(const char *property, lua_State *L) {
    return SetKindProperty(CLASS_NAME, property, L);
}
