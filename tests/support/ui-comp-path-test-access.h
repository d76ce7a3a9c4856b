// What tests of the path look at beyond its operations: its points and the point selected in
// the edit mode. Made over a path, it names that path's fields. Program code never includes this.
// Frame thread, as the component.
#pragma once

#include "components/ui-comp-path.h"

struct UICompPathTestAccess {
    explicit UICompPathTestAccess(UICompPath &p)
        : selected_point(p.selected_point_), points(p.points_) {}

    int32_t &selected_point;
    DynArray<PathPoint> &points;
};
