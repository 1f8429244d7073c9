// Geometry of the equaliser curve displays: the mapping between pixels and Hz, dB and Q on
// a plot with a logarithmic frequency axis (20 Hz to 20000 Hz), the boxes around band
// points, the selected band's text and Q bars and the crossover handles, and the smoothed
// point list from which a response curve is drawn.
//
// Everything here is plain arithmetic on a plot rectangle and the screen scale S (percent):
// a length k of the layout is Pct(k) = k x S / 100 pixels, in integer arithmetic. The
// rounding of each mapping is part of what it means (a handle dragged to a pixel must read
// the same frequency that puts it there), so the float and double steps are spelt out.
#pragma once

#include <cmath>
#include <vector>

#include "toolkit/ui_defs.h"

namespace curve {

// Frequency axis ends and the widened range of curve points drawn by the curve control.
constexpr int kMinFreqHz = 20;
constexpr int kMaxFreqHz = 20000;
constexpr float kMinQ = 0.5f;
constexpr float kMaxQ = 9.0f;

// k x scalePercent / 100, truncated.
inline int Pct(int k, int scalePercent) { return k * scalePercent / 100; }

// log10(20000) - log10(20): the decades the frequency axis spans.
double AxisDecades();

// The plot of the curve control: the rectangle P = {L, T, R, B}, gain from topDb at T to
// bottomDb at B, linear on either side of the 0-dB line z = T + (topDb x H) / (topDb -
// bottomDb) (integer division).
class CurveGeometry {
public:
    CurveGeometry() = default;

    // Takes the plot rectangle, the screen scale and the gain range. Returns whether the
    // plot can be drawn in: a non-empty width and height and a 0-dB line not at y 0.
    // Numbers past what a screen can show (a coordinate beyond kMaxPlotCoordinate, a
    // scale above kMaxScalePercent, a gain beyond kMaxPlotDb either way) are refused: the
    // geometry becomes the empty plot at 100 %, on which nothing is drawn, and the result
    // is false. So every mapping below stays inside int.
    bool SetPlot(const RECT& plot, int scalePercent, int topDb = 12, int bottomDb = -18);
    static constexpr int kMaxPlotCoordinate = 1 << 26;
    static constexpr int kMaxScalePercent = 1000;
    static constexpr int kMaxPlotDb = 1000;

    const RECT& Plot() const { return mPlot; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int Scale() const { return mScale; }
    float ZeroDbY() const { return mZeroDbY; }
    int Pct(int k) const { return curve::Pct(k, mScale); }

    // x = trunc((float(lg f) - lg 20) x W / K + L), the logarithm rounded to float first.
    int FreqToX(float freqHz) const;
    // The inverse of FreqToX: 10^((x - L) x K / W + lg 20) rounded to whole hertz (20 on
    // a plot of no width).
    int XToFreq(int x) const;
    // Gain to y, in float, rounded to the pixel the way a band point is placed; truncated.
    int GainToY(float gainDb) const;
    // y to gain in dB, in float (0 on the 0-dB line).
    float YToGain(int y) const;
    // The Q that a Q bar at horizontal distance |x - pointX| stands for:
    // S x 0.81 / d, d held to Pct(3) .. Pct(162), Q held to 0.5 .. 9.0.
    float DistanceToQ(int x, int pointX) const;
    // The half distance of the Q bars from their point for a Q (inverse of DistanceToQ).
    int QToDistance(float q) const;
    POINT ClampToPlot(POINT pt) const;

    // The box of a band point: Pct(8) either side of it, pushed inside the plot at the
    // edges (then Pct(16) wide against that edge).
    RECT PointRect(POINT pt) const;
    // The box of the selected band's text: peq selects the wide parametric text.
    RECT InfoTextRect(POINT pt, bool peq) const;
    // The two Q bars of a band point with Q q: {left, right}.
    void QBarRects(POINT pt, float q, RECT out[2]) const;
    // The boxes of the "H" (high-pass) and "L" (low-pass) handles at a frequency.
    RECT HpRect(int freqHz) const { return HandleRect(freqHz, -8.0f); }
    RECT LpRect(int freqHz) const { return HandleRect(freqHz, -11.0f); }

private:
    RECT HandleRect(int freqHz, float gainDb) const;

    RECT mPlot{0, 0, 0, 0};
    int mWidth = 0;
    int mHeight = 0;
    int mScale = 100;
    int mTopDb = 12;
    int mBottomDb = -18;
    float mZeroDbY = 0.0f;
};

// Builds the drawn point list of one response curve, walking its points from the last
// (highest frequency) to the first. Points outside minHz .. maxHz are skipped. map(f, g)
// gives the point's pixel position as floats. Each taken point is averaged with the
// previous smoothed position (the first one taken is used as it is); a point left of
// plotLeft repeats the previous smoothed position, and is dropped while there is none.
// Each position is appended rounded to whole pixels.
template <class Map>
std::vector<POINT> SmoothedCurvePoints(const double* freq, const double* gain, int count, double minHz,
                                       double maxHz, float plotLeft, Map map) {
    std::vector<POINT> out;
    if (!freq || !gain || count <= 0) return out;
    out.reserve(static_cast<std::size_t>(count));
    bool have = false;
    float sx = 0.0f;
    float sy = 0.0f;
    for (int i = count - 1; i >= 0; --i) {
        double f = freq[i];
        if (!(f >= minHz && f <= maxHz)) continue;
        auto [x, y] = map(f, gain[i]);
        if (x >= plotLeft) {
            if (!have) {
                sx = x;
                sy = y;
                have = true;
            } else {
                sx = (x + sx) * 0.5f;
                sy = (y + sy) * 0.5f;
            }
        } else if (!have) {
            continue;
        }
        out.push_back(POINT{static_cast<LONG>(std::roundf(sx)), static_cast<LONG>(std::roundf(sy))});
    }
    return out;
}

// How a point list is drawn as a Bezier chain through its first count - 1 points: the
// number of points the whole segments take (3k + 1, or 0 when there are fewer than four),
// the rest of the chain being drawn as straight lines from the chain's end.
struct CurveSplit {
    int bezierPoints = 0;  // points [0, bezierPoints) form whole cubic segments
    int lineFrom = 0;      // points [lineFrom, chainPoints) are joined by lines
    int chainPoints = 0;   // count - 1 (0 for an empty list)
};
CurveSplit SplitBezierChain(int count);

}  // namespace curve
