// The receive path: input reports from the device through the receive ring, the frame
// parser and every reply decoder, with the windows the decoders post to. Every message
// that reaches a window is a reply message, and every record posted is freed through the
// record table (DeleteReplyRecord): a record the table does not know, or one a decoder
// drops without freeing, is a leak the sanitizer reports. A window left unset makes the
// post fail; the decoder must then free what it made.
//
// Input: four option bytes, then the input reports (64 bytes each, the last one filled
// with zeros).
//   byte 0  outputs 0 to 8 (value % 9); bit 7 the six-output trim form
//   byte 1  inputs 0 to 8 (value % 9); bit 7 input-noise replies go to the main window
//   byte 2  the update state the replies meet (UPG_...)
//   byte 3  which windows are set: bit 0 main, 1 scene, 2 calibration, 3 noise
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "device/dsp_device.h"
#include "device/hid_backend.h"
#include "device/reply_records.h"
#include "platform/messaging.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

constexpr std::size_t kReport = 64;

// A processor that sends the input's reports, one per read, and takes every write.
class ReportHid : public hid::Backend {
public:
    void Load(const std::uint8_t* data, std::size_t size) {
        std::lock_guard lock(mMutex);
        mReports.clear();
        for (std::size_t at = 0; at < size; at += kReport) {
            std::vector<std::uint8_t> report(kReport, 0);
            std::memcpy(report.data(), data + at, std::min(kReport, size - at));
            mReports.push_back(std::move(report));
        }
    }
    bool Empty() const {
        std::lock_guard lock(mMutex);
        return mReports.empty();
    }

    int Init() override { return 0; }
    hid::Device* Open(unsigned short, unsigned short) override { return reinterpret_cast<hid::Device*>(&mToken); }
    int GetManufacturerString(hid::Device*, wchar_t* buf, std::size_t n) override { return Str(buf, n); }
    int GetProductString(hid::Device*, wchar_t* buf, std::size_t n) override { return Str(buf, n); }
    int GetSerialNumberString(hid::Device*, wchar_t* buf, std::size_t n) override { return Str(buf, n); }
    int GetIndexedString(hid::Device*, int, wchar_t* buf, std::size_t n) override { return Str(buf, n); }
    int SetNonblocking(hid::Device*, int) override { return 0; }
    int Write(hid::Device*, const unsigned char*, std::size_t length) override { return static_cast<int>(length); }
    int ReadTimeout(hid::Device*, unsigned char* data, std::size_t length, int) override {
        std::lock_guard lock(mMutex);
        if (mReports.empty()) return 0;
        const std::size_t n = std::min(length, kReport);
        std::memcpy(data, mReports.front().data(), n);
        mReports.pop_front();
        return static_cast<int>(n);
    }
    const wchar_t* Error(hid::Device*) override { return L"no error"; }
    void Close(hid::Device*) override {}

private:
    static int Str(wchar_t* buf, std::size_t n) {
        if (n > 0) buf[0] = L'\0';
        return 0;
    }
    mutable std::mutex mMutex;
    std::deque<std::vector<std::uint8_t>> mReports;
    int mToken = 0;
};

bool IsReplyMessage(UINT msg) {
    return msg == WM_DSP_VALUE || msg == WM_MCU_VALUE || msg == WM_SCENE_VALUE || msg == WM_SCENE_DELETE_ACK ||
           msg == WM_IRC_VALUE || msg == WM_KTV_VALUE || msg == WM_DEVICE_STATUS_ABNORMAL;
}

void Drain(platform::QueueTarget& window) {
    while (auto m = window.TryTake()) {
        Check(IsReplyMessage(m->msg), "only reply messages reach the windows");
        DeleteReplyRecord(m->msg, m->wParam, m->lParam);
    }
}

constexpr std::int32_t kUpgStates[] = {UPG_IDLE,          UPG_ENTER,  UPG_START, UPG_SEND_BIN_DATA,
                                       UPG_WAITING_BIN_DATA_ACK, UPG_FINISH, UPG_FAIL,  UPG_IDLE};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::SetDiscardedMessageHandler(&DeleteReplyRecord);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    static ReportHid hid;
    hid::SetBackend(&hid);
    hid.Load(data + 4, size - 4);

    platform::QueueTarget mainWnd, sceneWnd, ircWnd, noiseWnd;
    {
        DspDevice device;
        device.SetModelConfig(62, data[0] % 9, data[1] % 9, (data[0] & 0x80) ? 1 : 0, (data[1] & 0x80) != 0);
        device.sys_upg_status.store(kUpgStates[data[2] % 8]);
        const std::uint8_t windows = data[3];
        device.mMainWnd.store((windows & 1) ? mainWnd.hwnd() : nullptr);
        device.mSceneWnd.store((windows & 2) ? sceneWnd.hwnd() : nullptr);
        device.mIrcWnd.store((windows & 4) ? ircWnd.hwnd() : nullptr);
        device.mNoiseWnd.store((windows & 8) ? noiseWnd.hwnd() : nullptr);
        device.OpenHIDDevice();
        Check(device.IsOpen(), "the device opens");

        std::uint8_t buffer[kReport + 1] = {};
        while (!hid.Empty() && device.IsOpen()) device.ReadHIDData(buffer, 10);
        device.CloseHIDDevice(false);
    }
    for (platform::QueueTarget* w : {&mainWnd, &sceneWnd, &ircWnd, &noiseWnd}) Drain(*w);
    hid::SetBackend(nullptr);
    return 0;
}
