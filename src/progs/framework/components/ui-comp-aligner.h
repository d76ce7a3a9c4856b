// Lines its children up in a row or a column.
// So far it behaves as the base component and has no properties of its own. Frame thread.
#pragma once

#include "components/ui-comp.h"

class UICompAligner : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_ALIGNER;
    static constexpr const char *CLASS_NAME = "UICompAligner";

    UICompAligner();

    UIComp *Clone(const char *new_name) const override;
    int GetProperty(const char *property, lua_State *L) override;
    int SetProperty(const char *property, lua_State *L) override;
};
