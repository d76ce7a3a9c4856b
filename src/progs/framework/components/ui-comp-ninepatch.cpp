#include "components/ui-comp-ninepatch.h"

UICompNinePatch::UICompNinePatch() { type = TYPE; }

UIComp *UICompNinePatch::Clone(const char *new_name) const {
    return CloneInto(new UICompNinePatch(), new_name);
}

int UICompNinePatch::GetProperty(const char *property, lua_State *L) {
    return GetKindProperty(CLASS_NAME, property, L);
}

int UICompNinePatch::SetProperty(const char *property, lua_State *L) {
    return SetKindProperty(CLASS_NAME, property, L);
}
