// test-labels: threads
// The resources the program asks for by name and keeps for the run: one engine reference a
// name, given back once at the orderly shutdown, against a booted framework over a small tree.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bitmap.h"
#include "file-system.h"
#include "font.h"
#include "framework-boot.h"
#include "managers/held-resources.h"
#include "popup-capture.h"
#include "sound-fixtures.h"
#include "sound-record.h"
#include "test-bitmap.h"
#include "test-font.h"

namespace {

using Names = std::vector<std::string>;

class HeldResourcesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char *name : {"art/a.png", "art/b.png"})
            ASSERT_TRUE(WriteImageFile(boot.core.tree.ResPath(name), 4, 4, Rgba{9, 9, 9, 255}));
        ASSERT_TRUE(boot.core.tree.WriteRes("fonts/mono.mft", testfont::MonospacedFont(6)));
        kvtest::Bytes wav = kvtest::MakeToneWav(kvtest::ToneSpec());
        ASSERT_TRUE(boot.core.tree.WriteRes("sfx/beep.wav", std::string(wav.begin(), wav.end())));
        ASSERT_TRUE(boot.BootAndStart());
    }
    void TearDown() override {
        if (kv)
            held.ReleaseAll();
    }

    FrameworkBoot boot;
    HeldResources held;
};

// However often a name is asked for, it holds one reference; the shutdown gives each back once,
// quietly, and a resource asked for after it is taken afresh.
TEST_F(HeldResourcesTest, ANameHoldsOneReferenceUntilReleaseAll) {
    PopupCapture popups;
    KvBitmap *bitmap = held.Bitmap("art/a.png");
    KvSound *sound = held.Sound("sfx/beep.wav");
    KvFont *font = held.Font("fonts/mono.mft");
    ASSERT_NE(nullptr, bitmap);
    ASSERT_NE(nullptr, sound);
    ASSERT_NE(nullptr, font);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(bitmap, held.Bitmap("art/a.png"));
        EXPECT_EQ(sound, held.Sound("sfx/beep.wav"));
        EXPECT_EQ(font, held.Font("fonts/mono.mft"));
    }
    EXPECT_EQ(1, bitmap->ref_count);
    EXPECT_EQ(1, sound->ref_count);
    EXPECT_EQ(1, font->ref_count);
    EXPECT_EQ(3, held.Count());

    held.ReleaseAll();
    EXPECT_EQ(0, held.Count());
    EXPECT_EQ(0, bitmap->ref_count);
    EXPECT_EQ(0, sound->ref_count);
    EXPECT_EQ(0, font->ref_count);
    held.ReleaseAll();
    EXPECT_EQ(0, bitmap->ref_count);
    EXPECT_EQ(Names(), popups.Texts()) << PopupCapture::Joined(popups.Texts());

    EXPECT_EQ(bitmap, held.Bitmap("art/a.png"));
    EXPECT_EQ(1, bitmap->ref_count);
}

// A name longer than a path names no file: nothing is asked of the engine, nothing held.
TEST_F(HeldResourcesTest, ANameLongerThanAPathHoldsNothing) {
    std::string long_name = "fonts/" + std::string(KVFS_MAX_PATH, 'f') + ".mft";
    EXPECT_EQ(nullptr, held.Font(long_name.c_str()));
    EXPECT_EQ(nullptr, held.Bitmap(long_name.c_str()));
    EXPECT_EQ(nullptr, held.Sound(long_name.c_str()));
    EXPECT_EQ(0, held.Count());
}

// A name is one entry per kind; two names are two entries.
TEST_F(HeldResourcesTest, NamesAndKindsAreHeldApart) {
    KvBitmap *a = held.Bitmap("art/a.png");
    KvBitmap *b = held.Bitmap("art/b.png");
    ASSERT_NE(nullptr, a);
    ASSERT_NE(a, b);
    EXPECT_EQ(1, a->ref_count);
    EXPECT_EQ(1, b->ref_count);
    EXPECT_EQ(2, held.Count());
}

// The name's reference stands beside those of owners that load and release the same resource:
// an owner's release leaves it loaded, and the shutdown takes only the name's own.
TEST_F(HeldResourcesTest, AnOwnersLoadsAndReleasesLeaveTheNamesReference) {
    PopupCapture popups;
    KvBitmap *owned = kv->LoadBitmap("art/a.png", KV_CACHE_HW_DATA);
    KvBitmap *named = held.Bitmap("art/a.png");
    ASSERT_EQ(owned, named);
    EXPECT_EQ(2, named->ref_count);
    kv->ReleaseBitmap(owned);
    EXPECT_EQ(1, named->ref_count);
    EXPECT_EQ(KV_CACHE_HW_DATA, named->cache_mode & KV_CACHE_HW_DATA);
    held.ReleaseAll();
    EXPECT_EQ(0, named->ref_count);
    EXPECT_EQ(Names(), popups.Texts()) << PopupCapture::Joined(popups.Texts());
}

// Screens load on the loading thread while the frame thread draws: threads asking for one name
// at once all get the one resource, which holds one reference.
TEST_F(HeldResourcesTest, ThreadsAskingForOneNameAtOnceShareOneReference) {
    const int kThreads = 6;
    std::atomic<int> ready{0};
    std::vector<KvFont *> fonts(kThreads, nullptr);
    std::vector<KvBitmap *> bitmaps(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; i++) {
        threads.emplace_back([&, i] {
            ready++;
            while (ready.load() < kThreads)
                std::this_thread::yield();
            fonts[i] = held.Font("fonts/mono.mft");
            bitmaps[i] = held.Bitmap("art/b.png");
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    ASSERT_NE(nullptr, fonts[0]);
    ASSERT_NE(nullptr, bitmaps[0]);
    for (int i = 1; i < kThreads; i++) {
        EXPECT_EQ(fonts[0], fonts[i]);
        EXPECT_EQ(bitmaps[0], bitmaps[i]);
    }
    EXPECT_EQ(1, fonts[0]->ref_count);
    EXPECT_EQ(1, bitmaps[0]->ref_count);
    EXPECT_EQ(2, held.Count());
}

// A core that ended without the orderly shutdown took its records with it: in the next core the
// name is taken afresh, not answered with a record that now holds something else or nothing.
TEST_F(HeldResourcesTest, ANameOfACoreThatEndedIsTakenAfreshInTheNext) {
    KvBitmap *first = held.Bitmap("art/a.png");
    ASSERT_NE(nullptr, first);
    boot.core.Shutdown();

    FrameworkBoot next;
    for (const char *name : {"art/a.png", "art/b.png"})
        ASSERT_TRUE(WriteImageFile(next.core.tree.ResPath(name), 4, 4, Rgba{9, 9, 9, 255}));
    ASSERT_TRUE(next.BootAndStart());
    // The first free record goes to another picture.
    KvBitmap *other = kv->LoadBitmap("art/b.png", KV_CACHE_HW_DATA);
    ASSERT_NE(nullptr, other);
    KvBitmap *again = held.Bitmap("art/a.png");
    ASSERT_NE(nullptr, again);
    EXPECT_STREQ("art/a.png", again->name);
    EXPECT_EQ(1, again->ref_count);
    EXPECT_EQ(1, other->ref_count);
    EXPECT_EQ(1, held.Count());
    held.ReleaseAll();
    EXPECT_EQ(0, again->ref_count);
    EXPECT_EQ(1, other->ref_count);
    kv->ReleaseBitmap(other);
}

} // namespace
