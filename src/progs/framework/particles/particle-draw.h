// The draw callbacks a particle carries (Particle::draw): bitmap, text, streak and trail
// particles, drawn through kv inside ParticlePool::Draw, which sets the pool's transform and
// particle_draw_alpha around them. Frame thread.
#pragma once

#include "particles/particle.h"

// The alpha of the pool being drawn; every callback multiplies its opacity by it. Valid only
// during a pool's Draw.
extern float particle_draw_alpha;

// The bitmap centred on the drawn position, turned, scaled, coloured and faded by the graphs.
void DrawBitmapParticle(Particle *particle);
// The text centred on the drawn position, turned and scaled like a bitmap.
void DrawTextParticle(Particle *particle);
// The bitmap stretched from `position` to `end`, `thickness` wide, fading towards `position`
// by `streak_alpha`.
void DrawStreakParticle(Particle *particle);
// A ribbon through the trail's points, its head following the particle, then the head bitmap.
void DrawTrailParticle(Particle *particle);
