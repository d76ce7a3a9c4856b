// A scrollable and zoomable view of its children.
// So far it behaves as the base component and has no properties of its own. Frame thread.
#pragma once

#include "components/ui-comp.h"

class UICompTouchField : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_TOUCHFIELD;
    static constexpr const char *CLASS_NAME = "UICompTouchField";

    UICompTouchField();

    UIComp *Clone(const char *new_name) const override;
    int GetProperty(const char *property, lua_State *L) override;
    int SetProperty(const char *property, lua_State *L) override;

    // The screen's draw pass clips the field's descendants to its view box when this is set.
    bool clip_children;
    // The visible part of the content plane, in unscaled units.
    float area_width, area_height;
};
