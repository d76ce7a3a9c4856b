/*
 * Runs KV_XMLReader over small texts, mostly held in memory, and compares what comes out with
 * exact expectations. Most tests flatten the elements into one string, through ReadAll and
 * Describe, so a single comparison covers names, attributes, order and the closing flag. Where
 * complaints matter, a RecordingLog is set up before the reading and afterwards asked which popups
 * or prints arrived and how often. A small fixture supplies a temporary file for the tests that
 * open one by path. The last tests send values through the escaping helpers and back through the
 * reader, so that writer and reader have to agree.
 */
#include "xml-reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "recording-log.h"

namespace {

// One line per element: name (or "#text"), then [name=value] per attribute, then " /" when the
// closing flag is set. Values are shown raw so blanks and line breaks are visible in failures.
std::string Describe(const KV_XMLElement *e) {
    // An element without a name is a text; its content sits in an attribute called DATA, so
    // "hello" shows as "#text [DATA=hello]".
    std::string out = e->name != nullptr ? e->name : "#text";
    for (int i = 0; i < e->num_attributes; i++)
        out += std::string(" [") + e->attribute_names[i] + "=" + e->attribute_values[i] + "]";
    if (e->closing)
        out += " /";
    return out;
}

// Returns one described line per element. An element the reader drops in mid-text shows as
// "(null)", so a lost tag changes the result instead of vanishing from it. The open is checked
// with EXPECT because ASSERT cannot be used in a function that returns a value.
std::string ReadAll(const std::string &text) {
    KV_XMLReader reader;
    EXPECT_TRUE(reader.OpenFromMemory(text.data(), (int)text.size()));
    std::string out;
    while (!reader.IsAtEnd()) {
        // The element is turned into text before the next one is asked for, so nothing here relies
        // on it outliving that call.
        KV_XMLElement *e = reader.NextElement();
        // Bytes after the last complete element end the text without one.
        if (e == nullptr && reader.IsAtEnd())
            break;
        out += e != nullptr ? Describe(e) : "(null)";
        out += "\n";
    }
    return out;
}

struct ElementCase {
    const char *what;
    const char *text;
    const char *elements;
};

TEST(XmlReader, ReadsElementsAsTheWritersAndHandEditedFilesSpellThem) {
    const ElementCase cases[] = {
        {"node tag over several lines", "<node id=\"a\" \n\t\t  x = \"two words\"\t\n\t\t y=3 />\n",
         "node [id=a] [x=two words] [y=3] /\n"},
        {"closing and empty tags", "<a></node><node/>\n", "a\nnode /\nnode /\n"},
        {"declaration keeps what follows the closing quote",
         "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>",
         "?xml [version=1.0] [encoding=iso-8859-1\"?]\nroot\n"},
        {"text keeps blanks and a quoted '<'", "<a>  x \"<b>\" y</a>",
         "a\n#text [DATA=  x \"<b>\" y]\na /\n"},
        {"escapes in values", "<n a=\"q\\\"\" b=\"l\\nf\" c=\"x\\qy\" d=\"t\\\\\" e=end\\ />",
         "n [a=q\"] [b=l\nf] [c=xy] [d=t\\] [e=end] /\n"},
        {"escapes stay in text", "<a>l\\n</a>", "a\n#text [DATA=l\\n]\na /\n"},
        {"entities are not decoded", "<n a=\"&amp;&quot;\"/>", "n [a=&amp;&quot;] /\n"},
        {"a stray word joins the next name", "<n bad x=\"2\"/>", "n [bad x=2] /\n"},
        {"comments go with the blanks after them", "<a><!-- c <b> -->\n  <b/></a>",
         "a\nb /\na /\n"},
        {"text right after a comment swallows the next tag", "<a><!--c-->hello<node/>\n</a>",
         "a\n#text [DATA=hello<node/>]\na /\n"},
        {"line breaks inside quotes stay", "<n v=\"a\nb\tc\"/>", "n [v=a\nb\tc] /\n"},
        {"single quotes are ordinary characters", "<n v='a'/>", "n [v='a'] /\n"},
        {"an escaped backslash before the closing quote closes the value",
         "<n a=\"x\\\\\" b=\"y\"/>", "n [a=x\\] [b=y] /\n"},
        {"three backslashes keep the quote inside the value", "<n a=\"\\\\\\\"\" b=\"y\"/>",
         "n [a=\\\"] [b=y] /\n"},
        {"text after the last tag is dropped", "<a/>tail", "a /\n"},
        {"a tag with attributes at the very end of the text", "<a/><n v=\"1\"/>",
         "a /\nn [v=1] /\n"},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the row's description tells which
    // one failed.
    for (const ElementCase &c : cases)
        EXPECT_EQ(ReadAll(c.text), c.elements) << c.what;
}

// Both set the closing flag, but only "<x/>" stands for an element of its own; the database
// loaders tell them apart by the empty-tag flag.
TEST(XmlReader, EmptyTagsAreToldFromClosingTags) {
    // The row with "/>" inside a quoted value expects both flags at 0: a slash counts only outside
    // quotes.
    struct Case {
        const char *text;
        int closing;
        int empty_tag;
    } cases[] = {
        {"</node>", 1, 0},          {"<node/>", 1, 1},
        {"<node />", 1, 1},         {"<node a=\"1\"/>", 1, 1}, {"<node a=\"1\" />", 1, 1},
        {"<node a=1/>", 1, 1},      {"<node>", 0, 0},           {"<node a=\"/>\">", 0, 0},
    };
    for (const Case &c : cases) {
        KV_XMLReader reader;
        // The blanks keep the tag from being the very last bytes of the text.
        std::string text = std::string(c.text) + "    ";
        ASSERT_TRUE(reader.OpenFromMemory(text.data(), (int)text.size()));
        KV_XMLElement *e = reader.NextElement();
        ASSERT_NE(e, nullptr) << c.text;
        EXPECT_STREQ(e->name, "node") << c.text;
        EXPECT_EQ(e->closing, c.closing) << c.text;
        EXPECT_EQ(e->empty_tag, c.empty_tag) << c.text;
    }
}

TEST(XmlReader, AllBlankTextOpensAndYieldsNothing) {
    KV_XMLReader reader;
    // Six blank bytes meet the minimum length, so the open succeeds and only the first NextElement
    // finds that nothing is there. Three bytes are refused below, even though they form a whole
    // tag.
    ASSERT_TRUE(reader.OpenFromMemory(" \t\r\n  ", 6));
    EXPECT_EQ(reader.NextElement(), nullptr);
    EXPECT_TRUE(reader.IsAtEnd());
    EXPECT_FALSE(reader.OpenFromMemory("<a>", 3)); // below 4 bytes
}

TEST(XmlReader, AttributeWithoutEqualsDropsItsTagAndReadingGoesOn) {
    RecordingLog log;
    KV_XMLReader reader;
    std::string text = "<n a b/><m c=\"1\"/>";
    ASSERT_TRUE(reader.OpenFromMemory(text.data(), (int)text.size()));
    // Null does not by itself mean the end: here "a b" is taken as one name with no '=' after it,
    // the tag is dropped, and the next call delivers m. A loop over elements therefore has to ask
    // IsAtEnd as well.
    EXPECT_EQ(reader.NextElement(), nullptr);
    KV_XMLElement *e = reader.NextElement();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Describe(e), "m [c=1] /");
    EXPECT_EQ(log.CountContaining(RecordingLog::PRINT, "KV_XMLReader Parsing Error1 at"), 1);
}

TEST(XmlReader, TokenizerComplaintsArePopupsAndReadingGoesOn) {
    // The offending character is kept as data while the popup complains: the second '<' of "<<a/>"
    // becomes part of the name "<a", and the '>' in "a > b" stays in the text.
    struct Case {
        const char *text;
        const char *reason;
        const char *elements;
    } cases[] = {
        {"<a>a > b</a>", "(not expecting '>')", "a\n#text [DATA=a > b]\na /\n"},
        {"<<a/>", "(not expecting another '<')", "<a /\n"},
        {"<a><!-- x <!- y --><b/></a>", "(New comment block start within a comment block.)",
         "a\nb /\na /\n"},
        {"<a><!-- never closed", "(Comment block not ended properly.)", "a\n"},
        // A damaged text reports its first fault only, not one for each character.
        {"<<<<<<<<a/>", "(not expecting another '<')", "<<<<<<<a /\n"},
        {"<<a/><b>c > d > e</b>", "(not expecting another '<')", "<a /\nb\n#text [DATA=c > d > e]\nb /\n"},
    };
    for (const Case &c : cases) {
        // A fresh log per row keeps the counts of 1 from including an earlier row's popups.
        RecordingLog log;
        EXPECT_EQ(ReadAll(c.text), c.elements) << c.text;
        EXPECT_EQ(log.CountContaining(RecordingLog::POPUP, c.reason), 1) << c.text;
        // A text opened from memory has no path, so the popup calls it 'FromMem'.
        EXPECT_EQ(log.CountContaining(RecordingLog::POPUP, "in KV_XML 'FromMem'"), 1) << c.text;
    }
}

TEST(XmlReader, LongValuesAndTextsAreNotCut) {
    std::string value(10000, 'v');
    std::string data(9000, 't');
    // The long runs cover three ways of reading: a quoted value, an unquoted value and a text
    // between tags.
    std::string text = "<n a=\"" + value + "\" b=" + value + ">" + data + "</n>";
    KV_XMLReader reader;
    ASSERT_TRUE(reader.OpenFromMemory(text.data(), (int)text.size()));
    KV_XMLElement *e = reader.NextElement();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->num_attributes, 2);
    EXPECT_EQ(std::string(e->attribute_values[0]), value);
    EXPECT_EQ(std::string(e->attribute_values[1]), value);
    e = reader.NextElement();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(e->attribute_values[0]), data);
}

// Past the token limit every further byte used to be reported, each report counting lines from
// the start of the text: a 100 MB file took minutes. Now the first overrun is reported once and
// ends the text; the loaders see the end and stop.
TEST(XmlReader, AnOverlongTokenIsReportedOnceAndEndsTheText) {
    // One character more than the limit of 999 used below, so the filler alone is enough to
    // overrun it.
    const std::string filler(1000, 'x');
    struct Case {
        const char *what;
        std::string text;
        int limit; // 0: the standard limit
    } cases[] = {
        {"text", "<a>\n\n" + std::string(KV_XML_MAX_TOKEN + 3, 'x') + "</a><b/>", 0},
        {"text, low limit", "<a>\n\n" + filler + "</a><b/>", 999},
        {"tag", "<a>\n\n<n v=" + filler + "/><b/>", 999},
        {"quoted value", "<a>\n\n<n v=\"" + filler + "\"/><b/>", 999},
    };
    for (const Case &c : cases) {
        RecordingLog log;
        KV_XMLReader reader;
        // Set before the open, so the limit holds from the first token on.
        if (c.limit > 0)
            reader.SetTokenLimit(c.limit);
        ASSERT_TRUE(reader.OpenFromMemory(c.text.data(), (int)c.text.size())) << c.what;
        KV_XMLElement *e = reader.NextElement();
        ASSERT_NE(e, nullptr) << c.what;
        EXPECT_STREQ(e->name, "a") << c.what;
        EXPECT_EQ(reader.NextElement(), nullptr) << c.what;
        EXPECT_TRUE(reader.IsAtEnd()) << c.what;
        // The end is lasting: asking again yields null once more and, as the log checks below
        // show, adds no second report.
        EXPECT_EQ(reader.NextElement(), nullptr) << c.what;
        EXPECT_EQ(log.CountContaining(RecordingLog::POPUP, "(buffer overrun) around line 2"), 1)
            << c.what;
        // Counts log lines of every kind, so a complaint sent as something other than a popup
        // would fail too.
        EXPECT_EQ(log.Lines().size(), 1u) << c.what;
        // Stops before the comparison below, which would otherwise build on a null pointer. That
        // comparison is by content, since its other side is a std::string.
        ASSERT_NE(reader.GetProblem(), nullptr) << c.what;
        std::string limit = std::to_string(c.limit > 0 ? c.limit : KV_XML_MAX_TOKEN);
        EXPECT_EQ(reader.GetProblem(), "a tag or text is longer than " + limit + " characters")
            << c.what;
        EXPECT_EQ(reader.GetProblemLine(), 3) << c.what;
    }
}

// Lines are counted on as the reader goes (a report late in a large file costs no pass from the
// start); the count must stay right past the bytes put back before each tag. A text reports its
// first fault only.
TEST(XmlReader, ReportsNameTheLineTheyAreOn) {
    struct Case {
        const char *text;
        const char *elements;
        const char *line;
    } cases[] = {
        {"<a>x > y</a>\n<b>\n\n z > w</b>\n<c>> </c>",
         "a\n#text [DATA=x > y]\na /\nb\n#text [DATA=\n\n z > w]\nb /\nc\n#text [DATA=> ]\nc /\n",
         "around line 0"},
        {"<a>x</a>\n<b>\n\n z > w</b>\n<c>> </c>",
         "a\n#text [DATA=x]\na /\nb\n#text [DATA=\n\n z > w]\nb /\nc\n#text [DATA=> ]\nc /\n",
         "around line 3"},
        {"<a>x</a>\n<b>\n\n z</b>\n<c>> </c>",
         "a\n#text [DATA=x]\na /\nb\n#text [DATA=\n\n z]\nb /\nc\n#text [DATA=> ]\nc /\n",
         "around line 4"},
    };
    for (const Case &c : cases) {
        RecordingLog log;
        EXPECT_EQ(ReadAll(c.text), c.elements) << c.text;
        std::vector<std::string> popups = log.Texts(RecordingLog::POPUP);
        // Has to hold before popups[0] is read, and proves that the later faults stayed silent.
        ASSERT_EQ(popups.size(), 1u) << c.text;
        EXPECT_NE(popups[0].find(c.line), std::string::npos) << popups[0];
    }
}

// The names run from a0 to a129, so a127 is the last one kept and a128 and a129 are dropped. The
// two surplus attributes cause one popup between them, and the tag is still read to its end: its
// closing flag is set and the next element follows intact.
TEST(XmlReader, KeepsAtMost128AttributesAndSaysSo) {
    RecordingLog log;
    std::string text = "<n";
    for (int i = 0; i < 130; i++)
        text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    text += "/><after/>";
    KV_XMLReader reader;
    ASSERT_TRUE(reader.OpenFromMemory(text.data(), (int)text.size()));
    KV_XMLElement *e = reader.NextElement();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->num_attributes, 128);
    EXPECT_STREQ(e->attribute_names[127], "a127");
    EXPECT_EQ(e->closing, 1);
    EXPECT_EQ(log.Count(RecordingLog::POPUP,
                        "Too many blocks (128 limit) in object 'n' in xml 'FromMem'.\n"),
              1);
    e = reader.NextElement();
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->name, "after");
}

// Gives each test its own temporary file and removes it afterwards, also when the test has failed.
class XmlReaderFile : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kv-xml-reader-XXXXXX";
        // mkstemp replaces the X characters in the array, which therefore must be writable, and
        // creates the file. Only the name is needed, so the descriptor is closed at once.
        int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        close(fd);
        path = pattern;
    }
    void TearDown() override { unlink(path.c_str()); }
    // Replaces the file's whole content. A failed ASSERT in here leaves this helper only; the
    // calling test is marked as failed but carries on.
    void Write(const std::string &bytes) {
        FILE *f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        // Buffered bytes may reach the file only now, so a failed write can first show in the
        // result of fclose.
        ASSERT_EQ(fclose(f), 0);
    }
    std::string path;
};

TEST_F(XmlReaderFile, ByteOrderMarkIsRefusedWithThePopupNamingItsFirstByte) {
    Write("\xEF\xBB\xBF<root/>");
    RecordingLog log;
    KV_XMLReader reader;
    EXPECT_FALSE(reader.Open(path.c_str(), true));
    // The byte has to be printed as unsigned: 0xEF is 239, while a signed char would show as -17.
    std::string expected = "First non-whitespace char in XML document needs to be '<'. First "
                           "char in '" +
                           path + "' is #239 '\xEF'. Note: UTF8 BOM is not supported.\n";
    EXPECT_EQ(log.Count(RecordingLog::POPUP, expected), 1);
}

TEST_F(XmlReaderFile, HostFileOpensAfterLeadingBlanks) {
    Write("\r\n  <root><a v=\"1\"/></root>");
    KV_XMLReader reader;
    ASSERT_TRUE(reader.Open(path.c_str(), true));
    EXPECT_STREQ(reader.GetFileName(), path.c_str());
    KV_XMLElement *e = reader.NextElement();
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->name, "root");
    // The same reader is used again on purpose: after a successful open, a missing file and an
    // empty path must still be reported as failures.
    EXPECT_FALSE(reader.Open((path + ".missing").c_str(), true));
    EXPECT_FALSE(reader.Open("", true));
}

TEST(XmlEscape, WriterEscapesReadBackAsTheValue) {
    const char *values[] = {"plain", "say \"hi\"", "C:\\dir\\",  "\\\"",      "\\\\\"",
                            "a & b", "&quot;",     "&amp;quot;", "tab\there", ""};
    for (const char *value : values) {
        for (bool entities : {false, true}) {
            // With a null buffer the function only measures; the string is then made exactly that
            // long, and the writing call must report the same count. For the empty value the count
            // is 0.
            size_t n = KV_XMLEscapeValue(value, entities, nullptr);
            std::string escaped(n, '?');
            EXPECT_EQ(KV_XMLEscapeValue(value, entities, &escaped[0]), n);
            std::string text = "<n v=\"" + escaped + "\" w=\"after\"/>";
            // The engine dialect decodes no entities, so check the framework's through the
            // shared helpers the same way its reader applies them.
            KV_XMLReader reader;
            ASSERT_TRUE(reader.OpenFromMemory(text.data(), (int)text.size()));
            KV_XMLElement *e = reader.NextElement();
            ASSERT_NE(e, nullptr) << text;
            ASSERT_EQ(e->num_attributes, 2) << text;
            std::string got = e->attribute_values[0];
            if (entities) {
                // Decoding works in place on a zero-terminated buffer, so it gets a writable copy
                // instead of the reader's own value.
                std::vector<char> copy(got.begin(), got.end());
                copy.push_back(0);
                KV_XMLDecodeEntities(copy.data());
                got = copy.data();
            }
            EXPECT_EQ(got, value) << text;
            EXPECT_STREQ(e->attribute_values[1], "after") << text;
        }
    }
    // Values without such characters are written unchanged.
    EXPECT_EQ(KV_XMLEscapeValue("plain text 1.5", true, nullptr), strlen("plain text 1.5"));
}

// The first step turns only the leading &quot; into a quote, since &amp;quot; does not contain
// that sequence; the second turns both &amp; into &, leaving &quot; as plain text. In the opposite
// order the tail would become &quot; first and then a quote, and a value that really contains
// &quot; could not survive the round trip.
TEST(XmlEscape, EntitiesDecodeInTwoStepsQuotFirst) {
    char text[] = "&quot;x&amp;y&amp;quot;";
    KV_XMLDecodeEntities(text);
    EXPECT_STREQ(text, "\"x&y&quot;");
}

} // namespace
