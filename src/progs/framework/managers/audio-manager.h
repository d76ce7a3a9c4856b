// The program's sound and music volumes, applied to every sound and piece of music it plays.
// Frame thread only.
#pragma once

struct KvSound;

class AudioManager {
  public:
    // When false the music operations do nothing; sounds still play.
    static bool enabled;
    static float sound_volume;
    static float music_volume;

    // kv->PlaySound with the volume clamped to 0..1 and scaled by the sound volume; the channel.
    static int PlaySound(KvSound *sound, float volume, float pan, float pitch);
};
