#include "components/ui-comp-ruler.h"

UICompRuler::UICompRuler() { type = TYPE; }

UIComp *UICompRuler::Clone(const char *new_name) const {
    return CloneInto(new UICompRuler(), new_name);
}

int UICompRuler::GetProperty(const char *property, lua_State *L) {
    return GetKindProperty(CLASS_NAME, property, L);
}

int UICompRuler::SetProperty(const char *property, lua_State *L) {
    return SetKindProperty(CLASS_NAME, property, L);
}
