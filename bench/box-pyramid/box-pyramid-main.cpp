// box-pyramid [rows [warm_up_steps [timed_steps [repetitions]]]]: the box pyramid on Box2D and
// through the physics manager, printed side by side (mean and 95th percentile milliseconds per
// step over every repetition, and where the top box ended, which must be the same for both). The
// engine runs without a window: only its interface table, its files (res/ beside this program)
// and its log calls are needed. Exit codes: 0 done, 1 a run failed or the two runs ended apart,
// 2 bad arguments.
#include <cstdio>

#include "box-pyramid.h"
#include "core-state.h"
#include "data-man.h"
#include "file-system.h"
#include "korva-interface.h"
#include "physics/actor-material.h"
#include "physics/shape-cache.h"
#include "threads.h"

namespace {

// Loading lines of every actor file would bury the result.
int Quiet(const char *, ...) { return 0; }

void StartEngine() {
    KVI_ResetState(nullptr);
    KVFS_Init();
    KVI_CreateCoreMutexes();
    KVI_SetMainThread();
    kv->AddSearchPath("res://", true);
    kv->Print = Quiet;
}

void StopEngine() {
    g_ShapeCache.DeleteAll();
    ActorMaterial::DeleteAll();
    g_DataMan.UnloadDatabase("materials.xml");
    KVI_ResetState(nullptr);
    KVI_FreeCoreMutexes();
}

} // namespace

int main(int argc, char **argv) {
    BoxPyramidOptions options;
    std::string error;
    if (!ParseBoxPyramidArguments(argc, argv, &options, &error)) {
        fprintf(stderr,
                "box-pyramid: %s\nusage: box-pyramid [rows [warm_up_steps [timed_steps "
                "[repetitions]]]]\n",
                error.c_str());
        return 2;
    }
    StartEngine();
    BoxPyramidComparison result = RunBoxPyramidComparison(options);
    StopEngine();
    if (!result.raw.ok || !result.managed.ok) {
        fputs("box-pyramid: a run failed or did not end where the first ended.\n", stderr);
        return 1;
    }
    fputs(BoxPyramidReport(options, result.raw, result.managed).c_str(), stdout);
    if (result.raw.top_y != result.managed.top_y) {
        fprintf(stderr, "box-pyramid: the two runs ended apart (top box at %.6f and %.6f).\n",
                (double)result.raw.top_y, (double)result.managed.top_y);
        return 1;
    }
    return 0;
}
