// The bound of one decoded picture (KV_MAX_IMAGE_BYTES) against what the game needs: every
// picture of the assembled resource tree (loose files, data.pak and what the generators made), each
// sequence file's atlas, each set of numbered frame files taken together, and a screen of every
// size the configuration offers the window. One past the bound would no longer load.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "baron-core.h"
#include "bitmap-sequence.h"
#include "bitmap.h"
#include "config.h"
#include "image-loader.h"

namespace {

namespace fs = std::filesystem;

const std::regex kPicture(".*\\.(png|jpg|tga|bms)", std::regex::icase);
// A numbered frame file: its set's stem, then four digits.
const std::regex kFrame("(.*?)[-_]?[0-9]{4}\\.(png|jpg|tga)", std::regex::icase);

// Every picture the tree holds, loose or in its packages, by the name the game reads it with.
std::set<std::string> PicturesOfTheTree() {
    std::set<std::string> names;
    const fs::path root = KV_BARON_RES_DIR;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root)) {
        std::string name = fs::relative(entry.path(), root).string();
        if (entry.is_regular_file() && std::regex_match(name, kPicture))
            names.insert(name);
    }
    for (const char *wildcard : {"*.png", "*.jpg", "*.tga", "*.bms"}) {
        KvFileList list;
        if (!kv->FindFiles(&list, "", wildcard, true))
            continue;
        for (int i = 0; i < list.count; i++)
            names.insert(list.names[i]);
        kv->FreeFileList(&list);
    }
    return names;
}

// The decoded bytes of a picture, from its header (a sequence file: its atlas); -1 when it does
// not read.
int64_t DecodedBytes(const std::string &name) {
    KvBitmap picture;
    KVI_InitBitmap(&picture, name.c_str());
    int64_t bytes = -1;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bms") == 0) {
        if (KVI_ReadBitmapSequence(&picture, name.c_str()) && picture.atlas != nullptr)
            bytes = (int64_t)picture.atlas->image_width * picture.atlas->image_height * 4;
        KVI_FreeBitmapPixels(&picture);
        KVI_FreeBitmapFrames(&picture);
    } else if (CreateImageLoaderImpPortable()->GetImageDimensions(&picture, name.c_str())) {
        bytes = (int64_t)picture.width * picture.height * 4;
    }
    KV_Free(picture.name);
    return bytes;
}

TEST(BaronPictureBoundTest, EveryPictureTheGameNeedsIsWithinTheBound) {
    CoreBoot core;
    ASSERT_TRUE(BootBaron(core));
    std::set<std::string> names = PicturesOfTheTree();
    // The tree's backdrops, atlases, frames and the packed art are all there to be measured.
    EXPECT_GT(names.size(), 150u);
    EXPECT_EQ(1u, names.count("terrains/green/background.jpg")) << "a packed picture";

    std::string largest;
    int64_t largest_bytes = 0;
    std::map<std::string, int64_t> frame_sets;
    for (const std::string &name : names) {
        int64_t bytes = DecodedBytes(name);
        EXPECT_GT(bytes, 0) << name << " does not read";
        EXPECT_LE(bytes, KV_MAX_IMAGE_BYTES) << name;
        if (bytes > largest_bytes) {
            largest_bytes = bytes;
            largest = name;
        }
        std::smatch frame;
        if (std::regex_match(name, frame, kFrame))
            frame_sets[frame[1].str()] += bytes;
    }
    for (const auto &set : frame_sets)
        EXPECT_LE(set.second, KV_MAX_IMAGE_BYTES) << "the frames of " << set.first;

    // A picture of the window at each size the configuration offers, as a render target or a
    // screenshot would take it.
    int64_t largest_screen = 0;
    const std::regex size("([0-9]+)x([0-9]+)");
    std::string offered = KVI_GetSupportedResolutions() ? KVI_GetSupportedResolutions() : "";
    for (std::sregex_iterator it(offered.begin(), offered.end(), size), end; it != end; ++it) {
        int64_t bytes = std::stoll((*it)[1].str()) * std::stoll((*it)[2].str()) * 4;
        EXPECT_LE(bytes, KV_MAX_IMAGE_BYTES) << (*it)[0].str();
        largest_screen = std::max(largest_screen, bytes);
    }
    EXPECT_GT(largest_screen, 0) << "no size in '" << offered << "'";

    printf("[ pictures ] %zu; the largest '%s', %lld bytes decoded; the largest screen %lld "
           "bytes; the bound %lld bytes\n",
           names.size(), largest.c_str(), (long long)largest_bytes, (long long)largest_screen,
           (long long)KV_MAX_IMAGE_BYTES);
    ShutdownBaron(core);
}

} // namespace
