/*
 * Builds a box, sets its texts and, if asked, its buttons, then runs it modally and hands back the
 * answer. Both entry points do all of this inside RunOnUiThread, and the answer returns through a
 * local captured by reference.
 */
#include "ui/msg_wnd.h"

using namespace DuiLib;

CMsgWnd* CMsgWnd::OpenBox(HWND hParent, const std::wstring& title, const std::wstring& text) {
    auto* wnd = new CMsgWnd;
    if (!CProgramWnd::Open(wnd, hParent, L"msgwnd")) return nullptr;
    wnd->SetTitle(title);
    wnd->SetMsg(text);
    return wnd;
}

int CMsgWnd::MessageBox(HWND hParent, const std::wstring& title, const std::wstring& text) {
    // Stays 0 when the box cannot be opened, since RunModal returns 0 for a null window.
    int result = 0;
    // Windows live on the user-interface thread; a worker's box runs there while it waits.
    RunOnUiThread([&] { result = RunModal(OpenBox(hParent, title, text)); });
    return result;
}

int CMsgWnd::MessageBoxWithButtons(HWND hParent, const std::wstring& title, const std::wstring& text,
                                   const std::array<std::wstring, 3>& labels, int count) {
    int result = 0;
    RunOnUiThread([&] {
        CMsgWnd* wnd = OpenBox(hParent, title, text);
        if (!wnd) return;
        wnd->SetButtons(labels, count);
        result = RunModal(wnd);
    });
    return result;
}

// With count 1, labels[1] and labels[2] are ignored and the cancel button is hidden; with count 2
// only labels[2] is ignored.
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
