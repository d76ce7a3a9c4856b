// The film grain and the darkened edges laid over the whole picture after the screens have
// drawn. One global object, g_FilterNoise, driven by the program hooks on the frame thread.
#pragma once

#include <stdint.h>

#include "korva-interface.h"

// The grain art, one tile of noise, and the vignette stretched over the virtual screen.
extern const char *const FILTER_NOISE_BITMAP;
extern const char *const FILTER_EDGES_BITMAP;
// The strengths the filter starts with and returns to.
const float FILTER_NOISE_DEFAULT_STRENGTH = 0.16f;
const float FILTER_EDGES_DEFAULT_STRENGTH = 0.0f;

class FilterNoise {
  public:
    // A strength (alpha) that is set at once or moves linearly to its target over one second of
    // updates.
    struct Strength {
        float current;
        float start;
        float target;
        float progress; // 0..1; 1 when no fade is running
        void Set(float strength, bool fade);
        void Advance(float dt);
    };

    FilterNoise();

    // Loads the grain and edge bitmaps, draws a first pattern seed and sets the default
    // strengths at once; true.
    bool Load();
    // Lets go of the two bitmaps, at the orderly shutdown; Load takes them again.
    void Unload();
    // Both strengths back to their defaults, at once or faded.
    void SetDefaults(bool fade);
    // The grain strength, at once or faded over one second.
    void SetNoiseAlpha(float strength, bool fade);
    // The edge strength, likewise.
    void SetEdgeAlpha(float strength, bool fade);
    // A new grain pattern every 100 ms of the screen manager's update clock, and the fades.
    void Update(float dt);
    // The edges, then the grain, over the virtual screen; nothing in the UI edit mode.
    void Draw();
    // The veil of transitions: grain at min(1, 1.95 alpha) under black at alpha.
    void DrawFade(float alpha);

  private:
    friend struct FilterNoiseTestAccess;

    // Tiles of the noise bitmap over the virtual screen, each turned by a random quarter turn,
    // the grid shifted by a random offset; the pattern follows from the pattern seed alone.
    void DrawGrain(float alpha, uint32_t pattern_seed);

    KvBitmap *noise_bitmap_;
    KvBitmap *edge_bitmap_;
    int seed_; // the grain pattern of the current 100 ms tick
    Strength noise_;
    Strength edge_;
};

extern FilterNoise g_FilterNoise;
