// map-progress: the world map's progress read (WorldMap::LoadProgress) and written
// (WorldMap::SaveProgress) on square maps of 25, 50 and 100 cells a side, with every cell's values
// in the profile. Both are to grow in proportion to the cells: "items_per_second" (cells a
// second) stays about the same from side to side, where a search per cell would make it fall with
// the side. Each save turns every cell's flags over, so that it writes every value. The framework
// runs headless over a temporary resource tree, as in the map's tests.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "framework-boot.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "map/world-map.h"

namespace {

const int kSides[] = {25, 50, 100};

std::string MapName(int side) { return "bench-" + std::to_string(side); }

std::string MapInfo(int side) {
    std::string size = std::to_string(side);
    return "<?xml version=\"1.0\"?>\n<root>\n<array id=\"info\">\n"
           " <node id=\"map_width\" value=\"" + size + "\"/>\n"
           " <node id=\"map_height\" value=\"" + size + "\"/>\n"
           " <node id=\"district_size\" value=\"" + size + "x" + size + "\"/>\n"
           " <node id=\"district_order\" value=\"0\"/>\n"
           "</array>\n</root>\n";
}

// The map loaded with its progress in the profile: a first visit writes every cell's values.
bool LoadWithProgress(WorldMap &map, int side) {
    if (!map.LoadMap(MapName(side).c_str()))
        return false;
    map.LoadProgress();
    for (int i = 0; i < side * side; i += 2)
        map.cells[i].conquered = map.cells[i].revealed = true;
    map.SaveProgress();
    return true;
}

void LoadProgress(benchmark::State &state) {
    const int side = (int)state.range(0);
    WorldMap map;
    if (!LoadWithProgress(map, side)) {
        state.SkipWithError("the map does not load");
        return;
    }
    for (auto _ : state)
        map.LoadProgress();
    state.SetItemsProcessed(state.iterations() * side * side);
    map.FreeCells();
}

void SaveProgress(benchmark::State &state) {
    const int side = (int)state.range(0);
    WorldMap map;
    if (!LoadWithProgress(map, side)) {
        state.SkipWithError("the map does not load");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < side * side; i++) {
            map.cells[i].conquered = !map.cells[i].conquered;
            map.cells[i].revealed = !map.cells[i].revealed;
        }
        state.ResumeTiming();
        map.SaveProgress();
    }
    state.SetItemsProcessed(state.iterations() * side * side);
    map.FreeCells();
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    FrameworkBoot framework;
    // Saved on this thread: the saving of the profiles is not what is measured.
    framework.Configure("NO_MULTITHREADED_SAVING");
    for (int side : kSides) {
        if (!framework.core.tree.WriteRes(MapName(side) + "/info.xml", MapInfo(side))) {
            fputs("map-progress: the maps could not be written\n", stderr);
            return 1;
        }
    }
    if (!framework.BootAndStart()) {
        fputs("map-progress: the framework did not start\n", stderr);
        return 1;
    }
    Profile *saved = g_ActiveProfile;
    Profile profile;
    profile.Create("63.xml");
    g_ActiveProfile = &profile;
    for (int side : kSides)
        benchmark::RegisterBenchmark("LoadProgress", LoadProgress)->Arg(side);
    for (int side : kSides)
        benchmark::RegisterBenchmark("SaveProgress", SaveProgress)->Arg(side);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_ActiveProfile = saved;
    return 0;
}
