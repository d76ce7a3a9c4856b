// The achievement manager's Lua functions (AM_); an achievement id is argument 1 as a string.
// Registered by AchievementManager::Initialize; frame thread.
#pragma once

struct lua_State;

// (id) -> none
int AM_UnlockAchievement(lua_State *L);
// (id) -> boolean
int AM_IsAchievementUnlocked(lua_State *L);
// () -> none
int AM_ShowAchievements(lua_State *L);
