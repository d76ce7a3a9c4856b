// The texts of components: formatting and cutting between UTF-8 characters, backslash escapes
// both ways, and the heap texts components own, the shown translations among them.
#include "components/ui-comp-text.h"

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>

#include <stdarg.h>

#include <string>
#include <vector>

#include "components/ui-comp-button.h"
#include "components/ui-comp-checkbox.h"
#include "components/ui-comp-textbox.h"
#include "ui-comp-button-test-access.h"
#include "ui-comp-checkbox-test-access.h"
#include "ui-comp-test-env.h"
#include "ui-comp-textbox-test-access.h"

namespace {

TEST(UICompTextTest, UnescapeTurnsBackslashPairsIntoCharacters) {
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a\\nb", "a\nb"},
        {"\\t\\r\\b", "\t\r\b"},
        {"back\\\\slash", "back\\slash"},
        {"\\q\\\"", "q\""}, // any other character is kept, its backslash dropped
        {"end\\", "end\\"}, // a backslash at the very end stays
        {"\\\\n", "\\n"},   // an escaped backslash does not start another pair
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        char *out = UnescapeText(c.in);
        EXPECT_STREQ(c.out, out);
        KV_Free(out);
    }
    EXPECT_EQ(nullptr, UnescapeText(nullptr));
}

TEST(UICompTextTest, EscapedTextsReadBackWholeInsideLuaQuotes) {
    EXPECT_STREQ("a\\\"b\\\\c\\nd\\te\\rf\\bg", EscapeStringForLua("a\"b\\c\nd\te\rf\bg").Get());
    EXPECT_TRUE(EscapeStringForLua(nullptr).IsNull());
    EXPECT_STREQ("", EscapeStringForLua("").Get());

    // Every byte but NUL survives a trip through a Lua string literal.
    std::string every;
    for (int c = 1; c < 256; c++)
        every += (char)c;
    lua_State *L = luaL_newstate();
    std::string chunk = "return \"" + std::string(EscapeStringForLua(every.c_str()).Get()) + "\"";
    ASSERT_EQ(0, luaL_dostring(L, chunk.c_str())) << lua_tostring(L, -1);
    size_t length = 0;
    const char *back = lua_tolstring(L, -1, &length);
    EXPECT_EQ(every, std::string(back, length));
    lua_close(L);
}

std::string Format(int max_length, const char *format, ...) {
    va_list args;
    va_start(args, format);
    char *text = FormatCompText(max_length, format, args);
    va_end(args);
    std::string result = text;
    KV_Free(text);
    return result;
}

TEST(UICompTextTest, CutsFallBetweenCharacters) {
    // "é" is C3 A9, "€" E2 82 AC, "𝄞" F0 9D 84 9E.
    struct Case {
        const char *text;
        int max_length;
        int kept;
    } cases[] = {
        {"short", 10, 5},
        {"abcdef", 3, 3},
        {"ab\xC3\xA9", 3, 2},    // the cut would split "é"
        {"ab\xC3\xA9", 4, 4},    // it fits
        {"a\xE2\x82\xAC", 2, 1}, // every cut inside "€" goes before it
        {"a\xE2\x82\xAC", 3, 1},
        {"a\xF0\x9D\x84\x9Ez", 4, 1}, // and inside a four-byte character
        {"a\xF0\x9D\x84\x9Ez", 5, 5},
        {"a\x80\x80\x80\x80\x80", 3, 3}, // stray continuation bytes are no character
        {"\xC3\xA9\xC3\xA9", 1, 0},
        {"LATIN\xE9\xE9", 6, 6}, // LATIN-1 bytes are no UTF-8 lead bytes
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.kept, CompTextCutLength(c.text, c.max_length));
        EXPECT_EQ(std::string(c.text, (size_t)c.kept), Format(c.max_length, "%s", c.text));
    }
    EXPECT_EQ("n=42", Format(10, "n=%d", 42));
    EXPECT_EQ(std::string(4095, 'x'), Format(4095, "%s", std::string(5000, 'x').c_str()));
}

TEST(UICompTextTest, StepsMoveByWholeCharacters) {
    const char text[] = "a\xC3\xA9\xE2\x82\xAC\xC3z"; // a é € (a lone lead byte) z
    int length = (int)strlen(text);
    std::vector<int> forward;
    for (int pos = 0; pos < length; pos = Utf8NextBoundary(text, length, pos))
        forward.push_back(pos);
    EXPECT_EQ((std::vector<int>{0, 1, 3, 6, 7}), forward);
    std::vector<int> back;
    for (int pos = length; pos > 0; pos = Utf8PreviousBoundary(text, pos))
        back.push_back(pos);
    EXPECT_EQ((std::vector<int>{8, 7, 6, 3, 1}), back);
    EXPECT_EQ(5, Utf8CharacterCount(text, length));
    EXPECT_EQ(0, Utf8PreviousBoundary(text, 0));
    EXPECT_EQ(length, Utf8NextBoundary(text, length, length));
}

TEST(UICompTextTest, EscapedTextsUnescapeToThemselves) {
    const char *const texts[] = {"C:\\baron\\new", "50\\50",    "end\\",
                                 "\\\\n",          "tab\there", "plain"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        char *back = UnescapeText(EscapeText(text).Get());
        EXPECT_STREQ(text, back);
        KV_Free(back);
    }
    EXPECT_STREQ("C:\\\\baron", EscapeText("C:\\baron").Get());
    EXPECT_TRUE(EscapeText(nullptr).IsNull());
}

TEST(UICompTextTest, ReplaceHeapTextCopiesAndLetsGoOfTheOld) {
    char *field = nullptr;
    ReplaceHeapText(&field, "one");
    EXPECT_STREQ("one", field);
    ReplaceHeapText(&field, field); // from its own text
    EXPECT_STREQ("one", field);
    ReplaceHeapText(&field, nullptr);
    EXPECT_EQ(nullptr, field);
}

// Each text kind's text, and the text it shows for it.
struct TextKind {
    const char *word;
    const char *font_property;
    const char *(*text)(UIComp *);
    const char *(*shown)(UIComp *);
    void (*set)(UIComp *, const char *);
};
const TextKind kTextKinds[] = {
    {"BUTTON", "button.font",
     [](UIComp *c) -> const char * { return static_cast<UICompButton *>(c)->GetText(); },
     [](UIComp *c) -> const char * {
         return UICompButtonTestAccess(static_cast<UICompButton *>(c)).display_text;
     },
     [](UIComp *c, const char *t) { static_cast<UICompButton *>(c)->SetText("%s", t); }},
    {"CHECKBOX", "checkbox.font",
     [](UIComp *c) -> const char * { return static_cast<UICompCheckbox *>(c)->GetText(); },
     [](UIComp *c) -> const char * {
         return UICompCheckboxTestAccess(static_cast<UICompCheckbox *>(c)).display_text;
     },
     [](UIComp *c, const char *t) { static_cast<UICompCheckbox *>(c)->SetText("%s", t); }},
    {"TEXTBOX", "textbox.font",
     [](UIComp *c) -> const char * { return static_cast<UICompTextbox *>(c)->GetText(); },
     [](UIComp *c) -> const char * {
         return UICompTextboxTestAccess(static_cast<UICompTextbox *>(c)).display_text;
     },
     [](UIComp *c, const char *t) { static_cast<UICompTextbox *>(c)->SetText("%s", t); }},
};

TEST(UICompTextTest, ShownTranslationsOutliveAChangeOfLanguage) {
    UICompTestEnv env;
    ASSERT_NE(nullptr, env.Font(10));
    FrameworkStubs::SetTranslation("Play", "Spielen");
    for (const TextKind &kind : kTextKinds) {
        SCOPED_TRACE(kind.word);
        UIComp *comp = env.Create(kind.word, kind.word);
        env.Set(comp, kind.font_property, "fonts/mono10.mft");
        comp->SetLocalized(true);
        kind.set(comp, "Play");
        EXPECT_STREQ("Spielen", kind.shown(comp));
    }
    // The new language frees the table the old translations lived in. The screens are not all
    // preloaded, so nobody tells the components: what they show is their own, and stays.
    FrameworkStubs::SetTranslation("Play", "Jouer");
    for (size_t i = 0; i < env.set.comps.size(); i++) {
        const TextKind &kind = kTextKinds[i];
        SCOPED_TRACE(kind.word);
        UIComp *comp = env.set.comps[i].get();
        EXPECT_STREQ("Spielen", kind.shown(comp));
        comp->UpdateSize();
        comp->Draw();
        comp->OnUpdateLocalizations();
        EXPECT_STREQ("Jouer", kind.shown(comp));
        EXPECT_STREQ("Play", kind.text(comp));
    }
}

} // namespace
