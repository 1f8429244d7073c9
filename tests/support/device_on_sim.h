// A device link or a manager on the virtual processor: the processor as the HID backend,
// and what reached it in order. The commands a test sends are queued; Drained waits until
// everything queued so far has reached the processor (a marker command queued last has
// arrived, so everything before it has too) instead of waiting a while.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "device/dsp_device.h"
#include "device/dsp_protocol.h"
#include "device/hid_backend.h"
#include "platform/clock.h"
#include "platform/messaging.h"
#include "sim/virtual_processor.h"
#include "tests/support/wait.h"

namespace testsupport {

// One command as the processor received it: its sub-command and payload.
struct Cmd {
    std::uint8_t sub;
    std::vector<std::uint8_t> payload;
    bool operator==(const Cmd&) const = default;
};

inline void PrintTo(const Cmd& c, std::ostream* os) {
    *os << "[" << static_cast<int>(c.sub) << ":";
    for (std::uint8_t b : c.payload) *os << " " << static_cast<int>(b);
    *os << "]";
}

inline std::string Describe(const std::vector<Cmd>& cmds) {
    std::string s;
    for (const Cmd& c : cmds) {
        s += "[" + std::to_string(c.sub) + ":";
        for (std::uint8_t b : c.payload) s += " " + std::to_string(b);
        s += "] ";
    }
    return s;
}

// The remote-channel value of the marker command (no test sets it).
inline constexpr std::uint16_t kMarker = 0xBEEF;

inline bool IsMarker(const sim::ReceivedFrame& f) {
    return f.group == MCMD_DSP && f.subCommand == DSP_SUB_REMOTE_CH && f.payload.size() == 2 &&
           f.payload[0] == (kMarker >> 8) && f.payload[1] == (kMarker & 0xFF);
}

// Queues the marker and waits until it has reached the processor; the frames received
// before it (since the last clearing of the recording), the recording then cleared.
inline std::vector<sim::ReceivedFrame> Drained(DspDevice& device, sim::VirtualProcessor& sim,
                                               std::source_location where = std::source_location::current()) {
    device.Sel_Remote_CH_Ctrl(kMarker, false);
    const bool arrived = WaitUntil(
        "the marker queued after the commands",
        [&] {
            for (const sim::ReceivedFrame& f : sim.ReceivedFrames())
                if (IsMarker(f)) return true;
            return false;
        },
        5000, where);
    EXPECT_TRUE(arrived) << "queued commands did not reach the processor";
    std::vector<sim::ReceivedFrame> out;
    for (const sim::ReceivedFrame& f : sim.ReceivedFrames()) {
        if (IsMarker(f)) break;
        out.push_back(f);
    }
    sim.ClearRecording();
    return out;
}

// The commands of the DSP group among frames.
inline std::vector<Cmd> DspCommands(const std::vector<sim::ReceivedFrame>& frames) {
    std::vector<Cmd> out;
    for (const sim::ReceivedFrame& f : frames)
        if (f.group == MCMD_DSP) out.push_back(Cmd{f.subCommand, f.payload});
    return out;
}

// A device link of class Device on the virtual processor `vp`, on a program clock running
// kSpeed times as fast, configured as the VL42.10 (the supported model, eight outputs, six
// inputs); the test opens it (Open). A fixture with queues of its own for the device to post
// to ends the device in its destructor, before they go.
template <class Device>
class DeviceOnSim : public ::testing::Test {
protected:
    static constexpr double kSpeed = 50.0;

    DeviceOnSim() : clock(kSpeed), scopedClock(&clock) { hid::SetBackend(&vp); }
    ~DeviceOnSim() override {
        if (device) device->CloseHIDDevice(false);
        device.reset();
        hid::SetBackend(nullptr);
    }
    void SetUp() override {
        device = std::make_unique<Device>();
        device->SetModelConfig(kSupportedModel, 8, 6, 0, false);
    }
    void Open() {
        device->OpenHIDDevice();
        ASSERT_TRUE(device->IsOpen());
        ASSERT_TRUE(vp.IsOpenNow());
    }

    platform::ScaledClock clock;
    platform::ScopedClock scopedClock;
    sim::VirtualProcessor vp;
    platform::QueueTarget mainWnd;  // the main window's queue, for a test that hands it over
    std::unique_ptr<Device> device;
};

}  // namespace testsupport
