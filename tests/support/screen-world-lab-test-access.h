// The one way tests look into the level editor's state and set it by hand: the shape placed
// (its index, angle and scale), the selection and whether clicks place or select. Made over the
// editor, it names its fields without their trailing underscore. Program code never includes
// this. Frame thread, as the editor.
#pragma once

#include "editors/screen-world-lab.h"

struct ScreenWorldLabTestAccess {
    explicit ScreenWorldLabTestAccess(ScreenWorldLab &s)
        : placing_shape(s.placing_shape_), shape_index(s.shape_index_),
          placing_angle(s.placing_angle_), placing_scale(s.placing_scale_),
          selected_actor(s.selected_actor_), mode(s.mode_) {}

    ActorShape *&placing_shape;
    const int32_t &shape_index;
    float &placing_angle;
    float &placing_scale;
    Actor *&selected_actor;
    const int32_t &mode;
};
