/*
 * Drives the developer overlay one frame at a time and checks what it draws through a text log
 * rather than pixels. The fixture replaces drawing rows of kv with recorders that append entries
 * such as "DrawRect(1,1,18,16)" to a shared list, and a fake extension feeds prepared memory
 * figures in through key states. A test sets the mode, keys or sizes it needs, draws with a frame
 * time in seconds, and then searches the log. The list keeps growing, so tests clear it before a
 * frame they want to see alone. Fixed font sizes and a fixed text measure make the expected
 * coordinates exact.
 */
#include "dev-overlays.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bitmap-test-env.h"
#include "console.h"
#include "core-state.h"
#include "display.h"
#include "extensions.h"
#include "font.h"
#include "korva-names.h"

namespace {

// What the overlay asked of the drawing rows, in order, as "Name(args)".
std::vector<std::string> drawn;
// Memory estimates the fake extension publishes, one triple per refresh.
std::vector<std::vector<int32_t>> estimates;
// Index of the next triple to publish. Past the end of the list the extension still logs its calls
// but leaves the memory keys as they were.
size_t next_estimate = 0;

void Record(const char *format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    drawn.push_back(text);
}

std::string Format(const char *format, va_list args) {
    char text[512];
    vsnprintf(text, sizeof(text), format, args);
    return text;
}

float RecordDrawText(KvFont *, float x, float y, const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    Record("DrawText(%g,%g,%s)", (double)x, (double)y, text.c_str());
    return 0.0f;
}

// Eight pixels per character.
float MeasureText(KvFont *, const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    return 8.0f * (float)text.size();
}

void RecordRect(float x, float y, float w, float h) {
    Record("DrawRect(%g,%g,%g,%g)", (double)x, (double)y, (double)w, (double)h);
}
void RecordLine(float x0, float y0, float x1, float y1) {
    Record("DrawLine(%g,%g,%g,%g)", (double)x0, (double)y0, (double)x1, (double)y1);
}
void RecordColor(float r, float g, float b) {
    Record("SetColor(%g,%g,%g)", (double)r, (double)g, (double)b);
}
void RecordAlpha(float a) { Record("SetAlpha(%g)", (double)a); }
void RecordTextboxWidth(float w) { Record("SetTextboxWidth(%g)", (double)w); }
void RecordCacheMode(KvBitmap *bitmap, KvCacheMode mode) {
    Record("SetBitmapCacheMode(%s,%d)", bitmap->name, (int)mode);
}
// Logs each extension call by its key and returns null. For a memory refresh it also writes the
// next sample into three key states, which is where the overlay picks the figures up.
const char *FakeExtension(const char *key, const char *) {
    Record("CallExtension(%s)", key);
    if (strcmp(key, "RefreshMemUsageEstimates") == 0 && next_estimate < estimates.size()) {
        const std::vector<int32_t> &sample = estimates[next_estimate++];
        kv->SetKeyState(KV_KEY_MEM_TOTAL, sample[0]);
        kv->SetKeyState(KV_KEY_MEM_GPU, sample[1]);
        kv->SetKeyState(KV_KEY_MEM_GPU_IMAGE, sample[2]);
    }
    return nullptr;
}

int Count(const std::string &prefix) {
    int n = 0;
    for (const std::string &call : drawn)
        n += call.compare(0, prefix.size(), prefix) == 0;
    return n;
}

bool Has(const std::string &call) {
    for (const std::string &c : drawn)
        if (c == call)
            return true;
    return false;
}

class DevOverlaysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        drawn.clear();
        estimates.clear();
        next_estimate = 0;
        // The first font of the table: the one every core readout uses.
        font = kv->LoadFont("!NONE");
        ASSERT_NE(nullptr, font);
        // These two numbers set the layout seen in the tests: height 14 gives the readout a box 16
        // high, and spacing 16 puts the panel's lines at y = 5, 21, 37 and so on.
        font->height = 14;
        font->line_spacing = 16;
        kv->DrawText = RecordDrawText;
        kv->GetTextWidth = MeasureText;
        kv->DrawRect = RecordRect;
        kv->DrawLine = RecordLine;
        kv->SetColor = RecordColor;
        kv->SetAlpha = RecordAlpha;
        kv->SetTextboxWidth = RecordTextboxWidth;
        kv->SetBitmapCacheMode = RecordCacheMode;
        kv->CallExtension = FakeExtension;
        KVI_GetCurrentParams()->width = 1024;
        KVI_GetCurrentParams()->height = 768;
    }

    // The texts drawn at (x, y), in order.
    std::vector<std::string> TextsAt(float x, float y) const {
        // The comma closing the prefix keeps (2,2) from matching (2,20). The cut below drops the
        // prefix and the final bracket, so "DrawText(2,2,62)" yields "62".
        char prefix[64];
        snprintf(prefix, sizeof(prefix), "DrawText(%g,%g,", (double)x, (double)y);
        std::vector<std::string> texts;
        for (const std::string &call : drawn)
            if (call.compare(0, strlen(prefix), prefix) == 0)
                texts.push_back(call.substr(strlen(prefix), call.size() - strlen(prefix) - 1));
        return texts;
    }

    BitmapTestEnv env;
    KvFont *font = nullptr;
};

TEST_F(DevOverlaysTest, TheFrameRateReadoutChangesAtMostEveryOneAndAHalfSeconds) {
    kv_state.show_frame_time = true;
    std::vector<int> changes;
    std::string shown;
    for (int frame = 1; frame <= 400; frame++) {
        drawn.clear();
        KVI_DrawDeveloperOverlay(0.0167f);
        std::vector<std::string> texts = TextsAt(2, 2);
        ASSERT_EQ(1u, texts.size()) << frame;
        if (texts[0] != shown)
            changes.push_back(frame);
        shown = texts[0];
    }
    // 16.7 ms counts as 16: 94 frames make the first 1.5 s, at about 62 frames per second.
    ASSERT_GE(changes.size(), 2u);
    EXPECT_EQ(1, changes[0]) << "the readout starts at 0";
    // 93 frames add up to 1488 ms, still short of 1500; the 94th reaches 1504.
    EXPECT_EQ(94, changes[1]);
    for (size_t i = 2; i < changes.size(); i++)
        EXPECT_GE(changes[i] - changes[i - 1], 94);
    // Counting 16 ms a frame gives 1000 / 16 = 62.5, not the 59.9 of the true 16.7 ms. As 62.5 may
    // round either way, both 62 and 63 are accepted below.
    EXPECT_NEAR(62.5f, KVI_GetOverlayFrameRate(), 0.1f);
    EXPECT_TRUE(shown == "62" || shown == "63") << shown;
    // The box behind it: two pixels wider than the text, two taller than the font.
    EXPECT_TRUE(Has("DrawRect(1,1,18,16)")) << "two digits of 8 pixels";
}

TEST_F(DevOverlaysTest, OutsideDeveloperModeOnlyTheReadoutAndTheConsoleAppear) {
    ASSERT_TRUE(env.Configure("features=\"SHOW_INFO\""));
    kv_state.developer_mode = false;
    // F1 to F6 are all held and freshly pressed, and 40 frames are enough to pass the thirtieth,
    // on which the memory graph would take a sample. None of it may show.
    for (int key = KV_KEY_F1; key <= KV_KEY_F6; key++)
        kv->SetKeyState(key, 3);
    for (int frame = 0; frame < 40; frame++)
        KVI_DrawDeveloperOverlay(0.016f);
    EXPECT_TRUE(drawn.empty()) << drawn.front();
    EXPECT_EQ(nullptr, KVI_GetMemoryUsageOverlay());

    kv_state.show_frame_time = true;
    KVI_DrawDeveloperOverlay(0.016f);
    EXPECT_EQ(1u, TextsAt(2, 2).size());
    EXPECT_EQ(0, Count("CallExtension"));
}

TEST_F(DevOverlaysTest, FunctionKeysShowTheirToolsAndActOncePerPress) {
    kv_state.developer_mode = true;
    KvBitmap *kept = kv->CreateBitmap("kept", 2, 2, false);
    KvBitmap *unused = kv->CreateBitmap("unused", 2, 2, false);
    unused->ref_count = 0;

    // Key states are bits here: 2 means held, and 1 added to it means pressed since the last read.
    // Showing a tool needs the first, a one-time action the second.
    kv->SetKeyState(KV_KEY_F1, 2);
    KVI_DrawDeveloperOverlay(0.016f);
    EXPECT_EQ(std::vector<std::string>{"0"}, TextsAt(100, 50));

    drawn.clear();
    kv->SetKeyState(KV_KEY_F1, 0);
    kv->SetKeyState(KV_KEY_F4, 3); // held, and pressed since the last read
    kv->SetKeyState(KV_KEY_F5, 3);
    KVI_DrawDeveloperOverlay(0.016f);
    KVI_DrawDeveloperOverlay(0.016f); // still held: the press was taken
    EXPECT_EQ(1, Count("CallExtension(ListResourceUsage)"));
    std::vector<std::string> reloads;
    for (const std::string &call : drawn)
        if (call.rfind("SetBitmapCacheMode", 0) == 0)
            reloads.push_back(call);
    EXPECT_EQ(
        (std::vector<std::string>{"SetBitmapCacheMode(kept,0)", "SetBitmapCacheMode(kept,6)"}),
        reloads)
        << "each referenced bitmap drops its data and takes its own mode again";
    EXPECT_EQ(KV_CACHE_FULL_DATA, kept->cache_mode);
    EXPECT_TRUE(TextsAt(100, 50).empty());
}

TEST_F(DevOverlaysTest, TheFrameTimeGraphDrawsTheNewestTimeAtItsRightEnd) {
    kv_state.developer_mode = true;
    KVI_GetCurrentParams()->width = 120; // a graph 100 pixels wide
    kv->SetKeyState(KV_KEY_F3, 2);
    const float times[] = {0.010f, 0.020f, 0.150f, 0.005f};
    for (float t : times) {
        drawn.clear();
        KVI_DrawDeveloperOverlay(t);
    }
    EXPECT_TRUE(Has("DrawRect(10,10,100,100)"));
    // The label names the height of the box, not the highest sample, which is 150 ms here.
    EXPECT_EQ(std::vector<std::string>{"High: 100ms"}, TextsAt(10, 10));
    EXPECT_TRUE(Has("DrawLine(10,77,110,77)")) << "the 33 ms line";
    std::vector<std::string> lines;
    for (const std::string &call : drawn)
        if (call.rfind("DrawLine(", 0) == 0 && call != "DrawLine(10,77,110,77)")
            lines.push_back(call);
    ASSERT_EQ(100u, lines.size());
    EXPECT_EQ("DrawLine(10,110,10,110)", lines[0]) << "the oldest slot is still empty";
    // One pixel per millisecond from y = 110; 150 ms reaches above the box, unclipped.
    EXPECT_EQ("DrawLine(105,110,106,100)", lines[96]);
    // The four times end at 110 - 10 = 100, 110 - 20 = 90, 110 - 150 = -40 and 110 - 5 = 105. Each
    // segment starts where the previous one ended.
    EXPECT_EQ("DrawLine(106,100,107,90)", lines[97]);
    EXPECT_EQ("DrawLine(107,90,108,-40)", lines[98]);
    EXPECT_EQ("DrawLine(108,-40,109,105)", lines[99]) << "the newest time at the right end";

    // A window narrower than the graph's margins draws no graph.
    drawn.clear();
    // 15 pixels less the margin of 10 on each side is negative, so there is no slot to draw.
    KVI_GetCurrentParams()->width = 15;
    KVI_DrawDeveloperOverlay(0.016f);
    EXPECT_EQ(0, Count("DrawLine"));
}

TEST_F(DevOverlaysTest, TheMemoryGraphSamplesEveryThirtiethFrameAndStopsOnASteadyTotal) {
    kv_state.developer_mode = true;
    const int32_t mb = 1048576;
    estimates = {{8 * mb, 2 * mb, 1 * mb}, {9 * mb, 3 * mb, 1 * mb}, {9 * mb, 3 * mb, 1 * mb},
                 {9 * mb, 3 * mb, 1 * mb}, {9 * mb, 3 * mb, 1 * mb}, {9 * mb, 1 * mb, 1 * mb},
                 {4 * mb, 2 * mb, 1 * mb}};
    for (int frame = 1; frame <= 29; frame++)
        KVI_DrawDeveloperOverlay(0.016f);
    EXPECT_EQ(0, Count("CallExtension(RefreshMemUsageEstimates)"));
    for (int frame = 30; frame <= 7 * 30; frame++)
        KVI_DrawDeveloperOverlay(0.016f);
    EXPECT_EQ(7, Count("CallExtension(RefreshMemUsageEstimates)"));

    MemoryUsageOverlay *memory = KVI_GetMemoryUsageOverlay();
    ASSERT_NE(nullptr, memory);
    // The sixth total equals the four before it and is dropped; the seventh differs.
    std::vector<int32_t> totals;
    for (int i = 0; i < memory->GetTotalHistory().Count(); i++)
        totals.push_back(memory->GetTotalHistory()[i]);
    EXPECT_EQ((std::vector<int32_t>{8 * mb, 9 * mb, 9 * mb, 9 * mb, 9 * mb, 4 * mb}), totals);
    // The GPU history drops the same sample as the total, though its own figure had changed from 3
    // MB to 1, so an index means the same moment in both lists.
    EXPECT_EQ(6, memory->GetGpuHistory().Count());
    EXPECT_EQ(9 * mb, memory->GetTotalPeak());
    EXPECT_EQ(3 * mb, memory->GetGpuPeak());
    EXPECT_EQ(2 * mb, memory->GetGpuHistory()[5]);
}

TEST_F(DevOverlaysTest, TheMemoryGraphLabelsItsLinesAndGrowsItsRange) {
    kv_state.developer_mode = true;
    KvProgram *program = KVI_GetProgram();
    ASSERT_NE(nullptr, program);
    // Differs from the 1024 by 768 of the current parameters, so the checks show that the graph
    // takes its size from the program's own record.
    program->parms.width = 800;
    program->parms.height = 600;
    const int32_t mb = 1048576;
    estimates = {{12 * mb, 3 * mb, 2 * mb}, {20 * mb, 6 * mb, 4 * mb}};
    for (int frame = 1; frame <= 60; frame++)
        KVI_DrawDeveloperOverlay(0.016f);
    // 20 MB has been sampled by now, but the range stays put because the graph has not been shown:
    // drawing it is what widens the range.
    EXPECT_EQ(KV_MEMORY_GRAPH_START_RANGE, KVI_GetMemoryGraphRange());

    drawn.clear();
    kv->SetKeyState(KV_KEY_F2, 2);
    KVI_DrawDeveloperOverlay(0.016f);
    EXPECT_TRUE(Has("DrawRect(0,0,800,600)"));
    EXPECT_TRUE(Has("DrawRect(0,600,800,4)"));
    EXPECT_EQ(std::vector<std::string>{"5 MB"}, TextsAt(5, 400)) << "600 pixels for 15 MB";
    // Two samples, two pixels apart, from x = 44; the labels sit beside the last point.
    EXPECT_TRUE(Has("DrawText(51,-200,Total mem 20.0 MB (peak 20.0 MB))"));
    // At 600 / 15 = 40 pixels per MB, 6 MB lies at 600 - 240 = 360, 4 MB at 440 and 20 MB at -200,
    // above the top edge.
    EXPECT_TRUE(Has("DrawText(51,360,GPU 6.0 MB (peak 6.0 MB))"));
    EXPECT_TRUE(Has("DrawText(51,440,GPU NPOT 4.0 MB (peak 4.0 MB))"));
    EXPECT_EQ(20.0 * mb, KVI_GetMemoryGraphRange()) << "the largest sample drawn";

    drawn.clear();
    KVI_DrawDeveloperOverlay(0.016f);
    // The mark is now 120 pixels up, or 24 per MB, so 600 pixels cover 25 MB: 5 more than the
    // largest sample of 20.
    EXPECT_EQ(std::vector<std::string>{"5 MB"}, TextsAt(5, 480)) << "the scale follows the range";
}

TEST(MemoryUsageOverlayColours, TotalsTurnYellowAndRedByTheProgramsSize) {
    BitmapTestEnv env;
    kv->SetColor = RecordColor;
    KvProgram *program = KVI_GetProgram();
    const int32_t mb = 1048576;
    struct Case {
        int width;
        int32_t total;
        const char *colour;
    };
    // For a program 800 wide, totals are green at 40 MB, yellow from 41 and red at 61, and one
    // byte short of 61 MB is still yellow. The narrower programs in the list change colour sooner.
    for (const Case &c :
         {Case{800, 40 * mb, "SetColor(0,1,0)"}, Case{800, 41 * mb, "SetColor(1,1,0)"},
          Case{800, 60 * mb + mb - 1, "SetColor(1,1,0)"}, Case{800, 61 * mb, "SetColor(1,0,0)"},
          Case{500, 16 * mb, "SetColor(0,1,0)"}, Case{500, 17 * mb, "SetColor(1,1,0)"},
          Case{320, 25 * mb, "SetColor(1,0,0)"}}) {
        drawn.clear();
        program->parms.width = c.width;
        MemoryUsageOverlay::SetTotalColor(c.total);
        EXPECT_EQ(std::vector<std::string>{c.colour}, drawn) << c.width << " " << c.total / mb;
    }
    drawn.clear();
    MemoryUsageOverlay::SetGpuColor(mb, false);
    MemoryUsageOverlay::SetGpuColor(mb, true);
    EXPECT_EQ((std::vector<std::string>{"SetColor(0.3,0.3,1)", "SetColor(0.3,1,0.3)"}), drawn);
}

TEST_F(DevOverlaysTest, TheInformationPanelShowsFourColumns) {
    kv_state.developer_mode = true;
    kv_state.boot_width = 1024;
    kv_state.boot_height = 768;
    kv_state.boot_windowed = true;
    KvScreenInfo *screen = KVI_GetScreenInfo();
    screen->width = 1024;
    screen->height = 768;
    screen->desktop_width = 1920;
    screen->desktop_height = 1080;
    screen->orientation = 4;
    KVI_GetDeviceInfo()->platform_id = KV_PLATFORM_LINUX;
    snprintf(KVI_GetProgram()->title, sizeof(KVI_GetProgram()->title), "Baron");
    // The odd value matters: its low bit is the one a normal read takes away, so 13 would come
    // back as 12 at the end if the panel read this key that way. The float states supply the
    // position it prints.
    kv->SetKeyState(KV_KEY_MOUSE_X, 13);
    kv->SetKeyStateFloat(KV_KEY_MOUSE_X, 13.0f);
    kv->SetKeyStateFloat(KV_KEY_MOUSE_Y, 34.0f);
    KVI_SetOverlayZoom(2.0f);
    kv->SetKeyState(KV_KEY_F6, 2);
    KVI_DrawDeveloperOverlay(0.016f);

    EXPECT_TRUE(Has("DrawRect(0,0,1024,210)"));
    struct Line {
        float x, y;
        const char *text;
    };
    // Columns start 200 pixels apart from x = 5 and lines are 16 apart, so the fifth line is at 5
    // + 4 * 16 = 69.
    for (const Line &l :
         {Line{5, 5, "Device Info:"}, Line{5, 21, "Screen: 1024x768"},
          Line{5, 37, "Desktop: 1920x1080"}, Line{5, 53, "Free resolution"},
          Line{205, 5, "Boot Settings:"}, Line{205, 21, "Screen: 1024x768 (window)"},
          Line{205, 37, "Not autoscaling"}, Line{205, 53, "Overlay Zoom"},
          Line{205, 69, "Zoom 2.000"}, Line{405, 5, "Program:"}, Line{405, 69, "Title: Baron"},
          Line{605, 5, "System:"}, Line{605, 21, "Native platform: LINUX"},
          Line{605, 37, "Mouse 13, 34"}}) {
        std::vector<std::string> texts = TextsAt(l.x, l.y);
        EXPECT_EQ(1u, texts.size()) << l.text;
        if (!texts.empty()) {
            EXPECT_EQ(l.text, texts[0]);
        }
    }
    for (int x : {190, 390, 590}) {
        char separator[64];
        snprintf(separator, sizeof(separator), "DrawRect(%d,5,1,200)", x);
        EXPECT_TRUE(Has(separator)) << separator;
    }
    EXPECT_EQ(13, kv->GetKeyState(KV_KEY_MOUSE_X)) << "the program's mouse x keeps its low bit";
    // The zoom is not part of the fixture, so it is put back by hand for the tests that follow.
    KVI_SetOverlayZoom(1.0f);
}

TEST_F(DevOverlaysTest, TheConsoleIsDrawnOverTheOverlays) {
    kv_state.developer_mode = true;
    kv_state.show_frame_time = true;
    kv_console.enabled = 1;
    kv_console.open = 1;
    kv_console.slide = 1.0f;
    KVI_DrawDeveloperOverlay(0.016f);
    // Put back before the first assertion, because a failing ASSERT leaves the test at once and
    // would keep the console open for later tests.
    kv_console.enabled = 0;
    kv_console.open = 0;
    kv_console.slide = 0.0f;
    ASSERT_EQ(1u, TextsAt(2, 2).size());
    size_t readout = 0, console = 0;
    // There is no early exit, so each index ends on the last match. If the console drew nothing,
    // its index stays 0 and the comparison below fails.
    for (size_t i = 0; i < drawn.size(); i++) {
        if (drawn[i].rfind("DrawText(2,2,", 0) == 0)
            readout = i;
        if (drawn[i] == "SetTextboxWidth(0)")
            console = i;
    }
    EXPECT_GT(console, readout) << "the console's drawing comes last";
}

} // namespace
