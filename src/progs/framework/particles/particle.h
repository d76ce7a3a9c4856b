// One particle of a pool and the trail a trail particle drags behind it. The game and some
// screens set a spawned particle's fields directly, so the field list is part of the interface.
// Frame thread, like the pool that holds the particle.
#pragma once

#include <cstdint>

#include "korva-interface.h"
#include "korva-math.h"
#include "korva-types.h"

struct PartFX;
class ParticleGraph;
class ParticleColorGraph;
struct Particle;

// Draw and death callbacks get the particle; a motion function gives the offset of the drawn
// position from the true one.
typedef void (*ParticleFunc)(Particle *particle);
typedef Vector2 (*ParticleMotionFunc)(const Particle *particle);

struct ParticleTrailPoint {
    Vector2 position;
    Vector2 normal; // unit side direction of the ribbon here
    float distance; // from the point laid before this one
};

// A particle's ribbon: part of the particle's record, laid and trimmed by the pool that owns the
// particle and read by its drawing.
struct ParticleTrail {
    // The most points a trail keeps: past it, each new point drops the oldest.
    static constexpr int MAX_POINTS = 1024;

    // Room for 32 points from the start and no shrinking, so a trail rarely reallocates.
    ParticleTrail(KvBitmap *trail_bitmap, const ParticleGraph *alpha,
                  const ParticleGraph *thickness);

    DynArray<ParticleTrailPoint> points;
    KvBitmap *bitmap;
    const ParticleGraph *graph_alpha;     // along the trail
    const ParticleGraph *graph_thickness; // along the trail
};

// Zeroed storage is a valid free particle: no constructor, and the owned trail and text are
// released by ReleaseOwned.
struct Particle {
    Particle *next;
    Particle *prev;
    Vector2 position;
    Vector2 end; // the far end of a streak
    Vector2 velocity;
    float age; // negative while waiting to be born
    float age_to_die;
    bool simulate_before_birth;
    const ParticleGraph *scale_graph;
    const ParticleGraph *alpha_graph;
    const ParticleColorGraph *color_graph; // null: the colour as it is
    ParticleTrail *trail;                  // owned
    int32_t max_trail_points;              // 0 or less: ParticleTrail::MAX_POINTS
    ParticleFunc death;
    ParticleFunc draw;
    ParticleMotionFunc motion;
    ColorRGBA color; // the fourth component is not read
    float alpha;
    float scale;
    float dampening; // velocity factor per second
    float thickness;
    float streak_alpha;
    float start_angle;
    float end_angle;
    float mass; // factor of the pool's gravity
    float motion_amplitude;
    float motion_frequency;
    KvBitmap *bitmap;
    KvFont *font;
    bool emit_by_time;
    PartFX *emitter;
    float emit_interval;
    float emit_countdown;
    int16_t blend; // KvBlendMode
    char *text;    // owned (KV_StrDup)

    // Frees the trail and the text and forgets them.
    void ReleaseOwned();
    // The offset of the motion function, zero without one.
    Vector2 MotionOffset() const;
    // Where the particle is drawn, emits and lays trail.
    Vector2 DrawnPosition() const { return position + MotionOffset(); }
    // 0 at birth, 1 at death.
    float LifeFraction() const { return age / age_to_die; }
    // Whether its place, speed, age and life are all finite numbers. One that is not (a
    // definition's numbers summed past the float range, a speed grown without end) could never
    // be drawn where it is or die: its pool drops it.
    bool IsFinite() const;
};
