// The noise threshold window over the main window against the virtual processor, on a
// program clock twenty times faster than the wall clock: the threshold's edits as a table,
// the rows and polls of a two-input source, the levels the processor reports, no polling
// without a device or for a source without inputs, a slow device that finds at most one
// poll waiting, the records posted to the window, and how it closes (its buttons, the main
// window's handling of the device notices, the advance menu's hidden item).
#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "device/reply_records.h"
#include "platform/clock.h"
#include "platform/device_notices.h"
#include "tests/e2e/noise_threshold_fixture.h"
#include "toolkit/menu_wnd.h"
#include "ui/noise_threshold_wnd.h"

using namespace DuiLib;

namespace e2e {
namespace {

// ---- The threshold ----

enum class Act { None, Down, Up, Type, TypeAndLeave, Wheel, WindowUp, WindowDown };

struct ThresholdCase {
    const char* name;
    int start;                 // the profile's threshold when the window opens
    Act act;
    const wchar_t* text;       // typed, for Type and TypeAndLeave
    const wchar_t* shownRaw;   // the edit's stored text afterwards
    int stored;
    std::vector<std::uint8_t> sent;
};

TEST_F(NoiseThresholdTest, TheThresholdEditsAsATable) {
    const std::vector<ThresholdCase> cases = {
        {"-60 is shown in dBu", -60, Act::None, nullptr, L"-60dBu", -60, {}},
        {"down from -60 is off", -60, Act::Down, nullptr, L"${off}", -61, {0xC3}},
        {"down from off stays off", -61, Act::Down, nullptr, L"${off}", -61, {0xC3}},
        {"off shows the off text", -61, Act::None, nullptr, L"${off}", -61, {}},
        {"-30 and Enter is held to -40", -50, Act::Type, L"-30", L"-40dBu", -40, {0xD8}},
        {"-70 and Enter is off", -50, Act::Type, L"-70", L"${off}", -61, {0xC3}},
        {"the unit after the number is ignored", -50, Act::Type, L"-45dBu", L"-45dBu", -45, {0xD3}},
        {"the off text reads off", -50, Act::Type, L"Off", L"${off}", -61, {0xC3}},
        {"no number reads 0, held to -40", -50, Act::Type, L"abc", L"-40dBu", -40, {0xD8}},
        {"leaving the edit takes it over", -50, Act::TypeAndLeave, L"-55", L"-55dBu", -55, {0xC9}},
        {"up from -41", -41, Act::Up, nullptr, L"-40dBu", -40, {0xD8}},
        {"up at -40 stays", -40, Act::Up, nullptr, L"-40dBu", -40, {0xD8}},
        {"the wheel steps up", -50, Act::Wheel, nullptr, L"-49dBu", -49, {0xCF}},
        {"up reaching the window", -50, Act::WindowUp, nullptr, L"-49dBu", -49, {0xCF}},
        {"down reaching the window", -50, Act::WindowDown, nullptr, L"-51dBu", -51, {0xCD}},
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(c.name);
        Live().noiseThreshold = c.start;
        Thresholds();
        const int result = Open(kHighLevel, [&] {
            switch (c.act) {
            case Act::None: break;
            case Act::Down: Dialog().Key(L"value_edt", Qt::Key_Down); break;
            case Act::Up: Dialog().Key(L"value_edt", Qt::Key_Up); break;
            case Act::Type: Dialog().Type(L"value_edt", QString::fromWCharArray(c.text), Qt::Key_Return); break;
            case Act::TypeAndLeave: Dialog().Type(L"value_edt", QString::fromWCharArray(c.text), Qt::Key_Tab); break;
            case Act::Wheel: Dialog().Wheel(L"value_edt", true); break;
            case Act::WindowUp: Dialog().KeyToWindow(Qt::Key_Up); break;
            case Act::WindowDown: Dialog().KeyToWindow(Qt::Key_Down); break;
            }
            EXPECT_EQ(DRaw(L"value_edt"), c.shownRaw);
            EXPECT_EQ(Live().noiseThreshold, c.stored);
            EXPECT_EQ(Thresholds(), c.sent);
            if (c.act == Act::Down || c.act == Act::Up || c.act == Act::Type) {
                EXPECT_EQ(Dialog().Focused(), L"value_edt");
            }
            Dialog().Click(L"cancel_btn");
        });
        // Cancelling keeps what was sent (the edit losing the focus takes its text again).
        EXPECT_EQ(result, 0);
        EXPECT_EQ(Live().noiseThreshold, c.stored);
        for (std::uint8_t b : Thresholds()) EXPECT_EQ(static_cast<std::int8_t>(b), c.stored);
    }
}

// ---- Rows, polls and levels ----

TEST_F(NoiseThresholdTest, ATwoInputSourceShowsTwoRowsPollsThemAndShowsTheirLevels) {
    mSim.EditState([](sim::ProcessorState& s) {
        s.inputNoiseTenths[0] = -700;
        s.inputNoiseTenths[1] = -595;
    });
    const int fullHeight = 414;
    Open(kOptical, [&] {
        EXPECT_EQ(Wnd().GetInputCount(), 2);
        for (int i = 0; i < CNoiseThresholdWnd::kRows; ++i) {
            EXPECT_EQ(D(L"in_" + std::to_wstring(i))->IsVisible(), i < 2) << i;
            EXPECT_EQ(D(L"prg_group_" + std::to_wstring(i))->IsVisible(), i < 2) << i;
        }
        EXPECT_EQ(Dialog().Widget()->height(), fullHeight - 4 * CNoiseThresholdWnd::kRowHeight);
        Dialog().Pm().UpdateLayout();
        EXPECT_LE(D(L"confirm_btn")->GetPos().bottom, Dialog().Widget()->height());

        // Every 500 ms of program time, inputs 0 to 1.
        mSim.ClearRecording();
        const DWORD start = GetTickCount();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return Polls().size() >= 4; }, 4000));
        const DWORD took = GetTickCount() - start;
        // A poll is counted when it reaches the processor, not when the timer queued it: the
        // first one counted may have been queued before the recording was cleared (at most
        // one poll waits in the link), so four polls span at least two periods, less the 5 %
        // by which Qt's coarse timers may fire early. A loaded machine delays the timer
        // without bound, so no upper bound is checked here beyond the wait's own.
        EXPECT_GE(took, 950u);
        for (const auto& p : Polls()) EXPECT_EQ(p, (std::vector<std::uint8_t>{0x00, 0x01}));

        ASSERT_TRUE(testsupport::WaitUntil([&] { return DText(L"noise_1") == L" -59.5"; }, 2000)) << Narrow(DText(L"noise_1"));
        EXPECT_EQ(DText(L"noise_0"), L" -70.0");
        EXPECT_EQ(D<CProgressUI>(L"progress_1")->GetValue(), -59);  // cut toward zero
        EXPECT_EQ(D<CProgressUI>(L"progress_0")->GetValue(), -70);
        EXPECT_EQ(D<CProgressUI>(L"progress_2")->GetValue(), -100);  // hidden rows keep their start
        Dialog().Click(L"confirm_btn");
    });
}

TEST_F(NoiseThresholdTest, ASixInputSourcePollsEveryInput) {
    Open(kHighLevel, [&] {
        mSim.ClearRecording();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !Polls().empty(); }, 2000));
        EXPECT_EQ(Polls().front(), (std::vector<std::uint8_t>{0x00, 0x05}));
        Dialog().Click(L"confirm_btn");
    });
}

TEST_F(NoiseThresholdTest, WithoutADeviceAtTheStartNothingIsEverPolled) {
    Device().CloseHIDDevice(false);
    Open(kHighLevel, [&] {
        // The device comes back while the window is open: still no poll.
        Device().OpenHIDDevice();
        ASSERT_TRUE(Device().IsOpen());
        Device().EnableCmdQueue();
        mSim.ClearRecording();
        testsupport::Pump(2000);
        EXPECT_TRUE(Polls().empty());
        Dialog().Click(L"confirm_btn");
    });
}

TEST_F(NoiseThresholdTest, ASourceWithoutInputsShowsNoRowAndIsNeverPolled) {
    Open(kAux, [&] {
        for (int i = 0; i < CNoiseThresholdWnd::kRows; ++i) EXPECT_FALSE(D(L"in_" + std::to_wstring(i))->IsVisible());
        mSim.ClearRecording();
        testsupport::Pump(2000);
        EXPECT_TRUE(Polls().empty());
        Dialog().Click(L"confirm_btn");
    });
}

// A device that stays silent holds each poll for the queued read's whole time-out: the
// window queues no further poll meanwhile, so nothing piles up behind it.
TEST_F(NoiseThresholdTest, ASilentDeviceFindsAtMostOnePollWaiting) {
    mSim.DropNextReplies(100000);
    Open(kOptical, [&] {
        ASSERT_TRUE(testsupport::WaitUntil([&] { return Polls().size() == 1; }, 2000));
        testsupport::Pump(9000);  // within the first poll's time-out
        EXPECT_EQ(Polls().size(), 1u);
        EXPECT_TRUE(Wnd().IsPollPending());
        // The device speaks again: what follows is the regular rhythm, not a queue emptied.
        mSim.ClearFaults();
        testsupport::Pump(2500);
        EXPECT_LE(Polls().size(), 7u) << "polls piled up behind the silent one";
        // The rhythm goes on (a loaded machine may take longer to show it).
        EXPECT_TRUE(testsupport::WaitUntil([&] { return Polls().size() >= 2; }, 20000));
        Dialog().Click(L"confirm_btn");
    });
}

// Records the device link posts to the window: only the inputs shown and carried are taken,
// anything else posted there is freed unread (the leak check sees it otherwise).
TEST_F(NoiseThresholdTest, TheWindowTakesOnlyItsLevelsAndFreesEveryRecord) {
    mSim.DropNextReplies(100000);  // no level from the device: only the records posted here
    Open(kOptical, [&] {
        auto* levels = new DspInputNoiseRecord{};
        levels->ch_x = 1;
        levels->ch_y = 5;
        for (float& v : levels->noise) v = -20.3f;
        ASSERT_TRUE(::PostMessage(Dialog().Hwnd(), WM_DSP_VALUE, DSP_SUB_INPUT_NOISE, reinterpret_cast<LPARAM>(levels)));
        auto* other = new DspEqRecord{};
        ASSERT_TRUE(::PostMessage(Dialog().Hwnd(), WM_DSP_VALUE, DSP_SUB_EQ, reinterpret_cast<LPARAM>(other)));
        testsupport::Pump(50);
        EXPECT_EQ(DText(L"noise_1"), L" -20.3");
        EXPECT_EQ(D<CProgressUI>(L"progress_1")->GetValue(), -20);
        EXPECT_EQ(DText(L"noise_0"), L"");                         // input 0 was not in the reply
        EXPECT_EQ(D<CProgressUI>(L"progress_2")->GetValue(), -100);  // nor is row 2 shown
        Dialog().Click(L"confirm_btn");
    });
}

// ---- Closing ----

TEST_F(NoiseThresholdTest, TheButtonsGiveTheirResultsAndTheWindowLeavesTheDeviceLink) {
    EXPECT_EQ(Open(kOptical, [&] {
                  EXPECT_EQ(Device().mNoiseWnd.load(), Dialog().Hwnd());
                  Dialog().Click(L"confirm_btn");
              }),
              1);
    EXPECT_EQ(Device().mNoiseWnd.load(), nullptr);
    EXPECT_EQ(Open(kOptical, [&] { Dialog().Click(L"cancel_btn"); }), 0);
    EXPECT_EQ(Open(kOptical, [&] { Dialog().Click(L"closebtn"); }), 0);
    // Nothing polls once the window has gone (and what it queued before has arrived).
    Payloads(MCMD_DSP, DSP_SUB_INPUT_NOISE);
    testsupport::Pump(1500);
    EXPECT_TRUE(Polls().empty());
    EXPECT_EQ(ShowNoiseThresholdWnd(Hwnd(), nullptr), 0);
}

// The main window's handling of the processor's arrival and removal closes the topmost
// window titled "msgwnd" with 0, as it closes a message box: the noise threshold window is
// one of them.
TEST_F(NoiseThresholdTest, ThePlugNoticeOfTheProcessorClosesItWith0) {
    const int result = Open(kOptical, [&] {
        ASSERT_EQ(FindWindowW(nullptr, L"MsgWnd"), Dialog().Hwnd());
        PostPlugNotice();  // the device is open already: the arrival changes nothing else
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(smallwnd::FindWindowOfClass(L"NoiseThresholdWnd"), nullptr);
    EXPECT_TRUE(Device().IsOpen());
    Payloads(MCMD_DSP, DSP_SUB_INPUT_NOISE);  // what the window queued before has arrived
    testsupport::Pump(1500);
    EXPECT_TRUE(Polls().empty());
}

TEST_F(NoiseThresholdTest, TheAdvanceMenusHiddenItemOpensIt) {
    Live().source = kOptical;
    Live().noiseThreshold = -52;
    bool opened = false;
    Run(L"NoiseThresholdWnd",
        [&] {
            auto* cmd = new MenuCmd{};
            std::wcsncpy(cmd->szName, L"advance_item_noise_threshold", std::size(cmd->szName) - 1);
            if (!::PostMessage(Hwnd(), WM_MENU_CLICK, reinterpret_cast<WPARAM>(cmd), 0)) delete cmd;
            testsupport::Pump(500);
            return 0;
        },
        [&] {
            opened = true;
            EXPECT_EQ(DRaw(L"value_edt"), L"-52dBu");
            Dialog().Click(L"closebtn");
        });
    EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace e2e
