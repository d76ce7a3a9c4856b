// What tests of the model component set by hand: the angles it adds to its own. Made over a
// component, it names that component's field. Program code never includes this. Frame thread, as
// the component.
#pragma once

#include "components/ui-comp-model.h"

struct UICompModelTestAccess {
    explicit UICompModelTestAccess(UICompModel &m) : transform_angle(m.transform_angle_) {}

    Vector3 &transform_angle;
};
