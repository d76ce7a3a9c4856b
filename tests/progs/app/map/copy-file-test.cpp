// The developer's whole-file copy: the bytes arrive whole in blocks of 4096, a source that cannot
// be read or a destination that cannot be written is reported and leaves nothing behind, and a
// failed write or a failed close of the destination (its last bytes lost) is a failure that
// deletes the destination.
#include "map/copy-file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core-boot.h"
#include "file-system.h"
#include "kv-recorder.h"

namespace {

// The file rows as the core has them, and what the stand-ins below do instead.
int (*real_write)(const void *, int, KvFileHandle *) = nullptr;
int (*real_close)(KvFileHandle *) = nullptr;
std::vector<int> blocks;
int short_write_at = -1;               // the block (from 0) that writes one byte less
KvFileHandle *failing_close = nullptr; // the handle whose close reports a failure

int RecordingWrite(const void *data, int length, KvFileHandle *handle) {
    int block = (int)blocks.size();
    blocks.push_back(length);
    return real_write(data, block == short_write_at ? length - 1 : length, handle);
}

int FailingClose(KvFileHandle *handle) {
    bool fail = handle == failing_close;
    int result = real_close(handle);
    return fail ? -1 : result;
}

KvFileHandle *(*real_open)(const char *, const char *) = nullptr;
// The destination's close fails: the handle opened for writing is the one.
KvFileHandle *OpenMarkingTheWriter(const char *name, const char *mode) {
    KvFileHandle *handle = real_open(name, mode);
    if (mode && mode[0] == 'w')
        failing_close = handle;
    return handle;
}

class CopyFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CoreBoot::Config config;
        config.developer = "console=\"1\" developer_mode=\"1\"";
        ASSERT_TRUE(core.PreInitWith(config));
        ASSERT_TRUE(core.Init());
        // The map's folder the cell levels go to.
        ASSERT_TRUE(core.tree.WriteRes("data/map-1/info.xml", "<root/>"));
        real_write = kv->WriteFile;
        real_close = kv->CloseFile;
        real_open = kv->OpenFile;
        kv->WriteFile = RecordingWrite;
        kv->CloseFile = FailingClose;
        blocks.clear();
        short_write_at = -1;
        failing_close = nullptr;
        recorder.reset(new KvRecorder());
    }

    void TearDown() override {
        recorder.reset();
        kv->WriteFile = real_write;
        kv->CloseFile = real_close;
        kv->OpenFile = real_open;
    }

    std::string Source(int bytes) {
        std::string text;
        for (int i = 0; i < bytes; i++)
            text += (char)('a' + i % 26);
        return text;
    }

    std::vector<std::string> Rows(const char *row) {
        std::vector<std::string> texts;
        for (const KvRecorder::Call &call : recorder->Calls(row))
            texts.push_back(call.text);
        return texts;
    }

    CoreBoot core;
    std::unique_ptr<KvRecorder> recorder;
};

TEST_F(CopyFileTest, TheBytesArriveWholeInBlocksOf4096) {
    struct Case {
        int bytes;
        std::vector<int> blocks;
    } cases[] = {{0, {}}, {1, {1}}, {4096, {4096}}, {4097, {4096, 1}}, {10000, {4096, 4096, 1808}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        blocks.clear();
        ASSERT_TRUE(core.tree.WriteRes("data/terrains/green/level-template.xml", Source(c.bytes)));
        EXPECT_TRUE(KV_CopyFile("res://data/terrains/green/level-template.xml",
                                "res://data/map-1/cell-2-3.xml"));
        EXPECT_EQ(c.blocks, blocks);
        EXPECT_EQ(Source(c.bytes), TempTree::Read(core.tree.ResPath("data/map-1/cell-2-3.xml")));
    }
    EXPECT_EQ(0, KVFS_GetNumFilesOpen());
    EXPECT_TRUE(Rows("Log").empty());
}

TEST_F(CopyFileTest, AMissingSourceIsReportedAndCreatesNothing) {
    EXPECT_FALSE(KV_CopyFile("res://data/terrains/none/level-template.xml",
                             "res://data/map-1/cell-0-0.xml"));
    EXPECT_EQ((std::vector<std::string>{"KV_CopyFile: Unable to open file "
                                        "'res://data/terrains/none/level-template.xml' for "
                                        "reading."}),
              Rows("Log"));
    EXPECT_FALSE(TempTree::Exists(core.tree.ResPath("data/map-1/cell-0-0.xml")));
    EXPECT_EQ(0, KVFS_GetNumFilesOpen());
}

TEST_F(CopyFileTest, ADestinationThatCannotBeWrittenIsReportedAndTheSourceClosed) {
    ASSERT_TRUE(core.tree.WriteRes("data/template.xml", Source(10)));
    ASSERT_TRUE(core.tree.WriteRes("data/taken/file.xml", "x"));
    EXPECT_FALSE(KV_CopyFile("res://data/template.xml", "res://data/taken"));
    EXPECT_EQ((std::vector<std::string>{
                  "KV_CopyFile: Unable to open file 'res://data/taken' for writing."}),
              Rows("Log"));
    EXPECT_EQ(0, KVFS_GetNumFilesOpen());
}

// A short write, or a close that loses the last bytes: the copy is not done, nothing partial
// stays, and the developer is told.
TEST_F(CopyFileTest, AFailedWriteOrCloseDeletesTheDestination) {
    ASSERT_TRUE(core.tree.WriteRes("data/template.xml", Source(5000)));
    const std::string destination = core.tree.ResPath("data/map-1/cell-1-1.xml");
    const char *popup = "KV_CopyFile: Unable to copy 'res://data/template.xml' to "
                        "'res://data/map-1/cell-1-1.xml'.";
    for (const char *failure : {"write", "close"}) {
        SCOPED_TRACE(failure);
        recorder->Clear();
        blocks.clear();
        if (std::string(failure) == "write") {
            short_write_at = 1;
        } else {
            short_write_at = -1;
            kv->OpenFile = OpenMarkingTheWriter;
        }
        EXPECT_FALSE(KV_CopyFile("res://data/template.xml", "res://data/map-1/cell-1-1.xml"));
        kv->OpenFile = real_open;
        EXPECT_FALSE(TempTree::Exists(destination));
        EXPECT_EQ((std::vector<std::string>{popup}), Rows("Popup"));
        EXPECT_EQ(0, KVFS_GetNumFilesOpen());
    }
}

} // namespace
