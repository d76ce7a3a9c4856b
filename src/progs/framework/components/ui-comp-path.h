// A line through points that other components follow.
// So far it behaves as the base component and has no properties of its own. Frame thread.
#pragma once

#include "components/ui-comp.h"

class UICompPath : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_PATH;
    static constexpr const char *CLASS_NAME = "UICompPath";

    UICompPath();

    UIComp *Clone(const char *new_name) const override;
    int GetProperty(const char *property, lua_State *L) override;
    int SetProperty(const char *property, lua_State *L) override;

    // The index of the point nearest to a screen point when it is closer than max_distance;
    // -1 otherwise and for a path without points, which every path is so far.
    int GetClosestPoint(const Vector2 &point, float max_distance) const;
};
