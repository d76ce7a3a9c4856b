// The profile list, the active profile and the index: start-up over what the user folder holds,
// numbering, creation and deletion, the settings the index keeps, log-in and the listener.
// Saving runs at once here; the save thread has its own tests.
#include "managers/profile-manager.h"

#include <string.h>

#include <filesystem>

#include "atomic-file.h"
#include "managers/game-hooks.h"
#include "profile-test-env.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

namespace {

// Counts the recorded calls of one stubbed function. The count runs on until
// FrameworkStubs::Reset(), so tests that check several cases reset it before the step they
// measure.
int Calls(const char *name) { return FrameworkStubs::Count(name); }

TEST_F(ProfileTest, TheFirstStartMakesOneActivePlayerAndTheFirstSaveWritesTheIndex) {
    // The translation and the window mode are set before the start because the start names the new
    // player, and the first save writes the mode that is current then.
    FrameworkStubs::SetTranslation("Player", "Spieler");
    ProgramRecord()->parms.windowed = false;
    Restart();
    ASSERT_EQ(1, g_ProfileManager.GetNumberOfProfiles());
    Profile *player = g_ActiveProfile;
    ASSERT_EQ(g_ProfileManager.GetProfileByIndex(0), player);
    EXPECT_STREQ("1.xml", player->GetFileName());
    EXPECT_EQ("Spieler", NameOf(player));
    EXPECT_EQ(1, log->Count(RecordingLog::LOG,
                            "Profiles database index doesn't exists. Creating new.\n"));
    // A start alone writes nothing: both files appear only with SaveProfiles().
    EXPECT_FALSE(Exists("1.xml"));
    EXPECT_FALSE(Exists("index.xml"));

    EXPECT_TRUE(g_ProfileManager.IndexNeedsSaving());
    EXPECT_TRUE(g_ProfileManager.SaveProfiles());
    // The three lists are compared in the order in which they stand in the file. Volumes are
    // written with two decimals, so 0.5 becomes "0.50".
    EXPECT_EQ("!PROFILE_INDEX !STATE !SETTINGS", DiskArrays("index.xml"));
    EXPECT_EQ("1.xml", DiskIds("index.xml", "!PROFILE_INDEX"));
    EXPECT_EQ("0", DiskValue("index.xml", "!STATE", "ACTIVE_PROFILE", "index"));
    EXPECT_EQ("SOUND_VOLUME MUSIC_VOLUME WINDOWED", DiskIds("index.xml", "!SETTINGS"));
    EXPECT_EQ("0.75", DiskValue("index.xml", "!SETTINGS", "SOUND_VOLUME", "value"));
    EXPECT_EQ("0.50", DiskValue("index.xml", "!SETTINGS", "MUSIC_VOLUME", "value"));
    EXPECT_EQ("0", DiskValue("index.xml", "!SETTINGS", "WINDOWED", "value"));
    EXPECT_EQ("Spieler", DiskValue("1.xml", "!INFO", "name", "value"));
    // The creation time and the test group have no value known beforehand, so only their presence
    // is checked; "(missing)" is what DiskValue gives for a value that is not there.
    EXPECT_NE("(missing)", DiskValue("1.xml", "!INFO", "time_created", "value"));
    EXPECT_NE("(missing)", DiskValue("1.xml", "!INFO", "testgroup", "value"));
    // Written at once, without a save thread.
    EXPECT_EQ(1, log->CountContaining(RecordingLog::PRINT,
                                      "Profile DB user://profiles/index.xml saving took "));
    EXPECT_EQ(0, log->CountContaining(RecordingLog::PRINT, "saving thread"));
    EXPECT_FALSE(g_ProfileManager.IndexNeedsSaving());

    // The next start finds it all again.
    Restart();
    EXPECT_EQ("Spieler", Names());
    EXPECT_EQ(0, log->CountContaining(RecordingLog::LOG, "index doesn't exists"));
}

TEST_F(ProfileTest, OnlyAVolumeChangeThatShowsInTwoDecimalsOrReachesSilenceNeedsAnIndexSave) {
    Restart();
    // Steps of 0.03 and 0.04 ask for no save, while one of 0.06 does. Zero is special: a step onto
    // it or away from it counts even when it is only 0.01.
    struct Case {
        bool music; // else the sound volume
        float from;
        float to;
        bool needs_saving;
    } cases[] = {
        {false, 0.75f, 0.78f, false},
        {false, 0.75f, 0.81f, true},
        {false, 0.75f, 0.71f, false},
        {false, 0.75f, 0.0f, true},
        {false, 0.0f, 0.01f, true},
        {false, 0.01f, 0.0f, true},
        {true, 0.5f, 0.53f, false},
        {true, 0.5f, 0.44f, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        auto set_volume = [&](float volume) {
            if (c.music)
                g_AudioManager.SetMusicVolumeValue(volume);
            else
                g_AudioManager.SetSoundVolume(volume);
        };
        // The starting volume is saved first, so the check after the second change compares
        // against exactly that value on disk and in the manager.
        set_volume(c.from);
        ASSERT_TRUE(g_ProfileManager.SaveProfiles());
        ASSERT_FALSE(g_ProfileManager.IndexNeedsSaving());
        set_volume(c.to);
        EXPECT_EQ(c.needs_saving, g_ProfileManager.IndexNeedsSaving());
        // Both volumes go back to their defaults, so the next row differs from the saved state in
        // only one of them once it has saved its own start.
        g_AudioManager.SetSoundVolume(0.75f);
        g_AudioManager.SetMusicVolumeValue(0.5f);
    }
    ASSERT_TRUE(g_ProfileManager.SaveProfiles());
    // The window mode is compared with the saved one and not remembered as "changed": switching it
    // and switching it back leaves nothing to save.
    ProgramRecord()->parms.windowed = !ProgramRecord()->parms.windowed;
    EXPECT_TRUE(g_ProfileManager.IndexNeedsSaving());
    ProgramRecord()->parms.windowed = !ProgramRecord()->parms.windowed;
    EXPECT_FALSE(g_ProfileManager.IndexNeedsSaving());
    // A changed global value asks for the next index save.
    g_ProfileManager.SetGlobalValue("GAME_CENTER_ENABLED", "0");
    EXPECT_STREQ("0", g_ProfileManager.GetGlobalValue("GAME_CENTER_ENABLED"));
    EXPECT_TRUE(g_ProfileManager.IndexNeedsSaving());
    g_ProfileManager.CreateProfile();
    EXPECT_TRUE(g_ProfileManager.IndexNeedsSaving());
    ASSERT_TRUE(g_ProfileManager.SaveProfiles());
    EXPECT_EQ("0", DiskValue("index.xml", "!SETTINGS", "GAME_CENTER_ENABLED", "value"));
    // CreateProfile() made the new profile active and the save recorded that, so going back to
    // profile 0 is a change the index has to store.
    g_ProfileManager.SetActiveProfileByIndex(0);
    EXPECT_TRUE(g_ProfileManager.IndexNeedsSaving());
}

TEST_F(ProfileTest, TheIndexSettingsAndActiveProfileAreTakenAtStart) {
    ASSERT_TRUE(WriteProfile("1.xml", "Ann"));
    ASSERT_TRUE(WriteProfile("2.xml", "Bob"));
    // Values from the index are brought into range. Volumes are held between 0 and 1, so "2.5"
    // gives 1 and "-1" gives 0; "loud" and "nan" give 0. "7" counts as windowed. An active index
    // outside the list, 5 or -1 with two profiles, falls back to the first.
    struct Case {
        const char *sound; // null: no node
        const char *music;
        const char *windowed;
        const char *active;
        float sound_volume;
        float music_volume;
        bool windowed_flag;
        const char *active_name;
    } cases[] = {
        {"0.30", "0.60", "0", "1", 0.3f, 0.6f, false, "Bob"},
        {"0.30", "0.60", "1", "0", 0.3f, 0.6f, true, "Ann"},
        {"loud", "2.5", "7", "5", 0.0f, 1.0f, true, "Ann"},
        {"-1", "nan", "0", "-1", 0.0f, 0.0f, false, "Ann"},
        {nullptr, nullptr, nullptr, nullptr, 0.75f, 0.5f, true, "Ann"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.sound ? c.sound : "-") << " "
                                        << (c.music ? c.music : "-"));
        std::vector<ProfileValue> values;
        if (c.sound)
            values.push_back({"!SETTINGS", "SOUND_VOLUME", "value", c.sound});
        if (c.music)
            values.push_back({"!SETTINGS", "MUSIC_VOLUME", "value", c.music});
        if (c.windowed)
            values.push_back({"!SETTINGS", "WINDOWED", "value", c.windowed});
        if (c.active)
            values.push_back({"!STATE", "ACTIVE_PROFILE", "index", c.active});
        ASSERT_TRUE(WriteIndex({"1.xml", "2.xml"}, values));
        // Known values are set before each start. They show that a node in the index replaces
        // them, and the last row, which has no nodes, shows that they otherwise stay as they are.
        g_AudioManager.SetSoundVolume(0.75f);
        g_AudioManager.SetMusicVolumeValue(0.5f);
        ProgramRecord()->parms.windowed = true;
        Restart();
        EXPECT_FLOAT_EQ(c.sound_volume, g_AudioManager.GetSoundVolume());
        EXPECT_FLOAT_EQ(c.music_volume, g_AudioManager.GetMusicVolume());
        EXPECT_EQ(c.windowed_flag, ProgramRecord()->parms.windowed);
        EXPECT_EQ(c.active_name, NameOf(g_ActiveProfile));
    }
}

TEST_F(ProfileTest, ANewProfileTakesTheFirstFileNameNoProfileAndNoFileHolds) {
    // 4.xml lies in the folder but is not in the index. It is not loaded, since the index does
    // list profiles, yet its name counts as taken. The first new profile fills the gap at 2.xml;
    // the second passes over 3 and 4 and gets 5.xml.
    ASSERT_TRUE(WriteProfile("1.xml", "Ann"));
    ASSERT_TRUE(WriteProfile("3.xml", "Cy"));
    ASSERT_TRUE(WriteProfile("4.xml", "not listed"));
    ASSERT_TRUE(WriteIndex({"1.xml", "3.xml"}));
    Restart();
    EXPECT_EQ("Ann,Cy", Names());
    Profile *second = g_ProfileManager.CreateProfile();
    ASSERT_NE(nullptr, second);
    EXPECT_STREQ("2.xml", second->GetFileName());
    EXPECT_EQ(second, g_ActiveProfile);
    Profile *third = g_ProfileManager.CreateProfile();
    ASSERT_NE(nullptr, third);
    EXPECT_STREQ("5.xml", third->GetFileName());
    // Profile 0 has a name: it is no temporary profile.
    EXPECT_EQ(0, log->CountContaining(RecordingLog::PRINT, "Detecting temporary profile"));
}

// Whatever keeps the index from listing the profiles, every file name the game writes is
// looked for, and the next save lists them all again. A damaged index is kept aside first.
TEST_F(ProfileTest, AnIndexThatListsNoProfileLeadsToEveryProfileFile) {
    // The reader passes over the first two elements, the declaration and the root.
    const std::string start = "<?xml version=\"1.0\"?>\n<root>\n";
    // This text names 1.xml but ends before its list is closed. The whole index then counts as
    // damaged and all four files are found, not just the one it names.
    const std::string cut = start + "<array id=\"!PROFILE_INDEX\">\n<node id=\"1.xml\" />\n";
    const std::string empty = start + "<array id=\"!PROFILE_INDEX\">\n</array>\n</root>\n";
    const std::string others = start + "<array id=\"!PROFILE_INDEX\">\n<node id=\"index.xml\" />\n"
                                       "<node id=\"../leaderboards-db.xml\" />\n</array>\n</root>\n";
    const std::string no_array = start + "</root>\n";
    // Damaged means that the index could not be read as one: cut short, or without a profile list.
    // An index with a readable list that names no usable profile leads to the same search, but
    // without a popup or a copy set aside.
    struct Case {
        const char *what;
        const char *bytes; // null: no index
        bool damaged;
    } cases[] = {
        {"no index", nullptr, false},
        {"cut short", cut.c_str(), true},
        {"a declaration only", "<?xml version=\"1.0\"?>\n", true},
        {"no array", no_array.c_str(), true},
        {"an empty list", empty.c_str(), false},
        {"only names of other files", others.c_str(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the folder keeps an index.xml.bad from one row out of the next, where its
        // absence may be expected.
        std::filesystem::remove_all(ProfilePath(""));
        // 64.xml carries the highest number the game uses for a profile file, so the search has to
        // reach its upper end.
        for (const char *file : {"1.xml", "10.xml", "11.xml", "64.xml"})
            ASSERT_TRUE(WriteProfile(file, file));
        ASSERT_TRUE(!c.bytes || Write("index.xml", c.bytes));
        Restart();
        EXPECT_EQ("1.xml,10.xml,11.xml,64.xml", Names());
        EXPECT_EQ(c.damaged ? 1 : 0,
                  log->Count(RecordingLog::POPUP,
                             "Unable to load profile from db 'index.xml'. Using blank profile.\n"));
        EXPECT_EQ(c.damaged, Exists("index.xml.bad"));
        if (c.damaged) {
            // The copy set aside must hold the same bytes as the damaged index, since the save
            // below writes a new index.xml.
            EXPECT_EQ(c.bytes, Read("index.xml.bad"));
        }
        ASSERT_TRUE(g_ProfileManager.SaveProfiles());
        EXPECT_EQ("1.xml 10.xml 11.xml 64.xml", DiskIds("index.xml", "!PROFILE_INDEX"));
    }
}

TEST_F(ProfileTest, IndexEntriesThatAreNoProfileFilesOrWithoutFileOrSeenBeforeAreLeftOut) {
    ASSERT_TRUE(WriteProfile("1.xml", "Ann"));
    ASSERT_TRUE(WriteProfile("2.xml", "Bob"));
    ASSERT_TRUE(boot.core.tree.WriteUser("leaderboards-db.xml", "<root>scores</root>"));
    // These files exist, so they are left out for their names alone: a leading zero, a number
    // above 64, a sign and a subfolder.
    for (const char *name : {"02.xml", "65.xml", "+3.xml", "sub/3.xml"})
        ASSERT_TRUE(WriteProfile(name, name));
    // Of the eleven entries, seven are no profile file names, the empty one among them, and are
    // logged as such. 9.xml has no file and the second 2.xml is a repeat; neither adds to that
    // count. 2.xml and 1.xml remain, in the order of the index.
    ASSERT_TRUE(WriteIndex({"2.xml", "index.xml", "9.xml", "2.xml", "../leaderboards-db.xml",
                            "02.xml", "65.xml", "+3.xml", "sub/3.xml", "", "1.xml"}));
    Restart();
    EXPECT_EQ("Bob,Ann", Names());
    // No profile may share the database of the index, or its values would end up among the index's
    // own lists.
    for (int i = 0; i < g_ProfileManager.GetNumberOfProfiles(); i++)
        EXPECT_NE(g_ProfileManager.GetProfileByIndex(i)->GetDatabase(),
                  g_DataMan.GetDatabase("user://profiles/index.xml"));
    EXPECT_EQ(7, log->CountContaining(RecordingLog::LOG, "which is no profile file"));
    // Leaving entries out already makes the index differ from the list in memory, so it is due for
    // saving without any further change.
    EXPECT_TRUE(g_ProfileManager.IndexNeedsSaving());
    ASSERT_TRUE(g_ProfileManager.SaveProfiles());
    EXPECT_EQ("2.xml 1.xml", DiskIds("index.xml", "!PROFILE_INDEX"));
    // Deleting both profiles takes their files only.
    g_ProfileManager.DeleteProfile(g_ProfileManager.GetProfileByIndex(0));
    // The first deletion moved Ann to index 0, so the same call now takes her. As she was the
    // last, a fresh profile is made at once; 1.xml and 2.xml still exist until the save, so it
    // gets 3.xml. The file of that name in the subfolder does not matter.
    g_ProfileManager.DeleteProfile(g_ProfileManager.GetProfileByIndex(0));
    ASSERT_TRUE(g_ProfileManager.SaveProfiles());
    EXPECT_EQ("<root>scores</root>", TempTree::Read(boot.core.tree.UserPath("leaderboards-db.xml")));
    EXPECT_EQ("3.xml", DiskIds("index.xml", "!PROFILE_INDEX"));
    EXPECT_TRUE(Exists("sub/3.xml"));
}

// A damaged index may hold a list twice: the save replaces every copy, so the next start reads
// the list that was saved and makes the same player active.
TEST_F(ProfileTest, ASaveReplacesEveryCopyOfTheIndexLists) {
    ASSERT_TRUE(WriteProfile("1.xml", "Ann"));
    ASSERT_TRUE(WriteProfile("2.xml", "Bob"));
    // The two copies disagree: the first lists only 2.xml with index 0 active, the second lists
    // 1.xml and 2.xml with index 1 active. The first copy is the one read, so Bob is the only
    // player.
    ASSERT_TRUE(Write("index.xml", "<?xml version=\"1.0\"?>\n<root>\n"
                                   "<array id=\"!PROFILE_INDEX\">\n<node id=\"2.xml\" />\n</array>\n"
                                   "<array id=\"!STATE\">\n<node id=\"ACTIVE_PROFILE\" index=\"0\" />\n"
                                   "</array>\n"
                                   "<array id=\"!PROFILE_INDEX\">\n<node id=\"1.xml\" />\n"
                                   "<node id=\"2.xml\" />\n</array>\n"
                                   "<array id=\"!STATE\">\n<node id=\"ACTIVE_PROFILE\" index=\"1\" />\n"
                                   "</array>\n</root>\n"));
    Restart();
    EXPECT_EQ("Bob", Names());
    // The changed global value makes sure that the index is due, so the save below really rewrites
    // it.
    g_ProfileManager.SetGlobalValue("GAME_CENTER_ENABLED", "1");
    ASSERT_TRUE(g_ProfileManager.SaveProfiles());
    Restart();
    EXPECT_EQ("Bob", Names());
    EXPECT_EQ("Bob", NameOf(g_ActiveProfile));
}

TEST_F(ProfileTest, AChangedGlobalValueIsWrittenByTheNextSave) {
    Restart();
    // The first save stores the defaults, so that only the global value can ask for the next one.
    ASSERT_TRUE(g_ProfileManager.SaveProfiles());
    ASSERT_FALSE(g_ProfileManager.IndexNeedsSaving());
    g_ProfileManager.SetGlobalValue("GAME_CENTER_ENABLED", "1");
    EXPECT_TRUE(g_ProfileManager.IndexNeedsSaving());
    ASSERT_TRUE(g_ProfileManager.SaveProfiles());
    EXPECT_FALSE(g_ProfileManager.IndexNeedsSaving());
    g_ProfileManager.SetGlobalValue("GAME_CENTER_ENABLED", "1");
    EXPECT_FALSE(g_ProfileManager.IndexNeedsSaving()) << "the same value is no change";
    g_ProfileManager.SetGlobalValue("GAME_CENTER_ENABLED", "0");
    ASSERT_TRUE(g_ProfileManager.SaveProfiles());
    EXPECT_EQ("0", DiskValue("index.xml", "!SETTINGS", "GAME_CENTER_ENABLED", "value"));
    // After a new start the value can only come from the index on disk.
    Restart();
    EXPECT_STREQ("0", g_ProfileManager.GetGlobalValue("GAME_CENTER_ENABLED"));
}

TEST_F(ProfileTest, ADamagedProfileIsKeptAsideAndItsPlaceTakenByABlankOne) {
    ASSERT_TRUE(WriteProfile("1.xml", "Ann"));
    std::string damaged = DatabaseText({{"!INFO", "name", "value", "Bob"},
                                        {"MAP", "cell_1", "stars", "3"}});
    // Dropping the last 30 characters removes the closing end of the text, so the file can no
    // longer be read as a database.
    damaged.resize(damaged.size() - 30);
    ASSERT_TRUE(Write("2.xml", damaged));
    ASSERT_TRUE(WriteIndex({"1.xml", "2.xml"}));
    Restart();
    EXPECT_EQ(1, log->Count(RecordingLog::POPUP,
                            "Unable to load profile from db '2.xml'. Using blank profile.\n"));
    // The blank profile keeps the second place in the list with an empty name, hence the trailing
    // comma.
    EXPECT_EQ("Ann,", Names());
    EXPECT_EQ(damaged, Read("2.xml.bad"));
    // Saving writes the blank profile to 2.xml under the same entry in the index. The damaged
    // bytes stay untouched in 2.xml.bad, so the player's data can still be looked at.
    ASSERT_TRUE(g_ProfileManager.SaveProfiles());
    EXPECT_EQ("", DiskValue("2.xml", "!INFO", "name", "value"));
    EXPECT_EQ(damaged, Read("2.xml.bad"));
    EXPECT_EQ("1.xml 2.xml", DiskIds("index.xml", "!PROFILE_INDEX"));
}

TEST_F(ProfileTest, ADeletedProfileKeepsItsFileAndItsNameUntilTheNextSave) {
    ASSERT_TRUE(WriteProfile("1.xml", "Ann"));
    const std::string saved_game = "profiles/saves/save-game-007.dat";
    // Bob's profile names a saved game in its timeline values. It is an extra file that belongs to
    // him and has to go together with the profile.
    ASSERT_TRUE(WriteProfile("2.xml", "Bob", {{"!TIMELINES", "main", "savefile", saved_game}}));
    ASSERT_TRUE(boot.core.tree.WriteUser(saved_game, "state"));
    ASSERT_TRUE(WriteIndex({"1.xml", "2.xml"}, {{"!STATE", "ACTIVE_PROFILE", "index", "1"}}));
    Restart();
    Profile *bob = g_ActiveProfile;
    ASSERT_EQ("Bob", NameOf(bob));
    // Bob has a file on disk, so he is only marked. He leaves the list at once and the first
    // profile becomes active, but nothing is removed from the folder yet.
    EXPECT_TRUE(g_ProfileManager.DeleteProfile(bob));
    EXPECT_EQ(1, log->Count(RecordingLog::PRINT, "Marking profile 'Bob' for deletion.\n"));
    EXPECT_EQ("Ann", Names());
    EXPECT_EQ("Ann", NameOf(g_ActiveProfile));
    EXPECT_TRUE(Exists("2.xml"));
    // 2.xml still exists, so its name is not given out again and the new profile gets 3.xml.
    Profile *next = g_ProfileManager.CreateProfile();
    ASSERT_NE(nullptr, next);
    EXPECT_STREQ("3.xml", next->GetFileName());

    // The save carries out the deletion: the profile file and its saved game go, the index lists
    // the remaining two, and 2.xml is free again.
    ASSERT_TRUE(g_ProfileManager.SaveProfiles());
    EXPECT_EQ(1, log->Count(RecordingLog::PRINT, "Deleting profiles marked for deletion.\n"));
    EXPECT_FALSE(Exists("2.xml"));
    EXPECT_FALSE(TempTree::Exists(boot.core.tree.UserPath(saved_game)));
    EXPECT_EQ("1.xml 3.xml", DiskIds("index.xml", "!PROFILE_INDEX"));
    EXPECT_STREQ("2.xml", g_ProfileManager.GetFreeProfileFileName());
}

TEST_F(ProfileTest, AProfileMarkedForDeletionComesBackWhenTheListIsLoadedBeforeASave) {
    ASSERT_TRUE(WriteProfile("1.xml", "Ann"));
    ASSERT_TRUE(WriteProfile("2.xml", "Bob"));
    ASSERT_TRUE(WriteIndex({"1.xml", "2.xml"}));
    Restart();
    ASSERT_TRUE(g_ProfileManager.DeleteProfile(g_ProfileManager.GetProfileByIndex(1)));
    EXPECT_EQ("Ann", Names());
    // Until a save runs, neither the index nor the file knows of the deletion, so loading reads
    // both profiles back and the mark is gone.
    g_ProfileManager.LoadProfiles();
    EXPECT_EQ("Ann,Bob", Names());
    EXPECT_TRUE(Exists("2.xml"));
}

TEST_F(ProfileTest, DeletingTheOnlyProfileMakesAFreshOneActive) {
    Restart();
    // This player was never saved and has no file, so it is deleted at once instead of being
    // marked, and 1.xml is free for its replacement.
    Profile *only = g_ActiveProfile;
    ASSERT_NE(nullptr, only);
    EXPECT_TRUE(g_ProfileManager.DeleteProfile(only));
    EXPECT_EQ(1, log->Count(RecordingLog::PRINT, "Deleting profile 'Player' (#0)\n"));
    ASSERT_EQ(1, g_ProfileManager.GetNumberOfProfiles());
    ASSERT_NE(nullptr, g_ActiveProfile);
    EXPECT_EQ(g_ProfileManager.GetProfileByIndex(0), g_ActiveProfile);
    EXPECT_EQ("", NameOf(g_ActiveProfile));
    // It took the free name, and with it a database of its own.
    EXPECT_STREQ("1.xml", g_ActiveProfile->GetFileName());
    // Writing a name through to the disk shows that the replacement is stored in 1.xml under its
    // own values.
    g_ActiveProfile->SetName("Dee");
    ASSERT_TRUE(g_ProfileManager.SaveProfiles());
    EXPECT_EQ("Dee", DiskValue("1.xml", "!INFO", "name", "value"));

    // A saved only profile is marked instead, and its replacement does not take its name.
    EXPECT_TRUE(g_ProfileManager.DeleteProfile(g_ActiveProfile));
    ASSERT_NE(nullptr, g_ActiveProfile);
    EXPECT_STREQ("2.xml", g_ActiveProfile->GetFileName());
    EXPECT_FALSE(g_ProfileManager.DeleteProfile(nullptr));
}

TEST_F(ProfileTest, AnUnnamedProfileAtTheTopGoesWhenAnotherIsMade) {
    Restart();
    // An empty name at index 0 is what marks a temporary profile. CreateProfile() removes it, so
    // the list still holds one profile, with the new one at index 0.
    g_ActiveProfile->SetName("");
    Profile *made = g_ProfileManager.CreateProfile();
    EXPECT_EQ(1, log->Count(RecordingLog::PRINT,
                            "Detecting temporary profile at index #0, deleting it..\n"));
    ASSERT_EQ(1, g_ProfileManager.GetNumberOfProfiles());
    EXPECT_EQ(made, g_ProfileManager.GetProfileByIndex(0));
    EXPECT_EQ(made, g_ActiveProfile);
}

TEST_F(ProfileTest, WhenEveryFileNameIsTakenNoProfileIsMade) {
    for (int n = 1; n <= PROFILE_MAX_FILES; n++)
        ASSERT_TRUE(WriteProfile(std::to_string(n) + ".xml", "P" + std::to_string(n)));
    Restart();
    ASSERT_EQ(PROFILE_MAX_FILES, g_ProfileManager.GetNumberOfProfiles());
    Profile *active = g_ActiveProfile;
    // With an empty log, the list of popups can be compared as a whole: exactly one message, and
    // no other popup beside it.
    log->Clear();
    EXPECT_EQ(nullptr, g_ProfileManager.CreateProfile());
    EXPECT_EQ((std::vector<std::string>{"Too many profiles files in <userdata>/profiles folder.\n"}),
              log->Texts(RecordingLog::POPUP));
    EXPECT_EQ(active, g_ActiveProfile);
    EXPECT_EQ(PROFILE_MAX_FILES, g_ProfileManager.GetNumberOfProfiles());
    // GetFreeProfileFileName() answers null when all 64 names are taken, so callers have to check
    // it before using the text.
    EXPECT_EQ(nullptr, g_ProfileManager.GetFreeProfileFileName());
}

TEST_F(ProfileTest, ANameIsValidWhenSomethingIsLeftAndNoProfileHasIt) {
    Restart();
    g_ActiveProfile->SetName("Player");
    std::string long_name(600, 'a');
    // The new profile is active from here on, with a name of 511 letters. The name of 600 equal
    // letters is refused while it exists.
    g_ProfileManager.CreateProfile()->SetName(std::string(511, 'a').c_str());
    // Leading spaces and tabs and trailing spaces are ignored, so " Player " is taken. A trailing
    // tab stays part of the name and upper and lower case differ, so "Player\t" and "player" are
    // free. Null is answered with false.
    struct Case {
        const char *name;
        bool valid;
    } cases[] = {
        {"", false},           {"   ", false},        {" \t ", false},
        {"Player", false},     {" Player ", false},   {"\tPlayer  ", false},
        {"Player\t", true},    {"player", true},      {"Ann", true},
        {long_name.c_str(), false}, {nullptr, false},
    };
    for (const Case &c : cases) {
        // A std::string must not be built from null, so that row gets a label of its own. Long
        // names are shortened to keep the trace readable.
        SCOPED_TRACE(c.name ? std::string(c.name).substr(0, 20) : "(null)");
        EXPECT_EQ(c.valid, g_ProfileManager.IsProfileNameValid(c.name));
    }
    EXPECT_EQ(g_ActiveProfile, g_ProfileManager.GetProfileByName(std::string(511, 'a').c_str()));
    EXPECT_EQ(nullptr, g_ProfileManager.GetProfileByName("Ann"));
}

TEST_F(ProfileTest, ActivationIsToldOnlyOnceTheGameIsReady) {
    Restart();
    g_ProfileManager.SetProfileChangeListener(GetGameHooks().profile_listener);
    Profile *first = g_ActiveProfile;
    // A new profile is told to the listener as created right away. Its activation is held back
    // until the game has signalled that it is ready.
    Profile *second = g_ProfileManager.CreateProfile();
    EXPECT_EQ(1, Calls("ProfileChangeListener::OnProfileCreated"));
    EXPECT_EQ(0, Calls("ProfileChangeListener::OnProfileActivated"));
    EXPECT_TRUE(Exists("index.xml")); // a new profile is saved at once with a listener
    g_ProfileManager.SetActiveProfile(first);
    EXPECT_EQ(0, Calls("ProfileChangeListener::OnProfileActivated"));

    log->Clear();
    // A null profile is refused with a popup and the active one stays.
    g_ProfileManager.SetActiveProfile(nullptr);
    EXPECT_EQ(1, log->Count(RecordingLog::POPUP,
                            "ProfileManager::SetActiveProfile Trying to set null profile!"));
    EXPECT_EQ(first, g_ActiveProfile);

    // Becoming ready tells of the active profile once, and switching to the second tells once
    // more. Setting the same profile again is no activation, so the count ends at 2.
    g_ProfileManager.SetReadyToLogInProfiles();
    g_ProfileManager.SetActiveProfile(second);
    g_ProfileManager.SetActiveProfile(second);
    EXPECT_EQ(2, Calls("ProfileChangeListener::OnProfileActivated"));
    EXPECT_TRUE(second->IsDirty()); // so that its play time is written with the next save
}

TEST_F(ProfileTest, BeingReadyToLogInTellsTheListenerOnceAndSaves) {
    // A profile without any play time counts as new, so the listener is told of its creation
    // before the game goes on; with 2000 ms played only the activation is told. Without a listener
    // nothing is told and nothing is saved.
    struct Case {
        const char *what;
        bool listener;
        int active_ms;
        int created;
        int activated;
        bool saved;
    } cases[] = {
        {"new profile", true, 0, 1, 1, true},
        {"played before", true, 2000, 0, 1, true},
        {"no listener", false, 0, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Without these two files the start makes a new player with no play time, whatever the row
        // before has saved.
        remove(ProfilePath("index.xml").c_str());
        remove(ProfilePath("1.xml").c_str());
        g_ProfileManager.SetProfileChangeListener(nullptr);
        Restart();
        g_ActiveProfile->AddActiveTime(c.active_ms / 1000.0f);
        g_ProfileManager.SetProfileChangeListener(c.listener ? GetGameHooks().profile_listener
                                                             : nullptr);
        // Only calls made by the log-in itself should count, so the counts are cleared after the
        // start and the listener are in place.
        FrameworkStubs::Reset();
        g_ProfileManager.SetReadyToLogInProfiles();
        // The repeated call must do nothing: the counts below would be doubled otherwise.
        g_ProfileManager.SetReadyToLogInProfiles();
        EXPECT_TRUE(g_ProfileManager.IsReadyToLogIn());
        EXPECT_EQ(c.created, Calls("ProfileChangeListener::OnProfileCreated"));
        EXPECT_EQ(c.activated, Calls("ProfileChangeListener::OnProfileActivated"));
        EXPECT_EQ(c.saved, Exists("index.xml"));
        EXPECT_EQ(c.saved, Exists("1.xml"));
    }
    g_ProfileManager.SetProfileChangeListener(nullptr);
}

// A second start-up in one process (the framework started again) begins without the first one's
// listener: the profile it makes is neither told to it nor saved for it before the game, at its
// late start-up, gives its listener again; then the profile gets its defaults once.
TEST_F(ProfileTest, AStartUpAgainForgetsTheEarlierListenerUntilTheGameGivesItsOwn) {
    Restart();
    g_ProfileManager.SetProfileChangeListener(GetGameHooks().profile_listener);
    g_ProfileManager.SetReadyToLogInProfiles();
    ASSERT_TRUE(Exists("index.xml"));
    // With both files gone the second start makes a new player again, which is the case where a
    // listener left over from the first start would be told and would cause a save.
    remove(ProfilePath("index.xml").c_str());
    remove(ProfilePath("1.xml").c_str());
    FrameworkStubs::Reset();

    Restart();
    EXPECT_EQ(0, Calls("ProfileChangeListener::OnProfileCreated"));
    EXPECT_FALSE(Exists("index.xml")) << "nothing written before the game listens";
    EXPECT_FALSE(Exists("1.xml"));

    g_ProfileManager.SetProfileChangeListener(GetGameHooks().profile_listener);
    // The start has also dropped the earlier readiness. Had it stayed, this call would do nothing
    // and neither count below would reach 1.
    g_ProfileManager.SetReadyToLogInProfiles();
    EXPECT_EQ(1, Calls("ProfileChangeListener::OnProfileCreated"));
    EXPECT_EQ(1, Calls("ProfileChangeListener::OnProfileActivated"));
    EXPECT_TRUE(Exists("1.xml"));
}

TEST_F(ProfileTest, PlayTimeCountsOnceTheGameIsReadyOrWhenNobodyListens) {
    Restart();
    // Time comes in seconds and is kept in milliseconds: 0.5 gives 500. With no listener there is
    // nobody to wait for, so it counts at once.
    g_ProfileManager.Update(0.5f);
    EXPECT_EQ(500, g_ActiveProfile->GetActiveTime());
    g_ProfileManager.SetProfileChangeListener(GetGameHooks().profile_listener);
    // Now a listener is set but the game is not ready, so this half second is not counted. After
    // the signal a quarter of a second brings the total to 750.
    g_ProfileManager.Update(0.5f);
    EXPECT_EQ(500, g_ActiveProfile->GetActiveTime());
    g_ProfileManager.SetReadyToLogInProfiles();
    g_ProfileManager.Update(0.25f);
    EXPECT_EQ(750, g_ActiveProfile->GetActiveTime());
    g_ProfileManager.SetProfileChangeListener(nullptr);
}

TEST_F(ProfileTest, ADeveloperIsToldToSignalTheLogInOnceTheLoadingScreenIsGone) {
    const char *reminder =
        "Add call to ProfileManager::SetReadyToLogInProfiles() before leaving Loading screen and "
        "after you've loaded and initialized all your stuff.";
    // The popup needs five things together: developer mode, every screen preloaded, a listener, no
    // log-in signal yet, and no loading screen in the stack. The first row has them all; each
    // later row changes exactly one and must stay silent.
    struct Case {
        const char *what;
        bool developer;
        bool preloaded;
        bool listener;
        bool ready;
        bool loading_in_stack;
        bool reminded;
    } cases[] = {
        {"left the loading screen too early", true, true, true, false, false, true},
        {"still loading", true, true, true, false, true, false},
        {"not all preloaded", true, false, true, false, false, false},
        {"ready", true, true, true, true, false, false},
        {"no listener", true, true, false, false, false, false},
        {"not a developer", false, true, true, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FrameworkStubs::Reset();
        g_ProfileManager.SetProfileChangeListener(nullptr);
        // The start clears the readiness that an earlier row may have signalled, so ready is true
        // only in the row that asks for it.
        Restart();
        ProgramRecord()->parms.developer_mode = c.developer;
        g_ScreenManager.SetAllScreensPreloaded(c.preloaded);
        g_ProfileManager.SetProfileChangeListener(c.listener ? GetGameHooks().profile_listener
                                                             : nullptr);
        if (c.ready)
            g_ProfileManager.SetReadyToLogInProfiles();
        if (c.loading_in_stack)
            g_ScreenManager.PushScreen(Screen::GetScreen("Loading"), 0);
        // Popups from the preparation are dropped, so only what Update() reports is counted.
        log->Clear();
        g_ProfileManager.Update(0.016f);
        EXPECT_EQ(c.reminded ? 1 : 0, log->Count(RecordingLog::POPUP, reminder));
    }
    ProgramRecord()->parms.developer_mode = false;
    g_ProfileManager.SetProfileChangeListener(nullptr);
}

TEST_F(ProfileTest, WhatASocialServiceTellsIsStoredInTheActiveProfile) {
    Restart();
    // Builds a social event from its three texts: service, key and value. The event is zeroed
    // first so that fields not set here hold no leftovers, and the casts are needed because the
    // text fields are not const.
    auto social = [](const char *service, const char *key, const char *text) {
        KvEvent event;
        memset(&event, 0, sizeof(event));
        event.type = KV_EVENT_SOCIAL;
        event.social.texts[0] = (char *)service;
        event.social.texts[1] = (char *)key;
        event.social.texts[2] = (char *)text;
        return g_ProfileManager.OnSocialEvent(&event);
    };
    // For the five handled keys the value is stored in SOCIAL_DATA under the key without its
    // "USER_DATA_" prefix, such as "GENDER". An unknown key, another service or no service name
    // makes the call return false.
    struct Case {
        const char *service;
        const char *key;
        const char *value_name; // null: not handled
    } cases[] = {
        {"facebook", "USER_DATA_GENDER", "GENDER"},
        {"facebook", "USER_DATA_LOCATION", "LOCATION"},
        {"facebook", "USER_DATA_FIRST_NAME", "FIRST_NAME"},
        {"facebook", "USER_DATA_BIRTHDAY", "BIRTHDAY"},
        {"facebook", "USER_DATA_FACEBOOK_ID", "FACEBOOK_ID"},
        {"facebook", "USER_DATA_SHOE_SIZE", nullptr},
        {"twitter", "USER_DATA_GENDER", nullptr},
        {nullptr, "USER_DATA_GENDER", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // The file is removed before each event, so the value found on disk below must have been
        // saved by handling this very event, with no call to SaveProfiles() here.
        remove(ProfilePath("1.xml").c_str());
        EXPECT_EQ(c.value_name != nullptr, social(c.service, c.key, "text"));
        if (!c.value_name)
            continue;
        EXPECT_STREQ("text", g_ActiveProfile->GetValue("SOCIAL_DATA", c.value_name, "value"));
        EXPECT_EQ("text", DiskValue("1.xml", "SOCIAL_DATA", c.value_name, "value"));
    }
    // An event of another type is declined, so false tells the caller that it was not handled
    // here.
    KvEvent other;
    memset(&other, 0, sizeof(other));
    other.type = KV_EVENT_CUSTOM;
    EXPECT_FALSE(g_ProfileManager.OnSocialEvent(&other));
}

TEST_F(ProfileTest, AFailedIndexSaveIsReportedAndTriedAgain) {
    Restart();
    // The hook answers false for the path of the index, which makes that one write fail, and true
    // for every other file.
    KVI_SetSaveFaultHook([](const char *path) { return strstr(path, "index.xml") == nullptr; });
    EXPECT_FALSE(g_ProfileManager.SaveProfiles());
    // The hook is taken away before the checks, so the second save can succeed and later tests
    // write normally.
    KVI_SetSaveFaultHook(nullptr);
    EXPECT_FALSE(Exists("index.xml"));
    // One failed file does not stop the others: the profile itself was written. The index stays
    // due, which is what lets the next SaveProfiles() write it with no new change.
    EXPECT_TRUE(Exists("1.xml"));
    EXPECT_TRUE(g_ProfileManager.IndexNeedsSaving());
    EXPECT_TRUE(g_ProfileManager.SaveProfiles());
    EXPECT_EQ("1.xml", DiskIds("index.xml", "!PROFILE_INDEX"));
}

} // namespace
