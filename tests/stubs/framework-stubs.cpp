// Stand-ins for the framework services whose modules are not written yet.
#include "korva-interface.h"
#include "lua/lua-manager.h"
#include "managers/audio-manager.h"

AudioManager g_AudioManager;

bool AudioManager::Initialize() { return true; }

void AudioManager::PlayMusic(KvSound *, float) {}

// Straight to the engine, so that tests see what the bindings asked for.
int AudioManager::PlaySound(KvSound *sound, float volume, float pan, float pitch) {
    return kv->PlaySound(sound, volume, pan, pitch);
}

void LuaManager::RegisterGeneralFunctions() {}
