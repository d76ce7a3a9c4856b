// test-labels: threads
// The per-owner resource lists and the shared preload queue, against a headless core whose
// interface table records what the asset manager asked for.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "bitmap.h"
#include "core-state.h"
#include "font.h"
#include "framework-boot.h"
#include "kv-recorder.h"
#include "managers/asset-manager.h"
#include "managers/program-record.h"
#include "recording-log.h"
#include "sound-fixtures.h"
#include "sound-record.h"
#include "test-bitmap.h"
#include "test-font.h"
#include "threads.h"

namespace {

using Names = std::vector<std::string>;

// A booted framework over a tree with a few small images, a sound and a font.
class AssetManagerTest : public ::testing::Test {
  protected:
    // Fills the resource tree before the boot, so the core starts over files that exist. When one
    // of the assertions fails, gtest skips the test body but still runs TearDown, which is why
    // TearDown looks at kv first.
    void SetUp() override {
        for (const char *name : {"art/a.png", "art/b.png", "art/c.png", "art/d.png"})
            ASSERT_TRUE(WriteImageFile(boot.core.tree.ResPath(name), 4, 4, Rgba{9, 9, 9, 255}));
        ASSERT_TRUE(boot.core.tree.WriteRes("fonts/mono.mft", testfont::MonospacedFont(6)));
        kvtest::Bytes wav = kvtest::MakeToneWav(kvtest::ToneSpec());
        ASSERT_TRUE(boot.core.tree.WriteRes("sfx/beep.wav", std::string(wav.begin(), wav.end())));
        ASSERT_TRUE(boot.BootAndStart());
        AssetManager::ResetPreloadQueue();
        // Taken after the boot, so threads the framework itself keeps running belong to the
        // baseline and WaitForLoader waits only for those above it.
        baseline_threads = KVI_GetRunningThreadCount();
    }
    // The loader works on the shared queue from its own thread, so it has to end before the queue
    // is reset. The queue is static and would otherwise carry entries into the next test.
    void TearDown() override {
        if (!kv)
            return; // the boot failed
        WaitForLoader();
        AssetManager::ResetPreloadQueue();
    }
    // The loading thread has ended (it is the only thread these tests start).
    void WaitForLoader() {
        // There is no time limit. A thread that HeldThread merely noted was never started, so it
        // does not raise the count and this returns at once.
        while (KVI_GetRunningThreadCount() > baseline_threads)
            std::this_thread::yield();
    }
    // The bitmaps the recorder saw loaded with the given cache mode, in order.
    static Names Loaded(const KvRecorder &recorder, KvCacheMode mode) {
        // The cache mode tells the two uses of the LoadBitmap row apart: queueing records a bitmap
        // with KV_CACHE_NOTHING, and the loader later loads the same name with KV_CACHE_HW_DATA.
        // The mode is the first number of the row and must match exactly.
        Names names;
        for (const KvRecorder::Call &call : recorder.Calls("LoadBitmap"))
            if (call.numbers.at(0) == (double)mode)
                names.push_back(call.text);
        return names;
    }
    // Takes every row that starts with the seven letters "Release", across bitmaps, sounds and
    // fonts, so the result also shows the order between the kinds, as in "ReleaseBitmap
    // art/a.png".
    static Names Released(const KvRecorder &recorder) {
        Names rows;
        for (const KvRecorder::Call &call : recorder.Calls())
            if (call.row.compare(0, 7, "Release") == 0)
                rows.push_back(call.row + " " + call.text);
        return rows;
    }

    FrameworkBoot boot;
    int baseline_threads = 0;
};

// Loading one name twice gives the same record, listed twice and holding two references. Each
// release takes away one list entry and one reference, so the two counts must move together.
TEST_F(AssetManagerTest, EveryLoadIsListedWithItsOwnReferenceAndReleasedOneAtATime) {
    AssetManager assets;
    KvBitmap *first = assets.LoadBitmap("art/a.png");
    KvBitmap *second = assets.LoadBitmap("art/a.png");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(2, assets.GetBitmaps().Count());
    EXPECT_EQ(2, first->ref_count);
    // Tested as a bit, so other bits in the mode do not matter here.
    EXPECT_EQ(KV_CACHE_HW_DATA, first->cache_mode & KV_CACHE_HW_DATA);

    // A bitmap this owner did not load is not its to give back.
    KvBitmap *other = kv->LoadBitmap("art/b.png", KV_CACHE_HW_DATA);
    {
        // The recorder lives for this block only, so its count covers just these two calls: still
        // 0 after the foreign bitmap, then 1 after the listed one.
        KvRecorder recorder;
        assets.ReleaseBitmap(other);
        EXPECT_EQ(0, recorder.Count("ReleaseBitmap"));
        assets.ReleaseBitmap(first);
        EXPECT_EQ(1, recorder.Count("ReleaseBitmap"));
    }
    // This reference came from the direct kv->LoadBitmap call and must survive the refused
    // release.
    EXPECT_EQ(1, other->ref_count);
    EXPECT_EQ(1, assets.GetBitmaps().Count());
    EXPECT_EQ(first, assets.GetBitmaps()[0]);
    EXPECT_EQ(1, first->ref_count);
    assets.ReleaseAll();
}

// A null name is answered with the engine's "!NONE" bitmap instead of null. It stays out of the
// list, so ReleaseAll must not give back a reference for it.
TEST_F(AssetManagerTest, ANullNameGivesTheUnlistedEmptyBitmap) {
    AssetManager assets;
    KvBitmap *none = assets.LoadBitmap(nullptr);
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(kv->GetBitmap("!NONE"), none);
    EXPECT_EQ(0, assets.GetBitmaps().Count());
    KvRecorder recorder;
    assets.ReleaseAll();
    EXPECT_EQ(0, recorder.Count("ReleaseBitmap"));
}

// The loads are mixed on purpose: bitmap, sound, bitmap, font, bitmap. The releases come out by
// kind, first the bitmaps as a, b, a, then the sound, so the order of loading counts only within
// one list.
TEST_F(AssetManagerTest, ReleaseAllGivesBackBitmapsInListOrderThenSoundsAndKeepsTheFonts) {
    AssetManager assets;
    KvBitmap *a = assets.LoadBitmap("art/a.png");
    assets.LoadSound("sfx/beep.wav");
    KvBitmap *b = assets.LoadBitmap("art/b.png");
    KvFont *font = assets.LoadFont("fonts/mono.mft");
    // A second entry for a.png, which brings it to two references. ReleaseAll has to name it twice
    // for the count below to reach 0.
    assets.LoadBitmap("art/a.png");
    ASSERT_NE(nullptr, font);
    ASSERT_NE(nullptr, assets.GetSounds()[0]);
    KvRecorder recorder;
    assets.ReleaseAll();
    EXPECT_EQ((Names{"ReleaseBitmap art/a.png", "ReleaseBitmap art/b.png",
                     "ReleaseBitmap art/a.png", "ReleaseSound sfx/beep.wav"}),
              Released(recorder));
    EXPECT_EQ(0, assets.GetBitmaps().Count());
    EXPECT_EQ(0, assets.GetSounds().Count());
    EXPECT_EQ(0, a->ref_count);
    EXPECT_EQ(0, b->ref_count);
    // ReleaseAll leaves the font listed and referenced, so an owner that wants it gone has to call
    // ReleaseFont itself.
    ASSERT_EQ(1, assets.GetFonts().Count());
    EXPECT_EQ(font, assets.GetFonts()[0]);
    EXPECT_EQ(1, font->ref_count);
    assets.ReleaseFont(font);
    EXPECT_EQ(0, assets.GetFonts().Count());
}

// These three take the place of the engine's load rows and answer as a table without a free record
// does. Their signatures must stay those of the interface entries they are assigned to.
KvBitmap *TableFullBitmap(const char *, KvCacheMode) { return nullptr; }
KvSound *TableFullSound(const char *) { return nullptr; }
KvFont *TableFullFont(const char *) { return nullptr; }

// A full engine table gives null: the entry is kept (one per load) but there is no reference to
// hand back, so the engine is not asked to release anything.
TEST_F(AssetManagerTest, ANullEntryFromAFullTableIsUnlistedWithoutAnEngineCall) {
    AssetManager assets;
    KvRecorder recorder;
    // Copied while the recorder is in place, so writing the whole table back also restores what
    // the recorder set there, and the release calls further down are still recorded.
    KvInterface saved = *kv;
    kv->LoadBitmap = TableFullBitmap;
    kv->LoadSound = TableFullSound;
    kv->LoadFont = TableFullFont;
    EXPECT_EQ(nullptr, assets.LoadBitmap("art/a.png"));
    EXPECT_EQ(nullptr, assets.LoadBitmap("art/b.png"));
    EXPECT_EQ(nullptr, assets.LoadSound("sfx/beep.wav"));
    EXPECT_EQ(nullptr, assets.LoadFont("fonts/mono.mft"));
    *kv = saved;
    EXPECT_EQ(2, assets.GetBitmaps().Count());
    // Null is looked up like any other entry: one of the two null bitmaps leaves the list and the
    // other stays, so the count goes from 2 to 1.
    assets.ReleaseBitmap(nullptr);
    EXPECT_EQ(1, assets.GetBitmaps().Count());
    assets.ReleaseFont(nullptr);
    EXPECT_EQ(0, assets.GetFonts().Count());
    assets.ReleaseAll();
    EXPECT_EQ(0, assets.GetBitmaps().Count());
    EXPECT_EQ(0, assets.GetSounds().Count());
    // Covers the null bitmap and font released by hand as well as the null bitmap and sound that
    // ReleaseAll dropped.
    EXPECT_EQ(Names{}, Released(recorder));
}

// Holds back the thread the asset manager asks for, so that a test decides when it starts.
struct HeldThread {
    // The members are static because the interface takes plain function pointers, which carry no
    // object along. They keep their values from test to test, so a test sets requests to 0 before
    // it counts.
    static int requests;
    static std::string name;
    static int flags;
    static KvThreadFunction function;
    // Starts nothing. It notes the request and returns the address of a static, a handle that is
    // never null, so the asset manager takes the thread as started. The argument for the body is
    // dropped, and the tests pass null when they run the function themselves.
    static KvThreadHandle Create(const char *thread_name, KvThreadFunction body, void *,
                                 int thread_flags) {
        requests++;
        // Building a std::string from a null pointer is undefined, so a missing name becomes an
        // empty one.
        name = thread_name ? thread_name : "";
        flags = thread_flags;
        function = body;
        return (KvThreadHandle)&requests;
    }
    // Counts the request and fails it with a null handle, the answer of a system that cannot start
    // a thread.
    static KvThreadHandle Refuse(const char *, KvThreadFunction, void *, int) {
        requests++;
        return nullptr;
    }
};
int HeldThread::requests = 0;
std::string HeldThread::name;
// A value the test does not expect, so the check for 0 can pass only after Create has run.
int HeldThread::flags = -1;
KvThreadFunction HeldThread::function = nullptr;

// Runs the queue in two stages. With the thread held back, three preloads are seen as queued
// records; then the captured function runs on a real thread and loads them. A fourth preload
// afterwards must ask for a second thread.
TEST_F(AssetManagerTest, OneLoaderServesTheQueueInOrderAndANewOneStartsAfterItEnds) {
    KvRecorder recorder;
    auto create_thread = kv->CreateThread;
    HeldThread::requests = 0;
    kv->CreateThread = HeldThread::Create;
    KvBitmap *a = AssetManager::PreloadBitmap("art/a.png");
    AssetManager::PreloadBitmap("art/b.png");
    AssetManager::PreloadBitmap("art/c.png");
    kv->CreateThread = create_thread;
    // Three preloads make one request, because the later ones find a loader already under way and
    // only add to the queue.
    EXPECT_EQ(1, HeldThread::requests);
    EXPECT_EQ("AssetManager_LoadingThread", HeldThread::name);
    EXPECT_EQ(0, HeldThread::flags);
    // True although no thread runs yet: the state is set when the thread is asked for, not when it
    // starts.
    EXPECT_TRUE(AssetManager::IsPreloading());
    // Queued, not loaded: the records exist without data or a reference.
    EXPECT_EQ((Names{"art/a.png", "art/b.png", "art/c.png"}), Loaded(recorder, KV_CACHE_NOTHING));
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(0, a->ref_count);
    EXPECT_EQ(0, a->width);

    // The original row is back, so this starts a real thread with the function the asset manager
    // handed to HeldThread.
    ASSERT_NE(nullptr, kv->CreateThread("AssetManager_LoadingThread", HeldThread::function,
                                        nullptr, 0));
    WaitForLoader();
    EXPECT_FALSE(AssetManager::IsPreloading());
    EXPECT_EQ((Names{"art/a.png", "art/b.png", "art/c.png"}), Loaded(recorder, KV_CACHE_HW_DATA));
    EXPECT_EQ(1, recorder.Count("Print", "Spawned Asset Manager loading thread."));
    // The single reference comes from the loader's own load, since queueing took none.
    EXPECT_EQ(1, a->ref_count);
    EXPECT_EQ(4, a->width);
    // Nothing of it went into an owner's list: no AssetManager exists here at all.

    kv->CreateThread = HeldThread::Create;
    AssetManager::PreloadBitmap("art/d.png");
    kv->CreateThread = create_thread;
    EXPECT_EQ(2, HeldThread::requests);
    ASSERT_NE(nullptr, kv->CreateThread("AssetManager_LoadingThread", HeldThread::function,
                                        nullptr, 0));
    WaitForLoader();
    // The first three names appear once each, so the second loader went on with d.png and did not
    // repeat the queue.
    EXPECT_EQ((Names{"art/a.png", "art/b.png", "art/c.png", "art/d.png"}),
              Loaded(recorder, KV_CACHE_HW_DATA));
}

// A refused thread must clear the preloading state but keep the queue. Otherwise the next preload
// would wait for a loader that does not exist, or a.png would be lost.
TEST_F(AssetManagerTest, ARefusedThreadLeavesTheQueueForTheNextPreload) {
    KvRecorder recorder;
    RecordingLog log;
    auto create_thread = kv->CreateThread;
    HeldThread::requests = 0;
    kv->CreateThread = HeldThread::Refuse;
    // The caller still gets its bitmap record, since that is made whether or not a thread starts.
    EXPECT_NE(nullptr, AssetManager::PreloadBitmap("art/a.png"));
    kv->CreateThread = create_thread;
    EXPECT_EQ(1, HeldThread::requests);
    EXPECT_FALSE(AssetManager::IsPreloading());
    EXPECT_EQ(1, log.CountContaining(RecordingLog::LOG,
                                     "AssetManager::PreloadBitmap could not start the thread"));

    // This preload asks the real row for a thread, and that loader serves the a.png left over
    // before b.png.
    AssetManager::PreloadBitmap("art/b.png");
    WaitForLoader();
    EXPECT_EQ((Names{"art/a.png", "art/b.png"}), Loaded(recorder, KV_CACHE_HW_DATA));
    EXPECT_FALSE(AssetManager::IsPreloading());
}

// With no record there is nothing to load later, so the name must neither enter the queue nor
// cause a thread request.
TEST_F(AssetManagerTest, ABitmapTheTableCannotHoldIsNotQueued) {
    KvRecorder recorder;
    KvInterface saved = *kv;
    HeldThread::requests = 0;
    kv->LoadBitmap = TableFullBitmap;
    kv->CreateThread = HeldThread::Create;
    EXPECT_EQ(nullptr, AssetManager::PreloadBitmap("art/a.png"));
    *kv = saved;
    EXPECT_EQ(0, HeldThread::requests);
    EXPECT_FALSE(AssetManager::IsPreloading());
    // A leftover a.png would show up here, as the next loader works through everything that is
    // queued.
    AssetManager::PreloadBitmap("art/b.png");
    WaitForLoader();
    EXPECT_EQ(Names{"art/b.png"}, Loaded(recorder, KV_CACHE_HW_DATA));
}

TEST_F(AssetManagerTest, AQuitRequestEndsTheLoaderBeforeItsNextBitmap) {
    KvRecorder recorder;
    auto create_thread = kv->CreateThread;
    kv->CreateThread = HeldThread::Create;
    AssetManager::PreloadBitmap("art/a.png");
    AssetManager::PreloadBitmap("art/b.png");
    kv->CreateThread = create_thread;
    // Asked for before the thread is started, so the result does not depend on timing.
    KVI_RequestShutdown();
    ASSERT_NE(nullptr, kv->CreateThread("AssetManager_LoadingThread", HeldThread::function,
                                        nullptr, 0));
    WaitForLoader();
    // The loader announces itself before it looks at the quit request, so the line is there
    // although no bitmap gets loaded.
    EXPECT_EQ(1, recorder.Count("Print", "Spawned Asset Manager loading thread."));
    EXPECT_EQ(Names{}, Loaded(recorder, KV_CACHE_HW_DATA));
    // The program is ending: the flag stays, so no other loader is started.
    EXPECT_TRUE(AssetManager::IsPreloading());
}

// The frame thread goes on queueing while the loader works, and a quit request ends the loader
// between two bitmaps: what it loaded is the start of the queue, in order.
TEST_F(AssetManagerTest, TheLoaderRunsBesideTheFrameThreadAndStopsOnAQuitRequest) {
    const char *names[] = {"art/a.png", "art/b.png", "art/c.png", "art/d.png"};
    Names queued;
    KvRecorder recorder;
    // Goes through the four names ten times. The quit request comes at round 30, so ten more
    // preloads are queued after it while a loader may still be ending.
    for (int round = 0; round < 40; ++round) {
        if (round == 30)
            KVI_RequestShutdown();
        const char *name = names[round % 4];
        AssetManager::PreloadBitmap(name);
        queued.push_back(name);
    }
    // Read atomically because other threads look at the same flag.
    EXPECT_TRUE(__atomic_load_n(&ProgramRecord()->parms.quit_requested, __ATOMIC_ACQUIRE));
    WaitForLoader();
    // Collected after the loader has ended, so nothing adds to the recording while it is read.
    Names loaded = Loaded(recorder, KV_CACHE_HW_DATA);
    // Has to hold before the next line, where begin() plus this size would otherwise run past the
    // end of queued.
    ASSERT_LE(loaded.size(), queued.size());
    // How far the loader got depends on timing, so only the order is checked: no gap, no repeat
    // and nothing out of turn.
    EXPECT_EQ(Names(queued.begin(), queued.begin() + loaded.size()), loaded);
}

} // namespace
