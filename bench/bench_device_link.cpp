// The device link's receive parser over a stream of good and damaged frames, and one
// request with its reply against the virtual processor.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "device/dsp_device.h"
#include "device/frame_parser.h"
#include "sim/virtual_processor.h"
#include "tests/device/dsp_device_peer.h"

namespace {

std::vector<std::uint8_t> frameOf(std::uint8_t group, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> f = {0xAA, 0x55, static_cast<std::uint8_t>(body.size() + 1), group};
    f.insert(f.end(), body.begin(), body.end());
    f.push_back(CalcFrameChecksum(static_cast<std::uint8_t>(body.size() + 1), group, body.data()));
    return f;
}

// About 1 MB of received bytes: mostly good replies of every length, with one in eight
// damaged (wrong checksum, stray bytes before it, or an oversized length).
const std::vector<std::uint8_t>& receivedStream() {
    static const std::vector<std::uint8_t> stream = [] {
        std::mt19937 rng(42);
        std::vector<std::uint8_t> s;
        while (s.size() < (1u << 20)) {
            std::vector<std::uint8_t> body(2 + rng() % 58);
            for (auto& b : body) b = static_cast<std::uint8_t>(rng());
            body[1] = 0xDD;
            std::vector<std::uint8_t> f = frameOf(static_cast<std::uint8_t>(1 + rng() % 3), body);
            switch (rng() % 8) {
            case 0:
                f.back() ^= 0x10;  // wrong checksum
                break;
            case 1:
                s.insert(s.end(), {0x12, 0xAA, 0x34});  // stray bytes
                break;
            case 2:
                f[2] = 62;  // never ends: the parser drops it after 60 body bytes
                break;
            default:
                break;
            }
            s.insert(s.end(), f.begin(), f.end());
        }
        return s;
    }();
    return stream;
}

void BM_FrameParser(benchmark::State& state) {
    const auto& stream = receivedStream();
    std::uint8_t st = 0, len = 0, group = 0;
    std::uint8_t body[frame::kMaxBody] = {};
    std::size_t frames = 0;
    for (auto _ : state) {
        for (std::uint8_t b : stream) {
            frame::StepResult r;
            st = frame::ParseFrameByte(st, b, len, group, body, r);
            frames += r == frame::StepResult::Frame;
        }
        benchmark::DoNotOptimize(frames);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameParser);

// The same stream through DspDevice's own step, which dispatches each good frame (through
// the tests' peer: the parser is the link's own).
void BM_DeviceParseRxByte(benchmark::State& state) {
    const auto& stream = receivedStream();
    link_test::TestDevice device;
    for (auto _ : state) {
        frame::RxFrame& f = device.mRxFrame;
        for (std::uint8_t b : stream) f.state = device.ParseRxByte(f.state, b, f.len, f.cmd, f.data);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
    state.counters["dispatched"] =
        static_cast<double>(device.RxStatistics().dispatched) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DeviceParseRxByte);

// One handshake request and its acknowledgement, real clock, with the USB interval of
// range(0) ms per report modelled by the virtual processor.
void BM_RequestReplyRoundTrip(benchmark::State& state) {
    sim::VirtualProcessor vp;
    vp.SetUsbIntervalMs(static_cast<DWORD>(state.range(0)));
    hid::SetBackend(&vp);
    {
        link_test::TestDevice device;
        device.OpenHIDDevice();
        if (!device.IsOpen()) {
            state.SkipWithError("virtual processor did not open");
        } else {
            std::size_t failed = 0;
            for (auto _ : state) {
                device.SendCtrlCommand(MCMD_MCU, 0x08, OP_SET, nullptr, 0);
                failed += !device.ReadHIDData(device.mInReport.get(), READ_TIMEOUT_DEFAULT);
            }
            state.counters["failed"] = static_cast<double>(failed);
            device.CloseHIDDevice(false);
        }
    }
    hid::SetBackend(nullptr);
}
BENCHMARK(BM_RequestReplyRoundTrip)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
