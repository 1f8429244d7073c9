// The dialogs that others reach through a global while they run (the mixer, the
// calibration, the firmware update, the forced update), opened by their runners over the
// main window: the global names the window while it is open, and no longer from the
// window's destruction on (its WM_DESTROY, before its controls go), nor once a loop that the
// program's quit ended has returned with the window still standing.
#include <functional>

#include "tests/e2e/main_window_fixture.h"
#include "ui/auto_cal_wnd.h"
#include "ui/force_update_wnd.h"
#include "ui/mixer_wnd.h"
#include "ui/update_fw_wnd.h"

using namespace DuiLib;

namespace e2e {
namespace {

// What the global names as the window's WM_DESTROY goes by (a message filter sees it after
// the window's own handling).
class DestroyWatch : public IMessageFilterUI {
public:
    explicit DestroyWatch(std::function<CWindowWnd*()> global) : mGlobal(std::move(global)) {}
    LRESULT MessageHandler(UINT msg, WPARAM, LPARAM, bool& handled) override {
        handled = false;
        if (msg == WM_DESTROY) {
            seen = true;
            named = mGlobal();
        }
        return 0;
    }
    bool seen = false;
    CWindowWnd* named = nullptr;

private:
    std::function<CWindowWnd*()> mGlobal;
};

class WindowGlobalsTest : public MainWindowTest {
protected:
    struct Kind {
        const char* name;
        const wchar_t* cls;
        std::function<int(WindowGlobalsTest&)> open;  // the runner
        std::function<CWindowWnd*()> global;
        // Whether the window still stands once a loop that the quit ended has returned: the
        // calibration window goes at once (its worker must end while the device lives), the
        // others stand until someone destroys them.
        bool standsAfterQuit;
    };
    static std::vector<Kind> Kinds() {
        return {
            {"mixer", L"MixerWnd", [](WindowGlobalsTest& t) { return ShowMixerWnd(t.Hwnd(), 0, &t.Manager()); },
             [] { return static_cast<CWindowWnd*>(g_pMixerWnd); }, true},
            {"calibration", L"AutoCalWnd", [](WindowGlobalsTest& t) { return ShowAutoCalWnd(t.Hwnd(), &t.Manager()); },
             [] { return static_cast<CWindowWnd*>(g_pAutoCalWnd); }, false},
            {"firmware update", L"UpdateFwWnd",
             [](WindowGlobalsTest& t) { return ShowUpdateFwWnd(t.Hwnd(), &t.Device(), L""); },
             [] { return static_cast<CWindowWnd*>(g_pUpdateFwWnd); }, true},
            {"forced update", L"ForceUpdateWnd",
             [](WindowGlobalsTest& t) { return ShowForceUpdateWnd(t.Hwnd(), &t.Device(), L"", L""); },
             [] { return static_cast<CWindowWnd*>(g_pForceUpdateWnd); }, true},
        };
    }
};

TEST_F(WindowGlobalsTest, TheGlobalNamesTheOpenWindowUntilItsDestructionBegins) {
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        DestroyWatch watch(kind.global);  // outlives the window, which holds it
        CWindowWnd* namedWhileOpen = nullptr;
        smallwnd::DriveModal(
            kind.cls,
            [&](WindowImplBase& w) {
                namedWhileOpen = kind.global();
                EXPECT_EQ(namedWhileOpen, &w);
                w.GetPaintManager().AddMessageFilter(&watch);
                w.DestroyWindow();
            },
            [&] { return kind.open(*this); });
        EXPECT_NE(namedWhileOpen, nullptr);
        EXPECT_TRUE(watch.seen);
        EXPECT_EQ(watch.named, nullptr) << "named while its controls go";
        EXPECT_EQ(kind.global(), nullptr);
        EXPECT_EQ(smallwnd::FindWindowOfClass(kind.cls), nullptr);
    }
}

TEST_F(WindowGlobalsTest, ALoopThatTheQuitEndsLeavesNoName) {
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        smallwnd::DriveModal(
            kind.cls, [&](WindowImplBase&) { PostQuitMessage(0); }, [&] { return kind.open(*this); });
        EXPECT_TRUE(detail::QuitPending());
        detail::ClearQuit();
        EXPECT_EQ(kind.global(), nullptr);
        WindowImplBase* standing = smallwnd::FindWindowOfClass(kind.cls);
        EXPECT_EQ(standing != nullptr, kind.standsAfterQuit);
        if (standing) standing->DestroyWindow();
        EXPECT_EQ(smallwnd::FindWindowOfClass(kind.cls), nullptr);
        EXPECT_EQ(kind.global(), nullptr);
    }
}

}  // namespace
}  // namespace e2e
