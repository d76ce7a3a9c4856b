#include "components/ui-comp-marker.h"

UICompMarker::UICompMarker() { type = TYPE; }

UIComp *UICompMarker::Clone(const char *new_name) const {
    return CloneInto(new UICompMarker(), new_name);
}

int UICompMarker::GetProperty(const char *property, lua_State *L) {
    return GetKindProperty(CLASS_NAME, property, L);
}

int UICompMarker::SetProperty(const char *property, lua_State *L) {
    return SetKindProperty(CLASS_NAME, property, L);
}
