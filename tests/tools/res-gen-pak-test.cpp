// res-gen's package writer: what it packs is what the engine's package reader serves, byte for
// byte and deterministically, and a package it cannot make whole is not written at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core-state.h"
#include "file-system.h"
#include "pak.h"
#include "recording-log.h"
#include "temp-tree.h"

namespace {

// Gives each test a reset engine state, a log and a file tree of its own. Pak() runs the packer as
// a separate process, and ReadAll() reads the result back through the engine's file layer, so the
// two sides are checked against each other.
class ResGenPakTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KVI_ResetState(nullptr);
        log = new RecordingLog();
        tree = new TempTree();
    }
    void TearDown() override {
        // The package opener reads packages that lie in the tree, so it is shut down while the
        // tree still stands.
        KVFS_ShutdownOpeners();
        delete tree;
        delete log;
    }

    // What the writer says on its error stream goes to `errors` when given.
    int Pak(const std::string &out, const std::string &folders, std::string *errors = nullptr) {
        const std::string error_file = tree->Root() + "/res-gen-errors.txt";
        // The shell splits folders at its spaces, which is how one string names several source
        // folders. The redirection truncates the error file, so errors holds the messages of this
        // run alone.
        std::string command = std::string(KV_RES_GEN_PATH) + " pak " + out + " " + folders +
                              " 2>" + error_file;
        int status = system(command.c_str());
        if (errors != nullptr)
            *errors = TempTree::Read(error_file);
        // A run that did not exit normally gives -1, which matches neither the 0 nor the 1 that
        // the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string ReadAll(const char *name) {
        KvFileHandle *file = kv->OpenFile(name, "r");
        // The marker keeps a file that cannot be opened apart from an empty one, which gives "".
        if (file == nullptr)
            return "<missing>";
        std::string bytes(file->size, '\0');
        int got = kv->ReadFile(&bytes[0], (int)bytes.size(), file);
        kv->CloseFile(file);
        // Cutting to the count read makes a short read show as a shorter string instead of one
        // padded with zero bytes.
        bytes.resize(got > 0 ? (size_t)got : 0);
        return bytes;
    }

    RecordingLog *log = nullptr;
    TempTree *tree = nullptr;
};

TEST_F(ResGenPakTest, PackedFoldersAreServedAsTheFolderTheyStandFor) {
    const std::string src = tree->Root() + "/src", gen = tree->Root() + "/gen";
    ASSERT_TRUE(TempTree::Write(src + "/maps/map-1/info.xml", "<root/>"));
    ASSERT_TRUE(TempTree::Write(src + "/items.xml", "items"));
    ASSERT_TRUE(TempTree::Write(src + "/empty.txt", ""));
    // The explicit length is needed because the content holds a zero byte; without it the string
    // would end after four bytes. It also shows that binary content comes through whole.
    ASSERT_TRUE(TempTree::Write(gen + "/head/small/eye.png", std::string("\x89PNG\0\1", 6)));
    ASSERT_EQ(Pak(tree->ResPath("data.pak"), src + " " + gen), 0);

    PakPackage *package =
        static_cast<kvFileOpenerPak *>(KVFS_GetPackageOpener())->GetPak("res://data.pak");
    ASSERT_NE(package, nullptr);
    // Four files were written, so the folders they lie in have no entries of their own.
    ASSERT_EQ(package->member_count, 4);
    // Byte order of the names, whichever folder they came from.
    EXPECT_STREQ(package->members[0].name, "empty.txt");
    EXPECT_STREQ(package->members[1].name, "head/small/eye.png");
    EXPECT_STREQ(package->members[2].name, "items.xml");
    EXPECT_STREQ(package->members[3].name, "maps/map-1/info.xml");

    // The path leaves out ".pak": data.pak answers as the folder data, with the names of both
    // source folders directly below it.
    EXPECT_EQ(ReadAll("res://data/maps/map-1/info.xml"), "<root/>");
    EXPECT_EQ(ReadAll("res://data/head/small/eye.png"), std::string("\x89PNG\0\1", 6));
    EXPECT_EQ(ReadAll("res://data/empty.txt"), "");
}

TEST_F(ResGenPakTest, TwoRunsOverTheSameFilesGiveTheSameBytes) {
    const std::string src = tree->Root() + "/src";
    // The names are listed out of order and at different depths, so the packer has something to
    // sort.
    for (const char *name : {"b.xml", "a/z.xml", "a/b/c.xml", "c.txt"})
        ASSERT_TRUE(TempTree::Write(src + "/" + name, std::string("content of ") + name));
    ASSERT_EQ(Pak(tree->Root() + "/one.pak", src), 0);
    ASSERT_EQ(Pak(tree->Root() + "/two.pak", src), 0);
    std::string one = TempTree::Read(tree->Root() + "/one.pak");
    // Two empty results would also compare equal, so that is ruled out first.
    EXPECT_FALSE(one.empty());
    EXPECT_EQ(one, TempTree::Read(tree->Root() + "/two.pak"));
}

TEST_F(ResGenPakTest, APackageThatCannotBeMadeWholeIsNotWritten) {
    const std::string a = tree->Root() + "/a", b = tree->Root() + "/b";
    ASSERT_TRUE(TempTree::Write(a + "/same.xml", "a"));
    ASSERT_TRUE(TempTree::Write(b + "/same.xml", "b"));
    // Each part stays below the usual limit of 255 bytes for one file name, so the excessive
    // length has to come from nesting.
    const std::string part(200, 'n'); // 602 characters below "long"
    const std::string cased = tree->Root() + "/cased";
    // These two files can exist side by side only on a file system that tells case apart.
    ASSERT_TRUE(TempTree::Write(cased + "/worlds/First.xml", "upper"));
    ASSERT_TRUE(TempTree::Write(cased + "/worlds/first.xml", "lower"));
    // Here each folder is fine by itself, and the names clash only once both are merged.
    const std::string cased_apart = tree->Root() + "/cased-apart";
    ASSERT_TRUE(TempTree::Write(cased_apart + "/one/Sky.png", "one"));
    ASSERT_TRUE(TempTree::Write(tree->Root() + "/cased-other/one/sky.png", "other"));
    ASSERT_TRUE(TempTree::Write(tree->Root() + "/long/" + part + "/" + part + "/" + part, "x"));
    struct Case {
        const char *what;
        std::string folders;
        // Null entries are skipped below; a case with two nulls checks just the exit code and the
        // absent file.
        const char *named[2]; // what the message must name
    } cases[] = {
        {"a name in two folders", a + " " + b, {"same.xml", nullptr}},
        {"a name longer than the reader takes", tree->Root() + "/long", {nullptr, nullptr}},
        {"a folder that does not exist", tree->Root() + "/missing", {nullptr, nullptr}},
        {"two names that differ only in case", cased, {"worlds/First.xml", "worlds/first.xml"}},
        {"names that differ only in case, from two folders",
         cased_apart + " " + tree->Root() + "/cased-other",
         {"one/Sky.png", "one/sky.png"}},
    };
    for (const Case &c : cases) {
        std::string out = tree->Root() + "/out.pak";
        std::string errors;
        // The exact code 1 tells a refusal by the packer from a crash (-1) or a program the shell
        // could not find (127).
        EXPECT_EQ(Pak(out, c.folders, &errors), 1) << c.what;
        EXPECT_FALSE(TempTree::Exists(out)) << c.what;
        for (const char *name : c.named) {
            if (name != nullptr) {
                // The quotes are part of the search, so the name must appear whole and not merely
                // as the tail of a longer path.
                EXPECT_NE(errors.find(std::string("'") + name + "'"), std::string::npos)
                    << c.what << ": " << errors;
            }
        }
    }
}

} // namespace
