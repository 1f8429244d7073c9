/*
 * Adds a selected state to a button and makes it exclusive among options that share a group name.
 * The paint manager keeps the group lists, and an option enters or leaves them as its manager,
 * group name or lifetime changes. A change of state goes through Selected, which updates the state
 * bits, deselects the other listed members and sends the notification. The paint overrides prefer
 * the selected images, colours and text and fall back to the button's own where none is set.
 */
#include "toolkit/option_ui.h"

#include "toolkit/paint_manager.h"
#include "toolkit/render_engine.h"
#include "toolkit/resource_manager.h"

namespace DuiLib {

COptionUI::COptionUI() {
    RegisterAttribute(L"group", [this] { return m_sGroupName; }, TextSetter([this](LPCTSTR v) { SetGroup(v); }));
    // The setter passes noNotify true, so a state set by attribute sends no selectchanged.
    RegisterAttribute(L"selected", [this] { return BoolText(m_bSelected); },
                      BoolSetter([this](bool v) { Selected(v, true); }));
    // Registers one image attribute bound to a member through a member pointer; an equal value is
    // skipped, so it causes no repaint.
    auto image = [this](LPCTSTR name, std::wstring COptionUI::*member) {
        RegisterAttribute(name, [this, member] { return this->*member; }, TextSetter([this, member](LPCTSTR v) {
                              if (this->*member == v) return;
                              this->*member = v;
                              Invalidate();
                          }));
    };
    image(L"selectedimage", &COptionUI::m_sSelectedImage);
    image(L"selectedhotimage", &COptionUI::m_sSelectedHotImage);
    image(L"selectedpushedimage", &COptionUI::m_sSelectedPushedImage);
    image(L"selectedforeimage", &COptionUI::m_sSelectedForeImage);
    RegisterAttribute(L"selectedtext", [this] { return m_sSelectedText; },
                      TextSetter([this](LPCTSTR v) { SetSelectedText(v); }));
    RegisterAttribute(L"selectedtextcolor", [this] { return FormatColor(m_dwSelectedTextColor); },
                      ColorSetter([this](DWORD c) { SetSelectedTextColor(c); }));
    RegisterAttribute(L"selectedbkcolor", [this] { return FormatColor(m_dwSelectedBkColor); },
                      ColorSetter([this](DWORD c) { SetSelectedBkColor(c); }));
}

COptionUI::~COptionUI() {
    // The manager's group list holds a bare pointer to this option, so the entry must go before
    // the object does.
    if (m_pManager && !m_sGroupName.empty()) m_pManager->RemoveOptionGroup(m_sGroupName, this);
}

void* COptionUI::GetInterface(LPCTSTR name) {
    if (NameIs(name, L"Option")) return this;
    return CButtonUI::GetInterface(name);
}

void COptionUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    // The old manager's list has to be left before the base call, while m_pManager still names
    // that manager.
    if (m_pManager && manager != m_pManager && !m_sGroupName.empty()) {
        m_pManager->RemoveOptionGroup(m_sGroupName, this);
    }
    CButtonUI::SetManager(manager, parent, init);
    if (m_pManager && !m_sGroupName.empty()) m_pManager->AddOptionGroup(m_sGroupName, this);
}

void COptionUI::SetGroup(LPCTSTR group) {
    std::wstring g = group ? group : L"";
    if (g == m_sGroupName) return;
    if (m_pManager && !m_sGroupName.empty()) m_pManager->RemoveOptionGroup(m_sGroupName, this);
    m_sGroupName = g;
    if (m_pManager && !m_sGroupName.empty()) m_pManager->AddOptionGroup(m_sGroupName, this);
    Selected(m_bSelected, true);
}

void COptionUI::Selected(bool selected, bool noNotify) {
    // Setting the present state again does nothing, so a click on the selected option of a group
    // sends no second selectchanged.
    if (m_bSelected == selected) return;
    m_bSelected = selected;
    if (selected) {
        m_uButtonState |= UISTATE_SELECTED;
    } else {
        m_uButtonState &= ~UISTATE_SELECTED;
    }
    Invalidate();
    // Without a manager there is neither a group list nor a receiver, so only the state and its
    // bits change.
    if (!m_pManager) return;
    if (selected && !m_sGroupName.empty()) {
        // GetOptionGroup returns a copy, so the loop does not depend on the stored list staying
        // the same. Deselecting a member never enters this branch, so the calls do not cascade.
        for (COptionUI* other : m_pManager->GetOptionGroup(m_sGroupName)) {
            if (other != this) other->Selected(false, true);
        }
    }
    if (!noNotify) m_pManager->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED, selected ? 1 : 0);
}

bool COptionUI::Activate() {
    if (!CButtonUI::Activate()) return false;
    // Within a group a click can only select; a member is deselected here by the selection of
    // another one.
    if (!m_sGroupName.empty()) {
        Selected(true);
    } else {
        Selected(!m_bSelected);
    }
    return true;
}

void COptionUI::SetEnabled(bool enabled) {
    CButtonUI::SetEnabled(enabled);
    // Only the selected bit outlives disabling, so a hot or pushed look cannot linger on the
    // option.
    if (!IsEnabled()) m_uButtonState = m_bSelected ? UISTATE_SELECTED : 0;
}

void COptionUI::SetSelectedImage(LPCTSTR image) { SetAttribute(L"selectedimage", image); }
void COptionUI::SetSelectedHotImage(LPCTSTR image) { SetAttribute(L"selectedhotimage", image); }

void COptionUI::SetSelectedTextColor(DWORD color) {
    m_dwSelectedTextColor = color;
    Invalidate();
}

void COptionUI::SetSelectedBkColor(DWORD color) {
    m_dwSelectedBkColor = color;
    Invalidate();
}

std::wstring COptionUI::GetSelectedText() const {
    return CResourceManager::GetInstance()->GetText(m_sSelectedText);
}

void COptionUI::SetSelectedText(LPCTSTR text) {
    m_sSelectedText = text ? text : L"";
    Invalidate();
}

void COptionUI::PaintBkColor(HDC hDC) {
    // Zero counts as not set, so fully transparent black cannot serve as the selected colour.
    if (m_bSelected && m_dwSelectedBkColor != 0) {
        CRenderEngine::DrawColor(hDC, m_rcPaint, GetAdjustColor(m_dwSelectedBkColor));
        return;
    }
    CButtonUI::PaintBkColor(hDC);
}

void COptionUI::PaintStatusImage(HDC hDC) {
    if (m_bSelected) {
        // Tries the pushed, the hot and then the plain selected image. An empty name or a failed
        // draw falls through to the next, and at last to the button's own images.
        if ((m_uButtonState & UISTATE_PUSHED) != 0 && !m_sSelectedPushedImage.empty() &&
            DrawImage(hDC, m_sSelectedPushedImage))
            return;
        if ((m_uButtonState & UISTATE_HOT) != 0 && !m_sSelectedHotImage.empty() &&
            DrawImage(hDC, m_sSelectedHotImage))
            return;
        if (!m_sSelectedImage.empty() && DrawImage(hDC, m_sSelectedImage)) return;
    }
    CButtonUI::PaintStatusImage(hDC);
}

void COptionUI::PaintForeImage(HDC hDC) {
    if (m_bSelected && !m_sSelectedForeImage.empty() && DrawImage(hDC, m_sSelectedForeImage)) return;
    CButtonUI::PaintForeImage(hDC);
}

void COptionUI::PaintText(HDC hDC) {
    if (!m_bSelected || (m_dwSelectedTextColor == 0 && m_sSelectedText.empty())) {
        CButtonUI::PaintText(hDC);
        return;
    }
    if (!m_pManager) return;
    std::wstring text = m_sSelectedText.empty() ? GetText() : GetSelectedText();
    if (text.empty()) return;
    // A selected colour of 0 gives way to the normal text colour, while a disabled option takes
    // the disabled colour even when selected.
    DWORD color = IsEnabled() ? ResolveTextColor(m_dwSelectedTextColor != 0 ? m_dwSelectedTextColor : m_dwTextColor)
                              : ResolveTextColor(m_dwDisabledTextColor);
    RECT pad = ScaleRect(m_rcTextPadding);
    RECT rc{m_rcItem.left + pad.left, m_rcItem.top + pad.top, m_rcItem.right - pad.right,
            m_rcItem.bottom - pad.bottom};
    CRenderEngine::DrawText(hDC, rc, text, color, m_pManager->GetFont(m_iFont), m_uTextStyle);
}

void* CCheckBoxUI::GetInterface(LPCTSTR name) {
    if (NameIs(name, L"CheckBox")) return this;
    return COptionUI::GetInterface(name);
}

}  // namespace DuiLib
