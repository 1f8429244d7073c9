// COptionUI: a button with a selected state. Options that share a "group" name in one
// window form a radio group (selecting one deselects the others); an option without a
// group toggles. CCheckBoxUI is an option with check-box names.
//
// Notifications: a click sends "click" and then "selectchanged" from the option whose
// state changed to selected (or toggled); the options of a group that lose their
// selection to it send nothing. Selected(on, true) changes the state without any
// notification.
#pragma once

#include "toolkit/button_ui.h"

namespace DuiLib {

class COptionUI : public CButtonUI {
public:
    COptionUI();
    ~COptionUI() override;
    LPCTSTR GetClass() const override { return L"OptionUI"; }
    void* GetInterface(LPCTSTR name) override;
    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;

    bool Activate() override;
    void SetEnabled(bool enabled = true) override;

    std::wstring GetGroup() const { return m_sGroupName; }
    void SetGroup(LPCTSTR group);
    bool IsSelected() const { return m_bSelected; }
    // Sets the selected state; with noNotify true no "selectchanged" is sent.
    virtual void Selected(bool selected, bool noNotify = false);

    std::wstring GetSelectedImage() const { return m_sSelectedImage; }
    void SetSelectedImage(LPCTSTR image);
    std::wstring GetSelectedHotImage() const { return m_sSelectedHotImage; }
    void SetSelectedHotImage(LPCTSTR image);
    DWORD GetSelectedTextColor() const { return m_dwSelectedTextColor; }
    void SetSelectedTextColor(DWORD color);
    DWORD GetSelectedBkColor() const { return m_dwSelectedBkColor; }
    void SetSelectedBkColor(DWORD color);
    // The text shown while selected (a language key is looked up at every paint); empty
    // shows the normal text.
    std::wstring GetSelectedText() const;
    void SetSelectedText(LPCTSTR text);

    void PaintBkColor(HDC hDC) override;
    void PaintStatusImage(HDC hDC) override;
    void PaintForeImage(HDC hDC) override;
    void PaintText(HDC hDC) override;

protected:
    bool m_bSelected = false;
    std::wstring m_sGroupName;
    std::wstring m_sSelectedImage;
    std::wstring m_sSelectedHotImage;
    std::wstring m_sSelectedPushedImage;
    std::wstring m_sSelectedForeImage;
    std::wstring m_sSelectedText;
    DWORD m_dwSelectedTextColor = 0;
    DWORD m_dwSelectedBkColor = 0;
};

class CCheckBoxUI : public COptionUI {
public:
    LPCTSTR GetClass() const override { return L"CheckBoxUI"; }
    void* GetInterface(LPCTSTR name) override;
    void SetCheck(bool check, bool noNotify = false) { Selected(check, noNotify); }
    bool GetCheck() const { return IsSelected(); }
};

}  // namespace DuiLib
