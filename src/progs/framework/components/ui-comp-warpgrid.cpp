#include "components/ui-comp-warpgrid.h"

UICompWarpGrid::UICompWarpGrid() { type = TYPE; }

UIComp *UICompWarpGrid::Clone(const char *new_name) const {
    return CloneInto(new UICompWarpGrid(), new_name);
}

int UICompWarpGrid::GetProperty(const char *property, lua_State *L) {
    return GetKindProperty(CLASS_NAME, property, L);
}

int UICompWarpGrid::SetProperty(const char *property, lua_State *L) {
    return SetKindProperty(CLASS_NAME, property, L);
}
