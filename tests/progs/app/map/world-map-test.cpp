// The world map's layout on the screen's markers, its questions about cells and districts, and
// the player's current map.
#include "map/world-map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "screens/timeline-transition.h"
#include "screens/timeline.h"
#include "world-map-env.h"
#include "world-map-test-access.h"

namespace {

// Checks the map through three views: its layout on two markers, its answers about districts, and
// the current map's name kept in the active profile. Layout and district tests use the fixture's
// own map, which must load a description and then be attached to both markers before points and
// cells correspond. The current-map tests work on the global map and swap the active profile,
// which they put back at the end.
class WorldMapTest : public WorldMapEnv {
  protected:
    // The cell under a point as "x-y", or "none".
    std::string CellAt(float x, float y) {
        // A null cell becomes "none", so a miss can stand in the same table as the hits and a
        // failure prints readable text.
        MapCell *cell = map.GetCellAt(Vector2(x, y));
        return cell != nullptr ? std::to_string(cell->x) + "-" + std::to_string(cell->y) : "none";
    }
};

void ExpectPoint(float x, float y, const Vector2 &point) {
    EXPECT_FLOAT_EQ(x, point.x);
    EXPECT_FLOAT_EQ(y, point.y);
}

TEST_F(WorldMapTest, TheMapIsLaidOutOnTheCellAreaMarker) {
    LoadMarkers();
    ASSERT_TRUE(map.LoadMap("map-a"));
    // Once laid out, this point lies 2 pixels inside cell 0-0, so null here comes from the absent
    // layout and not from a miss.
    EXPECT_EQ(nullptr, map.GetCellAt(Vector2(400.0f, 310.0f))) << "no layout yet";

    map.AttachComponents(center, cell_area);
    EXPECT_FLOAT_EQ(0.0f, cell_area->GetOffset().x);
    EXPECT_FLOAT_EQ(0.0f, cell_area->GetOffset().y);
    EXPECT_EQ(center, WorldMapTestAccess(map).center_marker);
    EXPECT_EQ(cell_area, WorldMapTestAccess(map).cells_marker);
    ExpectPoint(512.0f, 384.0f, WorldMapTestAccess(map).center_pos);
    ExpectPoint(512.0f, 384.0f, WorldMapTestAccess(map).cells_pos);
    // The area holds 6 columns and 4 rows: 228 / 6 and 152 / 4 both give cells of 38. Centred on
    // (512, 384), it starts at 512 - 114 = 398 and 384 - 76 = 308, and the first cell's centre is
    // 19 further on each axis.
    EXPECT_FLOAT_EQ(228.0f, WorldMapTestAccess(map).area_width);
    EXPECT_FLOAT_EQ(152.0f, WorldMapTestAccess(map).area_height);
    EXPECT_FLOAT_EQ(0.5f, WorldMapTestAccess(map).zoom);
    EXPECT_FLOAT_EQ(38.0f, WorldMapTestAccess(map).cell_width);
    EXPECT_FLOAT_EQ(38.0f, WorldMapTestAccess(map).cell_height);
    ExpectPoint(398.0f, 308.0f, WorldMapTestAccess(map).origin);
    ExpectPoint(417.0f, 327.0f, map.GetCellCenter(0, 0));
    ExpectPoint(607.0f, 441.0f, map.GetCell(5, 3)->center);

    // The expected cells are those of a quotient cut toward zero, which widens the first column
    // and row by almost a cell: x 379 gives -19 / 38 = -0.5, column 0, while 341 gives -1.5,
    // column -1, outside. At the far side 625 gives 5.97, still column 5, and 627 gives 6.03,
    // outside.
    struct Case {
        float x, y;
        const char *cell;
    } cases[] = {
        {417.0f, 327.0f, "0-0"},
        {379.0f, 327.0f, "0-0"}, // half a cell left of the grid
        {417.0f, 289.0f, "0-0"}, // half a cell above it
        {341.0f, 327.0f, "none"},
        {417.0f, 270.0f, "none"},
        {625.0f, 459.0f, "5-3"},
        {627.0f, 327.0f, "none"},
        {417.0f, 461.0f, "none"},
        {NAN, 327.0f, "none"},
        {INFINITY, INFINITY, "none"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.cell, CellAt(c.x, c.y)) << c.x << ", " << c.y;
    // The camera moves the map under the pointer.
    WorldMapTestAccess(map).camera = Vector2(38.0f, 0.0f);
    // The camera is taken off the pointer's distance from the origin: 437 - 398 - 38 = 1, column
    // 0. Without the camera the distance would be 39, column 1.
    EXPECT_EQ("0-0", CellAt(437.0f, 327.0f));
    EXPECT_EQ("1-0", CellAt(475.0f, 327.0f));
}

TEST_F(WorldMapTest, AMissingMarkerChangesNothing) {
    LoadMarkers();
    ASSERT_TRUE(map.LoadMap("map-a"));
    // Each call lacks a different marker, so a partial attachment on either side would show in the
    // fields below.
    map.AttachComponents(nullptr, cell_area);
    map.AttachComponents(center, nullptr);
    EXPECT_EQ(nullptr, WorldMapTestAccess(map).center_marker);
    EXPECT_EQ(nullptr, WorldMapTestAccess(map).cells_marker);
    EXPECT_FLOAT_EQ(0.0f, WorldMapTestAccess(map).area_width);
    EXPECT_FLOAT_EQ(1.0f, WorldMapTestAccess(map).zoom);
    EXPECT_FLOAT_EQ(0.0f, WorldMapTestAccess(map).cell_width);
    EXPECT_FLOAT_EQ(0.25f, cell_area->GetOffset().x) << "not even the offset";
}

TEST_F(WorldMapTest, DistrictsAnswerFromTheDescription) {
    LoadMarkers();
    ASSERT_TRUE(map.LoadMap("map-a"));
    map.AttachComponents(center, cell_area);
    EXPECT_EQ(4, map.GetDistrictCount());

    // Empty effects and null effects are different answers: district 0 has an empty list, district
    // 3 none at all. Numbers outside the count, 4 and -1, still get an empty name and entry point
    // (0, 0).
    struct Case {
        int district;
        const char *name, *effects; // null: no effects
        int entry_x, entry_y;
    } cases[] = {
        {0, "Shore", "", 1, 1},
        {1, "Hills", "LOW_GRAVITY,SHOW_AIM", 3, 0},
        {2, "Fen", "SLOW_DOWN_TIME", 0, 0},
        {3, "", nullptr, 5, 3},
        {4, "", nullptr, 0, 0},
        {-1, "", nullptr, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.district);
        EXPECT_STREQ(c.name, map.GetDistrictName(c.district));
        if (c.effects == nullptr)
            EXPECT_EQ(nullptr, map.GetDistrictEffects(c.district));
        else
            EXPECT_STREQ(c.effects, map.GetDistrictEffects(c.district));
        // The starting value -7 is no expected coordinate, so it tells a written result from an
        // untouched one.
        int x = -7, y = -7;
        EXPECT_TRUE(map.GetDistrictEntryPoint(c.district, &x, &y));
        EXPECT_EQ(c.entry_x, x);
        EXPECT_EQ(c.entry_y, y);
    }
    // District 0 is block (0, 0): columns 0 to 2, rows 0 and 1.
    ExpectPoint(455.0f, 346.0f, map.GetDistrictCenter(0));
    // District 2 is block (1, 1).
    ExpectPoint(569.0f, 422.0f, map.GetDistrictCenter(2));
    // A district without cells stands in the middle of the cell area.
    ExpectPoint(512.0f, 384.0f, map.GetDistrictCenter(7));

    // On a map without districts the entry point query returns false and leaves both outputs
    // alone, unlike an unknown district of map-a, which yields true and (0, 0).
    ASSERT_TRUE(map.LoadMap("map-b"));
    int x = -7, y = -7;
    EXPECT_FALSE(map.GetDistrictEntryPoint(0, &x, &y));
    EXPECT_EQ(-7, x);
    EXPECT_EQ(-7, y);
    EXPECT_EQ(0, map.GetDistrictCount());
    EXPECT_STREQ("", map.GetDistrictName(0));
    EXPECT_EQ(nullptr, map.GetDistrictEffects(0));
    EXPECT_STREQ("map-b/cell-9-4.xml", map.GetCellLevelFile(9, 4).Get());
}

TEST_F(WorldMapTest, SetCurrentMapTakesOnlyAFolderWithADescription) {
    mapenv::MarkerScreen();
    // The test's profile lives on the stack, so the global pointer has to be restored before the
    // function ends.
    Profile *saved = g_ActiveProfile;
    Profile profile;
    profile.Create("63.xml");
    g_ActiveProfile = &profile;
    profile.SetValue("worldmap", "current_map", "value", "map-a");
    ASSERT_TRUE(g_Timeline.SetActiveTimeline("timeline.xml"));
    ASSERT_TRUE(g_ScreenManager.PreloadScreen(&g_TimelineTransition));
    // This folder exists but has no info.xml; the next one has a full description but is nested,
    // and it is refused too.
    ASSERT_TRUE(Write("empty-folder/cell-0-0.xml", mapenv::Database("")));
    ASSERT_TRUE(Write("sub/map/info.xml", mapenv::MapAInfo()));
    recorder->Clear();

    for (const char *refused : {"empty-folder", "nowhere", "sub/map", "http://example.com/m", ""}) {
        SCOPED_TRACE(refused);
        g_WorldMap.SetCurrentMap(refused);
        EXPECT_EQ(1, recorder->Count("Popup", std::string("WorldMap::SetCurrentMap invalid map '") +
                                                  refused +
                                                  "'. Map should have a folder and info.xml file "
                                                  "inside it."));
        EXPECT_STREQ("map-a", g_WorldMap.GetCurrentMapName().Get());
    }
    // Checked after the whole loop: no refused name may start the transition, and the profile's
    // map-a stayed in place each time.
    EXPECT_EQ(0, recorder->Count("Print", "Timeline starting event 'WorldMap' after transition\n"));

    g_WorldMap.SetCurrentMap("map-b");
    EXPECT_STREQ("map-b", profile.GetValue("worldmap", "current_map", "value"));
    EXPECT_EQ(1, recorder->Count("Print", "Timeline starting event 'WorldMap' after transition\n"));
    EXPECT_TRUE(g_ScreenManager.IsInStack(&g_TimelineTransition));

    g_ActiveProfile = saved;
    // The accepted change left the transition screen in the stack, so it is removed before the
    // timeline is reset.
    boottree::ForgetScreen(&g_TimelineTransition);
    g_Timeline.Reset();
}

TEST_F(WorldMapTest, TheCurrentMapIsTheProfilesOrTheFirstMap) {
    Profile *saved = g_ActiveProfile;
    g_ActiveProfile = nullptr;
    EXPECT_STREQ("map-1", g_WorldMap.GetCurrentMapName().Get());

    Profile profile;
    profile.Create("63.xml");
    g_ActiveProfile = &profile;
    // A fresh profile without a stored map gives the same default as no profile.
    EXPECT_STREQ("map-1", g_WorldMap.GetCurrentMapName().Get());
    profile.SetValue("worldmap", "current_map", "value", "map-2");
    EXPECT_STREQ("map-2", g_WorldMap.GetCurrentMapName().Get());
    g_ActiveProfile = saved;
}

} // namespace
