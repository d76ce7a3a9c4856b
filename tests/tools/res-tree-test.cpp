// The resource tree the build assembles beside baron holds exactly what res/ and the generators
// make: the prune step removes what was taken out of res/ (or is no longer generated), keeps what
// the developer's editors saved below data/, and over the build's own tree leaves nothing stale.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "temp-tree.h"

namespace {

// Every regular file below `folder`, as paths below it.
void ListFiles(const std::string &folder, const std::string &prefix, std::set<std::string> *files) {
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::string path = folder + "/" + name, relative = prefix.empty() ? name : prefix + "/" + name;
        struct stat info;
        if (stat(path.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            ListFiles(path, relative, files);
        else if (S_ISREG(info.st_mode))
            files->insert(relative);
    }
    closedir(dir);
}

std::set<std::string> Files(const std::string &folder) {
    std::set<std::string> files;
    ListFiles(folder, "", &files);
    return files;
}

std::set<std::string> Lines(const std::string &text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            lines.insert(line);
    return lines;
}

int Prune(const std::string &tree, const std::string &manifest) {
    std::string command = std::string("'") + KV_CMAKE_COMMAND + "' -DTREE='" + tree +
                          "' -DMANIFEST='" + manifest + "' -DKEEP=data -P '" +
                          KV_SOURCE_DIR + "/tools/res-gen/prune-tree.cmake' >/dev/null";
    int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ResTreeTest, ThePruneRemovesWhatIsNoLongerMadeAndKeepsTheEditorsWork) {
    TempTree temp;
    const std::string tree = temp.Root() + "/tree", manifest = temp.Root() + "/manifest.txt";
    for (const char *path : {"ui/menu.lua", "ui/old-screen.lua", "fxs/gone/only.lua",
                             "data.pak", "data/worlds/my-level.xml", "data/ui/gfx/postcard.png",
                             "stale-top.png"})
        ASSERT_TRUE(TempTree::Write(tree + "/" + path, path));
    ASSERT_TRUE(TempTree::Write(manifest, "data.pak\ndata/ui/gfx/postcard.png\nui/menu.lua\n"));

    ASSERT_EQ(Prune(tree, manifest), 0);
    EXPECT_EQ(Files(tree), (std::set<std::string>{"data.pak", "data/ui/gfx/postcard.png",
                                                  "data/worlds/my-level.xml", "ui/menu.lua"}));
    // A folder that the removal emptied goes with its last file; the others stay.
    struct stat info;
    EXPECT_NE(stat((tree + "/fxs").c_str(), &info), 0);
    EXPECT_EQ(stat((tree + "/ui").c_str(), &info), 0);
    // What stays keeps its bytes.
    EXPECT_EQ(TempTree::Read(tree + "/data/worlds/my-level.xml"), "data/worlds/my-level.xml");
}

TEST(ResTreeTest, TheBuiltTreeHoldsWhatResAndTheGeneratorsMakeAndNothingElse) {
    const std::set<std::string> manifest = Lines(TempTree::Read(KV_RES_TREE_MANIFEST));
    ASSERT_FALSE(manifest.empty());
    std::set<std::string> built = Files(KV_BARON_RES_DIR);
    // Below data/ the tree also keeps what the developer's editors saved there.
    for (auto it = built.begin(); it != built.end();)
        it = it->rfind("data/", 0) == 0 && !manifest.count(*it) ? built.erase(it) : std::next(it);
    EXPECT_EQ(built, manifest);
    // Every file of res/ outside data/ (which reaches the tree packed) is listed.
    for (const std::string &source : Files(std::string(KV_SOURCE_DIR) + "/res")) {
        if (source.rfind("data/", 0) != 0) {
            EXPECT_TRUE(manifest.count(source)) << source;
        }
    }
}

} // namespace
