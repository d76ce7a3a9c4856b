/*
 * Prepares a particle's trail, frees what the particle owns, and computes its motion offset and
 * finiteness.
 */
#include "particles/particle.h"

#include <cmath>

#include "korva-string.h"

ParticleTrail::ParticleTrail(KvBitmap *trail_bitmap, const ParticleGraph *alpha,
                             const ParticleGraph *thickness)
    : bitmap(trail_bitmap), graph_alpha(alpha), graph_thickness(thickness) {
    points.DisableAutoShrink();
    points.SetCapacity(32);
}

// Both pointers are nulled after the release, so a record that is reused keeps no address of freed
// memory.
void Particle::ReleaseOwned() {
    delete trail;
    trail = nullptr;
    KV_Free(text);
    text = nullptr;
}

Vector2 Particle::MotionOffset() const {
    return motion != nullptr ? motion(this) : Vector2(0.0f, 0.0f);
}

bool Particle::IsFinite() const {
    return std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(velocity.x) &&
           std::isfinite(velocity.y) && std::isfinite(age) && std::isfinite(age_to_die);
}
