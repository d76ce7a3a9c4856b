// The one way tests set up a shape by hand where the shape has no operation for it: its name and
// values, as a loaded actor file would have made them, and its hit-sound clock; the cache's holds
// on it can only be read. Material, behaviour and points go through the shape's own operations.
// Made over a shape, it names the shape's fields without their trailing underscore. Program code
// never includes this. Frame thread, as the shapes.
#pragma once

#include "physics/actor-shape.h"

struct ActorShapeTestAccess {
    explicit ActorShapeTestAccess(ActorShape &s)
        : name(s.name_), settings(s.settings_), last_hit_sound_ms(s.last_hit_sound_ms_),
          held_count(s.held_count_) {}
    explicit ActorShapeTestAccess(ActorShape *s) : ActorShapeTestAccess(*s) {}

    char *&name; // owned by the shape: set it with KV_StrDup
    ShapeSettings &settings;
    int32_t &last_hit_sound_ms;
    const int32_t &held_count;
};
