// The noise filter's Lua functions; the program hooks register them at start-up. Frame thread.
#pragma once

struct lua_State;

// (alpha): draws the grain-and-black veil of a transition.
int FilterNoiseFade(lua_State *L);
// (): the default strengths, faded.
int SetFilterNoiseDefaults(lua_State *L);
// (noise strength, edge strength): both faded.
int SetFilterNoiseParameters(lua_State *L);
