// The upload and release queue between loader threads and the frame thread: the per-frame
// budget, queueing once, releases before and during the pass, and the renderer calls.
// test-labels: threads
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap-test-env.h"
#include "bitmap.h"
#include "core-state.h"
#include "upload-queue.h"

namespace {

// Images are loaded on a loader thread through BitmapTestEnv, which leaves their uploads waiting,
// and ResourceQueue() is then called on the test's own thread, which stands for the end of a
// frame. What happened is read from the calls the fake renderer recorded, the queue counts, the
// log lines and the bitmap's own fields. Several cases act from a loader thread between the
// request and the pass, or from inside the renderer's load hook while the pass runs. The last part
// calls the renderer wrappers directly and follows a sequence whose frames share one atlas
// texture.
const Rgba kGreen{0, 255, 0, 255};

// Tests one bit, so other flags kept in on_gpu do not change the answer.
bool OnGpu(const KvBitmap *bitmap) { return (bitmap->hw.on_gpu & KV_BITMAP_ON_GPU) != 0; }

class UploadQueueTest : public ::testing::Test {
  protected:
    // Loads the named images (written first) on a loader thread, so their uploads are queued.
    std::vector<KvBitmap *> LoadOnLoaderThread(const std::vector<std::string> &names,
                                               KvCacheMode mode) {
        // Slot i answers names[i], so a name listed twice gives the same pointer twice; a slot
        // that is never filled stays null.
        std::vector<KvBitmap *> bitmaps(names.size(), nullptr);
        for (const std::string &name : names)
            EXPECT_TRUE(env.WriteImage(name, 4, 4, kGreen));
        // The lambda writes into a local by reference, so the helper must have finished the body
        // before it returns.
        BitmapTestEnv::OnLoaderThread([&] {
            for (size_t i = 0; i < names.size(); i++)
                bitmaps[i] = kv->LoadBitmap(names[i].c_str(), mode);
        });
        return bitmaps;
    }

    // Built anew for each test, so queue, cache and recorded calls start empty.
    BitmapTestEnv env;
};

// The limit is checked between uploads, not predicted: a pass starts another upload as long as the
// time already spent is not over 50 ms. One upload longer than the whole budget is therefore still
// made, and the queue drains whatever an upload costs.
TEST(UploadQueueBudget, FiftyMillisecondsLimitUploadsPerFrameButNeverToNone) {
    struct Case {
        double upload_ms;
        std::vector<int> per_frame;
    };
    // Ten uploads at 20 ms: 20 and 40 ms go on, 60 ms stops, so three per frame and one left for
    // the fourth. At 60 ms the first upload already ends the pass, which gives ten frames of one.
    const Case cases[] = {
        {0.0, {10}},
        {20.0, {3, 3, 3, 1}}, // after the third, 60 ms have passed
        {25.0, {3, 3, 3, 1}}, // 50 ms exactly is still within the budget
        {60.0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.upload_ms);
        // A new environment for each case: the same ten names would otherwise still be loaded from
        // the case before, and the renderer's calls would add up across cases.
        BitmapTestEnv env;
        env.renderer.upload_ms = c.upload_ms;
        std::vector<KvBitmap *> bitmaps(10, nullptr);
        for (int i = 0; i < 10; i++)
            ASSERT_TRUE(env.WriteImage("ui/b" + std::to_string(i) + ".png", 4, 4, kGreen));
        BitmapTestEnv::OnLoaderThread([&] {
            for (int i = 0; i < 10; i++)
                bitmaps[i] =
                    kv->LoadBitmap(("ui/b" + std::to_string(i) + ".png").c_str(), KV_CACHE_HW_DATA);
        });
        // Without this check, uploads made during loading would go unnoticed and spoil the counts
        // per frame.
        ASSERT_EQ(10, KVI_GetUploadQueueCount());
        EXPECT_EQ(0, env.renderer.Count("LoadBitmap("));

        std::vector<int> per_frame;
        int uploaded = 0;
        // Ten uploads need at most ten passes; the cap of 20 ends the loop with a failure below if
        // a pass ever stops making progress.
        while (KVI_GetUploadQueueCount() > 0 && per_frame.size() < 20) {
            ResourceQueue();
            // The recorded count is cumulative, so the difference is this pass's share: totals of
            // 3, 6, 9 and 10 become 3, 3, 3 and 1.
            int now = env.renderer.Count("LoadBitmap(");
            per_frame.push_back(now - uploaded);
            uploaded = now;
        }
        EXPECT_EQ(c.per_frame, per_frame);
        // Queue order is request order.
        EXPECT_EQ("LoadBitmap(ui/b0.png)", env.renderer.calls.front());
        EXPECT_EQ("LoadBitmap(ui/b9.png)", env.renderer.calls.back());
        for (KvBitmap *bitmap : bitmaps)
            EXPECT_TRUE(OnGpu(bitmap));
    }
}

TEST_F(UploadQueueTest, QueuedUploadKeepsPixelsOnlyWhenTheModeAsksForThem) {
    std::vector<KvBitmap *> hw = LoadOnLoaderThread({"ui/hw.png"}, KV_CACHE_HW_DATA);
    std::vector<KvBitmap *> full = LoadOnLoaderThread({"ui/full.png"}, KV_CACHE_FULL_DATA);
    ASSERT_NE(nullptr, hw[0]->pixels) << "pixels wait for the queued upload";
    ASSERT_NE(nullptr, full[0]->pixels);
    EXPECT_FALSE(OnGpu(hw[0]));

    ResourceQueue();
    EXPECT_TRUE(OnGpu(hw[0]));
    EXPECT_TRUE(OnGpu(full[0]));
    // The hardware-only mode gives up its pixels once the texture exists, not earlier, since the
    // upload reads them; the full mode keeps them.
    EXPECT_EQ(nullptr, hw[0]->pixels);
    EXPECT_NE(nullptr, full[0]->pixels);
}

TEST_F(UploadQueueTest, SameBitmapAskedTwiceIsQueuedAndUploadedOnce) {
    std::vector<KvBitmap *> bitmaps =
        LoadOnLoaderThread({"ui/a.png", "ui/a.png"}, KV_CACHE_HW_DATA);
    KvBitmap *bitmap = bitmaps[0];
    // A third request, this time straight for the upload: it adds neither a reference nor a queue
    // entry, so the counts stay at 2 and 1.
    BitmapTestEnv::OnLoaderThread([bitmap] { KVI_UploadBitmap(bitmap); });
    EXPECT_EQ(2, bitmap->ref_count);
    EXPECT_EQ(1, KVI_GetUploadQueueCount());
    EXPECT_TRUE(KVI_IsBitmapQueuedForUpload(bitmap));

    ResourceQueue();
    // The second pass shows that the first one removed the entry; a leftover would upload again.
    ResourceQueue();
    EXPECT_EQ(1, env.renderer.Count("LoadBitmap(ui/a.png)"));
    EXPECT_FALSE(KVI_IsBitmapQueuedForUpload(bitmap));
}

TEST_F(UploadQueueTest, ReleaseBeforeTheUploadTakesTheBitmapOffTheQueue) {
    KvBitmap *bitmap = LoadOnLoaderThread({"ui/a.png"}, KV_CACHE_HW_DATA)[0];
    BitmapTestEnv::OnLoaderThread([bitmap] {
        // The release is made with the bitmap's lock held, as its other direct callers here on
        // plain bitmaps do.
        KVI_LockBitmap(bitmap);
        KVI_ReleaseBitmapHardwareData(bitmap);
        KVI_UnlockBitmap(bitmap);
    });
    EXPECT_EQ(1, env.log->Count(RecordingLog::LOG,
                                "Bitmap 'ui/a.png' still in hardware upload queue. Removing it."));
    EXPECT_EQ(0, KVI_GetUploadQueueCount());
    EXPECT_EQ(0, KVI_GetReleaseQueueCount()) << "no GPU data was ever made";

    ResourceQueue();
    // Neither a load nor a free may reach the renderer, as the texture never came to exist.
    EXPECT_TRUE(env.renderer.calls.empty());
}

TEST_F(UploadQueueTest, BitmapHibernatedWhileQueuedIsDroppedWithAWarning) {
    KvBitmap *bitmap = LoadOnLoaderThread({"ui/a.png"}, KV_CACHE_HW_DATA)[0];
    // Drops the only reference. With reference counting on, the record and its queue entry stay
    // while the pixels go, so the pass meets an entry with nothing to upload.
    kv->ReleaseBitmap(bitmap);
    EXPECT_EQ(nullptr, bitmap->pixels);

    ResourceQueue();
    EXPECT_EQ(0, env.renderer.Count("LoadBitmap("));
    EXPECT_EQ(1, env.log->Count(RecordingLog::LOG,
                                "ResourceQueue unpacking Bitmap 'ui/a.png' data is not valid "
                                "anymore. Most likely it has just been released."));
    EXPECT_EQ(0, KVI_GetUploadQueueCount());

    // Requested again, it loads and queues afresh.
    BitmapTestEnv::OnLoaderThread([] { kv->LoadBitmap("ui/a.png", KV_CACHE_HW_DATA); });
    ResourceQueue();
    // Checked through the old pointer: the new request by name woke the same record instead of
    // making another.
    EXPECT_TRUE(OnGpu(bitmap));
}

TEST_F(UploadQueueTest, BitmapTakenOffTheQueueDuringThePassIsNotUploaded) {
    std::vector<KvBitmap *> bitmaps =
        LoadOnLoaderThread({"ui/first.png", "ui/second.png"}, KV_CACHE_FULL_DATA);
    KvBitmap *second = bitmaps[1];
    // The hook runs inside the renderer's load call, in the middle of the pass. The release comes
    // from another thread that is waited for, so a pass that kept the queue or the second bitmap
    // locked during the call would hang here.
    env.renderer.on_load = [second](KvBitmap *loading) {
        if (loading == second)
            return;
        BitmapTestEnv::OnLoaderThread([second] {
            KVI_LockBitmap(second);
            KVI_ReleaseBitmapHardwareData(second);
            KVI_UnlockBitmap(second);
        });
    };

    ResourceQueue();
    EXPECT_EQ(1, env.renderer.Count("LoadBitmap(ui/first.png)"));
    EXPECT_EQ(0, env.renderer.Count("LoadBitmap(ui/second.png)"));
    // Both bitmaps were queued when the pass began, so the pass has to look again before each
    // upload rather than trust the list it started with.
    EXPECT_FALSE(OnGpu(second));
    EXPECT_EQ(0, KVI_GetUploadQueueCount());
}

TEST_F(UploadQueueTest, ARequestMadeWhileTheBitmapUploadsStaysQueuedForTheNextPass) {
    std::vector<KvBitmap *> bitmaps = LoadOnLoaderThread({"ui/first.png"}, KV_CACHE_FULL_DATA);
    KvBitmap *first = bitmaps[0];
    bool asked_again = false;
    env.renderer.on_load = [&](KvBitmap *loading) {
        // Asks only once; otherwise the second pass would queue the bitmap yet again and the count
        // could not reach 0.
        if (loading != first || asked_again)
            return;
        asked_again = true;
        // A loader thread asks for fresh data of the same bitmap while the upload runs.
        BitmapTestEnv::OnLoaderThread([first] { KVI_QueueBitmapUpload(first); });
    };

    ResourceQueue();
    EXPECT_TRUE(asked_again);
    // The request made during the upload must survive its end: clearing the bitmap's entry after
    // the renderer returns would lose the fresh data.
    EXPECT_EQ(1, KVI_GetUploadQueueCount());
    ResourceQueue();
    EXPECT_EQ(2, env.renderer.Count("LoadBitmap(ui/first.png)"));
    EXPECT_EQ(0, KVI_GetUploadQueueCount());
}

TEST_F(UploadQueueTest, FreedEntryLeavesTheQueueBeforeANewBitmapCanTakeIt) {
    // Without reference counting a release frees the record itself, which the null name below
    // shows, instead of letting it hibernate.
    env.program.record.parms.reference_counting = false;
    KvBitmap *queued = LoadOnLoaderThread({"ui/a.png"}, KV_CACHE_HW_DATA)[0];
    ASSERT_EQ(1, KVI_GetUploadQueueCount());
    kv->ReleaseBitmap(queued);
    EXPECT_EQ(nullptr, queued->name);
    EXPECT_EQ(0, KVI_GetUploadQueueCount());

    KvBitmap *target = kv->CreateBitmap("rt", 16, 16, true);
    // The same address now holds another bitmap. A queue entry left from the old one would point
    // at it and create its target a second time.
    ASSERT_EQ(queued, target) << "the freed entry is the first free one";
    ResourceQueue();
    EXPECT_EQ(1, env.renderer.Count("CreateBitmap(rt)")) << "made once, not again by the queue";
    EXPECT_EQ(0, env.renderer.Count("LoadBitmap("));
}

TEST_F(UploadQueueTest, ResidentBitmapReleasedOffTheFrameThreadIsFreedAtTheNextFrameEnd) {
    ASSERT_TRUE(env.WriteImage("ui/a.png", 16, 8, kGreen));
    KvBitmap *bitmap = kv->LoadBitmap("ui/a.png", KV_CACHE_HW_DATA);
    ASSERT_TRUE(OnGpu(bitmap));
    // Kept aside because the release clears the field, and the later free is recognised by this
    // address.
    void *texture = bitmap->hw.texture;
    // Forgets the load, so that the free is the only call left to count.
    env.renderer.Clear();

    BitmapTestEnv::OnLoaderThread([bitmap] { kv->ReleaseBitmap(bitmap); });
    EXPECT_FALSE(OnGpu(bitmap));
    EXPECT_EQ(nullptr, bitmap->hw.texture) << "nothing may point at the texture any more";
    EXPECT_EQ(1, KVI_GetReleaseQueueCount());
    EXPECT_TRUE(env.renderer.calls.empty());

    ResourceQueue();
    char expected[64];
    snprintf(expected, sizeof(expected), "FreeBitmap(%p)", texture);
    ASSERT_EQ(1u, env.renderer.calls.size());
    EXPECT_EQ(expected, env.renderer.calls[0]);
    // Width and height differ, so swapped values would show.
    EXPECT_EQ(1, env.log->Count(RecordingLog::PRINT, "Freeing bitmap hardware data 16x8."));
    EXPECT_EQ(0, KVI_GetReleaseQueueCount());
}

TEST_F(UploadQueueTest, HibernationFreesATextureMadeDirectlyWhileTheQueuedRequestWaited) {
    KvBitmap *bitmap = LoadOnLoaderThread({"ui/a.png"}, KV_CACHE_HW_DATA)[0];
    ASSERT_EQ(1, KVI_GetUploadQueueCount());
    // The frame thread asks for more than the loader did and uploads at once.
    ASSERT_EQ(bitmap, kv->LoadBitmap("ui/a.png", KV_CACHE_FULL_DATA));
    ASSERT_TRUE(OnGpu(bitmap));
    void *texture = bitmap->hw.texture;
    // The direct upload does not take the older request off the queue, so texture and queued entry
    // exist together. Release has to deal with both, not stop after removing the entry.
    ASSERT_TRUE(KVI_IsBitmapQueuedForUpload(bitmap));

    BitmapTestEnv::OnLoaderThread([bitmap] {
        // Two releases for two references, one from the loader's load and one from the frame
        // thread's.
        kv->ReleaseBitmap(bitmap);
        kv->ReleaseBitmap(bitmap);
    });
    EXPECT_EQ(KV_CACHE_NOTHING, bitmap->cache_mode);
    EXPECT_EQ(0, KVI_GetUploadQueueCount());
    EXPECT_FALSE(OnGpu(bitmap)) << "a hibernating bitmap keeps no texture";
    EXPECT_EQ(nullptr, bitmap->hw.texture);

    ResourceQueue();
    char expected[64];
    snprintf(expected, sizeof(expected), "FreeBitmap(%p)", texture);
    EXPECT_EQ(1, env.renderer.Count(expected));
    // The one load is the direct upload; the request that waited never reached the renderer.
    EXPECT_EQ(1, env.renderer.Count("LoadBitmap(ui/a.png)"));
}

TEST_F(UploadQueueTest, RenderTargetCreatedOnALoaderThreadIsMadeAtTheFrameEnd) {
    KvBitmap *target = nullptr;
    // A target has no image to load, so the queue must answer this entry with the renderer's
    // CreateBitmap rather than its LoadBitmap.
    BitmapTestEnv::OnLoaderThread([&target] { target = kv->CreateBitmap("rt", 32, 32, true); });
    ASSERT_NE(nullptr, target);
    EXPECT_EQ(0, env.renderer.Count("CreateBitmap("));
    EXPECT_EQ(1, KVI_GetUploadQueueCount());

    ResourceQueue();
    EXPECT_EQ(1, env.renderer.Count("CreateBitmap(rt)"));
    EXPECT_TRUE(OnGpu(target));
    EXPECT_EQ(0, KVI_GetUploadQueueCount());
}

TEST_F(UploadQueueTest, ThreadSafeRendererUploadsAtOnceFromAnyThread) {
    // Has to be set before the load, which decides then whether to upload or to queue.
    env.renderer.thread_safe = true;
    KvBitmap *bitmap = LoadOnLoaderThread({"ui/a.png"}, KV_CACHE_HW_DATA)[0];
    EXPECT_TRUE(OnGpu(bitmap));
    EXPECT_EQ(0, KVI_GetUploadQueueCount());
    EXPECT_EQ(nullptr, bitmap->pixels);
}

TEST_F(UploadQueueTest, UploadWithoutRendererWaitsAboutASecondAndDoesNothing) {
    KvBitmap *canvas = kv->CreateBitmap("canvas", 2, 2, false);
    kv_state.rend_imp = nullptr; // keeps the recording log's rows in the table
    KVI_LockBitmap(canvas);
    KVI_UploadBitmap(canvas);
    KVI_UnlockBitmap(canvas);

    std::vector<int64_t> sleeps = env.clock.Sleeps();
    // Ten waits of 100000 microseconds make the second; the test clock records them instead of
    // really sleeping.
    EXPECT_EQ(std::vector<int64_t>(10, 100000), sleeps);
    EXPECT_EQ(1, env.log->Count(RecordingLog::PRINT,
                                "Renderer implementation lost, trying to regain...\n"));
    EXPECT_FALSE(OnGpu(canvas));
    // The pixels stay, so the canvas has not lost its content to an upload that never happened.
    EXPECT_NE(nullptr, canvas->pixels);
    EXPECT_EQ(0, env.log->CountContaining(RecordingLog::LOG, "Unable to upload"));
}

TEST_F(UploadQueueTest, RendererCallsReportMisuse) {
    ASSERT_TRUE(env.WriteImage("ui/a.png", 4, 4, kGreen));
    KvBitmap *bitmap = kv->LoadBitmap("ui/a.png", KV_CACHE_FULL_DATA);
    ASSERT_TRUE(OnGpu(bitmap));

    // Loading a resident bitmap frees its old texture first.
    EXPECT_TRUE(KVI_CallRendererToLoadBitmap(bitmap));
    EXPECT_EQ(1, env.log->Count(RecordingLog::POPUP,
                                "KVI_CallRendererToLoadBitmap: Bitmap 'ui/a.png' already loaded "
                                "to gpu. Freeing..."));
    EXPECT_EQ(1, env.renderer.Count("FreeBitmap("));
    // One load from the first request and one from the reload above.
    EXPECT_EQ(2, env.renderer.Count("LoadBitmap("));

    EXPECT_FALSE(KVI_CallRendererToLoadBitmap(nullptr));
    KVI_CallRendererToFreeBitmap(nullptr);
    EXPECT_EQ(1, env.log->Count(RecordingLog::POPUP,
                                "KVI_CallRendererToLoadBitmap: parameter is null bitmap."));
    EXPECT_EQ(1, env.log->Count(RecordingLog::POPUP,
                                "KVI_CallRendererToFreeBitmap: parameter is null bitmap hw data."));

    // A record that claims a texture without being resident is left alone.
    KvBitmapHardwareData stale = {};
    stale.texture = env.renderer.NextTexture();
    KVI_CallRendererToFreeBitmap(&stale);
    EXPECT_EQ(1, env.log->CountContaining(RecordingLog::POPUP,
                                          "not loaded to gpu but implementation data exists."));
    EXPECT_NE(nullptr, stale.texture);
    // Still the single free from the reload: the null call and the stale record added none.
    EXPECT_EQ(1, env.renderer.Count("FreeBitmap("));

    // Off the frame thread in developer mode the renderer is not touched.
    env.program.record.parms.developer_mode = true;
    int calls = (int)env.renderer.calls.size();
    // Starts as true, so only a refusal that was really returned can pass the check.
    bool loaded = true;
    BitmapTestEnv::OnLoaderThread([&] {
        loaded = KVI_CallRendererToLoadBitmap(bitmap);
        KVI_CallRendererToFreeBitmap(&bitmap->hw);
    });
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(OnGpu(bitmap));
    EXPECT_EQ(calls, (int)env.renderer.calls.size());
    EXPECT_EQ(1, env.log->Count(RecordingLog::POPUP,
                                "KVI_CallRendererToLoadBitmap from non-renderer thread. Code fix "
                                "required."));
    EXPECT_EQ(1, env.log->Count(RecordingLog::POPUP,
                                "KVI_CallRendererToFreeBitmap from non-renderer thread. Code fix "
                                "required."));
}

// A sequence of three frames sharing one atlas, built the way the sequence loader leaves it.
class AtlasSequence {
  public:
    AtlasSequence() {
        // Pointers not set below stay null, which the freeing calls in the destructor depend on.
        memset(&sequence, 0, sizeof(sequence));
        sequence.name = KV_StrDup("seq.bms");
        sequence.load_state = KV_BITMAP_LOADED;
        sequence.atlas = (KvBitmap *)calloc(1, sizeof(KvBitmap));
        sequence.atlas->name = KV_StrDup("atlas");
        sequence.atlas->width = sequence.atlas->image_width = 64;
        sequence.atlas->height = sequence.atlas->image_height = 32;
        // Four bytes per pixel: 64 * 32 * 4 = 8192.
        sequence.atlas->pixels = (uint8_t *)calloc(64 * 32 * 4, 1);
        sequence.frames = (KvBitmap *)calloc(3, sizeof(KvBitmap));
        sequence.frame_count = 3;
        for (int i = 0; i < 3; i++) {
            // Widths of 10, 11 and 12 tell which frame is the selected one.
            sequence.frames[i].width = 10 + i;
            sequence.frames[i].height = 8;
            // 0, 0.25 and 0.5 are exact in a float, so the test may compare them with plain
            // equality.
            sequence.frames[i].hw.u0 = 0.25f * (float)i;
        }
    }
    ~AtlasSequence() {
        KVI_FreeBitmapPixels(&sequence);
        KVI_FreeBitmapFrames(&sequence);
        KV_Free(sequence.name);
    }

    KvBitmap sequence;
};

TEST_F(UploadQueueTest, SequenceFramesShareTheAtlasTextureUntilReleased) {
    // A local of the test body, so it is freed before the fixture's environment goes away.
    AtlasSequence atlas_sequence;
    KvBitmap *sequence = &atlas_sequence.sequence;
    // Frame 1 is 11 wide, which the sequence's own width must show after the upload.
    sequence->frame = 1;
    KVI_UploadBitmap(sequence);
    EXPECT_EQ(1, env.renderer.Count("LoadBitmap(atlas)"));
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sequence->atlas->hw.texture, sequence->frames[i].hw.texture);
        EXPECT_TRUE(OnGpu(&sequence->frames[i]));
        // Sharing must copy the texture without overwriting the frame's whole hardware record, or
        // the three frames would show the same part of the atlas.
        EXPECT_EQ(0.25f * (float)i, sequence->frames[i].hw.u0) << "each frame keeps its place";
    }
    EXPECT_EQ(11, sequence->width) << "the selected frame is shown after the upload";

    BitmapTestEnv::OnLoaderThread([sequence] { KVI_ReleaseBitmapHardwareData(sequence); });
    // Four bitmaps pointed at one texture, yet one release is queued; one for each frame would
    // free the same texture repeatedly.
    EXPECT_EQ(1, KVI_GetReleaseQueueCount());
    EXPECT_FALSE(OnGpu(sequence->atlas));
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(nullptr, sequence->frames[i].hw.texture);
    EXPECT_EQ(nullptr, sequence->hw.texture);

    ResourceQueue();
    EXPECT_EQ(1, env.renderer.Count("FreeBitmap("));
    EXPECT_EQ(1, env.log->Count(RecordingLog::PRINT, "Freeing bitmap hardware data 64x32."));

    // Nothing resident is left, so another release from a loader thread has nothing to queue.
    BitmapTestEnv::OnLoaderThread([sequence] { KVI_ReleaseBitmapHardwareData(sequence); });
    EXPECT_EQ(0, KVI_GetReleaseQueueCount());
    EXPECT_EQ(1, env.log->Count(RecordingLog::POPUP,
                                "KVI_QueueBitmapHardwareDataRelease: Bitmap 'atlas' hw data is "
                                "not ready. No reason to release."));
}

} // namespace
