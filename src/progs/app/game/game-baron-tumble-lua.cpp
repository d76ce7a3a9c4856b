// The game's Lua functions, for the scripts of the game's screens: Game_WorldTagExists(tag)
// answers whether the world being played has the tag word; Game_LeaveLevel() and
// Game_RetryLevel() lead from a level back to where it was started, or play it again.
#include <lua.h>

#include "game/game-baron-tumble.h"
#include "game/level-start.h"
#include "lua/lua-manager.h"

namespace {

int Game_WorldTagExists(lua_State *L) {
    const char *tag = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
    lua_pushboolean(L, g_GameBaronTumble.WorldTagExists(tag));
    return 1;
}

int Game_LeaveLevel(lua_State *) {
    LeaveLevel();
    return 0;
}

int Game_RetryLevel(lua_State *) {
    RetryLevel();
    return 0;
}

} // namespace

void RegisterGameLuaFunctions() {
    g_LuaManager.AddLuaFunction("Game_WorldTagExists", Game_WorldTagExists);
    g_LuaManager.AddLuaFunction("Game_LeaveLevel", Game_LeaveLevel);
    g_LuaManager.AddLuaFunction("Game_RetryLevel", Game_RetryLevel);
}
