/*
 * Turns a bitmap into the pixels of a power-of-two texture, either as one buffer or piece by
 * piece. BeginPacking settles sizes, borders and pack mode, and the later steps read them from the
 * packer and the bitmap without deciding anything again. FillTexture then leaves a complete image
 * in the packer's target, while SendTextureRects passes the same pixels to a callback and leaves
 * the target null. EndPacking comes last, after the upload has read the target, because it frees a
 * buffer FillTexture allocated.
 */
#include "texture-packer.h"

#include <cstdlib>
#include <cstring>

#include "korva-interface.h"
#include "korva-math.h"
#include "korva-string.h"

namespace {

// No GL texture is this large; beyond it the power-of-two and byte-size sums would overflow.
const int32_t kMaxImageSide = 65536;

// A side whose power of two has no room left for two border pixels, yet needs none: it fills
// its texture or leaves exactly one free column or row, where filtering clamps anyway.
bool FitsWithoutBorder(int32_t side) {
    // With a border, 1024 would need 1026 pixels and 1023 would need 1025, and both would double
    // the side to 2048. 1022 + 2 is exactly 1024, so that side keeps its border.
    return (side >= 1024 && IsPowerOfTwo(side)) || (side >= 1023 && IsPowerOfTwo(side + 1));
}

uint8_t *PixelAt(BitmapTexturePacker *packer, int32_t x, int32_t y) {
    // Coordinates count from the texture's corner, border included. The casts widen before
    // multiplying: row 32768 at a pitch of 65536 bytes is already 2^31, too much for int32_t.
    return packer->target + (size_t)y * (size_t)packer->pitch + (size_t)x * 4u;
}

void CopyPixel(BitmapTexturePacker *packer, int32_t to_x, int32_t to_y, int32_t from_x,
               int32_t from_y) {
    memcpy(PixelAt(packer, to_x, to_y), PixelAt(packer, from_x, from_y), 4);
}

// Repeats the image's outermost rows and columns into the border, corners included.
void ExpandBorder(BitmapTexturePacker *packer, int32_t w, int32_t h) {
    const int32_t bx = packer->border_x;
    const int32_t by = packer->border_y;
    if (by) {
        size_t row_bytes = (size_t)w * 4u;
        // With a border above, the image occupies rows 1 to h, so row 0 repeats row 1 and row h +
        // 1 repeats row h.
        memcpy(PixelAt(packer, bx, 0), PixelAt(packer, bx, 1), row_bytes);
        memcpy(PixelAt(packer, bx, h + 1), PixelAt(packer, bx, h), row_bytes);
    }
    if (bx) {
        // Runs after the rows above and below are filled and covers them too; that is how the
        // corners get the image's corner pixels. In the other order they would stay empty.
        for (int32_t y = 0; y < h + 2 * by; y++) {
            CopyPixel(packer, 0, y, 1, y);
            CopyPixel(packer, w + 1, y, w, y);
        }
    }
}

void ClearBorderAlpha(BitmapTexturePacker *packer, int32_t w, int32_t h) {
    const int32_t bx = packer->border_x;
    const int32_t by = packer->border_y;
    if (by) {
        for (int32_t x = 0; x < packer->texture_width; x++) {
            // Only the alpha byte goes to 0; the colour copied by ExpandBorder stays, so filtering
            // at the edge fades the image out without mixing in black.
            PixelAt(packer, x, 0)[3] = 0;
            PixelAt(packer, x, h + 1)[3] = 0;
        }
    }
    if (bx) {
        for (int32_t y = 0; y < h + 2 * by; y++) {
            PixelAt(packer, 0, y)[3] = 0;
            PixelAt(packer, w + 1, y)[3] = 0;
        }
    }
}

} // namespace

bool TilesAcrossEdges(const KvBitmap *bitmap) {
    return bitmap->name != nullptr && KV_StrContains(bitmap->name, "textures/");
}

bool BeginPacking(BitmapTexturePacker *packer, KvBitmap *bitmap) {
    // Cleared before any check, so that each refusal below leaves the packer without a bitmap.
    packer->bitmap = nullptr;
    if (!bitmap) {
        kv->Popup(KV_LOG_WARNING,
                  "BitmapPacker::BeginPacking got null bitmap pointer. This should never happen.");
        return false;
    }
    if (!bitmap->pixels) {
        kv->Popup(KV_LOG_WARNING,
                  "BitmapPacker::BeginPacking bitmap '%s' has no pixels. This should never happen.",
                  bitmap->name ? bitmap->name : "");
        return false;
    }

    if (bitmap->image_width == 0 || bitmap->image_height == 0) {
        bitmap->image_width = bitmap->width;
        bitmap->image_height = bitmap->height;
    }
    const int32_t w = bitmap->image_width;
    const int32_t h = bitmap->image_height;
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
        kv->Log(KV_LOG_WARNING,
                "BitmapPacker::BeginPacking bitmap '%s' has an unusable size %dx%d.",
                bitmap->name ? bitmap->name : "", w, h);
        return false;
    }

    // Tiling textures must not be bordered: their edges wrap onto each other.
    if (TilesAcrossEdges(bitmap)) {
        bitmap->pack_mode = KV_PACK_NO_PADDING;
    } else if (IsPowerOfTwo(w) && IsPowerOfTwo(h)) {
        bitmap->pack_mode = KV_PACK_NO_PADDING;
    } else if (!(bitmap->flags & KV_BITMAP_HAS_ALPHA) &&
               bitmap->pack_mode == KV_PACK_PAD_TRANSPARENT) {
        // An opaque image has no transparency to fade into, so its edge pixels are repeated
        // instead.
        bitmap->pack_mode = KV_PACK_PAD_EXPAND;
    }

    const KvPackMode mode = bitmap->pack_mode;
    int32_t border =
        (mode == KV_PACK_PAD_EXPAND || mode == KV_PACK_UNFILLED || mode == KV_PACK_PAD_TRANSPARENT)
            ? 1
            : 0;
    // Each axis decides for itself. An image of 1024x300 in an expanding mode gets no border left
    // and right but one above and below, giving a texture of 1024x512 where a full border would
    // need 2048x512.
    packer->border_x = FitsWithoutBorder(w) ? 0 : border;
    packer->border_y = FitsWithoutBorder(h) ? 0 : border;
    // Keeps the mode in step with the borders, for whoever reads it from the bitmap later.
    if (packer->border_x == 0 && packer->border_y == 0)
        bitmap->pack_mode = KV_PACK_NO_PADDING;

    packer->texture_width = NextPowerOfTwo(w + 2 * packer->border_x);
    packer->texture_height = NextPowerOfTwo(h + 2 * packer->border_y);
    packer->pitch = packer->texture_width * 4;
    packer->target = nullptr;
    packer->owns_target = false;
    packer->bitmap = bitmap;
    return true;
}

void FillTexture(BitmapTexturePacker *packer) {
    KvBitmap *bitmap = packer->bitmap;
    if (!bitmap)
        return;
    const int32_t w = bitmap->image_width;
    const int32_t h = bitmap->image_height;
    packer->pitch = packer->texture_width * 4;

    // Equal sizes also mean that both borders are 0, so the bitmap's pixels already have the
    // texture's layout. They remain the bitmap's, and EndPacking must not free them.
    if (packer->texture_width == w && packer->texture_height == h) {
        packer->target = bitmap->pixels;
        packer->owns_target = false;
        return;
    }

    // Cleared, so the area the UV rectangle never reaches is transparent black, not heap noise.
    packer->target = static_cast<uint8_t *>(
        calloc((size_t)packer->texture_width * (size_t)packer->texture_height, 4u));
    if (!packer->target) {
        kv->Log(KV_LOG_WARNING, "BitmapTexturePacker unable to get target pixel memory.\n");
        packer->owns_target = false;
        return;
    }
    packer->owns_target = true;

    const size_t row_bytes = (size_t)w * 4u;
    // Source rows lie w * 4 bytes apart, target rows a whole pitch apart, so the image cannot be
    // copied in one block.
    for (int32_t row = 0; row < h; row++) {
        memcpy(PixelAt(packer, packer->border_x, packer->border_y + row),
               bitmap->pixels + (size_t)row * row_bytes, row_bytes);
    }

    switch (bitmap->pack_mode) {
    case KV_PACK_PAD_EXPAND:
        ExpandBorder(packer, w, h);
        break;
    case KV_PACK_PAD_TRANSPARENT:
        ExpandBorder(packer, w, h);
        ClearBorderAlpha(packer, w, h);
        break;
    default: // unfilled border, or none
        break;
    }
}

namespace {

// Transparent black sent in bands of whole rows no larger than this, so a large empty area costs
// no buffer of its size.
const size_t kZeroBandBytes = 64 * 1024;

bool SendRowBands(TextureRectSink sink, void *context, const uint8_t *zeros, size_t zero_bytes,
                  int32_t x, int32_t y, int32_t width, int32_t height) {
    // An empty area counts as sent. The check also keeps a width of 0 out of the division below.
    if (width <= 0 || height <= 0)
        return true;
    // The caller provides at least one full texture row of zeros, so this is never 0 and the loop
    // advances. With 65536 bytes and a width of 1024, a band is 16 rows, and 100 rows go out as
    // six bands of 16 and one of 4.
    int32_t band = (int32_t)(zero_bytes / ((size_t)width * 4u));
    for (int32_t row = 0; row < height; row += band) {
        int32_t rows = height - row < band ? height - row : band;
        if (!sink(context, TextureRect{x, y + row, width, rows, width, zeros}))
            return false;
    }
    return true;
}

} // namespace

bool SendTextureRects(BitmapTexturePacker *packer, TextureRectSink sink, void *context) {
    KvBitmap *bitmap = packer->bitmap;
    if (!bitmap)
        return false;
    const int32_t w = bitmap->image_width;
    const int32_t h = bitmap->image_height;
    const int32_t bx = packer->border_x;
    const int32_t by = packer->border_y;
    const int32_t tw = packer->texture_width;
    const int32_t th = packer->texture_height;
    const int32_t bordered_w = w + 2 * bx;
    const int32_t bordered_h = h + 2 * by;
    packer->pitch = tw * 4;

    // The border: rows above and below (corners included), then columns left and right; left
    // transparent black in the unfilled mode, as FillTexture's cleared buffer has them.
    const size_t edge_pixels = (size_t)(by ? 2 * bordered_w : 0) + (size_t)(bx ? 2 * h : 0);
    // Room for the larger of the two empty areas, up to a band, and for one texture row at least.
    const size_t right_bytes = (size_t)(tw - bordered_w) * 4u * (size_t)bordered_h;
    const size_t below_bytes = (size_t)tw * 4u * (size_t)(th - bordered_h);
    size_t zero_bytes = right_bytes > below_bytes ? right_bytes : below_bytes;
    if (zero_bytes > kZeroBandBytes)
        zero_bytes = kZeroBandBytes;
    if (zero_bytes < (size_t)tw * 4u)
        zero_bytes = (size_t)tw * 4u;
    // One block holds the top row, bottom row, left column, right column and then the zeros. A
    // missing border takes no space, so its pointer coincides with the next one.
    uint8_t *edges = static_cast<uint8_t *>(calloc(edge_pixels * 4u + zero_bytes, 1));
    if (!edges) {
        kv->Log(KV_LOG_WARNING, "BitmapTexturePacker unable to get border pixel memory.\n");
        return false;
    }
    const uint8_t *zeros = edges + edge_pixels * 4u;
    uint8_t *top = edges;
    uint8_t *bottom = top + (by ? bordered_w * 4 : 0);
    uint8_t *left = bottom + (by ? bordered_w * 4 : 0);
    uint8_t *right = left + (bx ? h * 4 : 0);
    const KvPackMode mode = bitmap->pack_mode;
    if (mode == KV_PACK_PAD_EXPAND || mode == KV_PACK_PAD_TRANSPARENT) {
        const uint8_t *pixels = bitmap->pixels;
        const size_t row_bytes = (size_t)w * 4u;
        auto image = [&](int32_t x, int32_t y) { return pixels + (size_t)y * row_bytes + x * 4u; };
        if (by) {
            memcpy(top + bx * 4, image(0, 0), row_bytes);
            memcpy(bottom + bx * 4, image(0, h - 1), row_bytes);
            // The corners need copying here because, unlike in ExpandBorder, the columns cover the
            // image's rows only.
            if (bx) {
                memcpy(top, image(0, 0), 4);
                memcpy(top + (w + 1) * 4, image(w - 1, 0), 4);
                memcpy(bottom, image(0, h - 1), 4);
                memcpy(bottom + (w + 1) * 4, image(w - 1, h - 1), 4);
            }
        }
        if (bx) {
            for (int32_t y = 0; y < h; y++) {
                memcpy(left + y * 4, image(0, y), 4);
                memcpy(right + y * 4, image(w - 1, y), 4);
            }
        }
        if (mode == KV_PACK_PAD_TRANSPARENT) {
            // Stops at the end of the edge pixels; the zeros behind them are transparent already.
            for (size_t i = 0; i < edge_pixels; i++)
                edges[i * 4 + 3] = 0;
        }
    }

    // The first refused rectangle ends the sending; nothing after it reaches the sink.
    bool sent = sink(context, TextureRect{bx, by, w, h, w, bitmap->pixels});
    if (sent && by) {
        sent = sink(context, TextureRect{0, 0, bordered_w, 1, bordered_w, top}) &&
               sink(context, TextureRect{0, h + 1, bordered_w, 1, bordered_w, bottom});
    }
    if (sent && bx) {
        sent = sink(context, TextureRect{0, by, 1, h, 1, left}) &&
               sink(context, TextureRect{w + 1, by, 1, h, 1, right});
    }
    // What lies right of and below the bordered image.
    sent = sent &&
           SendRowBands(sink, context, zeros, zero_bytes, bordered_w, 0, tw - bordered_w,
                        bordered_h) &&
           SendRowBands(sink, context, zeros, zero_bytes, 0, bordered_h, tw, th - bordered_h);
    // The rectangles pointed into this block, so the sink must have finished with their pixels
    // when it returns.
    free(edges);
    return sent;
}

void EndPacking(BitmapTexturePacker *packer) {
    if (packer->owns_target)
        free(packer->target);
    packer->target = nullptr;
    packer->owns_target = false;

    KvBitmap *bitmap = packer->bitmap;
    if (!bitmap)
        return;
    KvBitmapHardwareData &hw = bitmap->hw;
    const float tw = (float)packer->texture_width;
    const float th = (float)packer->texture_height;
    hw.texture_width = packer->texture_width;
    hw.texture_height = packer->texture_height;
    // The rectangle leaves the border out: 300 pixels with a border in a 512 texture run from
    // 1/512 to 301/512.
    hw.u0 = (float)packer->border_x / tw;
    hw.v0 = (float)packer->border_y / th;
    hw.u1 = (float)(packer->border_x + bitmap->image_width) / tw;
    hw.v1 = (float)(packer->border_y + bitmap->image_height) / th;
}
