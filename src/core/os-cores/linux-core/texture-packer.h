// Places a bitmap's image in a power-of-two texture before upload: chooses the texture size and
// a one-pixel border, copies the image into a texture-sized RGBA buffer and fills the border by
// the bitmap's pack mode, so that linear filtering at the image's edges samples no foreign
// pixels. One packer per upload, on the stack of the OpenGL renderer's LoadBitmap; renderer
// thread only.
#pragma once

#include <cstdint>

#include "bitmap.h"

struct BitmapTexturePacker {
    uint8_t *target = nullptr; // the texture's pixels, 4 bytes each; null uploads no contents
    int32_t texture_width = 0;
    int32_t texture_height = 0;
    int32_t pitch = 0;    // bytes per texture row
    int32_t border_x = 0; // 0 or 1 pixel left and right of the image
    int32_t border_y = 0; // 0 or 1 pixel above and below the image
    bool owns_target = false;
    KvBitmap *bitmap = nullptr; // null after a refused BeginPacking: the other steps do nothing
};

// A tiling texture (one under "textures/"): drawn repeated across its edges, so it gets no border
// and its texture wraps. Every other bitmap is a picture of its own: its texture clamps at the
// edges, so that linear filtering at a drawn edge never blends in the opposite side's pixels.
bool TilesAcrossEdges(const KvBitmap *bitmap);

// Decides the texture size and the borders; may set the bitmap's image size (from its logical
// size when it has none) and its pack mode. False, with a popup or log line, for a bitmap that
// cannot be packed (none, no pixels, an empty or negative size).
bool BeginPacking(BitmapTexturePacker *packer, KvBitmap *bitmap);
// Obtains the target (the bitmap's own pixels when they already fill the texture) and copies and
// borders the image.
void FillTexture(BitmapTexturePacker *packer);

// One rectangle of the texture and the pixels it takes: rows of `row_pixels` pixels, 4 bytes each.
struct TextureRect {
    int32_t x, y, width, height;
    int32_t row_pixels;
    const uint8_t *pixels;
};
typedef bool (*TextureRectSink)(void *context, const TextureRect &rect);

// The texture FillTexture would build, handed to `sink` as rectangles that together cover it
// once: the image straight from the bitmap's pixels, its border, and transparent black for the
// rest. An upload into a texture allocated without contents thus needs no texture-sized copy.
// Call it instead of FillTexture, between BeginPacking and EndPacking. False, after logging, when
// its small buffers cannot be had; false also when the sink refuses a rectangle (it logs).
bool SendTextureRects(BitmapTexturePacker *packer, TextureRectSink sink, void *context);
// Frees an owned target and writes the texture size and the image's texture rectangle into the
// bitmap's hardware data.
void EndPacking(BitmapTexturePacker *packer);
