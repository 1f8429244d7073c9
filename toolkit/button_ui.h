// CButtonUI: a label that can be pressed. It shows a normal, hot, pushed, focused and
// disabled look (images and colours), and Activate (a click released over the button,
// or Space/Enter while it has the focus) sends "click" to the window.
#pragma once

#include "toolkit/label_ui.h"

namespace DuiLib {

class CButtonUI : public CLabelUI {
public:
    CButtonUI();
    LPCTSTR GetClass() const override { return L"ButtonUI"; }
    void* GetInterface(LPCTSTR name) override;
    UINT GetControlFlags() const override;
    // Sends "click"; false when the button is hidden or disabled.
    bool Activate() override;
    void SetEnabled(bool enabled = true) override;
    void DoEvent(TEventUI& event) override;

    // UISTATE_* bits: hot, pushed, captured, focused, selected.
    UINT GetButtonState() const { return m_uButtonState; }

    std::wstring GetNormalImage() const { return m_sNormalImage; }
    void SetNormalImage(LPCTSTR image);
    std::wstring GetHotImage() const { return m_sHotImage; }
    void SetHotImage(LPCTSTR image);
    std::wstring GetPushedImage() const { return m_sPushedImage; }
    void SetPushedImage(LPCTSTR image);
    std::wstring GetFocusedImage() const { return m_sFocusedImage; }
    void SetFocusedImage(LPCTSTR image);
    std::wstring GetDisabledImage() const { return m_sDisabledImage; }
    void SetDisabledImage(LPCTSTR image);
    std::wstring GetHotForeImage() const { return m_sHotForeImage; }
    void SetHotForeImage(LPCTSTR image);
    DWORD GetHotBkColor() const { return m_dwHotBkColor; }
    void SetHotBkColor(DWORD color);
    DWORD GetPushedBkColor() const { return m_dwPushedBkColor; }
    void SetPushedBkColor(DWORD color);
    DWORD GetDisabledBkColor() const { return m_dwDisabledBkColor; }
    void SetDisabledBkColor(DWORD color);
    DWORD GetHotTextColor() const { return m_dwHotTextColor; }
    void SetHotTextColor(DWORD color);
    DWORD GetPushedTextColor() const { return m_dwPushedTextColor; }
    void SetPushedTextColor(DWORD color);
    DWORD GetFocusedTextColor() const { return m_dwFocusedTextColor; }
    void SetFocusedTextColor(DWORD color);

    void PaintBkColor(HDC hDC) override;
    void PaintStatusImage(HDC hDC) override;
    void PaintForeImage(HDC hDC) override;
    void PaintText(HDC hDC) override;

protected:
    UINT m_uButtonState = 0;
    std::wstring m_sNormalImage;
    std::wstring m_sHotImage;
    std::wstring m_sPushedImage;
    std::wstring m_sFocusedImage;
    std::wstring m_sDisabledImage;
    std::wstring m_sHotForeImage;
    std::wstring m_sPushedForeImage;
    DWORD m_dwHotBkColor = 0;
    DWORD m_dwPushedBkColor = 0;
    DWORD m_dwDisabledBkColor = 0;
    DWORD m_dwHotTextColor = 0;
    DWORD m_dwPushedTextColor = 0;
    DWORD m_dwFocusedTextColor = 0;
};

}  // namespace DuiLib
