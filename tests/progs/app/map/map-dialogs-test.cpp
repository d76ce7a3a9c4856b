// The world map's dialogs: the developer's cell dialog follows the cell's level file (created from
// the terrain's template, deleted with the map saved and read again), shows the cell's data and
// closes itself; the replay dialog plays the avatar's cell; the reset dialog, in developer mode,
// puts enemies back and takes Escape for Cancel, the replay dialog does not; both cell dialogs
// show the level's preview. (A player's reset is shown over the real program, in baron's tests.)
#include "map/map-dialogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../framework/screens/screen-test-input.h"
#include "../meta/front-end-env.h"
#include "components/ui-comp-textbox.h"
#include "data-man.h"
#include "game-baron-tumble-test-access.h"
#include "game/game-baron-tumble.h"
#include "game/wardrobe.h"
#include "korva-names.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "map/map-cell.h"
#include "map/terrain-types.h"
#include "map/world-map.h"
#include "physics/world-preview.h"
#include "screen-driver.h"
#include "screens/timeline-transition.h"
#include "test-bitmap.h"
#include "world-map-test-access.h"

namespace {

// The box the cell dialogs draw the level's preview into: 200 x 100 around the screen's middle.
const char kPreviewUI[] = "CreateComp ('Marker', 'Preview')\n"
                          "SetProperty ('marker.area_width', 200)\n"
                          "SetProperty ('marker.area_height', 100)\n"
                          "SetProperty ('align', 'HCENTER VCENTER')\n"
                          "SetProperty ('position', 0.5, 0.5)\n"
                          "SetProperty ('custom_draw', 1)\n";

// Every named component the dialogs look for, as the plainest kinds.
const char kEditCellUI[] = "for _, name in ipairs ({'Create', 'Play', 'Edit', 'Delete', 'OK'}) do\n"
                           "  CreateComp ('Button', name)\n"
                           "end\n"
                           "for _, name in ipairs ({'Cell', 'Terrain', 'Content', 'Tags', "
                           "'Action'}) do\n"
                           "  CreateComp ('Textbox', name)\n"
                           "  SetProperty ('localize', 0)\n"
                           "end\n";

class MapDialogsTest : public FrontEndTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Write("ui/edit-cell.lua", std::string(kEditCellUI) + kPreviewUI));
        ASSERT_TRUE(Write("ui/reset-progress.lua", "CreateComp ('Button', 'Reset')\n"
                                                   "CreateComp ('Button', 'Cancel')\n"));
        ASSERT_TRUE(Write("ui/replay-level.lua", std::string("CreateComp ('Button', 'Play')\n"
                                                             "CreateComp ('Button', 'Back')\n") +
                                                     kPreviewUI));
        ASSERT_TRUE(Write("data/terrains/grass/level-template.xml", "<root>grass</root>\n"));
        // The description the map screen reads when it reloads the map: 3 x 2 cells, the third
        // column in the second district.
        ASSERT_TRUE(Write("data/map-t/info.xml",
                          "<?xml version=\"1.0\"?>\n<root><array id=\"info\">\n"
                          "  <node id=\"map_width\" value=\"3\" />\n"
                          "  <node id=\"map_height\" value=\"2\" />\n"
                          "  <node id=\"district_size\" value=\"2x2\" />\n"
                          "  <node id=\"district_order\" value=\"0,1\" />\n"
                          "</array><array id=\"districts\">\n"
                          "  <node id=\"meadow\" effects=\"SHOW_AIM\" />\n"
                          "  <node id=\"marsh\" effects=\"LOW_GRAVITY,EXTRA_BOMB\" />\n"
                          "</array></root>\n"));
        // The game's data is searched in "data", as the packed data is.
        boot.config.application += " packages=\"data\"";
        Start("NO_MULTITHREADED_SAVING", "MOUSE", true,
              {R"(id="first" screens="ResetProgress")",
               R"(id="ISOLATED_LEVEL" screens="ReplayLevel")"});
        // A map of 3 x 2 cells whose cell (1, 0), in the second district, is on grass and holds
        // a location.
        WorldMapTestAccess(g_WorldMap).name = "map-t";
        WorldMapTestAccess(g_WorldMap).info_path = "map-t/info.xml";
        g_WorldMap.SetSize(3, 2, nullptr);
        grass.id = "grass";
        sand.id = "sand";
        cell = g_WorldMap.GetCell(1, 0);
        cell->terrain = &grass;
        cell->content_id = "Shop";
        cell->tags = "CONSUMABLE";
        cell->action = "PUSH_SCREEN";
        cell->district = 1;
        g_WorldMap.SetHoveredCell(cell);
    }

    void TearDown() override {
        // The preview holds bitmaps of this test's core.
        g_WorldMap.FreePreview();
        g_WorldMap.SetHoveredCell(nullptr);
        g_WorldMap.FreeCells();
        WorldMapTestAccess(g_WorldMap).name = OwnedString();
        WorldMapTestAccess(g_WorldMap).info_path = OwnedString();
        WorldMapTestAccess(g_WorldMap).avatar_x = WorldMapTestAccess(g_WorldMap).avatar_y = -1;
        g_DataMan.UnloadDatabase("map-t/info.xml");
        g_GameBaronTumble.TakeEditorRequest(); // an Edit's request the level never took
        g_Wardrobe.SetLevelEffects(nullptr);
        FrontEndTest::TearDown();
    }

    void EnterEditCell() {
        Preload(&g_ScreenEditCell);
        g_ScreenManager.PushScreen(&g_ScreenEditCell, 0);
    }

    void Click(Screen *screen, const char *name) {
        ASSERT_NE(nullptr, screen->GetComp(name)) << name;
        ClickOnScreen(*screen, name);
    }

    // The buttons shown, in the dialog's order.
    std::string Shown() {
        std::string shown;
        for (const char *name : {"Create", "Play", "Edit", "Delete", "OK"})
            if (!g_ScreenEditCell.GetComp(name)->IsHidden())
                shown += std::string(shown.empty() ? "" : " ") + name;
        return shown;
    }

    const char *Text(const char *name) {
        return g_ScreenEditCell.GetComp<UICompTextbox>(name)->GetText();
    }

    std::string Level() const { return boot.core.tree.ResPath("data/map-t/cell-1-0.xml"); }

    // The game's current level as the profile keeps it ("" for an absent value).
    std::string Current(const char *node) const {
        const char *value = g_ActiveProfile->GetValue("current_level", node, "value");
        return value ? value : "";
    }

    TerrainType grass, sand;
    MapCell *cell = nullptr;
};

TEST_F(MapDialogsTest, TheCellDialogCreatesTheLevelFromItsTerrainsTemplateAndFollowsTheFile) {
    EnterEditCell();
    EXPECT_EQ("Create OK", Shown());
    EXPECT_STREQ("1-0", Text("Cell"));
    EXPECT_STREQ("grass", Text("Terrain"));
    EXPECT_STREQ("Shop", Text("Content"));
    EXPECT_STREQ("CONSUMABLE", Text("Tags"));
    EXPECT_STREQ("PUSH_SCREEN", Text("Action"));

    Click(&g_ScreenEditCell, "Create");
    EXPECT_EQ("<root>grass</root>\n", TempTree::Read(Level()));
    EXPECT_EQ("Create OK", Shown()) << "the next refresh shows it";
    g_ScreenEditCell.Update(0.016f);
    EXPECT_EQ("Play Edit Delete OK", Shown());

    // A second Create with the file there changes nothing.
    ASSERT_TRUE(TempTree::Write(Level(), "edited"));
    Click(&g_ScreenEditCell, "Create");
    EXPECT_EQ("edited", TempTree::Read(Level()));

    Click(&g_ScreenEditCell, "Delete");
    EXPECT_FALSE(TempTree::Exists(Level()));
    EXPECT_EQ(nullptr, g_WorldMap.HoveredCell());
    EXPECT_TRUE(g_ScreenEditCell.IsLeaving());
}

// Deleting the level saves the map's progress and has the map screen read the map again, so the
// cell no longer shows a level that is gone.
TEST_F(MapDialogsTest, DeletingTheLevelSavesTheProgressAndReloadsTheMap) {
    ASSERT_TRUE(TempTree::Write(Level(), "<root/>\n"));
    ASSERT_TRUE(Write("data/map-t/cell-2-1.xml", "<root/>\n"));
    cell->has_level = true;
    MapCell *won = g_WorldMap.GetCell(2, 1);
    won->has_level = won->conquered = won->revealed = true;
    WorldMapTestAccess(g_WorldMap).avatar_x = 2;
    WorldMapTestAccess(g_WorldMap).avatar_y = 1;
    EnterEditCell();
    Click(&g_ScreenEditCell, "Delete");
    EXPECT_FALSE(TempTree::Exists(Level()));
    EXPECT_TRUE(g_ScreenEditCell.IsLeaving());

    EXPECT_STREQ("map-t", g_ActiveProfile->GetValue("worldmap", "current_map", "value"));
    EXPECT_STREQ("1", g_ActiveProfile->GetValue("map-t", "2-1", "conquered"));
    EXPECT_STREQ("2", g_ActiveProfile->GetValue("map-t", "avatar", "x"));

    ASSERT_NE(nullptr, g_WorldMap.GetCell(1, 0));
    EXPECT_FALSE(g_WorldMap.GetCell(1, 0)->has_level) << "its file is gone";
    EXPECT_STREQ("", g_WorldMap.GetCell(1, 0)->content_id.Get()) << "the cells are read afresh";
    EXPECT_TRUE(g_WorldMap.GetCell(2, 1)->has_level);
    EXPECT_TRUE(g_WorldMap.GetCell(2, 1)->conquered) << "and the saved progress with them";
    EXPECT_EQ(2, g_WorldMap.AvatarX());
    EXPECT_EQ(1, g_WorldMap.AvatarY());
}

// Without a terrain there is nothing to copy; a terrain without a template is reported and
// leaves no file.
TEST_F(MapDialogsTest, WithoutATerrainOrItsTemplateNoLevelIsCreated) {
    cell->terrain = nullptr;
    EnterEditCell();
    EXPECT_STREQ("(null)", Text("Terrain"));
    Click(&g_ScreenEditCell, "Create");
    EXPECT_FALSE(TempTree::Exists(Level()));

    cell->terrain = &sand;
    recorder->Clear();
    Click(&g_ScreenEditCell, "Create");
    g_ScreenEditCell.Update(0.016f);
    EXPECT_FALSE(TempTree::Exists(Level()));
    EXPECT_EQ((std::vector<std::string>{"KV_CopyFile: Unable to open file "
                                        "'terrains/sand/level-template.xml' for "
                                        "reading."}),
              Logs(KV_LOG_WARNING));
    EXPECT_EQ("Create OK", Shown());
}

// No cell under the pointer: no file, no texts, and a Delete names no file.
TEST_F(MapDialogsTest, WithoutACellTheDialogOffersCreateAndDeletesNothing) {
    g_WorldMap.SetHoveredCell(nullptr);
    EnterEditCell();
    EXPECT_EQ("Create OK", Shown());
    EXPECT_EQ(nullptr, Text("Cell"));
    Click(&g_ScreenEditCell, "Delete");
    EXPECT_TRUE(TempTree::Exists(boot.core.tree.ResPath("data/map-t/info.xml")));
    EXPECT_TRUE(g_ScreenEditCell.IsLeaving());
}

// Play and Edit start the cell's level, with its district's effects and no tags, in the
// timeline's isolated-level event; Edit also has the game open the level editor on entry.
class MapDialogsPlayTest : public MapDialogsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MapDialogsPlayTest, PlayAndEditStartTheCellsLevelWithItsDistrictsEffects) {
    const bool edit = GetParam();
    ASSERT_NE(nullptr, g_ActiveProfile);
    ASSERT_TRUE(TempTree::Write(Level(), "<root/>\n"));
    g_ActiveProfile->SetValue("current_level", "tags", "value", "LAST_LEVEL_OF_DISTRICT");
    EnterEditCell();
    Click(&g_ScreenEditCell, edit ? "Edit" : "Play");
    EXPECT_EQ("map-t/cell-1-0.xml", Current("level"));
    EXPECT_EQ("Main", Current("set"));
    EXPECT_EQ("", Current("tags"));
    EXPECT_EQ("LOW_GRAVITY,EXTRA_BOMB", Current("effects"));
    EXPECT_STREQ("LOW_GRAVITY,EXTRA_BOMB", g_Wardrobe.GetLevelEffects());
    ASSERT_TRUE(g_ScreenManager.IsInStack(&g_TimelineTransition));
    EXPECT_STREQ("ISOLATED_LEVEL", g_TimelineTransition.GetEventId());
    EXPECT_EQ(edit, g_GameBaronTumble.TakeEditorRequest());
    EXPECT_FALSE(g_ScreenEditCell.IsLeaving()) << "the timeline takes the dialog away";
}

INSTANTIATE_TEST_SUITE_P(Buttons, MapDialogsPlayTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "Edit" : "Play";
                         });

// Play without the level file starts nothing.
TEST_F(MapDialogsTest, PlayWithoutTheLevelFileStartsNothing) {
    EnterEditCell();
    Click(&g_ScreenEditCell, "Play");
    EXPECT_EQ("", Current("level"));
    EXPECT_FALSE(g_ScreenManager.IsInStack(&g_TimelineTransition));
}

TEST_F(MapDialogsTest, OKClosesTheCellDialog) {
    EnterEditCell();
    Click(&g_ScreenEditCell, "OK");
    EXPECT_TRUE(g_ScreenEditCell.IsLeaving());
}

// "Play" on the replay dialog starts the avatar's cell through the map, with its district's
// effects; the timeline, not the dialog, takes the dialog away.
TEST_F(MapDialogsTest, ReplayPlaysTheAvatarsCell) {
    ASSERT_TRUE(TempTree::Write(Level(), "<root/>\n"));
    WorldMapTestAccess(g_WorldMap).avatar_x = 1;
    WorldMapTestAccess(g_WorldMap).avatar_y = 0;
    Push(&g_ScreenReplayLevel);
    Click(&g_ScreenReplayLevel, "Play");
    EXPECT_EQ("map-t/cell-1-0.xml", Current("level"));
    EXPECT_EQ("Main", Current("set"));
    EXPECT_EQ("LOW_GRAVITY,EXTRA_BOMB", Current("effects"));
    EXPECT_STREQ("Terrain_grass", g_ActiveProfile->GetValue("world_map", "background", "value"));
    ASSERT_TRUE(g_ScreenManager.IsInStack(&g_TimelineTransition));
    EXPECT_STREQ("ISOLATED_LEVEL", g_TimelineTransition.GetEventId());
    EXPECT_FALSE(g_ScreenReplayLevel.IsLeaving());
}

// The developer's "Reset" puts enemies back on part of the plain level cells (never on a location
// or a cell without a level) and closes the dialog.
TEST_F(MapDialogsTest, TheDevelopersResetPutsEnemiesBackOnPartOfTheLevelCellsAndCloses) {
    g_WorldMap.SetHoveredCell(nullptr);
    g_WorldMap.SetSize(10, 10, nullptr);
    for (int y = 0; y < 10; y++) {
        for (int x = 0; x < 10; x++) {
            MapCell *c = g_WorldMap.GetCell(x, y);
            c->has_level = y > 0; // the first row holds no levels
            c->conquered = c->revealed = true;
        }
    }
    MapCell *shop = g_WorldMap.GetCell(5, 5);
    shop->content_id = "Shop";
    srand(7);
    Push(&g_ScreenResetProgress);
    Click(&g_ScreenResetProgress, "Reset");
    EXPECT_TRUE(g_ScreenResetProgress.IsLeaving());
    int enemies = 0;
    for (int y = 0; y < 10; y++) {
        for (int x = 0; x < 10; x++) {
            const MapCell *c = g_WorldMap.GetCell(x, y);
            EXPECT_EQ(c->enemy, !c->conquered) << x << "-" << y;
            enemies += c->enemy;
            if (y == 0) {
                EXPECT_FALSE(c->enemy) << x << "-" << y;
            }
        }
    }
    EXPECT_FALSE(shop->enemy);
    EXPECT_GT(enemies, 10);
    EXPECT_LT(enemies, 60) << "about a third of the 89 plain level cells";
}

// Both cell dialogs draw the preview of the cell's level (the map's) into their custom-drawn box;
// the cell dialog without a cell draws none.
TEST_F(MapDialogsTest, TheCellDialogsShowTheCellsLevelInTheirBox) {
    ASSERT_TRUE(TempTree::Write(Level(), "<root/>\n"));
    ASSERT_TRUE(WriteImageFile(boot.core.tree.ResPath("data/" +
                                                      std::string(WorldPreview::kDefaultBackground)),
                               8, 4, Rgba{9, 9, 9, 255}));
    WorldMapTestAccess(g_WorldMap).avatar_x = 1;
    WorldMapTestAccess(g_WorldMap).avatar_y = 0;
    struct Case {
        const char *what;
        Screen *screen;
        bool with_cell;
    } cases[] = {{"replay", &g_ScreenReplayLevel, true},
                 {"cell", &g_ScreenEditCell, true},
                 {"cell without a cell", &g_ScreenEditCell, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_WorldMap.SetHoveredCell(c.with_cell ? cell : nullptr);
        g_WorldMap.FreePreview();
        if (!c.screen->IsPreloaded())
            Preload(c.screen);
        recorder->Clear();
        c.screen->Draw(0.0f);
        std::vector<KvRecorder::Call> quads;
        for (const KvRecorder::Call &call : recorder->Calls("DrawQuad"))
            if (call.text == WorldPreview::kDefaultBackground)
                quads.push_back(call);
        if (!c.with_cell) {
            EXPECT_TRUE(quads.empty());
            EXPECT_EQ(nullptr, WorldMapTestAccess(g_WorldMap).preview);
            continue;
        }
        ASSERT_NE(nullptr, WorldMapTestAccess(g_WorldMap).preview);
        EXPECT_STREQ("map-t/cell-1-0.xml",
                     WorldMapTestAccess(g_WorldMap).preview->GetWorldFile().Get());
        ASSERT_EQ(1u, quads.size());
        const UIComp *box = c.screen->GetComp("Preview");
        Vector2 centre = box->GetStaticPosition();
        // The level's picture in the middle of the box, as large as the box allows in the level's
        // own shape: it spans the box's width or its height, and stays inside.
        // The first corner's x and y at 0 and 1, the last's at 18 and 19.
        const std::vector<double> &n = quads[0].numbers;
        const float width = (float)(n.at(18) - n.at(0)), height = (float)(n.at(19) - n.at(1));
        EXPECT_FLOAT_EQ(centre.x, (float)(n.at(0) + n.at(18)) * 0.5f);
        EXPECT_FLOAT_EQ(centre.y, (float)(n.at(1) + n.at(19)) * 0.5f);
        EXPECT_LE(width, box->GetWidth() + 1e-3f);
        EXPECT_LE(height, box->GetHeight() + 1e-3f);
        EXPECT_TRUE(std::fabs(width - box->GetWidth()) < 1e-3f ||
                    std::fabs(height - box->GetHeight()) < 1e-3f)
            << width << " x " << height << " in " << box->GetWidth() << " x " << box->GetHeight();
    }
}

TEST_F(MapDialogsTest, EscapeCancelsTheResetDialogButNotTheReplayDialog) {
    for (Screen *screen : {(Screen *)&g_ScreenResetProgress, (Screen *)&g_ScreenReplayLevel}) {
        Preload(screen);
        g_ScreenManager.PushScreen(screen, 0);
    }
    KvEvent space = KeyDownEvent(KV_KEY_SPACE), escape = KeyDownEvent(KV_KEY_ESCAPE);
    EXPECT_TRUE(g_ScreenReplayLevel.OnInputEvent(&escape));
    EXPECT_FALSE(g_ScreenReplayLevel.IsLeaving());
    EXPECT_TRUE(g_ScreenResetProgress.OnInputEvent(&space));
    EXPECT_FALSE(g_ScreenResetProgress.IsLeaving());
    EXPECT_TRUE(g_ScreenResetProgress.OnInputEvent(&escape));
    EXPECT_TRUE(g_ScreenResetProgress.IsLeaving());

    Click(&g_ScreenReplayLevel, "Back");
    EXPECT_TRUE(g_ScreenReplayLevel.IsLeaving());
}

} // namespace
