// The noise threshold window's polling worker against the virtual processor: nothing in the
// window starts it; once started it queues the level request of the source's inputs every
// 1000 ms of program time, the replies reach the window, and every road by which the window
// closes stops and joins it (nothing is asked afterwards, and a worker left running would
// use the window object after it has gone). With no device open at the start the window's
// own 500 ms poll never runs, so every request seen here is the worker's.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/device_notices.h"
#include "tests/e2e/noise_threshold_fixture.h"
#include "ui/noise_threshold_wnd.h"

using namespace DuiLib;

#if defined(__SANITIZE_THREAD__)
// Qt scales large images for a painter on threads of its own pool, under Qt's own
// (uninstrumented) locks; nothing of ours runs there. ThreadSanitizer is told so.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libQt6Core.so.6\ncalled_from_lib:libQt6Gui.so.6\ncalled_from_lib:libglib-2.0.so.0\n"; }
#endif

namespace e2e {
namespace {

class NoiseWorkerTest : public NoiseThresholdTest {
protected:
    // The device opened over the window that started without it: the window's timer stays
    // off, queued commands reach the processor.
    void PlugInBehindTheWindow() {
        ASSERT_FALSE(Wnd().HasInputNoiseThread());
        Device().OpenHIDDevice();
        ASSERT_TRUE(Device().IsOpen());
        Device().EnableCmdQueue();
        mSim.ClearRecording();
        testsupport::Pump(1500);  // the window's timer, had it started, would have polled by now
        ASSERT_TRUE(Polls().empty()) << "the window polls without the worker";
    }
};

TEST_F(NoiseWorkerTest, NothingInTheWindowStartsTheWorker) {
    Open(kOptical, [&] {
        EXPECT_FALSE(Wnd().HasInputNoiseThread());
        Dialog().Click(L"confirm_btn");
    });
}

enum class Close { Confirm, Cancel, CloseButton, PlugNotice };

struct WorkerCase {
    const char* name;
    int source;
    bool waitForPolls;  // false: the window closes right after the start
    Close close;
    int result;
};

TEST_F(NoiseWorkerTest, TheWorkerPollsUntilTheWindowClosesByAnyRoad) {
    const std::vector<WorkerCase> cases = {
        {"confirm_btn", kOptical, true, Close::Confirm, 1},
        {"cancel_btn", kOptical, true, Close::Cancel, 0},
        {"closebtn", kOptical, true, Close::CloseButton, 0},
        {"the processor's arrival", kOptical, true, Close::PlugNotice, 0},
        {"closebtn at once after the start", kOptical, false, Close::CloseButton, 0},
        {"confirm_btn at once after the start", kHighLevel, false, Close::Confirm, 1},
    };
    mSim.EditState([](sim::ProcessorState& s) {
        s.inputNoiseTenths[0] = -655;
        s.inputNoiseTenths[1] = -482;
    });
    for (const WorkerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Device().CloseHIDDevice(false);
        const int result = Open(c.source, [&] {
            PlugInBehindTheWindow();
            ASSERT_TRUE(Wnd().StartInputNoiseThread());
            EXPECT_TRUE(Wnd().HasInputNoiseThread());
            EXPECT_FALSE(Wnd().StartInputNoiseThread());  // one worker at a time
            if (c.waitForPolls) {
                // Two periods at least; a loaded machine may take much longer.
                ASSERT_TRUE(testsupport::WaitUntil([&] { return Polls().size() >= 3; }, 60000));
                for (const auto& p : Polls()) EXPECT_EQ(p, (std::vector<std::uint8_t>{0x00, 0x01}));
                ASSERT_TRUE(testsupport::WaitUntil([&] { return DText(L"noise_1") == L" -48.2"; }, 20000))
                    << Narrow(DText(L"noise_1"));
                EXPECT_EQ(DText(L"noise_0"), L" -65.5");
                EXPECT_EQ(D<CProgressUI>(L"progress_1")->GetValue(), -48);
            }
            switch (c.close) {
            case Close::Confirm: Dialog().Click(L"confirm_btn"); break;
            case Close::Cancel: Dialog().Click(L"cancel_btn"); break;
            case Close::CloseButton: Dialog().Click(L"closebtn"); break;
            case Close::PlugNotice: PostPlugNotice(); break;
            }
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(smallwnd::FindWindowOfClass(L"NoiseThresholdWnd"), nullptr);
        // The worker has ended with the window: once what it queued before has arrived,
        // nothing is asked any more.
        Payloads(MCMD_DSP, DSP_SUB_INPUT_NOISE);
        testsupport::Pump(3000);
        EXPECT_TRUE(Polls().empty()) << Polls().size() << " requests after the window closed";
    }
}

// One request at the start and then one per 1000 ms: n requests take at least n - 1
// periods from the start (the window's own 500 ms rhythm would take half of that). A loaded
// machine may let more requests arrive before they are counted, never sooner.
TEST_F(NoiseWorkerTest, TheWorkerAsksOncePerSecond) {
    Device().CloseHIDDevice(false);
    Open(kHighLevel, [&] {
        PlugInBehindTheWindow();
        const DWORD start = GetTickCount();
        ASSERT_TRUE(Wnd().StartInputNoiseThread());
        ASSERT_TRUE(testsupport::WaitUntil([&] { return Polls().size() >= 3; }, 60000));
        const auto polls = Polls();
        const DWORD elapsed = GetTickCount() - start;
        const auto periods = static_cast<DWORD>(polls.size() - 1);
        // A few ms of the program clock's rounding per period.
        EXPECT_GE(elapsed + 5 * periods, periods * CNoiseThresholdWnd::kWorkerPeriodMs) << polls.size() << " requests";
        for (const auto& p : polls) EXPECT_EQ(p, (std::vector<std::uint8_t>{0x00, 0x05}));
        Dialog().Click(L"confirm_btn");
    });
}

// A source without inputs has nothing to measure: the worker runs and asks nothing.
TEST_F(NoiseWorkerTest, OverASourceWithoutInputsTheWorkerAsksNothing) {
    Device().CloseHIDDevice(false);
    Open(kAux, [&] {
        PlugInBehindTheWindow();
        ASSERT_TRUE(Wnd().StartInputNoiseThread());
        testsupport::Pump(2500);
        EXPECT_TRUE(Polls().empty());
        Dialog().Click(L"closebtn");
    });
}

}  // namespace
}  // namespace e2e
