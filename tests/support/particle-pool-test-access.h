// What tests of the particle pool look at beyond its operations: the block the particles live
// in, the free list's sentinel and the gravity. Made over a pool, it names that pool's fields,
// read-only. Program code never includes this. Frame thread, as the pool.
#pragma once

#include "particles/particle-pool.h"

struct ParticlePoolTestAccess {
    explicit ParticlePoolTestAccess(const ParticlePool &pool)
        : storage(pool.storage_), free(pool.free_), gravity(pool.gravity_) {}

    Particle *const &storage;
    const Particle &free;
    const Vector2 &gravity;
};
