// The response curves of the outputs, which of them are drawn, and the refresh of the curve
// control and the band rows (also after another window changed the current output's bands).
#include <algorithm>
#include <array>
#include <cmath>

#include "device/debug_log.h"
#include "manager/edit_values.h"
#include "manager/equalizer_manager.h"
#include "manager/equalizer_view.h"
#include "manager/filter_math.h"
#include "platform/clock.h"
#include "toolkit/edit_ui.h"
#include "toolkit/option_ui.h"
#include "toolkit/sbutton_ui.h"
#include "toolkit/slider_ui.h"

namespace {

// The frequency grid every curve is drawn on and its points on the unit circle: built once,
// read by every thread.
struct CurvePoints {
    std::array<double, kCurvePoints> grid{}, zr{}, zi{};
};
const CurvePoints& Points() {
    static const CurvePoints points = [] {
        CurvePoints p;
        MakeLogFrequencyGrid(kCurveSampleRateHz, kCurvePoints, p.grid.data());
        MakeUnitCirclePoints(p.grid.data(), kCurvePoints, p.zr.data(), p.zi.data());
        return p;
    }();
    return points;
}

void AddSectionsDb(const Biquad* sections, int count, double* outDb) {
    const CurvePoints& p = Points();
    AddSectionsResponseDbAt(sections, count, p.zr.data(), p.zi.data(), kCurvePoints, outDb);
}

// One crossover half's response in dB into out: zeros while the half is off.
void CrossoverCurve(bool lowPass, const FilterParam& half, double* out) {
    std::fill(out, out + kCurvePoints, 0.0);
    if (half.bypass) return;
    // The setters keep the type within 1 to 3; a value from elsewhere is drawn as the
    // default family rather than reaching the design with a family it does not know.
    const int family = (half.type >= kFamilyQ1 && half.type <= kFamilyBessel) ? half.type : kFamilyButterworth;
    Biquad sections[4];
    const int count = DesignCrossoverBiquads(lowPass, static_cast<double>(half.fs), half.slope, family, sections);
    AddSectionsDb(sections, count, out);
}

// Whether a band can be designed as a peaking section: a frequency inside the grid's
// audio range, a positive Q, a finite gain. Bands from files and replies are checked on
// the way in; this keeps anything that slipped through out of the design's preconditions.
bool IsDrawableBand(const EqBand& band) {
    return band.freq > 0 && band.freq < kCurveSampleRateHz / 2.0 && band.q > 0.0f && std::isfinite(band.q) &&
           std::isfinite(band.gain);
}

// A slider value within the slider's range (the slider ignores one outside it).
void SetSliderValue(DuiLib::CSliderUI* slider, int value) {
    if (!slider) return;
    slider->SetValue(std::clamp(value, slider->GetMinValue(), slider->GetMaxValue()));
}

}  // namespace

// Recomputes output ch's curve into the live profile (curveFreq and curveGain of ch, and
// the hpCurve and lpCurve scratch rows) on the fixed 512-point grid: its crossover plus
// every band's peaking response, bands counting 0 dB when bypassed is true or they are
// disabled. The stored gains stay. A ch outside 0 to 7 does nothing. Runs on the caller's
// thread (read-back and file workers too); two computations on one profile must not
// overlap, nor may the curve control copy the rows meanwhile.
void EqualizerManager::CalcChannelResponse(int ch, bool bypassed) {
    if (!ValidOutput(ch)) return;
    const double* grid = Points().grid.data();
    const FreqDivider crossover = mProfile.channels[ch].crossover;
    CrossoverCurve(false, crossover.hp, mProfile.hpCurve);
    CrossoverCurve(true, crossover.lp, mProfile.lpCurve);

    // Bands at exactly 0 dB read exactly 0 dB at every point, so only the others are
    // evaluated, all together.
    Biquad sections[kWideBandCount];
    int count = 0;
    const EqBand* bands = mProfile.GetEqBands(ch);
    const int size = std::clamp(mProfile.GetEqSize(ch), 0, Profile::BandCapacity(ch));
    for (int i = 0; i < size; ++i) {
        const EqBand& band = bands[i];
        const double gainDb = (bypassed || band.enable != 1) ? 0.0 : static_cast<double>(band.gain);
        if (gainDb == 0.0 || !IsDrawableBand(band)) continue;
        DesignPeakingBiquad(kCurveSampleRateHz, static_cast<double>(band.freq), gainDb, static_cast<double>(band.q),
                            sections[count].a, sections[count].b);
        ++count;
    }

    double* freq = mProfile.curveFreq[ch];
    double* gain = mProfile.curveGain[ch];
    for (int j = 0; j < kCurvePoints; ++j) {
        freq[j] = grid[j];
        gain[j] = mProfile.hpCurve[j] + mProfile.lpCurve[j];
    }
    AddSectionsDb(sections, count, gain);
}

// Recomputes the current output (and its linked partner) and hands the current output's
// bands as shown, its handles and all eight curves to the curve control; currentBand is
// the band the control shows as selected, -1 for none.
void EqualizerManager::UpdateEqualizer(int currentBand) {
    const int cur = mProfile.CurrentChannel();
    DWORD start = GetTickCount();
    CalcChannelResponse(cur, mProfile.IsBypassed(cur));
    const int partner = mProfile.LinkedPartner(cur);
    if (partner >= 0) CalcChannelResponse(partner, mProfile.IsBypassed(partner));
    LogPrintfW(L"UpdateEqualizer 0 cost time %d ms\n", static_cast<int>(GetTickCount() - start));

    start = GetTickCount();
    if (mEqualizer) {
        EqBand shown[kWideBandCount];
        const EqBand* bands = mProfile.GetEqBands(cur);
        const int count = mProfile.BandCount(cur);
        for (int i = 0; i < count; ++i) {
            shown[i] = bands[i];
            shown[i].gain = mProfile.ShownGain(cur, i);
        }
        mEqualizer->SetEqData(shown, count, currentBand);
        const FreqDivider& crossover = mProfile.channels[cur].crossover;
        mEqualizer->setCurEqHpLp(crossover.getHPFs(), crossover.getLPFs());
        mEqualizer->SetCurves(&mProfile.curveFreq[0][0], &mProfile.curveGain[0][0], kOutputCount, cur,
                              mProfile.showChEqualizer);
    }
    LogPrintfW(L"UpdateEqualizer 1 cost time %d ms\n", static_cast<int>(GetTickCount() - start));
}

// The same refresh under a second name: forwards to UpdateEqualizer.
void EqualizerManager::RefreshEqualizer(int currentBand) { UpdateEqualizer(currentBand); }

// Refreshes the 31 band rows for output ch (the current output): texts, sliders, enable
// buttons; rows the output does not have are disabled and zeroed; frequency and Q edits
// are enabled only in parametric mode.
void EqualizerManager::UpdateEqEdit(int ch) {
    if (!ValidOutput(ch)) return;
    const bool parametric = mBtnArgEq && mBtnArgEq->IsSelected();
    const EqBand* bands = mProfile.GetEqBands(ch);
    const int count = mProfile.BandCount(ch);
    for (int i = 0; i < kWideBandCount; ++i) {
        DuiLib::CEditUI* freq = mEqFreq[i];
        DuiLib::CEditUI* q = mEqQ[i];
        DuiLib::CEditUI* gain = mEqGain[i];
        DuiLib::CSliderUI* slider = mEqSlider[i];
        DuiLib::CSButtonUI* enable = mPtEnable[i];
        if (i < count) {
            const EqBand& band = bands[i];
            const float shown = mProfile.ShownGain(ch, i);
            if (freq) {
                freq->SetEnabled(parametric);
                freq->SetText(FormatText(L"%d", band.freq).c_str());
            }
            if (q) {
                q->SetEnabled(parametric);
                q->SetText(FormatText(L"%.2f", static_cast<double>(band.q)).c_str());
            }
            if (gain) {
                gain->SetEnabled(true);
                gain->SetText(FormatText(L"%.1f", static_cast<double>(shown)).c_str());
            }
            if (slider) {
                slider->SetEnabled(true);
                SetSliderValue(slider, static_cast<int>(shown * 10.0f));
            }
            if (enable) {
                enable->SetEnabled(true);
                enable->Selected(shown != 0.0f);
            }
        } else {
            // A row the output does not have (outputs 7 and 8 have 11 bands): disabled, zeroed.
            if (freq) {
                freq->SetEnabled(false);
                freq->SetText(L"0");
            }
            if (q) {
                q->SetEnabled(false);
                q->SetText(L"0");
            }
            if (gain) {
                gain->SetEnabled(false);
                gain->SetText(L"0.0");
            }
            if (slider) {
                slider->SetEnabled(false);
                SetSliderValue(slider, 0);
            }
            if (enable) {
                enable->SetEnabled(false);
                enable->Selected(false);
            }
        }
    }
}

// ---- Which curves are drawn, and the refresh after another window ----

// "selectchanged" on "ch_show_%d": whether output ch's curve is drawn.
void EqualizerManager::SetChShow(int ch) {
    if (!ValidOutput(ch) || !mChShow[ch]) return;
    mProfile.showChEqualizer[ch] = mChShow[ch]->IsSelected() ? 1 : 0;
    CalcChannelResponse(ch, mProfile.IsBypassed(ch));
    if (mEqualizer) {
        mEqualizer->SetCurves(&mProfile.curveFreq[0][0], &mProfile.curveGain[0][0], kOutputCount,
                              mProfile.CurrentChannel(), mProfile.showChEqualizer);
    }
}

// The main window's band rows, bypass text and curves shown again from the live profile,
// after another window changed the current output's bands.
void EqualizerManager::RefreshEqDisplay() {
    const int cur = mProfile.CurrentChannel();
    UpdateEqEdit(cur);
    SetBypassButtonText(!mProfile.IsBypassed(cur));
    UpdateEqualizer(-1);
}
