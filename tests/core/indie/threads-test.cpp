// test-labels: threads
#include "threads.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "korva-string.h"
#include "recording-log.h"
#include "test-clock.h"
#include "wait-for.h"

namespace {

// Real threads must really run; every wait on one is wait-for.h's, bounded only by the hang guard
// so that a fault fails instead of hanging. Whether something stays undone is looked at for a
// while: a slow machine only makes such a look likelier to pass.
template <typename Predicate> bool SeenWithin(Predicate done, int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int OwnNice() { return getpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid)); }

// A core with only this module's rows in its table, as pre-initialisation leaves it.
class ThreadsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_kv_ = kv;
        memset(&table_, 0, sizeof(table_));
        KVI_FillThreadsInterface(&table_);
        kv = &table_;
        log_.reset(new RecordingLog());
        clock_.reset(new TestClock());

        KVI_CreateThreadRecordMutex();
        KVI_ResetThreadsState();
        KVI_SetMainThread();
        KVI_StartClock();
        KVI_CreateCoreMutexes();
    }

    void TearDown() override {
        ASSERT_TRUE(
            WaitFor("every thread to end", [] { return KVI_GetRunningThreadCount() == 0; }));
        KVI_FreeCoreMutexes();
        KVI_FreeNamedMutexes();
        KVI_DestroyThreadRecordMutex();
        clock_.reset();
        log_.reset();
        kv = previous_kv_;
    }

    KvInterface table_;
    KvInterface *previous_kv_ = nullptr;
    std::unique_ptr<RecordingLog> log_;
    std::unique_ptr<TestClock> clock_;
};

// A thread body that reports what it saw and then waits until the test lets it end.
struct Probe {
    std::atomic<bool> ran{false};
    std::atomic<bool> release{false};
    std::atomic<bool> was_main{true};
    std::atomic<int> nice{-100};
    std::string record_name;
    bool record_name_null = true;
    std::atomic<bool> seen{false};

    static void Body(void *argument) {
        Probe *p = (Probe *)argument;
        ThreadRecord *record = KVI_GetThreadRecord();
        p->record_name_null = record->name == nullptr;
        if (record->name != nullptr)
            p->record_name = record->name;
        p->was_main = KVI_IsMainThread();
        p->nice = OwnNice();
        p->seen = true;
        p->ran = true;
        WaitFor("the release", [p] { return p->release.load(); });
    }
};

} // namespace

TEST_F(ThreadsTest, GetMutexReturnsOneMutexPerNameAndLogsItsCreationOnce) {
    int before = KVI_GetNamedMutexCount();
    KvMutex *a = kv->GetMutex("KV_FRAME");
    KvMutex *b = kv->GetMutex("KV_FRAME");
    KvMutex *other_case = kv->GetMutex("kv_frame");

    EXPECT_EQ(a, b);
    EXPECT_NE(a, other_case);
    EXPECT_STREQ(a->name, "KV_FRAME");
    EXPECT_EQ(KVI_GetNamedMutexCount(), before + 2);
    EXPECT_EQ(log_->Count(RecordingLog::PRINT, "Created Mutex 'KV_FRAME'.."), 1);
    EXPECT_EQ(log_->Count(RecordingLog::PRINT, "Created Mutex 'kv_frame'.."), 1);
}

TEST_F(ThreadsTest, GetMutexWithoutANameCreatesANewListedMutexEveryTime) {
    int before = KVI_GetNamedMutexCount();
    KvMutex *a = kv->GetMutex(nullptr);
    KvMutex *b = kv->GetMutex(nullptr);
    KvMutex *c = kv->GetMutex("");

    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_STREQ(a->name, ""); // a null name is read as ""
    EXPECT_EQ(KVI_GetNamedMutexCount(), before + 3);
    EXPECT_EQ(log_->Count(RecordingLog::PRINT, "Created Mutex ''.."), 3);
}

TEST_F(ThreadsTest, DestroyMutexUnlistsAndFreesListedAndUnlistedMutexes) {
    KvMutex *named = kv->GetMutex("ProfileSave");
    int listed = KVI_GetNamedMutexCount();
    kv->DestroyMutex(named);
    EXPECT_EQ(KVI_GetNamedMutexCount(), listed - 1);

    // The name is free again: a new mutex, logged again.
    kv->GetMutex("ProfileSave");
    EXPECT_EQ(log_->Count(RecordingLog::PRINT, "Created Mutex 'ProfileSave'.."), 2);

    // Not listed: still freed (a leak here fails the leak check at exit).
    kv->DestroyMutex(KVI_CreateMutex("platform-gate"));
    kv->DestroyMutex(KVI_CreateMutex(nullptr));
    kv->DestroyMutex(nullptr);
}

TEST_F(ThreadsTest, DestroyingACoreMutexLeavesItsSlotEmptyInsteadOfDangling) {
    kv->DestroyMutex(KVI_GetCoreMutex(KV_MUTEX_MAIN_LOOP));
    EXPECT_EQ(KVI_GetCoreMutex(KV_MUTEX_MAIN_LOOP), nullptr);
    std::thread worker([] {
        KV_LockMainLoop(); // nothing to lock any more; must not touch the freed record
        KV_UnlockMainLoop();
    });
    worker.join();

    // GET_MUTEX itself is freed without being taken, and lookups go on unguarded.
    kv->DestroyMutex(KVI_GetCoreMutex(KV_MUTEX_GET_MUTEX));
    EXPECT_EQ(KVI_GetCoreMutex(KV_MUTEX_GET_MUTEX), nullptr);
    KvMutex *m = kv->GetMutex("after");
    EXPECT_EQ(kv->GetMutex("after"), m);
}

TEST_F(ThreadsTest, LockAndUnlockTrackTheHeldFlagAndIgnoreNull) {
    EXPECT_EQ(kv->LockMutex(nullptr), 0);
    EXPECT_EQ(kv->UnlockMutex(nullptr), 0);

    KvMutex *m = kv->GetMutex("held");
    EXPECT_FALSE(m->held.load());
    EXPECT_EQ(kv->LockMutex(m), 0);
    EXPECT_TRUE(m->held.load());
    EXPECT_EQ(pthread_mutex_trylock(m->mutex), EBUSY);
    EXPECT_EQ(kv->UnlockMutex(m), 0);
    EXPECT_FALSE(m->held.load());
    EXPECT_EQ(pthread_mutex_trylock(m->mutex), 0);
    pthread_mutex_unlock(m->mutex);
}

TEST_F(ThreadsTest, LockWithinTakesAFreeMutexAndGivesUpOnAHeldOne) {
    EXPECT_FALSE(KVI_MutexLockWithin(nullptr, 10));

    KvMutex *m = kv->GetMutex("within");
    ASSERT_TRUE(KVI_MutexLockWithin(m, 0));
    EXPECT_TRUE(m->held.load());
    EXPECT_EQ(pthread_mutex_trylock(m->mutex), EBUSY);
    // Another thread's wait ends without the lock while this one keeps it.
    bool taken = true;
    std::thread([&] { taken = KVI_MutexLockWithin(m, 20); }).join();
    EXPECT_FALSE(taken);
    EXPECT_EQ(kv->UnlockMutex(m), 0);
    std::thread([&] {
        taken = KVI_MutexLockWithin(m, 20);
        if (taken)
            kv->UnlockMutex(m);
    }).join();
    EXPECT_TRUE(taken);
}

TEST_F(ThreadsTest, CoreMutexesAreNamedUnlistedAndSilent) {
    const char *names[] = {"PRINT",        "GET_MUTEX",      "CREATE_DIR",    "GET_PATH",
                           "GET_BITMAP",   "GET_SOUND",      "GET_FONT",      "GET_SHADER",
                           "MAIN_LOOP",    "RESOURCE_QUEUE", "SHARED_BITMAP", "CORE_IMP",
                           "CORE_VARIABLE"};
    for (int i = 0; i < KV_NUM_CORE_MUTEXES; i++) {
        EXPECT_STREQ(KVI_GetCoreMutexName(i), names[i]);
        ASSERT_NE(KVI_GetCoreMutex(i), nullptr);
        EXPECT_STREQ(KVI_GetCoreMutex(i)->name, names[i]);
    }
    EXPECT_STREQ(KVI_GetCoreMutexName(13), "UNKNOWN");
    EXPECT_STREQ(KVI_GetCoreMutexName(-1), "UNKNOWN");
    EXPECT_EQ(KVI_GetNamedMutexCount(), 0);
    EXPECT_TRUE(log_->Lines().empty());
}

TEST_F(ThreadsTest, CoreLocksDoNothingBeforeTheMutexesExist) {
    KVI_FreeCoreMutexes();
    // Twice on one thread: a real, non-recursive mutex would never return.
    KVI_LockCoreMutex(KV_MUTEX_PRINT);
    KVI_LockCoreMutex(KV_MUTEX_PRINT);
    KVI_UnlockCoreMutex(KV_MUTEX_PRINT);
    KVI_LockCoreMutex(99);
    KVI_UnlockCoreMutex(-1);
    EXPECT_EQ(KVI_GetCoreMutex(KV_MUTEX_PRINT), nullptr);
}

TEST_F(ThreadsTest, CreateThreadWithFlagsIsRefusedWithAPopup) {
    Probe probe;
    probe.release = true;
    KvThreadHandle handle = kv->CreateThread("Loader", Probe::Body, &probe, 1);

    EXPECT_EQ(handle, nullptr);
    std::vector<RecordingLog::Line> lines = log_->Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, RecordingLog::POPUP);
    EXPECT_EQ(lines[0].level, 1);
    EXPECT_EQ(lines[0].text,
              "KV_CreateThread flags parm must be set to zero - reserved for future use.");
    // Had a thread been started, it would have run by now.
    EXPECT_FALSE(SeenWithin([&] { return probe.ran.load(); }, 100));
    EXPECT_EQ(KVI_GetRunningThreadCount(), 0);
}

TEST_F(ThreadsTest, CreatedThreadRunsNamedCountedAndBelowItsCreator) {
    Probe probe;
    KvThreadHandle handle = kv->CreateThread("Loader", Probe::Body, &probe, 0);
    ASSERT_NE(handle, nullptr);

    ASSERT_TRUE(WaitFor("the probe to run", [&] { return probe.seen.load(); }));
    EXPECT_EQ(KVI_GetRunningThreadCount(), 1);
    EXPECT_FALSE(probe.record_name_null);
    EXPECT_EQ(probe.record_name, "Loader");
    EXPECT_FALSE(probe.was_main.load());
    int creator = OwnNice();
    EXPECT_EQ(probe.nice.load(), creator + 20 > 19 ? 19 : creator + 20);

    probe.release = true;
    EXPECT_TRUE(WaitFor("every thread to end", [] { return KVI_GetRunningThreadCount() == 0; }));
}

TEST_F(ThreadsTest, ThreadWithoutANameGetsAnEmptyNameNotNone) {
    Probe probe;
    ASSERT_NE(kv->CreateThread(nullptr, Probe::Body, &probe, 0), nullptr);
    ASSERT_TRUE(WaitFor("the probe to run", [&] { return probe.seen.load(); }));
    EXPECT_FALSE(probe.record_name_null);
    EXPECT_EQ(probe.record_name, "");
    probe.release = true;
    EXPECT_TRUE(WaitFor("every thread to end", [] { return KVI_GetRunningThreadCount() == 0; }));
}

TEST_F(ThreadsTest, RunningThreadCountStaysExactUnderConcurrentStartsAndEnds) {
    const int kThreads = 48;
    std::vector<std::unique_ptr<Probe>> probes;
    for (int i = 0; i < kThreads; i++) {
        probes.emplace_back(new Probe());
        ASSERT_NE(kv->CreateThread("worker", Probe::Body, probes.back().get(), 0), nullptr);
    }
    EXPECT_TRUE(WaitFor("every thread to start", [&] {
        return KVI_GetRunningThreadCount() == kThreads;
    })) << KVI_GetRunningThreadCount();
    for (auto &p : probes)
        p->release = true;
    EXPECT_TRUE(WaitFor("every thread to end", [] { return KVI_GetRunningThreadCount() == 0; }))
        << KVI_GetRunningThreadCount();
}

// Shutdown decides on the count whether to wait: a thread asked for just before it must be
// counted even when the system has not let it run yet.
TEST_F(ThreadsTest, AThreadCountsAsRunningFromTheMomentItIsCreated) {
    const int kThreads = 64;
    std::vector<std::unique_ptr<Probe>> probes;
    int counted_late = 0;
    for (int i = 0; i < kThreads; i++) {
        probes.emplace_back(new Probe());
        ASSERT_NE(kv->CreateThread("worker", Probe::Body, probes.back().get(), 0), nullptr);
        if (KVI_GetRunningThreadCount() != i + 1)
            ++counted_late;
    }
    EXPECT_EQ(counted_late, 0);
    for (auto &p : probes)
        p->release = true;
    EXPECT_TRUE(WaitFor("every thread to end", [] { return KVI_GetRunningThreadCount() == 0; }))
        << KVI_GetRunningThreadCount();
    for (auto &p : probes)
        EXPECT_TRUE(p->ran.load());
}

TEST_F(ThreadsTest, OutsideThreadsKeepOneUnnamedRecordAndAnUnbalancedEndIsReported) {
    std::thread outsider([] {
        ThreadRecord *first = KVI_GetThreadRecord();
        EXPECT_EQ(KVI_GetThreadRecord(), first);
        EXPECT_EQ(first->name, nullptr); // not started through kv->CreateThread
        EXPECT_EQ(first->thread_id, KVI_GetThreadId());

        // Ending a thread that never registered takes the counter below zero.
        KVI_UnregisterThread();
        KVI_RegisterThread(KV_StrDup("outsider"));
        EXPECT_STREQ(KVI_GetThreadRecord()->name, "outsider");
        KVI_FreeThreadRecord(KVI_GetThreadRecord());
    });
    outsider.join();
    EXPECT_EQ(log_->Count(RecordingLog::LOG, "Thread ref counter reporting -1\n"), 1);
    EXPECT_EQ(KVI_GetRunningThreadCount(), 0);
    EXPECT_NE(KVI_GetThreadRecord(), nullptr);
}

TEST_F(ThreadsTest, MainThreadIsTheOneRecordedLast) {
    EXPECT_TRUE(kv->IsMainThread());
    EXPECT_EQ(kv->GetCurrentThreadId(), KVI_GetThreadId());
    bool other_is_main = true;
    KvThreadId other_id = 0;
    std::thread([&] {
        other_is_main = kv->IsMainThread();
        other_id = kv->GetCurrentThreadId();
    }).join();
    EXPECT_FALSE(other_is_main);
    EXPECT_NE(other_id, KVI_GetThreadId());

    std::thread([] { KVI_SetMainThread(); }).join();
    EXPECT_FALSE(kv->IsMainThread());
}

TEST_F(ThreadsTest, MainLoopLockIsSkippedOnTheMainThreadAndTakenElsewhere) {
    // The frame holds MAIN_LOOP; on the frame thread the lock returns at once and the
    // unlock leaves the frame's hold in place.
    KVI_LockCoreMutex(KV_MUTEX_MAIN_LOOP);
    kv->LockMainLoop();
    kv->UnlockMainLoop();
    EXPECT_EQ(pthread_mutex_trylock(KVI_GetCoreMutex(KV_MUTEX_MAIN_LOOP)->mutex), EBUSY);

    // Another thread waits for the frame to let go.
    std::atomic<bool> entered{false};
    std::thread loader([&] {
        kv->LockMainLoop();
        entered = true;
        kv->UnlockMainLoop();
    });
    EXPECT_FALSE(SeenWithin([&] { return entered.load(); }, 100));
    KVI_UnlockCoreMutex(KV_MUTEX_MAIN_LOOP);
    EXPECT_TRUE(WaitFor("the thread to enter", [&] { return entered.load(); }));
    loader.join();
}

// A screen loader holds the main loop while a screen's load registers its Lua functions under
// it too: the inner unlock keeps the hold, the last one lets go.
TEST_F(ThreadsTest, AThreadHoldingTheMainLoopTakesItAgainAndLetsGoWithTheLastUnlock) {
    pthread_mutex_t *mutex = KVI_GetCoreMutex(KV_MUTEX_MAIN_LOOP)->mutex;
    std::atomic<int> step{0};
    std::thread loader([&] {
        kv->LockMainLoop();
        kv->LockMainLoop();
        kv->UnlockMainLoop();
        step = 1;
        WaitFor("step 2", [&] { return step.load() == 2; });
        kv->UnlockMainLoop();
        step = 3;
    });
    ASSERT_TRUE(WaitFor("step 1", [&] { return step.load() == 1; }));
    EXPECT_EQ(pthread_mutex_trylock(mutex), EBUSY) << "held after the inner unlock";
    step = 2;
    ASSERT_TRUE(WaitFor("step 3", [&] { return step.load() == 3; }));
    EXPECT_EQ(pthread_mutex_trylock(mutex), 0) << "let go with the last unlock";
    pthread_mutex_unlock(mutex);
    loader.join();
}

// Only the thread that took the main loop through LockMainLoop holds it in this sense: not the
// main thread (its frame holds it uncounted), not another thread meanwhile, and not the loader
// once its last unlock let go.
TEST_F(ThreadsTest, OnlyTheThreadThatTookTheMainLoopHoldsItsLock) {
    EXPECT_FALSE(KVI_HoldsMainLoopLock()) << "main thread";
    std::atomic<int> step{0};
    bool held_inside = false, held_after_inner_unlock = false, held_after = true;
    std::thread loader([&] {
        kv->LockMainLoop();
        kv->LockMainLoop();
        held_inside = KVI_HoldsMainLoopLock();
        kv->UnlockMainLoop();
        held_after_inner_unlock = KVI_HoldsMainLoopLock();
        step = 1;
        WaitFor("step 2", [&] { return step.load() == 2; });
        kv->UnlockMainLoop();
        held_after = KVI_HoldsMainLoopLock();
    });
    ASSERT_TRUE(WaitFor("step 1", [&] { return step.load() == 1; }));
    EXPECT_FALSE(KVI_HoldsMainLoopLock()) << "main thread while the loader holds it";
    bool other = true;
    std::thread([&] { other = KVI_HoldsMainLoopLock(); }).join();
    EXPECT_FALSE(other) << "a third thread while the loader holds it";
    step = 2;
    loader.join();
    EXPECT_TRUE(held_inside);
    EXPECT_TRUE(held_after_inner_unlock);
    EXPECT_FALSE(held_after);
}

TEST_F(ThreadsTest, ClockNeverRunsBackwards) {
    EXPECT_EQ(KVI_GetClockMs(), 0);
    clock_->AdvanceMs(1500);
    EXPECT_EQ(kv->GetTime(), 1500);

    clock_->AdvanceMs(-5000); // the source is set back 5 s
    EXPECT_EQ(kv->GetTime(), 1500);
    clock_->AdvanceMs(4900);
    EXPECT_EQ(kv->GetTime(), 1500);
    clock_->AdvanceMs(200); // caught up and 100 ms beyond
    EXPECT_EQ(kv->GetTime(), 1600);
}

TEST_F(ThreadsTest, GetTimeCountsFromTheStartValue) {
    clock_->AdvanceMs(250);
    KVI_StartClock();
    EXPECT_EQ(kv->GetTime(), 0);
    clock_->AdvanceMs(100.7); // truncated, not rounded
    EXPECT_EQ(kv->GetTime(), 100);
    EXPECT_EQ(KVI_GetClockMs(), 350);
}

TEST_F(ThreadsTest, ClockReadersOnManyThreadsEachSeeANonDecreasingClock) {
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; t++) {
        readers.emplace_back([&] {
            int32_t last = KVI_GetClockMs();
            for (int i = 0; i < 20000 && !stop; i++) {
                int32_t now = KVI_GetClockMs();
                if (now < last)
                    failures++;
                last = now;
            }
        });
    }
    // The source jitters back and forth while they read.
    for (int i = 0; i < 20000; i++)
        clock_->AdvanceMs(i % 2 == 0 ? 7 : -5);
    stop = true;
    for (auto &r : readers)
        r.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(ThreadsTest, SleepSplitsWholeSecondsFromTheRest) {
    struct Case {
        int32_t ms;
        std::vector<int64_t> sleeps;
    } cases[] = {
        {2500, {2000000, 500000}},
        {999, {999000}},
        {1000, {1000000}},
        {1, {1000}},
        {0, {}},
        {-5, {}}, // never an enormous unsigned sleep
    };
    for (const Case &c : cases) {
        TestClock local;
        EXPECT_EQ(kv->GetTime(), 0);
        kv->Sleep(c.ms);
        EXPECT_EQ(local.Sleeps(), c.sleeps) << c.ms;
        EXPECT_EQ(kv->GetTime(), c.ms > 0 ? c.ms : 0) << c.ms;
    }
}

TEST_F(ThreadsTest, DateAndSystemTimeComeFromTheCalendarClock) {
    clock_->SetLocalDate(2014, 3, 3, 7, 5, 9);
    KvDateTime dt = kv->GetDateTime();
    EXPECT_EQ(dt.year, 2014);
    EXPECT_EQ(dt.month, 3);
    EXPECT_EQ(dt.day, 3);
    EXPECT_EQ(dt.hour, 7);
    EXPECT_EQ(dt.minute, 5);
    EXPECT_EQ(dt.second, 9);

    clock_->SetCalendarSeconds(1234567890);
    EXPECT_EQ(kv->GetSystemTime(), 1234567890u);
}

// A time no calendar can show is no date at all, never the fields the conversion got to.
TEST_F(ThreadsTest, AClockTimeNoCalendarCanShowGivesNoDate) {
    struct Case {
        int64_t seconds;
        bool date;
    } cases[] = {
        {INT64_MAX, false},
        {INT64_MIN, false},
        {INT64_MAX / 2, false},
        // The last second of a year that an int holds only before 1900 is added to it.
        {67768036191676799LL, false},
        {67768036191676800LL, false},
        {1234567890, true},
        {0, true},
    };
    for (const Case &c : cases) {
        clock_->SetCalendarSeconds(c.seconds);
        KvDateTime dt = kv->GetDateTime();
        EXPECT_EQ(c.date, KV_IsDate(dt)) << c.seconds;
        KvDateTime direct;
        EXPECT_EQ(c.date, KVI_GetLocalDateTime(&direct)) << c.seconds;
        if (c.date)
            continue;
        for (int32_t field : {dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second,
                              direct.year, direct.month, direct.day})
            EXPECT_EQ(0, field) << c.seconds;
    }
}

TEST_F(ThreadsTest, SystemClockIsMonotonicAndCalendarIsNow) {
    clock_.reset(); // back to the system source
    int32_t a = KVI_GetClockMs();
    int32_t b = KVI_GetClockMs();
    EXPECT_GE(b, a);
    EXPECT_LT(b, 1000); // counted from the first reading after the switch
    int64_t now = (int64_t)time(nullptr);
    EXPECT_LE(std::llabs((int64_t)kv->GetSystemTime() - now), 2);
    kv->Sleep(2);
    EXPECT_GE(KVI_GetClockMs(), b + 2);
}
