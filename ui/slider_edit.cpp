/*
 * Keeps a slider and an edit showing one value, converting between slider units and the value
 * through the scale. Bind looks the controls up and must come first; the other methods then work
 * on the two stored pointers, which are not owned here and must not outlive the dialog's controls.
 */
#include "ui/slider_edit.h"

#include <algorithm>
#include <cmath>

#include "manager/edit_values.h"
#include "toolkit/edit_ui.h"
#include "toolkit/paint_manager.h"
#include "toolkit/slider_ui.h"

using namespace DuiLib;

void SliderEdit::Bind(CPaintManagerUI& pm, const wchar_t* sliderName, const wchar_t* editName) {
    mSlider = sliderName ? pm.FindControlAs<CSliderUI>(sliderName) : nullptr;
    mEdit = editName ? pm.FindControlAs<CEditUI>(editName) : nullptr;
}

// Whole-number limits: a slider maximum of 125 at scale 10 gives 12, so ReadEdit holds a typed
// 12.5 to 12.
int SliderEdit::MinValue() const { return mSlider ? mSlider->GetMinValue() / mScale : 0; }

int SliderEdit::MaxValue() const { return mSlider ? mSlider->GetMaxValue() / mScale : 0; }

double SliderEdit::ReadEdit() const {
    if (!mEdit) return 0.0;
    double value = ReadRealText(mEdit->GetText());
    value = std::clamp(value, static_cast<double>(MinValue()), static_cast<double>(MaxValue()));
    return mWhole ? std::trunc(value) : value;
}

double SliderEdit::SliderValue() const {
    if (!mSlider) return 0.0;
    return static_cast<double>(mSlider->GetValue()) / mScale;
}

std::wstring SliderEdit::Format(double value) const {
    if (mWhole) return FormatText(mFormat, static_cast<int>(std::trunc(value)));
    return FormatText(mFormat, value);
}

int SliderEdit::PositionOf(double value) const {
    if (!std::isfinite(value)) return 0;
    // 1.15 is 1.149999... as a float: without the nudge it would stand at 114 hundredths.
    const double units = value * mScale;
    const double nudged = units + (units < 0 ? -1e-4 : 1e-4);
    // The clamp comes before the cast because converting a double outside the range of int is
    // undefined. At scale 100, 1.15 becomes about 115.0001 and is cut to 115.
    return static_cast<int>(std::clamp(std::trunc(nudged), -1e9, 1e9));
}

void SliderEdit::Show(double value, bool moveSlider) {
    if (mEdit) mEdit->SetText(Format(value).c_str());
    if (moveSlider && mSlider) {
        mSlider->SetValue(std::clamp(PositionOf(value), mSlider->GetMinValue(), mSlider->GetMaxValue()));
    }
}

void SliderEdit::FocusEdit() {
    if (!mEdit) return;
    CPaintManagerUI* pm = mEdit->GetManager();
    if (pm && pm->GetFocus() != mEdit) mEdit->SetFocus();
    mEdit->SetSelAll();
}

bool SliderEdit::StepSlider(bool up, int units) {
    if (!mSlider) return false;
    const int value = mSlider->GetValue();
    // Standing at the end is reported before anything is set, so a caller can tell a real step
    // from none.
    if (up ? value >= mSlider->GetMaxValue() : value <= mSlider->GetMinValue()) return false;
    const int next = std::clamp(value + (up ? units : -units), mSlider->GetMinValue(), mSlider->GetMaxValue());
    mSlider->SetValue(next);
    return true;
}
