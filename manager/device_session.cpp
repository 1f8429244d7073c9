// The request tables, the device sequences and the read-back worker (see device_session.h).
//
// The read-back worker only talks to the device: every reply is decoded on the worker and
// posted, and the manager's callbacks apply it on the user-interface thread, in posting
// order, before the worker's end notice arrives there. The worker never waits for the
// user-interface thread, so that thread may join it.
#include "manager/device_session.h"

#include "device/debug_log.h"
#include "manager/manager_notices.h"
#include "manager/output_types.h"
#include "manager/profile_json.h"
#include "platform/clock.h"
#include "platform/messaging.h"

namespace {

constexpr DWORD kSettleMs = 1000;  // after the last read, before the connected notice
constexpr std::uint8_t kLiveScene = 0;
constexpr std::uint8_t kFirstOutput = 0;
constexpr std::uint8_t kLastOutput = kOutputCount - 1;
constexpr int kEqBandsPerRequest = 8;
constexpr std::uint8_t kReadSceneTo = 255;  // "read into the scene's own profile"

// The equaliser requests of one scene: for each output, its bands in groups of eight.
void AddEqRequests(std::vector<DeviceRequest>& out, std::uint8_t scene, const Profile& live) {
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

void AddMixRequests(std::vector<DeviceRequest>& out, std::uint8_t scene) {
    for (int source = 0; source < kSourceCount; ++source) {
        const auto s = static_cast<std::uint8_t>(source);
        out.push_back([=](DspDevice& d) { return d.Get_Mix_Ch(scene, s, kFirstOutput, kLastOutput); });
    }
}

void AddSceneNameRequests(std::vector<DeviceRequest>& out) {
    for (int n = 1; n <= kSceneCount; ++n) {
        const auto s = static_cast<std::uint8_t>(n);
        out.push_back([=](DspDevice& d) { return d.Get_Scene_Name(s); });
    }
}

}  // namespace

namespace device_requests {

// The live configuration's read-back after the handshake, in the order the device is asked.
std::vector<DeviceRequest> LiveRequests(const Profile& live) {
    constexpr std::uint8_t s = kLiveScene;
    constexpr std::uint8_t x = kFirstOutput;
    constexpr std::uint8_t y = kLastOutput;
    std::vector<DeviceRequest> r = {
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
std::vector<DeviceRequest> SceneRequests(std::uint8_t s, const Profile& live) {
    constexpr std::uint8_t x = kFirstOutput;
    constexpr std::uint8_t y = kLastOutput;
    std::vector<DeviceRequest> r = {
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

}  // namespace device_requests

DeviceSession::DeviceSession(DspDevice& device) : mDevice(device) {}

DeviceSession::~DeviceSession() {
    // Every worker uses the device link and the manager's profiles: it ends before either goes.
    mReadBack.StopAndJoin();
}

// ---- The connection's stop ----

void DeviceSession::Stop() {
    {
        std::lock_guard<std::mutex> lock(mStopLock);
        mStopped = true;
    }
    mStopWake.notify_all();
}

bool DeviceSession::StopRequested() {
    std::lock_guard<std::mutex> lock(mStopLock);
    return mStopped;
}

bool DeviceSession::WaitUnlessStopped(DWORD ms) {
    std::unique_lock<std::mutex> lock(mStopLock);
    return !platform::WaitFor(mStopWake, lock, ms, [this] { return mStopped; });
}

// ---- Sequences ----

int DeviceSession::Ask(const DeviceRequest& request) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (StopRequested()) return kStopped;
        if (request(mDevice)) return kDone;
        if (StopRequested()) return kStopped;
        if (DspDevice::LastReadResult() == DspDevice::ReadResult::Failed) {
            LogPrintfW(L"read-back: the device is gone\n");
            return kDeviceGone;
        }
        LogPrintfW(attempt == 0 ? L"read-back: no reply in time, asking again\n" : L"read-back: no reply again\n");
    }
    return kNoReply;
}

int DeviceSession::AskHandshake() {
    std::uint8_t report[frame::kReportSize] = {};
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (StopRequested()) return kStopped;
        const std::uint32_t before = mDevice.HandshakeCount();
        const DWORD start = GetTickCount();
        bool read = mDevice.Hand_Connect();
        for (;;) {
            if (mDevice.HandshakeCount() != before) return kDone;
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

int DeviceSession::ReadBackLive(const Profile& live) {
    mDevice.LogTimeStamp();
    LogPrintfW(L"PC_UI_Status_Init\n");
    mDevice.PC_Connect(1);
    const int handshake = AskHandshake();
    if (handshake != kDone) return handshake;
    if (mDevice.mModel.load() != kSupportedModel || mDevice.mcu_is_normal_mode.load() != 1) return kDone;

    for (const DeviceRequest& request : device_requests::LiveRequests(live)) {
        const int result = Ask(request);
        if (result != kDone) return result;
    }
    LogPrintfW(L"PC_UI_Status_Init done\n");
    mDevice.LogTimeStamp();
    return kDone;
}

bool DeviceSession::ReadBackScene(std::uint8_t scene, const Profile& live) {
    LogPrintfW(L"read scene sceneId(%d)\n", scene);
    if (scene < 1 || scene > kSceneCount) return false;
    if (Ask([scene](DspDevice& d) { return d.ReadScene(scene, kReadSceneTo); }) != kDone) return false;
    if (!WaitUnlessStopped(kSettleMs)) return false;
    for (const DeviceRequest& request : device_requests::SceneRequests(scene, live)) {
        if (Ask(request) != kDone) return false;
    }
    return true;
}

// ---- The read-back worker ----

bool DeviceSession::StartReadBack(const Profile& live) {
    mReadBack.StopAndJoin();
    DropPendingReadBackNotices();
    {
        std::lock_guard<std::mutex> lock(mStopLock);
        mStopped = false;
    }
    auto job = std::make_shared<ReadBackJob>();
    job->session = this;
    job->live = &live;
    if (mReadBack.Start(std::move(job), &DeviceSession::ReadBackBody)) return true;
    LogPrintfW(L"Connect: the read-back thread could not be started\n");
    return false;
}

void DeviceSession::ReadBackBody(ReadBackJob* job) { job->session->RunReadBack(*job->live); }

bool DeviceSession::PostReadBackNotice(UINT notice) {
    std::lock_guard<std::mutex> lock(mStopLock);
    if (mStopped) return false;
    mReadBackNoticesPending.fetch_add(1);
    if (!PostMessage(mHwnd.load(), notice, 0, 0)) {
        mReadBackNoticesPending.fetch_sub(1);
        return false;
    }
    return true;
}

bool DeviceSession::IsStaleReadBackNotice() {
    int pending = mReadBackNoticesPending.load();
    while (pending > 0 && !mReadBackNoticesPending.compare_exchange_weak(pending, pending - 1)) {
    }
    if (mStaleReadBackNotices <= 0) return false;
    --mStaleReadBackNotices;
    LogPrintfW(L"a replaced read-back's notice is dropped\n");
    return true;
}

void DeviceSession::RunReadBack(const Profile& live) {
    LogPrintfW(L"Read mcu value thread start!\n");
    const HWND hwnd = mHwnd.load();
    const int result = ReadBackLive(live);
    switch (result) {
    case kDone:
        // The last replies' records reach the callbacks before the connected notice.
        if (WaitUnlessStopped(kSettleMs)) PostReadBackNotice(WM_DEVICE_CONNECTED);
        PostMessage(hwnd, WM_CLOSE_LOADING, 0, 0);
        LogPrintfW(L"Read mcu value thread end!\n");
        mDevice.LogTimeStamp();
        return;
    case kNoHandshake:
    case kNoReply:
        PostMessage(hwnd, WM_CLOSE_LOADING, 0, 0);
        PostReadBackNotice(WM_CONNECT_FAIL);
        PostReadBackNotice(WM_DEVICE_DISCONNECTED);
        break;
    case kDeviceGone:
        // Unplugged: the removal notice tells the user; this only ends the connection.
        PostMessage(hwnd, WM_CLOSE_LOADING, 0, 0);
        PostReadBackNotice(WM_DEVICE_DISCONNECTED);
        break;
    default:  // stopped
        PostMessage(hwnd, WM_CLOSE_LOADING, 0, 0);
        break;
    }
    LogPrintfW(L"Read mcu value thread end! (%d)\n", result);
}

// ---- The whole-device save's file text ----

void DeviceSession::ClearWholeFileText() {
    std::lock_guard<std::mutex> lock(mStopLock);
    mWholeTextTaken = false;
    mWholeFileText.clear();
}

void DeviceSession::HandOverWholeFileText(std::string text) {
    {
        std::lock_guard<std::mutex> lock(mStopLock);
        mWholeFileText = std::move(text);
        mWholeTextTaken = true;
    }
    mStopWake.notify_all();
}

bool DeviceSession::WaitForWholeFileText(std::string& text) {
    std::unique_lock<std::mutex> lock(mStopLock);
    mStopWake.wait(lock, [this] { return mWholeTextTaken || mStopped; });
    text = std::move(mWholeFileText);
    return mWholeTextTaken;
}
