// The OpenAL sound implementation, recorded through OpenAL-soft's wave file
// writer: every device opened by this process writes its mix to one file,
// which a test reads back after Shutdown has closed the device. The writer
// mixes in real time, so recordings take real (bounded) time.
// test-labels: threads
#include "sound-imp-openal.h"

#include <gtest/gtest.h>

#include <AL/al.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core-state.h"
#include "openal-engine.h"
#include "recording-log.h"
#include "sound-fixtures.h"
#include "sound-record.h"
#include "sound-test-table.h"
#include "test-clock.h"
#include "wait-for.h"

using kvtest::Bytes;
using kvtest::ToneSpec;

namespace {

// Both paths are set once by WaveWriterEnvironment before the first test runs. The directory holds
// the OpenAL-soft configuration, the sound files the tests load and the recording that
// ReadRecording parses.
std::string g_dir;
std::string g_wave_file;

std::string MakeTempDir() {
    // mkdtemp writes the directory's name over the X characters, so the pattern must be a writable
    // array, and the result must be copied into the returned string before the array goes out of
    // scope.
    char pattern[] = "/tmp/korva-soundimp-XXXXXX";
    const char *dir = mkdtemp(pattern);
    return dir != nullptr ? dir : "/tmp";
}

// Returns the path whether or not the file could be opened, so that a caller can hand the result
// straight on to setenv.
std::string WriteConfig(const std::string &path, const std::string &text) {
    FILE *f = std::fopen(path.c_str(), "w");
    if (f != nullptr) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    return path;
}

// OpenAL-soft reads its configuration on the first device open of a process.
class WaveWriterEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        g_dir = MakeTempDir();
        g_wave_file = g_dir + "/mix.wav";
        // The tests rely on this format: 44100 frames a second turn 0.2 s into 8820 frames, and
        // with dither off a silent mix is exactly zero, which the silence checks compare against.
        std::string conf = WriteConfig(g_dir + "/alsoft.conf", "[general]\n"
                                                               "channels = stereo\n"
                                                               "sample-type = int16\n"
                                                               "frequency = 44100\n"
                                                               "dither = false\n"
                                                               "[wave]\n"
                                                               "file = " +
                                                                   g_wave_file + "\n");
        // The final 1 replaces any value inherited from the calling shell. Both variables have to
        // be in place before the first Init opens a device.
        setenv("ALSOFT_DRIVERS", "wave", 1);
        setenv("ALSOFT_CONF", conf.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(g_dir); }
};
::testing::Environment *const wave_writer =
    ::testing::AddGlobalTestEnvironment(new WaveWriterEnvironment);

// The recorded mix: interleaved stereo 16-bit frames.
struct Recording {
    // Stays 0 when the file is missing or has no format chunk, which makes Frames() 0 as well.
    int channels = 0;
    int bits = 0;
    std::vector<int16_t> samples;

    // A frame is one sample per channel, so 17640 stereo samples are 8820 frames. Without channels
    // the answer is 0 instead of a division by zero.
    size_t Frames() const { return channels > 0 ? samples.size() / channels : 0; }

    // Largest magnitude of one output channel (-1: all) over a frame range.
    int Peak(size_t first_frame, size_t end_frame, int channel = -1) const {
        int peak = 0;
        // A range that runs past the recording is cut at its end, and an empty range gives a peak
        // of 0.
        for (size_t f = first_frame; f < end_frame && f < Frames(); f++) {
            for (int c = 0; c < channels; c++) {
                if (channel >= 0 && c != channel) {
                    continue;
                }
                // Taken as int, because the magnitude of -32768 does not fit in 16 bits.
                int v = std::abs(int(samples[f * channels + c]));
                peak = v > peak ? v : peak;
            }
        }
        return peak;
    }
    int Peak() const { return Peak(0, Frames()); }
};

// Reads four bytes, lowest first: 44 AC 00 00 in hex gives 44100. The caller makes sure that four
// bytes exist from the given offset. Each byte is widened before its shift, so the top one cannot
// land in the sign bit of an int.
uint32_t Le32(const Bytes &b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

// Reads the whole file, then walks its RIFF chunks, taking the format from "fmt " and stopping
// after "data". A file that cannot be opened gives an empty recording, which the tests notice by
// its channel or frame count.
Recording ReadRecording() {
    Recording r;
    FILE *f = std::fopen(g_wave_file.c_str(), "rb");
    if (f == nullptr) {
        return r;
    }
    Bytes bytes;
    uint8_t chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), f)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    std::fclose(f);
    // The RIFF header takes 12 bytes: the tag, the file size and the "WAVE" tag. The first chunk
    // follows it.
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t length = Le32(bytes, at + 4);
        // A chunk's content begins 8 bytes in, after its tag and length. The channel count lies 2
        // bytes into the content and the bit depth 14, so the last byte read here is at + 23.
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && at + 24 <= bytes.size()) {
            r.channels = bytes[at + 10] | bytes[at + 11] << 8;
            r.bits = bytes[at + 22] | bytes[at + 23] << 8;
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            // The length comes from the file and may claim more than was read, so the end is cut
            // to the bytes at hand.
            size_t end = at + 8 + length;
            if (end > bytes.size()) {
                end = bytes.size();
            }
            // Two bytes make a sample, and an odd last byte is dropped. The copy below takes the
            // bytes as they are, which fits a little-endian machine.
            r.samples.resize((end - at - 8) / 2);
            std::memcpy(r.samples.data(), &bytes[at + 8], r.samples.size() * 2);
            break;
        }
        // RIFF chunks are padded to an even size: one of length 5 moves the position by 8 + 5 + 1
        // = 14.
        at += 8 + length + (length & 1);
    }
    return r;
}

// What the core's channel table would do for PlayMusic: forward to the
// implementation, and record the calls.
struct ChannelCalls {
    SoundImp *imp = nullptr;
    std::vector<std::string> calls;
};
// The recording functions below are free functions that cannot see the fixture, so they find the
// implementation and the call list here. SetUp starts it afresh for each fixture test.
ChannelCalls g_channel_calls;

// Plays first, because the handle is part of the recorded line. That lets a test match the line
// against MusicChannel().
int RecordPlaySound(KvSound *sound, float volume, float pan, float pitch) {
    int handle = g_channel_calls.imp->Play(sound, volume, pan, pitch);
    char text[128];
    std::snprintf(text, sizeof(text), "PlaySound %s %.2f %.2f %.2f -> %d", sound->name, volume, pan,
                  pitch, handle);
    g_channel_calls.calls.push_back(text);
    return handle;
}

void RecordSetChannelLooping(int channel, bool looping) {
    g_channel_calls.imp->SetLooping(channel, looping);
    g_channel_calls.calls.push_back("SetChannelLooping " + std::to_string(channel) + " " +
                                    (looping ? "true" : "false"));
}

// Each test runs against a freshly initialized engine, but the implementation object is the same
// one throughout, so its state has to be put back between tests. Load registers sounds for
// TearDown to free. Record shuts the engine down, and a test that wants to play again after it
// must call Init first.
class SoundImpOpenALTest : public ::testing::Test {
  protected:
    void SetUp() override {
        table_.table.PlaySound = RecordPlaySound;
        table_.table.SetChannelLooping = RecordSetChannelLooping;
        g_channel_calls = ChannelCalls();
        g_channel_calls.imp = imp_;
        std::memset(&params_, 0, sizeof(params_));
        // A failed Init is fatal here, so the test body does not run without an engine.
        ASSERT_TRUE(imp_->Init(&kv_state, &params_));
    }

    void TearDown() override {
        // After a test that called Record, the engine is already shut down at this point, so
        // FreeSound and the Shutdown below must both cope with that.
        for (KvSound *sound : sounds_) {
            imp_->FreeSound(sound);
            KV_Free(sound->name);
            delete sound;
        }
        imp_->Shutdown();
        // The implementation outlives the test, so a lowered volume is raised to full again.
        imp_->SetMasterVolume(1.0f);
    }

    // A core sound record as the sound table makes it, loaded from a file.
    KvSound *Load(const std::string &name, const Bytes &bytes, bool expect = true) {
        std::string path = g_dir + "/" + name;
        EXPECT_TRUE(kvtest::WriteBytes(path, bytes));
        KvSound *sound = new KvSound();
        std::memset(sound, 0, sizeof(*sound));
        // The name is a separate allocation that TearDown releases with KV_Free, while the record
        // itself comes from new and goes with delete.
        sound->name = KV_StrDup(name.c_str());
        sound->ref_count = 1;
        sound->volume_factor = 1.0f;
        sound->param1 = 1.0f;
        sound->max_instances = -1;
        // A value that LoadSound must overwrite: with the real length on success, with 0 on
        // refusal.
        sound->length = 99.0f;
        // A mismatch is reported without leaving the function, so the record still reaches sounds_
        // and gets freed.
        EXPECT_EQ(expect, imp_->LoadSound(sound, path.c_str())) << name;
        sounds_.push_back(sound);
        return sound;
    }

    // The number of sounds loaded so far goes into the file name (tone0.wav, tone1.wav), so tones
    // within a test do not overwrite each other. A length of 0.2 s gives 8820 frames.
    KvSound *LoadTone(double seconds, double amplitude = 0.5) {
        ToneSpec tone;
        tone.rate = 44100;
        tone.frames = int(seconds * tone.rate);
        tone.amplitude = amplitude;
        return Load("tone" + std::to_string(sounds_.size()) + ".wav", kvtest::MakeToneWav(tone));
    }

    QuilChannel *ChannelOf(int32_t handle) { return engine()->FindChannelByHandle(handle); }
    QuilOpenAL *engine() { return static_cast<SoundImpOpenAL *>(imp_)->Engine(); }

    // Closes the device so the writer completes the file, and reads it.
    Recording Record() {
        imp_->Shutdown();
        return ReadRecording();
    }

    SoundTestTable table_;
    RecordingLog log_;
    SoundImp *imp_ = CreateSoundImpOpenAL();
    KvVideoParams params_;
    std::vector<KvSound *> sounds_;
};

TEST_F(SoundImpOpenALTest, InitLogsAndStartsTheEngineWithItsUpdateThread) {
    EXPECT_EQ(imp_, CreateSoundImpOpenAL());
    EXPECT_STREQ("OpenAL SoundImp", imp_->GetName());
    // The log is a member of the fixture and so exists before SetUp calls Init, which is why
    // Init's lines are in it.
    std::vector<RecordingLog::Line> lines = log_.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(RecordingLog::LOG, lines[0].kind);
    EXPECT_EQ(KV_LOG_SYSTEM, lines[0].level);
    EXPECT_EQ("Initializing OpenAL Sound Imp.\n", lines[0].text);
    EXPECT_TRUE(engine()->IsInitialized());
    EXPECT_TRUE(engine()->IsUpdateThreadRunning());
}

TEST_F(SoundImpOpenALTest, RestartStartsAtFullVolumeWithNoMusic) {
    KvSound *music = LoadTone(1.0);
    imp_->PlayMusic(music, 1.0f);
    // Volume and music are both changed before the restart, so anything carried over would show in
    // the checks below.
    imp_->SetMasterVolume(0.3f);
    imp_->Shutdown();
    ASSERT_TRUE(imp_->Init(&kv_state, &params_));
    EXPECT_FLOAT_EQ(1.0f, static_cast<SoundImpOpenAL *>(imp_)->MasterVolume());
    EXPECT_FLOAT_EQ(1.0f, engine()->MasterVolume());
    EXPECT_EQ(0, static_cast<SoundImpOpenAL *>(imp_)->MusicChannel());
    // The sound table reloads every sound after a restart.
    imp_->FreeSound(music);
    KvSound *again = LoadTone(1.0);
    QuilChannel *channel = ChannelOf(imp_->Play(again, 0.8f, 0.0f, 1.0f));
    ASSERT_NE(nullptr, channel);
    ALfloat gain = 0;
    // Read back from OpenAL itself: 0.8 times the volume factor of 1.0, with nothing left of the
    // earlier 0.3.
    alGetSourcef(channel->source, AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(0.8f, gain);
}

TEST(SoundImpOpenALNoDevice, InitFailsWithAWarningWhenNoDeviceOpens) {
    // A machine without a sound card: the wave writer without a file will not open.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the block in a newly started copy of the test program, where no
    // device has been opened, so the configuration set inside is the one OpenAL-soft reads. The
    // exit code carries the verdict: 0 needs a failed Init, the message logged exactly once, and a
    // warning as the last line.
    EXPECT_EXIT(
        {
            std::string dir = MakeTempDir();
            setenv("ALSOFT_CONF", WriteConfig(dir + "/alsoft.conf", "[wave]\nfile =\n").c_str(), 1);
            SoundTestTable table;
            RecordingLog log;
            KvVideoParams params = KvVideoParams();
            bool ok = !CreateSoundImpOpenAL()->Init(&kv_state, &params) &&
                      log.Count(RecordingLog::LOG, "Unable to initialize OpenAL engine.\n") == 1 &&
                      log.Lines().back().level == KV_LOG_WARNING;
            std::filesystem::remove_all(dir);
            std::filesystem::remove_all(g_dir); // this process ends before TearDown
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SoundImpOpenALNoDevice, APlayerIsToldOnceThatTheGameIsSilentAndTheLibrariesKeepQuiet) {
    // ALSA with a device that does not exist: both ALSA and OpenAL-soft have something to say.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Standard error is captured across both Init calls and compared as a whole, so a word from
    // either library or a second message from the game fails the test. ALSOFT_LOGLEVEL is cleared
    // first so that an inherited setting has no say. On a mismatch the text is printed after the
    // capture has ended, where it can be seen.
    EXPECT_EXIT(
        {
            std::string dir = MakeTempDir();
            unsetenv("ALSOFT_LOGLEVEL");
            setenv("ALSOFT_DRIVERS", "alsa", 1);
            setenv(
                "ALSOFT_CONF",
                WriteConfig(dir + "/alsoft.conf", "[alsa]\ndevice = kv-no-such-device\n").c_str(),
                1);
            LinuxQuietAudioLibraries();
            SoundTestTable table;
            RecordingLog log;
            KvVideoParams params = KvVideoParams();
            testing::internal::CaptureStderr();
            bool failed = !CreateSoundImpOpenAL()->Init(&kv_state, &params);
            // A restart that fails again says nothing more.
            failed = failed && !CreateSoundImpOpenAL()->Init(&kv_state, &params);
            std::string text = testing::internal::GetCapturedStderr();
            std::filesystem::remove_all(dir);
            std::filesystem::remove_all(g_dir); // this process ends before TearDown
            bool ok = failed && text == "SoundImpOpenAL::Init no sound device could be opened; "
                                        "the game runs without sound.\n";
            if (!ok)
                fprintf(stderr, "stderr was:\n%s", text.c_str());
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SoundImpOpenALTest, LoadSoundFillsLengthAndImplementationData) {
    ToneSpec tone;
    tone.rate = 22050;
    // 11025 frames at 22050 a second last 0.5 s.
    tone.frames = 11025;
    KvSound *wav = Load("half.wav", kvtest::MakeToneWav(tone));
    EXPECT_FLOAT_EQ(0.5f, wav->length);
    ASSERT_NE(nullptr, wav->imp_data);
    EXPECT_EQ(wav, static_cast<QuilSound *>(wav->imp_data)->owner);

    KvSound *ogg = Load("half.ogg", kvtest::MakeToneOgg(tone));
    EXPECT_NEAR(0.5f, ogg->length, 0.001f);
    EXPECT_NE(nullptr, ogg->imp_data);

    kvtest::WavHeader eight_bit;
    eight_bit.bits = 8;
    eight_bit.data_length = 100;
    Bytes bad = kvtest::MakeWavHeader(eight_bit);
    // A 44-byte header and the 100 data bytes it announces make 144. The size is consistent, and
    // 0x80 is the midpoint of unsigned 8-bit sound, so the sample width is what gets the file
    // refused.
    bad.resize(144, 0x80);
    KvSound *refused = Load("eight.wav", bad, false);
    EXPECT_EQ(0.0f, refused->length);
    EXPECT_EQ(nullptr, refused->imp_data);

    imp_->FreeSound(wav);
    EXPECT_EQ(nullptr, wav->imp_data);
    imp_->FreeSound(wav); // nothing left to free
    EXPECT_EQ(0, log_.CountContaining(RecordingLog::POPUP, "unexisting"));
}

TEST_F(SoundImpOpenALTest, PlayScalesByTheVolumeFactorAndSkipsEmptySounds) {
    KvSound *sound = LoadTone(1.0);
    sound->volume_factor = 0.5f;
    int32_t handle = imp_->Play(sound, 0.8f, 0.0f, 1.0f);
    ASSERT_NE(0, handle);
    ASSERT_NE(nullptr, ChannelOf(handle));
    EXPECT_FLOAT_EQ(0.4f, ChannelOf(handle)->volume);
    EXPECT_TRUE(imp_->IsPlaying(handle));

    // The copies share the original's data and are not added to sounds_, so TearDown frees that
    // data once. This one keeps valid data, which leaves its name as the only reason for Play to
    // return 0.
    KvSound empty = *sound;
    char bang[] = "!NONE";
    empty.name = bang;
    EXPECT_EQ(0, imp_->Play(&empty, 1.0f, 0.0f, 1.0f));
    KvSound unloaded = *sound;
    unloaded.imp_data = nullptr;
    EXPECT_EQ(0, imp_->Play(&unloaded, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(0, imp_->Play(nullptr, 1.0f, 0.0f, 1.0f));

    // Above the range, the volume is held at 1.0.
    imp_->SetMasterVolume(2.0f);
    EXPECT_FLOAT_EQ(1.0f, static_cast<SoundImpOpenAL *>(imp_)->MasterVolume());
    imp_->SetMasterVolume(0.5f);
    EXPECT_FLOAT_EQ(0.5f, engine()->MasterVolume());
}

TEST_F(SoundImpOpenALTest, ChannelOperationsActOnTheirHandleAndIgnoreFinishedOnes) {
    KvSound *blip = LoadTone(0.02);
    KvSound *tone = LoadTone(1.0);
    int32_t finished = imp_->Play(blip, 1.0f, 0.0f, 1.0f);
    ASSERT_NE(0, finished);
    // Lasts 1 s against the blip's 0.02 s, so it should still be playing once the blip has ended.
    int32_t playing = imp_->Play(tone, 1.0f, 0.0f, 1.0f);
    ASSERT_TRUE(WaitFor("the sound to end", [&] { return !imp_->IsPlaying(finished); }));
    QuilChannel *channel = ChannelOf(playing);
    ASSERT_NE(nullptr, channel);

    // An ended sound, the 0 that Play returns on refusal, and a number that belongs to no playing
    // channel. After the loop, the tone must still be at volume 1.0 and not at 0.1.
    for (int32_t handle : {finished, 0, 9999}) {
        imp_->Stop(handle);
        imp_->SetVolume(handle, 0.1f);
        imp_->Pause(handle, true);
        imp_->SetLooping(handle, true);
        imp_->SetFrequency(handle, 2.0f);
        imp_->SetPan(handle, 1.0f);
        EXPECT_FALSE(imp_->IsPlaying(handle)) << handle;
    }
    EXPECT_TRUE(imp_->IsPlaying(playing));
    EXPECT_FLOAT_EQ(1.0f, channel->volume);

    imp_->SetVolume(playing, 0.3f);
    EXPECT_FLOAT_EQ(0.3f, channel->volume);
    imp_->SetFrequency(playing, 1.5f);
    ALfloat pitch = 0;
    alGetSourcef(channel->source, AL_PITCH, &pitch);
    EXPECT_FLOAT_EQ(1.5f, pitch);
    // A paused channel still counts as playing; only Stop or the sound's end changes that.
    imp_->Pause(playing, true);
    EXPECT_TRUE(imp_->IsPlaying(playing));
    imp_->Stop(playing);
    EXPECT_FALSE(imp_->IsPlaying(playing));
}

TEST_F(SoundImpOpenALTest, MusicPlaysThroughTheCoreChannelsAndLoops) {
    // With no music started, neither call may reach the core's channel table.
    imp_->StopMusic();
    imp_->PauseMusic(true);
    EXPECT_TRUE(g_channel_calls.calls.empty());

    KvSound *music = LoadTone(0.05);
    imp_->PlayMusic(music, 0.6f);
    int32_t handle = static_cast<SoundImpOpenAL *>(imp_)->MusicChannel();
    ASSERT_NE(0, handle);
    // The order is fixed: looping is set on the handle that the play call returned.
    ASSERT_EQ(2u, g_channel_calls.calls.size());
    EXPECT_EQ("PlaySound " + std::string(music->name) + " 0.60 0.00 1.00 -> " +
                  std::to_string(handle),
              g_channel_calls.calls[0]);
    EXPECT_EQ("SetChannelLooping " + std::to_string(handle) + " true", g_channel_calls.calls[1]);

    // Far past the 50 ms of the sound, it still plays.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(imp_->IsPlaying(handle));
    imp_->SetMusicVolume(0.2f);
    EXPECT_FLOAT_EQ(0.2f, ChannelOf(handle)->volume);
    imp_->PauseMusic(true);
    // IsPlaying stays true for a paused channel, so the pause is checked on the OpenAL source.
    ALint state = 0;
    alGetSourcei(ChannelOf(handle)->source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(AL_PAUSED, state);
    imp_->PauseMusic(false);
    imp_->StopMusic();
    EXPECT_FALSE(imp_->IsPlaying(handle));
    // StopMusic keeps the old handle; a restart is what sets it back to 0.
    EXPECT_EQ(handle, static_cast<SoundImpOpenAL *>(imp_)->MusicChannel());
}

TEST_F(SoundImpOpenALTest, FrameUpdateTicksTheEngineOnlyOnceItsThreadHasEnded) {
    ASSERT_TRUE(engine()->IsUpdateThreadRunning());
    // The update thread ends when it sees this flag. The flag is cleared before the assertion
    // below, so that a failure does not leave it set for later tests.
    kv_state.quit_requested = true;
    bool ended =
        WaitFor("the update thread to end", [&] { return !engine()->IsUpdateThreadRunning(); });
    kv_state.quit_requested = false;
    ASSERT_TRUE(ended);

    TestClock clock;
    int32_t start = kv->GetTime();
    clock.AdvanceMs(5000);
    // With the thread gone, Update has to move the engine's time itself: 5000 ms after the start,
    // then 5016 after another 16.
    imp_->BeginFrame();
    imp_->Update();
    EXPECT_EQ(start + 5000, engine()->LastUpdateTime());
    clock.AdvanceMs(16);
    imp_->Update();
    EXPECT_EQ(start + 5016, engine()->LastUpdateTime());
}

TEST_F(SoundImpOpenALTest, PlayedToneReachesTheOutput) {
    KvSound *sound = LoadTone(0.2, 0.5);
    int32_t handle = imp_->Play(sound, 1.0f, 0.0f, 1.0f);
    ASSERT_NE(0, handle);
    ASSERT_TRUE(WaitFor("the sound to end", [&] { return !imp_->IsPlaying(handle); }));
    Recording r = Record();
    ASSERT_EQ(2, r.channels);
    ASSERT_EQ(16, r.bits);
    // The recording must be longer than the 8820 frames of the tone. The peak limit of 3000 is
    // about 9% of full scale, low enough to allow for the level lost by sharing the tone between
    // two sides.
    ASSERT_GT(r.Frames(), 8820u);
    // A centred source shares the tone between both sides.
    EXPECT_GT(r.Peak(0, r.Frames(), 0), 3000);
    EXPECT_GT(r.Peak(0, r.Frames(), 1), 3000);
}

TEST_F(SoundImpOpenALTest, SilentVolumesGiveSilence) {
    struct Case {
        const char *what;
        float master, volume;
    } cases[] = {
        {"volume 0", 1.0f, 0.0f},
        {"master volume 0", 0.0f, 1.0f},
    };
    for (const Case &c : cases) {
        // Record closed the device at the end of the previous case. Init comes before loading and
        // before setting the volume, since it starts a new engine at full volume.
        if (!engine()->IsInitialized()) {
            ASSERT_TRUE(imp_->Init(&kv_state, &params_));
        }
        KvSound *sound = LoadTone(0.2, 0.5);
        imp_->SetMasterVolume(c.master);
        int32_t handle = imp_->Play(sound, c.volume, 0.0f, 1.0f);
        ASSERT_NE(0, handle) << c.what;
        ASSERT_TRUE(WaitFor("the sound to end", [&] { return !imp_->IsPlaying(handle); }))
            << c.what;
        Recording r = Record();
        // Makes sure the zero peak below comes from a silent mix and not from a recording that is
        // empty or cut short.
        ASSERT_GT(r.Frames(), 8820u) << c.what;
        EXPECT_EQ(0, r.Peak()) << c.what;
        imp_->SetMasterVolume(1.0f);
    }
}

TEST_F(SoundImpOpenALTest, StopSilencesALoopingSound) {
    KvSound *sound = LoadTone(0.1, 0.5);
    int32_t handle = imp_->Play(sound, 1.0f, 0.0f, 1.0f);
    imp_->SetLooping(handle, true);
    // Three times the length of the sound, so only the loop can keep it playing.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(imp_->IsPlaying(handle));
    imp_->Stop(handle);
    // Twice the 200 ms checked at the end, which leaves room for sound already queued when Stop
    // was called.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    Recording r = Record();
    // The loop sounds from its first audible frame on, through the 300 ms
    // before the stop; the last 200 ms, mixed after it, are silent.
    size_t start = 0;
    while (start < r.Frames() && r.Peak(start, start + 1) < 1000) {
        start++;
    }
    // The loud windows reach 0.3 s past the start and the silent tail takes 0.2 s, so with more
    // than 0.5 s after the start the two cannot overlap.
    ASSERT_LT(start + size_t(0.5 * 44100), r.Frames());
    // The start moves by 0.1 s while below 0.25 s, giving windows at 0, 4410 and 8820 frames.
    // Checking each one catches a gap that a single peak over the whole span would hide.
    for (size_t at = start; at < start + size_t(0.25 * 44100); at += 4410) {
        EXPECT_GT(r.Peak(at, at + 4410), 3000) << "at frame " << at;
    }
    EXPECT_EQ(0, r.Peak(r.Frames() - size_t(0.2 * 44100), r.Frames()));
}

TEST_F(SoundImpOpenALTest, PanMovesTheToneToOneSide) {
    // Each side gets a recording of its own, so Init runs again after the first Record has closed
    // the device.
    for (float pan : {-1.0f, 1.0f}) {
        if (!engine()->IsInitialized()) {
            ASSERT_TRUE(imp_->Init(&kv_state, &params_));
        }
        KvSound *sound = LoadTone(0.2, 0.5);
        int32_t handle = imp_->Play(sound, 1.0f, pan, 1.0f);
        ASSERT_TRUE(WaitFor("the sound to end", [&] { return !imp_->IsPlaying(handle); }));
        Recording r = Record();
        int left = r.Peak(0, r.Frames(), 0);
        int right = r.Peak(0, r.Frames(), 1);
        if (pan < 0) {
            // Compares the sides by ratio, so some of the tone may remain on the far side as long
            // as the near one is more than twice as loud.
            EXPECT_GT(left, 2 * right) << "left " << left << " right " << right;
        } else {
            EXPECT_GT(right, 2 * left) << "left " << left << " right " << right;
        }
    }
}

} // namespace
