// The feature manager over a headless core whose configuration holds the feature list and the
// control interfaces, and whose platform answers the service questions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework-boot.h"
#include "framework-stubs.h"
#include "managers/feature-manager.h"
#include "managers/profile-manager.h"
#include "managers/program-record.h"
#include "recording-log.h"

namespace {

// Mixes commas, a semicolon and a space, since all three separate words. Several words contain
// others, which the test of whole words relies on.
const char *const kFeatures = "NEWS,NO_EXTERNAL_LINKS,TEST_NEWS;ANALYST_LIVELOGGER GAME_CENTER";

// Tests that need one configuration call BootWith. Those that compare several configurations boot
// a fresh FrameworkBoot for each case and leave this one unbooted.
class FeatureManagerTest : public ::testing::Test {
  protected:
    void BootWith(const std::string &features, const std::string &control_interfaces = "",
                  bool developer = false) {
        boot.Configure(features, control_interfaces, developer);
        ASSERT_TRUE(boot.Boot());
    }
    FrameworkBoot boot;
};

// A plain text search would be fooled here: EXTERNAL_LINKS is the end of NO_EXTERNAL_LINKS,
// ANALYST the start of ANALYST_LIVELOGGER and NEW the start of NEWS. Case counts too, and an empty
// or null word is off.
TEST_F(FeatureManagerTest, AWordIsOnOnlyWhenItStandsWhole) {
    BootWith(kFeatures);
    struct Case {
        const char *word;
        bool on;
    } cases[] = {
        {"NEWS", true},          {"NO_EXTERNAL_LINKS", true}, {"EXTERNAL_LINKS", false},
        {"ANALYST", false},      {"ANALYST_LIVELOGGER", true}, {"GAME_CENTER", true},
        {"news", false},         {"NEW", false},              {"", false},
        {nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word ? c.word : "(null)");
        EXPECT_EQ(c.on, g_FeatureManager.FeatureExists(c.word));
    }
}

// Joins the token with commas and leaves none at the end: Repeat("!BETA", 3) gives
// "!BETA,!BETA,!BETA".
std::string Repeat(const std::string &token, int times) {
    std::string list;
    for (int i = 0; i < times; ++i)
        list += (i ? "," : "") + token;
    return list;
}

// Every word must hold, where a leading "!" means that the feature has to be off. Only the first
// 32 words are looked at: BETA, which is off, fails the list as word 32 but goes unnoticed as word
// 33. A null list does not pass.
TEST_F(FeatureManagerTest, AFeatureListPassesWhenEveryWordIsOnOrNegatedAndOff) {
    BootWith(kFeatures);
    // Longer than the 512 characters named below, so the word alone takes a list past that length.
    const std::string long_word(600, 'X');
    struct Case {
        const char *name;
        std::string list;
        bool passes;
    } cases[] = {
        {"present", "NEWS", true},
        {"negated and on", "NEWS,!NO_EXTERNAL_LINKS", false},
        {"negated and off", "NEWS,!ANALYST", true},
        {"absent", "NEWS,BETA", false},
        {"32 words, the 33rd not looked at", Repeat("!BETA", 32) + ",BETA", true},
        {"the 32nd word counts", Repeat("!BETA", 31) + ",BETA", false},
        // A list of 512 characters or more is tested like any other.
        {"long list with an absent word", "NEWS," + long_word, false},
        {"long list with a negated absent word", "NEWS,!" + long_word, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.passes, g_FeatureManager.CheckFeatureList(c.list.c_str()));
    }
    EXPECT_FALSE(g_FeatureManager.CheckFeatureList(nullptr));
}

// Initialize succeeds either way and shows the message only for an empty feature list. The two
// runs differ in nothing else.
TEST_F(FeatureManagerTest, AnEmptyFeatureListAsksTheDeveloperToFixTheConfiguration) {
    for (const char *features : {"", "NEWS"}) {
        SCOPED_TRACE(features);
        FrameworkBoot booted;
        booted.Configure(features);
        ASSERT_TRUE(booted.Boot());
        // Set up after the boot, so only what the explicit Initialize call shows is counted.
        RecordingLog log;
        EXPECT_TRUE(g_FeatureManager.Initialize());
        EXPECT_EQ(features[0] == 0 ? 1 : 0,
                  log.Count(RecordingLog::POPUP, "No control_interfaces parm defined in prog.xml "
                                                 "OR outdated KV binary. Fix it."));
        EXPECT_EQ(features[0] != 0, g_FeatureManager.FeatureExists("NEWS"));
    }
}

// The first id in the configuration is the primary one, and indexes follow the same order.
TEST_F(FeatureManagerTest, ControlInterfacesComeInTheConfigurationsOrder) {
    BootWith("NEWS", "MOUSE,KEYBOARD");
    EXPECT_STREQ("MOUSE", g_FeatureManager.GetPrimaryControlInterface());
    EXPECT_EQ(2, g_FeatureManager.GetNumberOfControlInterfaces());
    // An index just below or just above the range gives an empty string, not null, so callers can
    // compare the result directly.
    struct Case {
        int index;
        const char *id;
    } cases[] = {{-1, ""}, {0, "MOUSE"}, {1, "KEYBOARD"}, {2, ""}};
    for (const Case &c : cases)
        EXPECT_STREQ(c.id, g_FeatureManager.GetControlInterface(c.index).Get()) << c.index;
    EXPECT_TRUE(g_FeatureManager.IsControlInterfaceSupported("MOUSE"));
    EXPECT_TRUE(g_FeatureManager.IsControlInterfaceSupported("KEYBOARD"));
    EXPECT_FALSE(g_FeatureManager.IsControlInterfaceSupported("TOUCH"));
    EXPECT_FALSE(g_FeatureManager.IsControlInterfaceSupported("GAMEPAD"));
}

// With nothing configured the primary interface is an empty string rather than null, and index 0
// is already out of range.
TEST_F(FeatureManagerTest, WithoutControlInterfacesNoneIsSupported) {
    BootWith("NEWS");
    EXPECT_STREQ("", g_FeatureManager.GetPrimaryControlInterface());
    EXPECT_EQ(0, g_FeatureManager.GetNumberOfControlInterfaces());
    EXPECT_STREQ("", g_FeatureManager.GetControlInterface(0).Get());
    EXPECT_FALSE(g_FeatureManager.IsControlInterfaceSupported("MOUSE"));
}

// The id is listed in the configuration, yet the answer is still no, because only the four ids in
// the message are known. Developer mode decides whether the message is shown, not what is
// returned.
TEST_F(FeatureManagerTest, AnUnknownControlInterfaceIsReportedInDeveloperMode) {
    const std::string message = "FeatureManager::IsControlInterfaceSupported - unknown id "
                                "'JOYSTICK'. Valid ids are TOUCH, MOUSE, GAMEPAD, and KEYBOARD.";
    BootWith("NEWS", "MOUSE,JOYSTICK");
    for (bool developer : {false, true}) {
        SCOPED_TRACE(developer);
        // Changed in the running program's record, so the same boot serves both rounds.
        ProgramRecord()->parms.developer_mode = developer;
        RecordingLog log;
        EXPECT_FALSE(g_FeatureManager.IsControlInterfaceSupported("JOYSTICK"));
        EXPECT_EQ(developer ? 1 : 0, log.Count(RecordingLog::POPUP, message));
        EXPECT_TRUE(g_FeatureManager.IsControlInterfaceSupported("MOUSE"));
        // Counts every popup, so this also shows that asking for the known id MOUSE added none.
        EXPECT_EQ(developer ? 1 : 0, (int)log.Texts(RecordingLog::POPUP).size());
    }
}

// Either NO_MULTITHREADED_SAVING or NO_MULTITHREADED_LOADING turns threaded saving off. The last
// case only begins with the first of these, so it must not match.
TEST_F(FeatureManagerTest, SavingRunsOnItsOwnThreadUnlessTheConfigurationForbidsThreads) {
    struct Case {
        const char *features;
        bool threaded;
    } cases[] = {
        {"NEWS", true},
        {"NO_MULTITHREADED_SAVING", false},
        {"NEWS,NO_MULTITHREADED_LOADING", false},
        {"NO_MULTITHREADED_SAVING_LATER", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.features);
        FrameworkBoot booted;
        booted.Configure(c.features);
        ASSERT_TRUE(booted.Boot());
        EXPECT_EQ(c.threaded, g_FeatureManager.UsesMultithreadedSaving());
    }
}

TEST_F(FeatureManagerTest, ProductValuesComeFromTheBuildVariant) {
    // Has to come before BootWith, as the variant is taken from the configuration at boot.
    boot.config.variants = "<node id=\"LINUX\" resolutions=\"1024x768\" analytics_id=\"UA-7\" />";
    BootWith("NEWS");
    EXPECT_STREQ("UA-7", g_FeatureManager.GetProductValue("analytics_id"));
    // A value the variant does not have gives null, not an empty string, and a null name is
    // answered the same way.
    EXPECT_EQ(nullptr, g_FeatureManager.GetProductValue("news_url"));
    EXPECT_EQ(nullptr, g_FeatureManager.GetProductValue(nullptr));
}

// Each call returns a string of its own. After the platform's answer has changed, the second call
// gives the new name while the first result must still read as before; with a shared buffer it
// would change too.
TEST_F(FeatureManagerTest, ThePlatformNameIsTheCallersToKeep) {
    BootWith("NEWS");
    OwnedString first = g_FeatureManager.GetPlatformName();
    EXPECT_STREQ("LINUX/LARGE", first.Get());
    // Another caller (the news or the analytics thread) asks while the platform answers anew.
    boot.core.platform.extension_answers = {{"PlatformInfo", "OTHER"}};
    OwnedString second = g_FeatureManager.GetPlatformName();
    EXPECT_STREQ("OTHER/OTHER", second.Get());
    EXPECT_STREQ("LINUX/LARGE", first.Get());
}

TEST_F(FeatureManagerTest, TheDeviceModelIsComparedExactly) {
    BootWith("NEWS");
    EXPECT_STREQ("PC", g_FeatureManager.GetDeviceModel());
    EXPECT_TRUE(g_FeatureManager.IsDeviceModel("PC"));
    EXPECT_FALSE(g_FeatureManager.IsDeviceModel("pc"));
    EXPECT_FALSE(g_FeatureManager.IsDeviceModel(nullptr));
}

// Only the exact answer "YES" counts. Lower case, extra characters and no answer at all, as for
// Mastodon, mean that the service is not available.
TEST_F(FeatureManagerTest, AServiceIsAvailableOnlyWhenThePlatformAnswersYes) {
    BootWith("NEWS");
    boot.core.platform.extension_answers = {{"Twitter_IsAvailable", "YES"},
                                            {"Facebook_IsAvailable", "yes"},
                                            {"SinaWeibo_IsAvailable", "YES!"}};
    EXPECT_TRUE(g_FeatureManager.IsServiceAvailable("Twitter"));
    EXPECT_FALSE(g_FeatureManager.IsServiceAvailable("Facebook"));
    EXPECT_FALSE(g_FeatureManager.IsServiceAvailable("SinaWeibo"));
    EXPECT_FALSE(g_FeatureManager.IsServiceAvailable("Mastodon"));
}

// All three conditions are needed, but a missing setting counts as switched on; only a stored "0"
// turns it off.
TEST_F(FeatureManagerTest, GameCenterNeedsTheFeatureTheSettingAndThePlatform) {
    struct Case {
        const char *name;
        const char *features;
        const char *setting; // GAME_CENTER_ENABLED, null: missing
        bool platform;
        bool enabled;
    } cases[] = {
        {"all there", "GAME_CENTER", "1", true, true},
        {"setting missing", "GAME_CENTER", nullptr, true, true},
        {"switched off", "GAME_CENTER", "0", true, false},
        {"no feature", "NEWS", "1", true, false},
        {"platform silent", "GAME_CENTER", "1", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FrameworkBoot booted;
        booted.Configure(c.features);
        ASSERT_TRUE(booted.Boot());
        // Skipped for null, so the setting is missing altogether, which is a different case from
        // an empty value.
        if (c.setting)
            g_ProfileManager.SetGlobalValue("GAME_CENTER_ENABLED", c.setting);
        if (c.platform)
            booted.core.platform.extension_answers = {{"GameCenter", "1"}};
        EXPECT_EQ(c.enabled, g_FeatureManager.IsGameCenterEnabled());
    }
}

// The four codes lie 64 apart, from 800 to 992. Just these are looked at, so neither 801 nor 1056,
// the next step after the last pad, counts as a gamepad.
TEST_F(FeatureManagerTest, AGamepadIsSeenByThePresenceCodeOfEachOfTheFourPads) {
    BootWith("NEWS");
    EXPECT_FALSE(g_FeatureManager.IsGamepadConnected());
    for (int code : {800, 864, 928, 992}) {
        SCOPED_TRACE(code);
        kv->SetKeyState(code, 1);
        EXPECT_TRUE(g_FeatureManager.IsGamepadConnected());
        // Cleared again so that the next round can pass only through its own code.
        kv->SetKeyState(code, 0);
    }
    kv->SetKeyState(801, 3); // a button of pad 0 is not its presence
    kv->SetKeyState(1056, 1); // no fifth pad
    EXPECT_FALSE(g_FeatureManager.IsGamepadConnected());
}

// Search paths as a test sets them, for the folder-name rules of UsesPackage.
std::vector<const char *> fake_search_paths;
// These two match the interface's plain function pointers, which is why the paths they serve are
// kept in a variable outside the test.
int FakeSearchPathCount() { return (int)fake_search_paths.size(); }
const char *FakeSearchPath(int index) { return fake_search_paths.at((size_t)index); }

TEST_F(FeatureManagerTest, APackageIsInUseWhenASearchPathsFolderHasItsName) {
    BootWith("NEWS");
    kv->AddSearchPath("res://data-hd", false);
    EXPECT_TRUE(g_FeatureManager.UsesPackage("data-hd"));
    EXPECT_FALSE(g_FeatureManager.UsesPackage("data-sd"));

    struct Case {
        const char *path;
        const char *name;
        bool used;
    } cases[] = {
        {"res://packs/data-hd/", "data-hd", true},
        {"res://packs/data-hd/extra.pak", "data-hd", true}, // the folder before the last part
        {"res://packs/data-hd/extra.pak", "extra.pak", false},
        {"data-hd", "data-hd", false},                       // no "/"
        {"/data-hd", "data-hd", false},                      // only a leading "/"
        {"data-hd/", "data-hd", false},                      // nothing before the folder
        {nullptr, "data-hd", false},
    };
    // The fakes go straight into the interface table so that null and odd paths reach UsesPackage
    // just as written, without passing through AddSearchPath.
    auto count = kv->GetNumSearchPaths;
    auto path = kv->GetSearchPath;
    kv->GetNumSearchPaths = FakeSearchPathCount;
    kv->GetSearchPath = FakeSearchPath;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path ? c.path : "(null)");
        // Replaces the whole list, so each case is judged on its one path.
        fake_search_paths = {c.path};
        EXPECT_EQ(c.used, g_FeatureManager.UsesPackage(c.name));
    }
    fake_search_paths = {nullptr, "res://a/data-hd/"};
    EXPECT_TRUE(g_FeatureManager.UsesPackage("data-hd")); // a missing path is skipped
    // The rows are put back before the fixture takes the framework down. The checks above use
    // EXPECT, which does not leave the test early, so a failed case cannot skip this.
    kv->GetNumSearchPaths = count;
    kv->GetSearchPath = path;
}

} // namespace
