// The game manager's Lua functions.
#include <lua.h>

#include "lua/binding-helpers.h"
#include "lua/lua-manager.h"
#include "screens/game-manager.h"
#include "screens/virtual-buttons.h"

namespace {

// A missing game is pushed as the text "NULL", not nil, so scripts must compare with that string.
int PushGameName(lua_State *L, GameImplementation *game) {
    lua_pushstring(L, game ? game->GetName() : "NULL");
    return 1;
}

// The manager's result is dropped. After an unknown name GetActiveGame gives "NULL", because the
// earlier game does not stay active.
int LuaSetActiveGame(lua_State *L) {
    g_GameManager.SetActiveGame(lua_tostring(L, 1));
    return 0;
}

int LuaGetActiveGame(lua_State *L) { return PushGameName(L, g_GameManager.GetActiveGame()); }

// The index goes on unshifted and counts from zero, unlike Lua's tables: with three games, 0 to 2
// name a game and 3 gives "NULL".
int LuaGetGameNameByIndex(lua_State *L) {
    return PushGameName(L, GameManager::GetGameByIndex(IntegerArgument(L, 1)));
}

int LuaGetNumberOfGames(lua_State *L) {
    lua_pushinteger(L, GameManager::GetGameCount());
    return 1;
}

int LuaSaveGameExists(lua_State *L) {
    lua_pushboolean(L, g_GameManager.SaveGameExists());
    return 1;
}

int LuaInitGameLevel(lua_State *L) {
    g_GameManager.InitGameLevel(lua_tostring(L, 1));
    return 0;
}

// False means that no saved state was restored, yet the active timeline and game may already have
// changed by then.
int LuaLoadGameState(lua_State *L) {
    lua_pushboolean(L, g_GameManager.LoadGameState());
    return 1;
}

int LuaSaveGameState(lua_State *L) {
    g_GameManager.SaveGameState(lua_tostring(L, 1));
    return 0;
}

int LuaDeleteGameState(lua_State *) {
    g_GameManager.DeleteGameState();
    return 0;
}

} // namespace

// Defined beside the bindings because they have internal linkage and cannot be named from another
// source file.
void GameManager::Initialize() {
    g_LuaManager.AddLuaFunction("SetActiveGame", LuaSetActiveGame);
    g_LuaManager.AddLuaFunction("GetActiveGame", LuaGetActiveGame);
    g_LuaManager.AddLuaFunction("GetGameNameByIndex", LuaGetGameNameByIndex);
    g_LuaManager.AddLuaFunction("GetNumberOfGames", LuaGetNumberOfGames);
    g_LuaManager.AddLuaFunction("SaveGameExists", LuaSaveGameExists);
    g_LuaManager.AddLuaFunction("InitGameLevel", LuaInitGameLevel);
    g_LuaManager.AddLuaFunction("LoadGameState", LuaLoadGameState);
    g_LuaManager.AddLuaFunction("SaveGameState", LuaSaveGameState);
    g_LuaManager.AddLuaFunction("DeleteGameState", LuaDeleteGameState);
    g_VirtualButtons.Reset();
}
