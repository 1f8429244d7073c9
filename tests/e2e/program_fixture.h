// The whole program in-process: RunProgram from its start to its end against the shared
// virtual processor (VL42_SIMULATOR), offscreen, on a fast program clock, in a private
// current directory (config.ini, savelog.ini) with a private $XDG_RUNTIME_DIR (the single-
// instance lock: parallel runs share none), on a desktop the test chooses, with the new
// copy of a restart counted instead of started.
//
// The screen-scale rule sees the desktop SetDesktop gives (1366 x 768 unless a test says
// otherwise); SetDesktop({}) lets it see the application's own desktop.
//
// A test hands RunWith a script and the condition it waits for; the script runs once that
// holds, inside the program's message loop (a timer fires it), drives the program with real
// mouse and key events while pumping events, and ends it, usually through "closebtn". A
// watchdog ends a program that does not end.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include <QTest>
#include <QTimer>

#include "device/dsp_protocol.h"
#include "platform/clock.h"
#include "platform/file_util.h"
#include "platform/new_copy.h"
#include "platform/single_instance.h"
#include "sim/virtual_processor.h"
#include "tests/support/deadline.h"
#include "tests/support/window_driver.h"
#include "tests/ui/small_wnd_support.h"
#include "toolkit/duilib.h"
#include "toolkit/win_api.h"
#include "ui/main_wnd.h"
#include "ui/run_program.h"
#include "ui/screen_info.h"

namespace e2e {

class ProgramTest : public ::testing::Test {
protected:
    static constexpr double kClockSpeed = 20.0;
    static constexpr int kWatchdogMs = 60000;  // wall time, for the whole run
    // A bound in program time that never passes, for a wait on what a timer of wall time
    // comes before (a display notice is posted once the screens have been quiet for
    // platform::kDisplaySettleMs of wall time): the fast program clock would run out first on
    // a loaded machine. The wait's deadline in wall time still bounds it.
    static constexpr DWORD kNoProgramBound = ~DWORD{0};

    ProgramTest() : mClock(kClockSpeed) {}

    void SetUp() override {
        // Before the first window: the application is made on a desktop of two monitors
        // (program_desktop.json), a 1366 x 768 primary and a 2560 x 1440 one beside it.
        if (!QCoreApplication::instance())
            qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + VL42_PROGRAM_DESKTOP);
        tktest::EnsureApp();
        mHome = platform::MakePrivateTempDir("vl42_program_test");
        ASSERT_FALSE(mHome.empty());
        mOldCwd = std::filesystem::current_path();
        std::filesystem::current_path(mHome);
        mRuntime = mHome + "/runtime";
        ASSERT_EQ(mkdir(mRuntime.c_str(), 0700), 0);
        SaveEnv("XDG_RUNTIME_DIR", mRuntime.c_str());
        SaveEnv("VL42_SIMULATOR", "1");
        SetDesktop({RECT{0, 0, 1366, 768}});
        platform::SetNewCopyStarter([this] {
            ++mNewCopies;
            // The copy would take the lock at once: it must be free by now.
            platform::SingleInstanceLock probe;
            mLockFreeAtNewCopy = probe.Acquire(CMainWnd::kInstanceLockName) ==
                                 platform::SingleInstanceLock::Result::Acquired;
            return mNewCopyStarts;
        });
        platform::SetClock(&mClock);
        Sim().ClearFaults();
        Sim().FactoryReset();
        Sim().Replug();
        Sim().ClearRecording();
    }

    void TearDown() override {
        platform::SetClock(nullptr);
        platform::SetNewCopyStarter({});
        CScreenInfo::SetSource({});
        for (auto it = mSavedEnv.rbegin(); it != mSavedEnv.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
        std::filesystem::current_path(mOldCwd);
        std::error_code ec;
        std::filesystem::remove_all(mHome, ec);
    }

public:
    // Helpers for the scripts (also outside the test bodies).
    static sim::VirtualProcessor& Sim() { return sim::SharedProcessor(); }

    // The desktop the screen-scale rule sees: monitors[0] is the primary; none: the
    // application's own.
    static void SetDesktop(std::vector<RECT> monitors) {
        if (monitors.empty()) {
            CScreenInfo::SetSource({});
            return;
        }
        CScreenInfo::SetSource([monitors] {
            ScreenLayout layout;
            layout.primary = monitors.front();
            layout.monitors = monitors;
            return layout;
        });
    }

    // A file in the program's current directory.
    void WriteFile(const std::string& name, const std::string& text) { std::ofstream(mHome + "/" + name) << text; }

    // Runs the program; script runs once ready() holds (checked every few milliseconds inside
    // whatever loop runs then). Returns RunProgram's result; fails the test when the script
    // never ran or the program had to be ended at the deadline (wall time; its report names
    // the windows open and the processor's last frames).
    int RunWith(const std::function<bool()>& ready, const std::function<void()>& script,
                std::source_location where = std::source_location::current()) {
        bool ran = false;
        bool busy = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (ran || busy || !ready()) return;
            busy = true;
            ran = true;
            poll.stop();
            script();
            busy = false;
            // A script that stopped at a failed assertion has not closed the program.
            if (::testing::Test::HasFatalFailure())
                if (CMainWnd* w = MainWnd()) ::PostMessage(w->GetHWND(), WM_CLOSE, 0, 0);
        });
        poll.start(5);
        deadline::Watchdog watchdog(
            [&] { return ran ? std::string("the program to end by itself") : std::string("the script's moment to run"); },
            deadline::Limit(kWatchdogMs), where);
        watchdog.OnUnwind([] {
            for (const wchar_t* cls : {L"MsgWnd", L"LoadingWnd", L"UpdateFwWnd"})
                while (DuiLib::WindowImplBase* w = smallwnd::FindWindowOfClass(cls)) w->DestroyWindow();
            PostQuitMessage(0);
        });
        const int result = RunProgram();
        poll.stop();
        if (!watchdog.Fired()) {
            EXPECT_TRUE(ran) << "the script never ran";
        }
        return result;
    }

    // The program's main window, or null.
    static CMainWnd* MainWnd() { return dynamic_cast<CMainWnd*>(smallwnd::FindWindowOfClass(L"MainWnd")); }
    // The window is up and idle: no dialog over it, no loading window (so the script runs
    // in the main loop, not inside a dialog's).
    static bool MainIdle() {
        CMainWnd* w = MainWnd();
        return w && !w->IsBusy() && IsWindowVisible(w->GetHWND());
    }
    static bool Connected() {
        CMainWnd* w = MainWnd();
        if (!w || !MainIdle()) return false;
        auto* button = w->GetPaintManager().FindControlAs<DuiLib::CSButtonUI>(L"btnConnect");
        return button && button->IsSelected() && w->GetManager().GetDevice().mQueueMode.load() == 1;
    }

    static DuiLib::CControlUI* Control(const wchar_t* name) {
        CMainWnd* w = MainWnd();
        return w ? w->GetPaintManager().FindControl(name) : nullptr;
    }
    // The main window, driven with the event loop run a moment after typing and keys.
    static testsupport::WindowDriver Main() { return testsupport::WindowDriver(MainWnd(), testsupport::kSettleTyping); }
    static void Click(const wchar_t* name) { Main().Click(name); }

    // The frames the processor received since the last ClearRecording.
    static std::vector<sim::ReceivedFrame> Frames(std::uint8_t group, int sub = -1) {
        std::vector<sim::ReceivedFrame> out;
        for (auto& f : Sim().ReceivedFrames())
            if (f.group == group && (sub < 0 || f.subCommand == sub)) out.push_back(f);
        return out;
    }
    static bool IsGoodbye(const sim::ReceivedFrame& f) {
        return f.group == MCMD_MCU && f.subCommand == MCU_SUB_PC_CONNECT && !f.payload.empty() && f.payload[0] == 0;
    }

    // The number of message boxes open.
    static int MsgBoxes() {
        int n = 0;
        for (HWND h : DuiLib::detail::AllWindows()) {
            DuiLib::CWindowWnd* w = DuiLib::CWindowWnd::FromHandle(h);
            if (w && std::wstring(w->GetClassName()) == L"MsgWnd") ++n;
        }
        return n;
    }

protected:
    platform::ScaledClock mClock;
    // A wait that fails tells what the processor received last.
    deadline::ScopedReport mFramesReport{[] { return deadline::LastFrames(Sim()); }};
    std::string mHome;
    std::string mRuntime;
    std::filesystem::path mOldCwd;
    int mNewCopies = 0;
    bool mNewCopyStarts = true;
    bool mLockFreeAtNewCopy = false;

private:
    void SaveEnv(const char* name, const char* value) {
        const char* old = std::getenv(name);
        mSavedEnv.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value, 1);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> mSavedEnv;
};

}  // namespace e2e
