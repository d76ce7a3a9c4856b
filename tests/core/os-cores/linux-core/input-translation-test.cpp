// SDL events to the core's input events, without a display: the events are built by hand and
// the translation reports into a recording sink (and, at the end, into a headless core).
#include "input-translation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config.h"
#include "core-boot.h"
#include "core-state.h"
#include "input.h"
#include "korva-names.h"
#include "log.h"
#include "platform-state.h"
#include "sdl-events.h"

namespace {

// Checks how hand-built SDL events turn into the core's input events. Small builders make the
// events; a round of them goes in order through a new InputTranslator, and what comes out is a
// list of text records compared whole, so an extra, missing or reordered report fails the case. A
// round ends with Flush, because the press of a printable key can wait for the text that follows
// it. The last tests put CoreInputSink behind the translator on a booted headless core and read
// what the program receives; they need the platform state reset before each boot.
class RecordingSink : public InputSink {
  public:
    // The type is written as its raw number, so the expected strings carry event codes: a left
    // press at 10,20 reads "button 6 510 10,20" and its release "button 5 510 10,20".
    void Button(int32_t type, int button, float x, float y) override {
        Add("button " + std::to_string(type) + " " + std::to_string(button) + " " + Xy(x, y));
    }
    void Move(float x, float y) override { Add("move " + Xy(x, y)); }
    void Wheel(int delta, float x, float y) override {
        Add("wheel " + std::to_string(delta) + " " + Xy(x, y));
    }
    void Key(int32_t type, int key_code) override {
        Add("key " + std::to_string(type) + " " + std::to_string(key_code));
    }
    // The cast makes the record a number instead of a glyph. Where char is signed, a character
    // above 127 comes out negative: 0xA7 is 167, and 167 - 256 gives the "char -89" of the console
    // cases.
    void Character(char character) override { Add("char " + std::to_string((int)character)); }
    void SetActive(bool active) override { Add(active ? "active" : "inactive"); }
    // The path is copied into the record during the call, so the records stay valid after the
    // event's buffer is gone. It must not be null, since it is appended to a std::string.
    void FileDropped(const char *path, float x, float y) override {
        Add(std::string("drop ") + path + " " + Xy(x, y));
    }

    std::vector<std::string> records;

  private:
    // The casts cut toward zero, so a scaled position of 1023.15 is recorded as 1023. A difference
    // smaller than one game pixel can therefore go unnoticed by these tests.
    static std::string Xy(float x, float y) {
        return std::to_string((int)x) + "," + std::to_string((int)y);
    }
    void Add(const std::string &record) { records.push_back(record); }
};

// Besides being short, the name lets an expected list be written as Records({...}) inside
// EXPECT_EQ. The macro would split a bare brace list at its commas; the parentheses keep it one
// argument.
typedef std::vector<std::string> Records;

// The window is exactly as large as the game, so positions pass through unscaled and valid ones
// run from 0,0 to 1023,767. Developer mode, the console character and the mouse point keep the
// defaults of InputContext; a test that needs other values changes its own copy.
InputContext Windowed() {
    InputContext context;
    context.program_loaded = true;
    context.game_width = 1024;
    context.game_height = 768;
    context.window_width = 1024;
    context.window_height = 768;
    return context;
}

// The position is in window pixels, before any mapping into the game. Zeroing first matters
// because SDL_Event is a union on the stack: the fields not set here would otherwise hold garbage.
SDL_Event Button(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// The buttons argument is a mask of the buttons held during the move, such as SDL_BUTTON_LMASK,
// not a button number such as SDL_BUTTON_LEFT.
SDL_Event Motion(int x, int y, Uint32 buttons = 0) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.state = buttons;
    return event;
}

SDL_Event Wheel(float precise_y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = (Sint32)precise_y;
    event.wheel.preciseY = precise_y;
    event.wheel.direction = direction;
    event.wheel.mouseX = 100;
    event.wheel.mouseY = 200;
    return event;
}

// SDL allocates the path; the shell frees it after the translation, the tests own theirs.
SDL_Event Drop(char *file) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_DROPFILE;
    // The type is the first member of every SDL event structure, so this writes the same storage
    // as event.type above.
    event.drop.type = SDL_DROPFILE;
    // The pointer is stored, not the characters: the caller's buffer has to live until the
    // translation is done. Null makes a drop without a path.
    event.drop.file = file;
    return event;
}

SDL_Event Window(Uint8 window_event) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_WINDOWEVENT;
    event.window.event = window_event;
    return event;
}

// A named round of events and what the program is told of it.
struct EventCase {
    const char *name;
    std::vector<SDL_Event> events;
    Records expected;
};

// One round of events, as the shell's event loop hands them over.
Records Translate(const std::vector<SDL_Event> &events, const InputContext &context) {
    // A new sink and translator for each round: the translator remembers held keys, held buttons
    // and a waiting press, and these must not leak from one case into the next. The actions
    // Translate returns are ignored here; the shell key test looks at them.
    RecordingSink sink;
    InputTranslator translator;
    for (const SDL_Event &event : events)
        translator.Translate(event, context, &sink);
    // A printable key's press is held back until its text or another event arrives. With a key
    // down as the last event of a round, such as the single "letter" event, the press still has to
    // be let out here.
    translator.Flush(&sink);
    return sink.records;
}

// The array is taken by reference so that its length is deduced, and the trace puts the case's
// name into a failure. These rounds all run with the plain window; cases needing another context
// call Translate themselves.
template <size_t N> void ExpectTranslations(const EventCase (&cases)[N]) {
    for (const EventCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Translate(c.events, Windowed()));
    }
}

// No text events are sent, so a letter gives its key code alone: SDLK_a is 97 but is posted as 65,
// the code of the capital. Characters here come from the control keys themselves, and they need
// not equal the key code: Backspace has code 8 and character 127. An empty list means the key
// posts nothing at all.
TEST(InputTranslationTest, KeyDownPostsTheEngineCodeAndControlCharactersPostTheirCharacter) {
    struct Case {
        const char *name;
        SDL_Keycode sym;
        Records expected;
    };
    const Case cases[] = {
        {"letter", SDLK_a, {"key 8 65"}},
        {"last letter", SDLK_z, {"key 8 90"}},
        {"digit", SDLK_7, {"key 8 55"}},
        {"keypad digit", SDLK_KP_5, {"key 8 53"}},
        {"backspace", SDLK_BACKSPACE, {"key 8 8", "char 127"}},
        {"return", SDLK_RETURN, {"key 8 13", "char 13"}},
        {"keypad enter", SDLK_KP_ENTER, {"key 8 13", "char 13"}},
        {"escape", SDLK_ESCAPE, {"key 8 27", "char 27"}},
        {"tab has a character only", SDLK_TAB, {"char 9"}},
        {"space", SDLK_SPACE, {"key 8 32"}},
        {"up", SDLK_UP, {"key 8 38"}},
        {"down", SDLK_DOWN, {"key 8 40"}},
        {"left", SDLK_LEFT, {"key 8 37"}},
        {"right", SDLK_RIGHT, {"key 8 39"}},
        {"F1", SDLK_F1, {"key 8 112"}},
        {"F10", SDLK_F10, {"key 8 121"}},
        {"F12", SDLK_F12, {}},
        {"insert", SDLK_INSERT, {"key 8 45"}},
        {"forward delete", SDLK_DELETE, {"key 8 46"}},
        {"home", SDLK_HOME, {"key 8 36"}},
        {"end", SDLK_END, {"key 8 35"}},
        {"page up", SDLK_PAGEUP, {"key 8 33"}},
        {"page down", SDLK_PAGEDOWN, {"key 8 34"}},
        {"minus", SDLK_MINUS, {"key 8 109"}},
        {"keypad multiply", SDLK_KP_MULTIPLY, {"key 8 106"}},
        {"keypad plus", SDLK_KP_PLUS, {"key 8 107"}},
        {"keypad minus", SDLK_KP_MINUS, {"key 8 109"}},
        {"slash", SDLK_SLASH, {"key 8 111"}},
        {"comma", SDLK_COMMA, {}},
        {"shift alone", SDLK_LSHIFT, {}},
        {"control alone", SDLK_LCTRL, {}},
        // Keys beyond ASCII have no code; they are not folded onto letters.
        {"a-umlaut key", 0xE4, {}},
        {"e-acute key", 0xE9, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Translate({SdlKey(SDL_KEYDOWN, c.sym)}, Windowed()));
    }
}

// Four releases give three records, since Tab has no code outside developer mode. The releases
// come without a press before them and are still reported, with the code of the key itself.
TEST(InputTranslationTest, KeyUpPostsTheCodeWithoutACharacter) {
    EXPECT_EQ(Records({"key 9 65", "key 9 8", "key 9 38"}),
              Translate({SdlKey(SDL_KEYUP, SDLK_a), SdlKey(SDL_KEYUP, SDLK_BACKSPACE),
                         SdlKey(SDL_KEYUP, SDLK_UP), SdlKey(SDL_KEYUP, SDLK_TAB)},
                        Windowed()));
}

// Text and key events are separate sources: the repeat of B adds its character but no second
// press. Text arrives as UTF-8, and the bytes of a multi-byte character are left out one and all:
// "x", three bytes and "y" give just 120 and 121.
TEST(InputTranslationTest, TypedTextPostsPrintableAsciiCharacters) {
    const EventCase cases[] = {
        {"A key", {SdlKey(SDL_KEYDOWN, SDLK_a), SdlText("a")}, {"key 8 65", "char 97"}},
        {"A key with shift",
         {SdlKey(SDL_KEYDOWN, SDLK_a, KMOD_LSHIFT), SdlText("A")},
         {"key 8 65", "char 65"}},
        {"held key types again without a press",
         {SdlKey(SDL_KEYDOWN, SDLK_b, KMOD_NONE, 1), SdlText("b")},
         {"char 98"}},
        {"non-ASCII text posts nothing", {SdlText("\xC3\xA4")}, {}},
        {"ASCII around a multi-byte character",
         {SdlText("x\xE2\x82\xACy")},
         {"char 120", "char 121"}},
        {"punctuation", {SdlText(",.~")}, {"char 44", "char 46", "char 126"}},
    };
    ExpectTranslations(cases);
}

TEST(InputTranslationTest, MouseButtonsMapToTheEngineButtonCodes) {
    EXPECT_EQ(Records({"button 6 510 10,20", "button 5 510 10,20", "button 6 511 30,40",
                       "button 5 511 30,40"}),
              Translate({Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20),
                         Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 20),
                         Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 30, 40),
                         Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 30, 40)},
                        Windowed()));
}

// The motion carries the middle button in its mask and still comes out as a plain move, so a drag
// with a button the engine has no code for does not freeze the pointer.
TEST(InputTranslationTest, MiddleButtonPostsNothingButDraggingWithItMovesThePointer) {
    EXPECT_EQ(Records({"move 50,60"}),
              Translate({Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 50, 60),
                         Motion(50, 60, SDL_BUTTON_MMASK),
                         Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 50, 60)},
                        Windowed()));
}

// The amount is 120 times preciseY, so a tenth of a notch is 12 although the integer field is 0
// there; reading that field would lose the small steps of smooth wheels. A flipped direction
// negates the result: 1.0 becomes -120.
TEST(InputTranslationTest, WheelStepsAreOneHundredTwentyPerNotchTruncatedTowardZero) {
    struct Case {
        float precise_y;
        Uint32 direction;
        const char *expected;
    };
    const Case cases[] = {
        {1.0f, SDL_MOUSEWHEEL_NORMAL, "wheel 120 100,200"},
        {-1.0f, SDL_MOUSEWHEEL_NORMAL, "wheel -120 100,200"},
        {0.1f, SDL_MOUSEWHEEL_NORMAL, "wheel 12 100,200"},
        {-1.5f, SDL_MOUSEWHEEL_NORMAL, "wheel -180 100,200"},
        {1.0f, SDL_MOUSEWHEEL_FLIPPED, "wheel -120 100,200"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.precise_y);
        EXPECT_EQ(Records({c.expected}), Translate({Wheel(c.precise_y, c.direction)}, Windowed()));
    }
}

// In the full-screen cases the scale is 900 / 768 = 1.171875. The centre gives (720 - 120) /
// 1.171875 = 512, and the last pixel (1319 - 120) / 1.171875 = 1023.15, cut to 1023. The picture
// covers x from 120 to 1319, so 1320 is already the right bar.
TEST(InputTranslationTest, PositionsAreScaledIntoTheGameAndOutsideOnesAreDropped) {
    // Full screen on a 16:10 display: the 4:3 picture is 1200 x 900, 120-pixel bars beside it.
    InputContext fullscreen = Windowed();
    fullscreen.window_width = 1440;
    fullscreen.window_height = 900;
    struct Case {
        const char *name;
        InputContext context;
        int x, y;
        Records expected;
    };
    const Case cases[] = {
        {"full-screen centre", fullscreen, 720, 450, {"button 6 510 512,384"}},
        {"full-screen picture's top-left", fullscreen, 120, 0, {"button 6 510 0,0"}},
        {"full-screen picture's last pixel", fullscreen, 1319, 899, {"button 6 510 1023,767"}},
        {"full-screen left bar", fullscreen, 60, 450, {}},
        {"full-screen right bar", fullscreen, 1320, 450, {}},
        {"windowed keeps window pixels", Windowed(), 300, 200, {"button 6 510 300,200"}},
        {"left of the window", Windowed(), -1, 100, {}},
        {"right of the window", Windowed(), 1024, 100, {}},
        {"below the window", Windowed(), 100, 768, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected,
                  Translate({Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, c.x, c.y)}, c.context));
    }
    // Moves follow the same rule as presses: -5 is left of the window and 900 is below its 768
    // rows, so neither is reported.
    EXPECT_EQ(Records(), Translate({Motion(-5, 10), Motion(10, 900)}, Windowed()));
}

// Shell keys are answered through the returned action and must leave no trace in the sink. F11
// acts on the first press alone; a repeat or the release gives NONE, or holding the key would flip
// the screen back and forth.
TEST(InputTranslationTest, ShellKeysAndWindowEventsBecomeActionsAndPostNoInput) {
    struct Case {
        const char *name;
        SDL_Event event;
        ShellAction action;
    };
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    const Case cases[] = {
        {"F11", SdlKey(SDL_KEYDOWN, SDLK_F11), ShellAction::TOGGLE_FULLSCREEN},
        {"F11 held", SdlKey(SDL_KEYDOWN, SDLK_F11, KMOD_NONE, 1), ShellAction::NONE},
        {"F11 released", SdlKey(SDL_KEYUP, SDLK_F11), ShellAction::NONE},
        {"Ctrl+Q", SdlKey(SDL_KEYDOWN, SDLK_q, KMOD_LCTRL), ShellAction::QUIT},
        {"right Ctrl+Q", SdlKey(SDL_KEYDOWN, SDLK_q, KMOD_RCTRL), ShellAction::QUIT},
        {"close button", Window(SDL_WINDOWEVENT_CLOSE), ShellAction::QUIT},
        {"SDL quit", quit, ShellAction::QUIT},
        {"moved", Window(SDL_WINDOWEVENT_MOVED), ShellAction::RESHAPE},
        {"resized", Window(SDL_WINDOWEVENT_SIZE_CHANGED), ShellAction::RESHAPE},
        {"other display", Window(SDL_WINDOWEVENT_DISPLAY_CHANGED), ShellAction::RESHAPE},
    };
    // Every case runs with and without a loaded program: input is dropped before the program is
    // there, but closing, resizing and going full screen must work even then.
    for (bool program_loaded : {true, false}) {
        InputContext context = Windowed();
        context.program_loaded = program_loaded;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (program_loaded ? "" : " without a program"));
            RecordingSink sink;
            InputTranslator translator;
            EXPECT_EQ(c.action, translator.Translate(c.event, context, &sink));
            // Flushed before the sink is checked, so that a press of Q or F11 left waiting in the
            // translator would show up as a record.
            translator.Flush(&sink);
            EXPECT_EQ(Records(), sink.records);
        }
    }
    // Q without Ctrl is an ordinary key.
    RecordingSink sink;
    InputTranslator translator;
    EXPECT_EQ(ShellAction::NONE,
              translator.Translate(SdlKey(SDL_KEYDOWN, SDLK_q), Windowed(), &sink));
    translator.Flush(&sink);
    EXPECT_EQ(Records({"key 8 81"}), sink.records);
}

// A printable press takes its code from the text that follows, not from the key: Shift+8 types
// "*", so the press is 106 and not 56, and it is reported ahead of the character. The code is
// remembered until the key goes up, so the release is 106 too even if Shift is gone by then;
// otherwise the program would see one key stuck and another released that was never down. Text
// without a code gives the character alone.
TEST(InputTranslationTest, PrintableKeysPostTheCodeOfTheCharacterTheyProduce) {
    const EventCase cases[] = {
        {"Shift+8 is *",
         {SdlKey(SDL_KEYDOWN, SDLK_8, KMOD_LSHIFT), SdlText("*")},
         {"key 8 106", "char 42"}},
        {"Shift+= is +",
         {SdlKey(SDL_KEYDOWN, SDLK_EQUALS, KMOD_LSHIFT), SdlText("+")},
         {"key 8 107", "char 43"}},
        {"8 alone", {SdlKey(SDL_KEYDOWN, SDLK_8), SdlText("8")}, {"key 8 56", "char 56"}},
        {"= has no code", {SdlKey(SDL_KEYDOWN, SDLK_EQUALS), SdlText("=")}, {"char 61"}},
        {"Shift+1 is ! which has no code",
         {SdlKey(SDL_KEYDOWN, SDLK_1, KMOD_LSHIFT), SdlText("!")},
         {"char 33"}},
        // A layout whose digits need Shift (the key's own character is &).
        {"layout digit",
         {SdlKey(SDL_KEYDOWN, SDLK_AMPERSAND, KMOD_LSHIFT), SdlText("1")},
         {"key 8 49", "char 49"}},
        {"character beyond ASCII has no code",
         {SdlKey(SDL_KEYDOWN, SDLK_SEMICOLON), SdlText("\xC3\xB6")},
         {}},
        // With Ctrl held no text comes: the key's own character decides.
        {"Ctrl+8 without text", {SdlKey(SDL_KEYDOWN, SDLK_8, KMOD_LCTRL)}, {"key 8 56"}},
        {"a waiting press goes before the next event",
         {SdlKey(SDL_KEYDOWN, SDLK_8), Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 2)},
         {"key 8 56", "button 6 510 1,2"}},
        // The release matches the press, whatever the modifiers are by then.
        {"Shift let go before the key",
         {SdlKey(SDL_KEYDOWN, SDLK_8, KMOD_LSHIFT), SdlText("*"), SdlKey(SDL_KEYUP, SDLK_8)},
         {"key 8 106", "char 42", "key 9 106"}},
        {"repeat after Shift let go",
         {SdlKey(SDL_KEYDOWN, SDLK_8, KMOD_LSHIFT), SdlText("*"),
          SdlKey(SDL_KEYDOWN, SDLK_8, KMOD_NONE, 1), SdlText("8"), SdlKey(SDL_KEYUP, SDLK_8)},
         {"key 8 106", "char 42", "char 56", "key 9 106"}},
        {"keys without a character keep their code",
         {SdlKey(SDL_KEYDOWN, SDLK_UP, KMOD_LSHIFT), SdlKey(SDL_KEYDOWN, SDLK_KP_MULTIPLY),
          SdlText("*")},
         {"key 8 38", "key 8 106", "char 42"}},
    };
    ExpectTranslations(cases);
}

// A repeat never posts another press, but it does post what the key types: from its text event for
// Space, from the key itself for Return and Backspace. An arrow has no character, so its repeats
// give nothing. The release ends the hold, and the next press is reported again.
TEST(InputTranslationTest, AHeldKeyIsPressedOnceAndGoesOnTyping) {
    const EventCase cases[] = {
        // Space throws on a press: its repeats must not throw the rocks that follow.
        {"held space",
         {SdlKey(SDL_KEYDOWN, SDLK_SPACE), SdlText(" "),
          SdlKey(SDL_KEYDOWN, SDLK_SPACE, KMOD_NONE, 1), SdlText(" "),
          SdlKey(SDL_KEYDOWN, SDLK_SPACE, KMOD_NONE, 1), SdlText(" "),
          SdlKey(SDL_KEYUP, SDLK_SPACE)},
         {"key 8 32", "char 32", "char 32", "char 32", "key 9 32"}},
        {"held return",
         {SdlKey(SDL_KEYDOWN, SDLK_RETURN), SdlKey(SDL_KEYDOWN, SDLK_RETURN, KMOD_NONE, 1),
          SdlKey(SDL_KEYUP, SDLK_RETURN)},
         {"key 8 13", "char 13", "char 13", "key 9 13"}},
        // A text field still deletes while Backspace is held.
        {"held backspace",
         {SdlKey(SDL_KEYDOWN, SDLK_BACKSPACE), SdlKey(SDL_KEYDOWN, SDLK_BACKSPACE, KMOD_NONE, 1),
          SdlKey(SDL_KEYDOWN, SDLK_BACKSPACE, KMOD_NONE, 1), SdlKey(SDL_KEYUP, SDLK_BACKSPACE)},
         {"key 8 8", "char 127", "char 127", "char 127", "key 9 8"}},
        {"held arrow",
         {SdlKey(SDL_KEYDOWN, SDLK_LEFT), SdlKey(SDL_KEYDOWN, SDLK_LEFT, KMOD_NONE, 1),
          SdlKey(SDL_KEYUP, SDLK_LEFT)},
         {"key 8 37", "key 9 37"}},
        {"a new press after the release counts again",
         {SdlKey(SDL_KEYDOWN, SDLK_SPACE), SdlKey(SDL_KEYDOWN, SDLK_SPACE, KMOD_NONE, 1),
          SdlKey(SDL_KEYUP, SDLK_SPACE), SdlKey(SDL_KEYDOWN, SDLK_SPACE)},
         {"key 8 32", "key 9 32", "key 8 32"}},
    };
    ExpectTranslations(cases);
}

// Presses and moves outside are dropped, but a release is always worth reporting, or the program
// would think the button still held: x 2000 is pulled in to 1023, and -50,-20 to 0,0. A focus loss
// makes up the missing release at the last point reported, 30,40, because the move to 3000 was
// dropped, and it does so before "inactive". With no button down, "inactive" comes alone.
TEST(InputTranslationTest, AReleaseOutsideTheWindowIsClampedAndAFocusLossReleasesHeldButtons) {
    const EventCase cases[] = {
        {"drag ends right of the window",
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100),
          Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 2000, 300)},
         {"button 6 510 100,100", "button 5 510 1023,300"}},
        {"drag ends above and left",
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 100, 100),
          Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, -50, -20)},
         {"button 6 511 100,100", "button 5 511 0,0"}},
        {"a press outside stays dropped",
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 900),
          Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 900)},
         {"button 5 510 100,767"}},
        {"focus lost during a drag",
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20), Motion(30, 40, SDL_BUTTON_LMASK),
          Motion(3000, 40, SDL_BUTTON_LMASK), Window(SDL_WINDOWEVENT_FOCUS_LOST)},
         {"button 6 510 10,20", "move 30,40", "button 5 510 30,40", "inactive"}},
        {"focus lost after the release",
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20),
          Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 20), Window(SDL_WINDOWEVENT_FOCUS_LOST)},
         {"button 6 510 10,20", "button 5 510 10,20", "inactive"}},
    };
    ExpectTranslations(cases);
}

TEST(InputTranslationTest, AWindowOfAnotherAspectShowsTheGameBetweenBarsAndMapsThroughThem) {
    // A 1024 x 768 game in a 1280 x 768 window: 128-pixel bars left and right.
    InputContext wide = Windowed();
    // The picture keeps its 1024 pixels, so x maps as x - 128: 640 gives 512, and 100 lies in the
    // left bar. The release at 1200 gives 1072, past the picture, and is clamped to 1023 where a
    // press would have been dropped.
    wide.window_width = 1280;
    // Here the width decides the scale, 512 / 1024 = 0.5. Row 100 is the picture's top and maps to
    // 0, column 256 maps to 512, and row 500 is below the last picture row, 483.
    InputContext tall = Windowed();
    tall.window_width = 512;
    tall.window_height = 584; // 384 high, 100-pixel bars above and below
    // Full screen on a 1366 x 768 display: 171-pixel bars.
    InputContext full = Windowed();
    full.window_width = 1366;
    struct Case {
        const char *name;
        InputContext context;
        SDL_Event event;
        Records expected;
    };
    const Case cases[] = {
        {"left edge of the picture",
         wide,
         Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 128, 0),
         {"button 6 510 0,0"}},
        {"centre",
         wide,
         Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 640, 384),
         {"button 6 510 512,384"}},
        {"press in a bar", wide, Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 10), {}},
        {"release in a bar",
         wide,
         Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1200, 10),
         {"button 5 510 1023,10"}},
        {"below the picture", tall, Motion(256, 500), {}},
        {"top of the picture", tall, Motion(256, 100), {"move 512,0"}},
        {"full screen keeps the aspect",
         full,
         Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 171 + 512, 384),
         {"button 6 510 512,384"}},
        {"full screen's bar", full, Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 170, 384), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Translate({c.event}, c.context));
    }
}

// The same event is translated once for a player and once for a developer. Keypad digits are the
// codes that change: a player gets that of the plain digit, 48 + 7 = 55, a developer a separate
// one, 96 + 7 = 103. The digit row and keypad plus must be the same in both.
TEST(InputTranslationTest, DeveloperModeAlsoPostsTabModifiersAndKeypadCodes) {
    InputContext developer = Windowed();
    developer.developer_mode = true;
    struct Case {
        const char *name;
        SDL_Event event;
        Records player, developer;
    };
    const Case cases[] = {
        {"tab", SdlKey(SDL_KEYDOWN, SDLK_TAB), {"char 9"}, {"key 8 9", "char 9"}},
        {"left shift", SdlKey(SDL_KEYDOWN, SDLK_LSHIFT), {}, {"key 8 16"}},
        {"right shift up", SdlKey(SDL_KEYUP, SDLK_RSHIFT), {}, {"key 9 16"}},
        {"control", SdlKey(SDL_KEYDOWN, SDLK_RCTRL), {}, {"key 8 17"}},
        {"alt", SdlKey(SDL_KEYDOWN, SDLK_LALT), {}, {"key 8 18"}},
        {"keypad 7", SdlKey(SDL_KEYDOWN, SDLK_KP_7), {"key 8 55"}, {"key 8 103"}},
        {"keypad 1", SdlKey(SDL_KEYDOWN, SDLK_KP_1), {"key 8 49"}, {"key 8 97"}},
        {"keypad 9", SdlKey(SDL_KEYDOWN, SDLK_KP_9), {"key 8 57"}, {"key 8 105"}},
        {"keypad 0", SdlKey(SDL_KEYDOWN, SDLK_KP_0), {"key 8 48"}, {"key 8 96"}},
        {"digit 7 stays", SdlKey(SDL_KEYDOWN, SDLK_7), {"key 8 55"}, {"key 8 55"}},
        {"keypad plus stays", SdlKey(SDL_KEYDOWN, SDLK_KP_PLUS), {"key 8 107"}, {"key 8 107"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.player, Translate({c.event}, Windowed()));
        EXPECT_EQ(c.developer, Translate({c.event}, developer));
    }
    // A key pressed in developer mode is released with the code it was pressed with.
    EXPECT_EQ(Records({"key 8 103", "key 9 103"}),
              Translate({SdlKey(SDL_KEYDOWN, SDLK_KP_7), SdlKey(SDL_KEYUP, SDLK_KP_7)}, developer));
}

// The key left of "1", whatever character the layout puts on it.
SDL_Event ConsoleKey(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event event = SdlKey(type, sym, mod, repeat);
    // The scancode stands for the key's place on the keyboard and the keycode for the character
    // the layout puts there. Setting the place by hand lets a backquote, a section sign and a
    // caret all be the same key.
    event.key.keysym.scancode = SDL_SCANCODE_GRAVE;
    return event;
}

// An unshifted press of this key posts the toggle character in place of its own, and its text is
// swallowed, so no "char 96" follows. The caret case brings no text to swallow, and a held key's
// repeats and their texts are swallowed too. Swallowing must end with that key: the "a" typed next
// comes through. With Shift the key types as usual.
TEST(InputTranslationTest, TheKeyLeftOfOneTogglesTheConsoleUnlessAKeyIsConfigured) {
    const char section = (char)0xA7; // the default toggle character
    // The character is given just when the console is on and the toggle key is the default one.
    // Zero turns the special handling off, and the key then types like any other.
    EXPECT_EQ(section, ConsoleKeyCharacter(true, KV_DEFAULT_CONSOLE_TOGGLE_KEY));
    EXPECT_EQ(0, ConsoleKeyCharacter(false, KV_DEFAULT_CONSOLE_TOGGLE_KEY)) << "no console";
    EXPECT_EQ(0, ConsoleKeyCharacter(true, KV_KEY_TAB)) << "a configured key";

    InputContext console = Windowed();
    console.console_character = section;
    struct Case {
        const char *name;
        std::vector<SDL_Event> events;
        InputContext context;
        Records expected;
    };
    const Case cases[] = {
        {"grave on a US layout",
         {ConsoleKey(SDL_KEYDOWN, '`'), SdlText("`")},
         console,
         {"char -89"}},
        {"section sign on a Nordic layout",
         {ConsoleKey(SDL_KEYDOWN, 0xA7), SdlText("\xC2\xA7")},
         console,
         {"char -89"}},
        {"a dead caret brings no text", {ConsoleKey(SDL_KEYDOWN, '^')}, console, {"char -89"}},
        {"held, it toggles once",
         {ConsoleKey(SDL_KEYDOWN, '`'), SdlText("`"), ConsoleKey(SDL_KEYDOWN, '`', KMOD_NONE, 1),
          SdlText("`"), ConsoleKey(SDL_KEYUP, '`')},
         console,
         {"char -89"}},
        {"with shift it types its character",
         {ConsoleKey(SDL_KEYDOWN, '`', KMOD_LSHIFT), SdlText("~")},
         console,
         {"char 126"}},
        {"the key after it types again",
         {ConsoleKey(SDL_KEYDOWN, '`'), SdlText("`"), SdlKey(SDL_KEYDOWN, SDLK_a), SdlText("a")},
         console,
         {"char -89", "key 8 65", "char 97"}},
        {"with a configured key it types",
         {ConsoleKey(SDL_KEYDOWN, '`'), SdlText("`")},
         Windowed(),
         {"char 96"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Translate(c.events, c.context));
    }
}

// The drop event has no position of its own here; the point comes from the context's mouse fields
// and is mapped like a click: 428 - 128 = 300, while 50 is in the left bar. A point on a bar, a
// null path or no loaded program each drop the file without a report.
TEST(InputTranslationTest, ADroppedFileArrivesAtTheMousePointMappedIntoTheGame) {
    // A writable array, because the event's file field is a plain char pointer that a string
    // literal does not convert to.
    char path[] = "/home/dev/data/ui/logo.png";
    InputContext wide = Windowed(); // a 1024 x 768 game in a 1280 x 768 window, with bars
    wide.window_width = 1280;
    struct Case {
        const char *name;
        float mouse_x, mouse_y;
        bool loaded;
        char *file;
        Records expected;
    };
    const Case cases[] = {
        {"in the picture", 428, 200, true, path, {"drop /home/dev/data/ui/logo.png 300,200"}},
        {"on a bar", 50, 200, true, path, {}},
        {"without a path", 428, 200, true, nullptr, {}},
        {"before the program", 428, 200, false, path, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InputContext context = wide;
        context.mouse_x = c.mouse_x;
        context.mouse_y = c.mouse_y;
        context.program_loaded = c.loaded;
        EXPECT_EQ(c.expected, Translate({Drop(c.file)}, context));
    }
}

TEST(InputTranslationTest, FocusChangesBecomeActivation) {
    EXPECT_EQ(Records({"inactive", "active"}),
              Translate({Window(SDL_WINDOWEVENT_FOCUS_LOST), Window(SDL_WINDOWEVENT_FOCUS_GAINED)},
                        Windowed()));
}

// Nearly every kind of input is tried, a focus gain included. The input is lost, not kept for
// later: the flush at the end of the round brings out nothing either.
TEST(InputTranslationTest, InputBeforeTheProgramRecordIsDropped) {
    InputContext context = Windowed();
    context.program_loaded = false;
    EXPECT_EQ(Records(),
              Translate({SdlKey(SDL_KEYDOWN, SDLK_a), SdlText("a"), SdlKey(SDL_KEYUP, SDLK_a),
                         Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10), Motion(5, 5),
                         Wheel(1.0f), Window(SDL_WINDOWEVENT_FOCUS_GAINED)},
                        context));
}

// The real sink on a headless core: what the program finally receives.
class CoreInputSinkTest : public ::testing::Test {
  protected:
    // The reset comes before the boot, so that the core starts on platform state no earlier test
    // has changed; TearDown resets again for whatever runs next. A failed assertion here keeps the
    // test body from running on a half-booted core.
    void SetUp() override {
        LinuxResetPlatformState();
        ASSERT_TRUE(boot.WriteConfig(CoreBoot::Config()));
        ASSERT_TRUE(boot.Boot());
        // What the program was sent during the boot is forgotten, so that the tests see their own
        // events alone.
        boot.program.events.clear();
    }
    void TearDown() override { LinuxResetPlatformState(); }

    // Posted events wait in the core's queue until they are dispatched. The program's record is
    // emptied first, so the returned copy holds what this one dispatch delivered, in order.
    std::vector<KvEvent> Dispatched() {
        boot.program.events.clear();
        KVI_DispatchQueuedEvents();
        return boot.program.events;
    }

    CoreBoot boot;
};

TEST_F(CoreInputSinkTest, TranslatedEventsReachTheProgramWithTheirCodes) {
    CoreInputSink sink;
    InputContext context = Windowed();
    context.game_width = boot.program.record.parms.width;
    context.game_height = boot.program.record.parms.height;
    // A window twice the game's size halves positions, so the press at 200,100 must reach the
    // program at 100,50.
    context.window_width = context.game_width * 2;
    context.window_height = context.game_height * 2;
    InputTranslator translator;
    // Five SDL events become six: Backspace gives a press and a character, A its press once the
    // text has come, then the character, the button and the wheel. No flush is needed, as the
    // waiting press is followed by its text.
    for (const SDL_Event &event :
         {SdlKey(SDL_KEYDOWN, SDLK_BACKSPACE), SdlKey(SDL_KEYDOWN, SDLK_a, KMOD_LSHIFT),
          SdlText("A"), Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 200, 100), Wheel(1.0f)})
        translator.Translate(event, context, &sink);

    std::vector<KvEvent> events = Dispatched();
    // An ASSERT rather than an EXPECT, because the lines below index the list up to 5 and would
    // read past a shorter one.
    ASSERT_EQ(6u, events.size());
    EXPECT_EQ(KV_EVENT_KEY_DOWN, events[0].type);
    EXPECT_EQ(8, events[0].key_code);
    EXPECT_EQ(KV_EVENT_CHAR, events[1].type);
    EXPECT_EQ(127, events[1].character);
    EXPECT_EQ(65, events[2].key_code);
    EXPECT_EQ(KV_EVENT_CHAR, events[3].type);
    EXPECT_EQ('A', events[3].character);
    EXPECT_EQ(KV_EVENT_BUTTON_DOWN, events[4].type);
    EXPECT_EQ(511, events[4].pointer.button);
    EXPECT_EQ(100, events[4].pointer.x);
    EXPECT_EQ(50, events[4].pointer.y);
    EXPECT_EQ(KV_EVENT_WHEEL, events[5].type);
    EXPECT_EQ(120, events[5].pointer.wheel);
    // A was pressed and not released, so it still counts as down; the developer key test sees the
    // same 3 for a held key and 0 after its release.
    EXPECT_EQ(3, kv->GetKeyState(65));
}

TEST_F(CoreInputSinkTest, DeveloperKeysSetKeyStatesAndADropReachesTheProgramAsACustomEvent) {
    CoreInputSink sink;
    InputContext context = Windowed();
    context.developer_mode = true;
    // Game and window have the same size, so the mouse point 30,20 reaches the program unscaled,
    // as the "30,20" among the texts below.
    context.game_width = context.window_width = boot.program.record.parms.width;
    context.game_height = context.window_height = boot.program.record.parms.height;
    context.mouse_x = 30;
    context.mouse_y = 20;
    InputTranslator translator;
    translator.Translate(SdlKey(SDL_KEYDOWN, SDLK_LCTRL), context, &sink);
    translator.Translate(SdlKey(SDL_KEYDOWN, SDLK_TAB), context, &sink);
    // The state is read without a dispatch: it changes as the key event is posted, not when the
    // program gets it.
    EXPECT_EQ(3, kv->GetKeyState(KV_KEY_CONTROL));
    EXPECT_EQ(3, kv->GetKeyState(KV_KEY_TAB));
    translator.Translate(SdlKey(SDL_KEYUP, SDLK_LCTRL), context, &sink);
    EXPECT_EQ(0, kv->GetKeyState(KV_KEY_CONTROL));

    // The texts live only during the hand-over: the program copies what it keeps.
    std::vector<std::string> texts;
    // The hook runs while the drop is being translated, as no dispatch follows before the texts
    // are compared. A null text is recorded as "null", since a std::string cannot be made from a
    // null pointer.
    boot.program.event_hook = [&](const KvEvent &event) {
        if (event.type == KV_EVENT_CUSTOM)
            for (const char *text : event.custom.texts)
                texts.push_back(text ? text : "null");
    };
    std::string path = "/home/dev/data/ui/logo.png";
    translator.Translate(Drop(&path[0]), context, &sink);
    EXPECT_EQ((std::vector<std::string>{"FILE_DRAGGED", path, "30,20"}), texts);
    // The hook holds a reference to the local texts, so it is taken off before they go out of
    // scope.
    boot.program.event_hook = nullptr;
}

// The player's view: the console opens and closes with the key left of "1" by default; a
// configured toggle key wins, and the key left of "1" then types its character.
TEST(CoreConsoleKeyTest, TheConsoleOpensWithTheKeyLeftOfOneOrTheConfiguredKey) {
    struct Case {
        const char *name;
        const char *developer; // attributes of the DEVELOPER node
        std::vector<SDL_Event> press;
        bool opens;
    };
    const Case cases[] = {
        {"default key", "console=\"1\"", {ConsoleKey(SDL_KEYDOWN, '`'), SdlText("`")}, true},
        {"no console", "console=\"0\"", {ConsoleKey(SDL_KEYDOWN, '`'), SdlText("`")}, false},
        {"configured key, left of 1",
         "console=\"1\" console_toggle_key=\"TAB\"",
         {ConsoleKey(SDL_KEYDOWN, '`'), SdlText("`")},
         false},
        {"configured key itself",
         "console=\"1\" console_toggle_key=\"TAB\"",
         {SdlKey(SDL_KEYDOWN, SDLK_TAB)},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case boots a core of its own with its own configuration, so a console opened by one
        // case cannot make the next one pass.
        LinuxResetPlatformState();
        CoreBoot boot;
        CoreBoot::Config config;
        config.developer = c.developer;
        ASSERT_TRUE(boot.WriteConfig(config));
        ASSERT_TRUE(boot.Boot());
        InputContext context = Windowed();
        // Taken from the booted core's state, so this has to come after Boot has read the
        // configuration. With TAB configured the result is 0: the key left of "1" types its
        // character, and Tab's ordinary character is what opens the console.
        context.console_character =
            ConsoleKeyCharacter(kv_state.console, kv_state.console_toggle_key);
        CoreInputSink sink;
        InputTranslator translator;
        for (const SDL_Event &event : c.press)
            translator.Translate(event, context, &sink);
        translator.Flush(&sink);
        boot.program.events.clear();
        KVI_DispatchQueuedEvents();
        EXPECT_EQ(c.opens, (bool)kv_console.open);
        EXPECT_EQ(c.opens, (bool)boot.program.record.parms.console_open);
        int characters = 0;
        for (const KvEvent &event : boot.program.events)
            characters += event.type == KV_EVENT_CHAR;
        // The toggle reaches nobody else; a key that does not toggle types as usual.
        EXPECT_EQ(c.opens ? 0 : 1, characters);
        boot.Shutdown();
    }
    LinuxResetPlatformState();
}

// The sink is called directly, so that it is the sink and not the translator that holds the input
// back. Both effects of a post are checked: nothing is queued, and the key state of 65 stays 0.
TEST_F(CoreInputSinkTest, NothingIsPostedOnceTheShutdownHasStarted) {
    CoreInputSink sink;
    LinuxMarkShutdownStarted();
    sink.Key(KV_EVENT_KEY_DOWN, 65);
    sink.Character('a');
    sink.Button(KV_EVENT_BUTTON_DOWN, 510, 1, 1);
    sink.Move(2, 2);
    sink.Wheel(120, 3, 3);
    sink.SetActive(false);
    EXPECT_EQ(0, KVI_GetQueuedEventCount());
    EXPECT_EQ(0, kv->GetKeyState(65));
}

} // namespace
