// The one way tests set up an actor by hand, as the physics manager would have made it: its shape,
// body and behaviour, and the state a level changes (health, flags, fades, the behaviour's
// values, the patrol). Made over an actor, it names the actor's fields without their trailing
// underscore. Program code never includes this. Frame thread, as the actors.
#pragma once

#include "physics/actor.h"

struct ActorTestAccess {
    explicit ActorTestAccess(Actor &a)
        : flags(a.flags_), health(a.health_), shape(a.shape_), body(a.body_), behavior(a.behavior_),
          scale(a.scale_), contact_count(a.contact_count_), prerendered(a.prerendered_),
          dying(a.dying_), fade_out(a.fade_out_), phase(a.phase_),
          behavior_state(a.behavior_state_), move_direction(a.move_direction_), timer(a.timer_),
          behavior_const_float(a.behavior_const_float_), initial_position(a.initial_position_),
          forcefield_alpha(a.forcefield_alpha_) {}
    explicit ActorTestAccess(Actor *a) : ActorTestAccess(*a) {}

    uint32_t &flags;
    float &health;
    ActorShape *&shape;
    b2Body *&body;
    ActorBehavior *&behavior;
    float &scale;
    int32_t &contact_count;
    bool &prerendered;
    bool &dying;
    float &fade_out;
    float &phase;
    int32_t &behavior_state;
    int32_t &move_direction;
    float &timer;
    float &behavior_const_float;
    Vector2 &initial_position;
    float &forcefield_alpha;
};
