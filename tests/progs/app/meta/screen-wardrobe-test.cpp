// The wardrobe screen over five items of the test's own: the buttons of the items found, the
// worn item chosen on entry with only its component shown, a choice that wears the item and
// fades the components, the ink frame round the chosen button five times a second, the halo's
// wobble on the engine clock, and the developer's button that finds everything.
#include "meta/screen-wardrobe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "bitmap.h"
#include "components/ui-comp-button.h"
#include "components/ui-comp-textbox.h"
#include "framework-stubs.h"
#include "front-end-env.h"
#include "screen-driver.h"
#include "screen-manager-test-access.h"
#include "screen-wardrobe-test-access.h"
#include "test-bitmap.h"

namespace {

// The slots are 40 x 30 pixels; the head's box is 200 x 200 with the items, the halo and the
// eye and mouth markers on it.
const char kUI[] = "for i = 0, 15 do\n"
                   "  CreateComp (\"Button\", \"ITEM_\" .. i);\n"
                   "  SetProperty (\"button.bm_idle\", \"ui/slot.png\");\n"
                   "  SetProperty (\"align\", \"HCENTER VCENTER\");\n"
                   "  SetProperty (\"position\", 0.1 + 0.05 * i, 0.3);\n"
                   "end\n"
                   "CreateComp (\"Textbox\", \"ItemName\");\n"
                   "CreateComp (\"Textbox\", \"ItemDesc\");\n"
                   "CreateComp (\"Textbox\", \"ItemEffect\");\n"
                   "CreateComp (\"Button\", \"Cheat\");\n"
                   "CreateComp (\"Marker\", \"Head\");\n"
                   "SetProperty (\"marker.area_width\", 200);\n"
                   "SetProperty (\"marker.area_height\", 200);\n"
                   "SetProperty (\"align\", \"HCENTER VCENTER\");\n"
                   "SetProperty (\"position\", 0.7, 0.5);\n"
                   "for name, y in pairs ({NONE = 0, HAT = -0.5, SCARF = 0.3, CROWN = -0.5, "
                   "HALO = -0.6, HEAD_EYES = -0.1, HEAD_MOUTH = 0.2}) do\n"
                   "  CreateComp (\"Marker\", name);\n"
                   "  SetProperty (\"parent\", \"Head\");\n"
                   "  SetProperty (\"position\", 0, y);\n"
                   "end\n";

// The scarf's texts carry format characters.
const char kItems[] =
    "<array id=\"items\">\n"
    " <node id=\"NONE\" name=\"Bare\" bitmap=\"!\" />\n"
    " <node id=\"HAT\" name=\"Hat\" desc=\"Tall\" bitmap=\"hat.png\" effect=\"SHOW_AIM\" />\n"
    " <node id=\"SCARF\" name=\"100% wool %s\" desc=\"Warm %d\" bitmap=\"scarf.png\""
    " effect=\"%n\" />\n"
    " <node id=\"CROWN\" name=\"Crown\" desc=\"Gold\" bitmap=\"crown.png\" />\n"
    " <node id=\"HALO\" name=\"Halo\" bitmap=\"halo.png\" />\n"
    "</array>\n";

const char *const kIds[] = {"NONE", "HAT", "SCARF", "CROWN", "HALO"};

class WardrobeScreenTest : public FrontEndTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Write("ui/wardrobe.lua", kUI));
        ASSERT_TRUE(
            WriteImageFile(boot.core.tree.ResPath("ui/slot.png"), 40, 30, Rgba{60, 70, 100, 255}));
        // One long-lived drop where each burst is fired. The effect manager keeps a definition
        // for the run: this one holds no bitmap or sound of the core it was read in.
        ASSERT_TRUE(Write("fxs/ink-blob-sharp.lua",
                          "PartFXParm ('num_parts', 1) PartFXParm ('age_to_die', 100, 100)"));
        ScreenWardrobeTestAccess(g_ScreenWardrobe).particles.Clear();
        Start("NO_MULTITHREADED_SAVING");
        ASSERT_TRUE(WriteDatabase("items/items.xml", kItems));
        for (const char *size : {"small", "medium"})
            for (const char *item : {"hat.png", "scarf.png", "crown.png", "halo.png"})
                ASSERT_TRUE(
                    WriteGamePicture(boot.core.tree, std::string("items/") + size + "/" + item));
        ASSERT_TRUE(g_Wardrobe.Initialize());
        g_Wardrobe.SetItemFound("SCARF");
        g_Wardrobe.SetActiveItem("CROWN");
        Preload(&g_ScreenWardrobe);
    }

    void Enter() { g_ScreenManager.PushScreen(&g_ScreenWardrobe, 0); }

    UICompButton *Button(int i) {
        return g_ScreenWardrobe.GetComp<UICompButton>(("ITEM_" + std::to_string(i)).c_str());
    }
    const char *Text(const char *name) {
        UICompTextbox *box = g_ScreenWardrobe.GetComp<UICompTextbox>(name);
        return box ? box->GetText() : nullptr;
    }
    void Click(const char *name) { ClickOnScreen(g_ScreenWardrobe, name); }

    // The component of each item: fading or not, and its fade key.
    std::string Fades() {
        std::string fades;
        for (const char *id : kIds) {
            UIComp *comp = g_ScreenWardrobe.GetComp(id);
            fades += std::string(id) + (comp->IsFading() ? " out " : " in ") +
                     std::to_string((int)comp->GetFadeKey()) + "; ";
        }
        return fades;
    }

    // Lets the next draw's interval test see 0.2 s pass, or not.
    void IntervalElapses(bool elapses) {
        ScreenManagerTestAccess(g_ScreenManager).previous_ms_clock = elapses ? 190 : 210;
        ScreenManagerTestAccess(g_ScreenManager).ms_clock = elapses ? 210 : 230;
    }

    // Where the frame's drops are, in whole pixels.
    std::set<std::pair<int, int>> Drops() {
        std::set<std::pair<int, int>> at;
        ParticlePool &pool = ScreenWardrobeTestAccess(g_ScreenWardrobe).particles;
        for (Particle *p = pool.ActiveBegin(); p != pool.ActiveEnd(); p = p->next)
            at.insert({(int)std::lround(p->position.x), (int)std::lround(p->position.y)});
        return at;
    }
    int DropCount() { return ScreenWardrobeTestAccess(g_ScreenWardrobe).particles.NumActive(); }
};

TEST_F(WardrobeScreenTest, OnlyTheItemsButtonsShowAndOnlyTheFoundOnesTakeClicksWithTheirIcon) {
    Enter();
    EXPECT_TRUE(g_Wardrobe.IsItemFound("NONE")) << "the bare head is always there";
    for (int i = 0; i < ScreenWardrobe::kSlots; i++) {
        SCOPED_TRACE(i);
        UICompButton *button = Button(i);
        ASSERT_NE(nullptr, button);
        EXPECT_EQ(i < 5, !button->IsHidden());
        if (i >= 5)
            continue;
        // The crown (3), chosen and the default item, is the player's too.
        bool found = i == 0 || i == 2 || i == 3;
        EXPECT_EQ(found, !button->IsDisabled());
        if (found) {
            ASSERT_NE(nullptr, button->GetIcon());
            EXPECT_STREQ(g_Wardrobe.GetItemByIndex(i)->small_bitmap->name, button->GetIcon()->name);
        } else {
            EXPECT_EQ(nullptr, button->GetIcon());
        }
    }
    // The load measured the attach points on the head's markers.
    EXPECT_NEAR(-20.0f, g_Wardrobe.GetEyesOffset().y, 1e-3);
    EXPECT_NEAR(40.0f, g_Wardrobe.GetMouthOffset().y, 1e-3);
    EXPECT_NEAR(-120.0f, g_Wardrobe.GetItem("HALO")->attach_offset.y, 1e-3);
}

TEST_F(WardrobeScreenTest, TheWornItemIsChosenOnEntryAndOnlyItsComponentShowsWithoutFading) {
    Enter();
    EXPECT_EQ(3, ScreenWardrobeTestAccess(g_ScreenWardrobe).selected);
    EXPECT_STREQ("Crown", Text("ItemName"));
    EXPECT_STREQ("Gold", Text("ItemDesc"));
    EXPECT_EQ("NONE out 0; HAT out 0; SCARF out 0; CROWN in 1; HALO out 0; ", Fades());

    // A found item's button wears it at once; the components fade towards it.
    Click("ITEM_2");
    EXPECT_EQ(2, ScreenWardrobeTestAccess(g_ScreenWardrobe).selected);
    EXPECT_STREQ("SCARF", g_Wardrobe.GetActiveItemId());
    EXPECT_STREQ("100% wool %s", Text("ItemName")) << "data texts are shown as they are";
    EXPECT_STREQ("Warm %d", Text("ItemDesc"));
    EXPECT_STREQ("%n", Text("ItemEffect"));
    EXPECT_EQ("NONE out 0; HAT out 0; SCARF in 0; CROWN out 1; HALO out 0; ", Fades());

    // Leaving saves the choice.
    recorder->Clear();
    g_ScreenManager.PopScreen(&g_ScreenWardrobe, false);
    EXPECT_EQ(1, recorder->Count("Print", "Saving all profiles.\n"));
}

// An item a map put on is shown on entry without becoming the choice; the player's click makes
// the clicked item the choice and takes the other off.
TEST_F(WardrobeScreenTest, AnItemPutOnByAMapIsShownButOnlyAClickChooses) {
    g_Wardrobe.ForceItem("HALO");
    Enter();
    EXPECT_EQ(4, ScreenWardrobeTestAccess(g_ScreenWardrobe).selected);
    EXPECT_EQ("NONE out 0; HAT out 0; SCARF out 0; CROWN out 0; HALO in 1; ", Fades());
    EXPECT_STREQ("CROWN", g_Wardrobe.GetChosenItemId());
    Click("ITEM_2");
    EXPECT_STREQ("SCARF", g_Wardrobe.GetChosenItemId());
    EXPECT_STREQ("SCARF", g_Wardrobe.GetActiveItemId());
    EXPECT_EQ(nullptr, g_Wardrobe.GetForcedItemId());
}

// The items file's name and description are read in the player's language.
TEST_F(WardrobeScreenTest, TheItemsTextsAreTranslated) {
    FrameworkStubs::SetTranslation("Crown", "Krone");
    FrameworkStubs::SetTranslation("Gold", "Golden");
    FrameworkStubs::SetTranslation("SHOW_AIM", "Aim line");
    Enter();
    EXPECT_STREQ("Krone", Text("ItemName"));
    EXPECT_STREQ("Golden", Text("ItemDesc"));
    Click("ITEM_1");
    EXPECT_STREQ("Hat", Text("ItemName"));
    EXPECT_STREQ("Aim line", Text("ItemEffect"));
}

TEST_F(WardrobeScreenTest, AWornItemThatIsNoItemChoosesNothingAndDrawsNoFrame) {
    g_Wardrobe.SetActiveItem("GHOST");
    Enter();
    EXPECT_EQ("NONE out 0; HAT out 0; SCARF out 0; CROWN out 0; HALO out 0; ", Fades());
    IntervalElapses(true);
    g_ScreenWardrobe.Draw(0.016f);
    EXPECT_EQ(0, DropCount());
}

// Every 5 x the reference scale along the four sides of the chosen button, five times a second.
TEST_F(WardrobeScreenTest, TheInkFrameTracesTheChosenButtonFiveTimesASecond) {
    Enter();
    UICompButton *button = Button(3);
    ASSERT_FLOAT_EQ(40.0f, button->GetWidth());
    ASSERT_FLOAT_EQ(30.0f, button->GetHeight());
    Vector2 centre = button->GetCenter();
    int left = (int)std::lround(centre.x - 20.0f), top = (int)std::lround(centre.y - 15.0f);

    IntervalElapses(false);
    g_ScreenWardrobe.Draw(0.016f);
    EXPECT_EQ(0, DropCount()) << "between two ticks";

    IntervalElapses(true);
    g_ScreenWardrobe.Draw(0.016f);
    std::set<std::pair<int, int>> expected;
    for (int d = 0; d < 40; d += 5) {
        expected.insert({left + d, top});
        expected.insert({left + d, top + 30});
    }
    for (int d = 0; d < 30; d += 5) {
        expected.insert({left, top + d});
        expected.insert({left + 40, top + d});
    }
    EXPECT_EQ(expected, Drops());
    EXPECT_EQ(28, DropCount()) << "8 + 8 + 6 + 6";

    // The next tick adds a frame of its own while the first still lives.
    IntervalElapses(true);
    g_ScreenWardrobe.Draw(0.016f);
    EXPECT_EQ(56, DropCount());
}

// A reference scale of 0 (or not a number) would step along the sides for ever.
TEST_F(WardrobeScreenTest, WithoutAReferenceScaleTheInkFrameDrawsNothing) {
    Enter();
    float scale = GetScreenSize().reference_scale;
    for (float bad : {0.0f, -1.0f, NAN}) {
        ScreenManagerTestAccess(g_ScreenManager).size.reference_scale = bad;
        IntervalElapses(true);
        g_ScreenWardrobe.Draw(0.016f);
    }
    ScreenManagerTestAccess(g_ScreenManager).size.reference_scale = scale;
    EXPECT_EQ(0, DropCount());
}

// c = ((ms / 5) mod 4000) / 1000: the halo loops every 5 s and sways every 10 s.
TEST_F(WardrobeScreenTest, TheHaloWobblesOnTheEngineClock) {
    Enter();
    UIComp *halo = g_ScreenWardrobe.GetComp("HALO");
    const float pi = kPi;
    struct Case {
        int ms;
        float x, y, angle;
    } cases[] = {
        {5000, 0.025f, 0.0f, 0.1f * cosf(4.0f + pi)},
        {6250, 0.0f, 0.035f, 0.1f * cosf(4.0f + 1.25f * pi)},
        {20003, 0.025f, 0.0f, 0.1f * cosf(4.0f)},
        {25000, 0.025f, 0.0f, 0.1f * cosf(4.0f + pi)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ms);
        boot.core.clock.AdvanceMs(c.ms - kv->GetTime());
        ASSERT_EQ(c.ms, kv->GetTime());
        g_ScreenWardrobe.Update(0.016f);
        EXPECT_NEAR(c.x, halo->GetOffset().x, 1e-5);
        EXPECT_NEAR(c.y, halo->GetOffset().y, 1e-5);
        EXPECT_NEAR(c.angle, halo->GetOwnAngle().z, 1e-5);
    }
}

TEST_F(WardrobeScreenTest, TheCheatFindsEveryItemInDeveloperModeOnly) {
    Enter();
    Click("Cheat");
    EXPECT_FALSE(g_Wardrobe.IsItemFound("HAT"));
    EXPECT_TRUE(Button(1)->IsDisabled());

    ProgramRecord()->parms.developer_mode = true;
    Click("Cheat");
    for (int i = 0; i < 5; i++) {
        EXPECT_TRUE(g_Wardrobe.IsItemFound(kIds[i])) << kIds[i];
        EXPECT_FALSE(Button(i)->IsDisabled()) << i;
    }
}

} // namespace
