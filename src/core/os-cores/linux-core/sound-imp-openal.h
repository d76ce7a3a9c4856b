// The platform's sound implementation: the core's SoundImp interface on the
// QuilOpenAL engine. It links the core's sound records to the engine's, keeps
// one looping music channel, and ticks the engine from the frame when the
// engine's own update thread is not running. Called on the frame thread (and
// the main thread during start-up); LoadSound on any loading thread.
#ifndef KORVA_SOUND_IMP_OPENAL_H
#define KORVA_SOUND_IMP_OPENAL_H

#include <cstdint>

#include "sound-imp.h"

class QuilOpenAL;

class SoundImpOpenAL : public SoundImp {
  public:
    explicit SoundImpOpenAL(QuilOpenAL *engine);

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
    // Starts the music through the core's channel table (kv->PlaySound) and
    // makes that channel loop.
    void PlayMusic(KvSound *sound, float volume) override;
    void StopMusic() override;
    void PauseMusic(bool paused) override;
    void SetMusicVolume(float volume) override;
    // Sound keeps playing while the application is in the background.
    void SetActive(bool active) override;
    void BeginFrame() override;
    void Update() override;

    float MasterVolume() const { return master_volume_; }
    int32_t MusicChannel() const { return music_channel_; }
    QuilOpenAL *Engine() const { return engine_; }

  private:
    QuilOpenAL *engine_;
    float master_volume_;
    int32_t music_channel_;
};

// The process's one instance on the process's one engine, made on first call.
SoundImp *CreateSoundImpOpenAL();

// Keeps the audio libraries' own error messages off the terminal: OpenAL-soft's log level goes
// to 0 unless the user set ALSOFT_LOGLEVEL, and ALSA's messages (OpenAL-soft's usual back end)
// go into the engine's log instead. What a player needs to know, that the game runs without
// sound, is one line of this layer's own. Call it before any thread starts and before the first
// OpenAL call.
void LinuxQuietAudioLibraries();

#endif // KORVA_SOUND_IMP_OPENAL_H
