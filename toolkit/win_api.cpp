/*
 * Puts Win32-style window calls on top of toolkit windows. Nearly every function turns its handle
 * into a CWindowWnd through FromHandle, gives up with 0, false or null when the handle is unknown,
 * and then works on the object or directly on its Qt widget. The window itself holds title, style,
 * owner and timers, so nothing is cached here between calls. FromHandle reads an unlocked map,
 * which is why these calls belong on the user-interface thread. Cursor calls take another path,
 * through the paint manager whose input is being handled.
 */
#include "toolkit/win_api.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include <QWidget>

#include "toolkit/control_ui.h"
#include "toolkit/paint_manager.h"
#include "toolkit/window_wnd.h"

using DuiLib::CWindowWnd;

LRESULT SendMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    CWindowWnd* w = CWindowWnd::FromHandle(hWnd);
    return w ? w->SendMessage(uMsg, wParam, lParam) : 0;
}

void PostQuitMessage(int exitCode) { DuiLib::detail::PostQuit(exitCode); }

bool DestroyWindow(HWND hWnd) {
    CWindowWnd* w = CWindowWnd::FromHandle(hWnd);
    return w && w->DestroyWindow();
}

// The result tells whether the window was visible before the call, not whether the call worked, so
// false also comes back for an unknown handle.
bool ShowWindow(HWND hWnd, int nCmdShow) {
    CWindowWnd* w = CWindowWnd::FromHandle(hWnd);
    if (!w || !w->GetWidget()) return false;
    QWidget* wid = w->GetWidget();
    bool wasVisible = wid->isVisible();
    switch (nCmdShow) {
        case SW_HIDE: wid->hide(); break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE: wid->showMinimized(); break;
        case SW_SHOWMAXIMIZED: wid->showMaximized(); break;
        case SW_RESTORE: wid->showNormal(); break;
        // Goes through CWindowWnd::ShowWindow because that sets the Qt attribute which keeps a
        // shown window from being activated.
        case SW_SHOWNOACTIVATE: w->ShowWindow(true, false); break;
        case SW_SHOWNORMAL:
            // Shown at its normal size and place: a minimised or maximised window is restored.
            if (wid->isMinimized() || wid->isMaximized()) wid->showNormal();
            // Still needed after showNormal, since this call is what asks for activation and the
            // keyboard focus.
            w->ShowWindow(true, true);
            break;
        default: w->ShowWindow(true, true); break;
    }
    return wasVisible;
}

// Returns the earlier state in the Win32 sense: true means the window was disabled before, so
// enabling an already enabled window gives false.
bool EnableWindow(HWND hWnd, BOOL enable) {
    CWindowWnd* w = CWindowWnd::FromHandle(hWnd);
    if (!w || !w->GetWidget()) return false;
    bool wasDisabled = !w->GetWidget()->isEnabled();
    w->GetWidget()->setEnabled(enable != FALSE);
    return wasDisabled;
}

bool IsWindowEnabled(HWND hWnd) {
    CWindowWnd* w = CWindowWnd::FromHandle(hWnd);
    return w && w->GetWidget() && w->GetWidget()->isEnabled();
}

bool IsWindowVisible(HWND hWnd) {
    CWindowWnd* w = CWindowWnd::FromHandle(hWnd);
    return w && w->GetWidget() && w->GetWidget()->isVisible();
}

bool GetWindowRect(HWND hWnd, RECT* rc) {
    CWindowWnd* w = CWindowWnd::FromHandle(hWnd);
    if (!w || !rc) return false;
    *rc = w->GetWindowRect();
    return true;
}

bool GetClientRect(HWND hWnd, RECT* rc) {
    CWindowWnd* w = CWindowWnd::FromHandle(hWnd);
    if (!w || !rc) return false;
    *rc = w->GetClientRect();
    return true;
}

bool SetWindowPos(HWND hWnd, HWND, int x, int y, int cx, int cy, UINT flags) {
    CWindowWnd* w = CWindowWnd::FromHandle(hWnd);
    if (!w) return false;
    // The second handle parameter is unnamed and has no effect; stacking is decided by
    // SWP_NOZORDER in the flags alone.
    w->SetWindowPos(x, y, cx, cy, flags);
    return true;
}

bool MoveWindow(HWND hWnd, int x, int y, int cx, int cy, BOOL) {
    // Without SWP_NOZORDER a mere move would also raise a visible window above the others.
    return SetWindowPos(hWnd, nullptr, x, y, cx, cy, SWP_NOZORDER);
}

LONG GetWindowLongW(HWND hWnd, int index) {
    CWindowWnd* w = CWindowWnd::FromHandle(hWnd);
    if (!w) return 0;
    if (index == GWL_STYLE) return static_cast<LONG>(w->GetStyle());
    if (index == GWL_EXSTYLE) return static_cast<LONG>(w->GetExStyle());
    return 0;
}

// Returns the previous value, so 0 can mean an unknown handle, an unsupported index or a style
// that really was 0.
LONG SetWindowLongW(HWND hWnd, int index, LONG value) {
    CWindowWnd* w = CWindowWnd::FromHandle(hWnd);
    if (!w) return 0;
    LONG old = GetWindowLongW(hWnd, index);
    // The setter applies the style to the widget at once, which can hide and show a visible window
    // again when its Qt flags change.
    if (index == GWL_STYLE) w->SetStyle(static_cast<DWORD>(value));
    else if (index == GWL_EXSTYLE) w->SetExStyle(static_cast<DWORD>(value));
    else return 0;
    return old;
}

bool InvalidateRect(HWND hWnd, const RECT* rc, BOOL) {
    CWindowWnd* w = CWindowWnd::FromHandle(hWnd);
    if (!w || !w->GetWidget()) return false;
    if (rc) {
        // RECT's right and bottom lie just outside the area, so left 10 and right 30 give a width
        // of 20 with no correction.
        w->GetWidget()->update(QRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top));
    } else {
        w->GetWidget()->update();
    }
    return true;
}

HWND FindWindowW(LPCTSTR className, LPCTSTR title) {
    std::vector<HWND> all = DuiLib::detail::AllWindows();
    // AllWindows sorts handles upwards, so the reverse walk starts at the highest one. That is the
    // newest window as long as handles are given out in rising order.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        CWindowWnd* w = CWindowWnd::FromHandle(*it);
        // A hidden window is passed over even if its title matches, so a visible one with a lower
        // handle can still be found.
        if (!w || !w->GetWidget() || !w->GetWidget()->isVisible()) continue;
        if (title && !DuiLib::NameIs(w->GetTitle().c_str(), title)) continue;
        if (className && !DuiLib::NameIs(w->GetClassName(), className)) continue;
        return *it;
    }
    return nullptr;
}

int GetWindowTextW(HWND hWnd, LPTSTR buffer, int maxCount) {
    CWindowWnd* w = CWindowWnd::FromHandle(hWnd);
    if (!w || !buffer || maxCount <= 0) return 0;
    std::wstring t = w->GetTitle();
    // One place is kept for the terminator: with maxCount 5 the title "Volume" is cut to "Volu",
    // buffer[4] gets the 0 and the result is 4. With maxCount 1 only the terminator is written.
    int n = std::min<int>(static_cast<int>(t.size()), maxCount - 1);
    std::wmemcpy(buffer, t.data(), static_cast<std::size_t>(n));
    buffer[n] = 0;
    return n;
}

bool SetWindowTextW(HWND hWnd, LPCTSTR text) {
    CWindowWnd* w = CWindowWnd::FromHandle(hWnd);
    if (!w) return false;
    w->SetTitle(text ? text : L"");
    return true;
}

DWORD GetWindowThreadProcessId(HWND hWnd, DWORD* processId) {
    if (!CWindowWnd::FromHandle(hWnd)) {
        if (processId) *processId = 0;
        return 0;
    }
    if (processId) *processId = static_cast<DWORD>(::getpid());
    // A fixed thread number is enough because the windows share one thread; being nonzero, it sets
    // a live window apart from an unknown handle.
    return 1;
}

bool EndDialog(HWND hWnd, int result) {
    if (!CWindowWnd::FromHandle(hWnd)) return false;
    // The message has to be posted, not sent: only the posted path, CWindowWnd::DispatchPosted,
    // copies wParam into the result that ShowModal returns.
    return ::PostMessage(hWnd, WM_CLOSE, static_cast<WPARAM>(result), 0);
}

HWND GetParent(HWND hWnd) { return GetWindowOwner(hWnd); }

HWND GetWindowOwner(HWND hWnd) {
    CWindowWnd* w = CWindowWnd::FromHandle(hWnd);
    return w ? w->GetOwner() : nullptr;
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapse, void*) {
    CWindowWnd* w = CWindowWnd::FromHandle(hWnd);
    // Success is reported by handing back the id itself, so a caller that tests the result needs a
    // nonzero id.
    return (w && w->SetTimer(id, elapse)) ? id : 0;
}

bool KillTimer(HWND hWnd, UINT_PTR id) {
    CWindowWnd* w = CWindowWnd::FromHandle(hWnd);
    return w && w->KillTimer(id);
}

bool ClientToScreen(HWND hWnd, POINT* pt) {
    CWindowWnd* w = CWindowWnd::FromHandle(hWnd);
    if (!w || !w->GetWidget() || !pt) return false;
    QPoint g = w->GetWidget()->mapToGlobal(QPoint(pt->x, pt->y));
    *pt = POINT{g.x(), g.y()};
    return true;
}

bool ScreenToClient(HWND hWnd, POINT* pt) {
    CWindowWnd* w = CWindowWnd::FromHandle(hWnd);
    if (!w || !w->GetWidget() || !pt) return false;
    QPoint c = w->GetWidget()->mapFromGlobal(QPoint(pt->x, pt->y));
    *pt = POINT{c.x(), c.y()};
    return true;
}

HCURSOR LoadCursorW(HINSTANCE, HCURSOR id) { return id; }

HCURSOR SetCursor(HCURSOR cursor) {
    DuiLib::CPaintManagerUI* pm = DuiLib::detail::CurrentInputManager();
    // Outside input handling there is no manager to hold the shape, so the call changes nothing
    // and reports 0 as the previous cursor.
    if (!pm) return 0;
    HCURSOR old = pm->GetCursorShape();
    pm->SetCursorShape(cursor);
    return old;
}

void OutputDebugStringW(LPCTSTR text) {
    // The environment is read on the first call only; setting the variable later in the run has no
    // effect.
    static const bool on = std::getenv("VL42_DEBUG_OUTPUT") != nullptr;
    if (on && text) std::fprintf(stderr, "%ls", text);
}

void OutputDebugStringA(const char* text) {
    static const bool on = std::getenv("VL42_DEBUG_OUTPUT") != nullptr;
    if (on && text) std::fputs(text, stderr);
}
