// The leaderboards manager's Lua functions (LM_); a category id is argument 1 as a string.
// Registered by LeaderboardsManager::Initialize; frame thread.
#pragma once

struct lua_State;

// ([category]) -> none; without a category, the first one.
int LM_ShowLeaderboards(lua_State *L);
// (category) -> integer
int LM_GetPersonalBestScore(lua_State *L);
// (category) -> integer
int LM_GetBestLocalScore(lua_State *L);
// (category) -> text, "" when no profile scored above 0
int LM_GetBestLocalScoreDisplayName(lua_State *L);
// (category, points) -> none; the points also stand for the duration.
int LM_SubmitScore(lua_State *L);
// (category, rank) -> integer or none
int LM_GetScoreByRank(lua_State *L);
// (category, rank) -> text or none
int LM_GetNameByRank(lua_State *L);
// (category) -> category; the best 100 of the local table into the category's client.
int LM_DownloadTopHundred(lua_State *L);
