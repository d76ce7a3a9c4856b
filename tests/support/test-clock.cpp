/*
 * A clock that stands still until a test moves it. It installs itself as the clock source, and
 * sleeps asked of it return at once: each is recorded and, unless switched off, moves the
 * monotonic time on by its length. Calendar time is separate and changes only when set. The times
 * and the switch are atomic and the list of sleeps has a mutex, so threads can share the clock.
 */
#include "test-clock.h"

#include <string.h>
#include <time.h>

TestClock::TestClock(double start_seconds)
    : seconds_(start_seconds), calendar_(1700000000), advance_on_sleep_(true) {
    previous_ = KVI_GetClockSource();
    KVI_SetClockSource(this);
}

// Nested clocks must go in reverse order, or a source already destroyed is put back.
TestClock::~TestClock() { KVI_SetClockSource(previous_); }

void TestClock::SetSeconds(double seconds) { seconds_.store(seconds); }

void TestClock::AdvanceMs(double milliseconds) {
    double current = seconds_.load();
    // A failed exchange reloads current, so advances made by several threads at once all add up.
    while (!seconds_.compare_exchange_weak(current, current + milliseconds / 1000.0)) {
    }
}

double TestClock::Seconds() const { return seconds_.load(); }

void TestClock::SetCalendarSeconds(int64_t seconds) { calendar_.store(seconds); }

void TestClock::SetLocalDate(int year, int month, int day, int hour, int minute, int second) {
    struct tm local;
    memset(&local, 0, sizeof(local));
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving applies.
    local.tm_isdst = -1;
    calendar_.store((int64_t)mktime(&local));
}

std::vector<int64_t> TestClock::Sleeps() const {
    std::lock_guard<std::mutex> guard(lock_);
    return sleeps_;
}

void TestClock::SetAdvanceOnSleep(bool advance) { advance_on_sleep_.store(advance); }

double TestClock::MonotonicSeconds() { return seconds_.load(); }

int64_t TestClock::CalendarSeconds() { return calendar_.load(); }

void TestClock::SleepSeconds(unsigned int seconds) { RecordSleep((int64_t)seconds * 1000000); }

void TestClock::SleepMicroseconds(unsigned int microseconds) { RecordSleep(microseconds); }

void TestClock::RecordSleep(int64_t microseconds) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        sleeps_.push_back(microseconds);
    }
    // The lock is released by now. A sleep of 2 seconds arrives as 2000000 and advances the clock
    // by 2000 ms.
    if (advance_on_sleep_.load())
        AdvanceMs((double)microseconds / 1000.0);
}
