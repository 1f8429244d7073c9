// RunOnUiThread from workers, and its stop at the program's end: a worker's call waits for
// the user-interface thread, runs there and returns true; once stopped, calls already
// waiting and new ones return false without running, so that their workers can be joined
// by a thread that no longer runs an event loop; resumed, calls run again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QCoreApplication>
#include <QThread>

#include "tests/toolkit/toolkit_test_util.h"
#include "toolkit/window_wnd.h"

namespace {

TEST(UiThreadCalls, AWorkersCallRunsOnTheUserInterfaceThread) {
    tktest::EnsureApp();
    DuiLib::ResumeRunningOnUiThread();
    std::atomic<bool> ranOnUi{false}, returned{false}, result{false};
    std::thread worker([&] {
        result = DuiLib::RunOnUiThread([&] { ranOnUi = DuiLib::IsUiThread(); });
        returned = true;
    });
    EXPECT_TRUE(testsupport::WaitUntil([&] { return returned.load(); }, 5000));
    worker.join();
    EXPECT_TRUE(ranOnUi);
    EXPECT_TRUE(result);
}

TEST(UiThreadCalls, AStopReleasesWaitingCallsAndRefusesNewOnesUntilResumed) {
    tktest::EnsureApp();
    DuiLib::ResumeRunningOnUiThread();
    std::atomic<int> runs{0};
    std::atomic<int> waiting{0};
    std::atomic<int> refused{0};
    // Two workers wait: this thread runs no event loop meanwhile, as after the program's loop.
    std::thread a([&] {
        ++waiting;
        if (!DuiLib::RunOnUiThread([&] { ++runs; })) ++refused;
    });
    std::thread b([&] {
        ++waiting;
        if (!DuiLib::RunOnUiThread([&] { ++runs; })) ++refused;
    });
    while (waiting.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // both are inside their call
    DuiLib::StopRunningOnUiThread();
    a.join();  // would wait for ever without the stop
    b.join();
    EXPECT_EQ(refused.load(), 2);
    // A new call, from a worker or from this thread, returns at once without running.
    std::thread c([&] {
        if (!DuiLib::RunOnUiThread([&] { ++runs; })) ++refused;
    });
    c.join();
    EXPECT_FALSE(DuiLib::RunOnUiThread([&] { ++runs; }));
    // The abandoned calls' events run nothing when the loop runs again.
    testsupport::WaitUntil([] { return false; }, 50);
    EXPECT_EQ(runs.load(), 0);
    EXPECT_EQ(refused.load(), 3);

    DuiLib::ResumeRunningOnUiThread();
    EXPECT_TRUE(DuiLib::RunOnUiThread([&] { ++runs; }));
    EXPECT_EQ(runs.load(), 1);
}

}  // namespace
