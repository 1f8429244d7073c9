// Containers: the plain container (children fill its inset area, or sit at their float
// positions), the vertical and horizontal layouts (children stacked with fixed sizes,
// padding and child padding; children without a size share what is left), and the tab
// layout (one child shown at a time).
#pragma once

#include <vector>

#include "toolkit/control_ui.h"

namespace DuiLib {

class CContainerUI : public CControlUI {
public:
    CContainerUI();
    ~CContainerUI() override;

    LPCTSTR GetClass() const override { return L"ContainerUI"; }
    void* GetInterface(LPCTSTR name) override;

    // Children. The container owns them (unless auto-destroy is off) and attaches them
    // to its manager when it has one.
    CControlUI* GetItemAt(int index) const;
    int GetItemIndex(CControlUI* control) const;
    bool SetItemIndex(CControlUI* control, int index);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    virtual bool Add(CControlUI* control);
    virtual bool AddAt(CControlUI* control, int index);
    // Removes (and deletes, with auto-destroy) a child; false when it is not a child.
    virtual bool Remove(CControlUI* control, bool doNotDestroy = false);
    virtual bool RemoveAt(int index, bool doNotDestroy = false);
    virtual void RemoveAll();
    void SetAutoDestroy(bool autoDestroy) { m_bAutoDestroy = autoDestroy; }

    RECT GetInset() const { return m_rcInset; }
    void SetInset(RECT rc);
    int GetChildPadding() const { return m_iChildPadding; }
    void SetChildPadding(int padding);
    bool IsMouseChildEnabled() const { return m_bMouseChildEnabled; }
    void SetMouseChildEnabled(bool enabled) { m_bMouseChildEnabled = enabled; }
    // Alignment of children narrower (vertical layout) or lower (horizontal layout) than
    // the container: DT_LEFT/DT_CENTER/DT_RIGHT and DT_TOP/DT_VCENTER/DT_BOTTOM.
    UINT GetChildAlign() const { return m_uChildAlign; }
    UINT GetChildVAlign() const { return m_uChildVAlign; }

    void SetVisible(bool visible = true) override;
    void SetInternVisible(bool visible = true) override;
    void SetEnabled(bool enabled = true) override;
    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
    void SetPos(RECT rc, bool needInvalidate = true) override;
    void Move(SIZE offset, bool needInvalidate = true) override;
    CControlUI* FindControl(FINDCONTROLPROC proc, void* data, UINT flags) override;
    bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) override;
    void DoEvent(TEventUI& event) override;

protected:
    // The inset area in pixels.
    RECT GetInsetRect() const;
    // Places a float child from its "pos" (relative to this container, scaled).
    void PlaceFloatChild(CControlUI* child);
    // Clamps a child's size to its min/max (scaled).
    SIZE ClampSize(CControlUI* child, SIZE sz) const;
    // Stacks the visible, non-float children along one axis (top to bottom when vertical,
    // left to right otherwise): fixed sizes first, the rest shared out, the last adjustable
    // child taking the remainder; across the axis each child is aligned by crossAlign
    // (DT_CENTER/DT_RIGHT when vertical, DT_VCENTER/DT_BOTTOM otherwise).
    void LayoutStacked(bool vertical, UINT crossAlign);

    std::vector<CControlUI*> m_items;
    RECT m_rcInset{0, 0, 0, 0};
    int m_iChildPadding = 0;
    UINT m_uChildAlign = DT_LEFT;
    UINT m_uChildVAlign = DT_TOP;
    bool m_bAutoDestroy = true;
    bool m_bMouseChildEnabled = true;
};

class CVerticalLayoutUI : public CContainerUI {
public:
    LPCTSTR GetClass() const override { return L"VerticalLayoutUI"; }
    void* GetInterface(LPCTSTR name) override;
    void SetPos(RECT rc, bool needInvalidate = true) override;
};

class CHorizontalLayoutUI : public CContainerUI {
public:
    LPCTSTR GetClass() const override { return L"HorizontalLayoutUI"; }
    void* GetInterface(LPCTSTR name) override;
    void SetPos(RECT rc, bool needInvalidate = true) override;
};

class CTabLayoutUI : public CContainerUI {
public:
    CTabLayoutUI();
    LPCTSTR GetClass() const override { return L"TabLayoutUI"; }
    void* GetInterface(LPCTSTR name) override;

    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control, bool doNotDestroy = false) override;
    void RemoveAll() override;
    int GetCurSel() const { return m_iCurSel; }
    // Shows child index and hides the others; sends "tabselect" (wParam new, lParam old)
    // when the selection changes. False for an index out of range.
    bool SelectItem(int index);
    bool SelectItem(CControlUI* control);
    void SetPos(RECT rc, bool needInvalidate = true) override;

private:
    int m_iCurSel = -1;
};

}  // namespace DuiLib
