// test-labels: threads
#include "file-system.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "atomic-file.h"
#include "core-state.h"
#include "recording-log.h"
#include "temp-tree.h"
#include "threads.h"

namespace {

// Exercises the engine's file layer through the kv function table, the KV_ calls and the KVFS_
// functions. For each test the fixture resets the engine state, then sets up a recording log and a
// temporary folder tree, so a test can compare three things: what a call returned, what was
// logged, and what is on disk. Two stub openers stand in front of or behind the host-file opener:
// one records the names and modes that reach it, the other supplies package members from a fixed
// list. The order inside a test matters, because the log gathers lines until it is cleared and
// search paths keep their priority order.
const char *const kIllegalNamePopup =
    "kv->OpenFile: Illegal file name '%s'.\nValid name can start with either res://, user://, or "
    "relative path like ('ui/'). It must not contain other characters than alphanumerocal and / - "
    "_ characters.";

// The format must hold exactly one %s, which takes the given name. snprintf cuts the result at
// 1023 characters, so a longer expected text would no longer equal the logged one.
std::string Formatted(const char *fmt, const std::string &a) {
    char text[1024];
    snprintf(text, sizeof(text), fmt, a.c_str());
    return text;
}

// Records every name and mode it is offered and opens nothing, so the next opener is asked.
class RecordingOpener : public kvFileOpener {
  public:
    // The log vector is borrowed, not owned, so it has to be alive whenever this opener can still
    // be asked. The tag tells several recorders apart when they share one vector.
    RecordingOpener(const char *tag, bool uses_search_paths, std::vector<std::string> *log)
        : tag_(tag), uses_search_paths_(uses_search_paths), log_(log) {}
    kvFile *Open(const char *name, const char *mode) override {
        log_->push_back(tag_ + " " + name + " " + mode);
        return nullptr;
    }
    // The answer decides whether this opener is offered relative names joined with the search
    // paths. With false it is asked only for names that already carry a prefix, as the opener
    // order test shows.
    bool UsesSearchPaths() override { return uses_search_paths_; }

  private:
    std::string tag_;
    bool uses_search_paths_;
    std::vector<std::string> *log_;
};

// Stands in for the package opener: one package res://pkg.pak with a fixed directory.
class FakePackageOpener : public kvFileOpener {
  public:
    // The order of the members is kept, and the listing tests rely on it: they expect results in
    // package order, not sorted.
    explicit FakePackageOpener(std::vector<std::string> members) : members_(std::move(members)) {}
    // Members can be listed through this opener but not opened, so an open falls through to the
    // openers after it.
    kvFile *Open(const char *, const char *) override { return nullptr; }
    bool VisitPackageMembers(const char *package_path, KvPackageMemberVisitor visit,
                             void *user) override {
        if (strcmp(package_path, "res://pkg.pak") != 0)
            return false;
        for (const std::string &member : members_)
            visit(member.c_str(), user);
        return true;
    }

  private:
    std::vector<std::string> members_;
};

// Shared ground for the tests below. The helpers turn engine results into plain strings and
// vectors, so that a mismatch prints both sides in full.
class FileSystemTest : public ::testing::Test {
  protected:
    // State is reset before anything else, so nothing from an earlier test survives. The thread
    // running the test is then registered as the main thread, which the GetPath tests depend on.
    // The log exists before the tree and is deleted after it.
    void SetUp() override {
        KVI_ResetState(nullptr);
        KVI_SetMainThread();
        log = new RecordingLog();
        tree = new TempTree();
    }
    void TearDown() override {
        delete tree;
        delete log;
    }

    // Copies the paths out as strings in priority order, index 0 being asked first, so the result
    // stays comparable after the list changes.
    std::vector<std::string> SearchPaths() {
        std::vector<std::string> paths;
        for (int i = 0; i < kv->GetNumSearchPaths(); i++)
            paths.push_back(kv->GetSearchPath(i));
        return paths;
    }

    // Failures come back as marker texts instead of an empty string, so a missing file, a short
    // read and a file with no bytes give three different results.
    std::string ReadAll(const char *name) {
        KvFileHandle *file = kv->OpenFile(name, "r");
        if (file == nullptr)
            return "<missing>";
        // The buffer is sized from the handle's size field, so a wrong size at opening shows up
        // here as cut text or as a short read.
        std::string bytes(file->size, '\0');
        int read = kv->ReadFile(&bytes[0], (int)file->size, file);
        kv->CloseFile(file);
        return read == (int)bytes.size() ? bytes : "<short read>";
    }

    RecordingLog *log = nullptr;
    TempTree *tree = nullptr;
};

// --- Names and modes
// ------------------------------------------------------------------------------

TEST_F(FileSystemTest, FileNameCheckAcceptsPortableNamesAndRefusesTheRest) {
    // Folder and file names up to the longest a save can write.
    const std::string longest_part(KVFS_MAX_NAME_PART, 'a');
    // The length limit applies to each part between slashes, not to their sum: two parts of the
    // greatest length in one name are still accepted.
    const std::string two_longest_parts = "user://" + longest_part + "/" + longest_part;
    // The suffix "e.xml" puts this part five characters over KVFS_MAX_NAME_PART.
    const std::string too_long_part = "levels/" + longest_part + "e.xml";
    struct Case {
        const char *name;
        bool valid;
    } cases[] = {
        {"ui/menu.lua", true},
        {two_longest_parts.c_str(), true},
        {"res://ui/menu.lua", true},
        {"user://profiles/1.xml", true},
        {"cache://http__host_a.png", true},
        {"http://host/a.png", true},
        {"RES://Data/FOO.xml", true},
        {"bitmaps/button@2x.png", true},
        {"", true},
        {nullptr, false},
        {"../x", false},
        {"res://a/../b", false},
        {"user://../../x", false},
        {"/etc/passwd", false},
        {"ui/a b.lua", false},
        {"ui/a?.lua", false},
        {"ui/a=b", false},
        {"ui/a%20b", false},
        {"C:/x.txt", false},
        {"ftp://host/x", false},
        {"res:menu.lua", false},
        {"res://a:b", false},
        {"ui\\menu.lua", false},
        {"ui/t\xC3\xABst.lua", false},
        {too_long_part.c_str(), false},
    };
    for (const Case &c : cases) {
        // The yes-or-no check and the one that gives a reason must agree: the reason is null
        // exactly when the name is valid.
        const char *problem = KVFS_FileNameProblem(c.name);
        EXPECT_EQ(KVFS_IsValidFileName(c.name), c.valid) << (c.name ? c.name : "(null)");
        // A refused name says why, in a sentence.
        EXPECT_EQ(c.valid, problem == nullptr) << (c.name ? c.name : "(null)");
        if (problem != nullptr) {
            EXPECT_GT(strlen(problem), 10u);
            EXPECT_EQ('.', problem[strlen(problem) - 1]) << problem;
        }
    }
}

TEST_F(FileSystemTest, IllegalNameIsRefusedWithPopupThatExplainsTheRules) {
    const char *names[] = {"../secret.txt", "ui/a b.lua", "C:/boot.ini", "/etc/passwd"};
    for (const char *name : names) {
        // Clearing for each name ties the count of one below to this name alone, which proves that
        // a refusal is reported once and not repeated for every opener or search path.
        log->Clear();
        EXPECT_EQ(kv->OpenFile(name, "r"), nullptr) << name;
        EXPECT_EQ(log->Count(RecordingLog::POPUP, Formatted(kIllegalNamePopup, name)), 1) << name;
    }
    // A refused name must not leave the open-file counter raised, because closing a handle checks
    // that counter.
    EXPECT_EQ(KVFS_GetNumFilesOpen(), 0);
}

TEST_F(FileSystemTest, ShortModesBecomeBinaryAndOthersAreRefused) {
    std::vector<std::string> offered;
    // The host-file opener alone, so the package opener's lookups of .pak files stay out of the
    // record.
    KVFS_DestroyOpeners();
    KVFS_AddOpener(new kvFileOpenerPosix());
    // Position 0 puts the recorder ahead of the host-file opener, so it sees the request before
    // the real opener can answer it.
    KVFS_AddOpener(new RecordingOpener("first", true, &offered), 0);
    struct Case {
        const char *mode;
        const char *offered_as; // null: refused before any opener is asked
    } cases[] = {
        {"r", "rb"},  {"w", "wb"},     {"a", "ab"},     {"rb", "rb"},  {"wb", "wb"},
        {"ab", "ab"}, {"r+", nullptr}, {"rw", nullptr}, {"", nullptr}, {nullptr, nullptr},
    };
    // The folder does not exist, so even a valid mode ends in a null handle. What separates the
    // two groups is whether the recorder was asked and whether a popup came.
    for (const Case &c : cases) {
        offered.clear();
        log->Clear();
        KvFileHandle *file = kv->OpenFile("res://no-such-folder/x.txt", c.mode);
        EXPECT_EQ(file, nullptr);
        if (c.offered_as != nullptr) {
            // The name already has a prefix, so it is offered once as it stands and not once per
            // search path.
            ASSERT_EQ(offered.size(), 1u) << c.mode;
            EXPECT_EQ(offered[0], std::string("first res://no-such-folder/x.txt ") + c.offered_as);
            EXPECT_TRUE(log->Texts(RecordingLog::POPUP).empty());
        } else {
            EXPECT_TRUE(offered.empty());
            // The expected text is built here because a null mode has to appear in the popup as
            // "(null)" rather than reach a %s as a null pointer.
            char expected[512];
            snprintf(expected, sizeof(expected),
                     "kv->OpenFile: Illegal mode '%s' while opening file '%s'\nValid modes are "
                     "read (\"r\"), write (\"w\"), and append (\"a\").",
                     c.mode ? c.mode : "(null)", "res://no-such-folder/x.txt");
            EXPECT_EQ(log->Count(RecordingLog::POPUP, expected), 1) << expected;
        }
    }
}

TEST_F(FileSystemTest, PrefixHelpers) {
    EXPECT_STREQ(KVFS_GetPrefix(0), "user://");
    EXPECT_STREQ(KVFS_GetPrefix(1), "res://");
    EXPECT_STREQ(KVFS_GetPrefix(2), "logs://");
    EXPECT_STREQ(KVFS_GetPrefix(3), "cache://");
    // An index outside 0 to 3 yields null on either side, so a loop over the prefixes can stop at
    // the first null.
    EXPECT_EQ(KVFS_GetPrefix(4), nullptr);
    EXPECT_EQ(KVFS_GetPrefix(-1), nullptr);

    char scheme[32];
    KVFS_GetPrefixName(scheme, sizeof(scheme), "logs://korva-0001.log");
    EXPECT_STREQ(scheme, "logs");
    KVFS_GetPrefixName(scheme, sizeof(scheme), "ui/menu.lua");
    EXPECT_STREQ(scheme, "");
    // Seventeen letters before the "://" are too many for a prefix, and the result is an empty
    // string rather than a shortened name. KVFS_HasPrefix below already refuses sixteen.
    KVFS_GetPrefixName(scheme, sizeof(scheme), "abcdefghijklmnopq://x");
    EXPECT_STREQ(scheme, "");
    // "res" would fit in four bytes, yet a buffer of 15 still gets an empty name. Callers have to
    // pass a larger one, such as the 32 bytes used above.
    KVFS_GetPrefixName(scheme, 15, "res://x");
    EXPECT_STREQ(scheme, "");

    // Known prefixes are compared without regard to case, and a null name counts as unknown
    // instead of being read.
    EXPECT_TRUE(KVFS_IsKnownPrefix("cache"));
    EXPECT_TRUE(KVFS_IsKnownPrefix("Http"));
    EXPECT_FALSE(KVFS_IsKnownPrefix("ftp"));
    EXPECT_FALSE(KVFS_IsKnownPrefix(nullptr));

    EXPECT_TRUE(KVFS_HasPrefix("res://x"));
    EXPECT_FALSE(KVFS_HasPrefix("ui/menu.lua"));
    EXPECT_FALSE(KVFS_HasPrefix("abcdefghijklmnop://x"));

    // A web prefix maps to its own name because it has no folder on disk. An unknown prefix gives
    // null, which is distinct from the empty string returned when a known folder could not be set
    // up.
    EXPECT_STREQ(KVFS_GetPrefixFolder("http"), "http");
    EXPECT_EQ(KVFS_GetPrefixFolder("ftp"), nullptr);
    EXPECT_EQ(tree->ResDir(), KVFS_GetPrefixFolder("res"));
}

// --- Search paths
// ---------------------------------------------------------------------------------

TEST_F(FileSystemTest, AddSearchPathNormalisesAndLogsThePriorities) {
    kv->AddSearchPath("res://data", false);
    kv->AddSearchPath("res://lang\\data-en", false);
    kv->AddSearchPath("res://", true);
    EXPECT_EQ(SearchPaths(),
              (std::vector<std::string>{"res://", "res://data/", "res://lang/data-en/"}));
    // The whole list is printed again after each addition. Three additions therefore give three
    // "Adding" lines and 1 + 2 + 3 priority lines, nine in all.
    EXPECT_EQ(log->Texts(RecordingLog::PRINT),
              (std::vector<std::string>{
                  "Adding search path 'res://data/'.",
                  "Search path priority #1: 'res://data/'.",
                  "Adding search path 'res://lang/data-en/'.",
                  "Search path priority #1: 'res://data/'.",
                  "Search path priority #2: 'res://lang/data-en/'.",
                  "Adding search path 'res://'.",
                  "Search path priority #1: 'res://'.",
                  "Search path priority #2: 'res://data/'.",
                  "Search path priority #3: 'res://lang/data-en/'.",
              }));
    EXPECT_TRUE(log->Texts(RecordingLog::LOG).empty());
}

TEST_F(FileSystemTest, AddingAnExistingSearchPathMovesItAndWarns) {
    kv->AddSearchPath("res://a/", false);
    kv->AddSearchPath("res://b/", false);
    kv->AddSearchPath("res://c/", false);
    kv->AddSearchPath("res://b", false);
    EXPECT_EQ(SearchPaths(), (std::vector<std::string>{"res://a/", "res://c/", "res://b/"}));
    // With true the moved entry goes to the front instead, giving c, a, b. The list still holds
    // each path once.
    kv->AddSearchPath("res://c/", true);
    EXPECT_EQ(SearchPaths(), (std::vector<std::string>{"res://c/", "res://a/", "res://b/"}));
    EXPECT_EQ(
        log->Texts(RecordingLog::LOG),
        (std::vector<std::string>{"Duplicate search path, removing the old one: 'res://b/'",
                                  "Duplicate search path, removing the old one: 'res://c/'"}));
}

TEST_F(FileSystemTest, SearchPathMisuseAndLookups) {
    kv->AddSearchPath("user://mods/", false);
    kv->AddSearchPath(nullptr, false);
    // The prefix and 600 letters make 606 characters. The limit for a search path is 510, which
    // leaves room for the closing slash within the 511 characters a path may have.
    kv->AddSearchPath(("res://" + std::string(600, 'x')).c_str(), false);
    EXPECT_EQ(kv->GetNumSearchPaths(), 0);
    std::vector<std::string> popups = log->Texts(RecordingLog::POPUP);
    // Each of the three bad additions is reported by a popup of its own. The second entry belongs
    // to the null path, and only its presence is checked.
    ASSERT_EQ(popups.size(), 3u);
    EXPECT_EQ(popups[0],
              "kv->AddSearchPath ('user://mods/'): path name needs to start with res://.");
    EXPECT_NE(popups[2].find("longer than 510 characters"), std::string::npos);

    kv->AddSearchPath("res://a/", false);
    kv->AddSearchPath("res://b/", false);
    // With two paths stored, only 0 and 1 are valid; an index on either side gives null.
    EXPECT_EQ(kv->GetSearchPath(-1), nullptr);
    EXPECT_EQ(kv->GetSearchPath(2), nullptr);
    kv->RemoveSearchPath("res:\\\\a"); // normalised like an addition: res://a/
    kv->RemoveSearchPath("");
    kv->RemoveSearchPath(nullptr);
    kv->RemoveSearchPath("res://missing/");
    EXPECT_EQ(SearchPaths(), (std::vector<std::string>{"res://b/"}));
}

TEST_F(FileSystemTest, RelativeNameOpensFromTheFirstSearchPathThatHasIt) {
    ASSERT_TRUE(tree->WriteRes("ui/menu.lua", "base menu"));
    ASSERT_TRUE(tree->WriteRes("data-en/ui/menu.lua", "english menu"));
    ASSERT_TRUE(tree->WriteRes("data-en/ui/only-english.lua", "english only"));
    // Both folders hold ui/menu.lua, so the order alone decides which text is read. The English
    // folder is asked first.
    kv->AddSearchPath("res://data-en/", false);
    kv->AddSearchPath("res://", false);

    EXPECT_EQ(ReadAll("ui/menu.lua"), "english menu");
    EXPECT_EQ(ReadAll("ui/only-english.lua"), "english only");
    kv->AddSearchPath("res://", true);
    EXPECT_EQ(ReadAll("ui/menu.lua"), "base menu");

    KvFileHandle *file = kv->OpenFile("ui/only-english.lua", "r");
    ASSERT_NE(file, nullptr);
    // The handle carries the full name under which the file was found, search path included, and
    // not the relative name that was asked for.
    EXPECT_STREQ(file->name, "res://data-en/ui/only-english.lua");
    EXPECT_EQ(file->size, 12u);
    kv->CloseFile(file);

    EXPECT_EQ(kv->OpenFile("ui/missing.lua", "r"), nullptr);
    EXPECT_EQ(kv->OpenFile("ui/new.lua", "w"), nullptr);
    EXPECT_FALSE(TempTree::Exists(tree->ResPath("ui/new.lua")));
    EXPECT_TRUE(log->Texts(RecordingLog::POPUP).empty());
    EXPECT_EQ(KVFS_GetNumFilesOpen(), 0);
}

TEST_F(FileSystemTest, OpenersAreAskedPerSearchPathInListOrder) {
    std::vector<std::string> offered;
    // The host-file opener alone, so the package opener's lookups of .pak files stay out of the
    // record.
    KVFS_DestroyOpeners();
    KVFS_AddOpener(new kvFileOpenerPosix());
    // The package recorder goes to the front and uses search paths. The web recorder goes to the
    // end and does not, so the record shows both the order and the filter.
    KVFS_AddOpener(new RecordingOpener("package", true, &offered), 0);
    KVFS_AddOpener(new RecordingOpener("web", false, &offered));
    kv->AddSearchPath("res://", false);
    kv->AddSearchPath("res://pkg/", false);

    // The relative name is joined with each search path in turn and offered to the package
    // recorder both times. The web recorder is skipped because it does not use search paths.
    EXPECT_EQ(kv->OpenFile("ui/x.lua", "r"), nullptr);
    EXPECT_EQ(offered, (std::vector<std::string>{"package res://ui/x.lua rb",
                                                 "package res://pkg/ui/x.lua rb"}));
    offered.clear();
    // A name with a prefix bypasses the search paths and is offered unchanged to both recorders,
    // in list order.
    EXPECT_EQ(kv->OpenFile("http://host/a.png", "r"), nullptr);
    EXPECT_EQ(offered, (std::vector<std::string>{"package http://host/a.png rb",
                                                 "web http://host/a.png rb"}));
}

TEST_F(FileSystemTest, SearchPathsStaySoundWhileAnotherThreadChangesThem) {
    ASSERT_TRUE(tree->WriteRes("data-en/strings.xml", "en"));
    kv->AddSearchPath("res://data-en/", false);
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    // The reader opens a file that is present during the whole test, while the main thread keeps
    // changing the list that leads to it.
    std::thread reader([&] {
        while (!stop) {
            KvFileHandle *file = KV_OpenFile("strings.xml", "rb");
            if (file == nullptr) {
                failures++;
                continue;
            }
            KV_CloseFile(file);
            for (int i = 0; i < KV_GetNumSearchPaths(); i++) {
                const char *path = KV_GetSearchPath(i);
                if (path != nullptr && strncmp(path, "res://", 6) != 0)
                    failures++;
            }
        }
    });
    for (int i = 0; i < 2000; i++) {
        KV_AddSearchPath("res://data-fr/", true);
        KV_RemoveSearchPath("res://data-fr/");
        KV_AddSearchPath("res://data-en/", i % 2 == 0);
    }
    stop = true;
    reader.join();
    EXPECT_EQ(failures, 0);
}

// --- Paths
// ----------------------------------------------------------------------------------------

TEST_F(FileSystemTest, GetPathRotatesSixteenBuffers) {
    char *first = kv->GetPath(KV_PATH_USER, "profiles/%d.xml", 1);
    EXPECT_STREQ(first, "user://profiles/1.xml");
    std::vector<char *> buffers{first};
    // Fifteen more calls use up the other buffers. A pointer from GetPath therefore stays good for
    // the next fifteen calls, and code that keeps a path longer must copy it.
    for (int i = 2; i <= 16; i++)
        buffers.push_back(kv->GetPath(KV_PATH_CACHE, "%d", i));
    for (size_t i = 1; i < buffers.size(); i++)
        EXPECT_NE(buffers[i], first);
    EXPECT_STREQ(first, "user://profiles/1.xml");
    // The seventeenth call gets the first buffer again and overwrites its text, so the older
    // pointer now reads as the new path. "%.4d" turns 17 into 0017.
    char *seventeenth = kv->GetPath(KV_PATH_LOGS, "korva-%.4d.log", 17);
    EXPECT_EQ(seventeenth, first);
    EXPECT_STREQ(first, "logs://korva-0017.log");
    EXPECT_TRUE(log->Texts(RecordingLog::POPUP).empty());
}

TEST_F(FileSystemTest, GetPathOffTheMainThreadWarns) {
    std::string result;
    // The call still returns the right path; the popup is only a warning. The shared rotation is
    // the reason, since calls on another thread would use up buffers the main thread still holds.
    std::thread other([&] { result = kv->GetPath(KV_PATH_RES, "ui/%s", "menu.lua"); });
    // Joining first makes the string written by the other thread ready to read here.
    other.join();
    EXPECT_EQ(result, "res://ui/menu.lua");
    EXPECT_EQ(log->Count(RecordingLog::POPUP,
                         "Unsafe call to KORVA interface method GetPath. Only main thread can call "
                         "the method. Use GetPathEx instead."),
              1);
}

TEST_F(FileSystemTest, GetPathExNeverWritesPastItsBufferAndNeverCutsAName) {
    char buffer[32];
    memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(kv->GetPathEx(buffer, 24, KV_PATH_USER, "profiles/%d.xml", 12), buffer);
    EXPECT_STREQ(buffer, "user://profiles/12.xml");

    memset(buffer, '#', sizeof(buffer));
    // "user://profiles/12.xml.tmp" cut to fit would name another file; it is refused instead.
    kv->GetPathEx(buffer, 24, KV_PATH_USER, "profiles/%d.xml.tmp", 12);
    // With ".tmp" the name needs 27 bytes. The buffer becomes an empty string, and bytes 24 to 31
    // must still hold their '#'.
    EXPECT_STREQ(buffer, "");
    for (int i = 24; i < 32; i++)
        EXPECT_EQ(buffer[i], '#');
    EXPECT_EQ(log->Texts(RecordingLog::LOG).size(), 1u);

    // A path kind outside the known ones also leaves an empty string, so a caller that ignores the
    // popup holds no stale path.
    kv->GetPathEx(buffer, 24, 7, "x");
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(log->CountContaining(RecordingLog::POPUP, "unknown path kind 7"), 1);

    std::string long_text(300, 'a');
    // GetPath follows the same rule for its own buffers: a text that does not fit gives an empty
    // path, not its beginning.
    EXPECT_STREQ(kv->GetPath(KV_PATH_RES, "%s", long_text.c_str()), "");
}

TEST_F(FileSystemTest, PathHelpers) {
    struct Case {
        const char *path;
        const char *collapsed;
    } collapse[] = {
        {"fonts/src/../strings.xml", "fonts/strings.xml"},
        {"a/b/c/../../d", "a/d"},
        {"a/b/../c/b/../e", "a/c/e"},
        {"res://data/fonts/../../ui/x", "res://ui/x"},
        {"no/parents/here", "no/parents/here"},
        {"", ""},
    };
    for (const Case &c : collapse)
        EXPECT_STREQ(KVFS_CollapseParentRefs(c.path).Get(), c.collapsed) << c.path;

    // The result is cut before the last slash, and a name without a slash, or a null one, gives an
    // empty string. Get() points into a temporary object, so its text must be used or copied
    // within the same statement.
    EXPECT_STREQ(KVFS_GetDirName("res://fonts/big.xml").Get(), "res://fonts");
    EXPECT_STREQ(KVFS_GetDirName("big.xml").Get(), "");
    EXPECT_STREQ(KVFS_GetDirName(nullptr).Get(), "");

    // Only "*", "*.*" and an extension after "*." are matched. "*.*" also takes a name without a
    // dot. "*.ogg" needs something before the extension, so ".ogg" alone fails, and "a*" matches
    // nothing. The folder part of a name does not stand in the way.
    struct Wildcard {
        const char *wildcard;
        const char *name;
        bool match;
    } wildcards[] = {
        {"*", "a.ogg", true},      {"*.*", "noext", true},    {"*.ogg", "sfx/a.ogg", true},
        {"*.ogg", "a.wav", false}, {"*.ogg", ".ogg", false},  {"a*", "abc", false},
        {"*.ogg", nullptr, false}, {nullptr, "a.ogg", false},
    };
    for (const Wildcard &w : wildcards)
        EXPECT_EQ(KVFS_MatchWildcard(w.wildcard, w.name), w.match)
            << (w.wildcard ? w.wildcard : "(null)") << " " << (w.name ? w.name : "(null)");
}

// --- Reading and writing
// --------------------------------------------------------------------------

TEST_F(FileSystemTest, WriteReadSeekAndAppendThroughTheTable) {
    KvFileHandle *out = kv->OpenFile("user://save.bin", "w");
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out->name, "user://save.bin");
    EXPECT_EQ(out->size, 0u);
    EXPECT_EQ(kv->WriteFile("abc", 3, out), 3);
    // Two items of three bytes return 6. Code that compares the result with the item count would
    // take a complete write for a wrong one.
    EXPECT_EQ(kv->FileWrite("defghi", 2, 3, out), 6); // bytes, not items
    EXPECT_EQ(kv->FlushFile(out), 0);
    // The position counts the bytes of both calls, 3 + 6 = 9, whichever of the two functions wrote
    // them.
    EXPECT_EQ(kv->TellFile(out), 9);
    EXPECT_EQ(KVFS_GetNumFilesOpen(), 1);
    EXPECT_EQ(kv->CloseFile(out), 0);
    EXPECT_EQ(KVFS_GetNumFilesOpen(), 0);
    EXPECT_EQ(TempTree::Read(tree->UserPath("save.bin")), "abcdefghi");

    KvFileHandle *more = kv->OpenFile("user://save.bin", "a");
    ASSERT_NE(more, nullptr);
    // Append mode reports the existing nine bytes as the size and starts at position 9, before
    // anything has been written.
    EXPECT_EQ(more->size, 9u);
    EXPECT_EQ(kv->FileTell(more), 9);
    EXPECT_EQ(kv->WriteFile("\xff", 1, more), 1);
    EXPECT_EQ(kv->CloseFile(more), 0);

    KvFileHandle *in = kv->OpenFile("user://save.bin", "r");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->size, 10u);
    EXPECT_EQ(kv->FileGetChar(in), 'a');
    // Origin 1 counts from the current position. One byte has been read, so moving on by 2 gives
    // 3, where "defg" starts.
    EXPECT_TRUE(kv->SeekFile(in, 2, 1));
    EXPECT_EQ(kv->FileTell(in), 3);
    char items[4] = {};
    EXPECT_EQ(kv->FileRead(items, 2, 2, in), 4);
    EXPECT_EQ(std::string(items, 4), "defg");
    // Origin 2 counts from the end, so -1 lands on the last byte, the 0xff that was appended.
    EXPECT_TRUE(kv->FileSeek(in, -1, 2));
    EXPECT_EQ(kv->FileGetChar(in), 0xff); // bytes above 127 are not sign-extended
    EXPECT_EQ(kv->FileGetChar(in), 0);    // the end reads as 0
    // A target before the start of the file is refused and reported as false.
    EXPECT_FALSE(kv->SeekFile(in, -100, 0));
    EXPECT_EQ(kv->ReadFile(items, -5, in), 0);
    // The product is 2 to the power of 40, more than a 32-bit int can hold, and the buffer has
    // four bytes. The request has to give 0 without touching the buffer.
    EXPECT_EQ(kv->FileRead(items, 1 << 20, 1 << 20, in), 0);
    EXPECT_EQ(kv->CloseFile(in), 0);
}

TEST_F(FileSystemTest, MissingFilesAndFoldersOpenNothing) {
    ASSERT_TRUE(tree->WriteRes("data/a.xml", "<a/>"));
    EXPECT_EQ(kv->OpenFile("res://data/none.xml", "r"), nullptr);
    // A folder is not a file, with or without a closing slash, even though hosts may allow a
    // folder to be opened for reading.
    EXPECT_EQ(kv->OpenFile("res://data", "r"), nullptr);
    EXPECT_EQ(kv->OpenFile("res://data/", "r"), nullptr);
    // Opening for writing creates the file but not its folders; those need CreateDirectory first.
    EXPECT_EQ(kv->OpenFile("user://no-folder/x.txt", "w"), nullptr);
    EXPECT_FALSE(KVFS_FileExists("res://data"));
    EXPECT_FALSE(KVFS_FileExists(nullptr));
    EXPECT_TRUE(KVFS_FileExists("res://data/a.xml"));
    // A missing file is an ordinary outcome, so it raises no popup. Popups are kept for misuse
    // such as an illegal name or a null handle.
    EXPECT_TRUE(log->Texts(RecordingLog::POPUP).empty());
    EXPECT_EQ(KVFS_GetNumFilesOpen(), 0);
}

TEST_F(FileSystemTest, NullHandlesAreMisuseThatReturnsNothing) {
    char byte = 0;
    EXPECT_EQ(kv->ReadFile(&byte, 1, nullptr), 0);
    EXPECT_EQ(kv->WriteFile(&byte, 1, nullptr), 0);
    EXPECT_FALSE(kv->SeekFile(nullptr, 0, 0));
    EXPECT_EQ(kv->FileGetChar(nullptr), 0);
    // One popup for each of the four calls shows that every function checks the handle itself.
    EXPECT_EQ(log->CountContaining(RecordingLog::POPUP, "null handle"), 4);
}

using FileSystemDeathTest = FileSystemTest;

TEST_F(FileSystemDeathTest, ClosingANullHandleStops) {
    // The statement runs in a child process and the text is matched against what that process
    // prints. The stop does not end the test program, and changes made in the child are not seen
    // here.
    EXPECT_DEATH(kv->CloseFile(nullptr), "stream!=0");
}

TEST_F(FileSystemDeathTest, ClosingMoreHandlesThanWereOpenedStops) {
    ASSERT_TRUE(tree->WriteRes("a.txt", "a"));
    // A handle made without kv->OpenFile was never counted.
    KvFileHandle *uncounted = KVFS_CreateHandle("res://a.txt", "rb");
    ASSERT_NE(uncounted, nullptr);
    EXPECT_DEATH(kv->CloseFile(uncounted), "kv_state.num_files_open>0");
    // The close that failed happened in the child process, so the handle is still open here. It is
    // closed with the counterpart of KVFS_CreateHandle, because kv->CloseFile would stop on the
    // zero counter again.
    KVFS_CloseHandle(uncounted);
}

// --- Case-insensitive lookup
// ----------------------------------------------------------------------

TEST_F(FileSystemTest, ReadingFallsBackToACaseInsensitiveMatch) {
    ASSERT_TRUE(tree->WriteRes("data/foo.xml", "<foo/>"));
    // Prefix, folder and file name each differ in case from what is on disk, and the file is still
    // found.
    EXPECT_EQ(ReadAll("RES://Data/FOO.xml"), "<foo/>");
    KvFileHandle *file = kv->OpenFile("RES://Data/FOO.xml", "r");
    ASSERT_NE(file, nullptr);
    // The handle keeps the name as it was asked for, not the spelling found on disk.
    EXPECT_STREQ(file->name, "RES://Data/FOO.xml");
    kv->CloseFile(file);

    kv->AddSearchPath("res://", false);
    // The fallback also works on a relative name after it has been joined with a search path.
    EXPECT_EQ(ReadAll("DATA/Foo.XML"), "<foo/>");

    // An exact match wins over a case variant.
    ASSERT_TRUE(tree->WriteRes("data/FOO.xml", "<FOO/>"));
    // From here the folder holds both FOO.xml and foo.xml, which needs a host file system that
    // tells case apart. Only "Foo.xml" below has no exact match; capitals sort before small
    // letters, so it gets FOO.xml.
    EXPECT_EQ(ReadAll("res://data/FOO.xml"), "<FOO/>");
    EXPECT_EQ(ReadAll("res://data/foo.xml"), "<foo/>");
    EXPECT_EQ(ReadAll("res://Data/Foo.xml"), "<FOO/>"); // variants: the first in sort order

    // Writing never goes to a case variant.
    KvFileHandle *out = kv->OpenFile("res://Data/new.txt", "w");
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(TempTree::Exists(tree->ResPath("data/new.txt")));
}

// --- Deleting, creating folders and native paths
// --------------------------------------------------

// The save check refuses what a save, which makes the file's folders first, could not write, and
// takes what it can: lengths on disk counted from the resource folder's place.
TEST_F(FileSystemTest, SaveNameCheckRefusesExactlyWhatASaveCannotWrite) {
    const std::string root = tree->ResPath("");
    // Folders below res:// whose path on disk is that long.
    auto folders_of_length = [&root](size_t length) {
        return TempTree::FoldersOfLength(root, length, 'f');
    };
    // The folder limit is met exactly from both sides: one below KVFS_MAX_FOLDER is written and
    // KVFS_MAX_FOLDER itself is refused, even with a leaf of one letter. In the last case folder
    // and path are both too long, and the message about the path is the one given.
    const struct {
        size_t folder_length;
        size_t leaf_length;
        const char *refusal; // the beginning of the reason; null: written
    } cases[] = {
        {(size_t)KVFS_MAX_FOLDER - 1, (size_t)KVFS_MAX_NAME_PART, nullptr},
        {(size_t)KVFS_MAX_FOLDER, 1, "The folders' path is longer than 258 characters"},
        {300, (size_t)KVFS_MAX_NAME_PART, "The path is longer than 511 characters"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.folder_length) + " + " + std::to_string(c.leaf_length));
        const std::string folder = "res://" + folders_of_length(c.folder_length);
        const std::string name = folder + "/" + std::string(c.leaf_length, 'x');
        // The check runs before anything is created. Its prediction is then compared with a real
        // save of the same name.
        const char *problem = KVFS_SaveNameProblem(name.c_str());
        char *native = nullptr;
        // The steps stop at the first failure, so written is true only if folder, native path and
        // file all worked. Until the second step succeeds native is null, which free accepts.
        bool written = kv->CreateDirectory(folder.c_str()) &&
                       (native = KVFS_GetNativePath(name.c_str())) != nullptr &&
                       KV_WriteFileAtomically(native, "x", 1);
        free(native);
        EXPECT_EQ(c.refusal == nullptr, written);
        if (c.refusal == nullptr) {
            EXPECT_EQ(nullptr, problem) << problem;
        } else {
            ASSERT_NE(nullptr, problem);
            // Only the beginning is compared, so the rest of the sentence may change without
            // breaking the test.
            EXPECT_EQ(0u, std::string(problem).find(c.refusal)) << problem;
        }
    }
    // What the name rule refuses comes first.
    EXPECT_STREQ(KVFS_FileNameProblem("res://a b"), KVFS_SaveNameProblem("res://a b"));
}

TEST_F(FileSystemTest, TraversalAndHostNamesAreRefusedForDeleteCreateAndSave) {
    // This file is the target the climbing names aim at. The user folder lies two levels below the
    // data home, so three ".." steps leave the data home altogether. In the second name one extra
    // step first cancels the folder "a".
    std::string outside = tree->Root() + "/outside.txt";
    ASSERT_TRUE(TempTree::Write(outside, "keep me"));
    const char *names[] = {
        "user://../../../outside.txt",
        "user://a/../../../../outside.txt",
        "res://../outside.txt",
        "logs://../../../outside.txt",
        "/tmp/outside.txt",
        "user:/../../../outside.txt",
    };
    for (const char *name : names) {
        log->Clear();
        EXPECT_FALSE(kv->DeleteFile(name)) << name;
        EXPECT_FALSE(kv->CreateDirectory(name)) << name;
        EXPECT_EQ(KVFS_GetNativePath(name), nullptr) << name;
        // Delete, create and native path each report the name once, which makes three popups.
        EXPECT_EQ(log->CountContaining(RecordingLog::POPUP, "Illegal file name"), 3) << name;
    }
    EXPECT_EQ(TempTree::Read(outside), "keep me");

    // Relative and web names have no folder to delete in or to save to.
    EXPECT_FALSE(kv->DeleteFile("outside.txt"));
    EXPECT_EQ(KVFS_GetNativePath("outside.txt"), nullptr);
    EXPECT_EQ(KVFS_GetNativePath("http://host/outside.txt"), nullptr);
}

TEST_F(FileSystemTest, DeleteFileAndNativePathOfProperNames) {
    ASSERT_TRUE(tree->WriteUser("profiles/1.xml", "<p/>"));
    // The returned string belongs to the caller and must be released with free.
    char *native = KVFS_GetNativePath("user://profiles/1.xml");
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(std::string(native), tree->UserPath("profiles/1.xml"));
    free(native);
    EXPECT_TRUE(kv->DeleteFile("user://profiles/1.xml"));
    EXPECT_FALSE(TempTree::Exists(tree->UserPath("profiles/1.xml")));
    // The second deletion finds nothing and returns false, so true means that a file was really
    // removed.
    EXPECT_FALSE(kv->DeleteFile("user://profiles/1.xml"));
}

// A symbolic link planted inside the user folder (to a file, to a folder, or to nothing yet) must
// not lead a read, a save, a deletion or a new folder out of it.
TEST_F(FileSystemTest, UserPathsNeverLeaveTheUserFolderThroughASymbolicLink) {
    namespace fs = std::filesystem;
    const std::string outside = tree->Root() + "/outside";
    ASSERT_TRUE(TempTree::Write(outside + "/secret.txt", "outside"));
    const std::string user = tree->UserDir();
    fs::create_symlink(outside + "/secret.txt", user + "/file-link");
    fs::create_symlink(outside, user + "/folder-link");
    // These two links point to nothing. Following one with a write or a folder creation would make
    // the target appear outside, which the listing further down would reveal.
    fs::create_symlink(outside + "/none.txt", user + "/dangling");
    fs::create_symlink(outside + "/none", user + "/dangling-folder");
    ASSERT_TRUE(tree->WriteUser("inside/ok.txt", "inside"));
    // This link stays within the user folder and is still refused below. The rule looks at whether
    // the path goes through a link, not at where the link leads.
    fs::create_symlink(user + "/inside", user + "/inside-link");

    auto opens = [](const char *name, const char *mode) {
        KvFileHandle *file = kv->OpenFile(name, mode);
        if (file != nullptr)
            kv->CloseFile(file);
        return file != nullptr;
    };
    auto saves = [&user](const std::string &relative) {
        return KV_WriteFileAtomically((user + "/" + relative).c_str(), "new", 3);
    };
    struct Case {
        const char *what;
        std::function<bool()> attempt;
    } cases[] = {
        {"read through a file link", [&] { return opens("user://file-link", "r"); }},
        {"write through a file link", [&] { return opens("user://file-link", "w"); }},
        {"append through a file link", [&] { return opens("user://file-link", "a"); }},
        {"create through a dangling link", [&] { return opens("user://dangling", "w"); }},
        {"read in a linked folder", [&] { return opens("user://folder-link/secret.txt", "r"); }},
        {"write in a linked folder", [&] { return opens("user://folder-link/new.txt", "w"); }},
        {"read through a link inside", [&] { return opens("user://inside-link/ok.txt", "r"); }},
        {"delete in a linked folder",
         [] { return kv->DeleteFile("user://folder-link/secret.txt"); }},
        {"delete a file link", [] { return kv->DeleteFile("user://file-link"); }},
        {"folder in a linked folder", [] { return kv->CreateDirectory("user://folder-link/new"); }},
        {"folder through a dangling link",
         [] { return kv->CreateDirectory("user://dangling-folder/new"); }},
        {"folder at a dangling link", [] { return kv->CreateDirectory("user://dangling-folder"); }},
        {"save in a linked folder", [&] { return saves("folder-link/save.xml"); }},
        {"save over a file link", [&] { return saves("file-link"); }},
        {"save over a dangling link", [&] { return saves("dangling"); }},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(c.attempt()) << c.what;

    EXPECT_EQ(TempTree::Read(outside + "/secret.txt"), "outside");
    std::vector<std::string> left;
    // After all attempts the outside folder may hold only the file it began with. Any created file
    // or folder would show up as an extra entry.
    for (const auto &entry : fs::recursive_directory_iterator(outside))
        left.push_back(entry.path().lexically_relative(outside).string());
    EXPECT_EQ(left, std::vector<std::string>{"secret.txt"});
    // The links must survive too: replacing one with a new file would also count as a write to
    // that name.
    for (const char *link : {"file-link", "folder-link", "dangling", "dangling-folder"})
        EXPECT_TRUE(fs::is_symlink(user + "/" + link)) << link;
    // There are fifteen attempts, and at least ten of them must name the link as the reason, so
    // refusals for some unrelated cause cannot carry the test.
    EXPECT_GE(log->CountContaining(RecordingLog::LOG, "symbolic link"), 10);

    // Plain files and folders below the user folder work as ever, and so does a user folder that
    // is itself a link (the player may keep it anywhere).
    EXPECT_TRUE(opens("user://inside/ok.txt", "r"));
    EXPECT_TRUE(kv->CreateDirectory("user://inside/deeper/still"));
    EXPECT_TRUE(saves("inside/deeper/still/save.xml"));
    EXPECT_TRUE(kv->DeleteFile("user://inside/deeper/still/save.xml"));
    const std::string elsewhere = tree->Root() + "/elsewhere";
    ASSERT_TRUE(TempTree::Write(elsewhere + "/kept.txt", "kept"));
    // The check starts below the user folder. A link that is the user folder itself is followed,
    // and the new file appears in the folder it points to.
    fs::create_symlink(elsewhere, tree->Root() + "/user-link");
    ASSERT_TRUE(KVFS_SetUserFolder((tree->Root() + "/user-link").c_str()));
    EXPECT_EQ(ReadAll("user://kept.txt"), "kept");
    EXPECT_TRUE(opens("user://written.txt", "w"));
    EXPECT_TRUE(TempTree::Exists(elsewhere + "/written.txt"));
    // Works out the folders anew, so the linked user folder set above is no longer in use when the
    // tree is removed.
    KVFS_SetupPaths();
}

// A damaged profile is moved aside by name; the move must stay inside the user folder and never
// follow a link planted there.
TEST_F(FileSystemTest, RenameUserFileMovesFilesOnlyWithinTheUserFolder) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(tree->WriteUser("profiles/2.xml", "damaged"));
    ASSERT_TRUE(tree->WriteUser("profiles/2.xml.bad", "older"));
    // The target already exists and is replaced: its text changes from "older" to "damaged". An
    // earlier backup of the same name is lost this way.
    EXPECT_TRUE(KVFS_RenameUserFile("user://profiles/2.xml", "user://profiles/2.xml.bad"));
    EXPECT_FALSE(TempTree::Exists(tree->UserPath("profiles/2.xml")));
    EXPECT_EQ(TempTree::Read(tree->UserPath("profiles/2.xml.bad")), "damaged");
    EXPECT_TRUE(KVFS_RenameUserFile("user://profiles/2.xml.bad", "user://2.xml"));
    EXPECT_EQ(TempTree::Read(tree->UserPath("2.xml")), "damaged");

    const std::string outside = tree->Root() + "/outside";
    ASSERT_TRUE(TempTree::Write(outside + "/secret.txt", "outside"));
    const std::string user = tree->UserDir();
    fs::create_symlink(outside + "/secret.txt", user + "/file-link");
    fs::create_symlink(outside, user + "/folder-link");
    ASSERT_TRUE(tree->WriteUser("a.xml", "a"));
    ASSERT_TRUE(tree->WriteRes("r.txt", "r"));
    struct Case {
        const char *what;
        const char *from;
        const char *to;
    } cases[] = {
        {"missing source", "user://none.xml", "user://x.xml"},
        {"missing target folder", "user://a.xml", "user://nowhere/a.xml"},
        {"a link as source", "user://file-link", "user://moved"},
        {"into a linked folder", "user://a.xml", "user://folder-link/a.xml"},
        {"out of a linked folder", "user://folder-link/secret.txt", "user://stolen.txt"},
        {"to the resources", "user://a.xml", "res://a.xml"},
        {"from the resources", "res://r.txt", "user://r.txt"},
        {"up and out", "user://a.xml", "user://../a.xml"},
        {"relative", "r.txt", "user://r.txt"},
    };
    for (const Case &c : cases) {
        log->Clear();
        EXPECT_FALSE(KVFS_RenameUserFile(c.from, c.to)) << c.what;
        // Every refusal leaves exactly one line in the log, whatever its kind, so a failed move is
        // neither silent nor reported twice.
        EXPECT_EQ(log->Lines().size(), 1u) << c.what;
    }
    EXPECT_EQ(TempTree::Read(tree->UserPath("a.xml")), "a");
    EXPECT_EQ(TempTree::Read(tree->ResPath("r.txt")), "r");
    EXPECT_EQ(TempTree::Read(outside + "/secret.txt"), "outside");
    EXPECT_FALSE(TempTree::Exists(outside + "/a.xml"));
    EXPECT_TRUE(fs::is_symlink(user + "/file-link"));
}

// The log picks its number from one listing of its folder; a listing never follows a link out of
// the user folder.
TEST_F(FileSystemTest, ListFilesNamesTheRegularFilesOfAFolderAndNoLinks) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(tree->WriteUser("logs/korva-0001.log", "1"));
    ASSERT_TRUE(tree->WriteUser("logs/notes.txt", "n"));
    // This file sits one level deeper and is expected in no result: a listing covers one folder
    // and names neither subfolders nor what they hold.
    ASSERT_TRUE(tree->WriteUser("logs/older/korva-0002.log", "2"));
    const std::string outside = tree->Root() + "/outside";
    ASSERT_TRUE(TempTree::Write(outside + "/secret.txt", "s"));
    fs::create_symlink(outside + "/secret.txt", tree->UserDir() + "/logs/file-link");
    fs::create_symlink(outside, tree->UserDir() + "/linked");
    ASSERT_TRUE(tree->WriteRes("ui/a.lua", "a"));

    struct Case {
        const char *folder;
        bool listed;
        std::vector<std::string> names;
    } cases[] = {
        {"logs://", true, {"korva-0001.log", "notes.txt"}},
        {"user://logs", true, {"korva-0001.log", "notes.txt"}},
        {"res://ui/", true, {"a.lua"}},
        {"user://linked", false, {}},
        {"user://missing", false, {}},
        {"user://logs/korva-0001.log", false, {}},
    };
    for (const Case &c : cases) {
        // The vector starts with an entry of its own. The function must append and leave existing
        // entries alone, also when it returns false.
        std::vector<std::string> names = {"kept"};
        EXPECT_EQ(c.listed, KVFS_ListFiles(c.folder, &names)) << c.folder;
        // The order in which a folder is read is not fixed, so the new names are sorted before
        // comparing. The first entry is left out of the sort because it must stay in front.
        std::sort(names.begin() + 1, names.end());
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.names.begin(), c.names.end());
        EXPECT_EQ(expected, names) << c.folder;
    }
}

TEST_F(FileSystemTest, FoldersAreCreatedPrivateOrSharedWithoutTouchingTheUmask) {
    // umask can only be read by setting it, so the test sets a known value first. The second call
    // both restores the old mask and returns the one in force. The mask belongs to the whole
    // process, so changing it even briefly would affect files made by other threads.
    mode_t previous = umask(022);
    EXPECT_TRUE(kv->CreateDirectory("logs://"));
    EXPECT_TRUE(kv->CreateDirectory("user://profiles/backup"));
    EXPECT_TRUE(kv->CreateDirectory("res://generated/fonts"));
    EXPECT_TRUE(kv->CreateDirectory("user://profiles/backup")); // already there
    mode_t during = umask(previous);
    EXPECT_EQ(during, (mode_t)022);

    struct Case {
        std::string path;
        mode_t mode;
    } cases[] = {
        {tree->UserDir(), 0700},
        {tree->UserDir() + "/logs", 0700},
        {tree->UserPath("profiles"), 0700},
        {tree->UserPath("profiles/backup"), 0700},
        {tree->ResPath("generated"), 0755},
        {tree->ResPath("generated/fonts"), 0755},
    };
    for (const Case &c : cases) {
        struct stat st;
        ASSERT_EQ(stat(c.path.c_str(), &st), 0) << c.path;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.path;
        EXPECT_EQ(st.st_mode & 0777, c.mode) << c.path;
    }
    EXPECT_EQ(log->Count(RecordingLog::LOG, "Creating Directory: 'logs://'..\n"), 1);
}

TEST_F(FileSystemTest, ShortNativePathsMakeOnlyFoldersFromTheFifthCharacterOn) {
    // Relative host paths, so the cases stay inside the temporary tree.
    std::string previous = std::filesystem::current_path().string();
    // The working folder belongs to the whole process, so it is put back at the end, before the
    // tree is deleted.
    std::filesystem::current_path(tree->Root());
    struct Case {
        const char *path;
        bool result;
        const char *created; // null: nothing may appear
    } cases[] = {
        {"ab", false, nullptr},       {"abcd/", false, nullptr}, {"abcde", true, "abcde"},
        {"abcdf/g", true, "abcdf/g"}, {"/", true, nullptr},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(KVFS_MakeDirectories(c.path, 0700), c.result) << c.path;
        if (c.created != nullptr) {
            EXPECT_TRUE(std::filesystem::is_directory(tree->Root() + "/" + c.created)) << c.path;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(tree->Root() + "/ab"));
    EXPECT_FALSE(std::filesystem::exists(tree->Root() + "/abcd"));
    std::filesystem::current_path(previous);
}

// --- Limits
// ---------------------------------------------------------------------------------------

TEST_F(FileSystemTest, NamesBeyondThePathLimitAreRefusedNotCut) {
    // A native path over 511 characters, and a file where its first 511 characters lead.
    std::string rest, native, cut;
    // Folders of 99 letters and a slash are added until the path has at least 600 characters. If
    // character 511 happens to be a slash, the cut path could not name a file, so one more "e" in
    // front shifts every slash by one and the loop tries again.
    for (std::string lead;; lead += "e") {
        rest = lead;
        while ((tree->UserDir() + "/" + rest).size() < 600)
            rest += std::string(99, 'd') + "/";
        rest += "save.xml";
        native = tree->UserDir() + "/" + rest;
        cut = native.substr(0, 511);
        if (cut.back() != '/')
            break;
    }
    // This file stands exactly where a path cut to 511 characters would lead. Code that cut the
    // name would read, overwrite or delete it, and the text check below would show that.
    ASSERT_TRUE(TempTree::Write(cut, "wrong file"));

    std::string name = "user://" + rest;
    EXPECT_EQ(kv->OpenFile(name.c_str(), "r"), nullptr);
    EXPECT_EQ(kv->OpenFile(name.c_str(), "w"), nullptr);
    EXPECT_EQ(KVFS_GetNativePath(name.c_str()), nullptr);
    EXPECT_FALSE(kv->DeleteFile(name.c_str()));
    EXPECT_EQ(TempTree::Read(cut), "wrong file");
    EXPECT_GE(log->CountContaining(RecordingLog::LOG, "longer than 511 characters"), 3);

    // The same for a relative name joined with a search path.
    kv->AddSearchPath("res://", false);
    // 520 letters are over the limit even before the search path is added in front.
    std::string relative = std::string(520, 'r');
    EXPECT_EQ(kv->OpenFile(relative.c_str(), "r"), nullptr);
}

TEST_F(FileSystemTest, AUserFolderBeyondTheFolderLimitIsRefused) {
    // The 250 letters, their slash and the two folder names added below the data home exceed the
    // folder limit of 259 whatever the length of the temporary root.
    std::string deep = tree->Root() + "/" + std::string(250, 'h');
    KVFS_SetBaseFoldersForTesting(tree->ResDir().c_str(), deep.c_str());
    KVFS_Init();
    // The prefix stays known but has an empty folder. Opening must treat that as a refusal, since
    // joining it with "/x.txt" would name a file in the host's root folder.
    EXPECT_STREQ(KVFS_GetPrefixFolder("user"), "");
    EXPECT_STREQ(KVFS_GetPrefixFolder("logs"), "");
    EXPECT_FALSE(KVFS_CreateUserFolders());
    EXPECT_EQ(kv->OpenFile("user://x.txt", "w"), nullptr);
    EXPECT_FALSE(TempTree::Exists(deep));
    EXPECT_GE(log->CountContaining(RecordingLog::LOG, "longer than 259 characters"), 1);
}

// --- Folders
// --------------------------------------------------------------------------------------

TEST_F(FileSystemTest, UserFoldersAreNamedAfterTheDeveloperAndTitle) {
    // With no developer or title set, fallback names fill both levels below the data home.
    EXPECT_EQ(tree->UserDir(), tree->DataHome() + "/Pravel/unknown");

    snprintf(kv_state.developer_name, sizeof(kv_state.developer_name), "%s", "Studio");
    snprintf(kv_state.title_folder, sizeof(kv_state.title_folder), "%s", "Space_Game__Gold");
    // Works out the folders again from the two names just set in the state. The folders on disk
    // are made only by the call after it.
    KVFS_SetupPaths();
    EXPECT_TRUE(KVFS_CreateUserFolders());
    std::string user = tree->DataHome() + "/Studio/Space_Game__Gold";
    EXPECT_STREQ(KVFS_GetPrefixFolder("user"), user.c_str());
    EXPECT_EQ(std::string(KVFS_GetPrefixFolder("logs")), user + "/logs");
    EXPECT_EQ(std::string(KVFS_GetPrefixFolder("cache")), user + "/cache");
    struct stat st;
    ASSERT_EQ(stat(user.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, (mode_t)0700);
    ASSERT_EQ(stat((tree->DataHome() + "/Studio").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, (mode_t)0700);
    // The log and the downloads make their own folders when they need them.
    EXPECT_FALSE(TempTree::Exists(user + "/logs"));
    EXPECT_FALSE(TempTree::Exists(user + "/cache"));
}

// Loaders and the save thread build user:// paths while the frame thread may switch the user
// folder; every path they get must name one whole folder, the old or the new, never a mix.
TEST_F(FileSystemTest, SwitchingTheUserFolderNeverHandsOutAMixedPath) {
    // The two names differ in text and in length, so a path put together from both cannot equal
    // either expected one.
    const std::string folders[2] = {tree->Root() + "/first-user-folder-with-a-long-name",
                                    tree->Root() + "/second"};
    const std::string paths[2] = {folders[0] + "/profiles/save.dat",
                                  folders[1] + "/profiles/save.dat"};
    ASSERT_TRUE(KVFS_SetUserFolder(folders[0].c_str()));

    std::atomic<int> readers_started{0};
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::atomic<int> built{0};
    std::string first_bad;
    std::mutex first_bad_lock;
    // Each round checks two results separately. The native path and the folder may come from
    // different sides of a switch, but each one must be whole.
    auto reader = [&] {
        readers_started++;
        char native[KVFS_MAX_PATH + 1];
        while (!done) {
            bool ok = KVFS_MakeNativePath("user://profiles/save.dat", native, (int)sizeof(native));
            // The returned text is copied into a string at once, so both comparisons below look at
            // the same characters.
            std::string folder = KVFS_GetPrefixFolder("user");
            if (!ok || (native != paths[0] && native != paths[1]) ||
                (folder != folders[0] && folder != folders[1])) {
                // Only the thread that raises the counter from zero stores its example, so the
                // message shows the first bad result and not the latest.
                if (bad++ == 0) {
                    std::lock_guard<std::mutex> guard(first_bad_lock);
                    first_bad = std::string(ok ? native : "(refused)") + " / " + folder;
                }
            }
            built++;
        }
    };
    std::thread a(reader), b(reader);
    // Waits until both readers are running; otherwise the switches could be over before any path
    // had been built.
    while (readers_started < 2)
        std::this_thread::yield();
    // Even rounds select the second folder and odd ones the first. The last round is 19999, so the
    // first folder must be in place at the end.
    for (int i = 0; i < 20000; i++)
        ASSERT_TRUE(KVFS_SetUserFolder(folders[i % 2 == 0 ? 1 : 0].c_str()));
    done = true;
    a.join();
    b.join();
    EXPECT_EQ(bad, 0) << first_bad;
    // Guards against an empty success: without any built path, a count of zero bad ones would
    // prove nothing.
    EXPECT_GT(built, 0);
    EXPECT_STREQ(KVFS_GetPrefixFolder("user"), folders[0].c_str());
}

// Changes one environment variable for the length of a block and puts the former state back at its
// end. A null value removes the variable. The environment belongs to the whole process, so no
// other thread should be using it meanwhile.
class ScopedEnv {
  public:
    ScopedEnv(const char *name, const char *value) : name_(name) {
        const char *old = getenv(name);
        had_ = old != nullptr;
        // The old text is copied before the variable is changed, because the pointer from getenv
        // may not outlive that change. The flag keeps a variable that was unset apart from one
        // that was set to an empty text.
        if (had_)
            old_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

  private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

TEST_F(FileSystemTest, PlatformFoldersFollowTheDataHomeConventionAndTheBuildTree) {
    // res:// falls back to the tree the core was built from: <repo>/res.
    std::string repo = std::filesystem::path(KV_TEST_DATA_DIR).parent_path().parent_path().string();
    // Null for both folders drops the temporary ones, and the platform's own rules apply at the
    // next KVFS_Init.
    KVFS_SetBaseFoldersForTesting(nullptr, nullptr);
    {
        ScopedEnv xdg("XDG_DATA_HOME", (tree->Root() + "/xdg").c_str());
        KVFS_Init();
        EXPECT_EQ(std::string(KVFS_GetPrefixFolder("user")), tree->Root() + "/xdg/Pravel/unknown");
        EXPECT_EQ(std::string(KVFS_GetPrefixFolder("res")), repo + "/res");
    }
    {
        // The data home convention accepts only absolute paths. A relative value is ignored, and
        // the folder comes from HOME with .local/share below it.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/ignored");
        ScopedEnv home("HOME", (tree->Root() + "/home").c_str());
        KVFS_Init();
        EXPECT_EQ(std::string(KVFS_GetPrefixFolder("user")),
                  tree->Root() + "/home/.local/share/Pravel/unknown");
    }
    // Finding the folders creates nothing.
    EXPECT_FALSE(TempTree::Exists(tree->Root() + "/xdg"));
    EXPECT_FALSE(TempTree::Exists(tree->Root() + "/home"));
}

// --- Finding search paths and package members
// -----------------------------------------------------

TEST_F(FileSystemTest, FindSearchPathForPrefersExistingFilesAndLeavesNoProbe) {
    ASSERT_TRUE(tree->WriteRes("data-src/fonts/big.mft", "font"));
    // The file serves only to make data/fonts exist, so that a new font could be created there.
    ASSERT_TRUE(TempTree::Write(tree->ResPath("data/fonts/.keep"), ""));
    kv->AddSearchPath("res://missing/", false);
    kv->AddSearchPath("res://data/", false);
    kv->AddSearchPath("res://data-src/", false);

    // True asks for an existing file. "missing" has no such folder and "data" has the folder but
    // not the font, so the third path answers.
    EXPECT_STREQ(KVFS_FindSearchPathFor("fonts/big.mft", true), "res://data-src/fonts/big.mft");
    EXPECT_EQ(KVFS_FindSearchPathFor("fonts/new.mft", true), nullptr);
    // "missing" has no fonts folder to create the file in; "data" has.
    EXPECT_STREQ(KVFS_FindSearchPathFor("fonts/new.mft", false), "res://data/fonts/new.mft");
    // Finding out whether a file could be created must leave no file behind and no handle counted
    // as open.
    EXPECT_FALSE(TempTree::Exists(tree->ResPath("data/fonts/new.mft")));
    EXPECT_EQ(KVFS_GetNumFilesOpen(), 0);
}

TEST_F(FileSystemTest, FindFilesListsPackageMembersDirectlyInTheFolder) {
    // "ui.xml", "ui" and "uix/e.xml" begin with the folder's letters but do not lie in it, so a
    // comparison without the slash would wrongly list them. "ui/sub/c.xml" belongs only to a
    // recursive listing.
    FakePackageOpener *packages = new FakePackageOpener(
        {"ui/a.xml", "ui/sub/c.xml", "ui.xml", "ui", "ui/d.lua", "uix/e.xml", "ui/b.xml"});
    KVFS_AddOpener(packages, 0);
    KVFS_SetPackageOpener(packages);
    kv->AddSearchPath("res://", false);
    kv->AddSearchPath("res://pkg/", false);

    struct Case {
        const char *folder;
        const char *wildcard;
        bool recurse;
        std::vector<std::string> names;
    } cases[] = {
        {"ui", "*.xml", false, {"ui/a.xml", "ui/b.xml"}},
        {"ui/", "*.xml", false, {"ui/a.xml", "ui/b.xml"}},
        {"ui", "*.*", false, {"ui/a.xml", "ui/d.lua", "ui/b.xml"}},
        {"ui", "*.xml", true, {"ui/a.xml", "ui/sub/c.xml", "ui/b.xml"}},
        {"ui", "*.ogg", false, {}},
        {"sfx", "*.ogg", false, {}},
    };
    for (const Case &c : cases) {
        // The list starts with a meaningless pointer and count. FindFiles has to overwrite both
        // even when nothing matches; otherwise the loop below would read through them.
        KvFileList list = {(char **)0x1, 99};
        bool found = kv->FindFiles(&list, c.folder, c.wildcard, c.recurse);
        EXPECT_EQ(found, !c.names.empty()) << c.folder << " " << c.wildcard;
        std::vector<std::string> names;
        for (int i = 0; i < list.count; i++)
            names.push_back(list.names[i]);
        EXPECT_EQ(names, c.names) << c.folder << " " << c.wildcard;
        // Freeing also resets the list to null and zero, and it must accept the empty list left by
        // a search without matches.
        kv->FreeFileList(&list);
        EXPECT_EQ(list.names, nullptr);
        EXPECT_EQ(list.count, 0);
    }
    EXPECT_TRUE(log->Texts(RecordingLog::POPUP).empty());
}

// In developer mode a real file beside a package is read instead of the member of that name
// (the editors save there), so the listing names such files too: after the members, once each,
// those that match and can be opened by their name; the recursion enters no linked folder.
// Folders of search paths without a package ("res://") stay unlisted, and outside developer mode
// only members are listed.
TEST_F(FileSystemTest, FindFilesInDeveloperModeAlsoListsTheRealFilesBesideThePackage) {
    FakePackageOpener *packages = new FakePackageOpener({"ui/a.xml", "ui/b.xml", "ui/sub/c.xml"});
    KVFS_AddOpener(packages, 0);
    KVFS_SetPackageOpener(packages);
    kv->AddSearchPath("res://", false);
    kv->AddSearchPath("res://pkg/", false);
    // Two of these files share their names with members and must not be listed twice. The others
    // test the filters: a wrong extension, a hidden name, a name with a space that could not be
    // opened, and two files outside the package's folder.
    for (const char *file : {"pkg/ui/b.xml", "pkg/ui/new.xml", "pkg/ui/sub/d.xml",
                             "pkg/ui/readme.txt", "pkg/ui/.hidden.xml", "pkg/ui/bad name.xml",
                             "pkg/ui/sub/c.xml", "ui/plain.xml", "other/linked.xml"})
        ASSERT_TRUE(tree->WriteRes(file, "<root/>"));
    namespace fs = std::filesystem;
    fs::create_symlink(tree->ResPath("other/linked.xml"), tree->ResPath("pkg/ui/link.xml"));
    // The link leads back to a folder above it, so a recursion that followed it would list the
    // same files under ever longer names.
    fs::create_directory_symlink(tree->ResPath("pkg/ui"), tree->ResPath("pkg/ui/sub/loop"));

    // With recursion the three members come first, then link.xml, new.xml and sub/d.xml; b.xml and
    // sub/c.xml are already there as members. The folder name with ".." lists nothing, although it
    // would lead to real files on disk.
    struct Case {
        bool developer;
        const char *folder;
        bool recurse;
        std::vector<std::string> names;
    } cases[] = {
        {true, "ui", false, {"ui/a.xml", "ui/b.xml", "ui/link.xml", "ui/new.xml"}},
        {true,
         "ui/",
         true,
         {"ui/a.xml", "ui/b.xml", "ui/sub/c.xml", "ui/link.xml", "ui/new.xml", "ui/sub/d.xml"}},
        {true, "ui/sub", false, {"ui/sub/c.xml", "ui/sub/d.xml"}},
        {true, "ui/../pkg/ui", false, {}},
        {false, "ui", true, {"ui/a.xml", "ui/b.xml", "ui/sub/c.xml"}},
    };
    for (const Case &c : cases) {
        // The mode is switched for each row with the same files on disk, so the last row differs
        // only in leaving the real files out.
        kv_state.developer_mode = c.developer;
        KvFileList list = {nullptr, 0};
        EXPECT_EQ(!c.names.empty(), kv->FindFiles(&list, c.folder, "*.xml", c.recurse));
        std::vector<std::string> names;
        for (int i = 0; i < list.count; i++)
            names.push_back(list.names[i]);
        EXPECT_EQ(c.names, names) << c.folder << (c.developer ? " in developer mode" : "");
        kv->FreeFileList(&list);
    }
    // What is listed opens by its name.
    kv_state.developer_mode = true;
    EXPECT_EQ("<root/>", ReadAll("ui/new.xml"));
    // Switched off again so that the rest of the program does not run in developer mode.
    kv_state.developer_mode = false;
}

TEST_F(FileSystemTest, FindFilesRefusesWhatItCannotList) {
    FakePackageOpener *packages = new FakePackageOpener({"ui/a.xml"});
    KVFS_AddOpener(packages, 0);
    KVFS_SetPackageOpener(packages);
    kv->AddSearchPath("res://pkg/", false);
    KvFileList list = {nullptr, 0};

    // A bare "*" is refused with a popup here, although KVFS_MatchWildcard accepts it for single
    // names.
    EXPECT_FALSE(kv->FindFiles(&list, "ui", "*", false));
    EXPECT_EQ(log->Count(RecordingLog::POPUP,
                         "FindFiles wildcard '*' is not implemented yet for file paks. Please use "
                         "simple wildcards like '*.ogg'\n"),
              1);
    // This call breaks two rules at once, recursion and a prefix, and each is reported in a popup
    // of its own.
    EXPECT_FALSE(kv->FindFiles(&list, "res://ui", "*.xml", true));
    EXPECT_EQ(log->Count(RecordingLog::POPUP,
                         "FindFiles subdir recursing is not implemented yet for external files. "
                         "Forcing parm recurse_subdirs to false.\n"),
              1);
    EXPECT_EQ(log->Count(RecordingLog::POPUP, "FindFiles with prefixes is not implemented yet.'\n"),
              1);
    EXPECT_FALSE(kv->FindFiles(&list, "user://ui", "*.xml", false));
    EXPECT_EQ(log->Count(RecordingLog::POPUP,
                         "KVFS_FindFiles should be passed only res:// paths or paths without "
                         "prefix. 'user://' not permitted. Returning 0 files.\n"),
              1);
    EXPECT_FALSE(kv->FindFiles(nullptr, "ui", "*.xml", false));
    EXPECT_FALSE(kv->FindFiles(&list, nullptr, "*.xml", false));
    // After all these refusals the list is still null and zero, so there is nothing to free.
    EXPECT_EQ(list.names, nullptr);
    EXPECT_EQ(list.count, 0);
}

} // namespace
