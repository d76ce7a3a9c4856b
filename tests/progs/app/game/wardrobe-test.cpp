// The wardrobe: its catalogue from items/items.xml, the chosen item and the found items in the
// active profile, an item put on in place of the choice, the effects it answers for, its Lua
// functions, and the attach points measured on a screen whose head component carries the item
// markers.
#include "game/wardrobe.h"

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>

#include <string>
#include <vector>

#include "../game/game-test-env.h"
#include "bitmap.h"
#include "components/ui-comp.h"
#include "framework-stubs.h"
#include "lua/lua-manager.h"
#include "screens/screen.h"
#include "screens/ui-set.h"
#include "ui-comp-test-access.h"

namespace {

// Registered once: screens live for the run.
Screen *FixtureScreen() {
    static Screen *screen = [] {
        Screen *s = new Screen();
        s->SetName("WardrobeTest");
        return s;
    }();
    return screen;
}

class WardrobeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(env.booted);
        env.boot.core.clock.SetLocalDate(2014, 6, 1, 12, 0, 0);
    }
    void TearDown() override {
        if (L)
            g_LuaManager.CloseLuaState(L);
        Screen *screen = FixtureScreen();
        delete screen->DetachUISet();
    }

    // NONE draws nothing, CROWN has two effects, BARE has no bitmap, the fourth no id. The
    // pictures are files, in both sizes.
    void WriteItems() {
        for (const char *size : {"small", "medium"})
            for (const char *file : {"crown.png", "odd.png", "halo.png"})
                ASSERT_TRUE(env.WriteImage(std::string("items/") + size + "/" + file, 8, 8));
        ASSERT_TRUE(env.WriteDatabase(
            "items/items.xml",
            "<array id=\"items\">\n"
            " <node id=\"NONE\" name=\"Bare head\" bitmap=\"!\" />\n"
            " <node id=\"CROWN\" name=\"Crown\" desc=\"Gold\" bitmap=\"crown.png\""
            " effect=\"EXTRA_ROCK,SHOW_AIM\" />\n"
            " <node id=\"BARE\" name=\"No picture\" />\n"
            " <node name=\"Nameless\" bitmap=\"odd.png\" />\n"
            " <node id=\"HALO\" bitmap=\"halo.png\" effect=\"SHOW_AIM\" />\n"
            "</array>\n"));
    }

    std::string Lua(const std::string &chunk) {
        if (!L)
            L = g_LuaManager.CreateLuaState();
        lua_settop(L, 0);
        if (luaL_dostring(L, ("return tostring(" + chunk + ")").c_str()) != 0)
            return std::string("error: ") + lua_tostring(L, -1);
        return lua_tostring(L, -1);
    }

    static std::vector<std::string> Registered() {
        std::vector<std::string> names;
        for (const StubCall &call : FrameworkStubs::Calls("Console_AddCommand"))
            if (call.text.compare(0, 9, "Wardrobe_") == 0)
                names.push_back(call.text);
        return names;
    }

    // A component of the fixture screen, a child of the parent when one is given.
    UIComp *AddComp(const char *name, UIComp *parent, float x, float y) {
        Screen *screen = FixtureScreen();
        if (screen->GetUISet() == nullptr) {
            screen->AttachUISet(new UISet("ui/wardrobe-test.lua"));
        }
        UIComp *comp = new UIComp();
        comp->SetName(name);
        UICompTestAccess(comp).scale_type = UICOMP_SCALE_ACTUAL_SIZE;
        comp->SetParent(parent);
        comp->MoveTo(Vector3(x, y, 0.0f));
        screen->GetUISet()->AddComp(comp);
        return comp;
    }

    GameTestEnv env;
    lua_State *L = nullptr;
};

TEST_F(WardrobeTest, ItemsAreReadInFileOrderAndOneWithoutIdOrBitmapKeepsItsSlot) {
    WriteItems();
    ASSERT_TRUE(g_Wardrobe.Initialize());
    ASSERT_EQ(5, g_Wardrobe.GetItemCount());
    // Absent texts read "", never null.
    struct Expected {
        const char *id, *name, *desc, *small, *medium;
    } expected[] = {
        {"NONE", "Bare head", "", "!NONE", "!NONE"},
        {"CROWN", "Crown", "Gold", "items/small/crown.png", "items/medium/crown.png"},
        {"BARE", "No picture", "", "!NONE", "!NONE"},
        {"", "Nameless", "", "items/small/odd.png", "items/medium/odd.png"},
        {"HALO", "", "", "items/small/halo.png", "items/medium/halo.png"},
    };
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        const WardrobeItem *item = g_Wardrobe.GetItemByIndex(i);
        ASSERT_NE(nullptr, item);
        EXPECT_STREQ(expected[i].id, item->id.Get());
        EXPECT_STREQ(expected[i].name, item->name.Get());
        EXPECT_STREQ(expected[i].small, item->small_bitmap->name);
        EXPECT_STREQ(expected[i].medium, item->medium_bitmap->name);
        EXPECT_STREQ(expected[i].desc, item->desc.Get());
    }
    for (const KvRecorder::Call &call : env.Calls("LoadBitmap")) {
        EXPECT_EQ(4.0, call.numbers.at(0)) << call.text;
    }
    EXPECT_EQ(
        (std::vector<std::string>{"Wardrobe::Initialize item 2 of 'items/items.xml' has no bitmap",
                                  "Wardrobe::Initialize item 3 of 'items/items.xml' has no id"}),
        env.Logs(KV_LOG_WARNING));
    EXPECT_EQ(nullptr, g_Wardrobe.GetItemByIndex(-1));
    EXPECT_EQ(nullptr, g_Wardrobe.GetItemByIndex(5));
    EXPECT_EQ(4, g_Wardrobe.GetItemIndex("HALO"));
    EXPECT_EQ(-1, g_Wardrobe.GetItemIndex("halo"));
    EXPECT_EQ(nullptr, g_Wardrobe.GetItem(nullptr));
    EXPECT_EQ((std::vector<std::string>{"Wardrobe_IsActiveItem", "Wardrobe_SetActiveItem",
                                        "Wardrobe_GetActiveItemBitmapSmall"}),
              Registered());

    EXPECT_FALSE(g_Wardrobe.Initialize()) << "once per run";
    EXPECT_EQ(5, g_Wardrobe.GetItemCount());
    EXPECT_EQ(3u, Registered().size());
}

// At the orderly shutdown each item gives back its two pictures and the items are forgotten; a
// next start reads them again. Where the mouth sits was measured on the wardrobe screen, which
// stays loaded, and stays too.
TEST_F(WardrobeTest, TheShutdownGivesBackTheItemsPicturesAndANextStartReadsThemAgain) {
    WriteItems();
    ASSERT_TRUE(g_Wardrobe.Initialize());
    UIComp *head = AddComp("HEAD", nullptr, 0.5f, 0.5f);
    UICompTestAccess(head).width = UICompTestAccess(head).height = 200.0f;
    AddComp("HEAD_MOUTH", head, 0.0f, 0.1f);
    g_Wardrobe.UpdateAttachOffsets(FixtureScreen());
    ASSERT_NEAR(20.0f, g_Wardrobe.GetMouthOffset().y, 1e-4f);
    KvBitmap *small = g_Wardrobe.GetItem("CROWN")->small_bitmap;
    KvBitmap *medium = g_Wardrobe.GetItem("HALO")->medium_bitmap;
    EXPECT_EQ(1, small->ref_count);
    EXPECT_EQ(1, medium->ref_count);

    g_Wardrobe.Shutdown();
    EXPECT_EQ(0, small->ref_count);
    EXPECT_EQ(0, medium->ref_count);
    EXPECT_FALSE(g_Wardrobe.IsInitialized());
    EXPECT_EQ(0, g_Wardrobe.GetItemCount());
    EXPECT_NEAR(20.0f, g_Wardrobe.GetMouthOffset().y, 1e-4f);
    ASSERT_TRUE(g_Wardrobe.Initialize());
    EXPECT_EQ(5, g_Wardrobe.GetItemCount());
    EXPECT_EQ(1, g_Wardrobe.GetItem("CROWN")->small_bitmap->ref_count);
}

TEST_F(WardrobeTest, WithoutTheFileOrItsArrayTheWardrobeStaysEmptyAndSilentToLua) {
    for (const char *arrays :
         {"", "<array id=\"things\">\n <node id=\"CROWN\" bitmap=\"c.png\" />\n</array>\n"}) {
        SCOPED_TRACE(arrays);
        if (*arrays) {
            ASSERT_TRUE(env.WriteDatabase("items/items.xml", arrays));
        }
        EXPECT_FALSE(g_Wardrobe.Initialize());
        EXPECT_FALSE(g_Wardrobe.IsInitialized());
        EXPECT_EQ(0, g_Wardrobe.GetItemCount());
        EXPECT_TRUE(Registered().empty());
    }
}

// Without a choice the default item is worn, worked out from the map and the day each time it is
// asked for: "DEFAULT" forgets the choice rather than storing the item of the moment.
TEST_F(WardrobeTest, TheDefaultItemIsThePumpkinStemOnTheHalloweenMapOrInItsSeasonEachTime) {
    WriteItems();
    ASSERT_TRUE(g_Wardrobe.Initialize());
    g_Wardrobe.SetActiveItem("HALO");
    g_Wardrobe.SetActiveItem("DEFAULT");
    EXPECT_EQ(nullptr, env.profile.GetValue("WARDROBE", "active_item", "value"));
    EXPECT_EQ(nullptr, g_Wardrobe.GetChosenItemId());
    struct Case {
        const char *map; // null: the profile names none
        int month, day;
        const char *worn;
    } cases[] = {
        {"map-halloween", 6, 1, "PUMPKIN_STEM"},
        {"map-1", 10, 30, "PUMPKIN_STEM"},
        {"map-1", 12, 1, "CROWN"},
        {"map-2", 6, 1, "CROWN"},
        {nullptr, 6, 1, "CROWN"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.map ? c.map : "(no map)") + " " + std::to_string(c.month) + "/" +
                     std::to_string(c.day));
        env.profile.RemoveCategory("worldmap");
        if (c.map)
            env.profile.SetValue("worldmap", "current_map", "value", c.map);
        env.boot.core.clock.SetLocalDate(2014, c.month, c.day, 12, 0, 0);
        EXPECT_STREQ(c.worn, g_Wardrobe.GetDefaultItemId());
        EXPECT_STREQ(c.worn, g_Wardrobe.GetActiveItemId());
        EXPECT_TRUE(g_Wardrobe.IsActiveItem(c.worn));
        EXPECT_EQ(nullptr, env.profile.GetValue("WARDROBE", "active_item", "value"));
    }
    // Any other word is a choice, stored as it is.
    for (const char *id : {"NONE", "FEZ", "default"}) {
        g_Wardrobe.SetActiveItem(id);
        EXPECT_STREQ(id, g_Wardrobe.GetActiveItemId());
        EXPECT_STREQ(id, env.profile.GetValue("WARDROBE", "active_item", "value"));
    }
    g_Wardrobe.SetActiveItem(nullptr);
    EXPECT_STREQ("default", g_Wardrobe.GetActiveItemId()) << "a null id changes nothing";
    EXPECT_FALSE(g_Wardrobe.IsActiveItem(nullptr));
}

// The item worn by default is in the wardrobe whether found or not; chosen, it is the player's
// for good, also after its season. A default item a profile holds as its choice but never found
// was stored in place of a choice: the default of the day is worn instead.
TEST_F(WardrobeTest, TheDefaultItemCanBeChosenAndAStoredDefaultNeverFoundIsNoChoice) {
    WriteItems();
    ASSERT_TRUE(g_Wardrobe.Initialize());
    env.boot.core.clock.SetLocalDate(2014, 10, 30, 12, 0, 0);
    EXPECT_TRUE(g_Wardrobe.IsItemChoosable("PUMPKIN_STEM"));
    EXPECT_FALSE(g_Wardrobe.IsItemChoosable("CROWN"));
    EXPECT_FALSE(g_Wardrobe.IsItemChoosable("HALO"));
    g_Wardrobe.SetItemFound("HALO");
    EXPECT_TRUE(g_Wardrobe.IsItemChoosable("HALO"));

    struct Case {
        const char *stored;
        bool found;
        const char *worn_in_season, *worn_after;
    } cases[] = {
        {"PUMPKIN_STEM", false, "PUMPKIN_STEM", "CROWN"},
        {"PUMPKIN_STEM", true, "PUMPKIN_STEM", "PUMPKIN_STEM"},
        {"CROWN", false, "PUMPKIN_STEM", "CROWN"},
        {"CROWN", true, "CROWN", "CROWN"},
        {"HALO", false, "HALO", "HALO"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.stored) + (c.found ? " found" : ""));
        env.profile.RemoveCategory("items");
        env.profile.SetValue("WARDROBE", "active_item", "value", c.stored);
        if (c.found)
            g_Wardrobe.SetItemFound(c.stored);
        EXPECT_STREQ(c.worn_in_season, g_Wardrobe.GetActiveItemId());
        env.boot.core.clock.SetLocalDate(2014, 12, 1, 12, 0, 0);
        EXPECT_STREQ(c.worn_after, g_Wardrobe.GetActiveItemId());
        env.boot.core.clock.SetLocalDate(2014, 10, 30, 12, 0, 0);
    }

    // Chosen in its season, the stem stays the player's afterwards.
    env.profile.RemoveCategory("items");
    g_Wardrobe.SetActiveItem("PUMPKIN_STEM");
    EXPECT_TRUE(g_Wardrobe.IsItemFound("PUMPKIN_STEM"));
    env.boot.core.clock.SetLocalDate(2014, 12, 1, 12, 0, 0);
    EXPECT_STREQ("PUMPKIN_STEM", g_Wardrobe.GetActiveItemId());
    EXPECT_TRUE(g_Wardrobe.IsItemChoosable("PUMPKIN_STEM"));
    EXPECT_TRUE(g_Wardrobe.IsItemChoosable("CROWN"));
}

// A screen or a level may put an item on for a while: it is worn, and its effects count, in place
// of the player's choice, which the profile keeps and which comes back when the item comes off.
TEST_F(WardrobeTest, AnItemPutOnForAWhileLeavesThePlayersChoiceInTheProfile) {
    WriteItems();
    ASSERT_TRUE(g_Wardrobe.Initialize());
    g_Wardrobe.SetActiveItem("HALO");
    g_Wardrobe.ForceItem("CROWN");
    EXPECT_STREQ("CROWN", g_Wardrobe.GetActiveItemId());
    EXPECT_TRUE(g_Wardrobe.IsActiveItem("CROWN"));
    EXPECT_TRUE(g_Wardrobe.HasEffect("EXTRA_ROCK"));
    EXPECT_STREQ("HALO", g_Wardrobe.GetChosenItemId());
    EXPECT_STREQ("HALO", env.profile.GetValue("WARDROBE", "active_item", "value"));
    EXPECT_EQ("items/small/crown.png", Lua("Wardrobe_GetActiveItemBitmapSmall()"));

    g_Wardrobe.ForceItem(nullptr);
    EXPECT_STREQ("HALO", g_Wardrobe.GetActiveItemId());
    EXPECT_FALSE(g_Wardrobe.HasEffect("EXTRA_ROCK"));
    EXPECT_TRUE(g_Wardrobe.HasEffect("SHOW_AIM"));

    // Taking an item off shows the choice, or the default item when there is none; nothing is
    // stored for the player who has chosen none.
    struct Case {
        const char *chosen; // null: none
        const char *worn;
    } cases[] = {{"HALO", "HALO"}, {"NONE", "NONE"}, {nullptr, "CROWN"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen ? c.chosen : "(nothing chosen)");
        env.profile.RemoveCategory("WARDROBE");
        if (c.chosen)
            g_Wardrobe.SetActiveItem(c.chosen);
        g_Wardrobe.ForceItem("NONE");
        EXPECT_STREQ("NONE", g_Wardrobe.GetActiveItemId());
        g_Wardrobe.WearChoice();
        EXPECT_STREQ(c.worn, g_Wardrobe.GetActiveItemId());
        EXPECT_STREQ(c.chosen, g_Wardrobe.GetChosenItemId());
    }

    // A choice made while an item is put on, from Lua as on the wardrobe screen, is worn at once.
    g_Wardrobe.ForceItem("MUSTACHE");
    EXPECT_EQ("0", Lua("select('#', Wardrobe_SetActiveItem(\"HALO\"))"));
    EXPECT_STREQ("HALO", g_Wardrobe.GetActiveItemId());
    EXPECT_EQ(nullptr, g_Wardrobe.GetForcedItemId());
    EXPECT_TRUE(g_Wardrobe.HasEffect("SHOW_AIM"));
}

TEST_F(WardrobeTest, AnEffectIsOneWholeWordOfTheWornItemsListOrElseOfTheLevels) {
    WriteItems();
    ASSERT_TRUE(g_Wardrobe.Initialize());
    g_Wardrobe.SetLevelEffects("LOW_GRAVITY");
    struct Case {
        const char *worn; // null: nothing chosen
        const char *name;
        bool has;
    } cases[] = {
        {"CROWN", "EXTRA_ROCK", true},
        {"CROWN", "SHOW_AIM", true},
        {"CROWN", "LOW_GRAVITY", true},
        {"CROWN", "EXTRA", false},
        {"CROWN", " SHOW_AIM", false},
        {"CROWN", "SHOW_AIM ", false},
        {"CROWN", "", false},
        {"CROWN", nullptr, false},
        {"NONE", "LOW_GRAVITY", true},
        {"NONE", "SHOW_AIM", false},
        {"FEZ", "LOW_GRAVITY", true},
        {"FEZ", "EXTRA_ROCK", false},
        // Nothing chosen: the default item, the crown here, with its effects.
        {nullptr, "SHOW_AIM", true},
        {nullptr, "LOW_GRAVITY", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.worn ? c.worn : "(nothing chosen)") + " '" +
                     (c.name ? c.name : "(null)") + "'");
        env.profile.RemoveCategory("WARDROBE");
        if (c.worn)
            g_Wardrobe.SetActiveItem(c.worn);
        EXPECT_EQ(c.has, g_Wardrobe.HasEffect(c.name));
    }
    g_Wardrobe.SetActiveItem("CROWN");
    EXPECT_STREQ("EXTRA_ROCK,SHOW_AIM", g_Wardrobe.GetActiveItemEffect());
    g_Wardrobe.SetActiveItem("FEZ");
    EXPECT_EQ(nullptr, g_Wardrobe.GetActiveItemEffect());

    // A long list is read whole: the last of forty words still counts.
    std::string list;
    for (int i = 0; i < 39; i++)
        list += "SOME_LEVEL_MODIFIER_" + std::to_string(i) + ",";
    list += "SHRINK_ENEMIES";
    ASSERT_GT(list.size(), 600u);
    g_Wardrobe.SetLevelEffects(list.c_str());
    EXPECT_TRUE(g_Wardrobe.HasEffect("SHRINK_ENEMIES"));
    EXPECT_TRUE(g_Wardrobe.HasEffect("SOME_LEVEL_MODIFIER_20"));
    EXPECT_FALSE(g_Wardrobe.HasEffect("SOME_LEVEL_MODIFIER"));
}

TEST_F(WardrobeTest, TheLuaFunctionsWearAndAnswerForTheWornItem) {
    WriteItems();
    ASSERT_TRUE(g_Wardrobe.Initialize());
    EXPECT_EQ("items/small/crown.png", Lua("Wardrobe_GetActiveItemBitmapSmall()"))
        << "nothing chosen: the default item";
    struct Case {
        const char *worn;
        const char *bitmap;
    } cases[] = {{"FEZ", "!NONE"}, {"NONE", "!NONE"}, {"CROWN", "items/small/crown.png"}};
    for (const Case &c : cases) {
        EXPECT_EQ("0", Lua(std::string("select('#', Wardrobe_SetActiveItem(\"") + c.worn + "\"))"));
        EXPECT_EQ(c.bitmap, Lua("Wardrobe_GetActiveItemBitmapSmall()")) << c.worn;
    }
    EXPECT_EQ("true", Lua("Wardrobe_IsActiveItem(\"CROWN\")"));
    EXPECT_EQ("false", Lua("Wardrobe_IsActiveItem(\"crown\")"));
    EXPECT_EQ("false", Lua("Wardrobe_IsActiveItem(nil)"));
    EXPECT_EQ("0", Lua("select('#', Wardrobe_SetActiveItem(\"DEFAULT\"))"));
    EXPECT_STREQ("CROWN", g_Wardrobe.GetActiveItemId());
    EXPECT_EQ("0", Lua("select('#', Wardrobe_SetActiveItem(12))"));
    EXPECT_STREQ("CROWN", g_Wardrobe.GetActiveItemId()) << "only a text names an item";
}

TEST_F(WardrobeTest, FoundItemsAreMarkedInTheProfile) {
    EXPECT_FALSE(g_Wardrobe.IsItemFound("HALO"));
    g_Wardrobe.SetItemFound("HALO");
    EXPECT_STREQ("1", env.profile.GetValue("items", "HALO", "found"));
    EXPECT_TRUE(g_Wardrobe.IsItemFound("HALO"));
    EXPECT_FALSE(g_Wardrobe.IsItemFound("CROWN"));
    g_Wardrobe.ClearItemFound("HALO");
    EXPECT_STREQ("0", env.profile.GetValue("items", "HALO", "found"));
    EXPECT_FALSE(g_Wardrobe.IsItemFound("HALO"));
}

TEST_F(WardrobeTest, AttachPointsAreMeasuredInTheUnscaledPixelsOfTheHead) {
    WriteItems();
    ASSERT_TRUE(g_Wardrobe.Initialize());
    // A head 400 pixels wide at scale 2: 200 of its own pixels, a quarter of it is 50.
    UIComp *head = AddComp("HEAD", nullptr, 0.5f, 0.5f);
    head->SetOwnScale(2.0f);
    UICompTestAccess(head).width = UICompTestAccess(head).height = 400.0f;
    UIComp *crown = AddComp("CROWN", head, 0.25f, -0.125f);
    crown->SetOffset(Vector3(0.1f, 0.2f, 0.0f));
    AddComp("HEAD_EYES", head, 0.0f, -0.05f);
    AddComp("HEAD_MOUTH", head, 0.0f, 0.1f);
    AddComp("NONE", nullptr, 0.1f, 0.1f); // no parent
    UIComp *flat = AddComp("FLAT", nullptr, 0.5f, 0.5f);
    flat->SetOwnScale(0.0f);
    AddComp("HALO", flat, 0.0f, -0.3f); // a parent without scale

    env.recorder->Clear();
    g_Wardrobe.UpdateAttachOffsets(FixtureScreen());
    struct Case {
        const char *id;
        Vector2 offset;
    } cases[] = {
        {"NONE", Vector2(0.0f, 0.0f)}, {"CROWN", Vector2(50.0f, -25.0f)},
        {"BARE", Vector2(0.0f, 0.0f)}, {"", Vector2(0.0f, 0.0f)},
        {"HALO", Vector2(0.0f, 0.0f)},
    };
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(cases[i].id);
        const WardrobeItem *item = g_Wardrobe.GetItemByIndex(i);
        EXPECT_NEAR(cases[i].offset.x, item->attach_offset.x, 1e-4f);
        EXPECT_NEAR(cases[i].offset.y, item->attach_offset.y, 1e-4f);
    }
    EXPECT_EQ(0.0f, crown->GetOffset().x) << "the offset of the moment is not measured";
    EXPECT_EQ(0.0f, crown->GetOffset().y);
    EXPECT_NEAR(-10.0f, g_Wardrobe.GetEyesOffset().y, 1e-4f);
    EXPECT_NEAR(20.0f, g_Wardrobe.GetMouthOffset().y, 1e-4f);
    std::vector<std::string> warnings;
    for (const char *id : {"NONE", "BARE", "", "HALO"})
        warnings.push_back(std::string("Unable to find attach offset for '") + id +
                           "' in screen 'WardrobeTest'");
    EXPECT_EQ(warnings, env.Logs(KV_LOG_WARNING));

    // Without a screen nothing is measured and nothing changes.
    env.recorder->Clear();
    g_Wardrobe.UpdateAttachOffsets(nullptr);
    EXPECT_NEAR(50.0f, g_Wardrobe.GetItem("CROWN")->attach_offset.x, 1e-4f);
    EXPECT_NEAR(20.0f, g_Wardrobe.GetMouthOffset().y, 1e-4f);
    EXPECT_EQ((std::vector<std::string>{"Wardrobe::UpdateAttachOffsets no screen"}),
              env.Logs(KV_LOG_WARNING));
}

} // namespace
