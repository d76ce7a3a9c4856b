// QuilOpenAL: the platform's small sound engine on OpenAL. It opens the default
// device, owns a fixed set of sources (channels), decodes every sound file
// completely at load time into one static buffer, plays sounds on free
// channels named by ever-growing handles, and runs the "OpenAL" update thread.
//
// Threads: the frame thread calls everything; loader threads call LoadSound
// and FreeSound; the update thread calls Update. The engine's lock guards the
// channel array, the sound list and the uploads; it is not re-entrant.
#ifndef KORVA_OPENAL_ENGINE_H
#define KORVA_OPENAL_ENGINE_H

#include <atomic>
#include <cstdint>
#include <string>

#include "korva-interface.h"
#include "korva-types.h"

typedef struct ALCdevice_struct ALCdevice;
typedef struct ALCcontext_struct ALCcontext;

// Sources requested at Init; fewer are used when the device has fewer.
const int32_t QUIL_CHANNELS_REQUESTED = 32;
// The update thread's period.
const int32_t QUIL_UPDATE_PERIOD_MS = 80;

enum QuilSoundKind : int16_t {
    QUIL_SOUND_NONE = 0,   // made while the engine was not initialised
    QUIL_SOUND_STATIC = 1, // one buffer holding the whole sound
};

enum QuilSoundFormat : int16_t {
    QUIL_FORMAT_OGG = 1,
    QUIL_FORMAT_WAVE = 2,
};

enum QuilChannelState : int32_t {
    QUIL_CHANNEL_IDLE = 0,
    QUIL_CHANNEL_STARTING = 1,
    QUIL_CHANNEL_PLAYING = 2,
};

struct QuilSound {
    char *name;        // heap copy of the file name
    int16_t kind;      // QuilSoundKind
    int16_t format;    // QuilSoundFormat
    bool loaded;       // only loaded sounds play
    uint32_t buffer;   // OpenAL buffer id
    int32_t al_format; // AL_FORMAT_MONO16 or AL_FORMAT_STEREO16
    int32_t channels;
    int32_t bits;
    int32_t rate;
    float duration;    // seconds
    uint8_t *pcm;      // the uploaded samples, kept for the sound's lifetime
    int32_t pcm_bytes; // uploaded bytes, short-sound fill included
    KvSound *owner;    // set by the sound implementation
};

struct QuilChannel {
    int32_t handle;  // 0 when the channel carries no sound
    int32_t state;   // QuilChannelState
    uint32_t source; // OpenAL source id
    QuilSound *sound;
    float volume; // the channel's own volume, before the master volume
};

class QuilOpenAL {
  public:
    QuilOpenAL();
    // Frees the records of sounds nobody freed; makes no OpenAL calls.
    ~QuilOpenAL();
    QuilOpenAL(const QuilOpenAL &) = delete;
    QuilOpenAL &operator=(const QuilOpenAL &) = delete;

    // Opens the default device with up to 32 sources; false without a device,
    // a context or a single source. Already initialised: true.
    bool Init();
    // Stops every channel, waits for the update thread, closes the device.
    // Sounds stay in the list but lose their buffers: they no longer play.
    void Shutdown();
    void StartUpdateThread();

    // Loads a file whose name ends in "ogg" or "wav" (case-sensitive) through
    // the file system; null when it cannot be read or decoded.
    QuilSound *LoadSound(const char *file_name);
    void FreeSound(QuilSound *sound);

    // Starts the sound on a free channel; its handle, or 0.
    int32_t Play(QuilSound *sound, float volume, float pan, float pitch);
    // The channel still playing (or paused) under this handle, or null.
    QuilChannel *FindChannelByHandle(int32_t handle);

    void StopChannel(QuilChannel *channel);
    bool IsPlaying(QuilChannel *channel);
    void SetVolume(QuilChannel *channel, float volume);
    void SetPan(QuilChannel *channel, float pan);
    void SetPitch(QuilChannel *channel, float pitch);
    void SetPaused(QuilChannel *channel, bool paused);
    void SetLooping(QuilChannel *channel, bool looping);

    void SetMasterVolume(float volume);
    // One tick; with static buffers there is nothing to service.
    void Update(int32_t elapsed_ms);

    bool IsInitialized() const { return initialized_; }
    int32_t ChannelCount() const { return channel_count_; }
    const QuilChannel *Channel(int32_t index) const;
    int32_t SoundCount() const { return sounds_.Count(); }
    float MasterVolume() const { return master_volume_; }
    int32_t LastUpdateTime() const { return last_update_time_; }
    void SetLastUpdateTime(int32_t ms) { last_update_time_ = ms; }
    // True from StartUpdateThread until the thread has ended.
    bool IsUpdateThreadRunning() const { return thread_running_; }
    bool IsUpdateThreadStopping() const { return thread_stop_requested_; }

  private:
    static void UpdateThreadMain(void *engine);
    void RunUpdateThread();
    QuilSound *CreateSound(int16_t kind);
    QuilSound *LoadOgg(const uint8_t *file, size_t size);
    QuilSound *LoadWave(const uint8_t *file, size_t size);
    QuilSound *FinishLoad(QuilSound *sound, struct SoundPcm *pcm);
    bool IsActive(const QuilChannel *channel) const;
    int SourceState(uint32_t source) const;
    void Lock();
    void Unlock();

    std::atomic<bool> initialized_;
    ALCdevice *device_;
    ALCcontext *context_;
    DynArray<QuilSound *> sounds_;
    QuilChannel *channels_;
    int32_t channel_count_;
    int32_t next_handle_;
    float master_volume_;
    std::atomic<bool> thread_running_;
    std::atomic<bool> thread_stop_requested_;
    std::atomic<int32_t> last_update_time_;
    KvMutex *lock_;
};

// The process's one engine.
QuilOpenAL *QuilGetEngine();

// Opening the default device takes a while (the sound server's connection; with no device, the
// probing of every back end), so the platform starts it ahead, on a thread of its own, while the
// core loads: the next Init takes the device and context opened there, or fails as that opening
// did, without opening again. Main thread; nothing while an opening is pending or untaken.
void QuilPrepareDevice();
// Main thread: waits for an opening started ahead and closes what no Init took; true when
// there was such a device.
bool QuilFinishPreparingDevice();
// On the thread opening a device ahead, where the sound libraries' messages are kept, one a
// line, for the Init that takes the device to log (the core's log may be changing on the main
// thread meanwhile); null on every other thread.
std::string *QuilMessagesKeptWhileOpening();

#endif // KORVA_OPENAL_ENGINE_H
