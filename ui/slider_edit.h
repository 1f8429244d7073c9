// SliderEdit: a slider and the edit beside it that show one value of a dialog (a level, a
// time, a ratio). The slider counts in units of 1/scale of the value (tenths of a dB at
// scale 10, hundredths at 100); the edit shows the value with a printf format of one int
// (a whole value: "%ddB", "%d ms") or of one double ("%.1fdB", "%.3f"). The slider's range,
// from the layout, sets the value's limits.
//
// The dialogs that edit a value this way (compressor, karaoke, power-off delay, custom
// sound) bind one per value and decide themselves what a change sends. Reading is the same
// for all of them: the number at the start of the edit's text (a unit after it is ignored;
// a text that holds no finite number, "nan" and "inf" included, reads as 0), held to the
// limits, a whole value cut toward zero. User-interface thread only; a pair whose slider or
// edit the layout lacks does nothing and reads 0.
#pragma once

#include <string>

namespace DuiLib {
class CEditUI;
class CPaintManagerUI;
class CSliderUI;
}  // namespace DuiLib

class SliderEdit {
public:
    SliderEdit() = default;
    SliderEdit(const wchar_t* format, int scale, bool whole) : mFormat(format), mScale(scale > 0 ? scale : 1), mWhole(whole) {}

    // Finds the two controls by name (either name may be null).
    void Bind(DuiLib::CPaintManagerUI& pm, const wchar_t* sliderName, const wchar_t* editName);
    bool IsBound() const { return mSlider && mEdit; }
    DuiLib::CSliderUI* Slider() const { return mSlider; }
    DuiLib::CEditUI* Edit() const { return mEdit; }

    // The value's limits: the slider's minimum and maximum divided by the scale (integer
    // division); 0 without a slider.
    int MinValue() const;
    int MaxValue() const;
    // The edit's text as a value, held to the limits (see above).
    double ReadEdit() const;
    // The slider's position as a value (position / scale).
    double SliderValue() const;
    // The text the edit shows for value.
    std::wstring Format(double value) const;
    // The slider position of value: value x scale cut toward zero (a value that is a whole
    // number of slider units up to rounding in its last digits counts as that number).
    int PositionOf(double value) const;

    // The edit shows value; the slider moves to it unless moveSlider is false.
    void Show(double value, bool moveSlider = true);
    // The edit takes the keyboard focus (when it has not got it) and selects its whole text.
    void FocusEdit();
    // Moves the slider by units positions up or down, held to its range. False, and nothing
    // moves, when it already stands at that end.
    bool StepSlider(bool up, int units);

private:
    const wchar_t* mFormat = L"%d";
    int mScale = 1;
    bool mWhole = true;
    DuiLib::CSliderUI* mSlider = nullptr;
    DuiLib::CEditUI* mEdit = nullptr;
};
