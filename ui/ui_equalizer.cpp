/*
 * Draws an equalizer plot with band points, response curves and high-pass and low-pass handles,
 * and lets the mouse edit them. The owner hands over bands, handle frequencies and curves; layout
 * turns them into points and hit rectangles, which painting and mouse handling share. A press
 * records what was captured, moves write new values into the band data or handle frequencies, and
 * a notice tells the owner to read them. Curves that stand still are kept in a background picture,
 * while the current one and those changing step by step are stroked at each paint.
 */
#include "ui/ui_equalizer.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "toolkit/paint_manager.h"
#include "toolkit/render_engine.h"
#include "toolkit/resource_manager.h"
#include "ui/curve_attributes.h"
#include "ui/curve_trace.h"

using DuiLib::CControlUI;
using DuiLib::CRenderEngine;
using DuiLib::TEventUI;

namespace {

constexpr DWORD kRed = 0xFFFF0000;
constexpr DWORD kWhite = 0xFFFFFFFF;
constexpr DWORD kOtherCurveGrey = 0xFF646464;
constexpr DWORD kCurrentCurveGreen = 0xFF00C000;
constexpr DWORD kBypassTextColor = 0x77777777;
// Curve points drawn: the axis range widened by 10 Hz below and 100 Hz above.
constexpr double kCurveMinHz = 10.0;
constexpr double kCurveMaxHz = 20100.0;

std::wstring Widen(const char* text) {
    std::wstring out;
    // The step through unsigned char keeps a byte above 127 from being sign-extended into a large
    // wide character.
    for (const char* p = text; *p; ++p) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
    return out;
}

bool Hit(const RECT& rc, POINT pt) { return PtInRect(&rc, pt); }

}  // namespace

// The trailing parentheses zero every curve, which SetCurves relies on when it compares the first
// incoming data with what is stored.
UIEqualizer::UIEqualizer() : mCurves(new EqCurve[kMaxCurves]()) {
    for (int i = 0; i < kMaxBands; ++i) mLabels[i] = std::to_wstring(i + 1);

    curve::RegisterTextStyleAttributes(
        [this](LPCTSTR name, Getter getter, Setter setter) { RegisterAttribute(name, std::move(getter), std::move(setter)); },
        mTextStyle);
    RegisterAttribute(L"font", [this] { return std::to_wstring(mFont); },
                      DuiLib::IntSetter([this](int v) { SetFont(v); }));
    RegisterAttribute(L"textcolor", [this] { return DuiLib::FormatColor(mTextColor); },
                      [this](std::wstring_view v) {
                          DWORD c = 0;
                          if (!curve::ParseHexColor(v, c)) return false;
                          SetTextColor(c);
                          return true;
                      });
    RegisterAttribute(L"disabledtextcolor", [this] { return DuiLib::FormatColor(mDisabledTextColor); },
                      [this](std::wstring_view v) {
                          DWORD c = 0;
                          if (!curve::ParseHexColor(v, c)) return false;
                          SetDisabledTextColor(c);
                          return true;
                      });
    RegisterAttribute(L"textpadding", [this] { return DuiLib::FormatRect(mTextPadding); },
                      DuiLib::RectSetter([this](RECT rc) { SetTextPadding(rc); }));
    RegisterAttribute(L"autocalcwidth", [this] { return DuiLib::BoolText(mAutoCalcWidth != 0); },
                      [this](std::wstring_view v) {
                          SetAutoCalcWidth(v == L"true");
                          return true;
                      });
    RegisterAttribute(L"bypassfont", [this] { return std::to_wstring(mBypassFont); },
                      DuiLib::IntSetter([this](int v) { mBypassFont = v; }));
    RegisterAttribute(
        L"curvecolor",
        [this] {
            std::wstring out;
            for (int k = 0; k < mCurveColorCount; ++k) {
                if (k) out += L' ';
                out += DuiLib::FormatColor(mCurveColors[k]);
            }
            return out;
        },
        [this](std::wstring_view v) {
            // The parser fills the array and returns how many colours it stored. Curves with an
            // index at or past that count fall back to the fixed grey or green.
            mCurveColorCount = curve::ParseCurveColors(v, mCurveColors, kMaxCurveColors);
            return true;
        });
    RegisterAttribute(L"curvelogo", [this] { return mCurveLogo; },
                      DuiLib::TextSetter([this](LPCTSTR v) { SetCurveLogo(v); }));
}

UIEqualizer::~UIEqualizer() = default;

// ---- Owner setters ----

void UIEqualizer::SetEqData(const EqBand* bands, int count, int currentBand) {
    // A null array or a negative count gives no bands, and a count above kMaxBands is cut to it,
    // so the copy below stays inside mEqData.
    int n = bands ? std::clamp(count, 0, kMaxBands) : 0;
    TakePlot();
    mBandCount = n;
    mAllFlat = 1;
    for (int i = 0; i < n; ++i) {
        mEqData[i].gain = bands[i].gain;
        mEqData[i].q = bands[i].q;
        mEqData[i].freq = bands[i].freq;
        mEqData[i].enable = bands[i].enable;
        // The comparison with zero is exact: one band at 0.1 dB is enough to take the bypass text
        // away.
        if (bands[i].gain != 0.0f) mAllFlat = 0;
    }
    // The index is stored unchecked, so code that uses it to reach into the band arrays has to ask
    // HasSelectedBand first.
    mCurrentControlIndex = currentBand;
    UpdateLayout();
}

void UIEqualizer::setCurEqHpLp(int hpFreq, int lpFreq) {
    // A frequency outside the axis range hides the handle: -1 stops it being painted, and the
    // empty rectangle can never be hit by the mouse.
    if (hpFreq >= curve::kMinFreqHz && hpFreq <= curve::kMaxFreqHz) {
        mHpFreq = hpFreq;
        mHpRect = mGeometry.HpRect(mHpFreq);
        curve::DebugOutput("setCurEqHpLp mHpFreq(%d)\n", mHpFreq);
    } else {
        mHpFreq = -1;
        mHpRect = RECT{0, 0, 0, 0};
    }
    if (lpFreq >= curve::kMinFreqHz && lpFreq <= curve::kMaxFreqHz) {
        mLpFreq = lpFreq;
        mLpRect = mGeometry.LpRect(mLpFreq);
        curve::DebugOutput("setCurEqHpLp mLpFreq(%d)\n", mLpFreq);
    } else {
        mLpFreq = -1;
        mLpRect = RECT{0, 0, 0, 0};
    }
}

void UIEqualizer::SetCurves(const double* freqs, const double* gains, int count, int currentCurve, const int* visible) {
    // A count of zero or less leaves the stored curves as they are; it does not clear them.
    if (count <= 0) return;
    const int n = std::min(count, kMaxCurves);
    // A curve that changed in this call and the one before is changing step by step (a
    // linked partner in a drag) and is stroked live; one that changed once (a read-back,
    // another output shown) goes into the background with one repaint of it.
    for (int k = 0; k < kMaxCurves; ++k) {
        // Starting from zeros means that slots past n, or all slots when an array is null, are
        // overwritten with an empty curve.
        EqCurve incoming{};
        if (freqs && gains && k < n) {
            // Both arrays are flat, one curve after the other: curve 2 starts at element 2 *
            // kCurvePoints. The caller must supply count * kCurvePoints values in each, or
            // kMaxCurves times that if count is larger.
            std::copy_n(freqs + static_cast<std::size_t>(k) * kCurvePoints, kCurvePoints, incoming.freq);
            std::copy_n(gains + static_cast<std::size_t>(k) * kCurvePoints, kCurvePoints, incoming.gain);
        }
        // A slot that enters or leaves the list counts as changed even if its points are equal.
        // mCurveCount must still hold the old count here, so it is updated after the loop.
        const bool changed = std::memcmp(&incoming, &mCurves[k], sizeof(EqCurve)) != 0 || (k < n) != (k < mCurveCount);
        // For a curve that changes in two calls and rests in the third, the flag goes 0, 1, 0.
        // Each flip of the flag alters the background key, so the picture is rebuilt once without
        // the curve and once with it again.
        mLiveCurve[k] = (changed && mChangedLast[k] && k != currentCurve) ? 1 : 0;
        mChangedLast[k] = changed ? 1 : 0;
        // A change of a curve the kept picture holds makes the picture old.
        if (changed && !mLiveCurve[k] && k != currentCurve) ++mCachedCurvesGeneration;
        mCurves[k] = incoming;
    }
    mCurveCount = n;
    // A null visible array hides every curve.
    for (int k = 0; k < n; ++k) mCurveVisible[k] = (visible && visible[k] != 0) ? 1 : 0;
    for (int k = n; k < kMaxCurves; ++k) mCurveVisible[k] = 0;
    mCurrentCurve = currentCurve;
    Invalidate();
}

void UIEqualizer::SetDragAllDirection(bool on) { mDragAllDirection = on ? 1 : 0; }

// ---- Attributes ----

void UIEqualizer::SetFont(int index) {
    mFont = index;
    Invalidate();
}

void UIEqualizer::SetTextColor(DWORD color) {
    mTextColor = color;
    Invalidate();
}

void UIEqualizer::SetDisabledTextColor(DWORD color) {
    mDisabledTextColor = color;
    Invalidate();
}

void UIEqualizer::SetTextPadding(RECT rc) {
    mTextPadding = rc;
    Invalidate();
}

void UIEqualizer::SetCurveLogo(LPCTSTR image) { mCurveLogo = image ? image : L""; }

void UIEqualizer::SetAutoCalcWidth(bool on) { mAutoCalcWidth = on ? 1 : 0; }

void* UIEqualizer::GetInterface(LPCTSTR name) {
    // The pointer leaves as void*, so the caller must cast it back to exactly UIEqualizer; a cast
    // to one of its bases would skip the address adjustment.
    if (DuiLib::NameIs(name, L"Curve")) return this;
    // The manager's view of the control: the interface's own address, not the control's.
    if (DuiLib::NameIs(name, kEqualizerViewInterface)) return static_cast<IEqualizerView*>(this);
    return CControlUI::GetInterface(name);
}

UINT UIEqualizer::GetControlFlags() const { return IsEnabled() ? DuiLib::UIFLAG_SETCURSOR : 0; }

void UIEqualizer::SetText(LPCTSTR text) {
    CControlUI::SetText(text);
    if (mAutoCalcWidth) NeedParentUpdate();
}

void UIEqualizer::SetPos(RECT rc, bool needInvalidate) {
    // The base class goes first, because FollowPosition compares the position GetPos returns with
    // the one last laid out.
    CControlUI::SetPos(rc, needInvalidate);
    FollowPosition();
}

// ---- Geometry ----

int UIEqualizer::ScalePercent() const {
    return m_pManager ? m_pManager->GetDPIObj()->GetScale() : 100;
}

// Stores the position and scale the geometry was built for, together with its measures.
// FollowPosition and DoPaint compare against these two to tell whether the layout is stale. The
// result says whether the plot can be drawn, and UpdateLayout turns it into mLayoutReady.
bool UIEqualizer::TakePlot() {
    mPlotRect = GetPos();
    bool ready = mGeometry.SetPlot(mPlotRect, ScalePercent(), mTopDb, mBottomDb);
    mPlotWidth = mGeometry.Width();
    mPlotHeight = mGeometry.Height();
    mZeroDbY = mGeometry.ZeroDbY();
    mLayoutScale = mGeometry.Scale();
    return ready;
}

// Runs after a move and ahead of each mouse press, move and release, so hit tests use rectangles
// that fit the current position. Comparing the scale as well catches a DPI change that leaves the
// position alone.
void UIEqualizer::FollowPosition() {
    // Also before the first drawable layout: the owner may hand the bands over before the
    // window's layout has placed the control.
    if (GetPos() == mPlotRect && ScalePercent() == mLayoutScale) return;
    UpdateLayout();
}

float UIEqualizer::DistanceToQ(int x) const {
    // Without a selected band the distance is measured from x to itself, so it is 0.
    int pointX = HasSelectedBand() ? mPoints[mCurrentControlIndex].x : x;
    curve::DebugOutput("len (%d) \n", std::abs(x - pointX));
    float q = mGeometry.DistanceToQ(x, pointX);
    // This clamped distance is for the log line only; the returned Q comes from the geometry.
    int d = std::clamp(std::abs(x - pointX), mGeometry.Pct(3), mGeometry.Pct(162));
    curve::DebugOutput("abs len (%d) \n", d);
    return q;
}

POINT UIEqualizer::GetBandPoint(int band) const {
    // The bound protects the array, not the band count, so an index outside the array gives zeros.
    return (band >= 0 && band < kMaxBands) ? mPoints[band] : POINT{0, 0};
}

RECT UIEqualizer::GetBandRect(int band) const {
    return (band >= 0 && band < kMaxBands) ? mPointRects[band] : RECT{0, 0, 0, 0};
}

// Full layout: every point is computed anew from its frequency and gain. It replaces positions a
// drag has written into mPoints, so it is kept for new data and for a changed position or scale.
void UIEqualizer::UpdateLayout() {
    if (TakePlot()) mLayoutReady = 1;
    for (int i = 0; i < mBandCount; ++i) {
        mPoints[i] = POINT{mGeometry.FreqToX(static_cast<float>(mEqData[i].freq)), mGeometry.GainToY(mEqData[i].gain)};
        mPointRects[i] = mGeometry.PointRect(mPoints[i]);
        mLabels[i] = std::to_wstring(i + 1);
    }
    LayoutSelectedBand();
    LayoutHandles();
}

void UIEqualizer::UpdateCurrentBandLayout() {
    // The point itself is taken as it stands. During a drag it holds the pointer's target, and
    // computing it again from the rounded frequency could shift it by a pixel.
    if (HasSelectedBand()) mPointRects[mCurrentControlIndex] = mGeometry.PointRect(mPoints[mCurrentControlIndex]);
    LayoutSelectedBand();
    LayoutHandles();
}

void UIEqualizer::LayoutSelectedBand() {
    if (!HasSelectedBand()) return;
    const int i = mCurrentControlIndex;
    const EqBand& band = mEqData[i];
    char text[96];
    // A parametric band at 1000 Hz, Q 1.41 and 3 dB reads "1000 Hz 1.41 Q 3.0 dB"; otherwise the
    // text is "3.0 dB" alone.
    if (IsPeq()) {
        char q[32];
        std::snprintf(q, sizeof q, "%0.2f", static_cast<double>(band.q));
        std::snprintf(text, sizeof text, "%d Hz %s Q %.1f dB", band.freq, q, static_cast<double>(band.gain));
        mInfoText = Widen(text);
        mInfoRect = mGeometry.InfoTextRect(mPoints[i], true);
        // The Q bars are placed in this branch alone, so their rectangles can be out of date in
        // the other mode. Hit tests and painting therefore ask IsPeq before using them.
        mGeometry.QBarRects(mPoints[i], band.q, mQBarRects);
    } else {
        std::snprintf(text, sizeof text, "%.1f dB", static_cast<double>(band.gain));
        mInfoText = Widen(text);
        mInfoRect = mGeometry.InfoTextRect(mPoints[i], false);
    }
}

void UIEqualizer::LayoutHandles() {
    // A handle drag changes the frequency and not the rectangle; the rectangle catches up here at
    // the next layout or paint. A hidden handle, at -1, fails the range test and keeps its empty
    // rectangle.
    if (mHpFreq >= curve::kMinFreqHz && mHpFreq <= curve::kMaxFreqHz) mHpRect = mGeometry.HpRect(mHpFreq);
    if (mLpFreq >= curve::kMinFreqHz && mLpFreq <= curve::kMaxFreqHz) mLpRect = mGeometry.LpRect(mLpFreq);
}

// ---- Painting ----

void UIEqualizer::PaintCurve(HDC hDC, const EqCurve& c, DWORD color, float width) {
    // The helper picks and smooths the points between the two frequency limits, and the lambda
    // maps each frequency and gain to window coordinates through the geometry.
    std::vector<POINT> pts = curve::SmoothedCurvePoints(
        c.freq, c.gain, kCurvePoints, kCurveMinHz, kCurveMaxHz, static_cast<float>(mPlotRect.left),
        [this](double f, double g) {
            return std::pair<float, float>(static_cast<float>(mGeometry.FreqToX(static_cast<float>(f))),
                                           static_cast<float>(mGeometry.GainToY(static_cast<float>(g))));
        });
    // A Bezier chain needs one start point and three more for each segment, so a point count that
    // does not fit leaves a tail. The tail is drawn as straight lines from lineFrom on.
    curve::CurveSplit split = curve::SplitBezierChain(static_cast<int>(pts.size()));
    if (split.bezierPoints > 0) CRenderEngine::DrawBeziers(hDC, pts.data(), split.bezierPoints, color, width);
    // A single remaining point makes no line.
    if (split.chainPoints - split.lineFrom >= 2) {
        CRenderEngine::DrawPolyline(hDC, pts.data() + split.lineFrom, split.chainPoints - split.lineFrom, color, width);
    }
}

bool UIEqualizer::BackgroundKey::operator==(const BackgroundKey& o) const {
    auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    // A value PaintBackground draws from needs a field here and in MakeBackgroundKey; without one,
    // a change of it would leave the old picture on the screen.
    return same(item, o.item) && same(plot, o.plot) && scale == o.scale && backColor == o.backColor &&
           gridColor == o.gridColor && logo == o.logo && flatText == o.flatText && flatFont == o.flatFont &&
           curveCount == o.curveCount && curvesGeneration == o.curvesGeneration && currentCurve == o.currentCurve &&
           std::equal(std::begin(visible), std::end(visible), std::begin(o.visible)) &&
           std::equal(std::begin(live), std::end(live), std::begin(o.live)) && colorCount == o.colorCount &&
           std::equal(std::begin(colors), std::end(colors), std::begin(o.colors));
}

UIEqualizer::BackgroundKey UIEqualizer::MakeBackgroundKey() const {
    BackgroundKey key;
    key.item = m_rcItem;
    key.plot = mPlotRect;
    key.scale = mLayoutScale;
    // The colour goes in as it is drawn, after GetAdjustColor, so a change in the adjustment also
    // makes the picture old.
    key.backColor = GetAdjustColor(m_dwBackColor);
    key.gridColor = mGridColor;
    key.logo = mCurveLogo;
    // The bypass text is looked up at every paint, so a language switch shows at once.
    if (mCurveLogo.empty() && mAllFlat == 1) key.flatText = DuiLib::CResourceManager::GetInstance()->GetText(L"${all_bypass}");
    key.flatFont = mBypassFont;
    key.curveCount = mCurveCount;
    // The counter stands in for the points of the cached curves, which saves storing and comparing
    // them at every paint. SetCurves raises it when such a curve changes.
    key.curvesGeneration = mCachedCurvesGeneration;
    key.currentCurve = mCurrentCurve;
    std::copy(std::begin(mCurveVisible), std::end(mCurveVisible), std::begin(key.visible));
    std::copy(std::begin(mLiveCurve), std::end(mLiveCurve), std::begin(key.live));
    key.colorCount = mCurveColorCount;
    std::copy(std::begin(mCurveColors), std::end(mCurveColors), std::begin(key.colors));
    return key;
}

// Splits the curves between two painters: those for which this is true go into the background
// picture, and the current and live ones are stroked over it by DoPaint.
bool UIEqualizer::IsCachedCurve(int k) const { return k != mCurrentCurve && mLiveCurve[k] == 0; }

// A curve equal to the current one, stroked no wider, lies wholly under it (a linked
// partner's curve usually does).
bool UIEqualizer::IsUnderCurrentCurve(int k, float width) const {
    if (mCurrentCurve < 0 || mCurrentCurve >= kMaxCurves || k == mCurrentCurve) return false;
    // The current curve's pen is 2 at scale 100. Another curve stroked at 3 would show on both
    // sides of it, so it has to be drawn even when the points are equal.
    if (width > static_cast<float>(2 * mLayoutScale) / 100.0f) return false;
    return std::memcmp(&mCurves[k], &mCurves[mCurrentCurve], sizeof(EqCurve)) == 0;
}

// The plot's background, grid, logo or bypass text and the cached curves, in window
// coordinates.
void UIEqualizer::PaintBackground(HDC hDC) {
    const int S = mLayoutScale;
    const int line = std::max(1, S / 100);  // a pen of width 0 still draws one pixel
    const RECT& P = mPlotRect;
    const int z = static_cast<int>(mZeroDbY);

    // Later steps cover earlier ones: the fill, the frame and grid, the logo or text, then the
    // curves.
    CRenderEngine::DrawColor(hDC, P, GetAdjustColor(m_dwBackColor));
    CRenderEngine::DrawRect(hDC, P, line, mGridColor, PS_SOLID);
    CRenderEngine::DrawLine(hDC, RECT{P.left, z, P.left + mPlotWidth, z}, line, mGridColor, PS_SOLID);
    for (int g : kGainGrid) {
        int y = mGeometry.GainToY(static_cast<float>(g));
        CRenderEngine::DrawLine(hDC, RECT{P.left, y, P.right, y}, line, mGridColor, PS_DOT);
    }
    for (int f : kFreqGrid) {
        if (f == curve::kMaxFreqHz) continue;
        int x = mGeometry.FreqToX(static_cast<float>(f));
        CRenderEngine::DrawLine(hDC, RECT{x, P.top, x, P.bottom}, line, mGridColor, PS_SOLID);
    }

    // The logo takes precedence: with one set, the bypass text does not appear even when all bands
    // are flat.
    if (!mCurveLogo.empty()) {
        DrawImage(hDC, mCurveLogo);
    } else if (mAllFlat == 1) {
        QFont bypassFont = m_pManager ? m_pManager->GetFont(mBypassFont) : QFont();
        RECT rc{P.left, P.top + 40, P.right, P.bottom};
        CRenderEngine::DrawText(hDC, rc, DuiLib::CResourceManager::GetInstance()->GetText(L"${all_bypass}"),
                                kBypassTextColor, bypassFont, mTextStyle);
    }

    // At scale 150 the pen is 3.0 when the current curve has a colour of its own and 4.5 when it
    // has not. DoPaint uses the same formula; if the two differed, a curve would change thickness
    // when it turns live.
    const float otherWidth = static_cast<float>((mCurveColorCount > mCurrentCurve ? 2 : 3) * S) / 100.0f;
    for (int k = 0; k < mCurveCount; ++k) {
        if (!mCurveVisible[k] || !IsCachedCurve(k)) continue;
        DWORD color = k < mCurveColorCount ? mCurveColors[k] : kOtherCurveGrey;
        PaintCurve(hDC, mCurves[k], color, otherWidth);
    }
}

bool UIEqualizer::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI*) {
    curve::DebugOutput("DoPaint!!\n");
    // While position and scale stand still, only the selected band and the handles are laid out,
    // which keeps the point under the pointer during a drag.
    if (mLayoutReady && GetPos() == mPlotRect && ScalePercent() == mLayoutScale) UpdateCurrentBandLayout();
    else UpdateLayout();
    // The layout above is brought up to date even when nothing is drawn, so the hit rectangles
    // stay current.
    if (!hDC || !IntersectRect(&m_rcPaint, &rcPaint, &m_rcItem)) return true;

    // The clip set below is undone by the restore at the end; a return added in between would
    // leave the shared painter clipped.
    hDC->save();
    hDC->setClipRect(QRect(m_rcPaint.left, m_rcPaint.top, m_rcPaint.right - m_rcPaint.left,
                           m_rcPaint.bottom - m_rcPaint.top),
                     Qt::IntersectClip);
    const int S = mLayoutScale;
    const int line = std::max(1, S / 100);  // a pen of width 0 still draws one pixel

    // The picture is built on the first paint and again whenever one of the key's values differs.
    // Otherwise a paint costs one image copy plus the moving parts.
    if (!(mBackground && mBackgroundKey == MakeBackgroundKey())) {
        mBackgroundKey = MakeBackgroundKey();
        // A QImage without width or height is null and cannot be painted on, hence at least one
        // pixel.
        const int width = std::max(1, m_rcItem.right - m_rcItem.left);
        const int height = std::max(1, m_rcItem.bottom - m_rcItem.top);
        mBackground = std::make_unique<QImage>(width, height, QImage::Format_ARGB32_Premultiplied);
        mBackground->fill(Qt::transparent);
        QPainter painter(mBackground.get());
        // PaintBackground draws in window coordinates. For a control at (40, 30) the shift puts
        // window point (40, 30) on pixel (0, 0) of the picture.
        painter.translate(-m_rcItem.left, -m_rcItem.top);
        PaintBackground(&painter);
    }
    hDC->drawImage(QPoint(m_rcItem.left, m_rcItem.top), *mBackground);

    const float otherWidth = static_cast<float>((mCurveColorCount > mCurrentCurve ? 2 : 3) * S) / 100.0f;
    for (int k = 0; k < mCurveCount; ++k) {
        // Leaves the live curves that can be seen: the cached ones are already in the picture, and
        // the current one is stroked after this loop so that it lies on top.
        if (k == mCurrentCurve || !mCurveVisible[k] || IsCachedCurve(k) || IsUnderCurrentCurve(k, otherWidth)) continue;
        DWORD color = k < mCurveColorCount ? mCurveColors[k] : kOtherCurveGrey;
        PaintCurve(hDC, mCurves[k], color, otherWidth);
    }
    QFont font = m_pManager ? m_pManager->GetFont(mFont) : QFont();
    if (mCurrentCurve >= 0 && mCurrentCurve < kMaxCurves) {
        DWORD color = mCurrentCurve < mCurveColorCount ? mCurveColors[mCurrentCurve] : kCurrentCurveGreen;
        PaintCurve(hDC, mCurves[mCurrentCurve], color, static_cast<float>(2 * S) / 100.0f);
    }

    // The numbers are drawn after the curves so that they stay readable. Where two bands overlap,
    // the later number is on top.
    for (int i = 0; i < mBandCount; ++i) {
        RECT rc = mPointRects[i];
        CRenderEngine::DrawText(hDC, rc, mLabels[i], i == mCurrentControlIndex ? kRed : kWhite, font, mTextStyle);
    }
    if (HasSelectedBand()) {
        RECT rc = mInfoRect;
        CRenderEngine::DrawText(hDC, rc, mInfoText, kRed, font, mTextStyle);
        if (IsPeq()) {
            CRenderEngine::DrawRect(hDC, mQBarRects[0], line, kRed, PS_SOLID);
            CRenderEngine::DrawRect(hDC, mQBarRects[1], line, kRed, PS_SOLID);
        }
    }
    if (mHpFreq != -1) {
        RECT rc = mHpRect;
        CRenderEngine::DrawText(hDC, rc, L"H", mCaptureState == HP_CAPTURED ? kRed : kWhite, font, mTextStyle);
    }
    if (mLpFreq != -1) {
        RECT rc = mLpRect;
        CRenderEngine::DrawText(hDC, rc, L"L", mCaptureState == LP_CAPTURED ? kRed : kWhite, font, mTextStyle);
    }
    hDC->restore();
    return true;
}

// ---- Mouse editing ----

void UIEqualizer::SelectBand(int band) {
    mCurrentControlIndex = band;
    // The band number travels as the control's user data, where a receiver of the notice can read
    // it. Pressing a filter handle clears the selection without coming here, so the text then
    // still names the last band.
    SetUserData(std::to_wstring(band).c_str());
}

void UIEqualizer::Notify(LPCTSTR type) {
    if (m_pManager) m_pManager->SendNotify(this, type, 0, 0);
}

void UIEqualizer::SetCursorShape(HCURSOR cursor) {
    if (m_pManager) m_pManager->SetCursorShape(cursor);
}

POINT UIEqualizer::DragTarget(POINT pt) const {
    // The offset is the distance from the pointer to the grabbed item at the press, so the item
    // does not jump to the pointer. The sum is held to the plot, so dragging outside stops at its
    // edge.
    return mGeometry.ClampToPlot(POINT{pt.x + mDragOffset.x, pt.y + mDragOffset.y});
}

void UIEqualizer::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case DuiLib::UIEVENT_SETFOCUS:
            m_bFocused = true;
            return;
        case DuiLib::UIEVENT_KILLFOCUS:
            m_bFocused = false;
            // Losing the focus ends the drag at the last point seen, since this event's own mouse
            // position is not used.
            if (mCaptureState != NOT_CAPTURED) FinishDrag(mLastDragPoint);
            return;
        case DuiLib::UIEVENT_BUTTONDOWN:
            // The layout is checked before the press is tested, because the hit rectangles may
            // belong to an earlier position or scale.
            FollowPosition();
            OnButtonDown(event.ptMouse);
            CControlUI::DoEvent(event);
            return;
        case DuiLib::UIEVENT_MOUSEMOVE:
            FollowPosition();
            OnMouseMove(event.ptMouse);
            // Moves are handled here alone and not passed on to the base class, unlike presses and
            // releases.
            return;
        case DuiLib::UIEVENT_BUTTONUP:
            FollowPosition();
            OnButtonUp(event.ptMouse);
            CControlUI::DoEvent(event);
            return;
        default:
            CControlUI::DoEvent(event);
            return;
    }
}

void UIEqualizer::OnButtonDown(POINT pt) {
    // A drag whose release was lost with the mouse ends before the new press starts.
    if (mCaptureState != NOT_CAPTURED) FinishDrag(mLastDragPoint);
    mPressPoint = pt;
    mLastDragPoint = pt;
    mDragMoved = false;
    mDragOffset = POINT{0, 0};
    // The order of the tests decides what an overlap gives: the Q bars of the selected band first,
    // then the band points, then the high-pass and the low-pass handle.
    if (IsPeq() && HasSelectedBand()) {
        for (int side = 0; side < 2; ++side) {
            if (!Hit(mQBarRects[side], pt)) continue;
            SetCursorShape(IDC_SIZEWE);
            mCaptureState = FACTOR_CAPTURED;
            // The owner may have selected the band itself: the notices must name it.
            SelectBand(mCurrentControlIndex);
            const RECT& bar = mQBarRects[side];
            mPressAnchor = POINT{(bar.left + bar.right) / 2, pt.y};
            // Only x matters for a bar. For one from 100 to 110 pressed at 102, the anchor is 105
            // and the offset 3, so the first target is the bar's middle.
            mDragOffset = POINT{mPressAnchor.x - pt.x, 0};
            mPressBand = mEqData[mCurrentControlIndex];
            return;
        }
    }
    // Where points overlap, the band with the lowest index is taken.
    for (int i = 0; i < mBandCount; ++i) {
        if (!Hit(mPointRects[i], pt)) continue;
        SelectBand(i);
        SetCursorShape(IsPeq() ? IDC_SIZEALL : IDC_SIZENS);
        mCaptureState = INDEX_CAPTURED;
        mPressAnchor = mPoints[i];
        // With the point at (200, 80) and the press at (203, 78) the offset is (-3, 2), and the
        // target starts at (200, 80), the anchor itself.
        mDragOffset = POINT{mPoints[i].x - pt.x, mPoints[i].y - pt.y};
        // The copy holds the exact values at the press. They are put back when the target returns
        // to the anchor, since a pixel converted back may give a slightly different value.
        mPressBand = mEqData[i];
        return;
    }
    if (Hit(mHpRect, pt)) {
        SetCursorShape(IDC_SIZEWE);
        // No band stays selected while a filter handle is dragged, so the info text and the Q bars
        // disappear.
        mCurrentControlIndex = -1;
        mCaptureState = HP_CAPTURED;
        mPressAnchor = POINT{mGeometry.FreqToX(static_cast<float>(mHpFreq)), pt.y};
        mDragOffset = POINT{mPressAnchor.x - pt.x, 0};
        // Handle drags borrow only the frequency field of mPressBand; the rest is left over from
        // an earlier press.
        mPressBand.freq = mHpFreq;
        return;
    }
    if (Hit(mLpRect, pt)) {
        SetCursorShape(IDC_SIZEWE);
        mCurrentControlIndex = -1;
        mCaptureState = LP_CAPTURED;
        mPressAnchor = POINT{mGeometry.FreqToX(static_cast<float>(mLpFreq)), pt.y};
        mDragOffset = POINT{mPressAnchor.x - pt.x, 0};
        mPressBand.freq = mLpFreq;
    }
}

void UIEqualizer::OnMouseMove(POINT pt) {
    // The paint manager forgets the pressed button when the window loses the mouse; the
    // drag ends there, where the pointer was last seen.
    if (mCaptureState != NOT_CAPTURED && (!m_pManager || m_pManager->GetClickControl() != this)) {
        // FinishDrag clears the capture state, so this same move goes on as a plain hover below.
        FinishDrag(mLastDragPoint);
    }

    if (mCaptureState == NOT_CAPTURED) {
        for (int i = 0; i < mBandCount; ++i) {
            if (!Hit(mPointRects[i], pt)) continue;
            SetCursorShape(IDC_HAND);
            // Hovering over a point is enough to select its band. The test keeps the notice and
            // the repaint to the moment the band changes, not every pixel of movement.
            if (i != mCurrentControlIndex) {
                SelectBand(i);
                Notify(L"equalizer_eq");
                Invalidate();
            }
            break;
        }
        if (IsPeq() && HasSelectedBand() && (Hit(mQBarRects[0], pt) || Hit(mQBarRects[1], pt))) {
            SetCursorShape(IDC_SIZEWE);
        }
        // This and the Q bar test come after the band loop, so where the areas overlap their
        // cursor replaces the hand.
        if (Hit(mHpRect, pt) || Hit(mLpRect, pt)) SetCursorShape(IDC_SIZEWE);
        return;
    }
    if (IsPeq() && HasSelectedBand() && (Hit(mQBarRects[0], pt) || Hit(mQBarRects[1], pt))) {
        SetCursorShape(IDC_SIZEWE);
    }

    // Once set, the flag stays set for the whole drag, even if the pointer comes back to the press
    // point.
    if (!(pt == mPressPoint)) mDragMoved = true;
    mLastDragPoint = pt;
    const POINT target = DragTarget(pt);
    // A coordinate the pointer has not moved off keeps the value it had at the press.
    const bool xAtPress = target.x == mPressAnchor.x;
    // The two axes are judged apart, so dragging a band straight up changes its gain and leaves
    // its frequency at the exact value it had at the press.
    const bool yAtPress = target.y == mPressAnchor.y;

    switch (mCaptureState) {
        case INDEX_CAPTURED: {
            if (!HasSelectedBand()) break;
            const int i = mCurrentControlIndex;
            EqBand& band = mEqData[i];
            mPoints[i].y = target.y;
            // Outside the parametric mode a band moves up and down only, and its frequency stays
            // fixed.
            if (IsPeq()) mPoints[i].x = target.x;
            int f = xAtPress ? mPressBand.freq : XToFreq(target.x);
            float g = yAtPress ? mPressBand.gain : YToGain(target.y);
            curve::DebugOutput("freq (%d) gain(%.2f) \n", f, static_cast<double>(g));
            bool changed = false;
            // The comparison is with the stored gain, not with the last pointer position, so small
            // steps add up until they pass the threshold.
            if (std::fabs(static_cast<double>(band.gain - g)) > 0.001) {
                band.gain = g;
                changed = true;
            }
            if (IsPeq() && band.freq != f) {
                band.freq = f;
                changed = true;
            }
            // A diagonal move that changes both gain and frequency sends one notice.
            if (changed) Notify(L"equalizer_eq");
            curve::DebugOutput("INDEX_CAPTURED move x(%d) y(%d) \n", target.x, target.y);
            break;
        }
        case FACTOR_CAPTURED: {
            if (!HasSelectedBand()) break;
            const int i = mCurrentControlIndex;
            float q = xAtPress ? mPressBand.q : DistanceToQ(target.x);
            // Steps below 0.01 would not reliably show in the two decimals of the info text, so
            // they send no notice during the drag; FinishDrag writes the exact end value.
            if (std::fabs(mEqData[i].q - q) >= 0.01f) {
                mEqData[i].q = q;
                Notify(L"equalizer_eq");
            }
            curve::DebugOutput("FACTOR_CAPTURED index %d move x(%d) y(%d) \n", i, target.x, target.y);
            break;
        }
        case HP_CAPTURED: {
            int f = xAtPress ? mPressBand.freq : XToFreq(target.x);
            // A hidden low-pass handle sets no limit.
            bool belowLp = mLpFreq == -1 || f < mLpFreq;
            // The high-pass must stay strictly below the low-pass: with the latter at 5000 Hz,
            // 4999 is taken and 5000 refused, and the last accepted value stays.
            if (belowLp && f != mHpFreq) {
                mHpFreq = f;
                Notify(L"equalizer_hp");
            }
            curve::DebugOutput("HP_CAPTURED move x(%d) y(%d) mCurrentControlIndex(%d) mHpFreq(%d)\n", target.x,
                               target.y, mCurrentControlIndex, mHpFreq);
            break;
        }
        case LP_CAPTURED: {
            int f = xAtPress ? mPressBand.freq : XToFreq(target.x);
            // A hidden high-pass handle is -1, which any frequency on the axis exceeds, so it
            // needs no test of its own.
            if (f > mHpFreq && f != mLpFreq) {
                mLpFreq = f;
                Notify(L"equalizer_lp");
            }
            curve::DebugOutput("LP_CAPTURED move x(%d) y(%d) mCurrentControlIndex(%d) mLpFreq(%d)\n", target.x,
                               target.y, mCurrentControlIndex, mLpFreq);
            break;
        }
        default:
            break;
    }
}

void UIEqualizer::OnButtonUp(POINT pt) {
    if (mCaptureState == NOT_CAPTURED) return;
    FinishDrag(pt);
}

void UIEqualizer::FinishDrag(POINT pt) {
    const int state = mCaptureState;
    // The state is cleared before any notice goes out. If a receiver takes the focus away, the
    // focus event finds no drag and does not finish it a second time.
    mCaptureState = NOT_CAPTURED;
    if (!(pt == mPressPoint)) mDragMoved = true;
    if (!mDragMoved) {
        // A press and release in one place edits nothing.
        SetCursorShape(state == INDEX_CAPTURED ? IDC_HAND : IDC_ARROW);
        return;
    }
    const POINT target = DragTarget(pt);
    // A drag that ends where it began puts the values from the press back exactly.
    const bool xAtPress = target.x == mPressAnchor.x;
    const bool yAtPress = target.y == mPressAnchor.y;
    switch (state) {
        case INDEX_CAPTURED: {
            if (!HasSelectedBand()) break;
            const int i = mCurrentControlIndex;
            EqBand& band = mEqData[i];
            mPoints[i].y = target.y;
            if (IsPeq()) {
                mPoints[i].x = target.x;
                band.freq = xAtPress ? mPressBand.freq : XToFreq(target.x);
            }
            band.gain = yAtPress ? mPressBand.gain : YToGain(target.y);
            // The hit rectangle is moved at once, so a mouse event that arrives before the next
            // paint finds the point in its new place.
            mPointRects[i] = mGeometry.PointRect(mPoints[i]);
            // Sent without a change test, unlike during the drag: the owner gets a closing notice
            // with the end values, including a last step too small to have been reported.
            Notify(L"equalizer_eq");
            curve::DebugOutput("freq (%d) gain(%.2f) \n", band.freq, static_cast<double>(band.gain));
            curve::DebugOutput("INDEX_CAPTURED up x(%d) y(%d) \n", target.x, target.y);
            SetCursorShape(IDC_HAND);
            break;
        }
        case FACTOR_CAPTURED: {
            if (!HasSelectedBand()) break;
            mEqData[mCurrentControlIndex].q = xAtPress ? mPressBand.q : DistanceToQ(target.x);
            Notify(L"equalizer_eq");
            curve::DebugOutput("FACTOR_CAPTURED move x(%d) y(%d) \n", target.x, target.y);
            SetCursorShape(IDC_ARROW);
            break;
        }
        case HP_CAPTURED: {
            int f = xAtPress ? mPressBand.freq : XToFreq(target.x);
            // A release at or above the low-pass keeps the last accepted frequency. With the
            // low-pass at 5000 Hz and the pointer let go at 6000, mHpFreq stays where the moves
            // left it, and the notice is still sent.
            if (mLpFreq == -1 || f < mLpFreq) mHpFreq = f;
            Notify(L"equalizer_hp");
            curve::DebugOutput("HP_CAPTURED move x(%d) y(%d) mHpFreq(%d)\n", target.x, target.y, mHpFreq);
            SetCursorShape(IDC_ARROW);
            break;
        }
        case LP_CAPTURED: {
            int f = xAtPress ? mPressBand.freq : XToFreq(target.x);
            // The mirror of the high-pass rule: a release at or below the high-pass leaves mLpFreq
            // unchanged.
            if (f > mHpFreq) mLpFreq = f;
            Notify(L"equalizer_lp");
            curve::DebugOutput("LP_CAPTURED move x(%d) y(%d) mLpFreq(%d)\n", target.x, target.y, mLpFreq);
            SetCursorShape(IDC_ARROW);
            break;
        }
        default:
            break;
    }
}
