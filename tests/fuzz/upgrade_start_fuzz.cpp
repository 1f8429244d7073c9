// A whole firmware update from a file: UpgradeStart with any file under any of the three
// update names (or none), against the virtual processor with a fault of the input's
// choosing, then UpgradeStep to the end. Every start answers one of its documented
// results; a refused start leaves the update idle; a started update ends, done or failed,
// within a bounded number of steps and leaves the update idle; the progress never passes
// 100. A valid image on a healthy processor is written whole.
//
// Input: two option bytes, then the file.
//   byte 0 bits 0-1  the file name: MCU, DSP flash, boot loader, or a name of no update
//          bit 2     fix the file's checksum (so the contents get past it)
//          bit 3     forced update (any model)
//          bits 4-6  the fault: none, NOT_READY answers, a lost reply, unplug after some
//                    reports, a late reply, a split reply, a corrupt reply, stray bytes
//   byte 1           the fault's count
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/dsp_device.h"
#include "device/firmware_image.h"
#include "platform/clock.h"
#include "sim/virtual_processor.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

constexpr std::uint8_t kModel = 62;
constexpr int kMaxSteps = 100000;

const char* const kNames[] = {"VL42.10_MCU_UPG.bin", "VL42.10_FLASH_UPG.bin", "VL42.10_BL_UPG.bin", "update.bin"};

// Program time runs fast: the update's waits (the restart into the boot loader, the
// acknowledgement time-outs) pass in milliseconds.
platform::Clock& FastClock() {
    static platform::ScaledClock clock(1000.0);
    return clock;
}

void PutU32Be(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

void Inject(sim::VirtualProcessor& vp, int fault, int count) {
    switch (fault) {
    case 1: vp.ReplyNotReady(count % 4 + 1); break;
    case 2: vp.DropNextReplies(count % 3 + 1); break;
    case 3: vp.UnplugAfterReports(count); break;
    case 4: vp.DelayNextReply(static_cast<DWORD>(count) * 100); break;
    case 5: vp.SplitNextReply(); break;
    case 6: vp.CorruptNextReply(); break;
    case 7: vp.PrefixNextReply(std::vector<std::uint8_t>(static_cast<std::size_t>(count % 8), 0xAA)); break;
    default: break;
    }
}

// The answer a start must give before it talks to the device for a name of no update or
// contents that are no valid image for that name.
int ContentsVerdict(const std::vector<std::uint8_t>& file, int name, bool force) {
    if (name == 3) return UPG_RESULT_BAD_IMAGE;
    fw::Image image;
    if (!fw::SplitImage(file.data(), file.size(), image)) return UPG_RESULT_BAD_IMAGE;
    const fw::KindRule rule = name == 1 ? fw::KindRule::Any : fw::KindRule::Mcu;
    return fw::ImageAccepted(image, kModel, force, rule) ? UPG_RESULT_OK : UPG_RESULT_BAD_IMAGE;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::SetClock(&FastClock());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int name = data[0] & 3;
    const bool fix = (data[0] & 4) != 0;
    const bool force = (data[0] & 8) != 0;
    const int fault = (data[0] >> 4) & 7;
    const int count = data[1];
    std::vector<std::uint8_t> file(data + 2, data + size);
    if (fix && file.size() >= fw::kFramingBytes) {
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i + 4 < file.size(); ++i) sum += file[i];
        PutU32Be(file.data() + file.size() - 4, sum);
    }
    const std::wstring path = fuzz::Files::Get().Write(kNames[name], file.data(), file.size());

    // A processor fresh from the factory, connected and greeted as the manager does before
    // an update; the boot loader takes any header, so that any image can be written.
    sim::VirtualProcessor vp;
    vp.SetVerifyImageChecksum(false);
    hid::SetBackend(&vp);
    {
        DspDevice device;
        device.SetModelConfig(kModel, 8, 6, 0, false);
        device.SetForceUpgrade(force ? 1 : 0);
        device.OpenHIDDevice();
        Check(device.IsOpen() && device.Hand_Connect(), "the virtual processor answers");
        Inject(vp, fault, count);

        const std::int32_t started = device.UpgradeStart(path.c_str());
        Check(started >= UPG_RESULT_OK && started <= UPG_RESULT_NOT_READY, "UpgradeStart answers one of its results");
        const int verdict = ContentsVerdict(file, name, force);
        if (verdict != UPG_RESULT_OK) Check(started == verdict, "a file that is no valid image for its name is refused");
        if (verdict == UPG_RESULT_OK && fault == 0) Check(started == UPG_RESULT_OK, "a valid image starts on a healthy processor");
        if (started != UPG_RESULT_OK) {
            Check(device.sys_upg_status.load() == UPG_IDLE, "a refused start leaves the update idle");
        } else {
            int result = -1;
            for (int i = 0; i < kMaxSteps && result < 0; ++i) {
                const std::uint8_t r = device.UpgradeStep();
                Check(r <= 100 || r == UPG_STEP_DONE || r == UPG_STEP_FAILED, "a step answers a progress, done or failed");
                if (r > 100) result = r;
            }
            Check(result > 100, "a started update ends");
            Check(device.sys_upg_status.load() == UPG_IDLE, "an ended update is idle");
            if (fault == 0 && result == UPG_STEP_DONE) {
                fw::Image image;
                Check(fw::SplitImage(file.data(), file.size(), image), "the image splits");
                const std::vector<std::uint8_t> written = vp.UpdatedImage();
                Check(written.size() >= image.dataLen &&
                          std::equal(image.data.get(), image.data.get() + image.dataLen, written.begin()),
                      "a finished update wrote the image");
            }
            if (fault == 0) Check(result == UPG_STEP_DONE, "a valid image on a healthy processor is written");
        }
        device.CloseHIDDevice(false);
    }
    hid::SetBackend(nullptr);
    return 0;
}
