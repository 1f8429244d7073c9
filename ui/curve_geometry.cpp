/*
 * Turns frequency, gain and Q into pixel positions and back, and lays out the boxes drawn around a
 * point. SetPlot comes first: it stores the rectangle, scale and gain range and derives the width,
 * height and 0-dB line that the const methods then read. The layout methods build on the mappings,
 * QBarRects on QToDistance and HandleRect on FreqToX and GainToY. SplitBezierChain stands apart
 * and depends on its argument alone.
 */
#include "ui/curve_geometry.h"

#include <algorithm>
#include <cmath>

namespace curve {
namespace {

const double kLg20 = std::log10(20.0);

}  // namespace

double AxisDecades() { return std::log10(20000.0) - kLg20; }

bool CurveGeometry::SetPlot(const RECT& plot, int scalePercent, int topDb, int bottomDb) {
    auto coordinate = [](LONG v) { return v >= -kMaxPlotCoordinate && v <= kMaxPlotCoordinate; };
    auto gain = [](int db) { return db >= -kMaxPlotDb && db <= kMaxPlotDb; };
    // With both edges within 2^26 of zero, a width or height is at most 2^27, so the subtractions
    // below cannot overflow. A scale of zero or less is not refused here but taken as 100.
    if (!coordinate(plot.left) || !coordinate(plot.top) || !coordinate(plot.right) || !coordinate(plot.bottom) ||
        scalePercent > kMaxScalePercent || !gain(topDb) || !gain(bottomDb)) {
        *this = CurveGeometry();
        return false;
    }
    mPlot = plot;
    mWidth = plot.right - plot.left;
    mHeight = plot.bottom - plot.top;
    mScale = scalePercent > 0 ? scalePercent : 100;
    mTopDb = topDb;
    mBottomDb = bottomDb;
    const int range = topDb - bottomDb;
    // A gain range that does not hold 0 dB puts the line outside the plot, at most this far.
    constexpr long long kFarthest = 1LL << 28;
    // The product can reach 1000 x 2^27, hence long long. With 12 and -18 dB on a height of 300
    // the line lies 12 x 300 / 30 = 120 pixels below the top; a range of zero or less puts it at
    // the top.
    const long long below = range > 0 ? static_cast<long long>(topDb) * mHeight / range : 0;
    const int zero = plot.top + static_cast<int>(std::clamp(below, -kFarthest, kFarthest));
    mZeroDbY = static_cast<float>(zero);
    return mWidth != 0 && mHeight != 0 && zero != 0;
}

int CurveGeometry::FreqToX(float freqHz) const {
    double lg = static_cast<double>(static_cast<float>(std::log10(static_cast<double>(freqHz))));
    double x = (lg - kLg20) * mWidth / AxisDecades() + mPlot.left;
    // A frequency of 0 has a logarithm of minus infinity and a negative one gives NaN; both land
    // on the left edge. The clamp below keeps the cast to int defined.
    if (!std::isfinite(x)) return mPlot.left;
    x = std::clamp(x, -1.0e9, 1.0e9);
    return static_cast<int>(x);
}

int CurveGeometry::XToFreq(int x) const {
    if (mWidth == 0) return kMinFreqHz;
    float t = static_cast<float>(x) - static_cast<float>(mPlot.left);
    double e = static_cast<double>(t) * AxisDecades() / static_cast<double>(static_cast<float>(mWidth)) + kLg20;
    // Limits the power to 10^9, which fits an int. The result is not held to the axis ends, so an
    // x left of the plot reads below 20 Hz.
    e = std::clamp(e, -9.0, 9.0);
    return static_cast<int>(std::lround(std::pow(10.0, e)));
}

int CurveGeometry::GainToY(float gainDb) const {
    const float z = mZeroDbY;
    float y = z;
    if (gainDb > 0.0f) {
        // The product is rounded before the division, so a fraction of a pixel can remain for the
        // final cast to drop. With top 0 and the line at 120, +6 dB gives 120 - 720 / 12 = 60.
        y = z - std::roundf((z - static_cast<float>(mPlot.top)) * gainDb) / static_cast<float>(mTopDb);
    } else if (gainDb < 0.0f) {
        y = z - std::roundf((static_cast<float>(mPlot.bottom) - z) * gainDb) / static_cast<float>(-mBottomDb);
    }
    if (!std::isfinite(y)) return static_cast<int>(z);
    y = std::clamp(y, -1.0e9f, 1.0e9f);
    return static_cast<int>(y);
}

float CurveGeometry::YToGain(int y) const {
    const float z = mZeroDbY;
    const float fy = static_cast<float>(y);
    if (fy < z) {
        float span = static_cast<float>(mPlot.top) - z;
        if (span == 0.0f) return 0.0f;
        return (fy - z) * 100.0f / span * static_cast<float>(mTopDb) / 100.0f;
    }
    if (fy > z) {
        float span = static_cast<float>(mPlot.bottom) - z;
        if (span == 0.0f) return 0.0f;
        return (z - fy) * 100.0f / span * static_cast<float>(-mBottomDb) / 100.0f;
    }
    return 0.0f;
}

float CurveGeometry::DistanceToQ(int x, int pointX) const {
    int d = std::abs(x - pointX);
    d = std::max(d, Pct(3));
    d = std::min(d, Pct(162));
    // Below a scale of 34 %, Pct(3) truncates to 0, so this keeps the division defined when x
    // equals pointX.
    d = std::max(d, 1);
    float q = static_cast<float>(mScale) * 81.0f / 100.0f / static_cast<float>(d);
    return std::clamp(q, kMinQ, kMaxQ);
}

int CurveGeometry::QToDistance(float q) const {
    float held = std::isfinite(q) ? std::clamp(q, kMinQ, kMaxQ) : kMaxQ;
    // Rounds at 100 % before scaling: Q 2 gives 40.5, rounded to 41, which at 150 % becomes 61
    // pixels.
    return static_cast<int>(std::roundf(81.0f / held) * static_cast<float>(mScale) / 100.0f);
}

POINT CurveGeometry::ClampToPlot(POINT pt) const {
    if (pt.x < mPlot.left) pt.x = mPlot.left;
    if (pt.x > mPlot.right) pt.x = mPlot.right;
    if (pt.y < mPlot.top) pt.y = mPlot.top;
    if (pt.y > mPlot.bottom) pt.y = mPlot.bottom;
    return pt;
}

RECT CurveGeometry::PointRect(POINT pt) const {
    const int h = Pct(8);
    const int f = Pct(16);
    RECT rc{};
    if (pt.x < mPlot.left + h) {
        rc.left = mPlot.left;
        rc.right = mPlot.left + f;
    } else if (pt.x > mPlot.right - h) {
        rc.left = mPlot.right - f;
        rc.right = mPlot.right;
    } else {
        rc.left = pt.x - h;
        rc.right = pt.x + h;
    }
    if (pt.y < mPlot.top + h) {
        rc.top = mPlot.top;
        rc.bottom = mPlot.top + f;
    } else if (pt.y > mPlot.bottom - h) {
        rc.top = mPlot.bottom - f;
        rc.bottom = mPlot.bottom;
    } else {
        rc.top = pt.y - h;
        rc.bottom = pt.y + h;
    }
    return rc;
}

RECT CurveGeometry::InfoTextRect(POINT pt, bool peq) const {
    const int w = Pct(peq ? 150 : 50);
    const int hw = Pct(peq ? 75 : 25);
    RECT rc{};
    if (pt.x < mPlot.left + hw) {
        rc.left = mPlot.left;
        rc.right = mPlot.left + w;
    } else if (pt.x > mPlot.right - hw) {
        rc.left = mPlot.right - w;
        rc.right = mPlot.right;
    } else {
        rc.left = pt.x - hw;
        rc.right = pt.x + hw;
    }
    if (pt.y < mPlot.top + Pct(14)) {
        rc.top = mPlot.top + Pct(22);
        rc.bottom = mPlot.top + Pct(37);
    } else if (pt.y >= mPlot.bottom - Pct(10)) {
        rc.top = mPlot.bottom - Pct(37);
        rc.bottom = mPlot.bottom - Pct(22);
    } else if (pt.y <= mPlot.bottom - Pct(29)) {
        // The text goes below the point while it fits: with bottom 300 at 100 %, y 271 gives 285
        // to 300, but y 272 moves it above, to 243 to 258.
        rc.top = pt.y + Pct(14);
        rc.bottom = pt.y + Pct(29);
    } else {
        rc.top = pt.y - Pct(29);
        rc.bottom = pt.y - Pct(14);
    }
    return rc;
}

void CurveGeometry::QBarRects(POINT pt, float q, RECT out[2]) const {
    const int d = QToDistance(q);
    const int w = Pct(4);
    int top = 0;
    int bottom = 0;
    // These thresholds match those of InfoTextRect, so bars and text take the same side of the
    // point. Changing one without the other can separate them.
    if (pt.y < mPlot.top + Pct(14)) {
        top = mPlot.top + Pct(12);
        bottom = mPlot.top + Pct(20);
    } else if (pt.y >= mPlot.bottom - Pct(10)) {
        top = mPlot.bottom - Pct(20);
        bottom = mPlot.bottom - Pct(12);
    } else if (pt.y <= mPlot.bottom - Pct(29)) {
        top = pt.y + Pct(4);
        bottom = pt.y + Pct(12);
    } else {
        top = pt.y - Pct(12);
        bottom = pt.y - Pct(4);
    }
    out[0] = RECT{pt.x - w - d, top, pt.x + w - d, bottom};
    out[1] = RECT{pt.x - w + d, top, pt.x + w + d, bottom};
}

RECT CurveGeometry::HandleRect(int freqHz, float gainDb) const {
    RECT rc{};
    rc.top = GainToY(gainDb);
    rc.bottom = rc.top + Pct(10);
    const int cx = FreqToX(static_cast<float>(freqHz));
    rc.left = cx - Pct(7);
    rc.right = cx + Pct(7);
    if (rc.left < mPlot.left) {
        rc.left = mPlot.left;
        rc.right = mPlot.left + Pct(14);
    }
    // Tested last, so on a plot narrower than the handle the right edge wins. The box is shifted,
    // not cut.
    if (rc.right > mPlot.right) {
        rc.left = mPlot.right - Pct(14);
        rc.right = mPlot.right;
    }
    return rc;
}

CurveSplit SplitBezierChain(int count) {
    CurveSplit s;
    s.chainPoints = count > 1 ? count - 1 : 0;
    if (s.chainPoints >= 4) {
        // Each cubic segment after the first shares its start point, hence 3k + 1. A count of 9
        // leaves 8 chain points: two segments take 7, and one line joins points 6 and 7.
        int segments = (s.chainPoints - 1) / 3;
        s.bezierPoints = 3 * segments + 1;
        s.lineFrom = s.bezierPoints - 1;
    }
    return s;
}

}  // namespace curve
