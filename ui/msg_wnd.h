// CMsgWnd: the program's message box, a modal dialog with a title, a text and up to three
// buttons ("confirm_btn" 1, "cancel_btn" 0, "third_btn" 2; the close button and every
// other way of closing give 0). Its layout is "XML_MSG". The opening functions may be
// called from a worker thread: the box then runs on the user-interface thread and the
// worker waits for its result.
#pragma once

#include <array>
#include <string>

#include "ui/program_wnd.h"

class CMsgWnd : public CProgramWnd {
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

    // Skips a control the layout lacks. (SetTitle and SetMsg come from CProgramWnd.)
    void SetButtons(const std::array<std::wstring, 3>& labels, int count);

protected:
    LPCTSTR GetWindowClassName() const override { return L"MsgWnd"; }
    std::wstring GetSkinFile() override { return L"XML_MSG"; }
    std::span<const ButtonResult> ClosingButtons() const override { return kAnswerButtons; }

private:
    // Opens a box over hParent by the opening sequence, with the title and text set.
    static CMsgWnd* OpenBox(HWND hParent, const std::wstring& title, const std::wstring& text);
};
