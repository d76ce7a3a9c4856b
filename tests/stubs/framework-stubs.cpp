// Stand-ins for the framework services whose modules are not written yet.
#include "korva-interface.h"
#include "korva-math.h"
#include "lua/lua-manager.h"
#include "managers/audio-manager.h"

bool AudioManager::enabled = true;
float AudioManager::sound_volume = 1.0f;
float AudioManager::music_volume = 1.0f;

int AudioManager::PlaySound(KvSound *sound, float volume, float pan, float pitch) {
    return kv->PlaySound(sound, KV_Clamp01(volume) * sound_volume, pan, pitch);
}

void LuaManager::RegisterGeneralFunctions() {}
