// The world map screen: which moves the player may make, the replay of the avatar's own cell,
// the zoom-out that a key only ends, the sequence of cleared districts and the outro, a current
// map that is gone, an avatar or an entry point off the grid, and a UI without the map's markers
// or its menu.
#include "map/screen-world-map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "managers/analyst.h"
#include "map-play-env.h"
#include "world-map-test-access.h"

namespace {

// The map's markers and the component in whose place the map is drawn.
const std::string kMapUI = std::string(mapplay::kLayoutUI) +
                           "CreateComp (\"Marker\", \"MapDrawing\");\n"
                           "SetProperty (\"custom_draw\", 1);\n";
const char kMenu[] = "CreateComp (\"Button\", \"Menu\");\n"
                     "SetProperty (\"position\", 0.05, 0.05);\n";

class ScreenWorldMapTest : public MapPlayEnv {
  protected:
    void TearDown() override {
        boot.core.platform.extension_hook = nullptr;
        g_Analyst.Disable();
        // What the map holds is this test's core's, its sounds included.
        g_WorldMap.Unload();
        g_WorldMap.EndZoomOut();
        MapPlayEnv::TearDown();
        // The screen lives for the run: the next test preloads it from its own UI file.
        boottree::ForgetScreen(&g_ScreenWorldMap);
    }

    // The screen loaded from that UI and shown on the current map, fully faded in.
    void Show(const std::string &ui = kMapUI + kMenu) {
        ASSERT_TRUE(Write("ui/world-map.lua", ui));
        ASSERT_TRUE(Write("ui/world-map-events.lua", "-- nothing\n"));
        ASSERT_TRUE(g_ScreenManager.PreloadScreen(&g_ScreenWorldMap));
        g_ScreenManager.PushScreen(&g_ScreenWorldMap, 0);
        for (int i = 0; i < 200 && !g_ScreenWorldMap.IsTransitionFinished(); i++)
            boot.Frame();
        ASSERT_TRUE(g_ScreenWorldMap.IsTransitionFinished());
        Settle();
    }
    // Frames until the map lets the avatar move.
    void Settle(int most_frames = 300) {
        for (int i = 0; i < most_frames && !g_WorldMap.CanMove(); i++)
            boot.Frame();
    }
    void OnMap(const char *name, int x, int y, const std::vector<std::string> &cleared) {
        profile.SetValue("worldmap", "current_map", "value", name);
        SaveAvatar(name, x, y);
        SaveCleared(name, cleared);
    }
    void Key(int key) {
        KvEvent event = {};
        event.type = KV_EVENT_KEY_DOWN;
        event.key_code = key;
        g_ScreenWorldMap.OnInputEvent(&event);
    }
    void Click(int x, int y) {
        Vector2 at = g_WorldMap.GetCellCenter(x, y);
        KvEvent event = {};
        event.type = KV_EVENT_BUTTON_DOWN;
        event.pointer.x = (int32_t)at.x;
        event.pointer.y = (int32_t)at.y;
        event.pointer.button = 510;
        g_ScreenWorldMap.OnInputEvent(&event);
    }
    std::string Avatar() const { return mapplay::Cell(g_WorldMap.AvatarX(), g_WorldMap.AvatarY()); }
    // The analytics events sent from now on ("name,key,value") go to `events`.
    void RecordAnalytics() {
        g_Analyst.Enable();
        boot.core.platform.extension_hook = [this](const char *key, const char *parameter) {
            if (KV_StrEqual(key, "LogEvent"))
                events.push_back(parameter != nullptr ? parameter : "");
        };
    }
    std::vector<std::string> events;

    // The popups, less the ones a load of the screen in an earlier test of this process leaves:
    // the Lua functions it registers stay registered for the run, and the program loads the
    // screen only once.
    std::vector<std::string> ScreenPopups() const {
        const std::string prefix = "LuaManager::AddLuaFunction: adding function with name ";
        std::vector<std::string> texts;
        for (const std::string &text : Popups()) {
            bool registered_before = false;
            for (const char *name :
                 {"WorldMap_SetLastPlayedCellConqueredInLevelCompleted", "WorldMap_SetCurrentMap",
                  "WorldMap_TriggerUnlock", "ChangeAllHeadBaseGraphics"})
                registered_before |= text == prefix + name + " multiple times!\n";
            if (!registered_before)
                texts.push_back(text);
        }
        return texts;
    }
};

TEST_F(ScreenWorldMapTest, AFarRevealedCellOfTheDistrictIsOneHopAway) {
    OnMap("map-p", 0, 1, {"0-1", "0-0"});
    profile.SetValue("map-p", "1-2", "revealed", "1");
    Show();
    ASSERT_EQ("0-1", Avatar());
    EXPECT_LT(0, recorder->Count("DrawBitmapRS", "world-map/map-avatar-shadow.png"))
        << "the map is drawn";
    Click(1, 2);
    EXPECT_EQ("1-2", Avatar());
    EXPECT_LT(g_WorldMap.MoveProgress(), 1.0f) << "a hop";
    EXPECT_FALSE(g_WorldMap.IsFirstVisit());

    Settle();
    Click(3, 0); // neither revealed nor next to a cleared cell
    EXPECT_EQ("1-2", Avatar());
}

// The road of a level: a hop onto an enemy's cell starts its level; a lost level sends the
// avatar back beside it; the level, played again as the game resumes it at the next start and
// won there, is conquered when the map is entered again: the cell of the level, not the one the
// avatar stepped back to.
TEST_F(ScreenWorldMapTest, AWonLevelOfACellIsConqueredWhenTheMapComesBack) {
    OnMap("map-p", 0, 1, {"0-1"});
    Show();
    recorder->Clear();
    Key(ScreenWorldMap::RIGHT);
    ASSERT_EQ("1-1", Avatar());
    for (int i = 0; i < 60 && EventsStarted().empty(); i++)
        boot.Frame();
    EXPECT_EQ((std::vector<std::string>{"sfx/map-move-start", "sfx/map-attack"}), Sounds());
    EXPECT_EQ(std::vector<std::string>{"ISOLATED_LEVEL"}, EventsStarted());
    EXPECT_STREQ("map-p/cell-1-1.xml", Value("current_level", "level", "value"));
    EXPECT_STREQ("1", Value("map-p", "avatar", "x")) << "the avatar's cell is saved";

    // Lost: the map comes back and the avatar steps back; leaving the map saves it there.
    ClearStack();
    g_ScreenWorldMap.OnLeave();
    Show();
    EXPECT_EQ("0-1", Avatar());
    ClearStack();
    g_ScreenWorldMap.OnLeave();
    EXPECT_STREQ("0", Value("map-p", "avatar", "x"));

    // The same level is won, as the level-completed screen hands it to the map.
    ASSERT_TRUE(g_WorldMap.SetLevelWon(Value("current_level", "level", "value")));
    Show();
    EXPECT_EQ("1-1", Avatar());
    EXPECT_TRUE(g_WorldMap.GetCell(1, 1)->conquered);
    EXPECT_FALSE(g_WorldMap.GetCell(1, 1)->enemy);
    EXPECT_STREQ("1", Value("map-p", "1-1", "conquered"));
    EXPECT_EQ(EMOTION_HAPPY, g_WorldMap.Emotion());
}

// A profile naming a map that is gone, or a name that is no folder name, opens the campaign map
// with one popup that names it; the next entry finds the campaign map without a word.
TEST_F(ScreenWorldMapTest, ACurrentMapThatIsGoneGivesWayToTheCampaignMap) {
    for (const char *gone : {"map-gone", "../map-p", "map p"}) {
        SCOPED_TRACE(gone);
        profile.SetValue("worldmap", "current_map", "value", gone);
        recorder->Clear();
        Show();
        EXPECT_STREQ("map-1", g_WorldMap.Name().Get());
        EXPECT_TRUE(g_ScreenWorldMap.HasMap());
        EXPECT_NE(nullptr, g_WorldMap.GetCell(g_WorldMap.AvatarX(), g_WorldMap.AvatarY()));
        std::vector<std::string> popups = ScreenPopups();
        ASSERT_EQ(1u, popups.size()) << ::testing::PrintToString(popups);
        EXPECT_NE(std::string::npos, popups[0].find(std::string("'") + gone + "'")) << popups[0];
        EXPECT_STREQ("map-1", Value("worldmap", "current_map", "value"));

        ClearStack();
        g_ScreenWorldMap.OnLeave();
        recorder->Clear();
        Show();
        EXPECT_STREQ("map-1", g_WorldMap.Name().Get());
        EXPECT_TRUE(ScreenPopups().empty());
        ClearStack();
        g_ScreenWorldMap.OnLeave();
    }
}

// An avatar saved off the grid stands on its district's entry and moves from there.
TEST_F(ScreenWorldMapTest, AnAvatarSavedOffTheGridCanMoveAgain) {
    OnMap("map-p", 12, 1, {"0-1", "0-0"});
    Show();
    EXPECT_EQ("0-1", Avatar());
    Key(ScreenWorldMap::UP);
    EXPECT_EQ("0-0", Avatar());
    Settle();
    ClearStack();
    g_ScreenWorldMap.OnLeave();
    EXPECT_STREQ("0", Value("map-p", "avatar", "x"));
}

// A map of ten districts of 2 x 1 cells in a row: district d holds (2d, 0) and (2d + 1, 0).
TEST_F(ScreenWorldMapTest, MovesBetweenDistrictsNeedAConqueredDistrictUntilDistrictNineFalls) {
    using mapenv::Array;
    using mapenv::Database;
    using mapenv::Value;
    ASSERT_TRUE(Write("map-t/info.xml",
                      Database(Array("info", {Value("map_width", "20"), Value("map_height", "1"),
                                              Value("district_size", "2x1"),
                                              Value("district_order", "0,1,2,3,4,5,6,7,8,9")}))));
    OnMap("map-t", 1, 0, {"1-0"});
    profile.SetValue("map-t", "2-0", "revealed", "1");
    Show();
    Key(ScreenWorldMap::RIGHT);
    EXPECT_EQ("1-0", Avatar()) << "district 0 is not conquered, district 1 neither";

    g_WorldMap.GetCell(0, 0)->conquered = true;
    Key(ScreenWorldMap::RIGHT);
    EXPECT_EQ("2-0", Avatar()) << "district 0 conquered and district 1 has a revealed cell";

    // Once district 9 is conquered, any enterable cell of another district is allowed.
    Settle();
    g_WorldMap.GetCell(0, 0)->conquered = false;
    g_WorldMap.GetCell(2, 0)->conquered = true;
    g_WorldMap.GetCell(2, 0)->revealed = true;
    g_WorldMap.GetCell(18, 0)->conquered = g_WorldMap.GetCell(19, 0)->conquered = true;
    Key(ScreenWorldMap::LEFT);
    EXPECT_EQ("1-0", Avatar());
}

TEST_F(ScreenWorldMapTest, OnAMapWithoutDistrictNineMovesBetweenDistrictsAreFree) {
    OnMap("map-p", 1, 1, {"1-1", "0-1"});
    profile.SetValue("map-p", "2-1", "revealed", "1");
    Show();
    EXPECT_TRUE(g_WorldMap.IsDistrictConquered(9));
    Key(ScreenWorldMap::RIGHT);
    EXPECT_EQ("2-1", Avatar());
}

TEST_F(ScreenWorldMapTest, ReturnOnTheAvatarsLevelCellOpensTheReplayWhereItIsAllowed) {
    using mapenv::Array;
    using mapenv::Database;
    using mapenv::Value;
    ASSERT_TRUE(Write("map-2/info.xml",
                      Database(Array("info", {Value("map_width", "4"), Value("map_height", "1"),
                                              Value("district_size", "4x1")}))));
    for (const char *map_name : {"map-1", "map-2"})
        ASSERT_TRUE(Write(std::string(map_name) + "/cell-0-0.xml", mapenv::Database("")));
    struct Case {
        const char *map_name;
        bool key;
        bool opens;
    } cases[] = {{"map-1", false, false}, {"map-1", true, true}, {"map-2", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.map_name) + (c.key ? " with the key" : ""));
        OnMap(c.map_name, 0, 0, {"0-0"});
        if (c.key)
            profile.AddTag("map_unlocks", "ReplayEnabler");
        Show();
        Key(13);
        EXPECT_EQ(c.opens, InStack("ReplayLevel"));
        ClearStack();
    }
}

TEST_F(ScreenWorldMapTest, WithTheZoomOutCompleteTheNextKeyOrClickOnlyEndsIt) {
    OnMap("map-p", 0, 1, {"0-1", "0-0"});
    Show();
    g_WorldMap.ZoomOut();
    for (int i = 0; i < 60; i++)
        boot.Frame();
    ASSERT_TRUE(g_WorldMap.IsZoomOutComplete());
    Key(ScreenWorldMap::UP);
    EXPECT_FALSE(g_WorldMap.IsZoomedOut());
    EXPECT_EQ("0-1", Avatar());

    WorldMapTestAccess(g_WorldMap).zoom_progress = 0.0f;
    g_WorldMap.ZoomOut();
    for (int i = 0; i < 60; i++)
        boot.Frame();
    Click(0, 0);
    EXPECT_FALSE(g_WorldMap.IsZoomedOut());
    EXPECT_EQ("0-1", Avatar());
    Settle();
    Key(ScreenWorldMap::UP);
    EXPECT_EQ("0-0", Avatar()) << "the zoom gone, the key moves";
}

// District 0 of map-p is conquered and district 1 has no revealed cell: the clearing of
// district 0 is shown first, then the avatar hops to district 1's entry.
TEST_F(ScreenWorldMapTest, AClearedDistrictFadesThenTheAvatarHopsIntoTheNext) {
    OnMap("map-p", 0, 1, {"0-0", "1-0", "0-1", "1-1", "0-2", "1-2"});
    Show();
    RecordAnalytics();
    recorder->Clear();
    float landed = -1.0f, t = 0.0f;
    while (t < 3.0f && landed < 0.0f) {
        boot.Frame(16.0);
        t += 0.016f;
        if (!Sounds().empty())
            landed = t;
        if (landed < 0.0f) {
            EXPECT_EQ("0-1", Avatar());
        }
    }
    EXPECT_NEAR(1.0f / 0.65f, landed, 0.1f);
    EXPECT_EQ(std::vector<std::string>{"sfx/map-move-land"}, Sounds());
    EXPECT_TRUE(g_WorldMap.IsDistrictCleared(0));
    EXPECT_STREQ("1.00", Value("map-p", "district-0", "akey"));
    EXPECT_FLOAT_EQ(0.0f, WorldMapTestAccess(g_WorldMap).clear_fade);

    for (int i = 0; i < 5 && Avatar() != "2-1"; i++)
        boot.Frame(16.0);
    EXPECT_EQ("2-1", Avatar()) << "district 1's entry point";
    EXPECT_TRUE(g_WorldMap.GetCell(2, 1)->revealed);
    EXPECT_EQ(std::vector<std::string>{"DISTRICT_CLEARED_map_p,district,1"}, events);
}

// District 1's entry point lies off the grid: the avatar hops once, onto the district's first
// cell, instead of off the map again and again.
TEST_F(ScreenWorldMapTest, AnEntryPointOffTheGridIsEnteredOnceOnTheDistrictsFirstCell) {
    ASSERT_TRUE(Write("map-q/info.xml", mapplay::PlayMapInfo("9,1")));
    OnMap("map-q", 0, 1, {"0-0", "1-0", "0-1", "1-1", "0-2", "1-2"});
    Show();
    RecordAnalytics();
    recorder->Clear();
    for (int i = 0; i < 5 * 60; i++)
        boot.Frame(16.0);
    EXPECT_EQ("2-0", Avatar());
    EXPECT_TRUE(g_WorldMap.GetCell(2, 0)->revealed);
    std::vector<std::string> sounds = Sounds();
    EXPECT_EQ(1, std::count(sounds.begin(), sounds.end(), "sfx/map-move-start"));
    EXPECT_EQ(1, std::count(events.begin(), events.end(), "DISTRICT_CLEARED_map_q,district,1"))
        << ::testing::PrintToString(events);
}

TEST_F(ScreenWorldMapTest, TheLastDistrictOfTheCampaignStartsTheOutroOnce) {
    std::vector<std::string> all;
    for (int x = 0; x < 10; x++)
        for (int y = 0; y < 5; y++)
            all.push_back(mapplay::Cell(x, y));
    OnMap("map-1", 0, 0, all);
    for (int d = 0; d < 4; d++)
        profile.SetValueAcknowledged("map-1", ("district-" + std::to_string(d)).c_str(), true);
    RecordAnalytics();
    Show();
    for (int i = 0; i < 10; i++)
        boot.Frame();
    EXPECT_EQ(std::vector<std::string>{"DISTRICT_CLEARED_map_1,district,4"}, events);
    std::vector<std::string> started = EventsStarted();
    EXPECT_EQ(1, std::count(started.begin(), started.end(), "outro"));
    EXPECT_TRUE(g_WorldMap.IsDistrictCleared(4));
}

TEST_F(ScreenWorldMapTest, WithoutItsMarkersTheScreenShowsNoMapAndSaysSoOncePerEntry) {
    OnMap("map-p", 0, 1, {"0-1", "0-0"});
    Show(kMenu);
    EXPECT_FALSE(g_ScreenWorldMap.HasMap());
    std::vector<std::string> popups = ScreenPopups();
    ASSERT_EQ(1u, popups.size()) << ::testing::PrintToString(popups);
    EXPECT_NE(std::string::npos, popups[0].find("MapCenter and MapCells"));
    recorder->Clear();
    for (int i = 0; i < 10; i++)
        boot.Frame();
    Key(ScreenWorldMap::UP);
    Click(0, 0);
    EXPECT_EQ("0-1", Avatar()) << "no moves";
    EXPECT_EQ(0, recorder->Count("DrawBitmapRS", "world-map/map-avatar-shadow.png"))
        << "no map drawn";
    EXPECT_TRUE(Popups().empty());
}

TEST_F(ScreenWorldMapTest, AMarkerAnchorOutsideAMarkerIsReportedAndAMissingMenuIsSkipped) {
    std::string ui = kMapUI;
    ui.replace(ui.find("SetProperty (\"parent\", \"MapView\");\n"),
               strlen("SetProperty (\"parent\", \"MapView\");\n"), "");
    OnMap("map-p", 0, 1, {"0-1", "0-0"});
    Show(ui);
    EXPECT_FALSE(g_ScreenWorldMap.HasMap());
    std::vector<std::string> popups = ScreenPopups();
    ASSERT_EQ(1u, popups.size()) << ::testing::PrintToString(popups);
    EXPECT_NE(std::string::npos, popups[0].find("a Marker as the parent of MapCenter"));
    Key(27); // the back key with no "Menu"
    EXPECT_FALSE(InStack("GamePopMenu"));
}

} // namespace
