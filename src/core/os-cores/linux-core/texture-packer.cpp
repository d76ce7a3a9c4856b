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
    return (side >= 1024 && IsPowerOfTwo(side)) || (side >= 1023 && IsPowerOfTwo(side + 1));
}

uint8_t *PixelAt(BitmapTexturePacker *packer, int32_t x, int32_t y) {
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
        memcpy(PixelAt(packer, bx, 0), PixelAt(packer, bx, 1), row_bytes);
        memcpy(PixelAt(packer, bx, h + 1), PixelAt(packer, bx, h), row_bytes);
    }
    if (bx) {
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

bool BeginPacking(BitmapTexturePacker *packer, KvBitmap *bitmap) {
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
    if (KV_StrContains(bitmap->name, "textures/")) {
        bitmap->pack_mode = KV_PACK_NO_PADDING;
    } else if (IsPowerOfTwo(w) && IsPowerOfTwo(h)) {
        bitmap->pack_mode = KV_PACK_NO_PADDING;
    } else if (!(bitmap->flags & KV_BITMAP_HAS_ALPHA) &&
               bitmap->pack_mode == KV_PACK_PAD_TRANSPARENT) {
        bitmap->pack_mode = KV_PACK_PAD_EXPAND;
    }

    const KvPackMode mode = bitmap->pack_mode;
    int32_t border =
        (mode == KV_PACK_PAD_EXPAND || mode == KV_PACK_UNFILLED || mode == KV_PACK_PAD_TRANSPARENT)
            ? 1
            : 0;
    packer->border_x = FitsWithoutBorder(w) ? 0 : border;
    packer->border_y = FitsWithoutBorder(h) ? 0 : border;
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
    hw.u0 = (float)packer->border_x / tw;
    hw.v0 = (float)packer->border_y / th;
    hw.u1 = (float)(packer->border_x + bitmap->image_width) / tw;
    hw.v1 = (float)(packer->border_y + bitmap->image_height) / th;
}
