/*
 * Checks the mapping between pixels and the frequency, gain and Q of an equalizer curve, and the
 * steps that turn a sampled response into drawable points. Most tests lay out a plot through the
 * Plot helper, then compare positions, boxes or values read back with numbers worked out by hand.
 * The axis tests run at two scales, since hit boxes and Q distances grow with the scale. The later
 * tests feed sampled frequencies and gains through CurveOn, which uses the geometry as its
 * mapping, and then check how the resulting points split into Bezier segments and trailing lines.
 */
#include "ui/curve_geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

#include "manager/filter_math.h"

namespace {

using curve::CurveGeometry;

// The plot of the main window's curve at 100 % and the same plot laid out at 150 %.
const RECT kPlot100{40, 30, 940, 330};
const RECT kPlot150{60, 45, 1410, 495};

// Lays out a plot on the default gain axis of 12 to -18 dB. A refused rectangle fails the calling
// test but does not stop it, so the later checks would then run on the empty plot.
CurveGeometry Plot(const RECT& rc, int scale) {
    CurveGeometry g;
    EXPECT_TRUE(g.SetPlot(rc, scale));
    return g;
}

// Keeps a rectangle together with the scale it was laid out for, because the two must match for
// the expected pixels to hold.
struct ScaleCase {
    RECT plot;
    int scale;
};

class AxisAtScale : public ::testing::TestWithParam<ScaleCase> {};

// The axis spans 30 dB, so a plot 300 high has 10 pixels per dB and its 0-dB line at 30 + 120 =
// 150; at 150 % it is 45 + 180 = 225. ZeroDbY is cut to int before it is compared with whole
// pixels.
TEST_P(AxisAtScale, AxisEndsMapToThePlotEdges) {
    const ScaleCase c = GetParam();
    CurveGeometry g = Plot(c.plot, c.scale);
    EXPECT_EQ(g.FreqToX(20.0f), c.plot.left);
    EXPECT_EQ(g.XToFreq(c.plot.left), 20);
    EXPECT_EQ(g.XToFreq(c.plot.right), 20000);
    EXPECT_EQ(g.GainToY(12.0f), c.plot.top);
    EXPECT_EQ(g.GainToY(-18.0f), c.plot.bottom);
    EXPECT_EQ(g.GainToY(0.0f), static_cast<int>(g.ZeroDbY()));
    EXPECT_FLOAT_EQ(g.YToGain(c.plot.top), 12.0f);
    EXPECT_FLOAT_EQ(g.YToGain(c.plot.bottom), -18.0f);
    EXPECT_FLOAT_EQ(g.YToGain(static_cast<int>(g.ZeroDbY())), 0.0f);
    // The 0-dB line sits 12/30 of the height below the top.
    EXPECT_EQ(static_cast<int>(g.ZeroDbY()), c.plot.top + 12 * (c.plot.bottom - c.plot.top) / 30);
}

// Equality is allowed because XToFreq gives whole hertz: near 20 Hz one pixel at 100 % is a step
// of under 1 %, about 0.15 Hz, so neighbouring pixels share a frequency. The second check maps
// both results back and requires that the order survives the round trip.
TEST_P(AxisAtScale, FrequencyRisesAcrossThePlot) {
    const ScaleCase c = GetParam();
    CurveGeometry g = Plot(c.plot, c.scale);
    for (int x = c.plot.left + 1; x <= c.plot.right; ++x) {
        EXPECT_LE(g.XToFreq(x - 1), g.XToFreq(x)) << x;
        EXPECT_LE(g.FreqToX(static_cast<float>(g.XToFreq(x - 1))), g.FreqToX(static_cast<float>(g.XToFreq(x)))) << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, AxisAtScale,
                         ::testing::Values(ScaleCase{kPlot100, 100}, ScaleCase{kPlot150, 150}));

TEST(CurveGeometry, DecadeFrequenciesLieInEqualSteps) {
    CurveGeometry g = Plot(kPlot100, 100);
    // 300 pixels a decade; the logarithm is rounded to float before it is scaled, which
    // puts 200 Hz and 2000 Hz a hair left of their exact pixel.
    EXPECT_EQ(g.FreqToX(200.0f), 339);
    EXPECT_EQ(g.FreqToX(2000.0f), 639);
    EXPECT_EQ(g.FreqToX(20000.0f), 940);
}

// Q is 81 scaled pixels divided by the distance, held to 0.5..9. At 100 %, 81 pixels give 1.0 and
// 400 would give about 0.2, which is raised to 0.5. At 150 % the 81 becomes 121.5 and keeps its
// fraction, so 121 pixels give slightly more than 1.
TEST(CurveGeometry, DistanceToQIsHeldToItsRange) {
    struct Case {
        int scale;
        int distance;
        float q;
    };
    const Case cases[] = {
        {100, 0, 9.0f},  {100, 9, 9.0f},    {100, 81, 1.0f},   {100, 162, 0.5f}, {100, 400, 0.5f},
        {150, 0, 9.0f},  {150, 243, 0.5f},  {150, 121, 150.0f * 81.0f / 100.0f / 121.0f},
        {30, 0, 9.0f},  // Pct(3) is 0 at 30 %: the distance is still at least a pixel
    };
    for (const Case& c : cases) {
        CurveGeometry g = Plot(kPlot100, c.scale);
        // The same distance on either side of the point must give the same Q, since a bar can be
        // dragged on both sides.
        EXPECT_FLOAT_EQ(g.DistanceToQ(500 + c.distance, 500), c.q) << c.scale << " " << c.distance;
        EXPECT_FLOAT_EQ(g.DistanceToQ(500 - c.distance, 500), c.q) << c.scale << " " << c.distance;
    }
}

// QBarRects is the inverse of DistanceToQ: bars[0] lies left of the point and bars[1] right of it.
// For Q 9 the centres are 9 pixels away, at 491 and 509, and each bar is 8 wide with its top 4
// below the point.
TEST(CurveGeometry, QBarsSitAtTheDistanceThatGivesTheirQ) {
    CurveGeometry g = Plot(kPlot100, 100);
    RECT bars[2];
    const POINT pt{500, 150};
    g.QBarRects(pt, 9.0f, bars);
    EXPECT_EQ(bars[0], (RECT{487, 154, 495, 162}));
    EXPECT_EQ(bars[1], (RECT{505, 154, 513, 162}));
    g.QBarRects(pt, 1.0f, bars);
    EXPECT_EQ((bars[0].left + bars[0].right) / 2, 500 - 81);
    EXPECT_EQ((bars[1].left + bars[1].right) / 2, 500 + 81);
    g.QBarRects(pt, 0.3f, bars);  // held to 0.5
    EXPECT_EQ((bars[1].left + bars[1].right) / 2, 500 + 162);
    for (float q : {0.5f, 0.8f, 1.41f, 2.0f, 4.5f, 9.0f}) {
        g.QBarRects(pt, q, bars);
        int centre = (bars[1].left + bars[1].right) / 2;
        // The bar sits on a whole pixel, so Q comes back only approximately. Q 2 asks for 40.5
        // pixels, and a centre 40 away reads back as 2.025, inside the 2 % allowed.
        EXPECT_NEAR(g.DistanceToQ(centre, pt.x), q, q * 0.02f) << q;
    }
    CurveGeometry g150 = Plot(kPlot150, 150);
    g150.QBarRects(POINT{700, 200}, 1.0f, bars);
    // At 150 % the distance of 121.5 is cut to 121, and the bar is 12 wide and 6 below the point.
    EXPECT_EQ(bars[1], (RECT{700 - 6 + 121, 206, 700 + 6 + 121, 218}));
}

// A box that would cross an edge is shifted, not shrunk, so it keeps its full size. For x = 935
// the box 927..943 moves left by 3 to 924..940.
TEST(CurveGeometry, BoxesArePushedInsideThePlot) {
    CurveGeometry g = Plot(kPlot100, 100);
    // Band point boxes: 8 either side, 16 wide against an edge.
    EXPECT_EQ(g.PointRect(POINT{500, 150}), (RECT{492, 142, 508, 158}));
    EXPECT_EQ(g.PointRect(POINT{40, 30}), (RECT{40, 30, 56, 46}));
    EXPECT_EQ(g.PointRect(POINT{47, 322}), (RECT{40, 314, 56, 330}));
    EXPECT_EQ(g.PointRect(POINT{935, 100}), (RECT{924, 92, 940, 108}));
    EXPECT_EQ(g.PointRect(POINT{48, 38}), (RECT{40, 30, 56, 46}));  // centred: just clear of both edges
    // Handles: the "H" box sits at -8 dB, the "L" box at -11 dB, pushed in at the edges.
    EXPECT_EQ(g.HpRect(20), (RECT{40, g.GainToY(-8.0f), 54, g.GainToY(-8.0f) + 10}));
    EXPECT_EQ(g.LpRect(20000), (RECT{926, g.GainToY(-11.0f), 940, g.GainToY(-11.0f) + 10}));
    int cx = g.FreqToX(1000.0f);
    EXPECT_EQ(g.HpRect(1000), (RECT{cx - 7, g.GainToY(-8.0f), cx + 7, g.GainToY(-8.0f) + 10}));
}

// The vertical place depends on the distance to the top and bottom edges, and the cases sit on
// both sides of each switch. The flag changes the width, 50 when false and 150 when true, but not
// the top. The text is centred on the point and then pushed inside: 900 gives 875..925, while 920
// would reach 945 and is moved back to end at 940.
TEST(CurveGeometry, InfoTextGoesBelowAboveOrIsPinnedNearAnEdge) {
    CurveGeometry g = Plot(kPlot100, 100);  // T 30, B 330
    struct Case {
        int y;
        int top;
    };
    const Case cases[] = {
        {43, 30 + 22},      // within 14 of the top: pinned near it
        {44, 44 + 14},      // below the point
        {301, 301 + 14},    // 29 above the bottom: still below
        {302, 302 - 29},    // closer: above the point
        {319, 319 - 29},
        {320, 330 - 37},    // within 10 of the bottom: pinned near it
    };
    for (const Case& c : cases) {
        RECT geq = g.InfoTextRect(POINT{500, c.y}, false);
        RECT peq = g.InfoTextRect(POINT{500, c.y}, true);
        EXPECT_EQ(geq.top, c.top) << c.y;
        EXPECT_EQ(geq.bottom - geq.top, 15) << c.y;
        EXPECT_EQ(peq.top, c.top) << c.y;
    }
    EXPECT_EQ(g.InfoTextRect(POINT{500, 100}, false).left, 475);
    EXPECT_EQ(g.InfoTextRect(POINT{50, 100}, true).left, 40);
    EXPECT_EQ(g.InfoTextRect(POINT{50, 100}, true).right, 190);
    EXPECT_EQ(g.InfoTextRect(POINT{920, 100}, false).right, 940);
    EXPECT_EQ(g.InfoTextRect(POINT{900, 100}, false).right, 925);
}

// The right and bottom edges count as inside, so a clamped point can lie exactly on 940 or 330.
TEST(CurveGeometry, ClampToPlotHoldsBothAxes) {
    CurveGeometry g = Plot(kPlot100, 100);
    EXPECT_EQ(g.ClampToPlot(POINT{-5, -5}), (POINT{40, 30}));
    EXPECT_EQ(g.ClampToPlot(POINT{2000, 2000}), (POINT{940, 330}));
    EXPECT_EQ(g.ClampToPlot(POINT{100, 200}), (POINT{100, 200}));
}

// A rectangle without width is refused, yet the object stays usable: XToFreq falls back to the
// lowest frequency, and a later valid SetPlot is accepted.
TEST(CurveGeometry, EmptyPlotIsNotReady) {
    CurveGeometry g;
    EXPECT_FALSE(g.SetPlot(RECT{0, 0, 0, 0}, 100));
    EXPECT_FALSE(g.SetPlot(RECT{10, 0, 10, 300}, 100));
    EXPECT_EQ(g.XToFreq(50), 20);  // no width: no division by zero
    EXPECT_TRUE(g.SetPlot(RECT{0, 0, 900, 300}, 100));
}

// Coordinates, scale and gain limits each have a range outside which SetPlot refuses the layout.
// In the accepted 1000..999 dB case one dB fills the 300 pixels, so 0 dB lies 300000 pixels below
// the top, which still fits an int.
TEST(CurveGeometry, NumbersNoScreenCanShowGiveTheEmptyPlot) {
    constexpr int kFar = CurveGeometry::kMaxPlotCoordinate;
    struct Case {
        RECT plot;
        int scale, topDb, bottomDb;
        bool taken;
    };
    const Case cases[] = {
        {{-kFar, -kFar, kFar, kFar}, 1000, 12, -18, true},  // the edges of the range
        {{0, 0, 900, 300}, 100, 1000, -1000, true},
        {{0, 0, 900, 300}, 100, 1000, 999, true},  // the 0-dB line far below the plot
        {{INT_MIN, 0, INT_MAX, 300}, 100, 12, -18, false},
        {{0, -kFar - 1, 900, 300}, 100, 12, -18, false},
        {{0, 0, kFar + 1, 300}, 100, 12, -18, false},
        {{0, 0, 900, INT_MAX}, 100, 12, -18, false},
        {{0, 0, 900, 300}, 1001, 12, -18, false},
        {{0, 0, 900, 300}, INT_MAX, 12, -18, false},
        {{0, 0, 900, 300}, 100, INT_MAX, -18, false},
        {{0, 0, 900, 300}, 100, 12, INT_MIN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.plot.left << "," << c.plot.top << "," << c.plot.right << ","
                                        << c.plot.bottom << " at " << c.scale << " % " << c.topDb << ".."
                                        << c.bottomDb << " dB");
        CurveGeometry g;
        // A valid plot is set first, so the checks after a refusal show that the old rectangle is
        // dropped and not kept.
        ASSERT_TRUE(g.SetPlot(kPlot100, 100));
        EXPECT_EQ(g.SetPlot(c.plot, c.scale, c.topDb, c.bottomDb), c.taken);
        if (!c.taken) {
            EXPECT_EQ(g.Plot(), (RECT{0, 0, 0, 0}));
            EXPECT_EQ(g.Width(), 0);
            EXPECT_EQ(g.Scale(), 100);
        }
        // Every mapping stays inside int (the sanitizer build checks each step).
        for (float f : {20.0f, 1000.0f, 20000.0f}) (void)g.FreqToX(f);
        for (float db : {-18.0f, 0.0f, 12.0f}) (void)g.GainToY(db);
        POINT corner{g.Plot().right, g.Plot().bottom};
        (void)g.PointRect(corner);
        (void)g.InfoTextRect(corner, true);
        RECT bars[2];
        g.QBarRects(corner, 0.5f, bars);
        (void)g.HpRect(20000);
        (void)g.LpRect(20);
        // This holds for a refused plot too, where the right edge is 0 and the width is zero.
        EXPECT_GE(g.XToFreq(g.Plot().right), curve::kMinFreqHz);
    }
}

// Runs the smoothing with the plot's left edge as its limit. The mapping returns whole pixels
// widened to float, so any fraction in the averages comes from the smoothing itself. gain must
// hold at least as many values as freq, whose size is passed as the count.
std::vector<POINT> CurveOn(const CurveGeometry& g, const std::vector<double>& freq,
                           const std::vector<double>& gain, double minHz, double maxHz) {
    return curve::SmoothedCurvePoints(freq.data(), gain.data(), static_cast<int>(freq.size()), minHz, maxHz,
                                      static_cast<float>(g.Plot().left), [&g](double f, double db) {
                                          return std::pair<float, float>(
                                              static_cast<float>(g.FreqToX(static_cast<float>(f))),
                                              static_cast<float>(g.GainToY(static_cast<float>(db))));
                                      });
}

// A Bezier chain needs 3k + 1 points, and the split leaves one point out of the chain. So 386
// points give 385 = 3 * 128 + 1 and no trailing lines; the narrower limits give 350, and 349 = 3 *
// 116 + 1 is whole again. With a flat gain the averaging must leave all points on the 0-dB line.
TEST(SmoothedCurvePoints, TheResponseGridGivesWholeBezierSegments) {
    CurveGeometry g = Plot(kPlot100, 100);
    std::vector<double> freq(512);
    MakeLogFrequencyGrid(48000.0, 512, freq.data());
    std::vector<double> gain(512, 0.0);
    std::vector<POINT> pts = CurveOn(g, freq, gain, 10.0, 20100.0);
    EXPECT_EQ(pts.size(), 386u);
    curve::CurveSplit split = curve::SplitBezierChain(static_cast<int>(pts.size()));
    EXPECT_EQ(split.chainPoints, 385);
    EXPECT_EQ(split.bezierPoints, 385);
    for (const POINT& p : pts) EXPECT_EQ(p.y, static_cast<int>(g.ZeroDbY()));
    EXPECT_EQ(CurveOn(g, freq, gain, 20.0, 20000.0).size(), 350u);
}

TEST(SmoothedCurvePoints, AveragesWithThePreviousPointAndRepeatsLeftOfThePlot) {
    CurveGeometry g = Plot(kPlot100, 100);
    // Lowest frequency first, as the grid is stored; the walk starts at the end.
    std::vector<double> freq{15.0, 200.0, 2000.0, 20000.0, 0.0};
    std::vector<double> gain{0.0, 0.0, -18.0, 12.0, 5.0};
    std::vector<POINT> pts = CurveOn(g, freq, gain, 10.0, 20100.0);
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_EQ(pts[0], (POINT{940, 30}));
    EXPECT_EQ(pts[1], (POINT{790, 180}));  // midpoint 789.5 of (639, 330) and (940, 30)
    EXPECT_EQ(pts[2], (POINT{564, 165}));  // (339, 150) with the unrounded (789.5, 180)
    EXPECT_EQ(pts[3], pts[2]);                                // 15 Hz lies left of the plot
}

// These frequencies pass the 10 Hz limit but map left of the 20 Hz edge. With no earlier point to
// repeat, the result stays empty.
TEST(SmoothedCurvePoints, PointsLeftOfThePlotAloneAddNothing) {
    CurveGeometry g = Plot(kPlot100, 100);
    std::vector<double> freq{11.0, 14.0, 19.0};
    std::vector<double> gain{3.0, 3.0, 3.0};
    EXPECT_TRUE(CurveOn(g, freq, gain, 10.0, 20100.0).empty());
}

// The chain holds one point fewer than the count, and the Bezier part is the longest 3k + 1 points
// that fit with at least one segment. For 7 points the chain is 6, the Bezier part 4, and the
// lines start at index 3, the last Bezier point, so that the two parts join.
TEST(SplitBezierChain, WholeSegmentsThenLines) {
    struct Case {
        int count;
        int bezier;
        int lineFrom;
        int chain;
    };
    const Case cases[] = {
        {0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 1}, {4, 0, 0, 3}, {5, 4, 3, 4},
        {6, 4, 3, 5}, {7, 4, 3, 6}, {8, 7, 6, 7}, {386, 385, 384, 385}, {351, 349, 348, 350},
    };
    for (const Case& c : cases) {
        curve::CurveSplit s = curve::SplitBezierChain(c.count);
        EXPECT_EQ(s.bezierPoints, c.bezier) << c.count;
        EXPECT_EQ(s.chainPoints, c.chain) << c.count;
        // Without a Bezier part the start of the lines is not checked.
        if (s.bezierPoints > 0) {
            EXPECT_EQ(s.lineFrom, c.lineFrom) << c.count;
        }
    }
}

}  // namespace
