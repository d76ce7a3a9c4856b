// Feeds arbitrary bytes to the bitmap-sequence reader, as a sequence file through the file system
// rows and as a bare RLE pixel stream, then selects every frame the reader accepted. Messages go
// nowhere; a crash, a sanitizer report, a leak or a hang is the finding.
// Seeds: fuzz/corpus/bitmap-sequence-fuzz/ (RLE and PNG sequence files, a few damaged ones).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bitmap-sequence.h"
#include "bitmap.h"
#include "fuzz-files.h"
#include "image-loader.h"

namespace {

int Tell(KvFileHandle *handle) { return (int)((fuzz_files::OpenInput *)handle)->position; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_files::Install();
    kv->TellFile = Tell;
    fuzz_files::Serve(data, size);
    // Both pixel orders take their own paths through the RLE reader.
    KVI_SetImageLoaderBGRAPixels(size > 0 && (data[size - 1] & 1));

    KvBitmap sequence;
    KVI_InitBitmap(&sequence, "fuzz.bms");
    if (KVI_ReadBitmapSequence(&sequence, "fuzz-input")) {
        for (int i = 0; i < sequence.frame_count; i++)
            KV_SetBitmapFrame(&sequence, i);
        // The atlas must hold the pixels its size claims.
        const KvBitmap *atlas = sequence.atlas;
        if (atlas && atlas->pixels) {
            size_t last = (size_t)atlas->image_width * (size_t)atlas->image_height * 4 - 1;
            volatile uint8_t touch = atlas->pixels[last];
            (void)touch;
        }
    }
    KVI_FreeBitmapPixels(&sequence);
    KVI_FreeBitmapFrames(&sequence);
    KV_Free(sequence.name);

    KvBitmap stream;
    memset(&stream, 0, sizeof(stream));
    size_t used = 0;
    if (KVI_DecodeBitmapRLE(&stream, data, size, &used) && used > size)
        abort();
    free(stream.pixels);
    return 0;
}
