// The Lua binder of the components' properties: a script's SetProperty and GetProperty reach a
// component through here, its arguments handed over as UIPropArgs (the first value after the
// property's path) and the answers pushed back onto its stack. The components themselves never see
// the Lua stack. Frame thread, or whichever thread runs the UI file.
#pragma once

#include "korva-math.h"

class UIComp;
struct lua_State;

// The property set with the values from Lua index 2 on; the component's answer (0 when handled).
int LuaSetCompProperty(UIComp *comp, const char *property, lua_State *L);
// The property's values pushed; how many.
int LuaGetCompProperty(UIComp *comp, const char *property, lua_State *L);

// A whole number and a number at a Lua stack index, read as the properties read them (within
// UI_PROP_NUMBER_LIMIT), for the functions of the UI scripts that take component values
// directly.
int UIPropWhole(lua_State *L, int index);
float UIPropNumber(lua_State *L, int index);
