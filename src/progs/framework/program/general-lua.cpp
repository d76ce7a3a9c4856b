// The general bindings: what scripts reach of the framework rather than the engine. The program's
// version and shutdown, sound and music volumes, the windowed mode, sounds and music through the
// audio manager, particle effects, text tokens, the framework's XML databases (data-man-lua.cpp),
// running further Lua files, localisation, time formatting, the developer-mode flag and printing.
// Arguments are read by position as the engine bindings read them (binding-helpers.h).
#include "program/general-lua.h"

#include <lauxlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "korva-interface.h"
#include "korva-string.h"
#include "lua/binding-helpers.h"
#include "lua/data-man-lua.h"
#include "lua/lua-manager.h"
#include "lua/lua-text.h"
#include "managers/audio-manager.h"
#include "managers/held-resources.h"
#include "managers/localization-manager.h"
#include "managers/program-record.h"
#include "particles/part-fx-manager.h"
#include "program/manager.h"
#include "script-keep.h"
#include "sound-record.h"

namespace {

// StringGetToken copies its text into a buffer of this size; a longer text has no tokens.
const int kTokenBufferSize = 1023;
// A change of music volume smaller than this is no change.
const float kVolumeEpsilon = 0.000001f;

// ---------------------------------------------------------------------------
// Program, volumes and display

int LuaGetVersionString(lua_State *state) {
    lua_pushstring(state, ProgramRecord()->version);
    return 1;
}

int LuaKorvaShutdown(lua_State *) {
    kv->RequestShutdown();
    return 0;
}

int LuaSetMusicVolume(lua_State *state) {
    float volume = AudioManager::ClampVolume(NumberArgument(state, 1));
    if (std::fabs(volume - g_AudioManager.GetMusicVolume()) >= kVolumeEpsilon)
        g_AudioManager.SetMusicVolume(volume, 0.0f);
    return 0;
}

int LuaGetMusicVolume(lua_State *state) {
    lua_pushnumber(state, g_AudioManager.GetMusicVolume());
    return 1;
}

int LuaSetSoundVolume(lua_State *state) {
    g_AudioManager.SetSoundVolume(NumberArgument(state, 1));
    return 0;
}

int LuaGetSoundVolume(lua_State *state) {
    lua_pushnumber(state, g_AudioManager.GetSoundVolume());
    return 1;
}

// Takes effect only when a script asks the core to re-initialise the display.
int LuaSetScreenWindowed(lua_State *state) {
    g_Manager.RequestWindowed(FlagArgument(state, 1));
    return 0;
}

int LuaIsScreenWindowed(lua_State *state) {
    lua_pushboolean(state, ProgramRecord()->parms.windowed);
    return 1;
}

// ---------------------------------------------------------------------------
// Sounds and music

int LuaCacheSound(lua_State *state) {
    const char *name = ResourceNameArgument(state, 1);
    if (name != nullptr)
        g_HeldResources.Sound(name);
    return 0;
}

int LuaPlaySound(lua_State *state) { return PushPlayedNamedSound(state, false); }

int LuaPlaySoundWithMusicVolume(lua_State *state) { return PushPlayedNamedSound(state, true); }

int LuaSwitchMusic(lua_State *state) {
    const char *name = ResourceNameArgument(state, 1);
    if (name == nullptr)
        return 0;
    g_AudioManager.SwitchMusic(g_HeldResources.Sound(name), NumberArgument(state, 2),
                               NumberArgument(state, 3));
    kv->Print("Switching music to '%s'...\n", name);
    return 0;
}

int LuaSuppressMusicForDuration(lua_State *state) {
    g_AudioManager.SuppressMusicForDuration(NumberArgument(state, 1), NumberArgument(state, 2));
    return 0;
}

int LuaSlideMusicVolume(lua_State *state) {
    g_AudioManager.SetMusicVolume(NumberArgument(state, 1), NumberArgument(state, 2));
    return 0;
}

int LuaSetMusicLooping(lua_State *state) {
    kv->SetMusicLooping(FlagArgument(state, 1));
    return 0;
}

int LuaStopMusic(lua_State *state) {
    g_AudioManager.StopMusic(NumberArgument(state, 1));
    return 0;
}

int LuaGetCurrentMusicAsString(lua_State *state) {
    KvSound *music = kv->GetCurrentMusic();
    return PushTextOrNothing(state, music != nullptr ? music->name : nullptr);
}

// ---------------------------------------------------------------------------
// Effects and texts

int LuaCacheFX(lua_State *state) {
    const char *name = ResourceNameArgument(state, 1);
    if (name != nullptr)
        g_PartFXManager.GetFX(name);
    return 0;
}

int LuaSpawnFX(lua_State *) {
    kv->Popup(KV_LOG_WARNING,
              "Lua command SpawnFX is removed for scaling issues. Use SpawnEmitterFX instead.");
    return 0;
}

// (text, separator text, index): the index-th token (0 is the first), or nil.
int LuaStringGetToken(lua_State *state) {
    char buffer[kTokenBufferSize];
    const char *token = KV_StrGetToken(buffer, kTokenBufferSize, lua_tostring(state, 1),
                                       lua_tostring(state, 2), IntegerArgument(state, 3));
    if (token != nullptr)
        lua_pushstring(state, token);
    else
        lua_pushnil(state);
    return 1;
}

int LuaInclude(lua_State *state) {
    g_LuaManager.ExecLuaFile(state, lua_tostring(state, 1));
    return 0;
}

// ---------------------------------------------------------------------------
// Localisation and time

// A text the table does not know is recorded for the translators, as far as what the game keeps
// for scripts allows (script-keep.h).
int LuaLocalize(lua_State *state) {
    lua_pushstring(state, g_LocalizationManager.Translate(lua_tostring(state, 1)));
    return 1;
}

int LuaLocalizeComment(lua_State *state) {
    g_LocalizationManager.AddComment(lua_tostring(state, 1));
    return 0;
}

// An empty line of the new-strings file, kept on the script's account.
int LuaLocalizeNewLine(lua_State *) {
    if (g_LocalizationManager.IsActive() &&
        ScriptKeepAdmitScript(ScriptKept::FOR_THE_RUN, 0, TRANSLATION_ENTRY_COST + 2))
        g_LocalizationManager.AddNewLine();
    return 0;
}

int LuaLocalizeNumber(lua_State *state) {
    lua_pushstring(state, g_LocalizationManager.FormatNumber(IntegerArgument(state, 1)));
    return 1;
}

int LuaLocalizeTime(lua_State *state) {
    lua_pushstring(state,
                   g_LocalizationManager.FormatTime((unsigned int)IntegerArgument(state, 1)));
    return 1;
}

// (milliseconds, optional format): "HH:MM:SS", the hours left out below one hour unless the
// format holds an H.
int LuaGetFormattedTime(lua_State *state) {
    int seconds = IntegerArgument(state, 1) / 1000;
    const char *format = HasArgument(state, 2) ? lua_tostring(state, 2) : "HH:MM:SS";
    bool hours = seconds >= 3600 || (format != nullptr && strchr(format, 'H') != nullptr);
    char text[64];
    int length = 0;
    if (hours)
        length = snprintf(text, sizeof(text), "%.2d:", seconds / 3600);
    snprintf(text + length, sizeof(text) - (size_t)length, "%.2d:%.2d", seconds % 3600 / 60,
             seconds % 60);
    lua_pushstring(state, text);
    return 1;
}

int LuaChangeLanguage(lua_State *state) {
    const char *language = lua_tostring(state, 1);
    if (language != nullptr)
        g_LocalizationManager.SetLanguage(language);
    return 0;
}

// ---------------------------------------------------------------------------
// Developer

int LuaReloadFxs(lua_State *) {
    g_PartFXManager.ReloadAll();
    return 0;
}

int LuaIsDeveloperModeActive(lua_State *state) {
    lua_pushboolean(state, IsDeveloperMode());
    return 1;
}

int LuaPrint(lua_State *state) {
    const char *text = lua_tostring(state, 1);
    if (text != nullptr)
        kv->Print("%s", text);
    return 0;
}

// In the order scripts and the console list them.
const luaL_Reg kGeneralFunctions[] = {
    {"GetVersionString", LuaGetVersionString},
    {"KorvaShutdown", LuaKorvaShutdown},
    {"SetMusicVolume", LuaSetMusicVolume},
    {"GetMusicVolume", LuaGetMusicVolume},
    {"SetSoundVolume", LuaSetSoundVolume},
    {"GetSoundVolume", LuaGetSoundVolume},
    {"SetScreenWindowed", LuaSetScreenWindowed},
    {"IsScreenWindowed", LuaIsScreenWindowed},
    {"CacheSound", LuaCacheSound},
    {"PlaySound", LuaPlaySound},
    {"PlaySoundWithMusicVolume", LuaPlaySoundWithMusicVolume},
    {"SwitchMusic", LuaSwitchMusic},
    {"SuppressMusicForDuration", LuaSuppressMusicForDuration},
    {"SlideMusicVolume", LuaSlideMusicVolume},
    {"SetMusicLooping", LuaSetMusicLooping},
    {"StopMusic", LuaStopMusic},
    {"GetCurrentMusicAsString", LuaGetCurrentMusicAsString},
    {"CacheFX", LuaCacheFX},
    {"SpawnFX", LuaSpawnFX},
    {"StringGetToken", LuaStringGetToken},
    {"DM_SetValue", DM_SetValue},
    {"DM_SaveDatabase", DM_SaveDatabase},
    {"DM_GetValue", DM_GetValue},
    {"DM_GetArraySize", DM_GetArraySize},
    {"DM_GetArrayId", DM_GetArrayId},
    {"DM_GetNumberOfArrays", DM_GetNumberOfArrays},
    {"DM_GetNodeIndexById", DM_GetNodeIndexById},
    {"LuaInclude", LuaInclude},
    {"Localize", LuaLocalize},
    {"LocalizeComment", LuaLocalizeComment},
    {"LocalizeNewLine", LuaLocalizeNewLine},
    {"LocalizeNumber", LuaLocalizeNumber},
    {"LocalizeTime", LuaLocalizeTime},
    {"GetFormattedTime", LuaGetFormattedTime},
    {"ChangeLanguage", LuaChangeLanguage},
    {"ReloadFxs", LuaReloadFxs},
    {"IsDeveloperModeActive", LuaIsDeveloperModeActive},
    {"Print", LuaPrint},
};

} // namespace

void RegisterGeneralLuaFunctions() {
    for (const luaL_Reg &function : kGeneralFunctions)
        g_LuaManager.AddLuaFunction(function.name, function.func);
}
