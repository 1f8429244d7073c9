// The whole program in-process against the virtual processor: the embedded skin, the
// virtual VL42.10 as the HID backend, an offscreen main window with its manager, the
// device opened and queued mode on by hand, as after a connection. Tests that want the
// read-back set mOpenByHand to false in their constructor and connect as the user does
// (ConnectThroughButton). Tests drive the window with real mouse and key events at
// control positions and check what reaches the processor and what the window shows.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <source_location>
#include <string>
#include <vector>

#include <QTest>

#include "device/dsp_protocol.h"
#include "device/hid_backend.h"
#include "sim/virtual_processor.h"
#include "tests/support/deadline.h"
#include "tests/support/device_on_sim.h"
#include "tests/support/window_driver.h"
#include "tests/ui/small_wnd_support.h"
#include "toolkit/win_api.h"
#include "ui/main_wnd.h"
#include "ui/ui_equalizer.h"

namespace e2e {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        smallwnd::OpenSkin();
        hid::SetBackend(&Backend());
        mWnd = MakeWindow();
        ASSERT_TRUE(mWnd->CreateMainWindow());
        DuiLib::CResourceManager::GetInstance()->SetLanguage(L"en");
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tktest::WidgetOf(Hwnd())));
        if (mOpenByHand) {
            DspDevice& device = Device();
            device.OpenHIDDevice();
            ASSERT_TRUE(device.IsOpen());
            device.EnableCmdQueue();
        }
        Pm().UpdateLayout();
        mSim.ClearRecording();
    }

    void TearDown() override {
        if (mWnd) {
            Device().CloseHIDDevice(false);
            if (IsWindow(Hwnd())) DestroyWindow(Hwnd());
            testsupport::Pump(20);
            mWnd.reset();
        }
        hid::SetBackend(nullptr);
    }

    // The window and the HID backend SetUp uses (tests may put their own in between).
    virtual std::unique_ptr<CMainWnd> MakeWindow() { return std::make_unique<CMainWnd>(); }
    virtual hid::Backend& Backend() { return mSim; }

    // Connects as the user does: a click on "btnConnect", then the read-back until the
    // button shows the connected look and the loading window has gone (at most ms of
    // program time). True when connected.
    bool ConnectThroughButton(DWORD ms = 30000, std::source_location where = std::source_location::current()) {
        Click(Find<DuiLib::CControlUI>(L"btnConnect"));
        return testsupport::WaitUntil("the connection through btnConnect",
                                 [&] { return IsConnectedLook() && !mWnd->GetLoadingWnd(); }, ms, where);
    }
    bool IsConnectedLook() {
        auto* button = Pm().FindControlAs<DuiLib::CSButtonUI>(L"btnConnect");
        return button && button->IsSelected();
    }

    HWND Hwnd() const { return mWnd->GetHWND(); }
    DuiLib::CPaintManagerUI& Pm() { return mWnd->GetPaintManager(); }
    EqualizerManager& Manager() { return mWnd->GetManager(); }
    DspDevice& Device() { return Manager().GetDevice(); }
    Profile& Live() { return Manager().GetProfile(); }

    // The main window, driven with the event loop run a moment after typing and keys.
    testsupport::WindowDriver Main() const { return testsupport::WindowDriver(mWnd.get(), testsupport::kSettleTyping); }
    template <class T>
    T* Find(const std::wstring& name) {
        return Main().Find<T>(name);
    }

    // The frames the processor received since the last ClearRecording, of one group and
    // sub-command (any when sub is negative).
    std::vector<sim::ReceivedFrame> Frames(std::uint8_t group, int sub = -1) const {
        std::vector<sim::ReceivedFrame> out;
        for (auto& f : mSim.ReceivedFrames())
            if (f.group == group && (sub < 0 || f.subCommand == sub)) out.push_back(f);
        return out;
    }

    // Waits until the device link's queue has been worked through: count frames of the
    // group and sub-command arrived (or 2 s of program time passed).
    bool WaitForFrames(std::size_t count, std::uint8_t group = MCMD_DSP, int sub = -1,
                       std::source_location where = std::source_location::current()) {
        return testsupport::WaitUntil(
            std::to_string(count) + " frames of group " + std::to_string(group) + " sub-command " + std::to_string(sub),
            [&] { return Frames(group, sub).size() >= count; }, 2000, where);
    }
    // Waits until everything queued on the device link so far has reached the processor: a
    // marker command queued last has arrived. The recording keeps it all, the marker too (a
    // remote-channel command no test sends; Frames of another sub-command never count it).
    bool WaitForQueue(std::source_location where = std::source_location::current()) {
        Device().Sel_Remote_CH_Ctrl(testsupport::kMarker, false);
        return testsupport::WaitUntil(
            "the marker queued after the commands",
            [&] {
                for (const sim::ReceivedFrame& f : mSim.ReceivedFrames())
                    if (testsupport::IsMarker(f)) return true;
                return false;
            },
            5000, where);
    }
    // Some rounds of the event loop and the worker, so that nothing more is on its way.
    void Settle(DWORD ms = 120) { testsupport::Pump(ms); }

    void Click(DuiLib::CControlUI* control) { Main().Click(control); }
    void Click(const std::wstring& name) { Main().Click(name); }

    sim::VirtualProcessor mSim;
    // A wait that fails tells what the processor received last.
    deadline::ScopedReport mFramesReport{[this] { return deadline::LastFrames(mSim); }};
    std::unique_ptr<CMainWnd> mWnd;
    bool mOpenByHand = true;  // SetUp opens the device and switches queued mode on
};

}  // namespace e2e
