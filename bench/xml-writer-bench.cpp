// The engine database's XML text for databases of growing size: the time per node should stay
// flat as the node count grows (the writer's buffer doubles instead of growing per value).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine-database.h"

namespace {

void BuildDatabase(KV_DataMan *db, int nodes) {
    EngineDataArray *array = db->AddArray("scores");
    for (int n = 0; n < nodes; n++) {
        EngineDataNode *node = array->AddNode(nullptr);
        node->SetAttribute("id", std::to_string(n).c_str());
        node->SetAttribute("name", "player name");
        node->SetAttribute("score", std::to_string(n * 37).c_str());
    }
}

void EngineXmlText(benchmark::State &state) {
    KV_DataMan db;
    BuildDatabase(&db, (int)state.range(0));
    for (auto _ : state) {
        int length = 0;
        char *text = db.ToXmlText(&length);
        benchmark::DoNotOptimize(text);
        free(text);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    db.Clear();
}

} // namespace

BENCHMARK(EngineXmlText)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);
