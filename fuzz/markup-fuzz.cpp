// Lays out, measures and draws arbitrary marked-up text (colour tags, image tags, literal bars,
// scale tags, newlines, broken UTF-8) with a LATIN-1 and a UTF-8 font, in every alignment, with
// and without wrapping and the text transform. The renderer behind the batcher checks every
// triangle list it receives; a crash, a sanitizer report, a leak, an index outside its list or a
// vertex off any finite position is the finding. Image tags resolve to one in-memory bitmap, so
// no file is touched. Input: one options byte, then the text. Seeds: fuzz/corpus/markup-fuzz/.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bitmap.h"
#include "core-state.h"
#include "draw-batcher.h"
#include "font.h"
#include "rend-imp.h"
#include "text-layout.h"
#include "threads.h"

namespace {

class CheckingRenderer : public RendImpNull {
  public:
    void DrawTriangles(const KvVertex *vertices, int32_t vertex_count, const uint16_t *indices,
                       int32_t index_count) override {
        for (int32_t i = 0; i < index_count; i++) {
            if (indices[i] >= vertex_count)
                __builtin_trap();
            const KvVertex &v = vertices[indices[i]];
            if (!std::isfinite(v.x) || !std::isfinite(v.y))
                __builtin_trap();
        }
    }
};

int Quiet(const char *, ...) { return 0; }
int QuietLevel(int, const char *, ...) { return 0; }

KvBitmap image;

KvBitmap *AnyImage(const char *) { return &image; }

void AddGlyph(KvFont *font, int index, uint32_t code, int advance, int width) {
    KvGlyph &g = font->glyphs[index];
    g.code = code;
    g.advance = (int16_t)advance;
    g.x_offset = 1;
    g.y_offset = 2;
    g.image.width = g.image.image_width = width;
    g.image.height = g.image.image_height = 10;
    g.image.pixels = (uint8_t *)calloc((size_t)width * 10 * 4, 1);
    g.image.cache_mode = KV_CACHE_FULL_DATA;
}

void MakeFont(KvFont *font, const char *name, bool utf8) {
    memset(font, 0, sizeof(*font));
    font->name = strdup(name);
    font->utf8 = utf8 ? 1 : 0;
    font->scale = 1.0f;
    font->baseline = 10;
    font->height = 12;
    font->line_spacing = 14;
    if (!utf8) {
        // Fewer than 256 glyphs: the byte values above them must never index the array.
        KVI_ResetFontGlyphs(font, 200);
        for (int c = 0; c < 200; c++) {
            font->glyphs[c].kerning = (int8_t *)calloc(200, 1);
            font->glyphs[c].kerning[c / 2] = (int8_t)(c % 7 - 3);
            if (c > 32)
                AddGlyph(font, c, (uint32_t)c, 10, 8);
        }
        font->glyphs[(int)' '].advance = 5;
        return;
    }
    const uint32_t codes[] = {'a', 'b', 'i',    's',    '#',    '|',    ',',    '.',
                              '0', 'f', 0x4E00, 0x4E8C, 0x3002, 0xFF0C, 0x5927, 0xE9};
    const int n = (int)(sizeof(codes) / sizeof(codes[0]));
    KVI_ResetFontGlyphs(font, n + 1);
    for (int i = 0; i < n; i++)
        AddGlyph(font, i, codes[i], codes[i] == 0x5927 ? 90 : 10, 8);
    font->glyphs[n].code = ' ';
    font->glyphs[n].advance = 5;
}

KvFont fonts[2];

bool SetUp() {
    KVI_CreateThreadRecordMutex();
    KVI_ResetState(nullptr);
    KVI_CreateCoreMutexes();
    KVI_SetMainThread();
    static CheckingRenderer renderer;
    KVI_SetRendImp(&renderer);
    kv_state.renderer_ready = true;
    kv->Print = Quiet;
    kv->Log = QuietLevel;
    kv->Popup = QuietLevel;
    kv->GetBitmap = AnyImage;
    kv_draw_batcher.Reset();

    memset(&image, 0, sizeof(image));
    image.width = image.image_width = 10;
    image.height = image.image_height = 6;
    image.load_state = KV_BITMAP_LOADED;
    image.hw.on_gpu = KV_BITMAP_ON_GPU;
    image.hw.u1 = image.hw.v1 = 1.0f;

    MakeFont(&fonts[0], "fuzz-latin.mft", false);
    MakeFont(&fonts[1], "fuzz-wide.mft", true);
    return KVI_RecreateFontAtlas(&fonts[0]) && KVI_RecreateFontAtlas(&fonts[1]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = SetUp();
    if (!ready || size < 1)
        return 0;
    uint8_t options = data[0];
    std::string text((const char *)data + 1, size - 1);

    KvFont *font = &fonts[options & 1];
    const float boxes[4] = {0.0f, 35.0f, 1.0f, 200.0f};
    kv->SetTextAlign((KvTextAlign)((options >> 1) & 15));
    kv->SetTextboxWidth(boxes[(options >> 5) & 3]);
    if (options & 0x80)
        kv->SetTextTransform(2.0f, 0.5f, 0.7f);
    else
        kv->SetTextTransform(1.0f, 1.0f, 0.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetAlpha(1.0f);

    float width = kv->DrawText(font, 10.0f, 20.0f, "%s", text.c_str());
    float measured_width = 0.0f, measured_height = 0.0f;
    kv->GetTextSize(font, &measured_width, &measured_height, "%s", text.c_str());
    if (!std::isfinite(width) || !std::isfinite(measured_width) ||
        !std::isfinite(measured_height) || measured_height < 0.0f)
        __builtin_trap();
    kv_draw_batcher.Flush();
    return 0;
}
