// Merging a model's equal vertices (developer mode's load) for surfaces of growing size: a grid
// of flat-shaded quads, whose corners repeat once per quad that shares them, as exporters write
// them. The time per vertex should stay flat as the vertex count grows.
#include <benchmark/benchmark.h>

#include "models/model.h"

namespace {

// A side x side grid of quads, four vertices each, two triangles each.
void FillGrid(ModelSurface *s, int side) {
    int quads = side * side;
    s->Allocate(4 * quads, 6 * quads);
    int v = 0, i = 0;
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            const int corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
            for (const auto &corner : corners) {
                s->positions[v] = Vector3((float)corner[0], (float)corner[1], 0.0f);
                s->tex_coords[v] = Vector2((float)corner[0] / side, (float)corner[1] / side);
                v++;
            }
            const int triangles[6] = {0, 1, 2, 0, 2, 3};
            for (int t : triangles)
                s->indices[i++] = (uint16_t)((v - 4 + t) & 0xFFFF);
        }
    }
}

void MergeEqualVertices(benchmark::State &state) {
    int side = (int)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        ModelSurface surface("grid");
        FillGrid(&surface, side);
        state.ResumeTiming();
        surface.Optimize();
        benchmark::DoNotOptimize(surface.positions.data());
    }
    state.SetItemsProcessed(state.iterations() * 4 * side * side);
}

} // namespace

// 4 x side x side vertices: from 1,600 to 65,536.
BENCHMARK(MergeEqualVertices)->Arg(20)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);
