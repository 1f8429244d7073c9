/*
 * Carries a program window from creation to deletion. Open creates and centres it, InitWindow
 * scales it and finds the shared controls, and RunModal runs it until Close supplies the result.
 * Texts set before initialisation are held back and shown by InitWindow. A window that deletes
 * itself does so in OnFinalMessage, so its pointer must not be used after the modal run.
 */
#include "ui/program_wnd.h"

#include <utility>

#include "ui/program_controls.h"
#include "ui/screen_info.h"

using namespace DuiLib;

DUI_BEGIN_MESSAGE_MAP(CProgramWnd, WindowImplBase)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
DUI_END_MESSAGE_MAP()

CProgramWnd::~CProgramWnd() { ForgetName(); }

// On failure a window that deletes itself is already gone when this returns false, so the caller
// must not touch it.
bool CProgramWnd::Open(CProgramWnd* wnd, HWND hParent, LPCTSTR windowName) {
    if (!wnd) return false;
    if (!wnd->Create(hParent, windowName, WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                     CW_USEDEFAULT, CW_USEDEFAULT)) {
        wnd->ForgetName();
        if (wnd->mLifetime == Lifetime::DeletesItself) delete wnd;
        return false;
    }
    wnd->CenterWindow();
    return true;
}

// prepare runs between creation and the modal loop, only if the window opened, and must hold a
// callable.
int CProgramWnd::RunNamedModal(CProgramWnd* wnd, HWND hParent, LPCTSTR windowName,
                               const std::function<void()>& prepare) {
    if (!Open(wnd, hParent, windowName)) return 0;
    // Read now because wnd may be deleted by the time RunModal returns. Afterwards the handle is
    // looked up and the pointer only compared, before anything is called on it.
    const HWND self = wnd->GetHWND();
    prepare();
    const int result = RunModal(wnd);
    // Still there only when the program's quit ended the loop; the object lives with it.
    if (FromHandle(self) == wnd) wnd->ForgetName();
    return result;
}

void CProgramWnd::ForgetName() {
    // The exchange empties the member before the call, so the callback runs once although the
    // destructor, OnDestroy and Open's failure path may all come here.
    if (std::function<void()> forget = std::exchange(mForgetName, nullptr)) forget();
}

LRESULT CProgramWnd::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    ForgetName();
    return WindowImplBase::OnDestroy(uMsg, wParam, lParam, bHandled);
}

int CProgramWnd::RunModal(CProgramWnd* wnd) {
    if (!wnd) return 0;
    return static_cast<int>(wnd->ShowModal());
}

int CProgramWnd::OpenModal(CProgramWnd* wnd, HWND hParent, LPCTSTR windowName) {
    if (!Open(wnd, hParent, windowName)) return 0;
    return RunModal(wnd);
}

void CProgramWnd::ShowText(CControlUI* label, const std::wstring& text) {
    if (!label || text.empty()) return;
    label->SetText(text.c_str());
    label->NeedUpdate();
}

void CProgramWnd::SetTitle(const std::wstring& title) {
    if (title.empty()) return;
    // The labels are not known yet, so the text waits for InitWindow; a later call replaces it.
    if (!mInitialised) {
        mPendingTitle = title;
        return;
    }
    ShowText(mTitleLabel, title);
}

void CProgramWnd::SetMsg(const std::wstring& text) {
    if (text.empty()) return;
    if (!mInitialised) {
        mPendingText = text;
        return;
    }
    ShowText(mTextLabel, text);
}

CControlUI* CProgramWnd::CreateControl(LPCTSTR pstrClass) { return CreateProgramControl(pstrClass); }

void CProgramWnd::InitWindow() {
    // Sizes, fonts and images follow the scale, so it comes before anything is looked up.
    ApplyScreenScale(m_pm);
    mButtons.mCloseBtn = m_pm.FindControlAs<CButtonUI>(L"closebtn");
    mTitleLabel = m_pm.FindControl(L"MessageTitle");
    mTextLabel = m_pm.FindControl(L"MessageText");
    ShowText(mTitleLabel, mPendingTitle);
    ShowText(mTextLabel, mPendingText);
    mPendingTitle.clear();
    mPendingText.clear();
    // Set before OnInitWindow, so that an override calling SetTitle or SetMsg reaches the labels
    // directly.
    mInitialised = true;
    OnInitWindow();
}

void CProgramWnd::OnClick(TNotifyUI& msg) {
    if (!msg.pSender) return;
    // The window's own buttons come first; a name in neither set closes nothing.
    if (HandleWindowButtonClick(*this, mButtons, msg.pSender)) return;
    const std::wstring name = msg.pSender->GetName();
    for (const ButtonResult& button : ClosingButtons()) {
        if (NameIs(std::wstring_view(name), std::wstring_view(button.name))) {
            Close(static_cast<UINT>(button.result));
            return;
        }
    }
}

void CProgramWnd::OnFinalMessage(HWND hWnd) {
    WindowImplBase::OnFinalMessage(hWnd);
    // Must stay the last statement, as no member may be used after it.
    if (mLifetime == Lifetime::DeletesItself) delete this;
}
