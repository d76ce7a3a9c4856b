// test-labels: threads
#include "pixel-ops.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "test-bitmap.h"

namespace {

// The lowest byte becomes the first channel and the highest byte the alpha, so 0xff0000ff unpacks
// to {255, 0, 0, 255}, which is kRed.
Rgba Unpack(uint32_t pixel) {
    return Rgba{(uint8_t)pixel, (uint8_t)(pixel >> 8), (uint8_t)(pixel >> 16),
                (uint8_t)(pixel >> 24)};
}

const Rgba kRed{255, 0, 0, 255};
const Rgba kClear{0, 0, 0, 0};

// The order of the two sides must not matter: 64x128 and 128x64 both give 0.5. A zero side gives
// 0, and so must 0x0, where a plain division would yield NaN and fail the comparison.
TEST(PixelOps, AspectRatioIsSmallerOverLarger) {
    struct Case {
        int a, b;
        float expected;
    } cases[] = {{32, 32, 1.0f},     {64, 128, 0.5f}, {128, 64, 0.5f},
                 {1024, 256, 0.25f}, {0, 16, 0.0f},   {0, 0, 0.0f}};
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(KVI_AspectRatio(c.a, c.b), c.expected) << c.a << "x" << c.b;
}

TEST(PixelOps, ClampedFetchMakesOutsideTransparentOnlyForImagesWithAlpha) {
    // Outside coordinates are clamped to the nearest edge pixel, and its colour comes back in both
    // runs. With alpha the result outside is transparent; without it the edge pixel keeps its
    // stored alpha, such as 200 at (-1, -1) and 4 at (100, 100).
    for (bool alpha : {true, false}) {
        TestBitmap bm(2, 2, alpha);
        bm.Set(0, 0, {10, 20, 30, 200});
        bm.Set(1, 0, {40, 50, 60, 255});
        bm.Set(0, 1, {70, 80, 90, 255});
        bm.Set(1, 1, {1, 2, 3, 4});
        const uint8_t outside_alpha_of_1_0 = alpha ? 0 : 255;
        // (1, -5) is out of range in y alone and lands on (1, 0), the same pixel that (2, 0)
        // reaches by clamping x.
        struct Case {
            int x, y;
            Rgba expected;
        } cases[] = {
            {0, 0, {10, 20, 30, 200}},
            {1, 1, {1, 2, 3, 4}},
            {2, 0, {40, 50, 60, outside_alpha_of_1_0}},
            {1, -5, {40, 50, 60, outside_alpha_of_1_0}},
            {-1, -1, {10, 20, 30, (uint8_t)(alpha ? 0 : 200)}},
            {100, 100, {1, 2, 3, (uint8_t)(alpha ? 0 : 4)}},
        };
        for (const Case &c : cases)
            EXPECT_EQ(Unpack(KVI_GetPixelClamped(bm.get(), c.x, c.y)), c.expected)
                << "alpha " << alpha << " at " << c.x << "," << c.y;
    }
}

// A coordinate times the image size gives the pixel position, and its fraction is cut to 11 bits.
// Each of the four pixels is weighted by the product of two such fractions; the products add up to
// 2048 * 2048, hence the shift by 22. At (0.25, 0.25) all four weigh the same, so red is (0 + 100
// + 200 + 40) / 4 = 85.
TEST(PixelOps, BilinearWeightsAreInStepsOf1Over2048) {
    TestBitmap bm(2, 2, false);
    bm.Set(0, 0, {0, 100, 200, 255});
    bm.Set(1, 0, {100, 200, 0, 255});
    bm.Set(0, 1, {200, 0, 100, 255});
    bm.Set(1, 1, {40, 40, 40, 255});
    struct Case {
        double u, v;
        Rgba expected;
    } cases[] = {
        // Pixel centres sit on whole coordinates, so (0, 0) is the first pixel unchanged.
        {0.0, 0.0, {0, 100, 200, 255}},
        {0.5, 0.0, {100, 200, 0, 255}},
        // Halfway between the first two pixels: 1024 x 2048 each.
        {0.25, 0.0, {50, 150, 100, 255}},
        // A quarter of the way: weights 1536 and 512.
        {0.125, 0.0, {25, 125, 150, 255}},
        // Between all four.
        {0.25, 0.25, {85, 85, 85, 255}},
        // A third: fx = 682 of 2048, truncated: (100 * 682 * 2048) >> 22 = 33.
        {1.0 / 6.0, 0.0, {33, 133, 133, 255}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Unpack(KVI_SampleBilinear(bm.get(), c.u, c.v)), c.expected)
            << "u " << c.u << " v " << c.v;
}

TEST(PixelOps, BilinearPastTheRightEdgeFadesOnlyImagesWithAlpha) {
    for (bool alpha : {true, false}) {
        TestBitmap bm(2, 1, alpha);
        bm.Fill(kRed);
        // x = 1.5: half of the last pixel, half of the pixel beyond it, which keeps the
        // edge colour but is transparent when the image has alpha.
        Rgba sample = Unpack(KVI_SampleBilinear(bm.get(), 0.75, 0.0));
        // Alpha is 255 / 2 = 127.5, cut to 127. Red stays 255 because the pixel beyond the edge
        // repeats the edge colour, and the colour is not scaled by the falling alpha.
        EXPECT_EQ(sample, (Rgba{255, 0, 0, alpha ? (uint8_t)127 : (uint8_t)255}))
            << "alpha " << alpha << " got " << ToString(sample);
    }
}

// Colour is divided by the number of visible samples, so the green of the invisible half must not
// leak in: 8 * 255 / 8 = 255 red. Alpha is divided by all 16 samples: 8 * 255 / 16 = 127.5, cut to
// 127. The second call starts at x = 2 and covers invisible pixels alone, where the count of
// visible samples is 0 and must not be divided by.
TEST(PixelOps, BoxAveragesColourOverVisibleSamplesAndAlphaOverAll) {
    TestBitmap bm(4, 4, true);
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 4; x++)
            bm.Set(x, y, x < 2 ? kRed : Rgba{0, 255, 0, 0}); // green, but invisible
    }
    // Whole-pixel steps from (0, 0): 16 exact pixels, 8 of them visible.
    EXPECT_EQ(Unpack(KVI_SampleBox(bm.get(), 0.0, 0.0, 3.0, 3.0)), (Rgba{255, 0, 0, 127}));
    // Only invisible samples: everything 0.
    EXPECT_EQ(Unpack(KVI_SampleBox(bm.get(), 0.5, 0.0, 1.0, 3.0)), kClear);
}

// Visibility is judged by alpha, and a coloured pixel keeps alpha 0, so colour does not spread on
// from it. That is why the corners, which touch the centre only diagonally, stay clear.
TEST(PixelOps, BleedColoursOnlyTheDirectNeighboursOfVisiblePixels) {
    TestBitmap bm(3, 3, true);
    bm.Set(1, 1, {10, 20, 30, 255});
    // The return value counts the pixels that were changed: the four direct neighbours here, none
    // on the repeat below.
    EXPECT_EQ(KVI_BleedTransparentPixels(bm.get()), 4);
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 3; x++) {
            Rgba expected = kClear;
            if (x == 1 && y == 1)
                expected = {10, 20, 30, 255};
            else if (x == 1 || y == 1)
                expected = {10, 20, 30, 0};
            EXPECT_EQ(bm.At(x, y), expected) << x << "," << y << " got " << ToString(bm.At(x, y));
        }
    }
    // A second pass changes nothing: coloured pixels stay invisible.
    EXPECT_EQ(KVI_BleedTransparentPixels(bm.get()), 0);
}

TEST(PixelOps, BleedTakesTheLastVisibleNeighbourOfAboveRightBelowLeft) {
    // Each neighbour has its own red value, so the colour found in the centre tells which one it
    // came from. Left has an alpha of just 9 and still wins, so a pixel need not be opaque to pass
    // on its colour.
    const Rgba above{1, 0, 0, 255}, right{2, 0, 0, 255}, below{3, 0, 0, 255}, left{4, 0, 0, 9};
    struct Case {
        bool has_above, has_right, has_below, has_left;
        Rgba expected_colour;
    } cases[] = {
        {true, true, true, true, left},    {true, true, true, false, below},
        {true, true, false, false, right}, {true, false, false, false, above},
        {false, true, false, true, left},
    };
    for (const Case &c : cases) {
        TestBitmap bm(3, 3, true);
        if (c.has_above)
            bm.Set(1, 0, above);
        if (c.has_right)
            bm.Set(2, 1, right);
        if (c.has_below)
            bm.Set(1, 2, below);
        if (c.has_left)
            bm.Set(0, 1, left);
        KVI_BleedTransparentPixels(bm.get());
        Rgba expected = c.expected_colour;
        // The colour is taken over but not the neighbour's alpha, or the centre would become
        // visible.
        expected.a = 0;
        EXPECT_EQ(bm.At(1, 1), expected) << ToString(bm.At(1, 1));
    }
}

// Without alpha no pixel counts as transparent, so (0, 1) stays clear although its neighbour in
// the centre has a colour. An empty bitmap and a null pointer are accepted too and report 0
// changes.
TEST(PixelOps, BleedLeavesImagesWithoutAlphaAlone) {
    TestBitmap bm(3, 3, false);
    bm.Set(1, 1, {10, 20, 30, 255});
    EXPECT_EQ(KVI_BleedTransparentPixels(bm.get()), 0);
    EXPECT_EQ(bm.At(0, 1), kClear);
    TestBitmap empty;
    EXPECT_EQ(KVI_BleedTransparentPixels(empty.get()), 0);
    EXPECT_EQ(KVI_BleedTransparentPixels(nullptr), 0);
}

// The limit is inclusive: at 10, alpha 10 is cleared and 11 survives. Limits 0 and -1 change
// nothing, and 255 clears every pixel. The colour {7, 8, 9} has to survive in each case, even
// where alpha drops to 0.
TEST(PixelOps, AlphaThresholdClearsAlphaAtOrBelowTheLimit) {
    const uint8_t alphas[] = {0, 1, 10, 11, 255};
    struct Case {
        int limit;
        uint8_t expected[5];
    } cases[] = {
        {10, {0, 0, 0, 11, 255}},
        {0, {0, 1, 10, 11, 255}},
        {-1, {0, 1, 10, 11, 255}},
        {255, {0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        TestBitmap bm(5, 1, true);
        for (int x = 0; x < 5; x++)
            bm.Set(x, 0, {7, 8, 9, alphas[x]});
        KVI_ApplyAlphaThreshold(bm.get(), c.limit);
        for (int x = 0; x < 5; x++)
            EXPECT_EQ(bm.At(x, 0), (Rgba{7, 8, 9, c.expected[x]})) << "limit " << c.limit;
    }
    KVI_ApplyAlphaThreshold(nullptr, 10); // no bitmap: nothing to do
}

// A manifest may give a bitmap a logical size larger than its pixels; the routines must
// stay inside the buffer (the sanitizer build catches any read past it).
TEST(PixelOps, RoutinesWalkTheImageSizeNotTheLogicalSize) {
    TestBitmap bm(2, 2, true);
    // The logical size is raised after the 2x2 buffer was made, so the pixels do not grow with it.
    bm->width = 64;
    bm->height = 64;
    bm.Set(0, 0, {10, 20, 30, 255});
    bm.Set(1, 1, {5, 5, 5, 3});
    // x = 5 lies inside the logical width of 64 but outside the two real columns, so it must clamp
    // to (1, 1) and come back transparent.
    EXPECT_EQ(Unpack(KVI_GetPixelClamped(bm.get(), 5, 1)), (Rgba{5, 5, 5, 0}));
    EXPECT_EQ(Unpack(KVI_SampleBilinear(bm.get(), 0.0, 0.0)), (Rgba{10, 20, 30, 255}));
    // The two visible pixels sit on a diagonal, so both remaining pixels touch them and get a
    // colour. A walk over 64x64 would leave the buffer.
    EXPECT_EQ(KVI_BleedTransparentPixels(bm.get()), 2);
    KVI_ApplyAlphaThreshold(bm.get(), 5);
    EXPECT_EQ(bm.At(1, 1).a, 0);
}

// The position is rounded down: 0.49 * 2 = 0.98 is still pixel 0, while 0.5 * 2 is pixel 1. At u =
// -0.3 the position is -0.6, which has to count as outside; cutting it towards zero would make it
// pixel 0 and leave it visible.
TEST(PixelOps, NearestTakesThePixelUnderTheCoordinateAndClampsOutside) {
    TestBitmap bm(2, 2, true);
    bm.Set(0, 0, {10, 0, 0, 255});
    bm.Set(1, 0, {20, 0, 0, 255});
    bm.Set(0, 1, {30, 0, 0, 255});
    bm.Set(1, 1, {40, 0, 0, 128});
    struct Case {
        double u, v;
        Rgba expected;
    } cases[] = {
        {0.0, 0.0, {10, 0, 0, 255}},
        {0.49, 0.2, {10, 0, 0, 255}},
        {0.5, 0.0, {20, 0, 0, 255}},
        {0.99, 0.99, {40, 0, 0, 128}},
        {0.2, 0.75, {30, 0, 0, 255}},
        // Outside an image with alpha is transparent, with the edge colour kept.
        {1.0, 0.0, {20, 0, 0, 0}},
        {-0.3, 0.7, {30, 0, 0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Unpack(KVI_SampleNearest(bm.get(), c.u, c.v)), c.expected) << c.u << "," << c.v;
    TestBitmap empty;
    EXPECT_EQ(0u, KVI_SampleNearest(empty.get(), 0.5, 0.5));
}

// A source with a pattern no two rows share, so a row written from the wrong place shows.
void FillPattern(TestBitmap &bm, int width, int height) {
    // For the 24x24 sources used below, the largest values are 23 * 7 = 161 and 23 * 5 = 115, so
    // nothing wraps at 256 and the second channel identifies the row.
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            bm.Set(x, y, {(uint8_t)(x * 7), (uint8_t)(y * 5), (uint8_t)(x ^ y), 255});
}

TEST(PixelOps, ResampleJobsOnWorkerThreadsMatchOneWholeResample) {
    // A slight shrink samples bilinear, a strong one through the box.
    for (int target_size : {20, 6}) {
        TestBitmap source(24, 24, true);
        FillPattern(source, 24, 24);
        TestBitmap whole(target_size, target_size, true);
        KVI_ResampleRows(whole.get(), source.get(), 0, target_size);

        TestBitmap split(target_size, target_size, true);
        std::atomic<int> running{3};
        // Row ranges exclude their end. With 20 rows the jobs get 0-6, 6-12 and 12-30, the last
        // cut to 20, so it also picks up the two rows the division leaves over.
        const int third = target_size / 3;
        KvResampleJob jobs[3] = {
            {split.get(), source.get(), 0, third, &running},
            {split.get(), source.get(), third, 2 * third, &running},
            // A range past the end is cut to the image.
            {split.get(), source.get(), 2 * third, target_size + 10, &running},
        };
        std::vector<std::thread> workers;
        // The loop variable must be a reference: each thread keeps a pointer to its job, which has
        // to be the array element and not a copy that ends with the iteration. The jobs write
        // separate rows and only read the source, so they share nothing but the counter.
        for (KvResampleJob &job : jobs)
            workers.emplace_back(KVI_RunResampleJob, &job);
        for (std::thread &worker : workers)
            worker.join();
        // Each job takes one off the shared counter when it is done, so 0 means that all three
        // reported back.
        EXPECT_EQ(0, running.load());
        for (int y = 0; y < target_size; y++)
            for (int x = 0; x < target_size; x++)
                ASSERT_EQ(whole.At(x, y), split.At(x, y))
                    << "size " << target_size << " at " << x << "," << y;
    }
}

// The limit itself belongs to bilinear: 12 / 8 = 1.5 is still sampled that way, 12 / 7 = 1.71 goes
// through the box. Size 24 enlarges the image, a shrink of 0.5, and is bilinear as well.
TEST(PixelOps, ResampleChoosesBilinearUpToAShrinkOfOneAndAHalf) {
    TestBitmap source(12, 12, true);
    FillPattern(source, 12, 12);
    struct Case {
        int size;
        bool bilinear;
    } cases[] = {{24, true}, {8, true}, {7, false}, {3, false}};
    for (const Case &c : cases) {
        TestBitmap target(c.size, c.size, true);
        KVI_ResampleRows(target.get(), source.get(), 0, c.size);
        // Target pixel (x, y) samples the source at (x / size, y / size). The pixel checked is (1,
        // 2), off the diagonal, so swapped axes would show.
        const double u = 1.0 / c.size, v = 2.0 / c.size;
        const double shrink = 12.0 / c.size;
        uint32_t expected = c.bilinear ? KVI_SampleBilinear(source.get(), u, v)
                                       : KVI_SampleBox(source.get(), u, v, shrink, shrink);
        EXPECT_EQ(Unpack(expected), target.At(1, 2)) << "size " << c.size;
    }
}

} // namespace
