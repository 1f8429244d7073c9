// UIEqualizerAc: the calibration window's response chart (layout tag "CurveAc").
//
// A display-only plot of gain (+20 dB at the top, -20 dB at the bottom, 0 dB in the
// middle) over the logarithmic frequency axis of the equaliser curve control, showing for
// up to eight outputs the measured spectrum (121 points, a smooth spline) and the
// equaliser curve the calibration computed (512 points, dashed, drawn over the spectra).
// No mouse input, no notification. The plot is the control's laid-out position, so it
// scales with the window's screen scale; pens are 1 and 2 pixels wide.
#pragma once

#include <cstdint>
#include <memory>

#include "toolkit/control_ui.h"
#include "ui/curve_geometry.h"

class UIEqualizerAc : public DuiLib::CControlUI {
public:
    static constexpr int kMaxCurves = 8;
    static constexpr int kEqPoints = 512;
    static constexpr int kSpectrumPoints = 121;

    struct EqCurve {
        double freq[kEqPoints];
        double gain[kEqPoints];
    };
    struct SpectrumCurve {
        double freq[kSpectrumPoints];
        double gain[kSpectrumPoints];
    };

    UIEqualizerAc();
    ~UIEqualizerAc() override;

    // count rows of 512 frequencies (Hz) and gains (dB), at most 8 taken, and one show byte
    // per row (copied as given). count <= 0 changes nothing. The fourth argument is not
    // used. Repaints.
    void SetEqCurves(const double* freqs, const double* gains, int count, int ignored, const std::uint8_t* visible);
    // The same for the measured spectra, rows of 121 values.
    void SetSpectrumCurves(const double* freqs, const double* gains, int count, int ignored,
                           const std::uint8_t* visible);

    // The chart's mapping on the plot as last painted: x and y as floats (callers round
    // or truncate).
    float FreqToX(float freqHz) const;
    float GainToY(float gainDb) const;
    const RECT& GetPlotRect() const { return mPlotRect; }
    float GetZeroDbY() const { return mZeroDbY; }
    int GetEqCurveCount() const { return mEqCurveCount; }
    int GetSpectrumCount() const { return mSpectrumCount; }
    // What the chart holds from the last Set calls (slot k, 0 to 7; another k gives slot
    // 0), and whether it draws curve k.
    const EqCurve& GetEqCurve(int k) const { return mEqCurves[k >= 0 && k < kMaxCurves ? k : 0]; }
    const SpectrumCurve& GetSpectrumCurve(int k) const { return mSpectrumCurves[k >= 0 && k < kMaxCurves ? k : 0]; }
    bool IsEqCurveShown(int k) const { return k >= 0 && k < mEqCurveCount && mEqCurveVisible[k] != 0; }
    bool IsSpectrumShown(int k) const { return k >= 0 && k < mSpectrumCount && mSpectrumVisible[k] != 0; }
    static DWORD CurveColor(int k) { return (k >= 0 && k < 16) ? kCurveColors[k] : 0; }

    UINT GetTextStyle() const { return mTextStyle; }
    int GetFont() const { return mFont; }

    LPCTSTR GetClass() const override { return L"UIEqualizerAc"; }
    void* GetInterface(LPCTSTR name) override;
    UINT GetControlFlags() const override;
    void SetText(LPCTSTR text) override;
    void DoEvent(DuiLib::TEventUI& event) override;
    SIZE EstimateSize(SIZE available) override { return CControlUI::EstimateSize(available); }
    bool DoPaint(HDC hDC, const RECT& rcPaint, DuiLib::CControlUI* pStopControl) override;
    virtual bool GetAutoCalcWidth() const { return mAutoCalcWidth != 0; }
    virtual void SetAutoCalcWidth(bool on);

private:
    void TakePlot();

    DWORD mDisabledTextColor = 0;
    int mFont = -1;
    UINT mTextStyle = DT_VCENTER | DT_SINGLELINE;
    RECT mTextPadding{0, 0, 0, 0};
    std::uint8_t mAutoCalcWidth = 0;
    DWORD mTextColor = 0xFF444444;
    DWORD mGridColor = 0xFF444444;
    // 0..7 the equaliser curves, 8..15 the spectra of the same outputs.
    static constexpr DWORD kCurveColors[16] = {
        0xFFFF0000, 0xFFFF8040, 0xFFFFFF37, 0xFFB7FF4A, 0xFF00AEAE, 0xFF0000E3, 0xFF8600FF, 0xFFF00078,
        0xFFEF0000, 0xFFEF7030, 0xFFEFEF27, 0xFFA7EF3A, 0xFF009E9E, 0xFF0000D3, 0xFF7600EF, 0xFFE00068};
    float mZeroDbY = 0.0f;
    RECT mPlotRect{0, 0, 0, 0};
    int mPlotWidth = 0;
    int mPlotHeight = 0;
    std::unique_ptr<EqCurve[]> mEqCurves;
    std::uint8_t mEqCurveVisible[kMaxCurves] = {};
    int mEqCurveCount = 0;
    std::unique_ptr<SpectrumCurve[]> mSpectrumCurves;
    std::uint8_t mSpectrumVisible[kMaxCurves] = {};
    int mSpectrumCount = 0;
    int mTopDb = 20;
    int mBottomDb = -20;
    static constexpr int kFreqGrid[28] = {20,   30,   40,   50,   60,   70,   80,   90,    100,   200,
                                          300,  400,  500,  600,  700,  800,  900,  1000,  2000,  3000,
                                          4000, 5000, 6000, 7000, 8000, 9000, 10000, 20000};
    static constexpr int kGainGrid[6] = {-15, -10, -5, 5, 10, 15};
};
