#include "components/ui-comp-touchgrid.h"

UICompTouchGrid::UICompTouchGrid() { type = TYPE; }

UIComp *UICompTouchGrid::Clone(const char *new_name) const {
    return CloneInto(new UICompTouchGrid(), new_name);
}

int UICompTouchGrid::GetProperty(const char *property, lua_State *L) {
    return GetKindProperty(CLASS_NAME, property, L);
}

int UICompTouchGrid::SetProperty(const char *property, lua_State *L) {
    return SetKindProperty(CLASS_NAME, property, L);
}
