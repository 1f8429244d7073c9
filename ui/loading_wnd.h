// CLoadingWnd: the busy window shown modally while a long device operation runs. Only its
// opener closes it: the system close command and the window's buttons do nothing, so the
// opener's wait cannot be cut short and the opener never closes a window that is gone.
//
// The opener keeps the pointer in a slot that the window clears when it goes:
//
//     mLoadingWnd = new CLoadingWnd(&mLoadingWnd);      // on WM_SHOW_LOADING
//     ShowLoadingWnd(m_hWnd, mLoadingWnd);              // returns once it has closed
//
//     CloseLoadingWnd(mLoadingWnd);                     // on WM_CLOSE_LOADING
//
// Its layout is "XML_LOADING".
#pragma once

#include "ui/program_wnd.h"

class CLoadingWnd : public CProgramWnd {
public:
    // holder, when given, is where the opener keeps this window's pointer; it is set to
    // null when the object goes (if it still points here). SetTitle and SetMsg (from
    // CProgramWnd) replace the layout's "MessageTitle" and "MessageText".
    explicit CLoadingWnd(CLoadingWnd** holder = nullptr) : mHolder(holder) {}
    ~CLoadingWnd() override;

protected:
    LPCTSTR GetWindowClassName() const override { return L"LoadingWnd"; }
    std::wstring GetSkinFile() override { return L"XML_LOADING"; }
    // The window's buttons close nothing: the operation it waits for decides.
    void OnClick(DuiLib::TNotifyUI&) override {}
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

private:
    CLoadingWnd** mHolder = nullptr;
};

// Creates wnd's window over hParent with the name "loadingwnd", centres it and runs its
// modal loop; returns the loop's result (1 when the opener closed it) once the window has
// gone, 0 at once when wnd is null or its window cannot be created (wnd is then deleted).
// wnd deletes itself when its window is destroyed.
int ShowLoadingWnd(HWND hParent, CLoadingWnd* wnd);

// The opener's close: closes the window held in holder with result 1 and clears holder.
// Nothing when holder is null (no loading window, or it has gone already).
void CloseLoadingWnd(CLoadingWnd*& holder);
