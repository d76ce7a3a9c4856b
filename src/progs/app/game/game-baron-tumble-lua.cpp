// The game's Lua function: Game_WorldTagExists(tag) answers whether the world being played has
// the tag word, for the scripts of the game's screens.
#include <lua.h>

#include "game/game-baron-tumble.h"
#include "lua/lua-manager.h"

namespace {

int Game_WorldTagExists(lua_State *L) {
    const char *tag = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
    lua_pushboolean(L, g_GameBaronTumble.WorldTagExists(tag));
    return 1;
}

} // namespace

void RegisterGameLuaFunctions() { g_LuaManager.AddLuaFunction("Game_WorldTagExists", Game_WorldTagExists); }
