/*
 * Passes Lua's numbers straight to the global noise filter: strength changes fade in over its
 * later updates, while the veil is drawn within the call.
 */
#include "screens/filter-noise-lua.h"

#include <lua.h>

#include "screens/filter-noise.h"

int FilterNoiseFade(lua_State *L) {
    g_FilterNoise.DrawFade((float)lua_tonumber(L, 1));
    return 0;
}

int SetFilterNoiseDefaults(lua_State *) {
    g_FilterNoise.SetDefaults(true);
    return 0;
}

int SetFilterNoiseParameters(lua_State *L) {
    g_FilterNoise.SetNoiseAlpha((float)lua_tonumber(L, 1), true);
    g_FilterNoise.SetEdgeAlpha((float)lua_tonumber(L, 2), true);
    return 0;
}
