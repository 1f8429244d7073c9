/*
 * Keeps a value within a range and paints the matching share of the control in a colour, an image
 * or both. Skin attributes and direct calls use the same setters, which clamp the value and
 * repaint on a change. Both painting methods take their area from GetFillRect, so colour and image
 * cover the same part.
 */
#include "toolkit/progress_ui.h"

#include <algorithm>
#include <string>

#include "toolkit/paint_manager.h"
#include "toolkit/render_engine.h"

namespace DuiLib {

CProgressUI::CProgressUI() {
    m_uTextStyle = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
    RegisterAttribute(L"hor", [this] { return BoolText(m_bHorizontal); },
                      BoolSetter([this](bool v) { SetHorizontal(v); }));
    RegisterAttribute(L"min", [this] { return std::to_wstring(m_nMin); }, IntSetter([this](int v) { SetMinValue(v); }));
    RegisterAttribute(L"max", [this] { return std::to_wstring(m_nMax); }, IntSetter([this](int v) { SetMaxValue(v); }));
    RegisterAttribute(L"value", [this] { return std::to_wstring(m_nValue); },
                      IntSetter([this](int v) { SetValue(v); }));
}

void* CProgressUI::GetInterface(LPCTSTR name) {
    // The pointer loses its type here, so the caller must cast it back to CProgressUI. The name
    // asked for is "Progress", not the class name.
    if (NameIs(name, L"Progress")) return this;
    return CLabelUI::GetInterface(name);
}

void CProgressUI::SetHorizontal(bool horizontal) {
    if (horizontal == m_bHorizontal) return;
    m_bHorizontal = horizontal;
    Invalidate();
}

// Raising the minimum to 20 lifts a value of 10 to 20. The extra Invalidate is needed because the
// fill changes even when the value doesn't.
void CProgressUI::SetMinValue(int min) {
    if (min == m_nMin) return;
    m_nMin = min;
    SetValue(m_nValue);  // keeps the value inside the new range
    Invalidate();
}

void CProgressUI::SetMaxValue(int max) {
    if (max == m_nMax) return;
    m_nMax = max;
    SetValue(m_nValue);
    Invalidate();
}

void CProgressUI::SetValue(int value) {
    // An empty or reversed range stores the value unclamped. Otherwise the current range applies
    // at once: with the default maximum, 150 is stored as 100, and raising the maximum later
    // doesn't bring it back.
    if (m_nMax > m_nMin) {
        if (value < m_nMin) value = m_nMin;
        if (value > m_nMax) value = m_nMax;
    }
    if (value == m_nValue) return;
    m_nValue = value;
    Invalidate();
}

RECT CProgressUI::GetFillRect() const {
    RECT rc = m_rcItem;
    if (m_nMax <= m_nMin) return RECT{rc.left, rc.top, rc.left, rc.top};
    // Computed in 64 bits so that wide ranges can't overflow. A 200-pixel bar from 50 to 150 at
    // value 75 fills 200 * 25 / 100 = 50 pixels.
    long long range = static_cast<long long>(m_nMax) - m_nMin;
    long long done = std::clamp(static_cast<long long>(m_nValue) - m_nMin, 0LL, range);
    if (m_bHorizontal) {
        rc.right = rc.left + static_cast<LONG>((rc.right - rc.left) * done / range);
    } else {
        rc.top = rc.bottom - static_cast<LONG>((rc.bottom - rc.top) * done / range);
    }
    return rc;
}

void CProgressUI::PaintForeColor(HDC hDC) {
    if (m_dwForeColor == 0) return;
    RECT rc = GetFillRect();
    if (!IsRectEmpty(&rc)) CRenderEngine::DrawColor(hDC, rc, GetAdjustColor(m_dwForeColor));
}

void CProgressUI::PaintForeImage(HDC hDC) {
    if (m_sForeImage.empty()) return;
    RECT fill = GetFillRect();
    if (IsRectEmpty(&fill)) return;
    // dest and source are in layout units relative to the control.
    int scale = m_pManager ? m_pManager->GetDPIObj()->GetScale() : 100;
    // Turns pixels back into layout units for the image string: at scale 150, 75 pixels become 50.
    auto unscale = [scale](int px) { return MulDiv(px, 100, scale); };
    RECT dest{unscale(fill.left - m_rcItem.left), unscale(fill.top - m_rcItem.top),
              unscale(fill.right - m_rcItem.left), unscale(fill.bottom - m_rcItem.top)};
    std::wstring modify = L"dest='" + FormatRect(dest) + L"'";
    DrawImage(hDC, m_sForeImage, modify.c_str());
}

}  // namespace DuiLib
