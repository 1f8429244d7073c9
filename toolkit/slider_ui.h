// CSliderUI: a progress bar with a thumb that the user drags, clicks beside, or moves with
// the wheel.
//
// Input:
//   - a press inside the thumb captures the slider and moves the value to the point;
//     a press elsewhere changes nothing;
//   - while captured, moving sets the value under the pointer at once; with "sendmove"
//     each change also sends "movevaluechanged" (and refreshes the shown text);
//   - the release (left or right button) ends the capture; inside the thumb it takes the
//     value under the point, beside it one step towards the point (horizontal: left of the
//     thumb down, right of it up; vertical: above the thumb up, below it down); a value
//     outside the range is dropped, so a step at either end does nothing;
//   - the wheel turned away from the user adds a step, towards the user takes one away.
// "valuechanged" reports each value set by the press, the release and the wheel. A drag
// that ends on the value it last set still reports it at the release when it differs from
// the value at the press and "sendmove" did not report the drag already, so a window
// always learns the final value of a drag.
//
// The value under a point maps the track between half a thumb from either end onto
// min .. max; the thumb size is scaled with the window like the thumb's rectangle. A
// vertical slider has its maximum at the top.
//
// Layout attributes: min, max, value, hor (from the progress bar), step, thumbsize,
// thumbimage, thumbhotimage, thumbpushedimage, sendmove, showtext.
#pragma once

#include "toolkit/progress_ui.h"

namespace DuiLib {

class CSliderUI : public CProgressUI {
public:
    CSliderUI();
    LPCTSTR GetClass() const override { return L"SliderUI"; }
    void* GetInterface(LPCTSTR name) override;
    UINT GetControlFlags() const override;
    void SetEnabled(bool enabled = true) override;

    // Sets the value; a value outside min .. max, or any value while the user holds the
    // thumb, leaves the slider as it is. No notification. A hold that the window lost
    // (deactivated during a drag, so no release came) ends here.
    void SetValue(int value);
    int GetChangeStep() const { return m_nStep; }
    void SetChangeStep(int step);
    // Thumb size in layout units (unscaled).
    SIZE GetThumbSize() const { return m_szThumb; }
    void SetThumbSize(SIZE size);
    // The thumb in window pixels at the current value.
    RECT GetThumbRect() const;
    bool IsSendMove() const { return m_bSendMove; }
    void SetSendMove(bool sendMove) { m_bSendMove = sendMove; }
    bool IsShowText() const { return m_bShowText; }
    void SetShowText(bool show);
    // UISTATE_CAPTURED while the thumb is held, UISTATE_HOT while the pointer is on it.
    UINT GetButtonState() const { return m_uButtonState; }
    // The value under a window point (see above).
    int ValueAtPoint(POINT pt) const;

    std::wstring GetThumbImage() const { return m_sThumbImage; }
    void SetThumbImage(LPCTSTR image);
    std::wstring GetThumbHotImage() const { return m_sThumbHotImage; }
    void SetThumbHotImage(LPCTSTR image);
    std::wstring GetThumbPushedImage() const { return m_sThumbPushedImage; }
    void SetThumbPushedImage(LPCTSTR image);

    void DoEvent(TEventUI& event) override;
    void PaintForeImage(HDC hDC) override;

private:
    // Takes candidate as the value when it lies in the range and differs; returns whether
    // the value changed.
    bool TakeValue(int candidate);
    // Whether the user holds the thumb now (a capture the window lost is dropped).
    bool IsHeld();
    void UpdateText();
    void Trace(const wchar_t* format, ...);

    int m_nStep = 1;
    SIZE m_szThumb{10, 10};
    bool m_bSendMove = false;
    bool m_bShowText = false;
    UINT m_uButtonState = 0;
    int m_nPressValue = 0;   // the value once the press that captured the slider was handled
    bool m_bMoveReported = false;
    std::wstring m_sThumbImage;
    std::wstring m_sThumbHotImage;
    std::wstring m_sThumbPushedImage;
};

}  // namespace DuiLib
