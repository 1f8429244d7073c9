/*
 * Checks that the Win32-style time calls and condition-variable waits follow whichever clock is
 * installed. A test builds a ScaledClock, installs it through a ScopedClock, and measures the
 * outcome against steady_clock, which keeps running at real speed. The clock is declared before
 * the scope so that it outlives its own installation.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, ScaledClockRunsProgramTimeFaster) {
    platform::ScaledClock fast(1000.0);
    platform::ScopedClock use(&fast);
    auto start = std::chrono::steady_clock::now();
    DWORD t0 = GetTickCount();
    Sleep(10000);  // ten seconds of program time
    DWORD elapsed = GetTickCount() - t0;
    auto real = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, 10000u);
    EXPECT_LT(real, std::chrono::seconds(5));
    // At a factor of 1000, 10000 ms of program time is 10000 / 1000 = 10 ms of real time.
    EXPECT_EQ(fast.RealDuration(10000), std::chrono::milliseconds(10));
}

TEST(Clock, RealClockIsRestoredWhenTheScopeEnds) {
    platform::ScaledClock fast(50.0);
    {
        platform::ScopedClock use(&fast);
        EXPECT_EQ(&platform::CurrentClock(), &fast);
    }
    EXPECT_NE(&platform::CurrentClock(), &fast);
    EXPECT_EQ(platform::CurrentClock().RealDuration(20), std::chrono::milliseconds(20));
}

TEST(Clock, WaitForTimesOutInProgramTime) {
    platform::ScaledClock fast(1000.0);
    platform::ScopedClock use(&fast);
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock lock(m);
    auto start = std::chrono::steady_clock::now();
    // The predicate stays false, so only the timeout can end this wait.
    EXPECT_FALSE(platform::WaitFor(cv, lock, 10000, [] { return false; }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(Clock, LocalTimeHasPlausibleFields) {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    EXPECT_GE(st.wYear, 2020);
    EXPECT_GE(st.wMonth, 1);
    EXPECT_LE(st.wMonth, 12);
    EXPECT_LE(st.wHour, 23);
    EXPECT_LE(st.wMilliseconds, 999);
}

}  // namespace
