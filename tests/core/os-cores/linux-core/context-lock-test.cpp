// The GL context lock with a pretend context that records on which thread it is current: the
// context must never be current on two threads, the lock must exclude, and the frame thread
// (the home) keeps the context between frames until another thread asks for it.
// test-labels: threads
#include "context-lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "wait-for.h"

namespace {

using Clock = std::chrono::steady_clock;

class PretendContext {
  public:
    GLContextLock lock{[this] { Bind(); }, [this] { Unbind(); }};

    void Bind() {
        ++binds;
        std::thread::id none;
        if (!current_.compare_exchange_strong(none, std::this_thread::get_id()))
            ++violations;
    }
    void Unbind() {
        ++unbinds;
        if (current_.load() != std::this_thread::get_id())
            ++violations;
        current_ = std::thread::id();
    }
    bool CurrentHere() const { return current_.load() == std::this_thread::get_id(); }

    std::atomic<int> binds{0};
    std::atomic<int> unbinds{0};
    std::atomic<int> violations{0};

  private:
    std::atomic<std::thread::id> current_{std::thread::id()};
};

TEST(GLContextLockTest, TheHomeThreadKeepsTheContextWhileNobodyElseAsks) {
    PretendContext context;
    std::thread frame([&] {
        context.lock.SetHomeThread(true);
        for (int i = 0; i < 5; ++i) {
            context.lock.Lock();
            EXPECT_TRUE(context.CurrentHere());
            context.lock.Unlock();
            context.lock.IdleUntil(Clock::now() + std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(context.lock.IsCurrentOnThisThread());
        context.lock.SetHomeThread(false);
        EXPECT_FALSE(context.lock.IsCurrentOnThisThread());
    });
    frame.join();
    EXPECT_EQ(1, context.binds);
    EXPECT_EQ(1, context.unbinds);
    EXPECT_EQ(0, context.violations);
}

TEST(GLContextLockTest, OtherThreadsGiveTheContextUpAtEveryUnlock) {
    PretendContext context;
    for (int i = 0; i < 3; ++i) {
        context.lock.Lock();
        EXPECT_TRUE(context.CurrentHere());
        context.lock.Unlock();
        EXPECT_FALSE(context.CurrentHere());
    }
    EXPECT_EQ(3, context.binds);
    EXPECT_EQ(3, context.unbinds);
}

TEST(GLContextLockTest, AnIdleHomeThreadHandsTheContextOverAtOnce) {
    PretendContext context;
    std::atomic<bool> holding{false};
    // A long idle, as long as the hang guard: the other thread must not have to wait for it to
    // end.
    std::atomic<Clock::time_point> idle_end{Clock::now() + HangGuard()};
    std::thread frame([&] {
        context.lock.SetHomeThread(true);
        context.lock.Lock();
        context.lock.Unlock();
        idle_end = Clock::now() + HangGuard();
        holding = true;
        context.lock.IdleUntil(idle_end.load());
        context.lock.Lock();
        EXPECT_TRUE(context.CurrentHere());
        context.lock.Unlock();
        context.lock.SetHomeThread(false);
    });
    WaitFor("the home thread's idle", [&] { return holding.load(); });
    context.lock.Lock();
    EXPECT_TRUE(context.CurrentHere());
    context.lock.Unlock();
    EXPECT_LT(Clock::now(), idle_end.load()) << "the lock waited for the idle to end";
    context.lock.Wake();
    frame.join();
    EXPECT_EQ(0, context.violations);
    EXPECT_EQ(3, context.binds); // frame, this thread, frame again
}

TEST(GLContextLockTest, ManyThreadsNeverShareTheContextOrTheLock) {
    PretendContext context;
    std::atomic<int> holders{0};
    std::atomic<int> overlaps{0};
    std::atomic<bool> stop{false};
    auto hold = [&] {
        context.lock.Lock();
        if (++holders > 1)
            ++overlaps;
        if (!context.CurrentHere())
            ++overlaps;
        --holders;
        context.lock.Unlock();
    };
    std::thread frame([&] {
        context.lock.SetHomeThread(true);
        while (!stop) {
            hold();
            context.lock.IdleUntil(Clock::now() + std::chrono::microseconds(200));
        }
        context.lock.SetHomeThread(false);
    });
    std::vector<std::thread> others;
    for (int t = 0; t < 3; ++t)
        others.emplace_back([&] {
            for (int i = 0; i < 300; ++i)
                hold();
        });
    for (std::thread &other : others)
        other.join();
    stop = true;
    context.lock.Wake();
    frame.join();
    EXPECT_EQ(0, overlaps);
    EXPECT_EQ(0, context.violations);
    EXPECT_EQ(context.binds.load(), context.unbinds.load());
}

TEST(GLContextLockTest, WakeEndsAnIdleWaitEarly) {
    PretendContext context;
    context.lock.Wake();
    // As long as the hang guard: a wake that went unheard waits for all of it.
    Clock::time_point idle_end = Clock::now() + HangGuard();
    context.lock.IdleUntil(idle_end);
    EXPECT_LT(Clock::now(), idle_end);
}

} // namespace
