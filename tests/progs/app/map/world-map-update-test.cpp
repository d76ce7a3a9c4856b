// The map from frame to frame: how long a hop takes, when the camera moves to another district,
// the reveal of unlocked locations one after the other, the district edges drawn, and what the
// map's assets hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boot-tree.h"
#include "components/ui-comp-marker.h"
#include "map-play-env.h"
#include "sound-record.h"
#include "world-map-test-access.h"

namespace {

boottree::UIFileScreen &LayoutScreen() {
    static boottree::UIFileScreen screen("MapLayout", "ui/map-layout.lua");
    return screen;
}

class WorldMapUpdateTest : public MapPlayEnv {
  protected:
    void SetUp() override {
        MapPlayEnv::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Write("ui/map-layout.lua", mapplay::kLayoutUI));
        ASSERT_TRUE(g_ScreenManager.PreloadScreen(&LayoutScreen()));
    }
    void TearDown() override {
        boottree::ForgetScreen(&LayoutScreen());
        MapPlayEnv::TearDown();
    }

    // The map laid out with cells of that many pixels (zoom 1).
    void LayOut(WorldMap &target, float cell) {
        UICompMarker *cells = static_cast<UICompMarker *>(LayoutScreen().GetComp("MapCells"));
        cells->SetArea(cell * (float)target.Width(), cell * (float)target.Height());
        target.AttachComponents(LayoutScreen().GetComp("MapCenter"), cells);
        ASSERT_TRUE(target.HasLayout());
    }

    // The map on map-p with the avatar at rest on (1, 1).
    void StartOnMapP(float cell) {
        LoadPlayMap(map);
        SaveCleared("map-p", {"0-1", "1-1", "2-1", "0-0"});
        SaveAvatar("map-p", 1, 1);
        map.LoadProgress();
        LayOut(map, cell);
        map.MoveAvatar(1, 1, false, true);
    }

    // Seconds of frames of dt until the hop ends.
    float HopSeconds(float dt = 1.0f / 240.0f) {
        float t = 0.0f;
        while (map.MoveProgress() < 1.0f && t < 5.0f) {
            map.Update(dt);
            t += dt;
        }
        return t;
    }
};

TEST_F(WorldMapUpdateTest, AHopTakesLongerWithTheDistanceWithinItsLimits) {
    StartOnMapP(76.0f);
    struct Case {
        int from_x, from_y, x, y;
        float low, high;
        const char *what;
    } cases[] = {
        {1, 1, 0, 1, 0.29f, 0.32f, "a neighbour, 76 pixels away"},
        {1, 1, 1, 1, 0.249f, 0.256f, "the cell itself: the shortest hop"},
        {1, 1, 2, 0, 0.42f, 0.44f, "a diagonal neighbour"},
        {0, 0, 3, 2, 0.83f, 0.84f, "a far cell: the longest hop"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        map.MoveAvatar(c.from_x, c.from_y, false, true);
        map.MoveAvatar(c.x, c.y, true, true);
        float seconds = HopSeconds();
        EXPECT_GE(seconds, c.low);
        EXPECT_LE(seconds, c.high);
        EXPECT_EQ(c.x, map.AvatarX());
        EXPECT_FLOAT_EQ(map.GetCellCenter(c.x, c.y).x, map.AvatarPos().x);
        EXPECT_FLOAT_EQ(map.GetCellCenter(c.x, c.y).y, map.AvatarPos().y);
    }
}

TEST_F(WorldMapUpdateTest, TheCameraTurnsToTheNextDistrictFromHalfTheHopForASecond) {
    // Cells of 300 pixels: the map is larger than the screen.
    StartOnMapP(300.0f);
    ASSERT_FALSE(map.FitsOnScreen());
    map.MoveAvatar(2, 1, true, true);
    EXPECT_EQ(0, WorldMapTestAccess(map).district_from);
    EXPECT_EQ(1, WorldMapTestAccess(map).district_to);
    const float dt = 1.0f / 100.0f;
    float started = -1.0f, done = -1.0f;
    for (float t = dt; t < 3.0f && done < 0.0f; t += dt) {
        float progress_before = map.MoveProgress();
        map.Update(dt);
        if (started < 0.0f && WorldMapTestAccess(map).district_blend > 0.0f) {
            started = t;
            EXPECT_GE(progress_before, 0.5f) << "not before half the hop";
        }
        if (done < 0.0f && WorldMapTestAccess(map).district_blend >= 1.0f)
            done = t;
    }
    // The hop of 300 pixels runs at its lowest speed, 1.2 a second.
    EXPECT_NEAR(0.5f / 1.2f, started, 0.03f);
    EXPECT_NEAR(1.0f, done - started, 0.03f);
    EXPECT_NE(0.0f, WorldMapTestAccess(map).camera.x);

    // A map that fits on the screen turns at once and its camera stays at (0, 0).
    StartOnMapP(76.0f);
    ASSERT_TRUE(map.FitsOnScreen());
    map.MoveAvatar(2, 1, true, true);
    while (map.MoveProgress() < 0.5f)
        map.Update(dt);
    map.Update(dt);
    EXPECT_FLOAT_EQ(1.0f, WorldMapTestAccess(map).district_blend);
    EXPECT_FLOAT_EQ(0.0f, WorldMapTestAccess(map).camera.x);
    EXPECT_FLOAT_EQ(0.0f, WorldMapTestAccess(map).camera.y);
}

TEST_F(WorldMapUpdateTest, TwoKeysUnlockedTogetherRevealTheirCellsOneAfterTheOther) {
    StartOnMapP(76.0f);
    MapCell *first = map.GetCell(0, 2), *second = map.GetCell(3, 2);
    first->required_unlock = "A";
    second->required_unlock = "B";
    map.TriggerUnlock("A");
    map.TriggerUnlock("B");
    EXPECT_TRUE(map.IsZoomedOut()) << "the zoom goes to the first";
    const float dt = 0.05f;
    float a_done = -1.0f, b_done = -1.0f;
    for (float t = dt; t < 3.0f; t += dt) {
        map.Update(dt);
        if (a_done < 0.0f && map.IsUnlockAcknowledged("A"))
            a_done = t;
        if (b_done < 0.0f && map.IsUnlockAcknowledged("B"))
            b_done = t;
        if (a_done < 0.0f) {
            EXPECT_FLOAT_EQ(0.0f, second->unlock_fade) << "the second waits";
        }
    }
    EXPECT_NEAR(1.0f, a_done, 0.06f);
    EXPECT_NEAR(2.0f, b_done, 0.11f);
    EXPECT_FLOAT_EQ(1.0f, first->unlock_fade);
    EXPECT_FLOAT_EQ(1.0f, second->unlock_fade);
}

// The edges stand round district 8 in the middle of nine; a map with fewer districts gets none
// in the places that the missing districts would have.
TEST_F(WorldMapUpdateTest, DistrictEdgesAreDrawnOnlyBetweenDistrictsWithCells) {
    using mapenv::Array;
    using mapenv::Database;
    using mapenv::Value;
    ASSERT_TRUE(Write("map-n/info.xml",
                      Database(Array("info", {Value("map_width", "6"), Value("map_height", "6"),
                                              Value("district_size", "2x2"),
                                              Value("district_order", "0,1,2,3,8,5,6,7,4")}))));
    struct Case {
        const char *map_name;
        int edges;
    } cases[] = {{"map-p", 0}, {"map-n", 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.map_name);
        LoadPlayMap(map, c.map_name);
        LayOut(map, 60.0f);
        recorder->Clear();
        map.Draw();
        EXPECT_EQ(c.edges, recorder->Count("DrawBitmapRS", "world-map/district-edge.png"));
        EXPECT_EQ(recorder->Count("PushTransform"), recorder->Count("PopTransform"));
        map.ReleaseAssets();
    }
}

// The map screen takes its sounds once however often it is entered (a sound may still play as
// it leaves), and Unload gives back all the map holds: the screen's images and sounds and the
// map image.
TEST_F(WorldMapUpdateTest, VisitsTakeTheSoundsOnceAndUnloadGivesBackAllTheMapHolds) {
    LoadPlayMap(map);
    for (int visit = 0; visit < 3; visit++) {
        map.ReleaseAssets();
        map.LoadAssets();
    }
    KvSound *land = kv->GetSoundEx("sfx/map-move-land", KV_CACHE_LOOKUP_ONLY);
    KvBitmap *edge = kv->GetBitmapEx("world-map/district-edge.png", KV_CACHE_LOOKUP_ONLY);
    KvBitmap *image = map.MapImage();
    ASSERT_NE(nullptr, land);
    ASSERT_NE(nullptr, edge);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(1, land->ref_count);
    EXPECT_EQ(1, edge->ref_count);
    EXPECT_EQ(1, image->ref_count);

    map.Unload();
    EXPECT_EQ(0, land->ref_count);
    EXPECT_EQ(0, edge->ref_count);
    EXPECT_EQ(0, image->ref_count);
    EXPECT_EQ(nullptr, map.MapImage());
    // Nothing was given back once too often.
    for (const std::string &popup : Popups())
        EXPECT_TRUE(popup.find("too many times") == std::string::npos &&
                    popup.find("less than zero") == std::string::npos)
            << popup;
}

} // namespace
