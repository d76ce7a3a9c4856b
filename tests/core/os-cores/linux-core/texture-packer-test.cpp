/*
 * Checks how a bitmap becomes a texture whose sides are powers of two: the size chosen, the
 * one-pixel border round the image, the texture rectangle stored in the bitmap, and who owns the
 * pixels. BeginPacking comes first and decides whether the bitmap can be packed at all. The
 * content then takes one of two paths: FillTexture builds the whole texture behind packer.target,
 * or SendTextureRects hands it to a callback piece by piece. EndPacking closes either path. The
 * expectations compare texels with a coordinate pattern painted into the source image, and the two
 * paths with each other.
 */
#include "texture-packer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "recording-log.h"
#include "test-bitmap.h"

namespace {

// Every pixel tells where it came from: red = x, green = y, blue 7, alpha 200.
void FillWithCoordinates(TestBitmap &bitmap) {
    // The casts keep the low eight bits, so the pattern repeats every 256 pixels: column 300 is
    // stored as red 44.
    for (int y = 0; y < bitmap->image_height; y++)
        for (int x = 0; x < bitmap->image_width; x++)
            bitmap.Set(x, y, Rgba{(uint8_t)x, (uint8_t)y, 7, 200});
}

// Takes texture coordinates, border included, and needs a non-null target. The pitch counts bytes
// per row while x counts texels of four bytes, hence the factor on x alone.
Rgba TexelAt(const BitmapTexturePacker &packer, int x, int y) {
    const uint8_t *p = packer.target + (size_t)y * packer.pitch + (size_t)x * 4;
    return Rgba{p[0], p[1], p[2], p[3]};
}

// Runs the three steps and keeps a copy of the texture as it stood before EndPacking freed it.
struct PackResult {
    // Holds BeginPacking's answer. Pack goes on after a refusal, so check this before reading any
    // texel.
    bool begun = false;
    bool copied = false; // the texture was a buffer of the packer's own
    std::vector<uint8_t> texels;
    BitmapTexturePacker packer;
};

// Runs FillTexture and EndPacking even when BeginPacking refused, so the refusal cases also
// require both to cope with a packer that never began.
PackResult Pack(KvBitmap *bitmap) {
    PackResult result;
    result.begun = BeginPacking(&result.packer, bitmap);
    FillTexture(&result.packer);
    // Ownership and content are both taken before EndPacking, while the texture still exists.
    result.copied = result.packer.owns_target;
    // After a refusal there is no target; texels then stays empty and the packer's pointer is not
    // redirected below.
    if (result.packer.target) {
        size_t bytes = (size_t)result.packer.pitch * result.packer.texture_height;
        result.texels.assign(result.packer.target, result.packer.target + bytes);
    }
    EndPacking(&result.packer);
    // Points the packer at the saved copy so that TexelAt works after EndPacking. Returning the
    // result keeps the pointer valid, because a moved vector keeps its buffer; a copied PackResult
    // would still point into the vector of the one it was copied from.
    if (!result.texels.empty())
        result.packer.target = result.texels.data();
    return result;
}

TEST(TexturePacker, TransparentPaddingRepeatsEdgesWithZeroAlphaAndInsetsTheTextureRectangle) {
    RecordingLog log;
    TestBitmap bitmap(100, 50, true, "ui/button");
    bitmap->pack_mode = KV_PACK_PAD_TRANSPARENT;
    FillWithCoordinates(bitmap);

    PackResult r = Pack(bitmap.get());
    ASSERT_TRUE(r.begun);
    EXPECT_TRUE(r.copied);
    EXPECT_EQ(KV_PACK_PAD_TRANSPARENT, bitmap->pack_mode);
    // The border counts towards the size: 100 + 2 = 102 rounds up to 128, and 50 + 2 = 52 to 64.
    EXPECT_EQ(128, bitmap->hw.texture_width);
    EXPECT_EQ(64, bitmap->hw.texture_height);
    // The rectangle covers the image without its border: it starts at texel 1 and ends at 1 + 100
    // = 101 across and 1 + 50 = 51 down.
    EXPECT_FLOAT_EQ(1.0f / 128, bitmap->hw.u0);
    EXPECT_FLOAT_EQ(1.0f / 64, bitmap->hw.v0);
    EXPECT_FLOAT_EQ(101.0f / 128, bitmap->hw.u1);
    EXPECT_FLOAT_EQ(51.0f / 64, bitmap->hw.v1);

    const BitmapTexturePacker &p = r.packer;
    // The image sits one pixel in, untouched.
    EXPECT_EQ((Rgba{0, 0, 7, 200}), TexelAt(p, 1, 1));
    EXPECT_EQ((Rgba{99, 49, 7, 200}), TexelAt(p, 100, 50));
    EXPECT_EQ((Rgba{42, 17, 7, 200}), TexelAt(p, 43, 18));
    // Border: the nearest edge pixel's colour, fully transparent; corners too.
    struct Case {
        int x, y;
        Rgba expected;
    } border[] = {
        {43, 0, {42, 0, 7, 0}},    {43, 51, {42, 49, 7, 0}}, {0, 18, {0, 17, 7, 0}},
        {101, 18, {99, 17, 7, 0}}, {0, 0, {0, 0, 7, 0}},     {101, 51, {99, 49, 7, 0}},
        {101, 0, {99, 0, 7, 0}},   {0, 51, {0, 49, 7, 0}},
    };
    // Texture coordinates are one ahead of image coordinates, so texel 43,0 lies above image
    // column 42 and repeats pixel 42,0 with alpha 0.
    for (const Case &c : border)
        EXPECT_EQ(c.expected, TexelAt(p, c.x, c.y)) << "texel " << c.x << "," << c.y;
}

TEST(TexturePacker, ExpandPaddingRepeatsEdgesKeepingTheirAlpha) {
    RecordingLog log;
    TestBitmap bitmap(3, 5, true, "dot");
    bitmap->pack_mode = KV_PACK_PAD_EXPAND;
    FillWithCoordinates(bitmap);

    PackResult r = Pack(bitmap.get());
    ASSERT_TRUE(r.begun);
    // With its border the 3 x 5 image takes 5 x 7 texels, columns 0 to 4 and rows 0 to 6, inside
    // an 8 x 8 texture.
    EXPECT_EQ(8, r.packer.texture_width);
    EXPECT_EQ(8, r.packer.texture_height);
    EXPECT_EQ((Rgba{0, 0, 7, 200}), TexelAt(r.packer, 0, 0));
    EXPECT_EQ((Rgba{2, 4, 7, 200}), TexelAt(r.packer, 4, 6));
    EXPECT_EQ((Rgba{1, 4, 7, 200}), TexelAt(r.packer, 2, 6));
    EXPECT_EQ((Rgba{2, 2, 7, 200}), TexelAt(r.packer, 4, 3));
    // Outside the bordered image nothing is written.
    EXPECT_EQ((Rgba{0, 0, 0, 0}), TexelAt(r.packer, 5, 3));
    EXPECT_EQ((Rgba{0, 0, 0, 0}), TexelAt(r.packer, 2, 7));
}

// With both sides already powers of two the requested border is dropped, as it would double the
// texture to 512 x 512. No copy is needed then, and the mode stored in the bitmap changes to say
// there is no padding.
TEST(TexturePacker, PowerOfTwoBitmapIsUploadedFromItsOwnPixels) {
    RecordingLog log;
    TestBitmap bitmap(256, 256, true, "big");
    bitmap->pack_mode = KV_PACK_PAD_EXPAND;

    // The steps are run by hand because Pack redirects target to its own copy, which would defeat
    // the pointer comparison below.
    BitmapTexturePacker packer;
    ASSERT_TRUE(BeginPacking(&packer, bitmap.get()));
    FillTexture(&packer);
    EXPECT_EQ(bitmap->pixels, packer.target);
    EXPECT_FALSE(packer.owns_target);
    EndPacking(&packer);

    EXPECT_EQ(KV_PACK_NO_PADDING, bitmap->pack_mode);
    EXPECT_EQ(256, bitmap->hw.texture_width);
    EXPECT_EQ(256, bitmap->hw.texture_height);
    EXPECT_FLOAT_EQ(0.0f, bitmap->hw.u0);
    EXPECT_FLOAT_EQ(0.0f, bitmap->hw.v0);
    EXPECT_FLOAT_EQ(1.0f, bitmap->hw.u1);
    EXPECT_FLOAT_EQ(1.0f, bitmap->hw.v1);
    ASSERT_NE(nullptr, bitmap->pixels); // still the bitmap's, not freed with the packer
}

TEST(TexturePacker, TextureSizeBordersAndModeFollowTheImage) {
    // The expected borders are per axis. A border is given up where it would push a side of 1023
    // or more to the next power of two: 1023 + 2 = 1025 would need 2048, so "wide" keeps 1024 and
    // border_x 0. The mode survives while one axis still has a border and becomes
    // KV_PACK_NO_PADDING when both are gone, as in "huge". An image without alpha turns
    // transparent padding into expanded padding.
    struct Case {
        const char *name;
        int width, height;
        bool alpha;
        KvPackMode mode;
        int texture_width, texture_height, border_x, border_y;
        KvPackMode mode_after;
    } cases[] = {
        {"wide", 1023, 100, true, KV_PACK_PAD_EXPAND, 1024, 128, 0, 1, KV_PACK_PAD_EXPAND},
        {"wide2", 1024, 100, true, KV_PACK_PAD_EXPAND, 1024, 128, 0, 1, KV_PACK_PAD_EXPAND},
        {"tall", 100, 2047, true, KV_PACK_PAD_EXPAND, 128, 2048, 1, 0, KV_PACK_PAD_EXPAND},
        // Below 1024 a power of two on one side still gets its border and doubles.
        {"mid", 512, 100, true, KV_PACK_PAD_EXPAND, 1024, 128, 1, 1, KV_PACK_PAD_EXPAND},
        {"ui/textures/panel", 100, 50, true, KV_PACK_PAD_EXPAND, 128, 64, 0, 0, KV_PACK_NO_PADDING},
        {"opaque", 100, 50, false, KV_PACK_PAD_TRANSPARENT, 128, 64, 1, 1, KV_PACK_PAD_EXPAND},
        {"unfilled", 100, 50, true, KV_PACK_UNFILLED, 128, 64, 1, 1, KV_PACK_UNFILLED},
        {"bare", 100, 50, true, KV_PACK_NO_PADDING, 128, 64, 0, 0, KV_PACK_NO_PADDING},
        {"huge", 1023, 2048, true, KV_PACK_PAD_TRANSPARENT, 1024, 2048, 0, 0, KV_PACK_NO_PADDING},
    };
    RecordingLog log;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestBitmap bitmap(c.width, c.height, c.alpha, c.name);
        bitmap->pack_mode = c.mode;
        PackResult r = Pack(bitmap.get());
        ASSERT_TRUE(r.begun);
        EXPECT_EQ(c.texture_width, bitmap->hw.texture_width);
        EXPECT_EQ(c.texture_height, bitmap->hw.texture_height);
        EXPECT_EQ(c.border_x, r.packer.border_x);
        EXPECT_EQ(c.border_y, r.packer.border_y);
        EXPECT_EQ(c.mode_after, bitmap->pack_mode);
        // The right and bottom edges follow from the border actually used: "mid" gives (1 + 512) /
        // 1024, "wide" gives (0 + 1023) / 1024.
        EXPECT_FLOAT_EQ((float)(c.border_x + c.width) / c.texture_width, bitmap->hw.u1);
        EXPECT_FLOAT_EQ((float)(c.border_y + c.height) / c.texture_height, bitmap->hw.v1);
    }
}

TEST(TexturePacker, ImageSizeComesFromTheLogicalSizeWhenUnset) {
    RecordingLog log;
    TestBitmap bitmap(30, 20, true, "sized");
    // Zero means unset here: the size is taken from the bitmap's logical size and written back
    // into it. 30 and 20 both round up to 32, with or without a border.
    bitmap->image_width = 0;
    bitmap->image_height = 0;
    PackResult r = Pack(bitmap.get());
    ASSERT_TRUE(r.begun);
    EXPECT_EQ(30, bitmap->image_width);
    EXPECT_EQ(20, bitmap->image_height);
    EXPECT_EQ(32, bitmap->hw.texture_width);
    EXPECT_EQ(32, bitmap->hw.texture_height);
}

TEST(TexturePacker, UnpackableBitmapsAreRefusedAndLeftUntouched) {
    RecordingLog log;
    PackResult none = Pack(nullptr);
    EXPECT_FALSE(none.begun);
    EXPECT_EQ(1, log.Count(RecordingLog::POPUP, "BitmapPacker::BeginPacking got null bitmap "
                                                "pointer. This should never happen."));

    TestBitmap empty;
    empty->name = KV_StrDup("ghost");
    PackResult no_pixels = Pack(empty.get());
    EXPECT_FALSE(no_pixels.begun);
    EXPECT_EQ(1, log.Count(RecordingLog::POPUP, "BitmapPacker::BeginPacking bitmap 'ghost' has "
                                                "no pixels. This should never happen."));
    // A width still at zero shows that the refusal came before anything was stored in the bitmap.
    EXPECT_EQ(0, empty->hw.texture_width);

    TestBitmap negative(4, 4, true, "negative");
    // Unlike zero, a negative size is not replaced by the logical one. It is refused with a log
    // line instead of a popup.
    negative->image_width = -4;
    PackResult bad = Pack(negative.get());
    EXPECT_FALSE(bad.begun);
    EXPECT_EQ(nullptr, bad.packer.target);
    EXPECT_EQ(0, negative->hw.texture_width);
    EXPECT_EQ(1, log.CountContaining(RecordingLog::LOG, "BitmapPacker::BeginPacking bitmap "
                                                        "'negative' has an unusable size"));
}

// Applies the rectangles to a texture-sized buffer of noise, counting how often each texel is
// written, so a gap, an overlap or a rectangle out of place shows.
struct RectTexture {
    // Sizes are in texels; texels holds four bytes for each of them and writes one counter, both
    // row by row without gaps.
    int32_t width = 0, height = 0;
    std::vector<uint8_t> texels;
    std::vector<int> writes;
};

bool PaintRect(void *context, const TextureRect &rect) {
    RectTexture *t = static_cast<RectTexture *>(context);
    // The bounds are checked before any copying, so a misplaced rectangle fails the upload instead
    // of writing outside the vectors. row_pixels is the distance between source rows in pixels and
    // may exceed the width when the rectangle is cut from a wider image.
    if (rect.x < 0 || rect.y < 0 || rect.width <= 0 || rect.height <= 0 ||
        rect.x + rect.width > t->width || rect.y + rect.height > t->height ||
        rect.row_pixels < rect.width)
        return false;
    for (int32_t y = 0; y < rect.height; y++) {
        for (int32_t x = 0; x < rect.width; x++) {
            size_t at = (size_t)(rect.y + y) * t->width + (rect.x + x);
            memcpy(&t->texels[at * 4], rect.pixels + ((size_t)y * rect.row_pixels + x) * 4, 4);
            t->writes[at]++;
        }
    }
    return true;
}

TEST(TexturePacker, RectanglesBuildTheSameTextureAsTheFilledBuffer) {
    struct Case {
        const char *name;
        int width, height;
        bool alpha;
        KvPackMode mode;
    } cases[] = {
        {"transparent", 100, 50, true, KV_PACK_PAD_TRANSPARENT},
        {"expand", 3, 5, true, KV_PACK_PAD_EXPAND},
        {"unfilled", 10, 6, true, KV_PACK_UNFILLED},
        {"bare", 10, 6, true, KV_PACK_NO_PADDING},
        {"opaque", 7, 9, false, KV_PACK_PAD_TRANSPARENT},
        {"one column", 1, 3, true, KV_PACK_PAD_TRANSPARENT},
        // Border on one axis only; the wide one needs several bands of transparent rows.
        {"wide", 1023, 70, true, KV_PACK_PAD_TRANSPARENT},
        {"tall", 6, 1023, true, KV_PACK_PAD_EXPAND},
        {"backdrop", 1024, 300, false, KV_PACK_PAD_EXPAND},
    };
    RecordingLog log;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestBitmap bitmap(c.width, c.height, c.alpha, c.name);
        bitmap->pack_mode = c.mode;
        FillWithCoordinates(bitmap);
        PackResult filled = Pack(bitmap.get());
        ASSERT_TRUE(filled.begun);
        // Each case must need a buffer of its own, so that the reference includes borders and
        // empty space.
        ASSERT_TRUE(filled.copied);

        // A fresh bitmap is needed because packing can change pack_mode: "opaque" asks for
        // transparent padding and ends up with expanded padding, so a second run on the same
        // bitmap would start from another mode.
        TestBitmap again(c.width, c.height, c.alpha, c.name);
        again->pack_mode = c.mode;
        FillWithCoordinates(again);
        BitmapTexturePacker packer;
        ASSERT_TRUE(BeginPacking(&packer, again.get()));
        RectTexture t;
        t.width = packer.texture_width;
        t.height = packer.texture_height;
        // The fill differs from the zeros the filled buffer has outside the border, so empty areas
        // must be sent too.
        t.texels.assign((size_t)t.width * t.height * 4, 0xab);
        t.writes.assign((size_t)t.width * t.height, 0);
        ASSERT_TRUE(SendTextureRects(&packer, PaintRect, &t));
        EndPacking(&packer);

        EXPECT_EQ(bitmap->hw.texture_width, again->hw.texture_width);
        EXPECT_EQ(bitmap->hw.texture_height, again->hw.texture_height);
        EXPECT_FLOAT_EQ(bitmap->hw.u1, again->hw.u1);
        EXPECT_FLOAT_EQ(bitmap->hw.v1, again->hw.v1);
        int misplaced = 0;
        for (int32_t y = 0; y < t.height && misplaced < 5; y++) {
            for (int32_t x = 0; x < t.width && misplaced < 5; x++) {
                size_t at = (size_t)y * t.width + x;
                // One index serves both buffers, which relies on the filled texture having no gap
                // between its rows. The cap of five keeps one misplaced rectangle from reporting
                // thousands of texels.
                if (t.writes[at] != 1 || memcmp(&t.texels[at * 4], &filled.texels[at * 4], 4)) {
                    ADD_FAILURE() << "texel " << x << "," << y << " written " << t.writes[at]
                                  << " times";
                    misplaced++;
                }
            }
        }
    }
}

TEST(TexturePacker, ARefusedRectangleFailsTheUpload) {
    RecordingLog log;
    TestBitmap bitmap(10, 6, true, "refused");
    BitmapTexturePacker packer;
    ASSERT_TRUE(BeginPacking(&packer, bitmap.get()));
    int calls = 0;
    // Accepts the first rectangle and refuses the second. The counter travels through the context
    // pointer, as the texture does for PaintRect.
    auto refuse_second = [](void *context, const TextureRect &) { return ++*(int *)context < 2; };
    EXPECT_FALSE(SendTextureRects(&packer, refuse_second, &calls));
    EXPECT_EQ(2, calls); // nothing more is sent after a refusal
    EndPacking(&packer);
}

} // namespace
