// The sound implementation interface the core plays through, and the null
// implementation that accepts every call and plays nothing. The core calls an
// implementation on the frame thread (and on the main thread during start-up
// and activation changes); LoadSound runs on whichever thread loads a sound.
// An implementation with threads of its own guards its state itself.
#ifndef KORVA_SOUND_IMP_H
#define KORVA_SOUND_IMP_H

#include <cstdint>

#include "korva-interface.h"

struct KvState;

// Returned by the deprecated operations, which nothing in the engine calls.
const int32_t KV_SOUND_IMP_DEPRECATED = 555;

// Channel handles are the implementation's own; 0 means nothing was started.
class SoundImp {
  public:
    virtual ~SoundImp();
    virtual const char *GetName() = 0;
    // `state` begins with the interface table pointer; both records may be kept for the run.
    virtual bool Init(KvState *state, KvVideoParams *params) = 0;
    virtual void Shutdown() = 0;
    // Reads and decodes `file_name`; fills the sound's length and implementation data.
    virtual bool LoadSound(KvSound *sound, const char *file_name) = 0;
    virtual void FreeSound(KvSound *sound) = 0;
    virtual void SetMasterVolume(float volume) = 0;
    virtual int32_t Play(KvSound *sound, float volume, float pan, float pitch) = 0;
    virtual void Stop(int32_t channel) = 0;
    virtual void SetPan(int32_t channel, float pan) = 0;
    virtual void SetVolume(int32_t channel, float volume) = 0;
    virtual void Pause(int32_t channel, bool paused) = 0;
    virtual void SetLooping(int32_t channel, bool looping) = 0;
    virtual void SetFrequency(int32_t channel, float pitch) = 0;
    virtual bool IsPlaying(int32_t channel) = 0;
    virtual void PlayMusic(KvSound *sound, float volume) = 0;
    // Kept for the layout of the interface; each warns (all but B) and answers 555.
    virtual int32_t DeprecatedA(uint32_t value, float a, float b);
    virtual int32_t DeprecatedB(float a);
    virtual int32_t DeprecatedC(float a, float b);
    virtual int32_t DeprecatedD();
    virtual int32_t DeprecatedE(uint32_t value, uint32_t other);
    virtual int32_t DeprecatedF(uint32_t value);
    virtual int32_t DeprecatedG(uint32_t value, float a, float b);
    virtual int32_t DeprecatedH(uint32_t value, float a);
    virtual void StopMusic() = 0;
    virtual void PauseMusic(bool paused) = 0;
    virtual void SetMusicVolume(float volume) = 0;
    virtual void SetActive(bool active) = 0;
    virtual void BeginFrame() = 0;
    virtual void Update() = 0;
};

class SoundImpNull : public SoundImp {
  public:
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
    // Two queries of its own that nothing asks.
    virtual bool ExtraQuery();
    virtual void ExtraSetter(bool value);
};

// The process-wide null implementation, made on first request and never initialised.
SoundImp *CreateSoundImpNull();

#endif // KORVA_SOUND_IMP_H
