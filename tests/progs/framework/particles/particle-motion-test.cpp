// Motion functions: each offset at a chosen age against values worked out by hand, and the shapes
// they promise (a spiral without amplitude keeps its radius, a steady wave its width).
#include "particles/particle-motion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Scale 2, amplitude 0.5, frequency 3, phase 0.25, flying along (3, 4) (so the waves swing along
// (-0.8, 0.6)), age 1.5 of a life of 4.
Particle Flying() {
    Particle p = Particle();
    p.scale = 2.0f;
    p.motion_amplitude = 0.5f;
    p.motion_frequency = 3.0f;
    p.start_angle = 0.25f;
    p.velocity = Vector2(3.0f, 4.0f);
    p.age = 1.5f;
    p.age_to_die = 4.0f;
    return p;
}

// The waves go through the engine's fast normalisation, good to about 0.2 percent.
void ExpectOffset(const Vector2 &expected, const Vector2 &offset, const char *what) {
    float tolerance_x = 0.005f * fabsf(expected.x) + 1e-5f;
    float tolerance_y = 0.005f * fabsf(expected.y) + 1e-5f;
    EXPECT_NEAR(expected.x, offset.x, tolerance_x) << what;
    EXPECT_NEAR(expected.y, offset.y, tolerance_y) << what;
}

TEST(ParticleMotionTest, EachFunctionGivesItsOffsetAtAnAge) {
    struct Case {
        const char *what;
        ParticleMotionFunc motion;
        Vector2 expected;
    };
    // q = 0.25 + 3 x 1.5 = 4.75; the backward spiral turns by the life left: 0.25 + 3 x 2.5.
    const Case cases[] = {
        {"Waves: 2 x (0.5 x 1.5 + 1) x cos q", Waves, Vector2(-0.1052860f, 0.0789645f)},
        {"WavesBackward: 2 x (0.5 x 4 + 1 - 50 x 1.5) x cos q", WavesBackward,
         Vector2(4.3317680f, -3.2488260f)},
        {"WavesConstantAmplitude: 2 x 0.5 x cos q", WavesConstantAmplitude,
         Vector2(-0.0300817f, 0.0225613f)},
        {"Spiral: 2 x (0.5 x 1.5 + 6) at q", Spiral, Vector2(0.5076291f, -13.4904527f)},
        {"SpiralBackward: 2 x (0.5 x 2.5 + 6) at 7.75", SpiralBackward,
         Vector2(1.5050182f, 14.4216823f)},
        {"SpiralConstantAmplitude: 2 x 0.5 at q", SpiralConstantAmplitude,
         Vector2(0.0376022f, -0.9992928f)},
    };
    Particle p = Flying();
    for (const Case &c : cases)
        ExpectOffset(c.expected, c.motion(&p), c.what);
}

TEST(ParticleMotionTest, ASpiralWithoutAmplitudeCirclesAtSixTimesTheScale) {
    Particle p = Flying();
    p.motion_amplitude = 0.0f;
    p.start_angle = 0.0f;
    p.motion_frequency = 2.0f;
    // Turning 2 radians a second on a circle of 12.
    for (float age : {0.0f, 0.3f, 1.0f, 3.7f}) {
        p.age = age;
        ExpectOffset(Vector2(12.0f * cosf(2.0f * age), 12.0f * sinf(2.0f * age)), Spiral(&p),
                     "Spiral");
    }
    // The backward spiral ends on that circle at death.
    p.age = p.age_to_die;
    EXPECT_NEAR(12.0f, SpiralBackward(&p).Length(), 1e-4f);
}

TEST(ParticleMotionTest, ASteadyWaveWithoutFrequencyStaysOneAmplitudeToTheSide) {
    Particle p = Flying();
    p.motion_frequency = 0.0f;
    p.start_angle = 0.0f;
    p.velocity = Vector2(5.0f, 0.0f);
    for (float age : {0.0f, 1.0f, 3.0f}) {
        p.age = age;
        ExpectOffset(Vector2(0.0f, 1.0f), WavesConstantAmplitude(&p), "across a flight along x");
    }
}

TEST(ParticleMotionTest, AParticleAtRestDoesNotWave) {
    Particle p = Flying();
    p.velocity = Vector2(0.0f, 0.0f);
    for (ParticleMotionFunc wave : {Waves, WavesBackward, WavesConstantAmplitude}) {
        Vector2 offset = wave(&p);
        EXPECT_EQ(0.0f, offset.x);
        EXPECT_EQ(0.0f, offset.y);
    }
}

} // namespace
