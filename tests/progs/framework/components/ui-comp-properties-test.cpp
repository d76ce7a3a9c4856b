// The base's properties as UI files set and scripts read them: value conventions, words, the
// parent and template references with their warnings, and the kinds' "Unknown Property" tail.
#include "components/ui-comp-properties.h"

#include <gtest/gtest.h>

#include <ctype.h>

#include <functional>
#include <string>
#include <vector>

#include "bitmap.h"
#include "components/ui-comp-slider.h"
#include "components/ui-comp.h"
#include "ui-comp-test-access.h"
#include "ui-comp-test-env.h"

namespace {

// Exercises component properties from both sides: Lua snippets run through the environment set and
// read them on the component created last or on one named before a colon, while native Set and Get
// calls take the component directly. Tests then compare the component's fields, the values handed
// back as text, and the warning popups the recorder collected. Many tests walk a table of cases,
// and those that compare the full popup list clear the recorder just before the step under test,
// since popups pile up until then.
class UICompPropertiesTest : public ::testing::Test {
  protected:
    // googletest builds a new fixture object for each test, so components, templates and recorded
    // popups held here do not leak from one test into the next.
    UICompTestEnv env;
};

// The properties do not share one idea of truth. For inherit_scale a 0 counts as true, as in Lua,
// and only false or a missing value clears the flag, while visible and custom_draw take 0 as
// false. The localize flag wants a number: true leaves it off and 2 turns it on. Sizes lose their
// fraction towards zero, so 10.7 gives 10 and -3.9 gives -3. Case matters for some words: 'point'
// ends as linear filtering and 'POINT' as point filtering.
TEST_F(UICompPropertiesTest, ValuesAreReadByTheirConventions) {
    struct Case {
        const char *lua; // run on a fresh component "c"
        // Returns double so that flags, enum values and floats fit one table and one comparison.
        std::function<double(const UIComp &)> field;
        double expected;
    } cases[] = {
        {"SetProperty('width', 10.7)", [](const UIComp &c) { return c.GetWidth(); }, 10},
        {"SetProperty('height', -3.9)", [](const UIComp &c) { return c.GetHeight(); }, -3},
        {"SetProperty('inherit_scale', 0)", [](const UIComp &c) { return c.InheritsScale(); }, 1},
        {"SetProperty('inherit_scale', false)", [](const UIComp &c) { return c.InheritsScale(); },
         0},
        {"SetProperty('inherit_angle')", [](const UIComp &c) { return c.InheritsAngle(); }, 0},
        {"SetProperty('visible', 0)", [](const UIComp &c) { return !c.IsHidden(); }, 0},
        {"SetProperty('custom_draw', 0)", [](const UIComp &c) { return c.HasCustomDraw(); }, 0},
        {"SetProperty('custom_draw', true)", [](const UIComp &c) { return c.HasCustomDraw(); }, 1},
        {"SetProperty('interactive', 0.5)", [](const UIComp &c) { return c.IsInteractiveItself(); },
         1},
        {"SetProperty('localize', true)", [](const UIComp &c) { return c.IsLocalized(); }, 0},
        {"SetProperty('localize', 2)", [](const UIComp &c) { return c.IsLocalized(); }, 1},
        {"SetProperty('blend_mode', 'normal')", [](const UIComp &c) { return c.GetBlendMode(); },
         0},
        {"SetProperty('blend_mode', 'ADDITIVE')", [](const UIComp &c) { return c.GetBlendMode(); },
         1},
        {"SetProperty('blend_mode', 'REPLACE')", [](const UIComp &c) { return c.GetBlendMode(); },
         2},
        {"SetProperty('pixel_filter', 'point')", [](const UIComp &c) { return c.GetPixelFilter(); },
         KV_FILTER_LINEAR},
        {"SetProperty('pixel_filter', 'POINT')", [](const UIComp &c) { return c.GetPixelFilter(); },
         KV_FILTER_POINT},
        {"SetProperty('control_mask', 'PLAYER_3')",
         [](const UIComp &c) { return c.GetControlMask(); }, 2},
        {"SetProperty('control_mask', 'PLAYER_ANY')",
         [](const UIComp &c) { return c.GetControlMask(); }, -1},
        {"SetProperty('screen_origin', 'VIRTUAL')",
         [](const UIComp &c) { return UICompTestAccess::View(c).screen_origin; }, 0},
        {"SetProperty('screen_origin', 'virtual')",
         [](const UIComp &c) { return UICompTestAccess::View(c).screen_origin; }, 1},
        {"SetProperty('cache_mode', 'DEFAULT')", [](const UIComp &c) { return c.GetCacheMode(); },
         2},
        {"SetProperty('cache_mode', 'IGNORE_LOADING')",
         [](const UIComp &c) { return c.GetCacheMode(); }, 3},
        {"SetProperty('draw_mode', 'MIRRORED_HORIZONTAL')",
         [](const UIComp &c) { return c.GetDrawMode(); }, 2},
        {"SetProperty('position_type', 'RELATIVE')",
         [](const UIComp &c) { return c.GetPositionType(); }, 0},
        {"SetProperty('position_type', 'RELATIVE_TO_SCREEN')",
         [](const UIComp &c) { return c.GetPositionType(); }, 1},
        {"SetProperty('scale_type', 'FIT_TO_SCREEN_HEIGHT')",
         [](const UIComp &c) { return c.GetScaleType(); }, 3},
        {"SetProperty('parent_anchor', 'HCENTERBOTTOM')",
         [](const UIComp &c) { return UICompTestAccess::View(c).parent_anchor; }, 10},
        {"SetProperty('hotkey', 'LEFT')", [](const UIComp &c) { return c.GetHotkey(); }, 37},
        {"SetProperty('color', 1, 0, 0)", [](const UIComp &c) { return c.GetColor().a; }, 0.5},
        {"SetProperty('color', 1, 0, 0, 0.25)", [](const UIComp &c) { return c.GetColor().a; },
         0.25},
        {"SetProperty('color', 0.5, 0, 0)", [](const UIComp &c) { return c.GetColor().r; }, 0.5},
        {"SetProperty('position', 0.25, 0.75)", [](const UIComp &c) { return c.GetPosition().y; },
         0.75},
        {"SetProperty('position.z', 0.5)", [](const UIComp &c) { return c.GetPosition().z; }, 0.5},
        {"SetProperty('angle', 0.5)", [](const UIComp &c) { return c.GetOwnAngle().z; }, 0.5},
        {"SetProperty('angle_offset.x', 0.5)",
         [](const UIComp &c) { return UICompTestAccess::View(c).angle_offset.x; }, 0.5},
        {"SetProperty('scale', 2)", [](const UIComp &c) { return c.GetDynamicScale(); }, 2},
        {"SetProperty('fading_time_multiplier', 6)",
         [](const UIComp &c) { return c.GetFadeRate(); }, 6},
    };
    // Each case gets its own new component, again named "c", so nothing set by an earlier row can
    // make a later one pass.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lua);
        UIComp *comp = env.Create("IMAGE", "c");
        // Gives the colour cases an alpha to keep: three numbers must leave the 0.5 alone, and a
        // fourth number, 0.25, must replace it.
        comp->SetOpacity(0.5f);
        // Written straight to the field because setting ACTUAL_SIZE as a property can raise a
        // deprecation popup, and the test ends by requiring that there are none.
        UICompTestAccess(comp).scale_type = UICOMP_SCALE_ACTUAL_SIZE;
        ASSERT_TRUE(env.Run(c.lua));
        EXPECT_NEAR(c.expected, c.field(*comp), 1e-6);
    }
    // The recorder is not cleared between cases, so one check covers the whole table, including
    // the misspelt 'point', which falls back without a warning.
    EXPECT_TRUE(env.Popups().empty());
}

// Get returns how many values the property yields, and Value(1) and Value(2) then give them as
// text. A count of 0 marks a property that cannot be read. The position 0.25, 0.5 is a share of
// the screen, and static_position is the same point in units of a 1024 by 768 screen: 0.25 * 1024
// = 256 and 0.5 * 768 = 384.
TEST_F(UICompPropertiesTest, ScriptsReadValuesBack) {
    UIComp *comp = env.Create("IMAGE", "c");
    // The field keeps its fraction here, so the expected "10" shows that reading the width drops
    // it as well.
    UICompTestAccess(comp).width = 10.7f;
    comp->SetAlpha(0.5f);
    comp->MoveTo(Vector3(0.25f, 0.5f, 0.0f));
    UICompTestAccess(comp).user_string.Set("note");
    struct Case {
        const char *setup; // Lua run first, may be empty
        const char *property;
        // Number of values the read must yield; with 0 the two expected texts are not compared.
        int count;
        std::string first, second;
    } cases[] = {
        {"", "width", 1, "10", ""},
        {"", "static_alpha", 1, "0.5", ""},
        {"", "position", 2, "0.25", "0.5"},
        {"", "static_position", 2, "256", "384"},
        {"", "user_string", 1, "note", ""},
        {"", "tags", 1, "", ""},
        {"", "parent", 1, "", ""},
        {"", "name", 1, "c", ""},
        {"", "visible", 1, "true", ""},
        {"", "is_in_view", 1, "true", ""},
        {"SetProperty('align', 'CENTER')", "align", 1, "CENTER", ""},
        {"SetProperty('align', 'RIGHTCENTER')", "align", 1, "RIGHT", ""},
        {"SetProperty('align', 'BOTTOMRIGHT')", "align", 1, "BOTTOMRIGHT", ""},
        {"SetProperty('align', 'HCENTERBOTTOM')", "align", 1, "BOTTOMHCENTER", ""},
        {"SetProperty('align', 'TOPLEFT')", "align", 1, "TOPLEFT", ""},
        // Both centres beside another word are written as two words, which read back the same.
        {"SetProperty('align', 'RIGHTVCENTERHCENTER')", "align", 1, "RIGHTVCENTERHCENTER", ""},
        // A number past the settings' limit (a float's end, an infinity) stops at the limit, and
        // NaN is 0: what is set can be used, written out and read back.
        {"SetProperty('position', 1e39, 0/0)", "position", 2, "1000000", "0"},
        {"SetProperty('position', -1/0, 0.5)", "position", 2, "-1000000", "0.5"},
        {"SetProperty('cache_mode', 'DEFAULT')", "cache_mode", 1, "LOAD_ON_ENTER_RELEASE_ON_LEAVE",
         ""},
        {"SetProperty('scale_type', 'RELATIVE_TO_SCREEN_WIDTH')", "scale_type", 1,
         "RELATIVE_TO_SCREEN_WIDTH", ""},
        {"SetProperty('position_type', 'RELATIVE_TO_SCREEN')", "position_type", 1,
         "RELATIVE_TO_SCREEN", ""},
        // Settable only, or readable only.
        {"", "color", 0, "", ""},
        {"", "interactive", 0, "", ""},
        {"", "position.z", 0, "", ""},
        {"SetProperty('static_alpha', 1)", "static_alpha", 1, "0.5", ""},
    };
    // All rows share one component and run in order, so a row sees what the earlier ones set. The
    // plain position rows must stay ahead of those that push it to the limits, and the last row
    // relies on static_alpha still being 0.5: its SetProperty runs without a Lua error but changes
    // nothing.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.setup) + " / " + c.property);
        ASSERT_TRUE(env.Run(c.setup));
        ASSERT_EQ(c.count, env.Get(comp, c.property));
        if (c.count >= 1) {
            EXPECT_EQ(c.first, env.Value(1));
        }
        if (c.count == 2) {
            EXPECT_EQ(c.second, env.Value(2));
        }
    }
    // The table compares text, which would look alike for the number 0.5 and the string "0.5", so
    // the type is checked separately.
    env.Get(comp, "static_alpha");
    EXPECT_TRUE(env.ValueIsString()) << "the static alpha is read as a text";
    // The base leaves names it cannot set to the kinds.
    UIComp plain;
    // A return of -1 tells the caller that the name was not handled, which is how a kind learns
    // that the base did not know it. A name that can be read but not set, such as static_alpha,
    // gets the same answer as one that does not exist. Reading an unknown name yields zero values.
    EXPECT_EQ(-1, env.Set(&plain, "static_alpha", 1.0));
    EXPECT_EQ(-1, env.Set(&plain, "no_such_thing", 1.0));
    EXPECT_EQ(0, env.Get(&plain, "no_such_thing"));
}

// An unknown word does not leave the old setting in place: the property drops to a fixed fallback
// and one popup names the word. Case matters here too, as 'preload' is refused although 'PRELOAD'
// is a supported mode.
TEST_F(UICompPropertiesTest, UnknownWordsFallBackWithAWarning) {
    struct Case {
        const char *lua;
        std::function<double(const UIComp &)> field;
        // The fallback the property must hold after the bad word.
        double stored;
        std::string popup;
    } cases[] = {
        {"SetProperty('scale_type', 'BIGGER')", [](const UIComp &c) { return c.GetScaleType(); },
         UICOMP_SCALE_RELATIVE_TO_PARENT,
         "In 'ui/test.lua' unknown scale type 'BIGGER' for 'c'.\nPossible values are: "
         "FIT_INSIDE_SCREEN,FIT_TO_COVER_SCREEN,STRETCH_TO_COVER_SCREEN,RELATIVE_TO_SCREEN_WIDTH,"
         "RELATIVE_TO_SCREEN_HEIGHT,RELATIVE_TO_SCREEN_SIZE,RELATIVE_TO_PARENT"},
        {"SetProperty('position_type', 'ABSOLUTE')",
         [](const UIComp &c) { return c.GetPositionType(); }, 0,
         "GetPositionTypeFromString::Unknown position type 'ABSOLUTE'. Defaulting to "
         "RELATIVE_TO_PARENT."},
        {"SetProperty('cache_mode', 'preload')", [](const UIComp &c) { return c.GetCacheMode(); },
         2,
         "Cache mode 'preload' is not supported. Supported modes are e.g. 'PRELOAD' and "
         "'LOAD_ON_ENTER_RELEASE_ON_LEAVE'."},
        {"SetProperty('draw_mode', 'FLIPPED')", [](const UIComp &c) { return c.GetDrawMode(); }, 0,
         "Draw mode 'FLIPPED' is not supported. Supported modes are NORMAL, MIRRORED_HORIZONTAL "
         "and MIRRORED_VERTICAL."},
        {"SetProperty('hotkey', 'NOT_A_KEY')", [](const UIComp &c) { return c.GetHotkey(); }, 0,
         "Unknown hotkey 'NOT_A_KEY' for UI component 'c' in 'ui/test.lua'.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lua);
        UIComp *comp = env.Create("IMAGE", "c");
        // These starting values differ from the expected fallbacks, for example cache mode 0
        // against 2 and hotkey 13 against 0. Without them a SetProperty that ignored the bad word
        // could pass unnoticed.
        UICompTestAccess(comp).position_type = 1;
        UICompTestAccess(comp).draw_mode = 1;
        UICompTestAccess(comp).cache_mode = 0;
        UICompTestAccess(comp).hotkey = 13;
        // Drops anything recorded while the component was created, so that the comparison below
        // sees this case's popups alone.
        env.recorder.Clear();
        ASSERT_TRUE(env.Run(c.lua));
        EXPECT_EQ(c.stored, c.field(*comp));
        // Comparing the whole list catches a second or repeated warning as well as a missing one.
        EXPECT_EQ(std::vector<std::string>{c.popup}, env.Popups());
    }
}

TEST_F(UICompPropertiesTest, ActualSizeWarnsAsDeprecatedInDeveloperModeOnly) {
    const std::string warning =
        "Using deprecating scale type 'ACTUAL_SIZE' for UI component 'c' in 'ui/test.lua'.\n";
    env.Create("IMAGE", "c");
    ASSERT_TRUE(env.Run("SetProperty('scale_type', 'ACTUAL_SIZE')"));
    EXPECT_EQ(0, env.PopupCount(warning));
    // The same script runs on both sides of this switch, so the flag is the one thing that can
    // account for the popup.
    ProgramRecord()->parms.developer_mode = true;
    ASSERT_TRUE(env.Run("SetProperty('scale_type', 'ACTUAL_SIZE')"));
    EXPECT_EQ(1, env.PopupCount(warning));
    // The deprecated type is still applied; developer mode adds the warning and does not refuse
    // the value.
    EXPECT_EQ(UICOMP_SCALE_ACTUAL_SIZE, env.set.active->GetScaleType());
}

// Follows one child through a found parent, a name that differs in case and its own name. Both
// failures clear the parent and do not keep the previous one.
TEST_F(UICompPropertiesTest, AParentIsFoundByExactNameInTheScriptsUISet) {
    UIComp *panel = env.Create("IMAGE", "Panel");
    UIComp *child = env.Create("IMAGE", "child");
    // A bare property name goes to the component created last, so this sets the parent of child
    // and not of Panel.
    ASSERT_TRUE(env.Run("SetProperty('parent', 'Panel')"));
    EXPECT_EQ(panel, child->GetParent());
    // The comparison happens inside Lua: a wrong name fails the assert, which makes Run return
    // false.
    ASSERT_TRUE(env.Run("assert(GetProperty('parent') == 'Panel')"));

    // The child still has Panel as its parent at this point, so the null below shows that a failed
    // lookup removes an existing link.
    ASSERT_TRUE(env.Run("SetProperty('parent', 'panel')"));
    EXPECT_EQ(nullptr, child->GetParent());
    EXPECT_EQ(1, env.PopupCount("Missing parent 'panel' for ui/test.lua/child.\n"));

    ASSERT_TRUE(env.Run("SetProperty('parent', 'child')"));
    EXPECT_EQ(nullptr, child->GetParent());
    EXPECT_EQ(1, env.PopupCount("Component ui/test.lua/child is trying to parent itself. Setting "
                                "null parent instead.\n"));
}

TEST_F(UICompPropertiesTest, AParentThatWouldCloseACycleIsRefused) {
    UIComp *a = env.Create("IMAGE", "a");
    UIComp *b = env.Create("IMAGE", "b");
    UIComp *c = env.Create("IMAGE", "c");
    // The text before the colon picks the component, which allows setting others than the last one
    // created. The result is the chain c under b under a.
    ASSERT_TRUE(env.Run("SetProperty('b:parent', 'a') SetProperty('c:parent', 'b')"));
    ASSERT_EQ(b, c->GetParent());
    struct Case {
        const char *lua;
        // The component whose parent must be null afterwards.
        UIComp *comp;
        const char *popup;
    } cases[] = {
        {"SetProperty('a:parent', 'b')", a,
         "Component ui/test.lua/a is trying to parent its own descendant 'b'. Setting null "
         "parent instead.\n"},
        {"SetProperty('a:parent', 'c')", a,
         "Component ui/test.lua/a is trying to parent its own descendant 'c'. Setting null "
         "parent instead.\n"},
    };
    // The first row asks for a direct child as parent, the second for a grandchild, so the search
    // for a cycle has to climb more than one step. A refusal leaves a without a parent and the
    // links from c to b and b to a untouched, which is why the second row still finds a full
    // chain.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.lua);
        env.recorder.Clear();
        ASSERT_TRUE(env.Run(k.lua));
        EXPECT_EQ(nullptr, k.comp->GetParent());
        EXPECT_EQ(std::vector<std::string>{k.popup}, env.Popups());
    }
    // Every chain still ends: these walk it to the top.
    EXPECT_TRUE(c->IsVisible());
    EXPECT_FLOAT_EQ(1.0f, c->GetStaticAlpha());
    c->GetStaticPosition();
}

// A file that nests its components without end: each one past the limit of parents starts
// afresh without a parent, and the file is warned about once, naming the first one refused.
TEST_F(UICompPropertiesTest, AParentChainDeeperThanTheLimitIsRefusedWithOneWarning) {
    // Each new component asks for the one before it as parent, so without a limit c599 would have
    // 599 parents above it.
    ASSERT_TRUE(env.Run("for i = 0, 599 do CreateComp('IMAGE', 'c' .. i) if i > 0 then "
                        "SetProperty('parent', 'c' .. (i - 1)) end end"));
    // Component c0 has no parents and, up to the limit, ci has i of them. The one numbered exactly
    // as the limit is therefore still allowed, and the next is the first refused.
    const int first_refused = UICOMP_MAX_PARENT_DEPTH + 1;
    EXPECT_EQ((std::vector<std::string>{
                  "Component ui/test.lua/c" + std::to_string(first_refused) +
                  " would hang more than " + std::to_string(UICOMP_MAX_PARENT_DEPTH) +
                  " parents deep under 'c" + std::to_string(first_refused - 1) +
                  "'; such chains are refused (here and further on in the file) and the "
                  "component has no parent.\n"}),
              env.Popups());
    // A refused component begins a new chain at depth zero, so refusals repeat at a fixed
    // distance. With a limit of 4, for instance, c0, c5 and c10 would have no parent and the
    // others would hang under their predecessor. The components are stored in the order they were
    // created, so the index matches the number in the name.
    for (int i = 0; i < 600; i++) {
        const UIComp *comp = env.set.comps[i].get();
        bool starts = i == 0 || i % first_refused == 0;
        EXPECT_EQ(starts, comp->GetParent() == nullptr) << i;
    }
}

TEST_F(UICompPropertiesTest, RequiredFeaturesDecideWhetherTheComponentIsThere) {
    env.Features("SOUND,MOUSE");
    UIComp *comp = env.Create("IMAGE", "c");
    // A leading exclamation mark asks for the feature to be absent. SOUND is in the list and
    // GAMEPAD is not, so both conditions hold.
    ASSERT_TRUE(env.Run("SetProperty('required_features', 'SOUND,!GAMEPAD')"));
    EXPECT_TRUE(comp->AreFeaturesPresent());
    EXPECT_STREQ("SOUND,!GAMEPAD", comp->GetRequiredFeatures());
    // The new list replaces the old one. GAMEPAD is missing from the features, which makes the
    // component absent and therefore invisible.
    ASSERT_TRUE(env.Run("SetProperty('required_features', 'GAMEPAD')"));
    EXPECT_FALSE(comp->AreFeaturesPresent());
    EXPECT_FALSE(comp->IsVisible());
    // Bitmaps of an absent component are only named, even when it preloads.
    UICompTestAccess(comp).cache_mode = UICOMP_CACHE_PRELOAD;
    // The file really exists, so the zero count below cannot be blamed on a failed load.
    ASSERT_TRUE(env.WriteBitmap("a.png", 2, 2));
    // The call still returns a bitmap record, but no reference is taken on it.
    EXPECT_EQ(0, comp->LoadCompBitmap("a.png", false)->ref_count);
}

TEST_F(UICompPropertiesTest, InheritCopiesATemplateOfThatExactName) {
    UIComp *round = env.AddTemplate("IMAGE", "RoundImage");
    round->SetAlpha(0.5f);
    UIComp *comp = env.Create("IMAGE", "c");
    // Only the case differs from the template's name. The lookup fails with a warning and the
    // component keeps its own alpha of 1.
    ASSERT_TRUE(env.Run("SetProperty('inherit', 'roundimage')"));
    EXPECT_EQ(1, env.PopupCount("Component template 'roundimage' for 'c' not found in "
                                "'templates.lua'.\n"));
    EXPECT_FLOAT_EQ(1.0f, comp->GetAlpha());
    ASSERT_TRUE(env.Run("SetProperty('inherit', 'RoundImage')"));
    // The component remembers which template it came from in addition to taking over its values,
    // here the alpha of 0.5.
    EXPECT_EQ(round, comp->GetTemplate());
    EXPECT_FLOAT_EQ(0.5f, comp->GetAlpha());
}

TEST_F(UICompPropertiesTest, HandlersSoundsAndTheSelectorAreTakenByName) {
    // The selector bitmap must be on disk before the property is set, because setting it takes a
    // reference, counted below as 1.
    ASSERT_TRUE(env.WriteBitmap("ui/selector.png", 4, 4));
    UIComp *comp = env.Create("IMAGE", "c");
    // The last call passes nil as the name, which must end as an empty string and not as a null
    // pointer; a handler that was never set does read as null.
    ASSERT_TRUE(env.Run("SetProperty('OnClick', 'ui/click.lua') SetProperty('OnDraw', 'x') "
                        "SetProperty('bm_selector', 'ui/selector.png') "
                        "SetProperty('snd_press', 'sounds/press.wav') SetProperty('name', nil)"));
    EXPECT_STREQ("ui/click.lua", comp->GetHandler(UICOMP_HANDLER_ON_CLICK));
    EXPECT_STREQ("x", comp->GetHandler(UICOMP_HANDLER_ON_DRAW));
    EXPECT_EQ(nullptr, comp->GetHandler(UICOMP_HANDLER_ON_LOAD));
    ASSERT_NE(nullptr, comp->GetSelectorBitmap());
    EXPECT_EQ(1, comp->GetSelectorBitmap()->ref_count);
    EXPECT_EQ(1, env.recorder.Count("LoadSound", "sounds/press.wav"));
    EXPECT_STREQ("", comp->GetName());
}

// A kind tries its own names and the base's, and warns when neither matches. It then reports 0, as
// for a handled name, where a plain component would report -1.
TEST_F(UICompPropertiesTest, KindsWarnAboutNamesNeitherTheyNorTheBaseKnow) {
    UIComp *slider = env.Create("SLIDER", "s");
    EXPECT_EQ(0, env.Set(slider, "slider.nothing", 1.0));
    EXPECT_EQ(1, env.PopupCount("UICompSlider::SetProperty: Unknown Property 'slider.nothing'\n"));
    EXPECT_EQ(0, env.Get(slider, "slider.nothing"));
    EXPECT_EQ(1, env.PopupCount("UICompSlider::GetProperty: Unknown Property 'slider.nothing'\n"));
    // A base property set through the slider must work without adding a popup, which the total of
    // two at the end confirms.
    EXPECT_EQ(0, env.Set(slider, "alpha", 0.5));
    EXPECT_FLOAT_EQ(0.5f, slider->GetAlpha());
    EXPECT_EQ(2u, env.Popups().size());
}

// Every kind words the warning alike: its class, the operation and the name as it was given.
TEST_F(UICompPropertiesTest, EveryKindWarnsOfAnUnknownNameInOneForm) {
    // Running up to the type count means that a newly added kind is tested without touching this
    // loop. Type 0 is left out.
    for (int type = 1; type < UICOMP_TYPE_COUNT; type++) {
        const std::string kind = UIComp::GetTypeAsString(type);
        SCOPED_TRACE(kind);
        // Three spellings come from one type name: for "Slider" the creation word is "SLIDER", the
        // property is "slider.nothing" and the class in the warning is "UICompSlider". A new kind
        // has to follow this pattern to pass.
        std::string word = kind, own = kind + ".nothing";
        // The cast matters because toupper and tolower are undefined for negative values other
        // than EOF, which a plain char may hold.
        for (char &c : word)
            c = (char)toupper((unsigned char)c);
        for (char &c : own)
            c = (char)tolower((unsigned char)c);
        UIComp *comp = env.Create(word.c_str(), "c");
        ASSERT_EQ(type, comp->GetType());
        env.recorder.Clear();
        // Tries a name under the kind's own prefix and then a bare one, since a kind may treat the
        // two differently before giving up.
        EXPECT_EQ(0, env.Set(comp, own.c_str(), 1.0));
        EXPECT_EQ(0, env.Set(comp, "nothing", 1.0));
        EXPECT_EQ(0, env.Get(comp, "nothing"));
        const std::string class_name = "UIComp" + kind;
        EXPECT_EQ((std::vector<std::string>{
                      class_name + "::SetProperty: Unknown Property '" + own + "'\n",
                      class_name + "::SetProperty: Unknown Property 'nothing'\n",
                      class_name + "::GetProperty: Unknown Property 'nothing'\n"}),
                  env.Popups());
    }
}

// A plain component leaves a name it does not know to its caller, without a word.
TEST_F(UICompPropertiesTest, APlainComponentRefusesUnknownNamesSilently) {
    // A word that matches no kind still creates a component, of the unknown type.
    UIComp *plain = env.Create("NOTHING", "c");
    ASSERT_EQ(UICOMP_UNKNOWN, plain->GetType());
    EXPECT_EQ(-1, env.Set(plain, "nothing", 1.0));
    EXPECT_EQ(0, env.Get(plain, "nothing"));
    // Names the base does know are handled as usual and return 0.
    EXPECT_EQ(0, env.Set(plain, "alpha", 0.5));
    EXPECT_TRUE(env.Popups().empty());
}

} // namespace
