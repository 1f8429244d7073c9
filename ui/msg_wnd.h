// CMsgWnd: the program's message box, a modal dialog with a title, a text and up to three
// buttons ("confirm_btn" 1, "cancel_btn" 0, "third_btn" 2; the close button and every
// other way of closing give 0). Its layout is "XML_MSG". The opening functions may be
// called from a worker thread: the box then runs on the user-interface thread and the
// worker waits for its result.
#pragma once

#include <array>
#include <string>

#include "toolkit/duilib.h"

class CMsgWnd : public DuiLib::WindowImplBase {
public:
    DUI_DECLARE_MESSAGE_MAP(CMsgWnd)

public:
    CMsgWnd() = default;

    // A question with the layout's buttons ("confirm_btn" and "cancel_btn"): 1 for
    // "confirm_btn", 0 otherwise. title and text are language keys or ready-made texts; an
    // empty one leaves the layout's text.
    static int MessageBox(HWND hParent, const std::wstring& title, const std::wstring& text);
    // The same with the button labels: count 1 shows "confirm_btn" alone, 2 relabels
    // "cancel_btn" too, 3 also shows "third_btn" (result 2).
    static int MessageBoxWithButtons(HWND hParent, const std::wstring& title, const std::wstring& text,
                                     const std::array<std::wstring, 3>& labels, int count);

    // Each skips a control the layout lacks.
    void SetTitle(const std::wstring& title);
    void SetMsg(const std::wstring& text);
    void SetButtons(const std::array<std::wstring, 3>& labels, int count);

protected:
    LPCTSTR GetWindowClassName() const override { return L"MsgWnd"; }
    void OnFinalMessage(HWND hWnd) override;
    void InitWindow() override;
    void OnClick(DuiLib::TNotifyUI& msg) override;
    std::wstring GetSkinFile() override { return L"XML_MSG"; }

private:
    // Creates the window over hParent, centred; null when it could not be created.
    static CMsgWnd* Open(HWND hParent);

    DuiLib::CButtonUI* mCloseBtn = nullptr;
    DuiLib::CButtonUI* mMaxBtn = nullptr;
    DuiLib::CButtonUI* mRestoreBtn = nullptr;
    DuiLib::CButtonUI* mMinBtn = nullptr;
    DuiLib::CButtonUI* mMenuBtn = nullptr;
};
