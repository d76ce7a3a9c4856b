// Injectable clock for tests: while one exists, the engine's millisecond clock, calendar
// time, local dates and sleeps come from it. Time moves only when the test moves it (or
// when something sleeps: the monotonic time then advances by the time slept instead of waiting).
// Readable from any thread; destroy it only after the threads that read it have ended.
#pragma once

#include <stdint.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "threads.h"

class TestClock : public KvClockSource {
  public:
    // Installs itself; the engine clock restarts at 0 from here.
    explicit TestClock(double start_seconds = 1000.0);
    ~TestClock() override;
    TestClock(const TestClock &) = delete;
    TestClock &operator=(const TestClock &) = delete;

    // The monotonic source; may be set backwards to show that the engine clock does not follow.
    void SetSeconds(double seconds);
    void AdvanceMs(double milliseconds);
    double Seconds() const;

    // Calendar time, seconds since 1970-01-01 UTC, and the same from a local date.
    void SetCalendarSeconds(int64_t seconds);
    void SetLocalDate(int year, int month, int day, int hour, int minute, int second);

    // Every sleep, in microseconds, in the order asked (seconds arrive as 1e6 multiples).
    std::vector<int64_t> Sleeps() const;
    void SetAdvanceOnSleep(bool advance);

    double MonotonicSeconds() override;
    int64_t CalendarSeconds() override;
    void SleepSeconds(unsigned int seconds) override;
    void SleepMicroseconds(unsigned int microseconds) override;

  private:
    void RecordSleep(int64_t microseconds);

    std::atomic<double> seconds_;
    std::atomic<int64_t> calendar_;
    std::atomic<bool> advance_on_sleep_;
    mutable std::mutex lock_;
    std::vector<int64_t> sleeps_;
    KvClockSource *previous_;
};
