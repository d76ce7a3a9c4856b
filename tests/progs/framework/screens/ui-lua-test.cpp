// The UI Lua functions the UI files use: CreateComp, SetProperty and GetProperty with their
// property paths, UIEvents and SetActiveScreenProperty, called from a screen's scripts and from a
// Lua state that no UI set owns.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "screen-test-env.h"

namespace {

class UILuaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        env.LoadTemplates("");
        ASSERT_TRUE(env.Write("ui/main.lua", "CreateComp (\"Button\", \"Play\");\n"
                                             "SetProperty (\"visible\", false);\n"));
        ASSERT_TRUE(env.Write("ui/options.lua", "CreateComp (\"Button\", \"Back\");\n"
                                                "CreateComp (\"Image\", \"Logo\");\n"));
        ASSERT_TRUE(env.Write("ui/empty.lua", "\n"));
        for (const char *name : {"ui/main-events.lua", "ui/options-events.lua",
                                 "ui/empty-events.lua"})
            ASSERT_TRUE(env.Write(name, "\n"));
        main_screen = env.MakeScreen("Main");
        options = env.MakeScreen("Options");
        empty = env.MakeScreen("Empty");
        ASSERT_TRUE(main_screen->LoadUI("ui/main.lua"));
        ASSERT_TRUE(options->LoadUI("ui/options.lua"));
        ASSERT_TRUE(empty->LoadUI("ui/empty.lua"));
        ownerless = g_LuaManager.CreateLuaState();
        env.core.log->Clear();
    }

    void TearDown() override { g_LuaManager.CloseLuaState(ownerless); }

    // Runs the code and gives the global `result` as Lua's tostring shows it.
    std::string Run(lua_State *state, const std::string &code) {
        g_LuaManager.ExecLuaString(state, ("result = nil\n" + code).c_str());
        lua_getglobal(state, "tostring");
        lua_getglobal(state, "result");
        lua_call(state, 1, 1);
        std::string shown = lua_tostring(state, -1);
        lua_pop(state, 1);
        return shown;
    }

    UIComp *Comp(TestScreen *screen, const char *name) { return screen->ui_set->GetComp(name); }

    ScreenTestEnv env;
    TestScreen *main_screen = nullptr;
    TestScreen *options = nullptr;
    TestScreen *empty = nullptr;
    lua_State *ownerless = nullptr;
};

TEST_F(UILuaTest, AUIFileBuildsItsComponentsAndItsScriptsReachThemByName) {
    UISet *set = main_screen->ui_set;
    UIComp *play = Comp(main_screen, "Play");
    ASSERT_NE(nullptr, play);
    EXPECT_EQ(UICOMP_BUTTON, play->type);
    EXPECT_EQ(main_screen, play->screen);
    EXPECT_EQ(play, set->active_comp);
    EXPECT_EQ(options->ui_set, g_ScreenManager.GetLastCreateCompUISet()); // loaded last
    EXPECT_FALSE(play->visible);

    EXPECT_EQ("false", Run(set->lua, "result = GetProperty (\"Play:visible\")"));
    Run(set->lua, "SetProperty (\"Play:visible\", true)");
    EXPECT_TRUE(play->visible);
    EXPECT_EQ("true", Run(set->lua, "result = GetProperty (\"visible\")"));

    // A state that no set owns creates nothing.
    Run(ownerless, "CreateComp (\"Button\", \"Stray\")");
    EXPECT_EQ(nullptr, Comp(main_screen, "Stray"));
    EXPECT_EQ(1, set->GetNumComps());
    EXPECT_TRUE(env.Popups().empty()) << env.Popups().at(0);
}

TEST_F(UILuaTest, PathsReachComponentsAndScreensOfAnySet) {
    lua_State *main_lua = main_screen->ui_set->lua;
    lua_State *empty_lua = empty->ui_set->lua;
    std::string missing_screen = "Screen::GetScreen ('Missing') -- screen not found!\n";
    struct Case {
        const char *what;
        lua_State *state;
        std::string code;
        std::function<void()> check;
        std::vector<std::string> popups;
    } cases[] = {
        {"a screen property from the ownerless state", ownerless,
         "SetProperty (\"/Options:covers_screen\", true)",
         [&] { EXPECT_TRUE(options->covers_screen); },
         {}},
        {"a component of another screen", ownerless, "SetProperty (\"/Options/Back:active\", false)",
         [&] { EXPECT_FALSE(Comp(options, "Back")->active); },
         {}},
        {"the calling screen", main_lua, "SetProperty (\"/:trans\", 0)",
         [&] { EXPECT_EQ(0.0f, main_screen->trans); },
         {}},
        {"durations become speeds", main_lua,
         "SetProperty (\"/Options:enter_trans_duration\", 0.5)\n"
         "SetProperty (\"/Options:leave_trans_duration\", 0.25)",
         [&] {
             EXPECT_EQ(2.0f, options->enter_speed);
             EXPECT_EQ(4.0f, options->leave_speed);
         },
         {}},
        {"the focus start by name", main_lua, "SetProperty (\"/Options:default_comp\", \"Back\")",
         [&] { EXPECT_EQ(Comp(options, "Back"), options->default_comp); },
         {}},
        {"screen property names are exact when set", main_lua,
         "SetProperty (\"/Options:Trans\", 0.75)", [&] { EXPECT_EQ(0.5f, options->trans); },
         {}},
        {"a missing screen is reported twice and changes nothing", main_lua,
         "SetProperty (\"/Missing:trans\", 1)",
         [&] { EXPECT_EQ(0.5f, main_screen->trans); },
         {missing_screen, "ResolveCompProperty '/Missing:trans' Screen 'Missing' not found.\n"}},
        {"a path without a separator after the screen", main_lua,
         "SetProperty (\"/Options\", true)", [] {},
         {"ResolveCompProperty '/Options' formatting is bad.\n"}},
        {"no active component, nothing reported", empty_lua, "SetProperty (\"visible\", false)",
         [] {},
         {}},
        {"the screen part only selects the set", main_lua,
         "SetProperty (\"/Options/visible\", false)",
         [&] {
             EXPECT_FALSE(Comp(main_screen, "Play")->visible);
             EXPECT_TRUE(Comp(options, "Back")->visible);
         },
         {}},
        {"a path longer than its buffer", main_lua,
         "SetProperty (\"" + std::string(256, 'p') + "\", 1)", [] {},
         {"ResolveCompProperty '" + std::string(64, 'p') +
          "...' is longer than 255 characters.\n"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        main_screen->trans = 0.5f;
        options->trans = 0.5f;
        Comp(main_screen, "Play")->visible = true;
        env.core.log->Clear();
        Run(c.state, c.code);
        c.check();
        EXPECT_EQ(c.popups, env.Popups());
    }
}

TEST_F(UILuaTest, ScreenPropertiesAreReadWithoutRegardToCase) {
    options->trans = 0.5f;
    struct Case {
        const char *path;
        const char *shown;
    } cases[] = {
        {"/Options:NAME", "Options"},   {"/Options:trans", "0.5"}, {"/Options:covers_screen", "nil"},
        {"/Options/Logo:name", "Logo"}, {"/:name", "nil"},         {"Play:name", "nil"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.shown, Run(ownerless, std::string("result = GetProperty (\"") + c.path + "\")"))
            << c.path;
    EXPECT_EQ("Main", Run(main_screen->ui_set->lua, "result = GetProperty (\"/:name\")"));
}

TEST_F(UILuaTest, TheFocusStartNamesAComponentOfTheCallingScreen) {
    lua_State *main_lua = main_screen->ui_set->lua;
    Run(main_lua, "SetActiveScreenProperty (\"selector_on_enter\", \"Play\")");
    EXPECT_EQ(Comp(main_screen, "Play"), main_screen->selector_on_enter);
    Run(main_lua, "SetActiveScreenProperty (\"other\", \"Nope\")");
    EXPECT_EQ(Comp(main_screen, "Play"), main_screen->selector_on_enter);
    EXPECT_TRUE(env.Popups().empty());

    Run(main_lua, "SetActiveScreenProperty (\"selector_on_enter\", \"Back\")");
    EXPECT_EQ(nullptr, main_screen->selector_on_enter);
    EXPECT_EQ((std::vector<std::string>{"Component 'Back' not found in screen 'Main'"}),
              env.Popups());
    // From the ownerless state there is no screen to set it on.
    Run(ownerless, "SetActiveScreenProperty (\"selector_on_enter\", \"Play\")");
    EXPECT_EQ(nullptr, main_screen->selector_on_enter);
}

TEST_F(UILuaTest, UIEventsRunsTheScriptInTheCallingSet) {
    ASSERT_TRUE(env.Write("ui/extra-events.lua", "function OnClick (name) end\n"));
    UISet *set = empty->ui_set;
    EXPECT_FALSE(set->HasFunction(UISET_ON_CLICK));
    Run(set->lua, "UIEvents (\"ui/extra-events.lua\")");
    EXPECT_STREQ("ui/extra-events.lua", set->event_script.Get());
    EXPECT_TRUE(set->HasFunction(UISET_ON_CLICK));
    EXPECT_TRUE(g_LuaManager.IsLuaFunction(set->lua, "OnClick"));
    EXPECT_FALSE(g_LuaManager.IsLuaFunction(main_screen->ui_set->lua, "OnClick"));
    Run(ownerless, "UIEvents (\"ui/extra-events.lua\")");
    EXPECT_FALSE(g_LuaManager.IsLuaFunction(ownerless, "OnClick"));
}

} // namespace
