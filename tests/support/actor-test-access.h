// The one way tests set up an actor by hand where the actor has no operation for it: its shape
// and body as the physics manager would have made them, its phase and its forcefield's strength.
// Health, flags, dying and the fade, the behaviour's values go through the actor's own operations.
// Made over an actor, it names the actor's fields without their trailing underscore. Program code
// never includes this. Frame thread, as the actors.
#pragma once

#include "physics/actor.h"

struct ActorTestAccess {
    explicit ActorTestAccess(Actor &a)
        : shape(a.shape_), body(a.body_), phase(a.phase_), forcefield_alpha(a.forcefield_alpha_) {}
    explicit ActorTestAccess(Actor *a) : ActorTestAccess(*a) {}

    ActorShape *&shape;
    b2Body *&body;
    float &phase;
    float &forcefield_alpha;
};
