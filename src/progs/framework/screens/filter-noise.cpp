#include "screens/filter-noise.h"

#include <math.h>
#include <stdlib.h>

#include "draw.h"
#include "korva-math.h"
#include "screens/screen-manager.h"

const char *const FILTER_NOISE_BITMAP = "filters/filter-noise.png";
const char *const FILTER_EDGES_BITMAP = "filters/filter-edges.png";

FilterNoise g_FilterNoise;

namespace {

// A strength at or below this draws nothing.
const float kVisibleStrength = 0.01f;
// The pattern changes this often (seconds of update time).
const float kPatternInterval = 0.1f;
// The edge layer: darkened by its own alpha on top of the vertex colour's.
const float kEdgeLayerAlpha = 0.2f;
const float kEdgeShade = 0.1f;
// The transition veil's grain is this much stronger than its black.
const float kFadeGrainFactor = 1.95f;

// The grain's own generator, reseeded from the pattern seed each frame so that the tiles repeat
// until the next tick. The C library's generator stays untouched: rand(), KV_RandomFloat and
// the scripts' math.random go on with their own sequence.
class GrainRandom {
  public:
    explicit GrainRandom(uint32_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}

    // 0 .. 2^31 - 1, as rand() answers.
    int32_t Next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return (int32_t)(state_ >> 33);
    }
    float Float(float a, float b) { return a + (b - a) * (float)(Next() / 2147483647.0); }

  private:
    uint64_t state_;
};

} // namespace

void FilterNoise::Strength::Set(float strength, bool fade) {
    target = strength;
    if (fade) {
        start = current;
        progress = 0.0f;
    } else {
        start = current = strength;
        progress = 1.0f;
    }
}

void FilterNoise::Strength::Advance(float dt) {
    if (progress >= 1.0f)
        return;
    progress += dt;
    if (progress > 1.0f)
        progress = 1.0f;
    current = start * (1.0f - progress) + target * progress;
}

FilterNoise::FilterNoise()
    : noise_bitmap_(nullptr), edge_bitmap_(nullptr),
      seed_(0), noise_{FILTER_NOISE_DEFAULT_STRENGTH, FILTER_NOISE_DEFAULT_STRENGTH,
                       FILTER_NOISE_DEFAULT_STRENGTH, 1.0f},
      edge_{FILTER_EDGES_DEFAULT_STRENGTH, FILTER_EDGES_DEFAULT_STRENGTH,
            FILTER_EDGES_DEFAULT_STRENGTH, 1.0f} {}

bool FilterNoise::Load() {
    noise_bitmap_ = kv->LoadBitmap(FILTER_NOISE_BITMAP, KV_CACHE_HW_DATA);
    edge_bitmap_ = kv->LoadBitmap(FILTER_EDGES_BITMAP, KV_CACHE_HW_DATA);
    seed_ = rand();
    SetDefaults(false);
    return true;
}

void FilterNoise::Unload() {
    for (KvBitmap **bitmap : {&noise_bitmap_, &edge_bitmap_}) {
        if (*bitmap != nullptr)
            kv->ReleaseBitmap(*bitmap);
        *bitmap = nullptr;
    }
}

void FilterNoise::SetDefaults(bool fade) {
    SetNoiseAlpha(FILTER_NOISE_DEFAULT_STRENGTH, fade);
    SetEdgeAlpha(FILTER_EDGES_DEFAULT_STRENGTH, fade);
}

void FilterNoise::SetNoiseAlpha(float strength, bool fade) { noise_.Set(strength, fade); }

void FilterNoise::SetEdgeAlpha(float strength, bool fade) { edge_.Set(strength, fade); }

void FilterNoise::Update(float dt) {
    if (g_ScreenManager.IsIntervalElapsed(kPatternInterval))
        seed_ = rand();
    noise_.Advance(dt);
    edge_.Advance(dt);
}

void FilterNoise::Draw() {
    if (g_ScreenManager.IsEditModeActive())
        return;
    const ScreenSize &screen = GetScreenSize();
    if (edge_bitmap_ && edge_.current > kVisibleStrength) {
        kv->SetColor(0.0f, 0.0f, 0.0f);
        kv->SetAlpha(kEdgeLayerAlpha);
        // Packing wraps a component outside 0..1, so a script's strength above 1 is held at 1.
        uint32_t color =
            ColorRGBA(kEdgeShade, kEdgeShade, kEdgeShade, KV_Clamp01(edge_.current)).ToARGB();
        float x = screen.origin.x;
        float y = screen.origin.y;
        float width = (float)screen.width;
        float height = (float)screen.height;
        KvVertex quad[4];
        KV_InitQuadVertices(quad);
        for (int i = 0; i < 4; i++) {
            quad[i].x = x + ((i & 1) ? width : 0.0f);
            quad[i].y = y + ((i >> 1) ? height : 0.0f);
            quad[i].color = color;
        }
        kv->DrawQuad(edge_bitmap_, quad);
    }
    kv->SetColor(0.0f, 0.0f, 0.0f);
    if (noise_.current > kVisibleStrength)
        DrawGrain(noise_.current, (uint32_t)seed_);
}

void FilterNoise::DrawFade(float alpha) {
    kv->SetColor(0.0f, 0.0f, 0.0f);
    float grain_alpha = kFadeGrainFactor * alpha;
    if (grain_alpha > 1.0f)
        grain_alpha = 1.0f;
    // A pattern of its own, not the frame's grain.
    if (grain_alpha > kVisibleStrength)
        DrawGrain(grain_alpha, (uint32_t)seed_ + 1u);
    const ScreenSize &screen = GetScreenSize();
    kv->SetColor(0.0f, 0.0f, 0.0f);
    kv->SetAlpha(alpha);
    kv->SetBlend(KV_BLEND_NORMAL);
    kv->DrawRect(screen.origin.x, screen.origin.y, (float)screen.width, (float)screen.height);
}

void FilterNoise::DrawGrain(float alpha, uint32_t pattern_seed) {
    const ScreenSize &screen = GetScreenSize();
    float scale = screen.cover_scale;
    float tile_width = noise_bitmap_ ? scale * (float)noise_bitmap_->width : 0.0f;
    float tile_height = noise_bitmap_ ? scale * (float)noise_bitmap_->height : 0.0f;
    // A missing image (0 x 0), no bitmap at all or a scale of 0 gives tiles without size: there
    // is nothing to tile with, and the screen would take endless (or undefined) rows of them.
    if (!(tile_width >= 1.0f && tile_height >= 1.0f))
        return;
    kv->SetAlpha(alpha);
    kv->SetBlend(KV_BLEND_NORMAL);
    GrainRandom random(pattern_seed);
    float offset_x = tile_width * random.Float(-0.5f, 0.5f);
    float offset_y = tile_height * random.Float(-0.5f, 0.5f);
    // One row and one column more than the screen needs, so the shifted grid covers every edge.
    int columns = (int)((float)screen.width / tile_width + 1.0f);
    int rows = (int)((float)screen.height / tile_height + 1.0f);
    const float quarter_turns[4] = {0.0f, kPi / 2.0f, -kPi / 2.0f, kPi};
    for (int i = 0; i <= rows; i++) {
        for (int j = 0; j <= columns; j++) {
            float angle = quarter_turns[random.Next() % 4];
            float x = (float)j * tile_width + offset_x + screen.origin.x;
            float y = (float)i * tile_height + offset_y + screen.origin.y;
            kv->DrawBitmapRS(noise_bitmap_, x, y, angle, scale);
        }
    }
}
