// A bitmap stretched to any size by its nine parts.
// So far it behaves as the base component and has no properties of its own. Frame thread.
#pragma once

#include "components/ui-comp.h"

class UICompNinePatch : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_NINEPATCH;
    static constexpr const char *CLASS_NAME = "UICompNinePatch";

    UICompNinePatch();

    UIComp *Clone(const char *new_name) const override;
    int GetProperty(const char *property, lua_State *L) override;
    int SetProperty(const char *property, lua_State *L) override;
};
