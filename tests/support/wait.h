// The one wait of the tests: on a condition, bounded twice. The caller's bound is in
// program time (the program clock may run fast): past it the wait returns false for the
// caller to judge. Whatever the program clock, the wait is also bounded in wall time by
// deadline.h: past that it fails the test at the caller's line, naming what it waited for,
// and returns false. Each round runs the event loop where an application runs, so that what
// was posted is delivered; without one (the device link's tests read their queues by hand)
// it sleeps a moment.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include <functional>
#include <source_location>
#include <string>

#include "platform/clock.h"
#include "tests/support/deadline.h"

namespace testsupport {

// One round of a wait.
inline void WaitRound() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    else
        Sleep(5);
}

// Waits until pred holds or ms of program time have passed (false then).
inline bool WaitUntil(const std::string& what, const std::function<bool()>& pred, DWORD ms = 2000,
                      std::source_location where = std::source_location::current()) {
    deadline::Watchdog watchdog([&] { return what; }, deadline::CurrentLimit(), where);
    const DWORD start = GetTickCount();
    while (!pred()) {
        if (GetTickCount() - start > ms || watchdog.Check()) return false;
        WaitRound();
    }
    return true;
}
// The same, the condition named by the caller's place.
inline bool WaitUntil(const std::function<bool()>& pred, DWORD ms = 2000,
                      std::source_location where = std::source_location::current()) {
    return WaitUntil(std::string("the condition at ") + where.file_name() + ":" + std::to_string(where.line()), pred, ms,
                     where);
}

// Some rounds of the event loop (ms of program time), so that what was posted is delivered.
inline void Pump(DWORD ms = 50) {
    WaitUntil("the event loop's rounds", [] { return false; }, ms);
}

}  // namespace testsupport
