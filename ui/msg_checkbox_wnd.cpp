#include "ui/msg_checkbox_wnd.h"

#include "ui/program_controls.h"
#include "ui/screen_info.h"

using namespace DuiLib;

DUI_BEGIN_MESSAGE_MAP(CMsgCheckBoxWnd, WindowImplBase)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
DUI_END_MESSAGE_MAP()

int ShowMsgCheckBoxWnd(HWND hParent, const std::wstring& title, const std::wstring& text,
                       const std::wstring& option0, const std::wstring& option1) {
    auto* wnd = new CMsgCheckBoxWnd;
    if (!wnd->Create(hParent, L"msgcbwnd", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, CW_USEDEFAULT,
                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT)) {
        delete wnd;
        return 0;
    }
    wnd->CenterWindow();
    wnd->SetTitle(title);
    wnd->SetMsg(text);
    wnd->SetCheckBoxText(option0, option1);
    return static_cast<int>(wnd->ShowModal());
}

CControlUI* CMsgCheckBoxWnd::CreateControl(LPCTSTR pstrClass) { return CreateProgramControl(pstrClass); }

void CMsgCheckBoxWnd::SetTitle(const std::wstring& title) {
    if (title.empty()) return;
    if (CControlUI* c = m_pm.FindControl(L"MessageTitle")) {
        c->SetText(title.c_str());
        c->NeedUpdate();
    }
}

void CMsgCheckBoxWnd::SetMsg(const std::wstring& text) {
    if (text.empty()) return;
    if (CControlUI* c = m_pm.FindControl(L"MessageText")) {
        c->SetText(text.c_str());
        c->NeedUpdate();
    }
}

void CMsgCheckBoxWnd::SetCheckBoxText(const std::wstring& text0, const std::wstring& text1) {
    if (text0.empty() || text1.empty()) return;
    auto option = [this](const wchar_t* name) {
        CControlUI* c = m_pm.FindControl(name);
        return c ? static_cast<COptionUI*>(c->GetInterface(L"Option")) : nullptr;
    };
    mCheckBox0 = option(L"check_box_0");
    mCheckBox1 = option(L"check_box_1");
    if (mCheckBox0) mCheckBox0->SetText(text0.c_str());
    if (mCheckBox1) mCheckBox1->SetText(text1.c_str());
}

void CMsgCheckBoxWnd::OnFinalMessage(HWND hWnd) {
    WindowImplBase::OnFinalMessage(hWnd);
    delete this;
}

void CMsgCheckBoxWnd::InitWindow() {
    ApplyScreenScale(m_pm);
    mButtons.mCloseBtn = static_cast<CButtonUI*>(m_pm.FindControl(L"closebtn"));
}

void CMsgCheckBoxWnd::OnClick(TNotifyUI& msg) {
    if (HandleWindowButtonClick(*this, mButtons, msg.pSender)) return;
    if (!msg.pSender) return;
    std::wstring name = msg.pSender->GetName();
    if (NameIs(name, L"cancel_btn")) {
        Close(0);
    } else if (NameIs(name, L"confirm_btn")) {
        if (mCheckBox0 && mCheckBox0->IsSelected()) {
            Close(1);
        } else if (mCheckBox1 && mCheckBox1->IsSelected()) {
            Close(2);
        }
    }
}
