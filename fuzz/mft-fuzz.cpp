// Feeds arbitrary bytes to the .mft reader as a font file of any version. A font that reads must
// write as version 6 and read back with the same metrics and glyphs; a crash, a sanitizer report,
// a leak or a round trip that differs is the finding. No interface table is installed, so the
// reader's messages go nowhere. Seeds: fuzz/corpus/mft-fuzz/ (fonts of versions 1, 4, 5, 6).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "display.h"
#include "font.h"

namespace {

char font_name[] = "fuzz.mft";

bool SameGlyphs(const KvFont &a, const KvFont &b) {
    if (a.utf8 != b.utf8 || a.baseline != b.baseline || a.height != b.height ||
        a.line_spacing != b.line_spacing || a.glyph_count != b.glyph_count)
        return false;
    for (int32_t i = 0; i < a.glyph_count; i++) {
        const KvGlyph &x = a.glyphs[i];
        const KvGlyph &y = b.glyphs[i];
        if (x.code != y.code || x.x_offset != y.x_offset || x.y_offset != y.y_offset ||
            x.advance != y.advance || x.image.width != y.image.width ||
            x.image.height != y.image.height || (x.kerning == nullptr) != (y.kerning == nullptr))
            return false;
        // A glyph without a kerning row (version 6 files may leave it out) writes none back.
        if (x.kerning && memcmp(x.kerning, y.kerning, (size_t)a.glyph_count) != 0)
            return false;
        if ((x.image.pixels == nullptr) != (y.image.pixels == nullptr))
            return false;
        if (x.image.pixels && memcmp(x.image.pixels, y.image.pixels,
                                     (size_t)x.image.width * (size_t)x.image.height * 4) != 0)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 64 * 1024 * 1024)
        return 0;
    // Both pixel orders take their own paths through the reader and the writer.
    KVI_GetDisplayState()->bgra_pixels = size > 0 && (data[size - 1] & 1);

    KvFont font;
    memset(&font, 0, sizeof(font));
    font.name = font_name;
    if (KVI_DecodeFontFile(&font, data, (int32_t)size, font_name)) {
        int32_t length = 0;
        uint8_t *bytes = KVI_EncodeFontFile(&font, &length);
        if (!bytes)
            __builtin_trap();
        KvFont again;
        memset(&again, 0, sizeof(again));
        again.name = font_name;
        if (!KVI_DecodeFontFile(&again, bytes, length, font_name))
            __builtin_trap();
        if (!SameGlyphs(font, again))
            __builtin_trap();
        free(bytes);
        KVI_ResetFontGlyphs(&again, 0);
    }
    KVI_ResetFontGlyphs(&font, 0);
    return 0;
}
