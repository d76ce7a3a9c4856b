// SIGINT, SIGTERM and SIGHUP sent to this process while the quit signals are watched: noted, the
// core's quit flag raised and the main loop woken, and the process goes on; and the quit's
// deadlines as prog.xml sets them.
// test-labels: threads
#include "quit-signals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "core-boot.h"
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

// The build variant's attribute, else APPLICATION's, as for every product value; a value that is
// not a whole number of milliseconds in range keeps the default and says so in the log.
TEST(QuitSignalsTest, TheDeadlinesComeFromTheSettingsAndABadValueKeepsTheDefault) {
    struct Case {
        const char *application; // attributes of APPLICATION
        const char *variant;     // attributes of the LINUX variant
        int answer_ms;
        int end_ms;
        const char *warning; // what the log says, or null for nothing
    };
    const Case cases[] = {
        {"", "", 3000, 12000, nullptr},
        {"quit_answer_deadline_ms=\"1500\" quit_end_deadline_ms=\"90000\"", "", 1500, 90000,
         nullptr},
        {"quit_answer_deadline_ms=\"1500\"", "quit_answer_deadline_ms=\"2500\"", 2500, 12000,
         nullptr},
        {"quit_answer_deadline_ms=\"1000\" quit_end_deadline_ms=\"3600000\"", "", 1000, 3600000,
         nullptr},
        {"quit_answer_deadline_ms=\"\"", "", 3000, 12000, nullptr},
        {"quit_answer_deadline_ms=\"999\"", "", 3000, 12000,
         "quit_answer_deadline_ms '999' is not a whole number of milliseconds from 1000 to "
         "3600000; the quit keeps 3000 ms."},
        {"quit_end_deadline_ms=\"3600001\"", "", 3000, 12000, "quit_end_deadline_ms '3600001'"},
        {"quit_answer_deadline_ms=\"-3000\"", "", 3000, 12000, "quit_answer_deadline_ms '-3000'"},
        {"quit_answer_deadline_ms=\"2s\"", "", 3000, 12000, "quit_answer_deadline_ms '2s'"},
        {"", "quit_end_deadline_ms=\"99999999999999999999\"", 3000, 12000,
         "quit_end_deadline_ms '99999999999999999999'"},
        {"quit_answer_deadline_ms=\"20000\"", "", 20000, 20000,
         "quit_end_deadline_ms (12000 ms) is shorter than quit_answer_deadline_ms (20000 ms); it "
         "is raised to 20000 ms."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.application) + " / " + c.variant);
        CoreBoot boot;
        CoreBoot::Config config;
        config.application += std::string(" ") + c.application;
        config.developer = "console=\"1\" logging=\"1\"";
        config.variants =
            std::string("<node id=\"LINUX\" resolutions=\"1024x768\" ") + c.variant + " />";
        ASSERT_TRUE(boot.WriteConfig(config));
        ASSERT_TRUE(boot.PreInit());
        LinuxReadQuitDeadlineSettings();
        EXPECT_EQ(c.answer_ms, LinuxQuitAnswerMs());
        EXPECT_EQ(c.end_ms, LinuxQuitEndMs());
        // The main thread's wait for the shutdown gives up before the end deadline ends the
        // process, so that its own line says why.
        EXPECT_LT(LinuxShutdownWaitMs(), LinuxQuitEndMs());
        std::string log = boot.LogFileText();
        if (c.warning)
            EXPECT_NE(std::string::npos, log.find(c.warning)) << log;
        else
            EXPECT_EQ(std::string::npos, log.find("LinuxReadQuitDeadlineSettings")) << log;
    }
    // A new run starts from the defaults again.
    LinuxClearQuitSignal();
    EXPECT_EQ(LINUX_QUIT_ANSWER_MS, LinuxQuitAnswerMs());
    EXPECT_EQ(LINUX_QUIT_END_MS, LinuxQuitEndMs());
    EXPECT_EQ(10000, LinuxShutdownWaitMs());
}

} // namespace
