/*
 * Lets scripts ask which features, values and packages the product has. Each function passes
 * argument 1 to g_FeatureManager and pushes exactly one result. Null goes on as it is when no
 * string was given.
 */
#include "lua/feature-manager-lua.h"

#include <lua.h>

#include "lua/lua-manager.h"
#include "managers/feature-manager.h"

namespace {

// The type test matters because lua_tostring also accepts numbers: 7 is passed on as null, not
// "7".
const char *StringArgument(lua_State *L) {
    return lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
}

} // namespace

int FM_ProductFeatureExists(lua_State *L) {
    lua_pushboolean(L, g_FeatureManager.FeatureExists(StringArgument(L)));
    return 1;
}

int FM_GetProductValue(lua_State *L) {
    const char *value = g_FeatureManager.GetProductValue(StringArgument(L));
    if (value)
        lua_pushstring(L, value);
    else
        lua_pushnil(L);
    return 1;
}

int FM_UsesPackage(lua_State *L) {
    lua_pushboolean(L, g_FeatureManager.UsesPackage(StringArgument(L)));
    return 1;
}

void RegisterFeatureLuaFunctions() {
    g_LuaManager.AddLuaFunction("FM_ProductFeatureExists", FM_ProductFeatureExists);
    g_LuaManager.AddLuaFunction("FM_GetProductValue", FM_GetProductValue);
    g_LuaManager.AddLuaFunction("FM_UsesPackage", FM_UsesPackage);
}
