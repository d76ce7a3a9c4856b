// test-labels: threads
#include "korva-string.h"

#include "korva-interface.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// A null on either side makes each comparison false, even null against null. An ending has to be
// shorter than the text: "png" does not end with "png", though it starts with itself.
// KV_StrEndsWith minds the case, so "a.PNG" does not end with "png".
TEST(CString, ComparisonsTreatNullAsNoMatch) {
    struct Case {
        const char *a;
        const char *b;
        bool equal, equalNoCase, startsWith, endsWith, contains;
    } cases[] = {
        {nullptr, nullptr, false, false, false, false, false},
        {"abc", nullptr, false, false, false, false, false},
        {nullptr, "", false, false, false, false, false},
        {"", "", true, true, true, false, true},
        {"abc", "", false, false, true, true, true},
        {"png", "png", true, true, true, false, true},
        {"a.png", "png", false, false, false, true, true},
        {"a.PNG", "png", false, false, false, false, false},
        {"Hello", "hello", false, true, false, false, false},
        {"hello world", "hello", false, false, true, false, true},
        {"he", "hello", false, false, false, false, false},
        {"xlox", "lo", false, false, false, false, true},
    };
    for (const Case &c : cases) {
        std::string label = std::string(c.a ? c.a : "(null)") + " / " + (c.b ? c.b : "(null)");
        EXPECT_EQ(KV_StrEqual(c.a, c.b), c.equal) << label;
        EXPECT_EQ(KV_StrEqualNoCase(c.a, c.b), c.equalNoCase) << label;
        EXPECT_EQ(KV_StrStartsWith(c.a, c.b), c.startsWith) << label;
        EXPECT_EQ(KV_StrEndsWith(c.a, c.b), c.endsWith) << label;
        EXPECT_EQ(KV_StrContains(c.a, c.b), c.contains) << label;
        EXPECT_EQ(KV_StrFind(c.a, c.b) != nullptr, c.contains) << label;
    }
    const char *text = "one two";
    // The result points into the searched text, so it is valid no longer than that text and must
    // not be freed.
    EXPECT_EQ(KV_StrFind(text, "two"), text + 4);
}

// Space, comma, semicolon and the ends of the list delimit a word; a hyphen does not, so "NEWS-X"
// fails. In "NEWSFEED NEWS" the first hit has no delimiter after it, and the search has to go on
// to the second.
TEST(CString, HasWordNeedsDelimitersOnBothSides) {
    struct Case {
        const char *list;
        const char *word;
        bool found;
    } cases[] = {
        {"ACHIEVEMENTS NEWS", "NEWS", true},
        {"NEWS", "NEWS", true},
        {"a,b;c", "b", true},
        {"a;c", "c", true},
        {"NEWSFEED NEWS", "NEWS", true}, // the second occurrence counts
        {"NEWSFEED", "NEWS", false},
        {"XNEWS", "NEWS", false},
        {"NEWS-X", "NEWS", false},
        {"", "NEWS", false},
        {nullptr, "NEWS", false},
        {"NEWS", nullptr, false},
        {"NEWS", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KV_StrHasWord(c.list, c.word), c.found)
            << (c.list ? c.list : "(null)") << " / " << (c.word ? c.word : "(null)");
}

TEST(CString, HeapHelpersTolerateNull) {
    EXPECT_EQ(KV_StrLength(nullptr), 0);
    EXPECT_EQ(KV_StrLength("four"), 4);

    // Duplicating null gives an empty heap string, not null, so the caller has a block to free in
    // either case.
    char *empty = KV_StrDup(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    KV_Free(empty);
    const char *source = "text";
    char *copy = KV_StrDup(source);
    EXPECT_STREQ(copy, "text");
    EXPECT_NE(copy, source);
    KV_Free(copy);
    KV_Free(nullptr);

    char *block = KV_StrAlloc(10);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 0);
    // KV_StrAlloc starts the block with a terminator, so it is a valid empty string at once. A
    // null source is handled in two ways: KV_StrAppend returns null and leaves the block as it is,
    // KV_StrCopy empties the block and returns it.
    EXPECT_EQ(KV_StrCopy(block, "abc"), block);
    EXPECT_EQ(KV_StrAppend(block, "de"), block);
    EXPECT_STREQ(block, "abcde");
    EXPECT_EQ(KV_StrAppend(block, nullptr), nullptr);
    EXPECT_EQ(KV_StrAppend(nullptr, "x"), nullptr);
    EXPECT_STREQ(block, "abcde");
    EXPECT_EQ(KV_StrCopy(block, nullptr), block);
    EXPECT_STREQ(block, "");
    EXPECT_EQ(KV_StrCopy(nullptr, "x"), nullptr);
    KV_Free(block);

    char path[] = "a\\b\\c";
    KV_StrReplaceChar(path, '\\', '/');
    EXPECT_STREQ(path, "a/b/c");
    KV_StrReplaceChar(nullptr, 'a', 'b');
}

// Sizes include the terminator. "a::b::c" needs 8 bytes; with 7 the first replacement still fits
// as "a::b-c" and the second is left out; with 6 there is room for the unchanged "a-b-c" alone. A
// replacement goes in whole or not at all.
TEST(CString, ReplaceIntoStopsWhereTheResultNoLongerFits) {
    struct Case {
        const char *str, *from, *to;
        int dstSize;
        const char *expected;
    } cases[] = {
        {"a-b-c", "-", "::", 32, "a::b::c"}, {"a-b-c", "-", "::", 8, "a::b::c"}, // exactly fits
        {"a-b-c", "-", "::", 7, "a::b-c"}, // the second growth no longer fits
        {"a-b-c", "-", "::", 6, "a-b-c"},  // no room for any growth
        {"aaaa", "aa", "b", 16, "bb"},     // shrinking always fits
        {"xyz", "q", "long", 4, "xyz"},    // nothing to replace
        {"aa", "a", "aa", 16, "aaaa"},     // inserted text is not searched again
        {"<x><x>", "<x>", "", 16, ""},
    };
    for (const Case &c : cases) {
        char dst[64];
        // The fill turns the byte just after the allowed size into a guard; the array is larger
        // than the sizes in the table.
        memset(dst, '#', sizeof(dst));
        EXPECT_EQ(KV_StrReplaceInto(c.str, c.from, c.to, dst, c.dstSize), dst);
        EXPECT_STREQ(dst, c.expected) << c.str << " size " << c.dstSize;
        EXPECT_EQ(dst[c.dstSize], '#') << "wrote past the destination";
    }

    // "abcd" needs 5 bytes. The destination comes back although nothing was written, so a non-null
    // result does not prove that text was copied. Null is returned for a null argument or a size
    // of 0.
    char small[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(KV_StrReplaceInto("abcd", "a", "b", small, 4), small);
    EXPECT_EQ(small[0], '#') << "a source that does not fit leaves the destination untouched";
    EXPECT_EQ(KV_StrReplaceInto(nullptr, "a", "b", small, 4), nullptr);
    EXPECT_EQ(KV_StrReplaceInto("a", "a", "b", nullptr, 4), nullptr);
    EXPECT_EQ(KV_StrReplaceInto("a", "a", "b", small, 0), nullptr);
}

// Empty tokens count at the start and in the middle, but a separator at the very end opens no
// further token: "a,b," has 2. The empty string is the row where the two functions differ: its
// count is 0, yet token 0 comes back as "".
TEST(Tokens, CountAndGetAgreeOnEmptyAndTrailingTokens) {
    struct Case {
        const char *str;
        const char *separator;
        int count;
        const char *tokens[4]; // null where no token exists
    } cases[] = {
        {"a,,b", ",", 3, {"a", "", "b", nullptr}},
        {"a,b,", ",", 2, {"a", "b", nullptr, nullptr}},
        {"abc", ",", 1, {"abc", nullptr, nullptr, nullptr}},
        {",a", ",", 2, {"", "a", nullptr, nullptr}},
        {"x::y::z", "::", 3, {"x", "y", "z", nullptr}},
        {"", ",", 0, {"", nullptr, nullptr, nullptr}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(KV_StrCountTokens(c.str, c.separator), c.count) << c.str;
        for (int i = 0; i < 4; i++) {
            char buffer[64];
            const char *token = KV_StrGetToken(buffer, sizeof(buffer), c.str, c.separator, i);
            if (c.tokens[i] == nullptr) {
                EXPECT_EQ(token, nullptr) << c.str << " token " << i;
            } else {
                ASSERT_NE(token, nullptr) << c.str << " token " << i;
                EXPECT_STREQ(token, c.tokens[i]) << c.str << " token " << i;
            }
        }
    }
    EXPECT_EQ(KV_StrCountTokens(nullptr, ","), 0);
    EXPECT_EQ(KV_StrCountTokens("a,b", nullptr), 0);
}

TEST(Tokens, GetTokenRefusesTextThatDoesNotFitTheBuffer) {
    char buffer[4];
    // "abcd" needs 5 bytes with its terminator and is refused with null instead of being cut.
    EXPECT_EQ(KV_StrGetToken(buffer, 4, "abcd", ",", 0), nullptr);
    const char *token = KV_StrGetToken(buffer, 4, "a,b", ",", 1);
    ASSERT_NE(token, nullptr);
    EXPECT_STREQ(token, "b");
    EXPECT_EQ(KV_StrGetToken(buffer, 4, nullptr, ",", 0), nullptr);
    EXPECT_EQ(KV_StrGetToken(nullptr, 4, "a", ",", 0), nullptr);
}

// Temporary results come from a ring of eight buffers. The first call and seven more use each
// buffer once; the next returns to the first and overwrites "me". A caller who needs the text
// longer has to copy it.
TEST(Tokens, TempResultsSurviveSevenFurtherCalls) {
    char *first = KV_StrGetTokenTemp("keep,me", ",", 1);
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 7; i++)
        KV_StrGetTokenTemp("other,text", ",", 0);
    EXPECT_STREQ(first, "me");
    KV_StrGetTokenTemp("other,text", ",", 0);
    EXPECT_STRNE(first, "me") << "the eighth call reuses the first buffer";
}

TEST(Tokens, TempBuffersBelongToTheCallingThread) {
    char *mine = KV_StrGetTokenTemp("main,thread", ",", 1);
    const char *theirs[8] = {};
    std::thread other([&theirs] {
        // Eight calls would go once round a shared ring and overwrite the main thread's text. The
        // pointers are compared after the join but not followed, as the buffers may have gone with
        // their thread.
        for (int i = 0; i < 8; i++)
            theirs[i] = KV_StrGetTokenTemp("loader,thread", ",", 0);
    });
    other.join();
    EXPECT_STREQ(mine, "thread");
    for (const char *p : theirs)
        EXPECT_NE(p, mine);
}

// The default stands in for a missing text, not for a malformed one: "junk" gives 0.
TEST(CString, NumbersFallBackToTheDefaultOnlyForNull) {
    EXPECT_EQ(KV_StrToInt(nullptr, 7), 7);
    EXPECT_EQ(KV_StrToInt("42", 7), 42);
    EXPECT_EQ(KV_StrToInt("junk", 7), 0);
    EXPECT_FLOAT_EQ(KV_StrToFloat(nullptr, 1.5f), 1.5f);
    EXPECT_FLOAT_EQ(KV_StrToFloat("-2.25", 1.5f), -2.25f);
}

// A setting's whole number is taken only when the text is that number alone, within the range.
TEST(CString, AWholeNumberInARangeIsTakenOnlyWhole) {
    const struct {
        const char *text;
        bool taken;
        long value;
    } cases[] = {
        {"1000", true, 1000},  {"3600000", true, 3600000}, {"999", false, 0},
        {"3600001", false, 0}, {"12s", false, 0},          {" 1200", true, 1200},
        {"", false, 0},        {nullptr, false, 0},        {"99999999999999999999", false, 0},
    };
    for (const auto &c : cases) {
        // Both ends of the range are included: 1000 and 3600000 pass, 999 and 3600001 do not.
        // Leading blanks are accepted, trailing characters are not. On refusal the output keeps
        // its old value, here -1.
        long out = -1;
        bool taken = KV_StrToWholeNumberIn(c.text, 1000, 3600000, &out);
        EXPECT_EQ(c.taken, taken) << (c.text ? c.text : "(null)");
        EXPECT_EQ(c.taken ? c.value : -1, out) << (c.text ? c.text : "(null)");
    }
}

// Sizes, counts and "res>=" conditions are read with KV_StrToInt: a number too large for an int
// must not come back as a small or negative one.
TEST(CString, IntegersBeyondTheIntRangeStopAtItsEnds) {
    // Reduced to 32 bits, 4294967297 would become 1 and 2147483648 would become INT_MIN; both have
    // to stop at INT_MAX. Leading blanks and a sign are read, text after the digits is ignored,
    // and a text without digits gives 0 rather than the default 7.
    struct Case {
        const char *text;
        int expected;
    } cases[] = {
        {"  -17 apples", -17},
        {"+8x", 8},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", INT_MAX},
        {"4294967297", INT_MAX},
        {"9999999999", INT_MAX},
        {"99999999999999999999999", INT_MAX},
        {"-2147483649", INT_MIN},
        {"-99999999999999999999999", INT_MIN},
        {"", 0},
        {"-", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KV_StrToInt(c.text, 7), c.expected) << c.text;
}

TEST(CString, CharacterClasses) {
    const char *fileNameChars = "azAZ09-./@_";
    for (const char *p = fileNameChars; *p; p++)
        EXPECT_TRUE(KV_IsFileNameChar(*p)) << *p;
    for (char c : {' ', ':', '\\', '*', '?', '\0', (char)0xE9})
        EXPECT_FALSE(KV_IsFileNameChar(c)) << (int)c;

    std::string folder;
    for (const char *p = "Space Game: Gold-2"; *p; p++)
        folder += KV_SafeFileNameChar(*p);
    // Each unsuitable character becomes one underscore, so the colon and the space after it give
    // two. This mapping is stricter than KV_IsFileNameChar, which accepts '.' and '/'.
    EXPECT_EQ(folder, "Space_Game__Gold-2");
    EXPECT_EQ(KV_SafeFileNameChar((char)0xC3), '_');
    EXPECT_EQ(KV_SafeFileNameChar('.'), '_');
    EXPECT_EQ(KV_SafeFileNameChar('/'), '_');

    EXPECT_EQ(KV_ToLowerAscii('A'), 'a');
    EXPECT_EQ(KV_ToLowerAscii('Z'), 'z');
    EXPECT_EQ(KV_ToLowerAscii('a'), 'a');
    EXPECT_EQ(KV_ToLowerAscii('@'), '@');
    EXPECT_EQ(KV_ToLowerAscii('['), '[');
    for (char c : {' ', '\t', '\n', '\r'})
        EXPECT_TRUE(KV_IsWhitespace(c));
    // The vertical tab does not count here, unlike in the standard isspace.
    EXPECT_FALSE(KV_IsWhitespace('\v'));
    EXPECT_TRUE(KV_IsDigit('0'));
    EXPECT_TRUE(KV_IsDigit('9'));
    EXPECT_FALSE(KV_IsDigit('a'));
}

// "file." has an empty extension, which differs from null for none. For ".png" an extension is
// returned but KV_HasFileExtension says false; for "dir/.hidden" it says true. The exception thus
// covers a dot at the start of the whole path, not of the last component.
TEST(CString, FileExtensionLooksOnlyAtTheLastComponent) {
    struct Case {
        const char *path;
        const char *extension; // null: none
        bool hasExtension;
    } cases[] = {
        {"res://ui/menu.lua", "lua", true},
        {"archive.tar.gz", "gz", true},
        {".png", "png", false},
        {"file.", "", true},
        {"dir.d/file", nullptr, false},
        {"noext", nullptr, false},
        {"dir/.hidden", "hidden", true},
        {"", nullptr, false},
    };
    for (const Case &c : cases) {
        const char *ext = KV_GetFileExtension(c.path);
        if (c.extension == nullptr)
            EXPECT_EQ(ext, nullptr) << c.path;
        else
            EXPECT_STREQ(ext, c.extension) << c.path;
        EXPECT_EQ(KV_HasFileExtension(c.path), c.hasExtension) << c.path;
    }
    EXPECT_EQ(KV_GetFileExtension(static_cast<const char *>(nullptr)), nullptr);
    EXPECT_FALSE(KV_HasFileExtension(nullptr));
}

TEST(Format, SnprintfCutsToTheBuffer) {
    char buffer[8];
    // The result is the length of the full text "value-1234", while the buffer holds 7 characters
    // and the terminator. A null buffer of size 0 just measures.
    EXPECT_EQ(KV_Snprintf(buffer, sizeof(buffer), "%s-%d", "value", 1234), 10);
    EXPECT_STREQ(buffer, "value-1");
    EXPECT_EQ(KV_Snprintf(nullptr, 0, "%d", 12345), 5);
}

TEST(Format, FormatIntoNeverWritesPastTheDestination) {
    struct Case {
        int size;
        const char *expected;
    } cases[] = {{1, ""}, {6, "Baron"}, {10, "Baron has"}, {32, "Baron has 3 rocks"}};
    for (const Case &c : cases) {
        char dst[40];
        memset(dst, '#', sizeof(dst));
        // The result is the uncut length of 17 for each size. With size 6 the buffer holds "Baron"
        // and the terminator, and the bytes after it must still be '#'.
        EXPECT_EQ(FormatInto(dst, c.size, "%s has %d rocks", "Baron", 3), 17);
        EXPECT_STREQ(dst, c.expected) << "size " << c.size;
        for (int i = c.size; i < (int)sizeof(dst); i++)
            ASSERT_EQ(dst[i], '#') << "size " << c.size << " wrote byte " << i;
    }

    std::string longText(2000, 'x');
    static char big[2048];
    // The destination has room for 2048 bytes, yet the text stops at 1023 characters. The result
    // of 2000 is below the size here although the text was cut, so comparing the two does not
    // reveal it.
    EXPECT_EQ(FormatInto(big, sizeof(big), "%s", longText.c_str()), 2000);
    EXPECT_EQ(strlen(big), 1023u);

    EXPECT_EQ(FormatInto(nullptr, 0, "%d", 12), 2);
}

// A table whose FileWrite appends to a string, optionally taking fewer bytes than offered.
struct RecordingFile {
    // Static because the table holds a plain function pointer, which carries no object; SetUp has
    // to reset both members for each test. A negative limit means no limit.
    static std::string written;
    static int limit;
    static int FileWrite(const void *data, int size, int count, KvFileHandle *) {
        int bytes = size * count;
        if (limit >= 0 && bytes > limit)
            bytes = limit;
        written.append(static_cast<const char *>(data), bytes);
        return bytes;
    }
};
std::string RecordingFile::written;
int RecordingFile::limit = -1;

// Swaps the global kv for a table whose FileWrite records to memory. TearDown puts the old pointer
// back, also after a failed assertion; otherwise later tests would call through a table that is
// gone with its fixture.
class FilePrintf : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = kv;
        table = KvInterface();
        table.FileWrite = &RecordingFile::FileWrite;
        kv = &table;
        RecordingFile::written.clear();
        RecordingFile::limit = -1;
    }
    void TearDown() override { kv = saved; }

    // A non-null address is all that is needed: the recorder ignores the handle, and nothing may
    // read a KvFileHandle through it.
    KvFileHandle *Handle() { return reinterpret_cast<KvFileHandle *>(&handleStorage); }

    KvInterface *saved = nullptr;
    KvInterface table;
    int handleStorage = 0;
};

TEST_F(FilePrintf, WritesTheFormattedTextCutAt1023) {
    EXPECT_EQ(KV_FilePrintf(Handle(), "%.4d: %s\n", 7, "line"), 11);
    EXPECT_EQ(RecordingFile::written, "0007: line\n");

    RecordingFile::written.clear();
    std::string longText(1500, 'y');
    // The result is the formatted length of 1500 although 1023 bytes were written: cutting the
    // text is not reported as a failure.
    EXPECT_EQ(KV_FilePrintf(Handle(), "%s", longText.c_str()), 1500);
    EXPECT_EQ(RecordingFile::written, std::string(1023, 'y'));
}

TEST_F(FilePrintf, ReportsAShortWriteOrAMissingFileAsFailure) {
    // The file takes 3 of 9 bytes, which gives -1, but those 3 stay written. The null handle fails
    // without writing, so the text is still "tru".
    RecordingFile::limit = 3;
    EXPECT_EQ(KV_FilePrintf(Handle(), "%s", "truncated"), -1);
    EXPECT_EQ(KV_FilePrintf(nullptr, "%s", "nothing"), -1);
    EXPECT_EQ(RecordingFile::written, "tru");
}

// IsEmpty is true for a null string as well as for "", so IsNull is needed to tell them apart.
// Constructing from null or from a null string gives ""; assigning either gives null. A null
// string equals neither nullptr nor "".
TEST(OwnedStringTest, NullAndEmptyAreDistinct) {
    OwnedString none;
    EXPECT_TRUE(none.IsNull());
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.Length(), 0);
    EXPECT_FALSE(none.Equals(nullptr));
    EXPECT_FALSE(none.Equals(""));

    OwnedString fromNull(static_cast<const char *>(nullptr));
    EXPECT_FALSE(fromNull.IsNull());
    EXPECT_TRUE(fromNull.Equals(""));

    OwnedString copied(none);
    EXPECT_FALSE(copied.IsNull()) << "copy construction of a null string gives \"\"";
    EXPECT_TRUE(copied.IsEmpty());

    OwnedString assigned("text");
    assigned = none;
    EXPECT_TRUE(assigned.IsNull()) << "assignment of a null string stays null";
    assigned = "again";
    assigned = static_cast<const char *>(nullptr);
    EXPECT_TRUE(assigned.IsNull());
}

TEST(OwnedStringTest, CopiesOwnSeparateTexts) {
    const char *source = "baron";
    OwnedString a(source);
    EXPECT_NE(a.Get(), source);
    OwnedString b(a);
    OwnedString c;
    c = a;
    EXPECT_NE(b.Get(), a.Get());
    EXPECT_NE(c.Get(), a.Get());
    a.Set("changed");
    EXPECT_TRUE(b.Equals("baron"));
    EXPECT_TRUE(c.Equals("baron"));
    EXPECT_EQ(a.CStr(), a.Get());
}

TEST(OwnedStringTest, SettingFromItsOwnTextIsSafe) {
    OwnedString s("self reference");
    s.Set(s.Get());
    EXPECT_TRUE(s.Equals("self reference"));
    OwnedString &same = s;
    s = same;
    EXPECT_TRUE(s.Equals("self reference"));
    // The source lies in the block that Set replaces, so its text must be taken before the old
    // block goes. Skipping the 5 characters of "self " leaves "reference".
    s.Set(s.Get() + 5);
    EXPECT_TRUE(s.Equals("reference"));
}

TEST(OwnedStringTest, NumbersAndFormatting) {
    EXPECT_STREQ(OwnedString(2.5).Get(), "2.5");
    EXPECT_STREQ(OwnedString(1e20).Get(), "1e+20");
    EXPECT_STREQ(OwnedString::FromInt(-42).Get(), "-42");
    EXPECT_STREQ(OwnedString::Format("%s=%d", "rocks", 3).Get(), "rocks=3");
    std::string longText(5000, 'z');
    // Format keeps 4095 characters and drops the rest; the returned string gives no sign of the
    // cut.
    EXPECT_EQ(OwnedString::Format("%s", longText.c_str()).Length(), 4095);
    EXPECT_FLOAT_EQ(OwnedString("0.75").ToFloat(), 0.75f);
    EXPECT_FLOAT_EQ(OwnedString().ToFloat(), 0.0f);
}

TEST(OwnedStringTest, QueriesAndAt) {
    OwnedString s("hello");
    EXPECT_TRUE(s.Contains("ell"));
    EXPECT_FALSE(s.Contains("xyz"));
    EXPECT_FALSE(s.Contains(nullptr));
    EXPECT_FALSE(OwnedString().Contains(""));
    EXPECT_EQ(s.At(0), 'h');
    EXPECT_EQ(s.At(4), 'o');
    // Index 5 is one past the last character; it and a negative index give 0 instead of reading
    // outside the text.
    EXPECT_EQ(s.At(5), 0);
    EXPECT_EQ(s.At(-1), 0);
    EXPECT_EQ(OwnedString().At(0), 0);
}

TEST(OwnedStringTest, AppendAndConcatenate) {
    OwnedString s;
    s.Append(static_cast<const char *>(nullptr));
    EXPECT_TRUE(s.IsNull());
    s.Append("ab");
    s.Append('c');
    // Appending a zero character adds nothing. If stored, it would end the text early and hide the
    // "de" added next.
    s.Append('\0');
    s.Append("de");
    EXPECT_STREQ(s.Get(), "abcde");
    s.Append(s.Get()); // its own text survives the reallocation
    EXPECT_STREQ(s.Get(), "abcdeabcde");

    OwnedString joined = OwnedString("left-") + OwnedString("right");
    EXPECT_STREQ(joined.Get(), "left-right");
    // Joining two null strings gives "", whereas appending null to a null string leaves it null.
    OwnedString withNull = OwnedString() + OwnedString();
    EXPECT_FALSE(withNull.IsNull());
}

// A negative start moves up to 0 without shortening the count, so (-2, 2) gives "ab". The count
// stops at the end of the text. A start at or past the end gives null, while a count of 0 inside
// the text gives "".
TEST(OwnedStringTest, Mid) {
    struct Case {
        int start, count;
        const char *expected; // null: a null string
    } cases[] = {
        {0, 3, "abc"},   {2, 2, "cd"},     {3, 100, "def"}, {5, 1, "f"},
        {6, 1, nullptr}, {10, 1, nullptr}, {0, 0, ""},      {-2, 2, "ab"},
    };
    OwnedString s("abcdef");
    for (const Case &c : cases) {
        OwnedString part = s.Mid(c.start, c.count);
        if (c.expected == nullptr)
            EXPECT_TRUE(part.IsNull()) << c.start << "," << c.count;
        else
            EXPECT_STREQ(part.Get(), c.expected) << c.start << "," << c.count;
    }
    EXPECT_TRUE(OwnedString().Mid(0, 3).IsNull());
}

// Inserted text is not searched again, so replacing "a" by "aa" in "aa" ends at "aaaa". An empty
// or null pattern changes nothing, and a null replacement leaves the match in place instead of
// deleting it. A null string becomes "" when both arguments are given, but stays null for a null
// pattern.
TEST(OwnedStringTest, ReplaceEveryOccurrence) {
    struct Case {
        const char *text; // null: a null string
        const char *from, *to;
        const char *expected;
    } cases[] = {
        {"a.b.c", ".", "::", "a::b::c"}, {"....", ".", "long", "longlonglonglong"},
        {"aaaa", "aa", "b", "bb"},       {"%n%n", "%n", "\n", "\n\n"},
        {"aa", "a", "aa", "aaaa"},       {"none", "x", "y", "none"},
        {nullptr, "x", "y", ""},         {"keep", "", "y", "keep"},
        {"keep", nullptr, "y", "keep"},  {"keep", "e", nullptr, "keep"},
    };
    for (const Case &c : cases) {
        OwnedString s;
        if (c.text != nullptr)
            s.Set(c.text);
        s.Replace(c.from, c.to);
        EXPECT_STREQ(s.Get(), c.expected) << (c.text ? c.text : "(null)");
    }
    OwnedString none;
    none.Replace(nullptr, "y");
    EXPECT_TRUE(none.IsNull());
}

TEST(OwnedStringTest, GetToken) {
    OwnedString list("a,,b");
    EXPECT_STREQ(list.GetToken(0, ",").Get(), "a");
    EXPECT_STREQ(list.GetToken(1, ",").Get(), "");
    EXPECT_STREQ(list.GetToken(2, ",").Get(), "b");
    OwnedString missing = list.GetToken(3, ",");
    // A missing token and one that is too long both come back as "", just like a token that is
    // empty, so the result alone cannot tell them apart. A null list gives null.
    EXPECT_FALSE(missing.IsNull());
    EXPECT_STREQ(missing.Get(), "");
    EXPECT_TRUE(OwnedString().GetToken(0, ",").IsNull());

    std::string tooLong(1023, 'q');
    EXPECT_STREQ(OwnedString(tooLong.c_str()).GetToken(0, ",").Get(), "");
    std::string fits(1022, 'q');
    EXPECT_EQ(OwnedString(fits.c_str()).GetToken(0, ",").Length(), 1022);
}

TEST(ByteBufferTest, GrowsByDoublingAndStaysTerminated) {
    ByteBuffer buffer;
    EXPECT_EQ(buffer.Length(), 0);
    EXPECT_EQ(buffer.Capacity(), 512);
    EXPECT_STREQ(buffer.Data(), "");

    std::string chunk(511, 'b');
    ASSERT_TRUE(buffer.Append(chunk.data(), 511));
    // The 511 bytes and a terminator would exactly fill 512, but the buffer already grows when
    // that sum reaches the capacity. The 3511 bytes below then take two doublings, 1024 to 2048 to
    // 4096.
    EXPECT_EQ(buffer.Capacity(), 1024);
    EXPECT_EQ(buffer.Length(), 511);
    EXPECT_EQ(buffer.Data()[511], 0);

    std::string more(3000, 'c');
    ASSERT_TRUE(buffer.Append(more.data(), 3000));
    EXPECT_EQ(buffer.Capacity(), 4096);
    EXPECT_EQ(buffer.Length(), 3511);
    EXPECT_EQ(std::string(buffer.Data()), chunk + more);

    EXPECT_TRUE(buffer.Append("x", 0));
    EXPECT_FALSE(buffer.Append(nullptr, 5));
    EXPECT_EQ(buffer.Length(), 3511);
}

TEST(ByteBufferTest, ReserveNeverCutsStoredBytes) {
    ByteBuffer buffer;
    buffer.Append("hello", 5);
    // Reserve sets the capacity down as well as up, but not below the 5 stored bytes and their
    // terminator, hence 6. The 10000 below is taken exactly, not rounded up to a doubling.
    ASSERT_TRUE(buffer.Reserve(2));
    EXPECT_EQ(buffer.Capacity(), 6);
    EXPECT_STREQ(buffer.Data(), "hello");
    ASSERT_TRUE(buffer.Append(" world", 6));
    EXPECT_STREQ(buffer.Data(), "hello world");
    EXPECT_GT(buffer.Capacity(), buffer.Length());

    ASSERT_TRUE(buffer.Reserve(10000));
    EXPECT_EQ(buffer.Capacity(), 10000);
    EXPECT_STREQ(buffer.Data(), "hello world");
}

TEST(ByteBufferTest, ExtendLeavesRoomBeforeTheTerminatorAndReleaseHandsOverTheBlock) {
    ByteBuffer buffer;
    ASSERT_TRUE(buffer.Append("ab", 2));
    // Extend counts the 3 bytes into the length before they are filled, so the caller has to write
    // them all. The terminator already stands at tail[3]. A later growth can move the block, so
    // the pointer must not be kept across it.
    char *tail = buffer.Extend(3);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail, buffer.Data() + 2);
    EXPECT_EQ(tail[3], 0);
    memcpy(tail, "cde", 3);
    EXPECT_EQ(buffer.Length(), 5);
    EXPECT_STREQ(buffer.Data(), "abcde");

    EXPECT_EQ(buffer.Extend(-1), nullptr);
    // The length is an int, and 5 + INT_MAX would overflow it; the request is refused and the
    // stored bytes stay as they were.
    EXPECT_EQ(buffer.Extend(INT_MAX), nullptr);
    EXPECT_EQ(buffer.Length(), 5);

    std::string big(3000, 'z');
    tail = buffer.Extend(3000);
    ASSERT_NE(tail, nullptr);
    memcpy(tail, big.data(), big.size());
    EXPECT_EQ(buffer.Capacity(), 4096);
    EXPECT_EQ(std::string(buffer.Data()), "abcde" + big);

    // Release passes the block to the caller, who frees it with free. The buffer is left with null
    // data and a capacity of 0, not the 512 of a new one, and allocates again at the next Append.
    char *block = buffer.Release();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block), "abcde" + big);
    free(block);
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.Length(), 0);
    EXPECT_EQ(buffer.Capacity(), 0);
    ASSERT_TRUE(buffer.Append("x", 1));
    EXPECT_STREQ(buffer.Data(), "x");
}

} // namespace
