// CSButtonUI (layout tag "SButton", which the program's windows make in CreateControl): a
// push button with a selected state and its own look for that state. The button never
// selects itself: a click sends "click" and the window decides, calling Selected. While it
// is not selected it looks exactly like a button.
//
// Selected look (attributes, names in any case):
//   selected              "true" selects the button
//   selectedimage, selectedhotimage, selectedpushedimage, selectedforeimage
//   selectedstateimage    one image with the selected look's states side by side, cut
//   selectedstatecount    into that many equal parts: normal, hot, pushed (with two parts
//                         hot and pushed share the second); used while selectedimage is
//                         empty
//   selectedbkcolor, selectedtextcolor, selectedhottextcolor, selectedfont
#pragma once

#include <string>

#include "toolkit/button_ui.h"

namespace DuiLib {

class CSButtonUI : public CButtonUI {
public:
    CSButtonUI();
    ~CSButtonUI() override = default;

    LPCTSTR GetClass() const override { return L"SButtonUI"; }
    void* GetInterface(LPCTSTR name) override;
    // When the button ends up disabled its state keeps only the selected flag (hot and
    // pushed are dropped).
    void SetEnabled(bool enabled = true) override;

    void PaintBkColor(HDC hDC) override;
    void PaintStatusImage(HDC hDC) override;
    void PaintForeImage(HDC hDC) override;
    void PaintText(HDC hDC) override;

    virtual std::wstring GetSelectedStateImage() const { return mSelectedStateImage; }
    virtual void SetSelectedStateImage(LPCTSTR image);
    // Sets the selected state (and the state flag UISTATE_SELECTED) and repaints.
    virtual void Selected(bool on);
    bool IsSelected() const { return mSelected != 0; }

    int GetSelectedStateCount() const { return mSelectedStateCount; }
    void SetSelectedStateCount(int count);
    std::wstring GetSelectedImage() const { return mSelectedImage; }
    std::wstring GetSelectedHotImage() const { return mSelectedHotImage; }
    std::wstring GetSelectedPushedImage() const { return mSelectedPushedImage; }

private:
    // Cuts the state image into the selected, hot and pushed images when the selected
    // image is not given; false when the state image cannot be read yet.
    bool DeriveStateImages();

    unsigned char mSelected = 0;
    int mSelectedFont = -1;
    DWORD mSelectedBkColor = 0;
    DWORD mSelectedTextColor = 0;
    DWORD mSelectedHotTextColor = 0;
    std::wstring mSelectedImage;
    std::wstring mSelectedHotImage;
    std::wstring mSelectedPushedImage;
    std::wstring mSelectedForeImage;
    int mSelectedStateCount = 0;
    std::wstring mSelectedStateImage;
    // The three images above came from the state image (and are redone when it changes).
    bool m_stateImagesDerived = false;
};

}  // namespace DuiLib
