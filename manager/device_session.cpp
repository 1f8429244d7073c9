// The request tables, the device sequences and the read-back worker (see device_session.h).
//
// The read-back worker only talks to the device: every reply is decoded on the worker and
// posted, and the manager's callbacks apply it on the user-interface thread, in posting
// order, before the worker's end notice arrives there. The worker never waits for the
// user-interface thread, so that thread may join it.
#include "manager/device_session.h"

#include <algorithm>
#include <array>

#include "device/debug_log.h"
#include "manager/manager_notices.h"
#include "manager/output_types.h"
#include "manager/profile_json.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/file_util.h"
#include "platform/messaging.h"

namespace {

constexpr DWORD kSettleMs = 1000;  // after the last read, before the connected notice
// Scene byte 0 addresses the live configuration; the stored scenes are numbered from 1 to
// kSceneCount.
constexpr std::uint8_t kLiveScene = 0;
constexpr int kEqBandsPerRequest = 8;
constexpr std::uint8_t kReadSceneTo = 255;  // "read into the scene's own profile"
constexpr std::uint8_t kIntoLive = 0;     // ReadScene's second byte: load the scene into the live configuration
constexpr std::uint8_t kStoreLive = 0;    // SaveScene's second byte: store the live configuration
constexpr std::uint8_t kStoreAsSent = 1;  // SaveScene's second byte: keep the values sent to the scene
constexpr DWORD kStoreWaitMs = 20000;     // the device stores ten scenes after the upload
// How long SendWholeProfile waits after handing over the live configuration's unacknowledged
// requests; a stop cuts the wait short.
constexpr DWORD kLiveQueueWaitMs = 200;
constexpr std::uint8_t kNameBytes = static_cast<std::uint8_t>(scene_names::kWireBytes);

// Keeps the low eight bits, so a value outside 0 to 255 wraps instead of being clamped: 256
// becomes 0 and -1 becomes 255.
std::uint8_t Low(std::int32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }

// The equaliser requests of one scene: for each output, its bands in groups of eight.
void AddEqRequests(std::vector<DeviceRequest>& out, std::uint8_t scene, const Profile& live) {
    // Profile live gives nothing but the band counts here; the values come from the device. The
    // last group is cut to what is left: 10 bands give the requests 0 to 7 and 8 to 9, and an
    // output with no bands adds none.
    for (int ch = 0; ch < kOutputCount; ++ch) {
        const int bands = live.GetEqSize(ch);
        for (int first = 0; first < bands; first += kEqBandsPerRequest) {
            const int last = first + kEqBandsPerRequest - 1 < bands ? first + kEqBandsPerRequest - 1 : bands - 1;
            const auto o = static_cast<std::uint8_t>(ch);
            const auto b = static_cast<std::uint8_t>(first);
            const auto e = static_cast<std::uint8_t>(last);
            // Captured by value, because the requests run after this loop and its variables are
            // gone.
            out.push_back([=](DspDevice& d) { return d.Get_EQ(scene, 0, o, b, e); });
        }
    }
}

// Appends one request per source, each covering the whole output range, so a scene's routing takes
// kSourceCount replies.
void AddMixRequests(std::vector<DeviceRequest>& out, std::uint8_t scene) {
    for (int source = 0; source < kSourceCount; ++source) {
        const auto s = static_cast<std::uint8_t>(source);
        out.push_back([=](DspDevice& d) { return d.Get_Mix_Ch(scene, s, kFirstOutput, kLastOutput); });
    }
}

void AddSceneNameRequests(std::vector<DeviceRequest>& out) {
    // Starts at 1 because scene byte 0 is the live configuration, which is not one of the named
    // scenes.
    for (int n = 1; n <= kSceneCount; ++n) {
        const auto s = static_cast<std::uint8_t>(n);
        out.push_back([=](DspDevice& d) { return d.Get_Scene_Name(s); });
    }
}

// One output's crossover halves and bands for scene byte scene.
void AddOutputRequests(std::vector<DeviceRequest>& out, const Profile& p, std::uint8_t scene, int o, bool immediate) {
    // The values are copied out of the profile first, so the requests hold no reference to it. Two
    // crossover halves and then the bands in order: an output with 10 bands adds 12 requests.
    const auto ch = static_cast<std::uint8_t>(o);
    const FreqDivider& x = p.channels[o].crossover;
    const auto lpFs = static_cast<std::uint16_t>(x.getLPFs());
    const auto lpSlope = Low(x.getLPSlope());
    const auto lpType = Low(x.getLPType());
    const auto hpFs = static_cast<std::uint16_t>(x.getHPFs());
    const auto hpSlope = Low(x.getHPSlope());
    const auto hpType = Low(x.getHPType());
    out.push_back(
        [=](DspDevice& d) { return d.Filter_Ctrl(scene, 0, ch, kLowPass, lpFs, lpSlope, lpType, immediate); });
    out.push_back(
        [=](DspDevice& d) { return d.Filter_Ctrl(scene, 0, ch, kHighPass, hpFs, hpSlope, hpType, immediate); });
    // Limited by the capacity as well as the stated size, so that a profile claiming more bands
    // than its array holds is not read past the end.
    const int bands = std::min(p.GetEqSize(o), Profile::BandCapacity(o));
    const EqBand* band = p.GetEqBands(o);
    for (int b = 0; b < bands; ++b) {
        const auto n = static_cast<std::uint8_t>(b);
        const auto freq = static_cast<std::uint16_t>(band[b].freq);
        const float q = band[b].q;
        const float gain = band[b].gain;  // as stored: a disabled band or a bypassed output too
        out.push_back([=](DspDevice& d) { return d.EQ_Ctrl(scene, 0, ch, n, freq, q, gain, immediate); });
    }
}

}  // namespace

namespace device_requests {

// The live configuration's read-back after the handshake, in the order the device is asked.
std::vector<DeviceRequest> LiveRequests(const Profile& live) {
    constexpr std::uint8_t s = kLiveScene;
    constexpr std::uint8_t x = kFirstOutput;
    constexpr std::uint8_t y = kLastOutput;
    // These lambdas capture nothing: s, x and y are compile-time constants passed by value. In
    // SceneRequests the scene is a run-time parameter, so the same calls have to capture it there.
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
    // The number of these requests follows the band counts of the profile passed in, which must
    // therefore already be laid out for the device being read.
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
    // Asks for much the same as LiveRequests but leaves out source, volumes, mute, speaker
    // configuration and scene validity, which are asked without a scene byte, and adds the input
    // trims.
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
    // One request per input of each source. The inner bound comes from GetSourceInputCount, so
    // sources with different input counts get different numbers of requests, and a count of zero
    // gives none.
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


// Turns a profile into the list of commands that writes it to one scene. Nothing is sent here: the
// requests carry copies of the values, so the profile may change once the list is built.
// SendLiveProfile uses scene 0 with the volume; SendWholeProfile uses scenes 1 and up without it,
// then scene 0 with it. The immediate flag is passed on to every command.
std::vector<DeviceRequest> ProfileRequests(const Profile& p, std::uint8_t scene, bool immediate, bool withVolume) {
    std::vector<DeviceRequest> out;
    if (withVolume) {
        const float volume = MainVolumeCommandValue(p.mainVolume);
        const std::uint8_t mute = Low(p.mainVolumeMute);
        out.push_back([=](DspDevice& d) { return d.Main_Volume_Ctrl(volume, immediate); });
        out.push_back([=](DspDevice& d) { return d.Mute_Ctrl(mute, immediate); });
    }
    for (int o = 0; o < kOutputCount; ++o) AddOutputRequests(out, p, scene, o, immediate);

    // One array per setting, indexed by output, so that each setting goes out as a single command
    // for the whole output range instead of one command per output.
    std::array<std::uint8_t, kOutputCount> types{}, mutes{}, phases{}, bypass{};
    std::array<float, kOutputCount> trims{}, delays{};
    for (int o = 0; o < kOutputCount; ++o) {
        const OutputChannel& c = p.channels[o];
        types[o] = Low(p.outputs[o]);
        // The device takes the gain with its sign turned: a gain of -6 is sent as a trim of 6.
        // Subtracting from zero keeps a gain of 0 at plain 0, where a unary minus would give a
        // negative zero with its sign bit set.
        trims[o] = 0.0f - c.gain;
        mutes[o] = Low(c.mute);
        phases[o] = Low(c.phase);
        delays[o] = c.delay;
        bypass[o] = c.bypass;
    }
    constexpr std::uint8_t x = kFirstOutput;
    constexpr std::uint8_t y = kLastOutput;
    // The arrays are captured by copy, so data() points into the request itself and stays valid
    // while the request exists.
    out.push_back([=](DspDevice& d) { return d.CH_Type_Ctrl(scene, 0, x, y, types.data(), immediate); });
    out.push_back([=](DspDevice& d) { return d.Trim_Ctrl(scene, 0, x, y, trims.data(), immediate); });
    out.push_back([=](DspDevice& d) { return d.Mute_Ch_Ctrl(scene, 0, x, y, mutes.data(), immediate); });
    out.push_back([=](DspDevice& d) { return d.Phase_Ctrl(scene, 0, x, y, phases.data(), immediate); });
    out.push_back([=](DspDevice& d) { return d.Delay_Ctrl(scene, 0, x, y, delays.data(), immediate); });
    out.push_back([=](DspDevice& d) { return d.PEQ_Bypass_Ctrl(scene, 0, x, y, bypass.data(), immediate); });
    // Every source's routing: the display shows the file's for whichever source is chosen.
    for (int s = 0; s < kSourceCount; ++s) {
        const auto source = static_cast<std::uint8_t>(s);
        std::array<std::int32_t, kOutputCount> masks{};
        for (int o = 0; o < kOutputCount; ++o) masks[o] = static_cast<std::int32_t>(p.inputs[s][o]);
        out.push_back([=](DspDevice& d) { return d.Mix_Ch_Ctrl(scene, source, x, y, masks.data(), immediate); });
    }
    return out;
}

}  // namespace device_requests

DeviceSession::DeviceSession(DspDevice& device) : mDevice(device) {
    mDevice.SetModelConfig(kSupportedModel, kOutputCount, kMaxSourceInputs, 0, false);
}

DeviceSession::~DeviceSession() {
    // Every worker uses the device link and the manager's profiles: it ends before either goes.
    StopAndJoinWorkers();
}

// Takes the slots one after another and blocks until each worker has ended. It must run on the
// owner's thread: a worker calling it would wait for itself.
void DeviceSession::StopAndJoinWorkers() {
    mReadBack.StopAndJoin();
    mWork.StopAndJoin();
    mFactoryReset.StopAndJoin();
}

// ---- The connection's stop ----

void DeviceSession::Stop() {
    {
        // The flag changes under the lock that the waits hold while they test it; otherwise a stop
        // could fall between a waiter's test and its sleep, and the wake-up would be lost.
        std::lock_guard<std::mutex> lock(mStopLock);
        mStopped = true;
    }
    // Wakes all waiters, since timed pauses and the wait for the whole-file text share this
    // condition variable.
    mStopWake.notify_all();
}

bool DeviceSession::StopRequested() {
    std::lock_guard<std::mutex> lock(mStopLock);
    return mStopped;
}

// True when the full time has passed, false when a stop ended the wait. Callers treat false as the
// order to give up.
bool DeviceSession::WaitUnlessStopped(DWORD ms) {
    std::unique_lock<std::mutex> lock(mStopLock);
    return !platform::WaitFor(mStopWake, lock, ms, [this] { return mStopped; });
}

// ---- Sequences ----

int DeviceSession::Ask(const DeviceRequest& request) {
    // Gives a request two tries. Only silence earns the second one: a failed read returns
    // kDeviceGone at once, because asking again cannot help when the link is broken.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (StopRequested()) return kStopped;
        if (request(mDevice)) return kDone;
        // Tested before the read result, so that a request cut short by a stop is reported as
        // stopped and not as a lost device or a missing reply.
        if (StopRequested()) return kStopped;
        if (DspDevice::LastReadResult() == DspDevice::ReadResult::Failed) {
            LogPrintfW(L"read-back: the device is gone\n");
            return kDeviceGone;
        }
        LogPrintfW(attempt == 0 ? L"read-back: no reply in time, asking again\n" : L"read-back: no reply again\n");
    }
    return kNoReply;
}

// Sends the connect request up to twice and judges success by the handshake counter, not by the
// read's return value, since the report that was read may be some other one.
int DeviceSession::AskHandshake() {
    std::uint8_t report[frame::kReportSize] = {};
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (StopRequested()) return kStopped;
        // Taken before the request goes out, so that a handshake arriving during Hand_Connect
        // itself already counts as a change.
        const std::uint32_t before = mDevice.HandshakeCount();
        const DWORD start = GetTickCount();
        bool read = mDevice.Hand_Connect();
        for (;;) {
            if (mDevice.HandshakeCount() != before) return kDone;
            if (StopRequested()) return kStopped;
            // No report was read: either the link failed, which ends the handshake, or the time
            // ran out, which leads to the next attempt.
            if (!read) {
                if (DspDevice::LastReadResult() == DspDevice::ReadResult::Failed) return kDeviceGone;
                break;  // the whole time-out has passed
            }
            // A report that was not the handshake (a late reply, a notice): read on.
            const DWORD waited = GetTickCount() - start;
            if (waited >= READ_TIMEOUT_DEFAULT) break;
            // Waits just for the rest of this attempt's time. With a fresh time-out per report, a
            // device that keeps sending other reports could hold the loop here without end.
            read = mDevice.ReadHIDData(report, READ_TIMEOUT_DEFAULT - waited);
        }
        LogPrintfW(attempt == 0 ? L"no handshake in time, asking again\n" : L"no handshake again\n");
    }
    return kNoHandshake;
}

// Shared by the read-back worker, the scene load and the whole-device save. It runs the handshake,
// then the live requests in order, and returns the first result that is not kDone. Ask checks for
// a stop but not for a changed connection, so the file and scene workers check that before
// calling.
int DeviceSession::ReadBackLive(const Profile& live) {
    mDevice.LogTimeStamp();
    LogPrintfW(L"PC_UI_Status_Init\n");
    mDevice.PC_Connect(1);
    const int handshake = AskHandshake();
    if (handshake != kDone) return handshake;
    // Another model, or a device not in normal mode, is not queried further. This still counts as
    // kDone, so RunReadBack goes on to the connected notice.
    if (mDevice.mModel.load() != kSupportedModel || mDevice.mcu_is_normal_mode.load() != 1) return kDone;

    for (const DeviceRequest& request : device_requests::LiveRequests(live)) {
        const int result = Ask(request);
        if (result != kDone) return result;
    }
    LogPrintfW(L"PC_UI_Status_Init done\n");
    mDevice.LogTimeStamp();
    return kDone;
}

// Has the device load a stored scene into its own profile and then reads that back. The false
// result does not say why it ended; SaveWholeFileWork works that out afterwards. The live profile
// serves for the band counts.
bool DeviceSession::ReadBackScene(std::uint8_t scene, const Profile& live) {
    LogPrintfW(L"read scene sceneId(%d)\n", scene);
    // Refuses 0 as well, which would address the live configuration instead of a stored scene.
    if (scene < 1 || scene > kSceneCount) return false;
    if (Ask([scene](DspDevice& d) { return d.ReadScene(scene, kReadSceneTo); }) != kDone) return false;
    // The device gets a second between acknowledging the load and the first question about the
    // scene.
    if (!WaitUnlessStopped(kSettleMs)) return false;
    for (const DeviceRequest& request : device_requests::SceneRequests(scene, live)) {
        if (Ask(request) != kDone) return false;
    }
    return true;
}

// ---- The read-back worker ----

bool DeviceSession::StartReadBack(const Profile& live) {
    // The order matters. Once the old worker is joined it can post no more notices, so those still
    // pending can be dropped. The stop flag is cleared last: cleared before the join, it could
    // hide the stop from the old worker, which would then run on.
    mReadBack.StopAndJoin();
    DropPendingReadBackNotices();
    {
        std::lock_guard<std::mutex> lock(mStopLock);
        mStopped = false;
    }
    auto job = std::make_shared<ReadBackJob>();
    job->session = this;
    // The job holds a plain pointer, so the profile must stay alive until the worker is joined.
    job->live = &live;
    if (mReadBack.Start(std::move(job), &DeviceSession::ReadBackBody)) return true;
    LogPrintfW(L"Connect: the read-back thread could not be started\n");
    return false;
}

void DeviceSession::ReadBackBody(ReadBackJob* job) { job->session->RunReadBack(*job->live); }

// Posts a notice that is counted until IsStaleReadBackNotice takes it off again. The stop flag is
// tested and the message posted under one lock, so once Stop has returned no further notice of
// this kind goes out.
bool DeviceSession::PostReadBackNotice(UINT notice) {
    std::lock_guard<std::mutex> lock(mStopLock);
    if (mStopped) return false;
    // Counted before posting, because the user-interface thread may handle the message before
    // PostMessage returns here. A failed post takes the count back.
    mReadBackNoticesPending.fetch_add(1);
    if (!PostMessage(mHwnd.load(), notice, 0, 0)) {
        mReadBackNoticesPending.fetch_sub(1);
        return false;
    }
    return true;
}

// To be called once per arriving read-back notice, as each call takes one off the pending count.
// True means the notice belongs to a replaced read-back and must be ignored. Messages arrive in
// posting order, so the oldest are the stale ones: with two stale, the first two calls return true
// and the third false.
bool DeviceSession::IsStaleReadBackNotice() {
    int pending = mReadBackNoticesPending.load();
    // The exchange reloads pending when another thread changed the counter, and the test against
    // zero keeps the count from going negative.
    while (pending > 0 && !mReadBackNoticesPending.compare_exchange_weak(pending, pending - 1)) {
    }
    if (mStaleReadBackNotices <= 0) return false;
    --mStaleReadBackNotices;
    LogPrintfW(L"a replaced read-back's notice is dropped\n");
    return true;
}

// Runs the read-back and turns its result into notices. WM_CLOSE_LOADING is posted directly and on
// every path, a stop included, so the loading window does not stay open; the connection notices go
// through PostReadBackNotice, which holds them back after a stop.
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
    // StartWork calls this before the new worker runs, so that a text left from an earlier save is
    // not taken for the new one.
    std::lock_guard<std::mutex> lock(mStopLock);
    mWholeTextTaken = false;
    mWholeFileText.clear();
}

void DeviceSession::HandOverWholeFileText(std::string text) {
    {
        // Text and flag change together under the lock, so the waiting worker cannot see the flag
        // without the complete text.
        std::lock_guard<std::mutex> lock(mStopLock);
        mWholeFileText = std::move(text);
        mWholeTextTaken = true;
    }
    mStopWake.notify_all();
}

bool DeviceSession::WaitForWholeFileText(std::string& text) {
    std::unique_lock<std::mutex> lock(mStopLock);
    // There is no time limit: the worker sleeps until the text is handed over or the connection is
    // stopped, so one of the two has to happen for it to end.
    mStopWake.wait(lock, [this] { return mWholeTextTaken || mStopped; });
    text = std::move(mWholeFileText);
    // A text that was handed over counts even when a stop came as well; false means the stop came
    // first and there is nothing to write.
    return mWholeTextTaken;
}

// ---- The scene and file worker ----

bool DeviceSession::StartWork(WorkKind kind, const WorkInputs& inputs) {
    // Joins without asking for a stop, so a worker still busy is allowed to finish and the caller
    // blocks until then. The fields below are set after this join and before the new thread
    // starts, so neither worker meets the other's values.
    mWork.Join();
    mWorkKind = kind;
    // Ties the job to the connection of this moment; WorkConnectionOpen compares against it, so
    // that the job does not carry on with a later connection.
    mWorkConnection = mConnectionSerial.load();
    mWorkOutcome = WorkOutcome::Answered;
    mWorkResult = kDone;
    mWholeFileWritten = false;
    ClearWholeFileText();
    auto job = std::make_shared<WorkJob>();
    job->session = this;
    job->kind = kind;
    job->inputs = inputs;
    if (mWork.Start(std::move(job), &DeviceSession::WorkBody)) return true;
    LogPrintfW(L"the scene or file worker could not be started\n");
    // No worker will post WM_WORKER_DONE in this case, so the state is put back here and the
    // caller learns of it from the return value.
    mWorkKind = WorkKind::None;
    mWorkOutcome = WorkOutcome::NoReply;
    return false;
}

void DeviceSession::WorkBody(WorkJob* job) {
    // The slot keeps the job until the thread is joined, so the inputs can be passed by reference
    // through the whole body.
    DeviceSession& s = *job->session;
    switch (job->kind) {
        case WorkKind::LoadScene: s.LoadSceneWork(job->inputs); break;
        case WorkKind::SaveScene: s.SaveSceneWork(job->inputs); break;
        case WorkKind::DeleteScene: s.DeleteSceneWork(job->inputs); break;
        case WorkKind::LoadSceneFile: s.SendSceneFileWork(job->inputs); break;
        case WorkKind::LoadWholeFile: s.SendWholeFileWork(job->inputs); break;
        case WorkKind::SaveWholeFile: s.SaveWholeFileWork(job->inputs); break;
        case WorkKind::None: break;
    }
}

bool DeviceSession::WorkConnectionOpen() const {
    return mConnectionSerial.load() == mWorkConnection && mDevice.IsOpen();
}

// Ask for the scene and file worker. A closed or replaced connection gives kStopped before
// anything is sent.
int DeviceSession::WorkAsk(const DeviceRequest& request) {
    if (!WorkConnectionOpen()) return kStopped;
    return Ask(request);
}

// The common last step of the scene and file bodies. Result and outcome are stored before
// WM_WORKER_DONE is posted, so its handler finds the final values. A stop and a lost device both
// end as DeviceGone, through the default case.
void DeviceSession::EndWork(int result, HWND closeTo) {
    mWorkResult = result;
    switch (result) {
        case kDone: mWorkOutcome = WorkOutcome::Answered; break;
        case kNoReply:
        case kNoHandshake: mWorkOutcome = WorkOutcome::NoReply; break;
        default: mWorkOutcome = WorkOutcome::DeviceGone; break;
    }
    if (result != kDone) LogPrintfW(L"the scene or file worker ended early (%d)\n", result);
    // The close message is posted ahead of the end notice; a null window leaves it out.
    if (closeTo) PostMessage(closeTo, WM_CLOSE_LOADING, 0, 0);
    PostMessage(mHwnd.load(), WM_WORKER_DONE, 0, 0);
}

// ---- Uploads ----

int DeviceSession::SendLiveProfile(const Profile& profile) {
    LogPrintfA("%s\n", "EqualizerManager::SetReadCurProfileToMCU");
    // Sends to scene 0, immediately and with the volume, and stops at the first request that is
    // not answered. What was sent before that is not undone.
    for (const DeviceRequest& request : device_requests::ProfileRequests(profile, 0, true, true)) {
        const int result = WorkAsk(request);
        if (result != kDone) return result;
    }
    return kDone;
}

// Uploads the stored scenes one by one, naming and storing each before the next begins, and the
// live configuration last. A failure ends the upload at that point; scenes already stored are not
// rolled back.
int DeviceSession::SendWholeProfile(const Profile scenes[kSceneCount],
                                    const char16_t names[kSceneCount][kSceneNameUnits], const Profile& live) {
    LogPrintfA("%s\n", "EqualizerManager::SetReadWholeProfileToMCU");
    mDevice.LogTimeStamp();
    for (int k = 1; k <= kSceneCount; ++k) {
        LogPrintfA("set scene(%d)\n", k);
        mDevice.LogTimeStamp();
        const auto scene = static_cast<std::uint8_t>(k);
        // Without volume and mute, which carry no scene byte; they go out once, with the live
        // configuration at the end.
        std::vector<DeviceRequest> requests = device_requests::ProfileRequests(scenes[k - 1], scene, true, false);
        // Scene k's name is slot k - 1, sent right before the scene is stored.
        std::array<char, scene_names::kWireBytes> name{};
        scene_names::ToWire(scene_names::SlotName(names[k - 1]), name.data());
        requests.push_back([=](DspDevice& d) { return d.SetSceneName(scene, name.data(), kNameBytes); });
        requests.push_back([=](DspDevice& d) { return d.SaveScene(scene, kStoreAsSent); });
        for (const DeviceRequest& request : requests) {
            const int result = WorkAsk(request);
            if (result != kDone) return result;
        }
        mDevice.LogTimeStamp();
    }
    // The live configuration goes through the queue (dropped while queued mode is off).
    if (!WorkConnectionOpen()) return kStopped;
    // The results are ignored because these requests are not immediate, so there is no reply to
    // judge here. That is also why the connection is checked just before the loop and not per
    // request.
    for (const DeviceRequest& request : device_requests::ProfileRequests(live, 0, false, true)) request(mDevice);
    if (!WaitUnlessStopped(kLiveQueueWaitMs)) return kStopped;
    mDevice.LogTimeStamp();
    return kDone;
}

// ---- The worker bodies ----

void DeviceSession::LoadSceneWork(const WorkInputs& in) {
    LogPrintfA("LoadSenceThread start!\n");
    const std::uint8_t scene = in.scene;
    // Off for the load's length, so that no queued edit meets the device half way.
    mDevice.DisableCmdQueue();
    int result = WorkAsk([scene](DspDevice& d) { return d.ReadScene(scene, kIntoLive); });
    // ReadBackLive does not compare the connection serial, so it is checked here first. The
    // read-back is needed because the load has replaced the device's live configuration.
    if (result == kDone) result = WorkConnectionOpen() ? ReadBackLive(*in.live) : kStopped;
    PostMessage(mHwnd.load(), WM_WORKER_SYNC, 0, 0);
    EndWork(result, mDevice.mSceneWnd.load());
    LogPrintfA("LoadSenceThread end!\n");
}

void DeviceSession::SaveSceneWork(const WorkInputs& in) {
    LogPrintfA("SaveSenceThread start!\n");
    const std::uint8_t scene = in.scene;
    const char* name = in.sceneName;
    // The name goes first, and the scene is stored only if the name was accepted. The plain
    // pointer is enough, since the request runs before this function returns.
    int result = WorkAsk([scene, name](DspDevice& d) { return d.SetSceneName(scene, name, kNameBytes); });
    // The acknowledgement goes to the scene list (WM_SCENE_VALUE) before WM_CLOSE_LOADING.
    if (result == kDone) result = WorkAsk([scene](DspDevice& d) { return d.SaveScene(scene, kStoreLive); });
    EndWork(result, mDevice.mSceneWnd.load());
    LogPrintfA("SaveSenceThread end!\n");
}

void DeviceSession::DeleteSceneWork(const WorkInputs& in) {
    LogPrintfA("DeleteSenceThread start!\n");
    const std::uint8_t scene = in.scene;
    const int result = WorkAsk([scene](DspDevice& d) { return d.DeleteScene(scene); });
    EndWork(result, mDevice.mSceneWnd.load());
    LogPrintfA("DeleteSenceThread end!\n");
}

void DeviceSession::SendSceneFileWork(const WorkInputs& in) {
    LogPrintfA("SetCurSceneThread start!\n");
    const int result = SendLiveProfile(*in.live);
    const HWND hwnd = mHwnd.load();
    // Posted whatever the result, and before the end notice, so the user-interface thread gets it
    // first.
    PostMessage(hwnd, WM_WORKER_SYNC, 0, 0);
    EndWork(result, hwnd);
    LogPrintfA("SetCurSceneThread end!\n");
}

void DeviceSession::SendWholeFileWork(const WorkInputs& in) {
    LogPrintfA("SetWholeProfileThread start!\n");
    int result = SendWholeProfile(in.scenes, in.names, *in.live);
    const HWND hwnd = mHwnd.load();
    PostMessage(hwnd, WM_WORKER_SYNC, 0, 0);
    // The device stores the scenes meanwhile; a failed upload has nothing to wait for.
    if (result == kDone && !WaitUnlessStopped(kStoreWaitMs)) result = kStopped;
    EndWork(result, hwnd);
    LogPrintfA("SetWholeProfileThread end!\n");
}

void DeviceSession::SaveWholeFileWork(const WorkInputs& in) {
    LogPrintfA("SaveWholeSceneThread start!\n");
    // Why a read-back that returned false ended: a stop or a closed connection, a failed
    // read (the device has gone), or silence.
    auto failure = [this] {
        if (!WorkConnectionOpen() || StopRequested()) return kStopped;
        return DspDevice::LastReadResult() == DspDevice::ReadResult::Failed ? kDeviceGone : kNoReply;
    };
    int result = kDone;
    // The loop condition ends the read at the first scene that fails, so no file is written from
    // an incomplete set.
    for (int scene = 1; scene <= kSceneCount && result == kDone; ++scene) {
        if (!WorkConnectionOpen()) result = kStopped;
        else if (!ReadBackScene(static_cast<std::uint8_t>(scene), *in.live)) result = failure();
    }
    // The stored scenes are done; the last step goes back to scene byte 0 and reads the live
    // configuration again, so that the file text is made from fresh live values too.
    if (result == kDone) result = WorkAsk([](DspDevice& d) { return d.ReadScene(0, 0); });
    if (result == kDone) result = WorkConnectionOpen() ? ReadBackLive(*in.live) : kStopped;

    // The file is written from what the user-interface thread holds once it has applied
    // every reply of the read-back.
    if (result == kDone) {
        std::string text;
        bool taken = false;
        // Waits only if the message was really posted: without it nobody would be asked for the
        // text, and the wait would last until a stop.
        if (PostMessage(mHwnd.load(), WM_WORKER_SYNC, 0, 0)) taken = WaitForWholeFileText(text);
        if (!taken) {
            result = kStopped;
        } else {
            // A failed write leaves the result at kDone, because the device did answer. The file's
            // success is kept apart in mWholeFileWritten.
            mWholeFileWritten = platform::WriteFileReplacing(platform::WideToUtf8(in.filePath), text);
            if (!mWholeFileWritten.load()) LogPrintfW(L"%ls could not be written\n", in.filePath.c_str());
        }
    }
    // The result box, then WM_CLOSE_LOADING, come from the manager's end of the worker.
    EndWork(result, nullptr);
    LogPrintfA("SaveWholeSceneThread end!\n");
}

// ---- The factory-reset worker ----

bool DeviceSession::StartFactoryReset() {
    // Start joins an earlier reset worker first, so this can block until that one has ended. False
    // means that no thread runs and no reboot notice will come.
    auto job = std::make_shared<FactoryResetJob>();
    job->session = this;
    return mFactoryReset.Start(std::move(job), &DeviceSession::FactoryResetBody);
}

void DeviceSession::RunFactoryReset() {
    LogPrintfW(L"Factory default thread start!\n");
    // Done only when the device said READY; otherwise nothing was reset and it does not
    // restart.
    const bool acknowledged = mDevice.MCU_Factory_Default_Ctrl();
    // The first message parameter carries the answer: 0 when the device acknowledged the reset, 1
    // when it did not. It is posted in both cases, so the receiver is not left waiting.
    PostMessage(mHwnd.load(), WM_DEVICE_REBOOT, acknowledged ? 0 : 1, 0);
    LogPrintfW(L"Factory default thread end!\n");
}
