// The screen record: players and components per player, typed component lookups, the fade's
// end, the time-scale tween, preloading with its Lua and localisation steps, and the drawing of
// a screen's components with the touch fields' clipping.
#include "screens/screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "components/ui-comp-button.h"
#include "components/ui-comp-factory.h"
#include "components/ui-comp-image.h"
#include "components/ui-comp-touchfield.h"
#include "screen-manager-test-access.h"
#include "screen-test-access.h"
#include "screen-test-env.h"
#include "ui-comp-test-access.h"
#include "ui-comp-touchfield-test-access.h"

namespace {

// Every test gets a fresh environment as a member, so the stubs are reset and the stack emptied
// before the body runs. What MakeScreen returns belongs to that environment, which deletes it with
// its UI set after the body; a test must not delete it too.
class ScreenTest : public ::testing::Test {
  protected:
    // A screen with an empty set of its own.
    TestScreen *ScreenWithSet(const std::string &name) {
        TestScreen *screen = env.MakeScreen(name);
        // The set is built empty and only named by the path, with no file behind it. The screen
        // holds it until the environment detaches and deletes it, so it needs no other owner.
        screen->AttachUISet(new UISet(("ui/" + name + ".lua").c_str()));
        return screen;
    }

    std::string LuaGlobal(UISet *set, const char *global) {
        lua_getglobal(set->GetLua(), global);
        const char *text = lua_tostring(set->GetLua(), -1);
        // lua_tostring gives null for an unset global, which a std::string can't be built from.
        // The text is copied before the pop, because Lua may collect the string once it is off the
        // stack.
        std::string value = text ? text : "(nil)";
        lua_pop(set->GetLua(), 1);
        return value;
    }

    ScreenTestEnv env;
};

TEST_F(ScreenTest, PlayersComeFromTheComponentsControlMasks) {
    // The masks used here work as player indices, with -1 for a component open to every player.
    // Masks 0 and 2 give 3 players, the highest index plus one, although player 1 has no
    // component. Masks of -1 alone give 1 player.
    struct Case {
        std::vector<int> masks;
        bool disabled;
        int players;
        std::vector<bool> has_comp; // for players -1, 0, 1, 2, 3
    } cases[] = {
        {{}, false, 0, {true, false, false, false, false}},
        {{-1, -1}, false, 1, {true, true, true, true, true}},
        {{0, 2}, false, 3, {true, true, false, true, false}},
        {{0, 2}, true, 0, {false, false, false, false, false}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        // The screens of earlier cases stay registered until the test ends, so each needs its own
        // name. The number goes up only here, after the trace has taken it, so trace and name
        // agree.
        TestScreen *screen = ScreenWithSet("Players" + std::to_string(n++));
        for (int mask : c.masks) {
            UIComp *comp = new UIComp();
            UICompTestAccess(comp).control_mask = (int16_t)mask;
            screen->GetUISet()->AddComp(comp);
        }
        ScreenTestAccess(screen).player_control_disabled = c.disabled;
        EXPECT_EQ(c.players, screen->GetNumPlayers());
        std::vector<bool> has_comp;
        // Starts at -1, so entry 0 answers for no particular player and entry 4 for player 3.
        for (int player = -1; player <= 3; player++)
            has_comp.push_back(screen->HasCompForPlayer(player));
        EXPECT_EQ(c.has_comp, has_comp);
    }
    // A screen with no set at all differs from one with an empty set: the empty set of the first
    // case answers true for player -1, this one false.
    TestScreen *bare = env.MakeScreen("Bare");
    EXPECT_EQ(0, bare->GetNumPlayers());
    EXPECT_FALSE(bare->HasCompForPlayer(-1));
    EXPECT_EQ(nullptr, bare->GetComp("Anything"));
}

TEST_F(ScreenTest, ATypedLookupOfAnotherKindIsReportedAndGivesNull) {
    TestScreen *screen = ScreenWithSet("Title");
    UIComp *logo = CreateUICompOfType(UICOMP_IMAGE);
    logo->SetName("Logo");
    screen->GetUISet()->AddComp(logo);

    EXPECT_EQ(nullptr, screen->GetComp<UICompButton>("Logo"));
    EXPECT_EQ(1, env.PopupCount("Screen::GetComp UICompButton : component 'Logo' type is not "
                                "'Button'\n"));
    EXPECT_EQ(logo, screen->GetComp<UICompImage>("Logo"));
    EXPECT_EQ(nullptr, screen->GetComp<UICompButton>("Play")); // missing: silently
    // Names are matched with their case, so "logo" misses "Logo".
    EXPECT_EQ(nullptr, screen->GetComp("logo"));
    // Still the single popup from the button lookup, so none of the later misses reported
    // anything.
    EXPECT_EQ(1, (int)env.Popups().size());
}

TEST_F(ScreenTest, TheTransitionIsFinishedAtTheEndItIsHeadingFor) {
    // An arriving screen heads for 1 and a leaving one for 0, with a small tolerance: 5e-7 away
    // counts as there, 0.01 away does not. Floats just below 1 lie about 6e-8 apart, so 1 - 5e-7
    // really is a value other than 1.
    struct Case {
        bool leaving;
        float trans;
        bool finished;
    } cases[] = {
        {false, 1.0f, true},  {false, 1.0f - 5e-7f, true}, {false, 0.99f, false},
        {false, 0.0f, false}, {true, 0.0f, true},          {true, 5e-7f, true},
        {true, 0.01f, false}, {true, 1.0f, false},
    };
    TestScreen *screen = env.MakeScreen("Fading");
    for (const Case &c : cases) {
        // One screen serves all the cases, so the direction is set both ways and no result depends
        // on the order of the rows.
        if (c.leaving)
            screen->StartLeaving();
        else
            screen->StopLeaving();
        screen->SetTrans(c.trans);
        EXPECT_EQ(c.finished, screen->IsTransitionFinished()) << c.leaving << " " << c.trans;
    }
}

TEST_F(ScreenTest, TheTimeScaleEasesToItsTarget) {
    TestScreen *screen = env.MakeScreen("Slow");
    screen->UpdateTimeScale(0.5f);
    EXPECT_EQ(1.0f, screen->GetTimeScale()); // the finished default tween keeps 1

    screen->SetTimeScale(0.5f, 2.0f);
    // The tween starts from the current scale, so setting a target changes nothing until time
    // passes.
    EXPECT_EQ(1.0f, screen->GetTimeScale());
    screen->UpdateTimeScale(0.5f);
    // Half a second of a two-second tween is a progress of 0.25. The easing is applied to the
    // progress, and its result blends the start value 1 with the target 0.5.
    float e = KV_EaseInOut(0.25f);
    EXPECT_FLOAT_EQ((1.0f - e) * 1.0f + e * 0.5f, screen->GetTimeScale());
    // This makes 2.5 s in all, past the 2 s duration. The progress must stop at 1 and the scale
    // land exactly on the target, hence the exact comparisons.
    screen->UpdateTimeScale(2.0f);
    EXPECT_EQ(0.5f, screen->GetTimeScale());
    EXPECT_EQ(1.0f, ScreenTestAccess(screen).time_scale_progress);

    // No duration: at once, and a frame without time afterwards leaves a number.
    screen->SetTimeScale(2.0f, 0.0f);
    EXPECT_EQ(2.0f, screen->GetTimeScale());
    screen->UpdateTimeScale(0.0f);
    EXPECT_EQ(2.0f, screen->GetTimeScale());
    // No time over no duration would be 0 / 0, and a NaN progress would spoil any scale blended
    // with it.
    EXPECT_FALSE(std::isnan(ScreenTestAccess(screen).time_scale_progress));
}

TEST_F(ScreenTest, PreloadingRunsOnLoadTheComponentsFilesAndTheLocalisations) {
    ASSERT_TRUE(env.Write("ui/menu.lua", "CreateComp (\"Button\", \"Play\");\n"
                                         "SetProperty (\"OnLoad\", \"ui/play-loaded.lua\");\n"
                                         "SetProperty (\"localize\", 1);\n"));
    // The event script and the button's OnLoad file append to the same global, so its final text
    // proves the order of the steps as well as that each ran once. It also shows that both run in
    // the set's own Lua state.
    ASSERT_TRUE(env.Write("ui/menu-events.lua",
                          "steps = ''\n"
                          "function OnLoad () steps = steps .. 'OnLoad;' end\n"
                          "function OnUpdateLocalizations () steps = steps .. 'Localize;' end\n"));
    ASSERT_TRUE(env.Write("ui/play-loaded.lua", "steps = steps .. 'PlayFile;'\n"));
    ASSERT_TRUE(env.Write("ui/quiet.lua", "CreateComp (\"Image\", \"Logo\");\n"));
    ASSERT_TRUE(env.Write("ui/quiet-events.lua", "function OnEnter () end\n"));
    env.LoadTemplates("");

    TestScreen *menu = env.MakeScreen("Menu", "ui/menu.lua");
    ASSERT_TRUE(menu->Preload());
    ASSERT_NE(nullptr, menu->GetUISet());
    EXPECT_EQ("OnLoad;PlayFile;Localize;", LuaGlobal(menu->GetUISet(), "steps"));
    // The localisation step reaches the C++ override as well as the Lua function.
    EXPECT_EQ(1, menu->localizations);
    EXPECT_TRUE(menu->IsPreloaded());
    EXPECT_EQ(1, env.PrintCount("..Preloading Screen 'Menu'..\n"));

    // A script without OnLoad is not asked for one.
    TestScreen *quiet = env.MakeScreen("Quiet", "ui/quiet.lua");
    ASSERT_TRUE(quiet->Preload());
    // The message is evaluated only when the check fails, so at(0) is not reached with an empty
    // list.
    EXPECT_TRUE(env.Popups().empty()) << env.Popups().at(0);
}

// SetUp builds one scene: a clipping touch field with a child in view and a child off the screen,
// and a hidden component with no parent. The tests change one condition, draw once, and read the
// result from the recorder through StateRows and from the components through calls.
class DrawCompsTest : public ScreenTest {
  protected:
    void SetUp() override {
        screen = ScreenWithSet("Map");
        UISet *set = screen->GetUISet();
        field = new UICompTouchField();
        field->SetName("Field");
        // Flat: only flat components can be out of view.
        field->MoveTo(Vector3(0.25f, 0.5f, -0.3f));
        UICompTouchFieldTestAccess(field).clip_children = true;
        field->SetAreaWidth(200.0f);
        field->SetAreaHeight(100.0f);
        set->AddComp(field);
        RecordingComp *inside = new RecordingComp("Inside", &calls);
        inside->SetParent(field);
        set->AddComp(inside);
        RecordingComp *outside = new RecordingComp("Outside", &calls);
        outside->SetParent(field);
        UICompTestAccess(outside).position_type = UICOMP_POSITION_RELATIVE_TO_SCREEN;
        // Placed against the screen and not its parent, at twice the width and height: 2048, 1536
        // on a 1024 x 768 screen, so it is out of view wherever the field stands.
        outside->MoveTo(Vector3(2.0f, 2.0f, 0.0f));
        UICompTestAccess(outside).custom_draw = true;
        set->AddComp(outside);
        RecordingComp *hidden = new RecordingComp("Hidden", &calls);
        hidden->SetVisible(false);
        UICompTestAccess(hidden).custom_draw = true;
        set->AddComp(hidden);
        // The set did not come from a UI file, so its event script is written and named by hand.
        // OnDrawComp gathers the names it is given in a global that LuaGlobal reads back.
        ASSERT_TRUE(env.Write("ui/Map-events.lua",
                              "drawn = ''\nfunction OnDrawComp (name) drawn = drawn .. name end\n"));
        set->SetEventScript("ui/Map-events.lua");
    }

    // The scissor and state rows drawn, as "Push x y w h", "Pop", "Alpha 1" ...
    std::vector<std::string> StateRows() {
        std::vector<std::string> rows;
        for (const KvRecorder::Call &call : env.recorder.Calls()) {
            std::string numbers;
            // Cut to whole numbers, so 256.0 is compared as "256".
            for (double n : call.numbers)
                numbers += " " + std::to_string((int)n);
            if (call.row == "PushScissorRectangle")
                rows.push_back("Push" + numbers);
            else if (call.row == "PopScissorRectangle")
                rows.push_back("Pop");
            else if (call.row == "SetAlpha" || call.row == "SetColor" || call.row == "SetBlend")
                rows.push_back(call.row + numbers);
        }
        return rows;
    }

    TestScreen *screen = nullptr;
    UICompTouchField *field = nullptr;
    std::vector<std::string> calls;
};

TEST_F(DrawCompsTest, ChildrenOfAClippingFieldArePoppedEvenWhenCulled) {
    // Inside and Outside each get a push and pop of their own, Outside too although it draws
    // nothing; a push left without its pop would go on clipping whatever is drawn next. The alpha,
    // colour and blend rows come last, after the components.
    screen->DrawComps();
    // The field's top-left corner at a quarter and half of 1024 x 768, its area unscaled.
    std::vector<std::string> expected{"Push 256 384 200 100", "Pop", "Push 256 384 200 100",
                                      "Pop", "SetAlpha 1", "SetColor 1 1 1", "SetBlend 0"};
    EXPECT_EQ(expected, StateRows());
    EXPECT_EQ(std::vector<std::string>{"Draw Inside"}, calls);
    // A custom-drawn component is offered to the screen and its Lua even when culled; a hidden
    // one is not.
    EXPECT_EQ(std::vector<std::string>{"Outside"}, screen->custom_drawn);
    EXPECT_EQ("Outside", LuaGlobal(screen->GetUISet(), "drawn"));
}

TEST_F(DrawCompsTest, AChangedDisplayDrawsEvenWhatSeemsOutOfView) {
    ScreenManagerTestAccess(g_ScreenManager).display_changed = true;
    screen->DrawComps();
    EXPECT_EQ((std::vector<std::string>{"Draw Inside", "Draw Outside"}), calls);
}

TEST_F(DrawCompsTest, WithoutAClippingFieldNothingIsClipped) {
    UICompTouchFieldTestAccess(field).clip_children = false;
    screen->DrawComps();
    EXPECT_EQ((std::vector<std::string>{"SetAlpha 1", "SetColor 1 1 1", "SetBlend 0"}),
              StateRows());
    TestScreen *bare = env.MakeScreen("Bare");
    // Drops the rows of the first screen, so the unfiltered list below shows that a screen without
    // a set makes just the three state calls.
    env.recorder.Clear();
    bare->DrawComps();
    EXPECT_EQ((std::vector<std::string>{"SetAlpha", "SetColor", "SetBlend"}),
              env.recorder.Rows());
}

TEST_F(ScreenTest, DeveloperComponentsAreHiddenOnlyInDeveloperMode) {
    TestScreen *screen = ScreenWithSet("Debug");
    UIComp *tool = new UIComp();
    // DEVELOPER_MODE is one entry of a comma-separated list, and the component counts as a
    // developer one despite the other entry beside it.
    UICompTestAccess(tool).required_features = KV_StrDup("DEVELOPER_MODE,!IPAD");
    screen->GetUISet()->AddComp(tool);
    UIComp *plain = new UIComp();
    screen->GetUISet()->AddComp(plain);

    // The environment starts with developer mode off, so this first request must change nothing.
    screen->SetDeveloperCompsHidden(true);
    EXPECT_FALSE(tool->IsHidden());
    ProgramRecord()->parms.developer_mode = true;
    screen->SetDeveloperCompsHidden(true);
    EXPECT_TRUE(tool->IsHidden());
    EXPECT_FALSE(plain->IsHidden());
    screen->SetDeveloperCompsHidden(false);
    EXPECT_FALSE(tool->IsHidden());
}

} // namespace
