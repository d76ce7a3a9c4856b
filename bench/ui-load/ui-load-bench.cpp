// ui-load: UI files of 500, 1,000 and 4,000 components (a script may make at most
// LUA_MOST_COMPS_PER_SCREEN on one screen) loaded into a UI set
// (ScreenManager::GetUISetForScreen), each component but the first parented by name to one made
// before it (component i to component (i - 1) / 2, so the chains stay short), and the set's
// look-up by name (UISet::GetComp) of every component of such a set. Both are to grow in
// proportion to the components: "items_per_second" (components a second) stays about the same
// from size to size, where a search of the set per name would make it fall with the size. The
// framework runs headless over a temporary resource tree, as in the screens' tests.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework-boot.h"
#include "screens/screen-manager.h"
#include "screens/ui-set.h"

namespace {

const int kSizes[] = {500, 1000, 4000};

std::string FileName(int size) { return "ui/bench-" + std::to_string(size) + ".lua"; }

std::string UIFile(int size) {
    return "for i = 0, " + std::to_string(size - 1) +
           " do\n"
           "  CreateComp ('Rectangle', 'comp' .. i)\n"
           "  if i > 0 then SetProperty ('parent', 'comp' .. math.floor ((i - 1) / 2)) end\n"
           "end\n";
}

UISet *LoadSet(int size) {
    return g_ScreenManager.GetUISetForScreen(FileName(size).c_str(), nullptr);
}

void FreeSet(UISet *set) {
    g_ScreenManager.ForgetUISet(set);
    delete set;
}

void LoadUIFile(benchmark::State &state) {
    int size = (int)state.range(0);
    for (auto _ : state) {
        UISet *set = LoadSet(size);
        state.PauseTiming();
        bool whole = set && set->GetNumComps() == size &&
                     set->GetCompAt(size - 1)->GetParent() == set->GetCompAt((size - 2) / 2);
        FreeSet(set);
        state.ResumeTiming();
        if (!whole) {
            state.SkipWithError("the UI file did not load whole (script time limit?)");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * size);
}

void FindCompByName(benchmark::State &state) {
    int size = (int)state.range(0);
    UISet *set = LoadSet(size);
    if (!set || set->GetNumComps() != size) {
        state.SkipWithError("the UI file did not load whole");
        FreeSet(set);
        return;
    }
    std::vector<std::string> names;
    for (int i = 0; i < size; i++)
        names.push_back("comp" + std::to_string(i));
    for (auto _ : state) {
        for (const std::string &name : names)
            benchmark::DoNotOptimize(set->GetComp(name.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * size);
    FreeSet(set);
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    FrameworkBoot framework;
    for (int size : kSizes) {
        if (!framework.core.tree.WriteRes(FileName(size), UIFile(size))) {
            fputs("ui-load: the UI files could not be written\n", stderr);
            return 1;
        }
    }
    if (!framework.BootAndStart()) {
        fputs("ui-load: the framework did not start\n", stderr);
        return 1;
    }
    for (int size : kSizes)
        benchmark::RegisterBenchmark("LoadUIFile", LoadUIFile)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond);
    for (int size : kSizes)
        benchmark::RegisterBenchmark("FindCompByName", FindCompByName)->Arg(size);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
