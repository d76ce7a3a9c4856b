// test-labels: threads
// Profiles written on "ProfileSave" threads: what the wait promises, which text stays when saves
// queue up, a save that fails before its rename, deletions while saves wait, and many saves of
// several profiles with loads between (also run under ThreadSanitizer).
#include <dirent.h>

#include <string>
#include <vector>

#include "atomic-file.h"
#include "managers/feature-manager.h"
#include "profile-test-env.h"

namespace {

class ProfileSavingTest : public ProfileTest {
  protected:
    void SetUp() override {
        g_ProfileManager.SetProfileChangeListener(nullptr);
        Boot("");
        ASSERT_TRUE(g_FeatureManager.UsesMultithreadedSaving());
        Restart();
        saving = kv->GetMutex("ProfileSaving");
        ASSERT_NE(nullptr, saving);
    }
    void TearDown() override {
        g_ProfileManager.WaitForSaving();
        KVI_SetSaveFaultHook(nullptr);
        ProfileTest::TearDown();
    }
    std::vector<std::string> FilesInProfiles() const {
        std::vector<std::string> names;
        DIR *dir = opendir(boot.core.tree.UserPath("profiles").c_str());
        if (!dir)
            return names;
        while (dirent *entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
        return names;
    }
    KvMutex *saving = nullptr;
};

TEST_F(ProfileSavingTest, TheWaitReturnsOnlyOnceAJustStartedSaveIsWritten) {
    for (int round = 0; round < 20; round++) {
        SCOPED_TRACE(round);
        g_ActiveProfile->SetValue("T", "round", "value", std::to_string(round).c_str());
        ASSERT_TRUE(g_ProfileManager.SaveProfiles());
        g_ProfileManager.WaitForSaving();
        EXPECT_EQ(std::to_string(round), DiskValue("1.xml", "T", "round", "value"));
    }
    EXPECT_GE(log->CountContaining(RecordingLog::PRINT,
                                   "Profile DB user://profiles/1.xml saving thread info compiled "
                                   "in "),
              20);
    EXPECT_GE(log->CountContaining(RecordingLog::PRINT,
                                   "DB user://profiles/1.xml saving thread completed in "),
              20);
    EXPECT_EQ(0, log->CountContaining(RecordingLog::PRINT, "saving took"));
}

// Threads waiting for the mutex take it in no fixed order; the oldest text must never be the
// last one written.
TEST_F(ProfileSavingTest, TheNewestTextStaysWhenSavesOfOneFileQueueUp) {
    for (int round = 0; round < 10; round++) {
        SCOPED_TRACE(round);
        kv->LockMutex(saving);
        std::string last;
        for (int save = 0; save < 4; save++) {
            last = std::to_string(round * 10 + save);
            g_ActiveProfile->SetValue("T", "n", "value", last.c_str());
            ASSERT_TRUE(g_ActiveProfile->Save());
        }
        kv->UnlockMutex(saving);
        g_ProfileManager.WaitForSaving();
        EXPECT_EQ(last, DiskValue("1.xml", "T", "n", "value"));
    }
}

TEST_F(ProfileSavingTest, ASaveThatFailsBeforeItsRenameLeavesTheOldFile) {
    g_ActiveProfile->SetName("Old");
    ASSERT_TRUE(g_ProfileManager.SaveProfiles());
    g_ProfileManager.WaitForSaving();
    std::string before = Read("1.xml");
    ASSERT_NE("", before);

    g_ActiveProfile->SetName("New");
    KVI_SetSaveFaultHook([](const char *) { return false; });
    EXPECT_TRUE(g_ActiveProfile->Save()); // handed over; the thread reports the failure
    g_ProfileManager.WaitForSaving();
    KVI_SetSaveFaultHook(nullptr);
    EXPECT_EQ(before, Read("1.xml"));
    EXPECT_EQ(1, log->Count(RecordingLog::LOG, "ProfileSave: 'user://profiles/1.xml' could not "
                                               "be written; the file is as it was.\n"));
    EXPECT_EQ(2u, FilesInProfiles().size()); // 1.xml and index.xml, no temporary file left
}

TEST_F(ProfileSavingTest, AProfileDeletedWhileItsSaveWaitsStaysDeleted) {
    for (int round = 0; round < 10; round++) {
        SCOPED_TRACE(round);
        Profile *doomed = g_ProfileManager.CreateProfile();
        ASSERT_NE(nullptr, doomed);
        std::string file = doomed->GetFileName();
        kv->LockMutex(saving);
        doomed->SetName("doomed");
        ASSERT_TRUE(doomed->Save());
        kv->UnlockMutex(saving);
        ASSERT_TRUE(g_ProfileManager.DeleteProfile(doomed));
        ASSERT_TRUE(g_ProfileManager.SaveProfiles());
        g_ProfileManager.WaitForSaving();
        EXPECT_FALSE(Exists(file)) << file;
        EXPECT_EQ("1.xml", DiskIds("index.xml", "!PROFILE_INDEX"));
    }
}

TEST_F(ProfileSavingTest, TheShutdownWaitsForASaveAskedForJustBefore) {
    boot.Frame(); // the program's start, so that the core's shutdown reaches it
    kv->LockMutex(saving);
    g_ActiveProfile->SetName("Last");
    ASSERT_TRUE(g_ProfileManager.SaveProfiles());
    kv->UnlockMutex(saving);
    boot.core.Shutdown();
    EXPECT_EQ("Last", DiskValue("1.xml", "!INFO", "name", "value"));
}

TEST_F(ProfileSavingTest, ManySavesOfSeveralProfilesWithLoadsBetweenKeepTheLastTexts) {
    for (int i = 0; i < 3; i++)
        ASSERT_NE(nullptr, g_ProfileManager.CreateProfile());
    ASSERT_TRUE(g_ProfileManager.SaveProfiles());
    for (int round = 0; round < 30; round++) {
        for (int p = 0; p < g_ProfileManager.GetNumberOfProfiles(); p++) {
            Profile *profile = g_ProfileManager.GetProfileByIndex(p);
            profile->SetValueFormatted("T", "n", "value", "%d", round * 10 + p);
            profile->ChangeStatisticsInt("saves", 1);
            if (round % 4 == p) {
                ASSERT_TRUE(profile->Save());
            }
        }
        g_AudioManager.SetSoundVolume((round % 5) / 4.0f);
        ASSERT_TRUE(g_ProfileManager.SaveProfiles());
        if (round % 7 == 6) {
            g_ProfileManager.LoadProfiles();
            ASSERT_EQ(4, g_ProfileManager.GetNumberOfProfiles());
            for (int p = 0; p < 4; p++) {
                Profile *profile = g_ProfileManager.GetProfileByIndex(p);
                EXPECT_STREQ(std::to_string(round * 10 + p).c_str(),
                             profile->GetValue("T", "n", "value"));
                EXPECT_EQ(round + 1, profile->GetStatisticsInt("saves"));
            }
        }
    }
    g_ProfileManager.WaitForSaving();
    for (int p = 0; p < 4; p++) {
        std::string file = g_ProfileManager.GetProfileByIndex(p)->GetFileName();
        EXPECT_EQ(std::to_string(290 + p), DiskValue(file, "T", "n", "value")) << file;
        EXPECT_EQ("30", DiskValue(file, "STATS", "saves", "int")) << file;
    }
    EXPECT_EQ("1.00", DiskValue("index.xml", "!SETTINGS", "SOUND_VOLUME", "value"));
}

} // namespace
