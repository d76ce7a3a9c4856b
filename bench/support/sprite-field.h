// The scene both sprite programs draw (the engine's benchmark and the raw OpenGL floor): N
// copies of one 32 x 32 soft disc on a 1024 x 768 screen, each with its own velocity under
// gravity, bouncing off the edges. The same seed gives the same sprites on every run, so the two
// programs draw the same pixels. Any thread; one field belongs to one thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace sprite_field {

const int kScreenWidth = 1024;
const int kScreenHeight = 768;
const int kSpriteSize = 32;
const float kGravity = 600.0f; // pixels per second squared
const uint32_t kSeed = 20240611u;

struct Sprite {
    float x, y;
    float vx, vy;
};

// xorshift32: the same sprites on every run and every machine.
inline uint32_t NextRandom(uint32_t *state) {
    uint32_t x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return x;
}

inline float RandomRange(uint32_t *state, float low, float high) {
    return low + (high - low) * (float)(NextRandom(state) >> 8) / (float)(1u << 24);
}

inline std::vector<Sprite> MakeSprites(int count) {
    std::vector<Sprite> sprites((size_t)count);
    uint32_t random = kSeed;
    for (Sprite &s : sprites) {
        s.x = RandomRange(&random, 0.0f, (float)(kScreenWidth - kSpriteSize));
        s.y = RandomRange(&random, 0.0f, 0.5f * (float)kScreenHeight);
        s.vx = RandomRange(&random, -250.0f, 250.0f);
        s.vy = RandomRange(&random, -150.0f, 150.0f);
    }
    return sprites;
}

// A bounce reflects the overshoot, so a sprite never leaves the screen.
inline void Bounce(float *position, float *velocity, float limit) {
    if (*position < 0.0f) {
        *position = -*position;
        *velocity = std::fabs(*velocity);
    } else if (*position > limit) {
        *position = 2.0f * limit - *position;
        *velocity = -std::fabs(*velocity);
    }
    *position = std::fmin(std::fmax(*position, 0.0f), limit);
}

inline void Update(std::vector<Sprite> *sprites, float seconds) {
    const float right = (float)(kScreenWidth - kSpriteSize);
    const float bottom = (float)(kScreenHeight - kSpriteSize);
    for (Sprite &s : *sprites) {
        s.vy += kGravity * seconds;
        s.x += s.vx * seconds;
        s.y += s.vy * seconds;
        Bounce(&s.x, &s.vx, right);
        Bounce(&s.y, &s.vy, bottom);
    }
}

// The sprite's RGBA pixels, rows of `stride` pixels: a soft-edged disc, orange in the middle
// fading to transparent.
inline void PaintSprite(uint8_t *pixels, int stride) {
    const float centre = 0.5f * (float)(kSpriteSize - 1);
    for (int y = 0; y < kSpriteSize; y++) {
        for (int x = 0; x < kSpriteSize; x++) {
            float dx = (float)x - centre, dy = (float)y - centre;
            float d = std::sqrt(dx * dx + dy * dy) / (0.5f * kSpriteSize);
            float alpha = std::fmin(1.0f, std::fmax(0.0f, (1.0f - d) * 4.0f));
            uint8_t *p = pixels + ((size_t)y * stride + x) * 4;
            p[0] = 255;
            p[1] = (uint8_t)(160.0f + 80.0f * (1.0f - d));
            p[2] = 40;
            p[3] = (uint8_t)(255.0f * alpha);
        }
    }
}

} // namespace sprite_field
