// UIEqualizer: the main window's equaliser display and editor (layout tag "Curve").
//
// A plot of gain (+12 dB at the top, -18 dB at the bottom, linear either side of the 0-dB
// line) over a logarithmic frequency axis (20 Hz to 20000 Hz) that shows the response
// curves of up to eight outputs, the numbered band points of the current output, the
// selected band's values, two Q bars in parametric mode and the crossover handles "H" and
// "L". Geometry scales with the window's screen scale S: a layout length k is k x S / 100
// pixels.
//
// The owner (the equaliser manager) drives it through IEqualizerView (manager/equalizer_view.h),
// which GetInterface(kEqualizerViewInterface) returns: SetEqData, setCurEqHpLp, SetCurves and
// SetDragAllDirection. The mouse edits bands and handles and reports each edit
// synchronously through the paint manager:
//   "equalizer_eq"  a band changed, a band or Q-bar drag ended, or hovering selected a
//                   band; the band index is the control's user data ("%d"), its values
//                   GetEqData()[index];
//   "equalizer_hp"  the "H" handle moved or its drag ended: GetHpFreq();
//   "equalizer_lp"  the "L" handle moved or its drag ended: GetLpFreq().
// The owner's handler runs inside the control's mouse handling and normally pushes the
// bands and recomputed curves straight back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "manager/equalizer_view.h"
#include "manager/profile.h"
#include "toolkit/control_ui.h"
#include "ui/curve_geometry.h"

class QImage;

class UIEqualizer : public DuiLib::CControlUI, public IEqualizerView {
public:
    static constexpr int kMaxBands = 31;
    static constexpr int kMaxCurves = 8;
    static constexpr int kCurvePoints = 512;
    static constexpr int kMaxCurveColors = 12;

    // What the pressed left button holds.
    enum CaptureState {
        NOT_CAPTURED = 0,
        INDEX_CAPTURED = 1,   // a band point
        FACTOR_CAPTURED = 2,  // a Q bar
        HP_CAPTURED = 3,      // the "H" handle
        LP_CAPTURED = 4,      // the "L" handle
    };

    struct EqCurve {
        double freq[kCurvePoints];  // Hz
        double gain[kCurvePoints];  // dB
    };

    UIEqualizer();
    ~UIEqualizer() override;

    // ---- Owner setters (user-interface thread) ----

    // Takes the plot from the control's position, copies count bands (at most 31; 0 keeps
    // the old bands but shows none) and selects currentBand (-1 for none); lays the plot
    // out again. No repaint: SetCurves follows.
    void SetEqData(const EqBand* bands, int count, int currentBand) override;
    // Handle frequencies in Hz; a value outside 20 .. 20000 hides that handle. No repaint.
    void setCurEqHpLp(int hpFreq, int lpFreq) override;
    // count rows of 512 frequencies and gains (at most 8 are taken), the curve drawn on
    // top, and one show flag per row. count <= 0 changes nothing. Repaints.
    void SetCurves(const double* freqs, const double* gains, int count, int currentCurve,
                   const int* visible) override;
    // true: a band point moves in frequency and gain and shows Q bars (parametric mode);
    // false: in gain only (graphic mode).
    void SetDragAllDirection(bool on) override;

    // ---- What the notifications refer to ----
    const EqBand* GetEqData() const override { return mEqData; }
    int GetBandCount() const { return mBandCount; }
    int GetCurrentBand() const { return mCurrentControlIndex; }
    int GetHpFreq() const override { return mHpFreq; }
    int GetLpFreq() const override { return mLpFreq; }
    int GetCaptureState() const { return mCaptureState; }
    bool GetDragAllDirection() const { return mDragAllDirection != 0; }

    // ---- Geometry, in window pixels, as last laid out ----
    int FreqToX(float freqHz) const { return mGeometry.FreqToX(freqHz); }
    int XToFreq(int x) const { return mGeometry.XToFreq(x); }
    int GainToY(float gainDb) const { return mGeometry.GainToY(gainDb); }
    float YToGain(int y) const { return mGeometry.YToGain(y); }
    // The Q a Q bar at x stands for (distance to the selected band's point).
    float DistanceToQ(int x) const;
    POINT ClampToPlot(POINT pt) const { return mGeometry.ClampToPlot(pt); }
    const RECT& GetPlotRect() const { return mPlotRect; }
    float GetZeroDbY() const { return mZeroDbY; }
    POINT GetBandPoint(int band) const;
    RECT GetBandRect(int band) const;
    RECT GetQBarRect(int side) const { return mQBarRects[side & 1]; }
    RECT GetHpRect() const { return mHpRect; }
    RECT GetLpRect() const { return mLpRect; }
    RECT GetInfoRect() const { return mInfoRect; }
    std::wstring GetInfoText() const { return mInfoText; }
    bool IsAllFlat() const { return mAllFlat != 0; }

    // ---- Label-style attributes ----
    void SetFont(int index);
    int GetFont() const { return mFont; }
    void SetTextColor(DWORD color);
    DWORD GetTextColor() const { return mTextColor; }
    void SetDisabledTextColor(DWORD color);
    DWORD GetDisabledTextColor() const { return mDisabledTextColor; }
    void SetTextPadding(RECT rc);
    RECT GetTextPadding() const { return mTextPadding; }
    UINT GetTextStyle() const { return mTextStyle; }
    void SetCurveLogo(LPCTSTR image);
    std::wstring GetCurveLogo() const { return mCurveLogo; }
    int GetCurveColorCount() const { return mCurveColorCount; }
    DWORD GetCurveColor(int k) const { return (k >= 0 && k < kMaxCurveColors) ? mCurveColors[k] : 0; }

    // ---- Toolkit operations ----
    LPCTSTR GetClass() const override { return L"UIEqualizer"; }
    void* GetInterface(LPCTSTR name) override;
    UINT GetControlFlags() const override;
    void SetText(LPCTSTR text) override;
    void DoEvent(DuiLib::TEventUI& event) override;
    SIZE EstimateSize(SIZE available) override { return CControlUI::EstimateSize(available); }
    void SetPos(RECT rc, bool needInvalidate = true) override;
    bool DoPaint(HDC hDC, const RECT& rcPaint, DuiLib::CControlUI* pStopControl) override;
    virtual bool GetAutoCalcWidth() const { return mAutoCalcWidth != 0; }
    virtual void SetAutoCalcWidth(bool on);

    // Full layout: plot, 0-dB line, every band point and box, the selected band's text
    // and Q bars, the handle boxes.
    void UpdateLayout();
    // Partial layout: the selected band's box from its stored point, its text and Q bars,
    // the handle boxes.
    void UpdateCurrentBandLayout();

private:
    int ScalePercent() const;
    bool IsPeq() const { return mDragAllDirection != 0; }
    bool HasSelectedBand() const { return mCurrentControlIndex >= 0 && mCurrentControlIndex < mBandCount; }
    // Takes the plot from the control's position and scale; true when the plot is drawable.
    bool TakePlot();
    // Lays the plot out again when the control moved or the scale changed since the last
    // layout.
    void FollowPosition();
    void LayoutSelectedBand();
    void LayoutHandles();
    void SelectBand(int band);
    void Notify(LPCTSTR type);
    void SetCursorShape(HCURSOR cursor);
    // Drag handling.
    void OnButtonDown(POINT pt);
    void OnMouseMove(POINT pt);
    void OnButtonUp(POINT pt);
    // Ends the drag in progress as a release at pt would.
    void FinishDrag(POINT pt);
    POINT DragTarget(POINT pt) const;
    void PaintCurve(HDC hDC, const EqCurve& curve, DWORD color, float width);

    EqBand mEqData[kMaxBands];
    int mHpFreq = -1;
    int mLpFreq = -1;
    DWORD mDisabledTextColor = 0;
    int mFont = -1;
    UINT mTextStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    RECT mTextPadding{0, 0, 0, 0};
    std::uint8_t mAutoCalcWidth = 0;
    DWORD mTextColor = 0xFF444444;
    DWORD mGridColor = 0xFF444444;
    float mZeroDbY = 0.0f;
    int mCurrentCurve = 0;
    RECT mPlotRect{0, 0, 0, 0};
    std::unique_ptr<EqCurve[]> mCurves;  // kMaxCurves slots

    // What a drag does not change (plot background, grid, logo or bypass text, and the other
    // outputs' curves that stayed as they were) is painted once into an image and reused
    // while everything it was painted from stays the same. A curve other than the current
    // one that keeps changing from one SetCurves to the next (a linked partner during a
    // drag) is "live": it leaves the image and is stroked at every paint while it does.
    struct BackgroundKey {
        RECT item{}, plot{};
        int scale = 0;
        DWORD backColor = 0, gridColor = 0;
        std::wstring logo, flatText;
        int flatFont = -1;
        int curveCount = 0, currentCurve = -1;
        std::uint64_t curvesGeneration = 0;
        std::uint8_t visible[kMaxCurves] = {}, live[kMaxCurves] = {};
        int colorCount = 0;
        DWORD colors[kMaxCurveColors] = {};
        bool operator==(const BackgroundKey& other) const;
    };
    BackgroundKey MakeBackgroundKey() const;
    void PaintBackground(HDC hDC);
    bool IsCachedCurve(int k) const;
    bool IsUnderCurrentCurve(int k, float width) const;
    std::unique_ptr<QImage> mBackground;
    BackgroundKey mBackgroundKey;
    std::uint8_t mLiveCurve[kMaxCurves] = {};
    std::uint8_t mChangedLast[kMaxCurves] = {};  // changed in the previous SetCurves
    std::uint64_t mCachedCurvesGeneration = 0;    // counts changes of curves the picture holds
    std::uint8_t mCurveVisible[kMaxCurves] = {};
    int mCurveCount = 0;
    int mTopDb = 12;
    int mBottomDb = -18;
    int mPlotWidth = 0;
    int mPlotHeight = 0;
    int mBypassFont = -1;
    int mCurveColorCount = 0;
    DWORD mCurveColors[kMaxCurveColors] = {};
    static constexpr int kFreqGrid[28] = {20,   30,   40,   50,   60,   70,   80,   90,    100,   200,
                                          300,  400,  500,  600,  700,  800,  900,  1000,  2000,  3000,
                                          4000, 5000, 6000, 7000, 8000, 9000, 10000, 20000};
    static constexpr int kGainGrid[5] = {-15, -10, -5, 5, 10};
    std::uint8_t mLayoutReady = 0;
    int mBandCount = 0;
    POINT mPoints[kMaxBands] = {};
    RECT mPointRects[kMaxBands] = {};
    std::wstring mLabels[kMaxBands];
    RECT mInfoRect{0, 0, 0, 0};
    std::wstring mInfoText;
    RECT mQBarRects[2] = {};
    int mCaptureState = NOT_CAPTURED;
    int mCurrentControlIndex = -1;
    std::uint8_t mDragAllDirection = 0;
    std::wstring mCurveLogo;
    RECT mHpRect{0, 0, 0, 0};
    RECT mLpRect{0, 0, 0, 0};
    std::uint8_t mAllFlat = 0;

    curve::CurveGeometry mGeometry;
    int mLayoutScale = 0;  // the scale of the last full layout (0: none yet)
    // The drag in progress: where the button went down, the pointer's offset from what it
    // holds (band point, Q-bar centre or handle), whether the pointer has moved since, and
    // the last pointer position seen.
    POINT mPressPoint{0, 0};
    POINT mDragOffset{0, 0};
    POINT mPressAnchor{0, 0};
    EqBand mPressBand;
    bool mDragMoved = false;
    POINT mLastDragPoint{0, 0};
};
