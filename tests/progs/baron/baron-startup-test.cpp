// The game's start-up as baron runs it: the images its configuration has decoded ahead are
// exactly the image files its first frame loads, so none is decoded twice or for nothing, and
// the first frame takes every one of them.
// test-labels: threads
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "baron-core.h"
#include "bitmap.h"
#include "config.h"
#include "image-prefetch.h"

namespace {

std::set<std::string> ConfiguredImages() {
    std::set<std::string> names;
    const char *value = KVI_GetProductValue("first_screen_images");
    std::string list = value ? value : "";
    for (size_t at = 0; at <= list.size();) {
        size_t end = list.find(',', at);
        if (end == std::string::npos)
            end = list.size();
        std::string name = list.substr(at, end - at);
        name.erase(0, name.find_first_not_of(" \t\r\n"));
        name.erase(name.find_last_not_of(" \t\r\n") + 1);
        if (!name.empty())
            names.insert(name);
        at = end + 1;
    }
    return names;
}

// Image files whose pixels were read: those resident on the GPU or in memory.
std::set<std::string> LoadedImageFiles() {
    std::set<std::string> names;
    for (int i = 0; i < KVI_GetBitmapSlotCount(); i++) {
        const KvBitmap *bitmap = KVI_GetBitmapSlot(i);
        if (!bitmap || !bitmap->name || bitmap->name[0] == '!' || bitmap->frame_count > 0)
            continue;
        std::string name = bitmap->source_file ? bitmap->source_file : bitmap->name;
        bool image = KV_StrEndsWith(name.c_str(), ".png") || KV_StrEndsWith(name.c_str(), ".jpg") ||
                     KV_StrEndsWith(name.c_str(), ".tga");
        bool read = bitmap->pixels || (bitmap->hw.on_gpu & KV_BITMAP_ON_GPU);
        if (image && read)
            names.insert(name);
    }
    return names;
}

TEST(BaronStartupTest, TheFirstFrameTakesEveryImageDecodedAheadAndNoOtherImage) {
    CoreBoot core;
    ASSERT_TRUE(BootBaron(core));
    std::set<std::string> configured = ConfiguredImages();
    ASSERT_FALSE(configured.empty());
    // The window's wait is what gives the prefetch its head start; here it is waited for.
    KVI_WaitForImagePrefetch();
    core.Frame(16.0);
    EXPECT_EQ(configured, LoadedImageFiles());
    EXPECT_EQ((int)configured.size(), KVI_GetPrefetchedImagesTaken());
    ShutdownBaron(core);
}

} // namespace
