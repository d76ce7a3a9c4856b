// What scripts build in the screens is bounded, as the memory they use is: a screen's components,
// the screens scripts make and the UI files they load into a screen (each a set with a Lua state
// of its own), each refused past its limit with an error that names the call.
#include <gtest/gtest.h>

#include <string>

#include "lua/script-budget.h"
#include "screen-test-env.h"

namespace {

TEST(UILuaLimitsTest, ComponentsAndScreensMadeByScriptsStopAtTheirLimits) {
    ScreenTestEnv env;
    UISet *templates = env.LoadTemplates("");
    TestScreen *screen = env.MakeScreen("LimitsMain");
    ASSERT_TRUE(env.Write("ui/limits.lua", "\n"));
    ASSERT_TRUE(env.Write("ui/limits-events.lua", "\n"));
    ASSERT_TRUE(screen->LoadUI("ui/limits.lua"));
    UISet *first_set = screen->GetUISet();
    ASSERT_TRUE(env.Write("ui/limits-loaded.lua", "loaded = (loaded or 0) + 1\n"));
    DynArray<Screen *> registered;
    Screen::GetAllScreens(&registered);
    int screens_before = registered.Count();

    struct Case {
        UISet *set;
        const char *loop; // past the limit
        std::string error;
    } cases[] = {
        {screen->GetUISet(), "for i = 1, 5000 do CreateComp ('Rectangle', 'r' .. i) end",
         "CreateComp: a screen holds at most " + std::to_string(LUA_MOST_COMPS_PER_SCREEN) +
             " components"},
        {templates, "for i = 1, 100 do CreateScreen ('LimitsMade' .. i) end",
         "CreateScreen: scripts may make at most " + std::to_string(LUA_MOST_SCRIPT_SCREENS) +
             " screens"},
        {first_set, "for i = 1, 100 do LoadUI ('ui/limits-loaded.lua') end",
         "LoadUI: scripts may load at most " + std::to_string(LUA_MOST_SCRIPT_UI_LOADS) +
             " UI files"},
    };
    for (const Case &c : cases) {
        std::string error =
            LuaResult(c.set->GetLua(),
                      std::string("result = select (2, pcall (function () ") + c.loop + " end))");
        EXPECT_NE(std::string::npos, error.find("]:2: " + c.error)) << error;
    }
    EXPECT_EQ(LUA_MOST_COMPS_PER_SCREEN, first_set->GetNumComps());
    // The last set the loads made is the screen's.
    EXPECT_NE(first_set, screen->GetUISet());
    EXPECT_EQ("1", LuaResult(screen->GetUISet()->GetLua(), "result = loaded"));
    Screen::GetAllScreens(&registered);
    EXPECT_LE(registered.Count(), screens_before + LUA_MOST_SCRIPT_SCREENS);
    EXPECT_GT(registered.Count(), screens_before);
}

} // namespace
