// The game's shared resources, both sets of the head's parts, the wardrobe's items and the
// front-end screens' art as the build assembles them beside baron (loose files and data.pak):
// every one is found and has pixels or samples.
#include <gtest/gtest.h>

#include <string>

#include "baron-core.h"
#include "bitmap.h"
#include "character-head-test-access.h"
#include "game/character-head.h"
#include "game/game-resources.h"
#include "game/wardrobe.h"
#include "sound-record.h"

namespace {

class BaronResourcesTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(BootBaron(core)); }
    void TearDown() override {
        g_Wardrobe.Clear();
        ShutdownBaron(core);
    }

    static void ExpectDrawn(const KvBitmap *bitmap) {
        ASSERT_NE(nullptr, bitmap);
        EXPECT_GT(bitmap->width, 0) << bitmap->name;
        EXPECT_GT(bitmap->height, 0) << bitmap->name;
    }

    CoreBoot core;
};

TEST_F(BaronResourcesTest, TheGameHeadAndWardrobeFindEveryFileTheyAskFor) {
    LoadGameResources();
    ASSERT_EQ(12, g_GameAssets.GetBitmaps().Count());
    for (int i = 0; i < g_GameAssets.GetBitmaps().Count(); i++)
        ExpectDrawn(g_GameAssets.GetBitmaps()[i]);
    ASSERT_EQ(6, g_GameAssets.GetSounds().Count());
    for (int i = 0; i < g_GameAssets.GetSounds().Count(); i++) {
        const KvSound *sound = g_GameAssets.GetSounds()[i];
        ASSERT_NE(nullptr, sound);
        EXPECT_NE(nullptr, sound->file_name) << sound->name;
    }
    g_GameAssets.ReleaseAll();

    CharacterHead head;
    head.Load();
    head.SetHeadBase("head-base-pumpkin.png");
    ASSERT_EQ(22, CharacterHeadTestAccess(head).assets.GetBitmaps().Count());
    for (int i = 0; i < CharacterHeadTestAccess(head).assets.GetBitmaps().Count(); i++)
        ExpectDrawn(CharacterHeadTestAccess(head).assets.GetBitmaps()[i]);
    ExpectDrawn(kv->LoadBitmap("game/tongue.png", KV_CACHE_HW_DATA));
    head.Unload();

    ASSERT_TRUE(g_Wardrobe.Initialize());
    const char *const ids[] = {"NONE", "CROWN", "PUMPKIN_STEM", "MUSTACHE", "HALO"};
    ASSERT_EQ(5, g_Wardrobe.GetItemCount());
    for (int i = 0; i < 5; i++) {
        const WardrobeItem *item = g_Wardrobe.GetItemByIndex(i);
        EXPECT_STREQ(ids[i], item->id.Get());
        if (i == 0) {
            EXPECT_STREQ("!NONE", item->small_bitmap->name);
            continue;
        }
        ExpectDrawn(item->small_bitmap);
        ExpectDrawn(item->medium_bitmap);
        EXPECT_LT(item->small_bitmap->width, item->medium_bitmap->width) << item->id.Get();
    }

    // What the front-end screens show besides their UI files' art: the start prompt's pad button
    // appears only with a gamepad.
    for (const char *name : {"ui/art/logo.png", "ui/gfx/selector-square.png", "ui/gfx/slot.png",
                             "ui/gfx/slot-locked.png", "gamepad/button-action.png"}) {
        KvBitmap *bitmap = kv->LoadBitmap(name, KV_CACHE_HW_DATA);
        ExpectDrawn(bitmap);
        kv->ReleaseBitmap(bitmap);
    }

    core.Shutdown();
    ExpectNoFaultLogged(core.LogFileText());
}

} // namespace
