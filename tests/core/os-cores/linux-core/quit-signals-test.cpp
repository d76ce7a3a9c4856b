// SIGINT, SIGTERM and SIGHUP sent to this process while the quit signals are watched: noted, the
// core's quit flag raised and the main loop woken, and the process goes on. test-labels: threads
#include "quit-signals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core-state.h"
#include "wait-for.h"

namespace {

std::mutex wake_mutex;
std::condition_variable woken;
int wakes = 0;

void CountWake() {
    std::lock_guard<std::mutex> lock(wake_mutex);
    ++wakes;
    woken.notify_all();
}

bool WaitForWakes(int count) {
    std::unique_lock<std::mutex> lock(wake_mutex);
    return woken.wait_for(lock, HangGuard(), [&] { return wakes >= count; });
}

TEST(QuitSignalsTest, ASignalBecomesAQuitRequestAndTheFirstOneIsKept) {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        struct sigaction before;
        ASSERT_EQ(0, sigaction(signal_number, nullptr, &before));
        LinuxClearQuitSignal();
        kv_state.quit_requested = false;
        {
            std::lock_guard<std::mutex> lock(wake_mutex);
            wakes = 0;
        }
        ASSERT_TRUE(LinuxStartQuitSignals(CountWake));
        ASSERT_EQ(0, kill(getpid(), signal_number));
        ASSERT_TRUE(WaitForWakes(1));
        EXPECT_EQ(signal_number, LinuxQuitSignal());
        EXPECT_TRUE(kv_state.quit_requested);

        // Another signal wakes again but the first one stays the reason.
        int other = signal_number == SIGTERM ? SIGINT : SIGTERM;
        ASSERT_EQ(0, kill(getpid(), other));
        ASSERT_TRUE(WaitForWakes(2));
        EXPECT_EQ(signal_number, LinuxQuitSignal());

        LinuxStopQuitSignals();
        struct sigaction after;
        ASSERT_EQ(0, sigaction(signal_number, nullptr, &after));
        EXPECT_EQ(before.sa_handler, after.sa_handler);
    }
    LinuxClearQuitSignal();
    kv_state.quit_requested = false;
}

} // namespace
