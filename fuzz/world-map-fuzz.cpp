// World maps: the input is a map's "info.xml" and, after a line "=== terrain.xml ===", its
// "terrain.xml" (without that line the map has no terrain file). Both are laid into a temporary
// resource tree beside a few cell levels, the terrain types and a plain map "base". The map
// world loads "base", then the input's map, lays it out on two markers and answers every query
// over the grid and its districts; its terrain is written back. A load that fails must leave
// "base" as it was, and a load that succeeds must give a grid within the limits whose cells know
// their places; anything else ends the run as a crash.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "bitmap.h"
#include "components/ui-comp-marker.h"
#include "data-man.h"
#include "file-system.h"
#include "fuzz-limits.h"
#include "fuzz-tree.h"
#include "korva-interface.h"
#include "managers/program-record.h"
#include "map/terrain-types.h"
#include "map/world-map.h"
#include "temp-tree.h"

namespace {

const char kSeparator[] = "=== terrain.xml ===\n";
const char kInfo[] = "fuzz-map/info.xml";
const char kTerrain[] = "fuzz-map/terrain.xml";

#define XML_START "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n"

const char kTypes[] = XML_START "<array id=\"types\">\n"
                                " <node id=\"green\" r=\"0.4\" g=\"0.7\" b=\"0.3\" />\n"
                                " <node id=\"snow\" />\n"
                                "</array>\n</root>\n";
const char kBase[] = XML_START "<array id=\"info\">\n"
                               " <node id=\"map_width\" value=\"3\" />\n"
                               " <node id=\"map_height\" value=\"2\" />\n"
                               "</array>\n</root>\n";

// Extension requests answer nothing.
const char *NoAnswer(const char *, const char *) { return nullptr; }

TempTree *g_tree = nullptr;

void Setup() {
    static KvInterface table;
    fuzz_tree::FillTable(&table);
    table.CallExtension = NoAnswer;
    kv = &table;
    // The terrain file is read again at each load, as the developer's editing wants it.
    ProgramRecord()->parms.developer_mode = true;
    g_tree = fuzz_tree::MakeTree();
    bool ok = g_tree->WriteRes(TerrainTypes::kFileName, kTypes) &&
              g_tree->WriteRes("base/info.xml", kBase);
    for (const char *cell : {"0-0", "3-2", "9-4", "1-0", "99-99"})
        ok = ok && g_tree->WriteRes(std::string("fuzz-map/cell-") + cell + ".xml", XML_START "</root>\n");
    if (!ok || !TerrainTypes::Load())
        abort();
}

void Check(bool condition) {
    if (!condition)
        abort();
}

void AskEverything(WorldMap &map) {
    for (int y = -1; y <= map.Height(); y++) {
        for (int x = -1; x <= map.Width(); x++) {
            MapCell *cell = map.GetCell(x, y);
            bool inside = x >= 0 && y >= 0 && x < map.Width() && y < map.Height();
            Check((cell != nullptr) == inside);
            Check(cell == nullptr || (cell->x == x && cell->y == y));
            Vector2 centre = map.GetCellCenter(x, y);
            MapCell *found = map.GetCellAt(centre);
            Check(!inside || found == cell);
            map.GetCellLevelFile(x, y);
        }
    }
    for (float fy = -200.0f; fy < 900.0f; fy += 37.0f)
        for (float fx = -200.0f; fx < 1200.0f; fx += 41.0f)
            map.GetCellAt(Vector2(fx, fy));
    int count = map.GetDistrictCount();
    for (int d = -1; d <= count + 1 && d < 64; d++) {
        map.GetDistrictEffects(d);
        map.GetDistrictName(d);
        int x = 0, y = 0;
        map.GetDistrictEntryPoint(d, &x, &y);
        Vector2 centre = map.GetDistrictCenter(d);
        Check(!std::isnan(centre.x) && !std::isnan(centre.y));
    }
    // The districts the cells name, whatever their numbers (a few: each asks every cell).
    const int cells = map.Width() * map.Height();
    for (int i = 0; i < cells && i < 16; i++) {
        const int at = i * 7 % cells;
        map.GetDistrictCenter(map.GetCell(at % map.Width(), at / map.Width())->district);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (fuzz_limits::Skipped(size, 1u << 16))
        return 0;
    if (g_tree == nullptr)
        Setup();

    std::string info, terrain;
    std::error_code ignored;
    std::filesystem::remove(g_tree->ResPath(kTerrain), ignored);
    if (fuzz_tree::SplitInput(data, size, kSeparator, &info, &terrain) &&
        !g_tree->WriteRes(kTerrain, terrain))
        abort();
    if (!g_tree->WriteRes(kInfo, info))
        abort();
    g_DataMan.UnloadDatabase(kInfo);
    g_DataMan.UnloadDatabase(kTerrain);

    UICompMarker center, cell_area;
    center.SetArea(10.0f, 10.0f);
    cell_area.SetArea(760.0f, 380.0f);
    {
        WorldMap map;
        Check(map.LoadMap("base"));
        MapCell *base_cells = map.GetCell(0, 0);
        if (map.LoadMap("fuzz-map")) {
            Check(map.Name().Equals("fuzz-map"));
            Check(map.Width() >= 1 && map.Width() <= WorldMap::kMaxMapSide);
            Check(map.Height() >= 1 && map.Height() <= WorldMap::kMaxMapSide);
            Check(map.DistrictWidth() >= 1 && map.DistrictHeight() >= 1);
        } else {
            Check(map.Name().Equals("base") && map.GetCell(0, 0) == base_cells && map.Width() == 3 &&
                  map.Height() == 2);
        }
        map.AttachComponents(&center, &cell_area);
        AskEverything(map);
        map.SaveTerrain();
        map.ReleaseAssets();
    }
    return 0;
}
