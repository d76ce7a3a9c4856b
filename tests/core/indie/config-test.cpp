// Configuration from prog.xml and developer.xml, read by a real pre-initialisation over a
// temporary resource tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config.h"
#include "core-boot.h"
#include "core-state.h"
#include "pak-builder.h"
#include "recording-log.h"

namespace {

// The list keeps the core's own order, and several tests compare positions in it to check
// precedence. It is a copy, so a test that adds paths later has to call this again to see them.
std::vector<std::string> SearchPaths() {
    std::vector<std::string> paths;
    for (int i = 0; i < kv->GetNumSearchPaths(); ++i)
        paths.push_back(kv->GetSearchPath(i));
    return paths;
}

// Gives the position of the first match, or -1 when the entry is absent. A duplicate further back
// goes unnoticed. The result is an int so that callers can compare it with -1 and 0 without mixing
// signs.
int IndexOf(const std::vector<std::string> &list, const std::string &entry) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == entry)
            return (int)i;
    return -1;
}

// GoogleTest builds a new fixture for each test, so changes to config never reach the next one.
// Tests that loop over a table leave these members alone and make a CoreBoot and Config per case,
// because each case needs a start of its own. The settings themselves are read back from kv_state
// and the KVI_ functions, which are shared by the whole process, so they have to be checked while
// that case's run is the latest one.
class ConfigTest : public ::testing::Test {
  protected:
    CoreBoot boot;
    CoreBoot::Config config;
};

TEST_F(ConfigTest, FpsLimitSetsTheMinimumFrameTime) {
    struct Case {
        const char *fps_limit; // null: key absent
        int min_frame_ms;
    };
    // The expected times fit 1000 / (fps + 2), cut to whole milliseconds: 60 gives 1000 / 62 = 16
    // and 30 gives 1000 / 32 = 31. "fast" reads as 0 and so gives 1000 / 2 = 500, the same as a
    // literal "0". The 8 applies only when the key is absent.
    const Case cases[] = {{"60", 16}, {"30", 31}, {"0", 500}, {"fast", 500}, {nullptr, 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fps_limit ? c.fps_limit : "(absent)");
        CoreBoot run;
        CoreBoot::Config cfg;
        // The leading space matters: the text is appended to the attributes Config already holds,
        // so the default identity stays in place. Assigning to the field instead would drop those
        // defaults.
        if (c.fps_limit)
            cfg.application += std::string(" fps_limit=\"") + c.fps_limit + "\"";
        ASSERT_TRUE(run.PreInitWith(cfg));
        EXPECT_EQ(c.min_frame_ms, run.program.record.parms.min_frame_ms);
    }
}

// By the same sum, -3 gives 1000 / -1 = -1000, a negative time. Such results are dropped and the 8
// ms of an absent key stays, while start-up still succeeds.
TEST_F(ConfigTest, FpsLimitThatGivesNoUsableFrameTimeKeepsTheDefault) {
    // -2 would divide by zero, "nan" is no time at all.
    for (const char *fps : {"-2", "nan", "-3"}) {
        SCOPED_TRACE(fps);
        CoreBoot run;
        CoreBoot::Config cfg;
        cfg.application += std::string(" fps_limit=\"") + fps + "\"";
        ASSERT_TRUE(run.PreInitWith(cfg));
        EXPECT_EQ(8, run.program.record.parms.min_frame_ms);
    }
}

// The application attributes are assigned here, not appended, so nothing checked below can come
// from the defaults of Config. One "1024x768" string is split into two record fields, and the
// folder name is made from the title with its space turned into an underscore.
TEST_F(ConfigTest, IdentityAndReferenceSizeReachTheProgramRecord) {
    config.application =
        "program_id=\"baron\" name=\"The Baron\" developer=\"Korva Games\" version=\"1.2.3\" "
        "reference_resolution=\"1024x768\" control_interfaces=\"MOUSE,KEYBOARD\"";
    ASSERT_TRUE(boot.PreInitWith(config));
    const KvProgram &record = boot.program.record;
    EXPECT_STREQ("baron", record.id);
    EXPECT_STREQ("The Baron", record.title);
    EXPECT_STREQ("Korva Games", record.developer_name);
    EXPECT_STREQ("1.2.3", record.version);
    EXPECT_EQ(1024, record.parms.reference_width);
    EXPECT_EQ(768, record.parms.reference_height);
    EXPECT_STREQ("MOUSE,KEYBOARD", kv_state.control_interfaces.Get());
    EXPECT_STREQ("The_Baron", KVI_GetTitleFolderName());
}

// The override works attribute by attribute. The variant node gives a name and a version, so those
// win, but it has no developer, so "Test Dev" still comes from the application node.
TEST_F(ConfigTest, VariantIdentityOverridesTheApplication) {
    config.variants = "<node id=\"LINUX\" name=\"Baron Linux\" version=\"2.0\" />";
    ASSERT_TRUE(boot.PreInitWith(config));
    EXPECT_STREQ("Baron Linux", boot.program.record.title);
    EXPECT_STREQ("2.0", boot.program.record.version);
    EXPECT_STREQ("Test Dev", boot.program.record.developer_name);
}

// Each input is longer than its field, and what is left is one character less than 32, 128, 64 and
// 16, which leaves room for the terminating zero. An overlong value is cut and start-up goes on.
// The std::string on the left makes these comparisons of content, not of pointers.
TEST_F(ConfigTest, OverlongIdentityIsCutToTheRecordsArrays) {
    std::string title(300, 'T');
    std::string version(40, '9');
    config.application = "program_id=\"" + std::string(50, 'i') + "\" name=\"" + title +
                         "\" developer=\"" + std::string(100, 'd') + "\" version=\"" + version +
                         "\"";
    ASSERT_TRUE(boot.PreInitWith(config));
    const KvProgram &record = boot.program.record;
    EXPECT_EQ(std::string(31, 'i'), record.id);
    EXPECT_EQ(std::string(127, 'T'), record.title);
    EXPECT_EQ(std::string(63, 'd'), record.developer_name);
    EXPECT_EQ(std::string(15, '9'), record.version);
}

// A size that does not parse is no error: pre-initialisation succeeds and both fields become 0, so
// code that divides by the reference size has to expect zero.
TEST_F(ConfigTest, UnparsableReferenceResolutionReadsAsZero) {
    config.application += " reference_resolution=\"wide\"";
    ASSERT_TRUE(boot.PreInitWith(config));
    EXPECT_EQ(0, boot.program.record.parms.reference_width);
    EXPECT_EQ(0, boot.program.record.parms.reference_height);
}

// The two nodes are not merged. developer.xml sets only the console, so developer mode, logging,
// features, level and toggle key fall back to their built-in defaults, although prog.xml gives a
// value for each of them. The -89 is the key code used when no console_toggle_key is given.
TEST_F(ConfigTest, DeveloperXmlReplacesTheWholeDeveloperNode) {
    config.developer = "developer_mode=\"1\" logging=\"1\" console=\"1\" features=\"SHOW_FPS\" "
                       "logging_verbose_level=\"ERROR\" console_toggle_key=\"TAB\"";
    ASSERT_TRUE(boot.tree.WriteRes("developer.xml", CoreBoot::DeveloperXml("console=\"1\"")));
    ASSERT_TRUE(boot.PreInitWith(config));
    EXPECT_TRUE(kv_state.console);
    EXPECT_FALSE(kv_state.developer_mode);
    EXPECT_FALSE(kv_state.logging);
    EXPECT_EQ(0, kv_state.verbose_level);
    EXPECT_EQ(-89, kv_state.console_toggle_key);
    EXPECT_FALSE(KVI_HasFeature("SHOW_FPS"));
}

// The replacement hangs on the developer node being found, not on the file being there. This
// developer.xml is well formed but holds only another array, so the settings of prog.xml stay in
// force.
TEST_F(ConfigTest, DeveloperXmlWithoutDeveloperNodeLeavesProgXmlInCharge) {
    config.developer = "developer_mode=\"1\" console=\"1\"";
    ASSERT_TRUE(boot.tree.WriteRes("developer.xml",
                                   "<root>\n\t<array id=\"SCREENSHOTS\">\n\t</array>\n</root>\n"));
    ASSERT_TRUE(boot.PreInitWith(config));
    EXPECT_TRUE(kv_state.developer_mode);
}

// Covers the spelled-out forms: "true" and "t" count as on just like "1", the key name TAB becomes
// the code 9, and the word SYSTEM becomes level 3.
TEST_F(ConfigTest, DeveloperSettingsAreRead) {
    config.developer =
        "developer_mode=\"true\" logging=\"t\" console=\"1\" console_toggle_key=\"TAB\" "
        "logging_verbose_level=\"SYSTEM\"";
    ASSERT_TRUE(boot.PreInitWith(config));
    EXPECT_TRUE(kv_state.developer_mode);
    EXPECT_TRUE(kv_state.logging);
    EXPECT_TRUE(kv_state.console);
    EXPECT_EQ(9, kv_state.console_toggle_key);
    EXPECT_EQ(3, kv_state.verbose_level);
}

TEST_F(ConfigTest, BooleansAreTrueOnlyForALeadingOneOrLowerCaseT) {
    struct Case {
        const char *value;
        bool on;
    };
    // The first character decides and its case counts: "true" and "t" are on, while "TRUE" is off
    // because of its capital T. An empty value is off, not an error.
    const Case cases[] = {{"1", true},     {"true", true}, {"t", true}, {"0", false},
                          {"TRUE", false}, {"yes", false}, {"", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        CoreBoot run;
        CoreBoot::Config cfg;
        cfg.developer = std::string("console=\"1\" logging=\"") + c.value + "\"";
        ASSERT_TRUE(run.PreInitWith(cfg));
        EXPECT_EQ(c.on, kv_state.logging);
    }
}

TEST_F(ConfigTest, TheLogLimitIsWholeMegabytesAndKeepsItsDefaultOtherwise) {
    struct Case {
        const char *value; // null: absent
        int megabytes;
    };
    // Zero is a valid limit and is kept as 0, so it must not be mistaken for "not set". A negative
    // number, a fraction, a word and an empty value each give the same 4 as an absent key; "2.5"
    // is refused, not cut to 2.
    const Case cases[] = {{nullptr, 4}, {"16", 16}, {"0", 0},    {"1", 1},
                          {"-3", 4},    {"2.5", 4}, {"lots", 4}, {"", 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(absent)");
        CoreBoot run;
        CoreBoot::Config cfg;
        cfg.developer = "console=\"1\" logging=\"1\"";
        if (c.value)
            cfg.developer += std::string(" logging_limit_mb=\"") + c.value + "\"";
        ASSERT_TRUE(run.PreInitWith(cfg));
        EXPECT_EQ(c.megabytes, kv_state.logging_limit_mb);
    }
}

TEST_F(ConfigTest, VerboseLevelTakesTheFirstWordFoundInOrder) {
    struct Case {
        const char *words;
        int level;
    };
    // The words are looked for in a fixed order, whatever their order in the attribute.
    // "ERROR,INFO" gives 0 because INFO is tried before ERROR, and "WARNING,ERROR" gives 1 because
    // WARNING is tried before it too.
    const Case cases[] = {
        {"WARNING,ERROR", 1}, {"VERBOSE", 0}, {"ERROR", 2}, {"SYSTEM", 3}, {"ERROR,INFO", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words);
        CoreBoot run;
        CoreBoot::Config cfg;
        cfg.developer = std::string("logging_verbose_level=\"") + c.words + "\"";
        ASSERT_TRUE(run.PreInitWith(cfg));
        EXPECT_EQ(c.level, kv_state.verbose_level);
    }
}

TEST_F(ConfigTest, FeatureListCombinesApplicationDeveloperModeAndDeveloperFeatures) {
    struct Case {
        const char *application_features; // null: absent
        bool developer_mode;
        const char *developer_features;
        const char *expected;
    };
    // The parts are joined in a fixed order: application features, then DEVELOPER_MODE, then
    // developer features. A missing part leaves no stray comma, as the rows with null show. The
    // developer features count even with developer mode off, unlike developer_packages, which need
    // it.
    const Case cases[] = {
        {"AUTOSCALE", true, nullptr, "AUTOSCALE,DEVELOPER_MODE"},
        {nullptr, true, nullptr, "DEVELOPER_MODE"},
        {"AUTOSCALE", true, "SHOW_FPS", "AUTOSCALE,DEVELOPER_MODE,SHOW_FPS"},
        {"AUTOSCALE", false, "SHOW_FPS", "AUTOSCALE,SHOW_FPS"},
        {nullptr, false, "SHOW_FPS", "SHOW_FPS"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        CoreBoot run;
        CoreBoot::Config cfg;
        if (c.application_features)
            cfg.application += std::string(" features=\"") + c.application_features + "\"";
        cfg.developer = std::string("developer_mode=\"") + (c.developer_mode ? "1" : "0") + "\"";
        if (c.developer_features)
            cfg.developer += std::string(" features=\"") + c.developer_features + "\"";
        ASSERT_TRUE(run.PreInitWith(cfg));
        ASSERT_NE(nullptr, KVI_GetFeatures());
        EXPECT_STREQ(c.expected, KVI_GetFeatures());
    }
}

TEST_F(ConfigTest, HasFeatureMatchesWholeWordsOfBothLists) {
    struct Case {
        const char *features;
        const char *variant_features;
        bool has_autoscale;
    };
    // The underscore is part of a word, so neither AUTOSCALE_RETAIN_ASPECT_RATIO nor NO_AUTOSCALE
    // counts as AUTOSCALE, while a comma, a semicolon or a space ends a word. In the third row the
    // first hit is only the start of a longer name, so the search has to go on past it. The
    // variant's list is searched as well, so a miss in the application's list does not settle the
    // answer.
    const Case cases[] = {
        {"AUTOSCALE_RETAIN_ASPECT_RATIO", nullptr, false},
        {"X;AUTOSCALE", nullptr, true},
        {"AUTOSCALE_RETAIN_ASPECT_RATIO,AUTOSCALE", nullptr, true},
        {"NO_AUTOSCALE", "AUTOSCALE", true},
        {nullptr, "HD AUTOSCALE", true},
        {nullptr, nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.features ? c.features : "-") + " / " +
                     (c.variant_features ? c.variant_features : "-"));
        CoreBoot run;
        CoreBoot::Config cfg;
        if (c.features)
            cfg.application += std::string(" features=\"") + c.features + "\"";
        // The LINUX node is written even when it has no features, since a variants array without a
        // node for this platform ends the process.
        cfg.variants = "<node id=\"LINUX\" ";
        if (c.variant_features)
            cfg.variants += std::string("features=\"") + c.variant_features + "\" ";
        cfg.variants += "/>";
        ASSERT_TRUE(run.PreInitWith(cfg));
        EXPECT_EQ(c.has_autoscale, KVI_HasFeature("AUTOSCALE"));
    }
}

// The more specific node is picked although the plain one comes first in the array. Product values
// are looked up in the chosen variant and then in the application node: analytics_id is in both
// and gives "large", while news_url is only in the application and is still found. An unknown key
// and a null key both give null.
TEST_F(ConfigTest, SizedVariantWinsOverThePlatformVariant) {
    config.variants =
        "<node id=\"LINUX\" analytics_id=\"plain\" />\n"
        "\t\t<node id=\"LINUX/LARGE\" analytics_id=\"large\" resolutions=\"800x600\" />";
    config.application += " analytics_id=\"app\" news_url=\"http://news\"";
    ASSERT_TRUE(boot.PreInitWith(config));
    EXPECT_STREQ("LINUX/LARGE", KVI_GetBuildVariantName());
    EXPECT_STREQ("large", KVI_GetProductValue("analytics_id"));
    EXPECT_STREQ("http://news", KVI_GetProductValue("news_url"));
    EXPECT_EQ(nullptr, KVI_GetProductValue("missing"));
    EXPECT_EQ(nullptr, KVI_GetProductValue(nullptr));
    EXPECT_STREQ("800x600", KVI_GetSupportedResolutions());
}

// An empty variants string leaves the array out, which is a different case from an array with no
// node for this platform: the start goes on. Product values then give null even for a key that the
// application node holds.
TEST_F(ConfigTest, ProductValuesNeedAVariantsArray) {
    config.application += " analytics_id=\"app\"";
    config.variants = "";
    ASSERT_TRUE(boot.PreInitWith(config));
    EXPECT_EQ(nullptr, KVI_GetProductValue("analytics_id"));
    EXPECT_EQ(nullptr, KVI_GetSupportedResolutions());
}

TEST_F(ConfigTest, ImplementationNamesGetTheirSuffixAndDefaults) {
    struct Case {
        const char *attributes;
        const char *renderer;
        const char *sound; // null: none configured
        const char *input;
    };
    // The suffix is added only when the name does not already contain ".dll" somewhere, so
    // "ri_x.dll.old" stays as it is. The renderer is the only one of the three with a default
    // name; sound and input stay null when not configured.
    const Case cases[] = {
        {"renderer_implementation=\"ri_opengl\" sound_implementation=\"si_openal\" "
         "input_implementations=\"ii_sdl\"",
         "ri_opengl.dll", "si_openal.dll", "ii_sdl.dll"},
        {"renderer_implementation=\"ri_x.dll.old\"", "ri_x.dll.old", nullptr, nullptr},
        {"", "ri_d3d8.dll", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.renderer);
        CoreBoot run;
        CoreBoot::Config cfg;
        cfg.variants = std::string("<node id=\"LINUX\" ") + c.attributes + " />";
        ASSERT_TRUE(run.PreInitWith(cfg));
        EXPECT_STREQ(c.renderer, KVI_GetRendImpName());
        if (c.sound)
            EXPECT_STREQ(c.sound, KVI_GetSoundImpName());
        else
            EXPECT_EQ(nullptr, KVI_GetSoundImpName());
        if (c.input)
            EXPECT_STREQ(c.input, KVI_GetInputImpName(0));
        else
            EXPECT_EQ(nullptr, KVI_GetInputImpName(0));
        // An index beyond the configured input implementations gives null, so a caller can ask
        // without knowing how many there are.
        EXPECT_EQ(nullptr, KVI_GetInputImpName(8));
        // The renderer object is created while the variant is read, whatever the name.
        EXPECT_NE(nullptr, kv_state.rend_imp);
    }
}

TEST_F(ConfigTest, LocaleReachesTheProgramAndAutoStaysWithoutAnAnswer) {
    struct Case {
        const char *application;
        const char *variant;
        const char *expected;
    };
    // The variant's locale wins over the application's. In the last row the platform has been
    // given no answer for its language, so the word "auto" itself reaches the program, which must
    // be ready to meet it.
    const Case cases[] = {{"fi", nullptr, "fi"}, {"fi", "de", "de"}, {"auto", nullptr, "auto"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        CoreBoot run;
        CoreBoot::Config cfg;
        cfg.application += std::string(" locale=\"") + c.application + "\"";
        if (c.variant)
            cfg.variants = std::string("<node id=\"LINUX\" locale=\"") + c.variant + "\" />";
        ASSERT_TRUE(run.PreInitWith(cfg));
        EXPECT_STREQ(c.expected, kv_state.locale.Get());
        EXPECT_STREQ(c.expected, run.program.record.parms.locale);
    }
}

TEST_F(ConfigTest, AutoLocaleTakesThePlatformLanguageInLowerCase) {
    // The answer has to be in place before pre-initialisation, because the locale is settled while
    // the configuration is read. "FI_fi" then arrives as "fi_fi", both in the core's state and in
    // the program's record.
    boot.platform.extension_answers.push_back({"GetLanguage", "FI_fi"});
    config.application += " locale=\"auto\"";
    ASSERT_TRUE(boot.PreInitWith(config));
    EXPECT_STREQ("fi_fi", kv_state.locale.Get());
    EXPECT_STREQ("fi_fi", boot.program.record.parms.locale);
}

TEST_F(ConfigTest, MissingProgXmlIsReportedAndStartUpGoesOn) {
    // PreInit is called directly, with no configuration written first, so the tree has no
    // prog.xml. The start still succeeds, and the getters below have to give null when no
    // configuration was loaded.
    ASSERT_TRUE(boot.PreInit());
    ASSERT_FALSE(boot.platform.message_boxes.empty());
    EXPECT_EQ("Cannot find prog.xml. It should be located in res://.",
              boot.platform.message_boxes[0].text);
    EXPECT_EQ(2, boot.platform.message_boxes[0].level);
    EXPECT_EQ(nullptr, KVI_GetFeatures());
    EXPECT_EQ(nullptr, KVI_GetSupportedResolutions());
}

// Before the log is open, a prog.xml that could not be read left the player with a window that
// failed to open "with the details in the log", and no log. The message box now says what broke
// and on which line; whatever could be read is still used.
TEST(ConfigUnreadable, ProgXmlThatCannotBeReadIsExplainedOnTheMessageBox) {
    const std::string whole = CoreBoot::ProgXml(CoreBoot::Config());
    // Keeps the text in front of the first occurrence of piece. If piece is not found, find gives
    // npos and substr returns the whole text uncut, so a change to the layout of ProgXml can
    // quietly turn a broken case into a good one. The line numbers in the expected messages depend
    // on that layout too.
    auto cut_before = [&whole](const std::string &piece) {
        return whole.substr(0, whole.find(piece));
    };
    struct Case {
        const char *what;
        std::string text;
        const char *message; // null: no message box
        const char *title;   // what reached the program record
    } cases[] = {
        {"empty", "", "Cannot read res://prog.xml: the file is empty.", ""},
        {"blanks only", " \n\t\n", "Cannot read res://prog.xml: the file is empty.", ""},
        {"garbage", "\n\nnot a configuration\n",
         "Cannot read res://prog.xml: it does not begin with '<' on line 3.", ""},
        {"cut inside a tag", cut_before("id=\"DEVELOPER\""),
         "Cannot read res://prog.xml: the text ends inside a tag on line 6.", "Test Game"},
        {"cut inside a quoted value", cut_before("Game\""),
         "Cannot read res://prog.xml: the text ends inside a quoted value on line 5.", ""},
        {"cut inside an array", cut_before("\t\t<node id=\"DEVELOPER\""),
         "Cannot read res://prog.xml: the text ends inside the array 'PARAMETERS' on line 6.",
         "Test Game"},
        {"no arrays", "<?xml version=\"1.0\"?>\n<root>\n</root>\n",
         "Cannot read res://prog.xml: it holds no arrays.", ""},
        {"cut after the last array", cut_before("</root>"), nullptr, "Test Game"},
    };
    for (const Case &c : cases) {
        CoreBoot boot;
        ASSERT_TRUE(boot.tree.WriteRes("prog.xml", c.text)) << c.what;
        ASSERT_TRUE(boot.PreInit()) << c.what;
        // The texts are copied before KVI_ReadProgramConfig is called again below, so boxes from
        // that second read do not change the count.
        std::vector<std::string> texts;
        for (const auto &box : boot.platform.message_boxes)
            texts.push_back(box.text);
        if (c.message != nullptr) {
            ASSERT_EQ(texts.size(), 1u) << c.what;
            EXPECT_EQ(texts[0], c.message) << c.what;
            EXPECT_EQ(boot.platform.message_boxes[0].level, 2) << c.what;
            // PreInit returned true for the unreadable file as well, so reading once more is how
            // the case sees that the configuration itself was refused.
            EXPECT_FALSE(KVI_ReadProgramConfig()) << c.what;
        } else {
            // The streamed part of an assertion is evaluated only when the assertion fails, so
            // texts[0] is touched only when there is at least one text.
            EXPECT_TRUE(texts.empty()) << c.what << ": " << texts[0];
            EXPECT_TRUE(KVI_ReadProgramConfig()) << c.what;
        }
        EXPECT_STREQ(KVI_GetProgram()->title, c.title) << c.what;
    }
}

// The configuration on disk is good and has just been read. Only the record to fill is gone, and
// that alone makes the read return false.
TEST_F(ConfigTest, ReadingWithoutProgramRecordFails) {
    ASSERT_TRUE(boot.PreInitWith(config));
    KVI_ForgetProgram();
    EXPECT_FALSE(KVI_ReadProgramConfig());
}

TEST_F(ConfigTest, NoVariantForThisPlatformEndsTheProcessWithMinusOne) {
    // In this style the child process runs the test binary again from the start and does not
    // simply fork in the middle of the test, so the exit is checked in a process with a fresh core
    // state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    config.variants = "<node id=\"MAC\" />\n\t\t<node id=\"WINDOWS\" />";
    ASSERT_TRUE(boot.WriteConfig(config));
    // The reason reaches the platform's message box, the one thing a player sees this early.
    boot.platform.echo_message_boxes = true;
    // An exit code of -1 is seen as 255, since only its low eight bits reach the parent. The
    // pattern is matched against the child's standard error, which is why the message boxes are
    // echoed.
    EXPECT_EXIT(boot.PreInit(), ::testing::ExitedWithCode(255),
                "No build variant found for current platform id 'LINUX'");
}

TEST_F(ConfigTest, DeprecatedVariantSettingsAreReportedInDeveloperMode) {
    config.developer = "developer_mode=\"1\"";
    config.variants = "<node id=\"METRO\" />\n\t\t<node id=\"LINUX\" program_library=\"x\" "
                      "music_format=\"OGG_44100\" sound_fx_format=\"@open:MP3\" />";
    ASSERT_TRUE(boot.PreInitWith(config));
    std::vector<std::string> texts;
    for (const auto &box : boot.platform.message_boxes) {
        EXPECT_EQ(1, box.level) << box.text;
        texts.push_back(box.text);
    }
    // The whole list is compared, so the order and the number of warnings count as well as the
    // texts. METRO is reported although it is not the variant in use. The two audio settings get
    // two warnings each: one for the deprecated parameter, and one that depends on whether its
    // value equals the platform's standard format.
    const std::vector<std::string> expected = {
        "Deprecated variant id METRO found in prog.xml. Replace it with WINDOWS_RT.",
        "Deprecated parm 'program_library' in prog.xml. Remove it.",
        "Deprecated parm 'music_format' in prog.xml. Remove it.",
        "Deprecated parm 'sound_fx_format' in prog.xml. Remove it.",
        "prog.xml:LINUX defines deprecated 'music_format' parameter 'OGG_44100'. Just remove "
        "it.\n\nThis platform always uses music format 'OGG_44100'.\n\nSee "
        "KORVA/docs/audio-formats-per-platform.txt for more info.",
        "prog.xml:LINUX defines deprecated 'sound_fx_format' parameter '@open:MP3' but the value "
        "differs from platform standard ('WAV_22050_MONO'). To fix the issue:\n1) Remove "
        "'sound_fx_format' from prog.xml for this variant, and\n2) Add data-sfx-@open:MP3 to "
        "addon_packages.\n\nSee KORVA/docs/audio-formats-per-platform.txt for more info.",
    };
    EXPECT_EQ(expected, texts);
    // Deprecated or not, the values still take effect. The "@open:" condition is taken off the
    // sound effect format, so "@open:MP3" gives the package data-sfx-MP3.
    EXPECT_STREQ("data-music-OGG_44100", kv_state.music_package.Get());
    EXPECT_STREQ("data-sfx-MP3", kv_state.sfx_package.Get());
}

// The configuration names no format, so both packages come from the platform's standards. The test
// writes neither of them into the tree, yet both become search paths and no box appears, which
// shows that audio packages may be absent.
TEST_F(ConfigTest, AudioPackagesFollowThePlatformFormats) {
    ASSERT_TRUE(boot.PreInitWith(config));
    EXPECT_STREQ("data-music-OGG_44100", kv_state.music_package.Get());
    EXPECT_STREQ("data-sfx-WAV_22050_MONO", kv_state.sfx_package.Get());
    std::vector<std::string> paths = SearchPaths();
    EXPECT_GE(IndexOf(paths, "res://data-music-OGG_44100/"), 0);
    EXPECT_GE(IndexOf(paths, "res://data-sfx-WAV_22050_MONO/"), 0);
    EXPECT_EQ(0, IndexOf(paths, "res://"));
    EXPECT_TRUE(boot.platform.message_boxes.empty());
}

TEST_F(ConfigTest, PackageListsBecomeSearchPathsLaterEntriesFirst) {
    config.application += " packages=\"base,x,,levels\"";
    config.developer = "developer_mode=\"1\" developer_packages=\"editor\"";
    config.variants = "<node id=\"LINUX\" addon_packages=\"hd\" />";
    // The program's own packages, here as a developer's loose folders.
    for (const char *folder : {"base", "levels"})
        ASSERT_TRUE(boot.tree.WriteRes(std::string(folder) + "/file.txt", "x"));
    ASSERT_TRUE(boot.PreInitWith(config));
    std::vector<std::string> paths = SearchPaths();
    int base = IndexOf(paths, "res://base/");
    int levels = IndexOf(paths, "res://levels/");
    int hd = IndexOf(paths, "res://hd/");
    int editor = IndexOf(paths, "res://editor/");
    ASSERT_GE(base, 0);
    ASSERT_GE(levels, 0);
    ASSERT_GE(hd, 0);
    ASSERT_GE(editor, 0);
    EXPECT_EQ(-1, IndexOf(paths, "res://x/")); // one character: skipped
    EXPECT_EQ(0, IndexOf(paths, "res://"));    // loose files win over packages
    EXPECT_LT(levels, base);
    EXPECT_LT(hd, levels);
    EXPECT_EQ((int)paths.size() - 1, editor); // developer packages go last
}

// The program's own packages (plain entries of "packages") must be there and readable: one that
// is missing, empty, cut short or holds nothing stops the start with the package and the folder
// named on the message box. Conditional entries and the other lists stay optional.
TEST_F(ConfigTest, TheProgramsOwnPackagesMustBeThereAndReadable) {
    const std::string good = BuildPak({{"levels/a.xml", "<root/>"}});
    struct Case {
        const char *name;
        const std::string *pak; // the bytes of res://data.pak, null for none
        bool developer;
        bool loose_folder;   // res://data/ holds a file
        const char *problem; // null: the start goes on
    };
    // Taking bytes off the end leaves a file that is neither missing nor empty, which separates
    // "is damaged" from the other problems. These strings have to outlive the table, which holds
    // only pointers to them.
    const std::string cut = good.substr(0, good.size() - 5);
    const std::string no_members = BuildPak({});
    const std::string empty;
    // A loose folder stands in for a missing package only in developer mode. It does not make up
    // for a package that is there but damaged: the last "cut short" row has both the folder and
    // developer mode and still stops the start.
    const Case cases[] = {
        {"a good package", &good, false, false, nullptr},
        {"missing", nullptr, false, false, "is missing"},
        {"missing beside a loose folder", nullptr, false, true, "is missing"},
        {"a developer's loose folder", nullptr, true, true, nullptr},
        {"missing in developer mode", nullptr, true, false, "is missing"},
        {"empty", &empty, false, false, "is empty"},
        {"cut short", &cut, false, false, "is damaged"},
        {"cut short beside a developer's folder", &cut, true, true, "is damaged"},
        {"a package of nothing", &no_members, false, false, "holds no files"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CoreBoot run;
        CoreBoot::Config cfg;
        // Neither hd nor extra is ever written to the tree. The cases that go on expect no message
        // box, so a conditional entry and an addon package must not trigger the check made on
        // data.
        cfg.application += " packages=\"data,@feature=HD:hd\"";
        cfg.developer = c.developer ? "developer_mode=\"1\"" : "console=\"1\"";
        cfg.variants = "<node id=\"LINUX\" addon_packages=\"extra\" />";
        if (c.pak) {
            ASSERT_TRUE(run.tree.WriteRes("data.pak", *c.pak));
        }
        if (c.loose_folder) {
            ASSERT_TRUE(run.tree.WriteRes("data/levels/a.xml", "<root/>"));
        }
        EXPECT_EQ(c.problem == nullptr, run.PreInitWith(cfg));
        if (!c.problem) {
            EXPECT_TRUE(run.platform.message_boxes.empty());
            continue;
        }
        ASSERT_EQ(1u, run.platform.message_boxes.size());
        const std::string &text = run.platform.message_boxes[0].text;
        EXPECT_EQ(KV_LOG_ERROR, run.platform.message_boxes[0].level);
        EXPECT_NE(std::string::npos, text.find("Test Game cannot start")) << text;
        EXPECT_NE(std::string::npos, text.find("data.pak " + std::string(c.problem))) << text;
        EXPECT_NE(std::string::npos, text.find("'" + run.tree.ResDir() + "'")) << text;
    }
}

// Here developer_mode is left out, so the list is ignored without stopping the start.
TEST_F(ConfigTest, DeveloperPackagesNeedDeveloperMode) {
    config.developer = "developer_packages=\"editor\"";
    ASSERT_TRUE(boot.PreInitWith(config));
    EXPECT_EQ(-1, IndexOf(SearchPaths(), "res://editor/"));
}

TEST_F(ConfigTest, ConditionalPackagesFollowSizeAndFeatures) {
    // The window of the headless desktop holds 1024x768, so the program runs at that size.
    config.application +=
        " features=\"HD\" packages=\"@res>=1024x*:wide,@res>=1280x*:huge,@feature=HD:hd,"
        "@feature=SD:sd,@open:always,@res==1024x768:exact,@resolution=768x1024:turned,"
        "@nocolon,@bogus:never\"";
    ASSERT_TRUE(boot.PreInitWith(config));
    ASSERT_EQ(1024, boot.program.record.parms.width);
    ASSERT_EQ(768, boot.program.record.parms.height);
    std::vector<std::string> paths = SearchPaths();
    for (const char *added :
         {"res://wide/", "res://hd/", "res://always/", "res://exact/", "res://turned/"})
        EXPECT_GE(IndexOf(paths, added), 0) << added;
    for (const char *skipped : {"res://huge/", "res://sd/", "res://never/", "res://nocolon/"})
        EXPECT_EQ(-1, IndexOf(paths, skipped)) << skipped;
}

TEST_F(ConfigTest, PackageConditionsCompareWithTheProgramSize) {
    ASSERT_TRUE(boot.PreInitWith(config));
    // The size is written into the record after the start, and the conditions below follow it, so
    // they are checked against the record's current size and not against one remembered from
    // start-up.
    boot.program.record.parms.width = 1024;
    boot.program.record.parms.height = 600;
    struct Case {
        const char *condition;
        bool holds;
    };
    // Without an operator the test is for equality, and a star accepts any value on its side. Both
    // sides have to hold: "res<=1024x599" fails because 600 is more than 599, although the width
    // fits. A size without its "x" part, as in "res>=1024", is not met, and neither is an empty
    // condition. "opened" shows that "open" has to match as a whole.
    const Case cases[] = {
        {"res1024x600", true},
        {"res=1024x600", true},
        {"res==1024x*", true},
        {"res==1024x601", false},
        {"res>=1024x*", true},
        {"res>=1025x*", false},
        {"res<=1024x599", false},
        {"res<=*x600", true},
        {"res>=*x*", true},
        {"resolution=600x1024", true},
        {"resolution1024x600", true},
        {"resolution=800x600", false},
        {"open", true},
        {"opened", false},
        {"feature=NONE", false},
        {"res>=1024", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition);
        EXPECT_EQ(c.holds, KVI_PackageConditionHolds(c.condition));
    }
}

TEST_F(ConfigTest, StrictResComparisonsWarnAndActAsInclusive) {
    ASSERT_TRUE(boot.PreInitWith(config));
    boot.program.record.parms.width = 1024;
    boot.program.record.parms.height = 768;
    RecordingLog log;
    // The size equals the one in the condition, so a truly strict comparison would be false both
    // ways. Both hold because > is treated as >= and < as <=, with a popup that quotes the
    // condition.
    EXPECT_TRUE(KVI_PackageConditionHolds("res>1024x768"));
    EXPECT_TRUE(KVI_PackageConditionHolds("res<1024x768"));
    EXPECT_EQ(1, log.Count(RecordingLog::POPUP,
                           "prog.xml: res comparison needs to be ==, >=, or <=. 'res>1024x768' is "
                           "not supported."));
}

TEST_F(ConfigTest, PackageListLimitsAreKept) {
    ASSERT_TRUE(boot.PreInitWith(config));
    int before = kv->GetNumSearchPaths();

    // A list of 512 characters or more is ignored whole.
    std::string long_list = "aa," + std::string(520, 'b');
    KVI_AddPackageSearchPaths(long_list.c_str(), true);
    EXPECT_EQ(before, kv->GetNumSearchPaths());

    // Only the first 32 positions are read, empty ones included.
    std::string many = ",";
    for (int i = 1; i < 40; ++i)
        many += "p" + std::to_string(i) + ",";
    KVI_AddPackageSearchPaths(many.c_str(), false);
    std::vector<std::string> paths = SearchPaths();
    EXPECT_GE(IndexOf(paths, "res://p31/"), 0);
    EXPECT_EQ(-1, IndexOf(paths, "res://p32/"));
    EXPECT_EQ(before + 31, (int)paths.size());

    // A condition longer than 63 characters is refused, never cut.
    std::string condition_63 = "res>=" + std::string(55, '0') + "1x*";
    std::string condition_64 = "res>=" + std::string(56, '0') + "1x*";
    ASSERT_EQ(63u, condition_63.size());
    std::string list = "@" + condition_63 + ":ok63,@" + condition_64 + ":no64";
    KVI_AddPackageSearchPaths(list.c_str(), true);
    paths = SearchPaths();
    EXPECT_EQ(0, IndexOf(paths, "res://ok63/"));
    EXPECT_EQ(-1, IndexOf(paths, "res://no64/"));
}

TEST_F(ConfigTest, PakExtensionIsRemovedWithAWarning) {
    ASSERT_TRUE(boot.PreInitWith(config));
    RecordingLog log;
    KVI_AddPackageSearchPath("data.pak", true);
    EXPECT_EQ(1, log.Count(RecordingLog::POPUP,
                           "Adding search path with .pak extension! Remove it from 'data.pak'"));
    EXPECT_EQ(0, IndexOf(SearchPaths(), "res://data/"));
}

// These flags have to be set by the time pre-initialisation returns, since no Init follows here.
// Multitouch is stored twice, in the program's record and in the requested parameters, and both
// copies are checked.
TEST_F(ConfigTest, FeaturesSetTheirStartUpFlags) {
    config.application += " features=\"MULTITOUCH,AUTOSCALE,NO_SOUND,UNLIMITED_MEMORY,"
                          "PRINT_REFERENCE_COUNT_CHANGES\"";
    ASSERT_TRUE(boot.PreInitWith(config));
    EXPECT_TRUE(boot.program.record.parms.multitouch);
    EXPECT_TRUE(kv_state.requested_params.multitouch);
    EXPECT_TRUE(boot.program.record.parms.no_sound);
    EXPECT_TRUE(kv_state.autoscale);
    EXPECT_TRUE(kv_state.unlimited_memory);
    EXPECT_TRUE(KVI_PrintReferenceCountChanges());
}

} // namespace
