// The demo's levels as the tests of whole levels meet them: the list of every level (the maps'
// cells with their district's modifiers, the level sets, the previews' worlds and the editor's
// template), and a fixture that boots baron on the assembled tree and starts a level as the
// program does. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baron-core.h"
#include "game/game-baron-tumble.h"
#include "game/wardrobe.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "map/map-cell.h"
#include "map/world-map.h"
#include "physics/actor-material.h"
#include "physics/shape-cache.h"
#include "screens/game-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

// A level and the modifiers it is played with.
struct Level {
    std::string file;
    std::string effects;
    bool playable;     // the editor's template has nothing to win
    std::string map;   // the map it lies on, empty for the sets and the previews
    int district = -1; // its district on that map
};

// Every level of the demo: the maps' cells with their district's modifiers, the level sets, the
// previews' worlds and the editor's template. Loads each map in turn into the world map.
inline std::vector<Level> ShippedLevelList() {
    auto find = [](const char *folder) {
        std::vector<std::string> names;
        KvFileList list = {};
        if (kv->FindFiles(&list, folder, "*.xml", false)) {
            for (int i = 0; i < list.count; i++)
                names.push_back(list.names[i]);
            kv->FreeFileList(&list);
        }
        return names;
    };
    std::vector<Level> levels;
    for (const char *map : {"map-1", "map-2"}) {
        EXPECT_TRUE(g_WorldMap.LoadMap(map)) << map;
        for (int y = 0; g_WorldMap.GetCell(0, y) != nullptr; y++)
            for (int x = 0; g_WorldMap.GetCell(x, y) != nullptr; x++) {
                const MapCell *cell = g_WorldMap.GetCell(x, y);
                if (!cell->has_level)
                    continue;
                const char *effects = g_WorldMap.GetDistrictEffects(cell->district);
                levels.push_back({g_WorldMap.GetCellLevelFile(x, y).CStr(),
                                  effects != nullptr ? effects : "", true, map, cell->district});
            }
    }
    for (const char *set : kLevelSetFolders)
        for (const std::string &file : find(set))
            levels.push_back({file, "", true, ""});
    for (const std::string &file : find("worlds/"))
        levels.push_back({file, "", true, ""});
    levels.push_back({"terrains/white/level-template.xml", "", false, ""});
    return levels;
}

class BaronLevelFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(BootBaron(core, ResDir().c_str()));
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
        ASSERT_GT(g_Wardrobe.GetMouthOffset().y, 0.0f);
    }
    void TearDown() override {
        ProgramRecord()->parms.developer_mode = false;
        g_GameBaronTumble.Unload();
        g_WorldMap.FreeCells();
        ShutdownBaron(core);
    }

    // Every level of the demo (ShippedLevelList).
    std::vector<Level> Levels() { return ShippedLevelList(); }

    // The level set up as the program starts it, its game screen alone on the stack and the map
    // it lies on the player's current one (the second map is mirrored). Empty when it started,
    // else what went wrong.
    std::string StartLevel(const Level &level) {
        // The last level's end screen goes first: the stack holds the game screen alone.
        if (!EmptyScreenStack(core))
            return "(stack not emptied)";
        g_ScreenManager.PushScreen(game_screen, 0);
        g_ActiveProfile->SetValue("worldmap", "current_map", "value",
                                  level.map.empty() ? "map-1" : level.map.c_str());
        g_GameBaronTumble.SetCurrentLevel(level.file.c_str(), level.map.empty() ? "Extra" : "Main",
                                          "", level.effects.c_str());
        if (!g_GameManager.InitGameLevel(level.file.c_str()))
            return "(not set up)";
        return "";
    }

    // The tree baron runs on: the assembled one.
    virtual std::string ResDir() { return KV_BARON_RES_DIR; }

    CoreBoot core;
    Screen *game_screen = nullptr;
};
