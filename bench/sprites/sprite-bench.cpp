/*
 * Runs a field of bouncing sprites as an engine program and times its frames. SpriteBenchSetup
 * comes first: it creates the one Bench that the callbacks and result accessors share, and fills
 * in its program record. Init then makes the bitmap and sprites, Update moves them, and Draw
 * paints them until the timer has enough frames and requests shutdown.
 */
#include "sprite-bench.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "bitmap.h"
#include "sprite-field.h"

namespace {

using namespace sprite_field;

struct Bench {
    explicit Bench(const SpriteRunOptions &run) : options(run), timer(run) {}

    SpriteRunOptions options;
    KvProgram record;
    KvBitmap *bitmap = nullptr;
    std::vector<Sprite> sprites;
    SpriteFrameTimer timer;
    bool done = false;
    bool failed = false;
};
std::unique_ptr<Bench> bench;

bool Init() {
    // Measure the engine, not the limiter.
    bench->record.parms.min_frame_ms = 0;
    bench->bitmap = kv->CreateBitmap("sprite", kSpriteSize, kSpriteSize, false);
    if (!bench->bitmap || !bench->bitmap->pixels) {
        fprintf(stderr, "sprites: unable to create the %dx%d sprite bitmap.\n", kSpriteSize,
                kSpriteSize);
        // Init still returns true here; the failure is reported through this flag, which
        // SpriteBenchFailed hands to the caller after the run.
        bench->failed = true;
        kv->RequestShutdown();
        return true;
    }
    PaintSprite(bench->bitmap->pixels, bench->bitmap->image_width);
    kv->RefreshBitmap(bench->bitmap);
    bench->sprites = MakeSprites(bench->options.sprite_count);
    return true;
}

void Shutdown() {
    // Null when Init could not create the bitmap.
    if (bench->bitmap)
        kv->ReleaseBitmap(bench->bitmap);
    bench->bitmap = nullptr;
}

void Update(float seconds) { sprite_field::Update(&bench->sprites, seconds); }

void Draw(float) {
    if (bench->done)
        return;
    kv->ClearScreen(0.08f, 0.08f, 0.12f);
    for (const Sprite &s : bench->sprites)
        kv->DrawBitmap(bench->bitmap, s.x, s.y);
    // The first Mark only starts the clock, so the defaults (10 warm-up, 300 kept) take 311 draws.
    if (bench->timer.Mark()) {
        bench->done = true;
        kv->RequestShutdown();
    }
}

int OnEvent(KvEvent) { return 0; }

} // namespace

void SpriteBenchSetup(const SpriteRunOptions &options) {
    bench.reset(new Bench(options));
    KvProgram &r = bench->record;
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

// Points into the current Bench, so another SpriteBenchSetup invalidates it.
KvProgram *SpriteBenchProgram() { return &bench->record; }

const std::vector<double> &SpriteBenchFrameTimes() { return bench->timer.FrameTimes(); }

bool SpriteBenchFailed() { return bench->failed; }
