// One profile: its values and flags, statistics, play time, test group and queries, and how it
// loads, saves and deletes its files (saving at once here; the save thread has its own tests).
#include "managers/profile.h"

#include <limits.h>
#include <math.h>

#include <functional>

#include "atomic-file.h"
#include "profile-test-env.h"

namespace {

class ProfileValues : public ProfileTest {
  protected:
    void SetUp() override {
        ProfileTest::SetUp();
        profile.Create("7.xml");
    }
    Profile profile;
};

TEST_F(ProfileValues, SettingTheTextAlreadyStoredIsNoChangeSoTheNextSaveWritesNothing) {
    profile.SetName("Ann");
    profile.SetValue("OPTIONS", "music", "value", "on");
    ASSERT_TRUE(profile.Save());
    ASSERT_TRUE(Exists("7.xml"));
    EXPECT_FALSE(profile.IsDirty());

    ASSERT_EQ(0, remove(ProfilePath("7.xml").c_str()));
    profile.SetValue("OPTIONS", "music", "value", "on");
    profile.SetName("Ann");
    profile.SetValue("OPTIONS", "music", "value", nullptr);
    EXPECT_FALSE(profile.IsDirty());
    EXPECT_TRUE(profile.Save());
    EXPECT_FALSE(Exists("7.xml"));

    profile.SetValue("OPTIONS", "music", "value", "off");
    EXPECT_TRUE(profile.IsDirty());
    EXPECT_TRUE(profile.Save());
    EXPECT_EQ("off", DiskValue("7.xml", "OPTIONS", "music", "value"));
}

TEST_F(ProfileValues, ValuesAreAddressedByCategoryNameAndAttributeAndKeepTheirOrder) {
    profile.SetValue("MAP", "cell_3", "stars", "2");
    profile.SetValue("MAP", "cell_1", "stars", "3");
    profile.SetValue("MAP", "cell_3", "time", "41");
    profile.SetValue("MAP", "cell_3", "stars", "1"); // replaced in place
    profile.SetValueFormatted("MAP", "cell_9", "stars", "%d-%s", 4, "x");
    struct Case {
        const char *category;
        const char *value_name;
        const char *attribute;
        const char *text; // null: missing
    } cases[] = {
        {"MAP", "cell_3", "stars", "1"}, {"MAP", "cell_3", "time", "41"},
        {"MAP", "cell_9", "stars", "4-x"}, {"MAP", "cell_2", "stars", nullptr},
        {"MAP", "cell_3", "moves", nullptr}, {"NOPE", "cell_3", "stars", nullptr},
        {"MAP", nullptr, "stars", nullptr}, {"!INFO", "name", "value", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.category << "/" << (c.value_name ? c.value_name : "")
                                        << "/" << c.attribute);
        const char *value = profile.GetValue(c.category, c.value_name, c.attribute);
        if (c.text)
            EXPECT_STREQ(c.text, value);
        else
            EXPECT_EQ(nullptr, value);
    }
    EXPECT_EQ(3, profile.GetNumberOfValuesInCategory("MAP"));
    EXPECT_EQ(0, profile.GetNumberOfValuesInCategory("NOPE"));
    EXPECT_STREQ("cell_3", profile.GetValueNameByIndex("MAP", 0));
    EXPECT_STREQ("cell_9", profile.GetValueNameByIndex("MAP", 2));
    EXPECT_EQ(nullptr, profile.GetValueNameByIndex("MAP", 3));
    EXPECT_STREQ("3", profile.GetValueByIndex("MAP", 1, "stars"));
    EXPECT_TRUE(profile.HasValue("MAP", "cell_1"));
    EXPECT_FALSE(profile.HasValue("MAP", "cell_2"));

    // The file keeps the categories and the attributes in the order they came.
    ASSERT_TRUE(profile.Save());
    std::string text = Read("7.xml");
    EXPECT_LT(text.find("\"!INFO\""), text.find("\"MAP\""));
    EXPECT_NE(std::string::npos, text.find("id=\"cell_3\" stars=\"1\" time=\"41\""));

    // Nulls for a category or an attribute add nothing that could pile up.
    profile.SetValue(nullptr, "x", "y", "z");
    profile.SetValue("MAP", "x", nullptr, "z");
    EXPECT_FALSE(profile.IsDirty());
}

TEST_F(ProfileValues, RemovingReportsWhatWentAndMarksAnExistingCategoryChanged) {
    profile.SetValue("MAP", "cell_1", "stars", "3");
    profile.SetValue("MAP", "cell_1", "time", "9");
    ASSERT_TRUE(profile.Save());
    struct Case {
        const char *what;
        std::function<bool()> remove;
        bool removed;
        bool dirty;
    } cases[] = {
        {"attribute of a missing value", [&] { return profile.RemoveAttribute("MAP", "x", "a"); },
         false, false},
        {"missing attribute", [&] { return profile.RemoveAttribute("MAP", "cell_1", "a"); }, false,
         true},
        {"attribute", [&] { return profile.RemoveAttribute("MAP", "cell_1", "time"); }, true, true},
        {"value of a missing category", [&] { return profile.RemoveValue("NOPE", "cell_1"); },
         false, false},
        {"missing value", [&] { return profile.RemoveValue("MAP", "cell_2"); }, false, true},
        {"value", [&] { return profile.RemoveValue("MAP", "cell_1"); }, true, true},
        {"missing category", [&] { return profile.RemoveCategory("NOPE"); }, false, false},
        {"category", [&] { return profile.RemoveCategory("MAP"); }, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(profile.Save());
        EXPECT_EQ(c.removed, c.remove());
        EXPECT_EQ(c.dirty, profile.IsDirty());
    }
    EXPECT_EQ(0, profile.GetNumberOfValuesInCategory("MAP"));
}

TEST_F(ProfileValues, TagsAndAcknowledgements) {
    profile.AddTag("ACHIEVEMENTS", "first_win");
    EXPECT_STREQ("1", profile.GetValue("ACHIEVEMENTS", "first_win", "tag"));
    struct Case {
        const char *ack; // null: no attribute
        bool acknowledged;
    } cases[] = {{"1", true}, {"10", true}, {"0", false}, {"", false}, {nullptr, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ack ? c.ack : "(none)");
        profile.RemoveAttribute("NEWS", "item", "ack");
        if (c.ack)
            profile.SetValue("NEWS", "item", "ack", c.ack);
        EXPECT_EQ(c.acknowledged, profile.IsValueAcknowledged("NEWS", "item"));
    }
    profile.SetValueAcknowledged("NEWS", "item", true);
    EXPECT_STREQ("1", profile.GetValue("NEWS", "item", "ack"));
    ASSERT_TRUE(profile.Save());
    profile.SetValueAcknowledged("NEWS", "item", false);
    EXPECT_EQ(nullptr, profile.GetValue("NEWS", "item", "ack"));
    EXPECT_TRUE(profile.HasValue("NEWS", "item"));
    EXPECT_TRUE(profile.IsDirty());
    ASSERT_TRUE(profile.Save());
    profile.SetValueAcknowledged("NEWS", "other", false);
    EXPECT_FALSE(profile.IsDirty());
}

TEST_F(ProfileValues, StatisticsCountFromZeroAndStayWithinInt) {
    EXPECT_EQ(0, profile.GetStatisticsInt("throws"));
    EXPECT_EQ(5, profile.ChangeStatisticsInt("throws", 5));
    EXPECT_STREQ("5", profile.GetValue("STATS", "throws", "int"));
    EXPECT_EQ(2, profile.ChangeStatisticsInt("throws", -3));
    profile.SetStatisticsInt("kills", INT_MAX - 1);
    EXPECT_EQ(INT_MAX, profile.ChangeStatisticsInt("kills", 7));
    profile.SetStatisticsInt("kills", INT_MIN + 1);
    EXPECT_EQ(INT_MIN, profile.ChangeStatisticsInt("kills", -7));
    profile.SetValue("STATS", "odd", "int", "12abc");
    EXPECT_EQ(12, profile.GetStatisticsInt("odd"));
}

TEST_F(ProfileValues, PlayTimeCountsTruncatedMillisecondsOfEachStep) {
    struct Case {
        float dt;
        int total;
    } steps[] = {{0.0167f, 16}, {0.0167f, 32}, {-0.0101f, 22}, {NAN, 22}, {INFINITY, 22},
                 {0.0009f, 22}};
    for (const Case &c : steps) {
        profile.AddActiveTime(c.dt);
        EXPECT_EQ(c.total, profile.GetActiveTime()) << c.dt;
    }
    profile.AddActiveTime(3e9f);
    EXPECT_EQ(INT_MAX, profile.GetActiveTime());
}

TEST_F(ProfileValues, TheTestGroupIsDrawnOnceAndKept) {
    std::string group = profile.GetTestGroup().Get();
    EXPECT_TRUE(group == "A" || group == "B") << group;
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(group, profile.EnsureTestGroup().Get());
    profile.SetValue("!INFO", "testgroup", "value", "C");
    EXPECT_STREQ("C", profile.EnsureTestGroup().Get());

    Profile empty;
    EXPECT_STREQ("db_error", empty.EnsureTestGroup().Get());
    EXPECT_STREQ("", empty.GetTestGroup().Get());
}

TEST_F(ProfileValues, QueriesNameAValueOrExplainTheirForm) {
    profile.SetName("Ann");
    const char *format =
        "Profile::QueryValue '$profile.!INFO.name' is not properly formatted "
        "($profile.cat.node.value)";
    struct Case {
        const char *query;
        const char *result; // null: no value
        const char *popup;  // null: silent
    } cases[] = {
        {"$profile.!INFO.name.value", "Ann", nullptr},
        {"$profile.!INFO.name.value.more", "Ann", nullptr},
        {"$profile.!INFO.name.tag", nullptr, nullptr},
        {"$profile.!INFO.name", nullptr, format},
        {"$prof.!INFO.name.value", nullptr,
         "Profile::QueryValue '$prof.!INFO.name.value' first part '$prof' is not '$profile'."},
        {"profile.!INFO.name.value", nullptr, nullptr},
        {nullptr, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query ? c.query : "(null)");
        log->Clear();
        const char *result = profile.QueryValue(c.query);
        if (c.result)
            EXPECT_STREQ(c.result, result);
        else
            EXPECT_EQ(nullptr, result);
        std::vector<std::string> popups = log->Texts(RecordingLog::POPUP);
        EXPECT_EQ(c.popup ? std::vector<std::string>{c.popup} : std::vector<std::string>{},
                  popups);
    }
    // At most 126 characters: one more and the four parts no longer fit their slots.
    std::string fits = "$profile.!INFO.name.value" + std::string(126 - 25, 'x');
    profile.SetValue("!INFO", "name", ("value" + std::string(101, 'x')).c_str(), "long");
    EXPECT_STREQ("long", profile.QueryValue(fits.c_str()));
    log->Clear();
    EXPECT_EQ(nullptr, profile.QueryValue((fits + "x").c_str()));
    EXPECT_EQ(1, log->CountContaining(RecordingLog::POPUP, "is not properly formatted"));
}

TEST_F(ProfileTest, AProfileWithoutDatabaseReadsEmptyAndChangesNothing) {
    Profile empty;
    empty.SetValue("A", "b", "c", "d");
    empty.AddTag("A", "b");
    empty.SetStatisticsInt("s", 4);
    EXPECT_EQ(nullptr, empty.GetValue("A", "b", "c"));
    empty.ChangeStatisticsInt("s", 3);
    EXPECT_EQ(0, empty.GetStatisticsInt("s"));
    EXPECT_STREQ("", empty.GetName().Get());
    EXPECT_FALSE(empty.RemoveCategory("A"));
    EXPECT_FALSE(empty.IsDirty());
    EXPECT_TRUE(empty.Save()); // nothing changed, nothing to do
    empty.SetDirty();
    EXPECT_FALSE(empty.Save());
    EXPECT_EQ(1, log->Count(RecordingLog::POPUP, "Profile has no database set!\n"));
}

TEST_F(ProfileTest, SaveStoresPlayTimeAndGroupAndLoadGivesEverythingBack) {
    {
        Profile profile;
        profile.Create("4.xml");
        profile.SetName("Ann");
        profile.SetValue("MAP", "cell_1", "stars", "3");
        profile.AddActiveTime(12.5f);
        ASSERT_TRUE(profile.Save());
        EXPECT_EQ(1, log->Count(RecordingLog::PRINT, "Saving profile 'Ann'\n"));
        EXPECT_EQ(1, log->CountContaining(RecordingLog::PRINT,
                                          "Profile DB user://profiles/4.xml saving took "));
    }
    EXPECT_EQ("12500", DiskValue("4.xml", "!INFO", "time_active", "value"));
    std::string group = DiskValue("4.xml", "!INFO", "testgroup", "value");
    EXPECT_TRUE(group == "A" || group == "B") << group;

    Profile loaded;
    ASSERT_TRUE(loaded.Load("4.xml"));
    EXPECT_FALSE(loaded.IsDirty());
    EXPECT_STREQ("4.xml", loaded.GetFileName());
    EXPECT_EQ("Ann", NameOf(&loaded));
    EXPECT_STREQ("3", loaded.GetValue("MAP", "cell_1", "stars"));
    EXPECT_EQ(12500, loaded.GetActiveTime());
    EXPECT_EQ(group, loaded.GetTestGroup().Get());
}

// A file that is there but cut short or not XML at all holds the player's data all the same: it
// is moved aside before the blank profile that replaces it can be saved over it.
TEST_F(ProfileTest, ADamagedFileIsMovedAsideAndABlankProfileTakesItsPlace) {
    std::string whole = DatabaseText({{"!INFO", "name", "value", "Ann"},
                                      {"MAP", "cell_1", "stars", "3"}});
    struct Case {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"cut inside an array", whole.substr(0, whole.find("cell_1") + 20)},
        {"cut inside a value", whole.substr(0, whole.find("Ann") + 2)},
        {"not XML", "name=Ann\n"},
        {"empty", ""},
        {"a declaration only", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"},
        {"a run of '<'", std::string(5000, '<') + ">\n"},
        {"no array", "<root>\n</root>\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Write("2.xml", c.bytes));
        remove(ProfilePath("2.xml.bad").c_str());
        log->Clear();
        Profile profile;
        EXPECT_FALSE(profile.Load("2.xml"));
        EXPECT_EQ(1, log->Count(RecordingLog::POPUP,
                                "Unable to load profile from db '2.xml'. Using blank profile.\n"));
        EXPECT_EQ(1, log->CountContaining(RecordingLog::LOG, "'user://profiles/2.xml.bad'"));
        // One report a file, not one for each broken character.
        EXPECT_GE(1, log->CountContaining(RecordingLog::POPUP, "Parsing error"));
        EXPECT_EQ(c.bytes, Read("2.xml.bad"));
        EXPECT_FALSE(Exists("2.xml"));
        EXPECT_STREQ("2.xml", profile.GetFileName());
        EXPECT_EQ("", NameOf(&profile));
        EXPECT_TRUE(profile.IsDirty());
        ASSERT_TRUE(profile.Save());
        EXPECT_EQ("", DiskValue("2.xml", "!INFO", "name", "value"));
        EXPECT_EQ(c.bytes, Read("2.xml.bad"));
    }
}

TEST_F(ProfileTest, AMissingFileGivesABlankProfileWithoutMovingAnything) {
    Profile profile;
    EXPECT_FALSE(profile.Load("9.xml"));
    EXPECT_EQ(1, log->Count(RecordingLog::POPUP,
                            "Unable to load profile from db '9.xml'. Using blank profile.\n"));
    EXPECT_FALSE(Exists("9.xml.bad"));
    EXPECT_TRUE(profile.IsDirty());
}

TEST_F(ProfileTest, AFailedSaveLeavesTheOldFileAndTheProfileChanged) {
    Profile profile;
    profile.Create("3.xml");
    profile.SetName("Old");
    ASSERT_TRUE(profile.Save());
    std::string before = Read("3.xml");
    profile.SetName("New");
    KVI_SetSaveFaultHook([](const char *) { return false; });
    EXPECT_FALSE(profile.Save());
    KVI_SetSaveFaultHook(nullptr);
    EXPECT_EQ(before, Read("3.xml"));
    EXPECT_TRUE(profile.IsDirty());
    ASSERT_TRUE(profile.Save());
    EXPECT_EQ("New", DiskValue("3.xml", "!INFO", "name", "value"));
}

// The save-file names come from the profile's file: only the names the game gives saved games
// are deleted, never another player's profile or the score table.
TEST_F(ProfileTest, DeleteFilesTakesTheProfilesSavedGamesAndItsFileOnly) {
    struct Case {
        const char *savefile;
        bool deleted;
    } cases[] = {
        {"profiles/saves/save-game-001.dat", true},
        {"profiles/saves/save-game-999.dat", true},
        {"leaderboards-db.xml", false},
        {"profiles/2.xml", false},
        {"profiles/index.xml", false},
        {"profiles/saves/save-game-000.dat", false},
        {"profiles/saves/save-game-1000.dat", false},
        {"profiles/saves/save-game-01.dat", false},
        {"profiles/saves/save-game-001.dat.old", false},
        {"profiles/saves/../2.xml", false},
        {"/profiles/saves/save-game-002.dat", false},
    };
    Profile profile;
    profile.Create("5.xml");
    int timeline = 0;
    for (const Case &c : cases) {
        ASSERT_TRUE(boot.core.tree.WriteUser(c.savefile[0] == '/' ? c.savefile + 1 : c.savefile,
                                             "kept"));
        profile.SetValue("!TIMELINES", ("t" + std::to_string(timeline++)).c_str(), "savefile",
                         c.savefile);
    }
    profile.SetValue("!TIMELINES", "missing", "savefile", "profiles/saves/save-game-003.dat");
    profile.SetValue("!TIMELINES", "plain", "other", "x");
    ASSERT_TRUE(profile.Save());
    log->Clear();
    profile.DeleteFiles();
    for (const Case &c : cases)
        EXPECT_NE(c.deleted, TempTree::Exists(boot.core.tree.UserPath(
                                 c.savefile[0] == '/' ? c.savefile + 1 : c.savefile)))
            << c.savefile;
    EXPECT_FALSE(Exists("5.xml"));
    EXPECT_EQ(1, log->Count(RecordingLog::LOG, "Deleting save file "
                                               "'user://profiles/saves/save-game-003.dat' "
                                               "failed.\n"));
    EXPECT_EQ(1, log->Count(RecordingLog::PRINT, "Deleting file 'user://profiles/5.xml'\n"));
    EXPECT_EQ(nullptr, profile.GetDatabase());
    // The registry no longer holds it: a new profile of that name starts empty.
    Profile again;
    again.Create("5.xml");
    EXPECT_EQ(nullptr, again.GetValue("!TIMELINES", "t0", "savefile"));
}

} // namespace
