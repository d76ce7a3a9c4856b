#include "file.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core-state.h"
#include "file-system.h"
#include "recording-log.h"
#include "temp-tree.h"

namespace {

// Records the order of Open and Shutdown calls across several openers.
class TracingOpener : public kvFileOpener {
  public:
    // The trace is borrowed, not copied: it has to outlive the opener, because both Open and
    // Shutdown append to it.
    TracingOpener(const char *tag, std::vector<std::string> *trace) : tag_(tag), trace_(trace) {}
    kvFile *Open(const char *name, const char *) override {
        // Returning null means "not mine", so the search goes on to the next opener and the trace
        // shows how far it got.
        trace_->push_back(tag_ + " open " + name);
        return nullptr;
    }
    void Shutdown() override { trace_->push_back(tag_ + " shutdown"); }

  private:
    std::string tag_;
    std::vector<std::string> *trace_;
};

class FileTest : public ::testing::Test {
  protected:
    // The state is reset before the helpers exist, and TearDown deletes them in the reverse order
    // of their creation.
    void SetUp() override {
        KVI_ResetState(nullptr);
        log = new RecordingLog();
        tree = new TempTree();
    }
    void TearDown() override {
        delete tree;
        delete log;
    }

    RecordingLog *log = nullptr;
    TempTree *tree = nullptr;
};

TEST_F(FileTest, HostFileReadsSeeksAndReportsItsNameAndSize) {
    ASSERT_TRUE(tree->WriteRes("data/level.xml", "0123456789"));
    kvFilePosix *file = KVFS_OpenPosixFile("res://data/level.xml", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->Name(), "res://data/level.xml");
    EXPECT_EQ(std::string(file->NativePath()), tree->ResPath("data/level.xml"));
    EXPECT_EQ(file->Size(), 10u);
    EXPECT_EQ(file->Tell(), 0);

    char bytes[8] = {};
    EXPECT_EQ(file->Read(bytes, 4), 4);
    EXPECT_EQ(std::string(bytes, 4), "0123");
    // Origins follow fseek: 2 counts from the end, 0 from the start, 1 from the current position.
    // Here 10 - 2 gives 8, leaving two bytes for the read of 8 below; later 3 + 1 gives 4.
    EXPECT_TRUE(file->Seek(-2, 2));
    EXPECT_EQ(file->Tell(), 8);
    EXPECT_EQ(file->Read(bytes, 8), 2); // short at the end
    EXPECT_TRUE(file->Seek(3, 0));
    EXPECT_TRUE(file->Seek(1, 1));
    EXPECT_EQ(file->Tell(), 4);
    EXPECT_EQ(file->Write("x", 1), 0); // opened for reading
    EXPECT_TRUE(file->Close());
}

TEST_F(FileTest, HostFileModesCreateTruncateAndAppend) {
    ASSERT_TRUE(tree->WriteUser("save.txt", "old contents"));
    kvFilePosix *out = KVFS_OpenPosixFile("user://save.txt", "wb");
    ASSERT_NE(out, nullptr);
    // Opening with "wb" has already emptied the file, so its 12 old bytes no longer count towards
    // the size.
    EXPECT_EQ(out->Size(), 0u);
    EXPECT_EQ(out->Write("new", 3), 3);
    EXPECT_EQ(out->Flush(), 0);
    EXPECT_TRUE(out->Close());
    // Read back after the close, when buffered bytes have reached the disk.
    EXPECT_EQ(TempTree::Read(tree->UserPath("save.txt")), "new");

    kvFilePosix *more = KVFS_OpenPosixFile("user://save.txt", "ab");
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->Size(), 3u);
    // An append stream reports the end as its position before the first write, so Tell matches the
    // size of 3 at once.
    EXPECT_EQ(more->Tell(), 3);
    EXPECT_EQ(more->Write("er", 2), 2);
    EXPECT_TRUE(more->Close());
    EXPECT_EQ(TempTree::Read(tree->UserPath("save.txt")), "newer");
}

TEST_F(FileTest, HostFileOpenerServesOnlyRegularFilesOfFolderSchemes) {
    ASSERT_TRUE(tree->WriteRes("ui/menu.lua", "x"));
    ASSERT_TRUE(tree->WriteUser("savedata0/slot.dat", "slot"));
    const char *refused[] = {
        "res://ui",          // a folder
        "res://ui/",         // a folder
        "res://ui/none",     // missing
        "ui/menu.lua",       // relative: the file system joins it with a search path first
        "http://host/a.png", // web names have no host folder
        "ftp://host/a.png",
    };
    for (const char *name : refused)
        EXPECT_EQ(KVFS_OpenPosixFile(name, "rb"), nullptr) << name;
    EXPECT_EQ(KVFS_OpenPosixFile(nullptr, "rb"), nullptr);
    EXPECT_EQ(KVFS_OpenPosixFile("res://ui/menu.lua", nullptr), nullptr);

    // The doubled slash is folded to one in the native path, so the comparison below uses a single
    // slash.
    kvFilePosix *slot = KVFS_OpenPosixFile("user://savedata0//slot.dat", "rb");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(std::string(slot->NativePath()), tree->UserPath("savedata0/slot.dat"));
    EXPECT_TRUE(slot->Close());
}

TEST_F(FileTest, AFailedCloseIsReportedNotHidden) {
    // /dev/full takes buffered bytes and refuses them when they are flushed at close.
    FILE *stream = fopen("/dev/full", "wb");
    ASSERT_NE(stream, nullptr);
    kvFile *file = new kvFilePosix(KV_StrDup("user://full.bin"), KV_StrDup("/dev/full"), stream, 0);
    KvFileHandle *handle = (KvFileHandle *)malloc(sizeof(KvFileHandle));
    // The handle shares the file's own name string instead of holding a second copy, as
    // KVFS_CreateHandle does too.
    handle->name = (char *)file->Name();
    handle->size = 0;
    handle->file = file;
    // All 10 bytes are accepted because they only reach the stream's buffer; the error first shows
    // when the close flushes them. The test frees neither handle nor file afterwards, so a failed
    // close must still use up both.
    EXPECT_EQ(file->Write("lost bytes", 10), 10);
    EXPECT_EQ(KVFS_CloseHandle(handle), -1);
    EXPECT_EQ(log->CountContaining(RecordingLog::LOG, "kvFilePosix::Close: closing "
                                                      "'user://full.bin' failed"),
              1);
}

TEST_F(FileTest, HandleWithoutAFileIsReportedAndKept) {
    KvFileHandle *handle = (KvFileHandle *)malloc(sizeof(KvFileHandle));
    handle->name = nullptr;
    handle->size = 0;
    handle->file = nullptr;
    EXPECT_EQ(KVFS_CloseHandle(handle), -1);
    EXPECT_EQ(log->Count(RecordingLog::POPUP, "CloseFile: inner file should always exist!\n"), 1);
    free(handle); // still ours: the close left it alone
}

TEST_F(FileTest, CreateHandleTakesNameAndSizeFromTheFile) {
    ASSERT_TRUE(tree->WriteRes("a.txt", "abc"));
    EXPECT_EQ(KVFS_CreateHandle(nullptr, "rb"), nullptr);
    EXPECT_EQ(KVFS_CreateHandle("res://b.txt", "rb"), nullptr);
    KvFileHandle *handle = KVFS_CreateHandle("res://a.txt", "rb");
    ASSERT_NE(handle, nullptr);
    EXPECT_STREQ(handle->name, "res://a.txt");
    // Pointer equality is intended: the name belongs to the file, so it must not be freed
    // separately or used after the close.
    EXPECT_EQ(handle->name, handle->file->Name());
    EXPECT_EQ(handle->size, 3u);
    EXPECT_EQ(KVFS_GetNumFilesOpen(), 0); // uncounted
    EXPECT_EQ(KVFS_CloseHandle(handle), 0);
}

TEST_F(FileTest, OpenerListKeepsItsOrderForOpeningAndShutdown) {
    KVFS_CreateOpeners();
    ASSERT_EQ(KVFS_GetNumOpeners(), 3);
    EXPECT_EQ(KVFS_GetPackageOpener(), KVFS_GetOpener(0));
    EXPECT_NE(dynamic_cast<kvFileOpenerPosix *>(KVFS_GetOpener(1)), nullptr);
    EXPECT_FALSE(KVFS_GetOpener(2)->UsesSearchPaths()); // the web-file opener

    std::vector<std::string> trace;
    TracingOpener *package = new TracingOpener("package", &trace);
    // Inserting at 0 moves the three built-in openers to 1..3; the call without an index appends,
    // putting "web" at 4. Valid indexes are then 0..4, and those on either side give null.
    KVFS_AddOpener(package, 0);
    KVFS_SetPackageOpener(package);
    KVFS_AddOpener(new TracingOpener("web", &trace));
    EXPECT_EQ(KVFS_GetNumOpeners(), 5);
    EXPECT_EQ(KVFS_GetOpener(5), nullptr);
    EXPECT_EQ(KVFS_GetOpener(-1), nullptr);

    ASSERT_TRUE(tree->WriteRes("found.txt", "x"));
    kvFile *found = KVFS_OpenWithOpeners("res://found.txt", "rb");
    ASSERT_NE(found, nullptr); // the host-file opener answered; the web opener was not asked
    found->Close();
    EXPECT_EQ(KVFS_OpenWithOpeners("res://lost.txt", "rb"), nullptr);
    KVFS_ShutdownOpeners();
    // found.txt reaches just the package tracer, since the host-file opener answers next. lost.txt
    // passes through the whole list, and shutdown runs in list order as well.
    EXPECT_EQ(trace, (std::vector<std::string>{
                         "package open res://found.txt", "package open res://lost.txt",
                         "web open res://lost.txt", "package shutdown", "web shutdown"}));

    // The openers are destroyed while the trace they point to is still in scope. With the list
    // empty, even the existing found.txt cannot be opened.
    KVFS_DestroyOpeners();
    EXPECT_EQ(KVFS_GetNumOpeners(), 0);
    EXPECT_EQ(KVFS_GetPackageOpener(), nullptr);
    EXPECT_EQ(KVFS_OpenWithOpeners("res://found.txt", "rb"), nullptr);
}

TEST_F(FileTest, PackagePathIsTheFirstFolderAfterTheScheme) {
    struct Case {
        const char *name;
        const char *package; // null: no package part
        const char *member;
    } cases[] = {
        {"res://ui/menu.lua", "res://ui.pak", "menu.lua"},
        {"res://pkg/ui/menu.lua", "res://pkg.pak", "ui/menu.lua"},
        {"res://pkg/", "res://pkg.pak", ""},
        {"res://", nullptr, nullptr},
        {"res://menu.lua", nullptr, nullptr},
        {"ui/menu.lua", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        char out[64];
        bool ok = KVFS_GetPakPath(c.name, out, sizeof(out));
        EXPECT_EQ(ok, c.package != nullptr) << c.name;
        if (ok) {
            EXPECT_STREQ(out, c.package) << c.name;
        }
        const char *member = KVFS_GetPakMemberName(c.name);
        if (c.member != nullptr) {
            EXPECT_STREQ(member, c.member) << c.name;
        } else {
            EXPECT_EQ(member, nullptr) << c.name;
        }
    }
    char small[12];
    EXPECT_FALSE(KVFS_GetPakPath("res://ui/menu.lua", small, sizeof(small))); // needs 13 bytes
    char exact[13];
    EXPECT_TRUE(KVFS_GetPakPath("res://ui/menu.lua", exact, sizeof(exact)));
}

} // namespace
