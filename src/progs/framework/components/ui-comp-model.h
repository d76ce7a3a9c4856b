// A 3-D model shown among the components.
// So far it behaves as the base component and has no properties of its own. Frame thread.
#pragma once

#include "components/ui-comp.h"

class UICompModel : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_MODEL;
    static constexpr const char *CLASS_NAME = "UICompModel";

    UICompModel();

    // The model file the component shows (a resource name); null shows none.
    void SetModel(const char *new_model_name);
    const char *GetModelName() const { return model_name.Get(); }

    UIComp *Clone(const char *new_name) const override;
    int GetProperty(const char *property, lua_State *L) override;
    int SetProperty(const char *property, lua_State *L) override;

  private:
    OwnedString model_name;
};
