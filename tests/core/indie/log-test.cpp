// test-labels: threads
#include "log.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core-state.h"
#include "file-system.h"
#include "headless-platform.h"
#include "popup-capture.h"
#include "temp-tree.h"
#include "test-clock.h"
#include "test-program.h"
#include "threads.h"

namespace {

// Checks how text passed to kv ends up in the in-memory history, on the platform, in popups and in
// a numbered log file. The fixture builds a core state with a fixed clock; a test then calls Open
// with its settings, logs through kv, and compares copies of the history taken under the log lock.
// The file tests add a temporary folder and read the log back from disk. The console and state are
// globals shared by the tests, so they are closed and reset after each one.
struct Recorded {
    int level;
    int number;
    std::string text;
    std::string thread;
};

// Reads in binary so that line breaks compare byte for byte. A missing file gives an empty string,
// the same as an empty file.
std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// Replaces what the file held. The stream closes on return, so the contents can be read back by
// path at once.
void WriteFile(const std::string &path, const std::string &contents) {
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

class LogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The fixed time is where the expected "2014-03-03" and "[07:05.09]" in the tests below
        // come from.
        clock.SetLocalDate(2014, 3, 3, 7, 5, 9);
        KVI_CreateThreadRecordMutex();
        platform.Install();
        program.Install();
        KVI_ResetState(nullptr);
        KVI_SetMainThread();
        KVI_CreateCoreMutexes();
        ASSERT_TRUE(KVI_LoadProgram());
    }

    // The log is closed and reset while its mutexes still exist; these then go in the reverse of
    // the order SetUp made them.
    void TearDown() override {
        KVI_CloseLog(&kv_console);
        KVI_ResetLogState();
        KVI_FreeCoreMutexes();
        KVI_DestroyThreadRecordMutex();
    }

    // Opens the log as pre-initialisation does after reading the configuration.
    void Open(bool console = true, int verbose = 0, bool logging = false) {
        // The settings go in before KVI_OpenLog, because opening already depends on them: it
        // decides there whether a file is made and whether the start line passes the verbose
        // level.
        kv_state.console = console;
        kv_state.verbose_level = verbose;
        kv_state.logging = logging;
        ASSERT_TRUE(KVI_OpenLog(&kv_console));
    }

    // The run has reached the end of the core's initialisation.
    void SetDeveloperMode(bool on) {
        // Both flags matter: with developer mode on but initialisation unfinished, popups are
        // shown without being logged; with it off they are not shown at all.
        program.record.parms.developer_mode = on;
        kv_state.initialized = true;
    }

    // Copies the lines while holding the log lock, so the result stays valid after later prints
    // push old lines out of the history.
    std::vector<Recorded> History() {
        std::vector<Recorded> lines;
        KVI_LockLog();
        for (int i = 0; i < kv_console.history.Count(); i++) {
            const KvLogLine &line = kv_console.history[i];
            // The marker line at the head of a full history has no thread name, and a std::string
            // must not be built from a null pointer.
            lines.push_back({line.level, line.line_number, line.text,
                             line.thread_name ? line.thread_name : "(null)"});
        }
        KVI_UnlockLog();
        return lines;
    }

    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const Recorded &line : History())
            texts.push_back(line.text);
        return texts;
    }

    TestClock clock;
    HeadlessPlatform platform;
    TestProgram program;
};

TEST_F(LogTest, OpeningRecordsTheStartDateAsTheFirstLine) {
    Open();
    std::vector<Recorded> lines = History();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("Logging started on 2014-03-03.", lines[0].text);
    EXPECT_EQ(1, lines[0].number);
    EXPECT_EQ(KV_LOG_INFO, lines[0].level);
    EXPECT_EQ("MAIN", lines[0].thread);
    EXPECT_EQ(1, kv_console.counters[KV_LOG_INFO]);
    // 0xA7 is 167, which as a signed byte is 167 - 256 = -89.
    EXPECT_EQ((int8_t)0xA7, kv_console.toggle_key); // the default key -89
}

TEST_F(LogTest, LevelsBelowTheVerboseLevelAreDroppedAndOddLevelsCountAsErrors) {
    Open(true, 1);
    struct Case {
        const char *what;
        int level; // -1 for kv->Print
        // The formatted length when the line passes the filter, such as 7 for "warning", and 0
        // when it is dropped.
        int result_length;
        bool recorded;
        int counted_as; // -1 when not counted at all
    };
    // With verbose level 1, plain prints and infos fall below the limit. Level 9 lies beyond the
    // eight counters, so it must be turned into an error before it is counted.
    const Case cases[] = {
        {"print", -1, 0, false, -1},
        {"info", KV_LOG_INFO, 0, false, -1},
        {"warning", KV_LOG_WARNING, 7, true, KV_LOG_WARNING},
        {"error", KV_LOG_ERROR, 5, true, KV_LOG_ERROR},
        {"system", KV_LOG_SYSTEM, 6, true, KV_LOG_SYSTEM},
        {"level nine", 9, 10, true, KV_LOG_ERROR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int counters_before[8];
        // All eight counters are saved, so that a line counted under a wrong level shows up as
        // well as one not counted.
        memcpy(counters_before, kv_console.counters, sizeof(counters_before));
        size_t before = History().size();
        int result = c.level < 0 ? kv->Print("%s", c.what) : kv->Log(c.level, "%s", c.what);
        EXPECT_EQ(c.result_length, result);
        std::vector<Recorded> lines = History();
        ASSERT_EQ(before + (c.recorded ? 1 : 0), lines.size());
        if (c.recorded) {
            EXPECT_EQ(c.what, lines.back().text);
            EXPECT_EQ(c.counted_as, lines.back().level);
        }
        for (int level = 0; level < 8; level++) {
            int expected = counters_before[level] + (level == c.counted_as ? 1 : 0);
            EXPECT_EQ(expected, kv_console.counters[level]) << "level " << level;
        }
    }

    // The writer itself counts a line below the verbose level without recording it.
    KVI_LockLog();
    // Called directly, the writer leaves locking to its caller, hence the lock around it.
    KVI_LogText(&kv_console, KV_LOG_INFO, "typed");
    KVI_UnlockLog();
    // Exactly 1: the start line and the dropped rows of the table never reached the writer, so
    // only "typed" was counted.
    EXPECT_EQ(1, kv_console.counters[KV_LOG_INFO]);
    EXPECT_EQ("level nine", History().back().text);
}

TEST_F(LogTest, TextsOfSeveralLinesAreRecordedLineByLine) {
    Open();
    struct Case {
        const char *text;
        std::vector<std::string> entries;
    };
    // A text with a single line keeps its final break, but once a text is split the pieces lose
    // theirs: "one\n\ntwo\n" gives "one" and "two", without breaks.
    const Case cases[] = {
        {"one\n", {"one\n"}}, // a final line break is kept and starts no new line
        {"one\ntwo", {"one", "two"}},
        {"\n", {"\n"}},
        {"one\n\ntwo\n", {"one", "two"}}, // empty lines are not recorded
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Recorded> before = History();
        kv->Print("%s", c.text);
        std::vector<Recorded> after = History();
        ASSERT_EQ(before.size() + c.entries.size(), after.size());
        for (size_t i = 0; i < c.entries.size(); i++) {
            const Recorded &line = after[before.size() + i];
            EXPECT_EQ(c.entries[i], line.text);
            // Each piece gets a number of its own, following on from the last line before the
            // print.
            EXPECT_EQ(before.back().number + 1 + (int)i, line.number);
        }
    }
    // Every recorded line was counted, and the empty text once more.
    EXPECT_EQ(1 + 1 + 2 + 1 + 2 + 1, kv_console.counters[KV_LOG_INFO]);
}

TEST_F(LogTest, PrintReturnsTheFormattedLengthAndCutsAt4095Characters) {
    Open();
    std::string long_text(5000, 'q');
    // The result is the length the whole text would have, as with snprintf, so it does not reveal
    // that the stored text was cut.
    EXPECT_EQ(5000, kv->Print("%s", long_text.c_str()));
    EXPECT_EQ(std::string(4095, 'q'), History().back().text);
}

TEST_F(LogTest, TheHistoryKeeps8192LinesBehindAMarker) {
    Open();
    KVI_LockLog();
    // With the start line as number 1 this makes 8193 lines, one more than the history holds.
    for (int i = 2; i <= 8193; i++)
        KVI_LogText(&kv_console, KV_LOG_INFO, std::to_string(i).c_str());
    KVI_UnlockLog();

    std::vector<Recorded> lines = History();
    ASSERT_EQ(8192u, lines.size());
    EXPECT_EQ("...", lines[0].text);
    EXPECT_EQ(0, lines[0].number);
    EXPECT_EQ(KV_LOG_SYSTEM, lines[0].level);
    EXPECT_EQ("(null)", lines[0].thread);
    // The marker takes one of the 8192 places, leaving 8191 for real lines: 3 to 8193. So the
    // first overflow costs two lines, 1 and 2.
    EXPECT_EQ(3, lines[1].number);
    EXPECT_EQ(8193, lines.back().number);

    kv->Print("8194");
    lines = History();
    ASSERT_EQ(8192u, lines.size());
    EXPECT_EQ("...", lines[0].text);
    EXPECT_EQ(4, lines[1].number);
    EXPECT_EQ("8194", lines.back().text);
    EXPECT_EQ(8194, kv_console.line_counter);
}

TEST_F(LogTest, LinesCarryTheNameOfTheThreadThatWroteThem) {
    Open();
    // The name belongs to the calling thread, so the worker registers itself before it prints and
    // unregisters before it ends.
    std::thread worker([] {
        KVI_RegisterThread(KV_StrDup("Loader"));
        kv->Print("from the loader");
        KVI_UnregisterThread();
    });
    worker.join();
    EXPECT_EQ("Loader", History().back().thread);
    EXPECT_EQ("from the loader", History().back().text);
}

TEST_F(LogTest, DeveloperModeSendsTheTextAndThenEachLineToThePlatform) {
    Open();
    kv->Print("before");
    EXPECT_TRUE(platform.LogLines().empty());

    SetDeveloperMode(true);
    kv->Print("a\nb");
    // The unsplit text comes first, then its pieces, so a text of two lines reaches the platform
    // three times.
    std::vector<std::string> expected = {"a\nb", "a", "b"};
    EXPECT_EQ(expected, platform.LogLines());
}

// A platform whose log hook logs again, as a hook that reports its own trouble would.
class ChattyPlatform : public HeadlessPlatform {
  public:
    // The base class still collects the line; the nested kv->Log then runs while the writer is in
    // the middle of its own line.
    void LogLine(const char *text) override {
        HeadlessPlatform::LogLine(text);
        if (kv)
            kv->Log(KV_LOG_WARNING, "hook saw %s", text);
    }
};

TEST_F(LogTest, LoggingFromInsideTheWriterIsDroppedInsteadOfDeadlocking) {
    ChattyPlatform chatty;
    chatty.Install();
    Open();
    SetDeveloperMode(true);
    EXPECT_EQ(5, kv->Print("hello"));
    EXPECT_EQ("hello", History().back().text);
    // The nested warnings are dropped before they are counted, while the outer print still returns
    // its full length, 5.
    EXPECT_EQ(0, kv_console.counters[KV_LOG_WARNING]);
    // The chatty platform dies with this test body, so the fixture's platform is put back before
    // TearDown runs.
    platform.Install();
}

TEST_F(LogTest, WithTheConsoleOffNothingIsRecorded) {
    // Opening still succeeds with the console off; Open asserts that.
    Open(false);
    SetDeveloperMode(true);
    EXPECT_EQ(0, kv_console.enabled);
    kv->Print("unseen");
    kv->Log(KV_LOG_ERROR, "unseen");
    EXPECT_TRUE(History().empty());
    EXPECT_TRUE(platform.LogLines().empty());
    EXPECT_EQ(0, kv_console.counters[KV_LOG_ERROR]);
}

TEST_F(LogTest, LinesBeforeOpeningAreDropped) {
    kv->Print("configuration read");
    Open();
    ASSERT_EQ(1u, History().size());
    EXPECT_EQ("Logging started on 2014-03-03.", History()[0].text);
}

// --- Popups ----------------------------------------------------------------------------------

TEST_F(LogTest, PopupsDoNothingBeforeDeveloperModeIsSet) {
    Open();
    EXPECT_EQ(0, kv->Popup(KV_LOG_WARNING, "early %d", 1));
    EXPECT_TRUE(platform.message_boxes.empty());

    // Set in the program record near the end of initialisation; off means never.
    program.record.parms.developer_mode = false;
    kv_state.initialized = true;
    EXPECT_EQ(0, kv->Popup(KV_LOG_ERROR, "never"));
    EXPECT_TRUE(platform.message_boxes.empty());
    // The one line is the start line: a popup that is not shown in this mode leaves nothing in the
    // history either.
    EXPECT_EQ(1u, History().size());
}

TEST_F(LogTest, APopupIsLoggedEveryTimeButShownOnce) {
    Open();
    SetDeveloperMode(true);
    platform.message_box_result = 4;
    // A first showing returns the answer of the message box, here 4. The repeat opens no box and
    // returns 1, and the new text gets a box again. Repeats are recognised by the formatted text,
    // not by the call.
    EXPECT_EQ(4, kv->Popup(KV_LOG_WARNING, "Fix %s", "this"));
    EXPECT_EQ(1, kv->Popup(KV_LOG_WARNING, "Fix %s", "this"));
    EXPECT_EQ(4, kv->Popup(KV_LOG_ERROR, "Fix that"));

    ASSERT_EQ(2u, platform.message_boxes.size());
    EXPECT_EQ(KV_LOG_WARNING, platform.message_boxes[0].level);
    EXPECT_EQ("Fix this", platform.message_boxes[0].text);
    EXPECT_EQ("Fix that", platform.message_boxes[1].text);

    std::vector<Recorded> lines = History();
    // The start line and three popups: the repeat is logged although it was not shown.
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ("[POPUP] Fix this", lines[1].text);
    EXPECT_EQ(KV_LOG_WARNING, lines[1].level);
    EXPECT_EQ("[POPUP] Fix this", lines[2].text);
    EXPECT_EQ("[POPUP] Fix that", lines[3].text);
    EXPECT_EQ(KV_LOG_ERROR, lines[3].level);
}

TEST_F(LogTest, PopupsBeforeInitialisationCompletesAreShownButNotLogged) {
    Open();
    program.record.parms.developer_mode = true;
    kv_state.initialized = false;
    EXPECT_EQ(4, kv->Popup(KV_LOG_ERROR, "window failed"));
    EXPECT_EQ(1u, platform.message_boxes.size());
    EXPECT_EQ(1u, History().size());
}

TEST_F(LogTest, PopupsBelowTheVerboseLevelAreFilteredOut) {
    // Level 2 lies above KV_LOG_WARNING, so the popup is dropped before a box is considered and
    // returns 0.
    Open(true, 2);
    SetDeveloperMode(true);
    EXPECT_EQ(0, kv->Popup(KV_LOG_WARNING, "minor"));
    EXPECT_TRUE(platform.message_boxes.empty());
}

TEST_F(LogTest, APopupFromAnotherThreadWaitsForTheFrameEnd) {
    Open();
    SetDeveloperMode(true);
    int result = 0;
    int repeated = 0;
    // The worker writes both results through references; they are read only after the join, which
    // makes that free of a race.
    std::thread worker([&] {
        result = kv->Popup(KV_LOG_ERROR, "loader trouble %d", 7);
        repeated = kv->Popup(KV_LOG_ERROR, "loader trouble %d", 7);
    });
    worker.join();
    // The caller gets 4 at once, although no box has been shown yet; it does not wait for the main
    // thread.
    EXPECT_EQ(4, result);
    EXPECT_EQ(1, repeated);
    EXPECT_TRUE(platform.message_boxes.empty());
    // The repeat was recognised when it was raised, not when the queue is shown, so only one entry
    // waits.
    EXPECT_EQ(1, KVI_GetQueuedPopupCount());

    // Draining runs on the main thread, which is where the box may open; the queued popup keeps
    // its level and formatted text until then.
    KVI_DrainPopups();
    ASSERT_EQ(1u, platform.message_boxes.size());
    EXPECT_EQ(KV_LOG_ERROR, platform.message_boxes[0].level);
    EXPECT_EQ("loader trouble 7", platform.message_boxes[0].text);
    EXPECT_EQ(0, KVI_GetQueuedPopupCount());

    // A second drain finds the queue empty and must not show the popup again.
    KVI_DrainPopups();
    EXPECT_EQ(1u, platform.message_boxes.size());
}

// What a test sees of popups through the observer, in each mode: every popup that the verbose
// level lets through, repeats included, whether or not developer mode logs and shows it.
TEST_F(LogTest, ThePopupObserverSeesEveryPopupInEitherMode) {
    // Opening at the warning level drops the start line, so the logged column counts popups only:
    // two in developer mode, of which one gets a box.
    const struct {
        bool developer;
        size_t shown;  // message boxes
        size_t logged; // history lines
    } cases[] = {{false, 0, 0}, {true, 1, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.developer ? "developer mode" : "without developer mode");
        // Both rounds share one fixture, so history, counters and message boxes start from nothing
        // each time; otherwise the second round would also count what the first left behind.
        KVI_ResetLogState();
        Open(true, KV_LOG_WARNING);
        platform.message_boxes.clear();
        SetDeveloperMode(c.developer);
        // Lives for one round, so its texts are those of that round only.
        PopupCapture popups;
        kv->Popup(KV_LOG_WARNING, "WARNING: ExecLuaFile: File '%s' not found.\n", "ui/a.lua");
        kv->Popup(KV_LOG_WARNING, "WARNING: ExecLuaFile: File '%s' not found.\n", "ui/a.lua");
        kv->Popup(KV_LOG_INFO, "below the verbose level");
        const std::string text = "WARNING: ExecLuaFile: File 'ui/a.lua' not found.\n";
        EXPECT_EQ(std::vector<std::string>({text, text}), popups.Texts());
        EXPECT_EQ(c.shown, platform.message_boxes.size());
        EXPECT_EQ(c.logged, History().size());
    }
    // A popup raised on another thread is seen there and then, not at the frame end.
    PopupCapture popups;
    // Developer mode is still on from the last round, so the box itself would wait for a drain.
    // None happens here, yet the observer already has the text.
    std::thread worker([] { kv->Popup(KV_LOG_ERROR, "loader trouble %d", 7); });
    worker.join();
    EXPECT_EQ(std::vector<std::string>({"loader trouble 7"}), popups.Texts());
}

// --- The log file ----------------------------------------------------------------------------

class LogFileTest : public LogTest {
  protected:
    void SetUp() override {
        LogTest::SetUp();
        tree.reset(new TempTree());
        // Only the path is set. Opening a log creates the folder when it is missing, as the tests
        // that do not make it themselves rely on.
        logs = tree->UserDir() + "/logs";
    }

    // The base class closes the log first, so the tree is not removed while a file inside it is
    // still open.
    void TearDown() override {
        LogTest::TearDown();
        tree.reset();
    }

    // Pads the number to four digits, so 4 gives "/korva-0004.log"; the leading slash joins it to
    // the folder.
    std::string LogFile(int number) {
        char name[32];
        snprintf(name, sizeof(name), "/korva-%.4d.log", number);
        return logs + name;
    }

    std::unique_ptr<TempTree> tree;
    std::string logs;
};

const char *const kHeader = "Pravel KV (API 1243 + core 2309)\n"
                            "--------------------------------\n";

TEST_F(LogFileTest, TheLogTakesTheFirstFreeNumber) {
    ASSERT_EQ(0, mkdir(logs.c_str(), 0700));
    for (int n = 1; n <= 3; n++)
        WriteFile(LogFile(n), "old\n");
    Open(true, 0, true);
    EXPECT_EQ("old\n", ReadFile(LogFile(3)));
    // Lines from the main thread carry number and time but no thread name.
    EXPECT_EQ(std::string(kHeader) + "0001: [07:05.09] Logging started on 2014-03-03.\n",
              ReadFile(LogFile(4)));
    // The prefix ends in its own '/'.
    EXPECT_STREQ("logs://korva-0004.log", kv_console.file_path);
}

TEST_F(LogFileTest, TheFirstGapIsTakenAndOtherNamesInTheFolderDoNotCount) {
    // Each row lists the files already there and the name the next log must get. With 1, 2 and 4
    // present the answer is 3, not 5: the search takes the lowest free number, not the highest
    // plus one.
    const struct {
        std::vector<std::string> present;
        const char *expected;
    } cases[] = {
        {{}, "logs://korva-0001.log"},
        {{"korva-0001.log", "korva-0002.log", "korva-0004.log"}, "logs://korva-0003.log"},
        {{"korva-0002.log", "korva-0003.log"}, "logs://korva-0001.log"},
        // Names that only look like logs leave their numbers free.
        {{"korva-0001.log", "korva-2.log", "korva-0002.log.old", "korva-000x.log", "other.log",
          "korva-0002.txt"},
         "logs://korva-0002.log"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        // The log of the previous round is closed and its state reset before its folder is deleted
        // and a new one opened.
        KVI_CloseLog(&kv_console);
        KVI_ResetLogState();
        std::filesystem::remove_all(logs);
        ASSERT_TRUE(std::filesystem::create_directory(logs));
        for (const std::string &name : c.present)
            WriteFile(logs + "/" + name, "old\n");
        Open(true, 0, true);
        EXPECT_STREQ(c.expected, kv_console.file_path);
        // Whatever number is chosen, the files that were there must keep their contents.
        for (const std::string &name : c.present)
            EXPECT_EQ("old\n", ReadFile(logs + "/" + name)) << name;
    }
}

TEST_F(LogFileTest, EveryLineIsInTheFileAsSoonAsItIsLogged) {
    Open(true, 0, true);
    kv->Log(KV_LOG_WARNING, "ends with a break\n");
    std::thread worker([] {
        KVI_RegisterThread(KV_StrDup("Loader"));
        kv->Print("from the loader");
        KVI_UnregisterThread();
    });
    worker.join();
    kv->Print("two\nlines");

    // The file is read while the log is still open, so each line must have been flushed. A missing
    // final break is added and an existing one is not doubled; only the worker's line names its
    // thread, and the split text takes numbers 4 and 5.
    std::string expected = std::string(kHeader) +
                           "0001: [07:05.09] Logging started on 2014-03-03.\n"
                           "0002: [07:05.09] ends with a break\n"
                           "0003: [07:05.09] [Loader]> from the loader\n"
                           "0004: [07:05.09] two\n"
                           "0005: [07:05.09] lines\n";
    EXPECT_EQ(expected, ReadFile(LogFile(1)));
}

TEST_F(LogFileTest, FileLinesAreCutAt1023CharactersAndStillEndTheLine) {
    Open(true, 0, true);
    kv->Print("%s\n", std::string(2000, 'z').c_str());
    kv->Print("next");
    std::string contents = ReadFile(LogFile(1));
    std::string prefix = "0002: [07:05.09] ";
    // The limit includes the prefix: "0002: [07:05.09] " is 17 characters, which leaves 1023 - 17
    // = 1006 of the text. The break is added after the cut, so the next line still starts on its
    // own.
    std::string cut = prefix + std::string(1023 - prefix.size(), 'z') + "\n";
    EXPECT_NE(std::string::npos, contents.find(cut + "0003: [07:05.09] next\n"));
}

TEST_F(LogFileTest, ShutdownWritesTheSummaryAndClosesTheFile) {
    Open(true, 0, true);
    kv->Log(KV_LOG_ERROR, "e");
    kv->Log(KV_LOG_WARNING, "w1");
    kv->Log(KV_LOG_WARNING, "w2");
    // Left open on purpose, so that the summary has a file to report.
    KvFileHandle *forgotten = kv->OpenFile("user://forgotten.txt", "wb");
    ASSERT_NE(nullptr, forgotten);

    // The summary goes through the log itself, so it has to be written before the log is closed.
    KVI_WriteLogSummary(&kv_console);
    KVI_CloseLog(&kv_console);
    EXPECT_EQ(0, kv_console.enabled);
    EXPECT_EQ(nullptr, kv_console.file);
    EXPECT_EQ(1, KVFS_GetNumFilesOpen()); // the log's own handle is closed
    kv->CloseFile(forgotten);

    std::string contents = ReadFile(LogFile(1));
    // The start line is the 1 info. The open files number 1 although the log's own handle was open
    // too, so that one is left out of the count.
    const std::string tail = "0005: [07:05.09] KORVA log: 1 errors, 2 warnings, 1 infos.\n"
                             "0006: [07:05.09] 1 files left open..\n";
    ASSERT_GE(contents.size(), tail.size());
    EXPECT_EQ(tail, contents.substr(contents.size() - tail.size()));

    // Lines after closing go nowhere.
    kv->Print("after");
    EXPECT_EQ(contents, ReadFile(LogFile(1)));
}

TEST_F(LogFileTest, AtVerboseLevelOneTheSummaryIsNotRecorded) {
    Open(true, 1, true);
    kv->Log(KV_LOG_WARNING, "w");
    KVI_WriteLogSummary(&kv_console);
    KVI_CloseLog(&kv_console);
    // Start line and summary are infos and are dropped at level 1. Dropped lines use up no number,
    // so the warning is 0001; the header is written regardless.
    EXPECT_EQ(std::string(kHeader) + "0001: [07:05.09] w\n", ReadFile(LogFile(1)));
}

TEST_F(LogFileTest, WithoutLoggingOnlyTheHistoryIsKept) {
    Open(true, 0, false);
    kv->Print("memory only");
    EXPECT_EQ(nullptr, kv_console.file);
    struct stat st;
    // A result other than 0 from stat means that no such file exists.
    EXPECT_NE(0, stat(LogFile(1).c_str(), &st));
    EXPECT_EQ("memory only", History().back().text);
}

TEST_F(LogFileTest, ALogFileThatCannotBeCreatedLeavesTheLogInMemory) {
    // A plain file where the logs folder should be.
    WriteFile(logs, "in the way");
    Open(true, 0, true);
    EXPECT_EQ(1, kv_console.enabled);
    // Failing to create the file does not fail the opening: the console stays enabled, only
    // writing to file is switched off, and a warning follows the start line.
    EXPECT_EQ(0, kv_console.to_file);
    std::vector<Recorded> lines = History();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("Unable to allocate file for the logs.\n", lines[1].text);
    EXPECT_EQ(KV_LOG_WARNING, lines[1].level);
    EXPECT_EQ("in the way", ReadFile(logs));
}

TEST_F(LogFileTest, TheFileStopsAtItsLimitWithOneLineSayingSo) {
    kv_state.logging_limit_mb = 1;
    Open(true, 0, true);
    // A file line is about 920 bytes with its prefix, below the cut at 1023, so the limit of
    // 1048576 bytes is met after some 1140 of the 2000 lines.
    const std::string filler(900, 'x');
    // About 1.9 MB of lines.
    for (int i = 0; i < 2000; i++)
        kv->Print("%s %d", filler.c_str(), i);
    kv->Print("after the limit");

    std::string contents = ReadFile(LogFile(1));
    EXPECT_LE(contents.size(), 1024u * 1024u);
    // The file must be filled nearly to the limit; the margin of 2 KB covers the first line that
    // no longer fits and the closing note.
    EXPECT_GT(contents.size(), 1024u * 1024u - 2 * 1024u);
    const std::string note =
        "KVI_LogText: the log file reached its limit of 1 MB; later lines stay in memory only.\n";
    ASSERT_GE(contents.size(), note.size());
    // The note is the last thing in the file and still within the limit, so room for it has to be
    // kept back before the limit is reached.
    EXPECT_EQ(note, contents.substr(contents.size() - note.size()));
    // The first and the last match are the same place, so the note was written once and not for
    // each later line.
    EXPECT_EQ(contents.find("reached its limit"), contents.rfind("reached its limit"));
    // The file was closed; the history goes on.
    EXPECT_EQ(nullptr, kv_console.file);
    EXPECT_EQ(0, KVFS_GetNumFilesOpen());
    EXPECT_EQ("after the limit", Texts().back());
}

TEST_F(LogFileTest, ALimitOfZeroLetsTheFileGrow) {
    kv_state.logging_limit_mb = 0;
    Open(true, 0, true);
    // Each line takes 17 + 1000 + 1 = 1018 bytes, and 1100 of them make 1119800, more than the
    // 1048576 bytes of 1 MB.
    const std::string filler(1000, 'y');
    for (int i = 0; i < 1100; i++)
        kv->Print("%s", filler.c_str());
    EXPECT_GT(ReadFile(LogFile(1)).size(), 1024u * 1024u);
    EXPECT_NE(nullptr, kv_console.file);
}

TEST_F(LogFileTest, AFailingWriteGivesUpTheFileAndSaysSo) {
    Open(true, 0, true);
    // Measured after opening, so that the limit below leaves exactly ten more bytes, too few for
    // the next line.
    size_t size = ReadFile(LogFile(1)).size();

    // Let the file grow by a few bytes only; writes past that fail instead of raising SIGXFSZ.
    struct rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    sighandler_t old_handler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = size + 10;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    kv->Print("this line does not fit in ten bytes");
    kv->Print("later");
    // The limit holds for the whole process, so it is lifted before the checks; an assertion that
    // fails and returns early cannot leave it in force.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);

    EXPECT_EQ(0, kv_console.to_file);
    EXPECT_EQ(nullptr, kv_console.file);
    EXPECT_EQ(0, KVFS_GetNumFilesOpen());
    std::vector<std::string> texts = Texts();
    // Guards the index size() - 2 below, which would wrap around on a shorter list.
    ASSERT_GE(texts.size(), 3u);
    // The line whose write failed stays in the history, followed by this note and then "later",
    // which makes the note the last but one.
    EXPECT_EQ("KVI_LogText: writing the log file failed; later lines stay in memory only.",
              texts[texts.size() - 2]);
    EXPECT_EQ("later", texts.back());
}

} // namespace
