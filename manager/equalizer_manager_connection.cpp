// Connecting, the handshake and the read-back of the device's state, disconnecting, the
// processor's arrival and removal, and the connect button's looks.
//
// The read-back worker only talks to the device: every reply is decoded on the worker and
// posted, and the callbacks (equalizer_manager_replies.cpp) apply it on the user-interface
// thread, in posting order, before the worker's end notice arrives there. The worker never
// waits for the user-interface thread, so that thread may join it.
#include <array>
#include <cstdint>
#include <vector>

#include "device/debug_log.h"
#include "manager/edit_values.h"
#include "manager/equalizer_manager.h"
#include "manager/manager_notices.h"
#include "manager/message_sink.h"
#include "manager/output_types.h"
#include "platform/clock.h"
#include "platform/messaging.h"
#include "toolkit/edit_ui.h"
#include "toolkit/sbutton_ui.h"
#include "toolkit/slider_ui.h"

namespace {

constexpr int kSupportedModel = 62;
constexpr DWORD kSettleMs = 1000;  // after the last read, before the connected notice
constexpr std::uint8_t kLiveScene = 0;
constexpr std::uint8_t kFirstOutput = 0;
constexpr std::uint8_t kLastOutput = kOutputCount - 1;
constexpr int kEqBandsPerRequest = 8;
constexpr std::uint8_t kReadSceneTo = 255;  // "read into the scene's own profile"

// While a firmware update holds the device, connecting, disconnecting and the plug notices
// leave it alone.
bool HeldByUpdate(const DspDevice& device) {
    const std::int32_t state = device.sys_upg_status.load();
    return state == UPG_ENTER || state == UPG_START;
}

using Request = std::function<bool(DspDevice&)>;

// The equaliser requests of one scene: for each output, its bands in groups of eight.
void AddEqRequests(std::vector<Request>& out, std::uint8_t scene, const Profile& live) {
    for (int ch = 0; ch < kOutputCount; ++ch) {
        const int bands = live.GetEqSize(ch);
        for (int first = 0; first < bands; first += kEqBandsPerRequest) {
            const int last = first + kEqBandsPerRequest - 1 < bands ? first + kEqBandsPerRequest - 1 : bands - 1;
            const auto o = static_cast<std::uint8_t>(ch);
            const auto b = static_cast<std::uint8_t>(first);
            const auto e = static_cast<std::uint8_t>(last);
            out.push_back([=](DspDevice& d) { return d.Get_EQ(scene, 0, o, b, e); });
        }
    }
}

void AddMixRequests(std::vector<Request>& out, std::uint8_t scene) {
    for (int source = 0; source < kSourceCount; ++source) {
        const auto s = static_cast<std::uint8_t>(source);
        out.push_back([=](DspDevice& d) { return d.Get_Mix_Ch(scene, s, kFirstOutput, kLastOutput); });
    }
}

void AddSceneNameRequests(std::vector<Request>& out) {
    for (int n = 1; n <= EqualizerManager::kSceneCount; ++n) {
        const auto s = static_cast<std::uint8_t>(n);
        out.push_back([=](DspDevice& d) { return d.Get_Scene_Name(s); });
    }
}

// The live configuration's read-back after the handshake, in the order the device is asked.
std::vector<Request> LiveRequests(const Profile& live) {
    constexpr std::uint8_t s = kLiveScene;
    constexpr std::uint8_t x = kFirstOutput;
    constexpr std::uint8_t y = kLastOutput;
    std::vector<Request> r = {
        [](DspDevice& d) { return d.Get_Source(); },
        [](DspDevice& d) { return d.Get_Main_Volume(); },
        [](DspDevice& d) { return d.Get_Subwoofer_Volume(); },
        [](DspDevice& d) { return d.Get_Mute(); },
        [](DspDevice& d) { return d.Get_Speaker_Config(); },
        [](DspDevice& d) { return d.Get_Scene_Valid(); },
        [](DspDevice& d) { return d.Get_Delay(s, 0, x, y); },
        [](DspDevice& d) { return d.Get_CH_Type(s, 0, x, y); },
        [](DspDevice& d) { return d.Get_Ch_Solo(s, 0, x, y); },
        [](DspDevice& d) { return d.Get_CH_Link(s); },
        [](DspDevice& d) { return d.Get_CH_Lock(s); },
        [](DspDevice& d) { return d.Get_Filter(s, 0, 0, 3); },
        [](DspDevice& d) { return d.Get_Filter(s, 0, 4, 7); },
        [](DspDevice& d) { return d.Get_PEQ_Bypass(s, 0, x, y); },
    };
    AddEqRequests(r, s, live);
    r.push_back([](DspDevice& d) { return d.Get_Trim(s, 0, x, y); });
    r.push_back([](DspDevice& d) { return d.Get_Mute_Ch(s, 0, x, y); });
    r.push_back([](DspDevice& d) { return d.Get_Phase(s, 0, x, y); });
    AddMixRequests(r, s);
    AddSceneNameRequests(r);
    return r;
}

// A stored scene's read-back after the scene has been loaded into its own profile.
std::vector<Request> SceneRequests(std::uint8_t s, const Profile& live) {
    constexpr std::uint8_t x = kFirstOutput;
    constexpr std::uint8_t y = kLastOutput;
    std::vector<Request> r = {
        [=](DspDevice& d) { return d.Get_CH_Type(s, 0, x, y); },
        [=](DspDevice& d) { return d.Get_CH_Link(s); },
        [=](DspDevice& d) { return d.Get_CH_Lock(s); },
        [=](DspDevice& d) { return d.Get_Ch_Solo(s, 0, x, y); },
        [=](DspDevice& d) { return d.Get_Filter(s, 0, 0, 3); },
        [=](DspDevice& d) { return d.Get_Filter(s, 0, 4, 7); },
        [=](DspDevice& d) { return d.Get_PEQ_Bypass(s, 0, x, y); },
    };
    AddEqRequests(r, s, live);
    r.push_back([=](DspDevice& d) { return d.Get_Delay(s, 0, x, y); });
    r.push_back([=](DspDevice& d) { return d.Get_Trim(s, 0, x, y); });
    r.push_back([=](DspDevice& d) { return d.Get_Mute_Ch(s, 0, x, y); });
    r.push_back([=](DspDevice& d) { return d.Get_Phase(s, 0, x, y); });
    AddMixRequests(r, s);
    for (int source = 0; source < kSourceCount; ++source) {
        const auto src = static_cast<std::uint8_t>(source);
        for (int in = 0; in < GetSourceInputCount(source); ++in) {
            const auto i = static_cast<std::uint8_t>(in);
            r.push_back([=](DspDevice& d) { return d.Get_Input_Mix_CH_Trim(s, src, i, x, y); });
        }
    }
    AddSceneNameRequests(r);
    return r;
}

struct Look {
    const wchar_t* text;
    DWORD textColor;
    bool selected;
};
constexpr Look kLooks[] = {
    {L"${btn_disconnected}", 0xFFFF0000, false},
    {L"${btn_connecting}", 0xFFFF0000, false},
    {L"${btn_connected}", 0xFFFFFFFF, true},
};

}  // namespace

// ---- The connect button ----

void EqualizerManager::SetConnectLook(ConnectLook look) {
    if (!mBtnConnect) return;
    const Look& l = kLooks[static_cast<int>(look)];
    mBtnConnect->SetText(l.text);
    mBtnConnect->SetTextColor(l.textColor);
    mBtnConnect->Selected(l.selected);
}

// ---- Connecting and disconnecting ----

void EqualizerManager::Connect(bool showFailBox) {
    // Not while an update holds the device: in a transfer a disconnect would cut the image.
    if (IsUpdateBusy()) return;
    if (mDevice.IsOpen()) {
        Disconnect();
        return;
    }
    // The worker of an earlier read-back has been told to stop and its device is closed, so
    // it ends at once; its end notices still on their way must not judge this connection.
    StopReadBack();
    JoinReadBack();
    // Nor may a scene or file worker of the old connection go on with the new one.
    JoinWorker();
    mStaleReadBackNotices = mReadBackNoticesPending.load();

    mDevice.OpenHIDDevice();
    if (!mDevice.IsOpen()) {
        LogPrintfW(L"Can not conect usb devices, please connect devices again!\n");
        if (showFailBox) ShowNotice(mHwnd, L"${device_connect_fail}");
        SetConnectLook(ConnectLook::Disconnected);
        return;
    }
    CloseDialog(MessageSink::Dialog::UpdateFirmware);
    CloseDialog(MessageSink::Dialog::Mixer);
    LogPrintfW(L"Connect OK\uFF01\n");
    SetConnectLook(ConnectLook::Connecting);

    // A forced update restarted the device and waits for it: the update goes on, no read-back.
    if (mForceUpdating == 1 && HasForceUpdateWindow()) {
        SetConnectLook(ConnectLook::Connected);
        ContinueForceUpdate();
        return;
    }

    StartReadBack();
}

void EqualizerManager::StartReadBack() {
    StopReadBack();
    JoinReadBack();
    mStaleReadBackNotices = mReadBackNoticesPending.load();
    mDevice.DisableCmdQueue();
    PostMessage(mHwnd, WM_SHOW_LOADING, 0, 0);
    {
        std::lock_guard<std::mutex> lock(mReadBackLock);
        mStopReadBack = false;
    }
    mReadBackThread = std::make_unique<Thread>(&EqualizerManager::ReadMcuValueThread, this);
    if (!mReadBackThread->Started()) {
        LogPrintfW(L"Connect: the read-back thread could not be started\n");
        mReadBackThread.reset();
        PostMessage(mHwnd, WM_CLOSE_LOADING, 0, 0);
        Disconnect();
    }
}

void EqualizerManager::Disconnect() {
    if (IsUpdateBusy()) return;
    CloseDevice();
}

void EqualizerManager::CloseDevice() {
    // First, so that a read-back in progress ends at its next step and posts no verdict.
    StopReadBack();
    CloseDialog(MessageSink::Dialog::Mixer);
    CloseDialog(MessageSink::Dialog::AutoCalibration);
    mDevice.DisableCmdQueue();
    mDevice.CloseHIDDevice(true);
    // A scene or file worker of this connection sends nothing more (WorkerAsk).
    mConnectionSerial.fetch_add(1);
    SetConnectLook(ConnectLook::Disconnected);
    mProfile.model = -1;
}

void EqualizerManager::OnDeviceConnected() {
    if (IsStaleReadBackNotice()) return;
    for (int ch = 0; ch < kOutputCount; ++ch) CalcChannelResponse(ch, IsBypassed(ch));
    UpdateEqualizer(-1);
    // A device in upgrade mode stays open, queued mode off, for the firmware update window.
    if (HeldByUpdate(mDevice) || mDevice.mcu_is_normal_mode.load() != 1) return;
    if (!mDevice.IsOpen() || mProfile.model == -1) {
        Disconnect();
        return;
    }
    SetConnectLook(ConnectLook::Connected);
    mDevice.EnableCmdQueue();
    if (mProfile.model != kSupportedModel) {
        Disconnect();  // the handshake's callback has told the user
        return;
    }
    const bool old = mProfile.mainVersion < 1 || (mProfile.mainVersion == 1 && mProfile.slaveVersion < 6);
    if (old) PostMessage(mHwnd, WM_FORCE_UPDATE, 0, 0);
}

void EqualizerManager::OnReadBackDisconnected() {
    if (IsStaleReadBackNotice()) return;
    Disconnect();
}

void EqualizerManager::OnConnectFail() {
    if (IsStaleReadBackNotice()) return;
    ShowNotice(mHwnd, L"${device_connect_fail}");
}

// ---- Arrival and removal ----

void EqualizerManager::DevicePlugin() {
    LogPrintfW(L"DevicePlugin\n");
    if (HeldByUpdate(mDevice)) {
        LogPrintfW(L"sys_upg_status UPG_ENTER or UPG_START\n");
        return;
    }
    // Another interface or a second processor arriving must not end the connection in use.
    if (mDevice.IsOpen()) {
        LogPrintfW(L"DevicePlugin: a device is open already\n");
        return;
    }
    Connect(false);
}

void EqualizerManager::DevicePlugOut(const wchar_t* path) {
    LogPrintfW(L"DevicePlugOut\n");
    if (path) LogPrintfW(L"%ls\n", path);
    if (HeldByUpdate(mDevice)) {
        LogPrintfW(L"sys_upg_status UPG_ENTER or UPG_START\n");
        return;
    }
    // Also in the middle of a transfer: the device has gone, and the update ends with the
    // failure of its next step.
    CloseDevice();
    // The device restarts during a forced update: no notice.
    if (mForceUpdating != 1) PostMessage(mHwnd, WM_DEVICE_PLUGOUT, 0, 0);
}

void EqualizerManager::OnPlugOutNotice() {
    if (mDevice.IsOpen()) {
        LogPrintfW(L"unplug notice: a device is open again\n");
        return;
    }
    LogPrintfW(L"DisconnectMsgThread start!\n");
    ShowNotice(mHwnd, L"${device_plugout}");
    LogPrintfW(L"DisconnectMsgThread end!\n");
}

// ---- The read-back worker ----

bool EqualizerManager::StopRequested() {
    std::lock_guard<std::mutex> lock(mReadBackLock);
    return mStopReadBack;
}

bool EqualizerManager::WaitUnlessStopped(DWORD ms) {
    std::unique_lock<std::mutex> lock(mReadBackLock);
    return !platform::WaitFor(mReadBackWake, lock, ms, [this] { return mStopReadBack; });
}

void EqualizerManager::StopReadBack() {
    {
        std::lock_guard<std::mutex> lock(mReadBackLock);
        mStopReadBack = true;
    }
    mReadBackWake.notify_all();
}

void EqualizerManager::JoinReadBack() {
    if (!mReadBackThread) return;
    mReadBackThread->Join();
    mReadBackThread.reset();
}

bool EqualizerManager::PostReadBackNotice(UINT notice) {
    std::lock_guard<std::mutex> lock(mReadBackLock);
    if (mStopReadBack) return false;
    mReadBackNoticesPending.fetch_add(1);
    if (!PostMessage(mHwnd, notice, 0, 0)) {
        mReadBackNoticesPending.fetch_sub(1);
        return false;
    }
    return true;
}

bool EqualizerManager::IsStaleReadBackNotice() {
    int pending = mReadBackNoticesPending.load();
    while (pending > 0 && !mReadBackNoticesPending.compare_exchange_weak(pending, pending - 1)) {
    }
    if (mStaleReadBackNotices <= 0) return false;
    --mStaleReadBackNotices;
    LogPrintfW(L"a replaced read-back's notice is dropped\n");
    return true;
}

void EqualizerManager::ReadMcuValueThread(EqualizerManager* manager) {
    EqualizerManager& m = *manager;
    LogPrintfW(L"Read mcu value thread start!\n");
    const int result = m.UIStatusInit();
    switch (result) {
    case kReadBackDone:
        // The last replies' records reach the callbacks before the connected notice.
        if (m.WaitUnlessStopped(kSettleMs)) m.PostReadBackNotice(WM_DEVICE_CONNECTED);
        PostMessage(m.mHwnd, WM_CLOSE_LOADING, 0, 0);
        LogPrintfW(L"Read mcu value thread end!\n");
        m.mDevice.LogTimeStamp();
        return;
    case kNoHandshake:
    case kNoReply:
        PostMessage(m.mHwnd, WM_CLOSE_LOADING, 0, 0);
        m.PostReadBackNotice(WM_CONNECT_FAIL);
        m.PostReadBackNotice(WM_DEVICE_DISCONNECTED);
        break;
    case kDeviceGone:
        // Unplugged: the removal notice tells the user; this only ends the connection.
        PostMessage(m.mHwnd, WM_CLOSE_LOADING, 0, 0);
        m.PostReadBackNotice(WM_DEVICE_DISCONNECTED);
        break;
    default:  // stopped by Disconnect
        PostMessage(m.mHwnd, WM_CLOSE_LOADING, 0, 0);
        break;
    }
    LogPrintfW(L"Read mcu value thread end! (%d)\n", result);
}

int EqualizerManager::Ask(const std::function<bool(DspDevice&)>& request) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (StopRequested()) return kStopped;
        if (request(mDevice)) return kReadBackDone;
        if (StopRequested()) return kStopped;
        if (DspDevice::LastReadResult() == DspDevice::ReadResult::Failed) {
            LogPrintfW(L"read-back: the device is gone\n");
            return kDeviceGone;
        }
        LogPrintfW(attempt == 0 ? L"read-back: no reply in time, asking again\n" : L"read-back: no reply again\n");
    }
    return kNoReply;
}

int EqualizerManager::AskHandshake() {
    std::uint8_t report[frame::kReportSize] = {};
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (StopRequested()) return kStopped;
        const std::uint32_t before = mDevice.HandshakeCount();
        const DWORD start = GetTickCount();
        bool read = mDevice.Hand_Connect();
        for (;;) {
            if (mDevice.HandshakeCount() != before) return kReadBackDone;
            if (StopRequested()) return kStopped;
            if (!read) {
                if (DspDevice::LastReadResult() == DspDevice::ReadResult::Failed) return kDeviceGone;
                break;  // the whole time-out has passed
            }
            // A report that was not the handshake (a late reply, a notice): read on.
            const DWORD waited = GetTickCount() - start;
            if (waited >= READ_TIMEOUT_DEFAULT) break;
            read = mDevice.ReadHIDData(report, READ_TIMEOUT_DEFAULT - waited);
        }
        LogPrintfW(attempt == 0 ? L"no handshake in time, asking again\n" : L"no handshake again\n");
    }
    return kNoHandshake;
}

int EqualizerManager::UIStatusInit() {
    mDevice.LogTimeStamp();
    LogPrintfW(L"PC_UI_Status_Init\n");
    mDevice.PC_Connect(1);
    const int handshake = AskHandshake();
    if (handshake != kReadBackDone) return handshake;
    if (mDevice.mModel.load() != kSupportedModel || mDevice.mcu_is_normal_mode.load() != 1) return kReadBackDone;

    for (const Request& request : LiveRequests(mProfile)) {
        const int result = Ask(request);
        if (result != kReadBackDone) return result;
    }
    LogPrintfW(L"PC_UI_Status_Init done\n");
    mDevice.LogTimeStamp();
    return kReadBackDone;
}

bool EqualizerManager::ReadSceneStatus(std::uint8_t scene) {
    LogPrintfW(L"read scene sceneId(%d)\n", scene);
    if (scene < 1 || scene > kSceneCount) return false;
    if (Ask([scene](DspDevice& d) { return d.ReadScene(scene, kReadSceneTo); }) != kReadBackDone) return false;
    if (!WaitUnlessStopped(kSettleMs)) return false;
    for (const Request& request : SceneRequests(scene, mProfile)) {
        if (Ask(request) != kReadBackDone) return false;
    }
    return true;
}

// ---- Volume edits after a language switch ----

void EqualizerManager::UpdateAllVolumeEdit() {
    LogPrintfW(L"%s\n", "EqualizerManager::UpdateAllVolumeEdit");
    LogPrintfW(L"on main volume edit change to %d dB\n", mProfile.mainVolume);
    if (mSliderMainVolume) mSliderMainVolume->SetValue(mProfile.mainVolume);
    if (mEditMainVolume) {
        // The slider keeps its place for a step it cannot show (the reset value): so does the edit.
        const int step = mSliderMainVolume ? mSliderMainVolume->GetValue() : mProfile.mainVolume;
        const bool off = mSliderMainVolume ? step == mSliderMainVolume->GetMinValue() : step <= 0;
        mEditMainVolume->SetText(off ? L"${off}" : FormatText(L"%d", step).c_str());
    }
    for (int ch = 0; ch < kOutputCount; ++ch) {
        const int dB = static_cast<int>(mProfile.channels[ch].gain);
        LogPrintfW(L"on ch volume edit change to %d dB\n", dB);
        if (!mEditChVolume[ch]) continue;
        const int minDb = mSliderChVolume[ch] ? mSliderChVolume[ch]->GetMinValue() / 10 : static_cast<int>(kMinTrimDb);
        mEditChVolume[ch]->SetText(dB == minDb ? L"${off}" : FormatText(L"%ddB", dB).c_str());
    }
}
