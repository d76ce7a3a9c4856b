// Helpers shared by the image loader's PNG, JPEG and TGA code: messages that tolerate a
// missing interface table, size checks, pixel stores and in-memory files for saving.
// Internal to the image loader; any thread may call them.
#ifndef KORVA_IMAGE_CODEC_H
#define KORVA_IMAGE_CODEC_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "korva-string.h"
#include "report.h"

struct KvBitmap;

namespace image_codec {

// The bitmap's name for messages, "(null)" when it has none.
const char *NameOf(const KvBitmap *bitmap);

// False, with a log line naming the decoder, unless both sides are 1 to the format's max_side
// and the pixels fit KV_MAX_IMAGE_BYTES, and the load's account takes them when it counts toward
// the scripts' pictures (bitmap-budget.h). Decoders call it before allocating anything for a
// header's size.
bool SizeAcceptable(const char *decoder, const KvBitmap *bitmap, uint32_t width, uint32_t height,
                    uint32_t max_side);

// Decoders look every few rows whether their work should give up (work-watch.h): the script
// call that asked for the picture has run out of its time, or the game is quitting. True, with a
// log line naming the function, when it should; the decoder then frees what it allocated and
// fails.
bool DecodeGivesUp(const char *function, const KvBitmap *bitmap);
// The rows between two looks: 64, or fewer where 64 rows of 4-byte pixels would pass 4 MiB.
inline uint32_t RowsPerLook(uint32_t width) {
    const uint32_t rows = (4u << 20) / (width > 0 ? width * 4u : 4u);
    return rows < 1 ? 1 : (rows > 64 ? 64 : rows);
}

inline size_t PixelBytes(uint32_t width, uint32_t height) {
    return (size_t)width * 4u * (size_t)height;
}

// Decoders set the logical and the image size together.
void SetImageSize(KvBitmap *bitmap, int32_t width, int32_t height);

// Stores one pixel given in file order R, G, B, A in the renderer's byte order.
inline void StorePixel(uint8_t *out, uint8_t r, uint8_t g, uint8_t b, uint8_t a, bool bgra) {
    out[0] = bgra ? b : r;
    out[1] = g;
    out[2] = bgra ? r : b;
    out[3] = a;
}

// Encoded images are collected in memory and written in one piece through
// KV_WriteFileAtomically, so a failed save never leaves a cut file in the target's place.
struct MemoryFile {
    FILE *file;
    char *data;
    size_t size;
};

bool OpenMemoryFile(MemoryFile *memory);
void DiscardMemoryFile(MemoryFile *memory);
// Writes what was collected to the native path and releases the memory; false when any
// step fails.
bool CommitMemoryFile(MemoryFile *memory, const char *path);

} // namespace image_codec

#endif // KORVA_IMAGE_CODEC_H
