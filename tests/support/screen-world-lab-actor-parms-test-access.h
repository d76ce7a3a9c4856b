// The one way tests look into the actor panel's actor, the one it took on entry. Made over the
// panel, it names its fields without their trailing underscore. Program code never includes this.
// Frame thread, as the panel.
#pragma once

#include "editors/screen-world-lab-actor-parms.h"

struct ScreenWorldLabActorParmsTestAccess {
    explicit ScreenWorldLabActorParmsTestAccess(ScreenWorldLabActorParms &s) : actor(s.actor_) {}

    Actor *&actor;
};
