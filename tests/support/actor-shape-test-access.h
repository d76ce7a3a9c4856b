// The one way tests set up a shape by hand, as a loaded actor file would have made it: its name,
// values, resolved material, behaviour, bitmaps and effects, its points, and the counters the
// shape keeps (hit-sound clock, bitmap holders, the cache's holds). Made over a shape, it names
// the shape's fields without their trailing underscore. Program code never includes this. Frame
// thread, as the shapes.
#pragma once

#include "physics/actor-shape.h"

struct ActorShapeTestAccess {
    explicit ActorShapeTestAccess(ActorShape &s)
        : name(s.name_), settings(s.settings_), material(s.material_), behavior(s.behavior_),
          bitmap(s.bitmap_), bitmap2(s.bitmap2_), bitmap_fore(s.bitmap_fore_),
          fx_destroyed(s.fx_destroyed_), fx_hit(s.fx_hit_), fx_damaged(s.fx_damaged_),
          vertices(s.vertices_), last_hit_sound_ms(s.last_hit_sound_ms_),
          bitmap_ref_count(s.bitmap_ref_count_), held_count(s.held_count_) {}
    explicit ActorShapeTestAccess(ActorShape *s) : ActorShapeTestAccess(*s) {}

    char *&name; // owned by the shape: set it with KV_StrDup
    ShapeSettings &settings;
    ActorMaterial *&material;
    ActorBehavior *&behavior;
    KvBitmap *&bitmap;
    KvBitmap *&bitmap2;
    KvBitmap *&bitmap_fore;
    PartFX *&fx_destroyed;
    PartFX *&fx_hit;
    PartFX *&fx_damaged;
    std::vector<Vector2> &vertices;
    int32_t &last_hit_sound_ms;
    int32_t &bitmap_ref_count;
    int32_t &held_count;
};
