// The developer overlays drawn on top of every eye of every frame: the frame-rate meter and its
// SHOW_FPS readout, and in developer mode the function-key tools (F1 frame rate, F2 memory graph,
// F3 frame-time graph, F4 resource report, F5 reload of every bitmap, F6 or SHOW_INFO the
// information panel). The console is updated and drawn last, so it lies on top of everything.
// Frame thread only, inside the frame's MAIN_LOOP lock; everything is drawn through the interface
// table in screen pixels.
#pragma once

#include <cstdint>

#include "korva-interface.h"
#include "korva-types.h"

// Function keys as the platform layer maps them: F1 .. F6.
enum : int {
    KV_KEY_F1 = 112,
    KV_KEY_F2 = 113,
    KV_KEY_F3 = 114,
    KV_KEY_F4 = 115,
    KV_KEY_F5 = 116,
    KV_KEY_F6 = 117,
};

// The frame rate is recomputed once this much time (in whole milliseconds) has gathered.
const float KV_FRAME_RATE_PERIOD_SECONDS = 1.5f;
// Frame times the frame-time graph keeps; the graph is at most this wide.
const int KV_FRAME_TIME_SAMPLES = 2048;
// Memory estimates are sampled every this many frames.
const int KV_MEMORY_SAMPLE_FRAMES = 30;
// The memory graph's vertical range starts here (bytes) and only grows.
const double KV_MEMORY_GRAPH_START_RANGE = 10485760.0;

// The memory graph of F2: histories of the memory estimates the extension
// "RefreshMemUsageEstimates" publishes, drawn as three lines with their latest values and peaks.
class MemoryUsageOverlay {
  public:
    MemoryUsageOverlay();

    // Every developer-mode frame: samples the estimates every 30th frame, unless the total has
    // stayed the same for the last four samples.
    void Update();
    // While F2 is held; needs a program record for its size.
    void Draw();

    // The colour of one graph segment for a sample.
    static void SetGpuColor(int32_t value, bool image_size);
    static void SetTotalColor(int32_t value);

    // The samples kept, oldest first (the graph drops the oldest once they fill its width), and
    // the largest ever sampled, in bytes.
    const DynArray<int32_t> &GetTotalHistory() const { return total_history_; }
    const DynArray<int32_t> &GetGpuHistory() const { return gpu_history_; }
    int32_t GetTotalPeak() const { return total_peak_; }
    int32_t GetGpuPeak() const { return gpu_peak_; }

  private:
    DynArray<int32_t> total_history_;
    DynArray<int32_t> gpu_history_;
    DynArray<int32_t> gpu_image_history_;
    int32_t total_peak_;
    int32_t gpu_peak_;
    int32_t gpu_image_peak_;
    KvFont *font_;
    bool font_fetched_;
};

// Called by the frame function once per drawn eye, after the program's Draw (seconds).
void KVI_DrawDeveloperOverlay(float dt);

// The rate the meter last measured, frames per second (0 before the first 1.5 seconds).
float KVI_GetOverlayFrameRate();
// The memory overlay, once a developer-mode frame has made it; null before.
MemoryUsageOverlay *KVI_GetMemoryUsageOverlay();
// The memory graph's current vertical range in bytes.
double KVI_GetMemoryGraphRange();

// Part of the core state reset: meter, graphs, fonts and the memory overlay start over.
void KVI_ResetDevOverlayState();
