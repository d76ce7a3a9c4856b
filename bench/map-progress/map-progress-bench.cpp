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

// One district the size of the map.
std::string MapInfo(int side) {
    auto node = [](const char *id, const std::string &value) {
        return " <node id=\"" + std::string(id) + "\" value=\"" + value + "\"/>\n";
    };
    std::string size = std::to_string(side);
    return "<?xml version=\"1.0\"?>\n<root>\n<array id=\"info\">\n" + node("map_width", size) +
           node("map_height", size) + node("district_size", size + "x" + size) +
           node("district_order", "0") + "</array>\n</root>\n";
}

// A map of the benchmark's side loaded, with every cell's values in the profile (a first visit
// writes them), half of them conquered; counts the cells as the items.
class BenchMap {
  public:
    explicit BenchMap(benchmark::State &state) : state_(state), side_((int)state.range(0)) {
        loaded_ = map.LoadMap(MapName(side_).c_str());
        if (!loaded_) {
            state.SkipWithError("the map does not load");
            return;
        }
        map.LoadProgress();
        for (int i = 0; i < side_ * side_; i += 2) {
            MapCell *cell = map.GetCell(i % map.Width(), i / map.Width());
            cell->conquered = cell->revealed = true;
        }
        map.SaveProgress();
    }
    ~BenchMap() {
        state_.SetItemsProcessed(state_.iterations() * side_ * side_);
        map.FreeCells();
    }
    bool Loaded() const { return loaded_; }

    WorldMap map;

  private:
    benchmark::State &state_;
    int side_;
    bool loaded_;
};

void LoadProgress(benchmark::State &state) {
    BenchMap bench(state);
    if (!bench.Loaded())
        return;
    for (auto _ : state)
        bench.map.LoadProgress();
}

void SaveProgress(benchmark::State &state) {
    BenchMap bench(state);
    if (!bench.Loaded())
        return;
    WorldMap &map = bench.map;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < map.Width() * map.Height(); i++) {
            MapCell *cell = map.GetCell(i % map.Width(), i / map.Width());
            cell->conquered = !cell->conquered;
            cell->revealed = !cell->revealed;
        }
        state.ResumeTiming();
        map.SaveProgress();
    }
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
