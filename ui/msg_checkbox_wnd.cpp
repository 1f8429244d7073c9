/*
 * Opens the box, labels it and runs it modally, in that order, because the check boxes can be
 * looked up only once the layout exists.
 */
#include "ui/msg_checkbox_wnd.h"

using namespace DuiLib;

// Clicks on other buttons fall through to CProgramWnd's map.
DUI_BEGIN_MESSAGE_MAP(CMsgCheckBoxWnd, CProgramWnd)
DUI_ON_CLICK_CTRNAME(L"confirm_btn", OnConfirm)
DUI_END_MESSAGE_MAP()

int ShowMsgCheckBoxWnd(HWND hParent, const std::wstring& title, const std::wstring& text,
                       const std::wstring& option0, const std::wstring& option1) {
    auto* wnd = new CMsgCheckBoxWnd;
    if (!CProgramWnd::Open(wnd, hParent, L"msgcbwnd")) return 0;
    wnd->SetTitle(title);
    wnd->SetMsg(text);
    wnd->SetCheckBoxText(option0, option1);
    return CProgramWnd::RunModal(wnd);
}

void CMsgCheckBoxWnd::SetCheckBoxText(const std::wstring& text0, const std::wstring& text1) {
    if (text0.empty() || text1.empty()) return;
    mCheckBox0 = m_pm.FindControlAs<COptionUI>(L"check_box_0");
    mCheckBox1 = m_pm.FindControlAs<COptionUI>(L"check_box_1");
    if (mCheckBox0) mCheckBox0->SetText(text0.c_str());
    if (mCheckBox1) mCheckBox1->SetText(text1.c_str());
}

void CMsgCheckBoxWnd::OnConfirm(TNotifyUI&) {
    // The first box is tested first, so it would win if both were selected.
    if (mCheckBox0 && mCheckBox0->IsSelected()) {
        Close(1);
    } else if (mCheckBox1 && mCheckBox1->IsSelected()) {
        Close(2);
    }
}
