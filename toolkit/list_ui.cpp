/*
 * Implements a single-selection list whose rows are ordinary child controls, with an optional
 * header kept as the first child. Rows pass clicks and keys through the shared CListElementCore to
 * their owner, which alone moves the selection, updates the flags of the old and new row and
 * notifies the window. Row numbers are stored in the rows themselves, so adding or removing one
 * must be followed by a reindex. At paint time rows read their colours, images and font from the
 * owner's TListInfoUI, so a change there needs only a repaint.
 */
#include "toolkit/list_ui.h"

#include "toolkit/paint_manager.h"
#include "toolkit/render_engine.h"

namespace DuiLib {

// The void pointer must have been made from an IListItemUI pointer, as the row classes do with a
// static_cast in GetInterface; a plain "this" could point at another base and break the cast back.
IListItemUI* AsListItem(CControlUI* control) {
    if (!control) return nullptr;
    return static_cast<IListItemUI*>(control->GetInterface(L"ListItem"));
}

// Numbers the rows from 0, skipping children that are not list items, and returns the selected row
// or -1. With a header, A and a selected B, A becomes 0, B becomes 1 and the result is 1.
int ReindexListItems(const std::vector<CControlUI*>& items, IListOwnerUI* owner) {
    int i = 0;
    int selected = -1;
    for (CControlUI* c : items) {
        IListItemUI* item = AsListItem(c);
        if (!item) continue;
        item->SetOwner(owner);
        item->SetIndex(i);
        if (item->IsSelected()) {
            // Keeps the selection single: the first selected row wins and later ones lose their
            // flag, for example when a row is added that was already selected.
            if (selected < 0) selected = i;
            else item->SetSelectedState(false);
        }
        ++i;
    }
    return selected;
}

// ---- shared element behaviour ----

void CListElementCore::PaintBackground(CControlUI* self, HDC hDC) const {
    // The selected look goes before the hot one, which goes before the row's own colour, and the
    // list's colour fills in only when the row has none. A selected or hot colour of 0 is not
    // replaced by the row's colour: nothing is filled then.
    TListInfoUI* info = m_pOwner ? m_pOwner->GetListInfo() : nullptr;
    DWORD color = self->GetBkColor();
    const std::wstring* image = nullptr;
    if (info) {
        if (m_bSelected) {
            color = info->dwSelectedBkColor;
            image = &info->sSelectedImage;
        } else if (m_bHot && self->IsEnabled()) {
            color = info->dwHotBkColor;
            image = &info->sHotImage;
        } else if (color == 0) {
            color = info->dwBkColor;
        }
    }
    if (color != 0) CRenderEngine::DrawColor(hDC, self->GetPos(), color);
    if (image && !image->empty()) self->DrawImage(hDC, *image);
    if (info && info->dwLineColor != 0) {
        const RECT& rc = self->GetPos();
        // The line lies on the row's last pixel line, bottom - 1, because bottom itself is outside
        // the rectangle.
        CRenderEngine::DrawLine(hDC, RECT{rc.left, rc.bottom - 1, rc.right, rc.bottom - 1}, 1, info->dwLineColor);
    }
}

// Returns true when the event is used up; on false the row class hands it to its base class. Mouse
// input listed here is consumed even on a disabled row, which then does nothing with it.
bool CListElementCore::HandleEvent(CControlUI* self, TEventUI& event) {
    CPaintManagerUI* pm = self->GetManager();
    switch (event.Type) {
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_RBUTTONDOWN:
            if (self->IsEnabled()) {
                // The selection moves before the click is announced, so a handler of the click
                // already finds this row selected. Clicking the current row again sends only the
                // click, since CListUI::SelectItem returns early for it.
                if (m_pOwner) m_pOwner->SelectItem(m_iIndex, true);
                if (pm) pm->SendNotify(self, DUI_MSGTYPE_ITEMCLICK);
            }
            return true;
        case UIEVENT_DBLCLICK:
            if (self->IsEnabled()) {
                if (m_pOwner) m_pOwner->SelectItem(m_iIndex, true);
                self->Activate();
            }
            return true;
        case UIEVENT_KEYDOWN:
            if (!self->IsEnabled()) return false;
            if (event.chKey == VK_RETURN) {
                self->Activate();
            } else if (m_pOwner) {
                // Keys other than Enter go to the owner, because only it knows the neighbouring
                // rows. They count as handled even when the owner makes no use of them.
                m_pOwner->ItemEvent(event);
            }
            return true;
        case UIEVENT_MOUSEENTER:
            if (self->IsEnabled() && !m_bHot) {
                m_bHot = true;
                self->Invalidate();
            }
            return true;
        case UIEVENT_MOUSELEAVE:
            // Not tied to the enabled state, so a row disabled under the pointer still loses its
            // hot look.
            if (m_bHot) {
                m_bHot = false;
                self->Invalidate();
            }
            return true;
        case UIEVENT_BUTTONUP:
        case UIEVENT_MOUSEMOVE:
            return true;
        default:
            return false;
    }
}

// ---- CListLabelElementUI ----

CListLabelElementUI::CListLabelElementUI() { m_uTextStyle = DT_VCENTER | DT_SINGLELINE; }

void* CListLabelElementUI::GetInterface(LPCTSTR name) {
    // The cast adjusts the address to the IListItemUI part of the object, which is what AsListItem
    // expects behind the void pointer.
    if (NameIs(name, L"ListItem")) return static_cast<IListItemUI*>(this);
    if (NameIs(name, L"ListLabelElement") || NameIs(name, L"ListElement")) return this;
    return CLabelUI::GetInterface(name);
}

UINT CListLabelElementUI::GetControlFlags() const { return IsEnabled() ? UIFLAG_WANTRETURN : 0; }

bool CListLabelElementUI::Activate() {
    // The base class may refuse the activation; the window is then not told.
    if (!CLabelUI::Activate()) return false;
    if (m_pManager) m_pManager->SendNotify(this, L"itemactivate");
    return true;
}

// Changes only the row's flag and look. The owner calls it while moving the selection; code that
// wants to select a row goes through Select, so that the previous row is cleared too.
void CListLabelElementUI::SetSelectedState(bool selected) {
    if (selected == m_core.m_bSelected) return;
    m_core.m_bSelected = selected;
    Invalidate();
}

void CListLabelElementUI::SetHot(bool hot) {
    if (hot == m_core.m_bHot) return;
    m_core.m_bHot = hot;
    Invalidate();
}

bool CListLabelElementUI::Select(bool select) {
    if (!select) {
        SetSelectedState(false);
        return true;
    }
    // A row without an owner cannot be selected and reports false.
    return m_core.m_pOwner ? m_core.m_pOwner->SelectItem(m_core.m_iIndex) : false;
}

SIZE CListLabelElementUI::EstimateSize(SIZE available) {
    SIZE sz = CLabelUI::EstimateSize(available);
    // Without a fixed height a row is 22 layout units high, scaled to the window, whatever the
    // label estimated.
    if (m_cxyFixed.cy == 0) sz.cy = Scale(22);
    return sz;
}

void CListLabelElementUI::DoEvent(TEventUI& event) {
    // With the mouse switched off for this row, the parent gets the mouse events instead. Both
    // bounds are markers and excluded from the range.
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent) m_pParent->DoEvent(event);
        return;
    }
    if (m_core.HandleEvent(this, event)) return;
    CLabelUI::DoEvent(event);
}

void CListLabelElementUI::PaintBkColor(HDC hDC) { m_core.PaintBackground(this, hDC); }

void CListLabelElementUI::PaintText(HDC hDC) {
    TListInfoUI* info = m_core.m_pOwner ? m_core.m_pOwner->GetListInfo() : nullptr;
    // Outside a list, or before a manager is attached, the row paints like an ordinary label.
    if (!info || !m_pManager) {
        CLabelUI::PaintText(hDC);
        return;
    }
    std::wstring text = GetText();
    if (text.empty()) return;
    DWORD color = info->dwTextColor;
    if (!IsEnabled()) color = info->dwDisabledTextColor;
    else if (m_core.m_bSelected) color = info->dwSelectedTextColor;
    else if (m_core.m_bHot) color = info->dwHotTextColor;
    // The row's own text colour counts only in the plain state; disabled, selected and hot rows
    // keep the list's colours so that their state stays visible.
    if (m_dwTextColor != 0 && IsEnabled() && !m_core.m_bSelected && !m_core.m_bHot) color = m_dwTextColor;
    RECT pad = ScaleRect(info->rcTextPadding);
    RECT rc{m_rcItem.left + pad.left, m_rcItem.top + pad.top, m_rcItem.right - pad.right, m_rcItem.bottom - pad.bottom};
    // Index -1 means the row has no font of its own, so the list's font applies.
    int font = m_iFont >= 0 ? m_iFont : info->nFont;
    CRenderEngine::DrawText(hDC, rc, text, color, m_pManager->GetFont(font), info->uTextStyle | DT_NOPREFIX);
}

// ---- CListContainerElementUI ----

CListContainerElementUI::CListContainerElementUI() = default;

void* CListContainerElementUI::GetInterface(LPCTSTR name) {
    if (NameIs(name, L"ListItem")) return static_cast<IListItemUI*>(this);
    if (NameIs(name, L"ListContainerElement")) return this;
    return CHorizontalLayoutUI::GetInterface(name);
}

UINT CListContainerElementUI::GetControlFlags() const { return IsEnabled() ? UIFLAG_WANTRETURN : 0; }

bool CListContainerElementUI::Activate() {
    if (!CHorizontalLayoutUI::Activate()) return false;
    if (m_pManager) m_pManager->SendNotify(this, L"itemactivate");
    return true;
}

void CListContainerElementUI::SetSelectedState(bool selected) {
    if (selected == m_core.m_bSelected) return;
    m_core.m_bSelected = selected;
    Invalidate();
}

void CListContainerElementUI::SetHot(bool hot) {
    if (hot == m_core.m_bHot) return;
    m_core.m_bHot = hot;
    Invalidate();
}

bool CListContainerElementUI::Select(bool select) {
    if (!select) {
        SetSelectedState(false);
        return true;
    }
    return m_core.m_pOwner ? m_core.m_pOwner->SelectItem(m_core.m_iIndex) : false;
}

CControlUI* CListContainerElementUI::FindSubControl(const std::wstring& name) {
    // The search callback takes its data as a non-const void pointer, so a local copy of the name
    // is passed; it lives until FindControl returns.
    std::wstring n = name;
    return FindControl(
        [](CControlUI* c, void* data) -> CControlUI* {
            return c->GetName() == *static_cast<std::wstring*>(data) ? c : nullptr;
        },
        &n, UIFIND_ALL);
}

// Follows the same order as the label row: mouse events go to the parent when the mouse is off,
// then the shared behaviour has its turn, then the layout.
void CListContainerElementUI::DoEvent(TEventUI& event) {
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent) m_pParent->DoEvent(event);
        return;
    }
    if (m_core.HandleEvent(this, event)) return;
    CHorizontalLayoutUI::DoEvent(event);
}

void CListContainerElementUI::PaintBkColor(HDC hDC) { m_core.PaintBackground(this, hDC); }

// ---- header ----

CListHeaderItemUI::CListHeaderItemUI() {
    m_uTextStyle = DT_VCENTER | DT_CENTER | DT_SINGLELINE;
    RegisterAttribute(L"sepcolor", [this] { return FormatColor(m_dwSepColor); }, ColorSetter([this](DWORD c) {
                          m_dwSepColor = c;
                          Invalidate();
                      }));
}

void* CListHeaderItemUI::GetInterface(LPCTSTR name) {
    if (NameIs(name, L"ListHeaderItem")) return this;
    return CLabelUI::GetInterface(name);
}

void CListHeaderItemUI::PaintBorder(HDC hDC) {
    CLabelUI::PaintBorder(hDC);
    if (m_dwSepColor != 0) {
        // Drawn after the border and one pixel inside the right edge, so it stays within this
        // header cell.
        CRenderEngine::DrawLine(hDC, RECT{m_rcItem.right - 1, m_rcItem.top, m_rcItem.right - 1, m_rcItem.bottom}, 1,
                                m_dwSepColor);
    }
}

CListHeaderUI::CListHeaderUI() = default;

void* CListHeaderUI::GetInterface(LPCTSTR name) {
    if (NameIs(name, L"ListHeader")) return this;
    return CHorizontalLayoutUI::GetInterface(name);
}

// ---- item look attributes ----

void RegisterListInfoAttributes(TListInfoUI& info,
                                const std::function<void(LPCTSTR, CControlUI::Getter, CControlUI::Setter)>& reg,
                                const std::function<void()>& changed) {
    // The registered closures keep this pointer and their own copies of "changed", so info must
    // outlive the control's attributes; "reg" is used only during this call.
    TListInfoUI* p = &info;
    auto color = [&](LPCTSTR name, DWORD TListInfoUI::*member) {
        reg(name, [p, member] { return FormatColor(p->*member); }, ColorSetter([p, member, changed](DWORD c) {
                p->*member = c;
                changed();
            }));
    };
    color(L"itemtextcolor", &TListInfoUI::dwTextColor);
    color(L"itembkcolor", &TListInfoUI::dwBkColor);
    color(L"itemselectedtextcolor", &TListInfoUI::dwSelectedTextColor);
    color(L"itemselectedbkcolor", &TListInfoUI::dwSelectedBkColor);
    color(L"itemhottextcolor", &TListInfoUI::dwHotTextColor);
    color(L"itemhotbkcolor", &TListInfoUI::dwHotBkColor);
    color(L"itemdisabledtextcolor", &TListInfoUI::dwDisabledTextColor);
    color(L"itemlinecolor", &TListInfoUI::dwLineColor);
    reg(L"itemfont", [p] { return std::to_wstring(p->nFont); }, IntSetter([p, changed](int v) {
            p->nFont = v;
            changed();
        }));
    reg(L"itemtextpadding", [p] { return FormatRect(p->rcTextPadding); }, RectSetter([p, changed](RECT rc) {
            p->rcTextPadding = rc;
            changed();
        }));
    reg(L"itemalign",
        [p] {
            // Left has no bit of its own, so it is the answer when neither centre nor right is
            // set.
            if ((p->uTextStyle & DT_CENTER) != 0) return std::wstring(L"center");
            if ((p->uTextStyle & DT_RIGHT) != 0) return std::wstring(L"right");
            return std::wstring(L"left");
        },
        [p, changed](std::wstring_view v) {
            UINT align;
            if (NameIs(v, L"left")) align = DT_LEFT;
            else if (NameIs(v, L"center")) align = DT_CENTER;
            else if (NameIs(v, L"right")) align = DT_RIGHT;
            else return false;
            // Only the horizontal bits are replaced. An unknown word has already returned false
            // above, leaving the style as it was and triggering no repaint.
            p->uTextStyle = (p->uTextStyle & ~(DT_CENTER | DT_RIGHT)) | align;
            changed();
            return true;
        });
    reg(L"itemhotimage", [p] { return p->sHotImage; }, TextSetter([p, changed](LPCTSTR v) {
            p->sHotImage = v;
            changed();
        }));
    reg(L"itemselectedimage", [p] { return p->sSelectedImage; }, TextSetter([p, changed](LPCTSTR v) {
            p->sSelectedImage = v;
            changed();
        }));
}

// ---- CListUI ----

CListUI::CListUI() {
    // The look is a member of the list itself, so the pointer held by the closures lives as long
    // as the list does.
    RegisterListInfoAttributes(
        m_info, [this](LPCTSTR n, Getter g, Setter s) { RegisterAttribute(n, std::move(g), std::move(s)); },
        [this] { Invalidate(); });
}

void* CListUI::GetInterface(LPCTSTR name) {
    if (NameIs(name, L"List")) return this;
    if (NameIs(name, L"IListOwner")) return static_cast<IListOwnerUI*>(this);
    return CVerticalLayoutUI::GetInterface(name);
}

// Builds a new vector on each call, holding the list items in child order without the header. Row
// indexes refer to this sequence, not to positions in m_items.
std::vector<CControlUI*> CListUI::Rows() const {
    std::vector<CControlUI*> rows;
    for (CControlUI* c : m_items)
        if (AsListItem(c)) rows.push_back(c);
    return rows;
}

int CListUI::GetCount() const { return static_cast<int>(Rows().size()); }

// Any index outside the rows, including -1 for "no selection", gives null, which callers rely on
// instead of checking first.
CControlUI* CListUI::GetItemAt(int index) const {
    std::vector<CControlUI*> rows = Rows();
    if (index < 0 || index >= static_cast<int>(rows.size())) return nullptr;
    return rows[static_cast<std::size_t>(index)];
}

CListHeaderUI* CListUI::GetHeader() const {
    for (CControlUI* c : m_items)
        if (auto* h = static_cast<CListHeaderUI*>(c->GetInterface(L"ListHeader"))) return h;
    return nullptr;
}

// Takes the current row from the rows' own flags, so a selected row keeps its selection when its
// number shifts, and removing it leaves -1. No selection notice is sent.
void CListUI::Reindex() { m_iCurSel = ReindexListItems(m_items, this); }

// A row index is translated to a child position: with a header, A and B, index 1 means B, so the
// new row goes in at child 2. A header ignores the index and goes first, and a second one is
// refused.
bool CListUI::AddAt(CControlUI* control, int index) {
    if (!control) return false;
    if (control->GetInterface(L"ListHeader")) {
        if (GetHeader()) return false;  // one header
        return CVerticalLayoutUI::AddAt(control, 0);
    }
    // index counts rows; past the end (as Add gives it) appends.
    int pos = GetCount() > index && index >= 0 ? CContainerUI::GetItemIndex(GetItemAt(index))
                                               : static_cast<int>(m_items.size());
    if (!CVerticalLayoutUI::AddAt(control, pos)) return false;
    Reindex();
    return true;
}

bool CListUI::Remove(CControlUI* control, bool doNotDestroy) {
    if (!CVerticalLayoutUI::Remove(control, doNotDestroy)) return false;
    Reindex();
    return true;
}

// The index counts rows, so the header cannot be removed this way.
bool CListUI::RemoveAt(int index, bool doNotDestroy) {
    CControlUI* row = GetItemAt(index);
    return row ? Remove(row, doNotDestroy) : false;
}

void CListUI::RemoveAll() {
    // Rows() is a copy, so removing children does not disturb the loop. Calling the base Remove
    // avoids a reindex per row, and the header stays.
    for (CControlUI* row : Rows()) CVerticalLayoutUI::Remove(row);
    m_iCurSel = -1;
}

// Moves the selection to a row, or clears it with -1. Unknown, hidden or disabled rows are refused
// and the old selection stays. Asking for the current row succeeds without a notice or a focus
// change; clearing when nothing is selected returns false.
bool CListUI::SelectItem(int index, bool takeFocus) {
    if (index == m_iCurSel) return index >= 0;
    CControlUI* row = nullptr;
    if (index >= 0) {
        row = GetItemAt(index);
        if (!row || !row->IsVisible() || !row->IsEnabled()) return false;
    } else if (index != -1) {
        return false;
    }
    int old = m_iCurSel;
    // With no previous selection old is -1, and both lookups pass null through, so nothing is
    // cleared.
    if (IListItemUI* prev = AsListItem(GetItemAt(old))) prev->SetSelectedState(false);
    m_iCurSel = index;
    if (row) {
        AsListItem(row)->SetSelectedState(true);
        if (takeFocus) row->SetFocus();
    }
    // Sent after the flags and the current index are updated, so a handler sees the new state.
    // Moving from row 2 to row 5 sends 5 as the first parameter and 2 as the second.
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(index), old);
    return true;
}

void CListUI::ItemEvent(TEventUI& event) {
    if (event.Type != UIEVENT_KEYDOWN) return;
    int step = event.chKey == VK_UP ? -1 : event.chKey == VK_DOWN ? 1 : 0;
    if (step == 0) return;
    int count = GetCount();
    // Steps over hidden and disabled rows and stops at the ends without wrapping. With nothing
    // selected, Down starts at -1 + 1 = 0, while Up starts at -2 and does nothing.
    for (int i = m_iCurSel + step; i >= 0 && i < count; i += step) {
        CControlUI* row = GetItemAt(i);
        if (row->IsVisible() && row->IsEnabled()) {
            SelectItem(i, true);
            return;
        }
    }
}

void CListUI::DoEvent(TEventUI& event) {
    // Arrow keys that reach the list itself take the same path as those forwarded by a focused
    // row; everything else is left to the layout.
    if (event.Type == UIEVENT_KEYDOWN && (event.chKey == VK_UP || event.chKey == VK_DOWN)) {
        ItemEvent(event);
        return;
    }
    CVerticalLayoutUI::DoEvent(event);
}

}  // namespace DuiLib
