// test-labels: threads
#include "pak.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core-state.h"
#include "file-system.h"
#include "pak-builder.h"
#include "recording-log.h"
#include "temp-tree.h"

namespace {

// Gives each test a fresh engine state, a log whose lines can be counted and a temporary file tree
// to put packages in. Packages opened through the opener stay cached with their streams open, so
// TearDown has to undo things in a fixed order.
class PakTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KVI_ResetState(nullptr);
        log = new RecordingLog();
        tree = new TempTree();
    }
    void TearDown() override {
        // Goes first because cached packages still hold open streams on files in the tree. The log
        // is deleted last, after everything that is shut down here.
        KVFS_ShutdownOpeners();
        delete tree;
        delete log;
    }

    // Lets tests reach calls such as GetPak that work on packages directly. The cast is unchecked
    // and relies on the package opener being a kvFileOpenerPak.
    kvFileOpenerPak *Opener() { return static_cast<kvFileOpenerPak *>(KVFS_GetPackageOpener()); }

    // Reads a file whole through the normal open path, search paths included. A file that cannot
    // be opened gives "<missing>", which keeps it distinct from an empty file, which gives "".
    std::string ReadAll(const char *name) {
        KvFileHandle *file = kv->OpenFile(name, "r");
        if (file == nullptr)
            return "<missing>";
        std::string bytes(file->size, '\0');
        int got = kv->ReadFile(&bytes[0], (int)bytes.size(), file);
        kv->CloseFile(file);
        // Cuts the buffer to what was really read, so a short read shows up as a shorter string
        // and not as trailing zero bytes. A negative result must not reach the size_t cast, where
        // it would become a huge length.
        bytes.resize(got > 0 ? (size_t)got : 0);
        return bytes;
    }

    RecordingLog *log = nullptr;
    TempTree *tree = nullptr;
};

TEST_F(PakTest, MembersAreServedFromTheFolderTheirPackageStandsFor) {
    ASSERT_TRUE(tree->WriteRes(
        "ui.pak", BuildPak({{"menu.lua", "return 'menu'"}, {"fonts/big.mft", "FONTDATA"}})));
    ASSERT_TRUE(tree->WriteRes("ui/menu.lua", "loose file, shadowed"));

    EXPECT_EQ(ReadAll("res://ui/menu.lua"), "return 'menu'");
    EXPECT_EQ(ReadAll("res://ui/fonts/big.mft"), "FONTDATA");
    kv->AddSearchPath("res://ui/", false);
    EXPECT_EQ(ReadAll("fonts/big.mft"), "FONTDATA");
    // Names absent from the package fall through to the host files.
    ASSERT_TRUE(tree->WriteRes("ui/extra.lua", "extra"));
    EXPECT_EQ(ReadAll("res://ui/extra.lua"), "extra");

    // Several members were read by now, yet the package was opened once; later reads reuse the
    // cached record.
    EXPECT_EQ(log->Count(RecordingLog::PRINT, "Opening new pak 'res://ui.pak'.\n"), 1);
    EXPECT_EQ(KVFS_GetNumFilesOpen(), 1); // the package's own stream
    KVFS_ShutdownOpeners();
    EXPECT_EQ(KVFS_GetNumFilesOpen(), 0);
}

TEST_F(PakTest, MemberLookupIgnoresCaseAndTheEarlierEntryWins) {
    ASSERT_TRUE(tree->WriteRes(
        "pkg.pak",
        BuildPak({{"Data/Level.xml", "first"}, {"data/level.xml", "second"}, {"empty.txt", ""}})));
    PakPackage *package = Opener()->GetPak("res://pkg.pak");
    ASSERT_NE(package, nullptr);
    ASSERT_EQ(package->member_count, 3);
    // The reserved words are kept as they stand in the directory entry, so exact values here also
    // show that the entry was read at the right offsets.
    EXPECT_EQ(package->members[0].reserved[0], 0xaaaaaaaau);
    EXPECT_EQ(package->members[0].reserved[1], 0xbbbbbbbbu);
    for (const char *asked : {"data/level.xml", "DATA/LEVEL.XML", "Data/Level.xml"}) {
        PakMember *member = KVFS_FindPakMember(package, asked);
        ASSERT_NE(member, nullptr) << asked;
        EXPECT_EQ(member, &package->members[0]) << asked;
    }
    // The whole name has to match: "data/level" is only the beginning of a member's name and finds
    // nothing. A null name is allowed and finds nothing either.
    EXPECT_EQ(KVFS_FindPakMember(package, "data/level"), nullptr);
    EXPECT_EQ(KVFS_FindPakMember(package, nullptr), nullptr);

    KvFileHandle *file = kv->OpenFile("res://pkg/DATA/level.XML", "r");
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->name, "DATA/level.XML"); // the member name as asked
    EXPECT_EQ(file->size, 5u);
    kv->CloseFile(file);
    // A member of size 0 still opens, so the result is "" and not "<missing>".
    EXPECT_EQ(ReadAll("res://pkg/empty.txt"), "");
}

TEST_F(PakTest, MemberPositionsAreRelativeAndReadsStopAtTheMembersEnd) {
    // The repeating alphabet makes a byte tell where it was read from, so an offset that is
    // slightly off gives a wrong letter. Position 44 holds 's', since 44 % 26 = 18.
    std::string first(100, 'a');
    for (size_t i = 0; i < first.size(); i++)
        first[i] = (char)('a' + i % 26);
    ASSERT_TRUE(tree->WriteRes("pkg.pak", BuildPak({{"one.bin", first}, {"two.bin", "NEXT"}})));
    KvFileHandle *file = kv->OpenFile("res://pkg/one.bin", "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(kv->TellFile(file), 0);
    // The last argument picks the origin as in fseek: 0 for the start, 1 for the current position,
    // 2 for the end. All three are measured within the member, so seeking 0 from the end lands on
    // 100, not on the end of the package.
    EXPECT_TRUE(kv->SeekFile(file, 44, 1));
    EXPECT_EQ(kv->TellFile(file), 44);
    char c = 0;
    EXPECT_EQ(kv->ReadFile(&c, 1, file), 1);
    EXPECT_EQ(c, first[44]);
    EXPECT_TRUE(kv->SeekFile(file, 0, 2));
    EXPECT_EQ(kv->TellFile(file), 100);

    // A read asking for more than is left ends with this member; the next one is not handed out.
    EXPECT_TRUE(kv->SeekFile(file, -3, 2));
    char tail[16] = {};
    // At position 97 of 100 a request for 16 bytes gets the 3 that are left. The next read, at the
    // end, gets 0.
    EXPECT_EQ(kv->ReadFile(tail, (int)sizeof(tail), file), 3);
    EXPECT_EQ(std::string(tail, 3), first.substr(97));
    EXPECT_EQ(kv->ReadFile(tail, (int)sizeof(tail), file), 0);

    // Before the member's start lie the header and other members: refused, position kept.
    EXPECT_TRUE(kv->SeekFile(file, 10, 0));
    EXPECT_FALSE(kv->SeekFile(file, -11, 1));
    EXPECT_FALSE(kv->SeekFile(file, -101, 2));
    EXPECT_EQ(kv->TellFile(file), 10);
    EXPECT_EQ(kv->FileGetChar(file), first[10]);
    EXPECT_EQ(kv->WriteFile("x", 1, file), 0);
    kv->CloseFile(file);
}

TEST_F(PakTest, MembersAreOnlyOpenedForReading) {
    ASSERT_TRUE(tree->WriteRes("pkg.pak", BuildPak({{"a.txt", "A"}})));
    EXPECT_EQ(Opener()->Open("res://pkg/a.txt", "wb"), nullptr);
    EXPECT_EQ(Opener()->Open("res://pkg/a.txt", "ab"), nullptr);
    EXPECT_EQ(Opener()->Open("http://pkg/a.txt", "rb"), nullptr);
    kvFile *file = Opener()->Open("res://pkg/a.txt", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Flush(), 0);
    EXPECT_TRUE(file->Close());
}

TEST_F(PakTest, AMissingPackageIsRememberedAndNotLookedForAgain) {
    ASSERT_TRUE(tree->WriteRes("ui/menu.lua", "loose"));
    EXPECT_EQ(ReadAll("res://ui/menu.lua"), "loose");
    ASSERT_TRUE(tree->WriteRes("ui.pak", BuildPak({{"menu.lua", "packed"}})));
    EXPECT_EQ(ReadAll("res://ui/menu.lua"), "loose");
    EXPECT_EQ(Opener()->GetPak("res://ui.pak"), nullptr);
    EXPECT_TRUE(log->Lines().empty()); // an absent package is the common case: no line
}

// What the developer's editors save beside a package is what is read next; a player's run reads
// the package whatever lies beside it, and a folder of the member's name is no file.
TEST_F(PakTest, InDeveloperModeAFileBesideThePackageWinsOverItsMember) {
    ASSERT_TRUE(
        tree->WriteRes("data.pak", BuildPak({{"levels/a.xml", "packed a"},
                                             {"levels/b.xml", "packed b"},
                                             {"actors", "packed entry named like a folder"}})));
    ASSERT_TRUE(tree->WriteRes("data/levels/a.xml", "edited a"));
    // Makes "actors" exist on the host as a folder only, so that a check for mere existence beside
    // the package would wrongly pass over the packed entry.
    ASSERT_TRUE(tree->WriteRes("data/actors/rock.xml", "a file inside the folder"));
    kv->AddSearchPath("res://data/", false);

    const struct {
        bool developer_mode;
        const char *name;
        const char *expected;
    } cases[] = {
        {false, "levels/a.xml", "packed a"},
        {true, "levels/a.xml", "edited a"},
        {true, "res://data/levels/a.xml", "edited a"},
        {true, "levels/b.xml", "packed b"},
        {true, "actors", "packed entry named like a folder"},
    };
    for (const auto &c : cases) {
        // The package stays cached from one case to the next, so the flag has to be consulted at
        // each open: the same name gives "packed a" in the first case and "edited a" in the
        // second.
        kv_state.developer_mode = c.developer_mode;
        EXPECT_EQ(ReadAll(c.name), c.expected) << c.name << " developer " << c.developer_mode;
    }
    kv_state.developer_mode = false;
}

// An empty package is still a valid one: GetPak returns a record with no members, whereas a
// package that cannot be found gives null.
TEST_F(PakTest, EmptyPackageOpensAndFindsNothing) {
    ASSERT_TRUE(tree->WriteRes("none.pak", BuildPak({})));
    PakPackage *package = Opener()->GetPak("res://none.pak");
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->member_count, 0);
    EXPECT_EQ(KVFS_FindPakMember(package, "anything"), nullptr);
    EXPECT_EQ(ReadAll("res://none/anything"), "<missing>");
}

TEST_F(PakTest, LongestNameIsReadWholeWithTheWordsAfterIt) {
    // A name of the greatest length still needs room for its terminator. If reading it stopped a
    // byte early or late, the words after it would be read from the wrong place, so the size and
    // the second entry are checked too.
    std::string longest(KV_PAK_MAX_NAME, 'n');
    ASSERT_TRUE(tree->WriteRes("pkg.pak", BuildPak({{longest, "long"}, {"b", "short"}})));
    PakPackage package;
    // Opened without the opener, the package is not cached, and whoever opened it must close it.
    // Closing also clears the record's pointers, as checked below.
    ASSERT_TRUE(KVFS_OpenPak(&package, "res://pkg.pak"));
    ASSERT_EQ(package.member_count, 2);
    EXPECT_EQ(std::string(package.members[0].name), longest);
    EXPECT_EQ(package.members[0].size, 4u);
    EXPECT_STREQ(package.members[1].name, "b");
    EXPECT_EQ(package.members[1].size, 5u);
    EXPECT_EQ(package.file_size, (uint32_t)TempTree::Read(tree->ResPath("pkg.pak")).size());
    KVFS_ClosePak(&package);
    EXPECT_EQ(package.name, nullptr);
    EXPECT_EQ(package.members, nullptr);
    EXPECT_EQ(package.stream, nullptr);
    EXPECT_EQ(KVFS_GetNumFilesOpen(), 0);
}

TEST_F(PakTest, DamagedPackagesAreRefusedWithALogLine) {
    const std::string good = BuildPak({{"a.txt", "0123456789"}, {"b.txt", "abc"}});
    // The directory follows the 16-byte header and the 13 bytes of member data, 10 for a.txt and 3
    // for b.txt. In the header, the magic fills bytes 0 to 7, the directory position is at 8 and
    // the total size at 12.
    const uint32_t directory = 16 + 13;
    struct Case {
        const char *what;
        std::string bytes;
    };
    auto patched = [&](size_t position, char value) {
        std::string bytes = good;
        bytes[position] = value;
        return bytes;
    };
    auto word = [&](size_t position, uint32_t value) {
        std::string bytes = good;
        PutPakWord(&bytes, position, value);
        return bytes;
    };
    std::string truncated = good.substr(0, good.size() - 1);
    std::string too_long_name = BuildPak({{std::string(KV_PAK_MAX_NAME + 1, 'x'), "x"}});
    // Keeps the header, the data and the member count, then puts 600 bytes without a NUL where the
    // first name should be. The total size is corrected next, so that the package is not refused
    // for its length before the name is reached.
    std::string no_name_end = good.substr(0, directory + 4) + std::string(600, 'y');
    PutPakWord(&no_name_end, 12, (uint32_t)no_name_end.size());
    // Offsets into the directory skip the 4-byte member count and then "a.txt" with its NUL, 6
    // bytes, to reach the first member's position, with its size 4 bytes further on. Setting that
    // position to 5 bytes before the end makes the 10-byte member run past it. A count of
    // 0xffffffff is -1 when read as signed.
    const Case cases[] = {
        {"first magic byte", patched(0, 'Q')},
        {"first NUL of the magic", patched(3, ' ')},
        {"last NUL of the magic", patched(7, '1')},
        {"a truncated copy", truncated},
        {"a total size one too large", word(12, (uint32_t)good.size() + 1)},
        {"a directory past the end", word(8, (uint32_t)good.size() - 2)},
        {"more members than the directory holds", word(directory, 0x10000000)},
        {"a negative member count", word(directory, 0xffffffff)},
        {"a member past the end", word(directory + 4 + 6, (uint32_t)good.size() - 5)},
        {"a member size past the end", word(directory + 4 + 6 + 4, 0x7fffffff)},
        {"a name longer than allowed", too_long_name},
        {"a name without its end", no_name_end},
        {"a header cut short", good.substr(0, 12)},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(tree->WriteRes("bad.pak", c.bytes)) << c.what;
        log->Clear();
        PakPackage package;
        // Fills the record with junk first, so the null and zero checks below prove that a failed
        // open clears the fields itself and does not rely on the caller having done so.
        memset(&package, 0x5a, sizeof(package));
        EXPECT_FALSE(KVFS_OpenPak(&package, "res://bad.pak")) << c.what;
        EXPECT_EQ(package.name, nullptr) << c.what;
        EXPECT_EQ(package.members, nullptr) << c.what;
        EXPECT_EQ(package.member_count, 0) << c.what;
        EXPECT_EQ(package.stream, nullptr) << c.what;
        EXPECT_EQ(log->CountContaining(RecordingLog::LOG, "KVFS_OpenPak: 'res://bad.pak'"), 1)
            << c.what;
        EXPECT_EQ(KVFS_GetNumFilesOpen(), 0) << c.what;
    }
    // The same path opens once its bytes are good, so the refusals came from the damage. It also
    // shows that KVFS_OpenPak, unlike the opener, does not remember an earlier failure.
    ASSERT_TRUE(tree->WriteRes("bad.pak", good));
    PakPackage package;
    EXPECT_TRUE(KVFS_OpenPak(&package, "res://bad.pak"));
    KVFS_ClosePak(&package);

    PakPackage missing;
    EXPECT_FALSE(KVFS_OpenPak(&missing, "res://absent.pak"));
}

TEST_F(PakTest, ReadCStringStopsAtTheNulOrCutsAtTheLength) {
    // The explicit length is needed because the text contains a NUL, at which a string built from
    // the literal alone would end.
    ASSERT_TRUE(tree->WriteRes("s.bin", std::string("abc\0defghij", 11)));
    KvFileHandle *file = kv->OpenFile("res://s.bin", "r");
    ASSERT_NE(file, nullptr);
    char buffer[8];
    EXPECT_EQ(KVFS_ReadCString(buffer, 8, file), 3);
    EXPECT_STREQ(buffer, "abc");
    // The limit counts the terminator. Four bytes, "defg", are consumed and the 'g' is
    // overwritten, so it is lost to the next read, which starts at 8: 4 bytes for "abc" and its
    // NUL, then these 4.
    EXPECT_EQ(KVFS_ReadCString(buffer, 4, file), 3); // "def" read, its fourth byte becomes 0
    EXPECT_STREQ(buffer, "def");
    EXPECT_EQ(kv->TellFile(file), 8);
    EXPECT_EQ(KVFS_ReadCString(buffer, 8, file), 3); // the end of the file reads as 0
    EXPECT_STREQ(buffer, "hij");
    kv->CloseFile(file);
}

TEST_F(PakTest, FindFilesListsTheMembersOfSearchPathPackages) {
    ASSERT_TRUE(tree->WriteRes("sfx.pak", BuildPak({{"sounds/a.ogg", "A"},
                                                    {"sounds/b.wav", "B"},
                                                    {"sounds/deep/c.ogg", "C"},
                                                    {"music/d.ogg", "D"}})));
    kv->AddSearchPath("res://", false);
    kv->AddSearchPath("res://sfx/", false);
    KvFileList list;
    // Without recursion only "sounds/a.ogg" qualifies: b.wav fails the pattern, c.ogg lies a
    // folder deeper and d.ogg in another folder. Names are given relative to the search path,
    // ready to be opened again.
    ASSERT_TRUE(kv->FindFiles(&list, "sounds", "*.ogg", false));
    ASSERT_EQ(list.count, 1);
    EXPECT_STREQ(list.names[0], "sounds/a.ogg");
    kv->FreeFileList(&list);
    // A trailing slash on the folder makes no difference. The list was freed before being used
    // again, since each successful search fills it anew.
    ASSERT_TRUE(kv->FindFiles(&list, "sounds/", "*.ogg", true));
    ASSERT_EQ(list.count, 2);
    EXPECT_STREQ(list.names[1], "sounds/deep/c.ogg");
    kv->FreeFileList(&list);
    EXPECT_FALSE(Opener()->VisitPackageMembers("res://absent.pak", nullptr, nullptr));
}

// Archivers store a folder as an entry of its own ("sounds/"); it is not a file of that folder.
TEST_F(PakTest, FindFilesPassesOverFolderEntries) {
    ASSERT_TRUE(tree->WriteRes("sfx.pak", BuildPak({{"sounds/", ""},
                                                    {"sounds/a.ogg", "A"},
                                                    {"sounds/deep/", ""},
                                                    {"sounds/deep/c.ogg", "C"}})));
    kv->AddSearchPath("res://sfx/", false);
    const struct {
        bool recurse;
        std::vector<std::string> names;
    } cases[] = {
        {false, {"sounds/a.ogg"}},
        {true, {"sounds/a.ogg", "sounds/deep/c.ogg"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.recurse ? "recursing" : "one level");
        KvFileList list;
        ASSERT_TRUE(kv->FindFiles(&list, "sounds", "*.*", c.recurse));
        // Copies the names into strings of their own, so the comparison does not depend on the
        // list that is freed below.
        std::vector<std::string> found(list.names, list.names + list.count);
        EXPECT_EQ(found, c.names);
        kv->FreeFileList(&list);
    }
}

TEST_F(PakTest, ThreadsAskingForOnePackageShareOneRecord) {
    ASSERT_TRUE(tree->WriteRes("pkg.pak", BuildPak({{"a.txt", "shared bytes"}})));
    const int kThreads = 8;
    std::atomic<int> ready{0};
    std::vector<PakPackage *> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; i++) {
        // The index is captured by value because the loop goes on changing it while threads run.
        // Each thread writes only its own element of a vector sized beforehand, so the results
        // need no lock.
        threads.emplace_back([&, i] {
            ready++;
            // Holds every thread until all have started, so that the GetPak calls overlap as much
            // as possible and really compete to open the package.
            while (ready.load() < kThreads) {
            }
            seen[i] = Opener()->GetPak("res://pkg.pak");
        });
    }
    // Joining comes before the first ASSERT, which returns from the test on failure: destroying a
    // thread that is still joinable would end the whole program. It also makes the results in seen
    // visible here.
    for (std::thread &t : threads)
        t.join();
    ASSERT_NE(seen[0], nullptr);
    for (int i = 1; i < kThreads; i++)
        EXPECT_EQ(seen[i], seen[0]);
    // However many threads opened the file, only one record is kept and announced.
    EXPECT_EQ(log->Count(RecordingLog::PRINT, "Opening new pak 'res://pkg.pak'.\n"), 1);
    EXPECT_EQ(KVFS_GetNumFilesOpen(), 1); // the losers closed theirs
}

} // namespace
