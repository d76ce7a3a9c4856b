/*
 * Drives KVI_PackBitmaps through its size choice, its placement of pixels, its refusal of empty
 * input and its exit when no size fits. Each test makes source bitmaps, lends their raw pointers
 * to the packer and reads the result from a record that frees whatever was hung on it. The
 * rectangles come back in the source bitmaps' hardware data, so those must stay alive until the
 * checks are done. Messages are counted through a log made before the packing call.
 */
#include "atlas.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korva-string.h"
#include "recording-log.h"
#include "test-bitmap.h"

namespace {

struct Size {
    int w, h;
};

// An atlas record as the sequence writer hands it over: allocated and cleared.
class AtlasRecord {
  public:
    // The value-initialised record starts with null pointers, which the refusal test relies on
    // when it expects pixels to be null still.
    AtlasRecord() : bitmap_() {}
    ~AtlasRecord() {
        // Pixels come from malloc and the two strings from the KV_ allocator, so each goes back to
        // its own.
        free(bitmap_.pixels);
        KV_Free(bitmap_.name);
        KV_Free(bitmap_.source_file);
    }
    KvBitmap *get() { return &bitmap_; }
    KvBitmap *operator->() { return &bitmap_; }
    Rgba At(int x, int y) const {
        // Rows are image_width pixels of 4 bytes: (74, 2) in a 128 wide atlas starts at byte (2 *
        // 128 + 74) * 4 = 1320. Nothing checks the range, so x and y must lie inside the atlas.
        const uint8_t *p = bitmap_.pixels + ((size_t)y * bitmap_.image_width + x) * 4u;
        return Rgba{p[0], p[1], p[2], p[3]};
    }

  private:
    KvBitmap bitmap_;
};

std::vector<std::unique_ptr<TestBitmap>> MakeBitmaps(const std::vector<Size> &sizes) {
    std::vector<std::unique_ptr<TestBitmap>> bitmaps;
    for (const Size &s : sizes)
        bitmaps.push_back(std::make_unique<TestBitmap>(s.w, s.h));
    return bitmaps;
}

// The pointers are borrowed and keep the order of the sizes, so index i means the same bitmap in
// both vectors.
std::vector<KvBitmap *> Pointers(std::vector<std::unique_ptr<TestBitmap>> &bitmaps) {
    std::vector<KvBitmap *> pointers;
    for (auto &b : bitmaps)
        pointers.push_back(b->get());
    return pointers;
}

// With 2 pixels of margin around and between bitmaps, 60x28 and 28x60 fit 128x64 on one shelf (2 +
// 60 + 2 + 28 + 2 = 94 columns) and 64x128 on two (2 + 60 + 2 + 60 + 2 = 126 rows). Area and shape
// tie, so the taller size wins.
TEST(Atlas, ChoosesTheSmallestThenSquarestPowerOfTwoSize) {
    struct Case {
        const char *what;
        std::vector<Size> sizes;
        Size expected;
    } cases[] = {
        {"one 100x60 needs 104x64 with margins", {{100, 60}}, {128, 64}},
        {"three 200x200: 512x512 beats 1024x256 of equal area",
         {{200, 200}, {200, 200}, {200, 200}},
         {512, 512}},
        {"four 64x64: three a shelf in 256x256, not 128x512",
         {{64, 64}, {64, 64}, {64, 64}, {64, 64}},
         {256, 256}},
        {"equally square sizes: the taller one, met later", {{60, 28}, {28, 60}}, {64, 128}},
        {"30x30 leaves no room for margins in 32x32", {{30, 30}}, {64, 64}},
        // Shelves of their own heights would fit 128x128.
        {"every shelf is as tall as the tallest bitmap",
         {{100, 10}, {100, 10}, {100, 10}, {10, 50}},
         {128, 256}},
        {"beyond 1024 the second attempt, from 64 up, reaches the limit", {{1500, 20}}, {2048, 64}},
    };
    for (const Case &c : cases) {
        RecordingLog log;
        auto bitmaps = MakeBitmaps(c.sizes);
        auto pointers = Pointers(bitmaps);
        AtlasRecord atlas;
        ASSERT_TRUE(KVI_PackBitmaps(atlas.get(), pointers.data(), (int)pointers.size(), 2048, 2048))
            << c.what;
        EXPECT_EQ(atlas->width, c.expected.w) << c.what;
        EXPECT_EQ(atlas->height, c.expected.h) << c.what;
        EXPECT_EQ(atlas->image_width, c.expected.w) << c.what;
        EXPECT_EQ(atlas->image_height, c.expected.h) << c.what;
        char done[128];
        snprintf(done, sizeof(done), "Successfully packed %d bitmaps into %dx%d atlas.",
                 (int)pointers.size(), c.expected.w, c.expected.h);
        EXPECT_EQ(log.Count(RecordingLog::PRINT, done), 1) << c.what;
    }
}

TEST(Atlas, CopiesPixelsOntoShelvesAndRecordsTheirRectangles) {
    // The first two take 2 + 70 + 2 + 40 + 2 = 116 columns of the 128x128 atlas; the third,
    // 60 wide, starts a second shelf 2 + 40 + 2 rows down.
    auto bitmaps = MakeBitmaps({{70, 40}, {40, 30}, {60, 20}});
    const Rgba colours[] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 255}};
    for (int i = 0; i < 3; i++)
        bitmaps[i]->Fill(colours[i]);
    bitmaps[0]->Set(69, 39, {9, 9, 9, 255}); // bottom-right corner marks the orientation
    auto pointers = Pointers(bitmaps);
    AtlasRecord atlas;
    ASSERT_TRUE(KVI_PackBitmaps(atlas.get(), pointers.data(), 3, 2048, 2048));
    ASSERT_EQ(atlas->width, 128);
    ASSERT_EQ(atlas->height, 128);

    EXPECT_STREQ(atlas->name, "atlas");
    EXPECT_EQ(atlas->pack_mode, KV_PACK_NO_PADDING);

    // The second x is 2 + 70 + 2 = 74. The third bitmap would need 116 + 60 + 2 = 178 columns on
    // the first shelf, so it drops to y 44, below the 40 rows of the tallest.
    struct Place {
        int x, y, w, h;
    } places[] = {{2, 2, 70, 40}, {74, 2, 40, 30}, {2, 44, 60, 20}};
    for (int i = 0; i < 3; i++) {
        const Place &p = places[i];
        const KvBitmapHardwareData &hw = bitmaps[i]->get()->hw;
        EXPECT_FLOAT_EQ(hw.u0, p.x / 128.0f) << i;
        EXPECT_FLOAT_EQ(hw.v0, p.y / 128.0f) << i;
        EXPECT_FLOAT_EQ(hw.u1, (p.x + p.w) / 128.0f) << i;
        EXPECT_FLOAT_EQ(hw.v1, (p.y + p.h) / 128.0f) << i;
        EXPECT_EQ(atlas.At(p.x, p.y), colours[i]) << i;
        // Three corners are compared; the fourth is left out because the first bitmap carries its
        // marker there.
        EXPECT_EQ(atlas.At(p.x + p.w - 1, p.y), colours[i]) << i;
        EXPECT_EQ(atlas.At(p.x, p.y + p.h - 1), colours[i]) << i;
        // The bitmaps keep their own pixels.
        EXPECT_EQ(bitmaps[i]->At(0, 0), colours[i]) << i;
    }
    // The marker at (69, 39) moves by the bitmap's place (2, 2) to (71, 41); a flipped copy would
    // put it elsewhere.
    EXPECT_EQ(atlas.At(71, 41), (Rgba{9, 9, 9, 255}));
    // Margins stay transparent but take the colour of the pixel beside them, so that
    // filtering at a frame's edge does not darken it.
    EXPECT_EQ(atlas.At(1, 2), (Rgba{255, 0, 0, 0}));
    EXPECT_EQ(atlas.At(72, 2).a, 0);
    EXPECT_EQ(atlas.At(0, 0), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(atlas.At(127, 127), (Rgba{0, 0, 0, 0}));
}

TEST(Atlas, ReplacesWhatTheAtlasRecordHeldBefore) {
    auto bitmaps = MakeBitmaps({{10, 10}});
    auto pointers = Pointers(bitmaps);
    AtlasRecord atlas;
    // The old name and pixels come from the allocators that the record is freed with, so the
    // packer can release them.
    atlas->name = KV_StrDup("atlas:old.bms");
    atlas->pixels = (uint8_t *)malloc(16);
    atlas->ref_count = 7;
    ASSERT_TRUE(KVI_PackBitmaps(atlas.get(), pointers.data(), 1, 2048, 2048));
    EXPECT_STREQ(atlas->name, "atlas");
    EXPECT_EQ(atlas->ref_count, 1);
    // One 10x10 bitmap needs only 14 columns, so 32 is the smallest side the packer tries.
    EXPECT_EQ(atlas->width, 32);
}

TEST(Atlas, NothingToPackIsRefused) {
    RecordingLog log;
    AtlasRecord atlas;
    KvBitmap *none = nullptr;
    EXPECT_FALSE(KVI_PackBitmaps(atlas.get(), &none, 0, 2048, 2048));
    EXPECT_FALSE(KVI_PackBitmaps(atlas.get(), nullptr, 3, 2048, 2048));
    EXPECT_EQ(log.Count(RecordingLog::PRINT, "WARNING: Failed to tile 0 bitmaps into any atlas."),
              1);
    EXPECT_EQ(log.Count(RecordingLog::PRINT, "WARNING: Failed to tile 3 bitmaps into any atlas."),
              1);
    EXPECT_EQ(atlas->pixels, nullptr);
}

// Sends the popup's text to stderr, where the death test looks for its expected message.
int StderrPopup(int, const char *format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    return 0;
}

TEST(AtlasDeathTest, BitmapsThatCannotFitEndTheProgramWithStatus1) {
    // This style runs the test again in a fresh process, so the interface table is set up inside
    // the statement itself.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 2 + 2045 + 2 columns do not fit into 2048; the popup is the last word before the exit.
    EXPECT_EXIT(
        {
            static KvInterface table = {};
            table.Popup = StderrPopup;
            kv = &table;
            auto bitmaps = MakeBitmaps({{2045, 10}, {20, 20}});
            auto pointers = Pointers(bitmaps);
            AtlasRecord atlas;
            KVI_PackBitmaps(atlas.get(), pointers.data(), 2, 2048, 2048);
            fprintf(stderr, "packing returned\n");
        },
        testing::ExitedWithCode(1),
        "KVI_PackBitmaps unable to find large enough atlas size for 2 bitmaps \\(first bm size "
        "2045x10\\)\\. All bitmaps need to fit into 2048x2048 atlas for 100% cross-platform "
        "compatibility\\.");
}

} // namespace
