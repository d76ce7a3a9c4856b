// The image loader object: reading files through the virtual file system, choosing the
// decoder or encoder by name, the pixel buffers, and the helpers the codecs share.
#include "image-loader.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "atomic-file.h"
#include "bitmap-budget.h"
#include "bitmap.h"
#include "file-system.h"
#include "image-codec.h"
#include "korva-interface.h"
#include "korva-string.h"
#include "report.h"
#include "work-watch.h"

namespace image_codec {

// The result goes straight into %s formats, where a null pointer must not end up. Both a missing
// bitmap and a bitmap without a name give the placeholder.
const char *NameOf(const KvBitmap *bitmap) {
    return (bitmap && bitmap->name) ? bitmap->name : "(null)";
}

// Decoders call this with the sizes from a file's header before they allocate pixels. A refusal
// for size logs the reason that applies and also reports the picture as oversized, so the caller
// can return without a message of its own.
bool SizeAcceptable(const char *decoder, const KvBitmap *bitmap, uint32_t width, uint32_t height,
                    uint32_t max_side) {
    // Bytes are asked for only once the size has passed the bound. A false answer from here is
    // passed on without either message below.
    if (KV_ImageSizeFits(width, height, max_side))
        return KVI_TakePictureBytes((int64_t)PixelBytes(width, height));
    // The size check has already failed, so when both sides are in range the byte total must be
    // the cause. For example 5000 x 4000 has acceptable sides but needs 80,000,000 bytes, more
    // than the 67,108,864 allowed.
    if (width < 1 || height < 1 || width > max_side || height > max_side)
        KVI_ReportLog(
            KV_LOG_WARNING,
            "ImageLoaderImpPortable::%s image '%s' is %ux%u; sides must be 1 to %u pixels", decoder,
            NameOf(bitmap), width, height, max_side);
    else
        KVI_ReportLog(KV_LOG_WARNING,
                      "ImageLoaderImpPortable::%s image '%s' is %ux%u; its pixels would take more "
                      "than %lld bytes",
                      decoder, NameOf(bitmap), width, height, (long long)KV_MAX_IMAGE_BYTES);
    KVI_ReportOversizedPicture(NameOf(bitmap), width, height, 1);
    return false;
}

// Kept per thread so that LoadImage can compare the count before and after its own decode without
// seeing decodes that other threads abandoned.
thread_local uint64_t t_give_ups = 0;

// Decoders poll this between groups of rows. A true result has already been counted and logged, so
// the decoder must clean up and fail without adding a general failure message.
bool DecodeGivesUp(const char *function, const KvBitmap *bitmap) {
    if (!KVI_WorkShouldStop())
        return false;
    t_give_ups++;
    // A frame or an atlas has no name of its own: the load it belongs to names the file.
    KVI_ReportLog(KV_LOG_WARNING, "%s gave up decoding '%s': the work was asked to stop", function,
                  KVI_PictureFileName(bitmap != nullptr ? bitmap->name : nullptr));
    return true;
}

// Sets the logical size and the size of the stored pixels together. The header readers set only
// the logical pair, while WritePNG takes its rows from image_width and image_height.
void SetImageSize(KvBitmap *bitmap, int32_t width, int32_t height) {
    bitmap->width = width;
    bitmap->height = height;
    bitmap->image_width = width;
    bitmap->image_height = height;
}

bool OpenMemoryFile(MemoryFile *memory) {
    memory->data = nullptr;
    memory->size = 0;
    // The stream grows the buffer itself and brings data and size up to date only on a flush or
    // close. The buffer belongs to the holder of the MemoryFile and is released with free after
    // the stream is closed.
    memory->file = open_memstream(&memory->data, &memory->size);
    if (!memory->file)
        KVI_ReportLog(KV_LOG_WARNING, "ImageLoaderImpPortable out of memory for saving");
    return memory->file != nullptr;
}

// The stream is closed before the buffer is freed, because closing can still write to the buffer
// or move it.
void DiscardMemoryFile(MemoryFile *memory) {
    if (memory->file)
        fclose(memory->file);
    free(memory->data);
    memory->file = nullptr;
    memory->data = nullptr;
}

// Ends the MemoryFile whether or not the save works: the stream is closed and the buffer freed on
// both paths, so DiscardMemoryFile is not needed afterwards.
bool CommitMemoryFile(MemoryFile *memory, const char *path) {
    bool ok = fflush(memory->file) == 0 && !ferror(memory->file);
    // fclose stands first in the condition so that it runs even after a failed flush; the other
    // order would leak the stream.
    ok = fclose(memory->file) == 0 && ok;
    memory->file = nullptr;
    if (ok)
        ok = KV_WriteFileAtomically(path, memory->data, memory->size);
    else
        KVI_ReportLog(KV_LOG_WARNING, "ImageLoaderImpPortable out of memory saving '%s'", path);
    free(memory->data);
    memory->data = nullptr;
    return ok;
}

} // namespace image_codec

// The sides are checked before the product, and 64-bit arithmetic keeps the product of two 31-bit
// sides from overflowing. The limit is 16,777,216 pixels: 4096 x 4096 just fits, and 65535 x 256
// fits while 65535 x 257 does not.
bool KV_ImageSizeFits(int64_t width, int64_t height, int64_t max_side) {
    return width >= 1 && height >= 1 && width <= max_side && height <= max_side &&
           width * height <= KV_MAX_IMAGE_BYTES / 4;
}

using namespace image_codec;

namespace {

// Atomic because decoders on other threads, such as the prefetch worker, read it while the
// renderer's answer may be arriving.
std::atomic<bool> g_bgra_pixels{false};

// Reads a whole file of the virtual file system into a heap buffer.
bool ReadWholeFile(const char *name, uint8_t **data, size_t *size) {
    *data = nullptr;
    *size = 0;
    if (!kv || !kv->OpenFile)
        return false;
    KvFileHandle *handle = kv->OpenFile(name, "rb");
    if (!handle)
        return false;
    uint32_t length = handle->size;
    // ReadFile takes its length as an int, so a larger file could not be requested in one call.
    if (length > 0x7fffffffu) {
        KVI_ReportLog(KV_LOG_WARNING, "ImageLoaderImpPortable file '%s' is too large (%u bytes)",
                      name, length);
        kv->CloseFile(handle);
        return false;
    }
    // An empty file still gets one byte, since malloc(0) may return null and would look like
    // running out of memory.
    uint8_t *buffer = (uint8_t *)malloc(length ? length : 1);
    if (!buffer) {
        KVI_ReportLog(KV_LOG_WARNING, "ImageLoaderImpPortable out of memory reading '%s'", name);
        kv->CloseFile(handle);
        return false;
    }
    // A short read shrinks the reported size to the bytes that arrived, and a failed one gives
    // size 0. The function still returns true then, leaving the decoder to refuse the data, and
    // the caller must free the buffer.
    int read = length ? kv->ReadFile(buffer, (int)length, handle) : 0;
    kv->CloseFile(handle);
    *data = buffer;
    *size = read > 0 ? (size_t)read : 0;
    return true;
}

} // namespace

uint64_t KVI_DecodeGiveUps() { return image_codec::t_give_ups; }

void KVI_SetImageLoaderBGRAPixels(bool bgra) { g_bgra_pixels.store(bgra); }

bool KVI_ImageLoaderUsesBGRAPixels() { return g_bgra_pixels.load(); }

ImageLoaderImp *CreateImageLoaderImpPortable() {
    // Built once even if several threads make the first call together. It is static, so callers
    // must not delete the returned pointer.
    static ImageLoaderImpPortable loader;
    return &loader;
}

ImageLoaderImp::~ImageLoaderImp() = default;

void ImageLoaderImp::AllocateImagePixels(KvBitmap *bitmap, int width, int height) {
    if (!bitmap)
        return;
    if (width < 1 || width > 65535 || height < 1 || height > 65535)
        KVI_ReportPopup(KV_LOG_WARNING,
                        "ImageLoaderImp::AllocateImagePixels dimensions (%d%d) seem weird.", width,
                        height);
    if (bitmap->pixels) {
        KVI_ReportPopup(KV_LOG_WARNING,
                        "ImageLoaderImp::AllocateImagePixels bitmap already has pixels allocated!");
        FreeImagePixels(bitmap);
    }
    // Odd sizes are only warned about above and are clamped here: -5 becomes 0 and 70000 becomes
    // 65536.
    width = width < 0 ? 0 : (width > 65536 ? 65536 : width);
    height = height < 0 ? 0 : (height > 65536 ? 65536 : height);
    SetImageSize(bitmap, width, height);
    size_t bytes = PixelBytes((uint32_t)width, (uint32_t)height);
    // A zero side leaves pixels null without a warning. After a failed allocation the size is
    // already set, so callers must test pixels, not the size, to know whether there is a buffer.
    bitmap->pixels = bytes ? (uint8_t *)malloc(bytes) : nullptr;
    if (bytes && !bitmap->pixels)
        KVI_ReportLog(KV_LOG_WARNING, "ImageLoaderImp::AllocateImagePixels out of memory for %dx%d",
                      width, height);
}

void ImageLoaderImpPortable::FreeImagePixels(KvBitmap *bitmap) {
    if (!bitmap) {
        KVI_ReportLog(KV_LOG_WARNING, "ImageLoader trying to free null bitmap.\n");
        return;
    }
    free(bitmap->pixels);
    bitmap->pixels = nullptr;
}

// The decoders' return values are not used: success is judged by whether the bitmap holds pixels
// afterwards. The file's bytes are freed on either outcome.
bool ImageLoaderImpPortable::LoadImage(KvBitmap *bitmap, const char *name) {
    if (!bitmap || !name)
        return true;
    uint8_t *data = nullptr;
    size_t size = 0;
    if (!ReadWholeFile(name, &data, &size))
        return false;
    bitmap->flags |= KV_BITMAP_RELOADABLE;
    // A leftover buffer would make a failed decode look like a success below.
    if (bitmap->pixels)
        FreeImagePixels(bitmap);

    const uint64_t give_ups = KVI_DecodeGiveUps();
    const char *dot = strrchr(name, '.');
    // A slash after the last dot means the dot belongs to a directory, so "art.d/title" has no
    // extension, while "art/title.PNG" gives "PNG" and matches regardless of case.
    const char *extension = (dot && !strchr(dot, '/')) ? dot + 1 : "";
    if (KV_StrEqualNoCase(extension, "tga"))
        LoadTGA(bitmap, data, size);
    else if (KV_StrEqualNoCase(extension, "png"))
        LoadPNG(bitmap, data, size);
    else if (KV_StrEqualNoCase(extension, "jpg"))
        LoadJPG(bitmap, data, size);
    else
        KVI_ReportPopup(KV_LOG_WARNING, "Unsupported image format in file '%s'\n", name);
    free(data);

    if (!bitmap->pixels) {
        // A changed count means this decode was asked to stop and has logged that already.
        if (KVI_DecodeGiveUps() == give_ups)
            KVI_ReportLog(KV_LOG_WARNING, "Unable to load image '%s'\n", name);
        return false;
    }
    bitmap->image_width = bitmap->width;
    bitmap->image_height = bitmap->height;
    return true;
}

bool ImageLoaderImpPortable::GetImageDimensions(KvBitmap *bitmap, const char *name) {
    if (!bitmap || !name)
        return true;
    uint8_t *data = nullptr;
    size_t size = 0;
    if (!ReadWholeFile(name, &data, &size))
        return false;
    bitmap->flags |= KV_BITMAP_RELOADABLE;
    // The header readers replace the logical size without decoding, so old pixels would no longer
    // match it.
    if (bitmap->pixels)
        FreeImagePixels(bitmap);

    size_t length = strlen(name);
    // The ending includes the dot, and the length test keeps short names from being read before
    // their start.
    const char *ending = length >= 4 ? name + length - 4 : "";
    bool ok = false;
    if (KV_StrEqualNoCase(ending, ".tga"))
        ok = ReadTGADimensions(bitmap, data, size);
    else if (KV_StrEqualNoCase(ending, ".png"))
        ok = ReadPNGDimensions(bitmap, data, size);
    else if (KV_StrEqualNoCase(ending, ".jpg"))
        ok = ReadJPGDimensions(bitmap, data, size);
    else
        KVI_ReportPopup(KV_LOG_WARNING, "Unsupported image format in file '%s'\n", name);
    free(data);
    return ok;
}

bool ImageLoaderImpPortable::SaveImage(KvBitmap *bitmap, const char *name, int quality) {
    if (!name || !bitmap)
        return false;
    KVI_ReportPrint("Saving image to file '%s'..\n", name);

    char *native = nullptr;
    const char *path = name;
    if (strstr(name, "://")) {
        // The returned string is owned here and freed at the end. The ending and the messages keep
        // using the original name; only the writers get the native path.
        native = KVFS_GetNativePath(name);
        if (!native) {
            KVI_ReportLog(KV_LOG_WARNING,
                          "ImageLoaderImpPortable::SaveImage no native path for '%s'", name);
            return false;
        }
        path = native;
    }

    size_t length = strlen(name);
    const char *ending = length >= 3 ? name + length - 3 : "";
    bool ok = false;
    // The comparison is exact, unlike the one for loading, so "shot.PNG" ends in the unsupported
    // popup.
    if (strcmp(ending, "png") == 0) {
        MemoryFile memory;
        if (OpenMemoryFile(&memory)) {
            // WritePNG neither closes nor frees the memory file, so exactly one of commit and
            // discard must follow it. A failed encode never touches the target path.
            if (WritePNG(bitmap, memory.file))
                ok = CommitMemoryFile(&memory, path);
            else
                DiscardMemoryFile(&memory);
        }
    } else if (strcmp(ending, "jpg") == 0) {
        ok = WriteJPG(bitmap, path, quality);
    } else if (strcmp(ending, "tga") == 0) {
        ok = WriteTGA(bitmap, path);
    } else {
        KVI_ReportPopup(KV_LOG_WARNING,
                        "SaveImage - file format for '%s' not supported. Use .png format.\n", name);
    }
    free(native);
    return ok;
}

void ImageLoaderImpPortable::FillTestPattern(KvBitmap *bitmap) {
    if (!bitmap)
        return;
    uint8_t *pixels = (uint8_t *)malloc(PixelBytes(32, 32));
    if (!pixels)
        return;
    for (int y = 0; y < 32; y++) {
        for (int x = 0; x < 32; x++) {
            uint8_t *p = pixels + (y * 32 + x) * 4;
            // For x = 10 and y = 3 the pixel starts at byte 424 and holds 13, 12, 40, 255. The
            // largest colour value is 124, so nothing wraps.
            p[0] = (uint8_t)(y + x);
            p[1] = (uint8_t)(y * 4);
            p[2] = (uint8_t)(x * 4);
            p[3] = 255;
        }
    }
    // The old buffer goes only after the new one is complete, so a failed allocation leaves the
    // bitmap as it was.
    free(bitmap->pixels);
    bitmap->pixels = pixels;
    SetImageSize(bitmap, 32, 32);
    bitmap->flags |= KV_BITMAP_HAS_ALPHA | KV_BITMAP_RELOADABLE;
}
