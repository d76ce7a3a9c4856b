// Sampling, bleeding and thresholding on bitmap pixel buffers.
#include "pixel-ops.h"

#include <cmath>
#include <cstddef>

#include "bitmap.h"

namespace {

// The buffer is image_width x image_height pixels; the logical size may differ when a
// manifest scaled the bitmap, so it is never used to walk the pixels.
bool HasPixels(const KvBitmap *bitmap) {
    // Every public routine here that takes a bitmap tests this first, so the code after the test
    // may index pixels and subtract 1 from a size without meeting null or an empty image.
    return bitmap && bitmap->pixels && bitmap->image_width > 0 && bitmap->image_height > 0;
}

// Each byte is widened to uint32_t before its shift; a plain byte would be promoted to int, and
// shifting it by 24 could reach the sign bit. Going byte by byte also needs no alignment of p.
inline uint32_t ReadPixel(const uint8_t *p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

inline void WritePixel(uint8_t *p, uint32_t pixel) {
    p[0] = (uint8_t)pixel;
    p[1] = (uint8_t)(pixel >> 8);
    p[2] = (uint8_t)(pixel >> 16);
    p[3] = (uint8_t)(pixel >> 24);
}

inline uint8_t *PixelAt(const KvBitmap *bitmap, int x, int y) {
    // Rows are packed without padding, and x and y must already lie inside the image. With a width
    // of 10, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92. The casts come before the
    // multiplication so that it is done in size_t, not int.
    return bitmap->pixels + ((size_t)y * (size_t)bitmap->image_width + (size_t)x) * 4u;
}

// Keeps a coordinate well inside int range (and NaN out of it) before it is truncated;
// anything beyond one pixel outside the image samples the same clamped edge anyway.
inline double ClampCoordinate(double value, int size) {
    // Written as a negated comparison because NaN fails every comparison and so ends up here too.
    // At -2 both columns a bilinear sample reads, -2 and -1, are still outside the image.
    if (!(value > -2.0))
        return -2.0;
    if (value > (double)size + 2.0)
        return (double)size + 2.0;
    return value;
}

} // namespace

float KVI_AspectRatio(int a, int b) {
    int larger = a > b ? a : b;
    int smaller = a > b ? b : a;
    // Testing the larger size alone is enough to keep the division away from zero.
    if (larger <= 0)
        return 0.0f;
    return (float)smaller / (float)larger;
}

uint32_t KVI_GetPixelClamped(const KvBitmap *bitmap, int x, int y) {
    if (!HasPixels(bitmap))
        return 0;
    bool clamped = false;
    if (x < 0) {
        x = 0;
        clamped = true;
    } else if (x >= bitmap->image_width) {
        x = bitmap->image_width - 1;
        clamped = true;
    }
    if (y < 0) {
        y = 0;
        clamped = true;
    } else if (y >= bitmap->image_height) {
        y = bitmap->image_height - 1;
        clamped = true;
    }
    uint32_t pixel = ReadPixel(PixelAt(bitmap, x, y));
    // Only the alpha byte is cleared. The edge colour stays, so a bilinear sample across the
    // border fades out in alpha without its colour drifting towards black.
    if (clamped && (bitmap->flags & KV_BITMAP_HAS_ALPHA))
        pixel &= 0x00ffffffu;
    return pixel;
}

uint32_t KVI_SampleBilinear(const KvBitmap *bitmap, double u, double v) {
    if (!HasPixels(bitmap))
        return 0;
    // Pixels sit at whole coordinates, with no half-pixel shift: on an image 4 wide, u = 0.5 gives
    // x = 2.0, which is exactly pixel 2 with no share of pixel 3.
    const double x = ClampCoordinate(bitmap->image_width * u, bitmap->image_width);
    const double y = ClampCoordinate(bitmap->image_height * v, bitmap->image_height);
    // floor rather than a bare cast, which would round -0.5 up to 0 and make the fraction below
    // negative.
    const int ix = (int)std::floor(x);
    const int iy = (int)std::floor(y);
    const uint32_t p00 = KVI_GetPixelClamped(bitmap, ix, iy);
    const uint32_t p10 = KVI_GetPixelClamped(bitmap, ix + 1, iy);
    const uint32_t p01 = KVI_GetPixelClamped(bitmap, ix, iy + 1);
    const uint32_t p11 = KVI_GetPixelClamped(bitmap, ix + 1, iy + 1);
    // The fractions become 11-bit fixed point. The four weights then add up to 2048 * 2048 = 2^22,
    // which the shift by 22 divides out again. With x a quarter past ix and y whole, fx = 512 and
    // fy = 0, so bytes 100 and 200 blend to (100 * 1536 + 200 * 512) * 2048 >> 22 = 125.
    const uint32_t fx = (uint32_t)(2048.0 * (x - ix));
    const uint32_t fy = (uint32_t)(2048.0 * (y - iy));
    const uint32_t w00 = (2048 - fx) * (2048 - fy);
    const uint32_t w10 = fx * (2048 - fy);
    const uint32_t w01 = (2048 - fx) * fy;
    const uint32_t w11 = fx * fy;
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint64_t sum =
            (uint64_t)((p00 >> shift) & 255u) * w00 + (uint64_t)((p10 >> shift) & 255u) * w10 +
            (uint64_t)((p01 >> shift) & 255u) * w01 + (uint64_t)((p11 >> shift) & 255u) * w11;
        uint64_t byte = sum >> 22;
        if (byte > 255)
            byte = 255;
        result |= (uint32_t)byte << shift;
    }
    return result;
}

uint32_t KVI_SampleNearest(const KvBitmap *bitmap, double u, double v) {
    if (!HasPixels(bitmap))
        return 0;
    const double x = ClampCoordinate(bitmap->image_width * u, bitmap->image_width);
    const double y = ClampCoordinate(bitmap->image_height * v, bitmap->image_height);
    // floor picks the pixel whose cell holds the point: on an image 4 wide, u from 0.5 up to just
    // under 0.75 reads column 2.
    return KVI_GetPixelClamped(bitmap, (int)std::floor(x), (int)std::floor(y));
}

uint32_t KVI_SampleBox(const KvBitmap *bitmap, double u, double v, double scale_x, double scale_y) {
    if (!HasPixels(bitmap))
        return 0;
    const double width = bitmap->image_width;
    const double height = bitmap->image_height;
    const double x0 = u * width;
    const double y0 = v * height;
    // A window is never wider than the image; this also bounds the loops on odd input.
    if (!(scale_x >= 0.0))
        scale_x = 0.0;
    // The negated test catches NaN as well as negative scales. A scale of 0 still takes one sample
    // on that axis, because the loops below include their end point.
    if (!(scale_y >= 0.0))
        scale_y = 0.0;
    if (scale_x > width)
        scale_x = width;
    if (scale_y > height)
        scale_y = height;

    double colour[3] = {0.0, 0.0, 0.0};
    double alpha = 0.0;
    int samples = 0;
    int visible = 0;
    // Both ends are included, so a scale of 2 starting at x0 = 0 samples at 0, 1 and 2, nine
    // samples for a 2 x 2 window.
    for (double y = y0; y <= y0 + scale_y; y += 1.0) {
        for (double x = x0; x <= x0 + scale_x; x += 1.0) {
            const uint32_t pixel = KVI_SampleBilinear(bitmap, x / width, y / height);
            const uint32_t a = pixel >> 24;
            samples++;
            alpha += a / 255.0;
            if (a != 0) {
                visible++;
                for (int c = 0; c < 3; c++)
                    colour[c] += ((pixel >> (8 * c)) & 255u) / 255.0;
            }
        }
    }
    // This return also guards both divisions below: a visible sample implies that samples is above
    // 0 too.
    if (visible == 0)
        return 0;
    auto to_byte = [](double fraction) {
        if (fraction < 0.0)
            fraction = 0.0;
        if (fraction > 1.0)
            fraction = 1.0;
        return (uint32_t)(fraction * 255.0);
    };
    // Alpha is divided by all samples but colour only by the visible ones. One opaque sample with
    // a colour byte of 255 next to one transparent sample gives alpha 127 (127.5 cut down) and
    // keeps the colour byte at 255.
    uint32_t result = to_byte(alpha / samples) << 24;
    for (int c = 0; c < 3; c++)
        result |= to_byte(colour[c] / visible) << (8 * c);
    return result;
}

int KVI_BleedTransparentPixels(KvBitmap *bitmap) {
    if (!HasPixels(bitmap) || !(bitmap->flags & KV_BITMAP_HAS_ALPHA))
        return 0;
    static const int kNeighbours[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    int changed = 0;
    for (int y = 0; y < bitmap->image_height; y++) {
        for (int x = 0; x < bitmap->image_width; x++) {
            uint8_t *p = PixelAt(bitmap, x, y);
            if (p[3] != 0)
                continue;
            const uint32_t before = ReadPixel(p);
            uint32_t value = before;
            for (const auto &offset : kNeighbours) {
                // Neighbours beyond the border come back with alpha 0, since the bitmap is known
                // to have alpha here, so they are never taken as visible.
                uint32_t neighbour = KVI_GetPixelClamped(bitmap, x + offset[0], y + offset[1]);
                if ((neighbour >> 24) != 0)
                    value = neighbour;
            }
            // Keeping alpha 0 means a pixel filled earlier in this pass does not count as visible
            // for later ones. Colour therefore spreads by one pixel per call, whatever the scan
            // order.
            value &= 0x00ffffffu;
            if (value != before) {
                WritePixel(p, value);
                changed++;
            }
        }
    }
    return changed;
}

void KVI_ApplyAlphaThreshold(KvBitmap *bitmap, int limit) {
    if (!HasPixels(bitmap))
        return;
    const size_t count = (size_t)bitmap->image_width * (size_t)bitmap->image_height;
    uint8_t *p = bitmap->pixels;
    // A limit of 10 clears alpha 0 to 10 and keeps 11. A negative limit changes nothing, and 255
    // or more clears every pixel's alpha. The colour bytes are left as they are.
    for (size_t i = 0; i < count; i++, p += 4)
        if ((int)p[3] <= limit)
            p[3] = 0;
}

void KVI_ResampleRows(KvBitmap *target, const KvBitmap *source, int first_row, int end_row) {
    if (!HasPixels(target) || !HasPixels(source))
        return;
    const int width = target->image_width;
    const int height = target->image_height;
    if (first_row < 0)
        first_row = 0;
    if (end_row > height)
        end_row = height;
    const double ratio_x = (double)source->image_width / (double)width;
    const double ratio_y = (double)source->image_height / (double)height;
    // One direction above 1.5 switches both to the box. Going from 300 to 200 pixels is exactly
    // 1.5 and stays bilinear; 400 to 200 is 2.0 and averages over a window of 2 source pixels.
    const bool bilinear = ratio_x <= 1.5 && ratio_y <= 1.5;
    for (int y = first_row; y < end_row; y++) {
        // Positions come from the full target height, not from the row range, so separately
        // processed shares join without a seam.
        const double v = (double)y / (double)height;
        for (int x = 0; x < width; x++) {
            const double u = (double)x / (double)width;
            WritePixel(PixelAt(target, x, y), bilinear
                                                  ? KVI_SampleBilinear(source, u, v)
                                                  : KVI_SampleBox(source, u, v, ratio_x, ratio_y));
        }
    }
}

void KVI_RunResampleJob(KvResampleJob *job) {
    if (!job)
        return;
    KVI_ResampleRows(job->target, job->source, job->first_row, job->end_row);
    // The decrement must come last: a thread that sees the count reach 0 may then use the target's
    // pixels. The count has to include this job before it starts, and a null running skips the
    // signal.
    if (job->running)
        job->running->fetch_sub(1);
}
