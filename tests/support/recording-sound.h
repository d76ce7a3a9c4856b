// A sound implementation for tests that records every call and plays nothing. Loading accepts
// the file names the test lists, channels are numbered from 1 and keep playing until the test
// finishes them, and music is kept as one record. May be called from any thread; the music
// start calls back into kv->PlaySound only when asked to behave like this system's OpenAL
// implementation.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "sound-imp.h"

class RecordingSound : public SoundImp {
  public:
    struct Call {
        std::string op;   // the operation's name: "LoadSound", "Play", "SetVolume", ...
        std::string text; // file name or sound name, when the operation has one
        int32_t channel;  // handle, when the operation has one
        float value;      // volume, pan, pitch or master volume (the first float given)
        bool flag;        // pause, looping or active flag
    };

    struct Voice {
        int32_t handle;
        KvSound *sound;
        float volume;
        float pan;
        float pitch;
        bool playing;
        bool paused;
        bool looping;
    };

    RecordingSound();
    ~RecordingSound() override;
    RecordingSound(const RecordingSound &) = delete;
    RecordingSound &operator=(const RecordingSound &) = delete;

    // Answers
    bool init_result = true;
    std::set<std::string> files;  // file names LoadSound accepts
    bool load_everything = false; // accept every file name
    float length = 1.5f;          // seconds written into a loaded sound
    int max_voices = -1;          // voices playing at once; -1 is no limit
    // Music the way this system's OpenAL implementation plays it: through kv->PlaySound,
    // looping, on an ordinary channel.
    bool music_through_channels = false;

    // Records
    std::vector<Call> Calls() const;
    std::vector<std::string> Ops() const;
    int Count(const std::string &op) const;
    // The file names LoadSound was asked for, in order.
    std::vector<std::string> LoadRequests() const;
    void ClearCalls();

    // Voices
    bool HasVoice(int32_t handle) const;
    Voice GetVoice(int32_t handle) const; // a zero voice when unknown
    // The voice stops by itself (the sound came to its end).
    void Finish(int32_t handle);
    int PlayingVoices() const;

    // Samples loaded and not yet freed; frees of data this double never handed out.
    int LiveSamples() const;
    int BadFrees() const;

    // Music state
    KvSound *music = nullptr;
    float music_volume = 0.0f;
    bool music_paused = false;
    int32_t music_channel = 0;
    float master_volume = 1.0f;

    const char *GetName() override;
    bool Init(KvState *state, KvVideoParams *params) override;
    void Shutdown() override;
    bool LoadSound(KvSound *sound, const char *file_name) override;
    void FreeSound(KvSound *sound) override;
    void SetMasterVolume(float volume) override;
    int32_t Play(KvSound *sound, float volume, float pan, float pitch) override;
    void Stop(int32_t channel) override;
    void SetPan(int32_t channel, float pan) override;
    void SetVolume(int32_t channel, float volume) override;
    void Pause(int32_t channel, bool paused) override;
    void SetLooping(int32_t channel, bool looping) override;
    void SetFrequency(int32_t channel, float pitch) override;
    bool IsPlaying(int32_t channel) override;
    void PlayMusic(KvSound *sound, float volume) override;
    void StopMusic() override;
    void PauseMusic(bool paused) override;
    void SetMusicVolume(float volume) override;
    void SetActive(bool active) override;
    void BeginFrame() override;
    void Update() override;

  private:
    void Record(const char *op, const std::string &text, int32_t channel, float value, bool flag);
    Voice *FindVoiceLocked(int32_t handle);

    mutable std::mutex lock_;
    std::vector<Call> calls_;
    std::vector<Voice> voices_;
    std::set<int *> live_;
    int bad_frees_ = 0;
    int32_t next_handle_ = 1;
};
