// Font resources: the core's table of 32 fonts shared by name and reference count, the .mft
// font files (versions 1 to 6 read, version 6 written), the height override from the bitmap
// manifest and the hand-over of every glyph image to the renderer.
// Any thread may get, load and release fonts: core mutex GET_FONT guards the table and the
// counts, and is never held while a file is read or a line is logged. Glyph uploads made off the
// frame thread wait in the upload queue for the frame end.
#pragma once

#include <cstdint>

#include "bitmap.h"
#include "korva-interface.h"

class KvTableShare;

const int KV_MAX_FONTS = 32;
// How many of them scripts may hold (table-share.h): the rest stays free for the game's own code,
// whatever scripts ask for. The game's whole-program tests peak at 2 fonts its scripts asked for
// (the UI files' text and title) and 1 of its code (the console's); its tree has 3.
const int KV_FONT_SCRIPTS_SHARE = 16;
// Glyphs of a font without a version 6 glyph count (and of every LATIN-1 font).
const int32_t KV_FONT_DEFAULT_GLYPHS = 256;
// Longest encoding name in a font file header, terminator excluded.
const int KV_FONT_ENCODING_MAX = 511;
// Glyphs with pixels beyond this many are still uploaded, but reported.
const int32_t KV_FONT_GLYPH_UPLOAD_WARNING = 4095;

// Bit of KvFont::flags: the one reference kv->GetFont adds has been taken.
enum : uint8_t { KV_FONT_GET_HOLD = 1 };

// One glyph. A LATIN-1 font has 256 of them, indexed by the character's byte value; a UTF-8
// font is searched by `code`.
struct KvGlyph {
    uint32_t code;
    int16_t x_offset; // added to the pen position when the glyph is drawn
    int16_t y_offset; // from the line's top to the image's top
    int16_t advance;  // the pen moves this far after the glyph
    // glyph_count signed bytes (C heap, owned) or null, which kerns by 0 with every neighbour:
    // entry i is added to the pen before this glyph when it follows the glyph with index i.
    // Version 6 files give a row only to the glyphs that have one.
    int8_t *kerning;
    // Pixels (C heap, owned; null for an empty glyph such as the space) in the renderer's byte
    // order. The record is not in the bitmap table and has no name.
    KvBitmap image;
};

struct KvFont {
    char *name; // heap copy, also the file path; null marks a free record
    int16_t ref_count;
    uint8_t cache_mode;
    uint8_t busy;  // set under GET_FONT while the creating thread still reads the font
    uint8_t flags; // KV_FONT_GET_HOLD
    uint8_t utf8;  // 1: glyphs carry Unicode codes; 0: LATIN-1, indexed by byte value
    int32_t baseline;
    int32_t height;
    int32_t line_spacing;
    KvGlyph *glyphs; // C heap, owned
    int32_t glyph_count;
    KvBitmap atlas; // nothing fills it yet; released with the font
    float scale;    // drawing scale: 1, or the factor of a manifest height override
};

// Interface-table operations (kv->GetFont .. kv->SaveFont). A name takes a record only when it
// opens a file, or its source description (the name plus ".xml") does, from which the font is
// generated, or it is a "!" empty font; for any other name, and when the table (or the scripts'
// share of it) refuses, the lookups answer null, which draws no text and whose release does
// nothing.
KvFont *KV_GetFont(const char *name);
KvFont *KV_LoadFont(const char *name);
bool KVI_RecreateFontAtlas(KvFont *font);
void KV_ReleaseFont(KvFont *font);
bool KVI_WriteFontFile(KvFont *font, const char *path);

void KVI_FillFontInterface(KvInterface *table);
// Part of the core state reset: frees every font of an earlier run (GPU data is forgotten with
// the renderer of that run), empties the table and installs the console's font access. The
// generator stays installed.
void KVI_ResetFontState();

// Shutdown: with reference counting every font still referenced is reported and released once
// (it then hibernates); without it every font is released.
void KVI_ReleaseFontsAtExit();

// What scripts hold of the table, and its use since the core state's reset (table-share.h).
const KvTableShare &KVI_GetFontTableShare();

// Table walks for the display restart and the developer reports: records 0 .. count - 1 have
// been used; a record whose name is null is free. A record that another thread is still creating
// is answered as null: its creator uploads it when done.
int KVI_GetFontSlotCount();
KvFont *KVI_GetFontSlot(int index);

// Before the renderer shuts down: drops every glyph's GPU data, so that the next
// kv->RecreateFontAtlas uploads to the new renderer instead of reusing stale textures.
void KVI_ReleaseFontHardwareData();

// Font generation from a source description lives in its own module, which installs itself
// here. Without a generator a font whose file cannot be read stays empty.
typedef bool (*KvFontGenerator)(KvFont *font, float scale);
void KVI_SetFontGenerator(KvFontGenerator generator);

// The steps of a font's creation, in the order kv->GetFont runs them.
// Called with GET_FONT held; releases it itself when the table, or for a script's work the
// scripts' share of it, refuses (and then returns null).
KvFont *KVI_NewFont(const char *name);
bool KVI_LoadFontFile(KvFont *font, const char *name);
// Reads the .mft file named like the font. A file that is short, damaged or asks for more than
// it holds leaves the font as it was and fails.
bool KVI_ReadFontFile(KvFont *font);
bool KVI_ReadFontXML(KvFont *font);
void KVI_ApplyFontHeightOverride(KvFont *font);
// Frees a record's glyphs, GPU data and name; the record is free again afterwards.
void KVI_FONTS_ReleaseFont(KvFont *font);

// The bytes of a version 6 file for the font (C heap, owned by the caller); null for a null
// font or when memory runs out. Pixels are written R, G, B, A whatever the order in memory.
uint8_t *KVI_EncodeFontFile(const KvFont *font, int32_t *length);
// Fills the font from the bytes of a font file of any version; false (font untouched) for a
// damaged file. `origin` names the data in log lines.
bool KVI_DecodeFontFile(KvFont *font, const uint8_t *data, int32_t length, const char *origin);

// Replaces the glyph array by `count` zeroed glyphs, freeing the old glyphs' pixels and rows.
// Their GPU data must have been released.
void KVI_ResetFontGlyphs(KvFont *font, int32_t count);
