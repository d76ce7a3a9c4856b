// The audio manager over a headless core with a recording sound implementation: what it asks of
// the engine's sound and music rows, compared at the interface table.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework-boot.h"
#include "framework-stubs.h"
#include "korva-interface.h"
#include "kv-recorder.h"
#include "managers/audio-manager.h"
#include "recording-log.h"
#include "recording-sound.h"
#include "screen-manager-test-access.h"
#include "screens/screen-manager.h"

namespace {

using Numbers = std::vector<double>;

// Each test boots through BootWith with the features it needs, then drives the global
// g_AudioManager and compares the numbers that reach the engine's rows. The manager's own
// arithmetic is checked this way without any sound being played.
class AudioManagerTest : public ::testing::Test {
  protected:
    // Only prepares. The sound factory and the files have to be in place before BootWith starts
    // the core.
    void SetUp() override {
        sound.load_everything = true;
        boot.core.platform.sound_imp_factory = [this] { return &sound; };
        // The sounds the tests name are files: a name of no file takes no record.
        for (const char *file :
             {"sfx/click.wav", "sfx/bang.wav", "music/theme.ogg", "music/battle.ogg"})
            ASSERT_TRUE(boot.core.tree.WriteRes(file, "RIFF"));
    }

    // The manager is a global that outlives the fixture. Putting a fresh one in its place keeps
    // volumes, queued sounds, suppression and the ban on music from reaching the next test.
    void TearDown() override {
        recorder.reset();
        g_AudioManager = AudioManager();
    }

    // The recorder is made after the boot, so calls made while starting up are not among the rows
    // a test counts.
    void BootWith(const std::string &features) {
        boot.Configure(features);
        ASSERT_TRUE(boot.Boot());
        recorder.reset(new KvRecorder());
    }

    // The numbers of every call of one row since the last Clear.
    std::vector<Numbers> Rows(const std::string &row) const {
        // One entry per call in the order of the calls, each with all the numbers of that call. An
        // empty result means the row was not used.
        std::vector<Numbers> numbers;
        for (const KvRecorder::Call &call : recorder->Calls(row))
            numbers.push_back(call.numbers);
        return numbers;
    }

    // Names are given without their extension: "sfx/click" finds the record for sfx/click.wav. A
    // missing sound fails the test but does not end it.
    KvSound *Sound(const char *name) {
        KvSound *found = kv->GetSound(name);
        EXPECT_NE(nullptr, found) << name;
        return found;
    }

    // Declared before boot and therefore destroyed after it, because the core is handed a plain
    // pointer to this object.
    RecordingSound sound;
    FrameworkBoot boot;
    std::unique_ptr<KvRecorder> recorder;
};

// The start volume is 0.75, and LOW_INITIAL_VOLUME halves it to 0.375. Sound and music get the
// same value.
TEST(AudioManagerStart, IsAtThreeQuartersOrAtHalfThatForALowInitialVolume) {
    struct Case {
        const char *features;
        float volume;
    } cases[] = {{"NEWS", 0.75f}, {"LOW_INITIAL_VOLUME", 0.375f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.features);
        FrameworkBoot boot;
        boot.Configure(c.features);
        ASSERT_TRUE(boot.Boot());
        EXPECT_FLOAT_EQ(c.volume, g_AudioManager.GetSoundVolume());
        // Moves both volumes away from their start values, so the checks after Initialize show
        // that it sets them again.
        g_AudioManager.SetSoundVolume(0.1f);
        g_AudioManager.SetMusicVolumeValue(0.1f);
        // Created after the boot, which leaves only the line of the explicit Initialize call to be
        // counted.
        RecordingLog log;
        EXPECT_TRUE(g_AudioManager.Initialize());
        EXPECT_FLOAT_EQ(c.volume, g_AudioManager.GetSoundVolume());
        EXPECT_FLOAT_EQ(c.volume, g_AudioManager.GetMusicVolume());
        ASSERT_EQ(1u, log.Lines().size());
        EXPECT_EQ(RecordingLog::LOG, log.Lines()[0].kind);
        EXPECT_EQ(KV_LOG_SYSTEM, log.Lines()[0].level);
        EXPECT_EQ("AudioManager::Initialize.\n", log.Lines()[0].text);
    }
    // This test has no fixture to reset the global, so it does so itself.
    g_AudioManager = AudioManager();
}

// The asked volume is first limited to 0 to 1 and then multiplied. At a sound volume of 0.8,
// asking for 2.0 plays at 0.8 and not at 1.6; at a music volume of 0.5, asking for 0.5 plays at
// 0.25. NaN counts as silence. Pan and pitch pass through unchanged.
TEST_F(AudioManagerTest, SoundsAreClampedThenScaledByTheSoundOrTheMusicVolume) {
    BootWith("NEWS");
    g_AudioManager.SetSoundVolume(0.8f);
    g_AudioManager.SetMusicVolumeValue(0.5f);
    KvSound *click = Sound("sfx/click");
    struct Case {
        bool music_volume;
        float volume;
        double played;
    } cases[] = {
        {false, 2.0f, 0.8f},  {false, -1.0f, 0.0f}, {false, 0.5f, 0.4f},
        {false, NAN, 0.0f},   {true, 2.0f, 0.5f},   {true, 0.5f, 0.25f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.volume) + (c.music_volume ? " music" : " sound"));
        recorder->Clear();
        int channel = c.music_volume
                          ? g_AudioManager.PlaySoundWithMusicVolume(click, c.volume, -0.5f, 1.5f)
                          : g_AudioManager.PlaySound(click, c.volume, -0.5f, 1.5f);
        ASSERT_EQ(1u, Rows("PlaySound").size());
        // Compared exactly. The manager works in float and the row holds doubles, so the expected
        // value goes through float as well.
        EXPECT_EQ((Numbers{(double)(float)c.played, -0.5, 1.5}), Rows("PlaySound")[0]);
        EXPECT_TRUE(sound.HasVoice(channel)) << "the engine's channel comes back";
    }
}

TEST_F(AudioManagerTest, ADelayedSoundPlaysOnceItsTimeHasPassedAtTheVolumeOfWhenItWasQueued) {
    BootWith("NEWS");
    KvSound *bang = Sound("sfx/bang");
    g_AudioManager.SetSoundVolume(0.8f);
    g_AudioManager.SetMusicVolumeValue(0.5f);

    // A delay this short is not queued at all, so the sound plays inside the call and the number
    // of delayed sounds stays 0.
    g_AudioManager.PlaySoundDelayed(bang, 0.005f, 1.0f, 0.0f, 1.0f, false);
    EXPECT_EQ((std::vector<Numbers>{{0.8f, 0, 1}}), Rows("PlaySound")) << "at once";
    EXPECT_EQ(0, g_AudioManager.GetNumDelayedSounds());

    recorder->Clear();
    // The volume is fixed on queueing: 1.0 times the sound volume 0.8 gives 0.8 here. The next
    // call passes true and so uses the music volume, 0.5 times 0.5, which gives 0.25.
    g_AudioManager.PlaySoundDelayed(bang, 0.5f, 1.0f, 0.25f, 0.9f, false);
    g_AudioManager.PlaySoundDelayed(bang, 0.75f, 0.5f, 0.0f, 1.0f, true);
    // A null sound is dropped without taking a place in the queue, so the count below is 2.
    g_AudioManager.PlaySoundDelayed(nullptr, 0.5f, 1.0f, 0.0f, 1.0f, false);
    EXPECT_EQ(2, g_AudioManager.GetNumDelayedSounds());
    g_AudioManager.SetSoundVolume(0.1f); // later changes do not reach queued sounds
    g_AudioManager.SetMusicVolumeValue(0.1f);
    g_AudioManager.Update(0.25f);
    EXPECT_TRUE(Rows("PlaySound").empty());
    // Two steps of 0.25 reach the first delay of 0.5 exactly, and a third reaches 0.75. These
    // fractions are exact in binary, so no rounding shifts a sound to the next update.
    g_AudioManager.Update(0.25f);
    EXPECT_EQ((std::vector<Numbers>{{0.8f, 0.25f, 0.9f}}), Rows("PlaySound"));
    g_AudioManager.Update(0.25f);
    EXPECT_EQ((std::vector<Numbers>{{0.8f, 0.25f, 0.9f}, {0.25f, 0, 1}}), Rows("PlaySound"));
    EXPECT_EQ(0, g_AudioManager.GetNumDelayedSounds());
}

// SwitchMusic takes the time to bring the new piece in and then the time to let the old one out.
// For the piece already playing only the first counts: its volume slides to 0.75 over 2 seconds
// and nothing restarts.
TEST_F(AudioManagerTest, SwitchingToThePlayingPieceOnlySlidesItsVolume) {
    BootWith("NEWS");
    KvSound *theme = Sound("music/theme");
    KvSound *battle = Sound("music/battle");
    g_AudioManager.PlayMusic(theme, 1.0f);
    ASSERT_EQ(theme, kv->GetCurrentMusic());
    recorder->Clear();
    FrameworkStubs::Reset();

    g_AudioManager.SwitchMusic(theme, 2.0f, 3.0f);
    EXPECT_EQ((std::vector<Numbers>{{0.75f, 2}}), Rows("SlideMusicVolume"));
    EXPECT_TRUE(Rows("StopMusic").empty());
    EXPECT_TRUE(Rows("PlayMusic").empty());
    EXPECT_TRUE(ScreenManagerTestAccess(g_ScreenManager).skip_next_frame_time);

    // Cleared by hand, so the check at the end speaks for the second switch and not for the first.
    ScreenManagerTestAccess(g_ScreenManager).skip_next_frame_time = false;
    recorder->Clear();
    g_AudioManager.SwitchMusic(battle, 2.0f, 3.0f);
    // The old piece has to stop before the new one starts. The full list of rows also shows that
    // no slide is sent in this case.
    EXPECT_EQ((std::vector<std::string>{"StopMusic", "PlayMusic"}), recorder->Rows());
    EXPECT_EQ((std::vector<Numbers>{{3}}), Rows("StopMusic"));
    EXPECT_EQ((std::vector<Numbers>{{0.75f, 2}}), Rows("PlayMusic"));
    EXPECT_EQ("music/battle", recorder->Calls("PlayMusic")[0].text);
    EXPECT_TRUE(ScreenManagerTestAccess(g_ScreenManager).skip_next_frame_time);
}

// While music is not allowed, none of the four music operations may reach the engine or ask for a
// frame time to be skipped. SetMusicVolume still keeps the new value, and PlaySound is not
// affected.
TEST_F(AudioManagerTest, WithoutMusicAllowedTheMusicOperationsDoNothing) {
    BootWith("NEWS");
    KvSound *theme = Sound("music/theme");
    g_AudioManager.AllowMusic(false);
    recorder->Clear();
    FrameworkStubs::Reset();
    g_AudioManager.PlayMusic(theme, 1.0f);
    g_AudioManager.SwitchMusic(theme, 1.0f, 1.0f);
    g_AudioManager.StopMusic(1.0f);
    g_AudioManager.SetMusicVolume(0.3f, 1.0f);
    EXPECT_TRUE(recorder->Rows().empty());
    EXPECT_FALSE(ScreenManagerTestAccess(g_ScreenManager).skip_next_frame_time);
    // The volume is still the player's.
    EXPECT_FLOAT_EQ(0.3f, g_AudioManager.GetMusicVolume());
    // Sounds still play.
    g_AudioManager.PlaySound(theme, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(1u, Rows("PlaySound").size());
}

// The suppression level multiplies the music volume: 0.75 times 0.2 is 0.15, reached over half a
// second. Music that starts during this time begins at the lowered volume.
TEST_F(AudioManagerTest, SuppressionLowersTheMusicAndBringsItBackWhenItsTimeIsUp) {
    BootWith("NEWS");
    g_AudioManager.SuppressMusicForDuration(3.0f, 0.2f);
    EXPECT_EQ((std::vector<Numbers>{{0.75f * 0.2f, 0.5}}), Rows("SlideMusicVolume"));
    // Music started meanwhile starts suppressed.
    recorder->Clear();
    g_AudioManager.PlayMusic(Sound("music/theme"), 1.0f);
    EXPECT_EQ((std::vector<Numbers>{{0.2f * 0.75f, 0}}), Rows("PlayMusic"));

    recorder->Clear();
    // 1.0 and 1.5 add up to 2.5 seconds, short of the 3.0 asked for. The next 0.5 completes them
    // and sends one slide back to 0.75 over 2 seconds.
    g_AudioManager.Update(1.0f);
    g_AudioManager.Update(1.5f);
    EXPECT_TRUE(Rows("SlideMusicVolume").empty());
    g_AudioManager.Update(0.5f);
    EXPECT_EQ((std::vector<Numbers>{{0.75f, 2}}), Rows("SlideMusicVolume"));
    EXPECT_FALSE(g_AudioManager.IsMusicSuppressed());
    EXPECT_FLOAT_EQ(1.0f, g_AudioManager.GetMusicSuppressionLevel());
    // An update after the end must not send the slide again, hence the count of one.
    g_AudioManager.Update(1.0f);
    EXPECT_EQ(1u, Rows("SlideMusicVolume").size());
}

// The level moves by the time that has passed, so each update of 0.25 changes it by 0.25. Five
// updates each way are one more than a full second needs, which shows that it stops at 0 and at 1.
TEST_F(AudioManagerTest, EffectsFadeOutOverASecondInTheBackgroundAndBackInWhenActive) {
    BootWith("NEWS");
    ScreenManagerTestAccess(g_ScreenManager).application_active = false;
    for (int i = 0; i < 5; i++)
        g_AudioManager.Update(0.25f);
    ScreenManagerTestAccess(g_ScreenManager).application_active = true;
    for (int i = 0; i < 5; i++)
        g_AudioManager.Update(0.25f);
    // A row is sent on every update, even when the level has not changed, so there are ten entries
    // for ten updates.
    std::vector<Numbers> expected = {{0.75}, {0.5}, {0.25}, {0}, {0},
                                     {0.25}, {0.5}, {0.75}, {1}, {1}};
    EXPECT_EQ(expected, Rows("SetSoundVolume"));
}

} // namespace
