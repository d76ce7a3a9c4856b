// Text layout: measuring, wrapping at the text-box width, alignment, the text transform and the
// inline markup between vertical bars (colour tags, image tags, literal bars), for LATIN-1 fonts
// (glyph by byte value, with kerning) and UTF-8 fonts (glyph by code, breaks inside words).
// Glyphs are drawn as quads through the draw batcher.
// Drawing belongs to the frame thread, like every drawing call. Measuring touches no drawing
// state and may run on any thread: each call answers with its own result, and the shared last
// measured size is only written (one atomic store per field), never read back by a call.
#pragma once

#include <cstdint>

#include "font.h"
#include "korva-interface.h"
#include "korva-math.h"

// Formatted texts are cut to this many characters.
const int KV_TEXT_MAX_LENGTH = 2047;
// Lines beyond this are dropped (one fewer when drawing LATIN-1 or measuring UTF-8 text).
const int KV_TEXT_MAX_LINES = 1024;
// The text-box width that means "no wrapping"; kv->SetTextboxWidth stores it for widths < 0.1.
const float KV_TEXTBOX_NO_LIMIT = 64000.0f;
// Image-tag values and image names longer than this are refused.
const int KV_IMAGE_TAG_VALUE_MAX = 511;
// A tag of a UTF-8 text is parsed from a byte copy of at most this many characters.
const int KV_TEXT_TAG_COPY_MAX = 1023;

// The text state every text call reads; reset with the core state (the text-box width is not
// part of the per-frame drawing reset).
struct KvTextState {
    float textbox_width;
    KvTextAlign align;
    float scale_x, scale_y;
    float angle;                           // radians
    float measured_width, measured_height; // the last measurement, for readers of the state
};

KvTextState *KVI_GetTextState();
void KVI_ResetTextLayoutState();
// Writes SetTextAlign, SetTextboxWidth, SetTextTransform, DrawText and GetTextSize ..
// GetTextHeight.
void KVI_FillTextLayoutInterface(KvInterface *table);

// Interface-table operations. All do nothing (and give 0) for a null font, a font of height 0
// or a null format.
float KV_DrawText(KvFont *font, float x, float y, const char *format, ...) KV_PRINTF_FORMAT(4, 5);
void KV_GetTextSize(KvFont *font, float *width, float *height, const char *format, ...)
    KV_PRINTF_FORMAT(4, 5);
float KV_GetTextWidth(KvFont *font, const char *format, ...) KV_PRINTF_FORMAT(2, 3);
float KV_GetTextHeight(KvFont *font, const char *format, ...) KV_PRINTF_FORMAT(2, 3);
void KV_SetTextAlign(KvTextAlign align);
void KV_SetTextboxWidth(float width);
void KV_SetTextTransform(float scale_x, float scale_y, float angle);

// Draws (or, with measure_only, measures) a formatted text. The text is changed: line ends are
// written into it. Returns the widest line in font pixels when drawing, the measured width
// when measuring.
float KVI_DrawTextString(KvFont *font, float x, float y, char *text, bool measure_only);
float KVI_DrawTextLines(KvFont *font, float x, float y, char *text);
float KVI_DrawTextLines32(KvFont *font, float x, float y, const char *text);
// The size the text takes with the current text state (0 x 0 when nothing can be measured).
void KVI_MeasureText(KvFont *font, char *text, float *width, float *height);

// Line breaking. Writes terminators where lines end, fills the line starts and widths (font
// pixels) and returns the line count (at most max_lines). wrap_width is in font pixels.
int KVI_WrapLines(KvFont *font, char *text, int wrap_width, int max_lines, char **starts,
                  int32_t *widths);
// The 32-bit text has room for `capacity` characters, its terminator included; a break inside
// a word moves the rest of the text up by one.
int KVI_WrapLines32(KvFont *font, uint32_t *text, int capacity, int wrap_width, int max_lines,
                    uint32_t **starts, int32_t *widths);
// Width of the word that starts at text, up to the next whitespace.
int KVI_MeasureWord(KvFont *font, const char *text);
int KVI_MeasureWord32(KvFont *font, const uint32_t *text);

// One image tag, read from the text between its bars.
struct KvImageTag {
    float scale;    // 1 without "scale="
    float angle;    // radians
    int32_t offset; // pixels added to the image's vertical position
    float r, g, b, a;
    KvBitmap *image; // kv->GetBitmap of the quoted name; null without one
};
// tag points at the character after the opening bar and holds length characters. The colour
// defaults to the one given. Values and names longer than KV_IMAGE_TAG_VALUE_MAX characters are
// refused: the key keeps its default, and a refused name places no image.
void KVI_ParseImageTag(const char *tag, int length, float r, float g, float b, float a,
                       KvImageTag *out);

// The first glyph with that code; null (with a warning popup) when the font has none.
const KvGlyph *KVI_FindGlyph(KvFont *font, uint32_t code);
// The glyph a character is drawn with, without the popup, for callers that only ask whether a
// font can show it: the glyph in the character's place in a LATIN-1 font, the one with that code
// in a UTF-8 font; null for a null font.
const KvGlyph *KVI_FindGlyphQuietly(const KvFont *font, uint32_t code);
// ',' '.' and the ideographic full stop and comma: they may end a line they do not fit.
bool KVI_IsBreakPunctuation(uint32_t code);
// A glyph image's quad at (x, y), in the current colour; the transformed one moves every corner
// p to m (p - origin) + origin.
void KVI_DrawGlyph(KvBitmap *image, float x, float y);
void KVI_DrawGlyphTransformed(KvBitmap *image, float x, float y, const Matrix2 *m,
                              const Vector2 *origin);

// UTF-8 and 32-bit character helpers. Arrays of 32-bit characters come from the C heap.
int KV_Utf8SequenceLength(unsigned char lead);
// A new 0-terminated copy with room for `extra` more characters; null when memory runs out.
// Lead bytes give the sequence length; there is no further validation, and a sequence cut
// short by the end of the text ends the decoding.
uint32_t *KV_Utf8Decode(const char *text, int extra);
// KV_Utf8Decode with an error popup when nothing results.
uint32_t *KVI_Utf8To32(const char *text, int extra);
int KV_StrLen32(const uint32_t *text);
// Encodes count characters of src as UTF-8 into dst (size bytes, always terminated when size >
// 0); returns the bytes written.
int KVI_NarrowCopy32(char *dst, int size, const uint32_t *src, int count);
// 0..15 for 0-9, a-f, A-F; 0 for anything else.
int KV_HexDigitValue(char c);
int KV_HexByte(char high, char low);
void KV_Free32(uint32_t *text);
