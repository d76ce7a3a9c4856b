/*
 * Passes Lua calls on to g_AchievementManager; each function returns the number of results it
 * pushed.
 */
#include "screens/achievement-manager-lua.h"

#include <lua.h>

#include "screens/achievement-manager.h"

namespace {

// The type is tested first because lua_tostring would also accept a number; anything but a string
// becomes null, which the manager ignores.
const char *Id(lua_State *L) { return lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr; }

} // namespace

int AM_UnlockAchievement(lua_State *L) {
    g_AchievementManager.UnlockAchievement(Id(L));
    return 0;
}

int AM_IsAchievementUnlocked(lua_State *L) {
    lua_pushboolean(L, g_AchievementManager.IsAchievementUnlocked(Id(L)));
    return 1;
}

int AM_ShowAchievements(lua_State *L) {
    (void)L;
    g_AchievementManager.ShowAchievements();
    return 0;
}
