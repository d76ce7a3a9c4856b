// The demo content as baron finds it in the assembled tree: data.pak lists every actor and world
// file written under res/data, the console font draws every printable character, and each
// terrain has its two backgrounds, and every achievement the code awards is in the game's list
// with a medal.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "baron-core.h"
#include "bitmap.h"
#include "data-man.h"
#include "font.h"
#include "physics/achievement-ids.h"

namespace {

class BaronContentTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(BootBaron(core)); }
    void TearDown() override { ShutdownBaron(core); }
    CoreBoot core;
};

// The *.xml files of a folder of the source tree, named as the package names them.
std::vector<std::string> SourceFiles(const std::string &folder) {
    std::vector<std::string> names;
    DIR *dir = opendir((std::string(KV_SOURCE_DIR) + "/res/data/" + folder).c_str());
    if (dir == nullptr)
        return names;
    for (dirent *entry; (entry = readdir(dir)) != nullptr;) {
        std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
            names.push_back(folder + "/" + name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Packaged(const char *folder) {
    std::vector<std::string> names;
    KvFileList list = {};
    if (kv->FindFiles(&list, folder, "*.xml", false)) {
        for (int i = 0; i < list.count; i++) {
            std::string name = list.names[i];
            // "worlds/" lists as "worlds//x.xml" or "worlds/x.xml" alike.
            for (size_t at; (at = name.find("//")) != std::string::npos;)
                name.erase(at, 1);
            names.push_back(name);
        }
        kv->FreeFileList(&list);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(BaronContentTest, TheDataPackageListsEveryActorAndWorldFile) {
    const struct {
        const char *folder;
        const char *source;
    } cases[] = {{"actors", "actors"}, {"worlds/", "worlds"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        std::vector<std::string> written = SourceFiles(c.source);
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written, Packaged(c.folder));
    }
    core.Shutdown();
    ExpectNoFaultLogged(core.LogFileText());
}

TEST_F(BaronContentTest, TheConsoleFontDrawsEveryPrintableCharacter) {
    KvFont *font = kv->LoadFont("core/console.mft");
    ASSERT_NE(nullptr, font);
    ASSERT_GE(font->glyph_count, 127);
    EXPECT_GT(font->glyphs[' '].advance, 0);
    for (int code = 33; code <= 126; code++) {
        const KvGlyph &glyph = font->glyphs[code];
        EXPECT_GT(glyph.advance, 0) << (char)code;
        EXPECT_GT(glyph.image.width, 0) << (char)code;
    }
    // Small beside the game's own text.
    KvFont *text = kv->LoadFont("fonts/text.mft");
    ASSERT_NE(nullptr, text);
    EXPECT_LT(font->height, text->height);
    kv->ReleaseFont(text);
    kv->ReleaseFont(font);
}

TEST_F(BaronContentTest, EveryTerrainHasItsBackgroundAndItsSmallCopy) {
    for (const char *terrain : {"green", "autumn", "marsh", "blue", "brass", "snow", "purple", "pink",
                                "white"}) {
        const struct {
            const char *file;
            int width, height;
        } sizes[] = {{"background.jpg", 1024, 768}, {"background-small.jpg", 256, 144}};
        for (const auto &size : sizes) {
            std::string name = std::string("terrains/") + terrain + "/" + size.file;
            KvBitmap *bitmap = kv->LoadBitmap(name.c_str(), KV_CACHE_FULL_DATA);
            ASSERT_NE(nullptr, bitmap) << name;
            EXPECT_EQ(size.width, bitmap->width) << name;
            EXPECT_EQ(size.height, bitmap->height) << name;
            kv->ReleaseBitmap(bitmap);
        }
    }
    core.Shutdown();
    ExpectNoFaultLogged(core.LogFileText());
}

TEST_F(BaronContentTest, EveryAchievementTheCodeAwardsIsListedWithItsMedal) {
    DataManDatabase *database = g_DataMan.GetDatabase("achievements/achievements.xml");
    ASSERT_NE(nullptr, database);
    for (const char *id : AchievementIds::kAwarded) {
        SCOPED_TRACE(id);
        const char *name = database->GetValue("ACHIEVEMENTS", id, "name");
        ASSERT_NE(nullptr, name);
        EXPECT_STRNE("", name);
        EXPECT_NE(nullptr, database->GetValue("ACHIEVEMENTS", id, "desc_pre"));
        const char *icon = database->GetValue("ACHIEVEMENTS", id, "icon");
        ASSERT_NE(nullptr, icon);
        KvBitmap *medal = kv->LoadBitmap(icon, KV_CACHE_FULL_DATA);
        EXPECT_NE(nullptr, medal) << icon;
        if (medal != nullptr)
            kv->ReleaseBitmap(medal);
    }
}

} // namespace
