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
};

extern AudioManager g_AudioManager;
