// Bitmap resources: the table, reference counts, cache modes, hibernation, names, manifests,
// created bitmaps and render targets, frames, resizing and saving.
// test-labels: threads
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bitmap-test-env.h"
#include "bitmap.h"
#include "config.h"
#include "core-state.h"
#include "draw.h"
#include "engine-database.h"
#include "file-system.h"
#include "image-loader.h"
#include "table-share.h"
#include "upload-queue.h"
#include "wait-for.h"

namespace {

// The two colours differ in both the red and the blue channel, so a pixel read back shows which
// file or fill it came from and whether the channels were swapped. Both are opaque.
const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};

// Tests the one bit KV_BITMAP_ON_GPU, so other bits set in on_gpu do not change the answer.
bool OnGpu(const KvBitmap *bitmap) { return (bitmap->hw.on_gpu & KV_BITMAP_ON_GPU) != 0; }

// Rows lie one after another without padding, four bytes a pixel. The row length is image_width,
// not width, because a manifest can give a bitmap a logical size that differs from its image. In
// an image 3 wide, pixel (2, 1) starts at byte (1 * 3 + 2) * 4 = 20. The coordinates are not
// checked, and pixels must not be null, so tests assert that first where a cache mode may have
// dropped them.
Rgba PixelAt(const KvBitmap *bitmap, int x, int y) {
    const uint8_t *p = bitmap->pixels + ((size_t)y * (size_t)bitmap->image_width + (size_t)x) * 4;
    return Rgba{p[0], p[1], p[2], p[3]};
}

// Copies the four bytes of the Rgba as they lie in memory, in the r, g, b, a order that PixelAt
// reads. This changes the kept pixels alone; a copy on the GPU stays as it was until RefreshBitmap
// sends them again.
void FillPixels(KvBitmap *bitmap, Rgba colour) {
    for (int i = 0; i < bitmap->image_width * bitmap->image_height; i++)
        memcpy(bitmap->pixels + (size_t)i * 4, &colour, 4);
}

// GoogleTest builds a new fixture object for each test, so every test gets its own environment and
// the renderer's and log's counts in it start afresh. Within one test these counts add up, which
// is why later expectations include the calls of earlier steps.
class BitmapTest : public ::testing::Test {
  protected:
    BitmapTestEnv env;
};

TEST_F(BitmapTest, LoadsCountAndTheLastReleaseHibernatesIntoTheSameEntry) {
    ASSERT_TRUE(env.WriteImage("ui/gfx/diamond.png", 8, 6, kRed));

    KvBitmap *first = kv->LoadBitmap("ui/gfx/diamond.png", KV_CACHE_HW_DATA);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1, first->ref_count);
    EXPECT_EQ(KV_BITMAP_LOADED, first->load_state);
    EXPECT_TRUE(OnGpu(first));
    EXPECT_EQ(nullptr, first->pixels) << "mode 4 keeps no pixels once uploaded";
    EXPECT_EQ(8, first->width);
    EXPECT_EQ(6, first->height);

    // A second load of the same name and mode gives back the same record and adds a reference. The
    // renderer's count stays at 1, as the data is already resident.
    EXPECT_EQ(first, kv->LoadBitmap("ui/gfx/diamond.png", KV_CACHE_HW_DATA));
    EXPECT_EQ(2, first->ref_count);
    EXPECT_EQ(1, env.renderer.Count("LoadBitmap("));

    kv->ReleaseBitmap(first);
    EXPECT_EQ(1, first->ref_count);
    EXPECT_TRUE(OnGpu(first));

    // At zero the data goes but the record stays in the table with its name and size. That is why
    // the old pointer may still be read here, and why the next load can find the same entry.
    kv->ReleaseBitmap(first);
    EXPECT_EQ(0, first->ref_count);
    EXPECT_EQ(KV_CACHE_NOTHING, first->cache_mode);
    EXPECT_EQ(KV_BITMAP_NOT_LOADED, first->load_state);
    EXPECT_FALSE(OnGpu(first));
    EXPECT_STREQ("ui/gfx/diamond.png", first->name);
    EXPECT_EQ(8, first->width) << "a hibernating record keeps its size";
    EXPECT_EQ(1, env.renderer.Count("FreeBitmap("));
    EXPECT_EQ(1, env.log->Count(RecordingLog::PRINT, "Hibernating bitmap 'ui/gfx/diamond.png'.."));

    KvBitmap *again = kv->LoadBitmap("ui/gfx/diamond.png", KV_CACHE_HW_DATA);
    EXPECT_EQ(first, again);
    EXPECT_EQ(1, again->ref_count);
    EXPECT_TRUE(OnGpu(again));
    EXPECT_EQ(KV_BITMAP_LOADED, again->load_state);
    // The count covers the whole test: one upload from the first load and one from waking the
    // hibernating record. The slot count of 1 below shows that no second record was made for it.
    EXPECT_EQ(2, env.renderer.Count("LoadBitmap("));
    EXPECT_EQ(1, KVI_GetBitmapSlotCount());
}

// The first Get takes one reference and marks the record with get_hold; later Gets see the mark
// and add nothing, so three calls leave a count of 1. They may still raise the cache mode, here to
// full data, which brings the pixels back.
TEST_F(BitmapTest, GetBitmapHoldsOneReferenceAndWarnsWhenThatOneIsReleased) {
    ASSERT_TRUE(env.WriteImage("ui/a.png", 4, 4, kRed));
    KvBitmap *bitmap = kv->GetBitmap("ui/a.png");
    EXPECT_EQ(bitmap, kv->GetBitmap("ui/a.png"));
    EXPECT_EQ(bitmap, kv->GetBitmapEx("ui/a.png", KV_CACHE_FULL_DATA));
    ASSERT_NE(nullptr, bitmap);
    EXPECT_EQ(1, bitmap->ref_count);
    EXPECT_TRUE(bitmap->get_hold);
    EXPECT_EQ(KV_CACHE_FULL_DATA, bitmap->cache_mode) << "a Get may still add data";
    EXPECT_NE(nullptr, bitmap->pixels);

    // The reference belongs to the hold and not to a caller, so giving it back draws a popup. The
    // release is carried out all the same: the count goes to 0 and the record hibernates.
    kv->ReleaseBitmap(bitmap);
    EXPECT_EQ(0, bitmap->ref_count);
    EXPECT_EQ(KV_CACHE_NOTHING, bitmap->cache_mode);
    EXPECT_EQ(1, env.log->CountContaining(RecordingLog::POPUP,
                                          "Releasing bitmap 'ui/a.png' too many times"));

    // A Load after the hold counts normally; the hold is never taken twice.
    kv->LoadBitmap("ui/a.png", KV_CACHE_HW_DATA);
    kv->GetBitmap("ui/a.png");
    EXPECT_EQ(1, bitmap->ref_count);
}

TEST_F(BitmapTest, ReleasingBelowZeroRepairsTheCountWithAPopup) {
    ASSERT_TRUE(env.WriteImage("ui/nothing.png", 4, 4, kRed));
    // Loading with KV_CACHE_NOTHING takes no reference, so the release below would carry the count
    // from 0 to -1. It is put back to 0, reported once, and the record keeps its name.
    KvBitmap *bitmap = kv->LoadBitmap("ui/nothing.png", KV_CACHE_NOTHING);
    ASSERT_NE(nullptr, bitmap);
    EXPECT_EQ(0, bitmap->ref_count);
    kv->ReleaseBitmap(bitmap);
    EXPECT_EQ(0, bitmap->ref_count);
    EXPECT_EQ(1, env.log->Count(RecordingLog::POPUP,
                                "Bitmap 'ui/nothing.png' reference count less than zero."));
    EXPECT_STREQ("ui/nothing.png", bitmap->name);
}

TEST_F(BitmapTest, ConfiguredFeatureSilencesReferenceCountPopups) {
    // The setting has to be in place before the releases that would raise the popups. Both kinds
    // are provoked below: releasing a Get's hold, and releasing a record whose count is already 0.
    // The feature silences the messages, while the counts still end at 0.
    ASSERT_TRUE(env.Configure("features=\"DISABLE_REFERENCE_COUNT_ERROR_POPUPS\""));
    ASSERT_TRUE(env.WriteImage("ui/a.png", 4, 4, kRed));
    ASSERT_TRUE(env.WriteImage("ui/b.png", 4, 4, kRed));
    KvBitmap *held = kv->GetBitmap("ui/a.png");
    kv->ReleaseBitmap(held);
    KvBitmap *empty = kv->LoadBitmap("ui/b.png", KV_CACHE_NOTHING);
    kv->ReleaseBitmap(empty);
    EXPECT_EQ(0, held->ref_count);
    EXPECT_EQ(0, empty->ref_count);
    EXPECT_EQ(0, env.log->CountContaining(RecordingLog::POPUP, "too many times"));
    EXPECT_EQ(0, env.log->CountContaining(RecordingLog::POPUP, "less than zero"));
}

TEST_F(BitmapTest, LookupOnlyNeitherCreatesNorCounts) {
    // A lookup for an unknown name gives null without taking a slot and without looking for a
    // file, so asking whether a bitmap exists leaves no trace in the table.
    EXPECT_EQ(nullptr, kv->LoadBitmap("ui/unknown.png", KV_CACHE_LOOKUP_ONLY));
    EXPECT_EQ(nullptr, kv->GetBitmapEx("ui/unknown.png", KV_CACHE_LOOKUP_ONLY));
    EXPECT_EQ(0, KVI_GetBitmapSlotCount());

    ASSERT_TRUE(env.WriteImage("ui/known.png", 4, 4, kRed));
    KvBitmap *known = kv->LoadBitmap("ui/known.png", KV_CACHE_HW_DATA);
    // For a known name the lookup hands out the record without a reference, so a caller has
    // nothing to release. Lookup-only is not taken as a mode to apply either: the record keeps its
    // hardware mode, and the Get sets no hold.
    EXPECT_EQ(known, kv->LoadBitmap("ui/known.png", KV_CACHE_LOOKUP_ONLY));
    EXPECT_EQ(known, kv->GetBitmapEx("ui/known.png", KV_CACHE_LOOKUP_ONLY));
    EXPECT_EQ(1, known->ref_count);
    EXPECT_EQ(KV_CACHE_HW_DATA, known->cache_mode);
    EXPECT_FALSE(known->get_hold);
}

TEST_F(BitmapTest, CacheNothingMakesAnUncountedEntryThatLoadsLater) {
    // The reference count lines that this test looks for in the log are printed once this switch
    // is on, so it comes before the first load.
    KVI_SetPrintReferenceCountChanges(true);
    ASSERT_TRUE(env.WriteImage("ui/later.png", 4, 4, kRed));
    KvBitmap *bitmap = kv->LoadBitmap("ui/later.png", KV_CACHE_NOTHING);
    ASSERT_NE(nullptr, bitmap);
    EXPECT_EQ(0, bitmap->ref_count);
    EXPECT_EQ(KV_BITMAP_NOT_LOADED, bitmap->load_state);
    EXPECT_EQ(nullptr, bitmap->pixels);
    EXPECT_EQ(0, env.renderer.Count("LoadBitmap("));
    EXPECT_EQ(1,
              env.log->Count(RecordingLog::PRINT, "'ui/later.png' ref count = 0 (CACHE_NOTHING)"));

    // The later load finds the uncounted record by name and upgrades it in place: its count goes
    // from 0 to 1 and the image is read and uploaded at this point.
    EXPECT_EQ(bitmap, kv->LoadBitmap("ui/later.png", KV_CACHE_HW_DATA));
    EXPECT_EQ(1, bitmap->ref_count);
    EXPECT_TRUE(OnGpu(bitmap));
    EXPECT_EQ(1, env.log->Count(RecordingLog::PRINT, "'ui/later.png' ref count++: now 1"));
}

TEST_F(BitmapTest, EmptyNamesAreNeverLoadedCountedOrFreed) {
    // A null name and the name "!NONE" both lead to one shared record, so callers get a usable
    // pointer instead of null. Its count stays at 1 however often it is loaded or fetched.
    KvBitmap *none = kv->LoadBitmap(nullptr, KV_CACHE_HW_DATA);
    ASSERT_NE(nullptr, none);
    EXPECT_STREQ("!NONE", none->name);
    EXPECT_EQ(none, kv->GetBitmapEx(nullptr, KV_CACHE_FULL_DATA));
    EXPECT_EQ(none, kv->LoadBitmap("!NONE", KV_CACHE_HW_DATA));
    EXPECT_EQ(1, none->ref_count);

    // Two releases against a count of 1 would take an ordinary record below zero and raise a
    // popup. Here the release, the mode change and the refresh all leave the record untouched, and
    // saving it fails because it has no pixels.
    kv->ReleaseBitmap(none);
    kv->ReleaseBitmap(none);
    kv->SetBitmapCacheMode(none, KV_CACHE_FULL_DATA);
    kv->RefreshBitmap(none);
    EXPECT_EQ(1, none->ref_count);
    EXPECT_STREQ("!NONE", none->name);
    EXPECT_EQ(KV_CACHE_NOTHING, none->cache_mode);
    EXPECT_EQ(nullptr, none->pixels);
    EXPECT_FALSE(kv->SaveBitmap(none, "user://none.png", 90));
    EXPECT_TRUE(env.renderer.calls.empty());
    EXPECT_TRUE(env.log->Texts(RecordingLog::POPUP).empty());
}

TEST_F(BitmapTest, LeadingSlashIsReportedAndDropped) {
    ASSERT_TRUE(env.WriteImage("ui/a.png", 4, 4, kRed));
    KvBitmap *bitmap = kv->LoadBitmap("/ui/a.png", KV_CACHE_HW_DATA);
    ASSERT_NE(nullptr, bitmap);
    // The record is filed under the name without the slash, which is also the path the image is
    // read from, while the popup quotes the name as the caller gave it.
    EXPECT_STREQ("ui/a.png", bitmap->name);
    EXPECT_TRUE(OnGpu(bitmap));
    EXPECT_EQ(1, env.log->Count(RecordingLog::POPUP,
                                "Bitmap '/ui/a.png' name path starting with '/'. Not allowed."));
}

// Each case needs a file tree and a bitmap table of its own, or the icons and the record of one
// case would answer for the next. So this test does without the fixture and builds an environment
// inside the loop.
TEST(BitmapFileSearch, NameWithoutExtensionTakesTheFirstExistingImageKind) {
    struct Case {
        std::vector<std::string> files; // written in this order, red first, then blue
        const char *source;             // expected source file, null when none is found
        Rgba colour;
    };
    // The first two rows hold the same files written in opposite order, so the PNG wins over the
    // TGA by kind and not by age. The third row puts JPEG before TGA as well. The colour column
    // proves which file was decoded: in the second row the TGA is written first and is red, so a
    // blue pixel must come from the PNG.
    const Case cases[] = {
        {{"ui/icon.png", "ui/icon.tga"}, "ui/icon.png", kRed},
        {{"ui/icon.tga", "ui/icon.png"}, "ui/icon.png", kBlue},
        {{"ui/icon.jpg", "ui/icon.tga"}, "ui/icon.jpg", kRed},
        {{"ui/icon.tga"}, "ui/icon.tga", kRed},
        {{"ui/other.png"}, nullptr, kRed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.files[0]);
        BitmapTestEnv env;
        Rgba colour = kRed;
        for (const std::string &file : c.files) {
            ASSERT_TRUE(env.WriteImage(file, 4, 4, colour));
            colour = kBlue;
        }
        KvBitmap *bitmap = kv->LoadBitmap("ui/icon", KV_CACHE_FULL_DATA);
        if (!c.source) {
            // No file of any kind: no record, and, as ever for a name without extension, no
            // popup.
            EXPECT_EQ(nullptr, bitmap);
            EXPECT_EQ(0, KVI_GetBitmapSlotCount());
            EXPECT_EQ(0, env.log->CountContaining(RecordingLog::POPUP, "Unable to load bitmap"));
            continue;
        }
        ASSERT_NE(nullptr, bitmap);
        EXPECT_STREQ(c.source, bitmap->source_file);
        EXPECT_STREQ("ui/icon", bitmap->name);
        ASSERT_NE(nullptr, bitmap->pixels);
        Rgba pixel = PixelAt(bitmap, 1, 1);
        // JPEG is lossy; the channels only need to be on the right side.
        EXPECT_EQ(c.colour.r > 128, pixel.r > 128) << ToString(pixel);
        EXPECT_EQ(c.colour.b > 128, pixel.b > 128) << ToString(pixel);
    }
}

TEST_F(BitmapTest, MissingFileNamedDirectlyIsReportedAndTakesNoRecord) {
    // Two modes and two kinds of request make four failures, and the four popups expected below
    // show that a failure is not remembered: each request looks for the file and reports it again.
    // Even KV_CACHE_NOTHING, which reads no pixels, needs the file to exist.
    for (KvCacheMode mode : {KV_CACHE_HW_DATA, KV_CACHE_NOTHING}) {
        EXPECT_EQ(nullptr, kv->LoadBitmap("ui/missing.png", mode));
        EXPECT_EQ(nullptr, kv->GetBitmapEx("ui/missing.png", mode));
    }
    EXPECT_EQ(0, KVI_GetBitmapSlotCount());
    EXPECT_EQ(4, env.log->Count(RecordingLog::POPUP, "Unable to load bitmap 'ui/missing.png'.\n"));
    EXPECT_EQ(0, env.renderer.Count("LoadBitmap("));
    // A caller may hand back the null that a failed load gave it. The release accepts this without
    // writing the log line checked next.
    kv->ReleaseBitmap(nullptr);
    EXPECT_EQ(0, env.log->Count(RecordingLog::LOG, "Trying to release null bitmap."));

    // Once the file is there, the name takes its record.
    ASSERT_TRUE(env.WriteImage("ui/missing.png", 4, 4, kRed));
    KvBitmap *bitmap = kv->LoadBitmap("ui/missing.png", KV_CACHE_HW_DATA);
    ASSERT_NE(nullptr, bitmap);
    EXPECT_TRUE(OnGpu(bitmap));
}

TEST_F(BitmapTest, ManifestGivesLogicalSizeAndPackModeAlsoWithoutExtension) {
    // The image is twice the logical size given in the manifest, so the expectations can tell the
    // two apart: width and height come out as 64, image_width and image_height stay 128.
    ASSERT_TRUE(env.WriteImage("ui/gfx/diamond.png", 128, 128, kRed));
    ASSERT_TRUE(env.WriteManifest(
        "data/bitmaps.xml",
        "\t\t<node id=\"ui/gfx/diamond.png\" w=\"64\" h=\"64\" pack_mode=\"NO_PADDING\" />\n"));
    KVI_AddBitmapManifests("data/bitmaps.xml");
    ASSERT_EQ(1, KVI_GetBitmapManifestCount());

    // The name is given without its extension, so the PNG is found first and the manifest entry
    // must then be matched as "ui/gfx/diamond.png" for the size and the pack mode to apply.
    KvBitmap *bitmap = kv->LoadBitmap("ui/gfx/diamond", KV_CACHE_FULL_DATA);
    ASSERT_NE(nullptr, bitmap);
    EXPECT_EQ(64, bitmap->width);
    EXPECT_EQ(64, bitmap->height);
    EXPECT_EQ(128, bitmap->image_width);
    EXPECT_EQ(128, bitmap->image_height);
    EXPECT_EQ(KV_PACK_NO_PADDING, bitmap->pack_mode);
    EXPECT_EQ(128, bitmap->hw.texture_width) << "the renderer gets the whole image";
    EXPECT_EQ(1, env.log->Count(RecordingLog::PRINT, "Using pack mode 'NO_PADDING'\n"));

    // A name with an extension is looked up as it is, and only so.
    EXPECT_NE(nullptr, KVI_GetBitmapManifestEntry("ui/gfx/diamond.png"));
    EXPECT_EQ(nullptr, KVI_GetBitmapManifestEntry("ui/gfx/diamond.jpg"));
}

TEST_F(BitmapTest, ManifestPackModeWordsAndMissingSizes) {
    struct Case {
        const char *word;
        KvPackMode mode;
    };
    // The expanding word carries a trailing blank; without it the word is not recognised.
    const Case cases[] = {
        {"NO_PADDING", KV_PACK_NO_PADDING},    {"PAD_EXPAND ", KV_PACK_PAD_EXPAND},
        {"PAD_EXPAND", KV_PACK_UNFILLED},      {"PAD_TRANSPARENT", KV_PACK_PAD_TRANSPARENT},
        {"pad_transparent", KV_PACK_UNFILLED},
    };
    std::string nodes;
    // The nodes are named b0.png, b1.png and so on by their index in the table. The loop below
    // builds the same names, so each bitmap meets the pack mode word of its own row.
    for (int i = 0; i < (int)(sizeof(cases) / sizeof(cases[0])); i++)
        nodes += "\t\t<node id=\"b" + std::to_string(i) + ".png\" pack_mode=\"" + cases[i].word +
                 "\" />\n";
    ASSERT_TRUE(env.WriteManifest("data/pack.xml", nodes));
    KVI_AddBitmapManifests("data/pack.xml");
    // An otherwise unused mode shows which words changed it.
    kv_state.default_pack_mode = KV_PACK_UNFILLED;

    for (int i = 0; i < (int)(sizeof(cases) / sizeof(cases[0])); i++) {
        SCOPED_TRACE(cases[i].word);
        std::string name = "b" + std::to_string(i) + ".png";
        // The image is 16 x 8, so a logical size of 32 x 32 cannot have come from the file. Once a
        // bitmap has a manifest node, a size missing from the node falls back to 32 and not to the
        // size of the image.
        ASSERT_TRUE(env.WriteImage(name, 16, 8, kRed));
        KvBitmap *bitmap = kv->LoadBitmap(name.c_str(), KV_CACHE_FULL_DATA);
        ASSERT_NE(nullptr, bitmap);
        // Words are compared exactly, blanks and letter case included. A word that matches none
        // leaves the default mode, which was set to KV_PACK_UNFILLED above, so "pad_transparent"
        // in small letters ends up with that one.
        EXPECT_EQ(cases[i].mode, bitmap->pack_mode);
        EXPECT_EQ(32, bitmap->width) << "a missing w reads as 32";
        EXPECT_EQ(32, bitmap->height);
        EXPECT_EQ(16, bitmap->image_width);
    }
}

TEST_F(BitmapTest, LaterManifestsAreSearchedFirst) {
    const char *names[] = {"data/first.xml", "data/second.xml", "data/third.xml"};
    // The three manifests describe the same bitmap with sizes 10, 20 and 30, so the width read
    // back tells which manifest answered.
    for (int i = 0; i < 3; i++) {
        std::string size = std::to_string(10 * (i + 1));
        ASSERT_TRUE(env.WriteManifest(names[i], "\t\t<node id=\"a.png\" w=\"" + size + "\" h=\"" +
                                                    size + "\" />\n"));
    }
    // The list is separated by commas. The missing file in the middle does not stop the rest from
    // loading, so two manifests remain, and of these the second answers with 20.
    KVI_AddBitmapManifests("data/first.xml,data/missing.xml,data/second.xml");
    EXPECT_EQ(2, KVI_GetBitmapManifestCount()) << "a file that does not load is left out";
    const EngineDataNode *entry = KVI_GetBitmapManifestEntry("a.png");
    ASSERT_NE(nullptr, entry);
    EXPECT_STREQ("20", entry->GetAttribute("w"));

    KVI_AddBitmapManifests("data/third.xml");
    // A separate call adds its manifest in front of those already there, so 30 now wins over 20.
    // Asking for "a" also shows that a lookup without an extension finds the node "a.png".
    entry = KVI_GetBitmapManifestEntry("a");
    ASSERT_NE(nullptr, entry);
    EXPECT_STREQ("30", entry->GetAttribute("w"));
}

TEST_F(BitmapTest, ConfigurationLoadsTheManifestsItNames) {
    ASSERT_TRUE(env.WriteManifest("data/m.xml", "\t\t<node id=\"a.png\" w=\"48\" h=\"24\" />\n"));
    ASSERT_TRUE(env.Configure("manifest=\"data/m.xml\""));
    ASSERT_TRUE(env.WriteImage("a.png", 4, 4, kRed));
    // The image is 4 x 4, so a size of 48 x 24 can only come from the manifest, which the
    // configuration loaded without a call to KVI_AddBitmapManifests in the test.
    KvBitmap *bitmap = kv->LoadBitmap("a.png", KV_CACHE_FULL_DATA);
    ASSERT_NE(nullptr, bitmap);
    EXPECT_EQ(48, bitmap->width);
    EXPECT_EQ(24, bitmap->height);
}

TEST_F(BitmapTest, FullTableRefusesTheNextBitmapSaysSoInTheLogAndReusesTheFirstFreedEntry) {
    ASSERT_TRUE(env.WriteImage("one-more.png", 2, 2, kRed));
    ASSERT_TRUE(env.WriteImage("two-more.png", 2, 2, kRed));
    std::vector<KvBitmap *> created;
    // The names must all differ. Created bitmaps are shared by name, so a repeated name would
    // raise a count instead of taking another slot, and the table would not fill up.
    for (int i = 0; i < KV_MAX_BITMAPS; i++) {
        KvBitmap *bitmap = kv->CreateBitmap(("b" + std::to_string(i)).c_str(), 1, 1, false);
        ASSERT_NE(nullptr, bitmap) << i;
        created.push_back(bitmap);
    }
    env.log->Clear();
    EXPECT_EQ(nullptr, kv->LoadBitmap("one-more.png", KV_CACHE_NOTHING));
    EXPECT_EQ(nullptr, kv->CreateBitmap("one-more", 1, 1, false));
    // The log says it in every mode, the developer's popup too; a loop of refusals writes a line
    // at the 1st, 10th, 100th and 1000th.
    EXPECT_EQ(1, env.log->Count(RecordingLog::LOG,
                                "KV_LoadBitmap: the bitmap table is full (768 records); "
                                "'one-more.png' gets none (1 refused this run)"));
    EXPECT_EQ(1, env.log->Count(RecordingLog::POPUP, " ! Korva out of free bitmaps."));
    // The two refusals above and these 998 make 1000. Log lines are due at the 1st, 10th, 100th
    // and 1000th, which gives four lines and four popups.
    for (int i = 0; i < 998; i++)
        EXPECT_EQ(nullptr, kv->GetBitmap("one-more.png"));
    EXPECT_EQ(4, env.log->CountContaining(RecordingLog::LOG, "the bitmap table is full"));
    EXPECT_EQ(1, env.log->Count(RecordingLog::LOG,
                                "KV_GetBitmapEx: the bitmap table is full (768 records); "
                                "'one-more.png' gets none (1000 refused this run)"));
    EXPECT_EQ(4, env.log->Count(RecordingLog::POPUP, " ! Korva out of free bitmaps."));
    EXPECT_EQ(1000, KVI_GetBitmapTableShare().RefusedCount(KvTableAnswer::FULL));

    // Entry 700 is freed before entry 10, so reuse in the order of freeing would give back 700
    // first. The table is searched from its start instead: the next bitmap gets entry 10 and the
    // one after it entry 700. The slot count stays at its maximum, as no new slot is opened.
    kv->ReleaseBitmap(created[700]);
    kv->ReleaseBitmap(created[10]);
    EXPECT_EQ(nullptr, created[10]->name);
    EXPECT_EQ(created[10], kv->CreateBitmap("one-more", 2, 2, false));
    EXPECT_EQ(created[700], kv->LoadBitmap("two-more.png", KV_CACHE_NOTHING));
    EXPECT_EQ(KV_MAX_BITMAPS, KVI_GetBitmapSlotCount());
}

TEST_F(BitmapTest, LoadCapsTheCountAt4096) {
    ASSERT_TRUE(env.WriteImage("ui/a.png", 2, 2, kRed));
    KvBitmap *bitmap = nullptr;
    // Exactly 4096 loads reach the cap without a popup. The one after the loop would make 4097; it
    // still returns the bitmap but leaves the count at 4096 and reports it.
    for (int i = 0; i < KV_MAX_BITMAP_REFERENCES; i++)
        bitmap = kv->LoadBitmap("ui/a.png", KV_CACHE_HW_DATA);
    ASSERT_NE(nullptr, bitmap);
    EXPECT_EQ(4096, bitmap->ref_count);
    EXPECT_EQ(0, env.log->CountContaining(RecordingLog::POPUP, "suspiciously high"));
    kv->LoadBitmap("ui/a.png", KV_CACHE_HW_DATA);
    EXPECT_EQ(4096, bitmap->ref_count);
    EXPECT_EQ(1, env.log->Count(RecordingLog::POPUP,
                                "Bitmap 'ui/a.png' reference count suspiciously high: capping at "
                                "4096."));
}

TEST_F(BitmapTest, CreatedBitmapsShareByNameAndGoAtTheirLastRelease) {
    // This bitmap takes a slot ahead of the target and is released before the target's name is
    // asked for again. The second request must then look past the free slot and find the existing
    // target, not stop at the gap and make a second one.
    KvBitmap *before = kv->CreateBitmap("before", 4, 4, false);
    KvBitmap *target = kv->CreateBitmap("target", 256, 256, true);
    ASSERT_NE(nullptr, target);
    EXPECT_EQ(1, env.renderer.Count("CreateBitmap(target)"));
    EXPECT_TRUE(target->flags & KV_BITMAP_RENDER_TARGET);
    EXPECT_FALSE(target->flags & KV_BITMAP_RELOADABLE);
    EXPECT_EQ(nullptr, target->pixels);
    EXPECT_EQ(KV_PACK_NO_PADDING, target->pack_mode);
    EXPECT_EQ(KV_BITMAP_LOADED, target->load_state);

    kv->ReleaseBitmap(before);
    EXPECT_EQ(nullptr, before->name) << "a created bitmap cannot hibernate";
    // Asking again for a created name adds a reference to the existing bitmap. The renderer is not
    // called a second time, so its count for the target stays at 1.
    EXPECT_EQ(target, kv->CreateBitmap("target", 256, 256, true));
    EXPECT_EQ(2, target->ref_count);
    EXPECT_EQ(1, env.renderer.Count("CreateBitmap(target)"));

    KvBitmap *canvas = kv->CreateBitmap("canvas", 3, 2, false);
    ASSERT_NE(nullptr, canvas);
    EXPECT_NE(nullptr, canvas->pixels);
    EXPECT_EQ(KV_CACHE_FULL_DATA, canvas->cache_mode);
    EXPECT_EQ(3, canvas->image_width);
    EXPECT_FALSE(OnGpu(canvas)) << "the program fills the pixels and refreshes";

    // Unnamed created bitmaps never share an entry.
    KvBitmap *a = kv->CreateBitmap(nullptr, 1, 1, false);
    KvBitmap *b = kv->CreateBitmap(nullptr, 1, 1, false);
    EXPECT_NE(a, b);

    kv->ReleaseBitmap(target);
    EXPECT_EQ(1, target->ref_count);
    // The second release takes the target's count from 1 to 0 and its entry is freed outright. The
    // renderer frees once in the whole test, as the other bitmaps here were not uploaded.
    kv->ReleaseBitmap(target);
    EXPECT_EQ(nullptr, target->name);
    EXPECT_EQ(1, env.renderer.Count("FreeBitmap("));
}

// Sizes are refused by their pixel count (and sides beyond 65535), not by a side that is
// merely long: a strip of 20000 x 2 is a small bitmap.
TEST_F(BitmapTest, CreateRefusesSizesThatDoNotFit) {
    // Each pair tests a different limit. The product of 65536 and 65536 is 2^32, which is 0 in 32
    // bits, so a check of a wrapped product would let it pass. With 30000 x 10000 both sides are
    // allowed but 300 million pixels are too many. INT32_MAX x 0 has no pixels at all and is
    // refused for its side.
    const int sizes[][2] = {{-1, 4},        {4, -1},        {KV_MAX_IMAGE_SIDE + 1, 1},
                            {65536, 65536}, {30000, 10000}, {INT32_MAX, 0}};
    for (const auto &size : sizes) {
        EXPECT_EQ(nullptr, kv->CreateBitmap("huge", size[0], size[1], false));
        EXPECT_EQ(nullptr, kv->CreateBitmap("huge-target", size[0], size[1], true));
    }
    EXPECT_EQ(0, KVI_GetBitmapSlotCount());
    // Six sizes, each tried as a plain bitmap and as a render target, make twelve popups, and none
    // of these attempts leaves an entry in the table.
    EXPECT_EQ(12, env.log->CountContaining(RecordingLog::POPUP, "out of range"));

    KvBitmap *strip = kv->CreateBitmap("strip", 20000, 2, false);
    ASSERT_NE(nullptr, strip);
    ASSERT_NE(nullptr, strip->pixels);
    strip->pixels[20000 * 2 * 4 - 1] = 7; // the whole buffer is there
    EXPECT_EQ(20000, strip->image_width);
    KvBitmap *tall_target = kv->CreateBitmap("tall-target", 2, 20000, true);
    ASSERT_NE(nullptr, tall_target);
    EXPECT_EQ(20000, tall_target->height);
    // A side of 0 is within the range: the bitmap gets its entry but no pixel buffer, so code that
    // uses created bitmaps must expect null pixels here.
    KvBitmap *empty = kv->CreateBitmap("empty", 0, 5, false);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(nullptr, empty->pixels);
}

TEST_F(BitmapTest, ReleasingTheCurrentRenderTargetGoesBackToTheScreenFirst) {
    KVI_InitRenderTargets();
    KvBitmap *target = kv->CreateBitmap("target", 64, 64, true);
    KV_PushRenderTarget(target);
    ASSERT_EQ(target, KVI_GetDrawState()->render_target);

    // The draw state must not go on pointing at a freed record. The release therefore reports the
    // mistake, sets the target back to null, which stands for the screen, and then frees the
    // bitmap.
    kv->ReleaseBitmap(target);
    EXPECT_EQ(nullptr, KVI_GetDrawState()->render_target);
    EXPECT_EQ(1, env.log->CountContaining(
                     RecordingLog::POPUP,
                     "KV_ReleaseBitmap: Releasing current render target bitmap 'target' is not "
                     "allowed."));
    EXPECT_EQ(nullptr, target->name);
    // The push above still needs its pop, although the target it pushed has been released by now.
    KV_PopRenderTarget();
}

TEST_F(BitmapTest, CacheModeChangesLoadUploadAndFreeToMatch) {
    ASSERT_TRUE(env.WriteImage("ui/a.png", 4, 4, kRed));
    KvBitmap *bitmap = kv->LoadBitmap("ui/a.png", KV_CACHE_FULL_DATA);
    ASSERT_NE(nullptr, bitmap);

    struct Step {
        KvCacheMode mode;
        bool pixels, gpu;
        int16_t load_state;
    };
    // The order makes each change do different work. Going from full to software data frees the
    // GPU copy; from software to hardware uploads the pixels and then drops them. From hardware to
    // full or to software the pixels are no longer in memory and must be loaded from the file
    // again. KV_CACHE_NOTHING drops both and sets the load state back.
    const Step steps[] = {
        {KV_CACHE_SW_DATA, true, false, KV_BITMAP_LOADED},
        {KV_CACHE_HW_DATA, false, true, KV_BITMAP_LOADED},
        {KV_CACHE_FULL_DATA, true, true, KV_BITMAP_LOADED},
        {KV_CACHE_NOTHING, false, false, KV_BITMAP_NOT_LOADED},
        {KV_CACHE_HW_DATA, false, true, KV_BITMAP_LOADED},
        {KV_CACHE_SW_DATA, true, false, KV_BITMAP_LOADED},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE((int)step.mode);
        kv->SetBitmapCacheMode(bitmap, step.mode);
        EXPECT_EQ(step.mode, bitmap->cache_mode);
        EXPECT_EQ(step.pixels, bitmap->pixels != nullptr);
        EXPECT_EQ(step.gpu, OnGpu(bitmap));
        EXPECT_EQ(step.load_state, bitmap->load_state);
    }
    EXPECT_EQ(1, bitmap->ref_count) << "mode changes do not count";
    EXPECT_TRUE(env.log->Texts(RecordingLog::POPUP).empty());

    KvBitmap *target = kv->CreateBitmap("target", 8, 8, true);
    // A render target has no file to be loaded from again, so any change of mode is refused with a
    // log line. Its cache mode stays KV_CACHE_NOTHING and its GPU data stays in place.
    kv->SetBitmapCacheMode(target, KV_CACHE_FULL_DATA);
    EXPECT_EQ(KV_CACHE_NOTHING, target->cache_mode);
    EXPECT_EQ(1, env.log->Count(RecordingLog::LOG,
                                "Bitmap 'target' not reloadable, can't change cache mode."));
    EXPECT_TRUE(OnGpu(target));
}

TEST_F(BitmapTest, WithoutReferenceCountingEveryReleaseFrees) {
    env.program.record.parms.reference_counting = false;
    ASSERT_TRUE(env.WriteImage("ui/a.png", 4, 4, kRed));
    ASSERT_TRUE(env.WriteImage("ui/b.png", 4, 4, kRed));
    KvBitmap *bitmap = kv->LoadBitmap("ui/a.png", KV_CACHE_HW_DATA);
    kv->LoadBitmap("ui/a.png", KV_CACHE_HW_DATA);

    // This record was loaded with KV_CACHE_NOTHING and holds no GPU data, yet the release from a
    // loader thread is still refused: the check goes by the thread and not by what the bitmap
    // holds.
    KvBitmap *other = kv->LoadBitmap("ui/b.png", KV_CACHE_NOTHING);
    BitmapTestEnv::OnLoaderThread([other] { kv->ReleaseBitmap(other); });
    EXPECT_STREQ("ui/b.png", other->name) << "a loader thread may not free GPU data";
    EXPECT_EQ(1, env.log->Count(RecordingLog::POPUP,
                                "KV_ReleaseBitmap 'ui/b.png' without reference counting is not "
                                "possible from non-main thread."));

    // One release ends the bitmap although it was loaded twice. The entry is freed and not put
    // into hibernation, so the name and the source file are cleared and the state says that the
    // slot is free.
    kv->ReleaseBitmap(bitmap);
    EXPECT_EQ(nullptr, bitmap->name);
    EXPECT_EQ(nullptr, bitmap->source_file);
    EXPECT_EQ(KV_BITMAP_FREE_ENTRY, bitmap->load_state);
    EXPECT_EQ(1, env.renderer.Count("FreeBitmap("));
    EXPECT_EQ(1, env.log->Count(RecordingLog::PRINT, "Releasing bitmap 'ui/a.png'.."));
}

TEST_F(BitmapTest, UnlimitedMemoryKeepsRequestedBitmapsAlive) {
    kv_state.unlimited_memory = true;
    ASSERT_TRUE(env.WriteImage("ui/a.png", 4, 4, kRed));
    KvBitmap *bitmap = kv->LoadBitmap("ui/a.png", KV_CACHE_HW_DATA);
    // The load takes one reference for the caller and one more that keeps the bitmap. The caller's
    // release then ends at 1 instead of 0, so it does not hibernate and its GPU data stays.
    EXPECT_EQ(2, bitmap->ref_count);
    kv->ReleaseBitmap(bitmap);
    EXPECT_EQ(1, bitmap->ref_count);
    EXPECT_TRUE(OnGpu(bitmap));
}

TEST_F(BitmapTest, SetBitmapFrameWrapsAndCopiesTheFrame) {
    // The sequence and its frames are plain local records, outside the bitmap table. They are
    // zeroed by hand so that the fields this test leaves alone read as null or 0.
    KvBitmap sequence;
    memset(&sequence, 0, sizeof(sequence));
    KvBitmap frames[4];
    memset(frames, 0, sizeof(frames));
    for (int i = 0; i < 4; i++) {
        frames[i].width = 10 + i;
        frames[i].height = 20 + i;
        frames[i].hw.texture_width = 100 + i;
        frames[i].flags = (i % 2) ? KV_BITMAP_HAS_ALPHA : 0;
    }
    sequence.frames = frames;
    sequence.frame_count = 4;
    // No frame has this value. It must still be 77 after each selection, because choosing a frame
    // copies its size, GPU record and alpha flag but leaves the sequence's own image size alone.
    sequence.image_width = 77;

    // Each pair is the requested frame and the one expected. Requests past the end wrap by the
    // frame count of 4: 6 gives 2 and 9 gives 1. A negative request does not wrap but selects
    // frame 0.
    const int requests[][2] = {{-3, 0}, {0, 0}, {3, 3}, {4, 0}, {6, 2}, {9, 1}};
    for (const auto &request : requests) {
        SCOPED_TRACE(request[0]);
        kv->SetBitmapFrame(&sequence, request[0]);
        EXPECT_EQ(10 + request[1], sequence.width);
        EXPECT_EQ(20 + request[1], sequence.height);
        EXPECT_EQ(100 + request[1], sequence.hw.texture_width);
        EXPECT_EQ((request[1] % 2) == 1, (sequence.flags & KV_BITMAP_HAS_ALPHA) != 0);
        EXPECT_EQ(77, sequence.image_width);
    }

    // A bitmap that is no sequence has a frame count of 0, which cannot be used for wrapping. The
    // call must leave such a bitmap as it is.
    KvBitmap single;
    memset(&single, 0, sizeof(single));
    single.width = 5;
    kv->SetBitmapFrame(&single, 2);
    EXPECT_EQ(5, single.width);
}

TEST_F(BitmapTest, ResizeResamplesThePixelsAndRefusesSidesAbove65534) {
    KvBitmap *bitmap = kv->CreateBitmap("canvas", 8, 4, false);
    ASSERT_NE(nullptr, bitmap);
    // With one colour everywhere, averaging and interpolation give that same colour, so the
    // resized pixels can be compared exactly.
    FillPixels(bitmap, kBlue);

    // One side is just over the limit, and the request is dropped whole: the bitmap keeps both its
    // logical size and its image size of 8 x 4.
    kv->ResizeBitmap(bitmap, 1, 65535);
    EXPECT_EQ(8, bitmap->width);
    EXPECT_EQ(4, bitmap->image_height);

    kv->ResizeBitmap(bitmap, 2, 1); // box filter: four times smaller
    EXPECT_EQ(2, bitmap->width);
    EXPECT_EQ(1, bitmap->height);
    EXPECT_EQ(2, bitmap->image_width);
    EXPECT_EQ(1, bitmap->image_height);
    EXPECT_EQ(kBlue, PixelAt(bitmap, 1, 0));

    kv->ResizeBitmap(bitmap, 3, 3); // bilinear: larger
    EXPECT_EQ(3, bitmap->image_width);
    EXPECT_EQ(kBlue, PixelAt(bitmap, 2, 2));
    EXPECT_FALSE(OnGpu(bitmap)) << "the GPU copy waits for a refresh";

    kv->ResizeBitmap(nullptr, 2, 2);
    EXPECT_EQ(1, env.log->Count(RecordingLog::POPUP, "KVI_CreateImageResized bm_source is null."));
}

TEST_F(BitmapTest, RefreshSendsPixelsAgainOrReportsThatNoneAreKept) {
    KvBitmap *canvas = kv->CreateBitmap("canvas", 4, 4, false);
    FillPixels(canvas, kRed);
    kv->RefreshBitmap(canvas);
    EXPECT_TRUE(OnGpu(canvas));
    // The first refresh had nothing to free and just uploaded. This one frees the old texture
    // before sending the pixels again, which gives two uploads and one free in all.
    kv->RefreshBitmap(canvas);
    EXPECT_TRUE(OnGpu(canvas));
    EXPECT_EQ(2, env.renderer.Count("LoadBitmap(canvas)"));
    EXPECT_EQ(1, env.renderer.Count("FreeBitmap("));
    EXPECT_NE(nullptr, canvas->pixels);

    ASSERT_TRUE(env.WriteImage("ui/a.png", 4, 4, kRed));
    KvBitmap *loaded = kv->LoadBitmap("ui/a.png", KV_CACHE_HW_DATA);
    ASSERT_TRUE(OnGpu(loaded));
    // In hardware mode the pixels were dropped after the upload. The refresh frees the texture and
    // then finds nothing to send, so the bitmap is off the GPU although its load state still says
    // loaded.
    kv->RefreshBitmap(loaded);
    EXPECT_FALSE(OnGpu(loaded));
    EXPECT_EQ(KV_BITMAP_LOADED, loaded->load_state);
    EXPECT_EQ(1, env.log->Count(RecordingLog::POPUP,
                                "KVI_CallRendererToLoadBitmap: Bitmap 'ui/a.png' missing pixels."));
    // Going through KV_CACHE_NOTHING sets the record back to not loaded. From there the hardware
    // mode reads the file again and uploads it.
    kv->SetBitmapCacheMode(loaded, KV_CACHE_NOTHING);
    kv->SetBitmapCacheMode(loaded, KV_CACHE_HW_DATA);
    EXPECT_TRUE(OnGpu(loaded)) << "applying the mode again brings it back";

    // The number of renderer calls is taken before the loader thread runs. If it is the same
    // afterwards, the refused refresh neither freed nor uploaded anything.
    int calls = (int)env.renderer.calls.size();
    BitmapTestEnv::OnLoaderThread([canvas] { kv->RefreshBitmap(canvas); });
    EXPECT_EQ(calls, (int)env.renderer.calls.size());
    EXPECT_EQ(1, env.log->CountContaining(RecordingLog::POPUP,
                                          "Refreshing bitmaps from another thread than main"));
}

TEST_F(BitmapTest, SavedBitmapLoadsBackWithItsPixels) {
    KvBitmap *canvas = kv->CreateBitmap("canvas", 3, 2, false);
    FillPixels(canvas, kBlue);
    // One red pixel in the first corner marks the orientation: an image saved or loaded mirrored
    // or upside down would show it elsewhere. PNG keeps pixels exactly, so the colours are
    // compared for equality and not by a threshold.
    memcpy(canvas->pixels, &kRed, 4);
    ASSERT_TRUE(kv->SaveBitmap(canvas, "user://canvas.png", 90));
    EXPECT_TRUE(TempTree::Exists(env.tree.UserPath("canvas.png")));

    KvBitmap *loaded = kv->LoadBitmap("user://canvas.png", KV_CACHE_FULL_DATA);
    ASSERT_NE(nullptr, loaded);
    ASSERT_NE(nullptr, loaded->pixels);
    EXPECT_EQ(3, loaded->width);
    EXPECT_EQ(2, loaded->height);
    EXPECT_EQ(kRed, PixelAt(loaded, 0, 0));
    EXPECT_EQ(kBlue, PixelAt(loaded, 2, 1));
}

TEST_F(BitmapTest, UnlockingAnUnlockedBitmapIsReportedInDeveloperMode) {
    KvBitmap *canvas = kv->CreateBitmap("canvas", 1, 1, false);
    // Outside developer mode an unlock without a lock passes in silence. The flag is changed in
    // the middle of the test, so the same call can be seen both ways.
    KVI_UnlockBitmap(canvas);
    EXPECT_EQ(0, env.log->CountContaining(RecordingLog::POPUP, "KVI_UnlockBitmap"));
    env.program.record.parms.developer_mode = true;
    KVI_UnlockBitmap(canvas);
    EXPECT_EQ(1, env.log->Count(RecordingLog::POPUP,
                                "KVI_UnlockBitmap called on unlocked bitmap ('canvas')."));
    // A proper pair of lock and unlock adds no message, so the count stays at the one popup from
    // the stray unlock above.
    KVI_LockBitmap(canvas);
    KVI_UnlockBitmap(canvas);
    EXPECT_EQ(1, env.log->CountContaining(RecordingLog::POPUP, "KVI_UnlockBitmap"));
}

TEST_F(BitmapTest, LoaderThreadsShareOneEntryAndKeepAnExactCount) {
    ASSERT_TRUE(env.WriteImage("ui/shared.png", 4, 4, kRed));
    const int kThreads = 4;
    const int kRequests = 50;
    std::vector<std::thread> loaders;
    for (int t = 0; t < kThreads; t++)
        loaders.emplace_back([] {
            for (int i = 0; i < kRequests; i++)
                kv->LoadBitmap("ui/shared.png", KV_CACHE_HW_DATA);
        });
    // All loaders must have ended before the record is read below, as the test reads the count
    // with plain, unsynchronised access.
    for (std::thread &loader : loaders)
        loader.join();

    EXPECT_EQ(1, KVI_GetBitmapSlotCount());
    KvBitmap *bitmap = KVI_GetBitmapSlot(0);
    // Four threads with 50 requests each make 200 references on one record. It is in slot 0
    // because the table was empty, and a lost update between two threads would show as a smaller
    // number.
    EXPECT_EQ(kThreads * kRequests, bitmap->ref_count);
    // Loader threads do not upload themselves but leave the bitmap in the upload queue. The test
    // thread does not run that queue here, so the one entry is still waiting.
    EXPECT_EQ(1, KVI_GetUploadQueueCount()) << "queued once however often it was asked for";
    EXPECT_EQ(0, bitmap->busy);

    // The joined threads must leave the vector before the new ones are added. The second loop
    // would otherwise join them again, and std::thread throws when a thread that is not joinable
    // is joined.
    loaders.clear();
    for (int t = 0; t < kThreads; t++)
        loaders.emplace_back([bitmap] {
            for (int i = 0; i < kRequests; i++)
                kv->ReleaseBitmap(bitmap);
        });
    for (std::thread &loader : loaders)
        loader.join();
    EXPECT_EQ(0, bitmap->ref_count);
    EXPECT_EQ(KV_CACHE_NOTHING, bitmap->cache_mode);
    // The bitmap hibernates after the last of 200 releases without having been uploaded, so the
    // pixels that were kept for the upload must be freed here as well.
    EXPECT_EQ(nullptr, bitmap->pixels);
}

// Gives other threads a moment (limit_ms) to make the condition true, looking from the test
// thread; false when they did not. For what must not happen: a slow machine only makes the look
// likelier to pass. A wait for what must happen is wait-for.h's WaitFor.
bool SeenWithin(const std::function<bool()> &condition, int limit_ms) {
    // Each round looks once and then sleeps for at least a millisecond, so limit_ms is the least
    // time given and not an exact limit.
    for (int waited = 0; waited < limit_ms; waited++) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The last sleep is followed by one more look, so a change made during it still counts. With a
    // limit of 0 this is the single look.
    return condition();
}

// Other threads change the count while the test watches it, so a plain read would be a data race.
// The acquire load also makes what those threads wrote before their change visible to the reader.
int16_t RefCount(const KvBitmap *bitmap) {
    return __atomic_load_n(&bitmap->ref_count, __ATOMIC_ACQUIRE);
}

TEST_F(BitmapTest, RequestOvertakingTheLastReleaseLeavesTheBitmapLoaded) {
    struct Case {
        const char *lookup;
        KvBitmap *(*request)(const char *name);
    };
    const Case cases[] = {
        {"LoadBitmap", [](const char *name) { return kv->LoadBitmap(name, KV_CACHE_HW_DATA); }},
        {"GetBitmapEx", [](const char *name) { return kv->GetBitmapEx(name, KV_CACHE_HW_DATA); }},
    };
    ASSERT_TRUE(env.WriteImage("ui/a.png", 4, 4, kRed));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lookup);
        KvBitmap *bitmap = kv->LoadBitmap("ui/a.png", KV_CACHE_HW_DATA);
        ASSERT_TRUE(OnGpu(bitmap));
        ASSERT_EQ(1, bitmap->ref_count);

        // Whoever holds the busy lock for a moment (the queue uploading, a save) keeps the
        // release between its count and its hibernation while the bitmap is asked for again.
        // The releaser is there once it sleeps waiting for the busy lock; the clock's record of
        // that sleep also orders its count before the test's read.
        KVI_LockBitmap(bitmap);
        // The number of sleeps is taken before the releaser starts. Taken later, it could already
        // include the releaser's sleep, and the wait below would look for a further one that need
        // not come.
        size_t sleeps = env.clock.Sleeps().size();
        std::thread releaser([bitmap] { kv->ReleaseBitmap(bitmap); });
        ASSERT_TRUE(WaitFor("the releaser's sleep on the busy lock",
                            [&] { return env.clock.Sleeps().size() > sleeps; }));
        // The releaser has dropped its reference but not yet hibernated the record, which is the
        // moment in which a new request can overtake it.
        ASSERT_EQ(0, bitmap->ref_count);
        std::thread requester([&c] { c.request("ui/a.png"); });
        // The request counts at once unless it has to wait for the hibernation to finish.
        SeenWithin([bitmap] { return RefCount(bitmap) == 1; }, 100);
        // The outcome of the look above is not checked, since either order is allowed: the request
        // may have counted already or may still wait for the hibernation. Unlocking lets the
        // releaser go on, and both threads are joined before the record is read.
        KVI_UnlockBitmap(bitmap);
        releaser.join();
        requester.join();
        // The requester ran on another thread, so its upload may be waiting in the queue. Running
        // the queue on the test thread brings the texture to the GPU before the check.
        ResourceQueue();

        EXPECT_EQ(1, bitmap->ref_count);
        EXPECT_EQ(KV_CACHE_HW_DATA, bitmap->cache_mode) << "the request was undone";
        EXPECT_EQ(KV_BITMAP_LOADED, bitmap->load_state);
        EXPECT_TRUE(OnGpu(bitmap));
        EXPECT_EQ(0, KVI_GetUploadQueueCount());
        // This puts the record back into hibernation, so the second case starts with a count of 0
        // and its first load gives 1 again.
        kv->ReleaseBitmap(bitmap);
        ASSERT_EQ(KV_CACHE_NOTHING, bitmap->cache_mode);
    }
}

// Lets a test act while the frame thread is inside the renderer's creation of a target.
class CreateHookRenderer : public TimedRenderer {
  public:
    using TimedRenderer::TimedRenderer;
    // The hook runs before the real creation, so while it runs the bitmap already has its name in
    // the table but is not finished. An empty on_create leaves the behaviour of TimedRenderer as
    // it is.
    bool CreateBitmap(KvBitmap *bitmap) override {
        if (on_create)
            on_create(bitmap);
        return TimedRenderer::CreateBitmap(bitmap);
    }
    std::function<void(KvBitmap *)> on_create;
};

TEST_F(BitmapTest, SecondCreatorOfANameGetsTheBitmapOnlyOnceItIsMade) {
    CreateHookRenderer renderer(&env.clock);
    KVI_SetRendImp(&renderer);
    // The value -1 means that the second creator has not returned yet and -2 that it got null.
    // Otherwise this is the load state the bitmap had at the moment it was handed out.
    std::atomic<int> seen_state{-1};
    std::thread second;
    renderer.on_create = [&](KvBitmap *) {
        // The thread is started once, even if the hook runs again. Assigning a new thread to a
        // std::thread that is still joinable would end the program.
        if (second.joinable())
            return;
        second = std::thread([&seen_state] {
            KvBitmap *bitmap = kv->CreateBitmap("rt", 16, 16, true);
            seen_state = bitmap ? bitmap->load_state : -2;
        });
        // It returns at once unless it waits for this creation to finish.
        SeenWithin([&seen_state] { return seen_state != -1; }, 100);
    };
    KvBitmap *first = kv->CreateBitmap("rt", 16, 16, true);
    // The join waits until the first creation has returned. Joined inside the hook, the second
    // creator would wait for a creation that is itself waiting for the hook.
    second.join();
    // The renderer installed above is a local object, so the environment's own one goes back in
    // before the local one is destroyed at the end of the test.
    KVI_SetRendImp(&env.renderer);

    ASSERT_NE(nullptr, first);
    EXPECT_EQ(KV_BITMAP_LOADED, seen_state.load()) << "handed out half made";
    EXPECT_EQ(2, first->ref_count);
    EXPECT_EQ(1, renderer.Count("CreateBitmap(rt)"));
}

// A stand-in for the sequence module: "anim.bms" becomes three frames, the last a duplicate
// of the first.
bool LoadThreeFrames(KvBitmap *bitmap, const char *) {
    // The frames are allocated here and handed over to the bitmap, which frees them on its
    // release. The zeroed memory leaves the third frame without pixels until it is given those of
    // the first.
    bitmap->frames = (KvBitmap *)calloc(3, sizeof(KvBitmap));
    bitmap->frame_count = 3;
    for (int i = 0; i < 3; i++) {
        KvBitmap *frame = &bitmap->frames[i];
        KVI_InitBitmap(frame, "frame");
        frame->width = frame->image_width = 4;
        frame->height = frame->image_height = 2;
        if (i < 2)
            frame->pixels = (uint8_t *)calloc(4 * 2 * 4, 1);
    }
    // The duplicate has no buffer of its own. It points at the first frame's pixels, and same_as
    // marks it, so that shared data is uploaded and freed once and not once per frame.
    bitmap->frames[2].same_as = &bitmap->frames[0];
    bitmap->frames[2].pixels = bitmap->frames[0].pixels;
    return true;
}

TEST_F(BitmapTest, SequencesLoadThroughTheInstalledLoaderAndUploadTheirFrames) {
    ASSERT_TRUE(env.tree.WriteRes("anim.bms", "KV_Bm_Seq_v1"));
    // No sequence loader is installed yet, so the load fails and is reported. Unlike a name
    // without a file, this one keeps its record, and the successful load further down returns the
    // same pointer.
    KvBitmap *missing = kv->LoadBitmap("anim.bms", KV_CACHE_HW_DATA);
    EXPECT_EQ(1, env.log->Count(RecordingLog::POPUP, "Unable to load bitmap 'anim.bms'.\n"));
    kv->ReleaseBitmap(missing);

    KvBitmapSourceLoaders loaders = {};
    loaders.load_sequence = LoadThreeFrames;
    KVI_SetBitmapSourceLoaders(&loaders);
    // The node gives only a height. The frames are 4 x 2, so a height of 6 scales by 3 and the
    // width becomes 12.
    ASSERT_TRUE(env.WriteManifest("data/seq.xml", "\t\t<node id=\"anim.bms\" h=\"6\" />\n"));
    KVI_AddBitmapManifests("data/seq.xml");

    KvBitmap *sequence = kv->LoadBitmap("anim.bms", KV_CACHE_HW_DATA);
    // The loader is taken out before the assertions, because a failing ASSERT leaves the test at
    // once and would leave the loader installed.
    KVI_SetBitmapSourceLoaders(nullptr);
    ASSERT_EQ(missing, sequence);
    ASSERT_EQ(3, sequence->frame_count);
    EXPECT_EQ(12, sequence->width) << "the manifest scales every frame to the first's new height";
    EXPECT_EQ(6, sequence->height);
    EXPECT_EQ(2, env.renderer.Count("LoadBitmap(frame)")) << "the duplicate is not uploaded";
    // The duplicate still has to be drawable, so it carries the same texture as the first frame
    // although nothing was uploaded for it.
    EXPECT_EQ(sequence->frames[0].hw.texture, sequence->frames[2].hw.texture);
    EXPECT_TRUE(OnGpu(sequence));
    EXPECT_EQ(nullptr, sequence->frames[0].pixels) << "mode 4 keeps no pixels";

    kv->ReleaseBitmap(sequence);
    EXPECT_EQ(0, sequence->frame_count);
    EXPECT_EQ(nullptr, sequence->frames);
    EXPECT_EQ(2, env.renderer.Count("FreeBitmap("));
    EXPECT_FALSE(OnGpu(sequence));
}

// The whole text of each recorded call is kept, not just a count, so that AnyRepeated can tell two
// frees of one texture from frees of two textures. The rfind with position 0 matches calls that
// begin with the given text.
std::vector<std::string> FreedTextures(const kvtest::RecordingRenderer &renderer) {
    std::vector<std::string> freed;
    for (const std::string &call : renderer.calls)
        if (call.rfind("FreeBitmap(", 0) == 0)
            freed.push_back(call);
    return freed;
}

// The list is taken by value, as it is sorted here: equal items come to lie side by side, so {A,
// B, A} becomes {A, A, B} and is found. An empty list gives false.
bool AnyRepeated(std::vector<std::string> items) {
    std::sort(items.begin(), items.end());
    return std::adjacent_find(items.begin(), items.end()) != items.end();
}

// The sequence's own GPU record is a copy of its selected frame's: refreshing must free the
// frames' textures once each, not the copy and then the frame again.
TEST_F(BitmapTest, RefreshingASequenceFreesEachFrameTextureOnce) {
    struct Case {
        KvCacheMode mode;
        bool resident_after; // pixels kept, so they go to the GPU again
    };
    const Case cases[] = {{KV_CACHE_FULL_DATA, true}, {KV_CACHE_HW_DATA, false}};
    KvBitmapSourceLoaders loaders = {};
    loaders.load_sequence = LoadThreeFrames;
    KVI_SetBitmapSourceLoaders(&loaders);
    for (const Case &c : cases) {
        SCOPED_TRACE((int)c.mode);
        // The counts below are for one mode. Without clearing, the second case would also see the
        // uploads and frees of the first.
        env.renderer.Clear();
        // No file is written for this name in this test; the installed loader makes the frames by
        // itself.
        KvBitmap *sequence = kv->LoadBitmap("anim.bms", c.mode);
        ASSERT_EQ(3, sequence->frame_count);
        ASSERT_TRUE(OnGpu(sequence));

        kv->RefreshBitmap(sequence);
        EXPECT_EQ(2, (int)FreedTextures(env.renderer).size()) << "both original frames";
        EXPECT_FALSE(AnyRepeated(FreedTextures(env.renderer)));
        EXPECT_EQ(c.resident_after, OnGpu(sequence));
        EXPECT_EQ(c.resident_after, OnGpu(&sequence->frames[0]));
        // Loading uploads the two original frames. With full data their pixels are still there and
        // the refresh uploads both again, which makes 4. In hardware mode there is nothing left to
        // send and the number stays at 2.
        EXPECT_EQ(c.resident_after ? 4 : 2, env.renderer.Count("LoadBitmap(frame)"));

        kv->ReleaseBitmap(sequence);
        // The refresh already freed two textures. With full data the release frees the two
        // uploaded since, which makes 4; in hardware mode nothing is on the GPU any more and it
        // stays at 2.
        EXPECT_EQ(c.resident_after ? 4 : 2, (int)FreedTextures(env.renderer).size());
        EXPECT_FALSE(AnyRepeated(FreedTextures(env.renderer))) << "a texture freed twice";
    }
    KVI_SetBitmapSourceLoaders(nullptr);
}

TEST_F(BitmapTest, ResizingASequenceLeavesItsFramesAlone) {
    KvBitmapSourceLoaders loaders = {};
    loaders.load_sequence = LoadThreeFrames;
    KVI_SetBitmapSourceLoaders(&loaders);
    KvBitmap *sequence = kv->LoadBitmap("anim.bms", KV_CACHE_FULL_DATA);
    KVI_SetBitmapSourceLoaders(nullptr);
    ASSERT_EQ(3, sequence->frame_count);
    // The sequence's pixels pointer is the buffer of its first frame and not a copy. A resize that
    // replaced this buffer would leave the frame, and the duplicate that shares it, pointing at
    // freed memory.
    uint8_t *shown = sequence->frames[0].pixels;
    ASSERT_EQ(shown, sequence->pixels);

    // The request is turned down with one log line, and the sequence keeps its width of 4 and its
    // buffer. The release below then still finds every frame as the loader made it.
    kv->ResizeBitmap(sequence, 2, 2);
    EXPECT_EQ(shown, sequence->frames[0].pixels);
    EXPECT_EQ(shown, sequence->pixels) << "the sequence shows its frame's own pixels";
    EXPECT_EQ(4, sequence->width);
    EXPECT_EQ(1, env.log->CountContaining(RecordingLog::LOG, "KV_ResizeBitmap"));

    kv->ReleaseBitmap(sequence);
    EXPECT_EQ(0, sequence->frame_count);
}

// The loader is installed as a plain function and cannot carry state of its own, so the calls are
// counted here. The test sets the counter to 0 before its first load.
int downloads = 0;

// Makes a blank 2 x 2 image of 16 bytes without any network access and hands the buffer over to
// the bitmap. It writes nothing into the cache, which the test relies on when it looks for the
// cached file after the refresh.
bool FakeDownload(KvBitmap *bitmap, const char *) {
    downloads++;
    bitmap->width = bitmap->image_width = 2;
    bitmap->height = bitmap->image_height = 2;
    bitmap->pixels = (uint8_t *)calloc(2 * 2 * 4, 1);
    return true;
}

// Gives the same cache name for any address, so the test knows beforehand which file the refresh
// has to remove. snprintf keeps to the given size and ends the text with a zero.
bool FakeCacheName(const char *, char *out, int size) {
    snprintf(out, (size_t)size, "cache://web-image.png");
    return true;
}

TEST_F(BitmapTest, RefreshingAWebBitmapDropsItsCachedCopyAndDownloadsAgain) {
    char *cached = KVFS_GetNativePath("cache://web-image.png");
    ASSERT_NE(nullptr, cached);
    std::string cached_path = cached;
    // The native path is allocated for the caller, so it is copied into a string and then freed.
    free(cached);
    // The file stands for a copy left by an earlier download. It has to exist before the refresh,
    // or its absence afterwards would prove nothing.
    ASSERT_TRUE(TempTree::Write(cached_path, "stale"));

    KvBitmapSourceLoaders loaders = {};
    loaders.load_http = FakeDownload;
    loaders.cache_name_for_url = FakeCacheName;
    KVI_SetBitmapSourceLoaders(&loaders);
    downloads = 0;
    KvBitmap *bitmap = kv->LoadBitmap("http://example.com/a.png", KV_CACHE_FULL_DATA);
    ASSERT_NE(nullptr, bitmap);
    EXPECT_EQ(1, downloads);
    EXPECT_TRUE(OnGpu(bitmap));

    kv->RefreshBitmap(bitmap);
    KVI_SetBitmapSourceLoaders(nullptr);
    // The fake download writes no file, so a missing file here means that the refresh removed it.
    // The second download and the unchanged cache mode show that the bitmap was then loaded anew
    // in the mode it had before.
    EXPECT_FALSE(TempTree::Exists(cached_path));
    EXPECT_EQ(2, downloads);
    EXPECT_EQ(KV_CACHE_FULL_DATA, bitmap->cache_mode);
    EXPECT_TRUE(OnGpu(bitmap));
    EXPECT_NE(nullptr, bitmap->pixels);
}

} // namespace
