/*
 * Checks how the public sound calls, the global channel table and a sound implementation work
 * together. The calls go through kv_sound_channels to a RecordingSound, which notes every call it
 * gets and keeps the state of its voices. Slides, fades and queued music move on in Update, so a
 * test sets them up, advances a fake clock and runs one update through Frame. Times and volumes
 * can therefore be checked exactly, with no real sound or waiting involved.
 */
#include "sound-channels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core-state.h"
#include "file-system.h"
#include "recording-log.h"
#include "recording-sound.h"
#include "sound-imp.h"
#include "sound.h"
#include "temp-tree.h"
#include "test-clock.h"
#include "test-program.h"

namespace {

// Sets up the core with a recording implementation and two loaded sounds. Every test starts at
// 1000 ms with no channel in use and an empty call list. The implementation has to be in place
// before the sounds are loaded, since loading goes through it.
class SoundChannelsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KVI_ResetState(nullptr);
        program.Install();
        ASSERT_TRUE(KVI_LoadProgram());
        // A sound takes a record only for a file that exists.
        KV_AddSearchPath("res://", true);
        // The content does not matter beyond the file being there, as the recording implementation
        // is told below to load everything.
        for (const char *file : {"sfx/a.wav", "sfx/b.wav", "sfx/anything.wav"})
            ASSERT_TRUE(tree.WriteRes(file, "RIFF"));
        log.reset(new RecordingLog());
        clock.reset(new TestClock());
        kv->GetTime(); // the clock's first reading is its zero
        imp.load_everything = true;
        kv_state.sound_imp = &imp;
        kv_sound_channels.Init(&imp);
        a = kv->LoadSound("sfx/a");
        b = kv->LoadSound("sfx/b");
        // Away from 0, which the retrigger guard reads as "never played".
        clock->AdvanceMs(1000);
        // Takes up the 1000 ms just added, so the first Frame of a test measures its own step and
        // not the time spent in setup.
        kv_sound_channels.Update();
        imp.ClearCalls();
    }

    void TearDown() override {
        log.reset();
        // The state is reset while the test clock still exists; the clock goes afterwards.
        KVI_ResetState(nullptr);
        clock.reset();
        TestProgram::InstallNone();
    }

    // One frame's sound update after the clock moved on.
    void Frame(double milliseconds) {
        clock->AdvanceMs(milliseconds);
        kv_sound_channels.Update();
    }

    // The volumes the music was given, in order, since the calls were last cleared.
    std::vector<float> MusicVolumes() const {
        std::vector<float> volumes;
        for (const RecordingSound::Call &call : imp.Calls()) {
            // Volumes passed with PlayMusic itself are not included, only the separate volume
            // calls.
            if (call.op == "SetMusicVolume")
                volumes.push_back(call.value);
        }
        return volumes;
    }

    TempTree tree;
    TestProgram program;
    std::unique_ptr<RecordingLog> log;
    std::unique_ptr<TestClock> clock;
    RecordingSound imp;
    KvSound *a = nullptr;
    KvSound *b = nullptr;
};

TEST_F(SoundChannelsTest, PlayStartsAChannelWithTheGivenParameters) {
    int handle = kv->PlaySound(a, 0.7f, -0.5f, 1.25f);
    ASSERT_NE(0, handle);
    RecordingSound::Voice voice = imp.GetVoice(handle);
    EXPECT_EQ(a, voice.sound);
    EXPECT_FLOAT_EQ(0.7f, voice.volume);
    EXPECT_FLOAT_EQ(-0.5f, voice.pan);
    EXPECT_FLOAT_EQ(1.25f, voice.pitch);
    EXPECT_EQ(1, kv_sound_channels.GetChannelCount());
    EXPECT_EQ(a, kv->GetChannelSound(handle));
    EXPECT_TRUE(kv->IsChannelPlaying(handle));

    // Sounds that cannot play never reach the implementation.
    KvSound *none = kv->LoadSound("!NONE");
    // A zeroed record is one that no sound was loaded into, and playing it must be refused like a
    // null pointer or the "!NONE" sound.
    KvSound free_record = {};
    imp.ClearCalls();
    EXPECT_EQ(0, kv->PlaySound(nullptr, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(0, kv->PlaySound(none, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(0, kv->PlaySound(&free_record, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(0, imp.Count("Play"));
}

// The guard is kept per sound and measured from the last start that succeeded. The refused tries
// at 30 and 49 ms do not push it back, so the try at 50 ms starts.
TEST_F(SoundChannelsTest, TheSameSoundIsNotRetriggeredWithin50Milliseconds) {
    struct Step {
        double advance_ms;
        char sound;
        bool starts;
    } steps[] = {
        {0, 'a', true},   {0, 'b', true}, // another sound in the same millisecond
        {30, 'a', false},                 // 30 ms after the first
        {19, 'a', false},                 // 49 ms
        {1, 'a', true},                   // 50 ms
        {10, 'b', true},                  // 60 ms after b's start
        {39, 'a', false},                 // 49 ms after a's second start
        {1, 'a', true},
    };
    int step_number = 0;
    for (const Step &step : steps) {
        clock->AdvanceMs(step.advance_ms);
        int handle = kv->PlaySound(step.sound == 'a' ? a : b, 1.0f, 0.0f, 1.0f);
        EXPECT_EQ(step.starts, handle != 0) << "step " << step_number;
        ++step_number;
    }
    EXPECT_EQ(5, imp.Count("Play")) << "a refused start never reaches the implementation";
    // A new start does not replace the running one: the three starts of a and two of b hold five
    // channels at the same time.
    EXPECT_EQ(5, kv_sound_channels.GetChannelCount());
}

// The elapsed time has to come from a subtraction that wraps along with the clock. The sound
// starts at 2147483627; 30 ms later the clock reads -2147483639, and comparing the two as plain
// numbers would give a huge negative distance.
TEST_F(SoundChannelsTest, TheRetriggerGuardHoldsAcrossTheMillisecondClockWrapping) {
    clock->AdvanceMs(2147483647.0 - 20.0 - kv->GetTime());
    ASSERT_EQ(2147483647 - 20, kv->GetTime());
    EXPECT_NE(0, kv->PlaySound(a, 1.0f, 0.0f, 1.0f));
    clock->AdvanceMs(30); // past the largest count: the clock reads negative now
    ASSERT_LT(kv->GetTime(), 0);
    EXPECT_EQ(0, kv->PlaySound(a, 1.0f, 0.0f, 1.0f)) << "30 ms after the start";
    clock->AdvanceMs(20);
    EXPECT_NE(0, kv->PlaySound(a, 1.0f, 0.0f, 1.0f)) << "50 ms after the start";
}

// A last start of 0 stands for a sound that has not been played. Without that case a at 0 ms and b
// at 5 ms would look like repeats within 50 ms and be refused.
TEST_F(SoundChannelsTest, TheFirstPlayIsNeverRefused) {
    // The old clock is destroyed first on its own; resetting straight to a new one would construct
    // the new clock before the old one's destructor runs.
    clock.reset();
    clock.reset(new TestClock()); // kv->GetTime is 0 again
    ASSERT_EQ(0, kv->GetTime());
    EXPECT_NE(0, kv->PlaySound(a, 1.0f, 0.0f, 1.0f));
    clock->AdvanceMs(5);
    EXPECT_NE(0, kv->PlaySound(b, 1.0f, 0.0f, 1.0f));
}

TEST_F(SoundChannelsTest, AFullTableOfPlayingChannelsRefusesUntilOneHasFinished) {
    std::vector<int> handles;
    for (int i = 0; i < KV_MAX_SOUND_CHANNELS; ++i) {
        // Spaces the starts by the retrigger time, so that the guard does not refuse any of them
        // and the table really fills up.
        clock->AdvanceMs(KV_SOUND_RETRIGGER_MS);
        int handle = kv->PlaySound(a, 1.0f, 0.0f, 1.0f);
        ASSERT_NE(0, handle) << i;
        handles.push_back(handle);
    }
    EXPECT_EQ(KV_MAX_SOUND_CHANNELS, kv_sound_channels.GetChannelCount());

    clock->AdvanceMs(KV_SOUND_RETRIGGER_MS);
    EXPECT_EQ(0, kv->PlaySound(b, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(KV_MAX_SOUND_CHANNELS, imp.Count("Play")) << "nothing free: not even tried";

    // A finished channel keeps its entry until something looks for it; here the next PlaySound
    // clears it out and takes the place. b starts without the clock moving, so the start refused
    // just before did not set its retrigger guard.
    imp.Finish(handles[100]);
    int reused = kv->PlaySound(b, 1.0f, 0.0f, 1.0f);
    EXPECT_NE(0, reused);
    EXPECT_EQ(KV_MAX_SOUND_CHANNELS, kv_sound_channels.GetChannelCount());
    EXPECT_FALSE(kv->IsChannelPlaying(handles[100]));
    EXPECT_TRUE(kv->IsChannelPlaying(reused));
    EXPECT_TRUE(kv->IsChannelPlaying(handles[255])) << "the purge keeps playing channels";
}

TEST_F(SoundChannelsTest, AnImplementationThatCannotStartLeavesTheEntryFree) {
    // The table has room, but the implementation answers the second start with handle 0. No entry
    // may be kept for it, or the count would include a channel that can never be stopped.
    imp.max_voices = 1;
    int first = kv->PlaySound(a, 1.0f, 0.0f, 1.0f);
    ASSERT_NE(0, first);
    EXPECT_EQ(0, kv->PlaySound(b, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(1, kv_sound_channels.GetChannelCount());
    kv->StopChannel(first);
    EXPECT_EQ(0, kv_sound_channels.GetChannelCount());
    // Moves past the retrigger time, so the guard cannot decide this start, whatever the failed
    // one left behind.
    clock->AdvanceMs(KV_SOUND_RETRIGGER_MS);
    EXPECT_NE(0, kv->PlaySound(b, 1.0f, 0.0f, 1.0f));
}

TEST_F(SoundChannelsTest, StopFreesTheEntryAndOnlyKnownHandlesReachTheImplementation) {
    int first = kv->PlaySound(a, 1.0f, 0.0f, 1.0f);
    int second = kv->PlaySound(b, 1.0f, 0.0f, 1.0f);
    imp.ClearCalls();

    kv->StopChannel(first);
    EXPECT_EQ(1, kv_sound_channels.GetChannelCount());
    // An entry's index is not stable: stopping the first channel moves the second from index 1 to
    // 0. Channels have to be addressed by handle.
    EXPECT_EQ(second, kv_sound_channels.GetChannel(0).handle) << "the last entry moved down";
    EXPECT_FALSE(imp.GetVoice(first).playing);
    // Stopping a channel again, handle 0 and an unknown handle are all dropped by the table, so
    // the count of Stop calls stays at the one from above.
    kv->StopChannel(first);
    kv->StopChannel(0);
    kv->StopChannel(9999);
    EXPECT_EQ(1, imp.Count("Stop"));

    // Handle 0 reaches nothing.
    imp.ClearCalls();
    kv->SetChannelPan(0, 0.5f);
    kv->SetChannelVolume(0, 0.5f);
    kv->SetChannelPaused(0, true);
    kv->SetChannelLooping(0, true);
    kv->SetChannelFrequency(0, 2.0f);
    kv->SlideChannelVolume(0, 0.5f, 1.0f);
    kv->FadeOutChannel(0, 1.0f);
    EXPECT_FALSE(kv->IsChannelPlaying(0));
    EXPECT_EQ(nullptr, kv->GetChannelSound(0));
    EXPECT_TRUE(imp.Calls().empty());

    // The direct rows pass a known handle straight on.
    kv->SetChannelPan(second, 0.25f);
    kv->SetChannelFrequency(second, 0.5f);
    kv->SetChannelPaused(second, true);
    kv->SetChannelLooping(second, true);
    RecordingSound::Voice voice = imp.GetVoice(second);
    EXPECT_FLOAT_EQ(0.25f, voice.pan);
    EXPECT_FLOAT_EQ(0.5f, voice.pitch);
    EXPECT_TRUE(voice.paused);
    EXPECT_TRUE(voice.looping);
}

TEST_F(SoundChannelsTest, AFinishedChannelIsForgottenWhenAskedAbout) {
    int handle = kv->PlaySound(a, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(a, kv->GetChannelSound(handle));
    imp.Finish(handle);
    // The question itself removes the entry: no Update has run since the voice finished, and yet
    // the channel count drops to 0.
    EXPECT_EQ(nullptr, kv->GetChannelSound(handle));
    EXPECT_EQ(0, kv_sound_channels.GetChannelCount());
    EXPECT_FALSE(kv->IsChannelPlaying(handle));
}

// A target this close to 0 is treated as a fade-out, so the channel is stopped at the end instead
// of playing on unheard. From 1.0 over two seconds the volume is 0.75 after 500 ms and 0.5 after
// 1000 ms.
TEST_F(SoundChannelsTest, ASlideBelowTheThresholdFadesOutAndStops) {
    int handle = kv->PlaySound(a, 1.0f, 0.0f, 1.0f);
    kv->SlideChannelVolume(handle, 0.00005f, 2.0f);
    Frame(500);
    EXPECT_NEAR(0.75f, imp.GetVoice(handle).volume, 1e-4);
    Frame(500);
    EXPECT_NEAR(0.5f, imp.GetVoice(handle).volume, 1e-4);
    EXPECT_TRUE(kv->IsChannelPlaying(handle));
    Frame(1000);
    EXPECT_EQ(1, imp.Count("Stop"));
    EXPECT_FALSE(imp.GetVoice(handle).playing);
    EXPECT_FALSE(kv->IsChannelPlaying(handle));
    EXPECT_EQ(0, kv_sound_channels.GetChannelCount());
}

TEST_F(SoundChannelsTest, ASecondSlideIsIgnoredUntilTheFirstHasEnded) {
    int handle = kv->PlaySound(a, 1.0f, 0.0f, 1.0f);
    kv->SlideChannelVolume(handle, 0.5f, 1.0f);
    Frame(500);
    // Had either call been accepted, the 0.1 s slide would be over by the next frame, leaving the
    // channel at 0.9 or stopped instead of at 0.5.
    kv->SlideChannelVolume(handle, 0.9f, 0.1f); // ignored
    kv->FadeOutChannel(handle, 0.1f);           // ignored too
    Frame(500);
    EXPECT_NEAR(0.5f, imp.GetVoice(handle).volume, 1e-4);
    EXPECT_TRUE(kv->IsChannelPlaying(handle));

    kv->SlideChannelVolume(handle, 0.9f, 1.0f);
    Frame(500);
    EXPECT_NEAR(0.7f, imp.GetVoice(handle).volume, 1e-4) << "the new slide starts from 0.5";
    // This is 1100 ms into a slide of 1000 ms; the volume has to stop at the target and not run on
    // past 0.9.
    Frame(600);
    EXPECT_NEAR(0.9f, imp.GetVoice(handle).volume, 1e-4);
    EXPECT_TRUE(kv->IsChannelPlaying(handle));
}

// SetChannelVolume goes straight to the implementation, and the table still holds the 1.0 given to
// PlaySound. Half way through the fade the volume is thus 0.5 and not 0.1, so the sound jumps up
// from 0.2 when the fade begins.
TEST_F(SoundChannelsTest, AFadeStartsFromTheVolumeGivenAtTheStart) {
    int handle = kv->PlaySound(a, 1.0f, 0.0f, 1.0f);
    kv->SetChannelVolume(handle, 0.2f);
    kv->FadeOutChannel(handle, 1.0f);
    Frame(500);
    EXPECT_NEAR(0.5f, imp.GetVoice(handle).volume, 1e-4);
}

// With a length of 0, dividing the elapsed time by it could give NaN or infinity. Such slides have
// to jump to their target in the next update instead, for channels as well as for music.
TEST_F(SoundChannelsTest, SlidesOfNoLengthEndAtTheNextFrame) {
    int faded = kv->PlaySound(a, 1.0f, 0.0f, 1.0f);
    int slid = kv->PlaySound(b, 1.0f, 0.0f, 1.0f);
    kv->FadeOutChannel(faded, 0.0f);
    kv->SlideChannelVolume(slid, 0.3f, 0.0f);
    kv->PlayMusic(a, 1.0f, 0.0f);
    Frame(16);
    kv->StopMusic(0.0f);
    Frame(16);
    EXPECT_FALSE(kv->IsChannelPlaying(faded));
    EXPECT_FLOAT_EQ(0.3f, imp.GetVoice(slid).volume);
    EXPECT_EQ(1, imp.Count("StopMusic"));
    // NaN is the one value that does not equal itself, which is what the comparison relies on.
    for (float volume : MusicVolumes())
        EXPECT_TRUE(volume == volume) << "no NaN reaches the music";
}

TEST_F(SoundChannelsTest, MusicFadesInOnTheNextFrameAndASecondPlayOfTheSameTrackSlides) {
    kv->PlayMusic(a, 0.8f, 2.0f);
    EXPECT_EQ(a, kv->GetCurrentMusic());
    EXPECT_EQ(0, imp.Count("PlayMusic")) << "the track starts in the frame update";

    // The track starts in this update and its fade-in counts from here, so the 16 ms are not part
    // of it: 1000 ms later it is half way to 0.8.
    Frame(16);
    ASSERT_EQ(1, imp.Count("PlayMusic"));
    EXPECT_EQ(a, imp.music);
    EXPECT_EQ(std::vector<float>{0.0f}, MusicVolumes()) << "started silent";
    Frame(1000);
    EXPECT_NEAR(0.4f, imp.music_volume, 1e-4);
    Frame(1000);
    EXPECT_NEAR(0.8f, imp.music_volume, 1e-4);
    Frame(500);
    EXPECT_NEAR(0.8f, imp.music_volume, 1e-4);

    // For the track already playing the call turns into a slide of one second, whatever fade-in
    // time is given. Despite the 3.0 the volume goes from 0.8 to 0.65 in 500 ms and reaches 0.5
    // after 1000 ms.
    kv->PlayMusic(a, 0.5f, 3.0f);
    Frame(500);
    EXPECT_NEAR(0.65f, imp.music_volume, 1e-4);
    Frame(500);
    EXPECT_NEAR(0.5f, imp.music_volume, 1e-4);
    EXPECT_EQ(1, imp.Count("PlayMusic")) << "the same track is not restarted";
    EXPECT_EQ(0, imp.Count("StopMusic"));
}

TEST_F(SoundChannelsTest, AnotherTrackFadesTheOldOneOutAndStartsInTheSameFrameItEnds) {
    kv->PlayMusic(a, 1.0f, 0.0f);
    Frame(16);
    ASSERT_EQ(a, imp.music);
    EXPECT_FLOAT_EQ(1.0f, imp.music_volume);

    // The old track fades for one second although the new one asks for no fade-in. The target of
    // -0.01 makes the volume cross 0 before the time is up: after 980 ms it is 1 - 1.01 * 0.98 =
    // 0.0102, still audible, so the old track plays on. The next frame, at 1010 ms, stops it and
    // starts b.
    kv->PlayMusic(b, 1.0f, 0.0f);
    EXPECT_EQ(b, kv->GetCurrentMusic());
    Frame(500);
    EXPECT_NEAR(0.495f, imp.music_volume, 1e-3) << "sliding towards -0.01 over one second";
    EXPECT_EQ(a, imp.music);
    Frame(480);
    EXPECT_EQ(a, imp.music);
    EXPECT_EQ(0, imp.Count("StopMusic"));

    // Cleared so that the list below holds the calls of a single frame, in their order.
    imp.ClearCalls();
    Frame(30);
    std::vector<std::string> expected = {"StopMusic", "PlayMusic", "SetMusicVolume"};
    EXPECT_EQ(expected, imp.Ops());
    std::vector<RecordingSound::Call> calls = imp.Calls();
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ("sfx/a", calls[0].text);
    EXPECT_EQ("sfx/b", calls[1].text);
    EXPECT_FLOAT_EQ(1.0f, calls[1].value);
    EXPECT_FLOAT_EQ(1.0f, calls[2].value);
    EXPECT_EQ(b, kv->GetCurrentMusic());
}

// With a target of 0 there is nothing to fade up to, so the three seconds have no effect and both
// recorded volumes are 0.
TEST_F(SoundChannelsTest, MusicAtVolumeZeroStartsSilentWithoutFadeIn) {
    kv->PlayMusic(a, 0.0f, 3.0f);
    Frame(16);
    Frame(1500);
    ASSERT_EQ(1, imp.Count("PlayMusic"));
    EXPECT_EQ(std::vector<float>({0.0f, 0.0f}), MusicVolumes());
}

TEST_F(SoundChannelsTest, StoppingMusicFadesItOutOnceAndHidesItAsCurrent) {
    kv->StopMusic(1.0f); // nothing was requested
    Frame(16);
    EXPECT_TRUE(imp.Calls().empty());

    kv->PlayMusic(a, 1.0f, 0.0f);
    Frame(16);
    kv->StopMusic(2.0f);
    // The current music is gone as soon as the stop is requested, although the track is still
    // heard while it fades.
    EXPECT_EQ(nullptr, kv->GetCurrentMusic());
    Frame(1000);
    kv->StopMusic(0.1f); // the second stop changes nothing
    // 1500 ms into the two-second fade the track must still play; with the second stop's 0.1 s it
    // would have ended by now.
    Frame(500);
    EXPECT_EQ(0, imp.Count("StopMusic"));
    EXPECT_GT(imp.music_volume, 0.0f);
    Frame(500);
    EXPECT_EQ(1, imp.Count("StopMusic"));
    EXPECT_EQ(nullptr, imp.music);
    EXPECT_EQ(nullptr, kv->GetCurrentMusic());
}

TEST_F(SoundChannelsTest, ANewTrackWaitsForARunningFadeOutToEnd) {
    kv->PlayMusic(a, 1.0f, 0.0f);
    Frame(16);
    kv->StopMusic(4.0f);
    Frame(1000);
    // b is queued one second into the fade. Another second later the volume is 1 - 1.01 * 2 / 4 =
    // 0.495, so the original four seconds still apply, and b starts in the frame that completes
    // them.
    kv->PlayMusic(b, 1.0f, 0.0f); // must not cut the four-second fade short
    Frame(1000);
    EXPECT_EQ(a, imp.music);
    EXPECT_NEAR(0.495f, imp.music_volume, 1e-3);
    Frame(1000);
    EXPECT_EQ(a, imp.music);
    Frame(1000);
    EXPECT_EQ(b, imp.music);
    EXPECT_EQ(1, imp.Count("StopMusic"));
}

TEST_F(SoundChannelsTest, PausedMusicHoldsItsSlideAndQueueWhileChannelsGoOn) {
    kv->PlayMusic(a, 1.0f, 0.0f);
    Frame(16);
    int handle = kv->PlaySound(b, 1.0f, 0.0f, 1.0f);
    kv->FadeOutChannel(handle, 1.0f);
    kv->PlayMusic(b, 1.0f, 0.0f); // A fades out, B waits
    // Pausing freezes the music's slide at its very start. The 2000 ms below would otherwise be
    // enough to end the fade of a and start b, and they are enough for the one-second fade on the
    // channel.
    kv->PauseMusic(true);
    EXPECT_TRUE(imp.music_paused);

    imp.ClearCalls();
    Frame(2000);
    EXPECT_EQ(0, imp.Count("StopMusic") + imp.Count("PlayMusic") + imp.Count("SetMusicVolume"));
    EXPECT_FALSE(kv->IsChannelPlaying(handle)) << "channel fades go on";

    kv->PauseMusic(false);
    EXPECT_FALSE(imp.music_paused);
    // The paused time does not count: after 500 ms of running time the volume is 1 - 1.01 / 2 =
    // 0.495, and after another 500 ms b takes over.
    Frame(500);
    EXPECT_EQ(a, imp.music) << "the fade-out resumes where it stopped";
    EXPECT_NEAR(0.495f, imp.music_volume, 1e-3);
    Frame(500);
    EXPECT_EQ(b, imp.music);
}

TEST_F(SoundChannelsTest, MusicSlidesSmallerThanOneHundredthAreSkipped) {
    kv->PlayMusic(a, 0.505f, 0.0f);
    Frame(16);
    // The step from 0.505 to 0.5 is 0.005 and too small to act on, so the volume stays as it was;
    // the step to 0.3 further down is carried out.
    kv->SlideMusicVolume(0.5f, 1.0f);
    Frame(1000);
    EXPECT_FLOAT_EQ(0.505f, imp.music_volume);

    kv->SlideMusicVolume(0.3f, 1.0f);
    Frame(1000);
    EXPECT_NEAR(0.3f, imp.music_volume, 1e-4);

    // A slide while a track is queued only changes the volume it will start at.
    kv->PlayMusic(b, 1.0f, 0.0f);
    // The five seconds go unused: a fades out within its one second, and b starts directly at 0.6
    // in place of the 1.0 asked for.
    kv->SlideMusicVolume(0.6f, 5.0f);
    Frame(1000);
    EXPECT_EQ(b, imp.music);
    EXPECT_FLOAT_EQ(0.6f, imp.music_volume);
}

TEST_F(SoundChannelsTest, MusicCallsWarnInDeveloperModeAndStillClampTheirValues) {
    kv->SetMusicLooping(true);
    EXPECT_EQ(1, log->Count(RecordingLog::POPUP,
                            "SetMusicLooping is deprecated: music is always looping."));

    // Developer mode decides about the popups alone. Both passes run the same calls and must end
    // up with the same clamped volumes.
    struct Case {
        bool developer;
        std::vector<std::string> popups;
    } cases[] = {
        {false, {}},
        {true,
         {"KV_PlayMusic: Fade in time is suspiciously high (12)",
          "KV_PlayMusic: Volume parameter out of range 0..1 (1.5)",
          "KV_SlideMusicVolume: slide_time is suspiciously high (11)",
          "KV_SlideMusicVolume: target_volume parameter out of range 0..1 (-2)",
          "Fade out time in KV_StopMusic suspiciously high (8)"}},
    };
    for (const Case &c : cases) {
        kv_state.developer_mode = c.developer;
        // Drops the deprecation popup and, in the second pass, anything left from the first, so
        // the lists compare exactly.
        log->Clear();
        imp.ClearCalls();
        kv->PlayMusic(a, 1.5f, 12.0f);
        Frame(16);
        EXPECT_EQ(std::vector<float>{0.0f}, MusicVolumes()) << "fading in from 0";
        Frame(12000);
        EXPECT_NEAR(1.0f, imp.music_volume, 1e-4) << "the volume was clamped to 1";
        kv->SlideMusicVolume(-2.0f, 11.0f);
        Frame(11000);
        EXPECT_NEAR(0.0f, imp.music_volume, 1e-4);
        kv->StopMusic(8.0f);
        // Lets the fade-out finish, so the next pass starts its track anew from silence and does
        // not slide a track that is still playing.
        Frame(8000);
        EXPECT_EQ(c.popups, log->Texts(RecordingLog::POPUP)) << c.developer;
    }
}

TEST_F(SoundChannelsTest, MusicPlayedThroughChannelsLoopsOnAnOrdinaryEntry) {
    // In this mode the music takes an entry in the same table as other sounds, so channel calls
    // find it by its handle.
    imp.music_through_channels = true;
    kv->PlayMusic(a, 1.0f, 0.0f);
    Frame(16);
    ASSERT_NE(0, imp.music_channel);
    EXPECT_TRUE(imp.GetVoice(imp.music_channel).looping);
    EXPECT_EQ(a, kv->GetChannelSound(imp.music_channel));

    // Remembered now because music_channel is replaced once b starts. The 1000 ms below cover the
    // whole fade-out of a, and b begins in that frame at full volume, having no fade-in.
    int old_channel = imp.music_channel;
    kv->PlayMusic(b, 1.0f, 0.0f);
    Frame(1000);
    EXPECT_FALSE(kv->IsChannelPlaying(old_channel));
    EXPECT_EQ(b, kv->GetChannelSound(imp.music_channel));
    EXPECT_FLOAT_EQ(1.0f, imp.GetVoice(imp.music_channel).volume);
}

TEST_F(SoundChannelsTest, TheNullImplementationPlaysNothingAndLoadsEverything) {
    SoundImp *null_imp = CreateSoundImpNull();
    kv_state.sound_imp = null_imp;
    // The table has its own pointer to the implementation, so it must be initialised again along
    // with kv_state.
    kv_sound_channels.Init(null_imp);
    KvSound *sound = kv->LoadSound("sfx/anything");
    ASSERT_NE(nullptr, sound);
    EXPECT_EQ(0, log->CountContaining(RecordingLog::POPUP, "not found"));
    EXPECT_EQ(nullptr, sound->imp_data);
    // Loading succeeds, but a start always comes back as handle 0 and takes no entry. None of the
    // handles asked about below was ever given out.
    EXPECT_EQ(0, kv->PlaySound(sound, 1.0f, 0.0f, 1.0f));
    for (int handle : {0, 1, 2, 12345})
        EXPECT_FALSE(kv->IsChannelPlaying(handle));
    kv->PlayMusic(sound, 1.0f, 1.0f);
    Frame(2000);
    // The requested track is remembered outside the implementation, so it counts as current even
    // though nothing can be heard.
    EXPECT_EQ(sound, kv->GetCurrentMusic());
    kv->SetSoundVolume(0.5f);
    EXPECT_EQ(0, kv_sound_channels.GetChannelCount());
}

// The master volume is passed on unchanged and does not depend on any channel playing.
TEST_F(SoundChannelsTest, MasterVolumeGoesToTheImplementation) {
    kv->SetSoundVolume(0.25f);
    EXPECT_FLOAT_EQ(0.25f, imp.master_volume);
}

} // namespace
