// Text controls: CLabelUI (one line by default, aligned in its rectangle) and CTextUI
// (word-wrapped). Texts that begin with "${" are language keys, looked up at every paint.
#pragma once

#include "toolkit/control_ui.h"

namespace DuiLib {

class CLabelUI : public CControlUI {
public:
    CLabelUI();
    LPCTSTR GetClass() const override { return L"LabelUI"; }
    void* GetInterface(LPCTSTR name) override;
    void SetText(LPCTSTR text) override;

    // DT_* flags of the text (default DT_VCENTER | DT_SINGLELINE, left aligned).
    UINT GetTextStyle() const { return m_uTextStyle; }
    void SetTextStyle(UINT style);
    // Font index of the layout's font table; -1 is the default font.
    int GetFont() const { return m_iFont; }
    void SetFont(int index);
    DWORD GetTextColor() const { return m_dwTextColor; }
    void SetTextColor(DWORD color);
    DWORD GetDisabledTextColor() const { return m_dwDisabledTextColor; }
    void SetDisabledTextColor(DWORD color);
    // Insets of the text inside the control, in layout units.
    RECT GetTextPadding() const { return m_rcTextPadding; }
    void SetTextPadding(RECT rc);
    bool GetAutoCalcWidth() const { return m_bAutoCalcWidth; }
    void SetAutoCalcWidth(bool autoCalc);

    SIZE EstimateSize(SIZE available) override;
    void PaintText(HDC hDC) override;

protected:
    // Draws the shown text in the text rectangle with the given colour.
    void DrawLabelText(HDC hDC, DWORD color, int font);
    DWORD ResolveTextColor(DWORD color) const;

    UINT m_uTextStyle = DT_VCENTER | DT_SINGLELINE;
    int m_iFont = -1;
    DWORD m_dwTextColor = 0;
    DWORD m_dwDisabledTextColor = 0;
    RECT m_rcTextPadding{0, 0, 0, 0};
    bool m_bAutoCalcWidth = false;
};

class CTextUI : public CLabelUI {
public:
    CTextUI();
    LPCTSTR GetClass() const override { return L"TextUI"; }
    void* GetInterface(LPCTSTR name) override;
};

}  // namespace DuiLib
