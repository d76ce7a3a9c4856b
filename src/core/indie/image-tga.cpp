// TGA reading and writing: uncompressed and run-length true-colour images.
#include "image-loader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bitmap.h"
#include "image-codec.h"
#include "korva-interface.h"

using namespace image_codec;

namespace {

// ParseTgaHeader reads up to byte 17, so a caller must have checked for this many bytes first.
const size_t kTgaHeaderSize = 18;
// Width and height are 16-bit fields.
const uint32_t kTgaMaxSide = 65535;

struct TgaHeader {
    uint8_t id_length;
    uint8_t colour_map_type;
    uint8_t image_type;
    uint16_t width;
    uint16_t height;
    uint8_t bits_per_pixel;
    uint8_t descriptor;
};

// The caller guarantees at least kTgaHeaderSize bytes. The 16-bit fields are put together low byte
// first, whatever the host's byte order: bytes 0x80 and 0x02 at 12 and 13 give a width of 640.
TgaHeader ParseTgaHeader(const uint8_t *data) {
    TgaHeader header;
    header.id_length = data[0];
    header.colour_map_type = data[1];
    header.image_type = data[2];
    header.width = (uint16_t)(data[12] | (data[13] << 8));
    header.height = (uint16_t)(data[14] | (data[15] << 8));
    header.bits_per_pixel = data[16];
    header.descriptor = data[17];
    return header;
}

} // namespace

// Decodes into a buffer of 4-byte pixels that reaches the bitmap only at the very end. Failures up
// to the format check leave the bitmap as it was; later ones leave it without pixels. The old
// pixel pointer is overwritten, not freed, so the bitmap must come in holding none.
bool ImageLoaderImpPortable::LoadTGA(KvBitmap *bitmap, const uint8_t *data, size_t size) {
    if (!bitmap)
        return false;
    if (!data || size < kTgaHeaderSize) {
        KVI_ReportLog(KV_LOG_WARNING,
                      "ImageLoaderImpPortable::LoadTGA image '%s' is shorter than its header",
                      NameOf(bitmap));
        return false;
    }
    const TgaHeader header = ParseTgaHeader(data);
    // Type 2 is raw and type 10 run-length true colour. Other kinds are refused without a log
    // line, unlike data that is too short.
    if (header.colour_map_type != 0 || (header.image_type != 2 && header.image_type != 10) ||
        (header.bits_per_pixel != 24 && header.bits_per_pixel != 32))
        return false;
    // The optional id field of 0 to 255 bytes sits between header and pixels. Its length comes
    // from the file, so position may lie past the end until the check below.
    size_t position = kTgaHeaderSize + header.id_length;
    const size_t bytes_per_pixel = header.bits_per_pixel / 8u;
    const uint32_t width = header.width;
    const uint32_t height = header.height;
    const size_t count = (size_t)width * height;

    bitmap->flags |= KV_BITMAP_RELOADABLE | KV_BITMAP_HAS_ALPHA;
    bitmap->pixels = nullptr;
    SetImageSize(bitmap, 0, 0);
    if (!SizeAcceptable("LoadTGA", bitmap, width, height, kTgaMaxSide))
        return false;
    // Reject data that cannot cover the image before allocating for it: raw pixels need
    // their bytes, and a run-length packet of at most 128 pixels needs at least 1 + a pixel.
    const size_t available = size > position ? size - position : 0;
    // For 300 pixels of 24 bits, raw data needs 900 bytes, while run-length data needs at least 3
    // packets of 4 bytes, 12 in all.
    const size_t least = header.image_type == 2 ? count * bytes_per_pixel
                                                : (count + 127) / 128 * (1 + bytes_per_pixel);
    if (position > size || available < least) {
        KVI_ReportLog(KV_LOG_WARNING,
                      "ImageLoaderImpPortable::LoadTGA image '%s' data ends before the image does",
                      NameOf(bitmap));
        return false;
    }

    uint8_t *pixels = (uint8_t *)malloc(PixelBytes(width, height));
    if (!pixels)
        return false;
    const bool bgra = KVI_ImageLoaderUsesBGRAPixels();
    const bool top_down = (header.descriptor & 0x20) != 0;
    // Pixel number i of the stream, in stored order, lands in its image row.
    auto target = [&](size_t i) {
        // In an image 4 wide and 3 high stored bottom row first, stream pixel 1 has stored row 0
        // and so image row 2: its byte offset is (2 * 4 + 1) * 4 = 36.
        size_t stored_row = i / width;
        size_t row = top_down ? stored_row : height - 1 - stored_row;
        return pixels + (row * width + i % width) * 4u;
    };
    auto store = [&](size_t i, const uint8_t *in) {
        // The stream holds blue, green, red and, in 32-bit files, alpha. Pixels of 24-bit files
        // become opaque.
        uint8_t alpha = bytes_per_pixel == 4 ? in[3] : 255;
        StorePixel(target(i), in[2], in[1], in[0], alpha, bgra);
    };

    bool truncated = false;
    bool gave_up = false;
    // Looks are spaced in whole rows, so that asking whether to give up costs little per pixel.
    const size_t pixels_per_look = (size_t)RowsPerLook(width) * width;
    size_t next_look = 0;
    // Whether pixel i is due for a look, and the decode should give up.
    auto give_up_at = [&](size_t i) {
        if (i < next_look)
            return false;
        // Counted from i and compared with "less than", because a run-length packet moves i on by
        // up to 128 and could step over an exact multiple.
        next_look = i + pixels_per_look;
        return gave_up = DecodeGivesUp("ImageLoaderImpPortable::LoadTGA", bitmap);
    };
    if (header.image_type == 2) {
        // No bounds check is needed per pixel: the size test above made sure that all count pixels
        // are in the data.
        for (size_t i = 0; i < count && !give_up_at(i); i++, position += bytes_per_pixel)
            store(i, data + position);
    } else {
        // Packets may run over the end of a stored row into the next one; they are
        // decoded as one stream so that such files come out right in either row order.
        size_t i = 0;
        while (i < count && !give_up_at(i)) {
            if (position >= size) {
                truncated = true;
                break;
            }
            const uint8_t packet = data[position++];
            // The low seven bits hold the run length less one, the top bit the kind: 0x83 repeats
            // one pixel 4 times, 0x03 is followed by 4 separate pixels.
            const size_t run = (packet & 127u) + 1u;
            if (packet & 128u) {
                // Position is at most size here, so the subtraction cannot wrap around.
                if (size - position < bytes_per_pixel) {
                    truncated = true;
                    break;
                }
                const uint8_t *value = data + position;
                position += bytes_per_pixel;
                for (size_t k = 0; k < run; k++, i++) {
                    // A run longer than the image is logged and cut, but the image is kept. With
                    // one pixel left and a run of 4, the log reports 3 surplus pixels.
                    if (i >= count) {
                        KVI_ReportLog(KV_LOG_ERROR,
                                      bgra ? "TGA buffer overrun #3: (%d)\n"
                                           : "TGA buffer overrun #1: (%d)\n",
                                      (int)(run - k));
                        break;
                    }
                    store(i, value);
                }
            } else {
                // Each of these pixels has its own bytes, so the data is checked for each one. The
                // test for a full image comes first: surplus pixels missing from the data do not
                // count as truncation.
                for (size_t k = 0; k < run; k++, i++) {
                    if (i >= count) {
                        KVI_ReportLog(KV_LOG_ERROR,
                                      bgra ? "TGA buffer overrun #4: (%d)\n"
                                           : "TGA buffer overrun #2: (%d)\n",
                                      (int)(run - k));
                        break;
                    }
                    if (size - position < bytes_per_pixel) {
                        truncated = true;
                        break;
                    }
                    store(i, data + position);
                    position += bytes_per_pixel;
                }
                // The break above left only the inner loop; this one ends the packet loop.
                if (truncated)
                    break;
            }
        }
    }
    if (truncated)
        KVI_ReportLog(KV_LOG_WARNING,
                      "ImageLoaderImpPortable::LoadTGA image '%s' data ends before the image does",
                      NameOf(bitmap));
    // A partly decoded image is not handed out. The buffer still belongs to this function, so it
    // is freed here.
    if (truncated || gave_up) {
        free(pixels);
        return false;
    }

    // This bit marks rows stored right to left. Whole pixels are swapped from the ends inwards, so
    // channel order does not matter and the middle pixel of an odd width stays put.
    if (header.descriptor & 0x10) {
        for (uint32_t y = 0; y < height; y++) {
            uint8_t *row = pixels + (size_t)y * width * 4u;
            for (uint32_t a = 0, b = width - 1; a < b; a++, b--) {
                uint8_t swap[4];
                memcpy(swap, row + a * 4u, 4);
                memcpy(row + a * 4u, row + b * 4u, 4);
                memcpy(row + b * 4u, swap, 4);
            }
        }
    }
    // From here on the bitmap owns the malloc'd buffer.
    bitmap->pixels = pixels;
    SetImageSize(bitmap, (int32_t)width, (int32_t)height);
    return true;
}

// Takes width and height straight from the header without looking at image type, depth or data
// length, so true does not promise that LoadTGA will accept the file.
bool ImageLoaderImpPortable::ReadTGADimensions(KvBitmap *bitmap, const uint8_t *data, size_t size) {
    if (!bitmap)
        return false;
    if (!data || size < kTgaHeaderSize) {
        KVI_ReportLog(
            KV_LOG_WARNING,
            "ImageLoaderImpPortable::ReadTGADimensions image '%s' is shorter than its header",
            NameOf(bitmap));
        return false;
    }
    const TgaHeader header = ParseTgaHeader(data);
    bitmap->width = header.width;
    bitmap->height = header.height;
    bitmap->flags |= KV_BITMAP_RELOADABLE | KV_BITMAP_HAS_ALPHA;
    return true;
}

// Builds an uncompressed 32-bit file in a memory file and commits it to native_path only when
// every row has been written.
bool ImageLoaderImpPortable::WriteTGA(KvBitmap *bitmap, const char *native_path) {
    if (!bitmap || !bitmap->pixels || !native_path)
        return false;
    const int32_t width = bitmap->image_width;
    const int32_t height = bitmap->image_height;
    if (width < 1 || height < 1 || width > (int32_t)kTgaMaxSide || height > (int32_t)kTgaMaxSide) {
        KVI_ReportLog(
            KV_LOG_WARNING,
            "ImageLoaderImpPortable::WriteTGA image '%s' of %dx%d does not fit a TGA file",
            NameOf(bitmap), width, height);
        return false;
    }
    uint8_t *row = (uint8_t *)malloc((size_t)width * 4u);
    if (!row)
        return false;
    MemoryFile memory;
    if (!OpenMemoryFile(&memory)) {
        free(row);
        return false;
    }
    // Zeroed bytes mean no id field, no colour map and an origin of 0. Sizes go in low byte first:
    // 300 becomes 0x2c, 0x01.
    uint8_t header[kTgaHeaderSize] = {};
    header[2] = 2;
    header[12] = (uint8_t)(width & 0xff);
    header[13] = (uint8_t)(width >> 8);
    header[14] = (uint8_t)(height & 0xff);
    header[15] = (uint8_t)(height >> 8);
    header[16] = 32;
    header[17] = 8;
    bool ok = fwrite(header, 1, sizeof(header), memory.file) == sizeof(header);
    const bool bgra = KVI_ImageLoaderUsesBGRAPixels();
    // The descriptor written above leaves bit 0x20 clear, which means bottom row first, so the
    // last image row goes out first.
    for (int32_t y = height - 1; ok && y >= 0; y--) {
        const uint8_t *in = bitmap->pixels + (size_t)y * (size_t)width * 4u;
        uint8_t *out = row;
        for (int32_t x = 0; x < width; x++, in += 4, out += 4) {
            // The file wants blue first. Pixels already held in that order are copied; otherwise
            // red and blue change places in the row buffer, leaving the bitmap untouched.
            out[0] = bgra ? in[0] : in[2];
            out[1] = in[1];
            out[2] = bgra ? in[2] : in[0];
            out[3] = in[3];
        }
        ok = fwrite(row, 4, (size_t)width, memory.file) == (size_t)width;
    }
    free(row);
    if (!ok) {
        KVI_ReportLog(KV_LOG_WARNING, "ImageLoaderImpPortable::WriteTGA could not write '%s'",
                      native_path);
        DiscardMemoryFile(&memory);
        return false;
    }
    return CommitMemoryFile(&memory, native_path);
}
