#include "atomic-file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "file-system.h"
#include "temp-tree.h"

namespace {

namespace fs = std::filesystem;

// A process id that no process has: a child that has already ended and been waited for.
pid_t EndedProcess() {
    pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

std::string TempName(const std::string &target, long pid, unsigned counter) {
    return target + "." + std::to_string(pid) + "-" + std::to_string(counter) + ".tmp";
}

std::vector<std::string> Entries(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A path below the user folder that names no file (a folder, or a way out of it) cannot be
// saved: the save fails and writes nothing.
TEST(AtomicFile, APathInTheUserFolderThatNamesNoFileIsNotSaved) {
    TempTree tree;
    const std::string user = tree.UserDir();
    ASSERT_TRUE(KVFS_CreateUserFolders());
    fs::create_directories(user + "/cache");
    std::vector<std::string> before = Entries(user);
    for (const std::string &path : {user + "/", user + "/cache/", user + "/cache/.."}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(KV_WriteFileAtomically(path.c_str(), "x", 1));
        EXPECT_EQ(before, Entries(user));
        EXPECT_TRUE(Entries(user + "/cache").empty());
    }
}

// An interrupted save (a crash, a kill, power loss) leaves its temporary file beside the target;
// the next save of that target takes away those no save can still be writing.
TEST(AtomicFile, ASaveRemovesTheStaleTemporaryFilesOfItsTarget) {
    TempTree tree;
    const std::string folder = tree.UserDir();
    const pid_t ended = EndedProcess();
    const pid_t running = getppid(); // another process, alive while this test runs
    struct Entry {
        std::string name;
        bool stays;
    } entries[] = {
        {TempName("save.xml", ended, 3), false},
        {TempName("save.xml", getpid(), 4000000000u), false}, // an earlier process with our pid
        {TempName("save.xml", running, 1), true},             // a save of that process
        {TempName("other.xml", ended, 1), true},              // another target
        {"save.xml.tmp", true},
        {"save.xml.12x-1.tmp", true},
        {"save.xml.0-1.tmp", true},
        {"save.xml." + std::to_string(ended) + "-.tmp", true},
    };
    for (const Entry &e : entries)
        ASSERT_TRUE(TempTree::Write(folder + "/" + e.name, "left over"));
    fs::create_directory(folder + "/" + TempName("save.xml", ended, 9)); // not a file

    const std::string target = folder + "/save.xml";
    ASSERT_TRUE(KV_WriteFileAtomically(target.c_str(), "saved", 5));
    EXPECT_EQ(TempTree::Read(target), "saved");
    std::vector<std::string> expected = {"save.xml", TempName("save.xml", ended, 9)};
    for (const Entry &e : entries) {
        if (e.stays)
            expected.push_back(e.name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(folder), expected);
}

// A save of this process between creating its temporary file and renaming it must keep that file,
// whatever another save of the same target clears meanwhile.
const char *nested_target = nullptr;
bool nested_saved = false;

bool SaveAgainBeforeTheRename(const char *) {
    if (nested_target == nullptr)
        return true;
    const char *target = nested_target;
    nested_target = nullptr; // the inner save runs the hook too
    nested_saved = KV_WriteFileAtomically(target, "inner", 5);
    return true;
}

TEST(AtomicFile, ASaveInProgressKeepsItsTemporaryFile) {
    TempTree tree;
    const std::string target = tree.UserPath("profile.xml");
    nested_target = target.c_str();
    nested_saved = false;
    KVI_SetSaveFaultHook(SaveAgainBeforeTheRename);
    bool outer = KV_WriteFileAtomically(target.c_str(), "outer", 5);
    KVI_SetSaveFaultHook(nullptr);
    EXPECT_TRUE(nested_saved);
    EXPECT_TRUE(outer);
    EXPECT_EQ(TempTree::Read(target), "outer");
    EXPECT_EQ(Entries(tree.UserDir()), std::vector<std::string>{"profile.xml"});
}

// At start-up the whole user folder is cleared of them, sub-folders included, without following
// a link out of it.
TEST(AtomicFile, StartUpRemovesStaleTemporaryFilesBelowTheUserFolder) {
    TempTree tree;
    const pid_t ended = EndedProcess();
    const std::string user = tree.UserDir();
    const std::string outside = tree.Root() + "/outside";
    ASSERT_TRUE(TempTree::Write(user + "/" + TempName("index.xml", ended, 1), "x"));
    ASSERT_TRUE(TempTree::Write(user + "/profiles/" + TempName("1.xml", ended, 2), "x"));
    ASSERT_TRUE(TempTree::Write(user + "/cache/" + TempName("http__a_b.png", ended, 3), "x"));
    ASSERT_TRUE(TempTree::Write(user + "/profiles/" + TempName("2.xml", getppid(), 4), "x"));
    ASSERT_TRUE(TempTree::Write(user + "/profiles/2.xml", "kept"));
    ASSERT_TRUE(TempTree::Write(outside + "/" + TempName("theirs.xml", ended, 5), "x"));
    fs::create_symlink(outside, user + "/linked");

    ASSERT_TRUE(KVFS_CreateUserFolders());
    EXPECT_EQ(Entries(user), (std::vector<std::string>{"cache", "linked", "profiles"}));
    EXPECT_TRUE(Entries(user + "/cache").empty());
    EXPECT_EQ(Entries(user + "/profiles"),
              (std::vector<std::string>{"2.xml", TempName("2.xml", getppid(), 4)}));
    EXPECT_EQ(Entries(outside), std::vector<std::string>{TempName("theirs.xml", ended, 5)});
}

// A save's temporary file is known by its name alone, wherever it lies, so that file lists can
// leave it out.
TEST(AtomicFile, ASavesTemporaryFileIsKnownByItsName) {
    const struct {
        const char *name;
        bool temporary;
    } cases[] = {
        {"big.xml.4798-2.tmp", true},
        {"/home/a/res/data/levels/big.xml.4798-2.tmp", true},
        {"levels/a.4798-0.tmp", true},
        {"big.xml", false},
        {"big.xml.tmp", false},
        {"big.xml.4798-.tmp", false},
        {"big.xml.0-1.tmp", false},
        {"levels.4798-2.tmp/big.xml", false},
        {nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        EXPECT_EQ(c.temporary, KV_IsSaveTempName(c.name));
    }
}

// The process ends where a kill between the complete temporary file and the rename would end it.
bool EndBeforeTheRename(const char *) { _exit(0); }

// A save killed before its rename leaves the saved file as it was and its temporary file beside
// it; the next start takes the temporary file away wherever saves go: the user folder, and the
// resource tree's data folder, where the developer's editors save their levels.
TEST(AtomicFile, ASaveKilledBeforeItsRenameLeavesNothingBehindAfterTheNextStart) {
    TempTree tree;
    const std::string folders[] = {tree.ResPath("data/levels"), tree.UserPath("profiles")};
    for (const std::string &folder : folders) {
        SCOPED_TRACE(folder);
        const std::string target = folder + "/big.xml";
        ASSERT_TRUE(TempTree::Write(target, "as it was"));
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KVI_SetSaveFaultHook(EndBeforeTheRename);
            KV_WriteFileAtomically(target.c_str(), "never seen", 10);
            _exit(1);
        }
        int status = -1;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "killed before the rename";
        std::vector<std::string> left = Entries(folder);
        ASSERT_EQ(2u, left.size());
        EXPECT_EQ("big.xml", left[0]);
        EXPECT_EQ(0u, left[1].find("big.xml." + std::to_string(child) + "-")) << left[1];
        EXPECT_TRUE(KV_IsSaveTempName(left[1].c_str()));
    }

    ASSERT_TRUE(KVFS_CreateUserFolders()); // what the next start does first
    for (const std::string &folder : folders) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(std::vector<std::string>{"big.xml"}, Entries(folder));
        EXPECT_EQ("as it was", TempTree::Read(folder + "/big.xml"));
    }
}

} // namespace
