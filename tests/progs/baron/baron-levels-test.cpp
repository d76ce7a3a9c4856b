// The demo's levels as baron reads them from data.pak: every world file (the campaign map's cells,
// the bomb level set, the previews' worlds and the editor's template) loads in developer mode
// without a warning; every level but "no-win" is won by a player that lets go only when the rock
// would come down on a standing target, with the modifiers of its map district, and "no-win" is
// lost; the map's first level is the tutorial and its last the boss fight. A level is played as
// the program plays it: the Baron drawn every frame, his mouth measured on the wardrobe screen,
// and the random numbers seeded at its start, whatever the boot loaded before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baron-core.h"
#include "baron-play.h"
#include "bitmap.h"
#include "game/game-baron-tumble.h"
#include "log.h"
#include "managers/game-manager.h"
#include "managers/program-hooks.h"
#include "map/map-cell.h"
#include "map/world-map.h"
#include "meta/wardrobe.h"
#include "physics/actor-material.h"
#include "physics/actor.h"
#include "physics/physics-manager.h"
#include "physics/shape-cache.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

namespace {

// A level and the modifiers it is played with.
struct Level {
    std::string file;
    std::string effects;
    bool playable; // the editor's template has nothing to win
};

class BaronLevelsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(BootBaron(core));
        core.Frame(16.0);
        game_screen = FindOrMakeScreen("GameBaronTumble");
        FindOrMakeScreen("LevelCompleted");
        FindOrMakeScreen("LevelFailed");
        game_screen->Preload();
        // The loading screen's load measures the head's mouth on the wardrobe: the tongue starts
        // there.
        Screen *wardrobe = Screen::FindScreen("Wardrobe");
        ASSERT_NE(nullptr, wardrobe);
        g_ScreenManager.PreloadScreen(wardrobe);
        ASSERT_GT(g_Wardrobe.mouth_offset.y, 0.0f);
    }
    void TearDown() override {
        ProgramRecord()->parms.developer_mode = false;
        g_GameBaronTumble.Unload();
        g_WorldMap.FreeCells();
        g_ShapeCache.DeleteAll();
        ActorMaterial::DeleteAll();
        ShutdownBaron(core);
    }

    static std::vector<std::string> Find(const char *folder, const char *wildcard) {
        std::vector<std::string> names;
        KvFileList list = {};
        if (kv->FindFiles(&list, folder, wildcard, false)) {
            for (int i = 0; i < list.count; i++)
                names.push_back(list.names[i]);
            kv->FreeFileList(&list);
        }
        return names;
    }

    // Every level of the demo, the map's cells with their district's modifiers.
    std::vector<Level> Levels() {
        std::vector<Level> levels;
        EXPECT_TRUE(g_WorldMap.LoadMap("map-1"));
        for (int y = 0; g_WorldMap.GetCell(0, y) != nullptr; y++)
            for (int x = 0; g_WorldMap.GetCell(x, y) != nullptr; x++) {
                const MapCell *cell = g_WorldMap.GetCell(x, y);
                if (!cell->has_level)
                    continue;
                const char *effects = g_WorldMap.GetDistrictEffects(cell->district);
                levels.push_back({g_WorldMap.GetCellLevelFile(x, y).CStr(),
                                  effects != nullptr ? effects : "", true});
            }
        for (const std::string &file : Find("level-sets/bomb", "*.xml"))
            levels.push_back({file, "", true});
        for (const std::string &file : Find("worlds/", "*.xml"))
            levels.push_back({file, "", true});
        levels.push_back({"terrains/white/level-template.xml", "", false});
        return levels;
    }

    // Plays the level to its end, at most two minutes; answers the screen that ends it.
    std::string Play(const Level &level, int *throws) {
        GameBaronTumble &game = g_GameBaronTumble;
        // The last level's end screen goes first: the stack holds the game screen alone.
        if (!EmptyScreenStack(core))
            return "(stack not emptied)";
        g_ScreenManager.PushScreen(game_screen, 0);
        game.SetCurrentLevel(level.file.c_str(), "Main", "", level.effects.c_str());
        if (!g_GameManager.InitGameLevel(level.file.c_str()))
            return "(not set up)";
        *throws = 0;
        // Hits spin and damage at random: each level the same way, whatever ran before it.
        srand(kSeed);
        const Actor *swing = nullptr;
        const DynArray<Actor *> &actors = game.world.GetActors();
        for (int i = 0; i < actors.Count(); i++)
            if (actors[i]->shape == g_ShapeCache.GetShape("actors/game-swing.xml"))
                swing = actors[i];
        if (swing == nullptr)
            return "(no swing)";
        const float dt = 1.0f / 60.0f;
        for (int frame = 0; frame < 120 * 60 && game.levelRunning; frame++) {
            PlayFrame(dt);
            if (game.CanRelease() && AimedAtATarget()) {
                // The throw leaves the tongue of the Baron on his swing, within the tongue's
                // length and the head's size of it.
                EXPECT_LT((game.tongueTip - swing->GetPosition()).Length(),
                          game.tongueLength + 1.0f)
                    << "frame " << frame;
                ReleaseTheRock();
                ++*throws;
            }
        }
        const bool cleared = game.world.CountActorsWithFlags(ActorFlags::REQUIRED_TARGET) == 0;
        if (game.levelRunning)
            return "(undecided)";
        if (g_ScreenManager.IsScreenInStack("LevelCompleted") && cleared)
            return "LevelCompleted";
        if (g_ScreenManager.IsScreenInStack("LevelFailed") && !cleared)
            return "LevelFailed";
        return "(decided without its end screen)";
    }

    static constexpr unsigned kSeed = 1;
    CoreBoot core;
    Screen *game_screen = nullptr;
};

TEST_F(BaronLevelsTest, EveryLevelLoadsInDeveloperModeWithoutAWarning) {
    std::vector<Level> levels = Levels();
    ASSERT_GE(levels.size(), 30u);
    ProgramRecord()->parms.developer_mode = true;
    for (const Level &level : levels) {
        SCOPED_TRACE(level.file);
        int warnings = kv_console.counters[KV_LOG_WARNING];
        int errors = kv_console.counters[KV_LOG_ERROR];
        PhysicsManager world;
        ASSERT_TRUE(world.LoadWorld(level.file.c_str()));
        EXPECT_EQ(warnings, kv_console.counters[KV_LOG_WARNING]);
        EXPECT_EQ(errors, kv_console.counters[KV_LOG_ERROR]);
        // Everything it places comes from a real actor file, and it is set on a terrain that
        // has its background.
        EXPECT_GT(world.GetActors().Count(), 1);
        EXPECT_EQ(1, world.CountActorsByShape(g_ShapeCache.GetShape("actors/game-swing.xml")));
        std::string background =
            "terrains/" + std::string(world.GetTerrainWord().CStr()) + "/background.jpg";
        EXPECT_TRUE(KVFS_FileExists(background.c_str())) << background;
        if (level.playable) {
            EXPECT_GT(world.CountActorsWithFlags(ActorFlags::REQUIRED_TARGET), 0);
        }
    }
}

TEST_F(BaronLevelsTest, EveryLevelIsWonWithItsAmmunitionAndNoWinIsLost) {
    ASSERT_TRUE(g_GameManager.SetActiveGame("BaronTumble"));
    for (const Level &level : Levels()) {
        if (!level.playable)
            continue;
        SCOPED_TRACE(level.file + " with '" + level.effects + "'");
        int throws = 0;
        std::string end = Play(level, &throws);
        const bool no_win = level.file == "worlds/no-win.xml";
        EXPECT_EQ(no_win ? "LevelFailed" : "LevelCompleted", end) << throws << " throws";
        EXPECT_LE(throws, g_GameBaronTumble.ammoTotal);
        if (no_win) {
            EXPECT_EQ(1, g_GameBaronTumble.ammoTotal);
        }
    }
}

// The map's levels in the order the player meets them: the one beside district 0's entry that
// the map offers first (the first open cell row by row) teaches; the last district's holds the
// boss.
TEST_F(BaronLevelsTest, TheMapOpensWithTheTutorialAndEndsWithTheBossFight) {
    ASSERT_TRUE(g_WorldMap.LoadMap("map-1"));
    int entry_x = 0, entry_y = 0;
    ASSERT_TRUE(g_WorldMap.GetDistrictEntryPoint(0, &entry_x, &entry_y));
    const MapCell *entry = g_WorldMap.GetCell(entry_x, entry_y);
    ASSERT_NE(nullptr, entry);
    EXPECT_FALSE(entry->has_level) << "the entry is conquered on the first visit";
    int tutorials = 0, bosses = 0;
    for (int y = 0; g_WorldMap.GetCell(0, y) != nullptr; y++)
        for (int x = 0; g_WorldMap.GetCell(x, y) != nullptr; x++) {
            const MapCell *cell = g_WorldMap.GetCell(x, y);
            if (!cell->has_level)
                continue;
            PhysicsManager world;
            world.LoadWorld(g_WorldMap.GetCellLevelFile(x, y).CStr());
            SCOPED_TRACE(g_WorldMap.GetCellLevelFile(x, y).CStr());
            if (world.GetWorldTags().Contains("TUTORIAL")) {
                tutorials++;
                // The first open cell: the row above the entry, in the entry's column.
                EXPECT_EQ(entry_x, x);
                EXPECT_EQ(entry_y - 1, y);
            }
            if (world.GetWorldTags().Contains("BOSS_FIGHT")) {
                bosses++;
                EXPECT_EQ(g_WorldMap.GetDistrictCount() - 1, cell->district);
                EXPECT_EQ(1, world.CountActorsByShape(
                                 g_ShapeCache.GetShape("actors/enemy-tank-boss.xml")));
            }
        }
    EXPECT_EQ(1, tutorials);
    EXPECT_EQ(1, bosses);
}

// The locations the map's screens are reached through: each on a cell without a level, its
// pictures found, and every key one waits for set by another location or by the program (the
// boss fight's win sets "CreditsUnlock").
TEST_F(BaronLevelsTest, TheMapHoldsTheLocationsItsScreensAreReachedThrough) {
    ASSERT_TRUE(g_WorldMap.LoadMap("map-1"));
    // The game's start-up reads the wardrobe's items.
    const bool read_here = g_Wardrobe.GetItemCount() == 0;
    if (read_here) {
        ASSERT_TRUE(g_Wardrobe.Initialize());
    }
    std::vector<std::string> actions, keys_set = {"CreditsUnlock", "BossWon"}, keys_needed,
                                      items;
    for (int y = 0; g_WorldMap.GetCell(0, y) != nullptr; y++)
        for (int x = 0; g_WorldMap.GetCell(x, y) != nullptr; x++) {
            const MapCell *cell = g_WorldMap.GetCell(x, y);
            if (cell->content_id.IsEmpty())
                continue;
            SCOPED_TRACE(cell->content_id.CStr());
            std::string action = cell->action.CStr();
            actions.push_back(action + " " + cell->content_id.CStr());
            EXPECT_FALSE(cell->has_level);
            EXPECT_FALSE(KVFS_FileExists(g_WorldMap.GetCellLevelFile(x, y).CStr()));
            for (const KvBitmap *bitmap : {cell->bm_before_found, cell->bm_after_found})
                if (bitmap != nullptr && strcmp(bitmap->name, "!NONE") != 0) {
                    EXPECT_GT(bitmap->width, 0) << bitmap->name;
                }
            if (action == "ENABLE_REPLAY" || action == "TRIGGER_UNLOCK")
                keys_set.push_back(cell->content_id.CStr());
            if (!cell->required_unlock.IsEmpty())
                keys_needed.push_back(cell->required_unlock.CStr());
            if (action == "UNLOCK_ITEM") {
                items.push_back(cell->content_id.CStr());
                EXPECT_GT(g_Wardrobe.GetItemIndex(cell->content_id.CStr()), 0);
            }
        }
    for (const char *expected : {"UNLOCK_ACHIEVEMENTS Achievements", "PUSH_SCREEN LevelSetBomb",
                                 "ENABLE_REPLAY ReplayEnabler", "REPLAY HallOfDiamonds",
                                 "PHONE PhoneTheBaron"})
        EXPECT_NE(actions.end(), std::find(actions.begin(), actions.end(), expected)) << expected;
    EXPECT_EQ(2u, items.size());
    for (const std::string &key : keys_needed)
        EXPECT_NE(keys_set.end(), std::find(keys_set.begin(), keys_set.end(), key)) << key;
    if (read_here)
        g_Wardrobe.Clear();
}

} // namespace
