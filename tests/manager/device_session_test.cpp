// The device session against the virtual processor: the live and scene read-backs, a
// silent device, dropped replies, an unplug and a stop at every point of the sequence,
// the read-back worker's end notices and the dropping of a replaced read-back's notices,
// the whole-device save's hand-over of its file text, the scene and file workers' outcomes
// and the factory reset's answer.
#include "manager/device_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "device/reply_records.h"
#include "manager/manager_notices.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/messaging.h"
#include "sim/virtual_processor.h"

namespace {

constexpr double kSpeed = 100.0;
constexpr int kLiveRequestCount = 62;   // after PC_Connect and the handshake (63 with it)
constexpr int kSceneRequestCount = 76;  // after ReadScene (77 with it)
constexpr int kNoticeWaitMs = 30000;    // real time; a worker that hangs fails here

// The virtual processor, asking the session to stop as the device receives its n-th
// output report (counted from 1; 0 never).
class StoppingProcessor : public sim::VirtualProcessor {
public:
    int Write(hid::Device* dev, const unsigned char* data, std::size_t length) override {
        const int n = ++mWrites;
        if (n == mStopAt && mSession) mSession->Stop();
        return VirtualProcessor::Write(dev, data, length);
    }
    void StopAt(DeviceSession* session, int n) {
        mSession = session;
        mStopAt = n;
    }
    int Writes() const { return mWrites.load(); }

private:
    std::atomic<int> mWrites{0};
    DeviceSession* mSession = nullptr;
    int mStopAt = 0;
};

class DeviceSessionTest : public ::testing::Test {
protected:
    DeviceSessionTest() : clock(kSpeed), scopedClock(&clock) {
        hid::SetBackend(&vp);
        device.SetHwnd(queue.hwnd());
        session.SetNoticeWindow(queue.hwnd());
    }
    ~DeviceSessionTest() override {
        session.Stop();
        session.JoinReadBack();
        device.CloseHIDDevice(false);
        Drain();
        hid::SetBackend(nullptr);
    }
    void Open() {
        device.OpenHIDDevice();
        ASSERT_TRUE(device.IsOpen());
        vp.ClearRecording();
    }
    std::size_t Frames() const { return vp.ReceivedFrames().size(); }
    // Every notice of the session taken from the queue until last arrives (the reply
    // records between them freed); empty when it does not come.
    std::vector<UINT> NoticesUntil(UINT last) {
        std::vector<UINT> notices;
        for (;;) {
            const auto m = queue.Take(kNoticeWaitMs);
            if (!m) return {};
            if (IsNotice(m->msg)) notices.push_back(m->msg);
            else DeleteReplyRecord(m->msg, m->wParam, m->lParam);
            if (m->msg == last) return notices;
        }
    }
    // What remains queued, records freed; the notices among it.
    std::vector<UINT> Drain() {
        std::vector<UINT> notices;
        while (const auto m = queue.TryTake()) {
            if (IsNotice(m->msg)) notices.push_back(m->msg);
            else DeleteReplyRecord(m->msg, m->wParam, m->lParam);
        }
        return notices;
    }
    static bool IsNotice(UINT msg) {
        return msg == WM_CLOSE_LOADING || msg == WM_DEVICE_CONNECTED || msg == WM_CONNECT_FAIL ||
               msg == WM_DEVICE_DISCONNECTED || msg == WM_WORKER_SYNC || msg == WM_WORKER_DONE;
    }
    DeviceSession::WorkInputs Inputs(std::uint8_t scene) {
        DeviceSession::WorkInputs in;
        in.scene = scene;
        std::memcpy(in.sceneName, "Night", 5);
        in.live = &live;
        in.scenes = scenes;
        in.names = names;
        return in;
    }

    platform::ScaledClock clock;
    platform::ScopedClock scopedClock;
    StoppingProcessor vp;
    platform::QueueTarget queue;
    Profile live;
    Profile scenes[kSceneCount];
    char16_t names[kSceneCount][kSceneNameUnits] = {};
    DspDevice device;
    DeviceSession session{device};
};

TEST_F(DeviceSessionTest, TheTablesAskForEveryValueOnce) {
    EXPECT_EQ(device_requests::LiveRequests(live).size(), static_cast<std::size_t>(kLiveRequestCount));
    EXPECT_EQ(device_requests::SceneRequests(3, live).size(), static_cast<std::size_t>(kSceneRequestCount));
}

TEST_F(DeviceSessionTest, TheLiveReadBackAsksTheHandshakeAndEveryRequest) {
    Open();
    EXPECT_EQ(session.ReadBackLive(live), DeviceSession::kDone);
    const auto frames = vp.ReceivedFrames();
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(2 + kLiveRequestCount));
    EXPECT_EQ(frames[0].subCommand, MCU_SUB_PC_CONNECT);
    EXPECT_EQ(frames[1].subCommand, MCU_SUB_HANDSHAKE);
}

// The fixture's link is configured by its session alone: the live read-back's replies for
// every output, the last one included, come through as records; a link left unconfigured
// drops them as naming no output.
TEST_F(DeviceSessionTest, TheSessionTellsItsLinkWhichProcessorItTalksTo) {
    Open();
    ASSERT_EQ(session.ReadBackLive(live), DeviceSession::kDone);
    std::vector<int> delayOutputs;
    while (const auto m = queue.TryTake()) {
        if (m->msg == WM_DSP_VALUE && m->wParam == DSP_SUB_DELAY) {
            delayOutputs.push_back(reinterpret_cast<const DspChannelRecord*>(m->lParam)->ch);
        }
        DeleteReplyRecord(m->msg, m->wParam, m->lParam);
    }
    std::vector<int> every;
    for (int ch = kFirstOutput; ch <= kLastOutput; ++ch) every.push_back(ch);
    EXPECT_EQ(delayOutputs, every);
}

TEST_F(DeviceSessionTest, AnotherModelIsOnlyGreeted) {
    vp.EditState([](sim::ProcessorState& s) { s.model = 61; });
    Open();
    EXPECT_EQ(session.ReadBackLive(live), DeviceSession::kDone);
    EXPECT_EQ(Frames(), 2u);
}

TEST_F(DeviceSessionTest, ASilentDeviceGetsTheHandshakeTwice) {
    Open();
    vp.DropNextReplies(1000);
    EXPECT_EQ(session.ReadBackLive(live), DeviceSession::kNoHandshake);
    EXPECT_EQ(Frames(), 3u);  // PC_Connect, the handshake and its repeat
}

TEST_F(DeviceSessionTest, ARequestIsAskedOnceMoreAndASecondSilenceEndsIt) {
    struct Case {
        int dropped;
        int result;
        std::size_t frames;
    };
    const Case cases[] = {
        {0, DeviceSession::kDone, 1},
        {1, DeviceSession::kDone, 2},
        {2, DeviceSession::kNoReply, 2},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropped);
        vp.ClearRecording();
        vp.DropNextReplies(c.dropped);
        EXPECT_EQ(session.Ask([](DspDevice& d) { return d.Get_Main_Volume(); }), c.result);
        EXPECT_EQ(Frames(), c.frames);
        vp.ClearFaults();
    }
}

TEST_F(DeviceSessionTest, AnUnplugAnywhereEndsTheReadBackAsGone) {
    // After PC_Connect, the handshake, the first request, one in the middle and the last.
    for (const int reports : {1, 2, 3, 30, 1 + kLiveRequestCount}) {
        SCOPED_TRACE(reports);
        vp.Replug();
        Open();
        vp.UnplugAfterReports(reports);
        EXPECT_EQ(session.ReadBackLive(live), DeviceSession::kDeviceGone);
        EXPECT_EQ(Frames(), static_cast<std::size_t>(reports));
        device.CloseHIDDevice(false);
        Drain();
    }
}

TEST_F(DeviceSessionTest, AStopAtAnyPointEndsTheReadBackWithNothingMoreSent) {
    // A request under way when the stop comes is finished; the last one ends the read.
    const int total = 2 + kLiveRequestCount;
    for (const int at : {1, 2, 3, 4, 33, total - 1, total}) {
        SCOPED_TRACE(at);
        DspDevice link;
        link.SetHwnd(queue.hwnd());
        DeviceSession stopped(link);
        StoppingProcessor processor;
        hid::SetBackend(&processor);
        link.OpenHIDDevice();
        ASSERT_TRUE(link.IsOpen());
        processor.StopAt(&stopped, processor.Writes() + at);
        EXPECT_EQ(stopped.ReadBackLive(live), at == total ? DeviceSession::kDone : DeviceSession::kStopped);
        EXPECT_EQ(processor.Writes(), at);
        link.CloseHIDDevice(false);
        hid::SetBackend(&vp);
        Drain();
    }
}

TEST_F(DeviceSessionTest, AStoppedSessionSendsNothing) {
    Open();
    session.Stop();
    EXPECT_EQ(session.ReadBackLive(live), DeviceSession::kStopped);
    EXPECT_EQ(session.Ask([](DspDevice& d) { return d.Get_Main_Volume(); }), DeviceSession::kStopped);
    EXPECT_FALSE(session.ReadBackScene(3, live));
    EXPECT_FALSE(session.WaitUnlessStopped(60000));
    EXPECT_EQ(Frames(), 1u);  // PC_Connect only
}

TEST_F(DeviceSessionTest, AStoredSceneIsLoadedIntoItsProfileThenRead) {
    Open();
    for (const int scene : {0, 11}) {
        EXPECT_FALSE(session.ReadBackScene(static_cast<std::uint8_t>(scene), live));
    }
    EXPECT_EQ(Frames(), 0u);
    EXPECT_TRUE(session.ReadBackScene(3, live));
    EXPECT_EQ(Frames(), static_cast<std::size_t>(1 + kSceneRequestCount));
    vp.ClearRecording();
    vp.DropNextReplies(2);
    EXPECT_FALSE(session.ReadBackScene(3, live));
    EXPECT_EQ(Frames(), 2u);
}

TEST_F(DeviceSessionTest, TheReadBackWorkerEndsWithItsNotices) {
    struct Case {
        const char* name;
        void (*fault)(sim::VirtualProcessor& vp);
        std::vector<UINT> notices;  // up to and with WM_CLOSE_LOADING, or the last
    };
    const Case cases[] = {
        {"answered", [](sim::VirtualProcessor&) {}, {WM_DEVICE_CONNECTED, WM_CLOSE_LOADING}},
        {"silent", [](sim::VirtualProcessor& p) { p.DropNextReplies(1000); },
         {WM_CLOSE_LOADING, WM_CONNECT_FAIL, WM_DEVICE_DISCONNECTED}},
        {"unplugged", [](sim::VirtualProcessor& p) { p.UnplugAfterReports(5); },
         {WM_CLOSE_LOADING, WM_DEVICE_DISCONNECTED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vp.ClearFaults();
        vp.Replug();
        Open();
        c.fault(vp);
        ASSERT_TRUE(session.StartReadBack(live));
        EXPECT_TRUE(session.HasReadBackWorker());
        EXPECT_EQ(NoticesUntil(c.notices.back()), c.notices);
        session.JoinReadBack();
        EXPECT_FALSE(session.HasReadBackWorker());
        EXPECT_TRUE(Drain().empty());
        // Handled: none of them is stale.
        for (std::size_t i = 0; i < c.notices.size(); ++i) EXPECT_FALSE(session.IsStaleReadBackNotice());
        device.CloseHIDDevice(false);
    }
}

TEST_F(DeviceSessionTest, AStoppedReadBackPostsOnlyTheClosingOfTheLoadingWindow) {
    Open();
    vp.DropNextReplies(1000);
    ASSERT_TRUE(session.StartReadBack(live));
    session.Stop();
    session.JoinReadBack();
    EXPECT_EQ(Drain(), std::vector<UINT>{WM_CLOSE_LOADING});
}

TEST_F(DeviceSessionTest, TheNoticesOfAReplacedReadBackAreDropped) {
    Open();
    vp.DropNextReplies(1000);
    ASSERT_TRUE(session.StartReadBack(live));
    // Its two verdicts are on their way, not handled yet.
    ASSERT_EQ(NoticesUntil(WM_DEVICE_DISCONNECTED),
              (std::vector<UINT>{WM_CLOSE_LOADING, WM_CONNECT_FAIL, WM_DEVICE_DISCONNECTED}));
    session.JoinReadBack();
    vp.ClearFaults();
    // The next read-back replaces it: its own notices are judged, the old two dropped.
    ASSERT_TRUE(session.StartReadBack(live));
    EXPECT_EQ(NoticesUntil(WM_CLOSE_LOADING), (std::vector<UINT>{WM_DEVICE_CONNECTED, WM_CLOSE_LOADING}));
    session.JoinReadBack();
    EXPECT_TRUE(session.IsStaleReadBackNotice());
    EXPECT_TRUE(session.IsStaleReadBackNotice());
    EXPECT_FALSE(session.IsStaleReadBackNotice());
}

TEST_F(DeviceSessionTest, TheWholeFileTextIsHandedOverOrTheWaitEndsWithTheStop) {
    session.ClearWholeFileText();
    std::string taken = "old";
    bool answered = false;
    std::thread worker([&] { answered = session.WaitForWholeFileText(taken); });
    session.HandOverWholeFileText("{\"scenes\":10}");
    worker.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(taken, "{\"scenes\":10}");

    session.ClearWholeFileText();
    std::thread stopped([&] { answered = session.WaitForWholeFileText(taken); });
    session.Stop();
    stopped.join();
    EXPECT_FALSE(answered);
    EXPECT_TRUE(taken.empty());
}

TEST_F(DeviceSessionTest, TheSceneWorkersEndWithTheirOutcome) {
    using Kind = DeviceSession::WorkKind;
    using Outcome = DeviceSession::WorkOutcome;
    struct Case {
        Kind kind;
        int fault;  // 0 none, 1 silent, 2 unplugged after the first report
        Outcome outcome;
        std::vector<UINT> notices;
    };
    const std::vector<UINT> plain = {WM_CLOSE_LOADING, WM_WORKER_DONE};
    const std::vector<UINT> synced = {WM_WORKER_SYNC, WM_CLOSE_LOADING, WM_WORKER_DONE};
    const Case cases[] = {
        {Kind::SaveScene, 0, Outcome::Answered, plain},    {Kind::SaveScene, 1, Outcome::NoReply, plain},
        {Kind::SaveScene, 2, Outcome::DeviceGone, plain},  {Kind::DeleteScene, 0, Outcome::Answered, plain},
        {Kind::DeleteScene, 1, Outcome::NoReply, plain},   {Kind::LoadScene, 0, Outcome::Answered, synced},
        {Kind::LoadScene, 1, Outcome::NoReply, synced},    {Kind::LoadScene, 2, Outcome::DeviceGone, synced},
        {Kind::LoadSceneFile, 0, Outcome::Answered, synced}, {Kind::LoadSceneFile, 1, Outcome::NoReply, synced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind) * 10 + c.fault);
        vp.ClearFaults();
        vp.Replug();
        Open();
        device.mSceneWnd.store(queue.hwnd());
        if (c.fault == 1) vp.DropNextReplies(1000);
        if (c.fault == 2) vp.UnplugAfterReports(1);
        ASSERT_TRUE(session.StartWork(c.kind, Inputs(4)));
        EXPECT_EQ(session.CurrentWorkKind(), c.kind);
        EXPECT_EQ(NoticesUntil(WM_WORKER_DONE), c.notices);
        EXPECT_EQ(session.LastWorkOutcome(), c.outcome);
        session.JoinWork();
        EXPECT_FALSE(session.HasWork());
        device.CloseHIDDevice(false);
        session.ConnectionClosed();
        Drain();
    }
}

TEST_F(DeviceSessionTest, AWorkerOfAClosedConnectionSendsNothing) {
    Open();
    session.StartWork(DeviceSession::WorkKind::None, Inputs(1));
    session.JoinWork();
    EXPECT_TRUE(session.WorkConnectionOpen());
    EXPECT_EQ(session.WorkAsk([](DspDevice& d) { return d.Get_Main_Volume(); }), DeviceSession::kDone);
    EXPECT_EQ(Frames(), 1u);
    session.ConnectionClosed();
    EXPECT_FALSE(session.WorkConnectionOpen());
    EXPECT_EQ(session.WorkAsk([](DspDevice& d) { return d.Get_Main_Volume(); }), DeviceSession::kStopped);
    EXPECT_EQ(session.SendLiveProfile(live), DeviceSession::kStopped);
    EXPECT_EQ(Frames(), 1u);
}

TEST_F(DeviceSessionTest, TheUploadsSendEveryCommandOfTheirProfiles) {
    Open();
    session.StartWork(DeviceSession::WorkKind::None, Inputs(1));
    session.JoinWork();
    EXPECT_EQ(session.SendLiveProfile(live), DeviceSession::kDone);
    EXPECT_EQ(Frames(), device_requests::ProfileRequests(live, 0, true, true).size());
    vp.ClearRecording();
    // Queued mode is off: the live part of the whole upload is dropped, the scenes go.
    EXPECT_EQ(session.SendWholeProfile(scenes, names, live), DeviceSession::kDone);
    const std::size_t perScene = device_requests::ProfileRequests(scenes[0], 1, true, false).size() + 2;
    EXPECT_EQ(Frames(), perScene * kSceneCount);
    // A silent device ends the upload at its first command.
    vp.ClearRecording();
    vp.DropNextReplies(1000);
    EXPECT_EQ(session.SendWholeProfile(scenes, names, live), DeviceSession::kNoReply);
    EXPECT_EQ(Frames(), 2u);
}

TEST_F(DeviceSessionTest, TheWholeDeviceSaveWritesTheTextItIsHanded) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("vl42_session_" + std::to_string(::getpid()) + ".wpf");
    Open();
    auto in = Inputs(1);
    in.filePath = file.wstring();
    ASSERT_TRUE(session.StartWork(DeviceSession::WorkKind::SaveWholeFile, in));
    ASSERT_EQ(NoticesUntil(WM_WORKER_SYNC), std::vector<UINT>{WM_WORKER_SYNC});
    session.HandOverWholeFileText("{\"whole\":1}");
    EXPECT_EQ(NoticesUntil(WM_WORKER_DONE), std::vector<UINT>{WM_WORKER_DONE});
    session.JoinWork();
    EXPECT_EQ(session.LastWorkOutcome(), DeviceSession::WorkOutcome::Answered);
    EXPECT_TRUE(session.WholeFileWritten());
    std::ifstream read(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(read), {}), "{\"whole\":1}");
    read.close();
    std::filesystem::remove(file);

    // Stopped while it waits for the text: nothing written.
    ASSERT_TRUE(session.StartWork(DeviceSession::WorkKind::SaveWholeFile, in));
    ASSERT_EQ(NoticesUntil(WM_WORKER_SYNC), std::vector<UINT>{WM_WORKER_SYNC});
    session.Stop();
    EXPECT_EQ(NoticesUntil(WM_WORKER_DONE), std::vector<UINT>{WM_WORKER_DONE});
    session.JoinWork();
    EXPECT_EQ(session.LastWorkOutcome(), DeviceSession::WorkOutcome::DeviceGone);
    EXPECT_FALSE(session.WholeFileWritten());
    EXPECT_FALSE(std::filesystem::exists(file));
}

// The tear-down: with the device closed, every worker ends, also a save that waits for a
// file text the user-interface thread will never hand over and a read-back of a silent
// device; none sends anything afterwards. The save alone ends only by its own stop request;
// beside the read-back and the factory reset, the first of the stops may end it.
class DeviceSessionTearDownTest : public DeviceSessionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DeviceSessionTearDownTest, StopAndJoinWorkersEndsEveryWorkerOfAClosedDevice) {
    const bool withOthers = GetParam();
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("vl42_session_end_" + std::to_string(::getpid()) + ".wpf");
    Open();
    auto in = Inputs(1);
    in.filePath = file.wstring();
    ASSERT_TRUE(session.StartWork(DeviceSession::WorkKind::SaveWholeFile, in));
    ASSERT_EQ(NoticesUntil(WM_WORKER_SYNC), std::vector<UINT>{WM_WORKER_SYNC});
    if (withOthers) {
        vp.DropNextReplies(1000);
        ASSERT_TRUE(session.StartReadBack(live));
        ASSERT_TRUE(session.StartFactoryReset());
    }
    device.CloseHIDDevice(true);
    const std::size_t frames = Frames();
    // On a thread of its own, so that a join that never ends fails here and not at ctest's limit.
    std::atomic<bool> joined{false};
    std::thread end([&] {
        session.StopAndJoinWorkers();
        joined = true;
    });
    for (int waited = 0; !joined && waited < kNoticeWaitMs; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(joined) << "a worker did not end";
    if (!joined) session.Stop();  // so that the test can end
    end.join();
    EXPECT_FALSE(session.HasWork());
    EXPECT_FALSE(session.HasReadBackWorker());
    EXPECT_EQ(session.LastWorkOutcome(), DeviceSession::WorkOutcome::DeviceGone);
    EXPECT_FALSE(session.WholeFileWritten());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(Frames(), frames);
    // The silent read-back may have ended by itself before the stop (its verdict is then
    // among these); only its worker's end is asked for here.
    Drain();
    session.StopAndJoinWorkers();  // nothing left: at once
}

INSTANTIATE_TEST_SUITE_P(Workers, DeviceSessionTearDownTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "WithTheReadBackAndTheReset" : "TheSaveAlone";
                         });

TEST_F(DeviceSessionTest, TheFactoryResetSaysWhetherTheDeviceTookIt) {
    struct Case {
        bool silent;
        WPARAM failed;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.silent);
        vp.ClearFaults();
        vp.Replug();  // the reset restarts the device, answered or not
        Open();
        if (c.silent) vp.DropNextReplies(1000);
        ASSERT_TRUE(session.StartFactoryReset());
        std::optional<platform::QueueTarget::Message> reboot;
        while (const auto m = queue.Take(kNoticeWaitMs)) {
            if (m->msg == WM_DEVICE_REBOOT) {
                reboot = m;
                break;
            }
            DeleteReplyRecord(m->msg, m->wParam, m->lParam);
        }
        session.JoinFactoryReset();
        ASSERT_TRUE(reboot.has_value());
        EXPECT_EQ(reboot->wParam, c.failed);
        device.CloseHIDDevice(false);
        Drain();
    }
}

}  // namespace
