/*
 * Lua C functions that read their arguments from the stack, hand them to g_ProfileManager or to
 * the profile in g_ActiveProfile, and push back at most one result. That active profile is the
 * state they share: AddProfile and SetProfile ask the manager to switch it, and the value, tag and
 * statistics functions then work on whichever profile it points to at the time of the call. With
 * no active profile these do nothing or answer as if nothing were stored; they raise no error.
 * Scripts reach the functions through the table at the end, which the registration loop walks.
 */
#include "lua/profile-lua.h"

#include <stdio.h>
#include <string.h>

#include <lua.h>

#include "korva-string.h"
#include "lua/binding-helpers.h"
#include "lua/lua-manager.h"
#include "lua/lua-text.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "script-keep.h"

namespace {

// A number becomes its text; anything else is none.
const char *StringArgument(lua_State *L, int index) { return lua_tostring(L, index); }

// The returned 1 is the result count Lua expects, so a binding can end with this call. False is a
// real result here, unlike a missing text, which gives no result at all.
int PushBoolean(lua_State *L, bool value) {
    lua_pushboolean(L, value);
    return 1;
}

// Takes script arguments 1 and 2 from the stack itself, so it suits only bindings that keep those
// two in front; the attribute comes from the caller because ProfileTagExists has a fixed one. Null
// means either no active profile or no such value, and callers can't tell which.
const char *ActiveValue(lua_State *L, const char *attribute) {
    if (!g_ActiveProfile)
        return nullptr;
    return g_ActiveProfile->GetValue(StringArgument(L, 1), StringArgument(L, 2), attribute);
}

// Profiles are kept from run to run, so what scripts may fill is counted over all of them: a
// script adds one while fewer than half the profile files are taken, and whatever a mod adds, run
// after run, the other half stays for the game's own.
const int kScriptsProfiles = PROFILE_MAX_FILES / 2;

// Pushes the index of the new profile, which also becomes the active one, or -1 when the limit is
// reached or the manager creates none. Were PROFILE_MAX_FILES 8, a script could add while 3 are
// taken and would be refused at 4.
int AddProfile(lua_State *L) {
    char name[128];
    // Trimmed before the limit is checked because the refusal's log line quotes the name too.
    ProfileManager::TrimName(StringArgument(L, 1), name, sizeof(name));
    int taken = g_ProfileManager.GetNumberOfProfiles();
    if (taken >= kScriptsProfiles) {
        char why[128];
        snprintf(why, sizeof why, "%d of the %d profiles are taken, all a script may fill", taken,
                 PROFILE_MAX_FILES);
        // In the log in every mode; each refusal ends a script's call, so a loop writes no more.
        kv->Log(KV_LOG_WARNING, "AddProfile: %s; '%s' is refused.\n", why, name);
        ScriptKeepRefuse(why);
        lua_pushnumber(L, -1);
        return 1;
    }
    Profile *profile = g_ProfileManager.CreateProfile();
    if (!profile) {
        lua_pushnumber(L, -1);
        return 1;
    }
    // Named first, so the profile already has its name when it becomes active.
    profile->SetName(name);
    g_ProfileManager.SetActiveProfile(profile);
    // Asked of the manager rather than taken from the earlier count, so it holds wherever the
    // manager placed the profile.
    lua_pushnumber(L, g_ProfileManager.GetProfileIndex(profile));
    return 1;
}

int SetProfile(lua_State *L) {
    return PushBoolean(L, g_ProfileManager.SetActiveProfileByIndex(IntegerArgument(L, 1)));
}

int GetProfile(lua_State *L) {
    lua_pushnumber(L, g_ProfileManager.GetProfileIndex(g_ActiveProfile));
    return 1;
}

// An index without a profile is passed over, and the script gets no result in either case.
int DeleteProfile(lua_State *L) {
    Profile *profile = g_ProfileManager.GetProfileByIndex(IntegerArgument(L, 1));
    if (profile)
        g_ProfileManager.DeleteProfile(profile);
    return 0;
}

int IsProfileNameValid(lua_State *L) {
    return PushBoolean(L, g_ProfileManager.IsProfileNameValid(StringArgument(L, 1)));
}

int GetProfileNameByIndex(lua_State *L) {
    Profile *profile = g_ProfileManager.GetProfileByIndex(IntegerArgument(L, 1));
    // Lua makes its own copy of the pushed text, so the script's string outlives the profile.
    return profile ? PushTextOrNothing(L, profile->GetName().Get()) : 0;
}

int GetNumberOfProfiles(lua_State *L) {
    lua_pushnumber(L, g_ProfileManager.GetNumberOfProfiles());
    return 1;
}

// A missing value gives no result rather than nil: assigned to a variable it reads as nil, but
// tostring(GetProfileValue(...)) raises an error for want of an argument.
int GetProfileValue(lua_State *L) {
    return PushTextOrNothing(L, ActiveValue(L, StringArgument(L, 3)));
}

// Only null counts as missing, so a value stored as empty text exists.
int ProfileValueExists(lua_State *L) {
    return PushBoolean(L, ActiveValue(L, StringArgument(L, 3)) != nullptr);
}

int ProfileValueEquals(lua_State *L) {
    const char *value = ActiveValue(L, StringArgument(L, 3));
    // A missing value equals nothing, not even a missing fourth argument. A number is compared as
    // its text: 5 matches "5".
    return PushBoolean(L, value && KV_StrEqual(value, StringArgument(L, 4)));
}

int ProfileTagExists(lua_State *L) { return PushBoolean(L, ActiveValue(L, "tag") != nullptr); }

int SetProfileValue(lua_State *L) {
    if (g_ActiveProfile)
        g_ActiveProfile->SetValue(StringArgument(L, 1), StringArgument(L, 2), StringArgument(L, 3),
                                  StringArgument(L, 4));
    return 0;
}

int AddProfileTag(lua_State *L) {
    if (g_ActiveProfile)
        g_ActiveProfile->AddTag(StringArgument(L, 1), StringArgument(L, 2));
    return 0;
}

// Also registered as RemoveProfileTag, which scripts use to drop a tagged value whole.
int RemoveProfileValue(lua_State *L) {
    // False covers both no active profile and a removal the profile reports as not done.
    return PushBoolean(L, g_ActiveProfile && g_ActiveProfile->RemoveValue(StringArgument(L, 1),
                                                                          StringArgument(L, 2)));
}

int RemoveProfileCategory(lua_State *L) {
    return PushBoolean(L, g_ActiveProfile && g_ActiveProfile->RemoveCategory(StringArgument(L, 1)));
}

int IsProfileValueAcknowledged(lua_State *L) {
    return PushBoolean(L, g_ActiveProfile && g_ActiveProfile->IsValueAcknowledged(
                                                 StringArgument(L, 1), StringArgument(L, 2)));
}

// Lua's truth rules apply to the third argument: only false, nil or leaving it out clears the
// mark, while 0 sets it.
int SetProfileValueAcknowledged(lua_State *L) {
    if (g_ActiveProfile)
        g_ActiveProfile->SetValueAcknowledged(StringArgument(L, 1), StringArgument(L, 2),
                                              lua_toboolean(L, 3) != 0);
    return 0;
}

int SaveProfiles(lua_State *) {
    g_ProfileManager.SaveProfiles();
    return 0;
}

int LoadProfiles(lua_State *) {
    g_ProfileManager.LoadProfiles();
    return 0;
}

int GetValueNameByIndex(lua_State *L) {
    if (!g_ActiveProfile)
        return 0;
    return PushTextOrNothing(L, g_ActiveProfile->GetValueNameByIndex(StringArgument(L, 1),
                                                                     IntegerArgument(L, 2)));
}

// Zero without an active profile, so a script's counting loop simply doesn't run.
int GetNumberOfValuesInCategory(lua_State *L) {
    lua_pushnumber(L, g_ActiveProfile ? g_ActiveProfile->GetNumberOfValuesInCategory(
                                            StringArgument(L, 1))
                                      : 0);
    return 1;
}

// Global values belong to the manager, so these two work without an active profile.
int SetGlobalValue(lua_State *L) {
    g_ProfileManager.SetGlobalValue(StringArgument(L, 1), StringArgument(L, 2));
    return 0;
}

int GetGlobalValue(lua_State *L) {
    return PushTextOrNothing(L, g_ProfileManager.GetGlobalValue(StringArgument(L, 1)));
}

int SetStatisticsInt(lua_State *L) {
    if (g_ActiveProfile)
        g_ActiveProfile->SetStatisticsInt(StringArgument(L, 1), IntegerArgument(L, 2));
    return 0;
}

int ChangeStatisticsInt(lua_State *L) {
    if (g_ActiveProfile)
        g_ActiveProfile->ChangeStatisticsInt(StringArgument(L, 1), IntegerArgument(L, 2));
    return 0;
}

// Text, not a number: scripts compare it as text and Lua's arithmetic converts it.
int GetStatisticsInt(lua_State *L) {
    char text[32];
    // The longest int, -2147483648, takes 11 characters and the terminator, well within the
    // buffer. Without an active profile the text is "0".
    snprintf(text, sizeof(text), "%d",
             g_ActiveProfile ? g_ActiveProfile->GetStatisticsInt(StringArgument(L, 1)) : 0);
    lua_pushstring(L, text);
    return 1;
}

// Pairs the name scripts call with its function; a new binding needs a row here to be reachable,
// and changing a name breaks scripts that use it.
const struct {
    const char *name;
    lua_CFunction function;
} kProfileFunctions[] = {
    {"AddProfile", AddProfile},
    {"SetProfile", SetProfile},
    {"GetProfile", GetProfile},
    {"DeleteProfile", DeleteProfile},
    {"IsProfileNameValid", IsProfileNameValid},
    {"GetProfileNameByIndex", GetProfileNameByIndex},
    {"GetNumberOfProfiles", GetNumberOfProfiles},
    {"GetProfileValue", GetProfileValue},
    {"ProfileValueExists", ProfileValueExists},
    {"ProfileValueEquals", ProfileValueEquals},
    {"ProfileTagExists", ProfileTagExists},
    {"SetProfileValue", SetProfileValue},
    {"AddProfileTag", AddProfileTag},
    {"RemoveProfileValue", RemoveProfileValue},
    {"RemoveProfileCategory", RemoveProfileCategory},
    {"RemoveProfileTag", RemoveProfileValue},
    {"IsProfileValueAcknowledged", IsProfileValueAcknowledged},
    {"SetProfileValueAcknowledged", SetProfileValueAcknowledged},
    {"SaveProfiles", SaveProfiles},
    {"LoadProfiles", LoadProfiles},
    {"GetValueNameByIndex", GetValueNameByIndex},
    {"GetNumberOfValuesInCategory", GetNumberOfValuesInCategory},
    {"SetGlobalValue", SetGlobalValue},
    {"GetGlobalValue", GetGlobalValue},
    {"SetStatisticsInt", SetStatisticsInt},
    {"ChangeStatisticsInt", ChangeStatisticsInt},
    {"GetStatisticsInt", GetStatisticsInt},
};

} // namespace

// The names are string literals in a static table, so their pointers stay valid for the whole run.
void RegisterProfileLuaFunctions() {
    for (const auto &entry : kProfileFunctions)
        g_LuaManager.AddLuaFunction(entry.name, entry.function);
}
