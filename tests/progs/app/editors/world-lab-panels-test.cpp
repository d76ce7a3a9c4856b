// The level editor's three panels over its world: the world panel's ammunition list and tags,
// the actor panel's flag check boxes (made when the UI file lacks one), its tags and the
// forcefield that follows the flags, and the palette's filtered row of cells, hover, tap and drag.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <string>
#include <vector>

#include "components/ui-comp-button.h"
#include "components/ui-comp-checkbox.h"
#include "components/ui-comp-editbox.h"
#include "components/ui-comp-textbox.h"
#include "components/ui-comp-touchfield.h"
#include "editors-env.h"
#include "korva-names.h"
#include "screen-world-lab-actor-parms-test-access.h"
#include "ui-comp-touchfield-test-access.h"

namespace {

class PanelsTest : public WorldLabEnv {
  protected:
    std::string Ammos() {
        UICompTextbox *text = screens().world_parms.GetComp<UICompTextbox>("Ammos");
        return text != nullptr && text->GetText() != nullptr ? text->GetText() : "<none>";
    }
    UICompCheckbox *Checkbox(Screen &screen, const std::string &name) {
        return screen.GetComp<UICompCheckbox>(name.c_str());
    }
    // A tank placed in the editor's world and picked.
    Actor *PickedTank() {
        Actor *tank = world().CreateActor(g_ShapeCache.GetShape("actors/enemy-tank.xml"),
                                          Vector2(2.0f, -2.0f), 0.0f, 1.0f, LAYER_FOREGROUND);
        ScreenWorldLabTestAccess(lab()).selected_actor = tank;
        return tank;
    }
};

// Every property the shipped UI files set is one their components know, and every file and
// template they name is there.
TEST_F(EditorsEnv, TheEditorsUIFilesLoadWithoutAWarning) {
    EditorScreens &s = screens();
    for (Screen *screen : std::vector<Screen *>{&s.object_lab, &s.world_lab, &s.world_parms,
                                                &s.actor_parms, &s.object_selector}) {
        boottree::ForgetScreen(screen);
        recorder->Clear();
        ASSERT_TRUE(g_ScreenManager.PreloadScreen(screen));
        ASSERT_NE(nullptr, screen->GetUISet()) << screen->GetName();
        EXPECT_EQ(std::vector<std::string>{}, Texts("Popup")) << screen->GetName();
    }
}

TEST_F(PanelsTest, TheWorldPanelShowsTheTagsAndOneButtonPerAmmunition) {
    world().SetWorldTags("BOSS_FIGHT");
    ScreenWorldLabParms &panel = screens().world_parms;
    Push(panel);
    EXPECT_EQ(5.0f, panel.GetEnterSpeed());
    EXPECT_EQ(5.0f, panel.GetLeaveSpeed());
    EXPECT_STREQ("BOSS_FIGHT", panel.GetComp<UICompEditbox>("Tags")->GetText());
    EXPECT_EQ("Ammos: ROCK", Ammos());
    const struct {
        const char *button;
        bool visible;
        const char *icon;
    } buttons[] = {{"Ammo1", true, "actors/gfx/ammo-rock.png"},
                   {"Ammo2", true, "actors/gfx/enemy-tank.png"},
                   {"Ammo3", false, nullptr},
                   {"Ammo4", false, nullptr}};
    for (const auto &b : buttons) {
        UICompButton *button = panel.GetComp<UICompButton>(b.button);
        ASSERT_NE(nullptr, button);
        EXPECT_EQ(b.visible, !button->IsHidden()) << b.button;
        if (b.icon != nullptr) {
            ASSERT_NE(nullptr, button->GetIcon()) << b.button;
            EXPECT_STREQ(b.icon, button->GetIcon()->name);
        }
    }

    // The tags typed in are the world's on OK, which closes the panel.
    panel.GetComp<UICompEditbox>("Tags")->SetText("%s", "HARDCORE");
    ASSERT_TRUE(Click(panel, "OK"));
    EXPECT_STREQ("HARDCORE", world().GetWorldTags().CStr());
    EXPECT_TRUE(panel.IsLeaving());
}

TEST_F(PanelsTest, AmmunitionIsAddedAtTheEndAndRemovedFromIt) {
    ScreenWorldLabParms &panel = screens().world_parms;
    Push(panel);
    world().SetAmmos("");
    const struct {
        const char *button;
        const char *list;
    } steps[] = {{"Ammo1", "ROCK"},           {"Ammo1", "ROCK,ROCK"},      {"Ammo3", "ROCK,ROCK"},
                 {"Ammo2", "ROCK,ROCK,TANK"}, {"RemoveAmmo", "ROCK,ROCK"}, {"RemoveAmmo", "ROCK"},
                 {"RemoveAmmo", ""},          {"RemoveAmmo", ""}};
    for (const auto &s : steps) {
        ASSERT_TRUE(Click(panel, s.button));
        EXPECT_STREQ(s.list, world().GetAmmos()) << s.button;
        EXPECT_EQ(std::string("Ammos: ") + s.list, Ammos());
    }
    // A list ending in a comma takes no second one.
    world().SetAmmos("ROCK,");
    ASSERT_TRUE(Click(panel, "Ammo2"));
    EXPECT_STREQ("ROCK,TANK", world().GetAmmos());
}

TEST_F(PanelsTest, BothPanelsRecalculateTheBoundsFromTheTerrain) {
    for (Screen *panel : std::vector<Screen *>{&screens().world_parms, &screens().actor_parms}) {
        world().SetWorldBounds(WorldRect(-1.0f, -1.0f, 1.0f, 1.0f));
        recorder->Clear();
        Push(*panel);
        ASSERT_TRUE(Click(*panel, "CalculateBounds"));
        // The hill's 400 pixels at (0, 3): 13.3 world units each side.
        EXPECT_NEAR(-200.0f / 30.0f, world().GetWorldBounds().x1, 1e-4);
        EXPECT_NEAR(200.0f / 30.0f, world().GetWorldBounds().x2, 1e-4);
        EXPECT_NEAR(1024.0f / 400.0f, world().GetZoom(), 1e-4) << "fitted";
        std::vector<KvRecorder::Call> popups = recorder->Calls("Popup");
        ASSERT_EQ(1u, popups.size());
        EXPECT_EQ("New bounds calculated.", popups[0].text);
        EXPECT_EQ(KV_LOG_INFO, popups[0].numbers[0]);

        // Without the terrain there is nothing to take bounds from: bounds and view stay, and
        // the popup says so instead.
        WorldRect before = world().GetWorldBounds();
        float zoom = world().GetZoom();
        ASSERT_EQ(1, world().GetActors().Count());
        world().DestroyActor(world().GetActors()[0]);
        recorder->Clear();
        ASSERT_TRUE(Click(*panel, "CalculateBounds"));
        EXPECT_EQ(before.x1, world().GetWorldBounds().x1);
        EXPECT_EQ(before.y1, world().GetWorldBounds().y1);
        EXPECT_EQ(before.x2, world().GetWorldBounds().x2);
        EXPECT_EQ(before.y2, world().GetWorldBounds().y2);
        EXPECT_EQ(zoom, world().GetZoom());
        EXPECT_EQ(0, Count("Popup", "New bounds calculated."));
        ASSERT_EQ(1u, recorder->Calls("Popup").size());
        EXPECT_NE(std::string::npos, recorder->Calls("Popup")[0].text.find("has no terrain"));

        g_ScreenManager.PopScreen(panel, false);
        g_ScreenManager.UpdateStack(0.0f);
        world().LoadWorld(ScreenWorldLab::kLevelTemplate);
    }
}

TEST_F(PanelsTest, TheWorldPanelLeavesItsButtonsWithoutTheAmmunitionArray) {
    // The developer's own ammos.xml without the array: read instead of the packed one.
    ASSERT_TRUE(boot.core.tree.WriteRes("data/ammos.xml",
                                        editorsenv::Database(editorsenv::Array("other", {}))));
    g_DataMan.UnloadDatabase("ammos.xml");
    ScreenWorldLabParms &panel = screens().world_parms;
    Push(panel);
    EXPECT_TRUE(panel.GetComp("Ammo1")->IsHidden());
    EXPECT_EQ(nullptr, panel.GetComp<UICompButton>("Ammo1")->GetIcon());
    ASSERT_TRUE(Click(panel, "Ammo1"));
    EXPECT_STREQ("ROCK", world().GetAmmos());
}

TEST_F(PanelsTest, TheActorPanelShowsThePickedActorsFlags) {
    Actor *tank = PickedTank();
    tank->AddFlags(ActorFlags::IMMORTAL);
    ScreenWorldLabActorParms &panel = screens().actor_parms;
    Push(panel);
    EXPECT_EQ(tank, ScreenWorldLabActorParmsTestAccess(panel).actor);
    EXPECT_STREQ("REQUIRED_TARGET,IMMORTAL", panel.GetComp<UICompEditbox>("Tags")->GetText());
    for (const char *flag : {"SENSOR", "IMMORTAL", "REQUIRED_TARGET", "AMMO"}) {
        UICompCheckbox *box = Checkbox(panel, std::string("FLAG_") + flag);
        ASSERT_NE(nullptr, box) << flag;
        EXPECT_STREQ(flag, box->GetText());
        EXPECT_EQ(tank->HasFlag(Actor::GetFlagFromString(flag)) ? 1 : 0, box->GetValue()) << flag;
    }
    for (const std::string &line : Texts("Print"))
        EXPECT_EQ(std::string::npos, line.find("Missing checkbox")) << "the file has them all";

    // Its picture where the UI draws it.
    recorder->Clear();
    panel.Draw(0.016f);
    Vector2 at = g_ScreenManager.GetCompPosition(panel.GetComp("Preview"));
    bool drawn = false;
    for (const KvRecorder::Call &call : recorder->Calls("DrawBitmapRS"))
        drawn = drawn || (call.text == "actors/gfx/enemy-tank.png" && call.numbers[0] == at.x &&
                          call.numbers[1] == at.y);
    EXPECT_TRUE(drawn);
}

TEST_F(PanelsTest, AFlagWithoutItsCheckboxGetsOneInTheAligner) {
    std::string ui = TempTree::Read(boot.core.tree.ResPath("ui/labs/world-lab-actor-parms.lua"));
    size_t at = ui.find(", \"AMMO\"}");
    ASSERT_NE(std::string::npos, at);
    ui.erase(at, 8);
    ASSERT_TRUE(boot.core.tree.WriteRes("ui/labs/world-lab-actor-parms.lua", ui));
    Actor *tank = PickedTank();
    tank->AddFlags(ActorFlags::AMMO);
    ScreenWorldLabActorParms &panel = screens().actor_parms;
    Push(panel);
    EXPECT_EQ(1, Count("Print", "Missing checkbox for flag AMMO"));
    UICompCheckbox *box = Checkbox(panel, "FLAG_AMMO");
    ASSERT_NE(nullptr, box);
    ASSERT_NE(nullptr, box->GetParent());
    EXPECT_STREQ("aligner", box->GetParent()->GetName());
    EXPECT_STREQ("EditorCheckbox", box->GetTemplate()->GetName());
    EXPECT_FALSE(box->IsLocalized());
    EXPECT_EQ(1, box->GetValue());
    EXPECT_STREQ("AMMO", box->GetText());
}

// The boxes invert the flags at once and the "Tags" words follow; the forcefield shows while a
// forcefield flag is set.
TEST_F(PanelsTest, FlagsToggleAndTheForcefieldFollowsThem) {
    Actor *tank = PickedTank();
    ScreenWorldLabActorParms &panel = screens().actor_parms;
    Push(panel);
    const struct {
        const char *box;
        uint32_t flags;
        float alpha;
    } clicks[] = {
        {"FLAG_FORCEFIELD", ActorFlags::REQUIRED_TARGET | ActorFlags::FORCEFIELD, 1.0f},
        {"FLAG_FORCEFIELD", ActorFlags::REQUIRED_TARGET, 0.0f},
        {"FLAG_DOUBLE_FORCEFIELD", ActorFlags::REQUIRED_TARGET | ActorFlags::DOUBLE_FORCEFIELD,
         1.0f},
        {"FLAG_REQUIRED_TARGET", ActorFlags::DOUBLE_FORCEFIELD, 1.0f},
    };
    for (const auto &c : clicks) {
        ASSERT_TRUE(Click(panel, c.box));
        EXPECT_EQ(c.flags, tank->GetFlags()) << c.box;
        EXPECT_EQ(c.alpha, tank->GetForcefieldAlpha()) << c.box;
        EXPECT_EQ(tank->HasFlag(Actor::GetFlagFromString(c.box + 5)) ? 1 : 0,
                  Checkbox(panel, c.box)->GetValue());
        EXPECT_STREQ(Actor::GetStringFromFlags(tank->GetFlags()).CStr(),
                     panel.GetComp<UICompEditbox>("Tags")->GetText());
    }

    // OK takes the words typed in, keeping the HARDCORE mark, which has no word.
    tank->AddFlags(ActorFlags::HARDCORE_DECORATION);
    panel.GetComp<UICompEditbox>("Tags")->SetText("%s", "IMMORTAL,FORCEFIELD");
    ASSERT_TRUE(Click(panel, "OK"));
    EXPECT_EQ(ActorFlags::IMMORTAL | ActorFlags::FORCEFIELD | ActorFlags::HARDCORE_DECORATION,
              tank->GetFlags());
    EXPECT_EQ(1.0f, tank->GetForcefieldAlpha());
    EXPECT_TRUE(panel.IsLeaving());
}

// The Tags boxes take what is typed up to any tag list the game knows: every flag word of an
// actor, a level's tags; typing goes on after the words the box opens with.
TEST_F(PanelsTest, TheTagBoxesTakeEveryTagListTheGameKnows) {
    Actor *tank = PickedTank();
    const std::string every_flag = Actor::GetStringFromFlags(0xffffffffu).CStr();
    const std::string level_tags = "TUTORIAL,DESTROY_EVERYTHING,BOSS_FIGHT";
    auto type = [](UICompEditbox *box, const std::string &text) {
        for (char c : text)
            box->OnChar(c);
    };

    ScreenWorldLabActorParms &actor_panel = screens().actor_parms;
    Push(actor_panel);
    UICompEditbox *tags = actor_panel.GetComp<UICompEditbox>("Tags");
    ASSERT_NE(nullptr, tags);
    EXPECT_STREQ("REQUIRED_TARGET", tags->GetText());
    type(tags, ",IMMORTAL");
    EXPECT_STREQ("REQUIRED_TARGET,IMMORTAL", tags->GetText());
    tags->SetText("%s", "");
    type(tags, every_flag);
    EXPECT_EQ(every_flag, tags->GetText());
    ASSERT_TRUE(Click(actor_panel, "OK"));
    EXPECT_EQ(every_flag, Actor::GetStringFromFlags(tank->GetFlags()).CStr());
    g_ScreenManager.PopScreen(&actor_panel, false);
    g_ScreenManager.UpdateStack(0.0f);

    ScreenWorldLabParms &world_panel = screens().world_parms;
    world().SetWorldTags("");
    Push(world_panel);
    tags = world_panel.GetComp<UICompEditbox>("Tags");
    ASSERT_NE(nullptr, tags);
    type(tags, level_tags);
    ASSERT_TRUE(Click(world_panel, "OK"));
    EXPECT_EQ(level_tags, world().GetWorldTags().CStr());
}

TEST_F(PanelsTest, WithoutAPickedActorTheActorPanelChangesNothing) {
    ScreenWorldLabActorParms &panel = screens().actor_parms;
    Push(panel);
    EXPECT_EQ(nullptr, ScreenWorldLabActorParmsTestAccess(panel).actor);
    ASSERT_TRUE(Click(panel, "FLAG_IMMORTAL"));
    EXPECT_EQ(0, Checkbox(panel, "FLAG_IMMORTAL")->GetValue());
    ASSERT_TRUE(Click(panel, "OK"));
    EXPECT_TRUE(panel.IsLeaving());
}

class PaletteTest : public PanelsTest {
  protected:
    void SetUp() override {
        PanelsTest::SetUp();
        if (HasFatalFailure())
            return;
        lab().SetMode(ScreenWorldLab::ModeEdit);
        Push(palette());
        recorder->Clear();
    }
    static ScreenWorldLabObjectSelector &palette() { return screens().object_selector; }
    bool Input(KvEvent event) { return palette().OnInputEvent(&event); }
    // The bitmap names the row draws, in order.
    std::vector<std::string> RowBitmaps() {
        recorder->Clear();
        palette().DrawPalette();
        std::vector<std::string> names;
        for (const KvRecorder::Call &call : recorder->Calls("DrawBitmapRS"))
            names.push_back(call.text);
        return names;
    }
};

TEST_F(PaletteTest, OpeningThePaletteShowsEveryShapeInARowForPlacing) {
    EXPECT_EQ(ScreenWorldLab::ModeCreate, ScreenWorldLabTestAccess(lab()).mode);
    ASSERT_NE(nullptr, ScreenWorldLabObjectSelectorTestAccess(palette()).strip);
    EXPECT_EQ(64.0f, ScreenWorldLabObjectSelectorTestAccess(palette()).cell_size);
    EXPECT_EQ(5.0f, palette().GetEnterSpeed());
    // The placing shape first (the preview), then the five cells.
    EXPECT_EQ((std::vector<std::string>{"actors/gfx/ammo-rock.png", "actors/gfx/ammo-rock.png",
                                        "actors/gfx/enemy-tank.png", "actors/gfx/terrain-hill.png",
                                        "actors/gfx/wood-eight.png", "actors/gfx/deco-cloud.png"}),
              RowBitmaps());
    EXPECT_EQ(5.0f * 64.0f,
              UICompTouchFieldTestAccess(ScreenWorldLabObjectSelectorTestAccess(palette()).strip)
                  .content_width);
    // The hill is shown at most 60 pixels wide; the rock as it is.
    std::vector<KvRecorder::Call> drawn = recorder->Calls("DrawBitmapRS");
    EXPECT_NEAR(60.0 / 400.0, drawn[3].numbers[3], 1e-6);
    EXPECT_EQ(1.0, drawn[1].numbers[3]);
    // The chosen shape's cell is framed.
    Vector2 c = palette().GetCellCenter(0);
    std::vector<KvRecorder::Call> lines = recorder->Calls("DrawLine");
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ((std::vector<double>{c.x - 32, c.y - 32, c.x + 32, c.y - 32}), lines[0].numbers);
}

TEST_F(PaletteTest, AClearedFilterTakesItsShapesOutOfTheRow) {
    Vector2 wood_before = palette().GetCellCenter(3);
    ASSERT_TRUE(Click(palette(), "FILTER_TERRAIN"));
    EXPECT_EQ(0, palette().GetComp<UICompCheckbox>("FILTER_TERRAIN")->GetValue());
    std::vector<std::string> row = RowBitmaps();
    EXPECT_EQ((std::vector<std::string>{"actors/gfx/ammo-rock.png", "actors/gfx/ammo-rock.png",
                                        "actors/gfx/enemy-tank.png", "actors/gfx/wood-eight.png",
                                        "actors/gfx/deco-cloud.png"}),
              row);
    EXPECT_EQ(4.0f * 64.0f,
              UICompTouchFieldTestAccess(ScreenWorldLabObjectSelectorTestAccess(palette()).strip)
                  .content_width);
    // The wood is now the third cell, one cell further left.
    ASSERT_TRUE(Input(Pointer(KV_EVENT_POINTER_MOVE, wood_before.x - 64.0f, wood_before.y)));
    EXPECT_STREQ("actors/wood-eight.xml", lab().GetPlacingShape()->GetName());
    ASSERT_TRUE(Click(palette(), "FILTER_TERRAIN"));
    EXPECT_EQ(5.0f * 64.0f, palette().GetContentWidth());
}

TEST_F(PaletteTest, HoveringChoosesATapClosesADragDoesNot) {
    Vector2 tank = palette().GetCellCenter(1);
    // Cells are 64 wide: 31.9 off the centre is inside, 32 is not.
    ASSERT_TRUE(Input(Pointer(KV_EVENT_POINTER_MOVE, tank.x + 31.0f, tank.y - 31.0f)));
    EXPECT_STREQ("actors/enemy-tank.xml", lab().GetPlacingShape()->GetName());
    EXPECT_FALSE(palette().PickShapeAt(Vector2(tank.x, tank.y + 32.0f)));

    // A drag of the row by 4 pixels does not close it.
    ASSERT_TRUE(Input(Pointer(KV_EVENT_BUTTON_DOWN, tank.x, tank.y)));
    ASSERT_TRUE(Input(Pointer(KV_EVENT_BUTTON_UP, tank.x + 4.0f, tank.y)));
    EXPECT_FALSE(palette().IsLeaving());
    // A tap on a cell chooses it and closes the palette; a tap beside the row does not.
    Vector2 wood = palette().GetCellCenter(3);
    ASSERT_TRUE(Input(Pointer(KV_EVENT_BUTTON_DOWN, 900.0f, 100.0f)));
    ASSERT_TRUE(Input(Pointer(KV_EVENT_BUTTON_UP, 900.0f, 100.0f)));
    EXPECT_FALSE(palette().IsLeaving());
    ASSERT_TRUE(Input(Pointer(KV_EVENT_BUTTON_DOWN, wood.x, wood.y)));
    ASSERT_TRUE(Input(Pointer(KV_EVENT_BUTTON_UP, wood.x + 3.0f, wood.y)));
    EXPECT_STREQ("actors/wood-eight.xml", lab().GetPlacingShape()->GetName());
    EXPECT_TRUE(palette().IsLeaving());
    // While it leaves, nothing more is chosen.
    ASSERT_TRUE(Input(Pointer(KV_EVENT_POINTER_MOVE, tank.x, tank.y)));
    EXPECT_STREQ("actors/wood-eight.xml", lab().GetPlacingShape()->GetName());
}

// The shape picked is the editor's shape index too, by its actor file (not its cell, which a
// filter moves), so that A and Z step on from it once the palette is closed.
TEST_F(PaletteTest, AAndZStepOnFromTheShapePicked) {
    ASSERT_TRUE(Click(palette(), "FILTER_TERRAIN"));
    Vector2 wood = palette().GetCellCenter(2);
    ASSERT_TRUE(Input(Pointer(KV_EVENT_BUTTON_DOWN, wood.x, wood.y)));
    ASSERT_TRUE(Input(Pointer(KV_EVENT_BUTTON_UP, wood.x, wood.y)));
    EXPECT_STREQ("actors/wood-eight.xml", lab().GetPlacingShape()->GetName());
    EXPECT_STREQ("actors/wood-eight.xml",
                 g_ShapeCache.GetActorFileName(ScreenWorldLabTestAccess(lab()).shape_index).CStr());
    g_ScreenManager.PopScreen(&palette(), false);
    g_ScreenManager.UpdateStack(0.0f);
    ASSERT_EQ(&lab(), g_ScreenManager.PeekScreen(0));
    const struct {
        int key;
        const char *shape;
    } steps[] = {{'A', "actors/deco-cloud.xml"},
                 {'Z', "actors/wood-eight.xml"},
                 {'Z', "actors/terrain-hill.xml"}};
    for (const auto &step : steps) {
        KvEvent key = Key(step.key);
        ASSERT_TRUE(lab().OnInputEvent(&key));
        EXPECT_STREQ(step.shape, lab().GetPlacingShape()->GetName()) << (char)step.key;
    }
}

// A cell shows its shape whole: pictures wider or higher than 60 pixels are made smaller, so a
// terrain or a post stays inside its 64-pixel cell.
TEST_F(PaletteTest, PicturesStayInsideTheirCells) {
    KvBitmap *wood = g_ShapeCache.GetShape("actors/wood-eight.xml")->GetBitmap();
    ASSERT_NE(nullptr, wood);
    const int width = wood->width, height = wood->height;
    const struct {
        int width, height;
        double scale;
    } sizes[] = {{48, 48, 1.0}, {16, 90, 60.0 / 90}, {1560, 60, 60.0 / 1560}, {120, 240, 0.25}};
    for (const auto &size : sizes) {
        wood->width = size.width;
        wood->height = size.height;
        RowBitmaps();
        std::vector<KvRecorder::Call> drawn = recorder->Calls("DrawBitmapRS");
        ASSERT_EQ(6u, drawn.size());
        EXPECT_EQ("actors/gfx/wood-eight.png", drawn[4].text);
        EXPECT_NEAR(size.scale, drawn[4].numbers[3], 1e-6) << size.width << " x " << size.height;
    }
    wood->width = width;
    wood->height = height;
}

// The chosen shape's picture above the row fits the box "Preview" marks out: smaller pictures
// at their own size, larger ones scaled down with their proportions kept.
TEST_F(PaletteTest, ThePreviewFitsItsBoxAndIsNeverEnlarged) {
    KvBitmap *rock = g_ShapeCache.GetShape("actors/ammo-rock.xml")->GetBitmap();
    ASSERT_NE(nullptr, rock);
    ASSERT_EQ(rock, lab().GetPlacingShape()->GetBitmap());
    UIComp *box = palette().GetComp("Preview");
    ASSERT_NE(nullptr, box);
    const float w = box->GetWidth(), h = box->GetHeight();
    ASSERT_GT(w, 64.0f);
    const int width = rock->width, height = rock->height;
    const struct {
        int width, height;
        double scale;
    } sizes[] = {{24, 24, 1.0},
                 {1560, 60, w / 1560.0},
                 {120, 960, h / 960.0},
                 {2000, 2000, std::min(w, h) / 2000.0}};
    for (const auto &size : sizes) {
        rock->width = size.width;
        rock->height = size.height;
        RowBitmaps();
        std::vector<KvRecorder::Call> drawn = recorder->Calls("DrawBitmapRS");
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ("actors/gfx/ammo-rock.png", drawn[0].text);
        EXPECT_NEAR(box->GetCenter().x, drawn[0].numbers[0], 1e-3);
        EXPECT_NEAR(box->GetCenter().y, drawn[0].numbers[1], 1e-3);
        EXPECT_NEAR(size.scale, drawn[0].numbers[3], 1e-6) << size.width << " x " << size.height;
    }
    rock->width = width;
    rock->height = height;
}

TEST_F(PaletteTest, SpaceClosesThePaletteAndTheRowScrolls) {
    ScreenWorldLabObjectSelectorTestAccess(palette()).strip->SetValueX(64.0f);
    Vector2 first = palette().GetCellCenter(0);
    EXPECT_EQ(ScreenWorldLabObjectSelectorTestAccess(palette()).strip->GetStaticPosition().x -
                  64.0f,
              first.x);
    ASSERT_TRUE(Input(Key(KV_KEY_SPACE)));
    EXPECT_TRUE(palette().IsLeaving());
}

} // namespace
