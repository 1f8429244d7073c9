#include "ui/loading_wnd.h"

#include "ui/program_controls.h"
#include "ui/screen_info.h"

using namespace DuiLib;

DUI_BEGIN_MESSAGE_MAP(CLoadingWnd, WindowImplBase)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
DUI_END_MESSAGE_MAP()

int ShowLoadingWnd(HWND hParent, CLoadingWnd* wnd) {
    if (!wnd) return 0;
    if (!wnd->Create(hParent, L"loadingwnd", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, CW_USEDEFAULT,
                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT)) {
        delete wnd;
        return 0;
    }
    wnd->CenterWindow();
    return static_cast<int>(wnd->ShowModal());
}

void CloseLoadingWnd(CLoadingWnd*& holder) {
    CLoadingWnd* wnd = holder;
    holder = nullptr;
    if (wnd) wnd->Close(1);
}

CLoadingWnd::~CLoadingWnd() {
    if (mHolder && *mHolder == this) *mHolder = nullptr;
}

CControlUI* CLoadingWnd::CreateControl(LPCTSTR pstrClass) { return CreateProgramControl(pstrClass); }

void CLoadingWnd::SetTitle(const std::wstring& title) {
    if (title.empty()) return;
    if (CControlUI* c = m_pm.FindControl(L"MessageTitle")) {
        c->SetText(title.c_str());
        c->NeedUpdate();
    }
}

void CLoadingWnd::SetMsg(const std::wstring& text) {
    if (text.empty()) return;
    if (CControlUI* c = m_pm.FindControl(L"MessageText")) {
        c->SetText(text.c_str());
        c->NeedUpdate();
    }
}

void CLoadingWnd::OnFinalMessage(HWND hWnd) {
    WindowImplBase::OnFinalMessage(hWnd);
    delete this;
}

void CLoadingWnd::InitWindow() {
    ApplyScreenScale(m_pm);
    mButtons.mCloseBtn = static_cast<CButtonUI*>(m_pm.FindControl(L"closebtn"));
}

void CLoadingWnd::OnClick(TNotifyUI&) {
    // The window's buttons close nothing: the operation it waits for decides.
}

LRESULT CLoadingWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    if ((wParam & 0xFFF0) == SC_CLOSE) {
        bHandled = true;  // the user cannot close the window: its opener does
        return 0;
    }
    return WindowImplBase::OnSysCommand(uMsg, wParam, lParam, bHandled);
}
