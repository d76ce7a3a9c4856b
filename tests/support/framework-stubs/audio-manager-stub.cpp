// Stands in for the audio manager: records its start and the music it is asked to play.
#include "framework-stubs.h"
#include "managers/audio-manager.h"
#include "sound-record.h"

AudioManager g_AudioManager;

bool AudioManager::Initialize() {
    FrameworkStubs::Record("AudioManager::Initialize");
    return true;
}

void AudioManager::PlayMusic(KvSound *music, float volume) {
    FrameworkStubs::Record("AudioManager::PlayMusic", {volume},
                           music && music->name ? music->name : "");
}
