// The tests' waits (tests/support/wait-for.h): steps taken while an engine thread works wait on
// that work instead of counting against the program's own time, the hang guard ends a wait that
// never ends with a failure that names what it waited for, and a child process is waited for,
// or killed at the guard.
// test-labels: threads
#include "wait-for.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "core-state.h"
#include "threads.h"

namespace {

// A core with only the threads' rows in its table, enough to start engine threads.
class WaitForTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_kv_ = kv;
        memset(&table_, 0, sizeof(table_));
        KVI_FillThreadsInterface(&table_);
        kv = &table_;
        KVI_CreateThreadRecordMutex();
        KVI_SetMainThread();
    }

    void TearDown() override {
        gate_ = true;
        WaitFor("every thread to end", [] { return KVI_GetRunningThreadCount() == 0; });
        KVI_DestroyThreadRecordMutex();
        kv = previous_kv_;
    }

    // An engine thread at work until the gate opens; finished_ once it has.
    void StartGatedThread() { ASSERT_NE(nullptr, KVI_StartThread("Gated", GatedBody, this)); }

    static void GatedBody(void *argument) {
        WaitForTest *test = static_cast<WaitForTest *>(argument);
        while (!test->gate_)
            std::this_thread::yield();
        test->finished_ = true;
    }

    std::atomic<bool> gate_{false};
    std::atomic<bool> finished_{false};
    KvInterface table_;
    KvInterface *previous_kv_ = nullptr;
};

// A loader that needs more steps than the count allows: the steps it takes do not count, and the
// wait ends with its work.
TEST_F(WaitForTest, StepsTakenWhileAnEngineThreadWorksDoNotCount) {
    StartGatedThread();
    int steps = 0;
    EXPECT_TRUE(StepUntil(
        [&] {
            if (++steps == 100)
                gate_ = true;
        },
        [&] { return finished_.load(); }, 10));
    EXPECT_GE(steps, 100);
}

// With no engine thread at work every step counts, and the count ends the wait without a
// failure: the caller's check says what did not come.
TEST_F(WaitForTest, StepsCountInTheProgramsOwnTimeWhenNoThreadWorks) {
    int steps = 0;
    EXPECT_FALSE(StepUntil([&] { steps++; }, [] { return false; }, 25));
    EXPECT_EQ(25, steps);
    steps = 0;
    EXPECT_TRUE(StepUntil([&] { steps++; }, [&] { return steps == 3; }, 25));
    EXPECT_EQ(3, steps);
}

// Each kind of wait, its guard passed, fails the test once with what it waited for.
TEST_F(WaitForTest, TheHangGuardEndsAWaitWithAMessageThatNamesIt) {
    ScopedHangGuard guard(std::chrono::milliseconds(50));
    EXPECT_EQ(std::chrono::milliseconds(50), HangGuard());
    bool ended = true;
    EXPECT_NONFATAL_FAILURE(ended = WaitFor("the moon to rise", [] { return false; }),
                            "(the hang guard) waiting for the moon to rise");
    EXPECT_FALSE(ended);

    StartGatedThread();
    EXPECT_NONFATAL_FAILURE(ended = StepUntil([] {}, [] { return false; }, 10),
                            "engine threads at work: 1");
    EXPECT_FALSE(ended);
    gate_ = true;

    int pipe_fds[2];
    ASSERT_EQ(0, pipe(pipe_fds));
    EXPECT_NONFATAL_FAILURE(ended = WaitForReadable(pipe_fds[0], "a silent pipe"),
                            "waiting for a silent pipe");
    EXPECT_FALSE(ended);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
}

// A child is waited for until it ends, however long; one that outlives the guard is killed and
// reaped.
TEST_F(WaitForTest, AChildIsWaitedForOrKilledAtTheGuard) {
    pid_t quick = fork();
    ASSERT_NE(-1, quick);
    if (quick == 0)
        _exit(3);
    int status = 0;
    ASSERT_TRUE(WaitForExit(quick, "the quick child", &status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(3, WEXITSTATUS(status));

    ScopedHangGuard guard(std::chrono::milliseconds(50));
    pid_t stuck = fork();
    ASSERT_NE(-1, stuck);
    if (stuck == 0) {
        for (;;)
            pause();
    }
    bool ended = true;
    EXPECT_NONFATAL_FAILURE(ended = WaitForExit(stuck, "the stuck child"),
                            "waiting for the stuck child");
    EXPECT_FALSE(ended);
    EXPECT_EQ(-1, waitpid(stuck, nullptr, WNOHANG)) << "the killed child was reaped";
}

} // namespace
