/*
 * Runs XMLReader over texts in memory and over files in a temporary tree, checking both the
 * elements it gives and the messages it logs. ReadAll turns a whole document into one line per
 * element through Describe, so a test can compare it with a single expected string. The file tests
 * share a fixture with the tree and the log, and write their input before opening it.
 */
#include "framework-xml-reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "file-system-table.h"
#include "recording-log.h"
#include "scrambled-file.h"
#include "temp-tree.h"

namespace {

// An element without a name is text, shown as "#text" with its characters under DATA. A closing
// tag and a self-closed element both end in " /", so </d> and <d/> look the same here.
std::string Describe(const XMLElement *e) {
    std::string out = e->name != nullptr ? e->name : "#text";
    for (int i = 0; i < e->num_attributes; i++)
        out += std::string(" [") + e->attribute_names[i] + "=" + e->attribute_values[i] + "]";
    if (e->closing)
        out += " /";
    return out;
}

std::string ReadAll(XMLReader &reader) {
    std::string out;
    while (!reader.IsAtEnd()) {
        XMLElement *e = reader.NextElement();
        // Null at the end of the input only means nothing was left and adds no line; null before
        // it is an element that failed to parse, shown as "(null)", and reading goes on.
        if (e == nullptr && reader.IsAtEnd())
            break;
        out += e != nullptr ? Describe(e) : "(null)";
        out += "\n";
    }
    return out;
}

std::string ReadMemory(const std::string &text) {
    XMLReader reader;
    EXPECT_TRUE(reader.OpenFromMemory(text.data(), (int)text.size()));
    return ReadAll(reader);
}

TEST(FrameworkXmlReader, DecodesQuotAndAmpInValuesOnly) {
    // Entities are decoded once, so &amp;quot; becomes &quot; and not a quote mark. In d,
    // backslash escapes are resolved as well.
    EXPECT_EQ(ReadMemory("<n a=\"&quot;hi&quot;\" b=\"fish &amp; chips\" c=\"&amp;quot;\" "
                         "d=\"\\\"&amp;\\\\\"/>"),
              "n [a=\"hi\"] [b=fish & chips] [c=&quot;] [d=\"&\\] /\n");
    EXPECT_EQ(ReadMemory("<a>&amp; &quot;</a>"), "a\n#text [DATA=&amp; &quot;]\na /\n");
}

TEST(FrameworkXmlReader, KeepsAtMost256AttributesAndSaysSo) {
    RecordingLog log;
    std::string text = "<n";
    for (int i = 0; i < 300; i++)
        text += " a" + std::to_string(i) + "=" + std::to_string(i);
    text += "/><next/>";
    XMLReader reader;
    ASSERT_TRUE(reader.OpenFromMemory(text.data(), (int)text.size()));
    XMLElement *e = reader.NextElement();
    ASSERT_NE(e, nullptr);
    // a0 to a255 are kept; the other 44 share one popup and must still be read past for <next/> to
    // follow.
    EXPECT_EQ(e->num_attributes, 256);
    EXPECT_STREQ(e->attribute_values[255], "255");
    EXPECT_EQ(log.Count(RecordingLog::POPUP,
                        "Too many blocks (256 limit) in object 'n' in xml 'FromMem'.\n"),
              1);
    e = reader.NextElement();
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->name, "next");
}

TEST(FrameworkXmlReader, ReportsUseTheFrameworkWording) {
    RecordingLog log;
    // The stray '>' is reported yet stays in the text; <b c/>, whose attribute has no value, gives
    // null, and reading resumes at <d/>.
    EXPECT_EQ(ReadMemory("<a>x > y</a><b c/><d/>"), "a\n#text [DATA=x > y]\na /\n(null)\nd /\n");
    EXPECT_EQ(log.CountContaining(RecordingLog::POPUP,
                                  "Parsing error (not expecting '>') around line 0 in XML "
                                  "'FromMem'. Unexpected character '>' (3e) at:\n"),
              1);
    EXPECT_EQ(log.CountContaining(RecordingLog::PRINT, "XMLReader Parsing Error1 at"), 1);
    EXPECT_EQ(log.CountContaining(RecordingLog::PRINT, "KV_XMLReader"), 0);
}

class FrameworkXmlReaderFiles : public ::testing::Test {
  protected:
    TempTree tree;
    FileSystemTable files;
    RecordingLog log;
};

TEST_F(FrameworkXmlReaderFiles, OpensPlainAndScrambledFilesAlike) {
    const std::string text = "<?xml version=\"1.0\"?>\n<root><n v=\"1\"/></root>\n";
    size_t size = 0;
    char *block = ScrambleBuffer(text.data(), text.size(), &size);
    ASSERT_NE(block, nullptr);
    ASSERT_TRUE(tree.WriteUser("plain.xml", text));
    ASSERT_TRUE(tree.WriteUser("packed.dat", std::string(block, size)));
    std::string damaged(block, size);
    // One flipped bit in the last byte is enough for Open to refuse the file.
    damaged[size - 1] ^= 0x10;
    ASSERT_TRUE(tree.WriteUser("damaged.dat", damaged));
    free(block);

    XMLReader plain, packed, broken;
    ASSERT_TRUE(plain.Open("user://plain.xml"));
    ASSERT_TRUE(packed.Open("user://packed.dat"));
    EXPECT_EQ(ReadAll(packed), ReadAll(plain));
    EXPECT_FALSE(broken.Open("user://damaged.dat"));
    EXPECT_FALSE(broken.Open("user://missing.xml"));
    // Neither the damaged nor the missing file may log anything: false is the whole report.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(FrameworkXmlReaderFiles, ByteOrderMarkIsRefusedWithThePopupNamingItsFirstByte) {
    ASSERT_TRUE(tree.WriteUser("bom.xml", "\xEF\xBB\xBF<root/>"));
    XMLReader reader;
    EXPECT_FALSE(reader.Open("user://bom.xml"));
    EXPECT_EQ(log.Count(RecordingLog::POPUP,
                        "First non-whitespace char in XML document needs to be '<'. First char "
                        "in 'user://bom.xml' is #239 '\xEF'. Note: UTF8 BOM is not supported.\n"),
              1);
}

} // namespace
