// The six motion functions: the drawn position of a particle swings across its flight (waves) or
// circles its true position (spirals). Each gives the offset from the true position; effect
// files name them (Waves, WavesBackward, WavesConstantAmplitude, Spiral, SpiralBackward,
// SpiralConstantAmplitude). Pure functions of the particle; any thread.
#pragma once

#include "particles/particle.h"

// They read the particle's age, age_to_die, scale, motion_amplitude, motion_frequency,
// start_angle (the phase) and, for the waves, the direction of its velocity.
Vector2 Waves(const Particle *particle);
Vector2 WavesBackward(const Particle *particle);
Vector2 WavesConstantAmplitude(const Particle *particle);
Vector2 Spiral(const Particle *particle);
Vector2 SpiralBackward(const Particle *particle);
Vector2 SpiralConstantAmplitude(const Particle *particle);
