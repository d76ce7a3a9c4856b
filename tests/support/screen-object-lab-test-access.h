// The one way tests look into the object editor's state: the shape edited, how it is fitted on
// the screen and the point being dragged. Made over the editor, it names its fields without their
// trailing underscore. Program code never includes this. Frame thread, as the editor.
#pragma once

#include <string>

#include "editors/screen-object-lab.h"

struct ScreenObjectLabTestAccess {
    explicit ScreenObjectLabTestAccess(ScreenObjectLab &s)
        : shape(s.shape_), zoom(s.zoom_), grid_center(s.grid_center_),
          dragged_point(s.dragged_point_), lab(s) {}

    // The editor's answer to its Type, Material or Behavior prompt, as if it had been typed.
    void Answer(const char *button, const char *answer) {
        if (std::string(button) == "Type")
            lab.AnswerType(answer);
        else if (std::string(button) == "Material")
            lab.AnswerMaterial(answer);
        else
            lab.AnswerBehavior(answer);
    }

    ActorShape *&shape;
    float &zoom;
    Vector2 &grid_center;
    const int32_t &dragged_point;
    ScreenObjectLab &lab;
};
