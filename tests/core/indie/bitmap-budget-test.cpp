// test-labels: threads
// What decoded pictures may take: one picture within the bound whoever loads it, all pictures
// together within the pictures' total, and the pictures scripts make the game decode within their
// total, counted from the headers before anything is decoded, wherever the decode happens, and for
// as long as the picture is held.
#include "bitmap-budget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap-sequence.h"
#include "bitmap-test-env.h"
#include "image-loader.h"
#include "upload-queue.h"
#include "work-watch.h"

namespace {

const int64_t kMiB = 1 << 20;

// The program's side of the work watch as the tests play it: whether the test thread works for a
// script now, and what the core refused it, as the framework would end the script's call with.
struct ScriptWatch {
    static bool for_script;
    static std::vector<std::string> refusals;
    static bool ForScript() { return for_script; }
    static bool NeverStop() { return false; }
    static void Refused(const char *why) {
        if (for_script)
            refusals.push_back(why);
    }

    ScriptWatch() {
        for_script = false;
        refusals.clear();
        KvWorkWatch watch = {ForScript, NeverStop, Refused};
        KVI_SetWorkWatch(&watch);
    }
    ~ScriptWatch() {
        KVI_SetWorkWatch(nullptr);
        KVI_SetScriptPictureLimit(0);
        KVI_SetPictureLimit(0);
    }
};
bool ScriptWatch::for_script = false;
std::vector<std::string> ScriptWatch::refusals;

class BitmapBudgetTest : public ::testing::Test {
  protected:
    void SetUp() override { KVI_InstallBitmapSequenceLoaders(); }
    void TearDown() override { KVI_SetBitmapSourceLoaders(nullptr); }

    bool Write(const std::string &relative, const std::string &bytes) {
        return env.tree.WriteRes(relative, bytes);
    }

    BitmapTestEnv env;
    ScriptWatch watch;
};

bool HoldsPicture(const KvBitmap *bitmap) { return KVI_HeldPictureBytes(bitmap) > 0; }

// Each file as the game's own code loads it, then as a script does under a total of 32 MiB: the
// bound refuses the same pictures for both, the total only what a script asks for, and a file
// whose data ends early is damaged for both.
TEST_F(BitmapBudgetTest, PicturesAreBoundAlikeAndAScriptsPastTheTotalAreRefusedFromTheirHeaders) {
    const std::string huge = BlankPng(16384, 16384);
    const std::string claims = CutJpeg(16384, 16384);
    EXPECT_LT(huge.size(), 300u * 1024) << "a gigabyte from a small file";
    EXPECT_LT(claims.size(), 400u);
    ASSERT_TRUE(Write("big/huge.png", huge));
    ASSERT_TRUE(Write("big/claims.jpg", claims));
    ASSERT_TRUE(Write("big/cut.jpg", CutJpeg(512, 512)));
    ASSERT_TRUE(Write("big/thin.png", BlankPng(4, 1000000)));
    ASSERT_TRUE(Write("big/seq.bms", BlankSequence(4096, 3072)));
    // Three frames of 16 MiB, and a fourth whose header reads but whose data is damaged: decoded,
    // it would say so in the log.
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(Write("big/anim-000" + std::to_string(i) + ".png", BlankPng(2048, 2048)));
    ASSERT_TRUE(Write("big/anim-0003.png", BlankPng(8, 8).substr(0, 45)));

    const char kPast[] = "the pictures scripts hold past 32 MiB";
    struct Case {
        const char *name;
        bool game_loads;
        std::string script_refusal; // "" when a script's load is not refused for its size
        std::string logged;         // what the log says of it (a script's load, when refused)
    } cases[] = {
        {"big/huge.png", false,
         "the picture 'big/huge.png' is 16384x16384; the game decodes at most 64 MiB of a picture",
         "ImageLoaderImpPortable::LoadPNG image 'big/huge.png' is 16384x16384; its pixels would "
         "take more than 67108864 bytes"},
        {"big/claims.jpg", false,
         "the picture 'big/claims.jpg' is 16384x16384; the game decodes at most 64 MiB of a "
         "picture",
         "ImageLoaderImpPortable::LoadJPG image 'big/claims.jpg' is 16384x16384; its pixels would "
         "take more than 67108864 bytes"},
        {"big/cut.jpg", false, "", "Unable to load image 'big/cut.jpg'"},
        {"big/thin.png", true, "", ""},
        {"big/seq.bms", true,
         std::string("the picture 'big/seq.bms' (50331648 bytes decoded) would take ") + kPast,
         std::string("KVI_LoadBitmapFile: the picture 'big/seq.bms' (50331648 bytes decoded) "
                     "would take ") +
             kPast},
        {"big/anim-*.png", true,
         std::string("the picture 'big/anim-*.png' (50331904 bytes decoded) would take ") + kPast,
         std::string("KVI_LoadBitmapFile: the picture 'big/anim-*.png' (50331904 bytes decoded) "
                     "would take ") +
             kPast},
    };
    KVI_SetScriptPictureLimit(32 * kMiB);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (bool script : {false, true}) {
            ScriptWatch::for_script = script;
            ScriptWatch::refusals.clear();
            env.log->Clear();
            KvBitmap *bitmap = kv->LoadBitmap(c.name, KV_CACHE_FULL_DATA);
            ASSERT_NE(nullptr, bitmap);
            bool refused = script && !c.script_refusal.empty();
            EXPECT_EQ(c.game_loads && !refused, HoldsPicture(bitmap)) << "script " << script;
            if (script) {
                std::vector<std::string> expected;
                if (refused)
                    expected.push_back(c.script_refusal);
                EXPECT_EQ(expected, ScriptWatch::refusals);
                // What a load counts is what it holds, and only while it holds it.
                EXPECT_EQ(KVI_HeldPictureBytes(bitmap), (int64_t)KVI_GetScriptPictureBytes());
            } else {
                EXPECT_EQ(0u, KVI_GetScriptPictureBytes());
            }
            // Whoever loads it, all pictures' total holds it once, frames and atlas alike.
            EXPECT_EQ(KVI_HeldPictureBytes(bitmap), (int64_t)KVI_GetPictureBytes());
            bool says = !c.logged.empty() && (refused || !c.game_loads);
            EXPECT_EQ(says ? 1 : 0, env.log->CountContaining(RecordingLog::LOG, c.logged));
            // The frames are refused before any of them is decoded.
            EXPECT_EQ(std::string(c.name) == "big/anim-*.png" && !refused ? 1 : 0,
                      env.log->CountContaining(RecordingLog::LOG, "PNG ERROR"));
            kv->ReleaseBitmap(bitmap);
            EXPECT_EQ(0u, KVI_GetScriptPictureBytes());
            EXPECT_EQ(0u, KVI_GetPictureBytes());
        }
    }
    EXPECT_EQ((size_t)16000000, KVI_GetScriptPicturePeak()) << "the thin picture, the largest held";
}

// A picture a script names counts from the decode its name leads to, on whichever thread that
// happens and whoever asks for it then, until it is let go; a picture the game itself loaded
// costs scripts nothing when they name it too.
TEST_F(BitmapBudgetTest, AScriptsPictureCountsWhereverItIsDecodedUntilItIsLetGo) {
    for (int i = 1; i <= 5; i++)
        ASSERT_TRUE(
            env.WriteImage("pics/p" + std::to_string(i) + ".png", 512, 512, {1, 2, 3, 255}));
    KVI_SetScriptPictureLimit(3 * kMiB);

    // Named by a script without decoding, as a UI file's component names its picture.
    ScriptWatch::for_script = true;
    KvBitmap *first = kv->LoadBitmap("pics/p1.png", KV_CACHE_NOTHING);
    EXPECT_EQ(0u, KVI_GetScriptPictureBytes());
    // The screen's entry on a loader thread decodes it: that counts.
    ScriptWatch::for_script = false;
    BitmapTestEnv::OnLoaderThread([] { kv->LoadBitmap("pics/p1.png", KV_CACHE_HW_DATA); });
    EXPECT_EQ((size_t)kMiB, KVI_GetScriptPictureBytes());
    ResourceQueue();
    EXPECT_TRUE(first->hw.on_gpu);
    EXPECT_EQ(nullptr, first->pixels) << "only the texture holds it; it still counts";
    EXPECT_EQ((size_t)kMiB, KVI_GetScriptPictureBytes());

    // The game's own picture: no count, also once a script asks for it too.
    KvBitmap *own = kv->LoadBitmap("pics/p2.png", KV_CACHE_HW_DATA);
    ScriptWatch::for_script = true;
    KvBitmap *shared = kv->LoadBitmap("pics/p2.png", KV_CACHE_HW_DATA);
    EXPECT_EQ(own, shared);
    EXPECT_EQ((size_t)kMiB, KVI_GetScriptPictureBytes());

    KvBitmap *third = kv->LoadBitmap("pics/p3.png", KV_CACHE_HW_DATA);
    KvBitmap *fourth = kv->LoadBitmap("pics/p4.png", KV_CACHE_FULL_DATA);
    EXPECT_EQ((size_t)(3 * kMiB), KVI_GetScriptPictureBytes());
    KvBitmap *fifth = kv->LoadBitmap("pics/p5.png", KV_CACHE_HW_DATA);
    EXPECT_FALSE(HoldsPicture(fifth) || fifth->hw.on_gpu);
    EXPECT_EQ(std::vector<std::string>{"the picture 'pics/p5.png' (1048576 bytes decoded) would "
                                       "take the pictures scripts hold past 3 MiB"},
              ScriptWatch::refusals);
    EXPECT_EQ((size_t)(3 * kMiB), KVI_GetScriptPictureBytes());

    // Let go, a picture gives its bytes back, and the refused one finds room.
    kv->ReleaseBitmap(third);
    EXPECT_EQ((size_t)(2 * kMiB), KVI_GetScriptPictureBytes());
    kv->ReleaseBitmap(fifth);
    fifth = kv->LoadBitmap("pics/p5.png", KV_CACHE_HW_DATA);
    EXPECT_TRUE(fifth->hw.on_gpu);
    EXPECT_EQ((size_t)(3 * kMiB), KVI_GetScriptPictureBytes());
    EXPECT_EQ((size_t)(3 * kMiB), KVI_GetScriptPicturePeak());

    for (KvBitmap *bitmap : {first, own, shared, fourth, fifth})
        kv->ReleaseBitmap(bitmap);
    EXPECT_EQ(0u, KVI_GetScriptPictureBytes());
}

// All decoded pictures together, the game's own code's and the scripts', stay within the pictures'
// total: a load past it is refused from its header with a warning that names the file and fails
// as a failed load does (for a script, its call ends with the reason), and a picture let go,
// hibernated or released, makes room again.
TEST_F(BitmapBudgetTest, AllDecodedPicturesTogetherStayWithinThePicturesTotal) {
    for (int i = 1; i <= 5; i++)
        ASSERT_TRUE(
            env.WriteImage("pics/p" + std::to_string(i) + ".png", 512, 512, {1, 2, 3, 255}));
    ASSERT_TRUE(Write("pics/huge.png", BlankPng(2048, 2048)));
    KVI_SetPictureLimit(3 * kMiB);
    auto past = [](const std::string &file, int64_t bytes) {
        return "the picture '" + file + "' (" + std::to_string(bytes) +
               " bytes decoded) would take the decoded pictures the game holds past 3 MiB";
    };

    KvBitmap *first = kv->LoadBitmap("pics/p1.png", KV_CACHE_HW_DATA);
    KvBitmap *second = kv->LoadBitmap("pics/p2.png", KV_CACHE_FULL_DATA);
    ScriptWatch::for_script = true;
    KvBitmap *scripts = kv->LoadBitmap("pics/p3.png", KV_CACHE_HW_DATA);
    EXPECT_EQ((size_t)(3 * kMiB), KVI_GetPictureBytes());
    EXPECT_EQ((size_t)kMiB, KVI_GetScriptPictureBytes());

    // Past the total, the game's own load and a script's alike; one larger than the whole total
    // is refused before a pixel is decoded.
    struct Refused {
        const char *name;
        bool script;
        int64_t bytes;
    } refused[] = {{"pics/p4.png", false, kMiB}, {"pics/p5.png", true, kMiB},
                   {"pics/huge.png", false, 16 * kMiB}};
    std::vector<KvBitmap *> refused_bitmaps;
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.name);
        ScriptWatch::for_script = r.script;
        ScriptWatch::refusals.clear();
        env.log->Clear();
        KvBitmap *bitmap = kv->LoadBitmap(r.name, KV_CACHE_HW_DATA);
        ASSERT_NE(nullptr, bitmap);
        refused_bitmaps.push_back(bitmap);
        EXPECT_FALSE(HoldsPicture(bitmap) || bitmap->hw.on_gpu);
        EXPECT_EQ(1, env.log->CountContaining(RecordingLog::LOG,
                                              "KVI_LoadBitmapFile: " + past(r.name, r.bytes)));
        EXPECT_EQ(r.script ? std::vector<std::string>{past(r.name, r.bytes)}
                           : std::vector<std::string>{},
                  ScriptWatch::refusals);
        EXPECT_EQ((size_t)(3 * kMiB), KVI_GetPictureBytes());
        EXPECT_EQ((size_t)kMiB, KVI_GetScriptPictureBytes());
    }
    ScriptWatch::for_script = false;

    // Hibernated, a picture gives its room back, and a refused one loads once loaded again.
    kv->SetBitmapCacheMode(first, KV_CACHE_NOTHING);
    EXPECT_EQ((size_t)(2 * kMiB), KVI_GetPictureBytes());
    kv->ReleaseBitmap(refused_bitmaps[0]);
    KvBitmap *fourth = kv->LoadBitmap("pics/p4.png", KV_CACHE_HW_DATA);
    EXPECT_TRUE(fourth->hw.on_gpu);
    EXPECT_EQ((size_t)(3 * kMiB), KVI_GetPictureBytes());
    // Released, the script's picture leaves both totals.
    kv->ReleaseBitmap(scripts);
    EXPECT_EQ((size_t)(2 * kMiB), KVI_GetPictureBytes());
    EXPECT_EQ(0u, KVI_GetScriptPictureBytes());
    EXPECT_EQ((size_t)(3 * kMiB), KVI_GetPicturePeak());

    for (KvBitmap *bitmap : {first, second, fourth, refused_bitmaps[1], refused_bitmaps[2]})
        kv->ReleaseBitmap(bitmap);
    EXPECT_EQ(0u, KVI_GetPictureBytes());
}

} // namespace
