// Shelf packing of bitmaps into a power-of-two atlas.
#include "atlas.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bitmap.h"
#include "korva-interface.h"
#include "korva-math.h"
#include "korva-string.h"
#include "pixel-ops.h"
#include "report.h"

namespace {

// Space kept free around and between packed bitmaps, so that filtering at a bitmap's
// edge never reaches its neighbour.
const int kMargin = 2;

// Packed bitmaps are measured by their pixel buffers, which is what the atlas holds.
inline int PackedWidth(const KvBitmap *bitmap) { return bitmap->image_width; }
inline int PackedHeight(const KvBitmap *bitmap) { return bitmap->image_height; }

// Walks the shelves at width x height and reports each bitmap's place through `place`
// (when given); false as soon as one does not fit.
bool WalkShelves(KvBitmap **bitmaps, int count, int shelf_height, int width, int height,
                 void (*place)(KvBitmap *, int, int, void *), void *context) {
    // Each bitmap needs its own width plus a margin on both sides: in a 32-pixel-wide atlas a
    // 28-pixel bitmap fits exactly (2 + 28 + 2), a 29-pixel one does not.
    int x = kMargin;
    int y = kMargin;
    for (int i = 0; i < count; i++) {
        const int w = PackedWidth(bitmaps[i]);
        if (y + shelf_height + kMargin > height || x + w + kMargin > width)
            return false;
        if (place)
            place(bitmaps[i], x, y, context);
        x += w + kMargin;
        // The shelf is closed by looking ahead at the next bitmap, so the last one never opens an
        // empty shelf. A bitmap too wide even for a fresh shelf is caught by the check at the top
        // of the next round, as is a new shelf that would pass the bottom.
        if (i + 1 < count && x + PackedWidth(bitmaps[i + 1]) + kMargin > width) {
            y += shelf_height + kMargin;
            x = kMargin;
        }
    }
    return true;
}

// Callback for WalkShelves, whose context is the atlas. A bitmap without pixels copies nothing but
// still gets its coordinates.
void PlaceIntoAtlas(KvBitmap *bitmap, int x, int y, void *context) {
    KvBitmap *atlas = (KvBitmap *)context;
    KVI_BlitIntoAtlas(bitmap, x, y, atlas);
    const float w = (float)atlas->image_width;
    const float h = (float)atlas->image_height;
    // The second corner is the edge just past the last pixel: a 28x28 bitmap at (2, 2) in a 32x32
    // atlas gets 0.0625 to 0.9375 both ways.
    bitmap->hw.u0 = (float)x / w;
    bitmap->hw.v0 = (float)y / h;
    bitmap->hw.u1 = (float)(x + PackedWidth(bitmap)) / w;
    bitmap->hw.v1 = (float)(y + PackedHeight(bitmap)) / h;
}

} // namespace

void KVI_BlitIntoAtlas(const KvBitmap *bitmap, int x, int y, KvBitmap *atlas) {
    if (!bitmap || !bitmap->pixels || !atlas || !atlas->pixels)
        return;
    const int width = bitmap->image_width;
    const int height = bitmap->image_height;
    // Columns are clipped once for the whole bitmap, rows one by one below. With x = -3 and a
    // width of 10, columns 3 to 9 land on atlas columns 0 to 6.
    int first_column = x < 0 ? -x : 0;
    int last_column = width;
    if (x + last_column > atlas->image_width)
        last_column = atlas->image_width - x;
    // Nothing is left when the bitmap lies wholly to one side. Past this point x + first_column is
    // at least 0, which the conversion to size_t below relies on.
    if (first_column >= last_column)
        return;
    for (int row = 0; row < height; row++) {
        const int target_row = y + row;
        if (target_row < 0 || target_row >= atlas->image_height)
            continue;
        const uint8_t *from = bitmap->pixels + ((size_t)row * width + first_column) * 4u;
        uint8_t *to = atlas->pixels +
                      ((size_t)target_row * atlas->image_width + (size_t)(x + first_column)) * 4u;
        memcpy(to, from, (size_t)(last_column - first_column) * 4u);
    }
}

// Works in three steps: it measures the bitmaps, tries sizes with dry runs of WalkShelves, then
// allocates the winner and walks the same shelves again to copy.
bool KVI_PackBitmaps(KvBitmap *atlas, KvBitmap **bitmaps, int count, int max_width,
                     int max_height) {
    if (!atlas || !bitmaps || count <= 0) {
        KVI_ReportPrint("WARNING: Failed to tile %d bitmaps into any atlas.",
                        count < 0 ? 0 : count);
        return false;
    }
    // Runs before the atlas is touched, so a refusal here leaves its old picture in place.
    for (int i = 0; i < count; i++) {
        if (!bitmaps[i] || bitmaps[i]->image_width < 0 || bitmaps[i]->image_height < 0) {
            if (kv && kv->Log)
                kv->Log(KV_LOG_WARNING,
                        "KVI_PackBitmaps bitmap #%d of %d is missing or has no size", i, count);
            return false;
        }
    }

    // The old buffers are released before the record is started afresh, so they must be heap
    // memory or null. From here on a failure no longer leaves the old picture.
    free(atlas->pixels);
    KV_Free(atlas->name);
    KV_Free(atlas->source_file);
    KVI_InitBitmap(atlas, "atlas");
    atlas->pack_mode = KV_PACK_NO_PADDING;

    // Every shelf is as high as the tallest bitmap. The two sums only feed the report: total is
    // the area really covered, pow2 what the bitmaps would take if each had a power-of-two image
    // of its own.
    int shelf_height = 0;
    double total = 0.0;
    double pow2 = 0.0;
    for (int i = 0; i < count; i++) {
        const int w = PackedWidth(bitmaps[i]);
        const int h = PackedHeight(bitmaps[i]);
        shelf_height = Max(shelf_height, h);
        total += (double)w * h;
        pow2 += (double)NextPowerOfTwo(w) * NextPowerOfTwo(h);
    }

    // Smallest area first; among equal areas the squarer size; between equally square
    // sizes the one met later, which is the taller one.
    int best_width = 2 * max_width;
    // Starting at twice each limit, four times the largest area allowed, lets the first size that
    // fits win against it.
    int best_height = 2 * max_height;
    int64_t best_area = (int64_t)best_width * best_height;
    bool found = false;
    // Each attempt moves the window of sides up one power of two: 32 to 1024, then 64 to 2048,
    // then 128 to 4096. The first window with a fit ends the search.
    for (int attempt = 0; attempt < 3 && !found; attempt++) {
        for (int eh = attempt + 5; eh <= attempt + 10; eh++) {
            for (int ew = attempt + 5; ew <= attempt + 10; ew++) {
                const int w = 1 << ew;
                const int h = 1 << eh;
                if (w > max_width || h > max_height)
                    continue;
                const int64_t area = (int64_t)w * h;
                if (area > best_area)
                    continue;
                // An equal area that is not less square falls through and replaces the best so
                // far. Heights are the outer loop, so 128x64 is tried before 64x128 and the latter
                // wins if both fit.
                if (area == best_area &&
                    KVI_AspectRatio(w, h) < KVI_AspectRatio(best_width, best_height))
                    continue;
                // A null callback makes this a dry run: no pixels are copied and no bitmap is
                // changed.
                if (!WalkShelves(bitmaps, count, shelf_height, w, h, nullptr, nullptr))
                    continue;
                KVI_ReportPrint("Fits into %dx%d (%.2f full)", w, h, total / (double)area);
                best_width = w;
                best_height = h;
                best_area = area;
                found = true;
            }
        }
    }

    // This branch does not return to the caller. The popup and the log line come first because
    // nothing can be reported after the exit.
    if (!found) {
        const int first_width = PackedWidth(bitmaps[0]);
        const int first_height = PackedHeight(bitmaps[0]);
        if (kv && kv->Popup)
            kv->Popup(KV_LOG_WARNING,
                      "KVI_PackBitmaps unable to find large enough atlas size for %d bitmaps "
                      "(first bm size %dx%d). All bitmaps need to fit into %dx%d atlas for 100%% "
                      "cross-platform compatibility.",
                      count, first_width, first_height, max_width, max_height);
        if (kv && kv->Log)
            kv->Log(KV_LOG_ERROR, "KVI_PackBitmaps: %d bitmaps do not fit into %dx%d; exiting.",
                    count, max_width, max_height);
        exit(1);
    }

    KVI_ReportPrint("Choosing %dx%d, packing pixels... (ratio %.2f vs single images)", best_width,
                    best_height, pow2 / (double)best_area);
    // Zeroed memory matters: whatever no bitmap covers stays fully transparent until the bleed.
    atlas->pixels = (uint8_t *)calloc((size_t)best_area, 4u);
    if (!atlas->pixels) {
        if (kv && kv->Log)
            kv->Log(KV_LOG_ERROR, "KVI_PackBitmaps out of memory for a %dx%d atlas", best_width,
                    best_height);
        return false;
    }
    // The size must be set before the walk below, since the blit clips against it and the texture
    // coordinates are divided by it.
    atlas->width = atlas->image_width = best_width;
    atlas->height = atlas->image_height = best_height;
    // The margins are transparent, and the atlas is read back as an RGBA image; with the
    // flag the bleed below gives the margins their neighbours' colour.
    atlas->flags |= KV_BITMAP_HAS_ALPHA;
    // Same order, shelf height and size as the dry run that succeeded, so each bitmap fits again
    // and the result needs no check.
    WalkShelves(bitmaps, count, shelf_height, best_width, best_height, PlaceIntoAtlas, atlas);
    // Has to follow the copying, as it takes its colours from the pixels already in the atlas.
    KVI_BleedTransparentPixels(atlas);
    KVI_ReportPrint("Successfully packed %d bitmaps into %dx%d atlas.", count, best_width,
                    best_height);
    return true;
}
