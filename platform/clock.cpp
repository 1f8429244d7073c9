/*
 * Backs GetTickCount and Sleep with a replaceable clock. Both ask CurrentClock on each call, which
 * gives the clock set by SetClock or, while that is null, one shared RealClock. GetLocalTime
 * bypasses it and reads the system clock, so scaling does not change the date or time it gives.
 */
#include "platform/clock.h"

#include <atomic>
#include <ctime>
#include <thread>

namespace platform {
namespace {

// The origin is taken on the first call, so real ticks count from first use.
std::chrono::steady_clock::time_point processStart() {
    static const auto start = std::chrono::steady_clock::now();
    return start;
}

RealClock& realClock() {
    static RealClock clock;
    return clock;
}

std::atomic<Clock*> gClock{nullptr};

}  // namespace

DWORD RealClock::TickCount() {
    auto elapsed = std::chrono::steady_clock::now() - processStart();
    // Keeps the low 32 bits: the count wraps to 0 after about 49.7 days.
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void RealClock::Sleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::chrono::steady_clock::duration RealClock::RealDuration(DWORD ms) { return std::chrono::milliseconds(ms); }

// A factor below 1 becomes 1, so this clock does not run slower than real time and RealDuration
// does not divide by 0.
ScaledClock::ScaledClock(double factor)
    : mFactor(factor < 1.0 ? 1.0 : factor), mStart(std::chrono::steady_clock::now()) {}

DWORD ScaledClock::TickCount() {
    std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - mStart;
    // Goes through 64 bits because converting a double too large for DWORD directly is undefined;
    // narrowing the integer wraps instead.
    return static_cast<DWORD>(static_cast<std::uint64_t>(elapsed.count() * mFactor));
}

void ScaledClock::Sleep(DWORD ms) { std::this_thread::sleep_for(RealDuration(ms)); }

std::chrono::steady_clock::duration ScaledClock::RealDuration(DWORD ms) {
    // With factor 10, a Sleep of 50 waits 5 real ms, in which TickCount advances by about 50.
    std::chrono::duration<double, std::milli> real(ms / mFactor);
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(real);
}

Clock& CurrentClock() {
    Clock* c = gClock.load(std::memory_order_acquire);
    return c ? *c : realClock();
}

// Stores only the pointer, so the clock must outlive its use; null brings back the real one.
void SetClock(Clock* clock) { gClock.store(clock, std::memory_order_release); }

}  // namespace platform

DWORD GetTickCount() { return platform::CurrentClock().TickCount(); }

void Sleep(DWORD ms) { platform::CurrentClock().Sleep(ms); }

void GetLocalTime(SYSTEMTIME* out) {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    out->wYear = static_cast<WORD>(tm.tm_year + 1900);
    out->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    out->wDay = static_cast<WORD>(tm.tm_mday);
    out->wHour = static_cast<WORD>(tm.tm_hour);
    out->wMinute = static_cast<WORD>(tm.tm_min);
    out->wSecond = static_cast<WORD>(tm.tm_sec);
    out->wMilliseconds = static_cast<WORD>(ms);
}
