// What the world map tests run on: the framework booted headless in developer mode over a
// temporary resource tree, with the kv-level recorder over it. The tree holds the terrain types,
// two maps and a UI with the map's two markers on a screen of its own:
//   "map-a": 6 x 4 cells in districts of 3 x 2, ordered "0,1,3,2", with four districts (names,
//            effects, entry points), level files on (0,0), (1,0), (2,1), (4,3) and (5,3), an open
//            location on (2,1), a locked one on (4,3), its own image and a terrain;
//   "map-b": an "info" array with a district order only (10 x 5 in blocks of 4 x 4).
// Databases read during a test are dropped after it, so every test reads its files afresh.
// Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../game/game-files.h"
#include "boot-tree.h"
#include "data-man.h"
#include "framework-boot.h"
#include "kv-recorder.h"
#include "managers/program-record.h"
#include "map/terrain-types.h"
#include "map/world-map.h"
#include "screens/screen-manager.h"
#include "world-map-test-access.h"

namespace mapenv {

// A framework database of these arrays.
inline std::string Database(const std::string &arrays) {
    return "<?xml version=\"1.0\"?>\n<root>\n" + arrays + "</root>\n";
}
// An array of node lines, each given as the attributes inside its tag.
inline std::string Array(const std::string &id, const std::vector<std::string> &nodes) {
    std::string text = "<array id=\"" + id + "\">\n";
    for (const std::string &node : nodes)
        text += " <node " + node + "/>\n";
    return text + "</array>\n";
}
inline std::string Value(const std::string &id, const std::string &value) {
    return "id=\"" + id + "\" value=\"" + value + "\"";
}

const char kTerrainTypes[] = "terrains/terrain-types.xml";

inline std::string TerrainTypesXml() {
    return Database(Array("types", {R"(id="grass" r="0.2" g="0.8" b="0.1" a="0.5")",
                                    R"(id="sand" r="0.9" g="0.8" b="0.5")", R"(id="rock")",
                                    R"(r="0.1")"}));
}

inline std::string MapAInfo() {
    return Database(
        Array("info", {Value("map_width", "6"), Value("map_height", "4"),
                       Value("district_size", "3x2"), Value("district_order", "0,1,3,2"),
                       Value("map_image", "map-a/picture.png")}) +
        Array("districts",
              {R"(name="Shore" effects="" entry_point="1,1")",
               R"(name="Hills" effects="LOW_GRAVITY,SHOW_AIM" entry_point="3,0")",
               R"(name="Fen" effects="SLOW_DOWN_TIME")", R"(entry_point="5,3")"}) +
        Array("special_cells",
              {R"(id="2-1" content_id="Shop" action="PUSH_SCREEN" tags="CONSUMABLE" )"
               R"(bm_after_found="map-a/shop-open.png")",
               R"(id="4-3" content_id="Gate" action="TRIGGER_UNLOCK" required_unlock="Key" )"
               R"(bm_before_found="map-a/gate.png")"}));
}

inline std::string MapATerrain() {
    return Database(Array("terrain", {R"(id="0-0" type="grass")", R"(id="1-0" type="sand")",
                                      R"(id="5-3" type="lava")", R"(id="3-2" type="sand")"}));
}

// The UI of the map's screen: the anchor in the middle of the screen and the cell area of
// 456 x 304 layout pixels at half scale, in the middle too once its position offset is gone: on
// map-a's 6 x 4 grid, cells of 38 x 38 from (398, 308).
const char kMarkersUI[] = "CreateComp (\"Marker\", \"MapCenter\");\n"
                          "SetProperty (\"position\", 0.5, 0.5);\n"
                          "CreateComp (\"Marker\", \"MapCells\");\n"
                          "SetProperty (\"position\", 0.5, 0.5);\n"
                          "SetProperty (\"position_offset\", 0.25, 0.25);\n"
                          "SetProperty (\"marker.area_width\", 456);\n"
                          "SetProperty (\"marker.area_height\", 304);\n"
                          "SetProperty (\"scale\", 0.5);\n";

// The map's screen; it lives for the whole run, as the program's screens do.
inline boottree::UIFileScreen &MarkerScreen() {
    static boottree::UIFileScreen screen("MapMarkers", "ui/map-markers.lua");
    return screen;
}

} // namespace mapenv

class WorldMapEnv : public ::testing::Test {
  protected:
    void SetUp() override {
        // Profiles are saved on the test thread: the tests start no thread.
        boot.Configure("NO_MULTITHREADED_SAVING", "", true);
        const TempTree &tree = boot.core.tree;
        ASSERT_TRUE(boottree::WriteTemplates(tree));
        ASSERT_TRUE(boottree::WriteTransitionUI(tree));
        ASSERT_TRUE(boottree::WriteTimeline(
            tree, {R"(id="title" screens="MapMarkers")", R"(id="WorldMap" screens="MapMarkers")"}));
        ASSERT_TRUE(Write(mapenv::kTerrainTypes, mapenv::TerrainTypesXml()));
        ASSERT_TRUE(Write("map-a/info.xml", mapenv::MapAInfo()));
        ASSERT_TRUE(Write("map-a/terrain.xml", mapenv::MapATerrain()));
        for (const char *cell : {"0-0", "1-0", "2-1", "4-3", "5-3"})
            ASSERT_TRUE(Write(std::string("map-a/cell-") + cell + ".xml", mapenv::Database("")));
        ASSERT_TRUE(Write("map-b/info.xml",
                          mapenv::Database(mapenv::Array(
                              "info", {mapenv::Value("district_order", "0,1,2,3,4,5")}))));
        ASSERT_TRUE(Write("ui/map-markers.lua", mapenv::kMarkersUI));
        // The pictures and sounds the maps and the map's own code name.
        for (const char *picture :
             {"map-a/picture.png", "map-a/shop-open.png", "map-a/gate.png", "map-b/map.png"})
            ASSERT_TRUE(WriteGamePicture(tree, picture));
        ASSERT_TRUE(WriteMapPictures(tree));
        ASSERT_TRUE(WriteHeadPictures(tree));
        ASSERT_TRUE(WriteGameSounds(tree));
        ASSERT_TRUE(boot.BootAndStart());
        before_.clear();
        for (int i = 0; i < g_DataMan.GetDatabaseCount(); i++)
            before_.push_back(g_DataMan.GetDatabaseByIndex(i));
        // One list of types for the whole run: a cell's type lives as long as the program.
        static bool types_loaded = TerrainTypes::Load();
        ASSERT_TRUE(types_loaded);
        g_DataMan.UnloadDatabase(mapenv::kTerrainTypes);
        recorder.reset(new KvRecorder());
    }

    void TearDown() override {
        map.FreeCells();
        WorldMapTestAccess(map).assets.ReleaseAll();
        recorder.reset();
        boottree::ForgetScreen(&mapenv::MarkerScreen());
        // What the test read goes, so that the next test reads its own tree.
        for (int i = g_DataMan.GetDatabaseCount() - 1; i >= 0; i--) {
            DataManDatabase *database = g_DataMan.GetDatabaseByIndex(i);
            bool kept = false;
            for (DataManDatabase *old : before_)
                kept = kept || old == database;
            if (!kept)
                g_DataMan.FreeDatabase(database);
        }
        ProgramRecord()->parms.developer_mode = false;
    }

    bool Write(const std::string &relative, const std::string &text) {
        return boot.core.tree.WriteRes(relative, text);
    }

    // The map screen loaded, and its two markers.
    void LoadMarkers() {
        ASSERT_TRUE(g_ScreenManager.PreloadScreen(&mapenv::MarkerScreen()));
        center = mapenv::MarkerScreen().GetComp("MapCenter");
        cell_area = mapenv::MarkerScreen().GetComp("MapCells");
        ASSERT_NE(nullptr, center);
        ASSERT_NE(nullptr, cell_area);
    }

    std::vector<std::string> Popups() const {
        std::vector<std::string> texts;
        for (const KvRecorder::Call &call : recorder->Calls("Popup"))
            texts.push_back(call.text);
        return texts;
    }

    FrameworkBoot boot;
    std::unique_ptr<KvRecorder> recorder;
    WorldMap map; // a map of the test's own; the program's g_WorldMap is used alike
    UIComp *center = nullptr;
    UIComp *cell_area = nullptr;

  private:
    std::vector<DataManDatabase *> before_;
};
