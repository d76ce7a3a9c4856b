// What the tests of the map's play run on: the world map environment with a profile of the
// test's own made active, the map's images and sounds in the tree, a timeline whose events the
// map starts, stand-in screens that the map pushes or talks to, and a small map of two districts:
//   "map-p": 4 x 3 cells in districts of 2 x 3 (district 0 left, district 1 right), entry points
//            (0, 1) and (2, 1), district 1 with the effects "LOW_GRAVITY"; levels on (1, 0),
//            (1, 1), (1, 2) and (3, 1), which has the terrain "grass";
//   "map-1": 10 x 5 cells in five districts of 2 x 5, no levels.
// Locations are given to cells by the tests themselves. rand() is seeded. Test thread only.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "game/character-head.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "screen-driver.h"
#include "screen-manager-test-access.h"
#include "screens/screen-manager.h"
#include "screens/timeline.h"
#include "sound-fixtures.h"
#include "test-bitmap.h"
#include "world-map-env.h"

namespace mapplay {

// The stand-ins are the driver's noting screens (screen-driver.h).
using ::NoteScreen;
inline NoteScreen &Stand(const char *name) { return StandIn(name); }

inline const char *const kStandIns[] = {"Stage", "Shop", "Note", "ItemFound", "GamePopMenu",
                                        "ReplayLevel", "Review"};

inline std::string Cell(int x, int y) { return std::to_string(x) + "-" + std::to_string(y); }

// The description of "map-p", with district 1 entered where the test says.
inline std::string PlayMapInfo(const char *east_entry = "2,1") {
    using mapenv::Array;
    using mapenv::Value;
    return mapenv::Database(
        Array("info", {Value("map_width", "4"), Value("map_height", "3"),
                       Value("district_size", "2x3"), Value("district_order", "0,1")}) +
        Array("districts", {R"(name="West" entry_point="0,1")",
                            std::string(R"(name="East" effects="LOW_GRAVITY" entry_point=")") +
                                east_entry + "\""}));
}

// The map's markers as the game lays them out: "MapView" spans the screen and is the parent of
// the anchor "MapCenter", which lies at its position, the middle of the screen; the cell area
// "MapCells" lies in the middle of the screen too.
const char kLayoutUI[] = "CreateComp (\"Marker\", \"MapView\");\n"
                         "SetProperty (\"position\", 0.5, 0.5);\n"
                         "SetProperty (\"marker.area_width\", 1024);\n"
                         "SetProperty (\"marker.area_height\", 768);\n"
                         "CreateComp (\"Marker\", \"MapCenter\");\n"
                         "SetProperty (\"parent\", \"MapView\");\n"
                         "SetProperty (\"position\", 0, 0);\n"
                         "CreateComp (\"Marker\", \"MapCells\");\n"
                         "SetProperty (\"position\", 0.5, 0.5);\n";

} // namespace mapplay

class MapPlayEnv : public WorldMapEnv {
  protected:
    void SetUp() override {
        srand(1234);
        WorldMapEnv::SetUp();
        if (HasFatalFailure())
            return;
        using mapenv::Array;
        using mapenv::Database;
        using mapenv::Value;
        ASSERT_TRUE(Write("map-p/info.xml", mapplay::PlayMapInfo()));
        ASSERT_TRUE(Write("map-p/terrain.xml",
                          Database(Array("terrain", {R"(id="3-1" type="grass")"}))));
        for (const char *cell : {"1-0", "1-1", "1-2", "3-1"})
            ASSERT_TRUE(Write(std::string("map-p/cell-") + cell + ".xml", Database("")));
        ASSERT_TRUE(Write("map-1/info.xml",
                          Database(Array("info", {Value("map_width", "10"), Value("map_height", "5"),
                                                  Value("district_size", "2x5"),
                                                  Value("district_order", "0,1,2,3,4")}) +
                                   Array("districts", {R"(entry_point="0,0")", R"(entry_point="2,0")",
                                                       R"(entry_point="4,0")", R"(entry_point="6,0")",
                                                       R"(entry_point="8,0")"}))));
        // The boot's timeline gives way to one with the events the map starts.
        g_Timeline.Reset();
        g_DataMan.UnloadDatabase("timeline.xml");
        std::string events;
        for (const char *id : {"WorldMap", "ISOLATED_LEVEL", "outro", "Speak", "Jump", "TrickOrTreat"})
            events += std::string(" <node id=\"") + id + "\" screens=\"Stage\"/>\n";
        ASSERT_TRUE(Write("timeline.xml",
                          Database("<array id=\"timeline\">\n" + events + "</array>\n")));
        kvtest::Bytes wav = kvtest::MakeToneWav(kvtest::ToneSpec());
        for (const char *sound : {"sfx/map-move-start", "sfx/map-move-land", "sfx/map-attack"})
            ASSERT_TRUE(Write(std::string(sound) + ".wav", std::string(wav.begin(), wav.end())));
        // The play map's own picture, as each map's tree has it.
        ASSERT_TRUE(WriteImageFile(boot.core.tree.ResPath("map-p/map.png"), 8, 8,
                                   Rgba{200, 200, 200, 255}));
        for (const char *image : {"map-cell-darkener", "map-avatar-shadow", "map-enemy-tank",
                                  "map-enemy-tank-halloween", "district-edge", "district-edge-6",
                                  "map-cell-unknown"})
            ASSERT_TRUE(WriteImageFile(
                boot.core.tree.ResPath(std::string("world-map/") + image + ".png"), 8, 8,
                Rgba{200, 200, 200, 255}));
        for (const char *name : mapplay::kStandIns) {
            mapplay::Stand(name).messages.clear();
            mapplay::Stand(name).Preload();
        }
        saved_profile_ = g_ActiveProfile;
        profile.Create("63.xml");
        g_ActiveProfile = &profile;
        ASSERT_TRUE(g_Timeline.SetActiveTimeline("timeline.xml"));
        recorder->Clear();
    }

    void TearDown() override {
        ClearStack();
        g_Timeline.Reset();
        g_ActiveProfile = saved_profile_;
        WorldMapEnv::TearDown();
    }

    // Takes every screen out of the stack at once.
    static void ClearStack() {
        while (g_ScreenManager.GetStack().Count() > 0) {
            Screen *top = g_ScreenManager.GetStack()[g_ScreenManager.GetStack().Count() - 1];
            g_ScreenManager.PopScreen(top, false);
            ScreenManagerTestAccess(g_ScreenManager).stack.RemoveValue(top);
        }
    }

    // The map loaded and its sounds in place, every cell hidden.
    void LoadPlayMap(WorldMap &target, const char *name = "map-p") {
        ASSERT_TRUE(target.LoadMap(name));
        target.LoadAssets();
    }

    // Marks cells revealed and conquered ("cleared") in the profile, as a save would.
    void SaveCleared(const char *map_name, const std::vector<std::string> &cells) {
        for (const std::string &cell : cells) {
            profile.SetValue(map_name, cell.c_str(), "conquered", "1");
            profile.SetValue(map_name, cell.c_str(), "revealed", "1");
        }
    }
    void SaveAvatar(const char *map_name, int x, int y) {
        profile.SetValue(map_name, "avatar", "x", std::to_string(x).c_str());
        profile.SetValue(map_name, "avatar", "y", std::to_string(y).c_str());
    }

    const char *Value(const char *category, const std::string &name, const char *attribute) {
        return profile.GetValue(category, name.c_str(), attribute);
    }

    // The sounds played, by name.
    std::vector<std::string> Sounds() const {
        std::vector<std::string> names;
        for (const KvRecorder::Call &call : recorder->Calls("PlaySound"))
            names.push_back(call.text);
        return names;
    }
    // The timeline events started, by id.
    std::vector<std::string> EventsStarted() const {
        std::vector<std::string> ids;
        const std::string prefix = "Timeline starting event '";
        for (const KvRecorder::Call &call : recorder->Calls("Print")) {
            if (call.text.compare(0, prefix.size(), prefix) == 0)
                ids.push_back(call.text.substr(prefix.size(),
                                               call.text.find('\'', prefix.size()) - prefix.size()));
        }
        return ids;
    }
    static bool InStack(const char *name) { return g_ScreenManager.IsScreenInStack(name); }

    Profile profile;

  private:
    Profile *saved_profile_ = nullptr;
};
