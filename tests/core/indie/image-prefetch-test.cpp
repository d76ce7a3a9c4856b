// Decoding images ahead: a load takes the pixels the prefetch thread decoded, which are the
// ones its own decode would give; files the prefetch could not decode, or decoded in the wrong
// pixel order, are decoded and reported by the load as without a prefetch; the configuration's
// list starts it at pre-initialisation.
// test-labels: threads
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bitmap-budget.h"
#include "bitmap-test-env.h"
#include "bitmap.h"
#include "core-boot.h"
#include "core-state.h"
#include "image-loader.h"
#include "image-prefetch.h"
#include "work-watch.h"

namespace {

const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};

std::vector<uint8_t> PixelsOf(const KvBitmap *bitmap) {
    if (!bitmap->pixels)
        return {};
    size_t bytes = (size_t)bitmap->image_width * (size_t)bitmap->image_height * 4;
    return std::vector<uint8_t>(bitmap->pixels, bitmap->pixels + bytes);
}

Rgba FirstPixel(const KvBitmap *bitmap) {
    return Rgba{bitmap->pixels[0], bitmap->pixels[1], bitmap->pixels[2], bitmap->pixels[3]};
}

class ImagePrefetchTest : public ::testing::Test {
  protected:
    void TearDown() override {
        KVI_StopImagePrefetch();
        KVI_SetImageLoaderBGRAPixels(false);
    }

    BitmapTestEnv env;
};

TEST_F(ImagePrefetchTest, LoadsTakeTheDecodedImagesWhichMatchTheirOwnDecode) {
    struct Case {
        const char *file;
        int width, height;
        Rgba colour;
    } cases[] = {
        {"art/opaque.png", 5, 3, kRed},
        {"art/see-through.png", 4, 4, Rgba{10, 200, 30, 128}},
        {"art/photo.jpg", 9, 7, Rgba{200, 120, 40, 255}},
        {"art/old.tga", 3, 6, Rgba{0, 0, 255, 64}},
    };
    std::string list;
    for (const Case &c : cases) {
        ASSERT_TRUE(env.WriteImage(c.file, c.width, c.height, c.colour)) << c.file;
        list += std::string(list.empty() ? "" : " ,\n ") + c.file;
    }
    ASSERT_TRUE(KVI_StartImagePrefetch(list.c_str()));
    KVI_WaitForImagePrefetch();

    // Half the loads from a loader thread, as screens preload.
    std::vector<KvBitmap *> loaded(4, nullptr);
    BitmapTestEnv::OnLoaderThread([&] {
        loaded[0] = kv->LoadBitmap(cases[0].file, KV_CACHE_FULL_DATA);
        loaded[1] = kv->LoadBitmap(cases[1].file, KV_CACHE_FULL_DATA);
    });
    loaded[2] = kv->LoadBitmap(cases[2].file, KV_CACHE_FULL_DATA);
    loaded[3] = kv->LoadBitmap(cases[3].file, KV_CACHE_FULL_DATA);
    EXPECT_EQ(4, KVI_GetPrefetchedImagesTaken());

    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(cases[i].file);
        ASSERT_NE(nullptr, loaded[i]);
        KvBitmap direct;
        memset(&direct, 0, sizeof(direct));
        ASSERT_TRUE(CreateImageLoaderImpPortable()->LoadImage(&direct, cases[i].file));
        EXPECT_EQ(direct.width, loaded[i]->width);
        EXPECT_EQ(direct.height, loaded[i]->height);
        EXPECT_EQ(direct.image_width, loaded[i]->image_width);
        EXPECT_EQ(direct.flags & KV_BITMAP_HAS_ALPHA, loaded[i]->flags & KV_BITMAP_HAS_ALPHA);
        EXPECT_EQ(PixelsOf(&direct), PixelsOf(loaded[i]));
        EXPECT_TRUE(loaded[i]->flags & KV_BITMAP_RELOADABLE);
        CreateImageLoaderImpPortable()->FreeImagePixels(&direct);
    }
}

TEST_F(ImagePrefetchTest, ALoadUsesThePrefetchedPixelsAndALaterReloadReadsTheFile) {
    ASSERT_TRUE(env.WriteImage("art/backdrop.png", 8, 8, kRed));
    ASSERT_TRUE(KVI_StartImagePrefetch("art/backdrop.png"));
    KVI_WaitForImagePrefetch();
    // Changed after its decode: only a load that took the decoded image still sees red.
    ASSERT_TRUE(env.WriteImage("art/backdrop.png", 8, 8, kBlue));

    KvBitmap *bitmap = kv->LoadBitmap("art/backdrop.png", KV_CACHE_FULL_DATA);
    ASSERT_NE(nullptr, bitmap);
    ASSERT_NE(nullptr, bitmap->pixels);
    EXPECT_EQ(kRed, FirstPixel(bitmap));

    // An image is taken once: hibernating and loading again decodes the file.
    kv->ReleaseBitmap(bitmap);
    EXPECT_EQ(nullptr, bitmap->pixels);
    bitmap = kv->LoadBitmap("art/backdrop.png", KV_CACHE_FULL_DATA);
    ASSERT_NE(nullptr, bitmap->pixels);
    EXPECT_EQ(kBlue, FirstPixel(bitmap));
    EXPECT_EQ(1, KVI_GetPrefetchedImagesTaken());
}

TEST_F(ImagePrefetchTest, WhatThePrefetchCouldNotUseIsLoadedAndReportedAsWithoutIt) {
    ASSERT_TRUE(env.WriteImage("art/late.png", 2, 2, kRed));
    ASSERT_TRUE(env.tree.WriteRes("art/broken.png", "not a png at all"));
    ASSERT_TRUE(KVI_StartImagePrefetch("art/missing.png,art/broken.png,art/late.png"));
    KVI_WaitForImagePrefetch();
    env.log->Clear();

    // No file: no record, and the popup a failed load gives.
    EXPECT_EQ(nullptr, kv->LoadBitmap("art/missing.png", KV_CACHE_FULL_DATA));
    EXPECT_EQ(1, env.log->CountContaining(RecordingLog::POPUP,
                                         "Unable to load bitmap 'art/missing.png'"));
    KvBitmap *broken = kv->LoadBitmap("art/broken.png", KV_CACHE_FULL_DATA);
    EXPECT_EQ(nullptr, broken->pixels);
    EXPECT_EQ(1, env.log->CountContaining(RecordingLog::POPUP,
                                         "Unable to load bitmap 'art/broken.png'"));

    // Decoded while the loader still wrote RGBA; the renderer has since asked for BGRA.
    KVI_SetImageLoaderBGRAPixels(true);
    KvBitmap *late = kv->LoadBitmap("art/late.png", KV_CACHE_FULL_DATA);
    ASSERT_NE(nullptr, late->pixels);
    EXPECT_EQ((Rgba{0, 0, 255, 255}), FirstPixel(late));
    EXPECT_EQ(0, KVI_GetPrefetchedImagesTaken());
}

TEST_F(ImagePrefetchTest, AStoppedPrefetchLeavesEveryLoadToItsOwnDecode) {
    ASSERT_TRUE(env.WriteImage("art/a.png", 3, 3, kRed));
    EXPECT_FALSE(KVI_StartImagePrefetch("ui/only-a-script.lua, , fonts/text.mft"));
    ASSERT_TRUE(KVI_StartImagePrefetch("art/a.png"));
    EXPECT_FALSE(KVI_StartImagePrefetch("art/a.png"));
    KVI_StopImagePrefetch();
    KvBitmap *bitmap = kv->LoadBitmap("art/a.png", KV_CACHE_FULL_DATA);
    ASSERT_NE(nullptr, bitmap->pixels);
    EXPECT_EQ(kRed, FirstPixel(bitmap));
    EXPECT_EQ(0, KVI_GetPrefetchedImagesTaken());
}

// The thread decodes nothing while the game quits: the shutdown does not wait on it.
TEST_F(ImagePrefetchTest, AQuittingGameDecodesNothingAhead) {
    ASSERT_TRUE(env.WriteImage("art/a.png", 512, 512, kRed));
    kv_state.quit_requested = true;
    ASSERT_TRUE(KVI_StartImagePrefetch("art/a.png"));
    KVI_WaitForImagePrefetch();
    kv_state.quit_requested = false;
    KvBitmap *bitmap = kv->LoadBitmap("art/a.png", KV_CACHE_FULL_DATA);
    ASSERT_NE(nullptr, bitmap->pixels);
    EXPECT_EQ(0, KVI_GetPrefetchedImagesTaken());
}

// A picture decoded ahead and taken by a load on a script's account counts as that load's decode.
TEST_F(ImagePrefetchTest, AScriptsLoadOfAPrefetchedPictureCountsIt) {
    ASSERT_TRUE(env.WriteImage("art/a.png", 512, 512, kRed));
    ASSERT_TRUE(env.WriteImage("art/b.png", 512, 512, kBlue));
    ASSERT_TRUE(KVI_StartImagePrefetch("art/a.png, art/b.png"));
    KVI_WaitForImagePrefetch();
    struct ForScript {
        static bool Yes() { return true; }
        static bool No() { return false; }
    };
    KvWorkWatch watch = {ForScript::Yes, ForScript::No, nullptr};
    KVI_SetWorkWatch(&watch);
    KVI_SetScriptPictureLimit(1 << 20);
    KvBitmap *a = kv->LoadBitmap("art/a.png", KV_CACHE_FULL_DATA);
    KvBitmap *b = kv->LoadBitmap("art/b.png", KV_CACHE_FULL_DATA);
    KVI_SetWorkWatch(nullptr);
    KVI_SetScriptPictureLimit(0);
    EXPECT_NE(nullptr, a->pixels);
    EXPECT_EQ(nullptr, b->pixels) << "past the scripts' total";
    EXPECT_EQ((size_t)(1 << 20), KVI_GetScriptPictureBytes());
    EXPECT_EQ(2, KVI_GetPrefetchedImagesTaken());
}

TEST(ImagePrefetchStartTest, PreInitialisationDecodesTheConfiguredFirstScreenImages) {
    CoreBoot core;
    ASSERT_TRUE(WriteImageFile(core.tree.ResPath("title/backdrop.png"), 16, 12, kRed));
    CoreBoot::Config config;
    config.application += " first_screen_images=\"title/backdrop.png, title/absent.png\"";
    ASSERT_TRUE(core.PreInitWith(config));
    ASSERT_TRUE(core.Init());
    KVI_WaitForImagePrefetch();
    KvBitmap *bitmap = kv->LoadBitmap("title/backdrop.png", KV_CACHE_FULL_DATA);
    ASSERT_NE(nullptr, bitmap->pixels);
    EXPECT_EQ(kRed, FirstPixel(bitmap));
    EXPECT_EQ(1, KVI_GetPrefetchedImagesTaken());
    core.Shutdown();
}

} // namespace
