#include "font.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "atomic-file.h"
#include "config.h"
#include "console.h"
#include "core-state.h"
#include "display.h"
#include "engine-database.h"
#include "file-system.h"
#include "korva-string.h"
#include "report.h"
#include "table-share.h"
#include "threads.h"
#include "upload-queue.h"
#include "work-watch.h"

namespace {

KvFont font_table[KV_MAX_FONTS];
// The key of the file each named font was read from (KVFS_ResourceKey), by slot; empty for a
// name that found no file.
std::string font_keys[KV_MAX_FONTS];
// Records below this have been taken at least once; searches never look further.
int font_slot_count = 0;
KvFontGenerator font_generator = nullptr;
// What scripts hold of the table; guarded by GET_FONT like the records.
KvTableShare font_share("font", KV_MAX_FONTS, KV_FONT_SCRIPTS_SHARE);

// What a font freed off the frame thread owned while some of its glyph images waited for their
// upload. The frame end works from its own copy of the upload list and may still look at those
// records after they left the queue, so the memory goes back only on the frame thread, which
// never runs font code inside the frame end. Guarded by GET_FONT.
struct ParkedGlyphs {
    KvGlyph *glyphs;
    int32_t count;
    char *name;
};
std::vector<ParkedGlyphs> parked_glyphs;

const char *const kMagicStem = "SOR_Font_v";
const int kMagicLength = 11;
const int kLatestVersion = 6;
// Code, offsets, advance, kerning flag, width and height: the least a version 6 glyph takes.
const int32_t kMinGlyphRecordBytes = 4 + 2 + 2 + 2 + 1 + 2 + 2;
// A font file is read whole; anything larger is not a font.
const uint32_t kMaxFontFileBytes = 256u * 1024u * 1024u;

bool ReferenceCounting() {
    KvProgram *program = KVI_GetProgram();
    return program && program->parms.reference_counting;
}

bool IsEmptyResourceName(const char *name) { return name && name[0] == '!'; }

// The names the loader makes an empty font of, without a file: "!" names, and any name with
// "!NONE" in it.
bool IsEmptyFontName(const char *name) {
    return IsEmptyResourceName(name) || KV_StrContains(name, "!NONE");
}

// Whether a font of that name can be read: its file opens, or its source description (the name
// plus ".xml"), from which the generator makes the font and its file. Opens the files: never under
// GET_FONT.
bool FontFileOrSourceExists(const char *name, const std::string &key) {
    if (!key.empty())
        return true;
    std::string source = std::string(name) + ".xml";
    return !KVFS_ResourceKey(source.c_str()).empty();
}

bool OnGpu(const KvBitmap &image) { return (image.hw.on_gpu & KV_BITMAP_ON_GPU) != 0; }

// Glyph images borrow the font's name: the upload queue and the GPU release skip nameless
// bitmaps, and the glyph records live exactly as long as the font's name.
void SetGlyphImage(KvGlyph *glyph, int width, int height, uint8_t *pixels, char *font_name) {
    KvBitmap &image = glyph->image;
    image.name = font_name;
    image.width = width;
    image.height = height;
    image.image_width = width;
    image.image_height = height;
    image.pixels = pixels;
    image.flags = pixels ? KV_BITMAP_HAS_ALPHA : 0;
    image.load_state = KV_BITMAP_LOADED;
    // The pixels stay after an upload, so the font can be uploaded again and saved.
    image.cache_mode = KV_CACHE_FULL_DATA;
}

void FreeGlyphs(KvGlyph *glyphs, int32_t count) {
    if (!glyphs)
        return;
    for (int32_t i = 0; i < count; i++) {
        free(glyphs[i].image.pixels);
        free(glyphs[i].kerning);
    }
    free(glyphs);
}

void SwapRedBlue(uint8_t *pixels, size_t pixel_count) {
    for (size_t i = 0; i < pixel_count; i++) {
        uint8_t t = pixels[4 * i];
        pixels[4 * i] = pixels[4 * i + 2];
        pixels[4 * i + 2] = t;
    }
}

// Bounds-checked little-endian reads over a whole file in memory. The first short read marks
// the reader failed; every later read fails too.
class FontFileReader {
  public:
    FontFileReader(const uint8_t *data, int32_t length) : data_(data), length_(length) {}

    bool Ok() const { return ok_; }
    int32_t Position() const { return position_; }
    int32_t Remaining() const { return length_ - position_; }

    bool Bytes(void *out, int32_t count) {
        if (!ok_ || count < 0 || count > Remaining())
            return Fail();
        if (count > 0)
            memcpy(out, data_ + position_, (size_t)count);
        position_ += count;
        return true;
    }
    bool Skip(int32_t count) {
        if (!ok_ || count < 0 || count > Remaining())
            return Fail();
        position_ += count;
        return true;
    }
    uint8_t U8() {
        uint8_t b = 0;
        Bytes(&b, 1);
        return b;
    }
    uint16_t U16() {
        uint8_t b[2] = {0, 0};
        Bytes(b, 2);
        return (uint16_t)(b[0] | (b[1] << 8));
    }
    int16_t I16() { return (int16_t)U16(); }
    uint32_t U32() {
        uint8_t b[4] = {0, 0, 0, 0};
        Bytes(b, 4);
        return (uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) |
               ((uint32_t)b[3] << 24);
    }
    int32_t I32() { return (int32_t)U32(); }

    // Up to its NUL, which must come within max_length characters.
    bool String(char *out, int max_length) {
        for (int i = 0; i <= max_length; i++) {
            if (!ok_ || Remaining() < 1)
                return Fail();
            char c = (char)data_[position_++];
            out[i] = c;
            if (c == 0)
                return true;
        }
        return Fail();
    }

    bool Fail() {
        ok_ = false;
        return false;
    }
    // For a failure that has had its own log line, so the caller adds no second one.
    bool FailReported() {
        reported_ = true;
        return Fail();
    }
    bool Reported() const { return reported_; }

  private:
    const uint8_t *data_;
    int32_t length_;
    int32_t position_ = 0;
    bool ok_ = true;
    bool reported_ = false;
};

// Pixels of one glyph: width x height x 4 bytes, converted from the file's order to memory's.
bool ReadGlyphPixels(FontFileReader *reader, KvGlyph *glyph, int width, int height, bool swap,
                     char *font_name) {
    if (width < 1 || height < 1) {
        SetGlyphImage(glyph, width, height, nullptr, font_name);
        return true;
    }
    int64_t bytes = (int64_t)width * height * 4;
    if (bytes > reader->Remaining())
        return reader->Fail();
    uint8_t *pixels = (uint8_t *)malloc((size_t)bytes);
    if (!pixels)
        return reader->Fail();
    if (!reader->Bytes(pixels, (int32_t)bytes)) {
        free(pixels);
        return false;
    }
    if (swap)
        SwapRedBlue(pixels, (size_t)width * (size_t)height);
    SetGlyphImage(glyph, width, height, pixels, font_name);
    return true;
}

// Versions 1 to 5: 256 glyphs indexed by character, no codes stored.
bool ReadBodyOld(FontFileReader *reader, int version, KvGlyph *glyphs, bool memory_bgra,
                 char *font_name) {
    // Versions 1 to 4 store B, G, R, A; version 5 R, G, B, A.
    bool swap = version <= 4 ? !memory_bgra : memory_bgra;
    if (!reader->Skip(256))
        return false;
    for (int i = 0; i < KV_FONT_DEFAULT_GLYPHS; i++) {
        KvGlyph *glyph = &glyphs[i];
        glyph->code = (uint32_t)i;
        glyph->y_offset = reader->I16();
        glyph->x_offset = version >= 2 ? reader->I16() : 0;
        int16_t advance = reader->I16();
        glyph->kerning = (int8_t *)calloc(KV_FONT_DEFAULT_GLYPHS, 1);
        if (!glyph->kerning)
            return reader->Fail();
        if (version >= 4 && !reader->Bytes(glyph->kerning, KV_FONT_DEFAULT_GLYPHS))
            return false;
        int width = reader->U16();
        int height = reader->U16();
        // The first advance field of versions 3 to 5 is a leftover; the later one counts.
        advance = version >= 3 ? reader->I16() : (int16_t)(width + 1);
        glyph->advance = advance;
        if (!reader->Ok())
            return false;
        if (!ReadGlyphPixels(reader, glyph, width, height, swap, font_name))
            return false;
    }
    return true;
}

bool ReadBodyV6(FontFileReader *reader, KvGlyph **out_glyphs, int32_t *out_count, bool memory_bgra,
                char *font_name, const char *origin) {
    int32_t count = reader->I32();
    if (!reader->Ok())
        return false;
    // Every glyph takes bytes of the file, so the file's size is the glyph count's limit.
    if (count < 0 || (int64_t)count * kMinGlyphRecordBytes > reader->Remaining()) {
        KVI_ReportLog(KV_LOG_ERROR,
                      "KVI_ReadFontFile: font '%s' names %d glyphs; its %d remaining bytes hold at "
                      "most %d.\n",
                      origin, count, reader->Remaining(),
                      reader->Remaining() / kMinGlyphRecordBytes);
        return reader->FailReported();
    }
    KvGlyph *glyphs = count > 0 ? (KvGlyph *)calloc((size_t)count, sizeof(KvGlyph)) : nullptr;
    if (count > 0 && !glyphs)
        return reader->Fail();
    *out_glyphs = glyphs;
    *out_count = count;
    for (int32_t i = 0; i < count; i++) {
        KvGlyph *glyph = &glyphs[i];
        glyph->code = reader->U32();
        glyph->y_offset = reader->I16();
        glyph->x_offset = reader->I16();
        glyph->advance = reader->I16();
        uint8_t has_kerning = reader->U8();
        if (!reader->Ok())
            return false;
        // A row is kept only where the file has one (so the rows never take more memory than
        // the file's bytes); a glyph without a row kerns by 0, as its file said, and is saved
        // again without one.
        if (has_kerning) {
            if ((int64_t)count > reader->Remaining())
                return reader->Fail();
            glyph->kerning = (int8_t *)malloc((size_t)count);
            if (!glyph->kerning)
                return reader->Fail();
            if (!reader->Bytes(glyph->kerning, count))
                return false;
        }
        int width = reader->U16();
        int height = reader->U16();
        if (!reader->Ok())
            return false;
        if (!ReadGlyphPixels(reader, glyph, width, height, memory_bgra, font_name))
            return false;
    }
    return true;
}

// The magic's bytes for a log line: whatever the file held, printable.
void PrintableMagic(const uint8_t *data, int32_t length, char out[kMagicLength + 1]) {
    int n = length < kMagicLength ? (int)length : kMagicLength;
    for (int i = 0; i < n; i++)
        out[i] = (data[i] >= 32 && data[i] < 127) ? (char)data[i] : '?';
    out[n] = 0;
}

// Reads the whole file through the file system; null when it cannot be opened or read.
uint8_t *ReadWholeFile(const char *name, int32_t *length, bool *found) {
    *found = false;
    KvFileHandle *handle = kv->OpenFile(name, "rb");
    if (!handle)
        return nullptr;
    *found = true;
    uint32_t size = handle->size;
    uint8_t *data = nullptr;
    bool ok = size <= kMaxFontFileBytes;
    if (ok) {
        data = (uint8_t *)malloc(size > 0 ? size : 1);
        ok = data && (size == 0 || kv->ReadFile(data, (int)size, handle) == (int)size);
    }
    kv->CloseFile(handle);
    if (!ok) {
        KVI_ReportLog(KV_LOG_ERROR, "KVI_ReadFontFile: could not read the %u bytes of '%s'.\n",
                      size, name);
        free(data);
        return nullptr;
    }
    *length = (int32_t)size;
    return data;
}

struct ByteWriter {
    ByteBuffer buffer;
    bool ok = true;

    void Bytes(const void *data, int count) {
        if (ok && !buffer.Append(data, count))
            ok = false;
    }
    void U8(uint8_t v) { Bytes(&v, 1); }
    void U16(uint16_t v) {
        uint8_t b[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
        Bytes(b, 2);
    }
    void U32(uint32_t v) {
        uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
        Bytes(b, 4);
    }
};

// Frees what a record detached from the table owned: GPU data (unless an atlas holds it), the
// glyphs and the name. Runs without GET_FONT, since the GPU release may log.
void FreeDetachedFont(KvFont *font, bool free_gpu_data) {
    bool was_queued = false;
    for (int32_t i = 0; free_gpu_data && font->glyphs && i < font->glyph_count; i++) {
        KvBitmap *image = &font->glyphs[i].image;
        if (!image->name)
            continue;
        KVI_LockBitmap(image);
        if (KVI_IsBitmapQueuedForUpload(image))
            was_queued = true;
        KVI_ReleaseBitmapHardwareData(image);
        // The queue must not keep a pointer into the glyph array freed below.
        KVI_RemoveBitmapFromUploadQueue(image);
        KVI_UnlockBitmap(image);
    }
    if (was_queued && !KVI_IsMainThread()) {
        KVI_LockCoreMutex(KV_MUTEX_GET_FONT);
        parked_glyphs.push_back({font->glyphs, font->glyph_count, font->name});
        KVI_UnlockCoreMutex(KV_MUTEX_GET_FONT);
        return;
    }
    FreeGlyphs(font->glyphs, font->glyph_count);
    free(font->name);
}

// On the frame thread only (or when no frame end can run), outside GET_FONT.
void FreeParkedGlyphs() {
    std::vector<ParkedGlyphs> parked;
    KVI_LockCoreMutex(KV_MUTEX_GET_FONT);
    parked.swap(parked_glyphs);
    KVI_UnlockCoreMutex(KV_MUTEX_GET_FONT);
    for (const ParkedGlyphs &p : parked) {
        FreeGlyphs(p.glyphs, p.count);
        free(p.name);
    }
}

void DescribeForConsole(KvFont *font, const char **name, int32_t *height, int32_t *line_spacing) {
    if (name)
        *name = font ? font->name : nullptr;
    if (height)
        *height = font ? font->height : 0;
    if (line_spacing)
        *line_spacing = font ? font->line_spacing : 0;
}

KvFont *FirstFontForConsole() { return KVI_GetFontSlot(0); }

const KvConsoleFontAccess console_font_access = {DescribeForConsole, FirstFontForConsole};

// kv->GetFont (counts once per record) and kv->LoadFont (counts every call).
KvFont *AcquireFont(const char *name, bool get) {
    const char *caller = get ? "KV_GetFont" : "KV_LoadFont";
    if (!name) {
        KVI_ReportPopup(KV_LOG_WARNING,
                        "%s: null font name. Pass the font file's path, e.g. "
                        "\"core/console.mft\".",
                        caller);
        return nullptr;
    }
    if (KVI_IsMainThread())
        FreeParkedGlyphs();
    bool print_counts = KVI_PrintReferenceCountChanges();
    char message[600];
    message[0] = 0;

    // Another spelling of a font's file finds that font: when no font has the name, the key of
    // its file is found (without the lock, as it opens the file) and looked for too.
    std::string key;
    KVI_LockCoreMutex(KV_MUTEX_GET_FONT);
    bool named = IsEmptyResourceName(name);
    for (int i = 0; i < font_slot_count && !named; i++)
        named = font_table[i].name && KV_StrEqual(font_table[i].name, name);
    KVI_UnlockCoreMutex(KV_MUTEX_GET_FONT);
    // A name that reads nothing keeps no record. A name the table held a moment ago may take one
    // again (a record freed meanwhile): its file was found when it was made.
    bool may_take_record = named || IsEmptyFontName(name);
    if (!named) {
        key = KVFS_ResourceKey(name);
        may_take_record = may_take_record || FontFileOrSourceExists(name, key);
    }

    KVI_LockCoreMutex(KV_MUTEX_GET_FONT);
    for (int i = 0; i < font_slot_count; i++) {
        KvFont *font = &font_table[i];
        bool same_name = font->name && KV_StrEqual(font->name, name);
        if (!font->name || !(same_name || (!key.empty() && font_keys[i] == key)))
            continue;
        if (font->busy) {
            // Another thread is still reading this font; its glyph tables are not ready to use.
            KVI_UnlockCoreMutex(KV_MUTEX_GET_FONT);
            KV_Sleep(1);
            KVI_LockCoreMutex(KV_MUTEX_GET_FONT);
            i = -1;
            continue;
        }
        if (!IsEmptyResourceName(name)) {
            if (!get || !(font->flags & KV_FONT_GET_HOLD)) {
                if (get)
                    font->flags |= KV_FONT_GET_HOLD;
                // The count is 16 bits wide; wrapping would make the font look over-released.
                if (font->ref_count < INT16_MAX)
                    font->ref_count++;
                snprintf(message, sizeof(message),
                         get ? "'%s' ref count++ (GetFont): now %d" : "'%s' ref count++: now %d",
                         name, font->ref_count);
            }
        }
        KVI_UnlockCoreMutex(KV_MUTEX_GET_FONT);
        if (print_counts && message[0])
            KVI_ReportPrint("%s", message);
        return font;
    }

    if (!may_take_record) {
        KVI_UnlockCoreMutex(KV_MUTEX_GET_FONT);
        // The developer hears of it as of a load that failed; no text is drawn with it, as none
        // was with the empty font such a name gave before.
        KVI_ReportPopup(KV_LOG_WARNING, "Unable to load font '%s'.", name);
        return nullptr;
    }
    KvFont *font = KVI_NewFont(name);
    if (!font)
        return nullptr;
    font_keys[font - font_table] = key;
    if (get)
        font->flags |= KV_FONT_GET_HOLD;
    font->busy = 1;
    KVI_UnlockCoreMutex(KV_MUTEX_GET_FONT);

    if (print_counts)
        KVI_ReportPrint(get ? "'%s' ref count = 1 (GetFont)" : "'%s' ref count = 1", name);
    KVI_ReportPrint(get ? "..caching font '%s'" : "..caching font '%s' ", name);
    font->cache_mode = (uint8_t)kv_state.default_cache_mode;
    KVI_ResetFontGlyphs(font, KV_FONT_DEFAULT_GLYPHS);
    if (!KVI_LoadFontFile(font, name))
        KVI_ReportPopup(KV_LOG_WARNING, "Unable to load font '%s'.", name);
    // The glyph tables are final from here on. The record is handed out before its uploads, so
    // that a renderer restart meanwhile releases and restores this font like any other.
    KVI_LockCoreMutex(KV_MUTEX_GET_FONT);
    font->busy = 0;
    KVI_UnlockCoreMutex(KV_MUTEX_GET_FONT);
    if (get || !kv->RecreateFontAtlas)
        KVI_RecreateFontAtlas(font);
    else
        kv->RecreateFontAtlas(font);
    return font;
}

} // namespace

// ---------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------

void KVI_FillFontInterface(KvInterface *table) {
    table->GetFont = KV_GetFont;
    table->LoadFont = KV_LoadFont;
    table->RecreateFontAtlas = KVI_RecreateFontAtlas;
    table->ReleaseFont = KV_ReleaseFont;
    table->SaveFont = KVI_WriteFontFile;
}

void KVI_ResetFontState() {
    // No frame end of the earlier run is left to look at them.
    for (const ParkedGlyphs &p : parked_glyphs) {
        FreeGlyphs(p.glyphs, p.count);
        free(p.name);
    }
    parked_glyphs.clear();
    for (int i = 0; i < font_slot_count; i++) {
        KvFont *font = &font_table[i];
        // The renderer of the earlier run is gone, and with it the textures.
        FreeGlyphs(font->glyphs, font->glyph_count);
        free(font->name);
    }
    memset(font_table, 0, sizeof(font_table));
    font_slot_count = 0;
    font_share.Reset();
    KVI_SetConsoleFontAccess(&console_font_access);
}

const KvTableShare &KVI_GetFontTableShare() { return font_share; }

void KVI_SetFontGenerator(KvFontGenerator generator) { font_generator = generator; }

int KVI_GetFontSlotCount() { return font_slot_count; }

KvFont *KVI_GetFontSlot(int index) {
    if (index < 0 || index >= KV_MAX_FONTS)
        return nullptr;
    KVI_LockCoreMutex(KV_MUTEX_GET_FONT);
    // A record still being read belongs to its creating thread, which uploads it when done.
    KvFont *font =
        index < font_slot_count && !font_table[index].busy ? &font_table[index] : nullptr;
    KVI_UnlockCoreMutex(KV_MUTEX_GET_FONT);
    return font;
}

KvFont *KV_GetFont(const char *name) { return AcquireFont(name, true); }

KvFont *KV_LoadFont(const char *name) { return AcquireFont(name, false); }

KvFont *KVI_NewFont(const char *name) {
    int index = font_slot_count;
    for (int i = 0; i < font_slot_count; i++) {
        if (!font_table[i].name) {
            index = i;
            break;
        }
    }
    bool for_script = KVI_WorkIsForScript();
    KvTableAnswer answer = font_share.Admit(for_script, index < KV_MAX_FONTS);
    if (answer != KvTableAnswer::TAKE) {
        KVI_UnlockCoreMutex(KV_MUTEX_GET_FONT);
        if (font_share.Refused(answer, "KVI_NewFont", name) && answer == KvTableAnswer::FULL)
            KVI_ReportPopup(KV_LOG_WARNING, "Out of free fonts.");
        return nullptr;
    }
    if (index == font_slot_count)
        font_slot_count++;
    font_share.Took(index, for_script);
    KvFont *font = &font_table[index];
    memset(font, 0, sizeof(*font));
    font_keys[index].clear();
    font->name = KV_StrDup(name);
    font->scale = 1.0f;
    font->ref_count = 1;
    return font;
}

void KVI_ResetFontGlyphs(KvFont *font, int32_t count) {
    if (!font)
        return;
    FreeGlyphs(font->glyphs, font->glyph_count);
    font->glyphs = count > 0 ? (KvGlyph *)calloc((size_t)count, sizeof(KvGlyph)) : nullptr;
    font->glyph_count = font->glyphs ? count : 0;
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

bool KVI_LoadFontFile(KvFont *font, const char *name) {
    if (!font || !name)
        return false;
    for (int pass = 0; pass < 2; pass++) {
        bool ok;
        if (KV_StrContains(name, "!NONE"))
            ok = true;
        else if (KV_StrContains(name, ".mft"))
            ok = KVI_ReadFontFile(font);
        else if (KV_StrContains(name, ".xml"))
            ok = KVI_ReadFontXML(font);
        else
            ok = false;
        if (ok) {
            KVI_ApplyFontHeightOverride(font);
            KVI_ReportPrint("(%dpx)\n", font->height);
            return true;
        }
        if (pass > 0 || !font_generator || !font_generator(font, 1.0f))
            break;
        // A name that is itself the source description must not be overwritten by the binary
        // font: the generated font serves this run as it is.
        if (KV_StrContains(name, ".xml")) {
            KVI_ApplyFontHeightOverride(font);
            KVI_ReportPrint("(%dpx)\n", font->height);
            return true;
        }
        const char *path = KVFS_FindSearchPathFor(name, false);
        if (kv->SaveFont)
            kv->SaveFont(font, path);
        else
            KVI_WriteFontFile(font, path);
    }
    KVI_ReportPrint("failed: bad or unfound file\n");
    return false;
}

bool KVI_ReadFontXML(KvFont *font) {
    // Fonts are only ever stored as .mft; an XML name is the source description, which the
    // generator reads.
    (void)font;
    return false;
}

bool KVI_ReadFontFile(KvFont *font) {
    if (!font || !font->name)
        return false;
    bool found = false;
    int32_t length = 0;
    uint8_t *data = ReadWholeFile(font->name, &length, &found);
    if (!found) {
        KVI_ReportPrint("(not found)");
        return false;
    }
    if (!data)
        return false;
    bool ok = KVI_DecodeFontFile(font, data, length, font->name);
    free(data);
    return ok;
}

bool KVI_DecodeFontFile(KvFont *font, const uint8_t *data, int32_t length, const char *origin) {
    if (!font || (!data && length > 0) || length < 0)
        return false;
    if (!origin)
        origin = "unknown";
    int version = 0;
    if (length >= kMagicLength && memcmp(data, kMagicStem, kMagicLength - 1) == 0 &&
        data[kMagicLength - 1] >= '1' && data[kMagicLength - 1] <= '0' + kLatestVersion)
        version = data[kMagicLength - 1] - '0';
    if (version == 0) {
        char shown[kMagicLength + 1];
        PrintableMagic(data, length, shown);
        KVI_ReportPopup(KV_LOG_WARNING, "Font '%s' has unknown or bad header ('%s')\n", origin,
                        shown);
        return false;
    }

    FontFileReader reader(data, length);
    reader.Skip(kMagicLength + 1);
    char encoding[KV_FONT_ENCODING_MAX + 1];
    encoding[0] = 0;
    reader.String(encoding, KV_FONT_ENCODING_MAX);
    int32_t baseline = reader.I32();
    int32_t height = reader.I32();
    int32_t line_spacing = reader.I32();

    bool memory_bgra = KVI_RendererUsesBGRAPixels();
    KvGlyph *glyphs = nullptr;
    int32_t count = 0;
    bool ok = reader.Ok();
    if (ok && version < 6) {
        count = KV_FONT_DEFAULT_GLYPHS;
        glyphs = (KvGlyph *)calloc((size_t)count, sizeof(KvGlyph));
        ok = glyphs && ReadBodyOld(&reader, version, glyphs, memory_bgra, font->name);
    } else if (ok) {
        ok = ReadBodyV6(&reader, &glyphs, &count, memory_bgra, font->name, origin);
    }
    if (!ok) {
        FreeGlyphs(glyphs, count);
        if (!reader.Reported())
            KVI_ReportLog(
                KV_LOG_ERROR,
                "KVI_ReadFontFile: font '%s' (version %d) is damaged or cut short at byte %d "
                "of %d.\n",
                origin, version, reader.Position(), length);
        return false;
    }

    FreeGlyphs(font->glyphs, font->glyph_count);
    font->glyphs = glyphs;
    font->glyph_count = count;
    font->utf8 = strcmp(encoding, "UTF-8") == 0 ? 1 : 0;
    font->baseline = baseline;
    font->height = height;
    font->line_spacing = line_spacing;
    return true;
}

void KVI_ApplyFontHeightOverride(KvFont *font) {
    if (!font)
        return;
    font->scale = 1.0f;
    if (font->height <= 1)
        return;
    const EngineDataNode *entry = KVI_GetBitmapManifestEntry(font->name);
    const char *value = entry ? entry->GetAttribute("h") : nullptr;
    if (!value)
        return;
    char *end = nullptr;
    long h = strtol(value, &end, 10);
    if (end == value || *end != 0 || h < 2 || h > 65535)
        return;
    font->scale = (float)h / (float)font->height;
    font->height = (int32_t)h;
    font->line_spacing = (int32_t)((float)font->line_spacing * font->scale);
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

uint8_t *KVI_EncodeFontFile(const KvFont *font, int32_t *length) {
    if (length)
        *length = 0;
    if (!font || font->glyph_count < 0 || (font->glyph_count > 0 && !font->glyphs))
        return nullptr;
    bool memory_bgra = KVI_RendererUsesBGRAPixels();
    ByteWriter out;
    out.Bytes("SOR_Font_v6", kMagicLength + 1);
    const char *encoding = font->utf8 ? "UTF-8" : "LATIN-1";
    out.Bytes(encoding, (int)strlen(encoding) + 1);
    out.U32((uint32_t)font->baseline);
    out.U32((uint32_t)font->height);
    out.U32((uint32_t)font->line_spacing);
    out.U32((uint32_t)font->glyph_count);
    uint8_t *row = nullptr;
    for (int32_t i = 0; i < font->glyph_count && out.ok; i++) {
        const KvGlyph &glyph = font->glyphs[i];
        const KvBitmap &image = glyph.image;
        // The format holds sizes of 16 bits; anything else would not read back.
        if (image.width < 0 || image.width > 65535 || image.height < 0 || image.height > 65535) {
            out.ok = false;
            break;
        }
        out.U32(glyph.code);
        out.U16((uint16_t)glyph.y_offset);
        out.U16((uint16_t)glyph.x_offset);
        out.U16((uint16_t)glyph.advance);
        out.U8(glyph.kerning ? 1 : 0);
        if (glyph.kerning)
            out.Bytes(glyph.kerning, font->glyph_count);
        out.U16((uint16_t)image.width);
        out.U16((uint16_t)image.height);
        if (image.width < 1 || image.height < 1)
            continue;
        if (!image.pixels || image.image_width != image.width ||
            image.image_height != image.height) {
            out.ok = false;
            break;
        }
        // Row by row, so memory's order is never touched.
        int row_bytes = image.width * 4;
        uint8_t *grown = (uint8_t *)realloc(row, (size_t)row_bytes);
        if (!grown) {
            out.ok = false;
            break;
        }
        row = grown;
        for (int y = 0; y < image.height && out.ok; y++) {
            memcpy(row, image.pixels + (size_t)y * (size_t)row_bytes, (size_t)row_bytes);
            if (memory_bgra)
                SwapRedBlue(row, (size_t)image.width);
            out.Bytes(row, row_bytes);
        }
    }
    free(row);
    if (!out.ok)
        return nullptr;
    if (length)
        *length = out.buffer.Length();
    return (uint8_t *)out.buffer.Release();
}

bool KVI_WriteFontFile(KvFont *font, const char *path) {
    if (!font) {
        KVI_ReportLog(KV_LOG_ERROR, "KVI_WriteFontFile: null font, nothing saved.\n");
        return false;
    }
    KVI_ReportPrint("..saving font '%s'..", path ? path : "(null)");
    int32_t length = 0;
    uint8_t *data = path ? KVI_EncodeFontFile(font, &length) : nullptr;
    bool ok = false;
    if (data) {
        // Host files are replaced whole, so a failed save never leaves a cut-short font.
        char *native = KVFS_GetNativePath(path);
        if (native) {
            ok = KV_WriteFileAtomically(native, data, (size_t)length);
            free(native);
        } else if (KvFileHandle *handle = kv->OpenFile(path, "wb")) {
            ok = kv->WriteFile(data, length, handle) == length;
            if (kv->CloseFile(handle) != 0)
                ok = false;
        }
    }
    free(data);
    if (!ok) {
        KVI_ReportPopup(KV_LOG_WARNING, "Failed to save font '%s'\n", path ? path : "(null)");
        return false;
    }
    KVI_ReportPrint("\n");
    return true;
}

// ---------------------------------------------------------------------------
// GPU and release
// ---------------------------------------------------------------------------

bool KVI_RecreateFontAtlas(KvFont *font) {
    if (!font || !font->glyphs || font->glyph_count <= 0)
        return false;
    int32_t with_pixels = 0;
    for (int32_t i = 0; i < font->glyph_count; i++)
        if (font->glyphs[i].image.pixels)
            with_pixels++;
    if (with_pixels > KV_FONT_GLYPH_UPLOAD_WARNING)
        KVI_ReportPopup(
            KV_LOG_WARNING,
            "KVI_RecreateFontAtlas too many glyphs (%d) in font '%s' for bitmap buffer. "
            "Ignoring some of them.\n",
            with_pixels, font->name ? font->name : "unknown");
    bool renderer_thread = KVI_CanCallRenderer();
    // Without a renderer the glyphs reach the GPU when one starts (the display restores every
    // font); waiting for one per glyph would stall the caller for seconds.
    if (renderer_thread && !kv_state.rend_imp)
        return true;
    for (int32_t i = 0; i < font->glyph_count; i++) {
        KvBitmap *image = &font->glyphs[i].image;
        if (!image->pixels)
            continue;
        if (!image->name)
            image->name = font->name;
        KVI_LockBitmap(image);
        if (renderer_thread) {
            // Uploaded now, so a queued upload of the same image would only replace it again.
            KVI_RemoveBitmapFromUploadQueue(image);
            // Data of this same renderer; the display drops it before a renderer restart.
            if (OnGpu(*image))
                KVI_CallRendererToFreeBitmap(&image->hw);
        }
        image->load_state = KV_BITMAP_LOADING;
        KVI_UploadBitmap(image);
        image->load_state = KV_BITMAP_LOADED;
        KVI_UnlockBitmap(image);
    }
    return true;
}

void KVI_ReleaseFontHardwareData() {
    for (int i = 0; i < KVI_GetFontSlotCount(); i++) {
        KvFont *font = KVI_GetFontSlot(i);
        if (!font || !font->name)
            continue;
        for (int32_t g = 0; font->glyphs && g < font->glyph_count; g++) {
            KvBitmap *image = &font->glyphs[g].image;
            if (!image->name)
                continue;
            KVI_LockBitmap(image);
            if (OnGpu(*image))
                KVI_CallRendererToFreeBitmap(&image->hw);
            KVI_UnlockBitmap(image);
        }
    }
}

void KV_ReleaseFont(KvFont *font) {
    // A lookup that found nothing gave null: giving it back does nothing, as for bitmaps and
    // sounds.
    if (!font)
        return;
    if (!ReferenceCounting()) {
        KVI_FONTS_ReleaseFont(font);
        return;
    }
    bool print_counts = KVI_PrintReferenceCountChanges();
    KVI_LockCoreMutex(KV_MUTEX_GET_FONT);
    font->ref_count--;
    int count = font->ref_count;
    bool held = (font->flags & KV_FONT_GET_HOLD) != 0;
    if (font->ref_count < 0)
        font->ref_count = 0;
    KVI_UnlockCoreMutex(KV_MUTEX_GET_FONT);

    // The name stays valid: a counted font is never freed by a release.
    const char *name = font->name ? font->name : "unknown";
    if (print_counts)
        KVI_ReportPrint("ReleaseFont '%s' ref count--: now %d", name, count);
    if (held && count == 0)
        KVI_ReportPopup(
            KV_LOG_WARNING,
            "Releasing font '%s' too many times: ref counting will get messed up. NOTE: font "
            "has been accessed using GetFont which increses ref count by 1 once.",
            name);
    if (count == 0)
        KVI_ReportPrint("Hibernating Font '%s'..", name);
    else if (count < 0)
        KVI_ReportPopup(KV_LOG_WARNING, "Font '%s' reference count less than zero.", name);
}

void KVI_FONTS_ReleaseFont(KvFont *font) {
    if (!font) {
        KVI_ReportPopup(KV_LOG_WARNING, "Trying to release null font in KVI_FONTS_ReleaseFont.");
        return;
    }
    if (KVI_IsMainThread())
        FreeParkedGlyphs();
    KVI_ReportLog(KV_LOG_INFO, "Releasing font '%s'...\n", font->name ? font->name : "unknown");
    if (font->atlas.name && kv->ReleaseBitmap)
        kv->ReleaseBitmap(&font->atlas);
    KVI_LockCoreMutex(KV_MUTEX_GET_FONT);
    KvFont detached = *font;
    memset(font, 0, sizeof(*font));
    if (font >= font_table && font < font_table + KV_MAX_FONTS)
        font_share.Freed((int)(font - font_table));
    KVI_UnlockCoreMutex(KV_MUTEX_GET_FONT);
    // An atlas, once fonts get one, holds the GPU data instead of the glyphs.
    FreeDetachedFont(&detached, detached.atlas.width == 0);
}

void KVI_ReleaseFontsAtExit() {
    bool counting = ReferenceCounting();
    for (int i = 0; i < font_slot_count; i++) {
        KvFont *font = &font_table[i];
        if (!font->name)
            continue;
        if (counting) {
            if (font->ref_count == 0)
                continue;
            KVI_ReportLog(KV_LOG_WARNING, "Font '%s' Reference count %d at exit, releasing...",
                          font->name, font->ref_count);
            font->ref_count = 1;
            font->flags &= (uint8_t)~KV_FONT_GET_HOLD;
        }
        if (kv->ReleaseFont)
            kv->ReleaseFont(font);
        else
            KV_ReleaseFont(font);
    }
}
