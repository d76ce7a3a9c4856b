// PNG decoding and encoding through libpng.
#include "image-loader.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <png.h>

#include "bitmap.h"
#include "image-codec.h"
#include "korva-interface.h"

using namespace image_codec;

namespace {

// A read cursor over a buffer it does not own. position never exceeds size, which PngRead relies
// on and preserves. It lives on the stack of the function that decodes, so libpng must not read
// through it after that function returns.
struct PngSource {
    const uint8_t *data;
    size_t size;
    size_t position;
};

void PngRead(png_structp png, png_bytep out, png_size_t length) {
    PngSource *source = (PngSource *)png_get_io_ptr(png);
    // Compares with what is left instead of adding, so a huge length cannot wrap. With size 100
    // and position 90, a request for 20 exceeds the 10 left. png_error does not return, so the
    // copy below is never reached then.
    if (length > source->size - source->position)
        png_error(png, "read past the end of the data");
    memcpy(out, source->data + source->position, length);
    source->position += length;
}

// libpng would print to stderr; the loader reports failures itself.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

} // namespace

// Rows are decoded to 8-bit samples and then widened to four bytes per pixel where needed. Once
// the jump point is set, errors raised through png_error share its cleanup, and the bitmap
// receives its pixels only when everything has succeeded.
bool ImageLoaderImpPortable::LoadPNG(KvBitmap *bitmap, const uint8_t *data, size_t size) {
    if (!bitmap)
        return false;
    // The alpha flag is cleared first, so a flag from an earlier image cannot survive; it is set
    // again only on success.
    bitmap->flags = (uint8_t)((bitmap->flags | KV_BITMAP_RELOADABLE) & ~KV_BITMAP_HAS_ALPHA);
    SetImageSize(bitmap, 0, 0);
    bitmap->pixels = nullptr;

    // Only the first four signature bytes are compared here, which is why four bytes are enough to
    // go on. libpng checks the full signature itself in png_read_info.
    if (!data || size < 4 || png_sig_cmp((png_const_bytep)data, 0, 4) != 0) {
        KVI_ReportLog(KV_LOG_WARNING, "PNG ERROR: Image '%s' not proper png.", NameOf(bitmap));
        return false;
    }

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    png_infop end_info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || !end_info) {
        png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr,
                                end_info ? &end_info : nullptr);
        KVI_ReportLog(KV_LOG_WARNING, "PNG ERROR: Image '%s' load failed.", NameOf(bitmap));
        return false;
    }

    PngSource source = {data, size, 0};
    const bool bgra = KVI_ImageLoaderUsesBGRAPixels();
    // These change between setjmp and a possible longjmp. Without volatile their values would be
    // indeterminate in the cleanup branch, which frees both buffers and reads the flag.
    uint8_t *volatile pixels = nullptr;
    uint8_t *volatile temp = nullptr;
    volatile bool gave_up = false;
    // Zero on the first pass; PngError jumps back here with 1. Either buffer may still be null,
    // which free accepts.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, &end_info);
        free(temp);
        free(pixels);
        SetImageSize(bitmap, 0, 0);
        // Giving up has said why already.
        if (!gave_up)
            KVI_ReportLog(KV_LOG_WARNING, "PNG ERROR: Image '%s' load failed.", NameOf(bitmap));
        return false;
    }

    png_set_read_fn(png, &source, PngRead);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;
    png_get_IHDR(png, info, &width, &height, &bit_depth, &colour_type, nullptr, nullptr, nullptr);
    // Checked before the first pixel allocation, so only the libpng structures need releasing. It
    // returns directly because raising a png_error would add a second message.
    if (!SizeAcceptable("LoadPNG", bitmap, width, height, PNG_UINT_31_MAX)) {
        png_destroy_read_struct(&png, &info, &end_info);
        return false;
    }
    pixels = (uint8_t *)malloc(PixelBytes(width, height));
    if (!pixels)
        png_error(png, "out of memory");

    double file_gamma = 0.0;
    if (png_get_gAMA(png, info, &file_gamma))
        png_set_gamma(png, 2.2, file_gamma);
    else
        png_set_gamma(png, 2.2, 0.45454545454545453);

    if (bit_depth == 16)
        png_set_strip_16(png);
    // Spreads 1, 2 and 4 bit samples to one per byte; the channel count below depends on whole
    // bytes.
    if (bit_depth < 8)
        png_set_packing(png);
    if (colour_type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    // Unpacking alone would leave small numbers, so grey levels are scaled to the full range: a
    // 4-bit 7 becomes 119.
    if (colour_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    // Grey images skip this since their colour bytes are equal. Palette images carry the colour
    // bit too, so their expanded entries are swapped.
    if (bgra && (colour_type & PNG_COLOR_MASK_COLOR))
        png_set_bgr(png);
    // Transparency stored beside the pixels becomes a real alpha channel, turning three channels
    // into four, or one into two.
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    // Gives 7 passes for an interlaced file and 1 otherwise. It must come before
    // png_read_update_info, which fixes the output layout that the row size below reports.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    size_t row_bytes = png_get_rowbytes(png, info);
    // Samples are 8 bits by now, so bytes per pixel equal channels: a row of 300 bytes at width
    // 100 has 3. The size check has ruled out a zero width.
    size_t channels = row_bytes / width;
    if (channels < 1 || channels > 4 || channels * width != row_bytes) {
        KVI_ReportPopup(KV_LOG_WARNING, "Unsupported png '%s' with %d channels.\n", NameOf(bitmap),
                        (int)channels);
        png_error(png, "unsupported channel count");
    }

    uint8_t *target = pixels;
    // Four-channel rows are decoded straight into the final buffer. Narrower ones go through a
    // temporary buffer and are expanded afterwards.
    if (channels != 4) {
        temp = (uint8_t *)malloc(row_bytes * height);
        if (!temp)
            png_error(png, "out of memory");
        target = temp;
    }
    // Row by row, every pass over every row as png_read_image would, but without its array of
    // row pointers: a long thin image would need more memory for that than for its pixels.
    const uint32_t rows_per_look = RowsPerLook(width);
    for (int pass = 0; pass < passes; pass++) {
        for (png_uint_32 y = 0; y < height; y++) {
            if (y % rows_per_look == 0 &&
                DecodeGivesUp("ImageLoaderImpPortable::LoadPNG", bitmap)) {
                // Set before the jump so that the cleanup branch leaves out its general failure
                // message.
                gave_up = true;
                png_error(png, "given up");
            }
            // Each pass passes the same address for a row again, because a later interlace pass
            // adds its pixels to those already there.
            png_read_row(png, target + (size_t)y * row_bytes, nullptr);
        }
    }

    uint8_t *out = pixels;
    const uint8_t *in = temp;
    const size_t count = (size_t)width * height;
    bool alpha = true;
    switch (channels) {
    case 4:
        break;
    case 3:
        for (size_t i = 0; i < count; i++, in += 3, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 255;
        }
        alpha = false;
        break;
    case 2:
        for (size_t i = 0; i < count; i++, in += 2, out += 4) {
            // Grey is copied to all three colours, so the byte order does not matter: grey 90 with
            // alpha 128 becomes 90, 90, 90, 128.
            out[0] = out[1] = out[2] = in[0];
            out[3] = in[1];
        }
        break;
    default:
        // Grey without alpha is used as a mask: white, with the grey level as coverage.
        for (size_t i = 0; i < count; i++, in += 1, out += 4) {
            // A grey level of 64 becomes 255, 255, 255, 64, and the image counts as having alpha.
            out[0] = out[1] = out[2] = 255;
            out[3] = in[0];
        }
        break;
    }

    png_destroy_read_struct(&png, &info, &end_info);
    free(temp);
    // Ownership passes to the bitmap here, after the last step that could jump to the cleanup and
    // free the buffer.
    bitmap->pixels = pixels;
    SetImageSize(bitmap, (int32_t)width, (int32_t)height);
    if (alpha)
        bitmap->flags |= KV_BITMAP_HAS_ALPHA;
    return true;
}

// Reads only as far as the first pixel data. The logical size is set on success alone, and
// image_width and image_height are left as they were.
bool ImageLoaderImpPortable::ReadPNGDimensions(KvBitmap *bitmap, const uint8_t *data, size_t size) {
    if (!bitmap)
        return false;
    if (!data || size < 4 || png_sig_cmp((png_const_bytep)data, 0, 4) != 0) {
        KVI_ReportLog(KV_LOG_WARNING, "PNG ERROR: Image '%s' not proper png.", NameOf(bitmap));
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
        KVI_ReportLog(KV_LOG_WARNING, "PNG ERROR: Image '%s' load failed.", NameOf(bitmap));
        return false;
    }
    PngSource source = {data, size, 0};
    // png and info are not changed after this point, so they keep their values across the jump
    // without being volatile.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        KVI_ReportLog(KV_LOG_WARNING, "PNG ERROR: Image '%s' load failed.", NameOf(bitmap));
        return false;
    }
    png_set_read_fn(png, &source, PngRead);
    png_read_info(png, info);
    bitmap->width = (int32_t)png_get_image_width(png, info);
    bitmap->height = (int32_t)png_get_image_height(png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Writes tightly packed rows of image_width x 4 bytes. On failure the file may hold part of a PNG
// and stays open; the caller has to throw it away, as SaveImage does with its memory file.
bool ImageLoaderImpPortable::WritePNG(KvBitmap *bitmap, FILE *file) {
    if (!file || !bitmap || !bitmap->pixels || bitmap->image_width < 1 || bitmap->image_height < 1)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
        KVI_ReportLog(KV_LOG_WARNING, "ImageLoaderImpPortable::WritePNG failed for '%s'",
                      NameOf(bitmap));
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        KVI_ReportLog(KV_LOG_WARNING, "ImageLoaderImpPortable::WritePNG failed for '%s'",
                      NameOf(bitmap));
        return false;
    }
    const png_uint_32 width = (png_uint_32)bitmap->image_width;
    const png_uint_32 height = (png_uint_32)bitmap->image_height;
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The fields are red, green, blue, grey and alpha; grey is 0 because an RGBA image has no grey
    // channel.
    png_color_8 significant = {8, 8, 8, 0, 8};
    png_set_sBIT(png, info, &significant);
    png_write_info(png, info);
    // PNG stores red first, so a buffer in blue-first order is swapped while its rows are written.
    // The bitmap's own pixels stay unchanged.
    if (KVI_ImageLoaderUsesBGRAPixels())
        png_set_bgr(png);
    if (height > PNG_UINT_32_MAX / sizeof(png_bytep))
        png_error(png, "Image is too tall to process in memory");
    for (png_uint_32 y = 0; y < height; y++)
        png_write_row(png, bitmap->pixels + (size_t)y * width * 4u);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
