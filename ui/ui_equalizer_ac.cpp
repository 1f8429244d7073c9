/*
 * Draws a read-only response chart from copies of the caller's data. The two curve setters copy
 * rows into eight fixed slots and ask for a repaint. DoPaint then takes the plot rectangle afresh
 * from the control's position and paints back to front: background, frame, grid, spectra,
 * equaliser curves. FreqToX and GainToY share the plot fields that TakePlot fills, and only
 * DoPaint calls TakePlot, so before the first paint they map onto an empty plot at the origin.
 */
#include "ui/ui_equalizer_ac.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "toolkit/render_engine.h"
#include "ui/curve_attributes.h"

using DuiLib::CControlUI;
using DuiLib::CRenderEngine;

namespace {

const double kLg20 = std::log10(20.0);
constexpr double kMinHz = 20.0;
constexpr double kMaxHz = 20000.0;
constexpr float kPenWidth = 2.0f;

}  // namespace

// The trailing parentheses zero every slot, so a curve read before the first Set call holds
// frequencies and gains of 0.
UIEqualizerAc::UIEqualizerAc()
    : mEqCurves(new EqCurve[kMaxCurves]()), mSpectrumCurves(new SpectrumCurve[kMaxCurves]()) {
    curve::RegisterTextStyleAttributes(
        [this](LPCTSTR name, Getter getter, Setter setter) { RegisterAttribute(name, std::move(getter), std::move(setter)); },
        mTextStyle);
    RegisterAttribute(L"font", [this] { return std::to_wstring(mFont); }, DuiLib::IntSetter([this](int v) {
                          mFont = v;
                          Invalidate();
                      }));
    RegisterAttribute(L"textcolor", [this] { return DuiLib::FormatColor(mTextColor); },
                      [this](std::wstring_view v) {
                          DWORD c = 0;
                          // Parsing goes into a local, so a rejected string leaves the old colour
                          // in place and asks for no repaint.
                          if (!curve::ParseHexColor(v, c)) return false;
                          mTextColor = c;
                          Invalidate();
                          return true;
                      });
    RegisterAttribute(L"disabledtextcolor", [this] { return DuiLib::FormatColor(mDisabledTextColor); },
                      [this](std::wstring_view v) {
                          DWORD c = 0;
                          if (!curve::ParseHexColor(v, c)) return false;
                          mDisabledTextColor = c;
                          Invalidate();
                          return true;
                      });
    RegisterAttribute(L"textpadding", [this] { return DuiLib::FormatRect(mTextPadding); },
                      DuiLib::RectSetter([this](RECT rc) {
                          mTextPadding = rc;
                          Invalidate();
                      }));
    RegisterAttribute(L"autocalcwidth", [this] { return DuiLib::BoolText(mAutoCalcWidth != 0); },
                      [this](std::wstring_view v) {
                          // Only the exact lowercase text "true" switches this on; any other value
                          // switches it off and is still accepted.
                          SetAutoCalcWidth(v == L"true");
                          return true;
                      });
}

UIEqualizerAc::~UIEqualizerAc() = default;

// Because count <= 0 returns early, the chart can't be emptied that way; curves are hidden through
// their show bytes. A null visible hides all rows taken.
void UIEqualizerAc::SetEqCurves(const double* freqs, const double* gains, int count, int,
                                const std::uint8_t* visible) {
    if (count <= 0) return;
    const int n = std::min(count, kMaxCurves);
    mEqCurveCount = n;
    for (int k = 0; k < n; ++k) mEqCurveVisible[k] = visible ? visible[k] : 0;
    // Clears all eight slots, not just the n taken, so rows from an earlier, larger call don't
    // survive. If either array is null the slots stay zero.
    std::fill(mEqCurves.get(), mEqCurves.get() + kMaxCurves, EqCurve{});
    if (freqs && gains) {
        for (int k = 0; k < n; ++k) {
            // Rows lie end to end, so row k starts at k x 512: row 2 begins at element 1024.
            std::copy_n(freqs + static_cast<std::size_t>(k) * kEqPoints, kEqPoints, mEqCurves[k].freq);
            std::copy_n(gains + static_cast<std::size_t>(k) * kEqPoints, kEqPoints, mEqCurves[k].gain);
        }
    }
    Invalidate();
}

void UIEqualizerAc::SetSpectrumCurves(const double* freqs, const double* gains, int count, int,
                                      const std::uint8_t* visible) {
    if (count <= 0) return;
    const int n = std::min(count, kMaxCurves);
    mSpectrumCount = n;
    for (int k = 0; k < n; ++k) mSpectrumVisible[k] = visible ? visible[k] : 0;
    // Works as in SetEqCurves, but with rows of 121 values, so row 2 begins at element 242.
    std::fill(mSpectrumCurves.get(), mSpectrumCurves.get() + kMaxCurves, SpectrumCurve{});
    if (freqs && gains) {
        for (int k = 0; k < n; ++k) {
            std::copy_n(freqs + static_cast<std::size_t>(k) * kSpectrumPoints, kSpectrumPoints,
                        mSpectrumCurves[k].freq);
            std::copy_n(gains + static_cast<std::size_t>(k) * kSpectrumPoints, kSpectrumPoints,
                        mSpectrumCurves[k].gain);
        }
    }
    Invalidate();
}

// Equal frequency ratios take equal widths. Over the three decades from 20 to 20000 Hz a 600-pixel
// plot gives each decade 200 pixels, so 200 Hz lands 200 pixels right of the left edge. Nothing is
// clamped, and 0 Hz has no finite position, so callers filter the range first.
float UIEqualizerAc::FreqToX(float freqHz) const {
    double lg = static_cast<double>(static_cast<float>(std::log10(static_cast<double>(freqHz))));
    return static_cast<float>((lg - kLg20) * mPlotWidth / curve::AxisDecades()) + static_cast<float>(mPlotRect.left);
}

// Each side of the 0-dB line has its own scale. With top 100, bottom 300 and the line at 200, +10
// dB gives 150 and -5 dB gives 225. Gains beyond 20 dB land outside the plot, where DoPaint's clip
// cuts them off.
float UIEqualizerAc::GainToY(float gainDb) const {
    const float z = mZeroDbY;
    if (gainDb > 0.0f) return z - (z - static_cast<float>(mPlotRect.top)) * gainDb / static_cast<float>(mTopDb);
    if (gainDb < 0.0f)
        return (static_cast<float>(mPlotRect.bottom) - z) * gainDb / static_cast<float>(mBottomDb) + z;
    return z;
}

void* UIEqualizerAc::GetInterface(LPCTSTR name) {
    // The pointer travels as void*, so the caller must cast it back to exactly UIEqualizerAc*.
    if (DuiLib::NameIs(name, L"Curve")) return this;
    return CControlUI::GetInterface(name);
}

UINT UIEqualizerAc::GetControlFlags() const { return IsEnabled() ? DuiLib::UIFLAG_SETCURSOR : 0; }

void UIEqualizerAc::SetText(LPCTSTR text) {
    CControlUI::SetText(text);
    // The base class stores the text first, so the parent's new layout sees the new value.
    if (mAutoCalcWidth) NeedParentUpdate();
}

void UIEqualizerAc::SetAutoCalcWidth(bool on) { mAutoCalcWidth = on ? 1 : 0; }

void UIEqualizerAc::DoEvent(DuiLib::TEventUI& event) {
    // Focus changes only set the flag and stop here; the base class never sees these two events.
    if (event.Type == DuiLib::UIEVENT_SETFOCUS) {
        m_bFocused = true;
        return;
    }
    if (event.Type == DuiLib::UIEVENT_KILLFOCUS) {
        m_bFocused = false;
        return;
    }
    CControlUI::DoEvent(event);
}

void UIEqualizerAc::TakePlot() {
    mPlotRect = GetPos();
    mPlotWidth = mPlotRect.right - mPlotRect.left;
    mPlotHeight = mPlotRect.bottom - mPlotRect.top;
    // The division is done in integers, so the line sits on a whole pixel and DoPaint's cast to
    // int loses nothing. A height of 201 gives 20 x 201 / 40 = 100.
    mZeroDbY = static_cast<float>(mPlotRect.top + (mTopDb * mPlotHeight) / (mTopDb - mBottomDb));
}

bool UIEqualizerAc::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI*) {
    // Comes before the early return so that the mapping follows the control even when nothing
    // needs painting.
    TakePlot();
    if (!hDC || !IntersectRect(&m_rcPaint, &rcPaint, &m_rcItem)) return true;
    hDC->save();
    // Intersecting keeps any narrower clip already set on the painter; the restore at the end
    // undoes it.
    hDC->setClipRect(QRect(m_rcPaint.left, m_rcPaint.top, m_rcPaint.right - m_rcPaint.left,
                           m_rcPaint.bottom - m_rcPaint.top),
                     Qt::IntersectClip);
    const RECT& P = mPlotRect;
    const int z = static_cast<int>(mZeroDbY);
    CRenderEngine::DrawColor(hDC, P, GetAdjustColor(m_dwBackColor));
    CRenderEngine::DrawRect(hDC, P, 1, mGridColor, PS_SOLID);
    CRenderEngine::DrawLine(hDC, RECT{P.left, z, P.left + mPlotWidth, z}, 1, mGridColor, PS_SOLID);
    for (int g : kGainGrid) {
        int y = static_cast<int>(GainToY(static_cast<float>(g)));
        CRenderEngine::DrawLine(hDC, RECT{P.left, y, P.right, y}, 1, mGridColor, PS_DOT);
    }
    for (int f : kFreqGrid) {
        // The axis ends at this frequency, where the frame already draws the right edge.
        if (f == curve::kMaxFreqHz) continue;
        int x = static_cast<int>(FreqToX(static_cast<float>(f)));
        CRenderEngine::DrawLine(hDC, RECT{x, P.top, x, P.bottom}, 1, mGridColor, PS_SOLID);
    }

    std::vector<POINT> pts;
    for (int k = 0; k < mSpectrumCount; ++k) {
        if (!mSpectrumVisible[k]) continue;
        const SpectrumCurve& c = mSpectrumCurves[k];
        pts.clear();
        for (int i = kSpectrumPoints - 1; i >= 0; --i) {
            // Written as a negated range test so that NaN is dropped too, along with the zero
            // frequencies of an unfilled slot.
            if (!(c.freq[i] >= kMinHz && c.freq[i] <= kMaxHz)) continue;
            pts.push_back(POINT{static_cast<LONG>(std::roundf(FreqToX(static_cast<float>(c.freq[i])))),
                                static_cast<LONG>(std::roundf(GainToY(static_cast<float>(c.gain[i]))))});
        }
        // Spectrum colours start at entry 8; k is at most 7, so the index stays within the 16
        // entries.
        CRenderEngine::DrawCurve(hDC, pts.data(), static_cast<int>(pts.size()), kCurveColors[8 + k], kPenWidth);
    }
    for (int k = 0; k < mEqCurveCount; ++k) {
        if (!mEqCurveVisible[k]) continue;
        const EqCurve& c = mEqCurves[k];
        pts = curve::SmoothedCurvePoints(
            c.freq, c.gain, kEqPoints, kMinHz, kMaxHz, static_cast<float>(P.left), [this](double f, double g) {
                // Positions are truncated to whole pixels here, whereas the spectra are rounded:
                // 150.7 becomes 150 here and 151 there.
                return std::pair<float, float>(
                    static_cast<float>(static_cast<int>(FreqToX(static_cast<float>(f)))),
                    static_cast<float>(static_cast<int>(GainToY(static_cast<float>(g)))));
            });
        // The split says how many leading points form whole Bezier segments; the points from
        // lineFrom on are joined by straight lines.
        curve::CurveSplit split = curve::SplitBezierChain(static_cast<int>(pts.size()));
        if (split.bezierPoints > 0) {
            CRenderEngine::DrawBeziers(hDC, pts.data(), split.bezierPoints, kCurveColors[k], kPenWidth, PS_DASH);
        }
        // A line needs two points, so a shorter remainder is not drawn.
        if (split.chainPoints - split.lineFrom >= 2) {
            CRenderEngine::DrawPolyline(hDC, pts.data() + split.lineFrom, split.chainPoints - split.lineFrom,
                                        kCurveColors[k], kPenWidth, PS_DASH);
        }
    }
    hDC->restore();
    return true;
}
