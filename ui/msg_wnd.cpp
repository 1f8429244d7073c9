#include "ui/msg_wnd.h"

#include <cwctype>

#include "ui/screen_info.h"

using namespace DuiLib;

DUI_BEGIN_MESSAGE_MAP(CMsgWnd, WindowImplBase)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
DUI_END_MESSAGE_MAP()

namespace {

std::wstring Lower(std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

}  // namespace

CMsgWnd* CMsgWnd::Open(HWND hParent) {
    auto* wnd = new CMsgWnd;
    if (!wnd->Create(hParent, L"msgwnd", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                     CW_USEDEFAULT, CW_USEDEFAULT)) {
        delete wnd;
        return nullptr;
    }
    wnd->CenterWindow();
    return wnd;
}

int CMsgWnd::MessageBox(HWND hParent, const std::wstring& title, const std::wstring& text) {
    int result = 0;
    // Windows live on the user-interface thread; a worker's box runs there while it waits.
    RunOnUiThread([&] {
        CMsgWnd* wnd = Open(hParent);
        if (!wnd) return;
        wnd->SetTitle(title);
        wnd->SetMsg(text);
        result = static_cast<int>(wnd->ShowModal());
    });
    return result;
}

int CMsgWnd::MessageBoxWithButtons(HWND hParent, const std::wstring& title, const std::wstring& text,
                                   const std::array<std::wstring, 3>& labels, int count) {
    int result = 0;
    RunOnUiThread([&] {
        CMsgWnd* wnd = Open(hParent);
        if (!wnd) return;
        wnd->SetTitle(title);
        wnd->SetMsg(text);
        wnd->SetButtons(labels, count);
        result = static_cast<int>(wnd->ShowModal());
    });
    return result;
}

void CMsgWnd::SetTitle(const std::wstring& title) {
    if (title.empty()) return;
    if (CControlUI* c = m_pm.FindControl(L"MessageTitle")) c->SetText(title.c_str());
}

void CMsgWnd::SetMsg(const std::wstring& text) {
    if (text.empty()) return;
    if (CControlUI* c = m_pm.FindControl(L"MessageText")) c->SetText(text.c_str());
}

void CMsgWnd::SetButtons(const std::array<std::wstring, 3>& labels, int count) {
    if (CControlUI* confirm = m_pm.FindControl(L"confirm_btn")) confirm->SetText(labels[0].c_str());
    if (CControlUI* cancel = m_pm.FindControl(L"cancel_btn")) {
        if (count < 2) {
            cancel->SetVisible(false);
        } else {
            cancel->SetText(labels[1].c_str());
        }
    }
    if (count >= 3) {
        if (CControlUI* third = m_pm.FindControl(L"third_btn")) {
            third->SetText(labels[2].c_str());
            third->SetVisible(true);
        }
    }
}

void CMsgWnd::OnFinalMessage(HWND hWnd) {
    WindowImplBase::OnFinalMessage(hWnd);
    delete this;
}

void CMsgWnd::InitWindow() {
    ApplyScreenScale(m_pm);
    mCloseBtn = static_cast<CButtonUI*>(m_pm.FindControl(L"closebtn"));
}

void CMsgWnd::OnClick(TNotifyUI& msg) {
    if (!msg.pSender) return;
    std::wstring name = Lower(msg.pSender->GetName());
    if (msg.pSender == mCloseBtn) {
        Close(0);
        return;
    }
    if (msg.pSender == mMinBtn) {
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return;
    }
    if (msg.pSender == mMaxBtn) {
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        return;
    }
    if (msg.pSender == mRestoreBtn) {
        SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
        return;
    }
    if (msg.pSender == mMenuBtn) return;
    if (name == L"confirm_btn") {
        Close(1);
    } else if (name == L"cancel_btn") {
        Close(0);
    } else if (name == L"third_btn") {
        Close(2);
    }
}
