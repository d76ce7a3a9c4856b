// The scriptable component: its own Lua state running its script, the callbacks it forwards
// (enter, leave, update, draw, click, key, language, custom properties), the transform the script
// draws in, its area and size, and its properties, copies and export.
#include "components/ui-comp-scriptable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ui-comp-export.h"
#include "korva-names.h"
#include "lua/lua-manager.h"
#include "ui-comp-scriptable-test-access.h"
#include "ui-comp-test-access.h"
#include "ui-comp-test-env.h"

namespace {

// Every callback appends what it got to the global `calls`.
const char kRecordingScript[] =
    "calls = ''\n"
    "loads = (loads or 0) + 1\n"
    "local function note (text) calls = calls .. text .. ';' end\n"
    "function OnEnter () note ('enter') end\n"
    "function OnLeave () note ('leave') end\n"
    "function OnClick () note ('click ' .. ActiveName ()) end\n"
    "function OnKeyPress (key) note ('key ' .. key .. ' ' .. ActiveName ()) end\n"
    "function OnUpdate (dt) note ('update ' .. dt) end\n"
    "function OnDraw (alpha) note ('draw ' .. alpha) KV_DrawRect (-2, -2, 4, 4) end\n"
    "function OnCustomPropertySet (name, value) note ('custom ' .. name .. '=' .. tostring (value)) end\n"
    "function OnUpdateLocalizations () note ('localize') end\n";

// Runs a scriptable component against small Lua files and reads back what the script saw. Many
// tests use kRecordingScript, whose functions append to the global calls, and Global fetches such
// values from the component's own state. ActiveName and SetOwnScript are C functions that scripts
// may call; being static, they reach the running test through current. SetUp has to register them
// and write the script files before a test names a script.
class UICompScriptableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test framework builds a new fixture for each test, but g_LuaManager outlives them
        // all, so the functions are registered once per process. That works because the registered
        // functions are static and hold no pointer to a particular fixture.
        static bool registered = false;
        if (!registered) {
            g_LuaManager.RegisterEngineFunctions();
            g_LuaManager.AddLuaFunction("ActiveName", ActiveName);
            g_LuaManager.AddLuaFunction("SetOwnScript", SetOwnScript);
            registered = true;
        }
        // Set before the component is created, so a script that runs from here on finds its
        // fixture.
        current = this;
        ASSERT_TRUE(env.core.tree.WriteRes("ui/widgets/recorder.lua", kRecordingScript));
        ASSERT_TRUE(env.core.tree.WriteRes("ui/widgets/draw-only.lua",
                                           "function OnDraw (a) KV_DrawLine (0, 0, 10, 0) end\n"));
        comp = env.Create<UICompScriptable>("SCRIPTABLE", "dial");
    }

    // env is destroyed after TearDown. With current cleared, a script function called that late
    // gets "none" or does nothing instead of reaching into a fixture that is being taken apart.
    void TearDown() override { current = nullptr; }

    // The set's active component's name while a callback runs, "none" without one.
    static int ActiveName(lua_State *L) {
        // Both the fixture and the active component may be absent, and a component may have no
        // name; all three cases end as "none", as lua_pushstring turns a null pointer into nil
        // rather than text.
        UIComp *active = current ? current->env.set.active : nullptr;
        lua_pushstring(L, active && active->GetName() ? active->GetName() : "none");
        return 1;
    }

    // What SetProperty ("<self>:scriptable.script", file) does from the component's own script.
    static int SetOwnScript(lua_State *L) {
        // The change goes to the fixture's comp, whichever state made the call. The file name is a
        // string of the calling state, so the pointer may be used only while that state still
        // holds it.
        if (current)
            current->env.Set(current->comp, "scriptable.script", lua_tostring(L, 1));
        return 0;
    }

    // A global of the component's state as a string ("nil" when not set).
    std::string Global(const char *global, UICompScriptable *of = nullptr) {
        lua_State *L = (of ? of : comp)->GetLuaState();
        if (!L)
            return "(no state)";
        // Lua's own tostring turns nil, numbers and booleans into text, so a missing global reads
        // as "nil" instead of giving a null pointer. The call takes function and argument off the
        // stack and leaves one result, which is copied before the pop frees it for collection. The
        // component's stack ends as it began.
        lua_getglobal(L, "tostring");
        lua_getglobal(L, global);
        lua_call(L, 1, 1);
        std::string value = lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    }

    std::string Export(UICompScriptable *of) {
        UIExportWriter out;
        of->Export(out);
        return out.Text() ? out.Text() : "";
    }

    UICompTestEnv env;
    UICompScriptable *comp = nullptr;
    static inline UICompScriptableTest *current = nullptr;
};

TEST_F(UICompScriptableTest, TheScriptRunsInItsOwnStateKnowingItsNameAndScreen) {
    env.OnScreen(comp, false);
    env.Set(comp, "scriptable.script", "ui/widgets/recorder.lua");
    ASSERT_NE(nullptr, comp->GetLuaState());
    EXPECT_NE(env.L, comp->GetLuaState());
    EXPECT_EQ("dial", Global("self_name"));
    EXPECT_EQ(UICompTestEnv::SetScreen()->GetName() ? UICompTestEnv::SetScreen()->GetName() : "",
              Global("self_screen"));
    EXPECT_EQ("1", Global("loads"));
    // Value 0 is left out. The rest must all be defined by kRecordingScript, so a callback added
    // to the enum fails here until the script gets a function for it.
    for (int i = 1; i < UICompScriptable::CALLBACK_COUNT; i++)
        EXPECT_TRUE(comp->HasCallback((UICompScriptable::Callback)i)) << i;
    EXPECT_EQ(1, env.Get(comp, "scriptable.script"));
    EXPECT_EQ("ui/widgets/recorder.lua", env.Value());
    // The name is the one it had when the script was set.
    comp->SetName("renamed");
    EXPECT_EQ("dial", Global("self_name"));
}

TEST_F(UICompScriptableTest, ANameCannotInjectCodeIntoTheScriptsState) {
    // Pasted between quotes into a line of Lua, this name would close the string after x and run
    // injected = true as a statement of its own. The global stays nil and self_name equals the
    // whole name, so the name arrives as data.
    comp->SetName("x\"; injected = true; y = \"");
    env.Set(comp, "scriptable.script", "ui/widgets/draw-only.lua");
    EXPECT_EQ("nil", Global("injected"));
    EXPECT_EQ("x\"; injected = true; y = \"", Global("self_name"));
}

TEST_F(UICompScriptableTest, LifeEventsReachTheScriptFunctions) {
    env.OnScreen(comp, true);
    env.Set(comp, "scriptable.script", "ui/widgets/recorder.lua");
    // Loading calls OnEnter and releasing calls OnLeave, with the update and the localization in
    // between, so the order of the entries in calls is the order of these lines. The state
    // outlives the release, as calls is still read from it. 0.25 is exact in binary and therefore
    // prints without stray digits.
    comp->ManageResources(UICOMP_RESOURCES_LOAD);
    comp->Update(0.25f);
    comp->OnUpdateLocalizations();
    comp->ManageResources(UICOMP_RESOURCES_RELEASE);
    EXPECT_EQ("enter;update 0.25;localize;leave;", Global("calls"));
    EXPECT_FLOAT_EQ(0.25f, comp->GetLoopTimer()) << "the base update runs too";
}

TEST_F(UICompScriptableTest, ClicksAndKeysRunWithTheComponentActive) {
    env.OnScreen(comp, true);
    env.Set(comp, "scriptable.script", "ui/widgets/recorder.lua");
    // With no component active beforehand, the name "dial" in the record can come only from the
    // component making itself active for the call.
    env.set.active = nullptr;
    EXPECT_TRUE(comp->OnClick());
    EXPECT_TRUE(comp->OnKeyDown(KV_KEY_SPACE));
    EXPECT_EQ(std::string("click dial;key ") + KeyCodeToName(KV_KEY_SPACE) + " dial;",
              Global("calls"));
    EXPECT_EQ(nullptr, env.set.active) << "cleared after the call";
}

TEST_F(UICompScriptableTest, AScriptWithOnlyOnDrawDrawsEveryFrameAndIgnoresClicks) {
    env.OnScreen(comp, true);
    ASSERT_TRUE(env.Run("SetProperty ('position', 0.25, 0.5) SetProperty ('scale', 2)"
                        "SetProperty ('scale_type', 'ACTUAL_SIZE') SetProperty ('angle', 0.5)"
                        "SetProperty ('color', 1, 0.5, 0.25, 0.5)"
                        "SetProperty ('scriptable.script', 'ui/widgets/draw-only.lua')"));
    comp->UpdateSize();
    // Without an OnClick function the click still counts as taken, while a key without OnKeyPress
    // is declined.
    EXPECT_TRUE(comp->OnClick());
    EXPECT_FALSE(comp->OnKeyDown(KV_KEY_SPACE));
    env.set.active = comp;
    // A second frame shows that the draw is repeatable: the transform pushed for the script is
    // popped again, and the same calls come in the same order. GetDepth is filtered out, as it
    // merely reads a value.
    for (int frame = 0; frame < 2; frame++) {
        env.recorder.Clear();
        comp->Draw();
        std::vector<std::string> rows;
        for (const std::string &row : env.recorder.Rows())
            if (row != "GetDepth")
                rows.push_back(row);
        EXPECT_EQ((std::vector<std::string>{"SetColor", "SetAlpha", "SetBlend", "SetPixelFilter",
                                            "PushTransform", "DrawLine", "SetDepth",
                                            "PopTransform"}),
                  rows);
    }
    // The colour's first three parts go to SetColor and the fourth, 0.5, goes to SetAlpha.
    EXPECT_EQ((std::vector<double>{1, 0.5, 0.25}), env.recorder.Calls("SetColor")[0].numbers);
    EXPECT_DOUBLE_EQ(0.5, env.recorder.Calls("SetAlpha")[0].numbers[0]);
    // The script's origin at the static position, its units scaled by 2 and turned by 0.5.
    const std::vector<double> n = env.recorder.Calls("PushTransform")[0].numbers;
    Matrix4 m;
    for (int i = 0; i < 16; i++)
        m.m[i] = (float)n[i];
    // The position 0.25, 0.5 on a 1024 x 768 display is 256, 384. A point 10 units along the
    // script's x axis is then 20 pixels away, turned by 0.5 radians: about 273.55, 393.59.
    Vector2 origin = m.TransformPoint(Vector2(0, 0));
    EXPECT_NEAR(256, origin.x, 1e-3);
    EXPECT_NEAR(384, origin.y, 1e-3);
    Vector2 ahead = m.TransformPoint(Vector2(10, 0));
    EXPECT_NEAR(256 + 20 * cos(0.5), ahead.x, 1e-3);
    EXPECT_NEAR(384 + 20 * sin(0.5), ahead.y, 1e-3);
}

TEST_F(UICompScriptableTest, AScriptThatReplacesItselfIsSwitchedWhenItsCallbackReturns) {
    env.OnScreen(comp, true);
    struct Case {
        const char *callback;
        void (*trigger)(UICompScriptable *);
    } cases[] = {
        {"OnUpdate (dt)", [](UICompScriptable *c) { c->Update(0.1f); }},
        {"OnClick ()", [](UICompScriptable *c) { c->OnClick(); }},
        {"OnKeyPress (key)", [](UICompScriptable *c) { c->OnKeyDown(KV_KEY_SPACE); }},
        {"OnDraw (alpha)", [](UICompScriptable *c) { c->Draw(); }},
        {"OnEnter ()", [](UICompScriptable *c) { c->ManageResources(UICOMP_RESOURCES_LOAD); }},
        {"OnCustomPropertySet (n, v)", [](UICompScriptable *c) { c->SetCustomProperty("a", "b"); }},
        {"OnUpdateLocalizations ()", [](UICompScriptable *c) { c->OnUpdateLocalizations(); }},
    };
    // Each pass writes switch.lua anew under the same name with a different callback. The
    // component has recorder.lua by the end of a pass, so naming switch.lua again is a real change
    // and loads the new text. Once triggered, the callback asks for another script while its own
    // state is still running, which is why the old state has to last until the call returns.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.callback);
        ASSERT_TRUE(env.core.tree.WriteRes("ui/widgets/switch.lua",
                                           std::string("switching = true\nfunction ") + c.callback +
                                               " SetOwnScript ('ui/widgets/recorder.lua') end\n"));
        env.Set(comp, "scriptable.script", "ui/widgets/switch.lua");
        // Proves that switch.lua has run and is still in place, so the change seen below comes
        // from the trigger and not from loading.
        ASSERT_EQ("true", Global("switching"));
        c.trigger(comp);
        EXPECT_STREQ("ui/widgets/recorder.lua", UICompScriptableTestAccess(*comp).script);
        EXPECT_EQ("nil", Global("switching")) << "a state of its own";
        EXPECT_EQ("1", Global("loads")) << "the new script runs once";
        // switch.lua has no OnLeave, so finding one shows that the set of known callbacks was
        // rebuilt from the new script.
        EXPECT_TRUE(comp->HasCallback(UICompScriptable::CALLBACK_ON_LEAVE));
    }

    // Naming another script while loading starts that one after the load; a chain ends.
    ASSERT_TRUE(
        env.core.tree.WriteRes("ui/widgets/ping.lua", "SetOwnScript ('ui/widgets/pong.lua')\n"));
    ASSERT_TRUE(
        env.core.tree.WriteRes("ui/widgets/pong.lua", "SetOwnScript ('ui/widgets/ping.lua')\n"));
    ASSERT_TRUE(env.core.tree.WriteRes("ui/widgets/forward.lua",
                                       "SetOwnScript ('ui/widgets/recorder.lua')\n"));
    // forward.lua asks for the recorder from its top-level code, before its own load is finished.
    // One load in the final state means the request was carried out once.
    env.Set(comp, "scriptable.script", "ui/widgets/forward.lua");
    EXPECT_STREQ("ui/widgets/recorder.lua", UICompScriptableTestAccess(*comp).script);
    EXPECT_EQ("1", Global("loads"));
    env.recorder.Clear();
    // ping and pong name each other without end. The component gives up with a single popup and is
    // left with a state, so later calls still have one to work on.
    env.Set(comp, "scriptable.script", "ui/widgets/ping.lua");
    EXPECT_EQ(1, env.recorder.Count("Popup"));
    EXPECT_NE(nullptr, comp->GetLuaState());
}

TEST_F(UICompScriptableTest, WithoutAWorkingScriptItIsAnInertArea) {
    comp->Draw();
    // With no script at all the answers match those of a script without handlers: the key is
    // declined and the click is taken.
    EXPECT_FALSE(comp->OnKeyDown(KV_KEY_SPACE));
    EXPECT_TRUE(comp->OnClick());
    env.recorder.Clear();
    env.Set(comp, "scriptable.script", "ui/widgets/missing.lua");
    EXPECT_FALSE(env.Popups().empty()) << "the Lua manager's warning";
    // Drops the warning and whatever else the failed load recorded, so the count below covers just
    // this draw and update.
    env.recorder.Clear();
    comp->Draw();
    comp->Update(0.1f);
    EXPECT_EQ(0, env.recorder.Count("PushTransform"));
    for (int i = 1; i < UICompScriptable::CALLBACK_COUNT; i++)
        EXPECT_FALSE(comp->HasCallback((UICompScriptable::Callback)i)) << i;
}

TEST_F(UICompScriptableTest, AFailingCallbackIsReportedAndTheComponentGoesOn) {
    ASSERT_TRUE(env.core.tree.WriteRes("ui/widgets/broken.lua",
                                       "n = 0\nfunction OnUpdate (dt) n = n + 1 error ('boom') end\n"));
    env.Set(comp, "scriptable.script", "ui/widgets/broken.lua");
    env.recorder.Clear();
    // n is raised before the error, so 2 shows that the callback was called again after its first
    // failure and not switched off. Two popups mean that the failures are reported one by one.
    comp->Update(0.1f);
    comp->Update(0.1f);
    EXPECT_EQ("2", Global("n"));
    EXPECT_EQ(2, env.recorder.Count("Popup"));
}

TEST_F(UICompScriptableTest, CustomPropertiesAreStoredAndForwarded) {
    // Before any script: stored, no call.
    env.Set(comp, "scriptable.custom.colour", "red");
    env.Set(comp, "scriptable.script", "ui/widgets/recorder.lua");
    // The script hears of these two alone: colour was stored before the script existed and is not
    // sent again when it loads. A nil value is passed on as well and keeps its name in the store.
    ASSERT_TRUE(env.Run("SetProperty ('scriptable.custom.speed', 3)"
                        "SetProperty ('scriptable.custom.nothing', nil)"));
    EXPECT_EQ("custom speed=3;custom nothing=nil;", Global("calls"));
    // count is the number of results from Get, which separates a name stored without a value, 1
    // with nil, from a name never set, 0.
    struct Case {
        const char *property;
        int count;
        const char *value;
    } cases[] = {
        {"scriptable.custom.speed", 1, "3"},
        {"scriptable.custom.colour", 1, "red"},
        {"scriptable.custom.nothing", 1, "(none)"},
        {"scriptable.custom.never", 0, "(none)"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.count, env.Get(comp, c.property)) << c.property;
        if (c.count) {
            EXPECT_EQ(c.value, env.Value()) << c.property;
        }
    }
    // A value never given reads as nil.
    ASSERT_EQ(1, env.Get(comp, "scriptable.custom.nothing"));
    // lua_isnil is false for an index beyond the top of the stack, so this tells a nil that was
    // pushed from no result at all.
    EXPECT_TRUE(lua_isnil(env.L, 2));
    EXPECT_TRUE(env.Popups().empty());
    EXPECT_STREQ("colour", UICompScriptableTestAccess(*comp).custom_properties.EntryAt(0).name);
}

TEST_F(UICompScriptableTest, TheAreaSizesTheComponentThroughItsScale) {
    EXPECT_EQ(12, comp->GetAlign());
    env.Set(comp, "scriptable.area_width", 40.5);
    env.Set(comp, "scriptable.area_height", 20);
    UICompTestAccess(comp).scale_type = UICOMP_SCALE_ACTUAL_SIZE;
    // The area stays unscaled as the base width, and the scale applies to the size: 40.5 * 1.5 =
    // 60.75 and 20 * 1.5 = 30.
    comp->SetOwnScale(1.5f);
    comp->UpdateSize();
    EXPECT_FLOAT_EQ(40.5f, comp->GetBaseWidth());
    EXPECT_FLOAT_EQ(60.75f, comp->GetWidth());
    EXPECT_FLOAT_EQ(30.0f, comp->GetHeight());
    // A fit computes its factor from the scaled area: 2 x 32 fits 768 / 64 times.
    env.Set(comp, "scriptable.area_width", 32);
    env.Set(comp, "scriptable.area_height", 32);
    comp->SetOwnScale(2.0f);
    UICompTestAccess(comp).scale_type = UICOMP_SCALE_FIT_INSIDE_SCREEN;
    comp->UpdateSize();
    // The height decides, as 1024 / 64 = 16 is more than 768 / 64 = 12 and would make the area too
    // tall for the screen.
    EXPECT_FLOAT_EQ(12.0f, comp->GetScaleTypeFactor());
    EXPECT_FLOAT_EQ(32.0f * comp->GetDynamicScale(), comp->GetWidth());
    // The area is written, not read.
    EXPECT_EQ(0, env.Get(comp, "scriptable.area_width"));
    EXPECT_EQ(1, env.PopupCount(
                     "UICompScriptable::GetProperty: Unknown Property 'scriptable.area_width'\n"));
    env.Set(comp, "scriptable.colour", 1);
    EXPECT_EQ(1, env.PopupCount(
                     "UICompScriptable::SetProperty: Unknown Property 'scriptable.colour'\n"));
}

TEST_F(UICompScriptableTest, TheEditDragSpansTheAreaToTheCursor) {
    UICompTestAccess(comp).scale_type = UICOMP_SCALE_ACTUAL_SIZE;
    comp->SetOwnScale(2.0f);
    ASSERT_TRUE(env.Run("SetProperty ('position', 0.5, 0.5)"));
    comp->UpdateSize();
    Vector2 s = comp->GetStaticPosition();
    // The offset is taken without its sign, so 30 and -20 become 60 and 40. The width of 120 below
    // is that new 60 times the own scale of 2, up to date without a further UpdateSize.
    env.host.cursor = s + Vector2(30, -20);
    comp->OnEditDrag(0.016f);
    // Centred both ways: doubled, in screen units.
    EXPECT_FLOAT_EQ(60.0f, UICompScriptableTestAccess(*comp).area_width);
    EXPECT_FLOAT_EQ(40.0f, UICompScriptableTestAccess(*comp).area_height);
    EXPECT_FLOAT_EQ(120.0f, comp->GetWidth());
}

TEST_F(UICompScriptableTest, CopiesRunTheScriptAgainInAStateOfTheirOwn) {
    UICompScriptable *defaults =
        static_cast<UICompScriptable *>(env.AddTemplate("SCRIPTABLE", "DefaultScriptable"));
    env.Set(defaults, "scriptable.script", "ui/widgets/recorder.lua");
    env.Set(defaults, "scriptable.custom.speed", "3");
    env.Set(defaults, "scriptable.area_width", 50);
    // Created after the template was filled, so it takes over script, area and custom property.
    // comp dates from SetUp, before the template existed, and therefore has no script when it is
    // cloned below.
    UICompScriptable *copy = env.Create<UICompScriptable>("SCRIPTABLE", "copy");
    ASSERT_NE(nullptr, copy->GetLuaState());
    EXPECT_NE(defaults->GetLuaState(), copy->GetLuaState());
    EXPECT_EQ("1", Global("loads", copy));
    EXPECT_EQ("copy", Global("self_name", copy));
    EXPECT_FLOAT_EQ(50.0f, UICompScriptableTestAccess(*copy).area_width);
    ASSERT_EQ(1, UICompScriptableTestAccess(*copy).custom_properties.Count());
    // A global set by hand in the copy's state must not turn up in the template's. lua_setglobal
    // takes the value off the stack again.
    lua_pushinteger(copy->GetLuaState(), 7);
    lua_setglobal(copy->GetLuaState(), "mine");
    EXPECT_EQ("nil", Global("mine", defaults));
    // A template without a script gives none and runs nothing.
    UIComp *clone = comp->Clone("plain");
    EXPECT_EQ(nullptr, static_cast<UICompScriptable *>(clone)->GetLuaState());
    EXPECT_TRUE(env.Popups().empty());
    delete clone;
}

TEST_F(UICompScriptableTest, ExportWritesWhatDiffersFromTheTemplate) {
    UICompScriptable *defaults =
        static_cast<UICompScriptable *>(env.AddTemplate("SCRIPTABLE", "DefaultScriptable"));
    env.Set(defaults, "scriptable.custom.speed", "3");
    env.Set(defaults, "scriptable.custom.mode", "calm");
    UICompScriptable *mine = env.Create<UICompScriptable>("SCRIPTABLE", "mine");
    // Export leaves out what equals this component's values, so it is set by hand to make the
    // comparison certain.
    UICompTestAccess(mine).template_comp = defaults;
    EXPECT_EQ(std::string::npos, Export(mine).find("scriptable.")) << Export(mine);
    env.Set(mine, "scriptable.script", "ui/widgets/draw-only.lua");
    env.Set(mine, "scriptable.area_width", 40.9);
    env.Set(mine, "scriptable.custom.mode", "wild \"one\"");
    env.Set(mine, "scriptable.custom.extra", "1");
    std::string text = Export(mine);
    size_t start = text.find("SetProperty (\"scriptable.");
    // Has to be an ASSERT, as substr would throw if start were npos.
    ASSERT_NE(std::string::npos, start) << text;
    // speed still equals the template's value and is left out, while mode differs and extra is
    // new. The width of 40.9 is written as the whole number 40, and the quotes inside mode are
    // escaped.
    EXPECT_EQ("SetProperty (\"scriptable.script\", \"ui/widgets/draw-only.lua\");\n"
              "SetProperty (\"scriptable.area_width\", 40);\n"
              "SetProperty (\"scriptable.custom.mode\", \"wild \\\"one\\\"\");\n"
              "SetProperty (\"scriptable.custom.extra\", \"1\");\n",
              text.substr(start));
}

} // namespace
