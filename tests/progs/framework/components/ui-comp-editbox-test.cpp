// The edit box: which characters it takes, typing and editing keys, Return, the cursor placed by
// the pointer, the scrolling line and the blinking cursor, texts, properties and export.
#include "components/ui-comp-editbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "components/ui-comp-export.h"
#include "font.h"
#include "ui-comp-editbox-test-access.h"
#include "ui-comp-test-access.h"
#include "ui-comp-test-env.h"

namespace {

// LATIN-1, every glyph 10 wide: the printable ones and everything from 127 up carry pixels, the
// blank and "Z" none. A LATIN-1 font's glyphs stand in character order; their code fields are 0,
// as the baked fonts have them.
std::string FieldFont() {
    // The index is the character code, so all 256 places are filled. Those from 0 to the blank
    // keep the empty glyph, which is still 10 wide but has no pixels.
    std::vector<testfont::FileGlyph> glyphs(256);
    for (int i = 0; i < 256; i++) {
        glyphs[i] = {0, 2, 0, 10, 0, 0, {}, {}, 0};
        // 127 passes and gets pixels, so when a field refuses it the reason cannot be a missing
        // glyph.
        if (i > ' ' && i != 'Z')
            glyphs[i] = {0, 2, 0, 10, 2, 2, {}, testfont::Pixels(2, 2, (uint8_t)i), 0};
    }
    return testfont::BuildV6("LATIN-1", 10, 12, 14, glyphs);
}

// UTF-8, every glyph 10 wide: the printable ASCII characters and the LATIN-1 letters from 192 up,
// found by their codes.
std::string Utf8FieldFont() {
    std::vector<testfont::FileGlyph> glyphs;
    for (uint32_t code = ' '; code < 256; code++) {
        // With this gap a glyph's place no longer equals its code: 32 to 126 take places 0 to 94,
        // and 192 stands at 95. That is why the glyphs here state their codes.
        if (code >= 127 && code < 192)
            continue;
        if (code == ' ')
            glyphs.push_back({code, 2, 0, 10, 0, 0, {}, {}, 0});
        else
            glyphs.push_back({code, 2, 0, 10, 2, 2, {}, testfont::Pixels(2, 2, (uint8_t)code), 0});
    }
    return testfont::BuildV6("UTF-8", 10, 12, 14, glyphs);
}

// The tests share one field in the LATIN-1 font. Cursor, limits and flags are set and read through
// UICompEditboxTestAccess; drawing and outside calls are read from the recorder, clicks from the
// host.
class UICompEditboxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(env.core.tree.WriteRes("fonts/field.mft", FieldFont()));
        font = kv->GetFont("fonts/field.mft");
        ASSERT_NE(nullptr, font);
        ASSERT_TRUE(env.WriteBitmap("ui/panel.png", 100, 30));
        ASSERT_TRUE(env.WriteBitmap("ui/caret.png", 2, 20));
        // Creating the field also makes it the active component, so the SetProperty lines that
        // tests run later, which name no component, reach it.
        field = env.Create<UICompEditbox>("EDITBOX", "name");
        // The pointer, scrolling and cursor tests count 10 units per character, the font's own
        // width, so the field must be laid out at actual size.
        UICompTestAccess(field).scale_type = UICOMP_SCALE_ACTUAL_SIZE;
        field->SetFont(font);
    }

    // The panel is 100 wide, which sets how much of the line shows: ten characters of 10 without
    // padding.
    void WithPanel() {
        ASSERT_TRUE(env.Run("SetProperty ('editbox.bm_panel', 'ui/panel.png')"
                            "SetProperty ('editbox.bm_cursor', 'ui/caret.png')"));
        field->ManageResources(UICOMP_RESOURCES_LOAD);
    }

    // Types each character; how many were taken.
    int Type(const std::string &characters) {
        // A refused character does not end the run; the rest are still offered. "ABCDEFGHI" in a
        // field that stops at eight gives 8.
        int taken = 0;
        for (char c : characters)
            taken += field->OnChar(c) ? 1 : 0;
        return taken;
    }

    // A key pressed in a text with the cursor at a place, and what it leaves.
    struct KeyCase {
        const char *text;
        // Both cursor fields count bytes, not characters: the end of "caf\xc3\xa9" is 5, though it
        // has four characters.
        int cursor;
        // As the cases show, 8 deletes before the cursor, 46 deletes after it, 37 steps left and
        // 39 steps right.
        int key;
        const char *after;
        int cursor_after;
    };
    void ExpectKeys(const std::vector<KeyCase> &cases) {
        for (const KeyCase &c : cases) {
            SCOPED_TRACE(testing::Message() << c.text << " at " << c.cursor << " key " << c.key);
            field->SetText("%s", c.text);
            // Set after the text, because SetText puts the cursor at the end and would undo it.
            UICompEditboxTestAccess(*field).cursor_pos = c.cursor;
            EXPECT_TRUE(field->OnKeyDown(c.key));
            EXPECT_STREQ(c.after, field->GetText());
            EXPECT_EQ(c.cursor_after, UICompEditboxTestAccess(*field).cursor_pos);
        }
    }

    std::vector<KvRecorder::Call> Draw() {
        // Emptied first, so the calls returned belong to this one draw. Counts a test still needs
        // from earlier calls must be read before drawing.
        env.recorder.Clear();
        field->Draw();
        return env.recorder.Calls();
    }

    std::string DrawnText() {
        auto calls = Draw();
        int text = FindCall(calls, "DrawText");
        // "(none)" keeps a draw without any text call apart from one that draws an empty string.
        return text < 0 ? "(none)" : calls[text].text;
    }

    std::string Export() {
        UIExportWriter out;
        field->Export(out);
        // A writer whose text is null gives an empty string here, since a std::string must not be
        // built from null.
        return out.Text() ? out.Text() : "";
    }

    UICompTestEnv env;
    KvFont *font = nullptr;
    // Not owned: the set in env holds it. The export test points it at other components, and the
    // helpers above then work on those.
    UICompEditbox *field = nullptr;
};

TEST_F(UICompEditboxTest, TakesOnlyCharactersItsFontDrawsAndTheUIFilesDoNotReserve) {
    // The refusals have different grounds. "Z" has no pixels in FieldFont, while 127, "#", "+" and
    // the four brackets and strokes have them and are refused all the same. The blank has none and
    // is still taken, through the spaces flag.
    struct Case {
        int character;
        bool allowed;
    } cases[] = {
        {'q', true},  {'A', true},  {'0', true},   {' ', true},  {'-', true},  {'@', true},
        {'.', true},  {233, true},  {'\\', false}, {'|', false}, {'<', false}, {'>', false},
        {'Z', false}, {127, false}, {9, false},    {'#', false}, {'+', false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.character);
        EXPECT_EQ(c.allowed, field->IsCharAllowed((char)c.character));
    }
    UICompEditboxTestAccess(*field).spaces_allowed = false;
    EXPECT_FALSE(field->IsCharAllowed(' ')) << "without a glyph the blank needs the spaces flag";
    field->SetFont(nullptr);
    EXPECT_FALSE(field->IsCharAllowed('A'));
    // Covers all the questions asked above, including those for "Z" and for a field without a
    // font.
    EXPECT_TRUE(env.Popups().empty()) << "asking raises no missing-glyph warning";
}

TEST_F(UICompEditboxTest, TypingStopsAtTheMaximumButInsertsBeforeTheEnd) {
    // The field starts with a limit of eight, so the ninth letter is refused.
    EXPECT_EQ(8, Type("ABCDEFGHI"));
    EXPECT_STREQ("ABCDEFGH", field->GetText());
    EXPECT_FALSE(field->OnChar('X'));
    EXPECT_TRUE(field->OnKeyDown(37));
    // The limit is compared with the characters before the cursor, not with the whole text. Key 37
    // moved the cursor from 8 to 7, so one more fits and the text grows to nine; the cursor is
    // then at 8 again.
    EXPECT_TRUE(field->OnChar('X'));
    EXPECT_STREQ("ABCDEFGXH", field->GetText());
    EXPECT_EQ(8, UICompEditboxTestAccess(*field).cursor_pos);

    UICompEditboxTestAccess(*field).caps_only = true;
    field->SetText("%s", "");
    EXPECT_EQ(2, Type("q\xe9"));
    EXPECT_STREQ("Q\xe9", field->GetText()) << "a to z only are raised";
}

// OnKeyDown returns true even when there is nothing to delete or no room to move, and for a key it
// has no use for, such as 65. That key adds no "A" either: letters arrive through OnChar.
TEST_F(UICompEditboxTest, EditingKeysChangeTheTextAndEveryKeyIsTaken) {
    ExpectKeys({
        {"ABC", 0, 8, "ABC", 0},
        {"ABC", 2, 8, "AC", 1},
        {"ABC", 3, 46, "ABC", 3},
        {"ABC", 1, 46, "AC", 1},
        {"ABC", 0, 37, "ABC", 0},
        {"ABC", 3, 39, "ABC", 3},
        {"ABC", 1, 39, "ABC", 2},
        {"ABC", 1, 65, "ABC", 1},
        {"", 0, 8, "", 0},
    });
    // The host hears of Return, not of editing keys.
    EXPECT_TRUE(env.host.clicks.empty());
}

TEST_F(UICompEditboxTest, AUtf8FieldStoresTypedCharactersAsUtf8AndEditsWholeCharacters) {
    ASSERT_TRUE(env.core.tree.WriteRes("fonts/field8.mft", Utf8FieldFont()));
    KvFont *utf8 = kv->GetFont("fonts/field8.mft");
    ASSERT_NE(nullptr, utf8);
    ASSERT_TRUE(utf8->utf8);
    field->SetFont(utf8);
    UICompEditboxTestAccess(*field).max_chars = 4;
    // "c", "a", "f" and the accented letter use up the four characters; the "!" is refused by the
    // limit, though the font has its glyph.
    EXPECT_EQ(4, Type("caf\xe9!"));
    EXPECT_STREQ("caf\xc3\xa9", field->GetText()) << "233 typed is the two bytes of U+00E9";
    EXPECT_EQ(5, UICompEditboxTestAccess(*field).cursor_pos);

    // "\xc3\xa9" is é: keys step over it and take it away whole.
    ExpectKeys({
        {"caf\xc3\xa9", 5, 8, "caf", 3},
        {"\xc3\xa9t\xc3\xa9", 0, 46, "t\xc3\xa9", 0},
        {"\xc3\xa9t\xc3\xa9", 3, 37, "\xc3\xa9t\xc3\xa9", 2},
        {"\xc3\xa9t\xc3\xa9", 2, 37, "\xc3\xa9t\xc3\xa9", 0},
        {"\xc3\xa9t\xc3\xa9", 0, 39, "\xc3\xa9t\xc3\xa9", 2},
        {"\xc3\xa9t\xc3\xa9", 3, 46, "\xc3\xa9t", 3},
        {"a\xe2\x82\xac", 4, 8, "a", 1},
    });

    // The limit on typing counts characters, the limit of the text bytes.
    field->SetText("\xc3\xa9\xc3\xa9\xc3\xa9");
    // The three accented letters are six bytes but three characters, so a limit of four leaves
    // room for one more. Counted in bytes, the "x" would have been refused.
    EXPECT_TRUE(field->OnChar('x'));
    EXPECT_FALSE(field->OnChar('y')) << "four characters stand before the cursor";
    // Lifts the typing limit out of the way, so that the 255 bytes the text can hold decide: 254 +
    // 2 is too many, 254 + 1 just fits.
    UICompEditboxTestAccess(*field).max_chars = 1000;
    field->SetText("%s", std::string(254, 'a').c_str());
    EXPECT_FALSE(field->OnChar((char)233)) << "its two bytes do not fit";
    EXPECT_TRUE(field->OnChar('b'));
    EXPECT_EQ(255u, strlen(field->GetText()));

    // A cut keeps whole characters; so does the pointer, which places the cursor between them.
    std::string accents;
    for (int i = 0; i < 200; i++)
        accents += "\xc3\xa9";
    field->SetText("%s", accents.c_str());
    // The 400 bytes are cut to 127 letters of two bytes. A cut at 255 would leave half a letter at
    // the end.
    EXPECT_EQ(254u, strlen(field->GetText()));
    field->SetText("\xc3\xa9\xc3\xa9");
    env.host.button_held = true;
    float x0 = field->GetAlignedPosition().x;
    EXPECT_TRUE(field->OnCursorDrag(nullptr, Vector2(x0 + 5, 0), 0.016f));
    // 5 units into the first letter is past the point where the cursor goes behind it, and behind
    // it means byte 2, not 1.
    EXPECT_EQ(2, UICompEditboxTestAccess(*field).cursor_pos);
}

TEST_F(UICompEditboxTest, AUtf8FieldShowsWholeCharactersOfALongText) {
    ASSERT_TRUE(env.core.tree.WriteRes("fonts/field8.mft", Utf8FieldFont()));
    field->SetFont(kv->GetFont("fonts/field8.mft"));
    WithPanel(); // room for 10 characters
    std::string text;
    for (int i = 0; i < 15; i++)
        text += "\xc3\xa9";
    field->SetText("%s", text.c_str());
    std::string shown;
    // Ten letters are twenty bytes. The text is the same letter throughout, so these checks show
    // how many whole letters are drawn, not which part of the text they come from.
    for (int i = 0; i < 10; i++)
        shown += "\xc3\xa9";
    EXPECT_EQ(shown, DrawnText());
    UICompEditboxTestAccess(*field).cursor_pos = 0;
    EXPECT_EQ(shown, DrawnText());
}

TEST_F(UICompEditboxTest, OneReturnPressClicksOnceThoughTheCharacterFollowsTheKey) {
    field->SetText("Bob");
    // Moved away from the end, so that the 3 expected below proves that Return moves it back
    // there.
    UICompEditboxTestAccess(*field).cursor_pos = 0;
    EXPECT_TRUE(field->OnKeyDown(13));
    // The character is taken but does not click again: the key press has already answered for it.
    // That holds for one character, as the lone 13 further down clicks.
    EXPECT_TRUE(field->OnChar(13));
    EXPECT_EQ((std::vector<std::string>{"name in ui/test.lua"}), env.host.clicks);
    // The key and the lone character end the keyboard input through different calls: the key uses
    // this one, the character the IPHONE one. Their counts tell which path ran.
    EXPECT_EQ(1, env.recorder.Count("CallExtension", "EndKeyboardInput"));
    EXPECT_EQ(0, env.recorder.Count("CallExtension", "IPHONE_EndKeyboardInput"));
    EXPECT_EQ(3, UICompEditboxTestAccess(*field).cursor_pos);

    // A character 13 of its own (a platform that sends no key) still clicks.
    UICompEditboxTestAccess(*field).cursor_pos = 1;
    EXPECT_TRUE(field->OnChar(13));
    EXPECT_EQ(2u, env.host.clicks.size());
    EXPECT_EQ(1, env.recorder.Count("CallExtension", "IPHONE_EndKeyboardInput"));
    EXPECT_EQ(3, UICompEditboxTestAccess(*field).cursor_pos);
    // So does a second press.
    EXPECT_TRUE(field->OnKeyDown(13));
    EXPECT_TRUE(field->OnChar(13));
    // One click more for the pair, not two, so the lone character before it left nothing behind
    // that changes how the next press is handled.
    EXPECT_EQ(3u, env.host.clicks.size());
}

TEST_F(UICompEditboxTest, BackspaceTypesNothingWhenTheFontHasAGlyphForDelete) {
    field->SetText("ABC");
    // The platform posts the key and then the character 127 for one Backspace.
    EXPECT_TRUE(field->OnKeyDown(8));
    // Were the character taken, the field's font would draw it and the text would be "AB" with a
    // 127 behind it.
    EXPECT_FALSE(field->OnChar(127));
    EXPECT_STREQ("AB", field->GetText());
}

TEST_F(UICompEditboxTest, LongTextsAreCutOrRefused) {
    field->SetText("%s", std::string(300, 'A').c_str());
    // SetText cuts a text that is too long, here from 300 to 255, and puts the cursor behind what
    // is left.
    EXPECT_EQ(255u, strlen(field->GetText()));
    EXPECT_EQ(255, UICompEditboxTestAccess(*field).cursor_pos);
    EXPECT_FALSE(field->OnChar('B')) << "full";
    // The field's font is LATIN-1: every byte is a character of its own, and the cut takes 255.
    field->SetText("%s\xc3\xa9", std::string(254, 'A').c_str());
    // 254 + 2 bytes are one too many, so the last is dropped. In a UTF-8 field both would go, as
    // the two belong to one character.
    EXPECT_EQ(std::string(254, 'A') + "\xc3", field->GetText());

    field->SetText("old");
    UICompEditboxTestAccess(*field).cursor_pos = 0;
    // The property refuses what SetText would keep: 255 characters leave the old text and return
    // 0, and 254 is the longest it takes. Even the refused call moves the cursor to the end, from
    // 0 to 3.
    EXPECT_EQ(0, env.Set(field, "editbox.text", std::string(255, 'B').c_str()));
    EXPECT_STREQ("old", field->GetText());
    EXPECT_EQ(3, UICompEditboxTestAccess(*field).cursor_pos);
    env.Set(field, "editbox.text", std::string(254, 'B').c_str());
    EXPECT_EQ(254u, strlen(field->GetText()));
    EXPECT_EQ(254, UICompEditboxTestAccess(*field).cursor_pos);
    // A number is taken as its text, while null, here and in SetText, leaves the text as it was.
    env.Set(field, "editbox.text", 42);
    EXPECT_STREQ("42", field->GetText());
    env.Set(field, "editbox.text", nullptr);
    EXPECT_STREQ("42", field->GetText());
    field->SetText(nullptr);
    EXPECT_STREQ("42", field->GetText());
}

TEST_F(UICompEditboxTest, TheCursorPlacedByThePointerGoesToTheNearestGap) {
    field->SetText("ABCD");
    float x0 = field->GetAlignedPosition().x;
    env.host.button_held = true;
    // The cursor passes a letter from 4 of its 10 units on: 3.9 stays before "A" and 4 goes behind
    // it; 33.9 is before "D" and 34 behind. Points beyond either end give the first or the last
    // place.
    struct Case {
        float x;
        int cursor;
    } cases[] = {{-5, 0}, {3.9f, 0}, {4, 1}, {13.9f, 1}, {33.9f, 3}, {34, 4}, {40, 4}, {90, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_TRUE(field->OnCursorDrag(nullptr, Vector2(x0 + c.x, 0), 0.016f));
        EXPECT_EQ(c.cursor, UICompEditboxTestAccess(*field).cursor_pos);
    }
    env.host.button_held = false;
    // With the button held, this point would give 0. The 4 left from the last case stays, though
    // the drag is still reported as taken.
    EXPECT_TRUE(field->OnCursorDrag(nullptr, Vector2(x0, 0), 0.016f));
    EXPECT_EQ(4, UICompEditboxTestAccess(*field).cursor_pos)
        << "moves only while the button is held";
}

TEST_F(UICompEditboxTest, ALongTextShowsItsTailAndScrollsBackToTheCursor) {
    WithPanel(); // room for 10 characters
    field->SetText("ABCDEFGHIJKLMNO");
    // With the cursor at the end, the last ten of the fifteen letters show, from place 5, "F".
    EXPECT_EQ("FGHIJKLMNO", DrawnText());
    UICompEditboxTestAccess(*field).cursor_pos = 0;
    EXPECT_EQ("ABCDEFGHIJ", DrawnText());
    UICompEditboxTestAccess(*field).cursor_pos = 7;
    // Place 7 is also within "ABCDEFGHIJ", which the draw before showed, yet the tail comes back.
    // The part shown follows from the cursor and not from the last draw: the tail, if the cursor
    // is in it.
    EXPECT_EQ("FGHIJKLMNO", DrawnText());
    // The padding is taken off both sides: 100 - 20 leaves 80, eight letters, so the tail starts
    // at place 7, "H".
    UICompEditboxTestAccess(*field).padding = 10; // room for 8
    UICompEditboxTestAccess(*field).cursor_pos = 15;
    EXPECT_EQ("HIJKLMNO", DrawnText());
}

TEST_F(UICompEditboxTest, TheCursorBlinksOnlyWithTheFocusAndShowsRightAfterAKey) {
    WithPanel();
    field->SetText("ABC");
    UICompEditboxTestAccess(*field).cursor_pos = 1;
    Vector2 p = field->GetAlignedPosition();
    // With the focus, the cursor shows while the timer is below 0.6 and is hidden from 0.6 on.
    // Without the focus even a timer of 0 does not show it.
    struct Case {
        bool focused;
        float timer;
        bool shown;
    } cases[] = {
        {true, 0.0f, true}, {true, 0.59f, true}, {true, 0.6f, false}, {false, 0.0f, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.focused << " " << c.timer);
        env.host.focused = c.focused ? field : nullptr;
        field->SetLoopTimer(c.timer);
        auto calls = Draw();
        int caret = FindCall(calls, "DrawBitmapRS", "ui/caret.png");
        EXPECT_EQ(c.shown, caret >= 0);
        if (caret >= 0) {
            EXPECT_NEAR(p.x + 10, calls[caret].numbers[0], 1e-4) << "after the first character";
            // Half of the panel's height of 30.
            EXPECT_NEAR(p.y + 15, calls[caret].numbers[1], 1e-4) << "on the line's middle";
        }
    }
    env.host.focused = field;
    // 0.9 lies in the hidden part of the blink, so a cursor drawn after the key proves that the
    // key started the blink anew.
    field->SetLoopTimer(0.9f);
    field->OnKeyDown(39);
    EXPECT_GE(FindCall(Draw(), "DrawBitmapRS", "ui/caret.png"), 0);
}

TEST_F(UICompEditboxTest, WithoutAFontOnlyThePanelsAreDrawn) {
    WithPanel();
    field->SetFont(nullptr);
    // With the focus and a fresh timer the cursor would be due, so the single bitmap counted below
    // shows that it needs a font too.
    env.host.focused = field;
    auto calls = Draw();
    EXPECT_EQ(-1, FindCall(calls, "DrawText"));
    EXPECT_EQ(1, (int)std::count_if(calls.begin(), calls.end(), [](const KvRecorder::Call &c) {
                  return c.row == "DrawBitmapRS";
              }));
}

TEST_F(UICompEditboxTest, PropertiesReadBackAndUnknownOnesAreReported) {
    ASSERT_TRUE(env.Run("SetProperty ('editbox.max_chars', 12.7)"
                        "SetProperty ('editbox.padding', 4.5)"
                        "SetProperty ('editbox.caps_only', true)"
                        "SetProperty ('editbox.text_color', 0.5, 0.25, 1)"
                        "SetProperty ('editbox.text_offset.y', 3)"));
    // The fraction is dropped, not rounded.
    EXPECT_EQ(12, UICompEditboxTestAccess(*field).max_chars);
    EXPECT_FALSE(UICompEditboxTestAccess(*field).caps_only) << "a boolean reads as 0";
    EXPECT_FLOAT_EQ(0.25f, UICompEditboxTestAccess(*field).text_color.g);
    EXPECT_FLOAT_EQ(3.0f, UICompEditboxTestAccess(*field).text_offset.y);
    env.Get(field, "editbox.padding");
    EXPECT_EQ("4.5", env.Value());
    env.Get(field, "editbox.font");
    EXPECT_EQ("fonts/field.mft", env.Value());
    // This property can be set and is exported, but reading it returns 0 and raises the
    // unknown-property message.
    EXPECT_EQ(0, env.Get(field, "editbox.text_scale"));
    EXPECT_EQ(1, env.PopupCount("UICompEditbox::GetProperty: Unknown Property "
                                "'editbox.text_scale'\n"));
    EXPECT_EQ(0, env.Set(field, "editbox.nope", 1));
    EXPECT_EQ(1, env.PopupCount("UICompEditbox::SetProperty: Unknown Property 'editbox.nope'\n"));
}

TEST_F(UICompEditboxTest, ExportWritesWhatDiffersButNotTheTextAndReadsBack) {
    UICompEditbox *t = static_cast<UICompEditbox *>(env.AddTemplate("EDITBOX", "DefaultEDITBOX"));
    env.Set(t, "editbox.bm_cursor", "ui/caret.png");
    env.Set(t, "editbox.text", "Hi");
    // Created after the template, since a component takes its kind's default template when it is
    // made.
    field = env.Create<UICompEditbox>("EDITBOX", "name2");
    EXPECT_STREQ("Hi", field->GetText()) << "a template gives the starting text";
    EXPECT_EQ(2, UICompEditboxTestAccess(*field).cursor_pos);
    // Neither the cursor bitmap nor the text is written: the bitmap equals the template's, and the
    // text stays out of the export even when it differs, as "typed" below shows.
    EXPECT_EQ("CreateComp (\"Editbox\", \"name2\");\n", Export());

    ASSERT_TRUE(env.Run("SetProperty ('editbox.bm_cursor', '!ca\"ret.png')"
                        "SetProperty ('editbox.max_chars', 20)"
                        "SetProperty ('editbox.padding', 6.7)"
                        "SetProperty ('editbox.caps_only', 1)"
                        "SetProperty ('editbox.text_scale', 0.5)"
                        "SetProperty ('editbox.text', 'typed')"));
    std::string first = Export();
    // The lines come in the writer's own order, not the order of setting, with the padding cut
    // from 6.7 to 6 and the quote in the bitmap's name escaped.
    EXPECT_EQ("CreateComp (\"Editbox\", \"name2\");\n"
              "SetProperty (\"editbox.bm_cursor\", \"!ca\\\"ret.png\");\n"
              "SetProperty (\"editbox.padding\", 6);\n"
              "SetProperty (\"editbox.max_chars\", 20);\n"
              "SetProperty (\"editbox.text_scale\", 0.5);\n"
              "SetProperty (\"editbox.caps_only\", 1);\n",
              first);
    ASSERT_TRUE(env.Run(first));
    // The lines created a second component named "name2" and made it active. Looking at the old
    // one would prove nothing about reading back.
    field = static_cast<UICompEditbox *>(env.set.active);
    EXPECT_STREQ("!ca\"ret.png", UICompEditboxTestAccess(*field).bm_cursor->name);
    EXPECT_EQ(first, Export());
}

} // namespace
