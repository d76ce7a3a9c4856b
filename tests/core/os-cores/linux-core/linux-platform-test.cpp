// The platform services on a headless core: message box and log lines, extension commands with
// the URL checks, window creation and destruction, cursor and desktop size. The URL handler is
// a recorder, so no browser starts.
#include "linux-platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core-boot.h"
#include "core-state.h"
#include "file-system.h"
#include "main-thread-queue.h"
#include "pak-builder.h"
#include "platform-state.h"
#include "prompt-view.h"
#include "recording-log.h"
#include "rend-imp.h"
#include "sound-imp.h"

namespace {

// Filled by RecordUrl. It is a global because the handler is a plain function, so it outlives each
// fixture and has to be emptied before a test counts its entries.
std::vector<std::string> opened_urls;
// What RecordUrl answers. A test sets it to false to play a failed open, which the platform
// reports with the mail popup.
bool url_handler_result = true;

// Records first and answers second, so a URL whose open "fails" still shows up in opened_urls. The
// text is copied into a std::string, so the pointer need not outlive the call.
bool RecordUrl(const char *url) {
    opened_urls.push_back(url);
    return url_handler_result;
}

// Turns each call into a line of text, so a test can compare the whole sequence, order included,
// with one EXPECT_EQ. A test makes it current by storing its address in the platform state's
// controller field.
class RecordingController : public LinuxWindowController {
  public:
    void ResizeBackbuffer() override { calls.push_back("resize"); }
    // A call with record false gets a different text, so a test that expects the plain
    // "fullscreen" also proves that record was true.
    void GoFullscreenMode(bool record) override {
        calls.push_back(record ? "fullscreen" : "fullscreen (overtaken)");
    }
    void GoWindowedMode(bool record) override {
        calls.push_back(record ? "windowed" : "windowed (overtaken)");
    }
    void SetWindowTitle(const char *title) override {
        calls.push_back(std::string("title ") + title);
    }
    void Terminate() override { calls.push_back("terminate"); }
    // A fixed answer: the mode calls above are recorded but do not change it.
    bool IsInFullscreenMode() const override { return false; }
    std::vector<std::string> calls;
};

// Boots a core with null renderer and sound factories and RecordUrl in place of a browser. The
// members are built in the order boot, platform, log, and log stays empty until SetUp has booted.
class LinuxPlatformTest : public ::testing::Test {
  protected:
    LinuxPlatformTest() : platform(CreateRendImpNull, CreateSoundImpNull, RecordUrl) {}

    // The platform state and the main thread queue are shared by the whole process, so what an
    // earlier test left there is dropped before booting. The log is attached last, which keeps the
    // boot's own lines out of the counts; the window destruction test relies on this when it
    // expects exactly one line.
    void SetUp() override {
        LinuxResetPlatformState();
        LinuxClearMainThreadQueue();
        opened_urls.clear();
        url_handler_result = true;
        CoreBoot::Config config;
        // The feature is listed in the configuration, so the null answers in the GameCenter test
        // are not explained by a game that never asked for it.
        config.application += " features=\"GAME_CENTER\"";
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs on a core that
        // did not boot.
        ASSERT_TRUE(boot.WriteConfig(config));
        ASSERT_TRUE(boot.Boot());
        log.reset(new RecordingLog());
    }

    // Dropping the log first keeps the clean-up out of it. This also runs after a SetUp that
    // stopped early, when log is still null, and reset accepts that.
    void TearDown() override {
        log.reset();
        LinuxResetPlatformState();
        LinuxClearMainThreadQueue();
    }

    // URLs are opened one a second at most.
    void NextSecond() { boot.clock.AdvanceMs(LINUX_URL_INTERVAL_MS); }

    // The platform uses this one text for web addresses too, so it counts every refusal by content
    // and every failed open, not only those of mail.
    int MailPopups() const {
        return log->Count(RecordingLog::POPUP, "Unable to open Mail Application. Sorry.\n");
    }

    CoreBoot boot;
    LinuxPlatform platform;
    std::unique_ptr<RecordingLog> log;
};

// The answer is 4 for each level tried. A text gets a newline only if it does not end in one
// already, and null prints an empty line, which is the lone "\n" in the middle of the expected
// output.
TEST_F(LinuxPlatformTest, MessageBoxesAndLogLinesGoToStderrAsOneLineEach) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(4, platform.MessageBox(KV_LOG_ERROR, "Fatal text"));
    EXPECT_EQ(4, platform.MessageBox(KV_LOG_INFO, "Ends with its own newline\n"));
    EXPECT_EQ(4, platform.MessageBox(KV_LOG_WARNING, nullptr));
    platform.LogLine("0001: a log line");
    platform.LogLine("second\n");
    EXPECT_EQ("Fatal text\nEnds with its own newline\n\n0001: a log line\nsecond\n",
              testing::internal::GetCapturedStderr());
}

TEST_F(LinuxPlatformTest, UrlsAreEscapedAndOnlyWebAndMailUrlsAreOpened) {
    struct Case {
        const char *name;
        const char *parameter;
        const char *opened; // null: refused
    };
    // Characters with a meaning in a URL, such as ? = # : @ and /, pass unchanged, and so does the
    // case of the scheme. The others become percent codes of their UTF-8 bytes: Latin-1 E9 is
    // U+00E9, which is C3 A9 in UTF-8 and so %C3%A9, while a space is the single byte %20.
    const Case cases[] = {
        {"plain web page", "http://example.com/news?id=3#top", "http://example.com/news?id=3#top"},
        {"secure, any case", "HTTPS://example.com/", "HTTPS://example.com/"},
        {"mail with a subject", "mailto:baron@example.com?subject=Hello there",
         "mailto:baron@example.com?subject=Hello%20there"},
        {"Latin-1 text becomes UTF-8", "http://example.com/caf\xE9",
         "http://example.com/caf%C3%A9"},
        {"characters a URL cannot hold", "http://example.com/<\"a\">|{x}",
         "http://example.com/%3C%22a%22%3E%7C%7Bx%7D"},
        {"a control character cannot split the argument", "http://example.com/a\nb",
         "http://example.com/a%0Ab"},
        {"local file", "file:///etc/passwd", nullptr},
        {"script", "javascript:alert(1)", nullptr},
        {"scheme without anything after it", "http://", nullptr},
        {"option-like text", "--help", nullptr},
        {"empty", "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        opened_urls.clear();
        log->Clear();
        // Without this step a row could be refused for coming too soon after the previous one, and
        // its result would say nothing about its text.
        NextSecond();
        // The answer is null whether the URL was opened or refused, so the outcome can be seen
        // only through the recorder and the popups.
        EXPECT_EQ(nullptr, platform.Extension("OpenURL", c.parameter));
        if (c.opened) {
            // Has to be an ASSERT: the next line reads element 0, which an empty vector does not
            // have.
            ASSERT_EQ(1u, opened_urls.size());
            EXPECT_EQ(c.opened, opened_urls[0]);
            EXPECT_EQ(0, MailPopups());
        } else {
            EXPECT_TRUE(opened_urls.empty());
            EXPECT_EQ(1, MailPopups());
        }
    }
}

// The log is cleared once for each key, so the popup count runs on through the three calls: 0
// after the good open, 1 after the failed one and 2 after the null parameter.
TEST_F(LinuxPlatformTest, AllThreeUrlCommandsOpenAndAFailedOpenIsReported) {
    for (const char *key : {"OpenURL", "IPHONE_OpenURL", "ComposeMail"}) {
        SCOPED_TRACE(key);
        opened_urls.clear();
        log->Clear();
        url_handler_result = true;
        NextSecond();
        EXPECT_EQ(nullptr, platform.Extension(key, "mailto:baron@example.com"));
        EXPECT_EQ(1u, opened_urls.size());
        EXPECT_EQ(0, MailPopups());

        url_handler_result = false;
        NextSecond();
        EXPECT_EQ(nullptr, platform.Extension(key, "mailto:baron@example.com"));
        EXPECT_EQ(1, MailPopups());

        // The clock is not advanced here: a null parameter is answered with the popup even right
        // after another attempt.
        EXPECT_EQ(nullptr, platform.Extension(key, nullptr));
        EXPECT_EQ(2, MailPopups());
    }
}

// Opening from full screen changes three things: the program's own parameters, the requested
// parameters and the flag that asks for a new initialisation. The URL is still handed over within
// the same call, without waiting for the mode to change.
TEST_F(LinuxPlatformTest, OpeningAUrlInFullScreenFirstAsksForWindowedMode) {
    boot.program.record.parms.windowed = false;
    kv_state.reinit_requested = false;
    EXPECT_EQ(nullptr, platform.Extension("OpenURL", "http://example.com/"));
    EXPECT_TRUE(boot.program.record.parms.windowed);
    EXPECT_TRUE(kv_state.reinit_requested);
    EXPECT_TRUE(kv_state.requested_params.windowed);
    EXPECT_EQ(1u, opened_urls.size());

    // Already windowed: no new request.
    kv_state.reinit_requested = false;
    // Needed so that the second URL is not refused by the time limit; a refused one would leave
    // the flag false for the wrong reason.
    NextSecond();
    platform.Extension("OpenURL", "http://example.com/");
    EXPECT_FALSE(kv_state.reinit_requested);
}

// A script may ask for URLs in a loop: each one opened starts a process, so one opens a second,
// and the rest are refused with one warning (not the popup of a failed open).
TEST_F(LinuxPlatformTest, UrlsAskedForInALoopOpenOneASecond) {
    // The opened and warnings columns are running totals. Of the first 50 calls one opens and 49
    // share one warning. At 999 ms ten more are refused silently, and at exactly 1000 ms the next
    // one opens. The refusals 500 ms later bring warning 2, since a URL was opened in between.
    // After a further full interval the first of three opens and the other two share warning 3.
    struct Step {
        int advance_ms;
        int calls;
        int opened; // URLs handed over so far
        int warnings;
    } steps[] = {
        {0, 50, 1, 1},
        {999, 10, 1, 1},
        {1, 1, 2, 1},
        {500, 20, 2, 2},
        {LINUX_URL_INTERVAL_MS, 3, 3, 3},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.advance_ms);
        // The time passes before the calls of the step, so all calls of one step happen at the
        // same instant of the test clock.
        boot.clock.AdvanceMs(step.advance_ms);
        for (int i = 0; i < step.calls; i++)
            EXPECT_EQ(nullptr, platform.Extension("OpenURL", "http://example.com/"));
        EXPECT_EQ((size_t)step.opened, opened_urls.size());
        EXPECT_EQ(step.warnings,
                  log->CountContaining(RecordingLog::LOG, "one URL is opened in 1000 ms at most"));
        EXPECT_EQ(0, MailPopups());
    }
    // A URL refused for its scheme opens nothing and does not count.
    NextSecond();
    EXPECT_EQ(nullptr, platform.Extension("OpenURL", "file:///etc/passwd"));
    // Comes in the same second as the refused file URL. If that refusal had used up the second,
    // this one would not open and back() would still be the address from the loop, which is why
    // this address differs.
    EXPECT_EQ(nullptr, platform.Extension("OpenURL", "http://example.com/next"));
    EXPECT_EQ("http://example.com/next", opened_urls.back());
}

// Null is the answer for known and unknown GameCenter requests alike, the empty one included, so a
// script cannot tell an unsupported command from one without a result.
TEST_F(LinuxPlatformTest, GameCenterAndUnknownCommandsAnswerNothing) {
    const char *const parameters[] = {"IsAvailable",
                                      "IsAuthenticated",
                                      "Authenticate",
                                      "UnlockAchievement,first_win,100",
                                      "ShowAchievements",
                                      "SubmitScore,daily,1500",
                                      "ShowLeaderboards,daily,0",
                                      ""};
    for (const char *parameter : parameters) {
        SCOPED_TRACE(parameter);
        EXPECT_EQ(nullptr, platform.Extension("GameCenter", parameter));
    }
    EXPECT_EQ(nullptr, platform.Extension("Clipboard_GetText", nullptr));
    // Command names are compared with their case: this URL is acceptable, so only the lower-case
    // key keeps it from opening.
    EXPECT_EQ(nullptr, platform.Extension("openurl", "http://example.com/"));
    EXPECT_EQ(nullptr, platform.Extension(nullptr, "http://example.com/"));
    EXPECT_TRUE(opened_urls.empty());
}

// CreateWindow makes no window of its own here. It logs, stores the requested size, sets one frame
// to skip and queues the controller calls, which happen when the main thread queue runs. The log
// is not cleared between rounds, so each message count equals the round number.
TEST_F(LinuxPlatformTest, CreatingTheWindowReportsItAndRequestsTheCurrentModeEachTime) {
    RecordingController controller;
    LinuxGetPlatformState()->controller = &controller;
    // CreateWindow takes size and mode from these current parameters; windowed = false is what
    // makes "fullscreen" the last expected call.
    KvVideoParams *current = KVI_GetCurrentParams();
    current->width = 800;
    current->height = 600;
    current->windowed = false;
    KVI_GetScreenInfo()->desktop_width = 1920;
    KVI_GetScreenInfo()->desktop_height = 1080;

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // Put back to 0 so that the 1 checked below comes from this round's call.
        LinuxGetPlatformState()->skip_frames = 0;
        EXPECT_TRUE(platform.CreateWindow());
        EXPECT_EQ(round, log->Count(RecordingLog::PRINT,
                                    "Window already created. Resizing to 800x600.\n"));
        EXPECT_EQ(round, log->Count(RecordingLog::PRINT, "Desktop resolution 1920 x 1080"));
        EXPECT_EQ(1, LinuxGetPlatformState()->skip_frames.load());
        EXPECT_EQ(800, LinuxGetPlatformState()->requested_width.load());
        EXPECT_EQ(600, LinuxGetPlatformState()->requested_height.load());
        // Emptied just before the queue runs, so the list holds this round's queued calls: title,
        // then back buffer size, then mode.
        controller.calls.clear();
        LinuxRunMainThreadQueue();
        EXPECT_EQ(std::vector<std::string>(
                      {std::string("title ") + boot.program.record.title, "resize", "fullscreen"}),
                  controller.calls);
    }
}

TEST_F(LinuxPlatformTest, DestroyingTheWindowOnlyLogsIt) {
    RecordingController controller;
    LinuxGetPlatformState()->controller = &controller;
    platform.DestroyWindow();
    std::vector<RecordingLog::Line> lines = log->Lines();
    // The whole log is compared, not just searched, so any additional line fails the test. The
    // ASSERT guards the lines[0] reads below.
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(RecordingLog::LOG, lines[0].kind);
    EXPECT_EQ(KV_LOG_SYSTEM, lines[0].level);
    EXPECT_EQ("Destroy Window.\n", lines[0].text);
    // An empty queue shows that no controller call was put off for later either.
    EXPECT_EQ(0, LinuxMainThreadQueueLength());
    EXPECT_TRUE(controller.calls.empty());
}

// Both sides of the first check are const char pointers, so EXPECT_EQ compares addresses:
// SetCursor has to hand back the very pointer it was given, null included. The factory checks
// likewise rely on the null factories returning the same object on each call.
TEST_F(LinuxPlatformTest, TheCursorIsLeftAloneAndTheFactoriesAreTheConfiguredOnes) {
    const char *name = "arrow";
    EXPECT_EQ(name, platform.SetCursor(name));
    EXPECT_EQ(nullptr, platform.SetCursor(nullptr));
    EXPECT_EQ(CreateRendImpNull(), platform.CreateRendImp());
    EXPECT_EQ(CreateSoundImpNull(), platform.CreateSoundImp());
}

// Width and height are filled in again before the second query to show that it leaves them alone,
// whereas can_rotate is cleared both times.
TEST_F(LinuxPlatformTest, OnlyTheFirstDesktopQueryZeroesTheScreenSize) {
    KvScreenInfo info = {};
    info.width = 1024;
    info.height = 768;
    info.can_rotate = true;
    platform.GetDesktopInfo(&info);
    EXPECT_EQ(0, info.width);
    EXPECT_EQ(0, info.height);
    EXPECT_FALSE(info.can_rotate);

    info.width = 1024;
    info.height = 768;
    info.can_rotate = true;
    platform.GetDesktopInfo(&info);
    EXPECT_EQ(1024, info.width);
    EXPECT_EQ(768, info.height);
    EXPECT_FALSE(info.can_rotate);
    EXPECT_EQ(0, platform.GetDesktopInfo(nullptr));
}

// The core answers the desktop's size as the platform measured it from the display.
TEST_F(LinuxPlatformTest, TheDesktopSizeComesFromTheDisplay) {
    // DISPLAY is tested first, so without it SDL is not initialised at all. A machine with no
    // display skips the test instead of failing it.
    if (!getenv("DISPLAY") || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << "no display to measure";
    SDL_DisplayMode mode;
    ASSERT_EQ(0, SDL_GetDesktopDisplayMode(0, &mode));
    KvScreenInfo *screen = KVI_GetScreenInfo();
    // Zeroed so that the values checked below must come from this query. The record is the core's
    // own, which is how PlatformInfo can answer from it.
    screen->desktop_width = screen->desktop_height = 0;
    EXPECT_EQ(1, platform.GetDesktopInfo(screen));
    EXPECT_EQ(std::to_string(mode.w), kv->CallExtension("PlatformInfo", "DesktopWidth"));
    EXPECT_EQ(std::to_string(mode.h), kv->CallExtension("PlatformInfo", "DesktopHeight"));
}

// The prompts behind the value and file extensions, without a window: the input posted before
// the call is what the player typed. The data folder is a package with three files and a loose
// file beside it, as an editor saved it.
class PromptExtensionTest : public ::testing::Test {
  protected:
    PromptExtensionTest() : platform(CreateRendImpNull, CreateSoundImpNull, RecordUrl) {}

    // Typed input is shared by the process, so leftovers are cleared first. The package and the
    // loose file are written before booting, and the platform is installed afterwards because
    // these tests ask through kv->CallExtension and not through the platform object.
    void SetUp() override {
        LinuxResetPlatformState();
        LinuxClearPromptInput();
        ASSERT_TRUE(boot.tree.WriteRes("data.pak", BuildPak({{"levels/a.xml", "<root/>"},
                                                             {"levels/b.xml", "<root/>"},
                                                             {"actors/rock.xml", "<root/>"}})));
        ASSERT_TRUE(boot.tree.WriteRes("data/levels/new.xml", "<root/>"));
        CoreBoot::Config config;
        config.application += " packages=\"data\"";
        ASSERT_TRUE(boot.WriteConfig(config));
        ASSERT_TRUE(boot.Boot());
        platform.Install();
    }

    // Input that a prompt did not consume would otherwise be typed into the next test's prompt.
    void TearDown() override {
        LinuxClearPromptInput();
        LinuxResetPlatformState();
    }

    // One prompt: the extension and its parameter, the keys pressed in order, and the expected
    // answer.
    struct Ask {
        const char *key;
        const char *parameter;
        std::vector<PromptInput> typed;
        const char *answer; // null: none
    };
    // Takes the array by reference so that N is deduced and the loop covers each row without a
    // separate count.
    template <size_t N> void ExpectAnswers(const Ask (&asks)[N]) {
        for (const Ask &ask : asks) {
            // A null parameter is replaced by a word because adding a null pointer to a
            // std::string is undefined.
            SCOPED_TRACE(std::string(ask.key) + " " + (ask.parameter ? ask.parameter : "(null)"));
            for (const PromptInput &input : ask.typed)
                LinuxPostPromptInput(input);
            const char *answer = kv->CallExtension(ask.key, ask.parameter);
            // Texts are compared by content. In the null case the answer is streamed only on
            // failure, when it is not null and so can be printed.
            if (ask.answer)
                EXPECT_STREQ(ask.answer, answer);
            else
                EXPECT_EQ(nullptr, answer) << answer;
        }
    }

    static PromptInput Typed(const char *text) { return PromptInput{PromptInput::TEXT, text}; }
    static PromptInput Press(PromptInput::Kind kind) { return PromptInput{kind, ""}; }

    CoreBoot boot;
    LinuxPlatform platform;
};

TEST_F(PromptExtensionTest, ValuePromptsAnswerTheEditedValueOrNothing) {
    const PromptInput back = Press(PromptInput::BACKSPACE);
    const PromptInput enter = Press(PromptInput::ENTER);
    // Typing starts at the end of the given value: six backspaces remove the six letters of
    // STATIC, and ",BULLET" is appended to the existing tag. A null value starts as empty text,
    // and a Latin-1 value comes back as UTF-8. Escape answers null, and so does a prompt that runs
    // out of input before Enter.
    const Ask asks[] = {
        {"EditValue: Type",
         "STATIC",
         {back, back, back, back, back, back, Typed("DYNAMIC"), enter},
         "DYNAMIC"},
        {"EditValue: Tags", "REQUIRED_TARGET", {Typed(",BULLET"), enter}, "REQUIRED_TARGET,BULLET"},
        {"EditValue: Component Text", "Caf\xE9", {Typed("!"), enter}, "Caf\xC3\xA9!"},
        {"EditValue", nullptr, {Typed("v"), enter}, "v"},
        {"EditValue: Material", "wood", {Typed("x"), Press(PromptInput::ESCAPE)}, nullptr},
        {"EditValue: Behavior", "TANK", {}, nullptr},
    };
    ExpectAnswers(asks);
}

TEST_F(PromptExtensionTest, FilePromptsListTheDataFolderAndAnswerOnlyNamesInsideIt) {
    // Another game's save of a level, not renamed yet: no file to open.
    ASSERT_TRUE(boot.tree.WriteRes("data/levels/new.xml." + std::to_string(getppid()) + "-3.tmp",
                                   "<root/>"));
    // The list is sorted, merges the package with the loose file and gives paths relative to the
    // data folder. The .tmp file, named with the parent's process id, is left out.
    EXPECT_EQ((std::vector<std::string>{"actors/rock.xml", "levels/a.xml", "levels/b.xml",
                                        "levels/new.xml"}),
              LinuxListDataFiles());
    const PromptInput down = Press(PromptInput::DOWN);
    const PromptInput enter = Press(PromptInput::ENTER);
    const PromptInput escape = Press(PromptInput::ESCAPE);
    // The filter is a label and a pattern separated by a NUL, with the literal's own NUL after
    // them. Being arrays, these keep the part after the first NUL.
    const char all[] = "All\0*.*";
    const char worlds[] = "World definitions\0*.xml";
    // ".xml" takes four characters, so a last part of KVFS_MAX_NAME_PART - 4 reaches the limit
    // exactly once it is added. The limit is on the part after the slash; "levels/" does not
    // count.
    const std::string longest_saved = "levels/" + std::string(KVFS_MAX_NAME_PART - 4, 'x');
    const std::string too_long_saved = longest_saved + "x";
    // Two downs after "levels/" land on b.xml, so the first one picks a.xml. Opening answers with
    // "data/" in front, while saving answers the relative name without the added ending and turns
    // a backslash into a slash. Where Enter is refused the prompt stays open, and the Escape that
    // follows ends it with null.
    const Ask asks[] = {
        {"OpenFileDialog", all, {Typed("levels/"), down, down, enter}, "data/levels/b.xml"},
        {"OpenFileDialog", "All", {Typed("levels/new.xml"), enter}, "data/levels/new.xml"},
        {"OpenFileDialog", all, {Typed("levels/c.xml"), enter, escape}, nullptr},
        {"OpenFileDialog", all, {Typed("../prog.xml"), enter, escape}, nullptr},
        {"SaveFileDialog", worlds, {Typed("levels\\c"), enter}, "levels/c"},
        // The save adds ".xml": a name that fits only without it is refused in the prompt.
        {"SaveFileDialog", worlds, {Typed(longest_saved.c_str()), enter}, longest_saved.c_str()},
        {"SaveFileDialog", worlds, {Typed(too_long_saved.c_str()), enter, escape}, nullptr},
        {"SaveFileDialog", worlds, {Typed("/tmp/x.xml"), enter, escape}, nullptr},
        {"SaveFileDialog", worlds, {Typed("res://prog.xml"), enter}, nullptr},
    };
    ExpectAnswers(asks);
}

// With the game window up, a prompt is shown only by the frame that asks for it: asked from
// another thread (a script's loader) it would wait for typing nobody sees.
TEST_F(PromptExtensionTest, APromptAskedOutsideTheFrameWhileTheWindowIsUpAnswersNothing) {
    // A controller in the platform state is what makes the window count as up.
    RecordingController controller;
    LinuxGetPlatformState()->controller = &controller;
    RecordingLog log;
    // This input would be enough to answer "Ax", so the null answer shows that the prompt did not
    // run.
    LinuxPostPromptInput(Typed("x"));
    LinuxPostPromptInput(Press(PromptInput::ENTER));
    EXPECT_EQ(nullptr, kv->CallExtension("EditValue: Tags", "A"));
    EXPECT_EQ(1, log.CountContaining(RecordingLog::LOG, "asked outside the frame"));
    // The controller is local to this test and is gone before TearDown runs, so its address is
    // taken out here.
    LinuxGetPlatformState()->controller = nullptr;
}

} // namespace
