// Connecting the main window to the virtual processor as the user does: a click on
// "btnConnect", the handshake and the read-back in the order the device is asked, the
// controls showing what the processor holds, the goodbye; old firmware, another model,
// boot mode, a silent device; unplugging after each report of the read-back, dropped
// replies, replugging, arrivals while connected and during a firmware update.
//
// The virtual processor's plugging reaches the window as the system's device notices
// (platform/device_notices.h). The program clock runs 20 times faster, so a 10-second
// time-out passes in half a second.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "device/reply_records.h"
#include "manager/manager_notices.h"
#include "manager/message_sink.h"
#include "platform/clock.h"
#include "platform/device_notices.h"
#include "platform/messaging.h"
#include "tests/device/link_test_support.h"
#include "tests/e2e/main_window_fixture.h"
#include "tests/support/device_on_sim.h"
#include "toolkit/resource_manager.h"

using namespace DuiLib;

namespace {

constexpr double kClockSpeed = 20.0;
// Waits in program time: at 20 times the speed a few seconds of real time, so that a loaded
// machine does not end them early.
constexpr DWORD kWaitMs = 100000;
constexpr DWORD kSettleMs = 4000;  // for "nothing more comes"

// A read that waited its whole time-out for nothing, as the device link logs it.
constexpr const wchar_t* kTimedOutRead = L"ReadHIDData NumberOfBytesRead = 0\n";

std::wstring SimPath() { return platform::HidDevicePath(VL42_VENDOR_ID, VL42_PRODUCT_ID, "/virtual/vl42.10"); }

void Discard(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!platform::DiscardDeviceNotice(msg, wParam, lParam)) DeleteReplyRecord(msg, wParam, lParam);
}

// The HID seam in front of the virtual processor, counting the reports the program writes:
// before the n-th it runs a fault of the test's (the processor drops the next replies, or
// sends a report nobody asked for). A failed read can be made to take a while, as a read
// that notices the device's departure late.
class FaultingBackend : public hid::Backend {
public:
    explicit FaultingBackend(sim::VirtualProcessor& sim) : mSim(sim) {}
    // Set while no read-back runs; used on the read-back's thread.
    void AtWrite(int write, std::function<void()> fault) {
        mWrites = 0;
        mFaultAt = write;
        mFault = std::move(fault);
    }
    void DropRepliesAtWrite(int write, int count) {
        AtWrite(write, [this, count] { mSim.DropNextReplies(count); });
    }
    void SlowFailedReads(bool slow) { mSlowFailures = slow; }

    int Init() override { return mSim.Init(); }
    hid::Device* Open(unsigned short v, unsigned short p) override { return mSim.Open(v, p); }
    int GetManufacturerString(hid::Device* d, wchar_t* b, std::size_t n) override {
        return mSim.GetManufacturerString(d, b, n);
    }
    int GetProductString(hid::Device* d, wchar_t* b, std::size_t n) override { return mSim.GetProductString(d, b, n); }
    int GetSerialNumberString(hid::Device* d, wchar_t* b, std::size_t n) override {
        return mSim.GetSerialNumberString(d, b, n);
    }
    int GetIndexedString(hid::Device* d, int i, wchar_t* b, std::size_t n) override {
        return mSim.GetIndexedString(d, i, b, n);
    }
    int SetNonblocking(hid::Device* d, int on) override { return mSim.SetNonblocking(d, on); }
    int Write(hid::Device* d, const unsigned char* data, std::size_t length) override {
        if (++mWrites == mFaultAt && mFault) mFault();
        return mSim.Write(d, data, length);
    }
    int ReadTimeout(hid::Device* d, unsigned char* data, std::size_t length, int ms) override {
        const int n = mSim.ReadTimeout(d, data, length, ms);
        if (n < 0 && mSlowFailures.exchange(false)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return n;
    }
    const wchar_t* Error(hid::Device* d) override { return mSim.Error(d); }
    void Close(hid::Device* d) override { mSim.Close(d); }

private:
    sim::VirtualProcessor& mSim;
    std::atomic<int> mWrites{0};
    std::atomic<int> mFaultAt{0};
    std::function<void()> mFault;
    std::atomic<bool> mSlowFailures{false};
};

// The main window, recording the messages it is handed. The forced update and the firmware
// update window that WM_FORCE_UPDATE and WM_DEVICE_STATUS_ABNORMAL lead to are the firmware
// tests' subject: here they are only recorded. Until the window routes the device notices
// itself it stands in for that: a notice of the processor (type 5, a path with "HID", "5750"
// and "0483") goes to DevicePlugin or DevicePlugOut.
class RecordingMainWnd : public CMainWnd {
public:
    std::vector<UINT> messages;

    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
        if (uMsg >= WM_USER) messages.push_back(uMsg);
        if (uMsg == WM_FORCE_UPDATE || uMsg == WM_DEVICE_STATUS_ABNORMAL) {
            bHandled = true;
            return 0;
        }
        const LRESULT result = CMainWnd::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
        if (bHandled || uMsg != WM_DEVICECHANGE) return result;
        if (wParam != platform::DBT_DEVICEARRIVAL && wParam != platform::DBT_DEVICEREMOVECOMPLETE) return result;
        auto record = platform::TakeDeviceNotice(lParam);
        bHandled = true;
        if (!record || record->dbcc_devicetype != platform::DBT_DEVTYP_DEVICEINTERFACE) return 0;
        const std::wstring path = platform::DeviceNoticePath(*record);
        if (path.find(L"HID") == std::wstring::npos || path.find(L"5750") == std::wstring::npos ||
            path.find(L"0483") == std::wstring::npos)
            return 0;
        if (wParam == platform::DBT_DEVICEARRIVAL) GetManager().DevicePlugin();
        else GetManager().DevicePlugOut(path.c_str());
        return 0;
    }
    int Count(UINT message) const { return static_cast<int>(std::count(messages.begin(), messages.end(), message)); }
};

// A message sink that records each box and answers it at once.
class RecordingSink : public MessageSink {
public:
    std::vector<std::wstring> texts;
    Answer MessageBoxWithButtons(HWND, const wchar_t*, const wchar_t* text, const wchar_t* const[3], int) override {
        texts.push_back(text ? text : L"");
        return Answer::First;
    }
    int Count(const std::wstring& text) const { return static_cast<int>(std::count(texts.begin(), texts.end(), text)); }
};

// One frame the processor received: group, sub-command, operation type, values.
struct Frame {
    std::uint8_t group, sub, op;
    std::vector<std::uint8_t> payload;
    bool operator==(const Frame&) const = default;
};
std::string Describe(const std::vector<Frame>& frames) {
    std::string s;
    for (const Frame& f : frames) {
        s += "[" + std::to_string(f.group) + "/" + std::to_string(f.sub) + ":";
        for (std::uint8_t b : f.payload) s += " " + std::to_string(b);
        s += "] ";
    }
    return s;
}

// The requests of a connection, in order: the PC's announcement, the handshake, then the
// live configuration's read-back.
std::vector<Frame> ConnectionFrames() {
    constexpr std::uint8_t D = MCMD_DSP, S = MCMD_SCENE, M = MCMD_MCU, G = OP_GET;
    const std::vector<std::uint8_t> all = {0, 0, 0, 7};
    std::vector<Frame> f = {
        {M, MCU_SUB_PC_CONNECT, OP_SET, {1}},
        {M, MCU_SUB_HANDSHAKE, OP_SET, {}},
        {D, DSP_SUB_SOURCE, G, {}},
        {D, DSP_SUB_MAIN_VOLUME, G, {}},
        {D, DSP_SUB_SUBWOOFER_VOLUME, G, {}},
        {D, DSP_SUB_MUTE, G, {}},
        {D, DSP_SUB_SPEAKER_CONFIG, G, {}},
        {S, SCENE_SUB_VALID, G, {}},
        {D, DSP_SUB_DELAY, G, all},
        {D, DSP_SUB_CH_TYPE, G, all},
        {D, DSP_SUB_CH_SOLO, G, all},
        {D, DSP_SUB_CH_LINK, G, {0}},
        {D, DSP_SUB_CH_LOCK, G, {0}},
        {D, DSP_SUB_FILTER, G, {0, 0, 0, 3}},
        {D, DSP_SUB_FILTER, G, {0, 0, 4, 7}},
        {D, DSP_SUB_PEQ_BYPASS, G, all},
    };
    // 31 bands for outputs 1 to 6, 11 for outputs 7 and 8, eight at a time.
    for (std::uint8_t o = 0; o < 6; ++o)
        for (auto [b, e] : {std::pair<int, int>{0, 7}, {8, 15}, {16, 23}, {24, 30}})
            f.push_back({D, DSP_SUB_EQ, G, {0, 0, o, std::uint8_t(b), std::uint8_t(e)}});
    for (std::uint8_t o = 6; o < 8; ++o)
        for (auto [b, e] : {std::pair<int, int>{0, 7}, {8, 10}})
            f.push_back({D, DSP_SUB_EQ, G, {0, 0, o, std::uint8_t(b), std::uint8_t(e)}});
    f.push_back({D, DSP_SUB_TRIM, G, all});
    f.push_back({D, DSP_SUB_MUTE_CH, G, all});
    f.push_back({D, DSP_SUB_PHASE, G, all});
    for (std::uint8_t s = 0; s < 7; ++s) f.push_back({D, DSP_SUB_MIX_CH, G, {0, s, 0, 7}});
    for (std::uint8_t n = 1; n <= 10; ++n) f.push_back({S, SCENE_SUB_NAME, G, {n}});
    return f;
}

class ConnectionTest : public e2e::MainWindowTest {
protected:
    ConnectionTest() : mClock(kClockSpeed), mScopedClock(&mClock), mFaults(mSim) { mOpenByHand = false; }

    void SetUp() override {
        platform::SetDiscardedMessageHandler(&Discard);
        MainWindowTest::SetUp();
        Manager().SetMessageSink(&mSink);
        mNotices = platform::RegisterHidDeviceNotification(Hwnd());
        mSim.SetPlugListener([this](bool pluggedIn) {
            platform::PostHidDeviceNotice(pluggedIn, SimPath());
            if (!pluggedIn && mReplugAtOnce.exchange(false)) mSim.Replug();
        });
        mSim.ClearRecording();
    }
    void TearDown() override {
        mSim.SetPlugListener(nullptr);
        platform::UnregisterHidDeviceNotification(mNotices);
        Device().sys_upg_status.store(UPG_IDLE);
        MainWindowTest::TearDown();
        platform::SetDiscardedMessageHandler(nullptr);
    }

    std::unique_ptr<CMainWnd> MakeWindow() override {
        auto wnd = std::make_unique<RecordingMainWnd>();
        mRec = wnd.get();
        return wnd;
    }
    hid::Backend& Backend() override { return mFaults; }

    std::vector<Frame> Received() const {
        std::vector<Frame> out;
        for (const sim::ReceivedFrame& f : mSim.ReceivedFrames()) out.push_back({f.group, f.subCommand, f.opType, f.payload});
        return out;
    }
    std::wstring Shown(const wchar_t* key) { return CResourceManager::GetInstance()->GetText(key); }
    CSButtonUI* ConnectButton() { return Find<CSButtonUI>(L"btnConnect"); }

    // Whether no read-back runs: the loading window has gone and the last connection's
    // verdict has been handled (connected, or the device closed); and a wait for that.
    bool ReadBackEnded() { return !mWnd->GetLoadingWnd() && (IsConnectedLook() || !Device().IsOpen()); }
    bool WaitForTheReadBackToEnd(DWORD ms = kWaitMs) {
        return testsupport::WaitUntil([&] { return ReadBackEnded(); }, ms);
    }

    // Disconnects by a click when connected, and waits for the processor to be free again.
    void DisconnectByClick() {
        if (!Device().IsOpen()) return;
        Click(ConnectButton());
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !Device().IsOpen() && !mSim.IsOpenNow(); }, kWaitMs));
    }

    // Every control the read-back writes shows what the live profile holds.
    void ExpectControlsShowTheProfile(const std::string& when) {
        const Profile& p = Live();
        for (int ch = 0; ch < kOutputCount; ++ch) {
            const int tenths = static_cast<int>(p.channels[ch].gain * 10.0f);
            EXPECT_EQ(Find<CSliderUI>(L"slider_ch_volume_" + std::to_wstring(ch))->GetValue(), tenths) << when << ch;
            const std::wstring trim = tenths <= -600 ? Shown(L"${off}") : std::to_wstring(tenths / 10) + L"dB";
            EXPECT_EQ(Find<CEditUI>(L"edit_ch_volume_" + std::to_wstring(ch))->GetText(), trim) << when << ch;
            wchar_t delay[32];
            std::swprintf(delay, 32, L"%.3f ms", static_cast<double>(p.channels[ch].delay));
            EXPECT_EQ(Find<CEditUI>(L"edit_ch_delay_" + std::to_wstring(ch))->GetText(), delay) << when << ch;
            EXPECT_EQ(Find<COptionUI>(L"ch_mute_" + std::to_wstring(ch))->IsSelected(), p.channels[ch].mute != 0)
                << when << ch;
            EXPECT_EQ(Find<COptionUI>(L"ch_phase_" + std::to_wstring(ch))->IsSelected(), p.channels[ch].phase != 0)
                << when << ch;
        }
        const int cur = p.currChannel;
        const bool bypassed = p.channels[cur].bypass == 1;
        for (int b = 0; b < p.GetEqSize(cur); ++b) {
            const EqBand& band = p.GetEqBands(cur)[b];
            const float gain = bypassed || band.enable == 0 ? 0.0f : band.gain;
            wchar_t text[16];
            std::swprintf(text, 16, L"%.1f", static_cast<double>(gain));
            EXPECT_EQ(Find<CEditUI>(L"eq_gain_" + std::to_wstring(b))->GetText(), text) << when << " band " << b;
            EXPECT_EQ(Find<CEditUI>(L"eq_freq_" + std::to_wstring(b))->GetText(), std::to_wstring(band.freq))
                << when << " band " << b;
        }
        if (p.mainVolume >= 0 && p.mainVolume <= kMainVolumeMaxStep) {
            EXPECT_EQ(Find<CSliderUI>(L"slider_main_volume")->GetValue(), p.mainVolume) << when;
        }
        EXPECT_EQ(Find<CEditUI>(L"hp_freq")->GetText(), std::to_wstring(p.channels[cur].crossover.hp.fs) + L"Hz") << when;
    }

    // The processor's state, distinct from a fresh one, that a read-back must bring.
    void SetProcessorState() {
        mSim.EditState([](sim::ProcessorState& s) {
            s.sourceCode = 0x53;  // Bluetooth
            s.mainVolume = 5;     // the command of step 30: level 1 dB
            s.mainMute = 1;
            const std::uint8_t roles[] = {6, 12, 15, 18, 19, 20, 22, 23};
            for (int o = 0; o < 8; ++o) s.live.outputs[o].type = roles[o];
            sim::OutputState& o0 = s.live.outputs[0];
            o0.peqBypass = 0;
            o0.bands[3] = sim::EqBandState{1000, 225, 105};  // 1000 Hz, Q 2.25, -7.5 dB
            o0.hp = sim::FilterState{2, 80, 4};
            o0.lp = sim::FilterState{2, 18000, 2};
            s.live.outputs[1].trimHundredths = -1200;
            s.live.outputs[1].delayThousandths = 2500;
            s.live.outputs[3].mute = 1;
            s.live.outputs[4].phase = 1;
            s.live.outputs[6].bands[10] = sim::EqBandState{200, 150, 210};  // +3 dB
            s.live.mix[2][0] = 3;
            s.live.link = sim::LinkState{1, 1, {0, 1}};
            s.live.lock = 1;
            const char name[] = "Road";
            std::copy(name, name + 4, s.sceneNames[0].begin());
            s.sceneStored[0] = true;
        });
    }

    platform::ScaledClock mClock;
    platform::ScopedClock mScopedClock;
    FaultingBackend mFaults;
    RecordingSink mSink;
    RecordingMainWnd* mRec = nullptr;
    std::uintptr_t mNotices = 0;
    std::atomic<bool> mReplugAtOnce{false};
};

// ---- Connecting and disconnecting ----

TEST_F(ConnectionTest, AClickReadsBackWhatTheProcessorHoldsAndASecondSaysGoodbye) {
    SetProcessorState();
    EXPECT_EQ(ConnectButton()->GetRawText(), L"${btn_disconnected}");
    ASSERT_TRUE(ConnectThroughButton(kWaitMs));

    const std::vector<Frame> want = ConnectionFrames();
    ASSERT_EQ(want.size(), 64u);  // the announcement and 63 requests
    const std::vector<Frame> got = Received();
    EXPECT_EQ(got, want) << Describe(got);

    // The model.
    const Profile& p = Live();
    EXPECT_EQ(p.model, 62);
    EXPECT_EQ(p.mainVersion, 1);
    EXPECT_EQ(p.slaveVersion, 6);
    EXPECT_EQ(p.source, 2);
    EXPECT_EQ(p.mainVolume, 30);
    EXPECT_EQ(p.mainVolumeMute, 1);
    EXPECT_FLOAT_EQ(p.channels[1].gain, -12.0f);
    EXPECT_FLOAT_EQ(p.channels[1].delay, 2.5f);
    EXPECT_EQ(p.channels[3].mute, 1);
    EXPECT_EQ(p.channels[4].phase, 1);
    EXPECT_EQ(p.channels[0].bypass, 0);
    EXPECT_FLOAT_EQ(p.GetEqBands(0)[3].gain, -7.5f);
    EXPECT_FLOAT_EQ(p.GetEqBands(0)[3].q, 2.25f);
    EXPECT_FLOAT_EQ(p.GetEqBands(6)[10].gain, 3.0f);
    EXPECT_EQ(p.channels[0].crossover.hp.fs, 80);
    EXPECT_EQ(p.channels[0].crossover.hp.slope, 4);
    EXPECT_EQ(p.channels[0].crossover.lp.fs, 18000);
    EXPECT_EQ(p.inputs[2][0], 3u);
    EXPECT_EQ(p.linkMode, 1);
    EXPECT_EQ(p.lockMode, 1);
    EXPECT_EQ(p.linkOutputs[0], 1);
    EXPECT_EQ(p.outputs[6], 22);
    EXPECT_EQ(std::u16string(Manager().GetSceneName(0)), u"Road");

    // The controls, and the connected state.
    EXPECT_EQ(ConnectButton()->GetRawText(), L"${btn_connected}");
    EXPECT_EQ(ConnectButton()->GetTextColor(), 0xFFFFFFFFu);
    EXPECT_EQ(Device().mQueueMode.load(), 1);
    EXPECT_EQ(Find<CEditUI>(L"edit_ch_volume_1")->GetText(), L"-12dB");
    EXPECT_EQ(Find<CEditUI>(L"eq_gain_3")->GetText(), L"-7.5");
    EXPECT_EQ(Find<CEditUI>(L"eq_q_3")->GetText(), L"2.25");
    EXPECT_EQ(Find<CEditUI>(L"edit_main_volume")->GetText(), L"30");
    EXPECT_EQ(Find<CComboUI>(L"btn_input_source")->GetCurSel(), 2);
    EXPECT_TRUE(Find<CSButtonUI>(L"btn_link_output")->IsSelected());
    ExpectControlsShowTheProfile("connected ");
    EXPECT_EQ(mRec->Count(WM_FORCE_UPDATE), 0);
    EXPECT_TRUE(mSink.texts.empty());

    // Connected, the device takes edits: a trim step reaches it, and its linked partner's
    // after it (both must be in before the goodbye is recorded alone).
    mSim.ClearRecording();
    Manager().SetChVolumeUp(1, true);
    // Frames still queued from before may arrive first, so wait until the processor holds the
    // new trim on the output and its partner.
    const int partner = Live().linkMode == 1 ? Live().linkOutputs[1] : -1;
    const auto trimHeld = [&](int ch) {
        return ch < 0 || mSim.State().live.outputs[static_cast<std::size_t>(ch)].trimHundredths ==
                             static_cast<std::int16_t>(std::lround(Live().channels[ch].gain * 100.0f));
    };
    ASSERT_TRUE(testsupport::WaitUntil([&] { return trimHeld(1) && trimHeld(partner); }, kWaitMs));
    // The step gave the trim's edit the focus; its killfocus takes the text over and sends the
    // trims again. Ended here, before the marker, not by the click on the button below (whose
    // copy of the trim could otherwise reach the processor before the disconnect drops it).
    EXPECT_EQ(Main().Focused(), L"edit_ch_volume_1");
    Main().Pm().SetFocus(nullptr);
    // The processor holding the new trims does not tell that nothing more is queued (a queued
    // copy of a trim may still be on its way): once a marker queued last has arrived,
    // everything before it has too, and the goodbye below is recorded alone.
    testsupport::Drained(Device(), mSim);

    mSim.ClearRecording();
    Click(ConnectButton());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Device().IsOpen(); }, kWaitMs));
    const std::vector<Frame> bye = {{MCMD_MCU, MCU_SUB_PC_CONNECT, OP_SET, {0}}};
    EXPECT_EQ(Received(), bye) << Describe(Received());
    EXPECT_EQ(ConnectButton()->GetRawText(), L"${btn_disconnected}");
    EXPECT_EQ(ConnectButton()->GetTextColor(), 0xFFFF0000u);
    EXPECT_FALSE(ConnectButton()->IsSelected());
    EXPECT_EQ(Live().model, -1);
    EXPECT_EQ(Device().mQueueMode.load(), 0);

    // And a third click connects again.
    ASSERT_TRUE(ConnectThroughButton(kWaitMs));
    EXPECT_EQ(Live().model, 62);
}

TEST_F(ConnectionTest, AProcessorThatCannotBeOpenedIsToldOnlyForAClick) {
    mSim.SetRefuseOpen(true);
    Click(ConnectButton());
    Settle(kSettleMs);
    EXPECT_EQ(mSink.Count(L"${device_connect_fail}"), 1);
    EXPECT_EQ(ConnectButton()->GetRawText(), L"${btn_disconnected}");
    Manager().Connect(false);  // start-up, arrival: silent
    Settle(kSettleMs);
    EXPECT_EQ(mSink.Count(L"${device_connect_fail}"), 1);
    EXPECT_FALSE(Device().IsOpen());
}

TEST_F(ConnectionTest, FirmwareOlderThanOnePointSixAsksForTheForcedUpdate) {
    struct Case {
        std::uint8_t major, minor;
        bool forced;
    } cases[] = {{1, 5, true}, {0, 9, true}, {1, 6, false}, {2, 0, false}};
    for (const Case& c : cases) {
        mSim.EditState([&](sim::ProcessorState& s) {
            s.mcuMainVersion = c.major;
            s.mcuSlaveVersion = c.minor;
        });
        const int before = mRec->Count(WM_FORCE_UPDATE);
        ASSERT_TRUE(ConnectThroughButton(kWaitMs)) << int(c.major) << "." << int(c.minor);
        Settle(kSettleMs);
        EXPECT_EQ(mRec->Count(WM_FORCE_UPDATE) - before, c.forced ? 1 : 0) << int(c.major) << "." << int(c.minor);
        DisconnectByClick();
    }
}

TEST_F(ConnectionTest, AnotherModelIsShownConnectedForAMomentThenDisconnected) {
    mSim.EditState([](sim::ProcessorState& s) { s.model = 61; });
    Click(ConnectButton());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return mRec->Count(WM_DEVICE_CONNECTED) == 1 && !mWnd->GetLoadingWnd(); },
                                  kWaitMs));
    Settle(kSettleMs);
    EXPECT_EQ(mSink.Count(Shown(L"${device_not_match}") + L" 61"), 1);
    EXPECT_EQ(Live().model, -1);
    EXPECT_FALSE(Device().IsOpen());
    EXPECT_EQ(ConnectButton()->GetRawText(), L"${btn_disconnected}");
    // Only the handshake was asked; the goodbye closed it.
    const std::vector<Frame> want = {{MCMD_MCU, MCU_SUB_PC_CONNECT, OP_SET, {1}},
                                     {MCMD_MCU, MCU_SUB_HANDSHAKE, OP_SET, {}},
                                     {MCMD_MCU, MCU_SUB_PC_CONNECT, OP_SET, {0}}};
    EXPECT_EQ(Received(), want) << Describe(Received());
}

TEST_F(ConnectionTest, ADeviceInBootModeStaysOpenForTheFirmwareUpdate) {
    mSim.EditState([](sim::ProcessorState& s) { s.mode = sim::DeviceMode::Boot; });
    Click(ConnectButton());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return mRec->Count(WM_DEVICE_CONNECTED) == 1 && !mWnd->GetLoadingWnd(); },
                                  kWaitMs));
    Settle(kSettleMs);
    EXPECT_EQ(mRec->Count(WM_DEVICE_STATUS_ABNORMAL), 1);
    EXPECT_TRUE(Device().IsOpen());
    EXPECT_EQ(Device().mQueueMode.load(), 0);
    EXPECT_EQ(ConnectButton()->GetRawText(), L"${btn_connecting}");
    EXPECT_FALSE(ConnectButton()->IsSelected());
    EXPECT_EQ(Received().size(), 2u) << Describe(Received());  // the announcement and the handshake
}

// A report that is not the handshake's reply (a notice the device sends on its own) comes
// first: the handshake is read on for, and the read-back goes on.
TEST_F(ConnectionTest, AReportBeforeTheHandshakeReplyIsNotTakenForIt) {
    mFaults.AtWrite(2, [this] { mSim.SendUnasked(MCMD_MCU, {MCU_SUB_INIT, OP_DATA}); });
    ASSERT_TRUE(ConnectThroughButton(kWaitMs));
    EXPECT_EQ(Live().model, 62);
    EXPECT_EQ(Received(), ConnectionFrames()) << Describe(Received());  // nothing asked twice
}

TEST_F(ConnectionTest, ASilentHandshakeIsAskedTwiceThenTheConnectionFails) {
    mFaults.DropRepliesAtWrite(2, 2);  // the handshake and its repeat
    link_test::LogCapture log;
    const DWORD start = GetTickCount();
    Click(ConnectButton());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return mSink.Count(L"${device_connect_fail}") == 1; }, kWaitMs));
    ASSERT_TRUE(WaitForTheReadBackToEnd());
    EXPECT_GE(GetTickCount() - start, 2 * READ_TIMEOUT_DEFAULT);
    EXPECT_EQ(link_test::CountOf(log.Text(), kTimedOutRead), 2u);  // no third wait
    EXPECT_FALSE(Device().IsOpen());
    EXPECT_EQ(Live().model, -1);
    EXPECT_EQ(ConnectButton()->GetRawText(), L"${btn_disconnected}");
    const auto frames = Received();
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[1].sub, MCU_SUB_HANDSHAKE);
    EXPECT_EQ(frames[2].sub, MCU_SUB_HANDSHAKE);
}

// ---- Dropped replies ----

// One dropped reply is asked again and the read-back completes; two in a row fail the
// connection after two time-outs, no later.
TEST_F(ConnectionTest, DroppedRepliesAreAskedOnceMore) {
    SetProcessorState();
    const int writes[] = {2, 3, 9, 24, 50, 64};  // handshake, source, delay, a band group, a mix, the last name
    for (int at : writes) {
        for (int dropped : {1, 2}) {
            mSink.texts.clear();
            mSim.ClearRecording();
            mFaults.DropRepliesAtWrite(at, dropped);
            link_test::LogCapture log;
            const DWORD start = GetTickCount();
            Click(ConnectButton());
            ASSERT_TRUE(testsupport::WaitUntil([&] { return mRec->Count(WM_CLOSE_LOADING) > 0 && ReadBackEnded(); },
                                          kWaitMs));
            Settle(kSettleMs);
            const DWORD took = GetTickCount() - start;
            const std::string what = "write " + std::to_string(at) + ", " + std::to_string(dropped) + " dropped";
            EXPECT_GE(took, static_cast<DWORD>(dropped) * READ_TIMEOUT_DEFAULT) << what;
            EXPECT_EQ(link_test::CountOf(log.Text(), kTimedOutRead), static_cast<std::size_t>(dropped))
                << what << ": a wait past the time-out and the repeat";
            const std::vector<Frame> frames = Received();
            ASSERT_GE(frames.size(), static_cast<std::size_t>(at + 1)) << what;
            EXPECT_EQ(frames[at - 1], frames[at]) << what << ": the request is sent once more";
            if (dropped == 1) {
                EXPECT_TRUE(IsConnectedLook()) << what;
                EXPECT_EQ(frames.size(), 65u) << what << Describe(frames);
                EXPECT_FLOAT_EQ(Live().channels[1].gain, -12.0f) << what;
                EXPECT_EQ(std::u16string(Manager().GetSceneName(0)), u"Road") << what;
                EXPECT_TRUE(mSink.texts.empty()) << what;
            } else {
                EXPECT_FALSE(Device().IsOpen()) << what;
                EXPECT_EQ(Live().model, -1) << what;
                EXPECT_EQ(mSink.Count(L"${device_connect_fail}"), 1) << what;
                EXPECT_EQ(ConnectButton()->GetRawText(), L"${btn_disconnected}") << what;
            }
            ExpectControlsShowTheProfile(what + " ");
            DisconnectByClick();
            mRec->messages.clear();
        }
    }
}

// ---- Unplugging and replugging ----

TEST_F(ConnectionTest, UnpluggedAfterEachReportOfTheReadBackThenPluggedBackIn) {
    SetProcessorState();
    const int reports = static_cast<int>(ConnectionFrames().size());
    for (int n = 1; n <= reports; ++n) {
        const std::string what = "unplugged after report " + std::to_string(n);
        mSink.texts.clear();
        mSim.UnplugAfterReports(n);
        auto log = std::make_unique<link_test::LogCapture>();
        Click(ConnectButton());
        ASSERT_TRUE(testsupport::WaitUntil([&] { return mSink.Count(L"${device_plugout}") == 1 && ReadBackEnded(); },
                                      kWaitMs))
            << what;
        Settle(kSettleMs / 4);
        EXPECT_EQ(link_test::CountOf(log->Text(), kTimedOutRead), 0u) << what << ": waited for a time-out";
        log.reset();
        EXPECT_FALSE(Device().IsOpen()) << what;
        EXPECT_EQ(Live().model, -1) << what;
        EXPECT_EQ(ConnectButton()->GetRawText(), L"${btn_disconnected}") << what;
        EXPECT_EQ(mSink.Count(L"${device_plugout}"), 1) << what;
        EXPECT_EQ(mSink.Count(L"${device_connect_fail}"), 0) << what;
        EXPECT_FALSE(mWnd->GetLoadingWnd()) << what;
        ExpectControlsShowTheProfile(what + " ");

        // Plugged back in: the arrival connects and everything is read back.
        mSim.ClearRecording();
        mSim.Replug();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return IsConnectedLook() && !mWnd->GetLoadingWnd(); }, kWaitMs)) << what;
        EXPECT_EQ(Received(), ConnectionFrames()) << what;
        EXPECT_EQ(Live().model, 62) << what;
        EXPECT_FLOAT_EQ(Live().channels[1].gain, -12.0f) << what;
        EXPECT_FLOAT_EQ(Live().GetEqBands(0)[3].gain, -7.5f) << what;
        ExpectControlsShowTheProfile(what + ", replugged ");
        DisconnectByClick();
    }
}

// Unplugged and at once plugged back in while the read-back runs, the read-back noticing
// late and this thread busy meanwhile: the removal and the arrival come before the old
// read-back's end, which must not judge the new connection.
TEST_F(ConnectionTest, AReplugDuringTheReadBackConnectsOnce) {
    SetProcessorState();
    mReplugAtOnce = true;
    mFaults.SlowFailedReads(true);
    mSim.UnplugAfterReports(12);
    Manager().Connect(false);  // as the arrival does; the event loop does not run yet
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the old read-back has ended by now
    ASSERT_TRUE(testsupport::WaitUntil([&] { return IsConnectedLook() && !mWnd->GetLoadingWnd(); }, kWaitMs));
    Settle(kSettleMs);
    EXPECT_TRUE(IsConnectedLook());
    EXPECT_TRUE(Device().IsOpen());
    EXPECT_EQ(Live().model, 62);
    EXPECT_EQ(Device().mQueueMode.load(), 1);
    EXPECT_FLOAT_EQ(Live().channels[1].gain, -12.0f);
    EXPECT_EQ(mSink.Count(L"${device_connect_fail}"), 0);
}

TEST_F(ConnectionTest, AnArrivalWhileConnectedChangesNothing) {
    ASSERT_TRUE(ConnectThroughButton(kWaitMs));
    mSim.ClearRecording();
    platform::PostHidDeviceNotice(true, SimPath());
    platform::PostHidDeviceNotice(true, L"HID#VID_0483&PID_5750#/sys/another/interface");
    Settle(kSettleMs);
    EXPECT_TRUE(IsConnectedLook());
    EXPECT_TRUE(Device().IsOpen());
    EXPECT_EQ(Device().mQueueMode.load(), 1);
    EXPECT_TRUE(Received().empty()) << Describe(Received());
}

// A window of this program titled as the "${tips}" notice: it records the results it is
// asked to close with and stays open.
class TipsWnd : public WindowImplBase {
public:
    std::vector<WPARAM> closes;

protected:
    LPCTSTR GetWindowClassName() const override { return L"TipsWnd"; }
    std::wstring GetSkinFile() override { return LR"(<Window size="120,60"><VerticalLayout/></Window>)"; }
    LRESULT OnClose(UINT, WPARAM wParam, LPARAM, bool& bHandled) override {
        closes.push_back(wParam);
        bHandled = true;
        return 0;
    }
};

// An open "${tips}" window ends with 0 when the processor's notice comes and when the main
// window closes; another device's notice leaves it, and so do both for a window of another
// title.
TEST_F(ConnectionTest, AnOpenTipsWindowEndsWithZeroAtTheProcessorsNoticeAndAtTheClose) {
    const std::wstring tips = Shown(L"${tips}");
    ASSERT_FALSE(tips.empty());
    struct Case {
        const char* what;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"the processor unplugged",
         [] {
             platform::PostHidDeviceNotice(false, L"HID#VID_1234&PID_0001#/sys/another/device");
             platform::PostHidDeviceNotice(false, SimPath());
         }},
        {"the main window closed", [&] { ::SendMessage(Hwnd(), WM_CLOSE, 0, 0); }},  // last: the window goes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TipsWnd box, other;
        ASSERT_NE(box.Create(nullptr, tips.c_str(), WS_POPUP, 0), nullptr);
        ASSERT_NE(other.Create(nullptr, L"Another title", WS_POPUP, 0), nullptr);
        box.ShowWindow(true, false);
        other.ShowWindow(true, false);
        c.end();
        EXPECT_TRUE(testsupport::WaitUntil([&] { return !box.closes.empty(); }, kWaitMs));
        testsupport::Pump(20);
        EXPECT_EQ(box.closes, (std::vector<WPARAM>{0}));
        EXPECT_TRUE(other.closes.empty());
        box.DestroyWindow();
        other.DestroyWindow();
        testsupport::Pump(20);
    }
    EXPECT_FALSE(IsWindow(Hwnd()));
}

TEST_F(ConnectionTest, DuringAFirmwareUpdateNoticesOnlyLog) {
    ASSERT_TRUE(ConnectThroughButton(kWaitMs));
    for (std::int32_t state : {UPG_ENTER, UPG_START}) {
        mSim.ClearRecording();
        link_test::LogCapture log;
        Device().sys_upg_status.store(state);
        platform::PostHidDeviceNotice(false, SimPath());
        platform::PostHidDeviceNotice(true, SimPath());
        Settle(kSettleMs);
        Manager().Connect(true);  // neither does a click
        Manager().Disconnect();
        EXPECT_EQ(link_test::CountOf(log.Text(), L"sys_upg_status UPG_ENTER or UPG_START\n"), 2u) << state;
        Device().sys_upg_status.store(UPG_IDLE);
        EXPECT_TRUE(Device().IsOpen()) << state;
        EXPECT_TRUE(IsConnectedLook()) << state;
        EXPECT_EQ(mSink.Count(L"${device_plugout}"), 0) << state;
        EXPECT_TRUE(Received().empty()) << state << Describe(Received());
    }
}

TEST_F(ConnectionTest, TheVolumeEditsAreWrittenAgainAfterALanguageSwitch) {
    SetProcessorState();
    mSim.EditState([](sim::ProcessorState& s) { s.live.outputs[5].trimHundredths = -6000; });
    ASSERT_TRUE(ConnectThroughButton(kWaitMs));
    Find<CEditUI>(L"edit_ch_volume_1")->SetText(L"x");
    Find<CEditUI>(L"edit_main_volume")->SetText(L"x");
    Manager().UpdateAllVolumeEdit();
    EXPECT_EQ(Find<CEditUI>(L"edit_ch_volume_1")->GetText(), L"-12dB");
    EXPECT_EQ(Find<CEditUI>(L"edit_ch_volume_5")->GetRawText(), L"${off}");
    EXPECT_EQ(Find<CEditUI>(L"edit_main_volume")->GetText(), L"30");
}

// ---- Stored scenes ----

TEST_F(ConnectionTest, AStoredSceneIsReadIntoItsOwnProfile) {
    mSim.EditState([](sim::ProcessorState& s) {
        s.sceneStored[2] = true;
        s.scenes[2].outputs[1].trimHundredths = -900;
        s.scenes[2].outputs[0].bands[5] = sim::EqBandState{640, 300, 230};  // +5 dB
        s.scenes[2].outputs[2].type = 21;
        s.scenes[2].inputMixTrim[4][3][2] = 55;
    });
    ASSERT_TRUE(ConnectThroughButton(kWaitMs));
    Device().DisableCmdQueue();
    mSim.ClearRecording();
    bool answered = false;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        answered = Manager().ReadSceneStatus(3);
        done = true;
    });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return done.load(); }, kWaitMs));
    worker.join();
    Settle(kSettleMs);
    EXPECT_TRUE(answered);
    const auto frames = Received();
    ASSERT_EQ(frames.size(), 77u) << Describe(frames);
    EXPECT_EQ(frames[0], (Frame{MCMD_SCENE, SCENE_SUB_LOAD, OP_SET, {3, 255}}));
    EXPECT_EQ(frames[1], (Frame{MCMD_DSP, DSP_SUB_CH_TYPE, OP_GET, {3, 0, 0, 7}}));
    EXPECT_EQ(frames.back(), (Frame{MCMD_SCENE, SCENE_SUB_NAME, OP_GET, {10}}));
    const Profile& scene = *Manager().GetSceneProfile(3);
    EXPECT_FLOAT_EQ(scene.channels[1].gain, -9.0f);
    EXPECT_FLOAT_EQ(scene.GetEqBands(0)[5].gain, 5.0f);
    EXPECT_EQ(scene.outputs[2], 21);
    EXPECT_EQ(scene.mixTrim[4][3][2], 55);
    EXPECT_FLOAT_EQ(Live().channels[1].gain, 0.0f);  // the live configuration is not touched
}

}  // namespace
