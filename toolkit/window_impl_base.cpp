/*
 * Builds a window from a layout and passes its messages through a chain of handlers. WM_CREATE
 * makes OnCreate bind the paint manager, build the controls and call InitWindow; later messages go
 * to a slot handler, then HandleCustomMessage, then the paint manager, and at last CWindowWnd. The
 * chain stops at the first stage that reports the message handled. Clicks come back from the paint
 * manager as notifications and reach OnClick through the message map. On destruction the paint
 * manager is detached while the widget still exists, and the filter and notifier entries go with
 * the final message.
 */
#include "toolkit/window_impl_base.h"

#include "toolkit/control_ui.h"

namespace DuiLib {

DUI_BEGIN_MESSAGE_MAP(WindowImplBase, CNotifyPump)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
DUI_END_MESSAGE_MAP()

void WindowImplBase::Notify(TNotifyUI& msg) { NotifyPump(msg); }

void WindowImplBase::OnClick(TNotifyUI& msg) {
    if (!msg.pSender) return;
    std::wstring name = msg.pSender->GetName();
    if (name == L"closebtn") {
        // Close posts its request, so the window and the sender outlive this handler; the 1
        // becomes the result of ShowModal if the window then closes.
        Close(1);
    } else if (name == L"minbtn") {
        // Sent to the window instead of acting on the widget, so an override of OnSysCommand can
        // step in before DefWindowProc carries the command out.
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (name == L"maxbtn") {
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    } else if (name == L"restorebtn") {
        SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    }
}

// The null return tells the layout builder that this window offers no control for the tag.
CControlUI* WindowImplBase::CreateControl(LPCTSTR) { return nullptr; }

LRESULT WindowImplBase::MessageHandler(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

void WindowImplBase::OnFinalMessage(HWND) {
    m_pm.RemoveMessageFilter(this);
    m_pm.RemoveNotifier(this);
}

// DestroyWindow calls this after WM_DESTROY and before it lets go of the widget. The widget's
// pointer is cleared first so that no later Qt event reaches a detached paint manager.
void WindowImplBase::OnNativeDestroyed() {
    BindPaintManager(nullptr);
    m_pm.Detach();
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = true;
    // Create has already made the widget and registered the handle by the time it sends WM_CREATE,
    // so both can be passed on here.
    m_pm.Init(GetHWND(), GetWidget(), GetWindowClassName());
    BindPaintManager(&m_pm);
    m_pm.AddMessageFilter(this);
    std::wstring skin = GetSkinFile();
    CDialogBuilder builder;
    CControlUI* root = builder.Create(skin, nullptr, this, &m_pm);
    // Nothing below checks root again; the code relies on this call ending the program when the
    // layout cannot be built.
    if (!root) CPaintManagerUI::FatalLayoutError(skin);
    m_pm.AttachDialog(root);
    m_pm.AddNotifier(this);
    SIZE init = m_pm.GetInitSize();
    // A layout without an initial size leaves the window at the size given to Create.
    if (init.cx > 0 && init.cy > 0) {
        SIZE sz = m_pm.GetDPIObj()->Scale(init);
        ResizeClient(sz.cx, sz.cy);
    }
    // Runs last so that an override finds the controls attached and the initial size already
    // applied.
    InitWindow();
    return 0;
}

// An override that sets bHandled to true keeps the window open, because the default action for
// WM_CLOSE is to destroy it.
LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnChar(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnKeyDown(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnKillFocus(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnSetFocus(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnLButtonDown(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnLButtonUp(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnMouseMove(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnMouseHover(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    LRESULT lRes = 0;
    // Starts as true, so a slot override that never touches bHandled counts as having handled the
    // message and ends the chain.
    bool bHandled = true;
    switch (uMsg) {
        case WM_CREATE: lRes = OnCreate(uMsg, wParam, lParam, bHandled); break;
        case WM_CLOSE: lRes = OnClose(uMsg, wParam, lParam, bHandled); break;
        case WM_DESTROY: lRes = OnDestroy(uMsg, wParam, lParam, bHandled); break;
        case WM_SIZE: lRes = OnSize(uMsg, wParam, lParam, bHandled); break;
        case WM_CHAR: lRes = OnChar(uMsg, wParam, lParam, bHandled); break;
        case WM_SYSCOMMAND: lRes = OnSysCommand(uMsg, wParam, lParam, bHandled); break;
        case WM_KEYDOWN: lRes = OnKeyDown(uMsg, wParam, lParam, bHandled); break;
        case WM_KILLFOCUS: lRes = OnKillFocus(uMsg, wParam, lParam, bHandled); break;
        case WM_SETFOCUS: lRes = OnSetFocus(uMsg, wParam, lParam, bHandled); break;
        case WM_LBUTTONDOWN: lRes = OnLButtonDown(uMsg, wParam, lParam, bHandled); break;
        case WM_LBUTTONUP: lRes = OnLButtonUp(uMsg, wParam, lParam, bHandled); break;
        case WM_MOUSEMOVE: lRes = OnMouseMove(uMsg, wParam, lParam, bHandled); break;
        case WM_MOUSEHOVER: lRes = OnMouseHover(uMsg, wParam, lParam, bHandled); break;
        case WM_GETMINMAXINFO: lRes = OnGetMinMaxInfo(uMsg, wParam, lParam, bHandled); break;
        default: bHandled = false; break;
    }
    if (bHandled) return lRes;
    // Here bHandled arrives as false, the reverse of the slots: an override has to set it to true
    // to stop the message.
    lRes = HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    if (bHandled) return lRes;
    // WM_CREATE is kept from the paint manager even when an OnCreate override reports it
    // unhandled.
    if (uMsg != WM_CREATE && m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

}  // namespace DuiLib
