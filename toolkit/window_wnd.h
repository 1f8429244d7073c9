// CWindowWnd: one native window (a Qt top-level widget) with a window handle, a message
// procedure (HandleMessage) and modal loops.
//
// Messages: the native widget's input, paint, size, focus and close events arrive as
// window messages (WM_LBUTTONDOWN with MAKELPARAM(x, y) in client pixels, WM_KEYDOWN
// with a VK_ code, WM_PAINT, WM_SIZE, WM_SYSCOMMAND SC_CLOSE for the title bar's close
// button...). SendMessage calls HandleMessage at once; PostMessage (this class's, or the
// global ::PostMessage of platform/messaging.h from any thread) queues the message and
// it is delivered on the user-interface thread, in posting order, also while a modal
// loop runs. What HandleMessage leaves goes to DefWindowProc: WM_CLOSE destroys the
// window, WM_SYSCOMMAND SC_CLOSE sends WM_CLOSE, SC_MINIMIZE/SC_MAXIMIZE/SC_RESTORE change
// the window state.
//
// Lifetime: DestroyWindow sends WM_DESTROY, unregisters the handle (posts to it fail from
// then on), removes the native widget and calls OnFinalMessage once the message being
// handled has returned; OnFinalMessage may delete the object ("delete this").
//
// Styles: WS_POPUP without WS_CAPTION gives a frameless window (a tool window with
// WS_EX_TOOLWINDOW); WS_CAPTION gives a title bar with the boxes WS_SYSMENU,
// WS_MINIMIZEBOX and WS_MAXIMIZEBOX ask for; without WS_THICKFRAME the size is fixed.
//
// Everything here but PostMessage runs on the user-interface thread; Create refuses to
// run on another thread (RunOnUiThread below runs code there).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "toolkit/ui_defs.h"

class QEventLoop;
class QTimer;
class QWidget;

namespace DuiLib {

class CNativeWnd;
class CPaintManagerUI;
class CMsgReceiver;
class CWndTarget;

class CWindowWnd {
public:
    CWindowWnd();
    virtual ~CWindowWnd();
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return m_hWnd; }
    LPCTSTR GetClassName() const { return GetWindowClassName(); }
    operator HWND() const { return m_hWnd; }
    // The window of a live handle, or null.
    static CWindowWnd* FromHandle(HWND hWnd);
    // The native widget (null before Create and after destruction).
    QWidget* GetWidget() const;

    // Creates the window: the native widget, the handle, then WM_CREATE (in which a
    // WindowImplBase loads its layout and runs InitWindow), then, with WS_VISIBLE, shows
    // it. CW_USEDEFAULT leaves position or size to the layout. The parent is the owner:
    // the window stays above it and a modal loop disables it. Returns the handle, or null
    // when the window is already created.
    HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x = CW_USEDEFAULT,
                int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT, HMENU hMenu = nullptr);
    HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT rc,
                HMENU hMenu = nullptr);
    // Destroys the window (see above); false when there is none.
    bool DestroyWindow();

    void ShowWindow(bool show = true, bool takeFocus = true);
    // Shows the window, disables its owner and runs a nested loop that dispatches every
    // message of the thread until the window is destroyed; then re-enables and activates
    // the owner. Returns n of the Close(n) (a posted WM_CLOSE with wParam n) that closed
    // it, 0 when the window went without one. A quit message ends the loop early and is
    // passed on to the outer loop.
    UINT ShowModal();
    // Posts WM_CLOSE with wParam nRet.
    void Close(UINT nRet = 1);
    // Centres the window over its owner when the owner is shown, else on the screen the
    // window lies on.
    void CenterWindow();
    // Sets the client size (-1 keeps a dimension).
    void ResizeClient(int cx = -1, int cy = -1);
    void SetIcon(UINT) {}

    LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queues a message for this window; false when the window does not exist.
    bool PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);

    DWORD GetStyle() const { return m_dwStyle; }
    void SetStyle(DWORD style);
    DWORD GetExStyle() const { return m_dwExStyle; }
    void SetExStyle(DWORD exStyle);
    std::wstring GetTitle() const { return m_sTitle; }
    void SetTitle(const std::wstring& title);
    HWND GetOwner() const { return m_hOwner; }
    // Window rectangle on the screen, and the client rectangle (0, 0, width, height).
    RECT GetWindowRect() const;
    RECT GetClientRect() const;
    // Moves and sizes the window (screen position, client size).
    void SetWindowPos(int x, int y, int cx, int cy, UINT flags);

    // Window timers: WM_TIMER with wParam id every elapse milliseconds of program time.
    bool SetTimer(UINT_PTR id, UINT elapse);
    bool KillTimer(UINT_PTR id);

    // The message procedure. Derived windows handle what they need and pass the rest to
    // their base; CWindowWnd's passes everything to DefWindowProc.
    virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);

    // Runs fn as part of the message handling of the window hWnd: a DestroyWindow inside
    // fn leaves the object (and its controls) alive until fn has returned, and only then
    // calls OnFinalMessage. For work that does not come through SendMessage (control
    // timers, queued notifications). Runs fn plainly when hWnd is no live window.
    static void DispatchFor(HWND hWnd, const std::function<void()>& fn);

protected:
    virtual LPCTSTR GetWindowClassName() const = 0;
    virtual UINT GetClassStyle() const { return 0; }
    // A pop-up (menu, drop-down list) returns true: it takes the mouse and keyboard while
    // shown, and a press outside it is the system close command (the window is destroyed
    // unless its handling keeps it).
    virtual bool IsPopupWindow() const { return false; }
    // Called once after the window is destroyed; may delete this.
    virtual void OnFinalMessage(HWND hWnd);
    // Called inside DestroyWindow after WM_DESTROY, before the native widget goes.
    virtual void OnNativeDestroyed() {}
    LRESULT DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // For destructors of derived windows: destroys a still-live window without calling
    // OnFinalMessage.
    void DestroyFromDestructor();
    // The paint manager that paints the native widget and takes its modifier-key state
    // and tooltip requests.
    void BindPaintManager(CPaintManagerUI* pm);

private:
    friend class CNativeWnd;
    friend class CMsgReceiver;
    void DispatchPosted(UINT uMsg, WPARAM wParam, LPARAM lParam);
    void ApplyStyle();
    void EndDispatch();

    HWND m_hWnd = nullptr;
    HWND m_hOwner = nullptr;
    CNativeWnd* m_pWidget = nullptr;
    CMsgReceiver* m_pReceiver = nullptr;
    CWndTarget* m_pTarget = nullptr;
    DWORD m_dwStyle = 0;
    DWORD m_dwExStyle = 0;
    std::wstring m_sTitle;
    QEventLoop* m_pModalLoop = nullptr;
    UINT* m_pModalResult = nullptr;  // where a posted WM_CLOSE leaves its wParam
    HWND m_hFinal = nullptr;
    int m_nDispatchDepth = 0;
    bool m_bFinalPending = false;
    bool m_bDestroying = false;
    std::map<UINT_PTR, QTimer*> m_timers;
};

// True on the thread that runs the QApplication (the user-interface thread).
bool IsUiThread();
// Runs fn on the user-interface thread and returns when it has run; runs it at once when
// called there. A worker that calls this must not be waited for by the user-interface
// thread meanwhile, unless StopRunningOnUiThread comes first. True when fn ran.
bool RunOnUiThread(const std::function<void()>& fn);
// For the program's end, once its message loop has returned (nothing would run a call
// any more): from now on RunOnUiThread runs nothing and returns false at once, and calls
// still waiting for the user-interface thread return false too (their fn never runs), so
// that their workers can end and be joined. A call already running finishes. Any thread.
void StopRunningOnUiThread();
// Undoes StopRunningOnUiThread (a program run again in the same process, as tests do).
void ResumeRunningOnUiThread();

// A modal loop whose window has been destroyed ends only once the handling in hand has
// returned to it: a window opened before then runs its own loop inside it, and the closed
// window's ShowModal (with its opener) cannot return until that window has closed too.
// Whether the innermost running modal loop is such a loop. User-interface thread.
bool InClosedModalLoop();
// Runs fn at once unless InClosedModalLoop(); otherwise once the closed loops at the top
// have returned: from the event loop, after the ShowModal of the outermost of them has
// returned to its caller (and put off again, should the innermost loop be a closed one by
// then). User-interface thread.
void RunAfterClosedModalLoops(std::function<void()> fn);

// The message loops of the thread (MessageLoop and ShowModal) and the quit message.
namespace detail {
void PushLoop(QEventLoop* loop);
void PopLoop();
bool QuitPending();
int QuitCode();
void ClearQuit();
void PostQuit(int code);
// Live window handles, oldest first.
std::vector<HWND> AllWindows();
// The paint manager whose window's input is being handled (for ::SetCursor); null
// outside input handling.
CPaintManagerUI* CurrentInputManager();
}  // namespace detail

}  // namespace DuiLib
