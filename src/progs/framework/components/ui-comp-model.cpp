#include "components/ui-comp-model.h"

UICompModel::UICompModel() { type = TYPE; }

UIComp *UICompModel::Clone(const char *new_name) const {
    return CloneInto(new UICompModel(), new_name);
}

int UICompModel::GetProperty(const char *property, lua_State *L) {
    return GetKindProperty(CLASS_NAME, property, L);
}

int UICompModel::SetProperty(const char *property, lua_State *L) {
    return SetKindProperty(CLASS_NAME, property, L);
}
