// test-labels: threads
#include "bitmap-sequence.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bitmap-test-env.h"
#include "core-state.h"
#include "file-system.h"
#include "http.h"
#include "image-loader.h"
#include "upload-queue.h"

namespace {

// A bitmap record outside the table, freed with everything a sequence hangs on it.
class SequenceRecord {
  public:
    // Automatic storage starts with indeterminate bytes, so the record is cleared before
    // KVI_InitBitmap fills it in.
    explicit SequenceRecord(const char *name) {
        memset(&bitmap_, 0, sizeof(bitmap_));
        KVI_InitBitmap(&bitmap_, name);
    }
    // Pixels go before frames, because KVI_FreeBitmapPixels also clears the pixel pointers of the
    // frames and needs the frame array to be there still.
    ~SequenceRecord() {
        KVI_FreeBitmapPixels(&bitmap_);
        KVI_FreeBitmapFrames(&bitmap_);
        KV_Free(bitmap_.name);
        KV_Free(bitmap_.source_file);
    }
    KvBitmap *get() { return &bitmap_; }
    KvBitmap *operator->() { return &bitmap_; }

  private:
    KvBitmap bitmap_;
};

// The atlas pixel in the middle of a frame's rectangle.
Rgba AtlasPixelOf(const KvBitmap *frame) {
    const KvBitmap *atlas = frame->atlas;
    // The middle keeps clear of rounding at the rectangle's edges. For u from 0.5 to 1 in a 4 wide
    // atlas x is 0.5 * 1.5 * 4 = 3. The atlas must still hold its pixels, so this works only after
    // a load that keeps them in memory.
    int x = (int)(0.5f * (frame->hw.u0 + frame->hw.u1) * (float)atlas->image_width);
    int y = (int)(0.5f * (frame->hw.v0 + frame->hw.v1) * (float)atlas->image_height);
    const uint8_t *p = atlas->pixels + ((size_t)y * (size_t)atlas->image_width + (size_t)x) * 4;
    return Rgba{p[0], p[1], p[2], p[3]};
}

// Little-endian pieces of hand-made sequence files.
void AddU32(std::string *out, uint32_t v) {
    // Shifting gives the low byte first whatever the host's byte order: 300 becomes 2c 01 00 00.
    for (int i = 0; i < 4; i++)
        out->push_back((char)(v >> (8 * i)));
}
// The float's bit pattern is copied through memcpy, which avoids an aliasing cast, and then
// written like any other 32-bit value.
void AddF32(std::string *out, float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    AddU32(out, v);
}
// The length is explicit so that zero bytes inside a field, such as the padding of a tag, are
// written too.
void AddBytes(std::string *out, const char *bytes, size_t n) { out->append(bytes, n); }

// A run is five bytes: the pixel count, then the colour as B, G, R, A. The count has one byte, so
// a run covers at most 255 pixels.
std::string RleRun(uint8_t count, Rgba colour) {
    std::string run;
    run.push_back((char)count);
    run.push_back((char)colour.b);
    run.push_back((char)colour.g);
    run.push_back((char)colour.r);
    run.push_back((char)colour.a);
    return run;
}

// A sequence file of `frames` 2x2 frames over one 4x2 RLE atlas (left half red, right half
// blue), frame i showing half i % 2.
std::string RleSequence(int frames, const char *tag = "ATLAS", const char *encoding = "RLE") {
    std::string file;
    // The header takes 33 bytes: 13 of magic, 4 of frame count, 4 of pixel format, 8 of chunk tag
    // and 4 of a zero field. The damage test computes its offsets from this layout, so a change
    // here has to be carried over there.
    AddBytes(&file, KV_SEQUENCE_MAGIC, sizeof(KV_SEQUENCE_MAGIC));
    AddU32(&file, (uint32_t)frames);
    AddBytes(&file, "RGBA", 4);
    char tag_bytes[8] = {0};
    // The tag field has a fixed width of 8 and strncpy pads it with zeros: "ATLAS" is followed by
    // three of them.
    strncpy(tag_bytes, tag, sizeof(tag_bytes));
    AddBytes(&file, tag_bytes, 8);
    AddU32(&file, 0);
    // Each frame record holds eight 4-byte fields, 32 bytes in all: width, height, number, frame
    // rate and the rectangle u0, v0, u1, v1.
    for (int i = 0; i < frames; i++) {
        AddU32(&file, 2);
        AddU32(&file, 2);
        AddU32(&file, (uint32_t)(i + 1));
        AddF32(&file, 30.0f);
        // Frames 0 and 2 start at u 0 and frame 1 at u 0.5, so neighbouring frames show different
        // colours and a mixed-up rectangle is noticed.
        float left = (i % 2) * 0.5f;
        AddF32(&file, left);
        AddF32(&file, 0.0f);
        AddF32(&file, left + 0.5f);
        AddF32(&file, 1.0f);
    }
    char encoding_bytes[4] = {0};
    strncpy(encoding_bytes, encoding, sizeof(encoding_bytes));
    AddBytes(&file, encoding_bytes, 4);
    AddU32(&file, 4);
    AddU32(&file, 2);
    const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    // Both rows are a run of two red and a run of two blue pixels, so the atlas data is 4 runs or
    // 20 bytes and a file of two frames has 33 + 64 + 4 + 8 + 20 = 129 bytes.
    for (int row = 0; row < 2; row++)
        file += RleRun(2, red) + RleRun(2, blue);
    return file;
}

class BitmapSequenceTest : public ::testing::Test {
  protected:
    // The loaders are installed for the whole process, so TearDown takes them out again before
    // another test can meet them.
    void SetUp() override {
        KVI_InstallBitmapSequenceLoaders();
        // Built sequence files land in res://data/, which the game searches.
        kv->AddSearchPath("res://data/", true);
    }
    void TearDown() override { KVI_SetBitmapSourceLoaders(nullptr); }

    // Frame files res://data/<stem><number>.png, each of its own colour unless given.
    void WriteFrames(const std::string &stem, const std::vector<int> &numbers, int width,
                     int height, const std::vector<Rgba> &colours = {}) {
        // The default red is 20 times the frame number, far enough apart that neighbouring frames
        // are not merged as duplicates. The cast wraps from 13 on: 13 gives 260, stored as 4. A
        // failed ASSERT here leaves only this helper, and the calling test carries on.
        for (size_t i = 0; i < numbers.size(); i++) {
            char name[64];
            // The number is padded to four digits, so stem "anim-" and number 7 give
            // anim-0007.png.
            snprintf(name, sizeof(name), "%s%.4d.png", stem.c_str(), numbers[i]);
            Rgba colour =
                i < colours.size() ? colours[i] : Rgba{(uint8_t)(20 * numbers[i]), 100, 7, 255};
            ASSERT_TRUE(env.WriteImage("data/" + std::string(name), width, height, colour));
        }
    }

    BitmapTestEnv env;
};

// ---------------------------------------------------------------------------
// Building, writing and reading sequence files
// ---------------------------------------------------------------------------

TEST_F(BitmapSequenceTest, FrameFilesAreScannedPackedWrittenAndReadBack) {
    // The test writes only frame files. Asking for anim.bms therefore has to find the frames, pack
    // them, save the sequence file and read that file back, all within one load.
    WriteFrames("anim-", {1, 2, 3, 4, 5, 6, 7, 8}, 10, 12);
    KvBitmap *bitmap = kv->LoadBitmap("anim.bms", KV_CACHE_FULL_DATA);
    ASSERT_NE(nullptr, bitmap);
    ASSERT_EQ(8, bitmap->frame_count);
    EXPECT_TRUE(TempTree::Exists(env.tree.ResPath("data/anim.bms")));
    EXPECT_EQ(1,
              env.log->CountContaining(RecordingLog::PRINT, "Saving bitmap sequence 'anim.bms'"));

    // The running program uses what was read back: frames without pixels over one atlas.
    ASSERT_NE(nullptr, bitmap->atlas);
    EXPECT_STREQ("atlas:anim.bms", bitmap->atlas->name);
    EXPECT_EQ(KV_PACK_NO_PADDING, bitmap->atlas->pack_mode);
    for (int i = 0; i < 8; i++) {
        const KvBitmap &frame = bitmap->frames[i];
        EXPECT_EQ(i + 1, frame.frame);
        EXPECT_EQ(10, frame.width);
        EXPECT_EQ(12, frame.height);
        EXPECT_FLOAT_EQ(30.0f, frame.fps);
        EXPECT_EQ(nullptr, frame.pixels);
        EXPECT_EQ(bitmap->atlas, frame.atlas);
        EXPECT_EQ((Rgba{(uint8_t)(20 * (i + 1)), 100, 7, 255}), AtlasPixelOf(&frame)) << i;
    }
    // The sequence takes on the size of its frames, not the size of the atlas.
    EXPECT_EQ(10, bitmap->width);
    EXPECT_TRUE(bitmap->hw.on_gpu & KV_BITMAP_ON_GPU);
    EXPECT_EQ(1, env.renderer.Count("LoadBitmap(atlas:anim.bms")) << "one texture for all";

    // The next start reads the file directly, even with the frame files gone.
    std::filesystem::remove_all(env.tree.ResPath("data/anim-0001.png"));
    env.log->Clear();
    // A fresh record outside the table cannot reuse the loaded bitmap. With the first frame file
    // gone, a rebuild would give 7 frames, so a count of 8 shows that the saved file was read.
    SequenceRecord again("anim.bms");
    ASSERT_TRUE(KVI_LoadBitmapSequence(again.get(), "anim.bms"));
    EXPECT_EQ(8, again->frame_count);
    EXPECT_EQ(0, env.log->CountContaining(RecordingLog::PRINT, "Saving bitmap sequence"));
    // Index 7 is frame number 8, whose red is 20 * 8 = 160.
    EXPECT_EQ((Rgba{160, 100, 7, 255}), AtlasPixelOf(&again->frames[7]));
}

TEST_F(BitmapSequenceTest, FrameNumberingGapsEndTheScanUnlessAHoleWasSeenBefore) {
    struct Case {
        const char *folder;
        std::vector<int> files;
        std::vector<int> loaded;
    };
    // A gap is measured in missing numbers, not in the difference: from 3 to 104 the numbers 4 to
    // 103 are missing, which is 100, and from 104 to 206 it is 101.
    const Case cases[] = {
        {"a", {0, 1, 2, 9}, {0, 1, 2}},             // six missing numbers end the scan
        {"b", {0, 2, 3, 9}, {0, 2, 3, 9}},          // after the hole at 1, gaps up to 100 pass
        {"c", {7, 8, 13}, {7, 8, 13}},              // numbering may start late; a gap of 4 passes
        {"d", {3, 4, 11}, {3, 4}},                  // without an earlier hole, six missing end it
        {"e", {0, 1, 3, 104, 206}, {0, 1, 3, 104}}, // after a hole, 100 pass and 101 end it
    };
    for (const Case &c : cases) {
        WriteFrames(std::string(c.folder) + "/f_", c.files, 2, 2);
        SequenceRecord sequence(c.folder);
        std::string pattern = std::string(c.folder) + "/f_*.png";
        ASSERT_TRUE(KVI_LoadBitmapFrames(sequence.get(), pattern.c_str())) << c.folder;
        // The count is asserted before the loop, because indexing the frames with too short a
        // result would read past the array.
        ASSERT_EQ((int)c.loaded.size(), sequence->frame_count) << c.folder;
        for (size_t i = 0; i < c.loaded.size(); i++) {
            EXPECT_EQ(c.loaded[i], sequence->frames[i].frame) << c.folder << " #" << i;
            EXPECT_NE(nullptr, sequence->frames[i].pixels) << c.folder << " #" << i;
        }
    }
}

TEST_F(BitmapSequenceTest, AProgramThatIsQuittingReadsNoFurtherFrameFiles) {
    WriteFrames("quit/f_", {0, 1, 2, 3}, 2, 2);
    SequenceRecord sequence("quit");
    // The flag is shared by the whole program. The check that follows is an EXPECT, so a failure
    // there still reaches the line that clears the flag for later tests.
    kv_state.quit_requested = true;
    // Given up, the load fails as a failed load does.
    EXPECT_FALSE(KVI_LoadBitmapFrames(sequence.get(), "quit/f_*.png"));
    kv_state.quit_requested = false;
    EXPECT_EQ(0, sequence->frame_count);
    // Nothing was missing: no popup says so on the way out.
    EXPECT_EQ(0, env.log->CountContaining(RecordingLog::POPUP, "not found"));

    // The same record is loaded again, which shows that the load given up left nothing behind that
    // hinders the next one.
    ASSERT_TRUE(KVI_LoadBitmapFrames(sequence.get(), "quit/f_*.png"));
    EXPECT_EQ(4, sequence->frame_count);
}

TEST_F(BitmapSequenceTest, TheFirstFrameFileIsFoundWithAnySeparatorAndImageKind) {
    // Each sequence finds its frames by trying "-", "_" and no separator with png, jpg and tga.
    ASSERT_TRUE(env.WriteImage("data/dash-0003.png", 4, 4, {1, 2, 3, 255}));
    ASSERT_TRUE(env.WriteImage("data/under_0000.tga", 4, 4, {1, 2, 3, 255}));
    ASSERT_TRUE(env.WriteImage("data/plain0020.jpg", 4, 4, {1, 2, 3, 255}));
    ASSERT_TRUE(env.WriteImage("data/late-0021.png", 4, 4, {1, 2, 3, 255}));
    struct Case {
        const char *name;
        bool found;
        int first;
    };
    // The file numbered 20 is found and the one numbered 21 is not, so the search for a first
    // frame stops after number 20 and a sequence that starts later counts as missing.
    for (const Case &c : {Case{"dash.bms", true, 3}, Case{"under.bms", true, 0},
                          Case{"plain.bms", true, 20}, Case{"late.bms", false, 0}}) {
        SequenceRecord sequence(c.name);
        ASSERT_EQ(c.found, KVI_LoadBitmapSequence(sequence.get(), c.name)) << c.name;
        if (c.found) {
            ASSERT_EQ(1, sequence->frame_count) << c.name;
            EXPECT_EQ(c.first, sequence->frames[0].frame) << c.name;
        }
    }
}

TEST_F(BitmapSequenceTest, RepeatedFramesShareOneRectangleAndArePackedOnce) {
    // Only the red of the last frame differs from the first, 203 against 200, which is right at
    // the tolerance of 3 steps out of 255.
    const Rgba red{200, 0, 0, 255}, green{0, 200, 0, 255}, almost_red{203, 0, 0, 255};
    WriteFrames("dup-", {1, 2, 3, 4}, 8, 8, {red, green, red, almost_red});

    SequenceRecord built("dup.bms");
    ASSERT_TRUE(KVI_LoadBitmapFrames(built.get(), "dup-*.png"));
    KVI_RemoveDuplicateFrames(built.get());
    // same_as points into the frames array of the same sequence, so the link holds only as long as
    // that array stays where it is.
    EXPECT_EQ(&built->frames[0], built->frames[2].same_as);
    EXPECT_EQ(&built->frames[0], built->frames[3].same_as) << "3/255 apart still counts as equal";
    EXPECT_EQ(nullptr, built->frames[1].same_as);
    // Both frames hold one pixel pointer, so the pixels belong to the original and may be freed
    // only once.
    EXPECT_EQ(built->frames[0].pixels, built->frames[3].pixels) << "shows the original's pixels";
    // The message counts positions in the sequence, not file numbers: positions 2 and 0 are the
    // files numbered 3 and 1.
    EXPECT_EQ(1, env.log->Count(RecordingLog::PRINT, "Frames #0002 and #0000 match."));

    // The same files now go through the whole load, where the links have to survive packing and
    // saving as equal rectangles.
    KvBitmap *bitmap = kv->LoadBitmap("dup.bms", KV_CACHE_FULL_DATA);
    ASSERT_EQ(4, bitmap->frame_count);
    std::set<std::vector<float>> rectangles;
    for (int i = 0; i < 4; i++) {
        const KvBitmapHardwareData &hw = bitmap->frames[i].hw;
        rectangles.insert({hw.u0, hw.v0, hw.u1, hw.v1});
    }
    EXPECT_EQ(2u, rectangles.size());
    EXPECT_EQ(bitmap->frames[0].hw.u0, bitmap->frames[2].hw.u0);
    EXPECT_EQ(bitmap->frames[0].hw.v0, bitmap->frames[3].hw.v0);
    // The last frame shows 200 and not its own 203, because only the original was packed.
    EXPECT_EQ(red, AtlasPixelOf(&bitmap->frames[3]));
    EXPECT_EQ(green, AtlasPixelOf(&bitmap->frames[1]));
    // Two 8x8 frames with their margins fit the smallest atlas.
    EXPECT_EQ(32, bitmap->atlas->image_width);
    EXPECT_EQ(32, bitmap->atlas->image_height);
}

// Frames kept as loaded (no sequence file to write them to): once the pixels go, a repeated
// frame must not go on pointing at its original's freed pixels, nor hand them to the sequence.
TEST_F(BitmapSequenceTest, FreeingFramePixelsLeavesNoRepeatedFramePointingAtThem) {
    const Rgba red{200, 0, 0, 255}, green{0, 200, 0, 255};
    WriteFrames("kept-", {1, 2, 3}, 4, 4, {red, green, red});
    SequenceRecord built("kept.bms");
    ASSERT_TRUE(KVI_LoadBitmapFrames(built.get(), "kept-*.png"));
    KVI_RemoveDuplicateFrames(built.get());
    ASSERT_EQ(&built->frames[0], built->frames[2].same_as);
    // KVI_LoadBitmapFrames packs nothing, so without an atlas the frames are the only holders of
    // pixels here.
    ASSERT_EQ(nullptr, built->atlas);

    KVI_FreeBitmapPixels(built.get());
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(nullptr, built->frames[i].pixels) << i;
    // Selecting a frame can hand that frame's pixels to the sequence. Frame 2 is the repeated one,
    // so a pointer left over from its original would show up here.
    kv->SetBitmapFrame(built.get(), 2);
    EXPECT_EQ(nullptr, built->pixels);
}

// A resident sequence read again (its pixels wanted back, or its mode changed) lets go of the
// texture of the atlas it replaces: every texture made is freed by the time it hibernates.
TEST_F(BitmapSequenceTest, ReadingAResidentSequenceAgainReleasesItsOldTexture) {
    struct Case {
        const char *stem;
        std::function<void(KvBitmap *, const char *)> again;
        // Counted as textures made minus textures freed since the case began.
        int resident_after; // textures alive after the second request
    };
    // The last two requests for KV_CACHE_SW_DATA end differently: GetBitmapEx leaves a texture in
    // place, while SetBitmapCacheMode takes the texture away and leaves only pixels in memory.
    const Case cases[] = {
        {"load6", [](KvBitmap *, const char *name) { kv->LoadBitmap(name, KV_CACHE_FULL_DATA); },
         1},
        {"get2", [](KvBitmap *, const char *name) { kv->GetBitmapEx(name, KV_CACHE_SW_DATA); }, 1},
        {"mode2",
         [](KvBitmap *bitmap, const char *) { kv->SetBitmapCacheMode(bitmap, KV_CACHE_SW_DATA); },
         0},
        // From a loader thread the old texture goes through the release queue, the new atlas
        // through the upload queue.
        {"loader6",
         [](KvBitmap *, const char *name) {
             // The loader thread only queues its texture work. ResourceQueue then runs it on the
             // test thread, and without that call the counts below would miss the new atlas.
             BitmapTestEnv::OnLoaderThread([&] { kv->LoadBitmap(name, KV_CACHE_FULL_DATA); });
             ResourceQueue();
         },
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stem);
        WriteFrames(std::string(c.stem) + "-", {1, 2}, 4, 4);
        std::string name = std::string(c.stem) + ".bms";
        env.renderer.Clear();
        KvBitmap *bitmap = kv->LoadBitmap(name.c_str(), KV_CACHE_HW_DATA);
        ASSERT_NE(nullptr, bitmap);
        ASSERT_NE(nullptr, bitmap->atlas);
        // The case depends on this: with the pixels gone after the upload, the second request has
        // to read the file again and replace the atlas.
        ASSERT_EQ(nullptr, bitmap->atlas->pixels) << "uploaded, so its pixels went";
        ASSERT_EQ(1, env.renderer.Count("LoadBitmap(atlas:"));

        c.again(bitmap, name.c_str());
        ASSERT_NE(nullptr, bitmap->atlas);
        EXPECT_NE(nullptr, bitmap->atlas->pixels);
        EXPECT_EQ(c.resident_after,
                  env.renderer.Count("LoadBitmap(atlas:") - env.renderer.Count("FreeBitmap("));

        // Some of the requests take another reference and some do not, so the loop releases until
        // none is left. It reads ref_count after the last release, which relies on the record
        // staying in the table.
        while (bitmap->ref_count > 0)
            kv->ReleaseBitmap(bitmap);
        EXPECT_EQ(env.renderer.Count("LoadBitmap(atlas:"), env.renderer.Count("FreeBitmap("));
    }
}

TEST_F(BitmapSequenceTest, LargeFramesPackIntoTheSmallestAtlasThatHoldsThem) {
    WriteFrames("big-", {1, 2, 3}, 200, 200);
    KvBitmap *bitmap = kv->LoadBitmap("big.bms", KV_CACHE_FULL_DATA);
    ASSERT_EQ(3, bitmap->frame_count);
    // Two frames a shelf need 2 + 200 + 2 + 200 + 2 = 406 columns, and two shelves as many rows.
    // 1024x256 has the same area but is less square.
    EXPECT_EQ(512, bitmap->atlas->image_width);
    EXPECT_EQ(512, bitmap->atlas->image_height);
    for (int i = 0; i < 3; i++) {
        const KvBitmapHardwareData &hw = bitmap->frames[i].hw;
        // The rectangle covers the frame without its margins. The small tolerance allows for
        // rounding in the texture coordinates.
        EXPECT_NEAR(200.0f, (hw.u1 - hw.u0) * (float)bitmap->atlas->image_width, 0.01f) << i;
        EXPECT_EQ((Rgba{(uint8_t)(20 * (i + 1)), 100, 7, 255}), AtlasPixelOf(&bitmap->frames[i]));
    }
}

TEST_F(BitmapSequenceTest, PixelMatchingFollowsTheTolerance) {
    TestBitmap base(3, 2);
    base.Fill({100, 100, 100, 255});
    struct Case {
        const char *what;
        int width;
        int delta; // added to the green of one pixel
        float tolerance;
        bool match;
    };
    const Case cases[] = {
        {"equal", 3, 0, 0.0f, true},
        {"3/255 apart within the sequence tolerance", 3, 3, KV_SEQUENCE_MATCH_TOLERANCE, true},
        {"4/255 apart beyond it", 3, 4, KV_SEQUENCE_MATCH_TOLERANCE, false},
        {"any difference fails tolerance 0", 3, 1, 0.0f, false},
        {"tolerance 1 ignores the pixels", 3, 150, 1.0f, true},
        {"another size never matches", 4, 0, 1.0f, false},
    };
    for (const Case &c : cases) {
        TestBitmap other(c.width, 2);
        other.Fill({100, 100, 100, 255});
        // Only one pixel is changed, so a comparison that averaged over the picture would let it
        // pass. The largest delta gives 100 + 150 = 250 and stays within a byte.
        other.Set(1, 1, {100, (uint8_t)(100 + c.delta), 100, 255});
        EXPECT_EQ(c.match, BitmapPixelsMatch(base.get(), other.get(), c.tolerance)) << c.what;
    }
    // A bitmap without pixels is an error rather than a mismatch: the comparison fails even at
    // tolerance 1 and says so in the log, once for this call and not for the size mismatch above.
    TestBitmap empty;
    EXPECT_FALSE(BitmapPixelsMatch(base.get(), empty.get(), 1.0f));
    EXPECT_EQ(1, env.log->Count(RecordingLog::LOG, "BitmapPixelsMatch got bad parameters."));
}

TEST_F(BitmapSequenceTest, ADamagedSequenceFileIsRebuiltFromItsFrames) {
    // The file exists but cannot be read, so the load reports the bad header, falls back to the
    // frame files and then writes a good file over the damaged one.
    ASSERT_TRUE(env.tree.WriteRes("data/broken.bms", "not a sequence at all"));
    WriteFrames("broken-", {1, 2}, 4, 4);
    SequenceRecord sequence("broken.bms");
    ASSERT_TRUE(KVI_LoadBitmapSequence(sequence.get(), "broken.bms"));
    EXPECT_EQ(2, sequence->frame_count);
    EXPECT_EQ(1, env.log->Count(RecordingLog::POPUP, "Bad header in bitmap sequence 'broken.bms'"));
    std::string rewritten = TempTree::Read(env.tree.ResPath("data/broken.bms"));
    EXPECT_EQ(0, memcmp(rewritten.data(), KV_SEQUENCE_MAGIC, sizeof(KV_SEQUENCE_MAGIC)));
}

TEST_F(BitmapSequenceTest, ASequenceThatCannotBeWrittenStillShowsItsFrames) {
    WriteFrames("keep-", {1, 2}, 4, 4);
    // A folder where the file should go: the write fails, the packed frames stay in use.
    std::filesystem::create_directories(env.tree.ResPath("data/keep.bms"));
    SequenceRecord sequence("keep.bms");
    // The load succeeds although the save fails: with no file to read back, the atlas packed in
    // memory is what the sequence goes on using.
    ASSERT_TRUE(KVI_LoadBitmapSequence(sequence.get(), "keep.bms"));
    ASSERT_EQ(2, sequence->frame_count);
    EXPECT_EQ(1, env.log->CountContaining(RecordingLog::POPUP, "Unable to save bitmap sequence"));
    ASSERT_NE(nullptr, sequence->atlas);
    EXPECT_EQ(nullptr, sequence->frames[0].pixels) << "the atlas holds the pixels";
    EXPECT_EQ((Rgba{40, 100, 7, 255}), AtlasPixelOf(&sequence->frames[1]));
}

// ---------------------------------------------------------------------------
// The RLE stream and damaged files
// ---------------------------------------------------------------------------

TEST_F(BitmapSequenceTest, RleRunsStopAt255PixelsAndRoundTrip) {
    // One colour over 300 pixels has to be split into runs of 255 and 45, which makes 8 bytes of
    // size and 2 runs of 5 bytes, 18 in all.
    TestBitmap row(300, 1);
    row.Fill({10, 20, 30, 40});
    FILE *file = tmpfile();
    ASSERT_NE(nullptr, file);
    ASSERT_TRUE(KVI_WriteBitmapRLE(row.get(), file));
    long size = ftell(file);
    ASSERT_EQ(8 + 2 * 5, size);
    std::string bytes((size_t)size, '\0');
    rewind(file);
    ASSERT_EQ((size_t)size, fread(&bytes[0], 1, (size_t)size, file));
    fclose(file);
    // The width 300 is 0x12c, stored low byte first, followed by the height 1.
    EXPECT_EQ(std::string("\x2c\x01\0\0\x01\0\0\0", 8), bytes.substr(0, 8));
    EXPECT_EQ(RleRun(255, {10, 20, 30, 40}), bytes.substr(8, 5)) << "written B, G, R, A";
    EXPECT_EQ(RleRun(45, {10, 20, 30, 40}), bytes.substr(13, 5));

    TestBitmap back;
    // Receives how many bytes the decoder consumed, which lets a caller find what follows the
    // stream in a larger buffer.
    size_t used = 0;
    ASSERT_TRUE(
        KVI_DecodeBitmapRLE(back.get(), (const uint8_t *)bytes.data(), bytes.size(), &used));
    EXPECT_EQ(bytes.size(), used);
    ASSERT_EQ(300, back->image_width);
    // Steps of 37 take samples on both sides of the join between the runs, at 222 and at 259.
    for (int x = 0; x < 300; x += 37)
        EXPECT_EQ((Rgba{10, 20, 30, 40}), back.At(x, 0)) << x;
}

TEST_F(BitmapSequenceTest, AnRleStreamIsReadFromAnOpenFileAndLeavesItAfterTheStream) {
    std::string stream;
    AddU32(&stream, 3);
    AddU32(&stream, 1);
    stream += RleRun(2, {1, 2, 3, 4}) + RleRun(1, {5, 6, 7, 8});
    // The bytes before and after the stream show that reading starts at the file's current
    // position and stops exactly at the end of the pixels: 3 + 18 = 21.
    ASSERT_TRUE(env.tree.WriteRes("stream.bin", "abc" + stream + "tail"));
    // One byte short, the last run lacks its alpha, so the read has to fail although the first run
    // is complete.
    ASSERT_TRUE(env.tree.WriteRes("cut.bin", "abc" + stream.substr(0, stream.size() - 1)));

    KvFileHandle *file = kv->OpenFile("stream.bin", "rb");
    ASSERT_NE(nullptr, file);
    char skipped[3];
    ASSERT_EQ(3, kv->ReadFile(skipped, 3, file));
    TestBitmap pixels;
    ASSERT_TRUE(KVI_ReadBitmapRLE(pixels.get(), file));
    EXPECT_EQ(3 + (int)stream.size(), kv->TellFile(file));
    kv->CloseFile(file);
    EXPECT_EQ((Rgba{1, 2, 3, 4}), pixels.At(1, 0));
    EXPECT_EQ((Rgba{5, 6, 7, 8}), pixels.At(2, 0));

    file = kv->OpenFile("cut.bin", "rb");
    ASSERT_NE(nullptr, file);
    ASSERT_EQ(3, kv->ReadFile(skipped, 3, file));
    TestBitmap cut;
    EXPECT_FALSE(KVI_ReadBitmapRLE(cut.get(), file));
    // A failed read hands out no half-filled pixels.
    EXPECT_EQ(nullptr, cut->pixels);
    kv->CloseFile(file);
}

TEST_F(BitmapSequenceTest, AnRleAtlasLoadsLikeAPngOne) {
    ASSERT_TRUE(env.tree.WriteRes("data/rle.bms", RleSequence(3)));
    SequenceRecord sequence("rle.bms");
    ASSERT_TRUE(KVI_ReadBitmapSequence(sequence.get(), "rle.bms"));
    ASSERT_EQ(3, sequence->frame_count);
    // The colours are taken through each frame's rectangle, so this checks the decoded runs and
    // the coordinates together.
    EXPECT_EQ((Rgba{255, 0, 0, 255}), AtlasPixelOf(&sequence->frames[0]));
    EXPECT_EQ((Rgba{0, 0, 255, 255}), AtlasPixelOf(&sequence->frames[1]));
    EXPECT_EQ(3, sequence->frames[2].frame);
    EXPECT_EQ(KV_BITMAP_LOADED, sequence->atlas->load_state);
}

TEST_F(BitmapSequenceTest, DamagedSequenceFilesFailWithoutReadingPastTheirData) {
    const std::string good = RleSequence(2);
    const size_t count_at = 13;
    // The frame records start at 33 and take 32 bytes each, so for two frames the encoding is at
    // 97. The first run follows 4 bytes of encoding and 8 of atlas size, at 109.
    const size_t encoding_at = 33 + 2 * 32;
    const size_t first_run_at = encoding_at + 4 + 8;
    // Overwrites bytes in place and keeps the file's length, so a case differs from the good file
    // only in the named field.
    auto with = [&](size_t at, const std::string &bytes) {
        std::string damaged = good;
        damaged.replace(at, bytes.size(), bytes);
        return damaged;
    };
    auto u32 = [](uint32_t v) {
        std::string s;
        AddU32(&s, v);
        return s;
    };
    struct Case {
        const char *what;
        std::string file;
        const char *popup;
        // A second popup for the same file: an unknown encoding is reported by itself and then
        // again as a chunk that could not be read.
        const char *also = nullptr;
    };
    // Counts and sizes have to be held against the bytes that are left: 100000 frames would take
    // 3200000 bytes of records in a file of 129. The cut at 60 falls inside the first record,
    // which ends at 65, and 0xFFFFFFF0 reads as -16 when signed.
    const Case cases[] = {
        {"another magic", with(0, "KV_Bm_Seq_v2"), "Bad header in bitmap sequence 'bad.bms'"},
        {"shorter than the magic", good.substr(0, 9), "Bad header in bitmap sequence 'bad.bms'"},
        {"another chunk", RleSequence(2, "FRAME"), "unimplemented chunk: 'FRAME'"},
        {"more frames than bytes", with(count_at, u32(100000)), "unimplemented chunk: 'ATLAS'"},
        {"a negative frame count", with(count_at, u32(0xFFFFFFFFu)),
         "unimplemented chunk: 'ATLAS'"},
        {"no frames", with(count_at, u32(0)), "unimplemented chunk: 'ATLAS'"},
        {"cut inside the frames", good.substr(0, 60), "unimplemented chunk: 'ATLAS'"},
        {"a frame of negative width", with(33, u32(0xFFFFFFF0u)), "unimplemented chunk: 'ATLAS'"},
        {"an unknown encoding", RleSequence(2, "ATLAS", "JPG"), "encoding: 'JPG'",
         "unimplemented chunk: 'ATLAS'"},
        {"a run of 0 pixels", with(first_run_at, std::string(1, '\0')),
         "unimplemented chunk: 'ATLAS'"},
        {"runs that end early", good.substr(0, good.size() - 5), "unimplemented chunk: 'ATLAS'"},
        {"an atlas larger than the file", with(encoding_at + 4, u32(16000) + u32(16000)),
         "unimplemented chunk: 'ATLAS'"},
        {"a PNG larger than the file", with(encoding_at, std::string("PNG\0", 4) + u32(5000)),
         "unimplemented chunk: 'ATLAS'"},
        {"a PNG that is not one", with(encoding_at, std::string("PNG\0", 4) + u32(8)),
         "unimplemented chunk: 'ATLAS'"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(env.tree.WriteRes("data/bad.bms", c.file));
        env.log->Clear();
        SequenceRecord sequence("bad.bms");
        EXPECT_FALSE(KVI_ReadBitmapSequence(sequence.get(), "bad.bms")) << c.what;
        // A failure part way leaves no frames and no atlas on the record, so a caller can go on to
        // another source.
        EXPECT_EQ(0, sequence->frame_count) << c.what;
        EXPECT_EQ(nullptr, sequence->atlas) << c.what;
        EXPECT_EQ(1, env.log->Count(RecordingLog::POPUP, c.popup)) << c.what;
        if (c.also) {
            EXPECT_EQ(1, env.log->Count(RecordingLog::POPUP, c.also)) << c.what;
        }
    }
}

TEST_F(BitmapSequenceTest, AFailedReadLeavesTheLoadedSequenceAlone) {
    ASSERT_TRUE(env.tree.WriteRes("data/one.bms", RleSequence(3)));
    ASSERT_TRUE(env.tree.WriteRes("data/two.bms", RleSequence(2, "FRAME")));
    SequenceRecord sequence("one.bms");
    ASSERT_TRUE(KVI_ReadBitmapSequence(sequence.get(), "one.bms"));
    KvBitmap *atlas = sequence->atlas;
    EXPECT_FALSE(KVI_ReadBitmapSequence(sequence.get(), "two.bms"));
    EXPECT_EQ(3, sequence->frame_count);
    // The pointer is the same as before, so the new file's contents replace the old ones only once
    // they have been read in full.
    EXPECT_EQ(atlas, sequence->atlas);
    EXPECT_FALSE(KVI_ReadBitmapSequence(sequence.get(), "missing.bms"));
    EXPECT_EQ(3, sequence->frame_count);
}

// ---------------------------------------------------------------------------
// Web bitmaps
// ---------------------------------------------------------------------------

// Answers each connection on 127.0.0.1 with one canned reply.
class FakeHttpServer {
  public:
    explicit FakeHttpServer(std::string reply) : reply_(std::move(reply)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The address has no port set, so bind picks a free one and getsockname tells which. If a
        // step fails, the port stays 0 and no thread starts, which is why tests check Port()
        // first.
        socklen_t length = sizeof(address);
        if (listener_ < 0 || bind(listener_, (sockaddr *)&address, sizeof(address)) != 0 ||
            listen(listener_, 4) != 0 || getsockname(listener_, (sockaddr *)&address, &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FakeHttpServer() {
        // The order matters: the flag ends the loop, join waits until the thread has left it, and
        // only then is the listener closed, so the thread does not poll a closed descriptor.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            close(listener_);
    }

    int Port() const { return port_; }
    int Connections() const { return connections_; }
    std::string Url(const std::string &path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    void Serve() {
        while (!stop_) {
            pollfd wait = {listener_, POLLIN, 0};
            // Waiting at most 20 ms at a time lets the loop look at stop_ regularly, so the
            // destructor does not hang when no client comes.
            if (poll(&wait, 1, 20) <= 0)
                continue;
            int client = accept(listener_, nullptr, nullptr);
            if (client < 0)
                continue;
            connections_++;
            std::string request;
            char c;
            // The request is read up to the blank line that ends its headers. Closing a socket
            // with unread data can reset the connection and lose the reply on its way to the
            // client.
            while (request.find("\r\n\r\n") == std::string::npos && recv(client, &c, 1, 0) == 1)
                request.push_back(c);
            size_t sent = 0;
            while (sent < reply_.size()) {
                // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client
                // that has hung up into an error return instead of a SIGPIPE that would end the
                // test program.
                ssize_t n = send(client, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += (size_t)n;
            }
            // Closing ends the reply, so a body shorter than its Content-Length reaches the client
            // as a broken-off download.
            close(client);
        }
    }

    std::string reply_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    // Written by the server thread and read by the test thread, hence atomic.
    std::atomic<int> connections_{0};
    std::thread thread_;
};

std::string PngBytes(int width, int height, Rgba colour) {
    TestBitmap image(width, height);
    image.Fill(colour);
    FILE *file = tmpfile();
    ImageLoaderImpPortable::WritePNG(image.get(), file);
    // The position after writing is the file's size. The rewind that follows is also what C
    // requires between writing to a stream and reading from it.
    std::string bytes((size_t)ftell(file), '\0');
    rewind(file);
    size_t read = fread(&bytes[0], 1, bytes.size(), file);
    fclose(file);
    bytes.resize(read);
    return bytes;
}

std::string CacheFolder() {
    char *native = KVFS_GetNativePath("cache://x");
    std::string path = native ? native : "";
    free(native);
    // Drops the "x" that was added only to have a file name to convert, which leaves the folder
    // with its separator.
    return path.substr(0, path.size() - 1);
}

int FilesIn(const std::string &folder) {
    int count = 0;
    std::error_code error;
    // With an error code, a folder that does not exist gives an empty range instead of an
    // exception, and so counts as 0 files.
    for (auto &entry : std::filesystem::directory_iterator(folder, error)) {
        (void)entry;
        count++;
    }
    return count;
}

TEST_F(BitmapSequenceTest, AWebBitmapWithoutExtensionIsCachedByItsContentType) {
    std::string png = PngBytes(3, 2, {9, 8, 7, 255});
    FakeHttpServer server("HTTP/1.0 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                          std::to_string(png.size()) + "\r\n\r\n" + png);
    ASSERT_NE(0, server.Port());
    // The path has no extension, so the image kind can come only from the Content-Type, which puts
    // ".png" behind the cache name.
    std::string url = server.Url("/avatar");
    KvBitmap *bitmap = kv->LoadBitmap(url.c_str(), KV_CACHE_FULL_DATA);
    ASSERT_NE(nullptr, bitmap);
    ASSERT_NE(nullptr, bitmap->pixels);
    EXPECT_EQ(3, bitmap->width);
    EXPECT_EQ(1, server.Connections());
    char expected[260];
    ASSERT_TRUE(KVFS_GetCacheNameForUrl(url.c_str(), expected, (int)sizeof(expected)));
    std::string cache_name = std::string(expected) + ".png";
    EXPECT_STREQ(cache_name.c_str(), bitmap->source_file);
    char *native = KVFS_GetNativePath(cache_name.c_str());
    ASSERT_NE(nullptr, native);
    EXPECT_EQ(png, TempTree::Read(native));
    free(native);

    // The next request finds the stored copy, and so does kv->RefreshBitmap's cache lookup.
    SequenceRecord again(url.c_str());
    ASSERT_TRUE(KVI_LoadBitmapHTTP(again.get(), url.c_str()));
    // The server has still seen one connection, so the second load was served from the cache
    // although its URL does not tell the extension.
    EXPECT_EQ(1, server.Connections());
    EXPECT_EQ((Rgba{9, 8, 7, 255}),
              (Rgba{again->pixels[0], again->pixels[1], again->pixels[2], again->pixels[3]}));
    char refresh_name[260];
    ASSERT_TRUE(KVI_GetBitmapCacheName(url.c_str(), refresh_name, (int)sizeof(refresh_name)));
    EXPECT_EQ(cache_name, refresh_name);
}

TEST_F(BitmapSequenceTest, FailedOrIncompleteDownloadsAreReportedAndNeverCached) {
    struct Case {
        const char *what;
        std::string reply;
        const char *line;
    };
    // The second reply promises 2048 bytes and delivers 512, which gives the 25% in the log line.
    // The server then closes the connection, and the status 200 alone must not make the download
    // count as complete.
    const Case cases[] = {
        {"not found", "HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nNot Found",
         "Download not complete (0% of 0.0KB done, ret 404). Not saving.\n"},
        {"cut off",
         "HTTP/1.0 200 OK\r\nContent-Type: image/png\r\nContent-Length: 2048\r\n\r\n" +
             std::string(512, 'x'),
         "Download not complete (25% of 2.0KB done, ret 200). Not saving.\n"},
    };
    std::string cache = CacheFolder();
    for (const Case &c : cases) {
        FakeHttpServer server(c.reply);
        ASSERT_NE(0, server.Port());
        env.log->Clear();
        std::string url = server.Url("/pic.png");
        SequenceRecord bitmap(url.c_str());
        EXPECT_FALSE(KVI_LoadBitmapHTTP(bitmap.get(), url.c_str())) << c.what;
        EXPECT_EQ(1, env.log->Count(RecordingLog::LOG, c.line)) << c.what;
        EXPECT_EQ(nullptr, bitmap->pixels) << c.what;
        // The state says that loading has finished, not that it succeeded; a caller has to look at
        // the pixels or the return value for that.
        EXPECT_EQ(KV_BITMAP_LOADED, bitmap->load_state) << c.what;
        EXPECT_EQ(0, FilesIn(cache)) << c.what << ": nothing, not even a partial file";
    }
}

TEST_F(BitmapSequenceTest, AWebBitmapOfUnknownTypeIsStillSavedAndTried) {
    FakeHttpServer server("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 4\r\n"
                          "\r\n<p/>");
    std::string url = server.Url("/page");
    SequenceRecord bitmap(url.c_str());
    // The body is stored under the plain cache name, without an extension, before decoding is
    // tried. The load fails because those 4 bytes are no image, yet the file stays in the cache.
    EXPECT_FALSE(KVI_LoadBitmapHTTP(bitmap.get(), url.c_str()));
    EXPECT_EQ(1, env.log->CountContaining(RecordingLog::POPUP,
                                          "KVI_LoadBitmapHTTP: Unknown image type. Header: "));
    char cache_name[260];
    ASSERT_TRUE(KVFS_GetCacheNameForUrl(url.c_str(), cache_name, (int)sizeof(cache_name)));
    char *native = KVFS_GetNativePath(cache_name);
    ASSERT_NE(nullptr, native);
    EXPECT_EQ("<p/>", TempTree::Read(native));
    free(native);
}

// An asterisk stands for frame numbers in local names, as in "dup-*.png". In a URL the name is
// turned down with a popup, and the record still ends in the loaded state.
TEST_F(BitmapSequenceTest, AnAsteriskIsRefusedInWebBitmapNames) {
    SequenceRecord bitmap("http://example.com/a-*.png");
    EXPECT_FALSE(KVI_LoadBitmapHTTP(bitmap.get(), "http://example.com/a-*.png"));
    EXPECT_EQ(1, env.log->Count(RecordingLog::POPUP,
                                "Asterisk character ('*') isn't allowed in http:// url file names "
                                "such as 'http://example.com/a-*.png'\n"));
    EXPECT_EQ(KV_BITMAP_LOADED, bitmap->load_state);
}

TEST(BitmapSequenceNames, ImageExtensionsAndKinds) {
    struct Case {
        const char *path;
        bool image;
    };
    // Case does not matter and only the last extension counts, so "a.png.txt" is no image, and a
    // cache name without an extension is none either.
    for (const Case &c :
         {Case{"a/b.PNG", true}, Case{"x.jpg", true}, Case{"x.tga", true}, Case{"seq.Bms", true},
          Case{"x.gif", false}, Case{"cache://host_page", false}, Case{"noext", false},
          Case{"a.png.txt", false}})
        EXPECT_EQ(c.image, KVI_HasImageExtension(c.path)) << c.path;
    EXPECT_STREQ("jpg", KVI_GetImageKindExtension(0));
    EXPECT_STREQ("bms", KVI_GetImageKindExtension(3));
    // Indexes outside the list, on either side, give an empty string rather than null, so the
    // result can be used as a string without a check.
    EXPECT_STREQ("", KVI_GetImageKindExtension(4));
    EXPECT_STREQ("", KVI_GetImageKindExtension(-1));
}

} // namespace
