#include "components/ui-comp-model.h"

UICompModel::UICompModel() { type = TYPE; }

void UICompModel::SetModel(const char *new_model_name) {
    if (new_model_name)
        model_name = new_model_name;
    else
        model_name = OwnedString();
}

UIComp *UICompModel::Clone(const char *new_name) const {
    UICompModel *copy = new UICompModel();
    copy->model_name = model_name;
    return CloneInto(copy, new_name);
}

int UICompModel::GetProperty(const char *property, lua_State *L) {
    return GetKindProperty(CLASS_NAME, property, L);
}

int UICompModel::SetProperty(const char *property, lua_State *L) {
    return SetKindProperty(CLASS_NAME, property, L);
}
