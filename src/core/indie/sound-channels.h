// Sound channels and music: the table of the channels the core started (so it can stop them,
// slide their volume and fade them out), the 50 ms retrigger guard, and the music fader that
// plays one looping track at a time with cross-fades.
// The per-frame update runs on the frame thread under MAIN_LOOP; the program plays sounds and
// music from its frame callbacks. The table also takes a lock of its own (re-entrant, since the
// sound implementation starts music through kv->PlaySound from inside the update), so a thread
// that plays a sound without holding MAIN_LOOP cannot corrupt it.
#pragma once

#include <cstdint>
#include <mutex>

#include "korva-interface.h"

class SoundImp;

const int KV_MAX_SOUND_CHANNELS = 256;
// A sound started again within this many milliseconds is not started.
const int32_t KV_SOUND_RETRIGGER_MS = 50;

// One started channel; handle 0 marks a free entry.
struct SoundChannel {
    int32_t handle;
    KvSound *sound;
    int32_t start_time; // kv->GetTime at the start
    float volume;       // the volume given at the start; follows a running slide
    bool sliding;
    bool stop_at_end;
    float slide_start;
    float slide_target;
    float slide_time;    // seconds
    float slide_elapsed; // seconds
};

// One track at a time: a new track waits in the queue until the old one has faded out.
class MusicFader {
  public:
    MusicFader();

    void Play(KvSound *sound, float volume, float fade_in);
    void Stop(float fade_out);
    void SlideVolume(float target, float time);
    void SetPaused(SoundImp *imp, bool paused);
    KvSound *GetCurrent() const;
    // Drops a track whose samples are about to go, stopping it when it plays; true when it was
    // playing or waiting.
    bool Forget(SoundImp *imp, KvSound *sound);
    // Starts the track it plays again, at its volume and paused as it was, on an implementation
    // that has just replaced the old one. Nothing when no track plays.
    void Resume(SoundImp *imp) const;
    // The music part of the per-frame update; dt in seconds.
    void Update(SoundImp *imp, float dt);

  private:
    KvSound *queued_;
    float queued_fade_in_;
    float queued_volume_;
    KvSound *playing_;
    bool sliding_;
    float slide_target_;
    float slide_start_;
    float slide_time_;
    float slide_elapsed_;
    float current_volume_; // within 0..1 while music plays
    bool stop_at_end_;
    bool paused_;
};

class SoundChannelTable {
  public:
    SoundChannelTable();

    // Attaches an implementation and frees every entry (channels still sounding are forgotten).
    void Init(SoundImp *imp);
    SoundImp *GetImp() const { return imp_; }

    // Handle of the started channel, 0 when nothing started.
    int32_t Play(KvSound *sound, float volume, float pan, float pitch);
    void Stop(int32_t handle);
    bool IsPlaying(int32_t handle);
    KvSound *GetSound(int32_t handle);
    void SlideVolume(int32_t handle, float target, float time);
    void FadeOut(int32_t handle, float time);
    // Once per frame: channel slides, then the music fader.
    void Update();
    void UpdateSlides(float dt);

    int FindChannel(int32_t handle) const;
    void FreeChannel(int index);
    void PurgeFinished();
    int AllocateChannel();

    int GetChannelCount() const { return count_; }
    const SoundChannel &GetChannel(int index) const { return channels_[index]; }
    MusicFader &Music() { return music_; }
    // The fader as constructed, no music asked for, and the update's clock back at 0.
    void ResetMusic();
    // No implementation, every entry free, the fader as constructed; one step under the lock.
    void Reset();

    // The music rows. A track asked for again while it is the one asked for only slides to the
    // new volume; any other track first fades the playing one out. A sound whose name starts
    // with '!' stops the music and starts nothing.
    void PlayMusic(KvSound *sound, float volume, float fade_in);
    // False, and nothing done, when no music was asked for since the last stop.
    bool StopMusic(float fade_out);
    void PauseMusic(bool paused);
    KvSound *GetCurrentMusic();
    void SlideMusicVolume(float target, float time);
    // The sound's samples are about to go: its track is dropped, and when it was the one
    // playing, music counts as not asked for.
    void ForgetMusic(KvSound *sound);
    void ResumeMusic();

    void SetMasterVolume(float volume);
    // Runs call(imp) under the lock; nothing when no implementation is attached.
    template <class Call> void WithImp(const Call &call) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (imp_)
            call(imp_);
    }

  private:
    // Guards every field; taken by every operation above.
    std::recursive_mutex lock_;
    // Set by PlayMusic, cleared by StopMusic.
    bool music_requested_;
    MusicFader music_;
    int32_t last_update_time_; // kv->GetTime at the last Update
    SoundImp *imp_;
    SoundChannel channels_[KV_MAX_SOUND_CHANNELS];
    int count_;
};

// The core's one channel table.
extern SoundChannelTable kv_sound_channels;

// Interface-table operations (kv->SetSoundVolume .. kv->SlideMusicVolume).
void KV_SetSoundVolume(float volume);
int KV_PlaySound(KvSound *sound, float volume, float pan, float pitch);
void KV_StopChannel(int channel);
void KV_SetChannelPan(int channel, float pan);
void KV_SetChannelVolume(int channel, float volume);
void KV_SetChannelPaused(int channel, bool paused);
void KV_SetChannelLooping(int channel, bool looping);
void KV_SetChannelFrequency(int channel, float pitch);
bool KV_IsChannelPlaying(int channel);
KvSound *KV_GetChannelSound(int channel);
void KV_SlideChannelVolume(int channel, float target_volume, float seconds);
void KV_FadeOutChannel(int channel, float seconds);
void KV_PlayMusic(KvSound *sound, float volume, float fade_in_seconds);
void KV_StopMusic(float fade_out_seconds);
void KV_PauseMusic(bool paused);
void KV_SetMusicLooping(bool looping);
KvSound *KV_GetCurrentMusic();
void KV_SlideMusicVolume(float target_volume, float seconds);

// A sound's samples are about to be freed: music playing or waiting with it is dropped, so that
// a later kv->PlayMusic of the sound starts it again instead of sliding a silent track.
void KVI_ForgetMusic(KvSound *sound);
// After the implementation was replaced: the track the fader plays starts again on the new one.
void KVI_ResumeMusic();

// Writes the channel and music rows of the interface table.
void KVI_FillSoundChannelsInterface(KvInterface *table);
// Part of the core state reset: no implementation, every entry free, the fader as constructed.
void KVI_ResetSoundChannelsState();
