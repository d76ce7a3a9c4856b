/*
 * Holds the installed watch as three separate atomic pointers, so a query from any thread loads
 * one pointer and calls through it without a lock.
 */
#include "work-watch.h"

#include <atomic>

#include "core-state.h"

namespace {

std::atomic<bool (*)()> g_for_script{nullptr};
std::atomic<bool (*)()> g_should_stop{nullptr};
std::atomic<void (*)(const char *)> g_refused{nullptr};

} // namespace

void KVI_SetWorkWatch(const KvWorkWatch *watch) {
    g_for_script = watch != nullptr ? watch->for_script : nullptr;
    g_should_stop = watch != nullptr ? watch->should_stop : nullptr;
    g_refused = watch != nullptr ? watch->refused : nullptr;
}

bool KVI_WorkIsForScript() {
    // Read once into a local, so the pointer tested is the pointer called even if the watch is
    // taken away in between.
    bool (*for_script)() = g_for_script.load();
    return for_script != nullptr && for_script();
}

bool KVI_WorkShouldStop() {
    bool (*should_stop)() = g_should_stop.load();
    if (should_stop != nullptr)
        return should_stop();
    return kv_state.quit_requested.load();
}

void KVI_WorkRefused(const char *why) {
    void (*refused)(const char *) = g_refused.load();
    if (refused != nullptr && why != nullptr)
        refused(why);
}
