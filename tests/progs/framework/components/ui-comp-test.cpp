// The component base: the kinds table and the factory's constructors, the defaults, templates
// and clones, the parent chain, fading and the hover and press ramps, and how bitmaps follow the
// screen by cache mode.
#include "components/ui-comp.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "bitmap.h"
#include "components/ui-comp-button.h"
#include "components/ui-comp-textbox.h"
#include "components/ui-comp-touchfield.h"
#include "screens/screen.h"
#include "ui-comp-button-test-access.h"
#include "ui-comp-test-access.h"
#include "ui-comp-test-env.h"
#include "ui-comp-touchfield-test-access.h"

namespace {

// Checks components from the outside: a test builds some with the environment's Create or as plain
// locals, puts them in a given state, calls one operation and reads the result through the
// getters. States without a setter call here are written straight into the fields through the test
// access classes. Calls to the engine are judged by the recorder's counts, so those tests clear
// the recorder after their setup. The fixture gives each test its own environment, and the bitmap
// tests extend it with a component already on a screen.
class UICompTest : public ::testing::Test {
  protected:
    UICompTestEnv env;
};

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF, which a plain char can hold.
std::string Lower(std::string text) {
    for (char &c : text)
        c = (char)tolower((unsigned char)c);
    return text;
}

TEST_F(UICompTest, FactoryWordsInAnyCaseGiveTheirKindsAndAnythingElseIsUnknown) {
    // The position in this array is the kind's number, so the order must match the enumeration. A
    // kind added without a word here leaves a null entry at the end, and building the std::string
    // from it below is undefined.
    const char *const names[UICOMP_TYPE_COUNT] = {
        "Unknown",    "Aligner", "Button",  "Checkbox",   "Editbox",   "Emitter",   "Image",
        "Listbox",    "Marker",  "Model",   "NinePatch",  "Path",      "Rectangle", "Ruler",
        "Scriptable", "Slider",  "Textbox", "TouchField", "TouchGrid", "WarpGrid",
    };
    // Starts at 1 because entry 0 is the answer for words that are not found, which is checked
    // separately below.
    for (int kind = 1; kind < UICOMP_TYPE_COUNT; kind++) {
        SCOPED_TRACE(names[kind]);
        EXPECT_STREQ(names[kind], UIComp::GetTypeAsString(kind));
        std::string word = names[kind];
        EXPECT_EQ(kind, UIComp::GetTypeFromString(word.c_str()));
        EXPECT_EQ(kind, UIComp::GetTypeFromString(Lower(word).c_str()));
        for (char &c : word)
            c = (char)toupper((unsigned char)c);
        EXPECT_EQ(kind, UIComp::GetTypeFromString(word.c_str()));
        std::unique_ptr<UIComp> made(CreateUICompOfType(kind));
        EXPECT_EQ(kind, made->GetType());
    }
    // The whole word has to match: a prefix (BUT), a longer word (BUTTONS) and an inner space
    // (TOUCH FIELD) all give the unknown kind.
    for (const char *word : {"Unknown", "BUTTONS", "BUT", "", "TOUCH FIELD", "TextBox2"})
        EXPECT_EQ(UICOMP_UNKNOWN, UIComp::GetTypeFromString(word)) << word;
    EXPECT_EQ(UICOMP_UNKNOWN, UIComp::GetTypeFromString(nullptr));
    // 0 is the unknown kind itself and 20 is the first number past the twenty words, so this list
    // has to move when a kind is added.
    for (int outside : {0, -1, 20, 1000})
        EXPECT_STREQ("Unknown", UIComp::GetTypeAsString(outside)) << outside;
    // A number outside the table still yields a usable base component, not null, so callers can
    // use the result without a check.
    std::unique_ptr<UIComp> plain(CreateUICompOfType(42));
    EXPECT_EQ(UICOMP_UNKNOWN, plain->GetType());
}

TEST_F(UICompTest, ANewComponentHasTheDefaultsItsKindSets) {
    UIComp plain;
    EXPECT_EQ(UICOMP_SCALE_RELATIVE_TO_SCREEN_SIZE, plain.GetScaleType());
    EXPECT_EQ(UICOMP_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE, plain.GetCacheMode());
    EXPECT_FLOAT_EQ(3.0f, plain.GetFadeRate());
    EXPECT_FLOAT_EQ(16.0f, plain.GetWidth());
    EXPECT_FLOAT_EQ(16.0f, plain.GetHeight());
    // -1 leaves the component open to every player; the control mask test below shows the effect.
    EXPECT_EQ(-1, plain.GetControlMask());
    EXPECT_EQ(KV_FILTER_LINEAR, plain.GetPixelFilter());
    EXPECT_TRUE(plain.InheritsScale() && plain.InheritsAngle() && plain.IsLocalized());
    EXPECT_TRUE(plain.IsInteractive());
    EXPECT_FALSE(plain.SnapsToPixels() || plain.IsFading() || plain.IsLoaded());

    // Text boxes and touch fields take no pointer input of their own.
    UICompTextbox textbox;
    // IsInteractiveItself is asked here instead of IsInteractive, whose answer also depends on the
    // parents.
    EXPECT_FALSE(textbox.IsInteractiveItself());
    UICompTouchField field;
    EXPECT_FALSE(field.IsInteractiveItself());
    EXPECT_FALSE(field.ClipsChildren());
    EXPECT_FLOAT_EQ(100.0f, field.GetAreaWidth());
    EXPECT_FLOAT_EQ(100.0f, field.GetAreaHeight());
    UICompButton button;
    EXPECT_EQ(KV_ALIGN_CENTER, UICompButtonTestAccess(button).text_align);
    EXPECT_TRUE(button.IsInteractiveItself());
}

TEST_F(UICompTest, CopyFromTakesTheSettingsOfATemplateOfItsOwnKindOnly) {
    UIComp *picture = env.AddTemplate("IMAGE", "Picture");
    picture->SetAlpha(0.5f);
    UIComp *button = env.Create("BUTTON", "b");
    // A refused copy returns false and leaves no trace: alpha keeps its default of 1 and no
    // template is remembered.
    EXPECT_FALSE(button->CopyFrom(picture));
    EXPECT_FLOAT_EQ(1.0f, button->GetAlpha());
    EXPECT_EQ(nullptr, button->GetTemplate());

    UIComp *image = env.Create("IMAGE", "i");
    UIComp *source = env.AddTemplate("IMAGE", "Shiny");
    source->SetAlpha(0.25f);
    source->MoveTo(Vector3(0.1f, 0.2f, 0.3f));
    UICompTestAccess(source).scale_type = UICOMP_SCALE_ACTUAL_SIZE;
    source->SetHandler("OnClick", "ui/shiny-click.lua");
    // An empty string, not a null one: the copy has to replace the image's own tags with none,
    // where a null list would not show that case.
    UICompTestAccess(source).tags = KV_StrDup("");
    // Settings that stay with the component.
    source->SetOwnAngle(Vector3(1.0f, 2.0f, 3.0f));
    // These settings get values that differ from the defaults, so one copied by mistake shows up
    // below: the image must still have offset 0, multiplier 1, mask -1 and fade rate 3.
    source->SetOffset(Vector3(5.0f, 5.0f, 5.0f));
    UICompTestAccess(source).scale_multiplier = 4.0f;
    UICompTestAccess(source).control_mask = 2;
    source->SetFadeRate(9.0f);
    UICompTestAccess(source).user_string.Set("source's");

    // The image starts with values of its own so that the copy's two rules can be told apart: the
    // source's empty tags clear "old", while its absent feature list leaves "MINE".
    UICompTestAccess(image).tags = KV_StrDup("old");
    UICompTestAccess(image).required_features = KV_StrDup("MINE");
    ASSERT_TRUE(image->CopyFrom(source));
    EXPECT_EQ(source, image->GetTemplate());
    EXPECT_FLOAT_EQ(0.25f, image->GetAlpha());
    EXPECT_FLOAT_EQ(0.3f, image->GetPosition().z);
    EXPECT_EQ(UICOMP_SCALE_ACTUAL_SIZE, image->GetScaleType());
    EXPECT_STREQ("ui/shiny-click.lua", image->GetHandler(UICOMP_HANDLER_ON_CLICK));
    // Compares the pointers, not the texts: with a shared string, the image's handler would depend
    // on the template's lifetime.
    EXPECT_NE(source->GetHandler(UICOMP_HANDLER_ON_CLICK),
              image->GetHandler(UICOMP_HANDLER_ON_CLICK)); // a copy of its own
    EXPECT_EQ(nullptr, UICompTestAccess(image).tags) << "empty template tags leave none";
    EXPECT_STREQ("MINE", image->GetRequiredFeatures()) << "a template without a list keeps it";
    EXPECT_STREQ("i", image->GetName());
    EXPECT_FLOAT_EQ(0.0f, image->GetOwnAngle().z);
    EXPECT_FLOAT_EQ(0.0f, image->GetOffset().x);
    EXPECT_FLOAT_EQ(1.0f, UICompTestAccess(image).scale_multiplier);
    EXPECT_EQ(-1, image->GetControlMask());
    EXPECT_FLOAT_EQ(3.0f, image->GetFadeRate());
    EXPECT_TRUE(UICompTestAccess(image).user_string.IsNull());
}

TEST_F(UICompTest, ACloneHasItsSourcesTemplateAndParent) {
    // Create looks for "Default" plus the type word ignoring case, so "DefaultTEXTBOX" finds this
    // one and the label below gets it as its template. The lookup runs before the new component is
    // added, so a template does not find itself.
    UIComp *shared = env.AddTemplate("TEXTBOX", "DefaultTextbox");
    UIComp *holder = env.Create("IMAGE", "holder");
    UIComp *source = env.Create("TEXTBOX", "label");
    // Written directly, so the clone's parent is compared with a plain pointer and SetParent's
    // checks play no part.
    UICompTestAccess(source).parent = holder;
    source->SetAlpha(0.5f);
    ASSERT_EQ(shared, source->GetTemplate());

    std::unique_ptr<UIComp> clone(source->Clone("label2"));
    EXPECT_EQ(UICOMP_TEXTBOX, clone->GetType());
    EXPECT_STREQ("label2", clone->GetName());
    EXPECT_EQ(shared, clone->GetTemplate()) << "not its source";
    EXPECT_EQ(holder, clone->GetParent());
    EXPECT_FLOAT_EQ(0.5f, clone->GetAlpha());
    EXPECT_TRUE(env.Popups().empty());

    // Cloning the bare base class is reported under the clone's new name, yet it still returns a
    // component with the parent taken over.
    UIComp plain;
    UICompTestAccess(plain).parent = holder;
    std::unique_ptr<UIComp> plain_clone(plain.Clone("copy"));
    EXPECT_EQ(1, env.PopupCount("Trying to clone 'copy' as UIComp base class. It makes no sense."));
    EXPECT_EQ(UICOMP_UNKNOWN, plain_clone->GetType());
    EXPECT_EQ(holder, plain_clone->GetParent());
}

TEST_F(UICompTest, AMissingTemplateIsReportedWithTheUIFileOfTheScreen) {
    // The component is on no screen yet, so the message falls back to 'templates.lua'. Once
    // OnScreen ties the screen to the set, the same failure names the set's file, and neither
    // attempt leaves a template behind.
    UIComp *comp = env.Create("BUTTON", "b");
    comp->ApplyTemplate("Nowhere");
    EXPECT_EQ(1, env.PopupCount("Component template 'Nowhere' for 'b' not found in "
                                "'templates.lua'.\n"));
    env.OnScreen(comp, false);
    comp->ApplyTemplate("Nowhere");
    EXPECT_EQ(1, env.PopupCount("Component template 'Nowhere' for 'b' not found in "
                                "'ui/test.lua'.\n"));
    EXPECT_EQ(nullptr, comp->GetTemplate());
}

TEST_F(UICompTest, ATemplateAppliedOnAnEnteredScreenSwapsTheLoadedBitmaps) {
    ASSERT_TRUE(env.WriteBitmap("old.png", 4, 4));
    ASSERT_TRUE(env.WriteBitmap("new.png", 6, 6));
    UICompButton *fancy = static_cast<UICompButton *>(env.AddTemplate("BUTTON", "Fancy"));
    // Loaded with KV_CACHE_NOTHING, so the template has the bitmap's record without holding a
    // reference. That makes the count at the end of the test the button's alone.
    UICompButtonTestAccess(fancy).bm_idle = kv->LoadBitmap("new.png", KV_CACHE_NOTHING);
    UICompButton *button = env.Create<UICompButton>("BUTTON", "b");
    // The set must count as loaded before the template is applied; on a screen not entered, no
    // references would be swapped.
    env.OnScreen(button, true);
    // This load takes the one reference that ApplyTemplate has to give back.
    UICompButtonTestAccess(button).bm_idle = kv->LoadBitmap("old.png", KV_CACHE_HW_DATA);
    env.recorder.Clear();

    button->ApplyTemplate("Fancy");
    EXPECT_EQ(fancy, button->GetTemplate());
    EXPECT_EQ(1, env.recorder.Count("ReleaseBitmap", "old.png"));
    EXPECT_EQ(1, env.recorder.Count("LoadBitmap", "new.png"));
    // Template and button point at the same record, so the 1 read through the template is the
    // reference the button took.
    EXPECT_EQ(1, fancy->GetIdleBitmap()->ref_count);
}

TEST_F(UICompTest, ParentsPassOnActivityVisibilityAndAlpha) {
    UIComp parent, child;
    UICompTestAccess(child).parent = &parent;
    child.SetAlpha(0.5f);
    parent.SetAlpha(0.5f);
    // Alpha multiplies along the chain: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(0.25f, child.GetStaticAlpha());
    EXPECT_TRUE(child.IsVisible() && child.IsActive());
    parent.SetVisible(false);
    EXPECT_FALSE(child.IsVisible());
    EXPECT_FALSE(child.IsInteractive());
    // Each parent state is put back before the next is tried, so every check sees a single cause.
    parent.SetVisible(true);
    parent.SetActive(false);
    EXPECT_FALSE(child.IsActive());
    parent.SetActive(true);
    // Missing features on the parent hide the child just as an invisible parent does.
    UICompTestAccess(parent).features_present = false;
    EXPECT_FALSE(child.IsVisible());
    EXPECT_EQ(&parent, child.GetParentOfType(UICOMP_UNKNOWN));
    EXPECT_EQ(nullptr, child.GetParentOfType(UICOMP_TOUCHFIELD));
    EXPECT_TRUE(child.IsDescendantOf(&parent));
    EXPECT_FALSE(parent.IsDescendantOf(&child));
}

TEST_F(UICompTest, SetParentRefusesTheComponentItselfAndItsDescendants) {
    UIComp a, b, c;
    ASSERT_EQ(UIParentChange::TAKEN, b.SetParent(&a));
    ASSERT_EQ(UIParentChange::TAKEN, c.SetParent(&b));
    // c hangs under b and b under a, so a under c would close a loop. A refusal must leave the
    // parent as it was, here none, because walks up the chain stop at a null parent.
    EXPECT_EQ(UIParentChange::CYCLE, a.SetParent(&c));
    EXPECT_EQ(nullptr, a.GetParent());
    EXPECT_EQ(UIParentChange::CYCLE, a.SetParent(&a));
    EXPECT_EQ(nullptr, a.GetParent());
    // The chains still end.
    EXPECT_TRUE(c.IsVisible());
    EXPECT_EQ(UIParentChange::TAKEN, c.SetParent(nullptr));
}

// Components in a line, each the parent of the next; the first has none.
std::vector<std::unique_ptr<UIComp>> Line(int length) {
    std::vector<std::unique_ptr<UIComp>> line;
    for (int i = 0; i < length; i++) {
        line.emplace_back(new UIComp());
        // The first component stays the root, so the last of a line of n has n - 1 parents above
        // it. The check on each link makes a line longer than the limit allows fail here.
        if (i > 0) {
            EXPECT_EQ(UIParentChange::TAKEN, line[i]->SetParent(line[i - 1].get())) << i;
        }
    }
    return line;
}

// Counts by walking up to the null parent, so a root gives 0 and a chain with a loop would not
// return.
int ParentsAbove(const UIComp &comp) {
    int count = 0;
    for (const UIComp *p = comp.GetParent(); p; p = p->GetParent())
        count++;
    return count;
}

// However a chain is put together (one component under the last, or a whole line hung under
// another), no component ends up with more than the limit of parents above it.
TEST_F(UICompTest, AChainDeeperThanTheLimitIsRefusedHoweverItIsBuilt) {
    // One more component than the limit, so the last has exactly the limit of parents above it and
    // a further child would be one too deep.
    std::vector<std::unique_ptr<UIComp>> one_by_one = Line(UICOMP_MAX_PARENT_DEPTH + 1);
    UIComp extra;
    EXPECT_EQ(UIParentChange::TOO_DEEP, extra.SetParent(one_by_one.back().get()));
    EXPECT_EQ(nullptr, extra.GetParent());
    EXPECT_EQ(UICOMP_MAX_PARENT_DEPTH, ParentsAbove(*one_by_one.back()));

    // Under upper[u], the lower line's last component has u + 1 parents from the upper line and 99
    // from its own: u + 100. So u = limit - 100 just fits and limit - 99 does not, while u = 199
    // gives 299. The two lengths suit a limit from 199 to 298; outside that, building the upper
    // line fails or an index runs past its end.
    std::vector<std::unique_ptr<UIComp>> upper = Line(200), lower = Line(100);
    struct Case {
        int under;           // the component of the upper line the lower line hangs under
        UIParentChange change;
    } cases[] = {
        {199, UIParentChange::TOO_DEEP},
        {UICOMP_MAX_PARENT_DEPTH - 100 + 1, UIParentChange::TOO_DEEP},
        {UICOMP_MAX_PARENT_DEPTH - 100, UIParentChange::TAKEN},
        {0, UIParentChange::TAKEN},
    };
    // The refused cases must come first: a refusal is expected to leave lower[0] without a parent,
    // which holds only while no earlier case has attached it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.under);
        EXPECT_EQ(c.change, lower[0]->SetParent(upper[c.under].get()));
        EXPECT_EQ(c.change == UIParentChange::TAKEN ? upper[c.under].get() : nullptr,
                  lower[0]->GetParent());
        EXPECT_LE(ParentsAbove(*lower.back()), UICOMP_MAX_PARENT_DEPTH);
    }
    // Hanging the upper line's root under the lower line's end would make it far too deep too.
    EXPECT_EQ(UIParentChange::CYCLE, upper[0]->SetParent(lower.back().get()));
    // This line has a root of its own, so no loop arises and depth alone refuses it: lower.back()
    // now has 100 parents above it, and the whole line would come below that.
    EXPECT_EQ(UIParentChange::TOO_DEEP, one_by_one[0]->SetParent(lower.back().get()));
    // The refused move must not have altered the depth of any component in the line.
    for (const auto &comp : one_by_one)
        EXPECT_LE(ParentsAbove(*comp), UICOMP_MAX_PARENT_DEPTH);
}

// The chain's answers, worked out once a component inside a pass (a placement asks for the
// screen metrics once), give what they give outside one, and follow what changes meanwhile.
TEST_F(UICompTest, AChainPassWorksEachAnswerOutOnceAndFollowsChanges) {
    const int kLength = UICOMP_MAX_PARENT_DEPTH;
    std::vector<std::unique_ptr<UIComp>> line = Line(kLength);
    // Every component gets a small share of offset, angle, alpha and scale, so one left out or
    // counted twice on the way up changes the compared results.
    for (int i = 0; i < kLength; i++) {
        UIComp &comp = *line[i];
        comp.MoveTo(Vector3(0.001f, 0.002f, 0.0f));
        comp.SetOwnAngle(0.01f);
        comp.SetAlpha(0.999f);
        comp.SetOwnScale(1.001f);
    }
    std::vector<Vector2> placed;
    std::vector<float> alphas;
    // Alone, the last component's place walks the chain once (not once per step up it).
    env.host.metrics_asked = 0;
    placed.push_back(line.back()->GetStaticPosition());
    // One question per component at most. Walking the chain anew for each step would ask about
    // kLength * kLength / 2 times.
    EXPECT_LE(env.host.metrics_asked.load(), kLength);
    // Taken before the pass begins, as the reference for the answers inside it.
    for (const auto &comp : line)
        alphas.push_back(comp->GetStaticAlpha());
    const float scale = line.back()->GetScale();

    {
        // The pass lasts until the closing brace of this block, where its destructor ends it.
        UIChainPass pass;
        env.host.metrics_asked = 0;
        for (const auto &comp : line) {
            EXPECT_TRUE(comp->IsVisible());
            comp->GetStaticPosition();
            comp->GetDepth();
        }
        // The loop asks for position and depth of every component, yet the bound grows with the
        // length of the line and not with its square, which it would without kept answers.
        EXPECT_LE(env.host.metrics_asked.load(), 2 * kLength);
        // Exact comparison on purpose: a pass has to do the same arithmetic as a plain walk, not
        // merely come close.
        EXPECT_EQ(placed[0].x, line.back()->GetStaticPosition().x);
        EXPECT_EQ(placed[0].y, line.back()->GetStaticPosition().y);
        for (int i = 0; i < kLength; i++)
            EXPECT_EQ(alphas[i], line[i]->GetStaticAlpha()) << i;
        EXPECT_EQ(scale, line.back()->GetScale());

        // A property set meanwhile, and a change said so, show at once.
        env.Set(line[0].get(), "position", 0.5, 0.5);
        Vector2 moved = line.back()->GetStaticPosition();
        EXPECT_NE(placed[0].x, moved.x);
        // A change made directly in C++ is followed by Invalidate so that kept answers are
        // dropped. Component 10 hides those below it, while component 9, its parent, stays
        // visible.
        line[10]->SetVisible(false);
        UIChainPass::Invalidate();
        EXPECT_FALSE(line.back()->IsVisible());
        EXPECT_TRUE(line[9]->IsVisible());
        // Needs no Invalidate, as the pass ends here before anything is asked again.
        line[10]->SetVisible(true);
    }
    // Outside a pass every answer is the chain's of the moment.
    line[0]->MoveTo(Vector3(0.001f, 0.002f, 0.0f));
    // With component 0 moved back, the place must equal the first one exactly, so nothing kept by
    // the pass may outlive it.
    EXPECT_EQ(placed[0].x, line.back()->GetStaticPosition().x);
    line[10]->SetFading(true);
    // A fading component whose fade key has reached 0 counts as invisible, and that passes down
    // the chain like SetVisible(false).
    UICompTestAccess(*line[10]).fading_akey = 0.0f;
    EXPECT_FALSE(line.back()->IsVisible());
    EXPECT_FALSE(line.back()->IsActive());

    // A pass for visibility only works placement out afresh each time.
    UIChainPass visibility(false);
    EXPECT_FALSE(line.back()->IsVisible());
    // Written to the field with no Invalidate, yet it must show at once, because a pass made with
    // false keeps no placement.
    UICompTestAccess(*line[0]).position.x = 0.25f;
    EXPECT_NE(placed[0].x, line.back()->GetStaticPosition().x);
}

TEST_F(UICompTest, ControlMaskAcceptsItsPlayerAndAnyPlayerRequest) {
    UIComp comp;
    for (int player : {-1, 0, 1, 2, 3})
        EXPECT_TRUE(comp.IsControlledBy(player)) << player;
    // Despite its name, the mask is compared as a player number and not as bits: 2 admits player 2
    // and the request for any player (-1), but not player 1.
    UICompTestAccess(comp).control_mask = 2;
    for (int player : {-1, 0, 1, 2, 3})
        EXPECT_EQ(player == 2 || player == -1, comp.IsControlledBy(player)) << player;
}

// At the default rate of 3 per second the key goes from 1 to 0.4 after 0.2 s and to 0.1 after
// another 0.1 s. The last 1/30 s takes the remaining 0.1.
TEST_F(UICompTest, AFadingComponentIsInactiveAtOnceAndInvisibleAfterAThirdOfASecond) {
    UIComp comp;
    comp.SetFading(true);
    EXPECT_FALSE(comp.IsActive());
    EXPECT_TRUE(comp.IsVisible());
    comp.UpdateFade(0.2f);
    comp.UpdateFade(0.1f);
    EXPECT_NEAR(0.1f, comp.GetFadeKey(), 1e-5);
    EXPECT_TRUE(comp.IsVisible());
    EXPECT_NEAR(0.1f, comp.GetStaticAlpha(), 1e-5);
    // The extra 1e-4 s pushes the key past zero whatever the rounding, so the clamp makes it
    // exactly 0.
    comp.UpdateFade(1.0f / 30.0f + 1e-4f);
    EXPECT_FLOAT_EQ(0.0f, comp.GetFadeKey());
    EXPECT_FALSE(comp.IsVisible());
    comp.SetFading(false);
    // A full second would add 3, so this also checks the clamp at 1.
    comp.UpdateFade(1.0f);
    EXPECT_FLOAT_EQ(1.0f, comp.GetFadeKey());
    EXPECT_TRUE(comp.IsVisible() && comp.IsActive());
}

// The rows follow from four rates per second: hover rises by 3 and falls by 2, press rises by 9
// and falls by 5. Over 0.1 s a hover of 0.5 becomes 0.8 or 0.3, and a press of 0.8 falls to 0.3. A
// component that is not interactive falls even with the cursor on it.
TEST_F(UICompTest, HoverAndPressRampsRiseAndFallAtTheirRatesWithinZeroToOne) {
    struct Case {
        const char *name;
        // locked_hit drives the press ramp alone: in the second row the hover still rises while
        // the press falls from 0.5 to 0.
        bool interactive, over, locked_hit;
        float start_over, start_locked;
        float over_after, locked_after; // after 0.1 s
    } cases[] = {
        {"hovered and pressed", true, true, true, 0.0f, 0.0f, 0.3f, 0.9f},
        {"hovered, press slipped off", true, true, false, 0.5f, 0.5f, 0.8f, 0.0f},
        {"left", true, false, false, 0.5f, 0.8f, 0.3f, 0.3f},
        {"not interactive", false, true, true, 0.5f, 0.8f, 0.3f, 0.3f},
        {"clamped high", true, true, true, 0.95f, 0.95f, 1.0f, 1.0f},
        {"clamped low", true, false, false, 0.1f, 0.1f, 0.0f, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UIComp comp;
        comp.SetInteractive(c.interactive);
        UICompTestAccess(comp).time_cursor_over = c.start_over;
        UICompTestAccess(comp).time_cursor_locked = c.start_locked;
        comp.UpdateRamps(0.1f, c.over, c.locked_hit);
        EXPECT_NEAR(c.over_after, comp.GetHoverRamp(), 1e-5);
        EXPECT_NEAR(c.locked_after, comp.GetPressRamp(), 1e-5);
    }
}

TEST_F(UICompTest, LoopTimerWrapsAtOne) {
    UIComp comp;
    comp.Update(0.75f);
    comp.Update(0.5f);
    // 0.75 + 0.5 = 1.25 wraps to 0.25; the part beyond 1 is kept, so a loop does not lose time at
    // the wrap.
    EXPECT_NEAR(0.25f, comp.GetLoopTimer(), 1e-6);
}

// Adds two bitmap files and a component whose screen starts out not entered; a test enters it by
// setting the set's resources_loaded.
class UICompBitmapTest : public UICompTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(env.WriteBitmap("a.png", 8, 8));
        ASSERT_TRUE(env.WriteBitmap("b.png", 8, 8));
        env.OnScreen(&comp, false);
        // Drops what the setup recorded, so that tests count from zero.
        env.recorder.Clear();
    }

    // Being a member of the derived fixture, it is destroyed before env, while the environment's
    // host is still installed.
    UIComp comp;
};

TEST_F(UICompBitmapTest, ANotEnteredScreenReleasesNothingAndHoldsNoReference) {
    // This load takes a reference on a.png that is never given back in this test; it is counted
    // again further down.
    KvBitmap *slot = kv->LoadBitmap("a.png", KV_CACHE_HW_DATA);
    env.recorder.Clear();
    comp.ReplaceBitmap(&slot, "b.png");
    EXPECT_STREQ("b.png", slot->name);
    EXPECT_EQ(0, slot->ref_count);
    EXPECT_EQ(0, env.recorder.Count("ReleaseBitmap"));
    ASSERT_EQ(1u, env.recorder.Calls("LoadBitmap").size());
    // The first recorded number is the cache mode: the name is looked up for its record without
    // loading any data.
    EXPECT_EQ(KV_CACHE_NOTHING, env.recorder.Calls("LoadBitmap")[0].numbers[0]);

    // A PRELOAD component loads at once.
    UICompTestAccess(comp).cache_mode = UICOMP_CACHE_PRELOAD;
    comp.ReplaceBitmap(&slot, "a.png");
    // One reference from the load at the start of the test and one from the PRELOAD component.
    EXPECT_EQ(2, slot->ref_count);
    EXPECT_EQ(0, env.recorder.Count("ReleaseBitmap"));
    // Unless its features are absent.
    UICompTestAccess(comp).features_present = false;
    KvBitmap *other = nullptr;
    comp.ReplaceBitmap(&other, "b.png");
    EXPECT_EQ(0, other->ref_count);
}

TEST_F(UICompBitmapTest, AnEnteredScreenSwapsTheReferences) {
    env.set.resources_loaded = true;
    KvBitmap *slot = kv->LoadBitmap("a.png", KV_CACHE_HW_DATA);
    env.recorder.Clear();
    comp.ReplaceBitmap(&slot, "b.png");
    EXPECT_EQ(1, env.recorder.Count("ReleaseBitmap", "a.png"));
    EXPECT_STREQ("b.png", slot->name);
    EXPECT_EQ(1, slot->ref_count);
    // The record by name, then the counted load.
    EXPECT_EQ(2, env.recorder.Count("LoadBitmap", "b.png"));

    // On an entered screen the reference is given back; after the flag is cleared, the same call
    // does nothing, so the count of releases stays at 1.
    comp.ReleaseBitmap(slot);
    EXPECT_EQ(0, slot->ref_count);
    env.set.resources_loaded = false;
    comp.ReleaseBitmap(slot);
    EXPECT_EQ(1, env.recorder.Count("ReleaseBitmap", "b.png"));
}

TEST_F(UICompBitmapTest, WidelySharedBitmapsGainAReferenceWithoutALoad) {
    // The limit lies between 4 and 5: up to 4 existing references the engine's load is called,
    // from 5 on the count is raised directly. Both ways must end one higher.
    struct Case {
        int references;
        bool loads;
    } cases[] = {{0, true}, {4, true}, {5, false}, {9, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.references);
        KvBitmap *bitmap = kv->LoadBitmap("a.png", KV_CACHE_NOTHING);
        // Set by hand to stand for other holders, which saves loading the bitmap that many times.
        bitmap->ref_count = (int16_t)c.references;
        env.recorder.Clear();
        // ManageBitmap does not look at the screen: the set here is not loaded, and the reference
        // is still taken.
        comp.ManageBitmap(bitmap, UICOMP_RESOURCES_LOAD);
        EXPECT_EQ(c.references + 1, bitmap->ref_count);
        EXPECT_EQ(c.loads ? 1 : 0, env.recorder.Count("LoadBitmap", "a.png"));
        comp.ManageBitmap(bitmap, UICOMP_RESOURCES_RELEASE);
        EXPECT_EQ(c.references, bitmap->ref_count);
        // Clears the made-up references so the record does not carry them into the next case.
        bitmap->ref_count = 0;
    }
    comp.ManageBitmap(nullptr, UICOMP_RESOURCES_LOAD);
    // Relies on the last case recording no load, since the recorder was last cleared inside the
    // loop. A case that loads must not be put at the end.
    EXPECT_EQ(0, env.recorder.Count("LoadBitmap"));
}

TEST_F(UICompBitmapTest, ExportNamesOfWebPicturesAndMissingBitmapsAreNone) {
    // The result is held by a temporary that lives until the end of the statement, so the text
    // from Get must be compared within it.
    EXPECT_STREQ("!NONE", UIComp::GetExportBitmapName(nullptr).Get());
    EXPECT_STREQ("!NONE", UIComp::GetExportBitmapName("http://x/y.png").Get());
    EXPECT_STREQ("ui/a.png", UIComp::GetExportBitmapName("ui/a.png").Get());
}

} // namespace
