// Text layout: glyph placement with offsets and kerning, markup, wrapping, alignment, the text
// transform, measuring, the UTF-8 path and the character helpers. Glyph quads are read back
// from the recording renderer.
// test-labels: threads
#include "text-layout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bitmap-test-env.h"
#include "core-state.h"
#include "draw-batcher.h"
#include "draw.h"

namespace {

// One quad as the tests see it, rebuilt by Drawn() from six recorded vertices. The four edges are
// the smallest box around those vertices, so for rotated text they give its extent, while the
// corners keep the real positions.
struct DrawnQuad {
    uint32_t glyph; // the character whose glyph image was drawn; 0 for other bitmaps
    float left, top, right, bottom;
    uint32_t color; // as the renderer receives it (B, G, R, A: 0xAARRGGBB)
    // Holds all six vertices of the two triangles, so corners that the triangles share appear
    // twice.
    std::vector<Vector2> corners;
};

// Fills one slot of a glyph table that KVI_ResetFontGlyphs has already sized. The fixed offsets of
// 1 and 2 return in nearly all expected positions below: a glyph drawn at pen 0 has its left edge
// at 1.
void AddGlyph(KvFont *font, int index, uint32_t code, int advance, int width, int height) {
    KvGlyph &g = font->glyphs[index];
    g.code = code;
    g.advance = (int16_t)advance;
    g.x_offset = 1;
    g.y_offset = 2;
    g.image.width = g.image.image_width = width;
    g.image.height = g.image.image_height = height;
    // A glyph without a size, such as the blank in the wide font, gets an advance but no pixels.
    // The zeroed pixels are enough for the others, because the tests look at quad positions and
    // colours, not at image content.
    if (width > 0 && height > 0) {
        g.image.pixels = (uint8_t *)calloc((size_t)width * height * 4, 1);
        g.image.flags = KV_BITMAP_HAS_ALPHA;
        g.image.cache_mode = KV_CACHE_FULL_DATA;
    }
}

// LATIN-1: printable characters 10 pixels apart with 8 x 10 images, the blank 5 pixels, '~' 11
// pixels; 'V' after 'A' is kerned by -3.
void MakeLatinFont(KvFont *font, const char *name, int glyph_count) {
    // The fonts are plain uninitialised structs, so they have to be zeroed before
    // KVI_ResetFontGlyphs works on their glyph table.
    memset(font, 0, sizeof(*font));
    font->name = strdup(name);
    font->scale = 1.0f;
    font->baseline = 10;
    font->height = 12;
    font->line_spacing = 14;
    KVI_ResetFontGlyphs(font, glyph_count);
    // In this font the slot number is the character code. Each glyph gets a kerning table with one
    // entry per glyph, so a table of a 100-glyph font may only be indexed with 0 to 99.
    for (int c = 0; c < glyph_count; c++) {
        font->glyphs[c].kerning = (int8_t *)calloc((size_t)glyph_count, 1);
        font->glyphs[c].code = (uint32_t)c;
        if (c > 32 && c < 127)
            AddGlyph(font, c, (uint32_t)c, c == '~' ? 11 : 10, 8, 10);
    }
    if (glyph_count > 32)
        font->glyphs[int(' ')].advance = 5;
    // The table belongs to the right-hand glyph and is indexed by the character before it. In "AV"
    // the pen is at 10 after the A, and the V is pulled back to 7.
    if (glyph_count > 'V')
        font->glyphs[int('V')].kerning[int('A')] = -3;
}

// UTF-8: glyphs by code, 10 pixels apart; U+5927 is 50 pixels wide.
void MakeWideFont(KvFont *font) {
    // Slots follow this list and not the character codes, so a glyph must be found by its code. A
    // character absent from the list and from the two glyphs added below, such as U+20AC, counts
    // as missing.
    const uint32_t codes[] = {'a', 'b', 'B', '|', ',', '.', 0x4E00, 0x4E8C, 0x4E09, 0x56DB, 0x3002};
    const int n = (int)(sizeof(codes) / sizeof(codes[0]));
    memset(font, 0, sizeof(*font));
    font->name = strdup("test/wide.mft");
    font->utf8 = 1;
    font->scale = 1.0f;
    font->baseline = 10;
    font->height = 12;
    font->line_spacing = 14;
    KVI_ResetFontGlyphs(font, n + 2);
    for (int i = 0; i < n; i++)
        AddGlyph(font, i, codes[i], 10, 8, 10);
    AddGlyph(font, n, ' ', 5, 0, 0);
    AddGlyph(font, n + 1, 0x5927, 50, 48, 10);
}

void FreeFont(KvFont *font) {
    KVI_ResetFontGlyphs(font, 0);
    free(font->name);
    font->name = nullptr;
}

// Builds both fonts afresh for each test and turns recorded triangles back into characters. Tests
// draw through kv, call Drawn() to flush and collect the quads, then compare glyphs, positions and
// colours.
class TextLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The batcher is a global object that outlives a single test, so it is reset here and its
        // buffers are destroyed in TearDown.
        kv_draw_batcher.Reset();
        MakeLatinFont(&latin, "test/latin.mft", 256);
        MakeWideFont(&wide);
        ASSERT_TRUE(KVI_RecreateFontAtlas(&latin));
        ASSERT_TRUE(KVI_RecreateFontAtlas(&wide));
        // Has to follow the atlas creation, since Remember() reads the textures from the glyph
        // images and skips glyphs that have none.
        Remember(&latin);
        Remember(&wide);
        env.renderer.Clear();
    }
    void TearDown() override {
        kv_draw_batcher.DestroyBuffers();
        FreeFont(&latin);
        FreeFont(&wide);
    }

    // Maps textures to character codes. A texture holds one code in the map, so glyphs can be told
    // apart only as long as no two of them share a texture. A test that builds another font must
    // register it here before it can read its characters back.
    void Remember(KvFont *font) {
        for (int i = 0; i < font->glyph_count; i++)
            if (font->glyphs[i].image.hw.texture)
                glyph_of[font->glyphs[i].image.hw.texture] = font->glyphs[i].code;
    }

    // Everything drawn since the last call, one entry per quad.
    std::vector<DrawnQuad> Drawn() {
        // Quads may still wait in the batcher after DrawText, so they are pushed to the recording
        // renderer before it is read.
        kv_draw_batcher.Flush();
        std::vector<DrawnQuad> quads;
        for (const kvtest::RecordedTriangles &list : env.renderer.triangles) {
            // Quads arrive as plain triangle lists, six vertices each. The bound leaves out an
            // incomplete group at the end instead of reading past the vertices.
            for (size_t q = 0; q + 6 <= list.vertices.size(); q += 6) {
                DrawnQuad quad;
                auto found = glyph_of.find(list.texture);
                quad.glyph = found == glyph_of.end() ? 0 : found->second;
                // The edges start inverted and far outside the drawing area, so the first vertex
                // replaces all four.
                quad.left = quad.top = 1e9f;
                quad.right = quad.bottom = -1e9f;
                // The first vertex stands for the whole quad, so a colour that varied between
                // corners would go unnoticed here.
                quad.color = list.vertices[q].color;
                for (size_t v = q; v < q + 6; v++) {
                    const KvVertex &vertex = list.vertices[v];
                    quad.left = std::min(quad.left, vertex.x);
                    quad.right = std::max(quad.right, vertex.x);
                    quad.top = std::min(quad.top, vertex.y);
                    quad.bottom = std::max(quad.bottom, vertex.y);
                    quad.corners.push_back(Vector2(vertex.x, vertex.y));
                }
                quads.push_back(quad);
            }
        }
        // Emptying the list makes the next call return only what is drawn from now on, which lets
        // one test check several drawings in turn.
        env.renderer.triangles.clear();
        return quads;
    }

    // Joins the quads into a string in drawing order. Bitmaps that are not registered glyphs and
    // characters from 128 up both become '#'.
    static std::string Glyphs(const std::vector<DrawnQuad> &quads) {
        std::string text;
        for (const DrawnQuad &q : quads)
            text += q.glyph && q.glyph < 128 ? (char)q.glyph : '#';
        return text;
    }

    BitmapTestEnv env;
    KvFont latin;
    KvFont wide;
    std::map<RendImpTexture *, uint32_t> glyph_of;
};

TEST_F(TextLayoutTest, GlyphsSitAtThePenPlusTheirOffsetsWithKerning) {
    // The line's top is y + (baseline - height) = 48; every glyph is 1 right and 2 down.
    float width = kv->DrawText(&latin, 100.0f, 50.0f, "AV b");
    EXPECT_FLOAT_EQ(32.0f, width) << "10 + (10 - 3) + 5 + 10";
    std::vector<DrawnQuad> quads = Drawn();
    ASSERT_EQ("AVb", Glyphs(quads));
    const float lefts[] = {101.0f, 108.0f, 123.0f};
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(lefts[i], quads[i].left) << i;
        EXPECT_FLOAT_EQ(50.0f, quads[i].top);
        EXPECT_FLOAT_EQ(8.0f, quads[i].right - quads[i].left);
        EXPECT_FLOAT_EQ(10.0f, quads[i].bottom - quads[i].top);
    }

    // Glyphs that have not reached the GPU yet are left out rather than drawn as blocks.
    latin.glyphs[int('b')].image.hw.on_gpu = 0;
    kv->DrawText(&latin, 0.0f, 0.0f, "ab");
    EXPECT_EQ("a", Glyphs(Drawn()));
}

TEST_F(TextLayoutTest, TwoBarsDrawOneLiteralBarInBothKindsOfFont) {
    for (KvFont *font : {&latin, &wide}) {
        SCOPED_TRACE(font->name);
        kv->DrawText(font, 0.0f, 0.0f, "a||b");
        std::vector<DrawnQuad> quads = Drawn();
        ASSERT_EQ("a|b", Glyphs(quads));
        // The bar advances like an ordinary glyph: 10 for the a, 10 for the single bar, plus the
        // offset of 1.
        EXPECT_FLOAT_EQ(21.0f, quads[2].left);
    }
}

// The expected alpha repeats the float arithmetic and the truncation of the drawing state, because
// a product slightly below 128 would be cut to 127. Writing 0x80 directly would depend on that
// rounding.
TEST_F(TextLayoutTest, ColourTagsChangeTheColourForTheRestAndAfterTheText) {
    // The alpha pair 80 as the drawing state packs it.
    const uint32_t alpha = (uint32_t)(int32_t)(255.0f * (128.0f * (1.0f / 255.0f))) << 24;
    kv->DrawText(&latin, 0.0f, 0.0f, "a|#ff000080|Hi");
    std::vector<DrawnQuad> quads = Drawn();
    ASSERT_EQ("aHi", Glyphs(quads));
    EXPECT_EQ(0xffffffffu, quads[0].color);
    EXPECT_EQ(alpha | 0xff0000u, quads[1].color);
    EXPECT_EQ(alpha | 0xff0000u, quads[2].color);
    EXPECT_FLOAT_EQ(20.0f, quads[2].left - quads[0].left) << "tags take no width";
    // The tag changes the shared drawing state and not just this text. The next DrawText below
    // relies on that: its tag gives no alpha, so the 80 from the first text is still in force.
    const KvDrawState *state = KVI_GetDrawState();
    EXPECT_FLOAT_EQ(1.0f, state->r);
    EXPECT_FLOAT_EQ(0.0f, state->g);
    EXPECT_FLOAT_EQ(0.0f, state->b);
    EXPECT_NEAR(128.0f / 255.0f, state->a, 1e-6);

    kv->DrawText(&wide, 0.0f, 0.0f, "|00ff00|a");
    EXPECT_EQ(alpha | 0x00ff00u, Drawn()[0].color) << "without # and alpha; the alpha stays";
}

TEST_F(TextLayoutTest, ShortColourTagsReadNothingPastTheirText) {
    struct Case {
        const char *text;
        std::string glyphs;
        uint32_t color; // of the last glyph
    };
    // Missing digits count as 0 and are not taken from the text after the closing bar. "1"
    // therefore becomes red 0x10, and "ABC" becomes AB, C0, 00. In the first case the 00ff behind
    // the tag is drawn as text.
    const Case cases[] = {
        {"|#ff|00ffz", "00ffz", 0xffff0000u},
        {"|#1|Q", "Q", 0xff100000u},
        {"|ABC|Q", "Q", 0xffabc000u},
        {"Q|#0000ff", "Q", 0xffffffffu}, // an open tag ends the text
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Colour tags outlast their text, so each case has to start again from opaque white.
        // Otherwise the last case, whose open tag sets nothing, would show the colour of the case
        // before it.
        kv->SetColor(1.0f, 1.0f, 1.0f);
        kv->SetAlpha(1.0f);
        kv->DrawText(&latin, 0.0f, 0.0f, "%s", c.text);
        std::vector<DrawnQuad> quads = Drawn();
        ASSERT_EQ(c.glyphs, Glyphs(quads));
        EXPECT_EQ(c.color, quads.back().color);
    }
}

TEST_F(TextLayoutTest, ImageTagsPlaceTheImageInTheLineAndMoveThePen) {
    ASSERT_TRUE(env.WriteImage("img/star.png", 10, 6, Rgba{255, 255, 255, 255}));
    KvBitmap *star = kv->GetBitmap("img/star.png");
    ASSERT_NE(nullptr, star);
    env.renderer.triangles.clear();

    for (KvFont *font : {&latin, &wide}) {
        SCOPED_TRACE(font->name);
        // The 10 x 6 image at scale 2 covers 20 x 12 pixels and moves the pen from 100 to 120. The
        // a then starts at 121 with its offset, and the total width is 20 + 10 = 30.
        float width =
            kv->DrawText(font, 100.0f, 50.0f, "|img color=#00ff00 src='img/star.png' scale=2|a");
        std::vector<DrawnQuad> quads = Drawn();
        ASSERT_EQ("#a", Glyphs(quads));
        // Centred 10 pixels after the pen; vertically on the letter a: 48 + 3 + 2 + (10 - 2) / 2.
        EXPECT_FLOAT_EQ(100.0f, quads[0].left);
        EXPECT_FLOAT_EQ(120.0f, quads[0].right);
        EXPECT_FLOAT_EQ(57.0f, (quads[0].top + quads[0].bottom) / 2.0f);
        EXPECT_FLOAT_EQ(12.0f, quads[0].bottom - quads[0].top);
        EXPECT_EQ(0xff00ff00u, quads[0].color);
        EXPECT_FLOAT_EQ(121.0f, quads[1].left);
        EXPECT_EQ(0xffffffffu, quads[1].color) << "the tag's colour is the image's only";
        EXPECT_FLOAT_EQ(30.0f, width);
        EXPECT_FLOAT_EQ(30.0f, kv->GetTextWidth(font, "|i src='img/star.png' scale=2|a"));
    }

    // An unknown image places nothing and takes no width.
    EXPECT_FLOAT_EQ(10.0f, kv->GetTextWidth(&latin, "|i src='img/none.png' scale=2|a"));
}

TEST_F(TextLayoutTest, OverlongImageTagValuesAreRefused) {
    ASSERT_TRUE(env.WriteImage("img/star.png", 10, 6, Rgba{255, 255, 255, 255}));
    int slots = KVI_GetBitmapSlotCount();
    std::string long_name = "|i src='" + std::string(600, 'n') + ".png'|a";
    // Only the a is measured: the tag is consumed, but its image contributes no width.
    EXPECT_FLOAT_EQ(10.0f, kv->GetTextWidth(&latin, "%s", long_name.c_str()));
    EXPECT_EQ(slots, KVI_GetBitmapSlotCount()) << "no lookup for a name that does not fit";

    std::string long_scale = "|i src='img/star.png' scale=2" + std::string(600, '0') + "|a";
    // The image counts with its unscaled width, 10, followed by 10 for the a.
    EXPECT_FLOAT_EQ(20.0f, kv->GetTextWidth(&latin, "%s", long_scale.c_str()))
        << "the scale keeps its default";

    KvImageTag tag;
    const char text[] = "i color=#12345 src='x'";
    // The parser takes the text between the bars together with its length. The four floats are the
    // colour to start from, and the tag has no alpha digits, so the alpha stays at 0.25.
    KVI_ParseImageTag(text, (int)strlen(text), 0.5f, 0.5f, 0.5f, 0.25f, &tag);
    EXPECT_NEAR(0x12 / 255.0, tag.r, 1e-6);
    EXPECT_NEAR(0x50 / 255.0, tag.b, 1e-6) << "the missing digit counts as 0";
    EXPECT_FLOAT_EQ(0.25f, tag.a);
}

TEST_F(TextLayoutTest, AlignmentMovesLinesAndBlocks) {
    // "ABCDEFGHI~" is 101 pixels wide; one line of 14.
    struct Case {
        KvTextAlign align;
        float left;
        float top;
    };
    // The width is nine times 10 plus 11 for '~', an odd number that shows the rounding: centring
    // moves the text by 50, not 50.5, so the left edge is 100 - 50 + 1 = 51. Vertically the block
    // moves by 14 or 7. When flags are combined, right wins over horizontal centring and bottom
    // over vertical centring.
    const Case cases[] = {
        {KV_ALIGN_TOP_LEFT, 101.0f, 50.0f}, {KV_ALIGN_RIGHT, 0.0f, 50.0f},
        {KV_ALIGN_HCENTER, 51.0f, 50.0f},   {KV_ALIGN_RIGHT | KV_ALIGN_HCENTER, 0.0f, 50.0f},
        {KV_ALIGN_BOTTOM, 101.0f, 36.0f},   {KV_ALIGN_VCENTER, 101.0f, 43.0f},
        {KV_ALIGN_CENTER, 51.0f, 43.0f},    {KV_ALIGN_BOTTOM | KV_ALIGN_VCENTER, 101.0f, 36.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.align);
        kv->SetTextAlign(c.align);
        kv->DrawText(&latin, 100.0f, 50.0f, "ABCDEFGHI~");
        std::vector<DrawnQuad> quads = Drawn();
        ASSERT_EQ(10u, quads.size());
        EXPECT_FLOAT_EQ(c.left, quads[0].left);
        EXPECT_FLOAT_EQ(c.top, quads[0].top);
    }
}

TEST_F(TextLayoutTest, TheTextBoxWidthBreaksLatinTextAtBlanksOnly) {
    KvTextState *state = KVI_GetTextState();
    EXPECT_FLOAT_EQ(KV_TEXTBOX_NO_LIMIT, state->textbox_width) << "no limit from the start";
    for (float width : {0.0f, 0.05f, -3.0f, NAN}) {
        // A real limit is set first, so the check proves that the next call removes it and does
        // not merely leave an earlier "no limit" in place.
        kv->SetTextboxWidth(35.0f);
        kv->SetTextboxWidth(width);
        EXPECT_FLOAT_EQ(64000.0f, state->textbox_width) << width;
    }

    struct Case {
        float box;
        const char *text;
        int lines;
        float widest;
    };
    // A box of 0 means no limit. The blank at which a line breaks does not count: with a box of 35
    // the widest line is 30, not 35. Newlines count even at the ends, so "ab" followed by a
    // newline is two lines high.
    const Case cases[] = {
        {0.0f, "aaa bbb ccc", 1, 100.0f}, {35.0f, "aaa bbb ccc", 3, 30.0f},
        {35.0f, "aaaaaaaa b", 2, 80.0f}, // a long word stays whole
        {65.0f, "aaa bbb", 2, 30.0f},    // 30 + 30 + 5 reaches the width
        {66.0f, "aaa bbb", 1, 65.0f},     {0.0f, "a\n\nb", 3, 10.0f},
        {0.0f, "\nb", 2, 10.0f},          {0.0f, "ab\n", 2, 20.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        kv->SetTextboxWidth(c.box);
        float width = 0.0f, height = 0.0f;
        kv->GetTextSize(&latin, &width, &height, "%s", c.text);
        EXPECT_FLOAT_EQ(c.widest, width);
        EXPECT_FLOAT_EQ((float)(c.lines - 1) * 14.0f + 14.0f, height);
        EXPECT_FLOAT_EQ(c.widest, kv->DrawText(&latin, 0.0f, 0.0f, "%s", c.text));
        // The result is dropped on purpose; the call empties the recording so that the quads read
        // after the loop belong to the last text alone.
        Drawn();
    }

    kv->SetTextboxWidth(35.0f);
    kv->DrawText(&latin, 0.0f, 0.0f, "aaa bbb");
    std::vector<DrawnQuad> quads = Drawn();
    ASSERT_EQ("aaabbb", Glyphs(quads));
    // The second line starts with the b itself at the left edge; the blank before it takes up no
    // room there.
    EXPECT_FLOAT_EQ(1.0f, quads[3].left);
    EXPECT_FLOAT_EQ(quads[0].top + 14.0f, quads[3].top);
}

TEST_F(TextLayoutTest, ScaledTextWrapsAtTheScaledWidthButMeasuresAtTheFullOne) {
    kv->SetTextboxWidth(70.0f);
    kv->SetTextTransform(2.0f, 1.0f, 0.0f);
    float width = 0.0f, height = 0.0f;
    // Measuring compares the unscaled 65 with the full 70, so the text stays on one line. Drawing
    // compares it with 70 / 2 = 35 and breaks after the first word. A measured size can therefore
    // differ from what is drawn when a scale is set.
    kv->GetTextSize(&latin, &width, &height, "aaa bbb");
    EXPECT_FLOAT_EQ(130.0f, width) << "one line of 65, twice as wide";
    EXPECT_FLOAT_EQ(14.0f, height);

    kv->DrawText(&latin, 100.0f, 50.0f, "aaa bbb");
    std::vector<DrawnQuad> quads = Drawn();
    ASSERT_EQ("aaabbb", Glyphs(quads));
    // About the origin (100, 48): x doubles, y stays.
    EXPECT_FLOAT_EQ(102.0f, quads[0].left);
    EXPECT_FLOAT_EQ(118.0f, quads[0].right);
    EXPECT_FLOAT_EQ(50.0f, quads[0].top);
    EXPECT_FLOAT_EQ(102.0f, quads[3].left) << "the second word starts the second line";
    // The second line lies 14 below the first, since only the horizontal scale is 2.
    EXPECT_FLOAT_EQ(64.0f, quads[3].top);
}

TEST_F(TextLayoutTest, RotatedTextTurnsAboutTheOrigin) {
    kv->SetTextTransform(1.0f, 1.0f, (float)(kPiDouble / 2.0));
    kv->DrawText(&latin, 100.0f, 50.0f, "A");
    std::vector<DrawnQuad> quads = Drawn();
    ASSERT_EQ(1u, quads.size());
    // The corner (101, 50) lies (1, 2) from the origin (100, 48) and turns to (-2, 1).
    bool found = false;
    // The search goes over the single corners because the bounding box would not show which way
    // the glyph turned. The tolerance absorbs the rounding of the sine and cosine.
    for (const Vector2 &p : quads[0].corners)
        if (std::fabs(p.x - 98.0f) < 1e-3f && std::fabs(p.y - 49.0f) < 1e-3f)
            found = true;
    EXPECT_TRUE(found);
    EXPECT_NEAR(10.0f, quads[0].right - quads[0].left, 1e-3f) << "the height lies across";
}

TEST_F(TextLayoutTest, Utf8TextBreaksBetweenCharactersAndKeepsPunctuation) {
    kv->SetTextboxWidth(35.0f);
    struct Case {
        const char *text;
        int lines;
        float widest;
    };
    const Case cases[] = {
        {"\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B", 2, 30.0f}, // 4 characters
        {"\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE3\x80\x82", 1, 40.0f}, // the full stop stays
        {"\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89,", 1, 40.0f},
        {"\xE5\xA4\xA7\xE5\xA4\xA7", 2, 50.0f}, // wider than the box: alone on its line
        {"ab ab", 2, 20.0f},
        {"a\nb", 2, 10.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        float width = 0.0f, height = 0.0f;
        kv->GetTextSize(&wide, &width, &height, "%s", c.text);
        EXPECT_FLOAT_EQ(c.widest, width);
        EXPECT_FLOAT_EQ((float)c.lines * 14.0f, height);
    }

    kv->DrawText(&wide, 0.0f, 0.0f, "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B");
    std::vector<DrawnQuad> quads = Drawn();
    ASSERT_EQ(4u, quads.size());
    EXPECT_EQ(0x56DBu, quads[3].glyph);
    EXPECT_FLOAT_EQ(1.0f, quads[3].left);
    EXPECT_FLOAT_EQ(quads[0].top + 14.0f, quads[3].top);

    // A literal bar that does not fit moves to the next line whole.
    kv->DrawText(&wide, 0.0f, 0.0f, "aaa||");
    quads = Drawn();
    ASSERT_EQ("aaa|", Glyphs(quads));
    EXPECT_FLOAT_EQ(1.0f, quads[3].left);
}

TEST_F(TextLayoutTest, MissingUtf8GlyphsAreSkippedWithAWarning) {
    // The literal is split because a hex escape takes in all hex digits that follow, and the b
    // would be read as part of it.
    kv->DrawText(&wide, 0.0f, 0.0f,
                 "a\xE2\x82\xAC"
                 "b");
    std::vector<DrawnQuad> quads = Drawn();
    ASSERT_EQ("ab", Glyphs(quads));
    // The b sits where it would without the missing character, at 10 + 1, so the skipped character
    // takes no width.
    EXPECT_FLOAT_EQ(11.0f, quads[1].left);
    EXPECT_LE(1, env.log->Count(RecordingLog::POPUP,
                                "Font 'test/wide.mft' Missing unicode 8364 (0x20ac) ('?')\n"));
}

TEST_F(TextLayoutTest, Latin1TextNeverReadsPastASmallFontsGlyphs) {
    KvFont small;
    MakeLatinFont(&small, "test/small.mft", 100);
    ASSERT_TRUE(KVI_RecreateFontAtlas(&small));
    // SetUp registers only its own two fonts, and without this call the glyphs of the small one
    // would read back as '#'.
    Remember(&small);
    // 'c' is glyph 99, the last one; 'd' and beyond do not exist, also as kerning neighbours.
    float width = kv->DrawText(&small, 0.0f, 0.0f,
                               "cdz\xff"
                               "c");
    EXPECT_EQ("cc", Glyphs(Drawn()));
    EXPECT_FLOAT_EQ(20.0f, width);
    // 10 for the c and 5 for the blank; the characters beyond the table add nothing to the
    // measured width either.
    EXPECT_FLOAT_EQ(15.0f, kv->GetTextWidth(&small, "c dz"));
    FreeFont(&small);
}

TEST_F(TextLayoutTest, TextCallsDoNothingWithoutAFontOrFormat) {
    KvFont empty;
    memset(&empty, 0, sizeof(empty));
    // Starting at 5 shows in the first round that GetTextSize writes zeros to its outputs instead
    // of returning early and leaving them as they were.
    float width = 5.0f, height = 5.0f;
    for (KvFont *font : {(KvFont *)nullptr, &empty}) {
        EXPECT_FLOAT_EQ(0.0f, kv->DrawText(font, 0.0f, 0.0f, "abc"));
        EXPECT_FLOAT_EQ(0.0f, kv->GetTextWidth(font, "abc"));
        EXPECT_FLOAT_EQ(0.0f, kv->GetTextHeight(font, "abc"));
        kv->GetTextSize(font, &width, &height, "abc");
        EXPECT_FLOAT_EQ(0.0f, width);
        EXPECT_FLOAT_EQ(0.0f, height);
    }
    // Reached through an unchecked pointer, as a script binding would call it.
    float (*draw_text)(KvFont *, float, float, const char *, ...) = kv->DrawText;
    EXPECT_FLOAT_EQ(0.0f, draw_text(&latin, 0.0f, 0.0f, nullptr));
    EXPECT_TRUE(Drawn().empty());

    EXPECT_FLOAT_EQ(14.0f, kv->GetTextHeight(&latin, "a"));
    // Text without characters has no height, whereas a single character already counts as a full
    // line of 14.
    EXPECT_FLOAT_EQ(0.0f, kv->GetTextHeight(&latin, "%s", ""));
    EXPECT_FLOAT_EQ(0.0f, KVI_GetTextState()->measured_width);
}

TEST_F(TextLayoutTest, TheDeprecatedScaleTagScalesLatinTextOnly) {
    kv->DrawText(&latin, 0.0f, 0.0f, "A|scale=2|B");
    std::vector<DrawnQuad> quads = Drawn();
    ASSERT_EQ("AB", Glyphs(quads));
    EXPECT_FLOAT_EQ(16.0f, quads[1].right - quads[1].left);
    EXPECT_LE(1, env.log->Count(RecordingLog::POPUP,
                                "|scale=x| tag is deprecated. Remove all references to it."));

    // With the UTF-8 font the tag is still swallowed, but the B keeps its normal width of 8.
    kv->DrawText(&wide, 0.0f, 0.0f, "a|scale=2|B");
    quads = Drawn();
    ASSERT_EQ("aB", Glyphs(quads));
    EXPECT_FLOAT_EQ(8.0f, quads[1].right - quads[1].left);

    // A scale of 0 would divide the wrap width by zero; it counts as 1.
    kv->SetTextboxWidth(35.0f);
    // Two lines of 14: at scale 1 the 65 pixels of text break at the box width of 35.
    EXPECT_FLOAT_EQ(28.0f, kv->GetTextHeight(&latin, "|scale=0|aaa bbb"));
}

// Overwrites the whole colour including alpha, so quads that were transparent become visible,
// which the alpha test below depends on.
int TintGreen(KvVertex *vertices, int32_t count, int32_t) {
    for (int i = 0; i < count; i++)
        vertices[i].color = 0xff00ff00u;
    return 0;
}

TEST_F(TextLayoutTest, VertexCallbacksSeeEveryGlyphQuad) {
    kv->PushVertexCallback(TintGreen, 0);
    kv->DrawText(&latin, 0.0f, 0.0f, "ab");
    // The first text is drawn without a transform and this one with a scale of 2, so the callback
    // is checked for both kinds of text.
    kv->SetTextTransform(2.0f, 2.0f, 0.0f);
    kv->DrawText(&latin, 0.0f, 0.0f, "c");
    // The callback is removed before Drawn() flushes, so the tint has to be in the vertices by
    // then.
    kv->PopVertexCallback();
    std::vector<DrawnQuad> quads = Drawn();
    ASSERT_EQ("abc", Glyphs(quads));
    for (const DrawnQuad &q : quads)
        EXPECT_EQ(0xff00ff00u, q.color);
}

TEST_F(TextLayoutTest, TransformedGlyphsReachTheCallbacksEvenAtAlphaZero) {
    // A callback that makes the quads opaque shows transformed text drawn at alpha 0; the
    // untransformed glyph is dropped before any callback sees it.
    struct Case {
        float scale;
        size_t quads;
    };
    const Case cases[] = {{1.0f, 0u}, {2.0f, 1u}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scale);
        kv->PushVertexCallback(TintGreen, 0);
        kv->SetTextTransform(c.scale, c.scale, 0.0f);
        kv->SetAlpha(0.0f);
        kv->DrawText(&latin, 0.0f, 0.0f, "a");
        kv->PopVertexCallback();
        std::vector<DrawnQuad> quads = Drawn();
        ASSERT_EQ(c.quads, quads.size());
        for (const DrawnQuad &q : quads)
            EXPECT_EQ(0xff00ff00u, q.color);
    }
}

// Loader threads measure while the frame thread does: each call answers with the size of its
// own text, never with one another thread measured meanwhile.
TEST_F(TextLayoutTest, MeasuringOnSeveralThreadsGivesEachCallItsOwnSize) {
    struct Case {
        const char *text;
        float width, height;
    };
    const Case cases[] = {{"i", 10.0f, 14.0f}, {"ab\ncd\neee", 30.0f, 42.0f}};
    // Many repetitions make it likely that the two threads measure at the same moment; a single
    // round could pass by luck.
    const int kRounds = 20000;
    std::atomic<int> wrong{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (const Case &c : cases) {
        // Each thread gets its own copy of the case. Everything else is captured by reference,
        // which holds because the threads are joined before those locals go out of scope.
        threads.emplace_back([&, c] {
            // Both start together, so their measurements overlap.
            ready++;
            // The 2 matches the number of cases. With a single case this loop would never end, so
            // the two have to change together.
            while (ready.load() < 2)
                std::this_thread::yield();
            for (int i = 0; i < kRounds; i++) {
                float width = 0.0f, height = 0.0f;
                kv->GetTextSize(&latin, &width, &height, "%s", c.text);
                // Exact comparison works because all sizes are small whole numbers, which a float
                // represents without rounding.
                if (width != c.width || height != c.height ||
                    kv->GetTextWidth(&latin, "%s", c.text) != c.width ||
                    kv->GetTextHeight(&latin, "%s", c.text) != c.height)
                    wrong++;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(0, wrong.load());
}

TEST_F(TextLayoutTest, DrawingAndMeasuringKeepTheirOwnLineLimits) {
    // 1022 empty lines, then a on line 1023 and b on line 1024.
    const std::string text = std::string(1022, '\n') + "a\nb";
    struct Case {
        KvFont *font;
        std::string drawn;
        int measured_lines;
    };
    const Case cases[] = {{&latin, "a", 1024}, {&wide, "ab", 1023}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.font->name);
        kv->DrawText(c.font, 0.0f, 0.0f, "%s", text.c_str());
        EXPECT_EQ(c.drawn, Glyphs(Drawn()));
        EXPECT_FLOAT_EQ(14.0f * (float)c.measured_lines,
                        kv->GetTextHeight(c.font, "%s", text.c_str()));
    }
}

TEST_F(TextLayoutTest, ImagesInUtf8TextSitOnTheGlyphInPosition97) {
    ASSERT_TRUE(env.WriteImage("img/star.png", 10, 6, Rgba{255, 255, 255, 255}));
    ASSERT_NE(nullptr, kv->GetBitmap("img/star.png"));
    // The letter a sits in position 3; position 97 holds a taller CJK glyph further down.
    KvFont big;
    memset(&big, 0, sizeof(big));
    big.name = strdup("test/big.mft");
    big.utf8 = 1;
    big.scale = 1.0f;
    big.baseline = 10;
    big.height = 12;
    big.line_spacing = 14;
    KVI_ResetFontGlyphs(&big, 100);
    for (int i = 0; i < 100; i++) {
        // The filler codes from 0x400 up are all different and never equal the two codes of
        // interest, so the a and the CJK glyph each exist once.
        uint32_t code = i == 3 ? 'a' : i == 97 ? 0x4E00 : 0x400 + (uint32_t)i;
        AddGlyph(&big, i, code, 10, 8, i == 97 ? 20 : 10);
    }
    // Must come after the loop, because AddGlyph sets the vertical offset of each glyph to 2.
    big.glyphs[97].y_offset = 6;
    ASSERT_TRUE(KVI_RecreateFontAtlas(&big));
    env.renderer.triangles.clear();

    kv->DrawText(&big, 100.0f, 50.0f, "|i src='img/star.png'|");
    std::vector<DrawnQuad> quads = Drawn();
    ASSERT_EQ(1u, quads.size());
    // 48 + 3 + 6 + (20 - 6) / 2, not the letter a's 48 + 3 + 2 + (10 - 2) / 2.
    EXPECT_FLOAT_EQ(64.0f, (quads[0].top + quads[0].bottom) / 2.0f);
    FreeFont(&big);
}

TEST(TextCharacters, Utf8DecodesByLeadByteAndStopsAtACutSequence) {
    struct Case {
        const char *text;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"Az", {'A', 'z'}},
        {"\xC3\xA9", {0xE9}},
        {"\xE4\xB8\x80", {0x4E00}},
        {"\xF0\x90\x8D\x88", {0x10348}},
        {"\x80x", {0x80, 'x'}}, // a stray continuation byte stands for itself
        {"a\xE4\xB8", {'a'}},   // cut short by the end
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t *wide = KV_Utf8Decode(c.text, 3);
        ASSERT_NE(nullptr, wide);
        // The decoded array ends with a zero, which KV_StrLen32 needs to find its length. Empty
        // text also gives an allocated array, holding just that end, and the caller releases it
        // with KV_Free32.
        EXPECT_EQ(c.expected, std::vector<uint32_t>(wide, wide + KV_StrLen32(wide)));
        KV_Free32(wide);
    }

    const char *text = "a\xC3\xA9\xE4\xB8\x80\xF0\x90\x8D\x88";
    uint32_t *wide = KV_Utf8Decode(text, 0);
    char back[32];
    // The characters take 1, 2, 3 and 4 bytes, so the round trip returns 10, the terminator not
    // counted.
    EXPECT_EQ((int)strlen(text), KVI_NarrowCopy32(back, sizeof(back), wide, 99));
    EXPECT_STREQ(text, back);
    // Of the 5 bytes one is for the terminator. The first two characters fill 3, and the next
    // needs 3 more, so it is left out whole instead of being cut.
    EXPECT_EQ(3, KVI_NarrowCopy32(back, 5, wide, 99)) << "whole characters only";
    KV_Free32(wide);

    EXPECT_EQ(0xAB, KV_HexByte('a', 'B'));
    // A character that is not a hex digit counts as 0 in its half of the byte.
    EXPECT_EQ(0x0F, KV_HexByte('|', 'f'));
}

} // namespace
