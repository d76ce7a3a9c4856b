// JPEG decoding and encoding through libjpeg, with a memory data source.
#include "image-loader.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "bitmap.h"
#include "image-codec.h"
#include "korva-interface.h"

using namespace image_codec;

namespace {

struct JpgErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    void (*count_message)(j_common_ptr, int);
};

void JPGErrorExit(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    longjmp(((JpgErrorManager *)info->err)->jump, 1);
}

// Warnings are counted by libjpeg and reported once per image instead.
void JPGSilentOutput(j_common_ptr) {}

// libjpeg warns when the compressed data ends before the image does (a marker, the end of the
// file, where more data was due) and makes up the missing rows in grey. Such a file is damaged, as
// a cut PNG is, and a header that declares a huge image over a few hundred bytes would cost a
// gigabyte and seconds of making up: it is an error. Other warnings are counted.
void JPGEmitMessage(j_common_ptr info, int level) {
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF))
        (*info->err->error_exit)(info);
    (*((JpgErrorManager *)info->err)->count_message)(info, level);
}

void InstallJpgErrors(JpgErrorManager *manager) {
    jpeg_std_error(&manager->pub);
    manager->count_message = manager->pub.emit_message;
    manager->pub.error_exit = JPGErrorExit;
    manager->pub.output_message = JPGSilentOutput;
    manager->pub.emit_message = JPGEmitMessage;
}

// libjpeg calls its progress monitor for every row it puts out and every row of blocks it takes
// in; every few of them the decode looks whether it should give up.
struct JpgWatch {
    jpeg_progress_mgr pub;
    JpgErrorManager *errors;
    const KvBitmap *bitmap;
    uint32_t calls_per_look;
    uint32_t calls;
    volatile bool gave_up;
};

void JpgLookWhetherToStop(j_common_ptr info) {
    JpgWatch *watch = (JpgWatch *)info->progress;
    if (++watch->calls < watch->calls_per_look)
        return;
    watch->calls = 0;
    if (!DecodeGivesUp("ImageLoaderImpPortable::LoadJPG", watch->bitmap))
        return;
    watch->gave_up = true;
    longjmp(watch->errors->jump, 1);
}

void JpgInitSource(j_decompress_ptr) {}
void JpgTermSource(j_decompress_ptr) {}

// libjpeg asks for more only once the whole buffer is used: the file ends before its image does.
// Such a file is damaged, as a cut PNG is; finishing it with an end marker would have libjpeg
// make up every missing row, which for a header that declares a huge image from a few hundred
// bytes means a gigabyte of pixels and seconds of decoding.
boolean JpgFillInput(j_decompress_ptr info) {
    ERREXIT(info, JERR_INPUT_EOF);
    return FALSE;
}

void JpgSkipInput(j_decompress_ptr info, long count) {
    if (count <= 0)
        return;
    jpeg_source_mgr *source = info->src;
    if ((size_t)count > source->bytes_in_buffer)
        JpgFillInput(info);
    source->next_input_byte += count;
    source->bytes_in_buffer -= (size_t)count;
}

// The decoder's own memory: enough for the coefficients of a progressive 6,000 x 6,000 colour
// picture, far below what the pixel budget allows a header to ask for.
const long kJpegWorkingMemory = 256L << 20;

} // namespace

void KVI_InitJPGMemorySource(jpeg_decompress_struct *decompressor, const uint8_t *data,
                             size_t size) {
    if (!decompressor->src) {
        decompressor->src = (jpeg_source_mgr *)(*decompressor->mem->alloc_small)(
            (j_common_ptr)decompressor, JPOOL_PERMANENT, sizeof(jpeg_source_mgr));
    }
    jpeg_source_mgr *source = decompressor->src;
    source->init_source = JpgInitSource;
    source->fill_input_buffer = JpgFillInput;
    source->skip_input_data = JpgSkipInput;
    source->resync_to_restart = jpeg_resync_to_restart;
    source->term_source = JpgTermSource;
    source->next_input_byte = (const JOCTET *)data;
    source->bytes_in_buffer = data ? size : 0;
}

bool ImageLoaderImpPortable::LoadJPG(KvBitmap *bitmap, const uint8_t *data, size_t size) {
    if (!bitmap)
        return false;
    SetImageSize(bitmap, 0, 0);
    bitmap->flags &= (uint8_t)~KV_BITMAP_HAS_ALPHA;
    bitmap->pixels = nullptr;

    jpeg_decompress_struct info;
    JpgErrorManager errors;
    info.err = &errors.pub;
    InstallJpgErrors(&errors);
    JpgWatch watch = {};
    watch.pub.progress_monitor = JpgLookWhetherToStop;
    watch.errors = &errors;
    watch.bitmap = bitmap;
    watch.calls_per_look = RowsPerLook(1);
    uint8_t *volatile pixels = nullptr;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        free(pixels);
        SetImageSize(bitmap, 0, 0);
        // Giving up has said why already.
        if (!watch.gave_up)
            KVI_ReportPopup(KV_LOG_WARNING, "Load JPG - setjmp failed.\n");
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &watch.pub;
    // A progressive file keeps every coefficient of the image while its scans arrive, besides
    // the pixels: a few hundred bytes can declare an image whose coefficients take gigabytes.
    // Past this much working memory the library stops with an error (it has no backing store).
    info.mem->max_memory_to_use = kJpegWorkingMemory;
    KVI_InitJPGMemorySource(&info, data, size);
    jpeg_read_header(&info, TRUE);
    if (!SizeAcceptable("LoadJPG", bitmap, info.image_width, info.image_height,
                        JPEG_MAX_DIMENSION)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    watch.calls_per_look = RowsPerLook(info.image_width);
    // Grey images come out with one byte a pixel and RGB with three; CMYK files would
    // need a conversion this loader does not have.
    if (info.out_color_space != JCS_GRAYSCALE && info.out_color_space != JCS_RGB) {
        KVI_ReportLog(
            KV_LOG_WARNING,
            "ImageLoaderImpPortable::LoadJPG image '%s' uses an unsupported colour space (%d)",
            NameOf(bitmap), (int)info.jpeg_color_space);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);

    const uint32_t width = info.output_width;
    const uint32_t height = info.output_height;
    const int components = info.output_components;
    pixels = (uint8_t *)malloc(PixelBytes(width, height));
    if (!pixels) {
        KVI_ReportPopup(KV_LOG_WARNING, "Load JPG - JPEG out of memory while loading file\n");
        jpeg_destroy_decompress(&info);
        return false;
    }
    bitmap->width = (int32_t)width;
    bitmap->height = (int32_t)height;

    const bool bgra = KVI_ImageLoaderUsesBGRAPixels();
    JSAMPARRAY row = (*info.mem->alloc_sarray)((j_common_ptr)&info, JPOOL_IMAGE,
                                               width * (JDIMENSION)components, 1);
    while (info.output_scanline < height) {
        if (jpeg_read_scanlines(&info, row, 1) != 1)
            ERREXIT(&info, JERR_INPUT_EMPTY);
        uint8_t *out = pixels + (size_t)(info.output_scanline - 1) * width * 4u;
        const JSAMPLE *in = row[0];
        if (components == 1) {
            for (uint32_t x = 0; x < width; x++, in += 1, out += 4)
                StorePixel(out, in[0], in[0], in[0], 255, false);
        } else {
            for (uint32_t x = 0; x < width; x++, in += components, out += 4)
                StorePixel(out, in[0], in[1], in[2], 255, bgra);
        }
    }
    jpeg_finish_decompress(&info);
    const long warnings = errors.pub.num_warnings;
    jpeg_destroy_decompress(&info);
    if (warnings)
        KVI_ReportLog(KV_LOG_WARNING, "WARNING: %d warnings while loading JPEG\n", (int)warnings);
    bitmap->pixels = pixels;
    SetImageSize(bitmap, (int32_t)width, (int32_t)height);
    return true;
}

bool ImageLoaderImpPortable::ReadJPGDimensions(KvBitmap *bitmap, const uint8_t *data, size_t size) {
    if (!bitmap)
        return false;
    jpeg_decompress_struct info;
    JpgErrorManager errors;
    info.err = &errors.pub;
    InstallJpgErrors(&errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        KVI_ReportPopup(KV_LOG_WARNING, "KVI_GetImageDimensionsJPG - setjmp failed.\n");
        return false;
    }
    jpeg_create_decompress(&info);
    KVI_InitJPGMemorySource(&info, data, size);
    jpeg_read_header(&info, TRUE);
    bitmap->width = (int32_t)info.image_width;
    bitmap->height = (int32_t)info.image_height;
    const long warnings = errors.pub.num_warnings;
    jpeg_destroy_decompress(&info);
    if (warnings)
        KVI_ReportPopup(KV_LOG_WARNING, "WARNING: %d warnings while loading JPEG\n", (int)warnings);
    return true;
}

bool ImageLoaderImpPortable::WriteJPG(KvBitmap *bitmap, const char *native_path, int quality) {
    if (!bitmap || !bitmap->pixels || !native_path || bitmap->image_width < 1 ||
        bitmap->image_height < 1)
        return false;
    const uint32_t width = (uint32_t)bitmap->image_width;
    const uint32_t height = (uint32_t)bitmap->image_height;
    uint8_t *rgb = (uint8_t *)malloc((size_t)width * height * 3u);
    if (!rgb) {
        KVI_ReportLog(KV_LOG_WARNING, "ImageLoaderImpPortable::WriteJPG out of memory for '%s'",
                      native_path);
        return false;
    }
    const bool bgra = KVI_ImageLoaderUsesBGRAPixels();
    const uint8_t *in = bitmap->pixels;
    uint8_t *out = rgb;
    for (size_t i = 0, count = (size_t)width * height; i < count; i++, in += 4, out += 3) {
        out[0] = bgra ? in[2] : in[0];
        out[1] = in[1];
        out[2] = bgra ? in[0] : in[2];
    }

    MemoryFile memory;
    if (!OpenMemoryFile(&memory)) {
        free(rgb);
        return false;
    }
    jpeg_compress_struct info;
    JpgErrorManager errors;
    info.err = &errors.pub;
    InstallJpgErrors(&errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        DiscardMemoryFile(&memory);
        free(rgb);
        KVI_ReportLog(KV_LOG_WARNING, "ImageLoaderImpPortable::WriteJPG could not write '%s'",
                      native_path);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, memory.file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < height) {
        JSAMPROW row = rgb + (size_t)info.next_scanline * width * 3u;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    free(rgb);
    return CommitMemoryFile(&memory, native_path);
}
