// CMsgCheckBoxWnd: a message box with a title, a text and two mutually exclusive check
// boxes ("check_box_0", "check_box_1"). "confirm_btn" closes it with 1 when the first is
// selected, 2 when the second is, and does nothing while neither is; "cancel_btn", the
// close button and the system close give 0. Its layout is "XML_CHECKBOX_MSG".
#pragma once

#include <string>

#include "ui/program_wnd.h"

class CMsgCheckBoxWnd : public CProgramWnd {
public:
    DUI_DECLARE_MESSAGE_MAP(CMsgCheckBoxWnd)

public:
    CMsgCheckBoxWnd() = default;

    // Only when both texts are given: finds the two check boxes, keeps them and labels
    // them. Until then the confirm button closes nothing. (SetTitle and SetMsg come from
    // CProgramWnd.)
    void SetCheckBoxText(const std::wstring& text0, const std::wstring& text1);

protected:
    LPCTSTR GetWindowClassName() const override { return L"MsgCheckBoxWnd"; }
    std::wstring GetSkinFile() override { return L"XML_CHECKBOX_MSG"; }
    std::span<const ButtonResult> ClosingButtons() const override { return kClosing; }

private:
    static constexpr ButtonResult kClosing[] = {{L"cancel_btn", 0}};
    // "confirm_btn": 1 or 2 by the selected check box; nothing while neither is.
    void OnConfirm(DuiLib::TNotifyUI& msg);

    DuiLib::COptionUI* mCheckBox0 = nullptr;
    DuiLib::COptionUI* mCheckBox1 = nullptr;
};

// Asks which of two options to take: 1 the first, 2 the second, 0 when the box was closed
// or cancelled. title and text are language keys or ready-made texts (empty keeps the
// layout's); with an empty option text the box keeps the layout's labels and can only be
// cancelled. The equaliser manager's link operation asks the copy direction with it.
int ShowMsgCheckBoxWnd(HWND hParent, const std::wstring& title, const std::wstring& text,
                       const std::wstring& option0, const std::wstring& option1);
