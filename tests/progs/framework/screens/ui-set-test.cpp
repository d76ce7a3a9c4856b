// UI sets: the event script and its function flags, lookups, removing components with children,
// the cache modes across enter and leave and at the shutdown, and the localisation pass.
#include "screens/ui-set.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "screen-manager-test-access.h"
#include "screen-test-env.h"
#include "temp-tree.h"
#include "ui-comp-test-access.h"

namespace {

// Starts each test with empty templates. Some tests load a UI file into a screen; others take a
// free set and fill it with RecordingComp objects, whose calls land in a vector the test can
// compare.
class UISetTest : public ::testing::Test {
  protected:
    void SetUp() override { env.LoadTemplates(""); }

    ScreenTestEnv env;
};

TEST_F(UISetTest, TheDefaultEventScriptReplacesEveryLuaEnding) {
    // The name is built by replacing text: in "ui/a.lua.lua" both ".lua" parts become
    // "-events.lua", which gives "ui/a-events.lua-events.lua". A name without ".lua" has nothing
    // to replace, so the script name equals the set name.
    struct Case {
        const char *set_name;
        const char *script;
    } cases[] = {
        {"ui/level-completed.lua", "ui/level-completed-events.lua"},
        {"ui/a.lua.lua", "ui/a-events.lua-events.lua"},
        {"ui/plain", "ui/plain"},
    };
    for (const Case &c : cases) {
        UISet set(c.set_name);
        EXPECT_STREQ(c.script, set.GetDefaultEventScriptFilename().Get()) << c.set_name;
    }
    EXPECT_TRUE(env.Popups().empty());
    // A set without a name must answer with an empty string and one popup rather than fail; the
    // check above makes sure that the popup comes from this call.
    UISet nameless(nullptr);
    EXPECT_STREQ("", nameless.GetDefaultEventScriptFilename().Get());
    EXPECT_EQ(1, env.PopupCount("UISet::GetDefaultEventScriptFilename error: name is null."));
}

TEST_F(UISetTest, AUIFileGetsItsDefaultEventScriptUnlessItNamesOne) {
    ASSERT_TRUE(env.Write("ui/menu.lua", "CreateComp (\"Button\", \"Play\");\n"));
    // OnUpdate is defined as a number, to show that the flag depends on the type of the global and
    // not just on its being there.
    ASSERT_TRUE(env.Write("ui/menu-events.lua", "function OnEnter () end\n"
                                                "function OnClick (name) end\n"
                                                "OnUpdate = 5\n"));
    // No ui/named-events.lua is written. As popups must be empty at the end, a file that names its
    // script must not cause a complaint about the missing default.
    ASSERT_TRUE(env.Write("ui/named.lua", "UIEvents (\"ui/shared-events.lua\");\n"));
    ASSERT_TRUE(env.Write("ui/shared-events.lua", "function OnKeyDown (key) end\n"));

    TestScreen *menu = env.MakeScreen("Menu");
    ASSERT_TRUE(menu->LoadUI("ui/menu.lua"));
    UISet *set = menu->GetUISet();
    EXPECT_STREQ("ui/menu-events.lua", set->GetEventScript().Get());
    // Collected by index, so the expected list has to follow the order of the UISetFunction
    // values, not the order of the definitions in the script.
    std::vector<std::string> defined;
    for (int i = 0; i < UISET_FUNCTION_COUNT; i++)
        if (set->HasFunction((UISetFunction)i))
            defined.push_back(UISET_FUNCTION_NAMES[i]);
    // OnUpdate is not a function.
    EXPECT_EQ((std::vector<std::string>{"OnEnter", "OnClick"}), defined);

    TestScreen *named = env.MakeScreen("Named");
    ASSERT_TRUE(named->LoadUI("ui/named.lua"));
    EXPECT_STREQ("ui/shared-events.lua", named->GetUISet()->GetEventScript().Get());
    EXPECT_TRUE(named->GetUISet()->HasFunction(UISET_ON_KEY_DOWN));
    // The menu's script defined OnEnter, but the flags belong to each set, so nothing of it may
    // show in this one.
    EXPECT_FALSE(named->GetUISet()->HasFunction(UISET_ON_ENTER));
    // The streamed text is evaluated only when the check fails, so at(0) is not reached while the
    // popup list is empty.
    EXPECT_TRUE(env.Popups().empty()) << env.Popups().at(0);
}

TEST_F(UISetTest, LookupsAreExactAndBounded) {
    UISet *set = env.LoadFreeSet("ui/lookups.lua");
    std::vector<std::string> calls;
    UIComp *play = new RecordingComp("Play", &calls);
    set->AddComp(play);
    UIComp *unnamed = new UIComp();
    set->AddComp(unnamed);
    // The name is freed and set to null by hand to get a component with no name at all. The
    // look-ups below must step over it, and a look-up of null must not match it.
    KV_Free(UICompTestAccess(unnamed).name);
    UICompTestAccess(unnamed).name = nullptr;
    EXPECT_EQ(play, set->GetComp("Play"));
    EXPECT_EQ(nullptr, set->GetComp("play"));
    EXPECT_EQ(nullptr, set->GetComp(nullptr));
    EXPECT_EQ(play, set->GetCompAt(0));
    EXPECT_EQ(unnamed, set->GetCompAt(1));
    // Index 2 is one past the end of the two components and -1 is before the start; both must give
    // null.
    EXPECT_EQ(nullptr, set->GetCompAt(2));
    EXPECT_EQ(nullptr, set->GetCompAt(-1));
}

// What a look-up by name must answer: the first component in list order with that exact name.
UIComp *FirstInListNamed(const UISet *set, const char *name) {
    // Walks the whole list and skips null names. It is slow but depends on nothing except list
    // order, so it serves as the reference for GetComp after each step below.
    for (int i = 0; i < set->GetNumComps(); i++)
        if (set->GetCompAt(i)->GetName() && KV_StrEqual(set->GetCompAt(i)->GetName(), name))
            return set->GetCompAt(i);
    return nullptr;
}

// Runs one list through a chain of changes and checks after each who answers to a name. The steps
// build on one another, so a step moved or removed changes what the later ones must expect.
TEST_F(UISetTest, LookupsByNameFollowAddsRenamesMovesAndRemovals) {
    // Two components of one name in a file: the first is the one the file's parent line finds.
    ASSERT_TRUE(env.Write("ui/twins.lua", "CreateComp (\"Rectangle\", \"Twin\");\n"
                                          "CreateComp (\"Rectangle\", \"Twin\");\n"
                                          "CreateComp (\"Rectangle\", \"Child\");\n"
                                          "SetProperty (\"parent\", \"Twin\");\n"));
    TestScreen *screen = env.MakeScreen("Twins");
    ASSERT_TRUE(screen->LoadUI("ui/twins.lua"));
    UISet *set = screen->GetUISet();
    ASSERT_EQ(3, set->GetNumComps());
    UIComp *first = set->GetCompAt(0);
    UIComp *second = set->GetCompAt(1);
    UIComp *child = set->GetCompAt(2);
    // The parent line ran while two components named Twin existed, and it must have taken the
    // first in the list.
    EXPECT_EQ(first, child->GetParent());
    EXPECT_EQ(first, set->GetComp("Twin"));
    EXPECT_EQ(first, screen->GetComp("Twin"));

    std::vector<std::string> calls;
    // Null until the steps that create them have run. The lambdas capture them by reference and so
    // see the later values.
    UIComp *late = nullptr;
    UIComp *inserted = nullptr;
    // The expected component is a function, not a pointer, because it must be read after the step:
    // when the table is built, "inserted" is still null. Steps with an empty run only look up
    // another name in the state the step before left.
    struct Step {
        const char *what;
        std::function<void()> run;
        const char *name; // looked up after the step
        std::function<UIComp *()> expected;
    } steps[] = {
        {"a later component renamed to a taken name stands behind the earlier",
         [&] { child->SetName("Twin"); }, "Twin", [&] { return first; }},
        {"the old name of a renamed component finds nothing", [] {}, "Child",
         [] { return nullptr; }},
        {"the first renamed away: the next in the list takes the name",
         [&] { first->SetName("Solo"); }, "Twin", [&] { return second; }},
        {"the renamed one is found by its new name", [] {}, "Solo", [&] { return first; }},
        {"renamed back, it is first in the list again and wins again",
         [&] { first->SetName("Twin"); }, "Twin", [&] { return first; }},
        {"two of one name swapped in the drawing order", [&] { set->SwapComps(0, 1); }, "Twin",
         [&] { return second; }},
        {"swapped back", [&] { set->SwapComps(1, 0); }, "Twin", [&] { return first; }},
        {"a component appended under a taken name",
         [&] {
             // The list is now first, second, child and this one, all named Twin. Being last, it
             // must not take the name from the first.
             late = new RecordingComp("Twin", &calls);
             set->AddComp(late);
         },
         "Twin", [&] { return first; }},
        {"a component inserted at the head under a taken name",
         [&] {
             // Inserted at index 0, it stands ahead of the older holders, so the name must pass to
             // it although it was added last.
             inserted = new RecordingComp("Twin", &calls);
             set->InsertComp(0, inserted);
         },
         "Twin", [&] { return inserted; }},
        {"the head removed", [&] { set->RemoveComp(inserted); }, "Twin", [&] { return first; }},
        {"the first removed", [&] { set->RemoveComp(first); }, "Twin", [&] { return second; }},
        {"a name set to none (the empty name) leaves the old one",
         [&] { second->SetName(nullptr); }, "Twin", [&] { return child; }},
        {"every holder removed",
         [&] {
             // With second renamed, child and late are the last two holders. Once both are gone
             // the name must find nothing, not a deleted component.
             set->RemoveComp(child);
             set->RemoveComp(late);
         },
         "Twin", [] { return nullptr; }},
    };
    for (Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        EXPECT_EQ(step.expected(), set->GetComp(step.name));
        // The names a step did not touch are checked as well, so an entry left over from an
        // earlier rename or removal shows at once.
        for (const char *name : {"Twin", "Solo", "Child"})
            EXPECT_EQ(FirstInListNamed(set, name), set->GetComp(name)) << name;
    }
    // Of the five components, inserted, first, child and late were removed. The one that lost its
    // name is still in the list.
    ASSERT_EQ(1, set->GetNumComps());
    EXPECT_EQ(second, set->GetCompAt(0));
}

TEST_F(UISetTest, RemovingAParentKeepsItsChildrenWhereTheyAre) {
    UISet *set = env.LoadFreeSet("ui/tree.lua");
    std::vector<std::string> calls;
    // Components are appended in the order of the calls, so the list is Root, Panel, Left, Right,
    // with each parent ahead of its children. The set takes over the component made here.
    auto add = [&](const char *name, UIComp *parent, float x, float y) {
        UIComp *comp = new RecordingComp(name, &calls);
        comp->SetSize(100.0f, 50.0f);
        comp->MoveTo(Vector3(x, y, 0.0f));
        comp->SetParent(parent);
        set->AddComp(comp);
        return comp;
    };
    UIComp *root = add("Root", nullptr, 0.25f, 0.25f);
    UIComp *panel = add("Panel", root, 0.5f, 1.0f);
    UIComp *left = add("Left", panel, 0.1f, 0.2f);
    UIComp *right = add("Right", panel, 0.6f, 0.2f);
    // Taken while Left and Right still hang under Panel. Their own positions are relative to the
    // parent, so these are the places that a new parent must not change.
    Vector2 left_at = left->GetStaticPosition();
    Vector2 right_at = right->GetStaticPosition();
    // Panel is planted in the screen manager's selection, isolation and first cursor, so the
    // removal has pointers to clear that would otherwise refer to a deleted component.
    ScreenManagerTestAccess(g_ScreenManager).selected_comp = panel;
    ScreenManagerTestAccess(g_ScreenManager).isolated_comp = panel;
    ScreenManagerTestAccess(g_ScreenManager).cursors[0].locked_comp =
        panel; // pressed: no cursor may keep it

    set->RemoveComp(panel);
    EXPECT_EQ(3, set->GetNumComps());
    // The others must close up in their old order, since the list order is also the drawing order.
    EXPECT_EQ((std::vector<UIComp *>{root, left, right}),
              (std::vector<UIComp *>{set->GetCompAt(0), set->GetCompAt(1), set->GetCompAt(2)}));
    // The children move up one level, to the parent of the removed component, instead of losing
    // their parent or going with it.
    EXPECT_EQ(root, left->GetParent());
    EXPECT_EQ(root, right->GetParent());
    // The position is worked out again in floats against the new parent, so it is compared with a
    // small tolerance and not exactly.
    EXPECT_NEAR(left_at.x, left->GetStaticPosition().x, 1e-3f);
    EXPECT_NEAR(left_at.y, left->GetStaticPosition().y, 1e-3f);
    EXPECT_NEAR(right_at.x, right->GetStaticPosition().x, 1e-3f);
    EXPECT_EQ(nullptr, g_ScreenManager.GetSelectedComp());
    EXPECT_EQ(nullptr, ScreenManagerTestAccess(g_ScreenManager).isolated_comp);
    EXPECT_EQ(nullptr, ScreenManagerTestAccess(g_ScreenManager).cursors[0].locked_comp);

    // Without a grandparent the children become parentless, measured on the screen.
    set->RemoveComp(root);
    EXPECT_EQ(nullptr, left->GetParent());
    EXPECT_NEAR(left_at.x, left->GetStaticPosition().x, 1e-3f);
    EXPECT_NEAR(left_at.y, left->GetStaticPosition().y, 1e-3f);
    EXPECT_EQ(2, set->GetNumComps());

    // A component that is not in the list is not the set's to delete.
    RecordingComp stranger("Stranger", &calls);
    // The stranger lives on the stack. If RemoveComp deleted what it does not find in its list,
    // this would free memory that was never allocated on the heap.
    set->RemoveComp(&stranger);
    EXPECT_EQ(2, set->GetNumComps());
}

// Puts one component into each place that may point at it, removes it, and expects null in every
// one of them. Then the screen is entered again and saved, to show that nothing brings the old
// name back.
TEST_F(UISetTest, ARemovedComponentIsForgottenByItsScreenTheCursorsAndTheEditMode) {
    ASSERT_TRUE(env.Write("ui/focus.lua", "CreateComp (\"Button\", \"Play\");\n"
                                          "CreateComp (\"Button\", \"Back\");\n"
                                          "SetActiveScreenProperty (\"selector_on_enter\", "
                                          "\"Play\");\n"));
    ASSERT_TRUE(env.Write("ui/focus-events.lua", "\n"));
    TestScreen *screen = env.MakeScreen("Focus");
    ASSERT_TRUE(screen->LoadUI("ui/focus.lua"));
    UISet *set = screen->GetUISet();
    UIComp *play = set->GetComp("Play");
    ScreenManager &m = g_ScreenManager;
    m.EnterScreen(screen);
    // Entering turned the file's selector_on_enter into the default component. Without that the
    // null check after the removal would prove nothing.
    ASSERT_EQ(play, screen->GetDefaultComp());
    // These references are set by hand. Cursors 1 and 2 are used, with a different field in each,
    // so that a removal that clears only the first cursor or only one field is noticed.
    ScreenManagerTestAccess(m).highlighted_comp = play;
    ScreenManagerTestAccess(m).cursors[1].focus_comp = play;
    ScreenManagerTestAccess(m).cursors[2].comp = play;
    set->SetActiveComp(play); // the last one clicked

    set->RemoveComp(play);
    // The table is filled after the removal, so each entry holds the pointer as RemoveComp left
    // it.
    struct Reference {
        const char *what;
        UIComp *now;
    } references[] = {
        {"selector_on_enter", screen->GetSelectorOnEnter()},
        {"default_comp", screen->GetDefaultComp()},
        {"highlighted_comp", ScreenManagerTestAccess(m).highlighted_comp},
        {"focus of cursor 1", ScreenManagerTestAccess(m).cursors[1].focus_comp},
        {"component under cursor 2", ScreenManagerTestAccess(m).cursors[2].comp},
        {"active_comp", set->GetActiveComp()},
    };
    for (const Reference &r : references)
        EXPECT_EQ(nullptr, r.now) << r.what;

    // The next enter starts the focus nowhere, and a save names no focus start.
    m.LeaveScreen(screen);
    m.EnterScreen(screen);
    EXPECT_EQ(nullptr, screen->GetDefaultComp());
    ASSERT_TRUE(set->Export("ui/focus.lua"));
    std::string saved = TempTree::Read(env.core.tree.ResPath("ui/focus.lua"));
    // Back must still be written; otherwise an empty file would satisfy the two checks that
    // follow.
    EXPECT_NE(std::string::npos, saved.find("\"Back\""));
    EXPECT_EQ(std::string::npos, saved.find("selector_on_enter")) << saved;
    // A null name passed to a formatted print often comes out as "(null)", which would show that a
    // removed component was still being written.
    EXPECT_EQ(std::string::npos, saved.find("(null)")) << saved;
    m.LeaveScreen(screen);
}

// A modded UI file that hangs each of its components under the one before: the chains are cut
// at the limit, the file is warned about once, and the screen enters and draws.
TEST_F(UISetTest, AUIFileNestingWithoutEndIsCutAtTheLimitWithOneWarning) {
    // Must be larger than UICOMP_MAX_PARENT_DEPTH + 1, or no chain would reach the limit and no
    // warning would come.
    const int kComps = 3000;
    ProgramRecord()->parms.developer_mode = true;
    // Component c0 has no parent and each later one asks for the one before, so without a limit c3
    // would have three ancestors and c2999 would have 2999.
    ASSERT_TRUE(env.Write("ui/deep.lua", "for i = 0, " + std::to_string(kComps - 1) +
                                             " do CreateComp ('Rectangle', 'c' .. i) if i > 0 "
                                             "then SetProperty ('parent', 'c' .. (i - 1)) end "
                                             "end\n"));
    TestScreen *screen = env.MakeScreen("Deep");
    ASSERT_TRUE(screen->LoadUI("ui/deep.lua"));
    UISet *set = screen->GetUISet();
    // Only the parent link is refused: the component itself is still created, so the count is
    // complete.
    ASSERT_EQ(kComps, set->GetNumComps());
    std::vector<std::string> warnings;
    for (const std::string &popup : env.Popups())
        if (popup.find("such chains are refused") != std::string::npos)
            warnings.push_back(popup);
    ASSERT_EQ(1u, warnings.size());
    // Component number n would have n ancestors, so the first to go over the limit is the one
    // numbered one above it. Position 0 means that the warning starts with its name.
    EXPECT_EQ(0u, warnings[0].find("Component ui/deep.lua/c" +
                                   std::to_string(UICOMP_MAX_PARENT_DEPTH + 1) + " would hang"))
        << warnings[0];
    // Counts the ancestors of each component by following the parent pointers and keeps the
    // largest count.
    int deepest = 0;
    for (int i = 0; i < set->GetNumComps(); i++) {
        int above = 0;
        for (const UIComp *p = set->GetComps()[i]->GetParent(); p; p = p->GetParent())
            above++;
        deepest = above > deepest ? above : deepest;
    }
    // Equality checks both sides: the limit itself can be reached, and no chain started after the
    // cut goes beyond it.
    EXPECT_EQ(UICOMP_MAX_PARENT_DEPTH, deepest);
    set->ApplyCacheModeOnEnter();
    screen->DrawComps();
    EXPECT_TRUE(set->GetComps()[kComps - 1]->IsVisible());
}

// Each component stands for one cache mode, and the last one for missing features. The recorded
// calls show which of them an enter loads and which a leave releases.
TEST_F(UISetTest, ResourcesLoadOncePerEnterAndGoOnLeaveByCacheMode) {
    UISet *set = env.LoadFreeSet("ui/cache.lua");
    std::vector<std::string> calls;
    struct Comp {
        const char *name;
        int16_t cache_mode;
        bool features_present;
    } comps[] = {
        {"Preloaded", UICOMP_CACHE_PRELOAD, true},
        {"Kept", UICOMP_CACHE_LOAD_ON_ENTER, true},
        {"Released", UICOMP_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE, true},
        {"Ignored", UICOMP_CACHE_IGNORE_LOADING, true},
        {"Unfeatured", UICOMP_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE, false},
    };
    for (const Comp &c : comps) {
        UIComp *comp = new RecordingComp(c.name, &calls);
        // The mode and the feature flag are written straight into the fields, so the test does not
        // depend on how a UI file would set them.
        UICompTestAccess(comp).cache_mode = c.cache_mode;
        UICompTestAccess(comp).features_present = c.features_present;
        set->AddComp(comp);
    }
    // The timeline's loader, then the enter procedure: one load.
    set->ApplyCacheModeOnEnter();
    // An enter that loaded something asks for the next frame time to be skipped, so that the time
    // spent loading does not count as elapsed time.
    EXPECT_TRUE(ScreenManagerTestAccess(g_ScreenManager).skip_next_frame_time);
    EXPECT_TRUE(set->AreResourcesLoaded());
    set->ApplyCacheModeOnEnter();
    // Two enters, yet one load each and in list order: the set remembers that it is loaded.
    // Preloaded and Ignored are not loaded by an enter, and Unfeatured has the same mode as
    // Released but lacks its features.
    EXPECT_EQ((std::vector<std::string>{"Load Kept", "Load Released"}), calls);

    calls.clear();
    // Left twice as well: the second call finds the set no longer loaded and must not release
    // again.
    set->ApplyCacheModeOnLeave();
    set->ApplyCacheModeOnLeave();
    EXPECT_EQ(std::vector<std::string>{"Release Released"}, calls);
    // The flag is false although Kept was not released. The next enter will therefore load Kept a
    // second time, which the shutdown has to account for.
    EXPECT_FALSE(set->AreResourcesLoaded());

    // A set with nothing to load leaves the frame time alone.
    ScreenManagerTestAccess(g_ScreenManager).skip_next_frame_time = false;
    // Its only component is preloaded, so the enter has nothing to load and the flag cleared above
    // must stay false.
    UISet *quiet = env.LoadFreeSet("ui/quiet.lua");
    quiet->AddComp(new RecordingComp("Still", &calls));
    UICompTestAccess(quiet->GetComps()[0]).cache_mode = UICOMP_CACHE_PRELOAD;
    quiet->ApplyCacheModeOnEnter();
    EXPECT_FALSE(ScreenManagerTestAccess(g_ScreenManager).skip_next_frame_time);
}

// At the orderly shutdown what the entries took goes back: a component that releases on leave
// as a leave does, one that stays loaded once for every entry that loaded it (it loads again at
// each entry); nothing is given back twice.
TEST_F(UISetTest, TheShutdownReleasesWhatEveryEntryTookOnce) {
    // The recording is cleared before the shutdown, so what is compared below is the releases made
    // by ReleaseResources alone.
    UISet *set = env.LoadFreeSet("ui/shutdown.lua");
    std::vector<std::string> calls;
    const struct {
        const char *name;
        int16_t cache_mode;
    } comps[] = {
        {"Preloaded", UICOMP_CACHE_PRELOAD},
        {"Kept", UICOMP_CACHE_LOAD_ON_ENTER},
        {"Released", UICOMP_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE},
    };
    for (const auto &c : comps) {
        UIComp *comp = new RecordingComp(c.name, &calls);
        UICompTestAccess(comp).cache_mode = c.cache_mode;
        set->AddComp(comp);
    }
    // After enter, leave, enter, Kept was loaded twice and never released, while Released was
    // loaded twice and released once by the leave. That leaves two loads of Kept and one of
    // Released to give back.
    set->ApplyCacheModeOnEnter();
    set->ApplyCacheModeOnLeave();
    set->ApplyCacheModeOnEnter();
    calls.clear();

    set->ReleaseResources();
    // The order counts too: first what a leave would release, then the components that stay
    // loaded, once per load. Preloaded was not loaded by an enter and does not appear.
    EXPECT_EQ((std::vector<std::string>{"Release Released", "Release Kept", "Release Kept"}),
              calls);
    EXPECT_FALSE(set->AreResourcesLoaded());
    calls.clear();
    // The counts are used up, so a second shutdown call must do nothing.
    set->ReleaseResources();
    EXPECT_TRUE(calls.empty());
}

TEST_F(UISetTest, LocalisingAsksTheScriptAndTheLocalisedComponents) {
    // Only the script is written, under the default name for ui/l10n.lua. It counts its calls in a
    // global that the test can read afterwards.
    ASSERT_TRUE(env.Write("ui/l10n-events.lua", "count = 0\n"
                                                "function OnUpdateLocalizations () "
                                                "count = count + 1 end\n"));
    UISet *set = env.LoadFreeSet("ui/l10n.lua");
    std::vector<std::string> calls;
    set->AddComp(new RecordingComp("Title", &calls));
    UIComp *fixed = new RecordingComp("Score", &calls);
    // Score opts out of localisation, so it must be missing from the recorded calls while Title is
    // there.
    fixed->SetLocalized(false);
    set->AddComp(fixed);
    set->UpdateLocalizations();
    EXPECT_EQ(std::vector<std::string>{"Localize Title"}, calls);
    // Puts the global on the stack of the set's own Lua state. The value must be 1: the script is
    // called once per pass, not once per component.
    lua_getglobal(set->GetLua(), "count");
    EXPECT_EQ(1, (int)lua_tonumber(set->GetLua(), -1));
    // Takes the value off again, so the set's Lua stack is as high as before the check.
    lua_pop(set->GetLua(), 1);
}

} // namespace
