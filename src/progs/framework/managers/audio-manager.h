// Sound effects and music on top of the engine's channels: the player's sound and music volumes,
// delayed sounds, music switching with cross-fades, lowering the music for a while, and fading
// the effects out while the application is in the background. One global object,
// g_AudioManager, for the whole run; frame thread, except where said.
// The volumes may be read and set from any thread, under the manager's lock: the settings, the
// profiles and the Lua bindings go through the accessors (a screen's scripts also run while it
// preloads on the "Loader" thread, while the frame thread plays sounds with them).
// The sound and music operations may be called on any thread: a screen's scripts and the bursts
// of its emitters also run while it preloads on the "Loader" thread. Off the frame thread a call
// is handed over, and the frame thread's next Update makes it, in the order the calls came (its
// sound plays no earlier than that frame, and PlaySound answers channel 0 there).
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "korva-types.h"

struct KvSound;

// A sound waiting for its time; its volume is already scaled by the volume of the moment it was
// queued.
struct DelayedSound {
    KvSound *sound;
    float delay; // seconds left
    float pitch;
    float volume;
    float pan;
};

class AudioManager {
  public:
    AudioManager();

    // 0..1; a volume that is not a number (from a script or a data file) counts as silence.
    static float ClampVolume(float volume);

    // Sound and music volumes 0.75, halved with the feature LOW_INITIAL_VOLUME; true.
    bool Initialize();
    void Shutdown();

    // Plays the sound at the volume (clamped to 0..1) scaled by the sound volume; the engine's
    // channel, 0 when nothing played.
    int PlaySound(KvSound *sound, float volume, float pan, float pitch);
    // The same, scaled by the music volume instead.
    int PlaySoundWithMusicVolume(KvSound *sound, float volume, float pan, float pitch);
    // Below 0.01 s of delay the sound plays at once; otherwise it plays in the first update after
    // which the delay has passed, at the volume of now.
    void PlaySoundDelayed(KvSound *sound, float delay, float volume, float pan, float pitch,
                          bool use_music_volume);

    // The music operations do nothing while the manager is not enabled.
    void PlayMusic(KvSound *music, float volume);
    // Cross-fades to another piece; the piece already playing only slides to the music volume.
    // The next frame's time step is skipped, so the switch does not show up as a long frame.
    void SwitchMusic(KvSound *music, float fade_in_seconds, float fade_out_seconds);
    // Music volume = the volume clamped to 0..1; the music slides there (under any suppression).
    void SetMusicVolume(float volume, float slide_seconds);

    // The player's volumes, 0..1; any thread. Setting clamps (a value that is not a number is
    // silence). The music volume set here leaves the music playing at its level: what the saved
    // settings give before any music plays; SetMusicVolume is the one that slides the music.
    float GetSoundVolume() const { return volumes_.Sound(); }
    float GetMusicVolume() const { return volumes_.Music(); }
    void SetSoundVolume(float volume) { volumes_.SetSound(ClampVolume(volume)); }
    void SetMusicVolumeValue(float volume) { volumes_.SetMusic(ClampVolume(volume)); }
    void StopMusic(float fade_seconds);
    // The music slides to the level times the music volume over half a second and back over two
    // seconds once the time has passed.
    void SuppressMusicForDuration(float seconds, float level);

    // Once a frame, on the frame thread: the calls handed over by other threads, the focus
    // fade, the end of a suppression and the delayed sounds.
    void Update(float dt);

    int GetNumDelayedSounds() const { return delayed_sounds_.Count(); }

    // While music is not allowed the music operations do nothing (sounds still play).
    void AllowMusic(bool allowed) { enabled_ = allowed; }
    bool IsMusicAllowed() const { return enabled_; }
    // Whether a suppression runs, and the factor on the music volume (1 when none runs).
    bool IsMusicSuppressed() const { return suppression_active_; }
    float GetMusicSuppressionLevel() const { return music_suppression_level_; }

  private:
    bool enabled_;
    // The engine's master effect volume: towards 1 while the application is active, towards 0
    // while it is in the background.
    float focus_fade_level_;
    bool suppression_active_;
    float suppression_time_left_;   // seconds
    float music_suppression_level_; // factor on the music volume while suppressed

    // The sound volume (scales every sound) and the music volume (scales the music), each read
    // and written under the lock. A manager assigned afresh (a reset) takes the other's values.
    class Volumes {
      public:
        Volumes() = default;
        Volumes(const Volumes &other);
        Volumes &operator=(const Volumes &other);
        float Sound() const;
        float Music() const;
        void SetSound(float volume);
        void SetMusic(float volume);

      private:
        mutable std::mutex lock_;
        float sound_ = 1.0f;
        float music_ = 1.0f;
    };

    // Calls made off the frame thread, waiting for its next Update. A manager assigned afresh
    // (a reset) drops those of the old one.
    class HandedOver {
      public:
        HandedOver() = default;
        HandedOver(const HandedOver &) {}
        HandedOver &operator=(const HandedOver &);
        void Add(std::function<void()> call);
        // Every call waiting, in the order they came; none left behind.
        std::vector<std::function<void()>> Take();

      private:
        std::mutex lock_;
        std::vector<std::function<void()>> calls_;
        std::atomic<bool> waiting_{false};
    };

    Volumes volumes_;
    DynArray<DelayedSound> delayed_sounds_;
    HandedOver handed_over_;
};

extern AudioManager g_AudioManager;
