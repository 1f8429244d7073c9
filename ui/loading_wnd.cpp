/*
 * Runs a busy window that its opener ends through a shared pointer slot.
 */
#include "ui/loading_wnd.h"

using namespace DuiLib;

int ShowLoadingWnd(HWND hParent, CLoadingWnd* wnd) { return CProgramWnd::OpenModal(wnd, hParent, L"loadingwnd"); }

void CloseLoadingWnd(CLoadingWnd*& holder) {
    CLoadingWnd* wnd = holder;
    // A repeated call then finds null and does nothing.
    holder = nullptr;
    if (wnd) wnd->Close(1);
}

CLoadingWnd::~CLoadingWnd() {
    if (mHolder && *mHolder == this) *mHolder = nullptr;
}

LRESULT CLoadingWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    // Windows uses the low four bits itself, hence the mask.
    if ((wParam & 0xFFF0) == SC_CLOSE) {
        bHandled = true;  // the user cannot close the window: its opener does
        return 0;
    }
    return CProgramWnd::OnSysCommand(uMsg, wParam, lParam, bHandled);
}
