// Lists: CListUI (a vertical list of rows under an optional CListHeaderUI), its rows
// CListLabelElementUI (one text) and CListContainerElementUI (a row that holds controls),
// and what combo boxes and menus share with it: the owner interface and the item look.
// The pop-up window that shows a container's items is in toolkit/popup_wnd.h.
//
// Selection: a press on a row selects it; the owner sends "itemselect" (sender = owner,
// wParam = new index, lParam = old index) only when the index changes, then the row sends
// "itemclick". A double click (or Enter on the focused row) sends "itemactivate" from the
// row. Up and Down on a focused row move the selection.
//
// Row indexes count the list elements only (not the header). A row's controls are found
// with FindSubControl (or CPaintManagerUI::FindSubControlByName).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "toolkit/container_ui.h"
#include "toolkit/label_ui.h"

namespace DuiLib {

class CPaintManagerUI;

// The look of a list's items, kept by the owner.
struct TListInfoUI {
    int nFont = -1;
    UINT uTextStyle = DT_VCENTER | DT_SINGLELINE;
    RECT rcTextPadding{4, 0, 4, 0};
    DWORD dwTextColor = 0xFF000000;
    DWORD dwBkColor = 0;
    DWORD dwSelectedTextColor = 0xFF000000;
    DWORD dwSelectedBkColor = 0xFFBAE4FF;
    DWORD dwHotTextColor = 0xFF000000;
    DWORD dwHotBkColor = 0xFFE9F5FF;
    DWORD dwDisabledTextColor = 0xFFA7A6AA;
    DWORD dwLineColor = 0;
    std::wstring sHotImage;
    std::wstring sSelectedImage;
};

class IListOwnerUI {
public:
    virtual TListInfoUI* GetListInfo() = 0;
    virtual int GetCurSel() const = 0;
    // Selects the item; "itemselect" only when the index changes. False for an index out
    // of range or an item that cannot be selected.
    virtual bool SelectItem(int index, bool takeFocus = false) = 0;
    // An input event of an item that the item leaves to its owner (keys, wheel).
    virtual void ItemEvent(TEventUI& event) = 0;

protected:
    ~IListOwnerUI() = default;
};

// What every list element has.
class IListItemUI {
public:
    virtual int GetIndex() const = 0;
    virtual void SetIndex(int index) = 0;
    virtual IListOwnerUI* GetOwner() = 0;
    virtual void SetOwner(IListOwnerUI* owner) = 0;
    virtual bool IsSelected() const = 0;
    // Changes the selected look only (the owner keeps the index).
    virtual void SetSelectedState(bool selected) = 0;
    virtual bool IsHot() const = 0;
    virtual void SetHot(bool hot) = 0;

protected:
    ~IListItemUI() = default;
};

// The item interface of a control, or null when it is no list element.
IListItemUI* AsListItem(CControlUI* control);

// Gives the list elements among items (others are passed over) owner and their indexes in
// order; the first one selected keeps its look, the others lose it. Returns the index of
// that first one, or -1.
int ReindexListItems(const std::vector<CControlUI*>& items, IListOwnerUI* owner);

// Shared painting and input of the two element kinds.
class CListElementCore {
public:
    int m_iIndex = -1;
    IListOwnerUI* m_pOwner = nullptr;
    bool m_bSelected = false;
    bool m_bHot = false;

    // Background by state (selected, hot, normal) from the owner's look.
    void PaintBackground(CControlUI* self, HDC hDC) const;
    // Handles the element's input; false when the event is not the element's.
    bool HandleEvent(CControlUI* self, TEventUI& event);
};

class CListLabelElementUI : public CLabelUI, public IListItemUI {
public:
    CListLabelElementUI();
    LPCTSTR GetClass() const override { return L"ListLabelElementUI"; }
    void* GetInterface(LPCTSTR name) override;
    UINT GetControlFlags() const override;
    bool Activate() override;

    int GetIndex() const override { return m_core.m_iIndex; }
    void SetIndex(int index) override { m_core.m_iIndex = index; }
    IListOwnerUI* GetOwner() override { return m_core.m_pOwner; }
    void SetOwner(IListOwnerUI* owner) override { m_core.m_pOwner = owner; }
    bool IsSelected() const override { return m_core.m_bSelected; }
    void SetSelectedState(bool selected) override;
    bool IsHot() const override { return m_core.m_bHot; }
    void SetHot(bool hot) override;
    // Selects this item through its owner.
    bool Select(bool select = true);

    SIZE EstimateSize(SIZE available) override;
    void DoEvent(TEventUI& event) override;
    void PaintBkColor(HDC hDC) override;
    void PaintText(HDC hDC) override;

private:
    CListElementCore m_core;
};

class CListContainerElementUI : public CHorizontalLayoutUI, public IListItemUI {
public:
    CListContainerElementUI();
    LPCTSTR GetClass() const override { return L"ListContainerElementUI"; }
    void* GetInterface(LPCTSTR name) override;
    UINT GetControlFlags() const override;
    bool Activate() override;

    int GetIndex() const override { return m_core.m_iIndex; }
    void SetIndex(int index) override { m_core.m_iIndex = index; }
    IListOwnerUI* GetOwner() override { return m_core.m_pOwner; }
    void SetOwner(IListOwnerUI* owner) override { m_core.m_pOwner = owner; }
    bool IsSelected() const override { return m_core.m_bSelected; }
    void SetSelectedState(bool selected) override;
    bool IsHot() const override { return m_core.m_bHot; }
    void SetHot(bool hot) override;
    bool Select(bool select = true);

    // The control of this row with that name (the row itself included), or null.
    CControlUI* FindSubControl(const std::wstring& name);

    void DoEvent(TEventUI& event) override;
    void PaintBkColor(HDC hDC) override;

protected:
    CListElementCore m_core;
};

class CListHeaderItemUI : public CLabelUI {
public:
    CListHeaderItemUI();
    LPCTSTR GetClass() const override { return L"ListHeaderItemUI"; }
    void* GetInterface(LPCTSTR name) override;
    void PaintBorder(HDC hDC) override;

private:
    DWORD m_dwSepColor = 0xFFC0C0C0;
};

class CListHeaderUI : public CHorizontalLayoutUI {
public:
    CListHeaderUI();
    LPCTSTR GetClass() const override { return L"ListHeaderUI"; }
    void* GetInterface(LPCTSTR name) override;
};

class CListUI : public CVerticalLayoutUI, public IListOwnerUI {
public:
    CListUI();
    LPCTSTR GetClass() const override { return L"ListUI"; }
    void* GetInterface(LPCTSTR name) override;

    // Rows (list elements) only; the header is apart. These hide the container's forms.
    int GetCount() const;
    CControlUI* GetItemAt(int index) const;
    CListHeaderUI* GetHeader() const;

    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control, bool doNotDestroy = false) override;
    bool RemoveAt(int index, bool doNotDestroy = false) override;
    void RemoveAll() override;

    TListInfoUI* GetListInfo() override { return &m_info; }
    int GetCurSel() const override { return m_iCurSel; }
    bool SelectItem(int index, bool takeFocus = false) override;
    void ItemEvent(TEventUI& event) override;
    void DoEvent(TEventUI& event) override;

protected:
    void Reindex();
    std::vector<CControlUI*> Rows() const;

    TListInfoUI m_info;
    int m_iCurSel = -1;
};

// Registers the item look attributes ("itemfont", "itemtextcolor", "itemselectedbkcolor"...)
// through reg; changed runs after each.
void RegisterListInfoAttributes(TListInfoUI& info,
                                const std::function<void(LPCTSTR, CControlUI::Getter, CControlUI::Setter)>& reg,
                                const std::function<void()>& changed);

}  // namespace DuiLib
