// Sound effects and music on top of the engine's channels: the player's sound and music volumes,
// delayed sounds and music switching. One global object, g_AudioManager; frame thread.
#pragma once

struct KvSound;

class AudioManager {
  public:
    // Volumes to their start values; true.
    bool Initialize();
    // Plays the music at the volume scaled by the player's music volume.
    void PlayMusic(KvSound *music, float volume);
    // Plays the sound at the volume (clamped to 0..1) scaled by the player's sound volume; the
    // engine's channel, 0 when nothing played.
    int PlaySound(KvSound *sound, float volume, float pan, float pitch);

    // Read and written directly by the Lua bindings.
    bool enabled = true; // when false the music operations do nothing
    float sound_volume = 1.0f;
    float music_volume = 1.0f;
};

extern AudioManager g_AudioManager;
