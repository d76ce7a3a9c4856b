// Font generation from a source description: an image in which every glyph is drawn side by side
// in one row, and an engine XML file (the font's name plus ".xml") that says which character each
// drawn block is, the spacing, which images exist for which scales and how lines are padded. The
// generator cuts the glyphs out, measures their advances, derives a kerning value for every pair
// from the glyphs' transparent edges and fills the font record; the font loader then saves it as
// .mft (font.h). TrueType sources are part of the description format but not available here.
// Runs on the thread that loads the font; the source description stays in the engine's database
// registry, which belongs to one thread at a time (engine-database.h).
#pragma once

#include <cstdint>

#include "font.h"

class EngineDataArray;

// Kerning values of a pair, padding included, must stay within this for the .mft row's bytes.
const int KV_FONT_KERN_SANITY_LIMIT = 120;
// Alpha (0..1) from which a pixel counts as solid for kerning, unless the source says otherwise.
const float KV_FONT_DEFAULT_KERN_THRESHOLD = 0.75f;
// Glyph pixels with alpha at or below this become fully transparent.
const int KV_FONT_GLYPH_ALPHA_CUT = 4;

// Installs KVI_GenerateFontFromSource as the font loader's generator (KVI_SetFontGenerator). Once,
// during pre-initialisation; it stays through later state resets.
void KVI_InstallFontGenerator();

// Fills the font record from its source description at the given scale; true on success. A
// failure is reported by a popup and leaves the record with whatever was filled before.
bool KVI_GenerateFontFromSource(KvFont *font, float scale);
// Cuts the glyphs of the "glyphs" array out of the image into the font's 256 glyphs (index =
// character). The image's transparent pixels get their neighbours' colour.
bool KVI_ExtractGlyphs(KvFont *font, KvBitmap *image, const EngineDataArray *glyphs, int spacing,
                       float scale);
// Fills entry i of every glyph j's kerning row with the distance of the pair (i, j) plus padding.
void KVI_DetermineKernPairs(KvFont *font, int kern_padding, float threshold);
// How far the right glyph may move left after the left one until their closest solid pixels
// touch (at most the narrower width - 1), as a negative number; 0 for a glyph without pixels.
int KVI_GetKernDistance(const KvFont *font, int left, int right, float threshold);

// The id of the settings node whose image best serves the scale; null without INPUT nodes.
const char *KVI_ChooseFontInput(const EngineDataArray *settings, float scale);
// The scale of an input id: "INPUT" is 1, "INPUT@2x" 2, "INPUT@1/2x" 0.5; unreadable is 1.
float KVI_ParseInputScale(const char *id);
// A number, or two numbers with "/" between them for their quotient; fallback when unreadable.
float KVI_ParseScaleText(const char *text, float fallback);

// Pixel tests: every pixel of a column, of a row, or of a row's columns first..end-1 has alpha 0.
bool KVI_IsColumnEmpty(const KvBitmap *bitmap, int x);
bool KVI_IsRowEmpty(const KvBitmap *bitmap, int y);
bool KVI_IsRowSpanEmpty(const KvBitmap *bitmap, int y, int first, int end);
// False for the space, '-' and '_': they keep their full width next to any glyph.
bool KVI_IsKernableChar(int character);

// TrueType sources: each reports that it is not available and fails.
bool KVI_CreateFontGlyphBitmapsFromTTF(KvFont *font, const char *ttf_path, int size_px,
                                       const char *style);
bool KVI_CreateFontGlyphsArrayFromStrings(KvFont *font, const char *strings_path);
bool KVI_CreateFontSourceBitmapFromTTF(KvFont *font, const char *ttf_path, int size_px);

// Scales a loaded font by a factor of at least 0.001: metrics, offsets and advances (truncated)
// and every glyph image (resampled). False for a smaller factor or a font without glyphs.
bool KVI_ScaleFont(KvFont *font, float factor);
