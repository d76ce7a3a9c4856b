// Font resources: the table and its reference counts, .mft files of every version, damaged
// files, generation and saving, the height override and the glyph uploads.
// test-labels: threads
#include "font.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "atomic-file.h"
#include "bitmap-test-env.h"
#include "core-state.h"
#include "display.h"
#include "file-system.h"
#include "test-font.h"
#include "upload-queue.h"
#include "wait-for.h"

namespace {

using testfont::BuildOld;
using testfont::BuildV6;
using testfont::FileGlyph;
using testfont::Pixels;
using testfont::SmallFont;

// Masks one bit out of on_gpu, so other bits set there do not change the answer.
bool OnGpu(const KvBitmap &image) { return (image.hw.on_gpu & KV_BITMAP_ON_GPU) != 0; }

// Copies the pixels so that vectors can be compared by value. The length comes from width and
// height at 4 bytes a pixel: a 2x3 glyph gives 24 bytes. A glyph without pixels gives an empty
// vector, so two such glyphs compare equal.
std::vector<uint8_t> GlyphPixels(const KvGlyph &glyph) {
    const KvBitmap &image = glyph.image;
    if (!image.pixels)
        return {};
    return std::vector<uint8_t>(image.pixels,
                                image.pixels + (size_t)image.width * image.height * 4);
}

// Works on its own copy and exchanges bytes 0 and 2 of each pixel: 1, 2, 3, 4 becomes 3, 2, 1, 4.
// Green and alpha stay put, and a second call restores the input.
std::vector<uint8_t> SwapRedBlue(std::vector<uint8_t> pixels) {
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        std::swap(pixels[i], pixels[i + 2]);
    return pixels;
}

// Counts the runs of both generators below. A plain int is enough: the tests that read it load
// their fonts on their own thread, and the loader threads that run a generator are joined before
// their test ends.
int generator_calls = 0;

// Gives the font two glyphs, as a generator from a source image would.
bool TwoGlyphGenerator(KvFont *font, float scale) {
    // Counted before anything else, so that a run counts even when a check below fails.
    generator_calls++;
    EXPECT_FLOAT_EQ(1.0f, scale);
    // Has to come first: it gives the font the 256 glyph records that the lines below index by
    // character.
    KVI_ResetFontGlyphs(font, 256);
    KvGlyph &a = font->glyphs[int('A')];
    a.advance = 9;
    a.image.width = a.image.image_width = 2;
    a.image.height = a.image.image_height = 3;
    // The buffer goes to the font along with the glyph; the generator keeps no pointer and frees
    // nothing.
    a.image.pixels = (uint8_t *)malloc(2 * 3 * 4);
    // Equal bytes make the pixels immune to the red and blue swap, so the 24 bytes of 0x7f read
    // the same in either memory order.
    memset(a.image.pixels, 0x7f, 2 * 3 * 4);
    font->glyphs[int(' ')].advance = 4;
    // Each of the 256 glyphs gets a row with one entry per glyph, 256 * 256 = 65536 bytes in all.
    // The zeros from calloc mean no kerning.
    for (int i = 0; i < 256; i++)
        font->glyphs[i].kerning = (int8_t *)calloc(256, 1);
    font->height = 3;
    font->baseline = 1;
    font->line_spacing = 5;
    return true;
}

// Leaves the font untouched and reports failure, so the load has to cope with a record that nobody
// filled.
bool FailingGenerator(KvFont *, float) {
    generator_calls++;
    return false;
}

class FontTest : public ::testing::Test {
  protected:
    void SetUp() override { generator_calls = 0; }
    // The generator and the pixel order are global and would carry over into the next test. The
    // fixture's members are destroyed only after this, so env still exists here.
    void TearDown() override {
        KVI_SetFontGenerator(nullptr);
        KVI_GetDisplayState()->bgra_pixels = false;
    }

    bool WriteFont(const std::string &relative, const std::string &bytes) {
        return env.tree.WriteRes(relative, bytes);
    }

    // Fonts a and b, both small, loaded on a loader thread: their glyphs wait in the upload queue.
    void LoadTwoFontsOnALoaderThread(KvFont **a, KvFont **b) {
        // An ASSERT in a helper returns from the helper only. Callers therefore wrap the call in
        // ASSERT_NO_FATAL_FAILURE, or they would go on with null fonts.
        ASSERT_TRUE(WriteFont("fonts/a.mft", SmallFont()));
        ASSERT_TRUE(WriteFont("fonts/b.mft", SmallFont()));
        BitmapTestEnv::OnLoaderThread([&] {
            *a = kv->LoadFont("fonts/a.mft");
            *b = kv->LoadFont("fonts/b.mft");
        });
        ASSERT_NE(nullptr, *a);
        ASSERT_NE(nullptr, *b);
    }

    int Popups(const std::string &text) { return env.log->Count(RecordingLog::POPUP, text); }
    int PopupsContaining(const std::string &piece) {
        return env.log->CountContaining(RecordingLog::POPUP, piece);
    }
    bool Printed(const std::string &text) { return env.log->Count(RecordingLog::PRINT, text) > 0; }

    BitmapTestEnv env;
};

// A font counts each LoadFont, but GetFont adds one hold at its first call and none after that.
// For a the count goes 1, 1, 2, 2 through get, get, load, get.
TEST_F(FontTest, GetCountsOnceLoadCountsEveryCall) {
    ASSERT_TRUE(WriteFont("fonts/a.mft", SmallFont()));
    ASSERT_TRUE(WriteFont("fonts/b.mft", SmallFont()));

    KvFont *a = kv->GetFont("fonts/a.mft");
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, kv->GetFont("fonts/a.mft"));
    EXPECT_EQ(1, a->ref_count);
    EXPECT_EQ(a, kv->LoadFont("fonts/a.mft"));
    EXPECT_EQ(2, a->ref_count);
    kv->GetFont("fonts/a.mft");
    EXPECT_EQ(2, a->ref_count);

    // The order is the reverse of a: the load comes first, and the first get still adds its own
    // hold. The two gets after it add nothing.
    KvFont *b = kv->LoadFont("fonts/b.mft");
    ASSERT_NE(nullptr, b);
    for (int i = 0; i < 3; i++)
        kv->GetFont("fonts/b.mft");
    EXPECT_EQ(2, b->ref_count) << "one for the load, one for the first get";

    // Nine successful calls for two names still use only two records, because a known name finds
    // its record again.
    EXPECT_EQ(2, KVI_GetFontSlotCount());
    EXPECT_TRUE(Printed("..caching font 'fonts/a.mft'"));
    EXPECT_TRUE(Printed("..caching font 'fonts/b.mft' "));
    EXPECT_TRUE(Printed("(12px)\n"));
}

// With reference counting on, the last release puts a font to sleep instead of freeing it.
// Releases beyond the count are reported and must not push it below zero.
TEST_F(FontTest, CountedReleasesHibernateAndReportMisuse) {
    ASSERT_TRUE(WriteFont("fonts/a.mft", SmallFont()));
    KvFont *font = kv->LoadFont("fonts/a.mft");
    kv->LoadFont("fonts/a.mft");
    ASSERT_NE(nullptr, font);

    // The two loads above made the count 2, so these releases take it to 1 and then to 0.
    kv->ReleaseFont(font);
    kv->ReleaseFont(font);
    EXPECT_EQ(0, font->ref_count);
    EXPECT_TRUE(Printed("Hibernating Font 'fonts/a.mft'.."));
    // A hibernating font keeps everything, GPU data included.
    EXPECT_STREQ("fonts/a.mft", font->name);
    ASSERT_NE(nullptr, font->glyphs[int('A')].image.pixels);
    EXPECT_TRUE(OnGpu(font->glyphs[int('A')].image));
    EXPECT_EQ(0, env.renderer.Count("FreeBitmap("));

    // One release more than there were loads. The count stays at 0 and the surplus shows up as a
    // popup.
    kv->ReleaseFont(font);
    EXPECT_EQ(0, font->ref_count);
    EXPECT_EQ(1, Popups("Font 'fonts/a.mft' reference count less than zero."));

    // The only hold here is the one GetFont took, and ReleaseFont does not give that one back: the
    // call is reported as one release too many.
    KvFont *held = kv->GetFont("fonts/b!NONE.mft");
    kv->ReleaseFont(held);
    EXPECT_EQ(1, PopupsContaining("Releasing font 'fonts/b!NONE.mft' too many times"));

    // A lookup that found nothing gave null; giving it back does nothing, as for bitmaps.
    kv->ReleaseFont(nullptr);
    EXPECT_EQ(0, Popups("Trying to release a null font."));
}

TEST_F(FontTest, UncountedReleaseFreesTheRecordAndItsTextures) {
    // Without counting, a single release frees the font at once, where the counted case would
    // hibernate it.
    KVI_GetProgram()->parms.reference_counting = false;
    ASSERT_TRUE(WriteFont("fonts/a.mft", SmallFont()));
    KvFont *font = kv->LoadFont("fonts/a.mft");
    ASSERT_NE(nullptr, font);
    // SmallFont has two glyphs with pixels, and a load on the test's thread uploads them right
    // away.
    EXPECT_EQ(2, env.renderer.Count("LoadBitmap("));

    kv->ReleaseFont(font);
    // The pointer can still be read after the release because the record belongs to the table. A
    // null name marks it as free.
    EXPECT_EQ(nullptr, font->name);
    EXPECT_EQ(nullptr, font->glyphs);
    EXPECT_EQ(2, env.renderer.Count("FreeBitmap("));
    EXPECT_EQ(1, env.log->Count(RecordingLog::LOG, "Releasing font 'fonts/a.mft'...\n"));

    // The freed record is the first one taken again.
    EXPECT_EQ(font, kv->GetFont("x!NONE"));
}

// Fills every record, checks that one more name is refused without harm to the others, then frees
// one record and sees it reused.
TEST_F(FontTest, TheThirtyThirdFontIsRefusedAndTheTableStaysUsable) {
    KvFont *fonts[KV_MAX_FONTS];
    for (int i = 0; i < KV_MAX_FONTS; i++) {
        // The !NONE names need no file, so the table fills up without anything being written to
        // disk.
        std::string name = "f" + std::to_string(i) + "!NONE";
        fonts[i] = kv->GetFont(name.c_str());
        ASSERT_NE(nullptr, fonts[i]) << name;
    }
    // Both ways of asking give null for a new name. Together the two refusals raise a single
    // popup, as checked below.
    EXPECT_EQ(nullptr, kv->GetFont("one-too-many!NONE"));
    EXPECT_EQ(nullptr, kv->LoadFont("one-too-many!NONE"));
    // The log says so in every mode; the developer's popup comes with it, not at every refusal.
    EXPECT_EQ(1, env.log->Count(RecordingLog::LOG,
                                "KVI_NewFont: the font table is full (32 records); "
                                "'one-too-many!NONE' gets none (1 refused this run)"));
    EXPECT_EQ(1, Popups("Out of free fonts."));
    // A full table refuses new names only; a font that has a record is still found.
    EXPECT_EQ(fonts[7], kv->GetFont("f7!NONE"));

    // Counting has to be off here. With it on, a release would not free the record and the table
    // would stay full.
    KVI_GetProgram()->parms.reference_counting = false;
    kv->ReleaseFont(fonts[3]);
    EXPECT_EQ(fonts[3], kv->GetFont("one-too-many!NONE"));
}

// A name that reads nothing, a name the file system refuses among them, takes no record; a font
// whose source description is there does, generated from it.
TEST_F(FontTest, ANameOfNoFileTakesNoRecordButOneWithItsSourceDescriptionDoes) {
    // Installed so that the count of 0 further down has a meaning: a generator was there and was
    // not called for names without a source description.
    KVI_SetFontGenerator(TwoGlyphGenerator);
    for (const char *name : {"fonts/none.mft", "fonts/no font.mft", "fonts/none"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(nullptr, kv->GetFont(name));
        EXPECT_EQ(nullptr, kv->LoadFont(name));
        // One popup from the get and one from the load. The failure is not remembered, so each
        // call tries again and reports again.
        EXPECT_EQ(2, Popups(std::string("Unable to load font '") + name + "'."));
    }
    EXPECT_EQ(0, KVI_GetFontSlotCount());
    EXPECT_EQ(0, generator_calls);

    // The description's name is the full font name with .xml added, not the font name with its
    // extension replaced.
    ASSERT_TRUE(env.tree.WriteRes("fonts/none.mft.xml", "<root/>"));
    KvFont *generated = kv->GetFont("fonts/none.mft");
    ASSERT_NE(nullptr, generated);
    EXPECT_EQ(1, generator_calls);
    // 9 is the advance TwoGlyphGenerator gives 'A', which shows that the glyphs came from the
    // generator.
    EXPECT_EQ(9, generated->glyphs[int('A')].advance);
    EXPECT_EQ(1, KVI_GetFontSlotCount());
}

TEST_F(FontTest, NoneNamesGiveAnEmptyFontWithoutFilesOrGeneration) {
    KVI_SetFontGenerator(TwoGlyphGenerator);
    // The !NONE mark sits before the extension here, while other tests have it at the end of the
    // name. Both are recognised.
    KvFont *font = kv->GetFont("fonts/placeholder!NONE.mft");
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(0, generator_calls);
    // Even an empty font has 256 glyph records, so indexing it by a byte-sized character stays in
    // range.
    EXPECT_EQ(256, font->glyph_count);
    EXPECT_EQ(0, font->height);
    EXPECT_FLOAT_EQ(1.0f, font->scale);
    EXPECT_TRUE(Printed("(0px)\n"));
    EXPECT_EQ(0, PopupsContaining("Unable to load font"));
    EXPECT_FALSE(kv->RecreateFontAtlas(nullptr));
}

// Version 6 files carry their own glyph count and a code for each glyph. The test checks that
// records keep file order and that kerning rows and pixels are read only where the file has them.
TEST_F(FontTest, VersionSixReadsCountsCodesKerningAndPixels) {
    // More than 256, so a reader that assumed the fixed count of the old versions would fail. It
    // also makes a kerning row 300 entries long, with 299 as its last index.
    const int n = 300;
    std::vector<FileGlyph> glyphs(n);
    for (int i = 0; i < n; i++)
        glyphs[i].code = 0x4E00 + (uint32_t)i;
    // The vertical offset comes before the horizontal one in this initialiser: -3 is checked as
    // y_offset below and 2 as x_offset.
    glyphs[5] = {0x4E05, -3, 2, 11, 2, 3, std::vector<int8_t>(n, 0), Pixels(2, 3, 40), 0};
    glyphs[5].kerning[0] = -4;
    glyphs[5].kerning[299] = 7;
    glyphs[6] = {0x20, 0, 0, 5, 7, 0, {}, {}, 0}; // no height: no pixel bytes follow
    ASSERT_TRUE(WriteFont("fonts/cjk.mft", BuildV6("UTF-8", 20, 24, 30, glyphs)));

    KvFont *font = kv->LoadFont("fonts/cjk.mft");
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(1, font->utf8);
    EXPECT_EQ(20, font->baseline);
    EXPECT_EQ(24, font->height);
    EXPECT_EQ(30, font->line_spacing);
    ASSERT_EQ(n, font->glyph_count);
    for (int i = 0; i < n; i++) {
        // Entry 6 was given code 0x20. It keeps its place in the file although its code is lower
        // than those around it, so the records are not sorted by code.
        if (i != 6) {
            EXPECT_EQ(0x4E00u + i, font->glyphs[i].code);
        }
    }
    EXPECT_EQ(0x20u, font->glyphs[6].code);
    // Only the glyph whose file entry has a row gets one; the others kern by 0.
    EXPECT_EQ(nullptr, font->glyphs[4].kerning);
    const KvGlyph &g = font->glyphs[5];
    EXPECT_EQ(-3, g.y_offset);
    EXPECT_EQ(2, g.x_offset);
    EXPECT_EQ(11, g.advance);
    EXPECT_EQ(-4, g.kerning[0]);
    EXPECT_EQ(7, g.kerning[299]);
    EXPECT_EQ(Pixels(2, 3, 40), GlyphPixels(g));
    EXPECT_TRUE(g.image.flags & KV_BITMAP_HAS_ALPHA);
    EXPECT_EQ(nullptr, font->glyphs[6].image.pixels);
    // The width of 7 is kept although the height of 0 leaves the glyph without pixels. A width
    // alone does not mean there is an image.
    EXPECT_EQ(7, font->glyphs[6].image.width);
    EXPECT_EQ(1, env.renderer.Count("LoadBitmap(")) << "only the glyph with pixels";
    EXPECT_TRUE(OnGpu(g.image));
}

// Loads the same glyph from each old version and checks which fields count in which. The values
// are chosen so that each source of the advance gives a different number.
TEST_F(FontTest, OldVersionsFollowTheirOwnLayouts) {
    struct Case {
        int version;
        int16_t expected_x_offset;
        int16_t expected_advance; // glyph 'A': width 3, early field 50, late field 12
        bool kerning_read;
        bool file_is_bgra;
    };
    // The horizontal offset counts from version 2 and the late advance field from version 3.
    // Kerning counts from version 4, and version 5 stores red first. Versions 1 and 2 use neither
    // advance field but width plus one: 3 + 1 = 4, not 50 or 12.
    const Case cases[] = {
        {1, 0, 4, false, true}, {2, 5, 4, false, true},  {3, 5, 12, false, true},
        {4, 5, 12, true, true}, {5, 5, 12, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version));
        std::vector<FileGlyph> glyphs(256);
        glyphs[int('A')] = {0, -2, 5, 12, 3, 2, std::vector<int8_t>(256, 0), Pixels(3, 2, 3), 50};
        glyphs[int('A')].kerning[int('V')] = -6;
        std::string name = "fonts/v" + std::to_string(c.version) + ".mft";
        ASSERT_TRUE(WriteFont(name, BuildOld(c.version, 9, 11, 13, glyphs)));

        KvFont *font = kv->LoadFont(name.c_str());
        ASSERT_NE(nullptr, font);
        EXPECT_EQ(256, font->glyph_count);
        EXPECT_EQ(0, font->utf8);
        EXPECT_EQ(11, font->height);
        const KvGlyph &a = font->glyphs[int('A')];
        EXPECT_EQ(-2, a.y_offset);
        EXPECT_EQ(c.expected_x_offset, a.x_offset);
        EXPECT_EQ(c.expected_advance, a.advance);
        // Every old version ends up with a kerning row for the glyph. Where the version's kerning
        // does not count, the row holds 0 and not null, unlike version 6.
        ASSERT_NE(nullptr, a.kerning);
        EXPECT_EQ(c.kerning_read ? -6 : 0, a.kerning[int('V')]);
        std::vector<uint8_t> in_file = Pixels(3, 2, 3);
        EXPECT_EQ(c.file_is_bgra ? SwapRedBlue(in_file) : in_file, GlyphPixels(a))
            << "memory holds R, G, B, A";
        // Glyphs without size have no pixels and no pixel bytes: the next glyph still reads.
        EXPECT_EQ(nullptr, font->glyphs[int('B')].image.pixels);
        // The same width plus one rule for a glyph without size: 0 + 1 = 1 in versions 1 and 2.
        // Later versions take the 0 from the file.
        EXPECT_EQ(c.version <= 2 ? 1 : 0, font->glyphs[int('B')].advance);
    }
}

// The glyph count of a version 6 file is limited by the file itself: a font of 20000 glyphs
// (a CJK set) loads, and its memory stays in proportion to its file.
TEST_F(FontTest, VersionSixFontsMayHoldTensOfThousandsOfGlyphs) {
    // Only the last glyph has a kerning row, which takes 20000 bytes. A row for every glyph would
    // take 20000 * 20000 = 400 million bytes, so rows must not be made for glyphs that have none
    // in the file.
    const int n = 20000;
    std::vector<FileGlyph> glyphs(n);
    for (int i = 0; i < n; i++)
        glyphs[i] = {0x4E00u + (uint32_t)i, 0, 0, 12, 0, 0, {}, {}, 0};
    // The last entry carries everything a glyph can have. It reads correctly only if the reader
    // stayed in step through the 19999 entries before it.
    glyphs[n - 1] = {0x9FFF, 1, 2, 13, 2, 2, std::vector<int8_t>(n, 0), Pixels(2, 2, 9), 0};
    glyphs[n - 1].kerning[n - 2] = -5;
    ASSERT_TRUE(WriteFont("fonts/many.mft", BuildV6("UTF-8", 20, 24, 30, glyphs)));

    KvFont *font = kv->LoadFont("fonts/many.mft");
    ASSERT_NE(nullptr, font);
    ASSERT_EQ(n, font->glyph_count);
    EXPECT_EQ(0, Popups("Unable to load font 'fonts/many.mft'."));
    // An entry from the middle: codes rise by one from 0x4E00, so index 12345 has code 0x4E00 +
    // 12345.
    EXPECT_EQ(0x4E00u + 12345u, font->glyphs[12345].code);
    EXPECT_EQ(nullptr, font->glyphs[12345].kerning);
    const KvGlyph &last = font->glyphs[n - 1];
    EXPECT_EQ(0x9FFFu, last.code);
    ASSERT_NE(nullptr, last.kerning);
    EXPECT_EQ(-5, last.kerning[n - 2]);
    EXPECT_EQ(Pixels(2, 2, 9), GlyphPixels(last));
}

// Loads a font, saves it and loads the copy, once for each pixel order in memory. Both passes must
// agree glyph by glyph, and the two saved files must be identical.
TEST_F(FontTest, SavedFontsReadBackTheSameInEitherPixelOrder) {
    std::vector<FileGlyph> glyphs(4);
    glyphs[0] = {'a', 1, -1, 7, 2, 2, {}, Pixels(2, 2, 10), 0};
    // The kerning row has four entries because the font has four glyphs; a row is as long as the
    // glyph count.
    glyphs[1] = {0x263A, -2, 3, 9, 3, 1, std::vector<int8_t>{1, -2, 3, -4}, Pixels(3, 1, 60), 0};
    glyphs[2] = {' ', 0, 0, 4, 0, 0, {}, {}, 0};
    // A code above 0xFFFF, which would be cut short by anything that stored codes in 16 bits.
    glyphs[3] = {0x10348, 0, 0, 12, 1, 1, {}, Pixels(1, 1, 200), 0};

    std::string saved[2];
    for (int bgra = 0; bgra < 2; bgra++) {
        SCOPED_TRACE(bgra ? "BGRA memory" : "RGBA memory");
        // Set before the load, which puts the pixels in this order. The save has to see the same
        // setting to turn them back.
        KVI_GetDisplayState()->bgra_pixels = bgra != 0;
        std::string source_name = "fonts/src" + std::to_string(bgra) + ".mft";
        ASSERT_TRUE(WriteFont(source_name, BuildV6("UTF-8", 8, 10, 12, glyphs)));
        KvFont *source = kv->LoadFont(source_name.c_str());
        ASSERT_NE(nullptr, source);
        std::vector<uint8_t> in_file = Pixels(3, 1, 60);
        std::vector<uint8_t> in_memory = bgra ? SwapRedBlue(in_file) : in_file;
        EXPECT_EQ(in_memory, GlyphPixels(source->glyphs[1]));

        std::string copy = "fonts/copy" + std::to_string(bgra) + ".mft";
        ASSERT_TRUE(kv->SaveFont(source, ("res://" + copy).c_str()));
        EXPECT_TRUE(Printed("..saving font 'res://" + copy + "'.."));
        saved[bgra] = TempTree::Read(env.tree.ResPath(copy));
        // Any swap for the file must happen on a copy or be undone, since the font is still in use
        // after it was saved.
        EXPECT_EQ(in_memory, GlyphPixels(source->glyphs[1])) << "saving leaves memory alone";

        KvFont *back = kv->LoadFont(copy.c_str());
        ASSERT_NE(nullptr, back);
        // The copy has a name of its own, so it gets its own record. Without this check the
        // comparison below could be of a font with itself.
        ASSERT_NE(source, back);
        EXPECT_EQ(source->utf8, back->utf8);
        EXPECT_EQ(source->baseline, back->baseline);
        EXPECT_EQ(source->height, back->height);
        EXPECT_EQ(source->line_spacing, back->line_spacing);
        ASSERT_EQ(source->glyph_count, back->glyph_count);
        for (int i = 0; i < source->glyph_count; i++) {
            const KvGlyph &s = source->glyphs[i];
            const KvGlyph &b = back->glyphs[i];
            EXPECT_EQ(s.code, b.code);
            EXPECT_EQ(s.x_offset, b.x_offset);
            EXPECT_EQ(s.y_offset, b.y_offset);
            EXPECT_EQ(s.advance, b.advance);
            // A missing row has to stay missing and not come back as a row of zeros. ASSERT stops
            // here because memcmp below would otherwise read through a null pointer.
            ASSERT_EQ(s.kerning == nullptr, b.kerning == nullptr) << i;
            if (s.kerning) {
                EXPECT_EQ(0, memcmp(s.kerning, b.kerning, (size_t)source->glyph_count));
            }
            EXPECT_EQ(s.image.width, b.image.width);
            EXPECT_EQ(s.image.height, b.image.height);
            EXPECT_EQ(GlyphPixels(s), GlyphPixels(b));
        }
    }
    EXPECT_FALSE(saved[0].empty());
    EXPECT_EQ(saved[0], saved[1]) << "the file holds R, G, B, A whatever memory holds";
    // The 11 characters of the header plus the zero after them make 12 bytes. The explicit length
    // keeps that zero in the string.
    EXPECT_EQ(0, saved[0].compare(0, 12, std::string("SOR_Font_v6\0", 12)));
}

// Each case damages a valid file in one way. The load must notice it, drop whatever it had read,
// and leave an empty font that can still be used.
TEST_F(FontTest, DamagedFilesFailToLoadAndLeaveAnEmptyFont) {
    std::string good = SmallFont();
    std::vector<FileGlyph> one(1);
    one[0] = {'A', 0, 0, 5, 2, 2, {}, Pixels(2, 2, 1), 0};
    std::string v6_one = BuildV6("LATIN-1", 1, 2, 3, one);
    // The header takes 11 + 1 bytes, the encoding 7 + 1 and the metrics 12, so the glyph count
    // starts at byte 32 and the first glyph at byte 36.
    const size_t count_at = 12 + 8 + 12; // magic, "LATIN-1", metrics

    std::string huge_count = v6_one;
    // The count is stored low byte first. Setting its top byte turns 1 into 0x7f000001, over two
    // billion glyphs.
    huge_count[count_at + 3] = 0x7f;
    std::string negative_count = v6_one;
    // With the top byte 0xff the count reads as 0xff000001, which is -16777215 as a signed number.
    // A check against an upper limit alone would let it through.
    negative_count[count_at + 3] = (char)0xff;
    std::string big_but_short = v6_one;
    big_but_short[count_at] = (char)0x00;
    big_but_short[count_at + 1] = 0x10; // 4096 glyphs in a file of a few dozen bytes
    std::string huge_image = v6_one;
    // An image of 65535 * 2 pixels needs 524280 bytes, and the file holds 16.
    huge_image[count_at + 4 + 11] = (char)0xff; // width 65535, height 2: pixels missing
    huge_image[count_at + 4 + 12] = (char)0xff;
    std::string long_encoding = "SOR_Font_v6";
    // Added separately because appending a literal stops at its first zero byte. The encoding that
    // follows has no closing zero at all.
    long_encoding += '\0';
    long_encoding += std::string(4000, 'E');

    struct Case {
        const char *what;
        std::string bytes;
    };
    const Case cases[] = {
        {"cut inside the glyphs", good.substr(0, good.size() / 2)},
        {"cut inside the metrics", good.substr(0, 20)},
        {"encoding without end", long_encoding},
        {"glyph count far beyond the file", huge_count},
        {"negative glyph count", negative_count},
        {"more glyphs than bytes", big_but_short},
        {"image larger than the file", huge_image},
        {"old version cut short", BuildOld(4, 1, 2, 3, {}).substr(0, 3000)},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A name of its own for each case: under a shared name the next load would find the record
        // of the previous one instead of reading the file.
        std::string name = "fonts/bad" + std::to_string(index++) + ".mft";
        ASSERT_TRUE(WriteFont(name, c.bytes));
        KvFont *font = kv->LoadFont(name.c_str());
        // A damaged file still gives a record, while a name with no file at all gives null.
        ASSERT_NE(nullptr, font);
        EXPECT_EQ(256, font->glyph_count);
        EXPECT_EQ(0, font->height);
        // A file cut in half may have given some glyphs before it ended. None of their pixels may
        // be left over.
        for (int i = 0; i < font->glyph_count; i++)
            ASSERT_EQ(nullptr, font->glyphs[i].image.pixels);
        EXPECT_EQ(1, Popups("Unable to load font '" + name + "'."));
        EXPECT_EQ(1, env.log->CountContaining(RecordingLog::LOG, "KVI_ReadFontFile"));
        // Cleared each time so that the counts of 1 above apply to a single case.
        env.log->Clear();
    }
    // The renderer's calls are not cleared between cases, so this covers all of them together.
    EXPECT_EQ(0, env.renderer.Count("LoadBitmap("));
}

TEST_F(FontTest, WrongMagicAndMissingFilesFallBackToGeneration) {
    ASSERT_TRUE(WriteFont("fonts/junk.mft", "SOR_Font_v9\0junk"));
    KVI_SetFontGenerator(FailingGenerator);
    KvFont *junk = kv->LoadFont("fonts/junk.mft");
    ASSERT_NE(nullptr, junk);
    EXPECT_EQ(1, Popups("Font 'fonts/junk.mft' has unknown or bad header ('SOR_Font_v9')\n"));
    // The file exists but its header is unknown, and the load tries the generator before it gives
    // up.
    EXPECT_EQ(1, generator_calls);
    EXPECT_TRUE(Printed("failed: bad or unfound file\n"));
    EXPECT_EQ(1, Popups("Unable to load font 'fonts/junk.mft'."));

    // A generated font is saved where the search path allows and read back from there. Its
    // source description is there; the generator here does not read it.
    KVI_SetFontGenerator(TwoGlyphGenerator);
    ASSERT_TRUE(env.tree.WriteRes("fonts/made.mft.xml", "<root/>"));
    KvFont *made = kv->LoadFont("fonts/made.mft");
    ASSERT_NE(nullptr, made);
    EXPECT_TRUE(Printed("(not found)"));
    // The count runs on from the junk font: one failed generation and now one that worked.
    EXPECT_EQ(2, generator_calls);
    // The load itself wrote this file; nothing in the test calls SaveFont.
    EXPECT_TRUE(TempTree::Exists(env.tree.ResPath("fonts/made.mft")));
    EXPECT_EQ(0, Popups("Unable to load font 'fonts/made.mft'."));
    EXPECT_EQ(3, made->height);
    EXPECT_EQ(9, made->glyphs[int('A')].advance);
    // 2 * 3 pixels of 4 bytes are the 24 bytes the generator filled with 0x7f.
    EXPECT_EQ(std::vector<uint8_t>(24, 0x7f), GlyphPixels(made->glyphs[int('A')]));
    EXPECT_TRUE(OnGpu(made->glyphs[int('A')].image));

    // The source description itself is never overwritten by the binary font.
    ASSERT_TRUE(env.tree.WriteRes("fonts/desc.xml", "<root/>"));
    // Here the font's own name is that of the description, so saving the generated font under its
    // name would destroy the source it came from.
    KvFont *described = kv->LoadFont("fonts/desc.xml");
    ASSERT_NE(nullptr, described);
    EXPECT_EQ(3, generator_calls);
    EXPECT_EQ(9, described->glyphs[int('A')].advance);
    EXPECT_EQ("<root/>", TempTree::Read(env.tree.ResPath("fonts/desc.xml")));
}

TEST_F(FontTest, SaveFailuresAreReportedAndLeaveNoFile) {
    ASSERT_TRUE(WriteFont("fonts/a.mft", SmallFont()));
    KvFont *font = kv->LoadFont("fonts/a.mft");
    ASSERT_NE(nullptr, font);

    EXPECT_FALSE(kv->SaveFont(font, "res://no-such-folder/a.mft"));
    EXPECT_EQ(1, Popups("Failed to save font 'res://no-such-folder/a.mft'\n"));
    EXPECT_FALSE(TempTree::Exists(env.tree.ResPath("no-such-folder/a.mft")));
    // A null font or a null path is refused with false.
    EXPECT_FALSE(kv->SaveFont(nullptr, "res://fonts/x.mft"));
    EXPECT_FALSE(kv->SaveFont(font, nullptr));

    // Replacing an existing file is all or nothing.
    KVI_SetSaveFaultHook([](const char *) { return false; });
    EXPECT_FALSE(kv->SaveFont(font, "res://fonts/a.mft"));
    KVI_SetSaveFaultHook(nullptr);
    // The failed save must leave the old file whole, not truncated or half replaced.
    EXPECT_EQ(SmallFont(), TempTree::Read(env.tree.ResPath("fonts/a.mft")));
}

TEST_F(FontTest, AManifestHeightScalesTheMetricsButNotTheGlyphs) {
    ASSERT_TRUE(env.WriteManifest("fonts-manifest.xml",
                                  "\t\t<node id=\"fonts/big.mft\" h=\"24\" />\n"
                                  "\t\t<node id=\"fonts/odd.mft\" h=\"x\" />\n"));
    // Comes before the loads, which take the height override from the manifest.
    ASSERT_TRUE(env.Configure("manifest=\"fonts-manifest.xml\""));
    ASSERT_TRUE(WriteFont("fonts/big.mft", SmallFont()));
    ASSERT_TRUE(WriteFont("fonts/odd.mft", SmallFont()));

    KvFont *big = kv->LoadFont("fonts/big.mft");
    ASSERT_NE(nullptr, big);
    // SmallFont is 12 high, so a height of 24 gives a scale of 24 / 12 = 2. Line spacing goes from
    // 14 to 28 and the baseline from 5 to 10.
    EXPECT_EQ(24, big->height);
    EXPECT_FLOAT_EQ(2.0f, big->scale);
    EXPECT_EQ(28, big->line_spacing);
    EXPECT_EQ(10, big->baseline);
    // Width and advance keep the values of the file. Whoever draws the font has to apply the scale
    // to them.
    EXPECT_EQ(3, big->glyphs[int('A')].image.width);
    EXPECT_EQ(9, big->glyphs[int('A')].advance);

    KvFont *odd = kv->LoadFont("fonts/odd.mft");
    ASSERT_NE(nullptr, odd);
    // The height "x" is no number, so the font keeps its own height and a scale of 1.
    EXPECT_EQ(12, odd->height);
    EXPECT_FLOAT_EQ(1.0f, odd->scale);
}

TEST_F(FontTest, RecreatingTheAtlasUploadsEveryGlyphAgainWithoutLeakingTextures) {
    ASSERT_TRUE(WriteFont("fonts/a.mft", SmallFont()));
    KvFont *font = kv->GetFont("fonts/a.mft");
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(2, env.renderer.Count("LoadBitmap("));
    // Kept for comparison: after the re-creation the glyph must have a new texture.
    RendImpTexture *first = font->glyphs[int('A')].image.hw.texture;

    EXPECT_TRUE(kv->RecreateFontAtlas(font));
    // Two uploads from the load and two from the re-creation make 4. The 2 frees are the textures
    // of the load, each given back when it was replaced.
    EXPECT_EQ(4, env.renderer.Count("LoadBitmap("));
    EXPECT_EQ(2, env.renderer.Count("FreeBitmap("));
    EXPECT_NE(first, font->glyphs[int('A')].image.hw.texture);
    EXPECT_NE(nullptr, font->glyphs[int('A')].image.pixels) << "pixels stay for the next restart";

    // A renderer restart drops the data first, so nothing is freed twice.
    KVI_ReleaseFontHardwareData();
    // The drop frees the two current textures, 2 + 2 = 4. The glyphs no longer count as uploaded,
    // so the re-creation after it has nothing to free.
    EXPECT_EQ(4, env.renderer.Count("FreeBitmap("));
    EXPECT_FALSE(OnGpu(font->glyphs[int('A')].image));
    EXPECT_TRUE(kv->RecreateFontAtlas(font));
    EXPECT_EQ(4, env.renderer.Count("FreeBitmap("));
    EXPECT_TRUE(OnGpu(font->glyphs[int('A')].image));
    EXPECT_EQ(0, PopupsContaining("already loaded"));
}

TEST_F(FontTest, FontsLoadedOnALoaderThreadUploadAtTheFrameEnd) {
    KvFont *a = nullptr;
    KvFont *b = nullptr;
    ASSERT_NO_FATAL_FAILURE(LoadTwoFontsOnALoaderThread(&a, &b));
    EXPECT_EQ(0, env.renderer.Count("LoadBitmap("));
    // Two fonts with two glyphs each. A loader thread only queues them; nothing has reached the
    // renderer yet.
    EXPECT_EQ(4, KVI_GetUploadQueueCount());

    // Freeing a font takes its glyphs out of the queue before their records go.
    KVI_GetProgram()->parms.reference_counting = false;
    kv->ReleaseFont(b);
    EXPECT_EQ(2, KVI_GetUploadQueueCount());

    ResourceQueue();
    EXPECT_EQ(2, env.renderer.Count("LoadBitmap("));
    EXPECT_EQ(0, KVI_GetUploadQueueCount());
    EXPECT_TRUE(OnGpu(a->glyphs[int('A')].image));
    EXPECT_NE(nullptr, a->glyphs[int('A')].image.pixels);
}

TEST_F(FontTest, RecreatingAFontWhoseGlyphsStillWaitInTheQueueUploadsThemOnce) {
    ASSERT_TRUE(WriteFont("fonts/a.mft", SmallFont()));
    KvFont *font = nullptr;
    BitmapTestEnv::OnLoaderThread([&] { font = kv->LoadFont("fonts/a.mft"); });
    ASSERT_NE(nullptr, font);
    ASSERT_EQ(2, KVI_GetUploadQueueCount());

    // A renderer restart before the frame end re-creates every font on the frame thread.
    EXPECT_TRUE(kv->RecreateFontAtlas(font));
    // The re-creation uploads the waiting glyphs itself. The frame end after it must find nothing
    // left to do for them, or each glyph would get a second texture.
    EXPECT_EQ(2, env.renderer.Count("LoadBitmap("));
    ResourceQueue();
    EXPECT_EQ(2, env.renderer.Count("LoadBitmap("));
    EXPECT_EQ(0, env.renderer.Count("FreeBitmap("));
    EXPECT_EQ(0, PopupsContaining("already loaded"));
    EXPECT_TRUE(OnGpu(font->glyphs[int('A')].image));
}

// Signals between the test and a generator on a loader thread. Both are atomic because two threads
// use them at once.
std::atomic<bool> generation_started{false};
std::atomic<bool> generation_may_end{false};

// Generates like TwoGlyphGenerator, but only once the test lets it finish.
bool HeldGenerator(KvFont *font, float scale) {
    // Set before the wait, while the record is still unfilled. That is the state in which the test
    // wants to catch the load.
    generation_started = true;
    while (!generation_may_end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return TwoGlyphGenerator(font, scale);
}

TEST_F(FontTest, AFontStillBeingReadOnAnotherThreadIsHandedOutOnlyWhenItIsReady) {
    // The flags outlast a test and another test uses them too, so both are reset before any thread
    // starts.
    generation_started = false;
    generation_may_end = false;
    KVI_SetFontGenerator(HeldGenerator);
    ASSERT_TRUE(env.tree.WriteRes("fonts/slow.mft.xml", "<root/>"));
    KvFont *loaded = nullptr;
    std::thread loader(
        [&] { BitmapTestEnv::OnLoaderThread([&] { loaded = kv->LoadFont("fonts/slow.mft"); }); });
    WaitFor("the generation to start", [] { return generation_started.load(); });

    std::atomic<KvFont *> found{nullptr};
    // -1 means the reader has not got an answer yet and -2 that it got null. The expected 3 is the
    // generated height, which shows a finished font.
    std::atomic<int> height_when_found{-1};
    std::thread reader([&] {
        BitmapTestEnv::OnLoaderThread([&] {
            KvFont *font = kv->GetFont("fonts/slow.mft");
            height_when_found = font ? font->height : -2;
            found = font;
        });
    });
    // Gives the reader time to reach GetFont. A slow reader cannot make the check below fail,
    // since found stays null until GetFont returns.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(nullptr, found.load()) << "the font was handed out while it was being read";
    // Must come before the joins: the loader waits for this flag and the reader waits for the
    // loader.
    generation_may_end = true;
    loader.join();
    reader.join();
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(loaded, found.load());
    EXPECT_EQ(3, height_when_found.load());
    // One hold from the load and one from the first get, although the two calls overlapped.
    EXPECT_EQ(2, loaded->ref_count);
}

// Fills the record like TwoGlyphGenerator, then holds until the test lets the load go on.
bool FilledThenHeldGenerator(KvFont *font, float scale) {
    // Unlike HeldGenerator, this fills the glyphs first and waits afterwards. The record then
    // looks complete while its load is still going on.
    bool ok = TwoGlyphGenerator(font, scale);
    generation_started = true;
    while (!generation_may_end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ok;
}

TEST_F(FontTest, ARendererRestartLeavesAFontStillBeingReadToItsLoader) {
    generation_started = false;
    generation_may_end = false;
    KVI_SetFontGenerator(FilledThenHeldGenerator);
    ASSERT_TRUE(env.tree.WriteRes("fonts/slow.mft.xml", "<root/>"));
    // Off so that the release at the end frees the font and its textures, which the final count
    // compares.
    KVI_GetProgram()->parms.reference_counting = false;
    KvFont *loaded = nullptr;
    std::thread loader(
        [&] { BitmapTestEnv::OnLoaderThread([&] { loaded = kv->LoadFont("fonts/slow.mft"); }); });
    WaitFor("the generation to start", [] { return generation_started.load(); });

    // The loader is about to replace these glyphs with the ones it reads back from the saved
    // file: nothing walking the table may upload or draw them meanwhile.
    EXPECT_EQ(nullptr, KVI_GetFontSlot(0));
    ASSERT_TRUE(KVI_InitRendImp());
    EXPECT_EQ(0, env.renderer.Count("LoadBitmap("));
    generation_may_end = true;
    loader.join();
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(loaded, KVI_GetFontSlot(0));

    ResourceQueue();
    // One upload, because only 'A' of the two generated glyphs has pixels; the space has just an
    // advance.
    EXPECT_EQ(1, env.renderer.Count("LoadBitmap("));
    EXPECT_TRUE(OnGpu(loaded->glyphs[int('A')].image));
    kv->ReleaseFont(loaded);
    // As many textures freed as made. Had the restart uploaded the unfinished glyphs, their
    // textures would be missing from the frees.
    EXPECT_EQ(env.renderer.Count("LoadBitmap("), env.renderer.Count("FreeBitmap("))
        << "a texture outlived its glyph";
    KVI_ShutdownRendImp();
}

TEST_F(FontTest, AFontFreedOnALoaderThreadDuringTheFrameEndUploadsIsNeverTouchedAgain) {
    KVI_GetProgram()->parms.reference_counting = false;
    KvFont *a = nullptr;
    KvFont *b = nullptr;
    ASSERT_NO_FATAL_FAILURE(LoadTwoFontsOnALoaderThread(&a, &b));
    ASSERT_EQ(4, KVI_GetUploadQueueCount());

    // The frame end has taken its list of uploads; while it uploads the first glyph of a, a
    // loader thread frees b, whose glyphs are further down that list.
    bool released = false;
    // The renderer calls this during an upload, so the release of b happens in the middle of
    // ResourceQueue.
    env.renderer.on_load = [&](KvBitmap *) {
        if (released)
            return;
        // Set before the release, so that b is released once however many uploads follow.
        released = true;
        BitmapTestEnv::OnLoaderThread([&] { kv->ReleaseFont(b); });
    };
    ResourceQueue();
    EXPECT_TRUE(released);
    // Only the two glyphs of a. The two of b were already on the list being worked through and
    // have to be skipped.
    EXPECT_EQ(2, env.renderer.Count("LoadBitmap("));
    EXPECT_EQ(0, KVI_GetUploadQueueCount());
    EXPECT_TRUE(OnGpu(a->glyphs[int('A')].image));
    EXPECT_TRUE(OnGpu(a->glyphs[int('B')].image));
    EXPECT_EQ(nullptr, b->name);

    // The table stays usable: the freed record is taken again and uploads at once.
    KvFont *again = kv->LoadFont("fonts/b.mft");
    ASSERT_NE(nullptr, again);
    // Two more uploads at once, 2 + 2 = 4, since this load runs on the test's thread. The hook is
    // still installed but returns straight away.
    EXPECT_EQ(4, env.renderer.Count("LoadBitmap("));
}

TEST_F(FontTest, ShutdownReleasesTheFontsStillReferenced) {
    ASSERT_TRUE(WriteFont("fonts/a.mft", SmallFont()));
    KvFont *counted = kv->LoadFont("fonts/a.mft");
    kv->LoadFont("fonts/a.mft");
    // Held by a GetFont only, which counts as 1 at exit. The idle font after it is loaded and
    // released, so it is at 0 and must not be reported.
    KvFont *held = kv->GetFont("held!NONE");
    KvFont *idle = kv->LoadFont("idle!NONE");
    kv->ReleaseFont(idle);

    KVI_ReleaseFontsAtExit();
    EXPECT_EQ(1, env.log->Count(RecordingLog::LOG,
                                "Font 'fonts/a.mft' Reference count 2 at exit, releasing..."));
    EXPECT_EQ(1, env.log->Count(RecordingLog::LOG,
                                "Font 'held!NONE' Reference count 1 at exit, releasing..."));
    EXPECT_EQ(0, env.log->CountContaining(RecordingLog::LOG, "'idle!NONE' Reference count"));
    EXPECT_EQ(0, counted->ref_count);
    EXPECT_EQ(0, held->ref_count);
    EXPECT_EQ(0, PopupsContaining("too many times")) << "the hold was cleared first";
}

} // namespace
