/*
 * Gives a button a second look while it is selected. Attribute setters store values and
 * invalidate; the paint overrides read them later, each handing an unselected button to CButtonUI.
 * The state image is cut into source rectangles at the first selected paint that needs them, and
 * m_stateImagesDerived records that those strings may be thrown away when the image or count
 * changes.
 */
#include "toolkit/sbutton_ui.h"

#include <cstdio>

#include <QImage>

#include "toolkit/image_loader.h"
#include "toolkit/paint_manager.h"
#include "toolkit/render_engine.h"

namespace DuiLib {

CSButtonUI::CSButtonUI() {
    RegisterAttribute(L"selected", [this] { return BoolText(IsSelected()); },
                      BoolSetter([this](bool v) { Selected(v); }));
    // The registered lambdas capture the member pointer by value because they outlive this local
    // helper.
    auto image = [this](LPCTSTR name, std::wstring CSButtonUI::*member) {
        RegisterAttribute(name, [this, member] { return this->*member; }, TextSetter([this, member](LPCTSTR v) {
                              if (this->*member == v) return;
                              this->*member = v;
                              // An image given by name replaces what the state image gave.
                              m_stateImagesDerived = false;
                              Invalidate();
                          }));
    };
    image(L"selectedimage", &CSButtonUI::mSelectedImage);
    image(L"selectedhotimage", &CSButtonUI::mSelectedHotImage);
    image(L"selectedpushedimage", &CSButtonUI::mSelectedPushedImage);
    image(L"selectedforeimage", &CSButtonUI::mSelectedForeImage);
    RegisterAttribute(L"selectedstateimage", [this] { return mSelectedStateImage; },
                      TextSetter([this](LPCTSTR v) { SetSelectedStateImage(v); }));
    RegisterAttribute(L"selectedstatecount", [this] { return std::to_wstring(mSelectedStateCount); },
                      IntSetter([this](int v) { SetSelectedStateCount(v); }));
    auto color = [this](LPCTSTR name, DWORD CSButtonUI::*member) {
        RegisterAttribute(name, [this, member] { return FormatColor(this->*member); },
                          ColorSetter([this, member](DWORD c) {
                              if (this->*member == c) return;
                              this->*member = c;
                              Invalidate();
                          }));
    };
    color(L"selectedbkcolor", &CSButtonUI::mSelectedBkColor);
    color(L"selectedtextcolor", &CSButtonUI::mSelectedTextColor);
    color(L"selectedhottextcolor", &CSButtonUI::mSelectedHotTextColor);
    RegisterAttribute(L"selectedfont", [this] { return std::to_wstring(mSelectedFont); }, IntSetter([this](int v) {
                          if (v == mSelectedFont) return;
                          mSelectedFont = v;
                          Invalidate();
                      }));
}

void* CSButtonUI::GetInterface(LPCTSTR name) {
    if (NameIs(name, L"SButton")) return this;
    return CButtonUI::GetInterface(name);
}

void CSButtonUI::SetEnabled(bool enabled) {
    CButtonUI::SetEnabled(enabled);
    // Reads the outcome back through IsEnabled instead of trusting the argument, then rebuilds the
    // selected flag from mSelected.
    if (!IsEnabled()) m_uButtonState = mSelected ? UISTATE_SELECTED : 0;
}

// The paint methods go by mSelected and the state flag mirrors it, so both must change together.
// Hot and pushed bits are left alone.
void CSButtonUI::Selected(bool on) {
    mSelected = on ? 1 : 0;
    if (on) {
        m_uButtonState |= UISTATE_SELECTED;
    } else {
        m_uButtonState &= ~UISTATE_SELECTED;
    }
    Invalidate();
}

// Null counts as empty. Clearing the derived images makes the next selected paint cut the new
// state image.
void CSButtonUI::SetSelectedStateImage(LPCTSTR image) {
    std::wstring v = image ? image : L"";
    if (v == mSelectedStateImage) return;
    mSelectedStateImage = v;
    if (m_stateImagesDerived) {
        mSelectedImage.clear();
        mSelectedHotImage.clear();
        mSelectedPushedImage.clear();
        m_stateImagesDerived = false;
    }
    Invalidate();
}

void CSButtonUI::SetSelectedStateCount(int count) {
    if (count == mSelectedStateCount) return;
    mSelectedStateCount = count;
    // All three must go: after a change from 3 to 1, DeriveStateImages writes only the normal
    // image, and the old hot and pushed parts would still be drawn.
    if (m_stateImagesDerived) {
        mSelectedImage.clear();
        mSelectedHotImage.clear();
        mSelectedPushedImage.clear();
        m_stateImagesDerived = false;
    }
    Invalidate();
}

// Builds image strings, not bitmaps: each names the same file with another source rectangle. The
// count must be at least 1, which PaintStatusImage tests before calling.
bool CSButtonUI::DeriveStateImages() {
    TImageDrawInfo info;
    if (!CRenderEngine::ParseImageString(mSelectedStateImage, L"", info)) return false;
    // The parts are cut in layout units, that is from the image at 100 %.
    const QImage* img = CImageLoader::Shared().GetImage(info.file, 100, info.mask);
    if (!img) return false;
    // Integer division: 300 wide with 3 parts gives w = 100 and sources 0-100, 100-200, 200-300;
    // 100 wide with 3 parts gives 33 and leaves out the last column.
    const int w = img->width() / mSelectedStateCount;
    const int h = img->height();
    auto part = [&](int index) {
        wchar_t buf[1024];
        int n = std::swprintf(buf, sizeof buf / sizeof buf[0],
                              L"res='%ls' restype='%ls' dest='%ld,%ld,%ld,%ld' source='%d,%d,%d,%d'", info.file.c_str(),
                              info.resType.c_str(), static_cast<long>(info.dest.left), static_cast<long>(info.dest.top),
                              static_cast<long>(info.dest.right), static_cast<long>(info.dest.bottom), index * w, 0,
                              (index + 1) * w, h);
        // swprintf returns a negative number when the text does not fit in buf; the part is then
        // empty, not cut off.
        return n > 0 ? std::wstring(buf, static_cast<std::size_t>(n)) : std::wstring();
    };
    mSelectedImage = part(0);
    if (mSelectedStateCount > 1) {
        mSelectedHotImage = part(1);
        mSelectedPushedImage = part(1);
    }
    if (mSelectedStateCount > 2) mSelectedPushedImage = part(2);
    m_stateImagesDerived = true;
    return true;
}

void CSButtonUI::PaintBkColor(HDC hDC) {
    if (!mSelected) {
        CButtonUI::PaintBkColor(hDC);
        return;
    }
    // Colour 0 means no fill; the button's ordinary background is not painted instead.
    if (mSelectedBkColor != 0) CRenderEngine::DrawColor(hDC, m_rcPaint, GetAdjustColor(mSelectedBkColor));
}

void CSButtonUI::PaintStatusImage(HDC hDC) {
    if (!mSelected) {
        CButtonUI::PaintStatusImage(hDC);
        return;
    }
    // Cutting here lets a state image that cannot be read yet be tried again at the next selected
    // paint, since mSelectedImage is still empty.
    if (!mSelectedStateImage.empty() && mSelectedStateCount >= 1 && mSelectedImage.empty()) DeriveStateImages();
    const bool pushed = (m_uButtonState & UISTATE_PUSHED) != 0;
    const bool hot = (m_uButtonState & UISTATE_HOT) != 0;
    // Pushed wins over hot, but a pushed button without a pushed image can still show the hot one.
    // If the chosen image fails to draw, the normal selected image follows.
    if (pushed && !mSelectedPushedImage.empty()) {
        if (DrawImage(hDC, mSelectedPushedImage)) return;
    } else if (hot && !mSelectedHotImage.empty()) {
        if (DrawImage(hDC, mSelectedHotImage)) return;
    }
    if (!mSelectedImage.empty()) DrawImage(hDC, mSelectedImage);
}

void CSButtonUI::PaintForeImage(HDC hDC) {
    if (mSelected && !mSelectedForeImage.empty() && DrawImage(hDC, mSelectedForeImage)) return;
    CButtonUI::PaintForeImage(hDC);
}

void CSButtonUI::PaintText(HDC hDC) {
    if (!mSelected) {
        CButtonUI::PaintText(hDC);
        return;
    }
    // Later lines override earlier ones: a hot colour of 0 is ignored, a result of 0 takes the
    // button's own text colour, and a disabled button takes the disabled colour whatever was
    // chosen.
    DWORD color = mSelectedTextColor;
    if ((m_uButtonState & UISTATE_HOT) != 0 && mSelectedHotTextColor != 0) color = mSelectedHotTextColor;
    if (color == 0) color = m_dwTextColor;
    if (!IsEnabled()) color = m_dwDisabledTextColor;
    // ResolveTextColor gives a colour still 0 the manager's default (or default disabled).
    DrawLabelText(hDC, ResolveTextColor(color), mSelectedFont != -1 ? mSelectedFont : m_iFont);
}

}  // namespace DuiLib
