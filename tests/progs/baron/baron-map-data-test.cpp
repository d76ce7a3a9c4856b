// The world map's data as the build packs it into data.pak beside baron: the campaign map reads
// whole, every cell on a known terrain, every district with its effects and an entry point of
// its own, and the map's picture covering the grid with a cell of sea around it.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "bitmap.h"
#include "core-boot.h"
#include "file-system.h"
#include "kv-recorder.h"
#include "map/terrain-types.h"
#include "map/world-map.h"
#include "program/program-hooks.h"
#include "startup/game-startup.h"
#include "world-map-test-access.h"

namespace {

class BaronMapDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // res:// is the assembled tree; the player's data goes to the temporary folder.
        KVFS_SetBaseFoldersForTesting(KV_BARON_RES_DIR, core.tree.DataHome().c_str());
        KVFS_Init();
        KVFS_CreateUserFolders();
        InstallGameHooks();
        core.UseProgramSource(GetKvProgram);
        ASSERT_TRUE(core.Boot());
        recorder.reset(new KvRecorder());
    }

    void TearDown() override {
        map.FreeCells();
        recorder.reset();
        core.Shutdown();
    }

    CoreBoot core;
    std::unique_ptr<KvRecorder> recorder;
    WorldMap map;
};

TEST_F(BaronMapDataTest, TheCampaignMapReadsWholeFromThePackage) {
    int known_before = TerrainTypes::GetCount();
    ASSERT_TRUE(TerrainTypes::Load());
    EXPECT_EQ(known_before + 9, TerrainTypes::GetCount());

    EXPECT_STREQ("map-1", map.GetCurrentMapName().Get());
    ASSERT_TRUE(map.LoadMap("map-1"));
    EXPECT_EQ(10, map.Width());
    EXPECT_EQ(5, map.Height());
    EXPECT_EQ(2, map.DistrictWidth());
    EXPECT_EQ(5, map.DistrictHeight());
    ASSERT_EQ(5, map.GetDistrictCount());

    std::set<int> districts;
    for (int i = 0; i < map.Width() * map.Height(); i++) {
        const MapCell &cell = WorldMapTestAccess(map).cells[i];
        EXPECT_NE(nullptr, cell.terrain) << cell.x << "-" << cell.y;
        districts.insert(cell.district);
    }
    EXPECT_EQ((std::set<int>{0, 1, 2, 3, 4}), districts);
    for (int d = 0; d < 5; d++) {
        SCOPED_TRACE(d);
        EXPECT_STRNE("", map.GetDistrictName(d));
        ASSERT_NE(nullptr, map.GetDistrictEffects(d));
        EXPECT_STRNE("", map.GetDistrictEffects(d));
        int x = -1, y = -1;
        ASSERT_TRUE(map.GetDistrictEntryPoint(d, &x, &y));
        ASSERT_NE(nullptr, map.GetCell(x, y));
        EXPECT_EQ(d, map.GetCell(x, y)->district) << "the entry lies in its own district";
    }
    EXPECT_EQ(0, map.EntryX());
    EXPECT_EQ(2, map.EntryY());

    ASSERT_NE(nullptr, map.MapImage());
    EXPECT_EQ((map.Width() + 2) * 76, map.MapImage()->width);
    EXPECT_EQ((map.Height() + 2) * 76, map.MapImage()->height);
    EXPECT_EQ(0, recorder->Count("Popup"));
    for (const KvRecorder::Call &call : recorder->Calls("Log"))
        EXPECT_LT(call.numbers[0], KV_LOG_WARNING) << call.text;
}

} // namespace
