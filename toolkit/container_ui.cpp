/*
 * Holds child controls in one ordered list and gives them their place, visibility, painting and
 * hit testing; the layouts and the tab container differ mainly in how SetPos divides the area.
 * Each SetPos first lets CControlUI take the new rectangle, then works out the inset area from
 * m_rcItem and passes rectangles down to the visible children. List order matters throughout: it
 * is the stacking order, the paint order and the tab index. Changes to children or spacing call
 * NeedUpdate rather than laying out at once, so positions are not current until the next SetPos.
 */
#include "toolkit/container_ui.h"

#include <algorithm>

#include <QPainter>

#include "toolkit/paint_manager.h"

namespace DuiLib {

namespace {

// Words accepted by childalign. LayoutStacked compares the value by equality, not by bits, and
// treats anything but centre and right as the leading edge.
const std::vector<std::pair<UINT, LPCTSTR>>& AlignNames() {
    static const std::vector<std::pair<UINT, LPCTSTR>> names = {
        {DT_LEFT, L"left"}, {DT_CENTER, L"center"}, {DT_RIGHT, L"right"}};
    return names;
}

const std::vector<std::pair<UINT, LPCTSTR>>& VAlignNames() {
    static const std::vector<std::pair<UINT, LPCTSTR>> names = {
        {DT_TOP, L"top"}, {DT_VCENTER, L"vcenter"}, {DT_BOTTOM, L"bottom"}};
    return names;
}

}  // namespace

// The getters and setters capture this. The inset and padding setters go through SetInset and
// SetChildPadding for their range checks, while the two alignments are written straight to the
// fields and so need their own NeedUpdate.
CContainerUI::CContainerUI() {
    RegisterAttribute(L"inset", [this] { return FormatRect(m_rcInset); },
                      RectSetter([this](RECT rc) { SetInset(rc); }));
    RegisterAttribute(L"childpadding", [this] { return std::to_wstring(m_iChildPadding); },
                      LayoutIntSetter([this](int v) { SetChildPadding(v); }));
    RegisterAttribute(L"mousechild", [this] { return BoolText(m_bMouseChildEnabled); },
                      BoolSetter([this](bool v) { SetMouseChildEnabled(v); }));
    RegisterEnumAttribute<UINT>(L"childalign", AlignNames(), [this] { return m_uChildAlign; },
                                [this](UINT v) {
                                    m_uChildAlign = v;
                                    NeedUpdate();
                                });
    RegisterEnumAttribute<UINT>(L"childvalign", VAlignNames(), [this] { return m_uChildVAlign; },
                                [this](UINT v) {
                                    m_uChildVAlign = v;
                                    NeedUpdate();
                                });
}

// With auto-destroy off the children outlive the container, and whoever turned it off has to
// delete them.
CContainerUI::~CContainerUI() {
    if (m_bAutoDestroy) {
        for (CControlUI* c : m_items) delete c;
    }
    m_items.clear();
}

// Tries its own name, then asks the base, so a derived class also answers to the names of its
// bases. The result is an untyped pointer to this class: cast it back to exactly the class that
// was named.
void* CContainerUI::GetInterface(LPCTSTR name) {
    if (NameIs(name, L"Container")) return this;
    return CControlUI::GetInterface(name);
}

CControlUI* CContainerUI::GetItemAt(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_items[static_cast<std::size_t>(index)];
}

int CContainerUI::GetItemIndex(CControlUI* control) const {
    auto it = std::find(m_items.begin(), m_items.end(), control);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

// The index is the final position, counted after the child has been taken out: moving A to 2 in A,
// B, C gives B, C, A. That is why index must be below GetCount() here, while AddAt also accepts
// GetCount() itself.
bool CContainerUI::SetItemIndex(CControlUI* control, int index) {
    int old = GetItemIndex(control);
    if (old < 0 || index < 0 || index >= GetCount()) return false;
    m_items.erase(m_items.begin() + old);
    m_items.insert(m_items.begin() + index, control);
    NeedUpdate();
    return true;
}

bool CContainerUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

// On false nothing was inserted and the caller still owns the control. Null, an index outside
// 0..GetCount() and a control already in the list are refused; a duplicate entry would be deleted
// twice by the destructor.
bool CContainerUI::AddAt(CControlUI* control, int index) {
    if (!control || index < 0 || index > GetCount()) return false;
    if (GetItemIndex(control) >= 0) return false;
    m_items.insert(m_items.begin() + index, control);
    // With a manager, the child is attached through InitControls. Without one only the parent link
    // is set, and the manager arrives later through SetManager.
    if (m_pManager) {
        m_pManager->InitControls(control, this);
    } else {
        control->SetManager(nullptr, this, false);
    }
    control->SetInternVisible(IsVisible());
    NeedUpdate();
    return true;
}

bool CContainerUI::Remove(CControlUI* control, bool doNotDestroy) {
    int i = GetItemIndex(control);
    if (i < 0) return false;
    return RemoveAt(i, doNotDestroy);
}

bool CContainerUI::RemoveAt(int index, bool doNotDestroy) {
    CControlUI* c = GetItemAt(index);
    if (!c) return false;
    // The child leaves the list before the manager is told and before the delete, so m_items never
    // holds a dangling pointer. ReapObjects has to come before the delete because it is handed the
    // live object.
    m_items.erase(m_items.begin() + index);
    if (m_pManager) m_pManager->ReapObjects(c);
    if (m_bAutoDestroy && !doNotDestroy) delete c;
    NeedUpdate();
    return true;
}

void CContainerUI::RemoveAll() {
    std::vector<CControlUI*> items;
    // The list is emptied first, so code that runs while a child is reaped or deleted sees an
    // empty container instead of half-deleted children.
    items.swap(m_items);
    for (CControlUI* c : items) {
        if (m_pManager) m_pManager->ReapObjects(c);
        if (m_bAutoDestroy) delete c;
    }
    NeedUpdate();
}

void CContainerUI::SetInset(RECT rc) {
    // A rectangle outside the layout limits is dropped silently and the old inset stays; an equal
    // one causes no new layout.
    if (!IsLayoutRect(rc) || m_rcInset == rc) return;
    m_rcInset = rc;
    NeedUpdate();
}

void CContainerUI::SetChildPadding(int padding) {
    if (!IsLayoutValue(padding) || padding == m_iChildPadding) return;
    m_iChildPadding = padding;
    NeedUpdate();
}

void CContainerUI::SetVisible(bool visible) {
    if (m_bVisible == visible) return;
    CControlUI::SetVisible(visible);
    // Children receive the container's resulting IsVisible(), read after the base call, not the
    // raw argument.
    for (CControlUI* c : m_items) c->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool visible) {
    CControlUI::SetInternVisible(visible);
    for (CControlUI* c : m_items) c->SetInternVisible(IsVisible());
}

// The children's own enabled state is not touched. A disabled container instead cuts off its whole
// subtree in FindControl when UIFIND_ENABLED is set.
void CContainerUI::SetEnabled(bool enabled) { CControlUI::SetEnabled(enabled); }

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    for (CControlUI* c : m_items) c->SetManager(manager, this, init);
    CControlUI::SetManager(manager, parent, init);
}

RECT CContainerUI::GetInsetRect() const {
    RECT inset = ScaleRect(m_rcInset);
    RECT rc = m_rcItem;
    rc.left += inset.left;
    rc.top += inset.top;
    rc.right -= inset.right;
    rc.bottom -= inset.bottom;
    // Insets larger than the control collapse the area to zero size instead of inverting it: a
    // width of 10 with 8 on both sides gives left 8 and right 2, so right becomes 8.
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

// The maximum is applied after the minimum, so it wins when the two conflict.
SIZE CContainerUI::ClampSize(CControlUI* child, SIZE sz) const {
    int minW = Scale(child->GetMinWidth()), maxW = Scale(child->GetMaxWidth());
    int minH = Scale(child->GetMinHeight()), maxH = Scale(child->GetMaxHeight());
    if (sz.cx < minW) sz.cx = minW;
    if (sz.cx > maxW) sz.cx = maxW;
    if (sz.cy < minH) sz.cy = minH;
    if (sz.cy > maxH) sz.cy = maxH;
    return sz;
}

void CContainerUI::PlaceFloatChild(CControlUI* child) {
    RECT pos = ScaleRect(child->GetFloatPos());
    SIZE sz = child->EstimateSize(SIZE{GetWidth(), GetHeight()});
    // A float position without a positive width or height supplies only the corner, and the
    // estimated size fills in: 10,10,0,0 gives cx = -10, so sz.cx is used. The offset counts from
    // the container's edge, not from its inset.
    int cx = pos.right - pos.left;
    int cy = pos.bottom - pos.top;
    if (cx <= 0) cx = sz.cx;
    if (cy <= 0) cy = sz.cy;
    RECT rc{m_rcItem.left + pos.left, m_rcItem.top + pos.top, m_rcItem.left + pos.left + cx,
            m_rcItem.top + pos.top + cy};
    child->SetPos(rc, false);
}

void CContainerUI::SetPos(RECT rc, bool needInvalidate) {
    CControlUI::SetPos(rc, needInvalidate);
    RECT inner = GetInsetRect();
    for (CControlUI* c : m_items) {
        if (!c->IsVisible()) continue;
        if (c->IsFloat()) {
            PlaceFloatChild(c);
            continue;
        }
        RECT pad = ScaleRect(c->GetPadding());
        RECT r{inner.left + pad.left, inner.top + pad.top, inner.right - pad.right, inner.bottom - pad.bottom};
        SIZE sz = c->EstimateSize(SIZE{r.right - r.left, r.bottom - r.top});
        // An estimate of 0 means no fixed size, so the child keeps the full padded area. Children
        // are not stacked here: each starts at the same inner corner and they may overlap.
        if (sz.cx > 0) r.right = r.left + sz.cx;
        if (sz.cy > 0) r.bottom = r.top + sz.cy;
        c->SetPos(r, false);
    }
}

// Shifts the whole subtree without a new layout, hidden children included, so they keep their
// place relative to the container.
void CContainerUI::Move(SIZE offset, bool needInvalidate) {
    CControlUI::Move(offset, needInvalidate);
    for (CControlUI* c : m_items) c->Move(offset, false);
}

CControlUI* CContainerUI::FindControl(FINDCONTROLPROC proc, void* data, UINT flags) {
    if ((flags & UIFIND_VISIBLE) != 0 && !IsVisible()) return nullptr;
    if ((flags & UIFIND_ENABLED) != 0 && !IsEnabled()) return nullptr;
    // With UIFIND_HITTEST, data must point to a POINT. Since a miss ends the search here, children
    // reaching outside the container cannot be hit there.
    if ((flags & UIFIND_HITTEST) != 0 && !PtInRect(&m_rcItem, *static_cast<const POINT*>(data))) return nullptr;
    if ((flags & UIFIND_ME_FIRST) != 0) {
        if (CControlUI* r = CControlUI::FindControl(proc, data, flags)) return r;
    }
    // Turning mousechild off hides the children from hit tests only; searches without
    // UIFIND_HITTEST still reach them.
    bool searchChildren = (flags & UIFIND_HITTEST) == 0 || m_bMouseChildEnabled;
    if (searchChildren) {
        if ((flags & UIFIND_TOP_FIRST) != 0) {
            // Painting runs forward through the list, so the last child lies on top and the
            // backward walk meets it first.
            for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
                if (CControlUI* r = (*it)->FindControl(proc, data, flags)) return r;
            }
        } else {
            for (CControlUI* c : m_items) {
                if (CControlUI* r = c->FindControl(proc, data, flags)) return r;
            }
        }
    }
    if ((flags & UIFIND_ME_FIRST) == 0) return CControlUI::FindControl(proc, data, flags);
    return nullptr;
}

// False means painting stopped at pStopControl and callers must stop too; lying outside the paint
// area counts as success.
bool CContainerUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
    RECT rcTemp;
    if (!IntersectRect(&rcTemp, &rcPaint, &m_rcItem)) return true;
    if (!CControlUI::DoPaint(hDC, rcPaint, pStopControl)) return false;
    if (hDC) {
        // The clip applies to children only, as the container has painted itself already. It is
        // intersected with the clip in force, so nested containers can only narrow it.
        hDC->save();
        hDC->setClipRect(QRect(rcTemp.left, rcTemp.top, rcTemp.right - rcTemp.left, rcTemp.bottom - rcTemp.top),
                         Qt::IntersectClip);
    }
    bool go = true;
    for (CControlUI* c : m_items) {
        if (!c->IsVisible()) continue;
        RECT rcChild;
        RECT pos = c->GetPos();
        if (!IntersectRect(&rcChild, &rcTemp, &pos)) continue;
        if (!c->Paint(hDC, rcTemp, pStopControl)) {
            // Leaves by break rather than return, so that the restore below still balances the
            // save.
            go = false;
            break;
        }
    }
    if (hDC) hDC->restore();
    return go;
}

void CContainerUI::DoEvent(TEventUI& event) { CControlUI::DoEvent(event); }

void* CVerticalLayoutUI::GetInterface(LPCTSTR name) {
    if (NameIs(name, L"VerticalLayout")) return this;
    return CContainerUI::GetInterface(name);
}

namespace {

// Sizes and rectangles seen along a layout's axis: "main" is the stacking direction,
// "cross" the other one.
struct AxisView {
    bool vertical;
    int& Main(SIZE& s) const { return vertical ? s.cy : s.cx; }
    int& Cross(SIZE& s) const { return vertical ? s.cx : s.cy; }
    int MainLead(const RECT& r) const { return vertical ? r.top : r.left; }
    int MainTrail(const RECT& r) const { return vertical ? r.bottom : r.right; }
    int CrossLead(const RECT& r) const { return vertical ? r.left : r.top; }
    int CrossTrail(const RECT& r) const { return vertical ? r.right : r.bottom; }
    // Takes positions by axis but the size as plain width and height: Make(10, 5, {30, 20}) is {5,
    // 10, 35, 30} when vertical and {10, 5, 40, 25} when horizontal.
    RECT Make(int mainPos, int crossPos, SIZE sz) const {
        return vertical ? RECT{crossPos, mainPos, crossPos + sz.cx, mainPos + sz.cy}
                        : RECT{mainPos, crossPos, mainPos + sz.cx, crossPos + sz.cy};
    }
};

}  // namespace

// Works in two passes over the same children. The first sums fixed sizes, paddings and gaps and
// counts the children whose main size is 0; the second shares out what is left and places each
// child. Both must skip the same children, or the shares would not match the space.
void CContainerUI::LayoutStacked(bool vertical, UINT crossAlign) {
    const AxisView axis{vertical};
    RECT inner = GetInsetRect();
    const int width = inner.right - inner.left;
    const int height = inner.bottom - inner.top;
    const int mainExtent = vertical ? height : width;
    const int crossExtent = vertical ? width : height;
    const UINT crossCentre = vertical ? DT_CENTER : DT_VCENTER;
    const UINT crossEnd = vertical ? DT_RIGHT : DT_BOTTOM;
    const int childPadding = Scale(m_iChildPadding);

    // Sums run in 64 bits: each child is bounded by the layout numbers, but a long list of
    // them is not.
    int adjustables = 0, counted = 0;
    long long fixedSum = 0;
    for (CControlUI* c : m_items) {
        if (!c->IsVisible() || c->IsFloat()) continue;
        RECT pad = ScaleRect(c->GetPadding());
        SIZE sz = c->EstimateSize(SIZE{width, height});
        if (axis.Main(sz) == 0) {
            ++adjustables;
        } else {
            SIZE clamped = ClampSize(c, sz);
            fixedSum += axis.Main(clamped);
        }
        fixedSum += axis.MainLead(pad) + axis.MainTrail(pad);
        ++counted;
    }
    if (counted > 1) fixedSum += static_cast<long long>(counted - 1) * childPadding;
    // For an extent of 101, one fixed child of 30, two adjustable ones and a child padding of 5,
    // fixedSum is 30 + 10 = 40 and spare 61: the shares are 30 and 31. When the fixed part is
    // already too long, spare is 0 and the stack runs past the end.
    const long long spare = std::max(0LL, mainExtent - fixedSum);
    const int expand = adjustables > 0 ? static_cast<int>(spare / adjustables) : 0;
    const int remainder =
        adjustables > 0 ? static_cast<int>(spare - static_cast<long long>(expand) * adjustables) : 0;

    // Children past this far down the axis are placed there: out of sight on any screen.
    constexpr long long kFarthest = 1LL << 29;
    long long pos = axis.MainLead(inner);
    int adjusted = 0;
    for (CControlUI* c : m_items) {
        if (!c->IsVisible()) continue;
        if (c->IsFloat()) {
            PlaceFloatChild(c);
            continue;
        }
        RECT pad = ScaleRect(c->GetPadding());
        SIZE sz = c->EstimateSize(SIZE{width, height});
        if (axis.Main(sz) == 0) {
            ++adjusted;
            axis.Main(sz) = expand + (adjusted == adjustables ? remainder : 0);
        }
        const int avail = crossExtent - axis.CrossLead(pad) - axis.CrossTrail(pad);
        // Across the axis, 0 means fill and larger sizes are cut to the padded space. ClampSize
        // follows, so a minimum size can still exceed it.
        if (axis.Cross(sz) == 0 || axis.Cross(sz) > avail) axis.Cross(sz) = std::max(0, avail);
        sz = ClampSize(c, sz);
        int cross = axis.CrossLead(inner) + axis.CrossLead(pad);
        if (crossAlign == crossCentre) {
            // Centring uses the full cross extent; the child's padding limits its size but does
            // not shift it. A child of 40 in 100 starts at 30.
            cross = axis.CrossLead(inner) + (crossExtent - axis.Cross(sz)) / 2;
        } else if (crossAlign == crossEnd) {
            cross = axis.CrossTrail(inner) - axis.CrossTrail(pad) - axis.Cross(sz);
        }
        // The clamp keeps the 64-bit position within int range before the cast.
        const int lead = static_cast<int>(std::clamp(pos + axis.MainLead(pad), -kFarthest, kFarthest));
        c->SetPos(axis.Make(lead, cross, sz), false);
        // Advances by the clamped size, so the next child follows the space really taken.
        pos += static_cast<long long>(axis.MainLead(pad)) + axis.Main(sz) + axis.MainTrail(pad) + childPadding;
    }
}

void CVerticalLayoutUI::SetPos(RECT rc, bool needInvalidate) {
    CControlUI::SetPos(rc, needInvalidate);
    LayoutStacked(true, m_uChildAlign);
}

void* CHorizontalLayoutUI::GetInterface(LPCTSTR name) {
    if (NameIs(name, L"HorizontalLayout")) return this;
    return CContainerUI::GetInterface(name);
}

void CHorizontalLayoutUI::SetPos(RECT rc, bool needInvalidate) {
    CControlUI::SetPos(rc, needInvalidate);
    LayoutStacked(false, m_uChildVAlign);
}

CTabLayoutUI::CTabLayoutUI() {
    RegisterAttribute(L"selectedid", [this] { return std::to_wstring(m_iCurSel); }, [this](std::wstring_view v) {
        int n = 0;
        // Negative or unparsable values are refused. With selectedid 2 set before any child
        // exists, the first two children are added hidden and the third is shown.
        if (!ParseInt(v, n) || n < 0) return false;
        if (n < GetCount()) return SelectItem(n);
        m_iCurSel = n;  // children come after the attribute; applied as they are added
        return true;
    });
}

void* CTabLayoutUI::GetInterface(LPCTSTR name) {
    if (NameIs(name, L"TabLayout")) return this;
    return CContainerUI::GetInterface(name);
}

bool CTabLayoutUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

// Reapplies visibility to the whole list, since an insertion shifts the indexes behind it. Without
// an earlier selection the first child added becomes the selected one.
bool CTabLayoutUI::AddAt(CControlUI* control, int index) {
    if (!CContainerUI::AddAt(control, index)) return false;
    if (m_iCurSel < 0) m_iCurSel = 0;
    for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == m_iCurSel);
    return true;
}

bool CTabLayoutUI::Remove(CControlUI* control, bool doNotDestroy) {
    int i = GetItemIndex(control);
    if (i < 0) return false;
    bool ok = CContainerUI::RemoveAt(i, doNotDestroy);
    if (GetCount() == 0) {
        m_iCurSel = -1;
    } else {
        // Keeps the index inside the shortened list: with three children and index 2 selected,
        // removing one leaves index 1. No notification is sent.
        if (m_iCurSel >= GetCount()) m_iCurSel = GetCount() - 1;
        for (int k = 0; k < GetCount(); ++k) GetItemAt(k)->SetVisible(k == m_iCurSel);
    }
    return ok;
}

void CTabLayoutUI::RemoveAll() {
    m_iCurSel = -1;
    CContainerUI::RemoveAll();
}

bool CTabLayoutUI::SelectItem(int index) {
    if (index < 0 || index >= GetCount()) return false;
    // Selecting the current index succeeds without a notification or a new layout.
    if (index == m_iCurSel) return true;
    int old = m_iCurSel;
    m_iCurSel = index;
    for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == index);
    // SetPos places only the visible child, so the newly shown one needs a layout pass to get its
    // rectangle.
    NeedParentUpdate();
    if (m_pManager) {
        // Sent last, so a handler that asks for GetCurSel() already gets the new index.
        m_pManager->SendNotify(this, DUI_MSGTYPE_TABSELECT, static_cast<WPARAM>(index), static_cast<LPARAM>(old));
    }
    return true;
}

// A control that is not a child gives index -1, which the index version refuses.
bool CTabLayoutUI::SelectItem(CControlUI* control) { return SelectItem(GetItemIndex(control)); }

void CTabLayoutUI::SetPos(RECT rc, bool needInvalidate) {
    CControlUI::SetPos(rc, needInvalidate);
    RECT inner = GetInsetRect();
    for (CControlUI* c : m_items) {
        if (!c->IsVisible()) continue;
        if (c->IsFloat()) {
            PlaceFloatChild(c);
            continue;
        }
        RECT pad = ScaleRect(c->GetPadding());
        // The shown child fills the padded inset area; unlike in the plain container, its own size
        // is not consulted.
        RECT r{inner.left + pad.left, inner.top + pad.top, inner.right - pad.right, inner.bottom - pad.bottom};
        c->SetPos(r, false);
    }
}

}  // namespace DuiLib
