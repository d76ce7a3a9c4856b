#include "particles/particle-motion.h"

#include <math.h>

namespace {

// Across the direction of flight. A particle at rest has no direction: the offset is then zero.
Vector2 Across(const Particle *p) {
    Vector2 n(-p->velocity.y, p->velocity.x);
    return n.Normalize();
}

float Phase(const Particle *p, float time) { return p->start_angle + p->motion_frequency * time; }

Vector2 Wave(const Particle *p, float amplitude) {
    return Across(p) * (p->scale * amplitude * cosf(Phase(p, p->age)));
}

Vector2 Circle(const Particle *p, float radius, float time) {
    return Vector2::FromAngle(Phase(p, time)) * (p->scale * radius);
}

} // namespace

Vector2 Waves(const Particle *p) { return Wave(p, p->motion_amplitude * p->age + 1.0f); }

// The age falls off by a fixed 50 per second, not by the amplitude.
Vector2 WavesBackward(const Particle *p) {
    return Wave(p, p->motion_amplitude * p->age_to_die + 1.0f - 50.0f * p->age);
}

Vector2 WavesConstantAmplitude(const Particle *p) { return Wave(p, p->motion_amplitude); }

Vector2 Spiral(const Particle *p) { return Circle(p, p->motion_amplitude * p->age + 6.0f, p->age); }

// Runs the life backwards: the circle closes in to 6 x scale at death.
Vector2 SpiralBackward(const Particle *p) {
    float left = p->age_to_die - p->age;
    return Circle(p, p->motion_amplitude * left + 6.0f, left);
}

Vector2 SpiralConstantAmplitude(const Particle *p) {
    return Circle(p, p->motion_amplitude, p->age);
}
