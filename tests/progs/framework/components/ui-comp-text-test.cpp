// Backslash escapes of component texts, both ways, and the heap texts components own.
#include "components/ui-comp-text.h"

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>

#include <string>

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

TEST(UICompTextTest, ReplaceHeapTextCopiesAndLetsGoOfTheOld) {
    char *field = nullptr;
    ReplaceHeapText(&field, "one");
    EXPECT_STREQ("one", field);
    ReplaceHeapText(&field, field); // from its own text
    EXPECT_STREQ("one", field);
    ReplaceHeapText(&field, nullptr);
    EXPECT_EQ(nullptr, field);
}

} // namespace
