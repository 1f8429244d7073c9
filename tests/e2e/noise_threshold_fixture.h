// The noise threshold window over the main window against the virtual processor, on a
// program clock twenty times faster than the wall clock: opening it for a source, the level
// requests and thresholds the processor received.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "device/reply_records.h"
#include "platform/clock.h"
#include "platform/device_notices.h"
#include "platform/messaging.h"
#include "tests/e2e/dialogs_fixture.h"
#include "ui/noise_threshold_wnd.h"

namespace e2e {

class NoiseThresholdTest : public DialogTest {
protected:
    static constexpr double kClockFactor = 20.0;
    // Sources by their input count.
    static constexpr int kOptical = 0;    // two inputs
    static constexpr int kAux = 3;        // no inputs
    static constexpr int kHighLevel = 5;  // six inputs

    void SetUp() override {
        // Before the device link's worker starts with the window.
        platform::SetClock(&mClock);
        platform::SetDiscardedMessageHandler(&DeleteReplyRecord);
        DialogTest::SetUp();
    }
    void TearDown() override {
        DialogTest::TearDown();
        platform::SetDiscardedMessageHandler(nullptr);
        platform::SetClock(nullptr);
    }

    int Open(int source, const std::function<void()>& script) {
        Live().source = source;
        return Run(L"NoiseThresholdWnd", [&] { return ShowNoiseThresholdWnd(Hwnd(), &Manager()); }, script);
    }
    CNoiseThresholdWnd& Wnd() { return *dynamic_cast<CNoiseThresholdWnd*>(mDialog); }

    // The level requests the processor received (payload: first and last input).
    std::vector<std::vector<std::uint8_t>> Polls() const {
        std::vector<std::vector<std::uint8_t>> out;
        for (const sim::ReceivedFrame& f : mSim.ReceivedFrames())
            if (f.group == MCMD_DSP && f.subCommand == DSP_SUB_INPUT_NOISE && f.opType == OP_GET) out.push_back(f.payload);
        return out;
    }
    // The thresholds sent since the last call, as their bytes.
    std::vector<std::uint8_t> Thresholds() {
        std::vector<std::uint8_t> out;
        for (const std::vector<std::uint8_t>& p : Payloads(MCMD_DSP, DSP_SUB_INPUT_THRESHOLD))
            if (p.size() == 1) out.push_back(p[0]);
        return out;
    }

    // The arrival of the processor, which the main window answers by closing the topmost
    // "msgwnd" window.
    void PostPlugNotice() {
        auto* record = new platform::DeviceNoticeRecord;
        const std::u16string path = u"HID#VID_0483&PID_5750#/virtual/vl42.10";
        std::copy(path.begin(), path.end(), record->dbcc_name);
        if (!::PostMessage(Hwnd(), WM_DEVICECHANGE, platform::DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(record)))
            delete record;
        testsupport::Pump(100);
    }

    platform::ScaledClock mClock{kClockFactor};
};

}  // namespace e2e
