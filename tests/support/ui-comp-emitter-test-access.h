// What tests of the emitter look at beyond its operations: its effect, its particle pool and its
// clocks. Made over an emitter, it names that emitter's fields. Program code never includes this.
// Frame thread, as the component.
#pragma once

#include "components/ui-comp-emitter.h"

struct UICompEmitterTestAccess {
    explicit UICompEmitterTestAccess(UICompEmitter &e)
        : fx(e.fx_), pool(e.pool_), emitting(e.emitting_), time_interval(e.time_interval_),
          initial_simulation_time(e.initial_simulation_time_) {}

    PartFX *&fx;
    ParticlePool &pool;
    const bool &emitting;
    const float &time_interval;
    const float &initial_simulation_time;
};
