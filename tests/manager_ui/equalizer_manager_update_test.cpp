// The manager's factory reset and the preparation of the forced update, against the
// virtual processor, with a message sink and dialog host that answers the questions and
// stands in for the forced update window, and a plain queue in place of the main window;
// and what the manager asks of its host, or without a sink or host.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/dsp_protocol.h"
#include "device/hid_backend.h"
#include "device/reply_records.h"
#include "manager/equalizer_manager.h"
#include "manager/manager_notices.h"
#include "manager/message_sink.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/file_util.h"
#include "platform/messaging.h"
#include "platform/resources.h"
#include "sim/virtual_processor.h"
#include "toolkit/resource_manager.h"

namespace {

using Answer = MessageSink::Answer;
using Window = DialogHost::Window;

std::string Narrow(const std::wstring& w) { return platform::WideToUtf8(w); }

std::string Bytes(const char* resource) {
    const auto b = platform::FindResource("BIN", resource);
    return std::string(b.begin(), b.end());
}

std::string ReadFile(const std::wstring& path) {
    std::string out;
    platform::ReadWholeFile(Narrow(path), out);
    return out;
}

unsigned Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The manager's sink and host: answers questions with `answer`, notes every box, and plays
// the forced update window: it looks at the image files while it "runs" and returns
// `windowResult`. Any other window is only counted.
class Sink : public MessageSink, public DialogHost {
public:
    Answer MessageBoxWithButtons(HWND, const wchar_t* title, const wchar_t* text, const wchar_t* const*,
                                 int) override {
        notices.push_back(std::wstring(title) + L"|" + text);
        return Answer::First;
    }
    Answer MessageBox(HWND, const wchar_t* title, const wchar_t* text) override {
        questions.push_back(std::wstring(title) + L"|" + text);
        return answer;
    }
    int Run(const Request& r) override {
        if (r.window != Window::ForceUpdate) {
            requests.push_back(r);
            return 0;
        }
        ++windows;
        forceWindowOpen = true;
        device = r.device;
        mcuPath = r.mcuPath;
        flashPath = r.flashPath;
        mcuBytes = ReadFile(mcuPath);
        flashBytes = ReadFile(flashPath);
        dirMode = Mode(std::filesystem::path(Narrow(mcuPath)).parent_path().string());
        fileMode = Mode(Narrow(mcuPath));
        if (duringWindow) duringWindow();
        forceWindowOpen = false;
        return windowResult;
    }
    void Close(Window window) override { closed.push_back(window); }
    bool HasForceUpdateWindow() override { return forceWindowOpen; }
    void ContinueForceUpdate() override { ++continued; }

    Answer answer = Answer::First;
    int windowResult = 1;
    std::function<void()> duringWindow;
    std::vector<std::wstring> notices, questions;
    int windows = 0;
    bool forceWindowOpen = false;
    int continued = 0;
    std::vector<Request> requests;  // the windows but the forced-update one
    std::vector<Window> closed;
    DspDevice* device = nullptr;
    std::wstring mcuPath, flashPath;
    std::string mcuBytes, flashBytes;
    unsigned dirMode = 0, fileMode = 0;
};

class ManagerUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        mTmp = platform::MakePrivateTempDir("vl42_mgr_upd");
        ASSERT_FALSE(mTmp.empty());
        const char* previous = std::getenv("TMPDIR");
        mHadTmp = previous != nullptr;
        if (previous) mPreviousTmp = previous;
        setenv("TMPDIR", mTmp.c_str(), 1);
        auto* rm = DuiLib::CResourceManager::GetInstance();
        rm->Reset();
        ASSERT_TRUE(rm->LoadLanguage(LR"(<Language>
            <Text id="${update_tips}" value="v%d.%d, need v%d.%d"/>
          </Language>)", L"en"));
        hid::SetBackend(&mSim);
        // The replies of a read-back come to the queue; what is left there is freed.
        platform::SetDiscardedMessageHandler(&DeleteReplyRecord);
        mManager = std::make_unique<EqualizerManager>();
        mManager->SetMessageSink(&mSink);
        mManager->SetDialogHost(&mSink);
        mManager->Init(nullptr, mQueue.hwnd());
        Device().OpenHIDDevice();
        ASSERT_TRUE(Device().IsOpen());
        Device().EnableCmdQueue();
        mManager->GetProfile().mainVersion = 1;
        mManager->GetProfile().slaveVersion = 3;
    }
    void TearDown() override {
        mManager->JoinFactoryResetWorker();
        Device().CloseHIDDevice(false);
        mManager.reset();
        hid::SetBackend(nullptr);
        DuiLib::CResourceManager::GetInstance()->Reset();
        if (mHadTmp)
            setenv("TMPDIR", mPreviousTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::error_code ec;
        std::filesystem::remove_all(mTmp, ec);
    }

    DspDevice& Device() { return mManager->GetDevice(); }
    std::size_t FramesOf(std::uint8_t group, std::uint8_t sub) const {
        std::size_t n = 0;
        for (const auto& f : mSim.ReceivedFrames())
            if (f.group == group && f.subCommand == sub) ++n;
        return n;
    }
    // The messages the manager posted to the main window, in order (records it carried are
    // not expected here).
    std::vector<platform::QueueTarget::Message> Posted(std::size_t atLeast, int realMs = 5000) {
        std::vector<platform::QueueTarget::Message> out;
        while (out.size() < atLeast) {
            auto m = mQueue.Take(realMs);
            if (!m) break;
            if (m->msg == WM_SHOW_LOADING || m->msg == WM_DEVICE_REBOOT) out.push_back(*m);
            DeleteReplyRecord(m->msg, m->wParam, m->lParam);
        }
        return out;
    }
    // The loading and reboot messages posted so far and not yet taken: the manager posts
    // them before it returns, so what is not there now was not posted.
    std::vector<UINT> PostedNow() {
        std::vector<UINT> out;
        while (auto m = mQueue.TryTake()) {
            if (m->msg == WM_SHOW_LOADING || m->msg == WM_DEVICE_REBOOT) out.push_back(m->msg);
            DeleteReplyRecord(m->msg, m->wParam, m->lParam);
        }
        return out;
    }
    std::size_t EntriesInTmp() const {
        std::size_t n = 0;
        std::error_code ec;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(mTmp, ec)) ++n;
        return n;
    }

    platform::ScaledClock mClock{200.0};
    platform::ScopedClock mScopedClock{&mClock};
    sim::VirtualProcessor mSim;
    platform::QueueTarget mQueue;
    Sink mSink;
    std::unique_ptr<EqualizerManager> mManager;
    std::string mTmp, mPreviousTmp;
    bool mHadTmp = false;
};

// The menu's factory reset: declined, nothing goes; confirmed, the reset goes at once and
// the main window hears whether the processor took it: "${device_reboot}" only on READY.
TEST_F(ManagerUpdateTest, FactoryResetIsDoneOnlyOnReady) {
    struct Case {
        const char* name;
        MessageSink::Answer answer;
        std::function<void(sim::VirtualProcessor&)> fault;
        std::size_t resets;        // 0x90 frames that reach the processor
        WPARAM rebootParam;        // of WM_DEVICE_REBOOT; ignored when nothing is posted
        const wchar_t* notice;     // what OnDeviceReboot shows; null for nothing
        bool processorResets;      // the processor restored its settings
    };
    const Case cases[] = {
        {"declined", Answer::None, {}, 0, 0, nullptr, false},
        {"READY", Answer::First, {}, 1, 0, L"${tips}|${device_reboot}", true},
        {"NOT_READY", Answer::First, [](sim::VirtualProcessor& p) { p.ReplyNotReady(1); }, 1, 1,
         L"${tips}|${factory_default_fail}", false},
        // The processor may have done it; without its word the program does not say so.
        {"silence", Answer::First, [](sim::VirtualProcessor& p) { p.DropNextReplies(1); }, 1, 1,
         L"${tips}|${factory_default_fail}", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 20 && !Device().IsOpen(); ++i) {
            Device().OpenHIDDevice();
            if (!Device().IsOpen()) Sleep(500);
        }
        ASSERT_TRUE(Device().IsOpen());
        mSim.ClearRecording();
        mSim.EditState([](sim::ProcessorState& s) { s.mainVolume = 33; });
        mSink.answer = c.answer;
        mSink.questions.clear();
        mSink.notices.clear();
        if (c.fault) c.fault(mSim);
        mManager->ResetMcuFactoryDefault();
        ASSERT_EQ(mSink.questions.size(), 1u);
        EXPECT_EQ(mSink.questions[0], L"${tips}|${factory_default_tips}");
        if (!c.notice) {
            EXPECT_TRUE(Posted(1, 200).empty());
            EXPECT_EQ(mSim.ReceivedReports().size(), 0u);
            continue;
        }
        const auto posted = Posted(2, 10000);
        mManager->JoinFactoryResetWorker();
        ASSERT_EQ(posted.size(), 2u);
        EXPECT_EQ(posted[0].msg, WM_SHOW_LOADING);
        EXPECT_EQ(posted[1].msg, WM_DEVICE_REBOOT);
        EXPECT_EQ(posted[1].wParam, c.rebootParam);
        EXPECT_EQ(FramesOf(MCMD_MCU, MCU_SUB_FACTORY_DEFAULT), c.resets);
        EXPECT_EQ(mSim.State().mainVolume == sim::FactoryState().mainVolume, c.processorResets);
        mManager->OnDeviceReboot(posted[1].wParam);
        ASSERT_EQ(mSink.notices.size(), 1u);
        EXPECT_EQ(mSink.notices[0], c.notice);
        // A processor that took the reset restarts; the next case opens it again.
        Device().CloseHIDDevice(false);
    }
}

// The forced update's preparation: the question with the versions, the built-in images
// written unchanged into a private directory under the temporary one, their paths handed
// to the window, the directory gone afterwards; the read-back after a finished sequence,
// or after an unfinished one that left queued mode off, and not otherwise.
TEST_F(ManagerUpdateTest, ForceUpdateHandsTheWindowPrivateCopiesOfTheImages) {
    struct Case {
        const char* name;
        int windowResult;
        bool queueOffAfter;  // the window's steps switched queued mode off
        bool readBack;
    };
    const Case cases[] = {
        {"finished", 1, true, true},
        {"left before any step", 0, false, false},
        {"left after a step", 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mSink = Sink{};
        mSink.windowResult = c.windowResult;
        bool updatingInside = false;
        std::string dirInside;
        mSink.duringWindow = [&] {
            updatingInside = mManager->IsForceUpdating();
            dirInside = mManager->ForceUpdateDirectory();
            if (c.queueOffAfter) Device().DisableCmdQueue();
        };
        Device().EnableCmdQueue();
        while (auto m = mQueue.TryTake()) DeleteReplyRecord(m->msg, m->wParam, m->lParam);
        mManager->ForceUpdate();
        ASSERT_EQ(mSink.questions.size(), 1u);
        EXPECT_EQ(mSink.questions[0], L"${tips}|v1.3, need v1.6");
        ASSERT_EQ(mSink.windows, 1);
        EXPECT_EQ(mSink.device, &Device());
        EXPECT_TRUE(updatingInside);
        EXPECT_FALSE(mManager->IsForceUpdating());
        EXPECT_EQ(mSink.mcuBytes, Bytes("IDR_MCU_BIN"));
        EXPECT_EQ(mSink.flashBytes, Bytes("IDR_FLASH_BIN"));
        EXPECT_EQ(mSink.dirMode, 0700u);
        EXPECT_EQ(mSink.fileMode, 0600u);
        EXPECT_EQ(Narrow(mSink.mcuPath), dirInside + "/MCU_UPG.bin");
        EXPECT_EQ(Narrow(mSink.flashPath), dirInside + "/FLASH_UPG.bin");
        EXPECT_EQ(dirInside.rfind(mTmp + "/", 0), 0u);
        EXPECT_FALSE(std::filesystem::exists(dirInside));
        EXPECT_EQ(EntriesInTmp(), 0u);
        EXPECT_TRUE(mManager->ForceUpdateDirectory().empty());
        // The read-back begins with the loading window.
        bool loading = false;
        while (auto m = mQueue.TryTake()) {
            loading = loading || m->msg == WM_SHOW_LOADING;
            DeleteReplyRecord(m->msg, m->wParam, m->lParam);
        }
        EXPECT_EQ(loading, c.readBack);
        EXPECT_EQ(Device().mQueueMode.load() == 0, c.queueOffAfter || c.readBack);
        EXPECT_EQ(mSink.notices.size(), 0u);
    }
}

// Where the images cannot be written the box names the error and nothing stays behind.
TEST_F(ManagerUpdateTest, ImagesThatCannotBeWrittenAreReportedAndNothingStays) {
    struct Case {
        const char* name;
        std::function<void(const std::string& tmp)> prepare;
        const wchar_t* notice;
    };
    const Case cases[] = {
        {"no temporary directory", [](const std::string& tmp) { setenv("TMPDIR", (tmp + "/gone/away").c_str(), 1); },
         L"${tips}|File prepare error. error code 5"},
        {"a temporary directory that is a file", [](const std::string& tmp) {
             const std::string file = tmp + "/plain";
             std::FILE* f = std::fopen(file.c_str(), "w");
             if (f) std::fclose(f);
             setenv("TMPDIR", file.c_str(), 1);
         },
         L"${tips}|File prepare error. error code 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mSink = Sink{};
        c.prepare(mTmp);
        mManager->ForceUpdate();
        EXPECT_EQ(mSink.windows, 0);
        ASSERT_EQ(mSink.notices.size(), 1u);
        EXPECT_EQ(mSink.notices[0], c.notice);
        EXPECT_TRUE(mManager->ForceUpdateDirectory().empty());
        EXPECT_FALSE(mManager->IsForceUpdating());
        EXPECT_EQ(mSim.ReceivedReports().size(), 0u);
        setenv("TMPDIR", mTmp.c_str(), 1);
    }
}

// The manager's windows reach its host with what each needs; connecting and disconnecting close theirs.
TEST_F(ManagerUpdateTest, TheManagersWindowsGoToItsHostWithWhatTheyNeed) {
    const HWND owner = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x0123));
    mManager->GetProfile().source = 4;
    EXPECT_EQ(mManager->OpenMixer(), 0);
    mManager->LoadSenceConfigFromDSP(owner);
    mManager->SaveSenceConfigToDSP(owner);
    mManager->DeleteDSPSenceConfig(owner);
    ASSERT_EQ(mSink.requests.size(), 4u);
    EXPECT_EQ(mSink.requests[0].window, Window::Mixer);
    EXPECT_EQ(mSink.requests[0].owner, mQueue.hwnd());
    EXPECT_EQ(mSink.requests[0].manager, mManager.get());
    EXPECT_EQ(mSink.requests[0].source, 4);
    const DialogHost::SceneMode modes[] = {DialogHost::SceneMode::Load, DialogHost::SceneMode::SaveAs,
                                           DialogHost::SceneMode::Delete};
    for (int k = 0; k < 3; ++k) {
        const DialogHost::Request& r = mSink.requests[1 + k];
        EXPECT_EQ(r.window, Window::SceneList) << k;
        EXPECT_EQ(r.owner, owner) << k;
        EXPECT_EQ(r.manager, mManager.get()) << k;
        EXPECT_EQ(r.sceneMode, modes[k]) << k;
    }
    // A source outside 0 to 6 opens nothing.
    mManager->GetProfile().source = 7;
    EXPECT_EQ(mManager->OpenMixer(), 0);
    EXPECT_EQ(mSink.requests.size(), 4u);

    mManager->Disconnect();
    EXPECT_EQ(mSink.closed, (std::vector<Window>{Window::Mixer, Window::AutoCalibration}));
    mSink.closed.clear();
    mManager->Connect(false);
    ASSERT_TRUE(Device().IsOpen());
    EXPECT_EQ(mSink.closed, (std::vector<Window>{Window::UpdateFirmware, Window::Mixer}));
    EXPECT_EQ(mSink.continued, 0);
    EXPECT_EQ(PostedNow(), std::vector<UINT>{WM_SHOW_LOADING}) << "a reconnection outside a forced update reads back";
}

// A reconnection while the forced-update window runs (the device back after one of the
// update's restarts) continues the update in the window instead of reading back.
TEST_F(ManagerUpdateTest, AReconnectionInsideTheForcedUpdateContinuesIt) {
    std::vector<UINT> postedInside = {0};
    mSink.windowResult = 0;
    mSink.duringWindow = [&] {
        mManager->Disconnect();
        mManager->Connect(false);
        postedInside = PostedNow();
    };
    mManager->ForceUpdate();
    EXPECT_EQ(mSink.windows, 1);
    EXPECT_EQ(mSink.continued, 1);
    EXPECT_TRUE(postedInside.empty()) << "no read-back while the update goes on";
    EXPECT_TRUE(Device().IsOpen());
}

// A manager without a sink asks nothing and goes ahead with nothing; without a host it
// opens no window and answers as a closed one.
TEST_F(ManagerUpdateTest, WithoutASinkOrAHostNothingIsAskedOrOpened) {
    mManager->SetMessageSink(nullptr);
    mManager->SetDialogHost(nullptr);
    mSim.ClearRecording();
    mManager->ResetMcuFactoryDefault();
    mManager->ForceUpdate();
    mManager->OnDeviceReboot(0);
    EXPECT_TRUE(PostedNow().empty());
    EXPECT_EQ(mSim.ReceivedReports().size(), 0u);
    EXPECT_EQ(EntriesInTmp(), 0u);
    const wchar_t* options[2] = {L"${copy_left_to_right}", L"${copy_right_to_left}"};
    EXPECT_EQ(mManager->ShowMsgCheckBoxWnd(nullptr, L"${tips}", L"${link_tips}", options), Answer::None);
    EXPECT_EQ(mManager->OpenMixer(), 0);
    EXPECT_EQ(EqualizerManager::ShowMixerWnd(nullptr, 0, mManager.get()), 0);
    EXPECT_EQ(mManager->ShowForceUpdateWnd(nullptr, &Device(), L"a", L"b"), 0);
    mManager->LoadSenceConfigFromDSP(nullptr);
    mManager->Disconnect();
    EXPECT_FALSE(Device().IsOpen());

    // A sink but no host: the forced update is asked and confirmed, its images are written
    // and removed again, no window runs, and with queued mode on nothing is read back.
    mManager->SetMessageSink(&mSink);
    Device().OpenHIDDevice();
    ASSERT_TRUE(Device().IsOpen());
    Device().EnableCmdQueue();
    mManager->ForceUpdate();
    EXPECT_EQ(mSink.questions.size(), 1u);
    EXPECT_TRUE(mSink.notices.empty());
    EXPECT_EQ(mSink.windows, 0);
    EXPECT_TRUE(mSink.closed.empty());
    EXPECT_FALSE(mManager->IsForceUpdating());
    EXPECT_EQ(EntriesInTmp(), 0u);
    EXPECT_TRUE(PostedNow().empty());
}

// While an update holds the device (any state but idle) connecting and disconnecting do
// nothing; the removal notice closes a device that went away in the middle of a transfer.
TEST_F(ManagerUpdateTest, AnUpdateInHandHoldsTheConnection) {
    for (std::int32_t state : {UPG_ENTER, UPG_START, UPG_SEND_BIN_DATA, UPG_WAITING_BIN_DATA_ACK, UPG_FINISH}) {
        SCOPED_TRACE(state);
        if (!Device().IsOpen()) Device().OpenHIDDevice();
        ASSERT_TRUE(Device().IsOpen());
        Device().sys_upg_status.store(state);
        EXPECT_TRUE(mManager->IsUpdateBusy());
        mSim.ClearRecording();
        mManager->Disconnect();
        mManager->Connect(false);
        EXPECT_TRUE(Device().IsOpen()) << "neither closed nor toggled";
        EXPECT_EQ(mSim.ReceivedReports().size(), 0u) << "no goodbye, no handshake";
        mManager->DevicePlugOut(L"HID#VID_0483&PID_5750#x");
        const bool heldEvenOnRemoval = state == UPG_ENTER || state == UPG_START;
        EXPECT_EQ(Device().IsOpen(), heldEvenOnRemoval);
        Device().sys_upg_status.store(UPG_IDLE);
    }
    EXPECT_FALSE(mManager->IsUpdateBusy());
}

}  // namespace
