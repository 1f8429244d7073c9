/*
 * Turns mouse and wheel input into a value within a range and draws the thumb that shows it.
 * GetThumbRect maps the value to pixels and ValueAtPoint maps a pixel back; DoEvent uses both to
 * decide whether the pointer is on the thumb and which value it stands for. The bits in
 * m_uButtonState carry the capture and the hover from one event to the next, and painting picks
 * the thumb image from them. Press, move and release also share m_nPressValue and m_bMoveReported,
 * from which the release works out whether the window still has to hear of the drag.
 */
#include "toolkit/slider_ui.h"

#include <cstdarg>
#include <cwchar>

#include "toolkit/paint_manager.h"
#include "toolkit/render_engine.h"
#include "toolkit/win_api.h"

namespace DuiLib {

CSliderUI::CSliderUI() {
    m_uTextStyle = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
    RegisterAttribute(L"step", [this] { return std::to_wstring(m_nStep); },
                      IntSetter([this](int v) { SetChangeStep(v); }));
    RegisterAttribute(L"thumbsize", [this] { return FormatSize(m_szThumb); },
                      SizeSetter([this](SIZE v) { SetThumbSize(v); }));
    RegisterAttribute(L"sendmove", [this] { return BoolText(m_bSendMove); },
                      BoolSetter([this](bool v) { SetSendMove(v); }));
    RegisterAttribute(L"showtext", [this] { return BoolText(m_bShowText); },
                      BoolSetter([this](bool v) { SetShowText(v); }));
    // The layout may give the value before the range: stored as written.
    RegisterAttribute(L"value", [this] { return std::to_wstring(m_nValue); }, IntSetter([this](int v) {
                          // Bypasses SetValue, whose range check would refuse a value given ahead
                          // of its range. GetThumbRect clamps, so an outlying value still draws
                          // the thumb at an end of the track.
                          m_nValue = v;
                          Invalidate();
                      }));
    auto image = [this](LPCTSTR name, std::wstring CSliderUI::*member) {
        RegisterAttribute(name, [this, member] { return this->*member; }, TextSetter([this, member](LPCTSTR v) {
                              if (this->*member == v) return;
                              this->*member = v;
                              Invalidate();
                          }));
    };
    image(L"thumbimage", &CSliderUI::m_sThumbImage);
    image(L"thumbhotimage", &CSliderUI::m_sThumbHotImage);
    image(L"thumbpushedimage", &CSliderUI::m_sThumbPushedImage);
}

void* CSliderUI::GetInterface(LPCTSTR name) {
    if (NameIs(name, L"Slider")) return this;
    return CProgressUI::GetInterface(name);
}

UINT CSliderUI::GetControlFlags() const {
    if (!IsEnabled()) return 0;
    return UIFLAG_SETCURSOR | (IsKeyboardEnabled() ? UIFLAG_TABSTOP : 0);
}

void CSliderUI::SetEnabled(bool enabled) {
    CProgressUI::SetEnabled(enabled);
    // Disabling in mid-drag drops the capture and the hover bit together, so later moves no longer
    // set the value.
    if (!IsEnabled()) m_uButtonState = 0;
}

// Not a pure query: a capture bit that the window's click control no longer backs is cleared here,
// with a repaint to take away the pushed look. SetValue and the mouse move both rely on this to
// recover from a lost release.
bool CSliderUI::IsHeld() {
    if ((m_uButtonState & UISTATE_CAPTURED) == 0) return false;
    // The window lost the mouse (it was deactivated mid-drag) without a release.
    if (!m_pManager || m_pManager->GetClickControl() != this) {
        m_uButtonState &= ~UISTATE_CAPTURED;
        m_bMoveReported = false;
        Invalidate();
        return false;
    }
    return true;
}

void CSliderUI::SetValue(int value) {
    // Tested before the range, so a stale capture is dropped even when the value is then refused.
    // The wheel comes through here too and therefore does nothing during a drag.
    if (IsHeld()) return;
    if (value < m_nMin || value > m_nMax || value == m_nValue) return;
    m_nValue = value;
    Invalidate();
}

void CSliderUI::SetChangeStep(int step) { m_nStep = step; }

void CSliderUI::SetThumbSize(SIZE size) {
    if (size.cx < 0 || size.cy < 0 || size == m_szThumb) return;
    m_szThumb = size;
    Invalidate();
}

void CSliderUI::SetShowText(bool show) {
    if (show == m_bShowText) return;
    m_bShowText = show;
    UpdateText();
    Invalidate();
}

void CSliderUI::SetThumbImage(LPCTSTR image) { SetAttribute(L"thumbimage", image); }
void CSliderUI::SetThumbHotImage(LPCTSTR image) { SetAttribute(L"thumbhotimage", image); }
void CSliderUI::SetThumbPushedImage(LPCTSTR image) { SetAttribute(L"thumbpushedimage", image); }

// The thumb travels over the item's length less its own. With an item 110 wide, a thumb 10 wide
// and a range of 0 to 50, value 20 gives 100 * 20 / 50 = 40, so the thumb spans 40 to 50 from the
// left edge. The vertical case measures the same offset up from the bottom. An empty range or no
// room to travel leaves the offset at 0.
RECT CSliderUI::GetThumbRect() const {
    int cx = Scale(m_szThumb.cx);
    int cy = Scale(m_szThumb.cy);
    long long range = static_cast<long long>(m_nMax) - m_nMin;
    long long done = static_cast<long long>(m_nValue) - m_nMin;
    if (done < 0) done = 0;
    if (done > range) done = range;
    const RECT& rc = m_rcItem;
    if (m_bHorizontal) {
        long long track = rc.right - rc.left - cx;
        int offset = (range > 0 && track > 0) ? static_cast<int>(track * done / range) : 0;
        int left = rc.left + offset;
        int top = (rc.top + rc.bottom - cy) / 2;
        return RECT{left, top, left + cx, top + cy};
    }
    long long track = rc.bottom - rc.top - cy;
    int offset = (range > 0 && track > 0) ? static_cast<int>(track * done / range) : 0;
    int top = rc.bottom - cy - offset;
    int left = (rc.left + rc.right - cx) / 2;
    return RECT{left, top, left + cx, top + cy};
}

// Inverse of GetThumbRect, taking the point as the thumb's centre. In an item starting at 0 and
// 110 wide, with a thumb of 10 and a range of 0 to 50, x = 45 gives 50 * (45 - 5) / 100 = 20.
// Points within half a thumb of an end, or beyond it, give the limit, so dragging past the slider
// stays in range. The 64-bit range keeps the product from overflowing.
int CSliderUI::ValueAtPoint(POINT pt) const {
    int cx = Scale(m_szThumb.cx);
    int cy = Scale(m_szThumb.cy);
    int hx = cx / 2;
    int hy = cy / 2;
    long long range = static_cast<long long>(m_nMax) - m_nMin;
    const RECT& rc = m_rcItem;
    if (m_bHorizontal) {
        if (pt.x >= rc.right - hx) return m_nMax;
        if (pt.x <= rc.left + hx) return m_nMin;
        long long track = static_cast<long long>(rc.right) - rc.left - cx;
        if (track <= 0) return m_nMin;
        return static_cast<int>(m_nMin + range * (pt.x - hx - rc.left) / track);
    }
    if (pt.y >= rc.bottom - hy) return m_nMin;
    if (pt.y <= rc.top + hy) return m_nMax;
    long long track = static_cast<long long>(rc.bottom) - rc.top - cy;
    if (track <= 0) return m_nMin;
    return static_cast<int>(m_nMin + range * (rc.bottom - hy - pt.y) / track);
}

// Unlike SetValue this ignores the hold, because the drag itself sets values through it.
// Refreshing the text and notifying are left to the caller.
bool CSliderUI::TakeValue(int candidate) {
    if (candidate < m_nMin || candidate > m_nMax || candidate == m_nValue) return false;
    m_nValue = candidate;
    Invalidate();
    return true;
}

void CSliderUI::UpdateText() {
    if (!m_bShowText) return;
    long long range = static_cast<long long>(m_nMax) - m_nMin;
    // Rounds down: value 1 in a range of 0 to 3 shows 33%. An empty range shows 0% instead of
    // dividing by zero.
    long long percent = range > 0 ? (static_cast<long long>(m_nValue) - m_nMin) * 100 / range : 0;
    SetText((std::to_wstring(percent) + L"%").c_str());
}

void CSliderUI::Trace(const wchar_t* format, ...) {
    wchar_t line[256];
    va_list args;
    va_start(args, format);
    std::vswprintf(line, sizeof(line) / sizeof(line[0]), format, args);
    va_end(args);
    ::OutputDebugStringW(line);
}

void CSliderUI::DoEvent(TEventUI& event) {
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent) m_pParent->DoEvent(event);
        return;
    }
    // In this switch a return consumes the event, while a break hands it on to the progress bar's
    // handler.
    switch (event.Type) {
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_DBLCLICK: {
            RECT thumb = GetThumbRect();
            Trace(L"on UIEVENT_BUTTONDOWN x(%d) y(%d)\n", event.ptMouse.x, event.ptMouse.y);
            Trace(L"thumb rect left(%d) top(%d) right(%d) bottom(%d)\n", thumb.left, thumb.top, thumb.right,
                  thumb.bottom);
            bool inThumb = PtInRect(&thumb, event.ptMouse);
            if (inThumb) Trace(L"get mouse in thumb rect\n");
            if (!inThumb || !IsEnabled()) return;
            m_uButtonState |= UISTATE_CAPTURED;
            Trace(L"UISTATE_CAPTURED\n");
            m_bMoveReported = false;
            bool changed = TakeValue(ValueAtPoint(event.ptMouse));
            // Taken after TakeValue, since the press reports its own change. If the press moves
            // the value from 20 to 22, 22 is the mark against which the release judges the drag.
            m_nPressValue = m_nValue;
            UpdateText();
            // Last: the window's handler may do anything.
            if (changed && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED);
            return;
        }
        case UIEVENT_MOUSEMOVE: {
            bool report = false;
            if (IsHeld()) {
                Trace(L"on UIEVENT_MOUSEMOVE x(%d) y(%d)\n\n", event.ptMouse.x, event.ptMouse.y);
                if (TakeValue(ValueAtPoint(event.ptMouse)) && m_bSendMove) {
                    // Tells the release that the window has already been informed, so it does not
                    // repeat the drag's last value.
                    m_bMoveReported = true;
                    UpdateText();
                    report = true;
                }
                Invalidate();
            }
            // Computed after the value may have changed, because the thumb has then moved and the
            // hover bit must follow its new place.
            RECT thumb = GetThumbRect();
            UINT hot = (IsEnabled() && PtInRect(&thumb, event.ptMouse)) ? UISTATE_HOT : 0;
            if ((m_uButtonState & UISTATE_HOT) != hot) {
                m_uButtonState = (m_uButtonState & ~UISTATE_HOT) | hot;
                Invalidate();
            }
            // Last: the window's handler may do anything, remove this slider included.
            if (report && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_MOVEVALUECHANGED);
            return;
        }
        case UIEVENT_BUTTONUP:
        case UIEVENT_RBUTTONUP: {
            if (!IsEnabled()) break;
            bool wasCaptured = (m_uButtonState & UISTATE_CAPTURED) != 0;
            m_uButtonState &= ~UISTATE_CAPTURED;
            RECT thumb = GetThumbRect();
            // Held in 64 bits so that a step from a value near the int limits cannot overflow
            // before the range check. A pointer level with the thumb along the track but off it
            // sideways matches no branch and keeps the value.
            long long candidate = m_nValue;
            if (PtInRect(&thumb, event.ptMouse)) {
                Trace(L"get mouse in thumb rect\n");
                candidate = ValueAtPoint(event.ptMouse);
            } else if (m_bHorizontal) {
                if (event.ptMouse.x < thumb.left) candidate = static_cast<long long>(m_nValue) - m_nStep;
                else if (event.ptMouse.x >= thumb.right) candidate = static_cast<long long>(m_nValue) + m_nStep;
            } else {
                if (event.ptMouse.y < thumb.top) candidate = static_cast<long long>(m_nValue) + m_nStep;
                else if (event.ptMouse.y >= thumb.bottom) candidate = static_cast<long long>(m_nValue) - m_nStep;
            }
            // Example with a maximum of 100 and a step of 1: a drag past the right end leaves the
            // value at 100, and releasing there proposes 101, which is dropped. The test below
            // then still reports 100 if the press had left another value.
            bool changed = candidate >= m_nMin && candidate <= m_nMax && TakeValue(static_cast<int>(candidate));
            // A drag that ended where it last set the value still tells the window where it
            // ended, unless "sendmove" reported the drag.
            if (!changed && wasCaptured && !m_bMoveReported && m_nValue != m_nPressValue) changed = true;
            m_bMoveReported = false;
            UpdateText();
            Invalidate();
            if (changed && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED);
            return;
        }
        case UIEVENT_SCROLLWHEEL: {
            if (!IsEnabled()) break;
            // SetValue returns nothing, so comparing with the old value is how a refused step, at
            // an end of the range or during a drag, stays without a notification.
            int before = m_nValue;
            if (event.wParam == SB_LINEUP) SetValue(static_cast<int>(static_cast<long long>(m_nValue) + m_nStep));
            else if (event.wParam == SB_LINEDOWN)
                SetValue(static_cast<int>(static_cast<long long>(m_nValue) - m_nStep));
            else break;
            if (m_nValue != before && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED);
            return;
        }
        case UIEVENT_SETCURSOR:
            if (!IsEnabled()) break;
            if (m_pManager) m_pManager->SetCursorShape(IDC_HAND);
            return;
        case UIEVENT_MOUSELEAVE:
            if (!IsEnabled()) break;
            // Only the hover bit goes; the capture stays, so a drag can continue outside the
            // slider.
            m_uButtonState &= ~UISTATE_HOT;
            Invalidate();
            return;
        case UIEVENT_CONTEXTMENU:
            return;
        default:
            break;
    }
    CProgressUI::DoEvent(event);
}

void CSliderUI::PaintForeImage(HDC hDC) {
    CProgressUI::PaintForeImage(hDC);
    RECT thumb = GetThumbRect();
    if (IsRectEmpty(&thumb)) return;
    int scale = m_pManager ? m_pManager->GetDPIObj()->GetScale() : 100;
    // The dest rectangle is written in layout units relative to the item, so pixels are scaled
    // back: at 150 percent, 60 pixels become 40.
    auto unscale = [scale](int px) { return MulDiv(px, 100, scale); };
    RECT dest{unscale(thumb.left - m_rcItem.left), unscale(thumb.top - m_rcItem.top),
              unscale(thumb.right - m_rcItem.left), unscale(thumb.bottom - m_rcItem.top)};
    std::wstring modify = L"dest='" + FormatRect(dest) + L"'";
    const std::wstring* chosen = nullptr;
    if ((m_uButtonState & UISTATE_CAPTURED) != 0) chosen = &m_sThumbPushedImage;
    else if ((m_uButtonState & UISTATE_HOT) != 0) chosen = &m_sThumbHotImage;
    // A missing or failing state image falls back to the normal thumb image; a held thumb without
    // a pushed image does not try the hot one.
    if (chosen && !chosen->empty() && DrawImage(hDC, *chosen, modify.c_str())) return;
    if (!m_sThumbImage.empty() && DrawImage(hDC, m_sThumbImage, modify.c_str())) return;
    // No image: a plain thumb, so the slider is usable without a skin.
    CRenderEngine::DrawColor(hDC, thumb, IsEnabled() ? 0xFF5A5A5A : 0xFFB0B0B0);
}

}  // namespace DuiLib
