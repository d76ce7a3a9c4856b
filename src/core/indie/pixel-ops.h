// Pixel routines on the 4-byte pixel buffers of KvBitmap records: clamped fetches,
// bilinear and box sampling for resizing, bleeding colour into fully transparent pixels,
// and cutting faint alpha. They run on the caller's thread; the caller holds the busy
// lock of every bitmap it changes. Byte 3 of a pixel is alpha; the other three bytes
// may be in either R, G, B or B, G, R order.
//
// A pixel travels as a 32-bit word whose low byte is the pixel's first byte in memory,
// so byte n of the pixel is (word >> 8n) & 255 on every host.
#ifndef KORVA_PIXEL_OPS_H
#define KORVA_PIXEL_OPS_H

#include <atomic>
#include <cstdint>

struct KvBitmap;

// The smaller of two sizes divided by the larger; 1 for a square, 0 when either is 0.
float KVI_AspectRatio(int a, int b);

// The pixel at (x, y) with the coordinates clamped into the image. When a coordinate had
// to be clamped and the bitmap has alpha, the alpha byte is 0: outside an image with
// alpha is transparent, outside an opaque image the edge repeats. 0 without pixels.
uint32_t KVI_GetPixelClamped(const KvBitmap *bitmap, int x, int y);

// Bilinear sample at (u, v), both 0..1 across the image, with weights in steps of 1/2048.
uint32_t KVI_SampleBilinear(const KvBitmap *bitmap, double u, double v);

// The pixel nearest to (u, v), both 0..1 across the image; outside it, the clamped edge.
uint32_t KVI_SampleNearest(const KvBitmap *bitmap, double u, double v);

// Averages bilinear samples over a window of scale_x x scale_y pixels starting at (u, v).
// Colour is averaged over visible samples only, so transparent pixels do not darken edges.
uint32_t KVI_SampleBox(const KvBitmap *bitmap, double u, double v, double scale_x, double scale_y);

// Gives every fully transparent pixel the colour of a visible direct neighbour (the last
// of above, right, below, left that is visible), keeping its alpha 0, so that filtering at
// the edge of a shape does not pull in black. One pass in place. Returns the number of
// pixels changed; nothing happens to bitmaps without pixels or without alpha.
int KVI_BleedTransparentPixels(KvBitmap *bitmap);

// Sets alpha to 0 wherever it is at most `limit`.
void KVI_ApplyAlphaThreshold(KvBitmap *bitmap, int limit);

// Fills target rows [first_row, end_row) with samples of the source: bilinear when the
// image shrinks by at most 1.5 in both directions (or grows), else box over the shrink
// factors. The target's pixels must hold image_width x image_height pixels; the source
// must not change meanwhile. Rows outside the target are left alone.
void KVI_ResampleRows(KvBitmap *target, const KvBitmap *source, int first_row, int end_row);

// One share of a resample for a worker thread: its rows are resampled, then `running` is
// decremented, so the thread that split the work can wait for the count to reach 0.
struct KvResampleJob {
    KvBitmap *target;
    const KvBitmap *source;
    int first_row;
    int end_row;
    std::atomic<int> *running;
};
void KVI_RunResampleJob(KvResampleJob *job);

#endif // KORVA_PIXEL_OPS_H
