#include "components/ui-comp-path.h"

UICompPath::UICompPath() { type = TYPE; }

UIComp *UICompPath::Clone(const char *new_name) const {
    return CloneInto(new UICompPath(), new_name);
}

int UICompPath::GetProperty(const char *property, lua_State *L) {
    return GetKindProperty(CLASS_NAME, property, L);
}

int UICompPath::SetProperty(const char *property, lua_State *L) {
    return SetKindProperty(CLASS_NAME, property, L);
}

int UICompPath::GetClosestPoint(const Vector2 &point, float max_distance) const {
    (void)point, (void)max_distance;
    return -1;
}
