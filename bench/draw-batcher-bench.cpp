// Sprites a frame through kv->DrawBitmap on the null renderer: what the batcher costs per quad,
// with every sprite on one atlas texture (batches break only when full) and with two textures
// that alternate (every quad breaks the batch).
#include <benchmark/benchmark.h>

#include <string.h>

#include "bitmap.h"
#include "core-state.h"
#include "display.h"
#include "draw-batcher.h"
#include "rend-imp.h"

namespace {

// Bitmap records as the upload leaves them: loaded, resident, a texture of their own or not.
struct SpriteSet {
    KvBitmap bitmaps[2];

    explicit SpriteSet(bool alternate_textures) {
        memset(bitmaps, 0, sizeof(bitmaps));
        for (int i = 0; i < 2; i++) {
            KvBitmap &b = bitmaps[i];
            b.width = b.image_width = 32;
            b.height = b.image_height = 32;
            b.load_state = KV_BITMAP_LOADED;
            b.hw.on_gpu = KV_BITMAP_ON_GPU;
            b.hw.u0 = 0.25f * (float)i;
            b.hw.v0 = 0.0f;
            b.hw.u1 = b.hw.u0 + 0.25f;
            b.hw.v1 = 0.25f;
            b.hw.texture_width = b.hw.texture_height = 256;
        }
        bitmaps[0].hw.texture = reinterpret_cast<RendImpTexture *>(0x1000);
        bitmaps[1].hw.texture =
            reinterpret_cast<RendImpTexture *>(alternate_textures ? 0x2000 : 0x1000);
    }
};

void StartNullRenderer() {
    KVI_ResetState(nullptr);
    KVI_SetRendImp(CreateRendImpNull());
    kv_state.requested_params.width = 1024;
    kv_state.requested_params.height = 768;
    kv_state.requested_params.windowed = true;
    KVI_InitRendImp();
}

void StopRenderer() {
    KVI_ShutdownRendImp();
    KVI_SetRendImp(nullptr);
}

void DrawSprites(benchmark::State &state, bool alternate_textures) {
    StartNullRenderer();
    SpriteSet sprites(alternate_textures);
    const int count = (int)state.range(0);
    for (auto _ : state) {
        kv_draw_batcher.BeginFrame();
        for (int i = 0; i < count; i++)
            kv->DrawBitmap(&sprites.bitmaps[i & 1], (float)(i & 1023), (float)((i >> 10) & 767));
        kv_draw_batcher.EndFrame();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["batches/frame"] = (double)kv_draw_batcher.GetBatches();
    StopRenderer();
}

void BM_SpritesOneAtlas(benchmark::State &state) { DrawSprites(state, false); }
void BM_SpritesAlternatingTextures(benchmark::State &state) { DrawSprites(state, true); }

BENCHMARK(BM_SpritesOneAtlas)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_SpritesAlternatingTextures)->Arg(1000)->Arg(10000)->Arg(100000);

} // namespace
