/*
 * Lays out, measures and draws marked-up text with bitmap fonts, LATIN-1 or UTF-8. Text is cut
 * into lines by writing zeros into the buffer itself (or into its decoded 32-bit copy), and each
 * line is then walked again to place glyph quads, images and colour changes. Wrapping, word
 * measuring and drawing parse the |...| tags separately, so a change to how one reads a tag has to
 * be matched in the others. Positions are worked out in font pixels, and a matrix around the
 * text's origin brings them to screen size. Alignment, box width, scale and angle sit in one
 * shared state, which has to be set before the call that uses it.
 */
#include "text-layout.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "draw-batcher.h"
#include "draw.h"
#include "report.h"

namespace {

// One state for all callers: whatever the setters store stays in force for later draws and
// measurements until it is set again or reset.
KvTextState text_state;
// A code point takes at most four bytes in UTF-8, so this holds the longest tag copy and its
// terminating zero.
const int kTagCopySize = 4 * KV_TEXT_TAG_COPY_MAX + 1;
// Tag numbers beyond these are taken for typing errors, not for sizes anybody draws.
const double kMaxTagScale = 1000.0;
const long kMaxTagOffset = 1000000;

// A font with height 0 counts as not loaded; the draw and measure entry points return 0 for it
// before touching its glyphs.
bool Usable(const KvFont *font) { return font && font->height != 0; }

// The result is finite and above zero, so callers may divide by it without a check of their own.
float FontScale(const KvFont *font) {
    return font->scale > 0.0f && isfinite(font->scale) ? font->scale : 1.0f;
}

// Font pixels available per line; a zero or broken scale gives no limit rather than a number
// the integer cannot hold.
int WrapWidth(float box_width, float scale) {
    // The sign of the scale is dropped, so mirrored text wraps like upright text. A box of 300 at
    // scale 0.5 gives 600 font pixels.
    double q = (double)box_width / fabs((double)scale);
    // Written as a negated comparison so that NaN (a zero box over a zero scale) lands here too,
    // along with negative widths.
    if (!(q >= 0.0))
        return 0;
    // Division by a zero scale gives infinity, which is caught here before the cast to int.
    if (q > 1.0e9)
        return 1000000000;
    return (int)q;
}

bool IsImageTag(uint32_t c) { return c == 'i' || c == 'I'; }
bool IsScaleTag(uint32_t c) { return c == 's' || c == 'S'; }

// The blanks at which a LATIN-1 line may end (newlines always end one).
bool IsLatin1Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The byte itself is the index; the glyph's code field is not looked at. Bytes past the end of the
// font give null, and callers skip such characters.
const KvGlyph *Latin1Glyph(const KvFont *font, unsigned char c) {
    return font->glyphs && c < font->glyph_count ? &font->glyphs[c] : nullptr;
}

// The table is indexed by the byte drawn before this one. Line starts and images set previous to
// 0, so entry 0 is the one used where there is no neighbour.
int Kerning(const KvFont *font, const KvGlyph *glyph, unsigned previous) {
    return glyph->kerning && previous < (unsigned)font->glyph_count ? glyph->kerning[previous] : 0;
}

// A linear scan, run for each character of a UTF-8 text; when two glyphs share a code the first
// one wins.
const KvGlyph *FindGlyphQuietly(const KvFont *font, uint32_t code) {
    for (int32_t i = 0; font->glyphs && i < font->glyph_count; i++)
        if (font->glyphs[i].code == code)
            return &font->glyphs[i];
    return nullptr;
}

// The glyph images inside a line are placed against: the one in position 97, the letter a of a
// LATIN-1 font and whatever a UTF-8 font holds there. A UTF-8 font too short for that position
// uses its letter a rather than reading past its glyphs.
const KvGlyph *ReferenceGlyph(const KvFont *font) {
    const KvGlyph *glyph = Latin1Glyph(font, 'a');
    if (!glyph && font->utf8)
        glyph = FindGlyphQuietly(font, 'a');
    return glyph;
}

// Searches the tag's own text only, so a key in the text after the tag never counts.
const char *FindInTag(const char *tag, int length, const char *key) {
    // A key longer than the tag never enters the loop and gives null, so memcmp stays inside the
    // tag.
    int key_length = (int)strlen(key);
    for (int i = 0; i + key_length <= length; i++)
        if (memcmp(tag + i, key, (size_t)key_length) == 0)
            return tag + i;
    return nullptr;
}

// The value after a key, up to the next blank or the tag's end. False when the key is missing
// or the value does not fit.
bool TagValue(const char *tag, int length, const char *key, char *out) {
    // out needs room for KV_IMAGE_TAG_VALUE_MAX + 1 bytes. Only a space ends a value, and a key
    // directly followed by one gives an empty string and true.
    const char *found = FindInTag(tag, length, key);
    if (!found)
        return false;
    const char *start = found + strlen(key);
    const char *end = tag + length;
    const char *stop = start;
    while (stop < end && *stop != ' ')
        stop++;
    if (stop - start > KV_IMAGE_TAG_VALUE_MAX)
        return false;
    memcpy(out, start, (size_t)(stop - start));
    out[stop - start] = 0;
    return true;
}

// RRGGBB and an optional AA pair, with an optional '#' first. Missing digits count as 0; the
// alpha pair is read only when something follows the sixth digit.
void ParseHexColour(const char *text, int length, float *r, float *g, float *b, float *a,
                    bool *has_alpha) {
    // i skips the '#'. "#FF8000" gives 255, 128 and 0 over 255, with no alpha as 1 + 6 is not
    // below 7; "FF800080" has 6 < 8 and reads alpha 128 / 255.
    int i = length > 0 && text[0] == '#' ? 1 : 0;
    // Reading past the tag yields '0', so "FF80" becomes red 255, green 128, blue 0.
    auto digit = [&](int k) { return i + k < length ? text[i + k] : '0'; };
    const float unit = 1.0f / 255.0f;
    *r = (float)KV_HexByte(digit(0), digit(1)) * unit;
    *g = (float)KV_HexByte(digit(2), digit(3)) * unit;
    *b = (float)KV_HexByte(digit(4), digit(5)) * unit;
    *has_alpha = i + 6 < length;
    // Without an alpha pair *a keeps what the caller put there, so callers have to initialise it
    // or look at has_alpha first.
    if (*has_alpha)
        *a = (float)KV_HexByte(digit(6), digit(7)) * unit;
}

// Any tag that begins with neither i nor s ends up here. The colour is set in the draw state and
// not put back, so it carries on to the following lines and to whatever is drawn after the text.
void ApplyColourTag(const char *tag, int length) {
    float r, g, b, a = 1.0f;
    bool has_alpha = false;
    ParseHexColour(tag, length, &r, &g, &b, &a, &has_alpha);
    kv->SetColor(r, g, b);
    if (has_alpha)
        kv->SetAlpha(a);
}

// The deprecated |scale=x| tag: at most 15 characters of number, 1 when missing or unusable.
float ParseScaleTag(const char *tag, int length) {
    const char *found = FindInTag(tag, length, "scale=");
    if (!found)
        return 1.0f;
    // 6 is the length of "scale=".
    const char *start = found + 6;
    int n = (int)(tag + length - start);
    // The tag is not zero-terminated at its closing bar, so the number is copied out before strtod
    // sees it; the limit keeps that copy and its zero within value[16].
    if (n > 15)
        n = 15;
    char value[16];
    memcpy(value, start, (size_t)n);
    value[n] = 0;
    double v = strtod(value, nullptr);
    return isfinite(v) && v > 0.0 && v <= kMaxTagScale ? (float)v : 1.0f;
}

void WarnScaleTag() {
    KVI_ReportPopup(KV_LOG_WARNING, "|scale=x| tag is deprecated. Remove all references to it.");
}

// Width an image tag reserves in a line, in font pixels.
float ImageTagWidth(const char *tag, int length, float s) {
    // Parsing looks the bitmap up by name, so measuring does too. The colours passed are fillers,
    // as only the scale and the image are used. Dividing by s cancels the font scale: a 32 pixel
    // image at s 0.5 takes 64 font pixels, which is 32 on screen.
    KvImageTag parsed;
    KVI_ParseImageTag(tag, length, 1.0f, 1.0f, 1.0f, 1.0f, &parsed);
    return parsed.image ? parsed.scale / s * (float)parsed.image->width : 0.0f;
}

// How laid-out positions reach the screen. Glyphs go through the matrix; images need angle, sx and
// sy separately, because the bitmap call takes an angle and one scale instead of a matrix.
struct TextTransform {
    bool active;
    Matrix2 m; // scale first, then rotation
    Vector2 origin;
    float angle;
    float sx, sy;
};

// Sets everything but origin, which the caller fills in; a scale tag can therefore call this in
// the middle of a text and keep the same pivot.
void SetupTransform(TextTransform *t, float angle, float sx, float sy) {
    // With no angle and a scale within 0.0001 of 1, glyphs are drawn without the matrix. A font
    // scale other than 1 makes the transform active unless the text's scale cancels it.
    t->active = angle != 0.0f || fabsf(sx - 1.0f) > 0.0001f || fabsf(sy - 1.0f) > 0.0001f;
    t->m.SetRotation(angle);
    // m0 and m2 take sx, m1 and m3 take sy, which stretches along the text's own axes before the
    // turn; scaling the other pairs would skew rotated text.
    t->m.m0 *= sx;
    t->m.m2 *= sx;
    t->m.m1 *= sy;
    t->m.m3 *= sy;
    t->angle = angle;
    t->sx = sx;
    t->sy = sy;
}

// How far left of x a line starts. Right is tested first and wins if both bits are set. The half
// is an integer division, so a centred line of 101 moves by 50 and starts on a whole pixel.
float LineShift(int32_t width) {
    if (text_state.align & KV_ALIGN_RIGHT)
        return (float)width;
    if (text_state.align & KV_ALIGN_HCENTER)
        return (float)(width / 2);
    return 0.0f;
}

// How far up the whole block moves. Centring truncates to a whole pixel: three lines of 15 are 45
// high and move by 22, not 22.5.
float BlockShift(float line_height, int count) {
    if (text_state.align & KV_ALIGN_BOTTOM)
        return line_height * (float)count;
    if (text_state.align & KV_ALIGN_VCENTER)
        return (float)(int)(line_height * (float)count / 2.0f);
    return 0.0f;
}

void DrawGlyphAt(const KvGlyph *glyph, float pen, float line_y, const TextTransform &t) {
    KvBitmap *image = const_cast<KvBitmap *>(&glyph->image);
    // A glyph without a picture, as a blank may be, makes no quad; the caller still advances the
    // pen.
    if (image->width <= 0 || image->height <= 0)
        return;
    float x = pen + (float)glyph->x_offset;
    float y = line_y + (float)glyph->y_offset;
    if (t.active)
        KVI_DrawGlyphTransformed(image, x, y, &t.m, &t.origin);
    else
        KVI_DrawGlyph(image, x, y);
}

// Draws an image tag at the pen and moves the pen past it. The tag's colour applies to the image
// only. False when the tag names no image.
bool DrawImageTag(const KvFont *font, const char *tag, int length, float *pen, float line_y,
                  const TextTransform &t) {
    KvDrawState *state = KVI_GetDrawState();
    // Copied out now, because the SetColor and SetAlpha calls below change the live state and
    // these values are put back at the end.
    float r = state->r, g = state->g, b = state->b, a = state->a;
    KvImageTag parsed;
    KVI_ParseImageTag(tag, length, r, g, b, a, &parsed);
    if (!parsed.image)
        return false;
    float s = FontScale(font);
    float scale = parsed.scale / s;
    kv->SetColor(parsed.r, parsed.g, parsed.b);
    kv->SetAlpha(parsed.a);
    // The reference glyph gives images a vertical centre that does not depend on the letters
    // around them; a font without one counts both values as 0.
    const KvGlyph *reference = ReferenceGlyph(font);
    int ya = reference ? reference->y_offset : 0;
    int ha = reference ? reference->image.height : 0;
    float width = (float)parsed.image->width;
    // cx and cy are the centre of the image, not its corner. With offset 0, s 1, a y offset of 2
    // and a height of 10, cy is line_y + 3 + 2 + 4 = line_y + 9, cut to whole pixels before line_y
    // is added.
    float cx = *pen + scale * width / 2.0f;
    float cy =
        line_y + (float)(int)((float)parsed.offset + 3.0f / s + (float)ya + (float)((ha - ya) / 2));
    if (!t.active) {
        kv->DrawBitmapRS(parsed.image, cx, cy, parsed.angle, scale);
    } else {
        Vector2 moved;
        Matrix2::Transform(moved, Vector2(cx - t.origin.x, cy - t.origin.y), t.m);
        // The bitmap call takes a single scale, so under uneven scaling the smaller one is used:
        // sx 2 and sy 1 draw the image at 1 times its own scale.
        float fit = t.sx < t.sy ? t.sx : t.sy;
        kv->DrawBitmapRS(parsed.image, moved.x + t.origin.x, moved.y + t.origin.y,
                         t.angle + parsed.angle, fit * scale);
    }
    *pen += scale * width;
    // Text after the image goes on in the colour it had before the tag.
    kv->SetColor(r, g, b);
    kv->SetAlpha(a);
    return true;
}

// Returns an index into text, not a distance from from, or -1 when the zero comes first.
int FindBar32(const uint32_t *text, int from) {
    for (int i = from; text[i]; i++)
        if (text[i] == '|')
            return i;
    return -1;
}

// A UTF-8 text's tag as bytes, for the parsers the two paths share.
int CopyTag32(char *out, const uint32_t *tag, int count) {
    // A longer tag is cut here, and the parsers see only its beginning. The result counts bytes,
    // which can be more than the code points copied.
    if (count > KV_TEXT_TAG_COPY_MAX)
        count = KV_TEXT_TAG_COPY_MAX;
    return KVI_NarrowCopy32(out, kTagCopySize, tag, count);
}

// Measures into the caller's own width and height. The last measured size of the text state is
// written for whoever reads it, but never read back here: measuring runs on any thread, and
// another one may be writing it meanwhile.
void MeasureString(KvFont *font, char *text, float *width, float *height) {
    *width = 0.0f;
    *height = 0.0f;
    // Measuring wraps the text in place, so the caller's buffer holds line-ending zeros
    // afterwards. Empty text is not wrapped and measures 0 by 0.
    if (text[0])
        KVI_MeasureText(font, text, width, height);
    // Relaxed atomic stores keep each float whole for a reader on another thread. Width and height
    // are stored separately, so a reader may see them from two different measurements.
    __atomic_store(&text_state.measured_width, width, __ATOMIC_RELAXED);
    __atomic_store(&text_state.measured_height, height, __ATOMIC_RELAXED);
}

} // namespace

// ---------------------------------------------------------------------------
// State and the interface table
// ---------------------------------------------------------------------------

KvTextState *KVI_GetTextState() { return &text_state; }

void KVI_ResetTextLayoutState() {
    // Zeroing covers the angle and the last measured size; the fields below need other values. A
    // scale left at 0 would shrink all text to nothing.
    memset(&text_state, 0, sizeof(text_state));
    text_state.textbox_width = KV_TEXTBOX_NO_LIMIT;
    text_state.align = KV_ALIGN_TOP_LEFT;
    text_state.scale_x = 1.0f;
    text_state.scale_y = 1.0f;
}

void KVI_FillTextLayoutInterface(KvInterface *table) {
    table->SetTextAlign = KV_SetTextAlign;
    table->SetTextboxWidth = KV_SetTextboxWidth;
    table->SetTextTransform = KV_SetTextTransform;
    table->DrawText = KV_DrawText;
    table->GetTextSize = KV_GetTextSize;
    table->GetTextWidth = KV_GetTextWidth;
    table->GetTextHeight = KV_GetTextHeight;
}

void KV_SetTextAlign(KvTextAlign align) { text_state.align = align; }

void KV_SetTextboxWidth(float width) {
    // Widths below 0.1, negative ones and NaN all fail the comparison and mean no limit.
    text_state.textbox_width = width >= 0.1f ? width : KV_TEXTBOX_NO_LIMIT;
}

// Both factors multiply the font's own scale and the angle goes to Matrix2::SetRotation. Nothing
// is checked here; WrapWidth is what copes with a zero or negative scale.
void KV_SetTextTransform(float scale_x, float scale_y, float angle) {
    text_state.scale_x = scale_x;
    text_state.scale_y = scale_y;
    text_state.angle = angle;
}

float KV_DrawText(KvFont *font, float x, float y, const char *format, ...) {
    if (!Usable(font) || !format)
        return 0.0f;
    // The formatted copy is also the working buffer that wrapping cuts into lines, so it has to be
    // writable. vsnprintf cuts longer text at KV_TEXT_MAX_LENGTH bytes; a UTF-8 sequence split by
    // that cut is dropped when decoded.
    char text[KV_TEXT_MAX_LENGTH + 1];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return KVI_DrawTextString(font, x, y, text, false);
}

void KV_GetTextSize(KvFont *font, float *width, float *height, const char *format, ...) {
    // Either pointer may be null. Both results are cleared before the font is checked, so callers
    // read 0 after an early return.
    if (width)
        *width = 0.0f;
    if (height)
        *height = 0.0f;
    if (!Usable(font) || !format)
        return;
    char text[KV_TEXT_MAX_LENGTH + 1];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    float measured_width = 0.0f, measured_height = 0.0f;
    MeasureString(font, text, &measured_width, &measured_height);
    if (width)
        *width = measured_width;
    if (height)
        *height = measured_height;
}

float KV_GetTextWidth(KvFont *font, const char *format, ...) {
    if (!Usable(font) || !format)
        return 0.0f;
    char text[KV_TEXT_MAX_LENGTH + 1];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // Measured into locals, so the result belongs to this call even if another thread is measuring
    // at the same time.
    float width = 0.0f, height = 0.0f;
    MeasureString(font, text, &width, &height);
    return width;
}

float KV_GetTextHeight(KvFont *font, const char *format, ...) {
    if (!Usable(font) || !format)
        return 0.0f;
    char text[KV_TEXT_MAX_LENGTH + 1];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    float width = 0.0f, height = 0.0f;
    MeasureString(font, text, &width, &height);
    return height;
}

// ---------------------------------------------------------------------------
// Drawing and measuring
// ---------------------------------------------------------------------------

float KVI_DrawTextString(KvFont *font, float x, float y, char *text, bool measure_only) {
    if (!Usable(font) || !text)
        return 0.0f;
    // Empty text goes this way even when drawing, which sets the stored measured size to 0. Actual
    // drawing leaves the stored size alone.
    if (measure_only || !text[0]) {
        float width = 0.0f, height = 0.0f;
        MeasureString(font, text, &width, &height);
        return width;
    }
    // The two paths differ in more than decoding: kerning and scale tags act on drawn LATIN-1 text
    // only.
    return font->utf8 ? KVI_DrawTextLines32(font, x, y, text) : KVI_DrawTextLines(font, x, y, text);
}

void KVI_MeasureText(KvFont *font, char *text, float *width, float *height) {
    *width = 0.0f;
    *height = 0.0f;
    if (!Usable(font) || !text)
        return;
    float s = FontScale(font);
    // The box is turned into font pixels with the font's scale alone; the text's scale_x comes in
    // at the final width.
    int wrap = WrapWidth(text_state.textbox_width, s);
    int32_t widths[KV_TEXT_MAX_LINES];
    int count = 0;
    if (font->utf8) {
        // Asks for one spare element per line, which KVI_WrapLines32 uses for the zeros it
        // inserts. The char text itself stays uncut on this path.
        uint32_t *wide = KVI_Utf8To32(text, KV_TEXT_MAX_LINES);
        if (!wide)
            return;
        uint32_t *starts[KV_TEXT_MAX_LINES];
        // Code points, spare elements and terminator. Each code point came from at least one byte,
        // so this never exceeds what KV_Utf8Decode allocated.
        int capacity = KV_StrLen32(wide) + KV_TEXT_MAX_LINES + 1;
        count = KVI_WrapLines32(font, wide, capacity, wrap, KV_TEXT_MAX_LINES - 1, starts, widths);
        // starts points into wide and dangles from here on; only widths and count are used below.
        KV_Free32(wide);
    } else {
        char *starts[KV_TEXT_MAX_LINES];
        count = KVI_WrapLines(font, text, wrap, KV_TEXT_MAX_LINES, starts, widths);
    }
    int32_t widest = 0;
    for (int i = 0; i < count; i++)
        if (widths[i] > widest)
            widest = widths[i];
    // The last line counts with the taller of spacing and height, the others with the spacing.
    // Spacing 20, height 24 and three lines give 2 * 20 + 24 = 64. The font scale cancels out of
    // the height, while the width, summed from advances in font pixels, is multiplied by it.
    float spacing = (float)font->line_spacing;
    float tallest = font->line_spacing > font->height ? spacing : (float)font->height;
    *width = s * text_state.scale_x * (float)widest;
    *height = count > 0 ? s * text_state.scale_y * ((float)(count - 1) * spacing / s + tallest / s)
                        : 0.0f;
}

float KVI_DrawTextLines(KvFont *font, float x, float y, char *text) {
    if (!Usable(font) || !text)
        return 0.0f;
    float s = FontScale(font);
    TextTransform t;
    SetupTransform(&t, text_state.angle, text_state.scale_x * s, text_state.scale_y * s);
    // Has to come before the origin is taken, so that the shifted point is the pivot. With
    // baseline 20, height 24 and both scales 1, y moves up by 4.
    y += text_state.scale_y * ((float)font->baseline - (float)font->height / s);

    char *starts[KV_TEXT_MAX_LINES];
    int32_t widths[KV_TEXT_MAX_LINES];
    // Drawing keeps one line fewer than measuring for LATIN-1 fonts (and one more for UTF-8).
    int count = KVI_WrapLines(font, text, WrapWidth(text_state.textbox_width, t.sx),
                              KV_TEXT_MAX_LINES - 1, starts, widths);
    // The matrix multiplies by s again, so a spacing of 20 at s 0.5 is laid out as 40 and appears
    // as 20.
    float line_height = (float)font->line_spacing / s;
    // Taken before the block shift below: centred or bottom-aligned text then turns and scales
    // around the point it is aligned to, not around its own top.
    t.origin = Vector2(x, y);
    y -= BlockShift(line_height, count);

    int32_t widest = 0;
    for (int line = 0; line < count; line++) {
        if (widths[line] > widest)
            widest = widths[line];
        float pen = x - LineShift(widths[line]);
        unsigned previous = 0;
        // The zeros written by KVI_WrapLines end each line, so this loop never sees the breaking
        // blank or newline.
        for (const char *c = starts[line]; *c;) {
            unsigned char ch = (unsigned char)*c;
            if (ch == '|') {
                // A doubled bar is a literal one: the first is skipped and the second falls
                // through to be drawn as a glyph.
                if (c[1] == '|') {
                    c++;
                } else {
                    const char *close = strchr(c + 1, '|');
                    // An open tag ends the line.
                    if (!close)
                        break;
                    const char *tag = c + 1;
                    int length = (int)(close - tag);
                    if (IsImageTag((unsigned char)tag[0])) {
                        if (DrawImageTag(font, tag, length, &pen, y, t))
                            previous = 0;
                    } else if (IsScaleTag((unsigned char)tag[0])) {
                        // The tag's factor replaces an earlier tag's instead of multiplying it,
                        // since it starts from the text's scale each time. t is not rebuilt per
                        // line, so it holds to the end of the text or the next scale tag.
                        float v = ParseScaleTag(tag, length);
                        SetupTransform(&t, text_state.angle, v * text_state.scale_x * s,
                                       v * text_state.scale_y * s);
                    } else {
                        ApplyColourTag(tag, length);
                    }
                    c = close + 1;
                    continue;
                }
            }
            const KvGlyph *glyph = Latin1Glyph(font, ch);
            c++;
            // A byte without a glyph takes no width and leaves previous alone, just as in
            // wrapping, so drawn and measured widths agree.
            if (!glyph)
                continue;
            pen += (float)Kerning(font, glyph, previous);
            DrawGlyphAt(glyph, pen, y, t);
            pen += (float)glyph->advance;
            previous = ch;
        }
        y += line_height;
    }
    // The widest line in font pixels, before the font's and the text's scale.
    return (float)widest;
}

float KVI_DrawTextLines32(KvFont *font, float x, float y, const char *text) {
    if (!Usable(font) || !text)
        return 0.0f;
    // A private copy, so the caller's text can be const. A failed conversion has already been
    // reported by KVI_Utf8To32.
    uint32_t *wide = KVI_Utf8To32(text, KV_TEXT_MAX_LINES);
    if (!wide)
        return 0.0f;
    float s = FontScale(font);
    TextTransform t;
    SetupTransform(&t, text_state.angle, text_state.scale_x * s, text_state.scale_y * s);
    y += text_state.scale_y * ((float)font->baseline - (float)font->height / s);

    uint32_t *starts[KV_TEXT_MAX_LINES];
    int32_t widths[KV_TEXT_MAX_LINES];
    int capacity = KV_StrLen32(wide) + KV_TEXT_MAX_LINES + 1;
    int count = KVI_WrapLines32(font, wide, capacity, WrapWidth(text_state.textbox_width, t.sx),
                                KV_TEXT_MAX_LINES, starts, widths);
    float line_height = (float)font->line_spacing / s;
    t.origin = Vector2(x, y);
    y -= BlockShift(line_height, count);

    char tag[kTagCopySize];
    int32_t widest = 0;
    for (int line = 0; line < count; line++) {
        if (widths[line] > widest)
            widest = widths[line];
        float pen = x - LineShift(widths[line]);
        const uint32_t *chars = starts[line];
        for (int i = 0; chars[i];) {
            uint32_t c = chars[i];
            if (c == '|') {
                if (chars[i + 1] == '|') {
                    i++;
                } else {
                    int close = FindBar32(chars, i + 1);
                    // An open bar is skipped; what follows it is drawn as text.
                    if (close < 0) {
                        i++;
                        continue;
                    }
                    // The bars are left out of the copy. An empty tag cannot occur, as two bars in
                    // a row were taken as a literal bar above.
                    int length = CopyTag32(tag, chars + i + 1, close - i - 1);
                    if (IsImageTag(chars[i + 1]))
                        DrawImageTag(font, tag, length, &pen, y, t);
                    else if (IsScaleTag(chars[i + 1]))
                        WarnScaleTag();
                    else
                        ApplyColourTag(tag, length);
                    i = close + 1;
                    continue;
                }
            }
            i++;
            // A missing glyph is reported by this lookup and takes no width.
            const KvGlyph *glyph = KVI_FindGlyph(font, c);
            if (!glyph)
                continue;
            DrawGlyphAt(glyph, pen, y, t);
            pen += (float)glyph->advance;
        }
        y += line_height;
    }
    // Only now, as starts pointed into this array during the whole drawing loop.
    KV_Free32(wide);
    return (float)widest;
}

// ---------------------------------------------------------------------------
// Line breaking
// ---------------------------------------------------------------------------

int KVI_MeasureWord(KvFont *font, const char *text) {
    // Width from text to the next whitespace, so that wrapping can look ahead. Tags are skipped
    // whole: a blank inside one does not end the word, an image in it adds its width, and a colour
    // tag adds nothing.
    if (!font || !text)
        return 0;
    float s = FontScale(font);
    float sum = 0.0f;
    unsigned previous = 0;
    for (const char *c = text; *c && !KV_IsWhitespace(*c);) {
        unsigned char ch = (unsigned char)*c;
        if (ch == '|') {
            if (c[1] == '|') {
                c++;
            } else {
                const char *close = strchr(c + 1, '|');
                if (!close)
                    break;
                // Tested on the character after the bar, which is not a bar itself here, so the
                // tag has at least one character.
                if (IsImageTag((unsigned char)c[1])) {
                    sum += ImageTagWidth(c + 1, (int)(close - c - 1), s);
                    previous = 0;
                }
                c = close + 1;
                continue;
            }
        }
        c++;
        const KvGlyph *glyph = Latin1Glyph(font, ch);
        if (!glyph)
            continue;
        sum += (float)(glyph->advance + Kerning(font, glyph, previous));
        previous = ch;
    }
    return (int)sum;
}

int KVI_WrapLines(KvFont *font, char *text, int wrap_width, int max_lines, char **starts,
                  int32_t *widths) {
    // Breaks by overwriting the blank or newline with a zero, so starts points into text and stays
    // valid only as long as it does. starts and widths need max_lines entries each. These breaks
    // are the only ones: a word wider than the box is never split.
    if (!font || !text || max_lines <= 0)
        return 0;
    float s = FontScale(font);
    const KvGlyph *blank = Latin1Glyph(font, ' ');
    int blank_advance = blank ? blank->advance : 0;
    int count = 0;
    int32_t w = 0;
    unsigned previous = 0;
    starts[0] = text;
    char *c = text;
    while (*c) {
        unsigned char ch = (unsigned char)*c;
        bool end_line = ch == '\n';
        // The line ends at this blank if the next word no longer fits, and reaching the width
        // exactly counts as not fitting. With a width of 100, w 60 and a blank of 5, a word of 34
        // stays (99) and one of 35 moves down (100).
        if (IsLatin1Blank((char)ch))
            end_line = w + KVI_MeasureWord(font, c + 1) + blank_advance >= wrap_width;
        if (end_line) {
            *c = 0;
            // w does not include the blank that was replaced, so aligned lines carry no trailing
            // gap.
            widths[count++] = w;
            // The text after the last permitted line is dropped, and starts is not written past
            // its end.
            if (count >= max_lines)
                return count;
            starts[count] = c + 1;
            w = 0;
            previous = 0;
            c++;
            continue;
        }
        if (ch == '|') {
            if (c[1] == '|') {
                c++;
            } else {
                char *close = strchr(c + 1, '|');
                // An open tag ends the text: drawing stops at it too.
                if (!close)
                    break;
                const char *tag = c + 1;
                int length = (int)(close - tag);
                if (IsImageTag((unsigned char)tag[0])) {
                    // Cut to whole font pixels. An image is no place to break, so it stays with
                    // the word it touches.
                    w += (int32_t)ImageTagWidth(tag, length, s);
                    previous = 0;
                } else if (IsScaleTag((unsigned char)tag[0])) {
                    WarnScaleTag();
                    // The remaining width shrinks as the text grows: 300 font pixels become 150
                    // after |scale=2|, for this line and the ones after it.
                    wrap_width = WrapWidth((float)wrap_width, ParseScaleTag(tag, length));
                }
                c = close + 1;
                continue;
            }
        }
        c++;
        const KvGlyph *glyph = Latin1Glyph(font, ch);
        if (!glyph)
            continue;
        w += glyph->advance + Kerning(font, glyph, previous);
        previous = ch;
    }
    // The last line counts even when it is empty: "" gives one line of width 0, and text ending in
    // a newline gives an empty line after it, if max_lines permits.
    widths[count++] = w;
    return count;
}

int KVI_MeasureWord32(KvFont *font, const uint32_t *text) {
    // The UTF-8 counterpart of KVI_MeasureWord, without kerning. It steps over an open bar and
    // goes on, as drawing does.
    if (!font || !text)
        return 0;
    float s = FontScale(font);
    float sum = 0.0f;
    char tag[kTagCopySize];
    for (int i = 0; text[i];) {
        uint32_t c = text[i];
        // The range check has to come before the cast: U+0120 cut to a char is 0x20 and would pass
        // for a blank.
        if (c < 128 && KV_IsWhitespace((char)c))
            break;
        if (c == '|') {
            if (text[i + 1] == '|') {
                i++;
            } else {
                int close = FindBar32(text, i + 1);
                if (close < 0) {
                    i++;
                    continue;
                }
                if (IsImageTag(text[i + 1]))
                    sum += ImageTagWidth(tag, CopyTag32(tag, text + i + 1, close - i - 1), s);
                i = close + 1;
                continue;
            }
        }
        i++;
        const KvGlyph *glyph = KVI_FindGlyph(font, c);
        if (glyph)
            sum += (float)glyph->advance;
        // Scripts above Cyrillic break between any two characters: each is a word.
        if (c > 0x52F)
            break;
    }
    return (int)sum;
}

int KVI_WrapLines32(KvFont *font, uint32_t *text, int capacity, int wrap_width, int max_lines,
                    uint32_t **starts, int32_t *widths) {
    // Ends lines in two ways: a space or newline is overwritten with a zero, while a break between
    // two characters inserts one and shifts the rest up. text therefore has to have room for
    // capacity elements, not just for its own length.
    if (!font || !text || max_lines <= 0)
        return 0;
    float s = FontScale(font);
    const KvGlyph *blank = FindGlyphQuietly(font, ' ');
    int blank_advance = blank ? blank->advance : 4;
    int length = KV_StrLen32(text);
    char tag[kTagCopySize];
    int count = 0;
    int32_t w = 0;
    // Whether anything has been placed on the line: a character too wide for any line is
    // placed alone rather than pushed on forever.
    bool placed = false;
    starts[0] = text;
    int i = 0;
    while (text[i]) {
        uint32_t c = text[i];
        // For a literal bar i moves on to the second bar; this keeps the first, so that a break
        // cannot separate the pair.
        int char_start = i;
        bool end_line = c == '\n';
        if (c == ' ') {
            // The same rule as for LATIN-1, the other way round: the blank stays while the next
            // word ends short of the width. Of the blanks, only the space is a break here.
            if (w + KVI_MeasureWord32(font, text + i + 1) + blank_advance < wrap_width) {
                w += blank_advance;
                placed = true;
                i++;
                continue;
            }
            end_line = true;
        }
        if (end_line) {
            text[i] = 0;
            widths[count++] = w;
            if (count >= max_lines)
                return count;
            starts[count] = text + i + 1;
            w = 0;
            placed = false;
            i++;
            continue;
        }
        if (c == '|') {
            if (text[i + 1] == '|') {
                i++;
            } else {
                int close = FindBar32(text, i + 1);
                if (close < 0) {
                    i++;
                    continue;
                }
                int tag_length = CopyTag32(tag, text + i + 1, close - i - 1);
                if (IsImageTag(text[i + 1])) {
                    w += (int32_t)ImageTagWidth(tag, tag_length, s);
                    placed = true;
                } else if (IsScaleTag(text[i + 1])) {
                    wrap_width = WrapWidth((float)wrap_width, ParseScaleTag(tag, tag_length));
                }
                i = close + 1;
                continue;
            }
        }
        // Unlike the word lookahead, this can end a line inside a word, which is how text without
        // blanks gets wrapped.
        const KvGlyph *glyph = KVI_FindGlyph(font, text[i]);
        if (!glyph) {
            i++;
            continue;
        }
        if (!placed || w + glyph->advance < wrap_width || KVI_IsBreakPunctuation(text[i])) {
            w += glyph->advance;
            placed = true;
            i++;
            continue;
        }
        // The line ends before this character (before both bars of a literal bar).
        if (length + 2 > capacity) {
            widths[count++] = w;
            return count;
        }
        // The count includes the terminator. The gap opens at char_start, which receives the zero
        // that ends the line.
        memmove(text + char_start + 1, text + char_start,
                (size_t)(length - char_start + 1) * sizeof(uint32_t));
        length++;
        text[char_start] = 0;
        widths[count++] = w;
        if (count >= max_lines)
            return count;
        starts[count] = text + char_start + 1;
        w = 0;
        placed = false;
        // The same character is read again as the first of the new line. With placed false it is
        // accepted whatever its width, so the loop always moves on.
        i = char_start + 1;
    }
    widths[count++] = w;
    return count;
}

// ---------------------------------------------------------------------------
// Markup
// ---------------------------------------------------------------------------

void KVI_ParseImageTag(const char *tag, int length, float r, float g, float b, float a,
                       KvImageTag *out) {
    // The caller's colour and neutral values come first; each key then replaces its own only if
    // its value is usable. image stays null until a name is found, and callers treat null as an
    // image of no width.
    out->scale = 1.0f;
    out->angle = 0.0f;
    out->offset = 0;
    out->r = r;
    out->g = g;
    out->b = b;
    out->a = a;
    out->image = nullptr;
    if (!tag || length <= 0)
        return;

    char value[KV_IMAGE_TAG_VALUE_MAX + 1];
    if (TagValue(tag, length, "scale=", value)) {
        double v = strtod(value, nullptr);
        // An unusable scale leaves 1 in place. Text without a number reads as 0 and is accepted as
        // such.
        if (isfinite(v) && fabs(v) <= kMaxTagScale)
            out->scale = (float)v;
    }
    if (TagValue(tag, length, "angle=", value)) {
        double v = strtod(value, nullptr);
        // Tags give degrees and drawing takes radians: 90 becomes about 1.5708.
        if (isfinite(v))
            out->angle = (float)(v / 180.0 * kPiDouble);
    }
    if (TagValue(tag, length, "offset=", value)) {
        long v = strtol(value, nullptr, 10);
        // strtol stops at the ends of long on overflow, and this clamp brings the value into a
        // range int32_t can hold, also where long has 64 bits.
        if (v > kMaxTagOffset)
            v = kMaxTagOffset;
        if (v < -kMaxTagOffset)
            v = -kMaxTagOffset;
        out->offset = (int32_t)v;
    }
    // All three colour parts are replaced at once, with missing digits as 0; the caller's alpha
    // survives unless the value has an alpha pair.
    if (TagValue(tag, length, "color=", value)) {
        bool has_alpha = false;
        float alpha = a;
        ParseHexColour(value, (int)strlen(value), &out->r, &out->g, &out->b, &alpha, &has_alpha);
        if (has_alpha)
            out->a = alpha;
    }

    // The name stands between the first two quotes and, unlike the values above, may contain
    // spaces.
    const char *open = (const char *)memchr(tag, '\'', (size_t)length);
    if (!open)
        return;
    const char *name = open + 1;
    const char *close = (const char *)memchr(name, '\'', (size_t)(tag + length - name));
    // A missing second quote, an empty name or one too long for value leaves the image null.
    if (!close || close == name || close - name > KV_IMAGE_TAG_VALUE_MAX)
        return;
    memcpy(value, name, (size_t)(close - name));
    value[close - name] = 0;
    // The table and its entry are both checked, since text may be measured before they are filled
    // in.
    if (kv && kv->GetBitmap)
        out->image = kv->GetBitmap(value);
}

// The lookup for text being laid out: a miss is reported and null returned, and callers go on
// without the character. Use KVI_FindGlyphQuietly to probe a font without a report.
const KvGlyph *KVI_FindGlyph(KvFont *font, uint32_t code) {
    if (!font)
        return nullptr;
    const KvGlyph *glyph = FindGlyphQuietly(font, code);
    if (!glyph)
        KVI_ReportPopup(KV_LOG_WARNING, "Font '%s' Missing unicode %d (0x%x) ('%c')\n",
                        font->name ? font->name : "unknown", (int)code, (unsigned)code,
                        code >= 32 && code < 127 ? (char)code : '?');
    return glyph;
}

const KvGlyph *KVI_FindGlyphQuietly(const KvFont *font, uint32_t code) {
    if (!font)
        return nullptr;
    // A LATIN-1 font keeps its glyphs in character order, as its lines are drawn; their code
    // fields say nothing there.
    if (!font->utf8)
        return code < 256 ? Latin1Glyph(font, (unsigned char)code) : nullptr;
    return FindGlyphQuietly(font, code);
}

bool KVI_IsBreakPunctuation(uint32_t code) {
    // Comma and full stop, then the ideographic full stop and the fullwidth comma.
    return code == 0x2C || code == 0x2E || code == 0x3002 || code == 0xFF0C;
}

void KVI_DrawGlyph(KvBitmap *image, float x, float y) {
    const KvDrawState *state = KVI_GetDrawState();
    // The negated test also turns away a NaN alpha. Nothing is batched and no callback runs for
    // invisible text.
    if (!image || !(state->a > 0.0f))
        return;
    // A glyph still waiting for its upload would draw as a solid block.
    if (!(image->hw.on_gpu & KV_BITMAP_ON_GPU))
        return;
    KvVertex quad[4];
    // Start from the state's quad so that the vertex fields not set below, whatever they hold,
    // come from the current draw state.
    memcpy(quad, state->quad, sizeof(quad));
    float w = (float)image->width;
    float h = (float)image->height;
    const KvBitmapHardwareData &hw = image->hw;
    for (int i = 0; i < 4; i++) {
        // Bit 0 of i picks the far x edge and bit 1 the far y edge, so the corners run (0,0),
        // (w,0), (0,h), (w,h); u and v follow the same order.
        quad[i].x = x + ((i & 1) ? w : 0.0f);
        quad[i].y = y + ((i >> 1) ? h : 0.0f);
        quad[i].u = (i & 1) ? hw.u1 : hw.u0;
        quad[i].v = (i >> 1) ? hw.v1 : hw.v0;
    }
    // Before batching, so that what a callback changes in the quad is what gets drawn.
    KVI_RunVertexCallbacks(quad, 4);
    kv_draw_batcher.AddQuad(image, quad);
}

void KVI_DrawGlyphTransformed(KvBitmap *image, float x, float y, const Matrix2 *m,
                              const Vector2 *origin) {
    // No alpha test here, unlike the untransformed glyph: the quad always reaches the callbacks.
    const KvDrawState *state = KVI_GetDrawState();
    if (!image || !m || !origin)
        return;
    if (!(image->hw.on_gpu & KV_BITMAP_ON_GPU))
        return;
    KvVertex quad[4];
    memcpy(quad, state->quad, sizeof(quad));
    float w = (float)image->width;
    float h = (float)image->height;
    const KvBitmapHardwareData &hw = image->hw;
    for (int i = 0; i < 4; i++) {
        // Corners are taken relative to the origin, transformed, and moved back. At scale 2
        // without rotation and origin (100, 50), a corner at (110, 60) lands on (120, 70).
        Vector2 p(x + ((i & 1) ? w : 0.0f) - origin->x, y + ((i >> 1) ? h : 0.0f) - origin->y);
        Vector2 moved;
        Matrix2::Transform(moved, p, *m);
        quad[i].x = moved.x + origin->x;
        quad[i].y = moved.y + origin->y;
        quad[i].u = (i & 1) ? hw.u1 : hw.u0;
        quad[i].v = (i >> 1) ? hw.v1 : hw.v0;
    }
    KVI_RunVertexCallbacks(quad, 4);
    kv_draw_batcher.AddQuad(image, quad);
}

// ---------------------------------------------------------------------------
// Characters
// ---------------------------------------------------------------------------

int KV_Utf8SequenceLength(unsigned char lead) {
    // Longest pattern first. ASCII, stray continuation bytes and bytes that can start no sequence
    // all give 1, so a decoder moves on by at least one byte.
    if ((lead & 0xF8) == 0xF0)
        return 4;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    return 1;
}

// The caller owns the result and releases it with KV_Free32. extra elements beyond the terminator
// are left for the caller to grow the text into.
uint32_t *KV_Utf8Decode(const char *text, int extra) {
    if (!text || extra < 0)
        return nullptr;
    size_t bytes = strlen(text);
    // No code point takes less than one byte, so the byte count is enough for any input.
    uint32_t *out = (uint32_t *)malloc((bytes + (size_t)extra + 1) * sizeof(uint32_t));
    if (!out)
        return nullptr;
    const unsigned char *p = (const unsigned char *)text;
    size_t n = 0;
    while (*p) {
        int length = KV_Utf8SequenceLength(*p);
        if (length == 1) {
            out[n++] = *p++;
            continue;
        }
        static const unsigned char lead_mask[5] = {0, 0, 0x1F, 0x0F, 0x07};
        // The lead byte gives its low bits and each further byte six more: E2 82 AC goes 0x2,
        // 0x82, 0x20AC.
        uint32_t value = *p & lead_mask[length];
        bool cut = false;
        for (int k = 1; k < length; k++) {
            // Checked byte by byte so that reading never passes the terminator. A sequence cut off
            // by the end of the text is dropped, and what came before it is kept.
            if (!p[k]) {
                cut = true;
                break;
            }
            value = (value << 6) | (p[k] & 0x3F);
        }
        if (cut)
            break;
        out[n++] = value;
        p += length;
    }
    out[n] = 0;
    return out;
}

uint32_t *KVI_Utf8To32(const char *text, int extra) {
    uint32_t *wide = KV_Utf8Decode(text, extra);
    // Null text and a failed allocation both arrive here as null.
    if (!wide)
        KVI_ReportPopup(KV_LOG_ERROR, "error converting %s\n", text ? text : "(null)");
    return wide;
}

int KV_StrLen32(const uint32_t *text) {
    int n = 0;
    // Null counts as empty. The first zero ends the count, so after wrapping this gives the length
    // of one line.
    while (text && text[n])
        n++;
    return n;
}

// Encodes up to count code points as UTF-8, stopping early at a zero, and returns the bytes
// written without the terminator.
int KVI_NarrowCopy32(char *dst, int size, const uint32_t *src, int count) {
    if (!dst || size <= 0)
        return 0;
    int n = 0;
    for (int i = 0; src && i < count && src[i]; i++) {
        uint32_t c = src[i];
        char bytes[4];
        int length;
        if (c < 0x80) {
            bytes[0] = (char)c;
            length = 1;
        } else if (c < 0x800) {
            bytes[0] = (char)(0xC0 | (c >> 6));
            bytes[1] = (char)(0x80 | (c & 0x3F));
            length = 2;
        } else if (c < 0x10000) {
            bytes[0] = (char)(0xE0 | (c >> 12));
            bytes[1] = (char)(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = (char)(0x80 | (c & 0x3F));
            length = 3;
        } else {
            bytes[0] = (char)(0xF0 | ((c >> 18) & 0x07));
            bytes[1] = (char)(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = (char)(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = (char)(0x80 | (c & 0x3F));
            length = 4;
        }
        // Only whole sequences are written, and one byte stays free for the zero: with size 5 and
        // three bytes written, a two-byte character no longer fits.
        if (n + length >= size)
            break;
        memcpy(dst + n, bytes, (size_t)length);
        n += length;
    }
    dst[n] = 0;
    return n;
}

int KV_HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Any other character counts as 0, so a mistyped colour still gives a value instead of an
    // error.
    return 0;
}

// The first character is the high digit: 'F' and '8' give 16 * 15 + 8 = 248.
int KV_HexByte(char high, char low) { return 16 * KV_HexDigitValue(high) + KV_HexDigitValue(low); }

// The counterpart to the malloc in KV_Utf8Decode; null is accepted, as free accepts it.
void KV_Free32(uint32_t *text) { free(text); }
