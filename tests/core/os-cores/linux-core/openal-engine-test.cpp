// The engine on OpenAL-soft's null back end: real sources and buffers, mixed
// in real time to nowhere. Waits for sounds to end are bounded.
// test-labels: threads
#include "openal-engine.h"

#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

#include "core-state.h"
#include "recording-log.h"
#include "sound-fixtures.h"
#include "sound-test-table.h"
#include "wait-for.h"

using kvtest::Bytes;
using kvtest::ToneSpec;

namespace {

// mkdtemp creates the directory and writes its name over the X's, so the pattern has to be a
// writable array and not a pointer to a literal.
std::string TempDir() {
    char pattern[] = "/tmp/korva-openal-XXXXXX";
    const char *dir = mkdtemp(pattern);
    return dir != nullptr ? dir : "/tmp";
}

// Returns the path so that a caller can pass it straight on to setenv.
std::string WriteConfig(const std::string &dir, const std::string &text) {
    std::string path = dir + "/alsoft.conf";
    FILE *f = std::fopen(path.c_str(), "w");
    if (f != nullptr) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    return path;
}

// Every process of this file mixes to OpenAL-soft's null back end. The
// configuration is read on the first device open, so it is set before any.
std::string g_config_dir;

// gtest runs this SetUp before the first test and TearDown after the last, so the variables are in
// place before any engine opens a device. Registering it in a global's initialiser makes it take
// part without a main function of its own.
class NullDriverEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        g_config_dir = TempDir();
        setenv("ALSOFT_DRIVERS", "null", 1);
        // setenv copies its text, so the temporary string with the path may end with this
        // statement.
        setenv("ALSOFT_CONF", WriteConfig(g_config_dir, "[general]\nchannels = stereo\n").c_str(),
               1);
    }
    void TearDown() override { std::filesystem::remove_all(g_config_dir); }
};
::testing::Environment *const null_driver =
    ::testing::AddGlobalTestEnvironment(new NullDriverEnvironment);

// Gives each test an initialised engine and a directory of its own. The table and the log are
// declared before the engine, so they exist when it is built and are destroyed after it.
class QuilOpenALTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = TempDir();
        ASSERT_TRUE(engine_.Init());
    }

    // A test may have shut the engine down already; a second Shutdown then only logs its first
    // line.
    void TearDown() override {
        engine_.Shutdown();
        std::filesystem::remove_all(dir_);
    }

    std::string WriteFile(const std::string &name, const Bytes &bytes) {
        std::string path = dir_ + "/" + name;
        EXPECT_TRUE(kvtest::WriteBytes(path, bytes));
        return path;
    }

    // The last three letters of the name choose the encoder, so file content and name agree. The
    // size is tested first because size() - 3 would wrap round for a shorter name. The result is
    // null when the engine refuses the file.
    QuilSound *LoadTone(const std::string &name, const ToneSpec &tone) {
        bool ogg = name.size() > 3 && name.compare(name.size() - 3, 3, "ogg") == 0;
        return engine_.LoadSound(
            WriteFile(name, ogg ? kvtest::MakeToneOgg(tone) : kvtest::MakeToneWav(tone)).c_str());
    }

    // A second of sound, long enough to stay playing through a test.
    QuilSound *LoadLongTone() {
        ToneSpec tone;
        // As many frames as the rate plays in one second, whatever the rate is.
        tone.frames = tone.rate;
        return LoadTone("long.wav", tone);
    }

    // Reads from OpenAL itself and not from the channel record, so a test sees what really
    // arrived. The -1 remains if the query fails, and no test expects that value.
    ALint SourceInt(const QuilChannel *channel, ALenum what) {
        ALint value = -1;
        alGetSourcei(channel->source, what, &value);
        return value;
    }

    ALfloat SourceFloat(const QuilChannel *channel, ALenum what) {
        ALfloat value = -1.0f;
        alGetSourcef(channel->source, what, &value);
        return value;
    }

    SoundTestTable table_;
    RecordingLog log_;
    QuilOpenAL engine_;
    std::string dir_;
};

// The set holds each source once, so a size of 32 proves that no two channels share one.
TEST_F(QuilOpenALTest, InitOpensThirtyTwoChannelsOnce) {
    EXPECT_TRUE(engine_.IsInitialized());
    EXPECT_EQ(32, engine_.ChannelCount());
    std::set<uint32_t> sources;
    for (int i = 0; i < engine_.ChannelCount(); i++) {
        EXPECT_TRUE(alIsSource(engine_.Channel(i)->source)) << i;
        sources.insert(engine_.Channel(i)->source);
    }
    EXPECT_EQ(32u, sources.size());
    // The log was attached before Init ran, so a message from Init is in it.
    EXPECT_EQ(1, log_.Count(RecordingLog::LOG, "alBufferDataStatic not available!"));

    // A second Init keeps what the first made.
    const QuilChannel *first = engine_.Channel(0);
    EXPECT_TRUE(engine_.Init());
    EXPECT_EQ(first, engine_.Channel(0));
}

// Of 32 channels a quarter and a few more are kept back: 32 - 32/4 - 3 = 21 is the last playable
// index, so channels 0 to 21 carry 22 sounds. The next play is refused with 0, which is not a
// handle.
TEST_F(QuilOpenALTest, TwentyTwoSoundsPlayAtOnceWithHandlesThatNeverRepeat) {
    QuilSound *sound = LoadLongTone();
    ASSERT_NE(nullptr, sound);
    std::set<int32_t> handles;
    for (int i = 1; i <= 22; i++) {
        int32_t handle = engine_.Play(sound, 1.0f, 0.0f, 1.0f);
        EXPECT_EQ(i, handle);
        handles.insert(handle);
    }
    EXPECT_EQ(0, engine_.Play(sound, 1.0f, 0.0f, 1.0f));
    // The kept channels (22 to 31) never carry a sound.
    for (int i = 22; i < 32; i++) {
        EXPECT_EQ(nullptr, engine_.Channel(i)->sound) << i;
    }

    // The freed channel is the only one open to the next play, which gets handle 23 and not 7
    // again. An old handle therefore cannot reach a sound that was started later in the same
    // channel.
    QuilChannel *seventh = engine_.FindChannelByHandle(7);
    ASSERT_NE(nullptr, seventh);
    engine_.StopChannel(seventh);
    EXPECT_EQ(nullptr, engine_.FindChannelByHandle(7));
    int32_t next = engine_.Play(sound, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(23, next);
    EXPECT_EQ(seventh, engine_.FindChannelByHandle(next));
    // All playable channels are taken again, so this play is refused. The one after it gets 24 and
    // not 25.
    EXPECT_EQ(0, engine_.Play(sound, 1.0f, 0.0f, 1.0f));
    // A refused play does not use up a handle.
    engine_.StopChannel(engine_.FindChannelByHandle(1));
    EXPECT_EQ(24, engine_.Play(sound, 1.0f, 0.0f, 1.0f));
}

TEST(QuilOpenALSources, FewerSourcesShrinkTheChannelsAndTheirPlayableShare) {
    // OpenAL-soft reads its configuration once per process: run in a fresh one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A gtest failure inside the child would not reach the parent, so the checks are gathered in
    // ok and reported through the exit code. std::exit does not run the destructors of the locals,
    // which is why the sound, the engine and the directories are cleaned up by hand before it.
    EXPECT_EXIT(
        {
            std::string dir = TempDir();
            setenv("ALSOFT_CONF", WriteConfig(dir, "[general]\nsources = 20\n").c_str(), 1);
            SoundTestTable table;
            RecordingLog log;
            QuilOpenAL engine;
            bool ok = engine.Init() && engine.ChannelCount() == 20;
            std::string path = dir + "/tone.wav";
            ToneSpec tone;
            tone.frames = tone.rate;
            kvtest::WriteBytes(path, kvtest::MakeToneWav(tone));
            QuilSound *sound = engine.LoadSound(path.c_str());
            int played = 0;
            while (sound != nullptr && engine.Play(sound, 1.0f, 0.0f, 1.0f) != 0 && played < 40) {
                // The loop normally ends at the first refused play. The limit of 40 is twice the
                // number of configured sources, so an engine that never refused would still get
                // out and then fail on the count of 13.
                played++;
            }
            // Channels 0 to 12: 20 - 20/4 - 3.
            ok = ok && played == 13 && engine.Channel(12)->sound != nullptr &&
                 engine.Channel(13)->sound == nullptr;
            engine.FreeSound(sound);
            engine.Shutdown();
            std::filesystem::remove_all(dir);
            std::filesystem::remove_all(g_config_dir); // this process ends before TearDown
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A device opened ahead has one taker: either Init or the finishing call.
// QuilFinishPreparingDevice answers true only when there was still one to close, and the checks
// read that answer.
TEST(QuilPreparedDevice, InitTakesTheDeviceOpenedAheadAndFinishingClosesOneNobodyTook) {
    SoundTestTable table;
    RecordingLog log;
    QuilOpenAL engine;
    QuilPrepareDevice();
    // One opening at a time: a second request while the first is pending changes nothing.
    QuilPrepareDevice();
    // If the second request had opened a device too, one would remain after this Init, and the
    // finishing call below would answer true.
    ASSERT_TRUE(engine.Init());
    EXPECT_EQ(32, engine.ChannelCount());
    EXPECT_FALSE(QuilFinishPreparingDevice()) << "Init left the device opened ahead";
    // Started again after its shutdown, the engine opens a device of its own.
    engine.Shutdown();
    // With nothing prepared, Init has to work by itself; the valid source shows that it has a live
    // context again.
    ASSERT_TRUE(engine.Init());
    EXPECT_TRUE(alIsSource(engine.Channel(0)->source));
    engine.Shutdown();
    // Opened ahead and never taken: closed by the finishing call, once.
    QuilPrepareDevice();
    EXPECT_TRUE(QuilFinishPreparingDevice());
    EXPECT_FALSE(QuilFinishPreparingDevice());
}

// The padding ends at the first whole frame above 2048 bytes. A 16-bit mono frame has 2 bytes,
// which gives 2050, and a stereo frame has 4, which gives 2052. The 2000 mono frames make 4000
// bytes, are long enough already and go up unchanged.
TEST_F(QuilOpenALTest, ShortSoundsAreUploadedPaddedToJustAbove2048Bytes) {
    struct Case {
        const char *file;
        int channels;
        int frames;
        int uploaded;
    } cases[] = {
        {"mono100.wav", 1, 50, 2050},     // 100 bytes + 1950 zeros
        {"stereo1000.ogg", 2, 250, 2052}, // decodes to 1000 bytes
        {"mono4000.wav", 1, 2000, 4000},
    };
    for (const Case &c : cases) {
        ToneSpec tone;
        tone.channels = c.channels;
        tone.frames = c.frames;
        QuilSound *sound = LoadTone(c.file, tone);
        ASSERT_NE(nullptr, sound) << c.file;
        EXPECT_TRUE(sound->loaded) << c.file;
        EXPECT_EQ(c.uploaded, sound->pcm_bytes) << c.file;
        // The sizes are read back from the OpenAL buffer as well, so the engine's own pcm_bytes is
        // checked against what was uploaded.
        ALint size = 0, channels = 0, bits = 0, frequency = 0;
        alGetBufferi(sound->buffer, AL_SIZE, &size);
        alGetBufferi(sound->buffer, AL_CHANNELS, &channels);
        alGetBufferi(sound->buffer, AL_BITS, &bits);
        alGetBufferi(sound->buffer, AL_FREQUENCY, &frequency);
        EXPECT_EQ(c.uploaded, size) << c.file;
        EXPECT_EQ(c.channels, channels) << c.file;
        EXPECT_EQ(16, bits) << c.file;
        EXPECT_EQ(tone.rate, frequency) << c.file;
        // The duration counts the real frames and not the padding. At 22050 frames a second, 50
        // frames last about 2 ms, while the padded 1025 would last about 46 ms, far outside the
        // tolerance.
        EXPECT_NEAR(float(c.frames) / tone.rate, sound->duration, 0.001f) << c.file;
        EXPECT_STREQ((dir_ + "/" + c.file).c_str(), sound->name);
        // Freed in each row, so the two zero counts after the loop show that neither a sound nor
        // an open file is left over.
        engine_.FreeSound(sound);
    }
    EXPECT_EQ(0, engine_.SoundCount());
    EXPECT_EQ(0, SoundTestTable::OpenFiles());
}

TEST_F(QuilOpenALTest, FilesThatAreNotSixteenBitWavOrOggDoNotLoad) {
    // Each of these headers departs in one field from the WavHeader defaults, apart from the data
    // length, so the refusal can be put down to that field.
    kvtest::WavHeader eight_bit;
    eight_bit.bits = 8;
    eight_bit.data_length = 400;
    kvtest::WavHeader long_format;
    long_format.format_length = 18;
    long_format.data_length = 400;
    kvtest::WavHeader six_channels;
    six_channels.channels = 6;
    six_channels.data_length = 400;
    Bytes tone = kvtest::MakeToneWav(ToneSpec());

    struct Case {
        const char *file;
        Bytes bytes;
        bool logged; // read, but refused by the decoder
    } cases[] = {
        {"eight.wav", kvtest::MakeWavHeader(eight_bit), true},
        {"format18.wav", kvtest::MakeWavHeader(long_format), true},
        {"six.wav", kvtest::MakeWavHeader(six_channels), true},
        {"wave-in.ogg", tone, true},
        {"upper.OGG", kvtest::MakeToneOgg(ToneSpec()), false},
        {"upper.WAV", tone, false},
        {"tone.mp3", tone, false},
    };
    for (Case &c : cases) {
        // Adds the 400 bytes of sample data that the bare headers announce, so that they are not
        // refused merely for being cut short. The row is changed in place, hence the non-const
        // loop variable.
        c.bytes.resize(c.bytes.size() + 400, 0x20);
        // Cleared for each row because the count below is 0 or 1 for that row alone.
        log_.Clear();
        EXPECT_EQ(nullptr, engine_.LoadSound(WriteFile(c.file, c.bytes).c_str())) << c.file;
        EXPECT_EQ(c.logged ? 1 : 0,
                  log_.CountContaining(RecordingLog::LOG, "QuilOpenAL::LoadSound"))
            << c.file;
    }
    log_.Clear();
    // A file that cannot be opened and a null name are both answered with null and leave the log
    // empty.
    EXPECT_EQ(nullptr, engine_.LoadSound((dir_ + "/missing.wav").c_str()));
    EXPECT_EQ(nullptr, engine_.LoadSound(nullptr));
    EXPECT_TRUE(log_.Lines().empty());
    EXPECT_EQ(0, engine_.SoundCount());
    EXPECT_EQ(0, SoundTestTable::OpenFiles());
}

// The sound is mixed in real time, so the test waits for its end and keeps the channel pointer
// from before. Lookup by handle fails once the source has stopped, even though the record still
// carries the number.
TEST_F(QuilOpenALTest, FinishedSoundCanNoLongerBeReachedByItsHandle) {
    ToneSpec tone;
    tone.frames = 441; // 20 ms
    QuilSound *sound = LoadTone("short.wav", tone);
    ASSERT_NE(nullptr, sound);
    int32_t handle = engine_.Play(sound, 1.0f, 0.0f, 1.0f);
    ASSERT_NE(0, handle);
    QuilChannel *channel = engine_.FindChannelByHandle(handle);
    ASSERT_NE(nullptr, channel);
    ASSERT_TRUE(WaitFor("the channel to be freed",
                        [&] { return engine_.FindChannelByHandle(handle) == nullptr; }));
    EXPECT_FALSE(engine_.IsPlaying(channel));
    // The record keeps its handle until the channel is taken again.
    EXPECT_EQ(handle, channel->handle);
}

// The handle leads to the channel, and the channel's source is then queried directly. The record
// and OpenAL could disagree, and it is OpenAL that decides what is heard.
TEST_F(QuilOpenALTest, ChannelSettingsReachTheSource) {
    QuilSound *sound = LoadLongTone();
    ASSERT_NE(nullptr, sound);
    int32_t handle = engine_.Play(sound, 0.8f, -0.5f, 1.25f);
    QuilChannel *channel = engine_.FindChannelByHandle(handle);
    ASSERT_NE(nullptr, channel);

    EXPECT_FLOAT_EQ(0.8f, SourceFloat(channel, AL_GAIN));
    EXPECT_FLOAT_EQ(1.25f, SourceFloat(channel, AL_PITCH));
    // With a rolloff of 0 the distance does not lower the volume, so the position below only moves
    // the sound between left and right. The position is relative to the listener, as the next
    // check shows.
    EXPECT_FLOAT_EQ(0.0f, SourceFloat(channel, AL_ROLLOFF_FACTOR));
    EXPECT_EQ(AL_TRUE, SourceInt(channel, AL_SOURCE_RELATIVE));
    EXPECT_EQ(AL_FALSE, SourceInt(channel, AL_LOOPING));
    EXPECT_EQ(ALint(sound->buffer), SourceInt(channel, AL_BUFFER));
    ALfloat x, y, z;
    alGetSource3f(channel->source, AL_POSITION, &x, &y, &z);
    // Pan is multiplied by 4 to give x: -0.5 becomes -2, and 1 becomes 4 further down.
    EXPECT_FLOAT_EQ(-2.0f, x);
    EXPECT_FLOAT_EQ(0.0f, y);
    EXPECT_FLOAT_EQ(0.1f, z);

    engine_.SetPan(channel, 1.0f);
    alGetSource3f(channel->source, AL_POSITION, &x, &y, &z);
    EXPECT_FLOAT_EQ(4.0f, x);
    engine_.SetPitch(channel, 0.5f);
    EXPECT_FLOAT_EQ(0.5f, SourceFloat(channel, AL_PITCH));
    engine_.SetLooping(channel, true);
    EXPECT_EQ(AL_TRUE, SourceInt(channel, AL_LOOPING));

    // Paused counts as playing and keeps the handle reachable.
    engine_.SetPaused(channel, true);
    EXPECT_EQ(AL_PAUSED, SourceInt(channel, AL_SOURCE_STATE));
    EXPECT_TRUE(engine_.IsPlaying(channel));
    EXPECT_EQ(channel, engine_.FindChannelByHandle(handle));
    engine_.SetPaused(channel, false);
    EXPECT_EQ(AL_PLAYING, SourceInt(channel, AL_SOURCE_STATE));

    // A tick changes nothing.
    QuilChannel before = *channel;
    engine_.Update(80);
    // Compares the whole record and not chosen fields, so a change to any of them by the tick
    // fails the test.
    EXPECT_EQ(0, std::memcmp(&before, channel, sizeof(before)));
    EXPECT_EQ(AL_PLAYING, SourceInt(channel, AL_SOURCE_STATE));
}

TEST_F(QuilOpenALTest, VolumesAreClampedOnlyWhenSetOnAChannel) {
    QuilSound *sound = LoadLongTone();
    ASSERT_NE(nullptr, sound);
    struct Case {
        float master, play, set; // set < 0: no SetVolume
        float volume, gain;
    } cases[] = {
        {1.0f, 1.7f, -1.0f, 1.7f, 1.7f}, // the play volume is taken as given
        {1.0f, 0.5f, 1.7f, 1.0f, 1.0f},   {1.0f, 0.5f, 0.25f, 0.25f, 0.25f},
        {0.5f, 0.8f, -1.0f, 0.8f, 0.4f},  {0.5f, 0.8f, 0.6f, 0.6f, 0.3f},
        {2.0f, 0.8f, -1.0f, 0.8f, 0.8f}, // master clamped to 1
        {-1.0f, 0.8f, -1.0f, 0.8f, 0.0f},
    };
    for (const Case &c : cases) {
        engine_.SetMasterVolume(c.master);
        QuilChannel *channel = engine_.FindChannelByHandle(engine_.Play(sound, c.play, 0.0f, 1.0f));
        ASSERT_NE(nullptr, channel);
        // A negative value marks the rows that check the volume given to Play, which SetVolume
        // would overwrite.
        if (c.set >= 0.0f) {
            engine_.SetVolume(channel, c.set);
        }
        EXPECT_FLOAT_EQ(c.volume, channel->volume) << c.master << " " << c.play << " " << c.set;
        EXPECT_FLOAT_EQ(c.gain, SourceFloat(channel, AL_GAIN)) << c.master << " " << c.play;
        engine_.StopChannel(channel);
    }

    // A new master volume reaches the channels already playing.
    engine_.SetMasterVolume(1.0f);
    QuilChannel *a = engine_.FindChannelByHandle(engine_.Play(sound, 0.8f, 0.0f, 1.0f));
    QuilChannel *b = engine_.FindChannelByHandle(engine_.Play(sound, 0.4f, 0.0f, 1.0f));
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // Two channels with different volumes show that each is multiplied by the master on its own:
    // 0.8 becomes 0.4 and 0.4 becomes 0.2.
    engine_.SetMasterVolume(0.5f);
    EXPECT_FLOAT_EQ(0.4f, SourceFloat(a, AL_GAIN));
    EXPECT_FLOAT_EQ(0.2f, SourceFloat(b, AL_GAIN));
    EXPECT_FLOAT_EQ(0.5f, engine_.MasterVolume());
}

// The channel pointer stays usable after the stop, but its handle is 0 and the setters then do
// nothing. A caller holding on to an old channel cannot change a source that carries no sound.
TEST_F(QuilOpenALTest, StoppedHandleIgnoresEveryChannelOperation) {
    QuilSound *sound = LoadLongTone();
    ASSERT_NE(nullptr, sound);
    QuilChannel *channel = engine_.FindChannelByHandle(engine_.Play(sound, 0.5f, 0.0f, 1.0f));
    ASSERT_NE(nullptr, channel);
    engine_.StopChannel(channel);
    EXPECT_EQ(0, channel->handle);
    EXPECT_EQ(nullptr, channel->sound);
    // Stopping also takes the buffer off the source; a source that held on to it would keep the
    // buffer from being deleted.
    EXPECT_EQ(0, SourceInt(channel, AL_BUFFER));
    EXPECT_FALSE(engine_.IsPlaying(channel));

    // These values differ from the current ones, so a setter that got through would show in the
    // checks below.
    engine_.SetVolume(channel, 0.1f);
    engine_.SetPitch(channel, 2.0f);
    engine_.SetLooping(channel, true);
    engine_.SetPaused(channel, false);
    EXPECT_FLOAT_EQ(0.5f, channel->volume);
    EXPECT_FLOAT_EQ(1.0f, SourceFloat(channel, AL_PITCH));
    EXPECT_EQ(AL_FALSE, SourceInt(channel, AL_LOOPING));
    EXPECT_EQ(AL_STOPPED, SourceInt(channel, AL_SOURCE_STATE));
    // Stopped channels carry handle 0, so the lookup has to reject 0 itself or it would find one
    // of them.
    EXPECT_EQ(nullptr, engine_.FindChannelByHandle(0));
}

TEST_F(QuilOpenALTest, FreeingAPlayingSoundStopsItFirst) {
    QuilSound *sound = LoadLongTone();
    ASSERT_NE(nullptr, sound);
    // Name and buffer number are copied now because the record cannot be read after FreeSound.
    std::string name = sound->name;
    uint32_t buffer = sound->buffer;
    int32_t first = engine_.Play(sound, 1.0f, 0.0f, 1.0f);
    int32_t second = engine_.Play(sound, 1.0f, 0.0f, 1.0f);
    QuilChannel *channel = engine_.FindChannelByHandle(first);
    engine_.FreeSound(sound);

    // One line for each channel that was playing the sound, and it was started twice.
    EXPECT_EQ(2, log_.Count(RecordingLog::PRINT,
                            "Sound '" + name + "' already playing, stopping it..\n"));
    EXPECT_EQ(nullptr, engine_.FindChannelByHandle(first));
    EXPECT_EQ(nullptr, engine_.FindChannelByHandle(second));
    EXPECT_EQ(nullptr, channel->sound);
    EXPECT_FALSE(alIsBuffer(buffer));
    EXPECT_EQ(0, engine_.SoundCount());

    // A pointer the engine never made is refused with a popup.
    QuilSound stranger = QuilSound();
    // Drops the lines of the first part, so the popup counted below belongs to the stranger alone.
    log_.Clear();
    engine_.FreeSound(&stranger);
    EXPECT_EQ(
        1, log_.CountContaining(RecordingLog::POPUP,
                                "QuilOpenAL::FreeSound: Trying to free unexisting sound pointer "));
}

// A finished channel still holds the sound's buffer; OpenAL refuses to delete a buffer that a
// source holds, so freeing the sound must let go of it there too or the samples stay behind.
TEST_F(QuilOpenALTest, FreeingAFinishedSoundReleasesItsBuffer) {
    ToneSpec tone;
    tone.frames = 441; // 20 ms
    QuilSound *sound = LoadTone("short.wav", tone);
    ASSERT_NE(nullptr, sound);
    uint32_t buffer = sound->buffer;
    int32_t handle = engine_.Play(sound, 1.0f, 0.0f, 1.0f);
    QuilChannel *channel = engine_.FindChannelByHandle(handle);
    ASSERT_NE(nullptr, channel);
    ASSERT_TRUE(WaitFor("the channel to be freed",
                        [&] { return engine_.FindChannelByHandle(handle) == nullptr; }));
    // The premise of the test: the sound has ended, yet its source still holds the buffer. Without
    // this the checks after FreeSound would prove nothing.
    ASSERT_EQ(ALint(buffer), SourceInt(channel, AL_BUFFER));

    // OpenAL keeps the first error until it is read, so an older one is taken out before the call
    // under test.
    alGetError();
    engine_.FreeSound(sound);
    EXPECT_EQ(AL_NO_ERROR, alGetError());
    EXPECT_FALSE(alIsBuffer(buffer));
    EXPECT_EQ(0, SourceInt(channel, AL_BUFFER));
    EXPECT_EQ(nullptr, channel->sound);
    // Only a sound that was still playing is announced as stopped.
    EXPECT_EQ(0, log_.CountContaining(RecordingLog::PRINT, "already playing"));
    EXPECT_EQ(0, engine_.SoundCount());
}

// Walks through a complete restart: shut down, refuse work while down, shut down again,
// initialise, and free a sound from before the restart.
TEST_F(QuilOpenALTest, ShutdownSilencesEverythingAndASecondInitStartsAfresh) {
    QuilSound *sound = LoadLongTone();
    ASSERT_NE(nullptr, sound);
    engine_.Play(sound, 1.0f, 0.0f, 1.0f);
    log_.Clear();
    engine_.Shutdown();

    // All log lines in their order, so a step that was left out, added or moved fails the
    // comparison.
    std::vector<std::string> expected = {
        "Shutting down OpenAL..\n", "Waiting for true silence...\n",
        "Waiting for update thread to exit..\n", "Freeing channels...\n"};
    EXPECT_EQ(expected, log_.Texts(RecordingLog::LOG));
    EXPECT_FALSE(engine_.IsInitialized());
    EXPECT_EQ(nullptr, engine_.Channel(0));
    // No current context means that the engine let go of OpenAL too, and not only of its own
    // records.
    EXPECT_EQ(nullptr, alcGetCurrentContext());
    // The sound outlived its buffer: it stays listed for its owner to free, and plays nothing.
    EXPECT_EQ(1, engine_.SoundCount());
    EXPECT_FALSE(sound->loaded);
    // The sound pointer is still valid but no longer loaded, so Play answers 0. Loading is refused
    // as well, although the file is still there.
    EXPECT_EQ(0, engine_.Play(sound, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(nullptr, engine_.LoadSound((dir_ + "/long.wav").c_str()));
    log_.Clear();
    engine_.Shutdown();
    // With nothing initialised, Shutdown stops after its first message.
    EXPECT_EQ(std::vector<std::string>{"Shutting down OpenAL..\n"}, log_.Texts(RecordingLog::LOG));

    ASSERT_TRUE(engine_.Init());
    QuilSound *again = engine_.LoadSound((dir_ + "/long.wav").c_str());
    ASSERT_NE(nullptr, again);
    // Freeing the stale record must not delete the new sound's buffer.
    engine_.FreeSound(sound);
    // A new context may give out buffer numbers used before, so the old record must not be trusted
    // to name its own buffer. The new sound still plays after the old one is freed.
    EXPECT_TRUE(alIsBuffer(again->buffer));
    EXPECT_GT(engine_.Play(again, 1.0f, 0.0f, 1.0f), 0);
    engine_.FreeSound(again);
}

TEST_F(QuilOpenALTest, UpdateThreadRunsUntilTheCoreQuitsOrShutdownStopsIt) {
    engine_.StartUpdateThread();
    EXPECT_TRUE(engine_.IsUpdateThreadRunning());
    // The line may appear some time after StartUpdateThread returns, so the test waits for it
    // instead of reading the log at once.
    ASSERT_TRUE(WaitFor("the update thread's start in the log", [&] {
        return log_.Count(RecordingLog::PRINT, "Created OpenAL update thread.\n") == 1;
    }));

    // The flag is global to the process. It is set back before the result is checked, so that
    // neither this test's later part nor another test starts with a core that wants to quit.
    kv_state.quit_requested = true;
    bool ended =
        WaitFor("the update thread to end", [&] { return !engine_.IsUpdateThreadRunning(); });
    kv_state.quit_requested = false;
    EXPECT_TRUE(ended);

    // Started again, Shutdown waits for it to end.
    engine_.StartUpdateThread();
    EXPECT_TRUE(engine_.IsUpdateThreadRunning());
    engine_.Shutdown();
    EXPECT_FALSE(engine_.IsUpdateThreadRunning());
}

// Has the signature of the table's CreateThread and answers null, as for a thread that could not
// be started.
KvThreadHandle RefuseThread(const char *, KvThreadFunction, void *, int) { return nullptr; }

TEST_F(QuilOpenALTest, RefusedUpdateThreadDoesNotHoldUpShutdown) {
    // The table belongs to the fixture, so the replacement has to be made before StartUpdateThread
    // asks for a thread.
    table_.table.CreateThread = RefuseThread;
    engine_.StartUpdateThread();
    EXPECT_FALSE(engine_.IsUpdateThreadRunning());
    engine_.Shutdown(); // would wait for ever for a thread that never ran
    EXPECT_FALSE(engine_.IsInitialized());
}

// No Init here: each call has to return without a device or channels, giving null or 0.
TEST(QuilOpenALIdle, UninitialisedEngineAnswersNeutrally) {
    SoundTestTable table;
    RecordingLog log;
    QuilOpenAL engine;
    EXPECT_EQ(nullptr, engine.FindChannelByHandle(1));
    EXPECT_EQ(nullptr, engine.LoadSound("/nonexistent/a.wav"));
    QuilSound sound = QuilSound();
    // Marked as loaded so that the refusal comes from the engine and not from the state of the
    // sound.
    sound.loaded = true;
    EXPECT_EQ(0, engine.Play(&sound, 1.0f, 0.0f, 1.0f));
    // The master volume is kept by the engine itself, so it can be set and read before there is a
    // device.
    engine.SetMasterVolume(0.3f);
    EXPECT_FLOAT_EQ(0.3f, engine.MasterVolume());
    engine.Shutdown();
    EXPECT_EQ(std::vector<std::string>{"Shutting down OpenAL..\n"}, log.Texts(RecordingLog::LOG));
}

} // namespace
