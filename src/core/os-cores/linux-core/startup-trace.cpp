/*
 * Records when named phases are reached, in a fixed table that threads fill without a lock.
 * LinuxStartupBegin sets the zero point and opens the trace, LinuxStartupMark claims a slot by
 * counter, and LinuxStartupReport turns finished slots into milliseconds since the zero point. A
 * mark may also stop the process for a test.
 */
#include "startup-trace.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

typedef std::chrono::steady_clock Clock;

const int kMaxMarks = 32;

// Only the pointer is kept, so the name must outlive the trace.
struct Mark {
    const char *name;
    Clock::time_point when;
};

// A mark is written whole before its slot counts as taken, so a reader sees only finished ones.
Mark marks[kMaxMarks];
// Goes on counting past kMaxMarks, so readers must cap it.
std::atomic<int> reserved{0};
std::atomic<int> written[kMaxMarks];
Clock::time_point begin;
std::atomic<bool> begun{false};
// The phases to hold at, separated by commas (empty: none); written before any other thread.
char hold_at[512];
std::atomic<bool> held{false};

bool HoldsAt(const char *name) {
    size_t length = strlen(name);
    for (const char *entry = hold_at; *entry != 0;) {
        const char *end = strchr(entry, ',');
        size_t entry_length = end != nullptr ? (size_t)(end - entry) : strlen(entry);
        // Whole entries must match, spaces included: "window" does not match the entry "window
        // created".
        if (entry_length == length && strncmp(entry, name, length) == 0)
            return true;
        if (end == nullptr)
            break;
        entry = end + 1;
    }
    return false;
}

} // namespace

void LinuxStartupBegin() {
    const char *hold = getenv(LINUX_STARTUP_HOLD_VARIABLE);
    snprintf(hold_at, sizeof(hold_at), "%s", hold != nullptr ? hold : "");
    begin = Clock::now();
    // Set last, so a thread that sees it true also sees begin and hold_at.
    begun = true;
}

void LinuxStartupMark(const char *name) {
    if (!begun)
        return;
    int slot = reserved.fetch_add(1);
    if (slot >= kMaxMarks)
        return;
    marks[slot].name = name;
    marks[slot].when = Clock::now();
    // Pairs with the acquire load in LinuxStartupReport.
    written[slot].store(1, std::memory_order_release);
    // held is exchanged only after a name matches, so other phases do not use up the one stop.
    if (hold_at[0] != 0 && HoldsAt(name) && !held.exchange(true))
        raise(SIGSTOP);
}

std::string LinuxStartupReport() {
    std::string report;
    int count = reserved.load();
    for (int i = 0; i < count && i < kMaxMarks; ++i) {
        if (!written[i].load(std::memory_order_acquire))
            continue;
        char line[160];
        double ms = std::chrono::duration<double, std::milli>(marks[i].when - begin).count();
        snprintf(line, sizeof(line), "start-up: %9.3f ms %s\n", ms, marks[i].name);
        report += line;
    }
    return report;
}

void LinuxStartupReset() {
    // held and hold_at are left alone, so a process that has stopped once does not stop again in a
    // new run.
    int count = reserved.exchange(0);
    for (int i = 0; i < count && i < kMaxMarks; ++i)
        written[i] = 0;
    begin = Clock::now();
    begun = true;
}
