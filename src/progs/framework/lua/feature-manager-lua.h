// The feature manager's Lua functions; each reads argument 1 as a string (anything else counts
// as none). Registered at start-up, right after the features are read; called from any script's thread.
#pragma once

struct lua_State;

// (name) -> boolean
int FM_ProductFeatureExists(lua_State *L);
// (name) -> text or nil
int FM_GetProductValue(lua_State *L);
// (name) -> boolean
int FM_UsesPackage(lua_State *L);

// FM_ProductFeatureExists, FM_GetProductValue and FM_UsesPackage.
void RegisterFeatureLuaFunctions();
