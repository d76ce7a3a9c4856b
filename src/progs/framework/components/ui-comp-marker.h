// A named point of a layout; always counts as in view.
// So far it behaves as the base component and has no properties of its own. Frame thread.
#pragma once

#include "components/ui-comp.h"

class UICompMarker : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_MARKER;
    static constexpr const char *CLASS_NAME = "UICompMarker";

    UICompMarker();

    UIComp *Clone(const char *new_name) const override;
    int GetProperty(const char *property, lua_State *L) override;
    int SetProperty(const char *property, lua_State *L) override;
};
