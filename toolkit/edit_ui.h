// CEditUI: a one-line text box. While it has the focus a native line edit (CEditWnd, a
// QLineEdit) lies over it, so typing, selection, the clipboard and input methods (Chinese
// text) are the system's; the control keeps the text and paints it while the native edit
// is closed.
//
// Notifications (sender = the edit, wParam 0, lParam 0):
//   "setfocus", "killfocus"  the toolkit's focus change (the native edit opens and closes)
//   "textchanged"            the user changed the text in the native edit
//   "return"                 Enter in the native edit
//   "valuechangedup"         Up in the native edit, or the wheel turned away from the user
//                            over an enabled edit (the wheel then goes no further)
//   "valuechangeddown"       Down in the native edit, or the wheel turned towards the user
//   "valuechangedleft"       Left in the native edit
//   "valuechangedright"      Right in the native edit
// The arrow keys and Enter are consumed: they do not move the caret. Tab (Shift+Tab) moves
// the window's focus to the next (previous) tab stop. The edit itself never changes its
// text or any value on these keys; the window decides what a step means.
//
// Layout attributes: maxchar (default 255), readonly, numberonly (digits only), password,
// prompttext, prompttextcolor, nativebkcolor, normalimage, hotimage, focusedimage,
// disabledimage, plus the label's (font, textcolor, textpadding, align...).
#pragma once


#include <QLineEdit>
#include <QObject>
#include <QPointer>

#include "toolkit/label_ui.h"

namespace DuiLib {

class CEditWnd;

class CEditUI : public CLabelUI {
public:
    CEditUI();
    ~CEditUI() override;
    LPCTSTR GetClass() const override { return L"EditUI"; }
    void* GetInterface(LPCTSTR name) override;
    UINT GetControlFlags() const override;

    void SetText(LPCTSTR text) override;
    void SetEnabled(bool enabled = true) override;
    void SetVisible(bool visible = true) override;
    void SetInternVisible(bool visible = true) override;
    void SetPos(RECT rc, bool needInvalidate = true) override;
    void Move(SIZE offset, bool needInvalidate = true) override;
    void DoEvent(TEventUI& event) override;

    int GetMaxChar() const { return m_iMaxChar; }
    void SetMaxChar(int maxChar);
    bool IsReadOnly() const { return m_bReadOnly; }
    void SetReadOnly(bool readOnly);
    bool IsNumberOnly() const { return m_bNumberOnly; }
    void SetNumberOnly(bool numberOnly);
    bool IsPasswordMode() const { return m_bPasswordMode; }
    void SetPasswordMode(bool password);
    // Shown greyed while the text is empty (a language key is looked up at every paint).
    std::wstring GetPromptText() const;
    void SetPromptText(LPCTSTR text);
    DWORD GetNativeEditBkColor() const { return m_dwEditBkColor; }
    void SetNativeEditBkColor(DWORD color);

    // Selection, in characters; end -1 means the end of the text. Applied to the native
    // edit when it is open, else remembered until it opens (which selects all by default).
    void SetSel(long start, long end);
    void SetSelAll();
    // The native edit while the control has the focus, else null.
    CEditWnd* GetNativeWindow() const;

    void PaintStatusImage(HDC hDC) override;
    void PaintText(HDC hDC) override;

private:
    friend class CEditWnd;
    void OpenNativeEdit();
    void CloseNativeEdit();
    // The rectangle of the native edit inside the control, in window pixels.
    RECT NativeEditRect() const;
    // From the native edit.
    void OnNativeTextEdited(const std::wstring& text);
    void OnNativeClosed(CEditWnd* wnd);

    QPointer<CEditWnd> m_pWindow;
    int m_iMaxChar = 255;
    bool m_bReadOnly = false;
    bool m_bNumberOnly = false;
    bool m_bPasswordMode = false;
    bool m_bHot = false;
    long m_selStart = 0;
    long m_selEnd = -1;
    std::wstring m_sPromptText;
    DWORD m_dwPromptColor = 0xFFA0A0A0;
    DWORD m_dwEditBkColor = 0xFFFFFFFF;
    std::wstring m_sNormalImage;
    std::wstring m_sHotImage;
    std::wstring m_sFocusedImage;
    std::wstring m_sDisabledImage;
};

// The native edit of an edit control: a QLineEdit on the window's widget over the control,
// alive from the control's focus to its loss of focus. It reports the keys above to the
// control's window and passes everything else to the QLineEdit.
class CEditWnd : public QObject {
public:
    CEditWnd(CEditUI* owner, QWidget* parent);
    ~CEditWnd() override;

    // One message of the native edit: WM_KEYDOWN with a virtual key. Returns true when the
    // key is consumed (it then never reaches the QLineEdit).
    bool HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
    QLineEdit* GetLineEdit() const { return m_pEdit; }
    CEditUI* GetOwner() const { return m_pOwner; }
    // Detaches from the control and removes the native edit (deleted once the current
    // event has been handled).
    void Close();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CEditUI* m_pOwner;
    QPointer<QLineEdit> m_pEdit;
};

}  // namespace DuiLib
