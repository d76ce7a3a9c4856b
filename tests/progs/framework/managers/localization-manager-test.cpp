// test-labels: threads
// The localisation manager over a headless core whose resource tree holds the language folders:
// translation, the recording of texts without one, the language switch, the formats and the
// localised texts. One test translates on a second thread while the frame thread records.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "atomic-file.h"
#include "framework-boot.h"
#include "framework-stubs.h"
#include "korva-interface.h"
#include "kv-recorder.h"
#include "managers/localization-manager.h"
#include "managers/program-record.h"
#include "managers/translation-table.h"
#include "recording-log.h"
#include "screen-manager-test-access.h"
#include "screens/screen-manager.h"
#include "temp-tree.h"
#include "wait-for.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A translation file whose nodes hold the two texts as written, escapes and all.
std::string LanguageFile(const Pairs &pairs) {
    // The texts go into the attributes unescaped, so a double quote in a pair must be given as
    // &quot; or it would end the attribute early.
    std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<root>\n"
                       "<array id=\"STRINGS\">\n";
    for (const auto &pair : pairs)
        text += " <node id=\"" + pair.first + "\" to=\"" + pair.second + "\" />\n";
    return text + "</array>\n</root>\n";
}

// The separators of a complete language, so that it records nothing on its own.
const Pairs kFormats = {{"THOUSANDS_SEPARATOR", ","}, {"TIME_FORMAT", "HH:MM:SS"}};

Pairs WithFormats(Pairs pairs) {
    // The formats go in front, so the caller's first pair becomes entry 2 of the table. Tests that
    // call GetEntry(2) or expect "#3" in a report rely on this order.
    pairs.insert(pairs.begin(), kFormats.begin(), kFormats.end());
    return pairs;
}

class LocalizationTest : public ::testing::Test {
  protected:
    // Writes the files (paths below res://), then boots with the start-up language, if any.
    void BootWith(const std::string &locale, const std::vector<std::pair<std::string, std::string>> &files,
                  bool developer = false, const std::string &features = "NEWS") {
        // The files must be on disk before Boot, because start-up already reads the language file.
        // A failed ASSERT here leaves just this helper, and the test body carries on.
        for (const auto &file : files)
            ASSERT_TRUE(boot.core.tree.WriteRes(file.first, file.second));
        boot.Configure(features, "", developer);
        // The start-up language is an attribute in the application's configuration text. With an
        // empty locale the attribute is left out altogether, which leaves the manager inactive.
        if (!locale.empty())
            boot.config.application += " locale=\"" + locale + "\"";
        ASSERT_TRUE(boot.Boot());
    }

    // The new-strings file once what was recorded so far is written.
    std::string NewStrings(const std::string &language) {
        // The manager writes this file on a thread of its own and at intervals, so reading without
        // the flush could give an older state. A file that was never written reads as an empty
        // text.
        g_LocalizationManager.FlushNewStrings();
        return TempTree::Read(boot.core.tree.ResPath("language-new-strings-" + language + ".xml"));
    }

    // The source texts of the entries, sections as "[comment]" and empty lines as "[@]".
    std::vector<std::string> Entries() const {
        std::vector<std::string> texts;
        for (int i = 0; i < g_LocalizationManager.GetNumberOfEntries(); i++) {
            // A section is recognised by its section text, so that is tested before the source
            // text. An empty line is a section whose text is "@", hence "[@]". The "(null)" keeps
            // an entry without a source text from building a string out of a null pointer.
            TranslationEntry *entry = g_LocalizationManager.GetEntry(i);
            if (entry->section != nullptr)
                texts.push_back("[" + std::string(entry->section) + "]");
            else
                texts.push_back(entry->from != nullptr ? entry->from : "(null)");
        }
        return texts;
    }

    // GoogleTest builds a new fixture for each test, so each one gets its own boot and resource
    // tree, while the managers it checks are global objects.
    FrameworkBoot boot;
};

TEST_F(LocalizationTest, WithoutAStartUpLanguageTextsComeBackAsGivenAndNothingIsRecorded) {
    // The folder does hold a translation of "Play"; it goes unused because no locale was
    // configured, not because the file is missing.
    BootWith("", {{"data-en/language.xml", LanguageFile({{"Play", "Spielen"}})}});
    EXPECT_FALSE(g_LocalizationManager.IsActive());
    // EXPECT_EQ on two C strings compares addresses, so this asks for the very pointer that was
    // passed in, not just an equal text.
    for (const char *text : {"Play", "@section", "", " "})
        EXPECT_EQ(text, g_LocalizationManager.Translate(text)) << text;
    EXPECT_EQ(nullptr, g_LocalizationManager.Translate(nullptr));
    g_LocalizationManager.AddNewLine();
    g_LocalizationManager.AddComment("Strings in UI file 'ui/menu.lua':");
    EXPECT_EQ(0, g_LocalizationManager.GetNumberOfEntries());
    // An inactive manager refuses a language even though data-en/language.xml exists: SetLanguage
    // changes a language but does not activate the manager.
    EXPECT_FALSE(g_LocalizationManager.SetLanguage("en"));
    EXPECT_STREQ("Play", g_LocalizationManager.Translate("Play"));
    EXPECT_EQ("", NewStrings("en"));
}

TEST_F(LocalizationTest, TextsAreTranslatedThroughTheLanguageFileOfTheStartUpLanguage) {
    // The reader decodes one level of escapes and the translation file a second one.
    std::string file = LanguageFile(WithFormats({{"Play", "Spielen"},
                                                 {"Line\\\\nbreak", "Zeilen\\\\numbruch"},
                                                 {"&quot;Quoted&quot;", "\\\\&quot;Zitat\\\\&quot;"},
                                                 {"Untranslated", ""}}));
    // These elements test what the reader accepts. The String form with from and to counts like a
    // node, even with from missing, so Quit and Orphan join the six pairs above to make eight
    // entries. The empty node and the element of another name add none.
    file.insert(file.find("</array>"), " <String from=\"Quit\" to=\"Ende\" />\n"
                                       " <String to=\"Orphan\" />\n <node />\n <other id=\"x\" "
                                       "to=\"y\" />\n");
    // Traced for the line break: the file holds two backslashes and an n, the reader leaves one
    // backslash and the n, and the second decoding turns those into a newline. The quotes of the
    // source text need just the first step, as &quot; is already a plain quote after it.
    BootWith("en", {{"data-en/language.xml", file}});
    ASSERT_TRUE(g_LocalizationManager.IsActive());
    struct Case {
        const char *text;
        const char *translation;
    } cases[] = {
        {"Play", "Spielen"},
        {"Line\nbreak", "Zeilen\numbruch"},
        {"\"Quoted\"", "\"Zitat\""},
        {"Untranslated", ""},
        {"Quit", "Ende"},
    };
    // An entry with an empty translation gives the empty text; it does not fall back to its source
    // text.
    for (const Case &c : cases)
        EXPECT_STREQ(c.translation, g_LocalizationManager.Translate(c.text)) << c.text;
    // The file's entries: the nine elements less the empty node and the other element; and the
    // profiles' "Player", missed while they started.
    EXPECT_EQ(9, g_LocalizationManager.GetNumberOfEntries());
    // With a language active, a text that starts with "@" translates to null, whereas the inactive
    // manager hands it back unchanged.
    EXPECT_EQ(nullptr, g_LocalizationManager.Translate("@Strings"));
    // The empty text and the single space come back as the same pointer and add no entry, so they
    // do not end up in the new-strings file.
    for (const char *text : {"", " "})
        EXPECT_EQ(text, g_LocalizationManager.Translate(text));
    EXPECT_EQ(9, g_LocalizationManager.GetNumberOfEntries()) << "nothing was recorded";

    // The second lookup of "Play" in this test; the first was in the loop over the cases. Together
    // they make the two hits expected below.
    g_LocalizationManager.Translate("Play");
    TranslationEntry *play = g_LocalizationManager.GetEntry(2);
    ASSERT_STREQ("Play", play->from);
    EXPECT_EQ(2, play->hits);
    EXPECT_TRUE(play->from_file);
}

TEST_F(LocalizationTest, AMissIsRecordedOnceAndTheNewStringsFileListsWhatTheRunRecorded) {
    BootWith("en", {{"data-en/language.xml", LanguageFile(WithFormats({{"Play", "Spielen"}}))}});
    LocalizationManager &l10n = g_LocalizationManager;
    const char *menu = "Strings in UI file 'ui/menu.lua':";
    // The order of these calls matters, as the golden file lists the sections and texts in the
    // order in which they were recorded.
    l10n.AddNewLine();
    l10n.AddComment(menu);
    const char *first = l10n.Translate("Play game");
    EXPECT_STREQ("Play game", first);
    int entries = l10n.GetNumberOfEntries();
    // Compares addresses: the hit gives the same pointer as the miss that recorded the text, so a
    // caller may keep either one.
    EXPECT_EQ(first, l10n.Translate("Play game")) << "the second time is a hit";
    EXPECT_EQ(entries, l10n.GetNumberOfEntries());
    // A quote, a tab and a backslash before an ordinary letter in one text show that the writer
    // escapes what it puts into the file.
    l10n.Translate("Say \"hi\"\tnow\\q");
    // Already translated by the language file, so this is a hit and adds no entry.
    l10n.Translate("Play");
    l10n.AddComment(menu); // already in the table
    l10n.AddComment("End of strings in UI file 'ui/menu.lua':");
    l10n.AddNewLine();
    l10n.AddNewLine();
    l10n.AddComment("Strings in UI file 'ui/options.lua':");
    l10n.Translate("Volume");
    // The whole file is compared, character by character. A change to the writer's layout, order
    // or totals therefore needs the golden file changed with it.
    EXPECT_EQ(TempTree::Read(std::string(KV_TEST_DATA_DIR) +
                             "/framework/language-new-strings-golden.xml"),
              NewStrings("en"));
    EXPECT_EQ("res://language-new-strings-en.xml",
              std::string(l10n.GetNewStringsFile().CStr()));
}

TEST_F(LocalizationTest, AFileWithoutTheFormatsRecordsThemEachAfterAnEmptyLine) {
    BootWith("en", {{"data-en/language.xml", LanguageFile({{"Play", "Spielen"}})}});
    // The profiles' "Player" is missed after the file is read.
    EXPECT_EQ((std::vector<std::string>{"Play", "[@]", "THOUSANDS_SEPARATOR", "[@]",
                                        "TIME_FORMAT", "Player"}),
              Entries());
    // Each missing format takes two entries, an empty line and then the format itself, so after
    // "Play" at 0 the formats stand at 2 and 4. Their translations are the defaults used for
    // formatting.
    EXPECT_STREQ(",", g_LocalizationManager.GetEntry(2)->to);
    EXPECT_STREQ("HH:MM:SS", g_LocalizationManager.GetEntry(4)->to);
    EXPECT_STREQ("1,000", g_LocalizationManager.FormatNumber(1000));
    // 3723000 ms are 3723 seconds: one hour, two minutes and three seconds.
    EXPECT_STREQ("01:02:03", g_LocalizationManager.FormatTime(3723000));
    // Two line breaks in a row are the recorded empty line as it appears in the file, here before
    // each of the two formats.
    EXPECT_NE(std::string::npos, NewStrings("en").find("\n\n <node\n  id = \"THOUSANDS_SEPARATOR\"\n"
                                                       "  to = \",\" />\n\n <node\n"));
}

TEST_F(LocalizationTest, NumbersAndTimesUseTheSeparatorsOfTheLanguage) {
    // Time separators are taken from the characters between the letter pairs of the format, so
    // dots there give dots in the result.
    BootWith("en", {{"data-en/language.xml",
                     LanguageFile({{"THOUSANDS_SEPARATOR", "."}, {"TIME_FORMAT", "HH.MM.SS"}})}});
    // The cases sit on the edges of the grouping: -999 must not get a separator after its sign,
    // and INT_MIN has no positive counterpart in an int, so negating it before taking its digits
    // would overflow.
    struct NumberCase {
        int n;
        const char *text;
    } numbers[] = {
        {0, "0"},           {999, "999"},         {1000, "1.000"},
        {-999, "-999"},     {-1000, "-1.000"},    {1234567, "1.234.567"},
        {INT_MAX, "2.147.483.647"},               {INT_MIN, "-2.147.483.648"},
    };
    for (const NumberCase &c : numbers)
        EXPECT_STREQ(c.text, g_LocalizationManager.FormatNumber(c.n)) << c.n;
    // Below one hour the hours are left out, and parts of a second are dropped: 3599999 ms gives
    // 59.59, not one hour. Hours are not limited to two digits. The largest value is 4294967 whole
    // seconds, which is 1193 hours and 167 seconds, so 02 minutes and 47 seconds.
    struct TimeCase {
        unsigned int ms;
        const char *text;
    } times[] = {
        {0, "00.00"},          {123000, "02.03"},        {3599999, "59.59"},
        {3723000, "01.02.03"}, {360000000, "100.00.00"}, {4294967295u, "1193.02.47"},
    };
    for (const TimeCase &c : times)
        EXPECT_STREQ(c.text, g_LocalizationManager.FormatTime(c.ms)) << c.ms;

    // Four results stay valid at once.
    const char *results[4];
    for (int i = 0; i < 4; i++)
        results[i] = g_LocalizationManager.FormatNumber(1000 * (i + 1));
    // Checked in a second loop, after all four calls. Comparing each result straight after its
    // call would pass even if the calls shared one buffer.
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(std::to_string(i + 1) + ".000", results[i]);
}

// A loader thread formats a screen's numbers while the frame thread still shows its own results.
TEST_F(LocalizationTest, FormatResultsOfOneThreadSurviveAnotherThreadsFormatting) {
    BootWith("en", {{"data-en/language.xml", LanguageFile(kFormats)}});
    // These two pointers are kept, not copied, while the loader formats; the test is about what
    // they point to after the join.
    const char *number = g_LocalizationManager.FormatNumber(1234);
    const char *time = g_LocalizationManager.FormatTime(3723000);
    std::vector<std::string> loader_results;
    std::thread loader([&] {
        // More than the four rotating results, so shared buffers would all be overwritten.
        for (int i = 1; i <= 8; i++) {
            // Copied into a string at once, because later rounds reuse the rotating results that
            // the pointers refer to.
            loader_results.push_back(g_LocalizationManager.FormatNumber(i * 1111111));
            loader_results.push_back(g_LocalizationManager.FormatTime(i * 60000u));
        }
    });
    // The join comes before any look at loader_results, which has no lock of its own.
    loader.join();
    EXPECT_STREQ("1,234", number);
    EXPECT_STREQ("01:02:03", time);
    // Eight rounds of two results each. The last round, i = 8, fills 14 with 8 * 1111111 and 15
    // with 480000 ms, which is eight minutes.
    ASSERT_EQ(16u, loader_results.size());
    EXPECT_EQ("8,888,888", loader_results[14]);
    EXPECT_EQ("08:00", loader_results[15]);
}

TEST_F(LocalizationTest, AnEmptyThousandsSeparatorLeavesNumbersWhole) {
    // Two odd formats in one boot: a separator that is present but empty is respected and does not
    // bring back the comma, while the time format "HH" has no characters where separators are
    // expected.
    BootWith("en", {{"data-en/language.xml",
                     LanguageFile({{"THOUSANDS_SEPARATOR", ""}, {"TIME_FORMAT", "HH"}})}});
    EXPECT_STREQ("1234567", g_LocalizationManager.FormatNumber(1234567));
    // A format too short for its separators keeps the ones before.
    EXPECT_STREQ("01:02:03", g_LocalizationManager.FormatTime(3723000));
}

TEST(TranslationText, EscapingThenUnescapingGivesTheTextBack) {
    struct Case {
        const char *text;
        const char *escaped;
    } cases[] = {
        {"say \"hi\"", "say \\\"hi\\\""},
        {"tab\there", "tab\\there"},
        {"two\nlines\r", "two\\nlines\\r"},
        {"back\\slash", "back\\\\slash"},
        {"ends\\", "ends\\\\"},
        {"plain", "plain"},
    };
    // One more than the longest text, for the terminating zero; both functions expect an output
    // buffer of this size.
    char escaped[TRANSLATION_TEXT_MAX + 1];
    char back[TRANSLATION_TEXT_MAX + 1];
    for (const Case &c : cases) {
        // Escaping and its reverse are checked separately against fixed texts, so two errors that
        // cancel each other out would still show.
        TranslationEscape(c.text, escaped);
        EXPECT_STREQ(c.escaped, escaped) << c.text;
        TranslationUnescape(escaped, back);
        EXPECT_STREQ(c.text, back) << c.text;
    }
    // A backslash before n, r or t is taken as that escape already.
    TranslationEscape("a\\nb", escaped);
    // The backslash is not doubled here, and unescaping would give a newline in its place. Such a
    // text does not survive the round trip, so it is not among the cases above.
    EXPECT_STREQ("a\\nb", escaped);
}

TEST(TranslationText, UnescapingDropsUnknownEscapesAndAFinalBackslash) {
    // An unknown escape loses both its characters: in the first case the backslash and the q go,
    // and a and b remain.
    struct Case {
        const char *text;
        const char *unescaped;
    } cases[] = {
        {"a\\qb", "ab"}, {"end\\", "end"}, {"\\\\", "\\"}, {"\\\"x\\\"", "\"x\""}, {"", ""},
    };
    char out[TRANSLATION_TEXT_MAX + 1];
    for (const Case &c : cases) {
        TranslationUnescape(c.text, out);
        EXPECT_STREQ(c.unescaped, out) << c.text;
    }
    // A null source counts as an empty text; the output still gets its terminating zero.
    TranslationUnescape(nullptr, out);
    EXPECT_STREQ("", out);
}

TEST(TranslationText, LongTextsAreCutAtTheBufferNeverPastIt) {
    // Heap buffers of exactly the size, so a write past the end is caught.
    std::unique_ptr<char[]> out(new char[TRANSLATION_TEXT_MAX + 1]);
    // Each quote escapes to two characters, so 3000 of them would need 6000 and the cut has to
    // fall between two escapes.
    std::string quotes(3000, '"');
    TranslationEscape(quotes.c_str(), out.get());
    std::string escaped = out.get();
    // Whole escapes only: 1023 of them, not a lone backslash at the end.
    EXPECT_EQ(2046u, escaped.size());
    // Walks the result in steps of two and returns a pair that is not a backslash and a quote, or
    // an empty text if all pairs are whole. Returning the pair makes a failure show what was
    // found.
    EXPECT_EQ(std::string(), [&] {
        std::string broken;
        for (size_t i = 0; i + 1 < escaped.size(); i += 2)
            if (escaped.compare(i, 2, "\\\"") != 0)
                broken = escaped.substr(i, 2);
        return broken;
    }());
    // Letters are copied one to one, so here the cut falls exactly at TRANSLATION_TEXT_MAX, in
    // both directions.
    std::string letters(3000, 'a');
    TranslationEscape(letters.c_str(), out.get());
    EXPECT_EQ(std::string(TRANSLATION_TEXT_MAX, 'a'), out.get());
    TranslationUnescape(letters.c_str(), out.get());
    EXPECT_EQ(std::string(TRANSLATION_TEXT_MAX, 'a'), out.get());
}

TEST_F(LocalizationTest, LongTextsInTheFileAndInTheRunAreCut) {
    std::string long_id(3000, 'i');
    BootWith("en", {{"data-en/language.xml", LanguageFile(WithFormats({{long_id, "short"}}))}});
    // Entry 2 follows the two formats. Its source text is cut while the file is read, unlike a
    // miss from the running program.
    EXPECT_EQ(std::string(TRANSLATION_TEXT_MAX, 'i'), g_LocalizationManager.GetEntry(2)->from);
    // A long miss is recorded whole and written cut.
    std::string long_miss(3000, '"');
    // Compares the contents: all 3000 characters come back, although the file will hold fewer.
    EXPECT_EQ(long_miss, g_LocalizationManager.Translate(long_miss.c_str()));
    std::string escaped;
    for (int i = 0; i < 1023; i++)
        escaped += "\\\"";
    // The closing quote and line break belong to the searched piece, so a text cut later than 1023
    // escapes would not match.
    EXPECT_NE(std::string::npos, NewStrings("en").find("  id = \"" + escaped + "\"\n"));
}

TEST_F(LocalizationTest, ChangingTheLanguageMountsItsFolderAndReadsItsFile) {
    BootWith("en", {{"data-en/language.xml", LanguageFile(WithFormats({{"Play", "Play!"}}))},
                    {"data-de/language.xml", LanguageFile({{"THOUSANDS_SEPARATOR", "."},
                                                           {"TIME_FORMAT", "HH:MM:SS"},
                                                           {"Play", "Spielen"}})}});
    EXPECT_STREQ("Play!", g_LocalizationManager.Translate("Play"));
    // Once the screens are preloaded a change of language re-localises them, which keeps the
    // time it took from the next step.
    g_ScreenManager.SetAllScreensPreloaded(true);
    // Cleared beforehand, so that finding it set after SetLanguage shows that the change of
    // language set it.
    ScreenManagerTestAccess(g_ScreenManager).skip_next_frame_time = false;

    ASSERT_TRUE(g_LocalizationManager.SetLanguage("de"));
    EXPECT_STREQ("Spielen", g_LocalizationManager.Translate("Play"));
    EXPECT_STREQ("1.000", g_LocalizationManager.FormatNumber(1000));
    EXPECT_STREQ("de", g_LocalizationManager.GetLanguage().CStr());
    EXPECT_STREQ("res://language-new-strings-de.xml", g_LocalizationManager.GetNewStringsFile().CStr());
    EXPECT_TRUE(ScreenManagerTestAccess(g_ScreenManager).skip_next_frame_time);
    // Cleared again for the refused change further down, which must leave it alone.
    ScreenManagerTestAccess(g_ScreenManager).skip_next_frame_time = false;
    std::vector<std::string> paths;
    // Both language files have the same name, so the folder that comes first among the search
    // paths decides which one is found. The new folder has to be in front and the old one gone.
    for (int i = 0; i < kv->GetNumSearchPaths(); i++)
        paths.push_back(kv->GetSearchPath(i));
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ("res://data-de/", paths[0]);
    for (const std::string &path : paths)
        EXPECT_NE("res://data-en/", path);

    // A language without a file is refused while one is set; nothing changes.
    EXPECT_FALSE(g_LocalizationManager.SetLanguage("fr"));
    EXPECT_STREQ("de", g_LocalizationManager.GetLanguage().CStr());
    EXPECT_STREQ("Spielen", g_LocalizationManager.Translate("Play"));
    EXPECT_EQ("res://data-de/", std::string(kv->GetSearchPath(0)));
    EXPECT_FALSE(ScreenManagerTestAccess(g_ScreenManager).skip_next_frame_time);
    // The screen manager is global, so the flag set by this test is put back.
    g_ScreenManager.SetAllScreensPreloaded(false);
    EXPECT_FALSE(g_LocalizationManager.SetLanguage(nullptr));
}

TEST_F(LocalizationTest, AStartUpLanguageWithoutAFileStartsWithNoStrings) {
    BootWith("xx", {});
    RecordingLog log;
    // The boot already ran Initialize, before the log existed. This second call repeats it where
    // its prints can be checked.
    EXPECT_TRUE(g_LocalizationManager.Initialize());
    std::vector<std::string> prints = log.Texts(RecordingLog::PRINT);
    ASSERT_FALSE(prints.empty());
    EXPECT_EQ("Initializing language translation.\n", prints.front());
    EXPECT_EQ("Language file not found. Starting with no strings.\n", prints.back());
    EXPECT_TRUE(g_LocalizationManager.IsActive());
    // "Player", which the profiles miss during the boot, is absent: the second Initialize began
    // with an empty table and no profiles started after it.
    EXPECT_EQ((std::vector<std::string>{"[@]", "THOUSANDS_SEPARATOR", "[@]", "TIME_FORMAT"}),
              Entries());
}

TEST(LocalizedTexts, PickTheirVariantAndPassThroughTranslation) {
    const std::string texts =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"TEXTS\">\n"
        "<node id=\"TITLE\" text=\"Title\" text_mouse=\"unused\" />\n"
        "<node id=\"PRESS\" text_mouse=\"Click\" text_touch=\"Tap\" />\n"
        "<node id=\"TOUCH_ONLY\" text_touch=\"Tap\" />\n"
        "<node id=\"EMPTY\" />\n</array>\n</root>\n";
    // A plain text wins over the variants. Without one, MOUSE_INTERFACE selects text_mouse and its
    // absence text_touch. There is no fallback from one variant to the other: TOUCH_ONLY with the
    // mouse gives an empty text and a warning, just like an unknown id.
    struct Case {
        const char *features;
        const char *id;
        const char *text;
        bool warned;
    } cases[] = {
        {"NEWS", "TITLE", "Titel", false},
        {"NEWS", "PRESS", "Tap", false},
        {"MOUSE_INTERFACE", "PRESS", "Click", false},
        {"MOUSE_INTERFACE", "TOUCH_ONLY", "", true},
        {"NEWS", "EMPTY", "", true},
        {"NEWS", "MISSING", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.features) + " " + c.id);
        // The features and the language are read at start-up, so each case needs a boot of its
        // own, which ends with the loop's round.
        FrameworkBoot each;
        for (const auto &file : std::vector<std::pair<std::string, std::string>>{
                 {"data-en/language.xml", LanguageFile(WithFormats({{"Title", "Titel"}}))},
                 {"data-en/localized-texts.xml", texts}})
            ASSERT_TRUE(each.core.tree.WriteRes(file.first, file.second));
        each.Configure(c.features);
        each.config.application += " locale=\"en\"";
        ASSERT_TRUE(each.Boot());
        // Created after the boot, so that it counts the popups of the lookup below and none from
        // start-up.
        KvRecorder recorder;
        EXPECT_STREQ(c.text, g_LocalizationManager.GetLocalizedText(c.id));
        std::string warning = std::string("Localized text for id '") + c.id +
                              "' not found in 'localized-texts.xml'.";
        EXPECT_EQ(c.warned ? 1 : 0, recorder.Count("Popup", warning));
    }
}

TEST_F(LocalizationTest, ReadingTheLocalizedTextsRecordsTheirMissingTranslations) {
    BootWith("en", {{"data-en/language.xml", LanguageFile(WithFormats({{"Title", "Titel"}}))},
                    {"data-en/localized-texts.xml",
                     "<?xml version=\"1.0\"?>\n<root>\n<array id=\"TEXTS\">\n"
                     "<node id=\"A\" text=\"Title\" text_mouse=\"Click\" text_touch=\"Tap\" />\n"
                     "</array>\n</root>\n"}});
    // "Title" has a translation and stays a single entry from the file. "Click" and "Tap" are both
    // recorded although one interface shows just one of them. "Player" comes last because the
    // texts are read before the profiles miss it.
    EXPECT_EQ((std::vector<std::string>{"THOUSANDS_SEPARATOR", "TIME_FORMAT", "Title",
                                        "[Texts in localization mapping file "
                                        "'localized-texts.xml'.]",
                                        "Click", "Tap", "Player"}),
              Entries());
    // Without the file there are no localised texts at all.
    remove(boot.core.tree.ResPath("data-en/localized-texts.xml").c_str());
    // Loading again with the file gone also discards the texts read at start-up, so "A" is no
    // longer found.
    g_LocalizationManager.LoadLocalizedTexts();
    KvRecorder recorder;
    EXPECT_STREQ("", g_LocalizationManager.GetLocalizedText("A"));
    // With no texts loaded a lookup stays silent; the popup is for an id missing from texts that
    // were loaded.
    EXPECT_EQ(0, recorder.Count("Popup"));
}

TEST(LanguageChange, InDeveloperModeReportsTranslationsNeverUsed) {
    for (bool developer : {false, true}) {
        SCOPED_TRACE(developer);
        FrameworkBoot each;
        for (const char *language : {"data-en/language.xml", "data-de/language.xml"})
            ASSERT_TRUE(each.core.tree.WriteRes(
                language, LanguageFile(WithFormats({{"Play", "P"}, {"Quit", "Q"}}))));
        each.Configure("NEWS", "", developer);
        each.config.application += " locale=\"en\"";
        ASSERT_TRUE(each.Boot());
        // Gives "Play" its hit. "Quit" gets none and is the one to be reported when the language
        // is left.
        g_LocalizationManager.Translate("Play");
        RecordingLog log;
        ASSERT_TRUE(g_LocalizationManager.SetLanguage("de"));
        std::vector<std::string> reports;
        // The change of language may log other lines too, so just the reports are picked out, each
        // with its level in front.
        for (const RecordingLog::Line &line : log.Lines())
            if (line.text.find("never used") != std::string::npos)
                reports.push_back(std::to_string(line.level) + " " + line.text);
        std::vector<std::string> expected;
        // Entries are numbered from zero: the formats are 0 and 1, "Play" is 2 and "Quit" is 3.
        // The leading 1 is the level of the log line.
        if (developer)
            expected.push_back("1 Translation #3: 'Quit' never used.\n");
        EXPECT_EQ(expected, reports);
    }
}

TEST_F(LocalizationTest, AfterShutdownTextsComeBackAsGivenAndTheNewStringsFileStays) {
    BootWith("en", {{"data-en/language.xml", LanguageFile(WithFormats({{"Play", "Spielen"}}))}});
    g_LocalizationManager.Translate("Recorded");
    std::string written = NewStrings("en");
    ASSERT_NE(std::string::npos, written.find("Recorded"));
    RecordingLog log;
    g_LocalizationManager.Shutdown();
    EXPECT_EQ(std::vector<std::string>{"LocalizationManager::Shutdown\n"},
              log.Texts(RecordingLog::PRINT));
    EXPECT_FALSE(g_LocalizationManager.IsActive());
    EXPECT_EQ(0, g_LocalizationManager.GetNumberOfEntries());
    // Screens that close after the shutdown still show their texts; nothing is recorded over the
    // file.
    const char *text = "Goodbye";
    EXPECT_EQ(text, g_LocalizationManager.Translate(text));
    // NewStrings flushes first, so this also shows that a flush after the shutdown does not
    // replace the file with an empty one.
    EXPECT_EQ(written, NewStrings("en"));
    // A second shutdown does nothing: the number of prints stays at one.
    g_LocalizationManager.Shutdown();
    EXPECT_EQ(1u, log.Texts(RecordingLog::PRINT).size());
}

TEST_F(LocalizationTest, TheSectionsAroundAUIFileCanBeTakenBack) {
    BootWith("en", {{"data-en/language.xml", LanguageFile(WithFormats({}))}});
    int before = g_LocalizationManager.GetNumberOfEntries();
    g_LocalizationManager.AddNewLine();
    g_LocalizationManager.AddComment("Strings in UI file 'ui/empty.lua':");
    ASSERT_EQ(before + 2, g_LocalizationManager.GetNumberOfEntries());
    EXPECT_STREQ("Strings in UI file 'ui/empty.lua':",
                 g_LocalizationManager.GetEntry(before + 1)->section);
    EXPECT_STREQ("@", g_LocalizationManager.GetEntry(before)->section);
    // An index outside the table gives null at either end, so callers can test the result instead
    // of the range.
    EXPECT_EQ(nullptr, g_LocalizationManager.GetEntry(before + 2));
    EXPECT_EQ(nullptr, g_LocalizationManager.GetEntry(-1));
    // Entries are taken from the end, so the comment goes first and then the empty line before it.
    // One call is needed for each entry added.
    g_LocalizationManager.RemoveLastEntry();
    g_LocalizationManager.RemoveLastEntry();
    EXPECT_EQ(before, g_LocalizationManager.GetNumberOfEntries());
    // The comment may come again once it is gone.
    g_LocalizationManager.AddComment("Strings in UI file 'ui/empty.lua':");
    EXPECT_EQ(before + 1, g_LocalizationManager.GetNumberOfEntries());
    // The table holds before + 1 entries, so the last two of these calls meet an empty table and
    // must leave the count at zero.
    for (int i = 0; i < before + 3; i++)
        g_LocalizationManager.RemoveLastEntry();
    EXPECT_EQ(0, g_LocalizationManager.GetNumberOfEntries());
}

// The writes of the new-strings file, and those made on the test's own thread.
std::atomic<int> new_strings_writes{0};
// Atomic because the hook can run on the writer's thread while the test reads the counts.
std::atomic<int> new_strings_writes_here{0};
std::thread::id test_thread;

bool CountNewStringsWrites(const char *native_path) {
    // Saves of other files, which reach the same hook, are not counted.
    if (std::string(native_path).find("language-new-strings-") != std::string::npos) {
        new_strings_writes++;
        if (std::this_thread::get_id() == test_thread)
            new_strings_writes_here++;
    }
    // True lets the save go ahead; the tests find the file on disk with this hook in place.
    return true;
}

void CountWritesFromHere() {
    // The thread and the counts are set before the hook is installed, so the hook finds them
    // ready. A test that calls this has to remove the hook again with a null one.
    test_thread = std::this_thread::get_id();
    new_strings_writes = 0;
    new_strings_writes_here = 0;
    KVI_SetSaveFaultHook(CountNewStringsWrites);
}

size_t Occurrences(const std::string &text, const std::string &piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        count++;
    return count;
}

// Each text without a translation used to rewrite the whole file on the thread that asked for
// it: a score shown as it counts up took seconds of frames. The texts are kept in memory and
// written on a thread of their own at most every few seconds, and whatever is left when the
// game shuts down.
TEST_F(LocalizationTest, ManyMissesWriteTheFileAFewTimesOffTheFrameThreadAndAllAtShutdown) {
    BootWith("en", {{"data-en/language.xml", LanguageFile(WithFormats({}))}});
    boot.Frame(); // the program's start, so the core's shutdown is the program's too
    // Writes out what start-up recorded, so that the counts below concern the scores alone.
    NewStrings("en");
    CountWritesFromHere();
    // The text passed in is a temporary that is gone after the statement, so the manager needs a
    // copy of its own to write it at shutdown.
    for (int i = 1; i <= 1200; i++)
        EXPECT_STREQ(("Score " + std::to_string(i)).c_str(),
                     g_LocalizationManager.Translate(("Score " + std::to_string(i)).c_str()));
    // The engine's clock has stood still: at most the write the first text started.
    EXPECT_GE(1, new_strings_writes.load());
    EXPECT_EQ(0, new_strings_writes_here.load());

    boot.core.Shutdown();
    // Removed after the shutdown, so that its final write is counted: one write started by the
    // first score and one for the rest make at most two.
    KVI_SetSaveFaultHook(nullptr);
    EXPECT_GE(2, new_strings_writes.load());
    std::string file =
        TempTree::Read(boot.core.tree.ResPath("language-new-strings-en.xml"));
    // One match for each node: all 1200 scores are there, and none of them twice.
    EXPECT_EQ(1200u, Occurrences(file, "  id = \"Score "));
    EXPECT_NE(std::string::npos, file.find("  id = \"Score 1200\"\n  to = \"Score 1200\" />\n"));
    // The file starts with its XML header and, as checked next, ends with its closing tags, so it
    // was written as a whole.
    EXPECT_EQ(0u, file.rfind("<?xml", 0));
    EXPECT_NE(std::string::npos, file.find(" ref strings in total. -->\n</array>\n</root>\n"));
}

// A text recorded soon after a write waits: the next text once the interval has passed takes
// both to the file, on the writer's thread.
TEST_F(LocalizationTest, TextsRecordedSoonAfterAWriteWaitForTheNextOneAfterTheInterval) {
    BootWith("en", {{"data-en/language.xml", LanguageFile(WithFormats({}))}});
    const std::string path = boot.core.tree.ResPath("language-new-strings-en.xml");
    // Reads the file without flushing, as a flush would itself write the texts whose waiting is
    // being tested.
    auto on_disk = [&](const char *text) {
        return TempTree::Read(path).find(text) != std::string::npos;
    };
    // The start recorded "Player" and wrote it; the engine's clock has not moved since.
    ASSERT_NE(std::string::npos, NewStrings("en").find("Player"));
    CountWritesFromHere();
    g_LocalizationManager.Translate("Soon");
    // One millisecond short of the interval, so the text after it still has to wait. The single
    // millisecond added later reaches the interval exactly, and that is enough for a write.
    boot.core.clock.AdvanceMs(NEW_STRINGS_WRITE_INTERVAL_MS - 1);
    g_LocalizationManager.Translate("Still soon");
    EXPECT_FALSE(on_disk("Soon"));
    EXPECT_EQ(0, new_strings_writes.load());

    boot.core.clock.AdvanceMs(1);
    g_LocalizationManager.Translate("Later");
    // The write happens on another thread, so the test waits for its result. "Soon" and "Still
    // soon" are told apart by the capital letter, as the search is case-sensitive.
    WaitFor("the new strings written with \"Later\"", [&] { return on_disk("Later"); });
    EXPECT_TRUE(on_disk("Soon"));
    EXPECT_TRUE(on_disk("Still soon"));
    EXPECT_TRUE(on_disk("Later"));
    g_LocalizationManager.FlushNewStrings();
    // The flush found nothing left to write, so the count stays at the one write that took all
    // three texts.
    EXPECT_EQ(1, new_strings_writes.load());
    EXPECT_EQ(0, new_strings_writes_here.load());
    KVI_SetSaveFaultHook(nullptr);
}

TEST_F(LocalizationTest, ALoaderThreadTranslatesWhileTheFrameThreadRecordsMisses) {
    BootWith("en", {{"data-en/language.xml", LanguageFile(WithFormats({{"Play", "Spielen"}}))}});
    const int kTexts = 40;
    // Not atomic: the loader alone changes it, and the test reads it after the join.
    int wrong = 0;
    std::thread loader([&] {
        for (int i = 0; i < kTexts; i++) {
            const char *play = g_LocalizationManager.Translate("Play");
            if (play == nullptr || std::string(play) != "Spielen")
                wrong++;
            std::string miss = "Loader text " + std::to_string(i);
            const char *recorded = g_LocalizationManager.Translate(miss.c_str());
            // Compares contents, as the manager may return a copy of its own, and does so while
            // the local text still exists.
            if (recorded == nullptr || miss != recorded)
                wrong++;
            g_LocalizationManager.FormatNumber(i * 1000);
        }
    });
    for (int i = 0; i < kTexts; i++) {
        // Each round adds a section and a text, then looks the text up again as a hit, so that
        // adding and finding both overlap with the loader's work.
        g_LocalizationManager.AddComment(("Section " + std::to_string(i)).c_str());
        g_LocalizationManager.Translate(("Frame text " + std::to_string(i)).c_str());
        g_LocalizationManager.Translate(("Frame text " + std::to_string(i)).c_str());
        g_LocalizationManager.GetNumberOfEntries();
    }
    loader.join();
    EXPECT_EQ(0, wrong);
    int loader_texts = 0, frame_texts = 0;
    for (const std::string &text : Entries()) {
        // rfind from position 0 finds the piece at the very start or not at all, so each
        // comparison adds one for a text with that prefix.
        loader_texts += text.rfind("Loader text ", 0) == 0;
        frame_texts += text.rfind("Frame text ", 0) == 0;
    }
    // Exactly forty of each kind: no miss was lost between the threads and none was recorded
    // twice.
    EXPECT_EQ(kTexts, loader_texts);
    EXPECT_EQ(kTexts, frame_texts);
    // Eighty texts of three words each, such as "Loader text 0", and the one word "Player" make
    // 241. The words of the section comments do not count.
    EXPECT_NE(std::string::npos, NewStrings("en").find(" <!-- " + std::to_string(2 * kTexts * 3 + 1) +
                                                       " ref words in total. -->"));
}

} // namespace
