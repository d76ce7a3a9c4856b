/*
 * Builds a bitmap font from an XML description and one strip image. KVI_GenerateFontFromSource
 * drives the work: it reads the settings, picks the input nearest the wanted scale, loads and
 * resizes its image, cuts the glyphs apart at empty columns, measures kerning from their alpha and
 * sets the line metrics. Kerning has to follow extraction because it reads the glyph images. An
 * input with a ttf attribute takes a separate route that looks for its files and then fails.
 * KVI_ScaleFont works apart from this, on a font that already has glyphs.
 */
#include "font-generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core-state.h"
#include "engine-database.h"
#include "file-system.h"
#include "image-loader.h"
#include "korva-math.h"
#include "korva-string.h"
#include "pixel-ops.h"
#include "report.h"
#include "upload-queue.h"

namespace {

// Includes the terminator, so with ".xml" added a font name may have at most 255 characters.
const int kSourcePathSize = 260;
// One more than kLastGlyphId, so that the highest accepted id can index the glyph table directly.
const int kLatinGlyphs = 256;
const int kFirstGlyphId = 32;
const int kLastGlyphId = 255;
const int kDefaultTrueTypeSize = 22;
// Output scales outside this range are refused.
const float kMinOutputScale = 0.001f;
const float kMaxOutputScale = 10.0f;

const char *const kDatabaseReason = "Database not found or doesn't contain any arrays.";
const char *const kSettingsReason =
    "Array 'settings' is missing or has bad parms - see specifications.";
const char *const kGlyphsReason =
    "Array 'glyphs' is missing or has bad parms - see specifications.";

// Looked up on each call, so a loader placed in kv_state later is picked up; the portable one is
// the fallback.
ImageLoaderImp *ImageLoader() {
    return kv_state.image_loader ? kv_state.image_loader : CreateImageLoaderImpPortable();
}

const char *FontName(const KvFont *font) { return font && font->name ? font->name : "unknown"; }

// The result is always false, so a caller can report and leave in one statement.
bool Fail(const char *source_path, const char *reason) {
    KVI_ReportPopup(KV_LOG_WARNING, "Failed to generate font from source '%s': %s\n", source_path,
                    reason);
    return false;
}

// Four bytes per pixel with alpha last: in an image 10 wide, x 3 and y 2 give pixel 23 and byte
// 95. The casts come before the multiplication so that large images do not overflow int. Nothing
// is range-checked, so callers must stay inside the image.
inline uint8_t AlphaAt(const KvBitmap *bitmap, int x, int y) {
    return bitmap->pixels[((size_t)y * (size_t)bitmap->image_width + (size_t)x) * 4 + 3];
}

bool HasPixels(const KvBitmap *image) {
    return image->pixels && image->image_width > 0 && image->image_height > 0;
}

// Glyph images borrow the font's name, as the font loader's glyphs do: the upload queue and the
// GPU release pass over nameless bitmaps.
void SetGlyphImage(KvFont *font, KvGlyph *glyph, int width, int height, uint8_t *pixels) {
    KvBitmap &image = glyph->image;
    // The image owns `pixels` from here on and the previous buffer goes, so the two must be
    // different allocations. Null is allowed and makes a glyph without an image.
    free(image.pixels);
    image.name = font->name;
    image.width = image.image_width = width;
    image.height = image.image_height = height;
    image.pixels = pixels;
    image.flags = pixels ? KV_BITMAP_HAS_ALPHA : 0;
    image.load_state = KV_BITMAP_LOADED;
    image.cache_mode = KV_CACHE_FULL_DATA;
}

// Words of a tag list, separated by blanks, ',' or ';'.
bool HasTagWord(const char *tags, const char *word) {
    if (!tags || !word)
        return false;
    size_t length = strlen(word);
    const char *p = tags;
    while (*p) {
        // The test for the terminator is needed because strchr also finds the 0 at the end of its
        // list, which would carry p past the end of the tags.
        while (*p && strchr(" \t\r\n,;", *p))
            p++;
        const char *start = p;
        while (*p && !strchr(" \t\r\n,;", *p))
            p++;
        // Length and text must both agree, so a longer tag that merely begins with the word does
        // not match.
        if ((size_t)(p - start) == length && strncmp(start, word, length) == 0)
            return true;
    }
    return false;
}

// Accepts a text that is a number as a whole: " 1.5 " passes, "2x" does not. *out is left alone on
// failure.
bool ReadNumber(const char *text, double *out) {
    if (!text)
        return false;
    while (*text == ' ' || *text == '\t')
        text++;
    char *end = nullptr;
    double value = strtod(text, &end);
    if (end == text)
        return false;
    while (*end == ' ' || *end == '\t')
        end++;
    // strtod also reads "inf" and "nan", hence the second test.
    if (*end != 0 || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

// A missing node and a missing attribute both come back as null, so callers cannot tell them
// apart.
const char *SettingValue(const EngineDataArray *settings, const char *id, const char *attribute) {
    const EngineDataNode *node = settings->GetNode(id);
    return node ? node->GetAttribute(attribute) : nullptr;
}

// Columns of solid pixels from each edge of every row of a glyph; -1 for a row without any.
struct GlyphMargins {
    // Index of the first solid pixel in the row; 0 means it touches the left edge.
    std::vector<int> from_left;
    // Counted back from the last column; 0 means a solid pixel touches the right edge.
    std::vector<int> from_right;
};

// A pixel is solid when its alpha, scaled to 0..1, reaches the threshold: at 0.5, alpha 128 counts
// and 127 does not. A row 5 wide with solid pixels at 1 and 3 gives 1 from the left and 5 - 1 - 3
// = 1 from the right. Both lists get one entry per row even when there are no pixels, so row
// indexes stay valid.
void MeasureMargins(const KvGlyph &glyph, float threshold, GlyphMargins *out) {
    const KvBitmap &image = glyph.image;
    out->from_left.assign((size_t)(image.image_height > 0 ? image.image_height : 0), -1);
    out->from_right.assign(out->from_left.size(), -1);
    if (!HasPixels(&image))
        return;
    for (int y = 0; y < image.image_height; y++) {
        for (int x = 0; x < image.image_width; x++) {
            if ((float)AlphaAt(&image, x, y) / 255.0f >= threshold) {
                out->from_left[(size_t)y] = x;
                break;
            }
        }
        for (int x = image.image_width - 1; x >= 0; x--) {
            if ((float)AlphaAt(&image, x, y) / 255.0f >= threshold) {
                out->from_right[(size_t)y] = image.image_width - 1 - x;
                break;
            }
        }
    }
}

// Answers how far the right glyph can move left before solid pixels meet in some row, as a
// negative number. With widths 8 and 6 the limit is 5; if one shared row has margins 2 and 1 and
// another 0 and 4, the gaps are 3 and 4, and the result is -3.
int KernDistance(const KvGlyph &left, const GlyphMargins &left_margins, const KvGlyph &right,
                 const GlyphMargins &right_margins) {
    if (!HasPixels(&left.image) || !HasPixels(&right.image))
        return 0;
    // Caps the shift below the width of the narrower glyph, so that glyphs without a shared solid
    // row do not slide through each other. A glyph one pixel wide gets no kerning.
    int limit = std::min(left.image.image_width, right.image.image_width) - 1;
    int top = std::min(left.y_offset, right.y_offset);
    // Counting the taller image's rows from the higher top is enough: the glyph that starts at
    // `top` ends within them, and rows below its end cannot be shared.
    int rows = std::max(left.image.image_height, right.image.image_height);
    int gap = limit;
    for (int r = 0; r < rows; r++) {
        int y = top + r;
        int left_row = y - left.y_offset;
        int right_row = y - right.y_offset;
        // A side without solid pixels in this row keeps the limit, so the sum is at least the
        // limit and the row has no effect on the gap.
        int right_margin = limit;
        int left_margin = limit;
        if (left_row >= 0 && left_row < left.image.image_height &&
            left_margins.from_right[(size_t)left_row] >= 0)
            right_margin = left_margins.from_right[(size_t)left_row];
        if (right_row >= 0 && right_row < right.image.image_height &&
            right_margins.from_left[(size_t)right_row] >= 0)
            left_margin = right_margins.from_left[(size_t)right_row];
        gap = std::min(gap, right_margin + left_margin);
    }
    return -gap;
}

// Fonts that are not utf8 use the character code itself as the glyph index.
int GlyphCharacter(const KvFont *font, int index) {
    return font->utf8 ? (int)font->glyphs[index].code : index;
}

// A file named in the description: as given, else beside the description.
OwnedString ResolveBeside(const char *name, const OwnedString &folder) {
    // The path beside the description is returned without a check, so a file missing in both
    // places is noticed when it is loaded.
    if (KVFS_FileExists(name) || folder.IsEmpty())
        return OwnedString(name);
    return OwnedString::Format("%s/%s", folder.Get(), name);
}

// The TrueType route: the files are found and reported, and generation then fails, since this
// system has no TrueType rasteriser.
bool GenerateFromTrueType(KvFont *font, const EngineDataNode *input, const char *source_path,
                          float scale) {
    OwnedString folder = KVFS_GetDirName(source_path);
    const char *ttf = input->GetAttribute("ttf");
    OwnedString ttf_path(ttf);
    if (!KVFS_FileExists(ttf)) {
        OwnedString beside = OwnedString::Format("%s/%s", folder.Get(), ttf);
        if (!folder.IsEmpty() && KVFS_FileExists(beside.Get()))
            ttf_path = beside;
        else
            KVI_ReportPopup(KV_LOG_WARNING, "Unable to find font source file %s\n", ttf);
    }
    const char *strings = input->GetAttribute("strings");
    if (strings) {
        OwnedString strings_path;
        // The part of `found` before source_path is the folder it was found under. If
        // /data/fonts/a.xml was found for fonts/a.xml, 17 - 11 = 6 characters are kept, and
        // "../text/s.xml" becomes /data/../text/s.xml before the parent reference is collapsed.
        if (KV_StrStartsWith(strings, "../")) {
            const char *found = KVFS_FindSearchPathFor(source_path, true);
            size_t found_length = found ? strlen(found) : 0;
            size_t source_length = strlen(source_path);
            if (!found || found_length < source_length)
                KVI_ReportPopup(KV_LOG_WARNING, "Unable to locate file '%s' in file system.",
                                source_path);
            else
                strings_path = KVFS_CollapseParentRefs(
                    OwnedString::Format("%.*s%s", (int)(found_length - source_length), found,
                                        strings)
                        .Get());
        }
        // Later choices are the name as given and then the folder of the TrueType file, which need
        // not be the folder of the description.
        if (strings_path.IsNull() || !KVFS_FileExists(strings_path.Get())) {
            if (KVFS_FileExists(strings)) {
                strings_path = strings;
            } else {
                OwnedString ttf_folder = KVFS_GetDirName(ttf_path.Get());
                OwnedString beside = OwnedString::Format("%s/%s", ttf_folder.Get(), strings);
                if (!ttf_folder.IsEmpty() && KVFS_FileExists(beside.Get()))
                    strings_path = beside;
                else
                    KVI_ReportPopup(KV_LOG_ERROR,
                                    "Unable to find font language strings xml source file %s\n",
                                    strings);
            }
        }
        KVI_CreateFontGlyphsArrayFromStrings(font,
                                             strings_path.IsNull() ? strings : strings_path.Get());
    } else {
        // Without a strings file each glyph stands for the character equal to its index.
        KVI_ResetFontGlyphs(font, kLatinGlyphs);
        for (int32_t i = 0; i < font->glyph_count; i++)
            font->glyphs[i].code = (uint32_t)i;
    }
    // The fraction is dropped: the default 22 at scale 1.3 gives 28.
    int size_px =
        (int)((float)KV_StrToInt(input->GetAttribute("size_px"), kDefaultTrueTypeSize) * scale);
    return KVI_CreateFontGlyphBitmapsFromTTF(font, ttf_path.Get(), size_px,
                                             input->GetAttribute("style"));
}

} // namespace

void KVI_InstallFontGenerator() { KVI_SetFontGenerator(KVI_GenerateFontFromSource); }

// ---------------------------------------------------------------------------
// Generation
// ---------------------------------------------------------------------------

bool KVI_GenerateFontFromSource(KvFont *font, float scale) {
    // The name is required: it leads to the description, and the glyph images borrow it later.
    if (!font || !font->name)
        return false;
    char source_path[kSourcePathSize];
    int length = snprintf(source_path, sizeof(source_path), "%s.xml", font->name);
    if (length < 0 || length >= (int)sizeof(source_path))
        return Fail(font->name, kDatabaseReason);
    KVI_ReportPrint("Attempting to generate font from source '%s'\n", source_path);

    KV_DataMan *source = KVI_GetDataMan(nullptr, source_path);
    if (!source || source->GetArrayCount() == 0)
        return Fail(source_path, kDatabaseReason);
    const EngineDataArray *settings = source->GetArray("settings");
    if (!settings)
        return Fail(source_path, kSettingsReason);

    int spacing = KV_StrToInt(SettingValue(settings, "SPACING", "value"), 0);
    float threshold = KV_StrToFloat(SettingValue(settings, "AUTO_KERN_THRESHOLD", "value"),
                                    KV_FONT_DEFAULT_KERN_THRESHOLD);
    float line_padding =
        KV_StrToFloat(SettingValue(settings, "LINE_PADDING_OFFSET", "value"), 0.0f);
    // Part of the format, without effect here.
    (void)KV_StrToInt(SettingValue(settings, "MAX_KERN_DEPTH", "value"), -1);

    float effective = scale;
    const char *output = SettingValue(settings, "OUTPUT", "scale");
    if (output) {
        // The description's scale multiplies the caller's: "3/2" with scale 2 gives 3. A product
        // out of range is replaced by 1 as a whole, so the caller's scale drops out too.
        effective = KVI_ParseScaleText(output, 1.0f) * scale;
        if (!std::isfinite(effective) || effective < kMinOutputScale ||
            effective > kMaxOutputScale) {
            KVI_ReportPopup(
                KV_LOG_WARNING,
                "KVI_GenerateFontFromSource: scale factor %g for font %s is invalid. Use values "
                "> 0 and < 10.\n",
                (double)effective, FontName(font));
            effective = 1.0f;
        }
    }
    // Rounds up from a fraction of about 0.6: spacing 3 at scale 1.25 is 3.75 and gives 4, at 1.5
    // it is 4.5 and also gives 4. A positive spacing is held at 1 or more, so 1 at scale 0.5 stays
    // 1.
    int scaled_spacing = (int)((float)spacing * effective + 0.4f);
    if (spacing > 0 && scaled_spacing == 0)
        scaled_spacing = 1;
    spacing = scaled_spacing;

    const EngineDataNode *first_input = settings->GetNode("INPUT");
    // Decided before the bitmap inputs are compared, so a ttf attribute on the plain INPUT node
    // wins over every INPUT@ node.
    if (first_input && first_input->GetAttribute("ttf"))
        return GenerateFromTrueType(font, first_input, source_path, effective);

    const char *input_id = KVI_ChooseFontInput(settings, effective);
    const EngineDataNode *input = input_id ? settings->GetNode(input_id) : nullptr;
    if (!input)
        return Fail(source_path, kSettingsReason);
    // From here on `effective` is the resize factor for the chosen image and no longer the output
    // scale: a wanted 3 with INPUT@2x leaves 1.5. A factor within about 0.01 of 1 is snapped to 1,
    // which skips the resize and its loss of sharpness.
    effective /= KVI_ParseInputScale(input_id);
    if (std::fabs(effective - 1.0f) <= 0.01f)
        effective = 1.0f;
    KVI_ReportPrint("Adjusted scale with %s is %g.\n", input_id, (double)effective);

    const char *bitmap_name = input->GetAttribute("bitmap");
    if (!bitmap_name)
        return Fail(source_path, kSettingsReason);
    OwnedString image_path = ResolveBeside(bitmap_name, KVFS_GetDirName(source_path));
    KvBitmap image;
    // Zeroed so that freeing image.pixels is harmless when the loader fails before it sets them.
    memset(&image, 0, sizeof(image));
    if (!ImageLoader()->LoadImage(&image, image_path.Get()) || !image.pixels) {
        free(image.pixels);
        KVI_ReportPopup(KV_LOG_WARNING,
                        "Unable to open image file '%s'. Make sure the file '%s' exist.\n",
                        bitmap_name, image_path.Get());
        // The settings were fine: the image is what failed (missing, damaged or too large;
        // the log line of the image loader says which).
        OwnedString reason = OwnedString::Format(
            "Source image '%s' could not be loaded; the log says why.", image_path.Get());
        return Fail(source_path, reason.Get());
    }
    if (std::fabs(effective - 1.0f) > 0.000001f) {
        KvBitmap resized;
        memset(&resized, 0, sizeof(resized));
        // A long strip times a large scale may leave the int range; the resize refuses it.
        int width = KV_FloatToInt32((float)image.image_width * effective);
        int height = KV_FloatToInt32((float)image.image_height * effective);
        bool ok = KVI_CreateImageResized(&resized, &image, width, height);
        // The resize result has its own buffer, so the source goes whether or not it worked. The
        // struct copy below then hands the new buffer to `image`, which has one owner at any time.
        free(image.pixels);
        if (!ok) {
            free(resized.pixels);
            OwnedString reason = OwnedString::Format(
                "Source image '%s' could not be scaled to %dx%d.", image_path.Get(), width, height);
            return Fail(source_path, reason.Get());
        }
        image = resized;
    }

    // The first step on the bitmap route that changes the font. A failure above leaves it as it
    // was; a failure from here on does not.
    KVI_ResetFontGlyphs(font, kLatinGlyphs);
    const EngineDataArray *glyphs = source->GetArray("glyphs");
    bool extracted = glyphs && KVI_ExtractGlyphs(font, &image, glyphs, spacing, scale);
    // Each glyph has its own copy of its pixels by now, so the strip can go on both outcomes.
    free(image.pixels);
    if (!extracted)
        return Fail(source_path, kGlyphsReason);

    // Comes before the kerning so that the margins are measured on the pixels the font will keep.
    for (int32_t i = 0; i < font->glyph_count; i++)
        KVI_ApplyAlphaThreshold(&font->glyphs[i].image, KV_FONT_GLYPH_ALPHA_CUT);

    if (!font->utf8) {
        for (int32_t i = 0; i < font->glyph_count; i++) {
            free(font->glyphs[i].kerning);
            // One byte per possible left neighbour, so 256 glyphs take 64 KB in all. If the
            // allocation fails the pointer is null, and the kerning code passes over that glyph.
            font->glyphs[i].kerning = (int8_t *)calloc((size_t)font->glyph_count, 1);
        }
        KVI_DetermineKernPairs(font, 0, threshold);
    } else {
        for (int32_t i = 0; i < font->glyph_count; i++) {
            free(font->glyphs[i].kerning);
            font->glyphs[i].kerning = nullptr;
            font->glyphs[i].advance = (int16_t)(font->glyphs[i].advance + spacing);
        }
    }

    // The height is only raised, so a larger value already in the font stays.
    for (int32_t i = 0; i < font->glyph_count; i++)
        font->height = std::max(font->height, font->glyphs[i].image.image_height);

    // Has to come after KVI_DetermineKernPairs, which writes every pair. A table belongs to the
    // right-hand glyph and is indexed by the left one, so both the glyph's own table and its entry
    // in all the others are cleared. Glyphs without a table, as in utf8 fonts, are passed over.
    for (int n = 0; n < glyphs->GetNodeCount(); n++) {
        const EngineDataNode *node = glyphs->GetNodeByIndex(n);
        const char *tags = node ? node->GetAttribute("tags") : nullptr;
        const char *id_text = node ? node->GetAttribute("id") : nullptr;
        if (!tags || !id_text || !HasTagWord(tags, "DISABLE_AUTOKERN"))
            continue;
        int id = KV_StrToInt(id_text, -1);
        if (id < 0 || id >= font->glyph_count || !font->glyphs[id].kerning)
            continue;
        memset(font->glyphs[id].kerning, 0, (size_t)font->glyph_count);
        for (int32_t j = 0; j < font->glyph_count; j++)
            if (font->glyphs[j].kerning)
                font->glyphs[j].kerning[id] = 0;
    }

    font->baseline = font->height - 2;
    // The sum is cut to a whole number: height 20 with padding 1.5 gives 21.
    font->line_spacing = (int32_t)((float)font->height + line_padding);
    return true;
}

bool KVI_ExtractGlyphs(KvFont *font, KvBitmap *image, const EngineDataArray *glyphs, int spacing,
                       float scale) {
    // Nodes are matched to the strip by order alone: each takes the next blocks of non-empty
    // columns from the left. The glyph order in the XML must therefore be the order in the image.
    // On false, glyphs that were already cut stay in the font.
    if (!font || !image || !glyphs || !HasPixels(image) || !font->glyphs)
        return false;
    const char *font_name = FontName(font);
    KVI_BleedTransparentPixels(image);
    const int width = image->image_width;
    const int height = image->image_height;

    // Blank rows above and below the artwork are left out. `top` becomes the common origin of
    // every y_offset, so glyphs keep their heights relative to each other.
    int top = 0;
    while (top < height && KVI_IsRowEmpty(image, top))
        top++;
    int bottom = height - 1;
    while (bottom >= 0 && KVI_IsRowEmpty(image, bottom))
        bottom--;
    if (top >= height) {
        KVI_ReportPopup(KV_LOG_WARNING, "No pixels found in font '%s' input bitmap.\n", font_name);
        return false;
    }
    // Tested once up front, because each test walks a whole column and the loops below visit
    // columns repeatedly.
    std::vector<bool> empty_column((size_t)width);
    for (int x = 0; x < width; x++)
        empty_column[(size_t)x] = KVI_IsColumnEmpty(image, x);

    const int node_count = glyphs->GetNodeCount();
    // The first column not yet taken by a glyph; it only moves right.
    int cursor = 0;
    int n = 0;
    for (; n < node_count; n++) {
        const EngineDataNode *node = glyphs->GetNodeByIndex(n);
        const char *id_text = node ? node->GetAttribute("id") : nullptr;
        if (!id_text) {
            KVI_ReportPopup(KV_LOG_WARNING, "No id defined for glyph #%d in font '%s'\n", n,
                            font_name);
            continue;
        }
        int id = KV_StrToInt(id_text, -1);
        // A refused node takes no columns, so its pixels, if there are any, fall to the next
        // accepted node.
        if (id < kFirstGlyphId || id > kLastGlyphId || id >= font->glyph_count) {
            KVI_ReportPopup(KV_LOG_WARNING, "Font '%s' Glyph #%d index %d is out of bounds\n",
                            font_name, n, id);
            continue;
        }
        float extra = KV_StrToFloat(node->GetAttribute("spacing"), 0.0f);
        // Rounded to nearest, except that a requested 1 or more does not vanish: 1 at scale 0.3
        // rounds to 0 and is raised to 1.
        int own_spacing = (int)(scale * extra + 0.5f);
        if (extra >= 1.0f && own_spacing < 1)
            own_spacing = 1;
        KvGlyph *glyph = &font->glyphs[id];
        int span = KV_StrToInt(node->GetAttribute("span"), 1);

        // A glyph without pixels, such as a space. It takes nothing from the strip and its advance
        // is spacing alone. It is handled before the end-of-strip test, so it may still follow the
        // last drawn glyph.
        if (span == 0) {
            SetGlyphImage(font, glyph, 0, 0, nullptr);
            glyph->x_offset = 0;
            glyph->advance = (int16_t)(spacing + own_spacing);
            continue;
        }
        if (cursor >= width)
            break;
        // Stops at the last column so that the index stays valid. If just blank columns are left,
        // the glyph becomes that one empty column and the row check below rejects it.
        int first_column = cursor;
        while (first_column < width - 1 && empty_column[(size_t)first_column])
            first_column++;
        cursor = first_column;
        // One round per separate block. A double quote drawn in columns 4-5 and 8-9 needs span 2:
        // it starts at 4, the cursor stops at 10, and the glyph is 6 wide with the gap included.
        for (int k = 0; k < span; k++) {
            while (cursor < width && empty_column[(size_t)cursor])
                cursor++;
            while (cursor < width && !empty_column[(size_t)cursor])
                cursor++;
        }
        int end_column = cursor;

        // first_row starts below the artwork and end_row at its top, so a span without pixels
        // leaves them crossed and is caught before a size is worked out from them.
        int first_row = bottom + 1;
        for (int y = top; y <= bottom; y++) {
            if (!KVI_IsRowSpanEmpty(image, y, first_column, end_column)) {
                first_row = y;
                break;
            }
        }
        int end_row = top;
        for (int y = bottom; y >= top; y--) {
            if (!KVI_IsRowSpanEmpty(image, y, first_column, end_column)) {
                end_row = y + 1;
                break;
            }
        }
        if (first_row >= end_row) {
            KVI_ReportPopup(
                KV_LOG_WARNING,
                "Sanity check failed for glyph (%d/%d): glyph_end_y <= glyph_start_y (%d <= %d). "
                "X0=%d X1=%d. Hint: check the (\") character on different inputs.\n",
                n + 1, node_count, end_row, first_row, first_column, end_column);
            return false;
        }

        int glyph_width = end_column - first_column;
        int glyph_height = end_row - first_row;
        uint8_t *pixels = (uint8_t *)malloc((size_t)glyph_width * (size_t)glyph_height * 4);
        if (!pixels)
            return false;
        // Copied row by row because a strip row is wider than a glyph row.
        for (int y = 0; y < glyph_height; y++)
            memcpy(pixels + (size_t)y * (size_t)glyph_width * 4,
                   image->pixels +
                       ((size_t)(first_row + y) * (size_t)width + (size_t)first_column) * 4,
                   (size_t)glyph_width * 4);
        SetGlyphImage(font, glyph, glyph_width, glyph_height, pixels);
        glyph->x_offset = 0;
        glyph->y_offset = (int16_t)(first_row - top);
        glyph->advance = (int16_t)(glyph_width + spacing + own_spacing);
    }
    // The loop was left early, so the strip ran out before the definitions did.
    if (n < node_count) {
        KVI_ReportPopup(
            KV_LOG_WARNING,
            "Input bitmap for '%s' contains %d glyphs LESS than the XML definition file!\n",
            font_name, node_count - n);
        return false;
    }

    // Counts the blocks that no node claimed. This is just a warning and the font is kept; a
    // two-part glyph listed with span 1 is one way to get here.
    int unused = 0;
    for (int x = cursor; x < width;) {
        while (x < width && empty_column[(size_t)x])
            x++;
        if (x >= width)
            break;
        unused++;
        while (x < width && !empty_column[(size_t)x])
            x++;
    }
    if (unused > 0)
        KVI_ReportPopup(
            KV_LOG_WARNING,
            "Input bitmap for '%s' has %d unused pixel blocks - all glyphs may not have been "
            "read properly! Hint: check the (\") character on different inputs.\n",
            font_name, unused);
    return true;
}

// ---------------------------------------------------------------------------
// Kerning
// ---------------------------------------------------------------------------

void KVI_DetermineKernPairs(KvFont *font, int kern_padding, float threshold) {
    // Fills tables the caller has allocated, each with glyph_count entries; glyphs with a null
    // table are skipped. Every entry is overwritten, and pairs that are not kerned get the padding
    // alone.
    if (!font || !font->glyphs || font->glyph_count <= 0)
        return;
    const int count = font->glyph_count;
    // Each glyph's edges are measured once; the pairs then only compare rows.
    std::vector<GlyphMargins> margins((size_t)count);
    for (int i = 0; i < count; i++)
        MeasureMargins(font->glyphs[i], threshold, &margins[(size_t)i]);
    for (int i = 0; i < count; i++) {
        bool left_kernable = KVI_IsKernableChar(GlyphCharacter(font, i));
        for (int j = 0; j < count; j++) {
            int value = 0;
            if (left_kernable && KVI_IsKernableChar(GlyphCharacter(font, j)))
                value = KernDistance(font->glyphs[i], margins[(size_t)i], font->glyphs[j],
                                     margins[(size_t)j]);
            // Warns without stopping; the value is still stored, clamped, below.
            if (std::abs(kern_padding + value) > KV_FONT_KERN_SANITY_LIMIT)
                KVI_ReportPopup(
                    KV_LOG_WARNING,
                    "Sanity check fail: KVI_DetermineKernPairs for chars #%d and #%d has too "
                    "large padding (%d) and kern_padding (%d) total. Total needs to fit into "
                    "8-bit signed int in selected mft format!\n",
                    i, j, value, kern_padding);
            // Held at the byte's limits: a wrapped value would push the pair apart instead.
            if (font->glyphs[j].kerning)
                font->glyphs[j].kerning[i] =
                    (int8_t)std::min(127, std::max(-128, value + kern_padding));
        }
    }
}

// Measures one pair afresh. The result has no padding, clamp or test for kernable characters, so
// it can differ from the entry stored in the font.
int KVI_GetKernDistance(const KvFont *font, int left, int right, float threshold) {
    if (!font || !font->glyphs || left < 0 || right < 0 || left >= font->glyph_count ||
        right >= font->glyph_count)
        return 0;
    GlyphMargins left_margins;
    GlyphMargins right_margins;
    MeasureMargins(font->glyphs[left], threshold, &left_margins);
    MeasureMargins(font->glyphs[right], threshold, &right_margins);
    return KernDistance(font->glyphs[left], left_margins, font->glyphs[right], right_margins);
}

// A pair with one of these on either side keeps its normal distance, whatever its margins are.
bool KVI_IsKernableChar(int character) {
    return character != ' ' && character != '-' && character != '_';
}

// ---------------------------------------------------------------------------
// Inputs and scales
// ---------------------------------------------------------------------------

float KVI_ParseScaleText(const char *text, float fallback) {
    // "2" gives 2 and "3/2" gives 1.5. The first slash splits the text and both sides must be
    // whole numbers or decimals, so "1/2/3" and "1/0" give the fallback. Negative results are let
    // through, so callers check the range.
    if (!text)
        return fallback;
    const char *slash = strchr(text, '/');
    double value = 0.0;
    if (!slash)
        return ReadNumber(text, &value) ? (float)value : fallback;
    OwnedString numerator = OwnedString::Format("%.*s", (int)(slash - text), text);
    double top = 0.0;
    double below = 0.0;
    if (!ReadNumber(numerator.Get(), &top) || !ReadNumber(slash + 1, &below) || below == 0.0)
        return fallback;
    return (float)(top / below);
}

float KVI_ParseInputScale(const char *id) {
    if (!KV_StrStartsWith(id, "INPUT@"))
        return 1.0f;
    // Skips the six characters of "INPUT@". The x has to go because the number reader refuses
    // trailing letters: "INPUT@3/2x" leaves "3/2" and gives 1.5.
    OwnedString rest(id + 6);
    rest.Replace("x", "");
    rest.Replace("X", "");
    float value = KVI_ParseScaleText(rest.Get(), 1.0f);
    // A scale of nothing would divide the output by zero.
    return std::isfinite(value) && value > 0.0f ? value : 1.0f;
}

const char *KVI_ChooseFontInput(const EngineDataArray *settings, float scale) {
    if (!settings)
        return nullptr;
    // The answer is the node's own id string, not a copy, so it depends on the settings staying
    // loaded. It is null when no id starts with INPUT.
    const char *kept = nullptr;
    float kept_scale = 0.0f;
    for (int i = 0; i < settings->GetNodeCount(); i++) {
        const EngineDataNode *node = settings->GetNodeByIndex(i);
        const char *id = node ? node->GetId() : nullptr;
        if (!KV_StrStartsWith(id, "INPUT"))
            continue;
        float input_scale = KVI_ParseInputScale(id);
        // A match this close ends the search, even if an earlier input was being kept.
        if (std::fabs(input_scale - scale) <= 0.01f) {
            kept = id;
            break;
        }
        // Moves to a larger input while the kept one is still too small. For scale 1.5 with inputs
        // 1, 2 and 4 in that order, 1 is kept, then 2 replaces it, and 4 is passed over because 2
        // already covers the scale. A larger input listed first is not given up for a smaller one,
        // so order matters.
        if (!kept || (kept_scale < input_scale && kept_scale < scale)) {
            kept = id;
            kept_scale = input_scale;
        }
    }
    if (kept)
        KVI_ReportPrint("Selecting bitmap input '%s' for scale %.2fx (closest match).\n", kept,
                        (double)scale);
    return kept;
}

// ---------------------------------------------------------------------------
// Pixel tests
// ---------------------------------------------------------------------------

bool KVI_IsColumnEmpty(const KvBitmap *bitmap, int x) {
    // Any alpha above 0 makes the column non-empty, unlike the margin test, which uses a
    // threshold. Columns outside the image count as empty.
    if (!bitmap || !HasPixels(bitmap) || x < 0 || x >= bitmap->image_width)
        return true;
    for (int y = 0; y < bitmap->image_height; y++)
        if (AlphaAt(bitmap, x, y) != 0)
            return false;
    return true;
}

bool KVI_IsRowEmpty(const KvBitmap *bitmap, int y) {
    // The argument is evaluated before the callee's null check, so the width needs a check of its
    // own.
    return KVI_IsRowSpanEmpty(bitmap, y, 0, bitmap ? bitmap->image_width : 0);
}

// `end` is exclusive and both ends are clamped to the image; an empty range counts as empty.
bool KVI_IsRowSpanEmpty(const KvBitmap *bitmap, int y, int first, int end) {
    if (!bitmap || !HasPixels(bitmap) || y < 0 || y >= bitmap->image_height)
        return true;
    if (first < 0)
        first = 0;
    if (end > bitmap->image_width)
        end = bitmap->image_width;
    for (int x = first; x < end; x++)
        if (AlphaAt(bitmap, x, y) != 0)
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// TrueType
// ---------------------------------------------------------------------------

bool KVI_CreateFontGlyphBitmapsFromTTF(KvFont *font, const char *ttf_path, int size_px,
                                       const char *style) {
    (void)font;
    (void)ttf_path;
    (void)size_px;
    (void)style;
    // The false result is what ends the TrueType route, since GenerateFromTrueType passes it on.
    KVI_ReportPopup(KV_LOG_WARNING, "KVI_CreateFontGlyphBitmapsFromTTF not available.\n");
    return false;
}

bool KVI_CreateFontGlyphsArrayFromStrings(KvFont *font, const char *strings_path) {
    (void)font;
    (void)strings_path;
    KVI_ReportPopup(KV_LOG_WARNING, "KVI_CreateFontGlyphsArrayFromStrings not available.\n");
    return false;
}

bool KVI_CreateFontSourceBitmapFromTTF(KvFont *font, const char *ttf_path, int size_px) {
    (void)font;
    (void)ttf_path;
    (void)size_px;
    KVI_ReportPopup(KV_LOG_WARNING, "KVI_CreateFontSourceBitmapFromTTF not available.\n");
    return false;
}

// ---------------------------------------------------------------------------
// Scaling
// ---------------------------------------------------------------------------

bool KVI_ScaleFont(KvFont *font, float factor) {
    // Changes the font in place. Whole numbers are cut toward zero, so scaling is not reversible:
    // a height of 21 goes to 10 at 0.5 and back to 20 at 2. For accurate sizes, scale once from
    // the original metrics.
    if (!font || !font->glyphs || font->glyph_count <= 0 || !std::isfinite(factor) ||
        factor < 0.001f)
        return false;
    font->height = (int32_t)((float)font->height * factor);
    font->baseline = (int32_t)((float)font->baseline * factor);
    font->line_spacing = (int32_t)((float)font->line_spacing * factor);
    for (int32_t i = 0; i < font->glyph_count; i++) {
        KvGlyph *glyph = &font->glyphs[i];
        glyph->x_offset = (int16_t)((float)glyph->x_offset * factor);
        glyph->y_offset = (int16_t)((float)glyph->y_offset * factor);
        glyph->advance = (int16_t)((float)glyph->advance * factor);
        // The null check in the condition skips glyphs without a table, as in utf8 fonts.
        for (int32_t k = 0; glyph->kerning && k < font->glyph_count; k++)
            glyph->kerning[k] = (int8_t)((float)glyph->kerning[k] * factor);
        KvBitmap *image = &glyph->image;
        if (!HasPixels(image))
            continue;
        KvBitmap resized;
        memset(&resized, 0, sizeof(resized));
        // Thin glyphs keep at least one pixel: 3 wide at 0.25 would otherwise become 0.
        int width = std::max(1, (int)((float)image->image_width * factor));
        int height = std::max(1, (int)((float)image->image_height * factor));
        if (!KVI_CreateImageResized(&resized, image, width, height))
            continue;
        if (image->name) {
            // Textures of the old size would be drawn with the new one's rectangle.
            KVI_LockBitmap(image);
            KVI_ReleaseBitmapHardwareData(image);
            KVI_UnlockBitmap(image);
        }
        // Frees the old pixels and takes over the resized buffer, so `resized` needs no free here.
        // It has to follow the resize, which reads the old pixels.
        SetGlyphImage(font, glyph, width, height, resized.pixels);
    }
    return true;
}
