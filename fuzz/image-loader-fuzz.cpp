// Feeds arbitrary bytes to every image decoder and header reader. No interface table is
// installed, so the loader's messages go nowhere; a crash, a sanitizer report or a leak is
// the finding. Seeds: fuzz/corpus/image-loader-fuzz/ (PNG, JPEG and TGA files).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bitmap.h"
#include "image-loader.h"
#include "pixel-ops.h"

namespace {

typedef bool (*Decoder)(KvBitmap *, const uint8_t *, size_t);

void Run(Decoder decode, const uint8_t *data, size_t size, bool with_pixels) {
    KvBitmap bitmap;
    memset(&bitmap, 0, sizeof(bitmap));
    decode(&bitmap, data, size);
    if (with_pixels && bitmap.pixels) {
        // Every decoded buffer must hold image_width x image_height pixels: the pixel
        // routines walk it whole.
        KVI_BleedTransparentPixels(&bitmap);
        KVI_ApplyAlphaThreshold(&bitmap, 1);
    }
    free(bitmap.pixels);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Both pixel orders take their own paths through the decoders.
    KVI_SetImageLoaderBGRAPixels(size > 0 && (data[size - 1] & 1));
    Run(ImageLoaderImpPortable::LoadPNG, data, size, true);
    Run(ImageLoaderImpPortable::LoadJPG, data, size, true);
    Run(ImageLoaderImpPortable::LoadTGA, data, size, true);
    Run(ImageLoaderImpPortable::ReadPNGDimensions, data, size, false);
    Run(ImageLoaderImpPortable::ReadJPGDimensions, data, size, false);
    Run(ImageLoaderImpPortable::ReadTGADimensions, data, size, false);
    return 0;
}
