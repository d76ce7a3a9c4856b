// The world map's Lua functions, registered by the map screen when it loads: the level-completed
// script's conquest mark, the switch to another map, unlock keys and the heads' base image. Each
// reads its first argument only when it is a string; without one the call does nothing.
#include "map/world-map-lua.h"

#include <lua.h>

#include "game/game-baron-tumble.h"
#include "game/wardrobe.h"
#include "lua/lua-manager.h"
#include "map/world-map.h"

namespace {

const char *StringArgument(lua_State *L) {
    return lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
}

int WorldMap_SetLastPlayedCellConqueredInLevelCompleted(lua_State *) {
    g_WorldMap.SetLastPlayedCellConquered();
    return 0;
}

int WorldMap_SetCurrentMap(lua_State *L) {
    const char *map = StringArgument(L);
    if (map == nullptr)
        return 0;
    g_WorldMap.SetCurrentMap(map);
    g_Wardrobe.SetLevelEffects("");
    return 0;
}

int WorldMap_TriggerUnlock(lua_State *L) {
    if (const char *key = StringArgument(L))
        g_WorldMap.TriggerUnlock(key);
    return 0;
}

int ChangeAllHeadBaseGraphics(lua_State *L) {
    if (const char *bitmap = StringArgument(L))
        SetAllHeadBaseGraphics(bitmap);
    return 0;
}

} // namespace

void RegisterWorldMapLuaFunctions() {
    g_LuaManager.AddLuaFunction("WorldMap_SetLastPlayedCellConqueredInLevelCompleted",
                                WorldMap_SetLastPlayedCellConqueredInLevelCompleted);
    g_LuaManager.AddLuaFunction("WorldMap_SetCurrentMap", WorldMap_SetCurrentMap);
    g_LuaManager.AddLuaFunction("WorldMap_TriggerUnlock", WorldMap_TriggerUnlock);
    g_LuaManager.AddLuaFunction("ChangeAllHeadBaseGraphics", ChangeAllHeadBaseGraphics);
}
