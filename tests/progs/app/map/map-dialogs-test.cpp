// The world map's dialogs: the developer's cell dialog follows the cell's level file (created from
// the terrain's template, deleted), shows the cell's data and closes itself; the reset dialog
// takes Escape for Cancel, the replay dialog does not.
#include "map/map-dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../framework/screens/screen-test-input.h"
#include "../meta/front-end-env.h"
#include "components/ui-comp-textbox.h"
#include "data-man.h"
#include "game/game-baron-tumble.h"
#include "korva-names.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "map/map-cell.h"
#include "map/terrain-types.h"
#include "map/world-map.h"
#include "meta/wardrobe.h"
#include "screens/timeline-transition.h"

namespace {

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
        ASSERT_TRUE(Write("ui/edit-cell.lua", kEditCellUI));
        ASSERT_TRUE(Write("ui/reset-progress.lua", "CreateComp ('Button', 'Reset')\n"
                                                   "CreateComp ('Button', 'Cancel')\n"));
        ASSERT_TRUE(Write("ui/replay-level.lua", "CreateComp ('Button', 'Play')\n"
                                                 "CreateComp ('Button', 'Back')\n"));
        ASSERT_TRUE(Write("data/terrains/grass/level-template.xml", "<root>grass</root>\n"));
        ASSERT_TRUE(Write("data/map-t/info.xml",
                          "<?xml version=\"1.0\"?>\n<root><array id=\"districts\">\n"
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
        g_WorldMap.name = "map-t";
        g_WorldMap.info_path = "map-t/info.xml";
        g_WorldMap.SetSize(3, 2, nullptr);
        grass.id = "grass";
        sand.id = "sand";
        cell = g_WorldMap.GetCell(1, 0);
        cell->terrain = &grass;
        cell->content_id = "Shop";
        cell->tags = "CONSUMABLE";
        cell->action = "PUSH_SCREEN";
        cell->district = 1;
        g_WorldMap.hovered_cell = cell;
    }

    void TearDown() override {
        g_WorldMap.hovered_cell = nullptr;
        g_WorldMap.FreeCells();
        g_WorldMap.name = OwnedString();
        g_WorldMap.info_path = OwnedString();
        g_DataMan.UnloadDatabase("map-t/info.xml");
        g_GameBaronTumble.openEditorOnEnter = false;
        g_Wardrobe.SetLevelEffects(nullptr);
        FrontEndTest::TearDown();
    }

    void EnterEditCell() {
        Preload(&g_ScreenEditCell);
        g_ScreenManager.PushScreen(&g_ScreenEditCell, 0);
    }

    void Click(Screen *screen, const char *name) {
        UIComp *comp = screen->GetComp(name);
        ASSERT_NE(nullptr, comp) << name;
        screen->OnCompClicked(comp, KV_KEY_MOUSE_BUTTON_LEFT);
    }

    // The buttons shown, in the dialog's order.
    std::string Shown() {
        std::string shown;
        for (const char *name : {"Create", "Play", "Edit", "Delete", "OK"})
            if (g_ScreenEditCell.GetComp(name)->visible)
                shown += std::string(shown.empty() ? "" : " ") + name;
        return shown;
    }

    const char *Text(const char *name) {
        return g_ScreenEditCell.GetComp<UICompTextbox>(name)->text;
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
    EXPECT_EQ(nullptr, g_WorldMap.hovered_cell);
    EXPECT_TRUE(g_ScreenEditCell.leaving);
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
    g_WorldMap.hovered_cell = nullptr;
    EnterEditCell();
    EXPECT_EQ("Create OK", Shown());
    EXPECT_EQ(nullptr, Text("Cell"));
    Click(&g_ScreenEditCell, "Delete");
    EXPECT_TRUE(TempTree::Exists(boot.core.tree.ResPath("data/map-t/info.xml")));
    EXPECT_TRUE(g_ScreenEditCell.leaving);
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
    EXPECT_EQ(edit, g_GameBaronTumble.openEditorOnEnter);
    EXPECT_FALSE(g_ScreenEditCell.leaving) << "the timeline takes the dialog away";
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
    EXPECT_TRUE(g_ScreenEditCell.leaving);
}

TEST_F(MapDialogsTest, EscapeCancelsTheResetDialogButNotTheReplayDialog) {
    for (Screen *screen : {(Screen *)&g_ScreenResetProgress, (Screen *)&g_ScreenReplayLevel}) {
        Preload(screen);
        g_ScreenManager.PushScreen(screen, 0);
    }
    KvEvent space = KeyDownEvent(KV_KEY_SPACE), escape = KeyDownEvent(KV_KEY_ESCAPE);
    EXPECT_TRUE(g_ScreenReplayLevel.OnInputEvent(&escape));
    EXPECT_FALSE(g_ScreenReplayLevel.leaving);
    EXPECT_TRUE(g_ScreenResetProgress.OnInputEvent(&space));
    EXPECT_FALSE(g_ScreenResetProgress.leaving);
    EXPECT_TRUE(g_ScreenResetProgress.OnInputEvent(&escape));
    EXPECT_TRUE(g_ScreenResetProgress.leaving);

    Click(&g_ScreenReplayLevel, "Back");
    EXPECT_TRUE(g_ScreenReplayLevel.leaving);
}

} // namespace
