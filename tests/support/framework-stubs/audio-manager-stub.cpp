// Stands in for the audio manager: records its start, the music it is asked to play and the
// sounds, which go on to the engine unscaled so that a kv-level recorder sees what was asked for.
#include "framework-stubs.h"
#include "korva-interface.h"
#include "managers/audio-manager.h"
#include "sound-record.h"

AudioManager g_AudioManager;

namespace {

void ResetAudioManager() {
    g_AudioManager.enabled = true;
    g_AudioManager.sound_volume = 1.0f;
    g_AudioManager.music_volume = 1.0f;
}

FrameworkStubs::ResetHook reset_hook(ResetAudioManager);

} // namespace

bool AudioManager::Initialize() {
    FrameworkStubs::Record("AudioManager::Initialize");
    return true;
}

void AudioManager::PlayMusic(KvSound *music, float volume) {
    FrameworkStubs::Record("AudioManager::PlayMusic", {volume},
                           music && music->name ? music->name : "");
}

int AudioManager::PlaySound(KvSound *sound, float volume, float pan, float pitch) {
    FrameworkStubs::Record("AudioManager::PlaySound", {volume, pan, pitch},
                           sound && sound->name ? sound->name : "");
    return kv->PlaySound(sound, volume, pan, pitch);
}
