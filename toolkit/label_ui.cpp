/*
 * Publishes the look of a text control as named layout attributes and paints its text from them.
 * Each attribute pairs a getter that formats the current value with a setter that goes through the
 * public Set method, so layout files and code share the same change check and repaint. Painting
 * resolves the colour first, then draws in the control's rectangle less the scaled padding.
 */
#include "toolkit/label_ui.h"

#include <QFontMetrics>

#include "toolkit/paint_manager.h"
#include "toolkit/render_engine.h"

namespace DuiLib {

namespace {

constexpr UINT kAlignMask = DT_CENTER | DT_RIGHT;
constexpr UINT kVAlignMask = DT_VCENTER | DT_BOTTOM;

}  // namespace

CLabelUI::CLabelUI() {
    // Left is the absence of the centre and right bits: the setter clears both before adding the
    // new one, and the getter reads 0 as "left". "valign" treats top the same way.
    RegisterEnumAttribute<UINT>(
        L"align", {{DT_LEFT, L"left"}, {DT_CENTER, L"center"}, {DT_RIGHT, L"right"}},
        [this] { return m_uTextStyle & kAlignMask; },
        [this](UINT v) { SetTextStyle((m_uTextStyle & ~kAlignMask) | v); });
    RegisterEnumAttribute<UINT>(
        L"valign", {{DT_TOP, L"top"}, {DT_VCENTER, L"vcenter"}, {DT_BOTTOM, L"bottom"}},
        [this] { return m_uTextStyle & kVAlignMask; },
        [this](UINT v) { SetTextStyle((m_uTextStyle & ~kVAlignMask) | v); });
    RegisterAttribute(L"endellipsis", [this] { return BoolText((m_uTextStyle & DT_END_ELLIPSIS) != 0); },
                      BoolSetter([this](bool v) {
                          SetTextStyle(v ? (m_uTextStyle | DT_END_ELLIPSIS) : (m_uTextStyle & ~DT_END_ELLIPSIS));
                      }));
    RegisterAttribute(L"wordbreak", [this] { return BoolText((m_uTextStyle & DT_WORDBREAK) != 0); },
                      BoolSetter([this](bool v) {
                          if (v) {
                              // Single-line and word-break exclude each other, so each branch
                              // clears the other mode's flags as it sets its own; the alignment
                              // bits are kept.
                              SetTextStyle((m_uTextStyle & ~DT_SINGLELINE) | DT_WORDBREAK | DT_EDITCONTROL);
                          } else {
                              SetTextStyle((m_uTextStyle & ~(DT_WORDBREAK | DT_EDITCONTROL)) | DT_SINGLELINE);
                          }
                      }));
    RegisterAttribute(L"noprefix", [this] { return BoolText((m_uTextStyle & DT_NOPREFIX) != 0); },
                      BoolSetter([this](bool v) {
                          SetTextStyle(v ? (m_uTextStyle | DT_NOPREFIX) : (m_uTextStyle & ~DT_NOPREFIX));
                      }));
    RegisterAttribute(L"font", [this] { return std::to_wstring(m_iFont); }, IntSetter([this](int v) { SetFont(v); }));
    RegisterAttribute(L"textcolor", [this] { return FormatColor(m_dwTextColor); },
                      ColorSetter([this](DWORD c) { SetTextColor(c); }));
    RegisterAttribute(L"disabledtextcolor", [this] { return FormatColor(m_dwDisabledTextColor); },
                      ColorSetter([this](DWORD c) { SetDisabledTextColor(c); }));
    RegisterAttribute(L"textpadding", [this] { return FormatRect(m_rcTextPadding); },
                      RectSetter([this](RECT rc) { SetTextPadding(rc); }));
    RegisterAttribute(L"autocalcwidth", [this] { return BoolText(m_bAutoCalcWidth); },
                      BoolSetter([this](bool v) { SetAutoCalcWidth(v); }));
}

void* CLabelUI::GetInterface(LPCTSTR name) {
    if (NameIs(name, L"Label")) return this;
    return CControlUI::GetInterface(name);
}

void CLabelUI::SetText(LPCTSTR text) {
    CControlUI::SetText(text);
    // The width follows the text in this mode, so the parent has to lay out again; a repaint alone
    // would keep the old width.
    if (m_bAutoCalcWidth) NeedParentUpdate();
}

void CLabelUI::SetTextStyle(UINT style) {
    if (style == m_uTextStyle) return;
    m_uTextStyle = style;
    Invalidate();
}

void CLabelUI::SetFont(int index) {
    if (index == m_iFont) return;
    m_iFont = index;
    Invalidate();
}

void CLabelUI::SetTextColor(DWORD color) {
    if (color == m_dwTextColor) return;
    m_dwTextColor = color;
    Invalidate();
}

void CLabelUI::SetDisabledTextColor(DWORD color) {
    if (color == m_dwDisabledTextColor) return;
    m_dwDisabledTextColor = color;
    Invalidate();
}

void CLabelUI::SetTextPadding(RECT rc) {
    if (rc == m_rcTextPadding) return;
    m_rcTextPadding = rc;
    Invalidate();
}

void CLabelUI::SetAutoCalcWidth(bool autoCalc) {
    if (autoCalc == m_bAutoCalcWidth) return;
    m_bAutoCalcWidth = autoCalc;
    NeedParentUpdate();
}

// With automatic width on, the measured text plus the scaled left and right padding replaces the
// base width, even a fixed one; the height stays the base's. Without a manager there is no font to
// measure with, so the base size is returned.
SIZE CLabelUI::EstimateSize(SIZE available) {
    SIZE sz = CControlUI::EstimateSize(available);
    if (m_bAutoCalcWidth && m_pManager) {
        QFontMetrics fm(m_pManager->GetFont(m_iFont));
        RECT pad = ScaleRect(m_rcTextPadding);
        sz.cx = fm.horizontalAdvance(QString::fromStdWString(GetText())) + pad.left + pad.right;
    }
    return sz;
}

// Colour 0 means "not set" and yields the manager's default for the enabled or disabled state, or
// opaque black before a manager is attached.
DWORD CLabelUI::ResolveTextColor(DWORD color) const {
    if (color != 0) return color;
    if (!m_pManager) return 0xFF000000;
    return IsEnabled() ? m_pManager->GetDefaultFontColor() : m_pManager->GetDefaultDisabledColor();
}

void CLabelUI::DrawLabelText(HDC hDC, DWORD color, int font) {
    std::wstring text = GetText();
    if (text.empty() || !m_pManager) return;
    // The padding is in layout units and the item rectangle in pixels, hence the scaling: a left
    // edge of 10 with a scaled padding of 6 starts the text at 16.
    RECT pad = ScaleRect(m_rcTextPadding);
    RECT rc{m_rcItem.left + pad.left, m_rcItem.top + pad.top, m_rcItem.right - pad.right,
            m_rcItem.bottom - pad.bottom};
    CRenderEngine::DrawText(hDC, rc, text, color, m_pManager->GetFont(font), m_uTextStyle);
}

void CLabelUI::PaintText(HDC hDC) {
    // An unset disabled colour falls back to the manager's disabled default, not to the control's
    // own text colour.
    DWORD color = IsEnabled() ? ResolveTextColor(m_dwTextColor) : ResolveTextColor(m_dwDisabledTextColor);
    DrawLabelText(hDC, color, m_iFont);
}

// Replaces the label's flags rather than adding to them: single-line and vertical centring are
// gone, so the text wraps from the top.
CTextUI::CTextUI() { m_uTextStyle = DT_WORDBREAK | DT_EDITCONTROL; }

void* CTextUI::GetInterface(LPCTSTR name) {
    if (NameIs(name, L"Text")) return this;
    return CLabelUI::GetInterface(name);
}

}  // namespace DuiLib
