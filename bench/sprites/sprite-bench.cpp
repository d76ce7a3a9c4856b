#include "sprite-bench.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench-arguments.h"
#include "bitmap.h"

namespace {

const int kScreenWidth = 1024;
const int kScreenHeight = 768;
const int kSpriteSize = 32;
const float kGravity = 600.0f; // pixels per second squared
const uint32_t kSeed = 20240611u;
// Generous bounds that still keep one run's memory and time sane.
const int kMaxSprites = 1000000;
const int kMaxFrames = 1000000;

struct Sprite {
    float x, y;
    float vx, vy;
};

struct Bench {
    SpriteBenchOptions options;
    KvProgram record;
    KvBitmap *bitmap = nullptr;
    std::vector<Sprite> sprites;
    std::vector<double> frame_ms;
    bool have_last_draw = false;
    std::chrono::steady_clock::time_point last_draw;
    bool done = false;
    bool failed = false;
};
Bench bench;

// xorshift32: the same sprites on every run and every machine.
uint32_t NextRandom(uint32_t *state) {
    uint32_t x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return x;
}

float RandomRange(uint32_t *state, float low, float high) {
    return low + (high - low) * (float)(NextRandom(state) >> 8) / (float)(1u << 24);
}

// A soft-edged disc, orange in the middle fading to transparent.
void PaintSprite(KvBitmap *bitmap) {
    const float centre = 0.5f * (float)(kSpriteSize - 1);
    for (int y = 0; y < kSpriteSize; y++) {
        for (int x = 0; x < kSpriteSize; x++) {
            float dx = (float)x - centre, dy = (float)y - centre;
            float d = std::sqrt(dx * dx + dy * dy) / (0.5f * kSpriteSize);
            float alpha = std::fmin(1.0f, std::fmax(0.0f, (1.0f - d) * 4.0f));
            uint8_t *p = bitmap->pixels + ((size_t)y * bitmap->image_width + x) * 4;
            p[0] = 255;
            p[1] = (uint8_t)(160.0f + 80.0f * (1.0f - d));
            p[2] = 40;
            p[3] = (uint8_t)(255.0f * alpha);
        }
    }
}

bool Init() {
    // Measure the engine, not the limiter.
    bench.record.parms.min_frame_ms = 0;
    bench.bitmap = kv->CreateBitmap("sprite", kSpriteSize, kSpriteSize, false);
    if (!bench.bitmap || !bench.bitmap->pixels) {
        fprintf(stderr, "sprites: unable to create the %dx%d sprite bitmap.\n", kSpriteSize,
                kSpriteSize);
        bench.failed = true;
        kv->RequestShutdown();
        return true;
    }
    PaintSprite(bench.bitmap);
    kv->RefreshBitmap(bench.bitmap);

    uint32_t random = kSeed;
    bench.sprites.resize((size_t)bench.options.sprite_count);
    for (Sprite &s : bench.sprites) {
        s.x = RandomRange(&random, 0.0f, (float)(kScreenWidth - kSpriteSize));
        s.y = RandomRange(&random, 0.0f, 0.5f * (float)kScreenHeight);
        s.vx = RandomRange(&random, -250.0f, 250.0f);
        s.vy = RandomRange(&random, -150.0f, 150.0f);
    }
    return true;
}

void Shutdown() {
    if (bench.bitmap)
        kv->ReleaseBitmap(bench.bitmap);
    bench.bitmap = nullptr;
}

// A bounce reflects the overshoot, so a sprite never leaves the screen.
void Bounce(float *position, float *velocity, float limit) {
    if (*position < 0.0f) {
        *position = -*position;
        *velocity = std::fabs(*velocity);
    } else if (*position > limit) {
        *position = 2.0f * limit - *position;
        *velocity = -std::fabs(*velocity);
    }
    *position = std::fmin(std::fmax(*position, 0.0f), limit);
}

void Update(float seconds) {
    const float right = (float)(kScreenWidth - kSpriteSize);
    const float bottom = (float)(kScreenHeight - kSpriteSize);
    for (Sprite &s : bench.sprites) {
        s.vy += kGravity * seconds;
        s.x += s.vx * seconds;
        s.y += s.vy * seconds;
        Bounce(&s.x, &s.vx, right);
        Bounce(&s.y, &s.vy, bottom);
    }
}

void Draw(float) {
    if (bench.done)
        return;
    kv->ClearScreen(0.08f, 0.08f, 0.12f);
    for (const Sprite &s : bench.sprites)
        kv->DrawBitmap(bench.bitmap, s.x, s.y);

    // A frame's time runs from one draw to the next, so it covers everything the engine and
    // the platform do in between (batch flushes, upload queue, presenting).
    auto now = std::chrono::steady_clock::now();
    if (bench.have_last_draw) {
        bench.frame_ms.push_back(
            std::chrono::duration<double, std::milli>(now - bench.last_draw).count());
    }
    bench.last_draw = now;
    bench.have_last_draw = true;
    if ((int)bench.frame_ms.size() >= bench.options.frame_count) {
        bench.done = true;
        kv->RequestShutdown();
    }
}

int OnEvent(KvEvent) { return 0; }

} // namespace

bool ParseSpriteBenchArguments(int argc, char **argv, SpriteBenchOptions *options,
                               std::string *error) {
    if (argc > 3) {
        *error = "too many arguments";
        return false;
    }
    if (argc > 1 && !ParseWholeNumber(argv[1], 1, kMaxSprites, &options->sprite_count)) {
        *error = "sprite count must be a whole number from 1 to " + std::to_string(kMaxSprites);
        return false;
    }
    if (argc > 2 && !ParseWholeNumber(argv[2], 1, kMaxFrames, &options->frame_count)) {
        *error = "frame count must be a whole number from 1 to " + std::to_string(kMaxFrames);
        return false;
    }
    return true;
}

void SpriteBenchSetup(const SpriteBenchOptions &options) {
    bench = Bench();
    bench.options = options;
    KvProgram &r = bench.record;
    memset(&r, 0, sizeof(r));
    r.interface_version = KV_API_VERSION;
    r.parms.width = kScreenWidth;
    r.parms.height = kScreenHeight;
    r.parms.windowed = true;
    r.parms.no_sound = true;
    r.parms.reserved_flag = 1;
    r.parms.reference_counting = true;
    r.Init = Init;
    r.Shutdown = Shutdown;
    r.Update = Update;
    r.Draw = Draw;
    r.OnEvent = OnEvent;
}

KvProgram *SpriteBenchProgram() { return &bench.record; }

const std::vector<double> &SpriteBenchFrameTimes() { return bench.frame_ms; }

bool SpriteBenchFailed() { return bench.failed; }

std::string SpriteBenchReport(const SpriteBenchOptions &options, const FrameTimeSummary &summary) {
    char line[160];
    snprintf(line, sizeof(line), "sprites %d frames %d ms_per_frame %.3f p5 %.3f p95 %.3f",
             options.sprite_count, options.frame_count, summary.mean_ms, summary.p5_ms,
             summary.p95_ms);
    return line;
}
