// The one clock that every wait of the device link and the update engine goes through.
//
// Program time is counted in milliseconds. The real clock runs program time at the speed
// of the wall clock; a test installs a faster clock so that a 10-second time-out passes
// in a few milliseconds of real time, without changing any time-out in the code.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/win_types.h"

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds of program time since an arbitrary start; wraps at 2^32.
    virtual DWORD TickCount() = 0;
    // Sleeps ms milliseconds of program time.
    virtual void Sleep(DWORD ms) = 0;
    // The real duration of ms milliseconds of program time, for waits on condition
    // variables and on HID reads with a time-out.
    virtual std::chrono::steady_clock::duration RealDuration(DWORD ms) = 0;
};

// Program time = wall time.
class RealClock : public Clock {
public:
    DWORD TickCount() override;
    void Sleep(DWORD ms) override;
    std::chrono::steady_clock::duration RealDuration(DWORD ms) override;
};

// Program time runs `factor` times faster than wall time (factor >= 1).
class ScaledClock : public Clock {
public:
    explicit ScaledClock(double factor);
    DWORD TickCount() override;
    void Sleep(DWORD ms) override;
    std::chrono::steady_clock::duration RealDuration(DWORD ms) override;

private:
    double mFactor;
    std::chrono::steady_clock::time_point mStart;
};

// The clock in use; the real one unless a test installed another.
Clock& CurrentClock();

// Installs clock (nullptr restores the real one). Tests call this before any thread that
// waits is started and restore it after those threads are joined.
void SetClock(Clock* clock);

// Installs a clock for the lifetime of the object.
class ScopedClock {
public:
    explicit ScopedClock(Clock* clock) { SetClock(clock); }
    ~ScopedClock() { SetClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

// Waits on cond until pred is true or ms of program time have passed; returns pred().
template <class Pred>
bool WaitFor(std::condition_variable& cond, std::unique_lock<std::mutex>& lock, DWORD ms, Pred pred) {
    return cond.wait_for(lock, CurrentClock().RealDuration(ms), pred);
}

}  // namespace platform

// Program-time services under their usual names.
DWORD GetTickCount();
void Sleep(DWORD ms);
// The wall clock's local time (never scaled: it is only printed).
void GetLocalTime(SYSTEMTIME* out);
