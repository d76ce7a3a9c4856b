// Stands in for the noise filter and its Lua functions: records every call with its arguments.
#include "framework-stubs.h"
#include "managers/filter-noise-lua.h"
#include "managers/filter-noise.h"

FilterNoise g_FilterNoise;

bool FilterNoise::Load() {
    FrameworkStubs::Record("FilterNoise::Load");
    // Reports success, so a caller that checks the result goes on as after a real load.
    return true;
}

void FilterNoise::Update(float dt) { FrameworkStubs::Record("FilterNoise::Update", {dt}); }

void FilterNoise::Draw() { FrameworkStubs::Record("FilterNoise::Draw"); }

void FilterNoise::SetNoiseAlpha(float strength, bool fade) {
    // The log holds only numbers, so the flag becomes 1 or 0: a strength of 0.5 with a fade is
    // logged as {0.5, 1}.
    FrameworkStubs::Record("FilterNoise::SetNoiseAlpha", {strength, (double)fade});
}

int FilterNoiseFade(lua_State *) {
    FrameworkStubs::Record("FilterNoiseFade");
    // Zero tells Lua that the function leaves no results on the stack.
    return 0;
}

int SetFilterNoiseDefaults(lua_State *) {
    FrameworkStubs::Record("SetFilterNoiseDefaults");
    return 0;
}

int SetFilterNoiseParameters(lua_State *) {
    FrameworkStubs::Record("SetFilterNoiseParameters");
    return 0;
}
