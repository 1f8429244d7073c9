/*
 * Shows the selected item in a closed box and offers the others in a drop-down window. The combo
 * owns the items and the selection; CComboWnd exists only while the list is open and reports a
 * click or a dismissal back through m_pOwner. Activate opens the list and CloseDropDown ends it,
 * and m_pWindow tells the two states apart. Mouse picks and arrow keys both change the selection
 * through SelectItem, which notifies the window.
 */
#include "toolkit/combo_ui.h"

#include <QCoreApplication>
#include <QTimer>

#include "toolkit/paint_manager.h"
#include "toolkit/render_engine.h"
#include "toolkit/win_api.h"

namespace DuiLib {

// ---- CComboWnd ----

void CComboWnd::OnItemClick(CControlUI* item) {
    // Kept in a local because CloseDropDown clears m_pOwner before the selection is made. A click
    // arriving after the close finds null and is ignored.
    CComboUI* owner = m_pOwner;
    if (!owner) return;
    IListItemUI* li = AsListItem(item);
    // A click on something that is no list item gives -1: the list closes and the selection stays.
    int index = li ? li->GetIndex() : -1;
    // Closing first: the window's "itemselect" handler may open other windows.
    owner->CloseDropDown();
    if (index >= 0) owner->SelectItem(index, false);
}

void CComboWnd::OnDismiss() {
    // Closing through the owner also resets its m_pWindow and pushed bit; destroying the window
    // alone would leave the combo believing it is open.
    if (m_pOwner) m_pOwner->CloseDropDown();
    else DestroyWindow();
}

// ---- CComboUI ----

CComboUI::CComboUI() {
    RegisterListInfoAttributes(
        m_info, [this](LPCTSTR n, Getter g, Setter s) { RegisterAttribute(n, std::move(g), std::move(s)); },
        [this] { Invalidate(); });
    RegisterAttribute(L"dropboxsize", [this] { return FormatSize(m_szDropBox); },
                      SizeSetter([this](SIZE v) { SetDropBoxSize(v); }));
    RegisterAttribute(L"textpadding", [this] { return FormatRect(m_rcTextPadding); },
                      RectSetter([this](RECT rc) { SetTextPadding(rc); }));
    auto image = [this](LPCTSTR name, std::wstring CComboUI::*member) {
        RegisterAttribute(name, [this, member] { return this->*member; }, TextSetter([this, member](LPCTSTR v) {
                              if (this->*member == v) return;
                              this->*member = v;
                              Invalidate();
                          }));
    };
    image(L"normalimage", &CComboUI::m_sNormalImage);
    image(L"hotimage", &CComboUI::m_sHotImage);
    image(L"pushedimage", &CComboUI::m_sPushedImage);
    image(L"focusedimage", &CComboUI::m_sFocusedImage);
    image(L"disabledimage", &CComboUI::m_sDisabledImage);
}

// Cuts the window's link to this combo, since the window object itself is deleted later, from the
// event loop.
CComboUI::~CComboUI() { CloseDropDown(); }

void* CComboUI::GetInterface(LPCTSTR name) {
    if (NameIs(name, L"Combo")) return this;
    // The cast matters because the result travels as void*: the IListOwnerUI base may sit at
    // another address than the combo itself.
    if (NameIs(name, L"IListOwner")) return static_cast<IListOwnerUI*>(this);
    return CContainerUI::GetInterface(name);
}

UINT CComboUI::GetControlFlags() const {
    if (!IsEnabled()) return 0;
    return UIFLAG_SETCURSOR | (IsKeyboardEnabled() ? UIFLAG_TABSTOP : 0);
}

// Adding or removing shifts positions, so the selected index is taken anew from the items.
void CComboUI::Reindex() { m_iCurSel = ReindexListItems(m_items, this); }

bool CComboUI::AddAt(CControlUI* control, int index) {
    if (!AsListItem(control)) {
        DuiTrace("Combo: only list elements can be items\n");
        return false;
    }
    if (!CContainerUI::AddAt(control, index)) return false;
    Reindex();
    return true;
}

bool CComboUI::Remove(CControlUI* control, bool doNotDestroy) {
    // Closed before the item goes, so that the open list does not keep showing, or holding as its
    // hot item, a control that may be destroyed.
    CloseDropDown();
    if (!CContainerUI::Remove(control, doNotDestroy)) return false;
    Reindex();
    Invalidate();
    return true;
}

bool CComboUI::RemoveAt(int index, bool doNotDestroy) {
    CControlUI* c = CContainerUI::GetItemAt(index);
    return c ? Remove(c, doNotDestroy) : false;
}

void CComboUI::RemoveAll() {
    CloseDropDown();
    CContainerUI::RemoveAll();
    m_iCurSel = -1;
    Invalidate();
}

// Index -1 clears the selection. Choosing the current item again succeeds without a notice, but -1
// with nothing selected returns false. A missing or disabled item leaves everything as it was.
bool CComboUI::SelectItem(int index, bool takeFocus) {
    if (takeFocus) SetFocus();
    if (index == m_iCurSel) return index >= 0;
    CControlUI* item = nullptr;
    if (index >= 0) {
        // A hidden item can still be selected from code (it keeps its index and shows in
        // the box); the user is offered only the shown ones.
        item = CContainerUI::GetItemAt(index);
        if (!item || !item->IsEnabled()) return false;
    } else if (index != -1) {
        return false;
    }
    // Both items and m_iCurSel are up to date before the notice goes out, so a handler that calls
    // GetText sees the new choice. Going from item 0 to item 2 sends 2 with 0 as the old index.
    int old = m_iCurSel;
    if (IListItemUI* prev = AsListItem(CContainerUI::GetItemAt(old))) prev->SetSelectedState(false);
    m_iCurSel = index;
    if (IListItemUI* now = AsListItem(item)) now->SetSelectedState(true);
    Invalidate();
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(index), old);
    return true;
}

void CComboUI::ItemEvent(TEventUI& event) {
    if (event.Type != UIEVENT_KEYDOWN) return;
    int step = event.chKey == VK_UP ? -1 : event.chKey == VK_DOWN ? 1 : 0;
    if (step == 0) return;
    // Hidden and disabled items are skipped and the ends do not wrap. From item 1 with item 2
    // hidden, Down selects 3. With nothing selected, Down starts at 0 and Up does nothing.
    for (int i = m_iCurSel + step; i >= 0 && i < GetCount(); i += step) {
        CControlUI* c = CContainerUI::GetItemAt(i);
        if (c->IsVisible() && c->IsEnabled()) {
            SelectItem(i);
            return;
        }
    }
}

bool CComboUI::Activate() {
    if (!CControlUI::Activate() || m_pWindow || !m_pManager || !m_pManager->GetPaintWindow()) return false;
    // The popup's place and width come from m_rcItem, so the layout has to be current first.
    m_pManager->UpdateLayout();
    int height = 2;
    {
        // A temporary body measures the items and is gone before the real window is made. Content
        // 60 high gives 62; no content leaves 2, which the test below refuses unless a drop-box
        // height is set.
        CPopupBodyUI probe(this);
        probe.SetManager(m_pManager, nullptr, false);
        height += probe.ContentHeight();
    }
    SIZE size{m_szDropBox.cx > 0 ? Scale(m_szDropBox.cx) : GetWidth(),
              m_szDropBox.cy > 0 ? Scale(m_szDropBox.cy) : height};
    if (size.cx <= 0 || size.cy <= 2) return false;
    POINT pt{m_rcItem.left, m_rcItem.bottom};
    ::ClientToScreen(m_pManager->GetPaintWindow(), &pt);
    POINT opener{m_rcItem.left, m_rcItem.top};
    ::ClientToScreen(m_pManager->GetPaintWindow(), &opener);
    auto wnd = std::make_unique<CComboWnd>(this);
    wnd->SetOpenerRect(RECT{opener.x, opener.y, opener.x + GetWidth(), opener.y + GetHeight()});
    if (!wnd->Open(m_pManager->GetPaintWindow(), this, pt, size, m_pManager)) return false;
    // Stored only once the window is open; after a failed Open the local pointer deletes it and
    // the combo stays closed.
    m_pWindow = std::move(wnd);
    m_pWindow->GetBody()->SetHotItem(CContainerUI::GetItemAt(m_iCurSel));
    m_uButtonState |= UISTATE_PUSHED;
    Invalidate();
    m_pManager->SendNotify(this, DUI_MSGTYPE_DROPDOWN);
    return true;
}

void CComboUI::CloseDropDown() {
    if (!m_pWindow) return;
    // Releasing the pointer first makes a nested call return at once, and clearing m_pOwner keeps
    // the dying window from calling back. From here the timer below owns the object.
    CComboWnd* wnd = m_pWindow.release();
    wnd->m_pOwner = nullptr;
    if (wnd->GetBody()) wnd->GetBody()->SetHotItem(nullptr);
    wnd->DestroyWindow();
    // The window may be in the middle of handling the click that closed it.
    QTimer::singleShot(0, QCoreApplication::instance(), [wnd] { delete wnd; });
    m_uButtonState &= ~UISTATE_PUSHED;
    Invalidate();
}

// A 0 means automatic: the box's own width, or the height of the content. The size is kept
// unscaled, and Activate scales it at each opening.
void CComboUI::SetDropBoxSize(SIZE size) {
    if (size.cx < 0 || size.cy < 0) return;
    m_szDropBox = size;
}

std::wstring CComboUI::GetText() const {
    CControlUI* item = CContainerUI::GetItemAt(m_iCurSel);
    return item ? item->GetText() : std::wstring();
}

void CComboUI::SetTextPadding(RECT rc) {
    if (rc == m_rcTextPadding) return;
    m_rcTextPadding = rc;
    Invalidate();
}

void CComboUI::SetEnabled(bool enabled) {
    CContainerUI::SetEnabled(enabled);
    if (!IsEnabled()) {
        m_uButtonState = 0;
        CloseDropDown();
    }
}

void CComboUI::SetVisible(bool visible) {
    // This and SetInternVisible are two ways to hide the box; neither may leave its list standing
    // on the screen.
    CContainerUI::SetVisible(visible);
    if (!IsVisible()) CloseDropDown();
}

void CComboUI::SetInternVisible(bool visible) {
    CContainerUI::SetInternVisible(visible);
    if (!IsVisible()) CloseDropDown();
}

// Bypasses the container's layout, as the items belong in the drop-down and not inside the box.
void CComboUI::SetPos(RECT rc, bool needInvalidate) { CControlUI::SetPos(rc, needInvalidate); }

CControlUI* CComboUI::FindControl(FINDCONTROLPROC proc, void* data, UINT flags) {
    // Searches by point or by state stop at the combo itself, while a plain search, such as one by
    // name, still reaches the items.
    if ((flags & (UIFIND_HITTEST | UIFIND_VISIBLE | UIFIND_ENABLED)) != 0) {
        return CControlUI::FindControl(proc, data, flags);
    }
    return CContainerUI::FindControl(proc, data, flags);
}

void CComboUI::DoEvent(TEventUI& event) {
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent) m_pParent->DoEvent(event);
        return;
    }
    switch (event.Type) {
        case UIEVENT_SETFOCUS:
        case UIEVENT_KILLFOCUS:
            CControlUI::DoEvent(event);
            return;
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_DBLCLICK:
            if (IsEnabled()) {
                // A press toggles the list, and the matching release is swallowed below.
                if (m_pWindow) CloseDropDown();
                else Activate();
            }
            return;
        case UIEVENT_BUTTONUP:
        case UIEVENT_MOUSEMOVE:
            return;
        case UIEVENT_KEYDOWN:
            if (!IsEnabled()) break;
            // Arrows change the selection without opening the list; Enter and Space open it.
            if (event.chKey == VK_UP || event.chKey == VK_DOWN) {
                ItemEvent(event);
                return;
            }
            if (event.chKey == VK_RETURN || event.chKey == VK_SPACE) {
                Activate();
                return;
            }
            break;
        case UIEVENT_MOUSEENTER:
        case UIEVENT_MOUSELEAVE:
            TrackHotState(*this, m_uButtonState, event);
            return;
        default:
            break;
    }
    CContainerUI::DoEvent(event);
}

bool CComboUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
    // Paints the box alone, without the child items.
    return CControlUI::DoPaint(hDC, rcPaint, pStopControl);
}

void CComboUI::PaintStatusImage(HDC hDC) {
    const std::wstring* chosen = nullptr;
    // Activate sets the pushed bit and CloseDropDown clears it, so the box looks pressed for as
    // long as the list is open.
    if (!IsEnabled()) chosen = &m_sDisabledImage;
    else if ((m_uButtonState & UISTATE_PUSHED) != 0) chosen = &m_sPushedImage;
    else if ((m_uButtonState & UISTATE_HOT) != 0) chosen = &m_sHotImage;
    else if (IsFocused()) chosen = &m_sFocusedImage;
    if (chosen && !chosen->empty() && DrawImage(hDC, *chosen)) return;
    if (!m_sNormalImage.empty()) DrawImage(hDC, m_sNormalImage);
}

void CComboUI::PaintText(HDC hDC) {
    std::wstring text = GetText();
    if (text.empty() || !m_pManager) return;
    // The padding is stored unscaled: a left padding of 4 at 150 % moves the text 6 pixels in.
    RECT pad = ScaleRect(m_rcTextPadding);
    RECT rc{m_rcItem.left + pad.left, m_rcItem.top + pad.top, m_rcItem.right - pad.right, m_rcItem.bottom - pad.bottom};
    DWORD color = IsEnabled() ? m_info.dwTextColor : m_info.dwDisabledTextColor;
    CRenderEngine::DrawText(hDC, rc, text, color, m_pManager->GetFont(m_info.nFont),
                            (m_info.uTextStyle | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX) & ~DT_WORDBREAK);
}

}  // namespace DuiLib
