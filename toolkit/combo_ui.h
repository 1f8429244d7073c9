// CComboUI: a box that shows its selected item and opens a drop-down list of its items
// in a pop-up window (CComboWnd). The items are its children (list elements, usually
// ListLabelElement), found by name through the window's paint manager like any control;
// a hidden item stays in the list (keeping its index) and is not offered in the drop-down
// nor by the arrow keys, but SelectItem still selects it.
//
// Notifications: "dropdown" when the list opens; "itemselect" (sender = the combo,
// wParam = new index, lParam = old index) when the selected index changes, by a click in
// the drop-down, Up/Down on the focused combo, or SelectItem.
//
// Layout attributes: dropboxsize ("cx,cy": the drop-down's size in layout units; 0 takes
// the combo's width and the items' height), normalimage, hotimage, pushedimage,
// focusedimage, disabledimage, textpadding, the item look of list_ui.h (itemtextcolor,
// itemselectedbkcolor, itemhotbkcolor, itemfont, itemtextpadding, itemalign...).
#pragma once

#include <memory>

#include "toolkit/list_ui.h"
#include "toolkit/popup_wnd.h"

namespace DuiLib {

class CComboUI;

class CComboWnd : public CPopupWnd {
public:
    explicit CComboWnd(CComboUI* owner) : m_pOwner(owner) {}

protected:
    LPCTSTR GetWindowClassName() const override { return L"ComboWnd"; }
    void OnItemClick(CControlUI* item) override;
    void OnDismiss() override;

private:
    friend class CComboUI;
    CComboUI* m_pOwner;
};

class CComboUI : public CContainerUI, public IListOwnerUI {
public:
    CComboUI();
    ~CComboUI() override;
    LPCTSTR GetClass() const override { return L"ComboUI"; }
    void* GetInterface(LPCTSTR name) override;
    UINT GetControlFlags() const override;

    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control, bool doNotDestroy = false) override;
    bool RemoveAt(int index, bool doNotDestroy = false) override;
    void RemoveAll() override;

    TListInfoUI* GetListInfo() override { return &m_info; }
    int GetCurSel() const override { return m_iCurSel; }
    // UISTATE_HOT while the pointer is over the closed box, as a button's state.
    UINT GetButtonState() const { return m_uButtonState; }
    // Selects item index (-1 clears); "itemselect" only when the index changes. False for
    // an index out of range or a disabled item; a hidden item is selected.
    bool SelectItem(int index, bool takeFocus = false) override;
    void ItemEvent(TEventUI& event) override;

    // Opens the drop-down (when enabled and not open); false when it cannot.
    bool Activate() override;
    // Closes the drop-down if it is open.
    void CloseDropDown();
    // The open drop-down window, or null.
    CComboWnd* GetDropWindow() const { return m_pWindow.get(); }
    SIZE GetDropBoxSize() const { return m_szDropBox; }
    void SetDropBoxSize(SIZE size);
    // The shown text: the selected item's.
    std::wstring GetText() const override;
    RECT GetTextPadding() const { return m_rcTextPadding; }
    void SetTextPadding(RECT rc);

    void SetEnabled(bool enabled = true) override;
    void SetVisible(bool visible = true) override;
    void SetInternVisible(bool visible = true) override;
    void SetPos(RECT rc, bool needInvalidate = true) override;
    // The items live in the drop-down: hit tests and tab order see only the box.
    CControlUI* FindControl(FINDCONTROLPROC proc, void* data, UINT flags) override;
    void DoEvent(TEventUI& event) override;
    bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) override;
    void PaintStatusImage(HDC hDC) override;
    void PaintText(HDC hDC) override;

private:
    friend class CComboWnd;
    void Reindex();

    TListInfoUI m_info;
    int m_iCurSel = -1;
    SIZE m_szDropBox{0, 0};
    RECT m_rcTextPadding{4, 0, 4, 0};
    UINT m_uButtonState = 0;
    std::unique_ptr<CComboWnd> m_pWindow;
    std::wstring m_sNormalImage;
    std::wstring m_sHotImage;
    std::wstring m_sPushedImage;
    std::wstring m_sFocusedImage;
    std::wstring m_sDisabledImage;
};

}  // namespace DuiLib
