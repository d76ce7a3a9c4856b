/*
 * Gathers frame times and memory estimates and draws them over the finished picture.
 * KVI_DrawDeveloperOverlay is the entry: it advances the frame-rate meter, in developer mode
 * samples memory and then tests the function keys, and ends with the console. The readouts share
 * one OverlayState, which KVI_ResetDevOverlayState replaces when a run starts. Drawing goes
 * through kv and leaves colour, alpha, blend and text settings behind, so a readout can depend on
 * what was set before it.
 */
#include "dev-overlays.h"

#include <algorithm>
#include <cstring>

#include "bitmap.h"
#include "config.h"
#include "console.h"
#include "core-state.h"
#include "display.h"
#include "extensions.h"
#include "file-system.h"
#include "font.h"
#include "korva-names.h"

namespace {

const char *const kConsoleFont = "core/console.mft";
const int32_t kMegabyte = 1048576;
const double kGridStep = 5242880.0; // 5 MB
// The memory graph starts this far from the left edge, room for its "MB" labels.
const float kGraphLeft = 44.0f;

struct FrameRateMeter {
    int32_t frames = 0;
    float seconds = 0.0f;
    float rate = 0.0f;
};

// times is used as a ring whose length is the current graph width, not the full array, and write
// is the next slot to fill. Slots never written stay zero and draw on the base line.
struct FrameTimeGraph {
    float times[KV_FRAME_TIME_SAMPLES] = {};
    int32_t write = 0;
    float scale = 0.1f; // seconds per 100 pixels
};

// memory is owned here and made on the first developer-mode frame. panel_font_fetched is kept
// apart from the pointer so that a fetch yielding null is not repeated every frame.
struct OverlayState {
    FrameRateMeter meter;
    FrameTimeGraph frame_times;
    MemoryUsageOverlay *memory = nullptr;
    double memory_range = KV_MEMORY_GRAPH_START_RANGE;
    int32_t memory_frames = 0;
    KvFont *panel_font = nullptr;
    bool panel_font_fetched = false;
};

OverlayState state;

bool Held(int key) { return kv->GetKeyState(key) != 0; }
// Looks at bit 0 alone, where Held accepts any set bit; the one-shot tools on F4 and F5 use this
// one.
bool Pressed(int key) { return (kv->GetKeyState(key) & 1) != 0; }

// The first entry of the font table, the font every core readout uses.
KvFont *FirstFont() {
    KvFont *font = KVI_GetFontSlot(0);
    return font && font->name ? font : nullptr;
}

int32_t FontHeight(const KvFont *font) { return font ? font->height : 0; }
int32_t LineSpacing(const KvFont *font) { return font ? font->line_spacing : 0; }

void SetGrey(float level) { kv->SetColor(level, level, level); }

void UpdateFrameRate(float dt) {
    FrameRateMeter &meter = state.meter;
    meter.frames++;
    // Whole milliseconds, as the frame step is counted.
    meter.seconds += (float)(int)(1000.0f * dt) * 0.001f;
    // At a step of 16.7 ms, counted as 0.016 s, frame 93 reaches 1.488 and frame 94 reaches 1.504,
    // which passes the period and gives 94 / 1.504 = 62.5 frames per second.
    if (meter.seconds > KV_FRAME_RATE_PERIOD_SECONDS) {
        meter.rate = (float)meter.frames / meter.seconds;
        meter.frames = 0;
        meter.seconds = 0.0f;
    }
}

void DrawFrameRateBox(KvFont *font) {
    kv->SetColor(0.0f, 0.0f, 0.0f);
    kv->SetAlpha(0.8f);
    // Measured with the same format and value as the text drawn below, so the box fits it with a
    // margin of one pixel on each side.
    float width = kv->GetTextWidth(font, "%.0f", (double)state.meter.rate);
    kv->DrawRect(1.0f, 1.0f, 2.0f + width, (float)FontHeight(font) + 2.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetAlpha(1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
    kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
    kv->SetTextTransform(1.0f, 1.0f, 0.0f);
    kv->DrawText(font, 2.0f, 2.0f, "%.0f", (double)state.meter.rate);
}

void DrawFrameTimeGraph(float dt) {
    FrameTimeGraph &graph = state.frame_times;
    // Ten pixels stay free on each side: a width of 1920 gives 1900, while 3000 is held to 2048,
    // the size of the array.
    int width = std::min(KVI_GetCurrentParams()->width - 20, KV_FRAME_TIME_SAMPLES);
    // A window narrower than the margins leaves no graph (and nothing to take a modulo of).
    if (width < 1)
        return;
    graph.scale = 0.1f;
    // The width may have shrunk since the last call, so the index is brought back into the ring
    // before it is used.
    graph.write %= width;
    graph.times[graph.write] = dt;
    // Advanced before drawing, so the walk below ends with the time just stored.
    graph.write = (graph.write + 1) % width;

    KvFont *font = FirstFont();
    kv->SetAlpha(0.8f);
    kv->SetColor(0.0f, 0.0f, 0.0f);
    kv->DrawRect(10.0f, 10.0f, (float)width, 100.0f);
    kv->SetColor(0.0f, 1.0f, 0.0f);
    kv->DrawText(font, 10.0f, 10.0f, "High: %dms", (int)(1000.0f * graph.scale));
    kv->SetAlpha(0.5f);
    kv->SetColor(1.0f, 0.0f, 0.0f);
    // The base line is y 110 and one millisecond is one pixel, so y 77 marks 33 ms, about 30
    // frames per second. A 16 ms frame lands at y 94, and a time above 100 ms rises over the top
    // of the box.
    kv->DrawLine(10.0f, 77.0f, 10.0f + (float)width, 77.0f);
    kv->SetAlpha(1.0f);
    kv->SetColor(0.0f, 1.0f, 0.0f);
    float x = 10.0f;
    float y = 110.0f;
    for (int i = 0; i < width; i++) {
        // After the advance, write is the oldest slot, so i = 0 reads the oldest time and i =
        // width - 1 the newest.
        float t = graph.times[(graph.write + i) % width];
        float next_x = 10.0f + (float)i;
        float next_y = 110.0f - t * 1000.0f;
        kv->DrawLine(x, y, next_x, next_y);
        x = next_x;
        y = next_y;
    }
}

// Drops every bitmap's pixels and GPU data and loads them again from its file.
void ReloadAllBitmaps() {
    for (int i = 0; i < KVI_GetBitmapSlotCount(); i++) {
        KvBitmap *bitmap = KVI_GetBitmapSlot(i);
        if (!bitmap || !bitmap->name || bitmap->ref_count <= 0)
            continue;
        // Read first, because the bitmap's mode is about to be replaced and the second call needs
        // the original.
        KvCacheMode mode = bitmap->cache_mode;
        kv->SetBitmapCacheMode(bitmap, KV_CACHE_NOTHING);
        kv->SetBitmapCacheMode(bitmap, mode);
    }
}

// One column of the information panel: a white title, then grey lines.
class PanelColumn {
  public:
    PanelColumn(KvFont *font, int index, const char *title) : font_(font) {
        // Columns are 200 pixels apart: index 1 starts at x 205 and its divider stands at x 190.
        x_ = 5.0f + 200.0f * (float)index;
        if (index > 0) {
            SetGrey(0.7f);
            kv->DrawRect(x_ - 15.0f, 5.0f, 1.0f, 200.0f);
        }
        kv->SetColor(1.0f, 1.0f, 1.0f);
        kv->DrawText(font_, x_, y_, "%s", title);
        y_ += (float)LineSpacing(font_);
        SetGrey(0.7f);
    }

    // Arguments go unchanged to a printf-style call, so their types must match the format; callers
    // cast floats to double and pass plain text through %s. Each line moves y_ down by the font's
    // spacing, which is 0 for a null font.
    template <typename... Args> void Line(const char *format, Args... args) {
        kv->DrawText(font_, x_, y_, format, args...);
        y_ += (float)LineSpacing(font_);
    }

  private:
    KvFont *font_;
    float x_;
    float y_ = 5.0f;
};

void DrawInformationPanel() {
    if (!state.panel_font_fetched) {
        state.panel_font = kv->GetFont(kConsoleFont);
        state.panel_font_fetched = true;
    }
    KvFont *font = state.panel_font;
    if (!font || font->height == 0)
        font = FirstFont();

    KvScreenInfo *screen = KVI_GetScreenInfo();
    kv->SetColor(0.0f, 0.0f, 0.0f);
    kv->SetAlpha(0.8f);
    kv->DrawRect(0.0f, 0.0f, (float)screen->width, 210.0f);
    kv->SetAlpha(1.0f);
    kv->SetTextTransform(1.0f, 1.0f, 0.0f);

    PanelColumn device(font, 0, "Device Info:");
    device.Line("Screen: %dx%d", screen->width, screen->height);
    device.Line("Desktop: %dx%d", screen->desktop_width, screen->desktop_height);
    device.Line("%s", screen->can_rotate ? "Fixed resolution" : "Free resolution");
    device.Line("Orientation: %s", KV_OrientationName(screen->orientation));

    PanelColumn boot(font, 1, "Boot Settings:");
    boot.Line("Screen: %dx%d (%s)", kv_state.boot_width, kv_state.boot_height,
              kv_state.boot_windowed ? "window" : "fullscreen");
    KvDisplayState *display = KVI_GetDisplayState();
    if (kv_state.autoscale) {
        boot.Line("%s", "Autoscaling");
        boot.Line("Scale X %.3f", (double)display->autoscale_scale_x);
        boot.Line("Scale Y %.3f", (double)display->autoscale_scale_y);
        boot.Line("Offset X %.3f", (double)display->autoscale_offset_x);
        boot.Line("Offset Y %.3f", (double)display->autoscale_offset_y);
    } else {
        boot.Line("%s", "Not autoscaling");
    }
    if (display->zoom != 1.0f) {
        boot.Line("%s", "Overlay Zoom");
        boot.Line("Zoom %.3f", (double)display->zoom);
        boot.Line("Offset X %.3f", (double)display->zoom_offset_x);
        boot.Line("Offset Y %.3f", (double)display->zoom_offset_y);
    }

    PanelColumn program_column(font, 2, "Program:");
    KvProgram *program = KVI_GetProgram();
    KvVideoParams *current = KVI_GetCurrentParams();
    if (program) {
        program_column.Line("Current size %dx%d", program->parms.width, program->parms.height);
        program_column.Line("Ref size %dx%d", program->parms.reference_width,
                            program->parms.reference_height);
    }
    program_column.Line("Validated size %dx%d", current->width, current->height);
    if (program) {
        program_column.Line("Title: %s", program->title);
        program_column.Line("Version: %s", program->version);
    }

    PanelColumn system(font, 3, "System:");
    system.Line("Native platform: %s", KV_PlatformName(KVI_GetDeviceInfo()->platform_id));
    // The float states: reading the integer ones would clear bit 0 of the program's mouse x and y.
    system.Line("Mouse %d, %d", (int)kv->GetKeyStateFloat(KV_KEY_MOUSE_X),
                (int)kv->GetKeyStateFloat(KV_KEY_MOUSE_Y));
}

double Megabytes(int32_t bytes) { return (double)bytes / (double)kMegabyte; }

} // namespace

// ---------------------------------------------------------------------------
// Memory graph
// ---------------------------------------------------------------------------

MemoryUsageOverlay::MemoryUsageOverlay()
    : total_peak_(0), gpu_peak_(0), gpu_image_peak_(0), font_(nullptr), font_fetched_(false) {}

void MemoryUsageOverlay::Update() {
    state.memory_frames++;
    if (state.memory_frames % KV_MEMORY_SAMPLE_FRAMES != 0)
        return;
    // Must come before the three reads, which pick up the values this call publishes.
    kv->CallExtension("RefreshMemUsageEstimates", "");
    int32_t total = kv->GetKeyState(KV_KEY_MEM_TOTAL);
    int32_t gpu = kv->GetKeyState(KV_KEY_MEM_GPU);
    int32_t gpu_image = kv->GetKeyState(KV_KEY_MEM_GPU_IMAGE);

    int n = total_history_.Count();
    // The total alone decides: once the last four samples equal the new total, nothing is stored
    // for any graph, so an unchanged stretch adds at most four points.
    if (n > 3) {
        bool steady = true;
        for (int i = n - 4; i < n && steady; i++)
            steady = total_history_[i] == total;
        if (steady)
            return;
    }
    // The three histories grow together here and are trimmed together in Draw, so equal indices
    // belong to the same sample.
    total_history_.Add(total);
    gpu_history_.Add(gpu);
    gpu_image_history_.Add(gpu_image);
    total_peak_ = std::max(total_peak_, total);
    gpu_peak_ = std::max(gpu_peak_, gpu);
    gpu_image_peak_ = std::max(gpu_image_peak_, gpu_image);
}

void MemoryUsageOverlay::SetGpuColor(int32_t value, bool image_size) {
    (void)value;
    if (image_size)
        kv->SetColor(0.3f, 1.0f, 0.3f);
    else
        kv->SetColor(0.3f, 0.3f, 1.0f);
}

void MemoryUsageOverlay::SetTotalColor(int32_t value) {
    KvProgram *program = KVI_GetProgram();
    bool large = program && program->parms.width > 500;
    // Whole megabytes, rounded down, so 40.9 MB still counts as 40. For a program 1280 wide, 50 MB
    // is yellow; for one 480 wide the limits are 16 and 24, so 25 MB is already red. With no
    // program the smaller limits apply.
    int32_t megabytes = value / 1024 / 1024;
    int32_t green_up_to = large ? 40 : 16;
    int32_t yellow_up_to = large ? 60 : 24;
    if (megabytes <= green_up_to)
        kv->SetColor(0.0f, 1.0f, 0.0f);
    else if (megabytes <= yellow_up_to)
        kv->SetColor(1.0f, 1.0f, 0.0f);
    else
        kv->SetColor(1.0f, 0.0f, 0.0f);
}

void MemoryUsageOverlay::Draw() {
    KvProgram *program = KVI_GetProgram();
    if (!program)
        return;
    const float w = (float)program->parms.width;
    const float h = (float)program->parms.height;
    if (!font_fetched_) {
        font_ = KVFS_FileExists(kConsoleFont) ? kv->GetFont(kConsoleFont) : FirstFont();
        font_fetched_ = true;
    }

    kv->SetBlend(KV_BLEND_NORMAL);
    kv->SetAlpha(0.6f);
    kv->SetColor(0.0f, 0.0f, 0.0f);
    kv->DrawRect(0.0f, 0.0f, w, h);
    SetGrey(0.9f);
    kv->SetAlpha(1.0f);
    kv->DrawRect(0.0f, h, w, 4.0f);

    kv->SetTextAlign(KV_ALIGN_VCENTER);
    kv->SetTextTransform(0.7f, 0.7f, 0.0f);
    double &range = state.memory_range;
    // One grid step of headroom keeps a sample equal to range below the top edge. With h 600 and a
    // range of 10 MB, 15 MB span the height at 40 pixels each, so a 10 MB sample lies at y 200.
    // The scale is fixed before the loop below may widen range, so a new maximum changes it from
    // the next draw on.
    const double per_byte = (double)h / (range + kGridStep);
    for (double v = 0.0; v < range; v += kGridStep) {
        float y = (float)((double)h - v * per_byte);
        SetGrey(0.4f);
        kv->DrawRect(0.0f, y, w, 1.0f);
        SetGrey(0.7f);
        if (v > 0.0)
            kv->DrawText(font_, 5.0f, y, "%d MB", (int)(v / kMegabyte));
    }
    kv->SetTextTransform(1.0f, 1.0f, 0.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetTextTransform(0.7f, 0.7f, 0.0f);

    float label_room = kv->GetTextWidth(font_, "GPU 100.1 MB (peak 100.1 MB)");
    // Samples are at most 2 pixels apart, and twice the 44-pixel left margin plus the label's
    // width is set aside. For w 1280 and a label 200 wide the room is 992, so from 497 samples on
    // the oldest goes, one per draw.
    if (2.0f * (float)total_history_.Count() > w - 88.0f - label_room) {
        if (total_history_.Count() > 0)
            total_history_.Remove(0);
        if (gpu_history_.Count() > 0)
            gpu_history_.Remove(0);
        if (gpu_image_history_.Count() > 0)
            gpu_image_history_.Remove(0);
    }

    struct Graph {
        DynArray<int32_t> *history;
        int32_t peak;
        const char *label;
        int kind; // 0 GPU, 1 GPU at image size, 2 total
    };
    const Graph graphs[3] = {
        {&gpu_history_, gpu_peak_, "GPU %.1f MB (peak %.1f MB)", 0},
        {&gpu_image_history_, gpu_image_peak_, "GPU NPOT %.1f MB (peak %.1f MB)", 1},
        {&total_history_, total_peak_, "Total mem %.1f MB (peak %.1f MB)", 2},
    };
    for (const Graph &graph : graphs) {
        DynArray<int32_t> &samples = *graph.history;
        int n = samples.Count();
        if (n == 0)
            continue;
        // The histories keep growing while F2 is up, so n can exceed the room: 800 samples at w
        // 1280 are drawn 1 pixel apart. The test for zero above also protects this division.
        int step = std::min((int)w / n, 2);
        for (int a = 0; a < n; a++)
            if ((double)samples[a] > range)
                range = (double)samples[a];
        // A single sample gives no segment, just the marker and label below, in whatever colour
        // was last set.
        for (int a = 1; a < n; a++) {
            if (graph.kind == 2)
                SetTotalColor(samples[a]);
            else
                SetGpuColor(samples[a], graph.kind == 1);
            kv->DrawLine(kGraphLeft + (float)((a - 1) * step),
                         (float)((double)h - samples[a - 1] * per_byte),
                         kGraphLeft + (float)(a * step),
                         (float)((double)h - samples[a] * per_byte));
        }
        float x = kGraphLeft + (float)((n - 1) * step);
        float y = (float)((double)h - samples[n - 1] * per_byte);
        kv->SetTextAlign(KV_ALIGN_VCENTER);
        kv->SetTextTransform(0.7f, 0.7f, 0.0f);
        kv->DrawRect(x - 1.0f, y - 1.0f, 3.0f, 3.0f);
        kv->DrawText(font_, x + 5.0f, y, graph.label, Megabytes(samples[n - 1]),
                     Megabytes(graph.peak));
        kv->SetTextTransform(1.0f, 1.0f, 0.0f);
        kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
    }
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
}

// ---------------------------------------------------------------------------
// The overlay
// ---------------------------------------------------------------------------

void KVI_DrawDeveloperOverlay(float dt) {
    // Stays outside the developer-mode test, so the rate is current for show_frame_time and
    // KVI_GetOverlayFrameRate in any mode.
    UpdateFrameRate(dt);
    if (kv_state.show_frame_time)
        DrawFrameRateBox(FirstFont());

    if (kv_state.developer_mode) {
        // From the first developer-mode frame on, Update runs whether or not F2 is held, so the
        // graph can already have a history when it is opened.
        if (!state.memory)
            state.memory = new MemoryUsageOverlay();
        state.memory->Update();
        kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
        kv->SetColor(1.0f, 1.0f, 1.0f);
        kv->SetAlpha(1.0f);
        kv->SetBlend(KV_BLEND_NORMAL);

        if (Held(KV_KEY_F1))
            kv->DrawText(FirstFont(), 100.0f, 50.0f, "%.0f", (double)state.meter.rate);
        if (Held(KV_KEY_F2))
            state.memory->Draw();
        // The graph records as it draws, so it holds times from frames with F3 down and none from
        // in between.
        if (Held(KV_KEY_F3))
            DrawFrameTimeGraph(dt);
        if (Pressed(KV_KEY_F4))
            kv->CallExtension("ListResourceUsage", nullptr);
        if (Pressed(KV_KEY_F5))
            ReloadAllBitmaps();
        if (Held(KV_KEY_F6) || KVI_HasFeature("SHOW_INFO"))
            DrawInformationPanel();
    }

    KVI_UpdateConsole(&kv_console, dt);
    KVI_DrawConsole(&kv_console);
}

float KVI_GetOverlayFrameRate() { return state.meter.rate; }

MemoryUsageOverlay *KVI_GetMemoryUsageOverlay() { return state.memory; }

double KVI_GetMemoryGraphRange() { return state.memory_range; }

void KVI_ResetDevOverlayState() {
    // Must come before the assignment, which overwrites the pointer with null. If no overlay was
    // made the pointer is null and delete does nothing. The new state also clears the fetched
    // flag, so the panel asks for its font again after the font module's own reset.
    delete state.memory;
    state = OverlayState();
}
