#include "components/ui-comp-aligner.h"

UICompAligner::UICompAligner() { type = TYPE; }

UIComp *UICompAligner::Clone(const char *new_name) const {
    return CloneInto(new UICompAligner(), new_name);
}

int UICompAligner::GetProperty(const char *property, lua_State *L) {
    return GetKindProperty(CLASS_NAME, property, L);
}

int UICompAligner::SetProperty(const char *property, lua_State *L) {
    return SetKindProperty(CLASS_NAME, property, L);
}
