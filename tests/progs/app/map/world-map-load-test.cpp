// Loading a map: the grid and its districts from the description, the cells with levels, the
// special cells, the terrain and the districts' entry points, and the loads that fail and leave
// the map as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap.h"
#include "core-state.h"
#include "world-map-env.h"
#include "world-map-test-access.h"

namespace {

using mapenv::Array;
using mapenv::Database;
using mapenv::Value;

// Each test writes a map folder's files into the temporary tree, loads it into the fixture's map
// with LoadMap, and compares the grid and the recorded popups with what the files say. District
// and Terrain turn a cell's values into text, so that a failed comparison prints something
// readable. Both read the cell GetCell returns without testing it, so they are only for
// coordinates on the grid. The recorder runs from SetUp to TearDown, so popups add up over all the
// loads of one test.
class WorldMapLoadTest : public WorldMapEnv {
  protected:
    std::string District(int x, int y) { return std::to_string(map.GetCell(x, y)->district); }
    std::string Terrain(int x, int y) {
        // A cell without a terrain has a null type, which becomes "(none)" so that it can be
        // compared like an id.
        TerrainType *type = map.GetCell(x, y)->terrain;
        return type != nullptr ? type->id.Get() : "(none)";
    }
    // A 10 x 5 map whose special cells or terrain are these nodes.
    void WriteSpecialMap(const std::string &map_name, const std::vector<std::string> &special,
                         const std::vector<std::string> &terrain = {}) {
        // The ASSERT macros return from the enclosing function, so this helper has to be void. The
        // info array names no sizes, which gives the default grid of 10 x 5, and the order has
        // enough entries that no block raises the warning for a missing one.
        ASSERT_TRUE(Write(map_name + "/info.xml",
                          Database(Array("info", {Value("district_order", "0,1,2,3,4,5")}) +
                                   Array("special_cells", special))));
        ASSERT_TRUE(Write(map_name + "/terrain.xml", Database(Array("terrain", terrain))));
    }
};

TEST_F(WorldMapLoadTest, ADescriptionWithoutSizesIsTenByFiveInDistrictsOfFourByFour) {
    ASSERT_TRUE(map.LoadMap("map-b"));
    EXPECT_STREQ("map-b", map.Name().Get());
    EXPECT_STREQ("map-b/info.xml", map.InfoPath().Get());
    EXPECT_EQ(10, map.Width());
    EXPECT_EQ(5, map.Height());
    EXPECT_EQ(4, map.DistrictWidth());
    EXPECT_EQ(4, map.DistrictHeight());
    EXPECT_EQ(1, recorder->Count("LoadBitmap", "map-b/map.png"));
    // Two whole blocks a row: the narrow third block of the first row shares block (0, 1)'s
    // number, and the one below it block (1, 1)'s.
    EXPECT_EQ("0", District(0, 0));
    // The numbers fit an order index of x / 4 + y / 4 * (10 / 4) in whole division: (8, 0) gives 2
    // + 0 = 2, (0, 4) gives 0 + 1 * 2 = 2, and (9, 4) gives 2 + 2 = 4. The sixth entry of the
    // order is therefore not used.
    EXPECT_EQ("1", District(7, 3));
    EXPECT_EQ("2", District(8, 0));
    EXPECT_EQ("2", District(0, 4));
    EXPECT_EQ("3", District(4, 4));
    EXPECT_EQ("4", District(9, 4));
    // No cell levels, no districts array, no terrain file.
    for (int i = 0; i < 50; i++) {
        // The cells lie row by row, so index 23 is cell (3, 2) on this grid of width 10.
        const MapCell &cell = WorldMapTestAccess(map).cells[i];
        EXPECT_EQ(i % 10, cell.x);
        EXPECT_EQ(i / 10, cell.y);
        EXPECT_FALSE(cell.has_level || cell.enemy || cell.revealed || cell.conquered);
        EXPECT_EQ(nullptr, cell.terrain);
    }
    // Without a districts array there is no entry point to read, and the map is entered at its
    // first cell.
    EXPECT_EQ(0, map.EntryX());
    EXPECT_EQ(0, map.EntryY());
    // The streamed Popups()[0] is evaluated only when the expectation fails, that is when the list
    // has an element.
    EXPECT_TRUE(Popups().empty()) << Popups()[0];
}

// Each size falls back on its own: "2x-1" keeps the district width 2 and takes the default height
// 4, and "5" without a height does the same. Blanks around a number are accepted, while "2x" and
// "3.5" as a map height are not numbers.
TEST_F(WorldMapLoadTest, SizesBelowOneOrThatAreNoNumbersCountAsAbsent) {
    struct Case {
        const char *width, *height, *district_size;
        // width, height, district width and height, district of the last cell
        int expected[5];
    } cases[] = {
        {"0", "-2", "0x4", {10, 5, 4, 4, 4}},
        {"abc", "2x", "x", {10, 5, 4, 4, 4}},
        {"", "3.5", "-1x-1", {10, 5, 4, 4, 4}},
        {" 7 ", "3", "2x-1", {7, 3, 2, 4, 3}},
        {"3", "2", "1x1", {3, 2, 1, 1, 5}},
        {"12", "8", "5", {12, 8, 5, 4, 4}},
        {"4", "4", "x3", {4, 4, 4, 3, 1}},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each case gets a folder of its own, because databases read during a test are dropped
        // only in TearDown and a description read earlier must not stand in for the new one.
        std::string map_name = "sizes-" + std::to_string(n++);
        SCOPED_TRACE(map_name);
        ASSERT_TRUE(Write(map_name + "/info.xml",
                          Database(Array("info", {Value("map_width", c.width),
                                                  Value("map_height", c.height),
                                                  Value("district_size", c.district_size),
                                                  Value("district_order", "0,1,2,3,4,5,6,7")}))));
        ASSERT_TRUE(map.LoadMap(map_name.c_str()));
        EXPECT_EQ(c.expected[0], map.Width());
        EXPECT_EQ(c.expected[1], map.Height());
        EXPECT_EQ(c.expected[2], map.DistrictWidth());
        EXPECT_EQ(c.expected[3], map.DistrictHeight());
        // District reads this cell without a null check, so a grid of the wrong size has to stop
        // the test here.
        ASSERT_NE(nullptr, map.GetCell(map.Width() - 1, map.Height() - 1));
        // The last cell has the highest order index, which ties all four sizes together. For 12 x
        // 8 in blocks of 5 x 4 it is (11, 7): 11 / 5 + 7 / 4 * (12 / 5) = 2 + 1 * 2 = 4.
        EXPECT_EQ(std::to_string(c.expected[4]), District(map.Width() - 1, map.Height() - 1));
    }
}

TEST_F(WorldMapLoadTest, CellsTakeTheirLevelsDistrictsLocationsAndTerrain) {
    ASSERT_TRUE(map.LoadMap("map-a"));
    EXPECT_EQ(6, map.Width());
    EXPECT_EQ(4, map.Height());
    EXPECT_EQ(1, recorder->Count("LoadBitmap", "map-a/picture.png"));
    ASSERT_NE(nullptr, map.MapImage());
    EXPECT_STREQ("map-a/picture.png", map.MapImage()->name);
    // The description of map-a sets neither note, so these are the texts a map has by default.
    EXPECT_STREQ("Conquer all squares to move to the next area!", map.ZoomOutNote().Get());
    EXPECT_STREQ("Well done indeed. But have you heard about the Secret World?",
                 map.SecretNote().Get());
    // District 0's entry point.
    EXPECT_EQ(1, map.EntryX());
    EXPECT_EQ(1, map.EntryY());

    // Blocks (0, 0), (1, 0), (0, 1), (1, 1) are districts 0, 1, 3, 2.
    EXPECT_EQ("0", District(2, 1));
    EXPECT_EQ("1", District(3, 0));
    // Cell (0, 2) is in the block with index 0 + 1 * 2 = 2, and entry 2 of the order "0,1,3,2" is
    // district 3. The order is no plain count, so a block index taken for a district number would
    // show here.
    EXPECT_EQ("3", District(0, 2));
    EXPECT_EQ("2", District(5, 3));

    // The level field stands for both has_level and enemy, since a freshly loaded cell has an
    // enemy exactly when it has a level to fight.
    struct Expected {
        int x, y;
        bool level;
        const char *content_id, *required_unlock;
    } expected[] = {
        {0, 0, true, "", ""},
        {1, 0, true, "", ""},
        {2, 0, false, "", ""},
        // An open location on a level file is entered, never fought.
        {2, 1, false, "Shop", ""},
        // A locked one keeps its level.
        {4, 3, true, "Gate", "Key"},
        {5, 3, true, "", ""},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(std::to_string(e.x) + "-" + std::to_string(e.y));
        const MapCell *cell = map.GetCell(e.x, e.y);
        EXPECT_EQ(e.level, cell->has_level);
        EXPECT_EQ(e.level, cell->enemy);
        EXPECT_STREQ(e.content_id, cell->content_id.Get());
        EXPECT_STREQ(e.required_unlock, cell->required_unlock.Get());
        // LoadMap reads only the map's files. The player's progress is applied by LoadProgress,
        // which is not called here, so each cell is still unrevealed and under full fog.
        EXPECT_FALSE(cell->revealed || cell->conquered || cell->enterable);
        EXPECT_EQ(1.0f, cell->fog);
    }
    const MapCell *shop = map.GetCell(2, 1);
    EXPECT_STREQ("PUSH_SCREEN", shop->action.Get());
    EXPECT_STREQ("CONSUMABLE", shop->tags.Get());
    // The second argument says whether the cell has been found. The shop names a picture only for
    // afterwards and the gate only for before, so mixing up the two would return null or the wrong
    // picture.
    const KvBitmap *shop_found = map.GetCellImage(*shop, true);
    ASSERT_NE(nullptr, shop_found);
    EXPECT_STREQ("map-a/shop-open.png", shop_found->name);
    EXPECT_EQ(nullptr, map.GetCellImage(*shop, false)) << "it names none before it is found";
    const KvBitmap *gate = map.GetCellImage(*map.GetCell(4, 3), false);
    ASSERT_NE(nullptr, gate);
    EXPECT_STREQ("map-a/gate.png", gate->name);
    // The two named images are the map's to give back.
    EXPECT_EQ(2, WorldMapTestAccess(map).assets.GetBitmaps().Count());
    EXPECT_EQ(nullptr, map.GetCellImage(*map.GetCell(0, 0), true));
    // Given back when the map's screen goes: the cells keep no way to them.
    map.ReleaseAssets();
    // The cells outlive their pictures, so shop may still be read here, but shop_found and gate
    // point to bitmaps already given back and must not be followed.
    EXPECT_EQ(nullptr, map.GetCellImage(*shop, true));
    EXPECT_EQ(nullptr, map.GetCellImage(*map.GetCell(4, 3), false));

    EXPECT_EQ("grass", Terrain(0, 0));
    EXPECT_EQ("sand", Terrain(1, 0));
    EXPECT_EQ("sand", Terrain(3, 2));
    EXPECT_EQ("(none)", Terrain(5, 3)) << "a type that is not in the list";
    // The terrain file has no entry for this cell, whereas (5, 3) has one whose type is unknown.
    // Both end without a terrain, and neither raises a popup.
    EXPECT_EQ("(none)", Terrain(2, 2));
    EXPECT_TRUE(Popups().empty()) << Popups()[0];
}

TEST_F(WorldMapLoadTest, SpecialCellsOutsideTheGridOrWithUnmetRequirementsAreSkipped) {
    // This answer makes a social service available, so the cell that requires SOCIAL_PLATFORM is
    // kept in the first load.
    boot.core.platform.extension_answers.push_back({"Facebook_IsAvailable", "YES"});
    WriteSpecialMap("specials",
                    {R"(id="-1-2" content_id="negative")", R"(id="abc" content_id="unreadable")",
                     R"(id="3" content_id="no-row")", R"(id="12-0" content_id="beyond")",
                     R"(id="0-5" content_id="below")",
                     R"(id="1-1" content_id="feature" required_feature="NO_SUCH_FEATURE")",
                     R"(id="2-1" content_id="not-feature" required_feature="!NO_SUCH_FEATURE")",
                     R"(id="3-1" content_id="social" required_dynamic_feature="SOCIAL_PLATFORM")",
                     R"(id="4-1" content_id="other" required_dynamic_feature="SOMETHING_ELSE")",
                     R"(id="9-4-7" content_id="corner")"});
    ASSERT_TRUE(map.LoadMap("specials"));
    // Only ids that read as a column and a row beyond the grid are reported, in the order of the
    // file. The negative id, the unreadable one and the one without a row are dropped silently, as
    // are cells whose requirement is not met.
    EXPECT_EQ((std::vector<std::string>{"Invalid special cell index 12-0 (map is 0..9-0..4)",
                                        "Invalid special cell index 0-5 (map is 0..9-0..4)"}),
              Popups());
    std::vector<std::string> taken;
    // Going through the whole grid also shows that no skipped entry landed on some other cell. The
    // result comes out row by row, and "9-4-7" counts as 9-4 because only its first two numbers
    // are used. A dynamic feature the map does not know, as on 4-1, does not hide the cell.
    for (int i = 0; i < map.Width() * map.Height(); i++) {
        if (!WorldMapTestAccess(map).cells[i].content_id.IsEmpty())
            taken.push_back(std::to_string(WorldMapTestAccess(map).cells[i].x) + "-" +
                            std::to_string(WorldMapTestAccess(map).cells[i].y) + " " +
                            WorldMapTestAccess(map).cells[i].content_id.Get());
    }
    EXPECT_EQ((std::vector<std::string>{"2-1 not-feature", "3-1 social", "4-1 other",
                                        "9-4 corner"}),
              taken);

    // Without any of the social services the social location is not there (the core answers
    // for them all in developer mode).
    boot.core.platform.extension_answers.clear();
    // Clearing the answers is not enough, because in developer mode the service still counts as
    // available.
    kv_state.developer_mode = false;
    // The unknown name X comes first in the list, so the requirement behind it must still be
    // looked at for the cell to be left out.
    WriteSpecialMap("specials-2",
                    {R"(id="3-1" content_id="social" required_dynamic_feature="X,SOCIAL_PLATFORM")"});
    ASSERT_TRUE(map.LoadMap("specials-2"));
    EXPECT_TRUE(map.GetCell(3, 1)->content_id.IsEmpty());
    // kv_state is global and TearDown does not touch it, so the mode is put back here.
    kv_state.developer_mode = true;
}

TEST_F(WorldMapLoadTest, BlocksWithoutAnOrderEntryAreDistrictZeroWithOneWarning) {
    // A 6 x 4 map in blocks of 3 x 2 has four blocks, but the order has two entries: the first is
    // 5, the second is no number, and the last two blocks have none.
    ASSERT_TRUE(Write("short-order/info.xml",
                      Database(Array("info", {Value("map_width", "6"), Value("map_height", "4"),
                                              Value("district_size", "3x2"),
                                              Value("district_order", "5,six")}))));
    ASSERT_TRUE(map.LoadMap("short-order"));
    EXPECT_EQ("5", District(0, 0));
    EXPECT_EQ("0", District(3, 0)) << "a token that is no number is 0";
    EXPECT_EQ("0", District(0, 2));
    EXPECT_EQ("0", District(5, 3));
    // Two blocks lack an entry, yet the load warns once and names the map.
    ASSERT_EQ(1u, Popups().size());
    EXPECT_NE(std::string::npos, Popups()[0].find("'short-order'")) << Popups()[0];
    EXPECT_EQ(KV_LOG_WARNING, recorder->Calls("Popup")[0].numbers[0]);
}

// An entry point off the grid (a typo in the description) is reported at the load, naming the
// map and the district, and the district is entered on its first cell instead; a district
// without cells has no entry then.
TEST_F(WorldMapLoadTest, EntryPointsOffTheGridAreReportedAndNotUsed) {
    // Five entry points are given for four blocks. District 4 is in no block's order entry, so it
    // has no cells to fall back on.
    ASSERT_TRUE(Write("entries/info.xml",
                      Database(Array("info", {Value("map_width", "6"), Value("map_height", "4"),
                                              Value("district_size", "3x2"),
                                              Value("district_order", "0,1,2,3")}) +
                               Array("districts", {R"(entry_point="-3,9")", R"(entry_point="7,0")",
                                                   R"(entry_point="2,3")", R"(entry_point="4,-1")",
                                                   R"(entry_point="9,9")"}))));
    ASSERT_TRUE(map.LoadMap("entries"));
    std::vector<std::string> popups = Popups();
    // The loop below indexes reported by popup, so any other count has to stop the test before it
    // reads past the array.
    ASSERT_EQ(4u, popups.size()) << ::testing::PrintToString(popups);
    const int reported[] = {0, 1, 3, 4};
    for (size_t i = 0; i < popups.size(); i++) {
        EXPECT_NE(std::string::npos, popups[i].find("'entries'")) << popups[i];
        // The space after the number makes it match as a whole, so district 1 is not found in a
        // text about district 10.
        EXPECT_NE(std::string::npos,
                  popups[i].find("of district " + std::to_string(reported[i]) + " "))
            << popups[i];
    }
    const struct {
        int district;
        bool has_entry;
        int x, y;
    } cases[] = {{0, true, 0, 0}, {1, true, 3, 0}, {2, true, 2, 3}, {3, true, 3, 2},
                 {4, false, -7, -7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.district);
        // The value -7 is no possible coordinate, so it shows that a failed call leaves both
        // outputs untouched, as expected for district 4. Districts 1 and 3 get the first cell of
        // their blocks, (3, 0) and (3, 2).
        int x = -7, y = -7;
        EXPECT_EQ(c.has_entry, map.GetDistrictEntryPoint(c.district, &x, &y));
        EXPECT_EQ(c.x, x);
        EXPECT_EQ(c.y, y);
    }
    EXPECT_EQ(0, map.EntryX());
    EXPECT_EQ(0, map.EntryY());
}

TEST_F(WorldMapLoadTest, AFailedLoadLeavesTheMapAsItWas) {
    ASSERT_TRUE(map.LoadMap("map-a"));
    // The file is readable but has no info array, which alone makes the load fail.
    ASSERT_TRUE(Write("no-info/info.xml", Database(Array("districts", {R"(name="x")"}))));
    // Unlike a size below one, which gives way to the default, a width of 101 makes the whole load
    // fail.
    ASSERT_TRUE(Write("huge/info.xml",
                      Database(Array("info", {Value("map_width", "101"),
                                              Value("map_height", "2")}))));
    // Folders that exist, with a description, under names that are no plain folder names.
    ASSERT_TRUE(Write("sub/map/info.xml", mapenv::MapAInfo()));
    ASSERT_TRUE(Write("dotted.map/info.xml", mapenv::MapAInfo()));
    // The addresses are kept to show that a failing load neither replaces the cell array nor the
    // image: equal contents in a new array would not pass.
    MapCell *cells = WorldMapTestAccess(map).cells;
    KvBitmap *image = map.MapImage();
    const char *names[] = {"missing",  "no-info",     "huge",     "http://example.com/m",
                           "sub/map",  "dotted.map",  "../map-a", "map a",
                           "res://map-a", "",         nullptr};
    for (const char *name : names) {
        SCOPED_TRACE(name != nullptr ? name : "null");
        EXPECT_FALSE(map.LoadMap(name));
        EXPECT_STREQ("map-a", map.Name().Get());
        EXPECT_STREQ("map-a/info.xml", map.InfoPath().Get());
        EXPECT_EQ(cells, WorldMapTestAccess(map).cells);
        EXPECT_EQ(image, map.MapImage());
        EXPECT_EQ(6, map.Width());
        EXPECT_EQ(4, map.Height());
        EXPECT_EQ(4, map.GetDistrictCount());
        // The path is built from the map's name and the cell, with no need for the file: map-a has
        // no level on (1, 2). It would change if a failed load had already taken over the new
        // name.
        EXPECT_STREQ("map-a/cell-1-2.xml", map.GetCellLevelFile(1, 2).Get());
    }
    // Nothing was looked for under the names that are refused.
    for (int i = 0; i < g_DataMan.GetDatabaseCount(); i++) {
        // The description under sub/map exists and can be read, so an attempt to load it would
        // leave a database in this list.
        std::string file = g_DataMan.GetDatabaseByIndex(i)->GetFileName();
        EXPECT_EQ(std::string::npos, file.find("http")) << file;
        EXPECT_EQ(std::string::npos, file.find("sub/map")) << file;
    }
}

TEST_F(WorldMapLoadTest, TerrainEntriesOutsideTheGridAreSkipped) {
    WriteSpecialMap("terrain", {},
                    {R"(id="-1-0" type="grass")", R"(id="10-1" type="grass")",
                     R"(id="x-y" type="grass")", R"(id="9-4" type="rock")",
                     R"(id="0-0" type="GRASS")"});
    ASSERT_TRUE(map.LoadMap("terrain"));
    // Terrain entries go through the same id rules as special cells and share their message:
    // "-1-0" and "x-y" are dropped silently, and only 10-1, a real position beyond column 9, is
    // reported.
    EXPECT_EQ(std::vector<std::string>{"Invalid special cell index 10-1 (map is 0..9-0..4)"},
              Popups());
    EXPECT_EQ("rock", Terrain(9, 4));
    EXPECT_EQ("(none)", Terrain(0, 0)) << "type ids compare exactly";
}

TEST_F(WorldMapLoadTest, InDeveloperModeTheTerrainFileIsReadAgainAtEachLoad) {
    for (bool developer : {true, false}) {
        SCOPED_TRACE(developer ? "developer" : "player");
        // This is the program's own flag, not kv_state.developer_mode, and TearDown sets it back
        // to false.
        ProgramRecord()->parms.developer_mode = developer;
        // Each mode has its own folder, so the second round does not meet a terrain file already
        // read in the first.
        std::string map_name = developer ? "paint-dev" : "paint";
        WriteSpecialMap(map_name, {}, {R"(id="1-1" type="grass")"});
        ASSERT_TRUE(map.LoadMap(map_name.c_str()));
        EXPECT_EQ("grass", Terrain(1, 1));
        ASSERT_TRUE(Write(map_name + "/terrain.xml",
                          Database(Array("terrain", {R"(id="1-1" type="sand")"}))));
        ASSERT_TRUE(map.LoadMap(map_name.c_str()));
        // Outside developer mode the second load still uses the terrain database read by the
        // first, so the rewritten file has no effect and the cell stays grass.
        EXPECT_EQ(developer ? "sand" : "grass", Terrain(1, 1));
    }
}

} // namespace
