/*
 * Checks that bitmap fonts are built correctly from a strip image and an XML description. Most
 * tests draw coloured blocks into a PNG, write the matching settings and glyph nodes, run the
 * generator on a zeroed font record and then inspect glyph images, metrics, kerning and log
 * messages. The description is found through the font's name with ".xml" appended, so the name
 * given to TestFont has to match the one given to WriteSource. Kerning and scaling are also tested
 * on glyphs set by hand, without any source files. The last tests follow the generated font
 * through the loader and an external baking tool, decoding the written bytes again.
 */
#include "font-generator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bitmap-test-env.h"
#include "engine-database.h"
#include "file-system.h"
#include "image-loader.h"

namespace {

// A font record outside the table.
class TestFont {
  public:
    // Zeroing the record makes its pointers null and its counts 0, so a test can fill it or hand
    // it to the generator directly. The name is a heap copy owned by this object.
    explicit TestFont(const char *name) {
        memset(&font_, 0, sizeof(font_));
        font_.name = KV_StrDup(name);
        font_.scale = 1.0f;
    }
    // Resetting to 0 glyphs releases the glyph table first; the name allocated in the constructor
    // is freed after it.
    ~TestFont() {
        KVI_ResetFontGlyphs(&font_, 0);
        free(font_.name);
    }
    KvFont *get() { return &font_; }
    KvFont *operator->() { return &font_; }
    // The index is the character code, without a range check: the glyph table must have been set
    // up first.
    KvGlyph &Glyph(int index) { return font_.glyphs[index]; }
    // Entry `before` of glyph `index`'s kerning row: the pair with `index` drawn after `before`.
    int Kerning(int index, int before) { return font_.glyphs[index].kerning[before]; }

  private:
    KvFont font_;
};

// Rows are image_width pixels apart, which need not equal the glyph's width, and a pixel takes
// four bytes. With image_width 5, pixel (4, 1) starts at byte (1 * 5 + 4) * 4 = 36.
Rgba PixelOf(const KvBitmap &image, int x, int y) {
    const uint8_t *p = image.pixels + ((size_t)y * (size_t)image.image_width + (size_t)x) * 4;
    return Rgba{p[0], p[1], p[2], p[3]};
}

// One drawn block of a source strip: its width, first row, height and colour; `gap` transparent
// columns follow it.
struct Block {
    int width;
    int top;
    int height;
    Rgba colour = {200, 30, 40, 255};
    // Transparent columns are what separates one block from the next. A gap of 0 on the last block
    // makes the image end exactly at that block.
    int gap = 2;
};

// A strip of blocks after one transparent column, `height` rows high.
void DrawStrip(TestBitmap *strip, const std::vector<Block> &blocks) {
    // The background has to be fully transparent, or the columns between blocks would not count as
    // gaps.
    strip->Fill({0, 0, 0, 0});
    int x = 1;
    for (const Block &block : blocks) {
        for (int dx = 0; dx < block.width; dx++)
            for (int dy = 0; dy < block.height; dy++)
                strip->Set(x + dx, block.top + dy, block.colour);
        x += block.width + block.gap;
    }
}

// Must add up the same columns as DrawStrip, including the leading one. Widths 5, 7 and 4 with the
// default gap give 1 + 7 + 9 + 6 = 23.
int StripWidth(const std::vector<Block> &blocks) {
    int width = 1;
    for (const Block &block : blocks)
        width += block.width + block.gap;
    return width;
}

// Googletest builds a new fixture object for each test, so files and log entries do not carry over
// from one test to another. Inside a test they do, which is why the table loops clear the log and
// rewrite the source.
class FontGeneratorTest : public ::testing::Test {
  protected:
    // The source image res://fonts/<file> holding the blocks.
    void WriteStrip(const std::string &file, const std::vector<Block> &blocks, int height = 40) {
        TestBitmap strip(StripWidth(blocks), height);
        DrawStrip(&strip, blocks);
        std::string path = env.tree.ResPath("fonts/" + file);
        // fopen does not create folders, so the parent must exist first.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        FILE *out = fopen(path.c_str(), "wb");
        // A failed ASSERT in a helper leaves only the helper; the calling test runs on and will
        // then fail on the missing image.
        ASSERT_NE(nullptr, out);
        ASSERT_TRUE(ImageLoaderImpPortable::WritePNG(strip.get(), out));
        // The close is checked too, because buffered PNG bytes may fail to be written only at that
        // point.
        ASSERT_EQ(0, fclose(out));
    }

    // res://fonts/<font>.xml with the given settings and glyph node lines.
    void WriteSource(const std::string &font, const std::string &settings,
                     const std::string &glyphs) {
        std::string name = "fonts/" + font + ".xml";
        // Loops write the same name again with new contents, so a database loaded for the previous
        // case is freed before the file changes.
        KVI_FreeDataMan(nullptr, name.c_str());
        std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n";
        // An empty string leaves out the whole array element rather than writing an empty one; the
        // missing-array cases depend on this.
        if (!settings.empty())
            text += "\t<array id=\"settings\">\n" + settings + "\t</array>\n";
        if (!glyphs.empty())
            text += "\t<array id=\"glyphs\">\n" + glyphs + "\t</array>\n";
        text += "</root>\n";
        ASSERT_TRUE(env.tree.WriteRes(name, text));
    }

    BitmapTestEnv env;
};

// ---------------------------------------------------------------------------
// Cutting glyphs out of the strip
// ---------------------------------------------------------------------------

TEST_F(FontGeneratorTest, GlyphsAreCutFromTheStripWithAdvancesAndMetrics) {
    const Rgba a{10, 20, 30, 255}, b{40, 50, 60, 255}, c{70, 80, 90, 255};
    // The blocks start at rows 4, 10 and 14. Offsets are measured from the topmost one, which
    // gives the 0, 6 and 10 expected below.
    WriteStrip("abc.png", {{5, 4, 30, a}, {7, 10, 20, b}, {4, 14, 12, c}});
    WriteSource("abc.mft",
                "\t\t<node id=\"INPUT\" bitmap=\"abc.png\" />\n"
                "\t\t<node id=\"SPACING\" value=\"1\" />\n"
                "\t\t<node id=\"LINE_PADDING_OFFSET\" value=\"4\" />\n",
                "\t\t<node id=\"65\" />\n"
                "\t\t<node id=\"66\" spacing=\"2\" />\n"
                "\t\t<node id=\"67\" />\n");
    TestFont font("fonts/abc.mft");
    ASSERT_TRUE(KVI_GenerateFontFromSource(font.get(), 1.0f));
    // The table has 256 entries although the source names three glyphs, so a glyph can be looked
    // up directly by its code.
    ASSERT_EQ(256, font->glyph_count);

    struct Expected {
        int id, width, height, y_offset, advance;
        Rgba colour;
    };
    // SPACING applies to the three glyphs and a node's own spacing is added to it: A is 5 + 1 = 6,
    // B is 7 + 1 + 2 = 10 and C is 4 + 1 = 5.
    for (const Expected &e : {Expected{'A', 5, 30, 0, 6, a}, Expected{'B', 7, 20, 6, 10, b},
                              Expected{'C', 4, 12, 10, 5, c}}) {
        const KvGlyph &glyph = font.Glyph(e.id);
        EXPECT_EQ(e.width, glyph.image.width) << (char)e.id;
        EXPECT_EQ(e.height, glyph.image.height) << (char)e.id;
        EXPECT_EQ(e.y_offset, glyph.y_offset) << (char)e.id;
        EXPECT_EQ(0, glyph.x_offset) << (char)e.id;
        EXPECT_EQ(e.advance, glyph.advance) << (char)e.id << ": width + SPACING + spacing";
        ASSERT_NE(nullptr, glyph.image.pixels);
        // The far corner of the cut is sampled, so a cut shifted right or down, or one taken from
        // the neighbouring block, would show a wrong colour.
        EXPECT_EQ(e.colour, PixelOf(glyph.image, e.width - 1, e.height - 1)) << (char)e.id;
        EXPECT_NE(nullptr, glyph.kerning) << "a LATIN-1 font has kerning rows";
    }
    EXPECT_EQ(nullptr, font.Glyph('D').image.pixels);
    EXPECT_EQ(30, font->height) << "the tallest glyph";
    EXPECT_EQ(28, font->baseline);
    EXPECT_EQ(34, font->line_spacing) << "height + LINE_PADDING_OFFSET";
    EXPECT_EQ(1, env.log->Count(RecordingLog::PRINT,
                                "Attempting to generate font from source 'fonts/abc.mft.xml'\n"));
}

// A source strip may be far wider than it is tall: only its pixel count is limited.
TEST_F(FontGeneratorTest, AStripWiderThanSixteenThousandPixelsIsCut) {
    // The strip is 1 + 3 + 16500 + 4 + 2 = 16510 columns wide but 8 rows high, about 132,000
    // pixels in total. The second block begins at column 16504, and its colour is checked below to
    // show the cut reached that far.
    WriteStrip("long.png", {{3, 0, 8, {1, 2, 3, 255}, 16500}, {4, 0, 8, {4, 5, 6, 255}}}, 8);
    WriteSource("long.mft", "\t\t<node id=\"INPUT\" bitmap=\"long.png\" />\n",
                "\t\t<node id=\"65\" />\n\t\t<node id=\"66\" />\n");
    TestFont font("fonts/long.mft");
    ASSERT_TRUE(KVI_GenerateFontFromSource(font.get(), 1.0f));
    EXPECT_EQ(3, font.Glyph('A').image.width);
    EXPECT_EQ(4, font.Glyph('B').image.width);
    EXPECT_EQ((Rgba{4, 5, 6, 255}), PixelOf(font.Glyph('B').image, 0, 0));
    EXPECT_EQ(0, env.log->CountContaining(RecordingLog::POPUP, "Failed to generate font"));
}

TEST_F(FontGeneratorTest, SpansDecideHowManyStrokesMakeOneGlyph) {
    // A double quote of two strokes, then an X.
    WriteStrip("quote.png", {{2, 0, 6, {1, 1, 1, 255}, 1}, {2, 0, 6}, {5, 0, 10}});
    struct Case {
        const char *what;
        const char *quote_node;
        int quote_width;
        int x_width;
        int leftover_popups;
    };
    // With span 2 the quote covers 2 + 1 + 2 = 5 columns and the X gets its own block. With span 1
    // the quote takes the first stroke, the X takes the second, and the real X block is left over
    // and reported.
    const Case cases[] = {
        {"span 2 takes both strokes and the gap", "span=\"2\"", 5, 5, 0},
        {"span 1 leaves the X over", "span=\"1\"", 2, 2, 1},
    };
    for (const Case &c : cases) {
        WriteSource("quote.mft", "\t\t<node id=\"INPUT\" bitmap=\"quote.png\" />\n",
                    std::string("\t\t<node id=\"34\" ") + c.quote_node + " />\n" +
                        "\t\t<node id=\"88\" />\n");
        // Cleared for each case, since the popup count would otherwise include the case before.
        env.log->Clear();
        TestFont font("fonts/quote.mft");
        ASSERT_TRUE(KVI_GenerateFontFromSource(font.get(), 1.0f)) << c.what;
        EXPECT_EQ(c.quote_width, font.Glyph('"').image.width) << c.what;
        EXPECT_EQ(c.x_width, font.Glyph('X').image.width) << c.what;
        EXPECT_EQ(c.leftover_popups,
                  env.log->Count(RecordingLog::POPUP,
                                 "Input bitmap for 'fonts/quote.mft' has 1 unused pixel blocks - "
                                 "all glyphs may not have been read properly! Hint: check the "
                                 "(\") character on different inputs.\n"))
            << c.what;
    }
}

TEST_F(FontGeneratorTest, ASpaceTakesNoColumnsAndAdvancesBySpacingOnly) {
    WriteStrip("space.png", {{3, 0, 8}, {4, 0, 8}});
    // The node with span 0 stands between two normal ones on purpose: it must leave the cursor
    // where it is, so that 106 gets the second block.
    WriteSource("space.mft",
                "\t\t<node id=\"INPUT\" bitmap=\"space.png\" />\n"
                "\t\t<node id=\"SPACING\" value=\"2\" />\n",
                "\t\t<node id=\"105\" />\n"
                "\t\t<node id=\"32\" span=\"0\" spacing=\"5\" />\n"
                "\t\t<node id=\"106\" />\n");
    TestFont font("fonts/space.mft");
    ASSERT_TRUE(KVI_GenerateFontFromSource(font.get(), 1.0f));
    // SPACING 2 plus the node's own 5; no image width is added.
    EXPECT_EQ(7, font.Glyph(' ').advance);
    EXPECT_EQ(nullptr, font.Glyph(' ').image.pixels);
    EXPECT_EQ(3, font.Glyph('i').image.width);
    EXPECT_EQ(4, font.Glyph('j').image.width) << "the block after the space is the next glyph";
}

TEST_F(FontGeneratorTest, DescriptionsThatDoNotMatchTheirImageAreReported) {
    // The last block ends the image, so a node after it finds the cursor at the image's end.
    WriteStrip("two.png", {{3, 0, 8}, {4, 0, 8, {200, 30, 40, 255}, 0}});
    struct Case {
        const char *what;
        std::string settings;
        std::string glyphs;
        bool generated;
        std::vector<std::string> popups;
    };
    const std::string input = "\t\t<node id=\"INPUT\" bitmap=\"two.png\" />\n";
    // In the second case the nodes with a bad or missing id take no block, so 65 and 66 still
    // match the two blocks and generation succeeds. The others fail, and the first expects two
    // popups: one for the node count and one for the generation that is given up.
    const Case cases[] = {
        {"more nodes than blocks",
         input,
         "\t\t<node id=\"65\" />\n\t\t<node id=\"66\" />\n\t\t<node id=\"67\" />\n",
         false,
         {"Input bitmap for 'fonts/two.mft' contains 1 glyphs LESS than the XML definition "
          "file!\n",
          "Failed to generate font from source 'fonts/two.mft.xml': Array 'glyphs' is missing or "
          "has bad parms - see specifications.\n"}},
        {"ids outside 32..255 and nodes without id are passed over",
         input,
         "\t\t<node id=\"7\" />\n\t\t<node span=\"1\" />\n\t\t<node id=\"65\" />\n"
         "\t\t<node id=\"66\" />\n",
         true,
         {"Font 'fonts/two.mft' Glyph #0 index 7 is out of bounds\n",
          "No id defined for glyph #1 in font 'fonts/two.mft'\n"}},
        {"no glyphs array",
         input,
         "",
         false,
         {"Failed to generate font from source 'fonts/two.mft.xml': Array 'glyphs' is missing or "
          "has bad parms - see specifications.\n"}},
        {"no settings array",
         "",
         "\t\t<node id=\"65\" />\n",
         false,
         {"Failed to generate font from source 'fonts/two.mft.xml': Array 'settings' is missing "
          "or has bad parms - see specifications.\n"}},
        {"a missing image",
         "\t\t<node id=\"INPUT\" bitmap=\"gone.png\" />\n",
         "\t\t<node id=\"65\" />\n",
         false,
         {"Unable to open image file 'gone.png'. Make sure the file 'fonts/gone.png' exist.\n",
          "Failed to generate font from source 'fonts/two.mft.xml': Source image "
          "'fonts/gone.png' could not be loaded; the log says why.\n"}},
        {"a TrueType source",
         "\t\t<node id=\"INPUT\" bitmap=\"two.png\" ttf=\"two.ttf\" />\n",
         "\t\t<node id=\"65\" />\n",
         false,
         {"Unable to find font source file two.ttf\n",
          "KVI_CreateFontGlyphBitmapsFromTTF not available.\n"}},
    };
    for (const Case &c : cases) {
        WriteSource("two.mft", c.settings, c.glyphs);
        env.log->Clear();
        TestFont font("fonts/two.mft");
        EXPECT_EQ(c.generated, KVI_GenerateFontFromSource(font.get(), 1.0f)) << c.what;
        // Each listed popup must appear exactly once with its full text. Further popups are not
        // checked, so a new message would go unnoticed here.
        for (const std::string &popup : c.popups)
            EXPECT_EQ(1, env.log->Count(RecordingLog::POPUP, popup)) << c.what << ": " << popup;
    }

    // No description was written for this name. The log still holds the popups of the last case,
    // but the name in the text keeps this count apart from them.
    TestFont unknown("fonts/none.mft");
    EXPECT_FALSE(KVI_GenerateFontFromSource(unknown.get(), 1.0f));
    EXPECT_EQ(1,
              env.log->Count(RecordingLog::POPUP,
                             "Failed to generate font from source 'fonts/none.mft.xml': Database "
                             "not found or doesn't contain any arrays.\n"));
}

// ---------------------------------------------------------------------------
// Kerning
// ---------------------------------------------------------------------------

// A glyph of `width` x `rows.size()` whose row r is solid from column rows[r].first to
// rows[r].second (inclusive), with the given alpha; (-1, -1) leaves the row empty.
void SetGlyph(KvFont *font, int index, int width, int y_offset,
              const std::vector<std::pair<int, int>> &rows, uint8_t alpha = 255) {
    // The glyph table must already contain this index. Freeing the old pixels allows the same
    // glyph to be set again for each case.
    KvGlyph &glyph = font->glyphs[index];
    free(glyph.image.pixels);
    int height = (int)rows.size();
    // Zeroed memory leaves every pixel transparent, so only the solid runs need their alpha byte
    // written. It comes from the C allocator because it is released with free.
    uint8_t *pixels = (uint8_t *)calloc((size_t)width * (size_t)height, 4);
    // A first column of -1 fails the x >= 0 test at once, which is how an empty row stays empty.
    for (int y = 0; y < height; y++)
        for (int x = rows[(size_t)y].first; x >= 0 && x <= rows[(size_t)y].second; x++)
            pixels[((size_t)y * (size_t)width + (size_t)x) * 4 + 3] = alpha;
    glyph.image.pixels = pixels;
    // Both widths are set alike, so the rows have no padding at their ends.
    glyph.image.width = glyph.image.image_width = width;
    glyph.image.height = glyph.image.image_height = height;
    glyph.y_offset = (int16_t)y_offset;
}

TEST_F(FontGeneratorTest, KerningMovesThePairUntilTheirClosestSolidPixelsTouch) {
    TestFont font("kern");
    KVI_ResetFontGlyphs(font.get(), 256);
    struct Case {
        const char *what;
        int left_width;
        std::vector<std::pair<int, int>> left_rows;
        int right_width;
        std::vector<std::pair<int, int>> right_rows;
        int right_y;
        uint8_t right_alpha;
        int distance;
    };
    // A line's free space is the columns right of the left glyph's last solid pixel plus those
    // before the right glyph's first. In the first case that is 3 + 2 = 5 on row 0 and 5 + 4 = 9
    // on row 1, and the smaller wins. In the second, 9 + 5 = 14 is cut to the narrower width 6 - 1
    // = 5. Alpha 178 is about 0.70 of 255, below the threshold, so that glyph has no solid pixel
    // and the limit 7 - 1 = 6 applies.
    const Case cases[] = {
        {"3 and 2 transparent columns on the closest line",
         8,
         {{0, 4}, {0, 2}},
         7,
         {{2, 6}, {4, 6}},
         0,
         255,
         -5},
        {"the narrower width - 1 limits the move", 10, {{0, 0}}, 6, {{5, 5}}, 0, 255, -5},
        {"touching glyphs do not move", 6, {{0, 5}}, 6, {{0, 5}}, 0, 255, 0},
        {"alpha 0.7 does not stop the count at 0.75", 8, {{0, 4}}, 7, {{2, 6}}, 0, 178, -6},
        {"rows without pixels count as the limit",
         8,
         {{0, 7}, {-1, -1}},
         8,
         {{-1, -1}, {0, 7}},
         0,
         255,
         -7},
        {"lines are compared at the same height",
         8,
         {{0, 1}, {0, 1}, {0, 6}},
         8,
         {{3, 7}},
         2,
         255,
         -4},
    };
    // In the last case the right glyph starts at y 2, so its one row meets the left glyph's third:
    // 1 + 3 = 4 free columns. Comparing it with the first row instead would give 6 + 3 = 9,
    // limited to 7.
    for (const Case &c : cases) {
        SetGlyph(font.get(), 'A', c.left_width, 0, c.left_rows);
        SetGlyph(font.get(), 'V', c.right_width, c.right_y, c.right_rows, c.right_alpha);
        EXPECT_EQ(c.distance, KVI_GetKernDistance(font.get(), 'A', 'V', 0.75f)) << c.what;
    }
    // Resetting the table drops the pixels left by the last case, so B is certain to have none.
    KVI_ResetFontGlyphs(font.get(), 256);
    SetGlyph(font.get(), 'A', 8, 0, {{0, 4}});
    EXPECT_EQ(0, KVI_GetKernDistance(font.get(), 'A', 'B', 0.75f)) << "B has no pixels";
}

TEST_F(FontGeneratorTest, KerningRowsSkipSpacesDashesAndDisabledGlyphs) {
    // A sits on the upper half, the others on the lower: no line holds both, so a glyph after A
    // may move left by the narrower width - 1.
    std::vector<Block> blocks = {{8, 0, 4}};
    for (int i = 0; i < 5; i++)
        blocks.push_back({8, 4, 4});
    WriteStrip("kern.png", blocks);
    // C carries the disabling tag as the second entry of a comma-separated list. D carries a
    // longer word that merely begins with the same letters and must not match.
    WriteSource("kern.mft", "\t\t<node id=\"INPUT\" bitmap=\"kern.png\" />\n",
                "\t\t<node id=\"65\" />\n\t\t<node id=\"86\" />\n\t\t<node id=\"45\" />\n"
                "\t\t<node id=\"67\" tags=\"BOLD, DISABLE_AUTOKERN\" />\n"
                "\t\t<node id=\"68\" tags=\"DISABLE_AUTOKERNING\" />\n"
                "\t\t<node id=\"95\" />\n");
    TestFont font("fonts/kern.mft");
    ASSERT_TRUE(KVI_GenerateFontFromSource(font.get(), 1.0f));
    // Blocks are 8 wide, so the limit is 8 - 1 = 7 columns.
    EXPECT_EQ(-7, font.Kerning('V', 'A')) << "entry A of V's row: V drawn after A";
    EXPECT_EQ(-7, font.Kerning('A', 'V'));
    EXPECT_EQ(0, font.Kerning('-', 'A')) << "a dash keeps its width";
    EXPECT_EQ(0, font.Kerning('A', '_'));
    EXPECT_EQ(-7, font.Kerning('D', 'A')) << "only the whole word disables kerning";
    // A disabled glyph must be left out on both sides of a pair: in its own row and as an entry in
    // the rows of the others.
    for (int other = 0; other < 256; other++) {
        EXPECT_EQ(0, font.Kerning('C', other)) << other;
        EXPECT_EQ(0, font.Kerning(other, 'C')) << other;
    }

    // Padding is added to every value; a total beyond a signed byte's safe range is reported.
    KVI_DetermineKernPairs(font.get(), 3, 0.75f);
    // The distance is measured afresh and not added to the stored value: -7 + 3 = -4. The dash
    // pair, with distance 0, still receives the padding.
    EXPECT_EQ(-4, font.Kerning('V', 'A'));
    EXPECT_EQ(3, font.Kerning('-', 'A'));
    env.log->Clear();
    // A after A has distance 0, so the total is 125. That would still fit a signed byte, yet it is
    // reported; the number in brackets is the distance before padding.
    KVI_DetermineKernPairs(font.get(), 125, 0.75f);
    EXPECT_EQ(1, env.log->CountContaining(RecordingLog::POPUP,
                                          "Sanity check fail: KVI_DetermineKernPairs for chars "
                                          "#65 and #65 has too large padding (0)"));
}

// The rows hold signed bytes: a pair of very wide glyphs may move further than one can say, and
// must then move as far as it can rather than wrap round into a push apart.
TEST_F(FontGeneratorTest, KerningBeyondASignedByteIsHeldAtItsLimit) {
    TestFont font("wide");
    KVI_ResetFontGlyphs(font.get(), 256);
    // No source is generated here, so the kerning rows are allocated by hand: 256 signed bytes per
    // glyph, one for each possible preceding glyph.
    for (int i = 0; i < 256; i++)
        font.Glyph(i).kerning = (int8_t *)calloc(256, 1);
    // No line holds both, so the right glyph may move left by the narrower width - 1: 199.
    SetGlyph(font.get(), 'W', 200, 0, {{0, 199}, {-1, -1}});
    SetGlyph(font.get(), 'M', 200, 0, {{-1, -1}, {0, 199}});
    ASSERT_EQ(-199, KVI_GetKernDistance(font.get(), 'W', 'M', 0.75f));

    KVI_DetermineKernPairs(font.get(), 0, 0.75f);
    // Stored unchecked, -199 would wrap to -199 + 256 = 57 and push the pair apart. The row
    // belongs to the right glyph M, while the message names the left glyph first: 87 is W, 77 is
    // M.
    EXPECT_EQ(-128, font.Kerning('M', 'W'));
    EXPECT_EQ(1, env.log->CountContaining(RecordingLog::POPUP,
                                          "Sanity check fail: KVI_DetermineKernPairs for chars "
                                          "#87 and #77 has too large padding (-199)"));
    // The sum is limited after the padding is added, not before: limiting first would give -128 +
    // 250 = 122 instead of 51. At the upper end, 250 is held at 127 rather than wrapping to -6.
    KVI_DetermineKernPairs(font.get(), 250, 0.75f);
    EXPECT_EQ(51, font.Kerning('M', 'W')) << "-199 + 250 fits";
    EXPECT_EQ(127, font.Kerning('M', '-')) << "0 + 250 does not";
}

// ---------------------------------------------------------------------------
// Inputs and scales
// ---------------------------------------------------------------------------

TEST_F(FontGeneratorTest, TheOutputScalePicksAnInputAndResamplesWhatRemains) {
    // The same square glyph is drawn at three sizes, 8, 16 and 32 pixels, so the expected size is
    // 8 times the output scale whichever input is used.
    WriteStrip("s1.png", {{8, 0, 8}}, 16);
    WriteStrip("s2.png", {{16, 0, 16}}, 32);
    WriteStrip("s4.png", {{32, 0, 32}}, 64);
    const std::string inputs = "\t\t<node id=\"INPUT\" bitmap=\"s1.png\" />\n"
                               "\t\t<node id=\"INPUT@2x\" bitmap=\"s2.png\" />\n"
                               "\t\t<node id=\"INPUT@4x\" bitmap=\"s4.png\" />\n";
    struct Case {
        const char *output;
        int width;
        const char *adjusted;
        bool invalid;
    };
    // Output 3 uses the 4x input, since 3 / 4 = 0.75 shrinks it: 32 * 0.75 = 24. Output 2 matches
    // the 2x input exactly, and 1/2 halves the plain one to 4. The rejected 20 falls back to scale
    // 1 and still yields a font 8 pixels wide.
    const Case cases[] = {
        {"3", 24, "Adjusted scale with INPUT@4x is 0.75.\n", false},
        {"2", 16, "Adjusted scale with INPUT@2x is 1.\n", false},
        {"1/2", 4, "Adjusted scale with INPUT is 0.5.\n", false},
        {"20", 8, "Adjusted scale with INPUT is 1.\n", true},
    };
    for (const Case &c : cases) {
        WriteSource("scaled.mft",
                    inputs + "\t\t<node id=\"OUTPUT\" scale=\"" + c.output + "\" />\n",
                    "\t\t<node id=\"65\" />\n");
        env.log->Clear();
        TestFont font("fonts/scaled.mft");
        ASSERT_TRUE(KVI_GenerateFontFromSource(font.get(), 1.0f)) << c.output;
        // Resampling softens the edges by up to a pixel.
        EXPECT_NEAR(c.width, font.Glyph('A').image.width, 1) << c.output;
        // The blocks are square, so one expected number serves for both width and height.
        EXPECT_NEAR(c.width, font->height, 1) << c.output;
        EXPECT_EQ(1, env.log->Count(RecordingLog::PRINT, c.adjusted)) << c.output;
        // The popup text contains the 20 itself, so it must be absent in the cases with a valid
        // scale.
        EXPECT_EQ(c.invalid ? 1 : 0,
                  env.log->Count(RecordingLog::POPUP,
                                 "KVI_GenerateFontFromSource: scale factor 20 for font "
                                 "fonts/scaled.mft is invalid. Use values > 0 and < 10.\n"))
            << c.output;
    }
}

// Needs no fixture, because both functions only parse text.
TEST(FontInputScale, IdsAndScaleTexts) {
    struct Case {
        const char *id;
        float scale;
    };
    // The trailing x may be missing or upper case. An empty number, a zero denominator, a zero
    // scale and an id without @ all give 1.
    for (const Case &c : {Case{"INPUT", 1.0f}, Case{"INPUT@2x", 2.0f}, Case{"INPUT@1/2x", 0.5f},
                          Case{"INPUT@3X", 3.0f}, Case{"INPUT@x", 1.0f}, Case{"INPUT@1/0", 1.0f},
                          Case{"INPUT@0", 1.0f}, Case{"SPACING", 1.0f}, Case{"INPUT@1.5", 1.5f}})
        EXPECT_FLOAT_EQ(c.scale, KVI_ParseInputScale(c.id)) << c.id;
    // The second argument is the value returned when the text is no number or fraction; "2/"
    // counts as such because its denominator is missing.
    EXPECT_FLOAT_EQ(0.25f, KVI_ParseScaleText("1/4", 9.0f));
    EXPECT_FLOAT_EQ(9.0f, KVI_ParseScaleText("one", 9.0f));
    EXPECT_FLOAT_EQ(9.0f, KVI_ParseScaleText("2/", 9.0f));
}

TEST_F(FontGeneratorTest, GlyphSpacingFollowsTheScaleAndKeepsAtLeastOnePixel) {
    // At a quarter of the size the 16-pixel blocks become about 4 wide, and the 16 transparent
    // columns after them still amount to 4.
    WriteStrip("sp.png", {{16, 0, 16, {9, 9, 9, 255}, 16}, {16, 0, 16, {9, 9, 9, 255}, 16}}, 16);
    WriteSource("sp.mft", "\t\t<node id=\"INPUT\" bitmap=\"sp.png\" />\n",
                "\t\t<node id=\"65\" spacing=\"1\" />\n\t\t<node id=\"66\" spacing=\"3\" />\n");
    TestFont font("fonts/sp.mft");
    // The scale comes in as the argument here, with no OUTPUT setting in the source.
    ASSERT_TRUE(KVI_GenerateFontFromSource(font.get(), 0.25f));
    // A quarter of spacing 1 is kept at 1; a quarter of 3 rounds to 1.
    ASSERT_NEAR(4, font.Glyph('A').image.width, 1);
    // The image width may be off by a pixel after resampling, so it is subtracted from the advance
    // to leave just the spacing.
    EXPECT_EQ(1, font.Glyph('A').advance - font.Glyph('A').image.width);
    EXPECT_EQ(1, font.Glyph('B').advance - font.Glyph('B').image.width);
}

// ---------------------------------------------------------------------------
// The font loader and the baking tool
// ---------------------------------------------------------------------------

TEST_F(FontGeneratorTest, AFontWithoutMftIsGeneratedSavedAndReadBack) {
    // Installs the generator that the font loader calls on: GetFont below is asked for an .mft
    // that does not exist yet, while its .xml description does.
    KVI_InstallFontGenerator();
    WriteStrip("menu.png", {{5, 0, 9}, {6, 2, 7}});
    WriteSource("menu.mft", "\t\t<node id=\"INPUT\" bitmap=\"menu.png\" />\n",
                "\t\t<node id=\"97\" />\n\t\t<node id=\"98\" />\n");
    KvFont *font = kv->GetFont("fonts/menu.mft");
    // Removed before the first assertion on the result, since a failed ASSERT would leave the test
    // early with the generator still installed for later tests.
    KVI_SetFontGenerator(nullptr);
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(9, font->height);
    EXPECT_EQ(6, font->glyphs[int('b')].image.width);
    std::string written = TempTree::Read(env.tree.ResPath("fonts/menu.mft"));
    // Makes sure the buffer is long enough for the 11-byte comparison of the header text that
    // follows.
    ASSERT_GT(written.size(), 12u);
    EXPECT_EQ(0, memcmp(written.data(), "SOR_Font_v6", 11));

    // The bytes are decoded into a separate record, so the values below come from the saved file
    // and not from the font still in memory. The second block starts at row 2 and is 7 rows high,
    // which gives its offset and height.
    TestFont reread("fonts/menu.mft");
    ASSERT_TRUE(KVI_DecodeFontFile(reread.get(), (const uint8_t *)written.data(),
                                   (int32_t)written.size(), "menu"));
    EXPECT_EQ(9, reread->height);
    EXPECT_EQ(7, reread.Glyph('b').image.height);
    EXPECT_EQ(2, reread.Glyph('b').y_offset);
}

TEST_F(FontGeneratorTest, ScalingAFontScalesItsMetricsAndImages) {
    TestFont font("scaled");
    KVI_ResetFontGlyphs(font.get(), 256);
    font->height = 20;
    font->line_spacing = 24;
    // Sixteen full rows of ten columns, placed 4 rows down. Halving has to give a 5 by 8 image at
    // offset 2.
    SetGlyph(font.get(), 'A', 10, 4, std::vector<std::pair<int, int>>(16, {0, 9}));
    font.Glyph('A').advance = 11;
    // A scale this close to zero is refused. The font must stay as it was, because the next call
    // expects to halve the original values.
    EXPECT_FALSE(KVI_ScaleFont(font.get(), 0.0005f));
    ASSERT_TRUE(KVI_ScaleFont(font.get(), 0.5f));
    EXPECT_EQ(10, font->height);
    EXPECT_EQ(12, font->line_spacing);
    EXPECT_EQ(5, font.Glyph('A').image.width);
    EXPECT_EQ(8, font.Glyph('A').image.height);
    EXPECT_EQ(2, font.Glyph('A').y_offset);
    // Half of 11 is 5.5, and the stored advance is the whole number 5.
    EXPECT_EQ(5, font.Glyph('A').advance);
}

#ifdef KV_MFT_BAKE_PATH
// Built only when the path of the baking tool is defined. The tool runs as a separate process, so
// it is judged by its exit status and by the file it writes.
TEST_F(FontGeneratorTest, TheBakingToolWritesTheFontOfASourceDescription) {
    WriteStrip("tool.png", {{3, 0, 5}, {4, 0, 6}});
    WriteSource("tool.mft", "\t\t<node id=\"INPUT\" bitmap=\"tool.png\" />\n",
                "\t\t<node id=\"49\" />\n\t\t<node id=\"50\" />\n");
    std::string source = env.tree.ResPath("fonts/tool.mft.xml");
    std::string output = env.tree.Root() + "/out/tool.mft";
    // The output folder is created here, before the tool is asked to write into it.
    std::filesystem::create_directories(env.tree.Root() + "/out");
    // The single quotes keep the shell from splitting a path that contains spaces.
    std::string command = std::string(KV_MFT_BAKE_PATH) + " '" + source + "' '" + output + "'";
    ASSERT_EQ(0, std::system(command.c_str()));
    std::string written = TempTree::Read(output);
    TestFont font("tool");
    ASSERT_TRUE(KVI_DecodeFontFile(font.get(), (const uint8_t *)written.data(),
                                   (int32_t)written.size(), "tool"));
    // The two glyphs are 5 and 6 rows high and both start at row 0, so the taller one sets the
    // font height.
    EXPECT_EQ(6, font->height);
    EXPECT_EQ(4, font.Glyph('2').image.width);
    EXPECT_EQ(3, font.Glyph('1').image.width);

    // The source does not exist, so an error is expected and its text is sent to /dev/null. The
    // tool must return a non-zero status and leave no output file behind; the separate name with
    // ".2" keeps the earlier result from hiding that.
    std::string missing = std::string(KV_MFT_BAKE_PATH) + " '" + env.tree.Root() +
                          "/nothing.mft.xml' '" + output + ".2' 2>/dev/null";
    EXPECT_NE(0, std::system(missing.c_str()));
    EXPECT_FALSE(TempTree::Exists(output + ".2"));
}
#endif

} // namespace
