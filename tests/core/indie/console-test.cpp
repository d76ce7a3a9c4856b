// test-labels: threads
#include "console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bitmap-test-env.h"
#include "core-state.h"
#include "draw-batcher.h"
#include "font.h"
#include "headless-platform.h"
#include "log.h"
#include "test-clock.h"
#include "test-font.h"
#include "test-program.h"
#include "threads.h"
#include "wait-for.h"

namespace {

// Input and extension rows the console reads; their modules are not part of this test.
std::map<int, int32_t> key_states;
std::string clipboard_answer;
std::vector<std::pair<std::string, std::string>> extension_calls;

int32_t FakeGetKeyState(int key) { return key_states.count(key) ? key_states[key] : 0; }

const char *FakeCallExtension(const char *key, const char *parameter) {
    extension_calls.push_back({key ? key : "", parameter ? parameter : "(null)"});
    if (std::string(key) == "Clipboard_GetText")
        return clipboard_answer.c_str();
    return nullptr;
}

class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KVI_CreateThreadRecordMutex();
        platform.Install();
        program.Install();
        KVI_ResetState(nullptr);
        KVI_SetMainThread();
        KVI_CreateCoreMutexes();
        ASSERT_TRUE(KVI_LoadProgram());
        kv_state.console = true;
        kv_state.console_toggle_key = '`';
        ASSERT_TRUE(KVI_OpenLog(&kv_console));
        kv_state.initialized = true;

        key_states.clear();
        clipboard_answer.clear();
        extension_calls.clear();
        kv->GetKeyState = FakeGetKeyState;
        kv->CallExtension = FakeCallExtension;

        // The program keeps the text of every console command while it is valid.
        program.event_hook = [this](const KvEvent &event) {
            if (event.type == KV_EVENT_CONSOLE_COMMAND)
                commands.push_back(event.command);
        };
    }

    void TearDown() override {
        KVI_CloseLog(&kv_console);
        KVI_ResetLogState();
        KVI_FreeCoreMutexes();
        KVI_DestroyThreadRecordMutex();
    }

    int Send(const KvEvent &event) { return KVI_ConsoleInput(&kv_console, &event); }

    int Char(int c) {
        KvEvent event = {};
        event.type = KV_EVENT_CHAR;
        event.character = (int8_t)c;
        return Send(event);
    }

    int Key(int32_t code) {
        KvEvent event = {};
        event.type = KV_EVENT_KEY_DOWN;
        event.key_code = code;
        return Send(event);
    }

    void Type(const std::string &text) {
        for (char c : text)
            Char(c);
    }

    std::string Line() const { return kv_console.input_line; }

    std::vector<std::string> HistoryTexts() {
        std::vector<std::string> texts;
        for (int i = 0; i < kv_console.history.Count(); i++)
            texts.push_back(kv_console.history[i].text);
        return texts;
    }

    TestClock clock;
    HeadlessPlatform platform;
    TestProgram program;
    std::vector<std::string> commands;
};

TEST_F(ConsoleTest, ReturnLogsTheLineStoresItAndSendsItToTheProgram) {
    Type("spawn rock");
    EXPECT_EQ(1, Char(13));

    EXPECT_EQ("spawn rock\n", HistoryTexts().back());
    ASSERT_EQ(1, kv_console.input_history.Count());
    EXPECT_STREQ("spawn rock", kv_console.input_history[0]);
    EXPECT_EQ(1, kv_console.history_index);
    ASSERT_EQ(1u, commands.size());
    EXPECT_EQ("spawn rock", commands[0]);
    EXPECT_EQ("", Line());
    EXPECT_EQ(0, kv_console.cursor);

    // An empty line takes the same road.
    Char(13);
    EXPECT_EQ("\n", HistoryTexts().back());
    ASSERT_EQ(2u, commands.size());
    EXPECT_EQ("", commands[1]);
    EXPECT_STREQ("", kv_console.input_history[1]);
}

TEST_F(ConsoleTest, CommandsWaitForTheCoreToBeInitialised) {
    kv_state.initialized = false;
    Type("early");
    Char(13);
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ("early\n", HistoryTexts().back());
}

TEST_F(ConsoleTest, EditingKeysMoveTheCursorAndBackspaceDeletesBeforeIt) {
    struct Case {
        const char *name;
        std::vector<std::pair<int, int>> steps; // {event type, code}
        const char *line;
        int cursor;
    };
    const int C = KV_EVENT_CHAR, K = KV_EVENT_KEY_DOWN;
    const Case cases[] = {
        {"backspace 8", {{C, 'a'}, {C, 'b'}, {C, 8}}, "a", 1},
        // The Linux platform posts 127 for the Backspace key.
        {"backspace 127", {{C, 'a'}, {C, 'b'}, {C, 127}}, "a", 1},
        {"backspace at the start", {{C, 'a'}, {K, KV_CONSOLE_KEY_HOME}, {C, 127}}, "a", 0},
        {"backspace in the middle",
         {{C, 'a'}, {C, 'b'}, {C, 'c'}, {K, KV_CONSOLE_KEY_LEFT}, {C, 8}},
         "ac",
         1},
        {"insert in the middle",
         {{C, 'a'}, {C, 'c'}, {K, KV_CONSOLE_KEY_LEFT}, {C, 'b'}},
         "abc",
         2},
        {"home then end",
         {{C, 'a'}, {C, 'b'}, {K, KV_CONSOLE_KEY_HOME}, {K, KV_CONSOLE_KEY_END}},
         "ab",
         2},
        {"left stops at 0", {{C, 'a'}, {K, KV_CONSOLE_KEY_LEFT}, {K, KV_CONSOLE_KEY_LEFT}}, "a", 0},
        {"right stops at the end", {{C, 'a'}, {K, KV_CONSOLE_KEY_RIGHT}}, "a", 1},
        {"control and high bytes are not typed", {{C, 'a'}, {C, 7}, {C, -89}, {C, 31}}, "a", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KVI_SetConsoleLine(&kv_console, nullptr);
        for (const auto &step : c.steps) {
            if (step.first == C)
                Char(step.second);
            else
                Key(step.second);
        }
        EXPECT_EQ(c.line, Line());
        EXPECT_EQ(c.cursor, kv_console.cursor);
    }
}

TEST_F(ConsoleTest, TheInputLineLeavesRoomForTheLineBreakAndTerminator) {
    Type(std::string(600, 'x'));
    EXPECT_EQ((size_t)KV_CONSOLE_LINE_MAX, Line().size());

    // Inserting in the middle of a full line is refused too.
    Key(KV_CONSOLE_KEY_HOME);
    Char('y');
    EXPECT_EQ(std::string(KV_CONSOLE_LINE_MAX, 'x'), Line());

    Char(13);
    EXPECT_EQ(std::string(KV_CONSOLE_LINE_MAX, 'x') + "\n", HistoryTexts().back());
    ASSERT_EQ(1u, commands.size());
    EXPECT_EQ((size_t)KV_CONSOLE_LINE_MAX, commands[0].size());
}

TEST_F(ConsoleTest, TabCompletesTheFirstCommandThatBeginsWithTheLine) {
    KVI_AddConsoleCommand(&kv_console, "Reload");
    KVI_AddConsoleCommand(&kv_console, "ReloadAll");
    KVI_AddConsoleCommand(&kv_console, "fastforward");

    struct Case {
        const char *typed;
        const char *completed;
    };
    const Case cases[] = {
        {"reload", "Reload"},     // the first, in the order added, whatever the letter case
        {"RELOADA", "ReloadAll"}, // only the longer one begins with it
        {"", "Reload"},           // an empty line completes to the first command
        {"FAST", "fastforward"},  {"zoom", ""}, // nothing matches: the line is cleared
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        KVI_SetConsoleLine(&kv_console, c.typed);
        Key(KV_CONSOLE_KEY_TAB);
        EXPECT_EQ(c.completed, Line());
        EXPECT_EQ((int)strlen(c.completed), kv_console.cursor);
    }
}

TEST_F(ConsoleTest, RegisteringAPrefixOfAListedCommandIsRefused) {
    KVI_AddConsoleCommand(&kv_console, "ReloadAll");
    KVI_AddConsoleCommand(&kv_console, "reload"); // begins "ReloadAll" without regard to case
    KVI_AddConsoleCommand(&kv_console, "ReloadAll");
    KVI_AddConsoleCommand(&kv_console, nullptr);
    KVI_AddConsoleCommand(&kv_console, "ReloadAllNow"); // longer: not a prefix
    ASSERT_EQ(2, kv_console.commands.Count());
    EXPECT_STREQ("ReloadAll", kv_console.commands[0]);
    EXPECT_STREQ("ReloadAllNow", kv_console.commands[1]);
    EXPECT_EQ(nullptr, KVI_FindConsoleCommand(&kv_console, "ReloadAllNowX"));
}

TEST_F(ConsoleTest, TabIsTypedAsNothingWhenItIsTheToggleKey) {
    KVI_AddConsoleCommand(&kv_console, "Reload");
    kv_console.toggle_key = '\t';
    KVI_SetConsoleLine(&kv_console, "re");
    Key(KV_CONSOLE_KEY_TAB);
    EXPECT_EQ("re", Line());
}

TEST_F(ConsoleTest, SetConsoleLineRefusesTextsTheLineCannotHold) {
    KVI_SetConsoleLine(&kv_console, "keep");
    KVI_SetConsoleLine(&kv_console, std::string(KV_CONSOLE_LINE_MAX + 1, 'z').c_str());
    EXPECT_EQ("keep", Line());
    KVI_SetConsoleLine(&kv_console, std::string(KV_CONSOLE_LINE_MAX, 'z').c_str());
    EXPECT_EQ((size_t)KV_CONSOLE_LINE_MAX, Line().size());
    EXPECT_EQ(KV_CONSOLE_LINE_MAX, kv_console.cursor);
}

TEST_F(ConsoleTest, ArrowKeysBrowseTheInputHistory) {
    for (const char *line : {"a", "b", "c"}) {
        Type(line);
        Char(13);
    }
    Type("x"); // unfinished

    struct Step {
        int key;
        const char *line;
    };
    const Step steps[] = {
        {KV_CONSOLE_KEY_UP, "c"},   {KV_CONSOLE_KEY_UP, "b"},   {KV_CONSOLE_KEY_UP, "a"},
        {KV_CONSOLE_KEY_UP, "a"},   {KV_CONSOLE_KEY_DOWN, "a"}, {KV_CONSOLE_KEY_DOWN, "b"},
        {KV_CONSOLE_KEY_DOWN, "c"}, {KV_CONSOLE_KEY_DOWN, "x"}, // back to the unfinished line
        {KV_CONSOLE_KEY_DOWN, "a"},                             // and round again
    };
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); i++) {
        SCOPED_TRACE(i);
        Key(steps[i].key);
        EXPECT_EQ(steps[i].line, Line());
        EXPECT_EQ((int)Line().size(), kv_console.cursor);
    }

    // Return drops the unfinished line kept for browsing and stores the line sent.
    Char(13);
    ASSERT_EQ(4, kv_console.input_history.Count());
    EXPECT_STREQ("c", kv_console.input_history[2]);
    EXPECT_STREQ("a", kv_console.input_history[3]);
    EXPECT_EQ(0, kv_console.browsing);
    EXPECT_EQ(4, kv_console.history_index);
}

TEST_F(ConsoleTest, ArrowKeysDoNothingWithoutInputHistory) {
    Type("x");
    Key(KV_CONSOLE_KEY_UP);
    Key(KV_CONSOLE_KEY_DOWN);
    EXPECT_EQ("x", Line());
    EXPECT_EQ(0, kv_console.input_history.Count());
}

TEST_F(ConsoleTest, WheelAndPageKeysScroll) {
    struct Case {
        bool wheel;
        int amount;
        int scroll;
    };
    const Case cases[] = {
        {true, 240, 2},
        {true, 119, 2}, // integer notches, truncated toward zero
        {true, -119, 2},
        {true, -360, -1},
        {false, KV_CONSOLE_KEY_PAGEUP, 3},
        {false, KV_CONSOLE_KEY_PAGEDOWN, -1},
    };
    for (const Case &c : cases) {
        if (c.wheel) {
            KvEvent event = {};
            event.type = KV_EVENT_WHEEL;
            event.pointer.wheel = (int16_t)c.amount;
            EXPECT_EQ(1, Send(event));
        } else {
            Key(c.amount);
        }
        EXPECT_EQ(c.scroll, kv_console.scroll);
    }
}

TEST_F(ConsoleTest, ControlVPastesOncePerHoldAndControlCCopiesTheHistory) {
    clipboard_answer = "xy";
    key_states[KV_CONSOLE_KEY_CONTROL] = 2;
    Key(KV_CONSOLE_KEY_V);
    Key(KV_CONSOLE_KEY_V); // still the same hold
    EXPECT_EQ("xy", Line());

    // A key-down while CONTROL is up re-arms the paste.
    key_states[KV_CONSOLE_KEY_CONTROL] = 0;
    Key(KV_CONSOLE_KEY_HOME);
    key_states[KV_CONSOLE_KEY_CONTROL] = 2;
    Key(KV_CONSOLE_KEY_V);
    EXPECT_EQ("xyxy", Line());
    EXPECT_EQ(2, kv_console.cursor);

    // V without CONTROL pastes nothing.
    key_states[KV_CONSOLE_KEY_CONTROL] = 0;
    Key(KV_CONSOLE_KEY_V);
    EXPECT_EQ("xyxy", Line());

    // Pasting stops where the line is full.
    clipboard_answer = std::string(600, 'p');
    key_states[KV_CONSOLE_KEY_CONTROL] = 2;
    Key(KV_CONSOLE_KEY_V);
    EXPECT_EQ((size_t)KV_CONSOLE_LINE_MAX, Line().size());

    KVI_LockLog();
    KVI_LogText(&kv_console, KV_LOG_INFO, "one");
    KVI_LogText(&kv_console, KV_LOG_INFO, "two");
    KVI_UnlockLog();
    std::string expected;
    for (const std::string &text : HistoryTexts())
        expected += text;
    extension_calls.clear();
    Key(KV_CONSOLE_KEY_C);
    ASSERT_EQ(1u, extension_calls.size());
    EXPECT_EQ("Clipboard_SetText", extension_calls[0].first);
    EXPECT_EQ(expected, extension_calls[0].second);
    EXPECT_NE(std::string::npos, expected.find("onetwo"));
}

TEST_F(ConsoleTest, ToggleOpensOnlyAnEnabledLogAndTellsTheProgram) {
    KVI_ToggleConsole(&kv_console);
    EXPECT_EQ(1, kv_console.open);
    EXPECT_TRUE(program.record.parms.console_open);
    KVI_ToggleConsole(&kv_console);
    EXPECT_EQ(0, kv_console.open);
    EXPECT_FALSE(program.record.parms.console_open);

    KVI_CloseLog(&kv_console);
    kv_console.open = 1;
    KVI_ToggleConsole(&kv_console);
    EXPECT_EQ(0, kv_console.open);
    // A disabled log takes no input, so the event goes on to the program.
    EXPECT_EQ(0, Char('a'));
    EXPECT_EQ("", Line());
}

TEST_F(ConsoleTest, UpdateSlidesInAQuarterSecondAndWrapsTheBlink) {
    kv_console.open = 1;
    KVI_UpdateConsole(&kv_console, 0.125f);
    EXPECT_FLOAT_EQ(0.5f, kv_console.slide);
    KVI_UpdateConsole(&kv_console, 0.5f);
    EXPECT_FLOAT_EQ(1.0f, kv_console.slide);
    EXPECT_FLOAT_EQ(0.625f, kv_console.blink);
    KVI_UpdateConsole(&kv_console, 0.5f);
    EXPECT_FLOAT_EQ(0.125f, kv_console.blink);

    kv_console.open = 0;
    KVI_UpdateConsole(&kv_console, 0.2f);
    EXPECT_NEAR(0.2f, kv_console.slide, 1e-6);
    KVI_UpdateConsole(&kv_console, 1.0f);
    EXPECT_FLOAT_EQ(0.0f, kv_console.slide);
}

// --- Drawing ---------------------------------------------------------------------------------

struct DrawCall {
    std::string what; // "rect" or "text"
    float x, y, w, h;
    std::string text;
    float alpha;
    float scale; // the text transform's
};
std::vector<DrawCall> draw_calls;
float current_alpha = 1.0f;
float current_scale = 1.0f;
int fake_font_record = 0;
KvFont *const kFakeFont = reinterpret_cast<KvFont *>(&fake_font_record);
const float kTextWidth = 40.0f; // of every drawn text

void FakeDescribe(KvFont *font, const char **name, int32_t *height, int32_t *line_spacing) {
    *name = font == kFakeFont ? "core/console.mft" : nullptr;
    *height = 16;
    *line_spacing = 16;
}
KvFont *FakeFirstFont() { return kFakeFont; }
const KvConsoleFontAccess kFontAccess = {FakeDescribe, FakeFirstFont};

KvFont *FakeGetFont(const char *) { return kFakeFont; }
float FakeDrawText(KvFont *, float x, float y, const char *format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    draw_calls.push_back({"text", x, y, 0, 0, buffer, current_alpha, current_scale});
    return kTextWidth;
}
float FakeGetTextWidth(KvFont *, const char *format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return 8.0f * (float)length;
}
void FakeDrawRect(float x, float y, float w, float h) {
    draw_calls.push_back({"rect", x, y, w, h, "", current_alpha, current_scale});
}
void FakeSetAlpha(float alpha) { current_alpha = alpha; }
void FakeSetTextTransform(float scale_x, float, float) { current_scale = scale_x; }
void Ignore3(float, float, float) {}
void Ignore1(float) {}
void IgnoreAlign(KvTextAlign) {}
void IgnoreBlend(KvBlendMode) {}

// The console open and slid in, on an 800 x 600 screen.
void ShowConsoleOn800x600() {
    KvVideoParams *video = KVI_GetCurrentParams();
    video->width = 800;
    video->height = 600;
    kv_console.open = 1;
    kv_console.slide = 1.0f;
}

class ConsoleDrawTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        draw_calls.clear();
        current_alpha = current_scale = 1.0f;
        KVI_SetConsoleFontAccess(&kFontAccess);
        kv->GetFont = FakeGetFont;
        kv->DrawText = FakeDrawText;
        kv->GetTextWidth = FakeGetTextWidth;
        kv->DrawRect = FakeDrawRect;
        kv->SetAlpha = FakeSetAlpha;
        kv->SetColor = Ignore3;
        kv->SetTextTransform = FakeSetTextTransform;
        kv->SetTextboxWidth = Ignore1;
        kv->SetTextAlign = IgnoreAlign;
        kv->SetBlend = IgnoreBlend;
        ShowConsoleOn800x600();
    }
    void TearDown() override {
        KVI_SetConsoleFontAccess(nullptr);
        ConsoleTest::TearDown();
    }

    void LogLines(const std::vector<std::string> &lines) {
        KVI_LockLog();
        for (const std::string &line : lines)
            KVI_LogText(&kv_console, KV_LOG_INFO, line.c_str());
        KVI_UnlockLog();
    }

    // The history texts drawn, newest first (they are the full-size texts right of the thread
    // column; the number, time and thread are drawn smaller).
    std::vector<std::string> DrawnTexts() {
        std::vector<std::string> texts;
        for (const DrawCall &call : draw_calls)
            if (call.what == "text" && call.x > 110.0f && call.scale == 1.0f)
                texts.push_back(call.text);
        return texts;
    }
};

TEST_F(ConsoleDrawTest, AnEmptyHistoryDrawsThePanelAndNoThumb) {
    KVI_CloseLog(&kv_console); // leaves nothing in the history
    kv_console.enabled = 1;
    kv_console.slide = 1.0f;

    KVI_DrawConsole(&kv_console);
    ASSERT_FALSE(draw_calls.empty());
    // Panel, track, lower edge, track edge, cursor and separator; no thumb at x = W - 7.
    for (const DrawCall &call : draw_calls)
        EXPECT_NE(793.0f, call.x);
    EXPECT_EQ("rect", draw_calls[0].what);
    EXPECT_FLOAT_EQ(800.0f, draw_calls[0].w);
    EXPECT_FLOAT_EQ(480.0f, draw_calls[0].h);
}

TEST_F(ConsoleDrawTest, NewestLinesComeFirstWithTheirNumbersAndThreads) {
    LogLines({"first", "second"});
    KVI_DrawConsole(&kv_console);
    std::vector<std::string> texts = DrawnTexts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ("second", texts[0]);
    EXPECT_EQ("first", texts[1]);

    bool numbered = false, threaded = false;
    for (const DrawCall &call : draw_calls) {
        numbered |= call.text == "#0003: ";
        threaded |= call.text == "[MAIN]>";
    }
    EXPECT_TRUE(numbered);
    EXPECT_TRUE(threaded);
    // Each part starts where the one before it ends (the fake font measures 8 pixels a
    // character, wider than the columns allow): the time ("[hh:mm] ") at 10 + 56, the thread
    // at 66 + 64 and the text at int(130 + 56) + 10.
    for (const DrawCall &call : draw_calls) {
        if (call.text == "[MAIN]>") {
            EXPECT_FLOAT_EQ(130.0f, call.x);
        }
        if (call.text == "second") {
            EXPECT_FLOAT_EQ(196.0f, call.x);
        }
    }
}

TEST_F(ConsoleDrawTest, TypingFiltersTheHistoryAndHighlightsTheMatches) {
    LogLines({"load rock", "load tree", "skip", "rock bottom"});
    Type("rock");
    KVI_DrawConsole(&kv_console);
    std::vector<std::string> texts = DrawnTexts();
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ("|#1199ff|rock|#ffffff| bottom", texts[0]);
    EXPECT_EQ("load |#1199ff|rock|#ffffff|", texts[1]);

    // The thumb measures the two matching lines only: all of them fit, so it fills the track.
    bool thumb_found = false;
    for (const DrawCall &call : draw_calls) {
        if (call.what == "rect" && call.x == 793.0f) {
            thumb_found = true;
            int A = (int)(480 - 16 - 2);
            EXPECT_FLOAT_EQ((float)(A + 1), call.h);
        }
    }
    EXPECT_TRUE(thumb_found);
}

TEST_F(ConsoleDrawTest, ScrollingWhileFilteringStepsOverMatchingLines) {
    // 40 matching lines among 400: the view holds 28, so 12 can be scrolled back.
    std::vector<std::string> lines;
    for (int i = 0; i < 400; i++)
        lines.push_back(i % 10 == 0 ? "hit " + std::to_string(i) : "miss " + std::to_string(i));
    LogLines(lines);
    Type("hit");
    kv_console.scroll = 1000;
    KVI_DrawConsole(&kv_console);
    EXPECT_EQ(40 - 28, kv_console.scroll);
    std::vector<std::string> texts = DrawnTexts();
    ASSERT_FALSE(texts.empty());
    // Scrolled all the way back, the oldest match is on screen.
    EXPECT_EQ("|#1199ff|hit|#ffffff| 0", texts.back());
    EXPECT_EQ(28u, texts.size());
    EXPECT_EQ("|#1199ff|hit|#ffffff| 270", texts.front());
}

TEST_F(ConsoleDrawTest, ALineTooLongToHighlightIsShownAsItIs) {
    std::string long_line = "match " + std::string(600, 'L');
    LogLines({long_line});
    Type("match");
    KVI_DrawConsole(&kv_console);
    std::vector<std::string> texts = DrawnTexts();
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ(long_line, texts[0]);
}

TEST_F(ConsoleDrawTest, NothingIsDrawnWithoutAFontOrWhileClosed) {
    LogLines({"x"});
    kv_console.slide = 0.0f;
    KVI_DrawConsole(&kv_console);
    EXPECT_TRUE(draw_calls.empty());

    kv_console.slide = 1.0f;
    KVI_SetConsoleFontAccess(nullptr);
    KVI_DrawConsole(&kv_console);
    EXPECT_TRUE(draw_calls.empty());
}

// Drawing a history line can wait for a lock whose holder is about to log (an image tag looks up
// its bitmap while a loader thread holds the bitmap table and prints "..caching bitmap"). Such a
// line must be drawn without PRINT, or the two threads wait for each other for good.
std::function<void()> draw_text_hook;
float HookedDrawText(KvFont *font, float x, float y, const char *format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (draw_text_hook && std::string(buffer) == "image line")
        draw_text_hook();
    return FakeDrawText(font, x, y, "%s", buffer);
}

TEST_F(ConsoleDrawTest, AHistoryLineIsDrawnWhileOtherThreadsCanLog) {
    LogLines({"image line"});
    kv->DrawText = HookedDrawText;
    bool other_thread_logged = false;
    std::promise<void> done;
    std::future<void> logged = done.get_future();
    std::thread logger;
    draw_text_hook = [&] {
        logger = std::thread([&done] {
            kv->Log(KV_LOG_INFO, "loader line");
            done.set_value();
        });
        // Bounded by the hang guard: with PRINT held by the drawing thread the log line cannot
        // finish.
        other_thread_logged = logged.wait_for(HangGuard()) == std::future_status::ready;
    };
    KVI_DrawConsole(&kv_console);
    draw_text_hook = nullptr;
    if (logger.joinable())
        logger.join();
    EXPECT_TRUE(other_thread_logged);

    // The line the loader wrote is in the history, and the drawn texts were the copies taken.
    ASSERT_GT(kv_console.history.Count(), 0);
    EXPECT_STREQ("loader line", kv_console.history.Last().text);
    std::vector<std::string> texts = DrawnTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ("image line", texts.front());
    for (const std::string &text : texts)
        EXPECT_NE("loader line", text);
}

TEST_F(ConsoleDrawTest, WhatTheDrawingItselfLogsIsDropped) {
    // A line whose glyphs are missing would otherwise report them again every frame.
    LogLines({"image line"});
    kv->DrawText = HookedDrawText;
    draw_text_hook = [] {
        kv->Popup(KV_LOG_WARNING, "missing glyph");
        kv->Log(KV_LOG_WARNING, "missing glyph");
        kv->Print("missing glyph");
    };
    int before = kv_console.history.Count();
    KVI_DrawConsole(&kv_console);
    draw_text_hook = nullptr;
    EXPECT_EQ(before, kv_console.history.Count());

    // Only the drawing is quiet: the thread logs again once it is done.
    kv->Log(KV_LOG_INFO, "after drawing");
    EXPECT_EQ(before + 1, kv_console.history.Count());
}

// --- The drawn prefix, glyph by glyph -------------------------------------------------------

// A font as wide as the game's console font: every printable letter 10 pixels wide and 12 apart,
// but the 1, 6 wide and 8 apart; the blank 6.
std::string WideConsoleFont() {
    std::vector<testfont::FileGlyph> glyphs(256);
    for (int i = 0; i < 256; i++) {
        glyphs[i].code = (uint32_t)i;
        if (i > ' ' && i < 127)
            glyphs[i] = {
                (uint32_t)i, 2, 0, 12, 10, 14, {}, testfont::Pixels(10, 14, (uint8_t)i), 0};
    }
    glyphs[int('1')] = {'1', 1, 0, 8, 6, 14, {}, testfont::Pixels(6, 14, (uint8_t)'1'), 0};
    glyphs[int(' ')] = {' ', 0, 0, 6, 0, 0, {}, {}, 0};
    return testfont::BuildV6("LATIN-1", 16, 18, 20, glyphs);
}

struct GlyphQuad {
    char code;
    float left, right, middle_y;
};

// The console drawn by the real text layout into the recording renderer, in that font.
class ConsoleGlyphTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KVI_CreateThreadRecordMutex();
        platform.Install();
        kv_draw_batcher.Reset();
        ASSERT_TRUE(env.tree.WriteRes("core/console.mft", WideConsoleFont()));
        kv_state.console = true;
        ASSERT_TRUE(KVI_OpenLog(&kv_console));
        kv_state.initialized = true;
        ShowConsoleOn800x600();
    }
    void TearDown() override {
        KVI_CloseLog(&kv_console);
        KVI_ResetLogState();
        kv_draw_batcher.DestroyBuffers();
        KVI_DestroyThreadRecordMutex();
    }

    // The glyphs drawn, in drawing order, cut into lines where the next glyph sits a line lower
    // or higher.
    std::vector<std::vector<GlyphQuad>> DrawnLines() {
        env.renderer.triangles.clear();
        KVI_DrawConsole(&kv_console);
        kv_draw_batcher.Flush();
        std::map<RendImpTexture *, char> code_of;
        KvFont *font = kv_console.font;
        for (int i = 0; font != nullptr && i < font->glyph_count; i++)
            if (font->glyphs[i].image.hw.texture)
                code_of[font->glyphs[i].image.hw.texture] = (char)font->glyphs[i].code;
        std::vector<std::vector<GlyphQuad>> lines;
        for (const kvtest::RecordedTriangles &list : env.renderer.triangles) {
            auto found = code_of.find(list.texture);
            if (found == code_of.end())
                continue;
            for (size_t q = 0; q + 6 <= list.vertices.size(); q += 6) {
                GlyphQuad quad = {found->second, 1e9f, -1e9f, 0.0f};
                for (size_t v = q; v < q + 6; v++) {
                    quad.left = std::min(quad.left, list.vertices[v].x);
                    quad.right = std::max(quad.right, list.vertices[v].x);
                    quad.middle_y += list.vertices[v].y / 6.0f;
                }
                if (lines.empty() ||
                    std::fabs(quad.middle_y - lines.back().back().middle_y) > 10.0f)
                    lines.emplace_back();
                lines.back().push_back(quad);
            }
        }
        return lines;
    }

    HeadlessPlatform platform;
    BitmapTestEnv env;
};

// The number, time and thread before each history line are drawn in a font wider than their
// columns were laid out for: every character is drawn, left to right, none over another.
TEST_F(ConsoleGlyphTest, EveryCharacterOfAHistoryLineIsDrawnClearOfTheOneBefore) {
    KVI_LockLog();
    KVI_LogText(&kv_console, KV_LOG_INFO, "rock");
    const KvLogLine &logged = kv_console.history[kv_console.history.Count() - 1];
    char expected[64];
    snprintf(expected, sizeof(expected), "#%.4d:[%.2d:%.2d][%s]>rock", logged.line_number,
             logged.hour, logged.minute, logged.thread_name ? logged.thread_name : "");
    KVI_UnlockLog();

    std::vector<std::vector<GlyphQuad>> lines = DrawnLines();
    const std::vector<GlyphQuad> *line = nullptr;
    for (const std::vector<GlyphQuad> &drawn : lines)
        if (drawn.back().code == 'k' && drawn.front().code == '#')
            line = &drawn;
    ASSERT_NE(nullptr, line) << "no line ends with the logged text";
    std::string read;
    for (const GlyphQuad &quad : *line)
        read += quad.code;
    EXPECT_EQ(expected, read);
    for (size_t i = 1; i < line->size(); i++) {
        EXPECT_GE((*line)[i].left, (*line)[i - 1].right)
            << "'" << (*line)[i].code << "' (character " << i << ") over '" << (*line)[i - 1].code
            << "' in " << read;
        // The time and the thread are two parts, not one word.
        if ((*line)[i].code == '[' && (*line)[i - 1].code == ']')
            EXPECT_GE((*line)[i].left - (*line)[i - 1].right, 4.0f) << read;
    }
}

// Lines whose numbers and times have other digits (a 1 narrower than the rest) start their time,
// their thread and their text in the same columns.
TEST_F(ConsoleGlyphTest, TheColumnsStayTheSameFromLineToLine) {
    for (int i = 0; i < 12; i++)
        KVI_LogText(&kv_console, KV_LOG_INFO, "rock");
    std::vector<std::vector<GlyphQuad>> lines = DrawnLines();
    std::vector<float> time_at, thread_at, text_at;
    for (const std::vector<GlyphQuad> &line : lines) {
        if (line.empty() || line.front().code != '#' || line.back().code != 'k')
            continue;
        int brackets = 0;
        for (size_t i = 0; i < line.size(); i++) {
            if (line[i].code == '[')
                (brackets++ == 0 ? time_at : thread_at).push_back(line[i].left);
            if (line[i].code == '>' && i + 1 < line.size())
                text_at.push_back(line[i + 1].left);
        }
    }
    ASSERT_GE(text_at.size(), 10u);
    for (const std::vector<float> *column : {&time_at, &thread_at, &text_at})
        for (float at : *column)
            EXPECT_FLOAT_EQ(column->front(), at);
}

} // namespace
