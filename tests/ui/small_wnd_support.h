// Helpers of the small windows' and controls' tests: the real skin opened as the program
// opens it, a fixed desktop, a window that builds the program's own layout tags, and a
// driver that runs a script inside a dialog's modal loop.
#pragma once

#include <functional>
#include <memory>
#include <source_location>
#include <string>

#include <QTimer>

#include "tests/support/deadline.h"
#include "tests/support/test_windows.h"
#include "tests/support/window_driver.h"
#include "tests/toolkit/toolkit_test_util.h"
#include "ui/program_controls.h"
#include "ui/screen_info.h"

namespace smallwnd {

// The embedded skin, its index and both language tables (English current); a desktop of
// one 1366 x 768 monitor, so windows keep 100 %.
inline void OpenSkin() {
    tktest::EnsureApp();
    CScreenInfo::SetSource([] {
        ScreenLayout layout;
        layout.primary = RECT{0, 0, 1366, 768};
        layout.monitors = {layout.primary};
        return layout;
    });
    static bool opened = false;
    if (opened) return;
    testsupport::LoadSkin();
    opened = true;
}

// A recording window whose layout may hold the program's own tags.
class ProgramWnd : public tktest::RecordingWnd {
public:
    using RecordingWnd::RecordingWnd;
    DuiLib::CControlUI* CreateControl(LPCTSTR pstrClass) override { return CreateProgramControl(pstrClass); }
};

// The live window of a class, or null. A script's step that looks a class up expects its
// windows (deadline::ModalGuard).
inline DuiLib::WindowImplBase* FindWindowOfClass(const std::wstring& cls) {
    deadline::ModalGuard::Looked(cls);
    for (HWND h : DuiLib::detail::AllWindows()) {
        DuiLib::CWindowWnd* w = DuiLib::CWindowWnd::FromHandle(h);
        if (w && cls == w->GetClassName()) return dynamic_cast<DuiLib::WindowImplBase*>(w);
    }
    return nullptr;
}

// Calls open (which runs a dialog's modal loop) and, once a window of class cls exists
// inside that loop, runs script on it. Should the window still be open a while after the
// script, it is closed with 99 so that a failing test ends; should open not return within
// the deadline of the waits (wall time), the test fails and the windows opened meanwhile
// are closed. Returns open's result.
inline int DriveModal(const std::wstring& cls, const std::function<void(DuiLib::WindowImplBase&)>& script,
                      const std::function<int()>& open,
                      std::source_location where = std::source_location::current()) {
    QTimer poll;
    QTimer watchdog;
    HWND seen = nullptr;
    const std::string name = QString::fromStdWString(cls).toStdString();
    deadline::Watchdog bound(
        [&] { return seen ? "the window of class " + name + " to close after its script" : "a window of class " + name; },
        deadline::CurrentLimit(), where);
    bound.OnFail([&] { poll.stop(); });
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (seen && IsWindow(seen)) {
            ADD_FAILURE() << "the dialog stayed open after the script";
            ::PostMessage(seen, WM_CLOSE, 99, 0);
        }
    });
    QObject::connect(&poll, &QTimer::timeout, [&] {
        DuiLib::WindowImplBase* w = FindWindowOfClass(cls);
        if (!w) return;
        poll.stop();
        seen = w->GetHWND();
        // The window system must have shown it before input reaches it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tktest::WidgetOf(seen)));
        script(*w);
        watchdog.start(3000);
    });
    poll.start(5);
    int result = open();
    if (!bound.Fired()) {
        EXPECT_NE(seen, nullptr) << "no window of class " << name;
    }
    return result;
}

// The text shown by a control of w, or "<missing>".
inline std::wstring TextOf(DuiLib::WindowImplBase& w, const wchar_t* name) {
    DuiLib::CControlUI* c = w.GetPaintManager().FindControl(name);
    return c ? c->GetText() : L"<missing>";
}

}  // namespace smallwnd
