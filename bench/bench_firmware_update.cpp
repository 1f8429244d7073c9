// A whole firmware update against the virtual processor with a modelled USB interval of
// 1 ms per report: a 256 KiB DSP-flash image (50-byte blocks) and a 64 KiB MCU image
// (32-byte blocks). Reported beside the time: the bound the interval sets, one report out
// and one in for every acknowledged exchange (each block, the enter-mode and the start
// command, and the restart after a flash update), and the ratio of the two.
//
// The processor starts in its boot loader, so the update needs no restart and reopen
// (whose 8-second wait would only add a constant).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "device/dsp_device.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/file_util.h"
#include "sim/virtual_processor.h"
#include "tests/device/test_images.h"

namespace {

constexpr DWORD kUsbIntervalMs = 1;

struct UpdateRig {
    UpdateRig() : dir(platform::MakePrivateTempDir("vl42_bench_upg")) {
        hid::SetBackend(&processor);
        processor.SetUsbIntervalMs(kUsbIntervalMs);
        processor.SetRestartMs(1);
        device = std::make_unique<DspDevice>();
        device->SetModelConfig(62, 8, 6, 0, false);
    }
    ~UpdateRig() {
        device->CloseHIDDevice(false);
        device.reset();
        hid::SetBackend(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    sim::VirtualProcessor processor;
    std::unique_ptr<DspDevice> device;
    std::string dir;
};

void BM_FirmwareUpdate(benchmark::State& state, const char* fileName, std::uint8_t kind, std::size_t dataBytes,
                       std::size_t blockBytes, int extraExchanges) {
    UpdateRig rig;
    const std::string path = rig.dir + "/" + fileName;
    if (rig.dir.empty() ||
        !test_images::WriteFile(path, test_images::MakeImage(kind, 62, test_images::MakeData(dataBytes, 1)))) {
        state.SkipWithError("cannot write the image");
        return;
    }
    const std::wstring widePath = platform::Utf8ToWide(path);
    double lastMs = 0;
    for (auto _ : state) {
        rig.processor.EditState([](sim::ProcessorState& s) { s.mode = sim::DeviceMode::Boot; });
        rig.device->CloseHIDDevice(false);
        Sleep(5);  // a processor that restarted after the last run is back
        rig.device->OpenHIDDevice();
        if (!rig.device->IsOpen()) {
            state.SkipWithError("device not open");
            break;
        }
        const auto begin = std::chrono::steady_clock::now();
        if (rig.device->UpgradeStart(widePath.c_str()) != 0) {
            state.SkipWithError("update refused");
            break;
        }
        int result = 0;
        do {
            result = rig.device->UpgradeStep();
        } while (result <= 100);
        const auto end = std::chrono::steady_clock::now();
        if (result != 101) {
            state.SkipWithError("update failed");
            break;
        }
        const double seconds = std::chrono::duration<double>(end - begin).count();
        state.SetIterationTime(seconds);
        lastMs = seconds * 1000.0;
    }
    const double exchanges = static_cast<double>((dataBytes + blockBytes - 1) / blockBytes) + 2 + extraExchanges;
    const double boundMs = exchanges * 2 * kUsbIntervalMs;
    state.counters["exchanges"] = exchanges;
    state.counters["time_ms"] = lastMs;
    state.counters["bound_ms"] = boundMs;
    state.counters["ratio"] = boundMs > 0 ? lastMs / boundMs : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dataBytes));
}

}  // namespace

BENCHMARK_CAPTURE(BM_FirmwareUpdate, flash_256KiB, "VL42.10_FLASH_UPG.bin", test_images::kKindFlash, 256 * 1024, 50, 1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirmwareUpdate, mcu_64KiB, "VL42.10_MCU_UPG.bin", test_images::kKindMcu, 64 * 1024, 32, 0)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
