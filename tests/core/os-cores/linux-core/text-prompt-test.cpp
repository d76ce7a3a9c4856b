// The prompt over the game without a display: typing, the file names it takes, and the loop
// that runs it, fed with injected input and SDL key events as the main thread would hand them
// over. A scripted screen stands in for the window: it records what each shown prompt held and
// delivers the next events when the loop waits.
#include "text-prompt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core-state.h"
#include "file-system.h"
#include "sdl-events.h"

namespace {

PromptInput Typed(const std::string &text) { return PromptInput{PromptInput::TEXT, text}; }
PromptInput Press(PromptInput::Kind kind) { return PromptInput{kind, ""}; }

TextPrompt::State ApplyAll(TextPrompt &prompt, const std::vector<PromptInput> &inputs) {
    TextPrompt::State state = TextPrompt::EDITING;
    for (const PromptInput &input : inputs)
        if (state == TextPrompt::EDITING)
            state = prompt.Apply(input);
    return state;
}

TEST(TextPromptTest, TypingEditsTheValueInWholeUtf8Characters) {
    struct Case {
        const char *name;
        const char *current;
        std::vector<PromptInput> inputs;
        TextPrompt::State state;
        std::string text;
    };
    const Case cases[] = {
        {"typed after the current value", "DYN", {Typed("AMIC")}, TextPrompt::EDITING, "DYNAMIC"},
        {"backspace takes a whole character",
         "",
         {Typed("na\xC3\xAFve\xE2\x82\xAC"), Press(PromptInput::BACKSPACE),
          Press(PromptInput::BACKSPACE), Press(PromptInput::BACKSPACE)},
         TextPrompt::EDITING,
         "na\xC3\xAF"},
        {"backspace on nothing", "", {Press(PromptInput::BACKSPACE)}, TextPrompt::EDITING, ""},
        {"controls and broken sequences are left out",
         "",
         {Typed("a\tb\x7F\xC3(c\xED\xA0\x80"), Typed("\xF0\x9F\x99\x82")},
         TextPrompt::EDITING,
         "ab(c\xF0\x9F\x99\x82"},
        {"a Latin-1 current value is read as such",
         "Gr\xFC\xDF",
         {},
         TextPrompt::EDITING,
         "Gr\xC3\xBC\xC3\x9F"},
        {"escape cancels",
         "A",
         {Typed("B"), Press(PromptInput::ESCAPE)},
         TextPrompt::CANCELLED,
         "AB"},
        {"enter takes the value",
         "",
         {Typed("x"), Press(PromptInput::ENTER)},
         TextPrompt::ACCEPTED,
         "x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TextPrompt prompt(PromptKind::VALUE, "Tags", c.current);
        EXPECT_EQ(c.state, ApplyAll(prompt, c.inputs));
        EXPECT_EQ(c.text, prompt.Text());
        if (c.state == TextPrompt::ACCEPTED) {
            EXPECT_EQ(c.text, prompt.Answer());
        }
    }
    // An empty value is an answer too (no tags at all); the text stops at its bound.
    TextPrompt empty(PromptKind::VALUE, "Tags", "IMMORTAL");
    ApplyAll(empty, std::vector<PromptInput>(8, Press(PromptInput::BACKSPACE)));
    EXPECT_EQ(TextPrompt::ACCEPTED, empty.Apply(Press(PromptInput::ENTER)));
    EXPECT_EQ("", empty.Answer());
    TextPrompt full(PromptKind::VALUE, "Tags", std::string(TextPrompt::MAX_BYTES - 1, 'a'));
    full.Apply(Typed("\xC3\xA4"));
    full.Apply(Typed("bc"));
    EXPECT_EQ(TextPrompt::MAX_BYTES, full.Text().size());
    EXPECT_EQ('b', full.Text().back());
}

TEST(TextPromptTest, FileNamesStayInsideTheDataFolder) {
    struct Case {
        const char *name;
        bool inside;
    };
    const Case cases[] = {
        {"levels/a.xml", true},
        {"a.xml", true},
        {"levels\\b.xml", true},
        {"level-sets/bomb/level-001.xml", true},
        {"..a/b.xml", true},
        {"", false},
        {"../prog.xml", false},
        {"levels/../../x.xml", false},
        {"levels\\..\\..\\x.xml", false},
        {"/etc/passwd", false},
        {"\\x.xml", false},
        {"levels/", false},
        {"levels//a.xml", false},
        {"res://prog.xml", false},
        {"C:x.xml", false},
        {"user://profiles/1.xml", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.inside, PromptNameProblem(c.name) == nullptr) << c.name;
}

TEST(TextPromptTest, FilePromptsListChooseAndRefuseNamesWithTheirMessage) {
    const std::vector<std::string> files = {"actors/rock.xml", "levels/a.xml", "levels/B.xml",
                                            "materials.xml"};
    auto exists = [&files](const std::string &name) {
        for (const std::string &file : files)
            if (file == name)
                return true;
        return false;
    };
    TextPrompt open(PromptKind::OPEN_FILE, "Open", "", files, exists);
    EXPECT_EQ(files, open.Shown());
    open.Apply(Typed("LEVELS/"));
    EXPECT_EQ((std::vector<std::string>{"levels/a.xml", "levels/B.xml"}), open.Shown());
    EXPECT_EQ(-1, open.Chosen());
    open.Apply(Press(PromptInput::DOWN));
    open.Apply(Press(PromptInput::DOWN));
    open.Apply(Press(PromptInput::DOWN));
    EXPECT_EQ(1, open.Chosen()) << "stops at the last";
    open.Apply(Press(PromptInput::UP));
    EXPECT_EQ(0, open.Chosen());
    EXPECT_EQ(TextPrompt::ACCEPTED, open.Apply(Press(PromptInput::ENTER)));
    EXPECT_EQ("data/levels/a.xml", open.Answer()) << "the chosen name, as the tree names it";

    struct Refusal {
        const char *typed;
        const char *message;
    };
    const Refusal refusals[] = {
        {"levels/c.xml", "There is no file data/levels/c.xml."},
        {"../prog.xml", "Only names inside the data folder"},
        {"res://prog.xml", "Only names inside the data folder"},
        {"", "Type a file name."},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.typed);
        TextPrompt prompt(PromptKind::OPEN_FILE, "Open", r.typed, files, exists);
        EXPECT_EQ(TextPrompt::EDITING, prompt.Apply(Press(PromptInput::ENTER)));
        EXPECT_EQ(0u, prompt.Message().find(r.message)) << prompt.Message();
        // Typing on clears the message, and a good name is then taken.
        prompt.Apply(Press(PromptInput::BACKSPACE));
        EXPECT_EQ("", prompt.Message());
    }

    TextPrompt save(PromptKind::SAVE_FILE, "Save", "", files, exists);
    EXPECT_EQ(TextPrompt::ACCEPTED,
              ApplyAll(save, {Typed("levels\\new"), Press(PromptInput::ENTER)}));
    EXPECT_EQ("levels/new", save.Answer()) << "a new name inside the folder, as the editors save";
}

// A file prompt takes only a name the file system takes under the data folder, and says why
// it refuses one with the file system's own words; names it takes are answered as typed. A save
// prompt asks it of the name the save writes, ".xml" added where the name has none.
TEST(TextPromptTest, FilePromptsRefuseWhatTheFileSystemWouldRefuse) {
    struct Case {
        std::string typed;
        bool opened, saved; // taken by the open prompt, by the save prompt
    };
    const std::string longest(KVFS_MAX_NAME_PART, 'x');
    const std::string longest_unsaved(KVFS_MAX_NAME_PART - 4, 'x'); // ".xml" still fits
    const Case cases[] = {
        {"levels/a b.xml", false, false},
        {"levels/t\xC3\xABst.xml", false, false},
        {"levels/what?.xml", false, false},
        {"levels/a%20b.xml", false, false},
        {"..a/b.xml", false, false},
        {"levels/a..xml", false, false},
        {std::string(300, 'x'), false, false},
        {"levels/" + longest + "x", false, false},
        {"levels/" + longest, true, false},
        {"levels/" + longest_unsaved, true, true},
        {"levels/" + longest_unsaved + "x", true, false},
        {"levels/" + longest.substr(4) + ".xml", true, true},
        {"level-sets/bomb/level_01@2x.xml", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.substr(0, 40));
        for (PromptKind kind : {PromptKind::SAVE_FILE, PromptKind::OPEN_FILE}) {
            const bool saving = kind == PromptKind::SAVE_FILE;
            const bool taken = saving ? c.saved : c.opened;
            TextPrompt prompt(kind, "Save", c.typed, {}, [](const std::string &) { return true; });
            TextPrompt::State state = prompt.Apply(Press(PromptInput::ENTER));
            EXPECT_EQ(taken ? TextPrompt::ACCEPTED : TextPrompt::EDITING, state);
            const std::string written = saving ? PromptSavedName(c.typed) : c.typed;
            const char *problem = KVFS_FileNameProblem(("res://data/" + written).c_str());
            EXPECT_EQ(taken, problem == nullptr);
            // Refused only once ".xml" is added (the name as typed would do): the message says so.
            const bool for_xml = saving && problem != nullptr && c.opened;
            EXPECT_EQ(problem == nullptr
                          ? ""
                          : std::string(problem) +
                                (for_xml ? " The name is saved with \".xml\" added." : ""),
                      prompt.Message());
            if (taken) {
                EXPECT_EQ(saving ? c.typed : "data/" + c.typed, prompt.Answer());
            }
        }
    }
    EXPECT_EQ("levels/a.xml", PromptSavedName("levels/a"));
    EXPECT_EQ("levels/a.xml.bak", PromptSavedName("levels/a.xml.bak"));
}

// Typing past the most the prompt holds is said, not dropped without a word; typing that fits
// again says nothing.
TEST(TextPromptTest, TypingPastTheMostItHoldsIsSaid) {
    TextPrompt prompt(PromptKind::SAVE_FILE, "Save", std::string(TextPrompt::MAX_BYTES - 1, 'a'));
    EXPECT_EQ("", prompt.Message());
    prompt.Apply(Typed("bc"));
    EXPECT_EQ(std::string(TextPrompt::MAX_BYTES - 1, 'a') + "b", prompt.Text());
    EXPECT_EQ("At most 500 characters fit here; the typing after them was left out.",
              prompt.Message());
    prompt.Apply(Press(PromptInput::BACKSPACE));
    EXPECT_EQ("", prompt.Message());
    prompt.Apply(Typed("d"));
    EXPECT_EQ("", prompt.Message());
}

// A refusal longer than the box is shown whole over several lines, not cut at the box's edge.
TEST(TextPromptTest, ARefusalIsWrappedWholeIntoTheBox) {
    // Eight pixels a byte.
    auto measure = [](const std::string &text) { return 8.0f * (float)text.size(); };
    struct Case {
        const char *text;
        float width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"Type a file name.", 400.0f, {"Type a file name."}},
        {"A name must not hold '..'.", 80.0f, {"A name", "must not", "hold '..'."}},
        {"no  spaces   kept", 48.0f, {"no", "spaces", "kept"}},
        {"abcdefghij", 32.0f, {"abcd", "efgh", "ij"}},
        {"\xC3\xAB\xC3\xAB\xC3\xAB", 24.0f, {"\xC3\xAB", "\xC3\xAB", "\xC3\xAB"}},
        {"x", 1.0f, {"x"}},
        {"", 80.0f, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.lines, PromptWrap(c.text, c.width, measure)) << c.text;
}

// The window, scripted: each wait delivers the next round of SDL events through the main
// thread's routing, and each shown prompt is recorded.
class ScriptedScreen : public PromptScreen {
  public:
    void Show(const TextPrompt &prompt) override {
        shown.push_back(prompt.Text() + "|" + prompt.Message());
    }
    void WaitFor(TimePoint) override {
        ++waits;
        if (rounds.empty())
            return;
        for (const SDL_Event &event : rounds.front())
            taken.push_back(LinuxPromptTakeEvent(event));
        rounds.erase(rounds.begin());
        if (after_round)
            after_round();
    }
    void Wake() override { ++wakes; }

    std::vector<std::vector<SDL_Event>> rounds;
    std::function<void()> after_round;
    std::vector<std::string> shown;
    std::vector<bool> taken;
    int waits = 0;
    int wakes = 0;
};

SDL_Event Of(Uint32 type) {
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    return event;
}

class PromptLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        LinuxClearPromptInput();
        kv_state.quit_requested = false;
    }
    void TearDown() override {
        LinuxClearPromptInput();
        kv_state.quit_requested = false;
    }
};

TEST_F(PromptLoopTest, KeyEventsFromTheMainThreadAnswerThePromptAndTheRestGoesOn) {
    ScriptedScreen screen;
    screen.rounds = {
        {SdlKey(SDL_KEYDOWN, SDLK_s), SdlText("S"), SdlKey(SDL_KEYUP, SDLK_s),
         Of(SDL_MOUSEBUTTONDOWN), Of(SDL_WINDOWEVENT)},
        {SdlText("\xC3\xA4ure"), SdlKey(SDL_KEYDOWN, SDLK_BACKSPACE), SdlKey(SDL_KEYDOWN, SDLK_F11),
         SdlKey(SDL_KEYDOWN, SDLK_q, KMOD_LCTRL)},
        {SdlKey(SDL_KEYDOWN, SDLK_RETURN)},
    };
    TextPrompt prompt(PromptKind::VALUE, "Material", "");
    EXPECT_FALSE(LinuxPromptOpen());
    ASSERT_TRUE(LinuxRunPrompt(&prompt, &screen));
    EXPECT_FALSE(LinuxPromptOpen());
    EXPECT_EQ("S\xC3\xA4ur", prompt.Answer());
    // Shown when it opened and after each round that changed it.
    EXPECT_EQ((std::vector<std::string>{"|", "S|", "S\xC3\xA4ur|"}), screen.shown);
    // Presses, text and the mouse are the prompt's; releases, window events and the shell's keys
    // are not.
    EXPECT_EQ((std::vector<bool>{true, true, false, true, false, true, true, false, false, true}),
              screen.taken);
    EXPECT_EQ(4, screen.wakes) << "each input wakes the wait";
    // Closed, nothing is taken any more.
    EXPECT_FALSE(LinuxPromptTakeEvent(SdlKey(SDL_KEYDOWN, SDLK_a)));
}

TEST_F(PromptLoopTest, EscapeOrAQuitCancelsAndWithoutAWindowOnlyPostedInputCounts) {
    ScriptedScreen escape;
    escape.rounds = {{SdlText("x")}, {SdlKey(SDL_KEYDOWN, SDLK_ESCAPE)}};
    TextPrompt first(PromptKind::VALUE, "Type", "STATIC");
    EXPECT_FALSE(LinuxRunPrompt(&first, &escape));

    // A quit while the prompt waits (the window closed, SIGTERM) ends it as a cancel.
    ScriptedScreen quitting;
    quitting.rounds = {{SdlText("y")}};
    quitting.after_round = [] { kv_state.quit_requested = true; };
    TextPrompt second(PromptKind::VALUE, "Type", "");
    EXPECT_FALSE(LinuxRunPrompt(&second, &quitting));
    EXPECT_EQ(1, quitting.waits);
    kv_state.quit_requested = false;

    // Without a window the prompt takes what was posted before, and cancels when that runs out.
    LinuxPostPromptInput(Typed("TANK"));
    LinuxPostPromptInput(Press(PromptInput::ENTER));
    LinuxPostPromptInput(Typed("left over"));
    TextPrompt third(PromptKind::VALUE, "Behavior", "");
    ASSERT_TRUE(LinuxRunPrompt(&third, nullptr));
    EXPECT_EQ("TANK", third.Answer());
    TextPrompt fourth(PromptKind::VALUE, "Behavior", "");
    EXPECT_FALSE(LinuxRunPrompt(&fourth, nullptr)) << "the left-over input went with the last";
    LinuxPostPromptInput(Typed("half"));
    TextPrompt fifth(PromptKind::VALUE, "Behavior", "");
    EXPECT_FALSE(LinuxRunPrompt(&fifth, nullptr));
}

} // namespace
