/*
 * Follows a press from the mouse or keyboard to the click notice and paints the look that fits the
 * moment. DoEvent keeps the pushed and captured bits of m_uButtonState, and the Paint methods read
 * that word together with the enabled and focus state. Both input paths end in Activate, which
 * sends the click. The constructor ties images and colours to attribute names, so they can be set
 * by name as well as through the setters.
 */
#include "toolkit/button_ui.h"

#include "toolkit/paint_manager.h"
#include "toolkit/render_engine.h"

namespace DuiLib {

CButtonUI::CButtonUI() {
    m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
    // The pointer to member tells the shared getter and setter which field they serve. Setting the
    // value already held returns early and causes no repaint.
    auto image = [this](LPCTSTR name, std::wstring CButtonUI::*member) {
        RegisterAttribute(name, [this, member] { return this->*member; }, TextSetter([this, member](LPCTSTR v) {
                              if (this->*member == v) return;
                              this->*member = v;
                              Invalidate();
                          }));
    };
    image(L"normalimage", &CButtonUI::m_sNormalImage);
    image(L"hotimage", &CButtonUI::m_sHotImage);
    image(L"pushedimage", &CButtonUI::m_sPushedImage);
    image(L"focusedimage", &CButtonUI::m_sFocusedImage);
    image(L"disabledimage", &CButtonUI::m_sDisabledImage);
    image(L"hotforeimage", &CButtonUI::m_sHotForeImage);
    image(L"pushedforeimage", &CButtonUI::m_sPushedForeImage);
    // The fields start at 0, which the Paint methods read as "not set", so an attribute left out
    // falls back to another colour.
    auto color = [this](LPCTSTR name, DWORD CButtonUI::*member) {
        RegisterAttribute(name, [this, member] { return FormatColor(this->*member); },
                          ColorSetter([this, member](DWORD c) {
                              if (this->*member == c) return;
                              this->*member = c;
                              Invalidate();
                          }));
    };
    color(L"hotbkcolor", &CButtonUI::m_dwHotBkColor);
    color(L"pushedbkcolor", &CButtonUI::m_dwPushedBkColor);
    color(L"disabledbkcolor", &CButtonUI::m_dwDisabledBkColor);
    color(L"hottextcolor", &CButtonUI::m_dwHotTextColor);
    color(L"pushedtextcolor", &CButtonUI::m_dwPushedTextColor);
    color(L"focusedtextcolor", &CButtonUI::m_dwFocusedTextColor);
}

void* CButtonUI::GetInterface(LPCTSTR name) {
    if (NameIs(name, L"Button")) return this;
    return CLabelUI::GetInterface(name);
}

UINT CButtonUI::GetControlFlags() const {
    return (IsKeyboardEnabled() ? UIFLAG_TABSTOP : 0) | (IsEnabled() ? UIFLAG_SETCURSOR : 0);
}

// The base class decides first whether the button may act. The notice must stay the last step, as
// its handler may delete this button: after it, no member may be touched. Without a manager the
// call still returns true, but nobody is told.
bool CButtonUI::Activate() {
    if (!CControlUI::Activate()) return false;
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_CLICK);
    return true;
}

// Dropping all bits but the selected one ends a press in progress: with the captured bit gone, the
// later button-up no longer activates.
void CButtonUI::SetEnabled(bool enabled) {
    CControlUI::SetEnabled(enabled);
    if (!IsEnabled()) m_uButtonState &= UISTATE_SELECTED;
}

void CButtonUI::DoEvent(TEventUI& event) {
    // A button that takes no mouse input hands these events to its parent; the two marker values
    // themselves lie outside the range.
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent) m_pParent->DoEvent(event);
        return;
    }
    switch (event.Type) {
        case UIEVENT_SETFOCUS:
        case UIEVENT_KILLFOCUS:
            CLabelUI::DoEvent(event);
            return;
        case UIEVENT_KEYDOWN:
            if (IsKeyboardEnabled() && (event.chKey == VK_SPACE || event.chKey == VK_RETURN)) {
                Activate();
                return;
            }
            break;
        // A double click counts as a press too, so two fast clicks give two click notices, one at
        // each release.
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_DBLCLICK:
            if (PtInRect(&m_rcItem, event.ptMouse) && IsEnabled()) {
                m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
                Invalidate();
            }
            return;
        // Captured lasts for the whole press, while pushed follows the pointer: dragging off the
        // button shows it released, and dragging back shows it pressed again.
        case UIEVENT_MOUSEMOVE:
            if ((m_uButtonState & UISTATE_CAPTURED) != 0) {
                if (PtInRect(&m_rcItem, event.ptMouse)) {
                    m_uButtonState |= UISTATE_PUSHED;
                } else {
                    m_uButtonState &= ~UISTATE_PUSHED;
                }
                Invalidate();
            }
            return;
        case UIEVENT_BUTTONUP:
            if ((m_uButtonState & UISTATE_CAPTURED) != 0) {
                // Judged by the point of release, not by the pushed bit, so it holds even if no
                // move event came before it.
                bool inside = PtInRect(&m_rcItem, event.ptMouse);
                m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
                Invalidate();
                // Last: the window's handler may delete this button.
                if (inside) Activate();
            }
            return;
        case UIEVENT_MOUSEENTER:
        case UIEVENT_MOUSELEAVE:
            TrackHotState(*this, m_uButtonState, event);
            return;
        default:
            break;
    }
    CLabelUI::DoEvent(event);
}

// The image setters go through the attributes, so an unchanged image causes no repaint; the colour
// setters below write their field directly and repaint each time.
void CButtonUI::SetNormalImage(LPCTSTR image) { SetAttribute(L"normalimage", image); }
void CButtonUI::SetHotImage(LPCTSTR image) { SetAttribute(L"hotimage", image); }
void CButtonUI::SetPushedImage(LPCTSTR image) { SetAttribute(L"pushedimage", image); }
void CButtonUI::SetFocusedImage(LPCTSTR image) { SetAttribute(L"focusedimage", image); }
void CButtonUI::SetDisabledImage(LPCTSTR image) { SetAttribute(L"disabledimage", image); }
void CButtonUI::SetHotForeImage(LPCTSTR image) { SetAttribute(L"hotforeimage", image); }

void CButtonUI::SetHotBkColor(DWORD color) {
    m_dwHotBkColor = color;
    Invalidate();
}
void CButtonUI::SetPushedBkColor(DWORD color) {
    m_dwPushedBkColor = color;
    Invalidate();
}
void CButtonUI::SetDisabledBkColor(DWORD color) {
    m_dwDisabledBkColor = color;
    Invalidate();
}
void CButtonUI::SetHotTextColor(DWORD color) {
    m_dwHotTextColor = color;
    Invalidate();
}
void CButtonUI::SetPushedTextColor(DWORD color) {
    m_dwPushedTextColor = color;
    Invalidate();
}
void CButtonUI::SetFocusedTextColor(DWORD color) {
    m_dwFocusedTextColor = color;
    Invalidate();
}

// A state whose colour is 0 is passed over and the next one tried. With pushed and hot both set, a
// pushed colour of 0 and a hot colour of 0xFF336699, the hot colour is drawn. If the final colour
// is 0 too, nothing is filled.
void CButtonUI::PaintBkColor(HDC hDC) {
    DWORD color = m_dwBackColor;
    if (!IsEnabled() && m_dwDisabledBkColor != 0) {
        color = m_dwDisabledBkColor;
    } else if ((m_uButtonState & UISTATE_PUSHED) != 0 && m_dwPushedBkColor != 0) {
        color = m_dwPushedBkColor;
    } else if ((m_uButtonState & UISTATE_HOT) != 0 && m_dwHotBkColor != 0) {
        color = m_dwHotBkColor;
    }
    if (color != 0) CRenderEngine::DrawColor(hDC, m_rcPaint, GetAdjustColor(color));
}

// Unlike the colours, the state is settled before its image is looked at: a pushed button without
// a pushed image shows the normal one, even if a hot image exists. The normal image also stands in
// when the chosen one cannot be drawn. Focus comes last, so hot hides it.
void CButtonUI::PaintStatusImage(HDC hDC) {
    const std::wstring* chosen = nullptr;
    if (!IsEnabled()) {
        chosen = &m_sDisabledImage;
    } else if ((m_uButtonState & UISTATE_PUSHED) != 0) {
        chosen = &m_sPushedImage;
    } else if ((m_uButtonState & UISTATE_HOT) != 0) {
        chosen = &m_sHotImage;
    } else if (IsFocused()) {
        chosen = &m_sFocusedImage;
    }
    if (chosen && !chosen->empty() && DrawImage(hDC, *chosen)) return;
    if (!m_sNormalImage.empty()) DrawImage(hDC, m_sNormalImage);
}

// Here a missing or failed pushed image does fall through to the hot one, and then to the label's
// own.
void CButtonUI::PaintForeImage(HDC hDC) {
    if ((m_uButtonState & UISTATE_PUSHED) != 0 && !m_sPushedForeImage.empty() && DrawImage(hDC, m_sPushedForeImage))
        return;
    if ((m_uButtonState & UISTATE_HOT) != 0 && !m_sHotForeImage.empty() && DrawImage(hDC, m_sHotForeImage)) return;
    CLabelUI::PaintForeImage(hDC);
}

// The disabled colour is taken even when it is 0, while the other states need a colour of their
// own to replace the normal one.
void CButtonUI::PaintText(HDC hDC) {
    DWORD color = m_dwTextColor;
    if (!IsEnabled()) {
        color = m_dwDisabledTextColor;
    } else if ((m_uButtonState & UISTATE_PUSHED) != 0 && m_dwPushedTextColor != 0) {
        color = m_dwPushedTextColor;
    } else if ((m_uButtonState & UISTATE_HOT) != 0 && m_dwHotTextColor != 0) {
        color = m_dwHotTextColor;
    } else if (IsFocused() && m_dwFocusedTextColor != 0) {
        color = m_dwFocusedTextColor;
    }
    DrawLabelText(hDC, ResolveTextColor(color), m_iFont);
}

}  // namespace DuiLib
