/*
 * Gives scripts the leaderboards, chosen by a category string in the first argument. Personal and
 * local bests come from the manager, while entries by rank come from the category's client, the
 * same one that is asked to download them. Unsuitable arguments raise no Lua error: a call then
 * does nothing or returns a neutral value or no value.
 */
#include "screens/leaderboards-manager-lua.h"

#include <lua.h>

#include "lua/binding-helpers.h"
#include "managers/leaderboards-client.h"
#include "screens/leaderboards-manager.h"

namespace {

// Tests the exact type because lua_tostring would also accept a number and turn the stack value
// into a string; a category of 5 is refused.
const char *Category(lua_State *L) {
    return lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
}

// The entry of the rank (argument 2) in the category's client; null without either.
const LeaderboardEntry *EntryByRank(lua_State *L) {
    // The rank may also be a numeric string such as "3", which lua_isnumber accepts.
    const char *category = Category(L);
    if (!category || !lua_isnumber(L, 2))
        return nullptr;
    LeaderboardsClient *client = g_LeaderboardsManager.GetClient(category);
    return client ? client->GetEntryByRank(LuaToInt(L, 2)) : nullptr;
}

} // namespace

int LM_ShowLeaderboards(lua_State *L) {
    g_LeaderboardsManager.ShowLeaderboards(Category(L), "ALL_TIME", "GLOBAL");
    return 0;
}

// A result of 0 can also mean that the category was not a string.
int LM_GetPersonalBestScore(lua_State *L) {
    const char *category = Category(L);
    lua_pushinteger(L, category ? g_LeaderboardsManager.GetPersonalBest(category).points : 0);
    return 1;
}

int LM_GetBestLocalScore(lua_State *L) {
    const char *category = Category(L);
    lua_pushinteger(L, category ? g_LeaderboardsManager.GetBestLocalScore(category).points : 0);
    return 1;
}

int LM_GetBestLocalScoreDisplayName(lua_State *L) {
    const char *category = Category(L);
    if (category)
        lua_pushstring(L, g_LeaderboardsManager.GetBestLocalScore(category).player_name);
    else
        lua_pushstring(L, "");
    return 1;
}

int LM_SubmitScore(lua_State *L) {
    const char *category = Category(L);
    if (category && lua_isnumber(L, 2)) {
        int points = LuaToInt(L, 2);
        g_LeaderboardsManager.SubmitScore(category, points, points);
    }
    return 0;
}

// An unknown rank returns no value, which a script's assignment sees as nil, so it differs from a
// score of 0.
int LM_GetScoreByRank(lua_State *L) {
    const LeaderboardEntry *entry = EntryByRank(L);
    if (!entry)
        return 0;
    lua_pushinteger(L, entry->points);
    return 1;
}

int LM_GetNameByRank(lua_State *L) {
    const LeaderboardEntry *entry = EntryByRank(L);
    if (!entry)
        return 0;
    lua_pushstring(L, entry->player_name);
    return 1;
}

// Asks for ranks 1 to 100. The category is returned even when it has no client, so a result does
// not prove that a download was requested.
int LM_DownloadTopHundred(lua_State *L) {
    const char *category = Category(L);
    if (!category)
        return 0;
    LeaderboardsClient *client = g_LeaderboardsManager.GetClient(category);
    if (client)
        client->DownloadScores(1, 100, 0xFFFFFF);
    lua_pushstring(L, category);
    return 1;
}
