// What the binding files of the Lua manager share: reading arguments by position without type
// checks (an optional argument counts as given when its position exists on the stack, even as an
// explicit nil), the one way a script's number becomes a whole number, the names of resources, and
// playing a sound named by a script. Called on the thread that runs the script.
#pragma once

#include <lua.h>

#include "file-system.h"
#include "korva-interface.h"
#include "korva-math.h"
#include "managers/audio-manager.h"
#include "managers/held-resources.h"

inline bool HasArgument(lua_State *state, int index) { return lua_gettop(state) >= index; }

inline float NumberArgument(lua_State *state, int index) {
    return (float)lua_tonumber(state, index);
}

// The value as an int for every binding: the fraction dropped (toward zero), NaN as 0 and a
// number beyond int's range as its nearest end. A text that reads as a number counts as that
// number; anything else is 0. (lua_tointeger casts, which gives nonsense for both ends and NaN.)
inline int LuaToInt(lua_State *state, int index) {
    return KV_DoubleToInt32(lua_tonumber(state, index));
}

inline int IntegerArgument(lua_State *state, int index) { return LuaToInt(state, index); }

inline bool FlagArgument(lua_State *state, int index) { return lua_toboolean(state, index) != 0; }

// The name of a bitmap, sound, font or effect: null for none, and for a text longer than a path
// of the file system may be, which can name no file. The engine keeps a record for every name it
// is asked for, found or not, in tables of fixed sizes: a longer name would only make them hold
// more.
inline const char *ResourceNameArgument(lua_State *state, int index) {
    size_t length = 0;
    const char *name = lua_tolstring(state, index, &length);
    return name != nullptr && length <= (size_t)KVFS_MAX_PATH ? name : nullptr;
}

// (name, optional volume (1), pan (0), pitch (1)) through the audio manager, scaled by the sound
// or the music volume; pushes the channel (0 when nothing played). A missing name plays nothing.
inline int PushPlayedNamedSound(lua_State *state, bool with_music_volume) {
    const char *name = ResourceNameArgument(state, 1);
    int channel = 0;
    if (name != nullptr) {
        float volume = HasArgument(state, 2) ? NumberArgument(state, 2) : 1.0f;
        float pan = HasArgument(state, 3) ? NumberArgument(state, 3) : 0.0f;
        float pitch = HasArgument(state, 4) ? NumberArgument(state, 4) : 1.0f;
        KvSound *sound = g_HeldResources.Sound(name);
        channel = with_music_volume
                      ? g_AudioManager.PlaySoundWithMusicVolume(sound, volume, pan, pitch)
                      : g_AudioManager.PlaySound(sound, volume, pan, pitch);
    }
    lua_pushinteger(state, channel);
    return 1;
}
