/*
 * Checks the equaliser and crossover maths against worked coefficients, levels known in closed
 * form and separate slower calculations. The design functions turn frequency, gain, Q, order and
 * family into section coefficients, and the response functions turn sections into levels over a
 * frequency grid. A grid must hold half the sample rate at n-2 and the sample rate at n-1, because
 * a point's angle is taken relative to the former. The two section evaluators replace the grid
 * they are given with phases, so the tests hand them a fresh copy for each call; the curve
 * functions above them leave it unchanged.
 */
#include "manager/filter_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

// The worked coefficients below hold for this rate alone. The crossover and lattice designs take
// no rate argument, so they must agree with it by themselves.
constexpr double kFs = 48000.0;
// The fixed indices and the exponent 1/511 in the grid test depend on this size.
constexpr int kN = 512;
// Half power, the level of a Butterworth filter at its cut-off.
const double kMinus3dB = -10.0 * std::log10(2.0);   // -3.0103
// Half amplitude: two Butterworth halves in a row, each at half power.
const double kMinus6dB = -20.0 * std::log10(2.0);   // -6.0206

std::vector<double> Grid(int n = kN) {
    std::vector<double> grid(static_cast<std::size_t>(n));
    MakeLogFrequencyGrid(kFs, n, grid.data());
    return grid;
}

// A three-point "grid" whose first point is f: point n-2 is half the sample rate, as the
// evaluator requires, so the response at f itself can be read.
std::vector<double> PointAt(double freqHz) { return {freqHz, kFs / 2.0, kFs}; }

// Only the first point is read back; the other two are there to give the grid its required ending.
double HighPassAt(double freqHz, double cutoffHz, int order, int family) {
    std::vector<double> grid = PointAt(freqHz);
    std::vector<double> out(3);
    CalcHighPassResponse(cutoffHz, order, family, 3, grid.data(), out.data());
    return out[0];
}

double LowPassAt(double freqHz, double cutoffHz, int order, int family) {
    std::vector<double> grid = PointAt(freqHz);
    std::vector<double> out(3);
    CalcLowPassResponse(cutoffHz, order, family, 3, grid.data(), out.data());
    return out[0];
}

// Returns the whole curve, so that two settings which should design the same filter can be
// compared for exact equality.
std::vector<double> Crossover(bool lowPass, double cutoffHz, int order, int family) {
    std::vector<double> grid = Grid();
    std::vector<double> out(kN);
    if (lowPass) CalcLowPassResponse(cutoffHz, order, family, kN, grid.data(), out.data());
    else CalcHighPassResponse(cutoffHz, order, family, kN, grid.data(), out.data());
    return out;
}

TEST(LogFrequencyGrid, RunsInEqualRatiosToHalfTheSampleRateThenTheSampleRate) {
    std::vector<double> grid = Grid();
    // Point i is ratio^(i + 1), so the grid starts one step above 1 Hz and index 510 is ratio^511
    // = 24000.
    const double ratio = std::pow(24000.0, 1.0 / 511.0);
    EXPECT_NEAR(grid[0], ratio, 1e-12);
    EXPECT_NEAR(grid[0], 1.0199, 1e-4);
    EXPECT_NEAR(grid[510], 24000.0, 1e-8);
    EXPECT_EQ(grid[511], 48000.0);
    for (int i = 1; i <= 510; ++i) EXPECT_NEAR(grid[i] / grid[i - 1], ratio, 1e-12) << i;
    // Indices 151 to 500 lie inside 20 to 20000 Hz.
    EXPECT_LT(grid[150], 20.0);
    // ln 20 / ln ratio is about 151.8, so the 152nd power, at index 151, is the first to reach 20
    // Hz. 20000 Hz lies at about 501.8 powers, which makes index 500 the last one inside.
    EXPECT_GE(grid[151], 20.0);
    EXPECT_LE(grid[500], 20000.0);
    EXPECT_GT(grid[501], 20000.0);
}

// The sections are scaled to a0 = 1, and a1 equals b1. The two rows mirror each other: swapping a
// and b of the boost and dividing by its b0 gives the cut, as in 1 / 1.061087629 = 0.942429233.
TEST(PeakingBiquad, MatchesTheWorkedExamples) {
    struct Case {
        double gainDb;
        double a[3];
        double b[3];
    } cases[] = {
        {6.0, {1, -1.861183083, 0.877243159}, {1.061087629, -1.861183083, 0.816155530}},
        {-6.0, {1, -1.754033345, 0.769168829}, {0.942429233, -1.754033345, 0.826739597}},
    };
    for (const Case& c : cases) {
        double a[3], b[3];
        DesignPeakingBiquad(kFs, 1000.0, c.gainDb, 1.0, a, b);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(a[i], c.a[i], 5e-10) << c.gainDb << " a" << i;
            EXPECT_NEAR(b[i], c.b[i], 5e-10) << c.gainDb << " b" << i;
        }
    }
}

TEST(PeakingResponse, FlatBandReadsExactlyZeroEverywhere) {
    std::vector<double> grid = Grid();
    // Filled with a value that no flat band gives, so a point left unwritten shows up.
    std::vector<double> out(kN, 99.0);
    for (double f0 : {20.0, 1000.0, 20000.0}) {
        CalcPeakingResponse(kFs, f0, 0.0, 5.8, grid.data(), out.data(), kN);
        // Exact equality is asked for because at 0 dB the numerator equals the denominator, so
        // their ratio is 1 and its logarithm 0. ASSERT stops at the first bad point instead of
        // reporting hundreds.
        for (int i = 0; i < kN; ++i) ASSERT_EQ(out[i], 0.0) << f0 << " at " << i;
    }
}

TEST(PeakingResponse, ReadsItsGainAtTheCentreAndCutMirrorsBoost) {
    struct Case {
        double f0Hz, gainDb, q;
    } cases[] = {{20, 12, 0.5}, {100, -18, 9}, {1000, 6, 1}, {1000, -6, 1}, {12500, 3.5, 5.8},
                 {20000, -9.9, 2}};
    std::vector<double> grid = Grid();
    std::vector<double> boost(kN), cut(kN);
    for (const Case& c : cases) {
        // The centre seldom falls on a point of the logarithmic grid, so it gets a small grid of
        // its own.
        std::vector<double> point = PointAt(c.f0Hz);
        std::vector<double> at(3);
        CalcPeakingResponse(kFs, c.f0Hz, c.gainDb, c.q, point.data(), at.data(), 3);
        EXPECT_NEAR(at[0], c.gainDb, 1e-9) << c.f0Hz;

        CalcPeakingResponse(kFs, c.f0Hz, c.gainDb, c.q, grid.data(), boost.data(), kN);
        CalcPeakingResponse(kFs, c.f0Hz, -c.gainDb, c.q, grid.data(), cut.data(), kN);
        // A cut is the inverse filter of the boost with the same size of gain, so their levels
        // cancel at each point and not just at the centre.
        for (int i = 0; i < kN; ++i) ASSERT_NEAR(boost[i] + cut[i], 0.0, 1e-9) << c.f0Hz << " " << i;
    }
}

TEST(CrossoverSections, MatchTheWorkedExamplesAt100Hz) {
    // Three rows of four with one column per section: t[0..3] and t[4..7] hold coefficients, and
    // t[8..11] holds 1 for second order, 0 for first order and -1 for an unused column. At 100 Hz
    // w0 = 0.01309 and alpha = sin w0 / sqrt 2 = 0.0092558, so t[0] = (1 - alpha) / (1 + alpha) =
    // 0.981658 and t[4] = cos w0.
    double t[12];
    // Both kinds must give the same table, since a low-pass and a high-pass with the same cut-off
    // share their poles and differ only in the numerator.
    for (bool lowPass : {false, true}) {
        DesignCrossoverSections(lowPass, 100.0, 2, kFamilyButterworth, t);
        EXPECT_NEAR(t[0], 0.981658283, 5e-10);
        EXPECT_NEAR(t[4], 0.999914328, 5e-10);
        EXPECT_EQ(t[8], 1.0);
        EXPECT_EQ(t[9], -1.0);
        EXPECT_EQ(t[10], -1.0);
        EXPECT_EQ(t[11], -1.0);
        EXPECT_EQ(t[1], 0.0);

        // Order 3 is a pair with Q 1, where alpha = sin w0 / 2 = 0.0065448 gives 0.986996, and one
        // first-order section. The latter stores its coefficient with a minus sign: -(1 - K) / (1
        // + K) with K = tan(w0 / 2) = 0.0065451.
        DesignCrossoverSections(lowPass, 100.0, 3, kFamilyButterworth, t);
        EXPECT_NEAR(t[0], 0.986995516, 5e-10);
        EXPECT_NEAR(t[1], -0.986994963, 5e-10);
        EXPECT_EQ(t[8], 1.0);
        EXPECT_EQ(t[9], 0.0);
        EXPECT_EQ(t[10], -1.0);

        // Linkwitz-Riley of order 4 is the second-order Butterworth section twice, so both columns
        // repeat the first example's numbers.
        DesignCrossoverSections(lowPass, 100.0, 4, kFamilyLinkwitzRiley, t);
        EXPECT_NEAR(t[0], 0.981658283, 5e-10);
        EXPECT_NEAR(t[1], 0.981658283, 5e-10);
        EXPECT_NEAR(t[5], 0.999914328, 5e-10);
        EXPECT_EQ(t[9], 1.0);
        EXPECT_EQ(t[10], -1.0);
    }
}

TEST(CrossoverSections, OrderNUsesFloorHalfSecondOrderThenOneFirstOrder) {
    double t[12];
    for (int family : {kFamilyButterworth, kFamilyBessel}) {
        for (int order = 1; order <= 8; ++order) {
            DesignCrossoverSections(true, 1000.0, order, family, t);
            for (int s = 0; s < 4; ++s) {
                // Order 5, for instance, wants 1, 1, 0, -1: two second-order sections, one
                // first-order section and one unused column.
                double want = s < order / 2 ? 1.0 : (s == order / 2 && order % 2 ? 0.0 : -1.0);
                EXPECT_EQ(t[8 + s], want) << family << " order " << order << " section " << s;
            }
        }
    }
    // The Q = 1 family is one second-order section, whatever the order.
    DesignCrossoverSections(false, 1000.0, 7, kFamilyQ1, t);
    EXPECT_EQ(t[8], 1.0);
    EXPECT_EQ(t[9], -1.0);
}

// The cut-off must be exact even at 8000 Hz, where the bilinear transform bends the frequency
// scale clearly. That holds only if the design corrects the cut-off for this bend first.
TEST(CrossoverResponse, ButterworthReadsMinus3dBAndLinkwitzRileyMinus6dBAtTheCutOff) {
    for (double cutoff : {50.0, 1000.0, 8000.0}) {
        for (int order = 1; order <= 8; ++order) {
            EXPECT_NEAR(HighPassAt(cutoff, cutoff, order, kFamilyButterworth), kMinus3dB, 1e-9)
                << cutoff << " order " << order;
            EXPECT_NEAR(LowPassAt(cutoff, cutoff, order, kFamilyButterworth), kMinus3dB, 1e-9)
                << cutoff << " order " << order;
        }
        // Only even orders are tried, because an odd order in this family is raised to the next
        // even one.
        for (int order = 2; order <= 8; order += 2) {
            EXPECT_NEAR(HighPassAt(cutoff, cutoff, order, kFamilyLinkwitzRiley), kMinus6dB, 1e-9)
                << cutoff << " order " << order;
            EXPECT_NEAR(LowPassAt(cutoff, cutoff, order, kFamilyLinkwitzRiley), kMinus6dB, 1e-9)
                << cutoff << " order " << order;
        }
    }
}

// This family fixes the phase at the cut-off at -45 degrees per order, not the level, so the loss
// there grows with the order. For order 2 the point is w^2 = 3, where |3 / (3 + 3jw - w^2)| = 1 /
// sqrt 3, which is -4.77 dB.
TEST(CrossoverResponse, BesselLowPassAt1000HzReadsTheKnownValues) {
    EXPECT_NEAR(LowPassAt(1000, 1000, 2, kFamilyBessel), -4.77, 0.005);
    EXPECT_NEAR(LowPassAt(1000, 1000, 4, kFamilyBessel), -7.78, 0.005);
    EXPECT_NEAR(LowPassAt(1000, 1000, 8, kFamilyBessel), -13.50, 0.005);
    // The first order has no scaling: a plain first-order section.
    EXPECT_NEAR(LowPassAt(1000, 1000, 1, kFamilyBessel), kMinus3dB, 1e-9);
}

// Orders are held to 1 to 8, and an odd Linkwitz-Riley order goes up to the next even one. The
// limit has to come before the rounding: adding 1 to the largest int would overflow.
TEST(CrossoverResponse, OrdersOutsideTheRangeAreHeldToIt) {
    struct Case {
        int family, order, sameAs;
    } cases[] = {
        {kFamilyButterworth, 0, 1},  {kFamilyButterworth, -3, 1}, {kFamilyButterworth, 9, 8},
        {kFamilyButterworth, 40, 8}, {kFamilyLinkwitzRiley, 3, 4}, {kFamilyLinkwitzRiley, 5, 6},
        {kFamilyLinkwitzRiley, 7, 8}, {kFamilyLinkwitzRiley, 9, 8}, {kFamilyLinkwitzRiley, 1, 2},
        {kFamilyBessel, 0, 1},       {kFamilyBessel, 12, 8},
        // The largest slope a record can hold, an odd number.
        {kFamilyLinkwitzRiley, std::numeric_limits<int>::max(), 8},
        {kFamilyButterworth, std::numeric_limits<int>::max(), 8},
    };
    for (const Case& c : cases) {
        for (bool lowPass : {false, true}) {
            // The curves are compared without tolerance, since a held order must run the very same
            // calculation as the order it is held to.
            EXPECT_EQ(Crossover(lowPass, 700, c.order, c.family),
                      Crossover(lowPass, 700, c.sameAs, c.family))
                << c.family << " order " << c.order;
        }
    }
    // An odd Linkwitz-Riley order is a genuinely different filter from the odd Butterworth.
    EXPECT_NE(Crossover(true, 700, 3, kFamilyLinkwitzRiley), Crossover(true, 700, 3, kFamilyButterworth));
}

TEST(CrossoverResponse, CutOffAbove22000HzIsDesignedAt22000Hz) {
    for (int family : {kFamilyButterworth, kFamilyLinkwitzRiley, kFamilyBessel}) {
        EXPECT_EQ(Crossover(true, 30000, 4, family), Crossover(true, 22000, 4, family));
        EXPECT_EQ(Crossover(false, 25000, 3, family), Crossover(false, 22000, 3, family));
        // A cut-off below the limit must still change the curve, which shows that the limit does
        // not lie at 21000 Hz or lower.
        EXPECT_NE(Crossover(true, 21000, 4, family), Crossover(true, 22000, 4, family));
    }
}

TEST(CrossoverResponse, KindOneIsTheLowPassAnyOtherTheHighPass) {
    std::vector<double> grid = Grid();
    std::vector<double> out(kN);
    CalcCrossoverResponse(1, 500, 4, kFamilyBessel, kN, grid.data(), out.data());
    EXPECT_EQ(out, Crossover(true, 500, 4, kFamilyBessel));
    for (int kind : {2, 0, -1}) {
        CalcCrossoverResponse(kind, 500, 4, kFamilyBessel, kN, grid.data(), out.data());
        EXPECT_EQ(out, Crossover(false, 500, 4, kFamilyBessel)) << kind;
    }
}

TEST(SectionResponse, PointsAtMinus80dBOrBelowReadMinus400) {
    // One high-pass section at 20 kHz is far below -80 dB at the lowest grid point.
    std::vector<double> hp = Crossover(false, 20000, 2, kFamilyButterworth);
    // The point near 1 Hz lies over 14 octaves below the cut-off, and a second-order slope loses
    // about 12 dB in each.
    EXPECT_EQ(hp[0], -400.0);
    // A zero numerator: -400 dB and phase 0 everywhere; mode 1 gives magnitude 0.
    const double b[3] = {0, 0, 0};
    const double a[3] = {1, -0.5, 0.1};
    std::vector<double> freqPhase = Grid();
    std::vector<double> out(kN);
    // freqPhase carries data both ways: frequencies in Hz go in and phases in radians come out.
    // The last argument picks the output, 2 for dB and 1 for plain magnitude.
    CalcSectionResponse(b, a, 2, 1, out.data(), freqPhase.data(), kN, 2);
    for (int i = 0; i < kN; ++i) {
        ASSERT_EQ(out[i], -400.0);
        ASSERT_EQ(freqPhase[i], 0.0);
    }
    // The call above left phases in this array, so the frequencies must be put back before it is
    // used again.
    freqPhase = Grid();
    CalcSectionResponse(b, a, 2, 1, out.data(), freqPhase.data(), kN, 1);
    EXPECT_EQ(out[100], 0.0);
    EXPECT_EQ(freqPhase[100], 0.0);
    // Just above the floor the true value is kept.
    const double small[3] = {2e-4, 0, 0};
    const double unit[3] = {1, 0, 0};
    freqPhase = Grid();
    CalcSectionResponse(small, unit, 2, 1, out.data(), freqPhase.data(), kN, 2);
    // 2e-4 is about -74 dB, which lies above the -80 dB limit.
    EXPECT_NEAR(out[7], 20.0 * std::log10(2e-4), 1e-9);
}

TEST(SectionResponse, CascadesSectionsAndReportsMagnitudeAndPhase) {
    // Two sections of a pure one-sample delay each: |H| = 1 and phase -2W.
    const double b[6] = {0, 1, 0, 0, 1, 0};
    const double a[6] = {1, 0, 0, 1, 0, 0};
    std::vector<double> grid = Grid();
    std::vector<double> freqPhase = grid;
    std::vector<double> out(kN);
    CalcSectionResponse(b, a, 2, 2, out.data(), freqPhase.data(), kN, 1);
    // These points lie below 12000 Hz, where -2w stays inside one turn of -pi to pi; higher up the
    // reported phase would wrap and no longer equal -2w.
    for (int i : {0, 100, 300}) {
        const double w = std::numbers::pi * grid[i] / grid[kN - 2];
        EXPECT_NEAR(out[i], 1.0, 1e-12);
        EXPECT_NEAR(freqPhase[i], -2.0 * w, 1e-12);
    }
}

// At the sample rate the angle is a full turn, 2 pi, so every delay term has the same value as at
// 0 Hz. The two readings can differ only by rounding, hence the tolerance.
TEST(CurveFunctions, LastGridPointReadsAsZeroHertz) {
    std::vector<double> grid = Grid();
    std::vector<double> out(kN), atZero(3);
    for (bool lowPass : {false, true}) {
        std::vector<double> zero = PointAt(0.0);
        if (lowPass) CalcLowPassResponse(300, 3, kFamilyButterworth, 3, zero.data(), atZero.data());
        else CalcHighPassResponse(300, 3, kFamilyButterworth, 3, zero.data(), atZero.data());
        out = Crossover(lowPass, 300, 3, kFamilyButterworth);
        EXPECT_NEAR(out[kN - 1], atZero[0], 1e-9) << lowPass;
    }
    std::vector<double> zero = PointAt(0.0);
    CalcPeakingResponse(kFs, 40, 12, 0.5, zero.data(), atZero.data(), 3);
    CalcPeakingResponse(kFs, 40, 12, 0.5, grid.data(), out.data(), kN);
    EXPECT_NEAR(out[kN - 1], atZero[0], 1e-9);
}

// The section evaluators underneath write phases over their grid, so these functions must keep the
// caller's grid away from them. A caller can then use one grid for many curves.
TEST(CurveFunctions, LeaveTheGridAsItWas) {
    const std::vector<double> original = Grid();
    std::vector<double> grid = original;
    std::vector<double> out(kN);
    CalcPeakingResponse(kFs, 1000, 6, 1, grid.data(), out.data(), kN);
    EXPECT_EQ(grid, original);
    for (int family : {kFamilyQ1, kFamilyButterworth, kFamilyLinkwitzRiley, kFamilyBessel}) {
        for (int order : {1, 2, 5, 8}) {
            CalcHighPassResponse(200, order, family, kN, grid.data(), out.data());
            EXPECT_EQ(grid, original);
            CalcLowPassResponse(200, order, family, kN, grid.data(), out.data());
            EXPECT_EQ(grid, original);
            CalcCrossoverResponse(2, 200, order, family, kN, grid.data(), out.data());
            EXPECT_EQ(grid, original);
        }
    }
    // Order 8 is the largest and needs four second-order sections, so four places are enough for
    // any design.
    Biquad sections[4];
    const int count = DesignCrossoverBiquads(true, 100, 8, kFamilyBessel, sections);
    AddSectionsResponseDb(sections, count, grid.data(), kN, out.data());
    EXPECT_EQ(grid, original);
}

// Roots of the reverse Bessel polynomial of order n, by simultaneous Newton steps.
std::vector<std::complex<long double>> BesselPoles(int n) {
    using C = std::complex<long double>;
    std::vector<long double> coef(static_cast<std::size_t>(n + 1));
    auto fact = [](int m) {
        long double r = 1;
        for (int i = 2; i <= m; ++i) r *= i;
        return r;
    };
    // The coefficient of s^k is (2n - k)! / (2^(n-k) k! (n-k)!). For n = 2 this gives 3, 3, 1,
    // which is s^2 + 3s + 3.
    for (int k = 0; k <= n; ++k)
        coef[k] = fact(2 * n - k) / (std::pow(2.0L, n - k) * fact(k) * fact(n - k));
    // Evaluates from the highest power down and divides by the leading coefficient, because the
    // root steps below assume a leading coefficient of 1.
    auto poly = [&](C s) {
        C r = coef[n];
        for (int k = n - 1; k >= 0; --k) r = r * s + coef[k];
        return r / coef[n];
    };
    std::vector<C> z(static_cast<std::size_t>(n));
    // The starting points all differ in radius and angle. Two equal ones would make a factor of
    // the divisor below zero.
    for (int i = 0; i < n; ++i) z[i] = std::polar(1.0L + 0.1L * i, 0.4L + 0.9L * i);
    for (int it = 0; it < 500; ++it) {
        for (int i = 0; i < n; ++i) {
            C d = 1;
            for (int j = 0; j < n; ++j)
                if (j != i) d *= z[i] - z[j];
            // Each root moves by the polynomial's value over the product of its distances to the
            // others. The new value is used at once for the remaining roots of the same pass.
            z[i] -= poly(z[i]) / d;
        }
    }
    for (const C& p : z) EXPECT_LT(std::abs(poly(p)), 1e-9L) << n;  // coefficients reach 2e6
    return z;
}

TEST(BesselConstants, EveryRowFollowsFromTheReverseBesselPolynomial) {
    for (int n = 1; n <= 8; ++n) {
        const auto poles = BesselPoles(n);
        // Phase of the unit-delay filter 1/prod(s - p) at s = jw; each term lies within
        // +-90 degrees, so the sum needs no unwrapping and falls steadily with w.
        auto phase = [&](long double w) {
            long double sum = 0;
            for (const auto& p : poles) sum -= std::arg(std::complex<long double>(0, w) - p);
            return sum;
        };
        // At w = 0 the angles of conjugate poles cancel and the phase is 0; far out it nears -n *
        // 90 degrees. The target of -n * 45 degrees therefore lies between the two ends.
        long double lo = 0, hi = 100;
        const long double target = -n * std::numbers::pi_v<long double> / 4;
        for (int it = 0; it < 200; ++it) {
            const long double mid = (lo + hi) / 2;
            (phase(mid) > target ? lo : hi) = mid;
        }
        std::vector<std::pair<double, double>> pairs;
        double realPole = 0;
        for (const auto& p : poles) {
            // An odd order has one real pole and an even order none, in which case realPole stays
            // 0. From each conjugate pair only the pole with positive imaginary part is taken, so
            // a pair counts once.
            if (std::fabs(static_cast<double>(p.imag())) < 1e-12) realPole = -static_cast<double>(p.real());
            else if (p.imag() > 0)
                pairs.emplace_back(static_cast<double>(std::abs(p)),
                                   static_cast<double>(-2 * p.real() / std::abs(p)));
        }
        // The root search finds the poles in no set order, while a row lists its pairs by rising
        // magnitude.
        std::sort(pairs.begin(), pairs.end());

        const BesselConstants& row = GetBesselConstants(n);
        // For n = 2 the search ends at w = sqrt 3, so the scale is 0.57735. The tolerance is just
        // over half a unit in the tenth decimal place.
        EXPECT_NEAR(row.delayScale, static_cast<double>(1 / lo), 5.1e-11) << n;
        EXPECT_NEAR(row.realPole, realPole, 5.1e-11) << n;
        // Must stop the test on a mismatch, as the loop below indexes the row by this count.
        ASSERT_EQ(pairs.size(), static_cast<std::size_t>(n / 2));
        for (std::size_t s = 0; s < pairs.size(); ++s) {
            // A pair is stored as |p| and 1/Q = -2 Re p / |p|. For n = 2 the poles are -1.5 +-
            // 0.866j, so both numbers are 1.732.
            EXPECT_NEAR(row.pairs[s][0], pairs[s].first, 5.1e-11) << n << " pair " << s;
            EXPECT_NEAR(row.pairs[s][1], pairs[s].second, 5.1e-11) << n << " pair " << s;
        }
    }
}

TEST(SummedSections, AgreeWithTheSectionEvaluatorWithin1e9dB) {
    // The fixed seed gives the same sequence of draws on each run, so a failing trial can be
    // repeated.
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> logFreq(std::log(20.0), std::log(20000.0));
    std::uniform_real_distribution<double> gain(-18.0, 12.0);
    std::uniform_real_distribution<double> q(0.5, 9.0);
    std::vector<double> grid = Grid();
    std::vector<double> band(kN);
    for (int trial = 0; trial < 24; ++trial) {
        // Family repeats every 3 trials and order every 8. As 3 and 8 share no factor, the 24
        // trials meet each pairing once.
        const int family = 1 + trial % 3;
        const int order = 1 + trial % 8;
        const double hpHz = std::exp(logFreq(rng));
        const double lpHz = std::exp(logFreq(rng));

        std::vector<Biquad> sections;
        std::vector<double> reference(kN, 0.0);
        for (int i = 0; i < 31; ++i) {
            const double f0 = std::exp(logFreq(rng));
            // Every fifth trial uses flat bands, which must add nothing to the sum.
            const double g = trial % 5 == 0 ? 0.0 : gain(rng);
            const double quality = q(rng);
            Biquad s;
            DesignPeakingBiquad(kFs, f0, g, quality, s.a, s.b);
            sections.push_back(s);
            CalcPeakingResponse(kFs, f0, g, quality, grid.data(), band.data(), kN);
            for (int j = 0; j < kN; ++j) reference[j] += band[j];
        }
        for (bool lowPass : {false, true}) {
            Biquad xo[4];
            const double cutoff = lowPass ? lpHz : hpHz;
            const int count = DesignCrossoverBiquads(lowPass, cutoff, order, family, xo);
            // Only the first count entries are filled by the design; the rest of xo must not reach
            // the sum.
            sections.insert(sections.end(), xo, xo + count);
            std::vector<double> part = Crossover(lowPass, cutoff, order, family);
            for (int j = 0; j < kN; ++j) reference[j] += part[j];
        }

        // Starts at zero because the function adds to what the array already holds.
        std::vector<double> fast(kN, 0.0);
        AddSectionsResponseDb(sections.data(), static_cast<int>(sections.size()), grid.data(), kN,
                              fast.data());
        for (int j = 0; j < kN; ++j) ASSERT_NEAR(fast[j], reference[j], 1e-9) << trial << " " << j;
    }
}

}  // namespace

// Gains far outside the equaliser's range (a file may hold them) push the product of the
// sections' powers out of the doubles' range; such points are summed the slow way and still
// agree with the section evaluator.
TEST(SummedSections, ExtremeGainsStillAgreeWithTheSectionEvaluator) {
    std::vector<double> grid = Grid();
    std::vector<double> band(kN);
    // A band of 250 dB has a power of 1e25 at its centre, so some thirteen of them together pass
    // the largest double, about 1.8e308. The negative gain drives the product toward zero in the
    // same way.
    for (double g : {250.0, -250.0}) {
        std::vector<Biquad> sections;
        std::vector<double> reference(kN, 0.0);
        for (int i = 0; i < 31; ++i) {
            const double f0 = 200.0 + 10.0 * i;
            Biquad s;
            DesignPeakingBiquad(kFs, f0, g, 2.0, s.a, s.b);
            sections.push_back(s);
            CalcPeakingResponse(kFs, f0, g, 2.0, grid.data(), band.data(), kN);
            for (int j = 0; j < kN; ++j) reference[j] += band[j];
        }
        std::vector<double> fast(kN, 0.0);
        AddSectionsResponseDb(sections.data(), static_cast<int>(sections.size()), grid.data(), kN, fast.data());
        for (int j = 0; j < kN; ++j) ASSERT_NEAR(fast[j], reference[j], 1e-9) << g << " " << j;
    }
}

namespace {

// ---- Helpers for the processor's coefficient words ----

TEST(PeakingLattice, MatchesTheWorkedPeakingExamples) {
    // The all-pass coefficient is the peaking section's a2 (1000 Hz, q 1), and
    // -(1 + a2) cos w0 its a1.
    struct Case {
        double gainDb;
        double allpass;
        double linearGain;
    } cases[] = {
        {6.0, 0.877243159, 1.995262315},
        {0.0, 0.877243159, 1.0},  // a flat band keeps the boost's bandwidth term
        {-6.0, 0.769168829, 0.501187234},  // a cut narrows it by its linear gain
    };
    // The lattice design takes no sample rate, so this value matches only while the design also
    // works at 48000 Hz.
    const double cosW0 = std::cos(2.0 * std::numbers::pi * 1000.0 / kFs);
    for (const Case& c : cases) {
        // p holds the all-pass coefficient, the cosine of the centre angle and the linear gain, in
        // that order.
        double p[3];
        DesignPeakingLattice(c.gainDb, 1000.0, 1.0, p);
        EXPECT_NEAR(p[0], c.allpass, 5e-10) << c.gainDb;
        EXPECT_NEAR(p[1], cosW0, 1e-15) << c.gainDb;
        EXPECT_NEAR(p[2], c.linearGain, 5e-10) << c.gainDb;
        // The flat band shares the boost's value, since only a cut changes the all-pass
        // coefficient.
        EXPECT_NEAR(-(1.0 + p[0]) * p[1], c.gainDb < 0 ? -1.754033345 : -1.861183083, 5e-10) << c.gainDb;
    }
}

TEST(PeakingLattice, RebuildsThePeakingSection) {
    struct Case {
        double f0Hz;
        double gainDb;
        double q;
    } cases[] = {
        {20.0, 12.0, 0.5}, {20.0, -18.0, 9.0}, {1000.0, 6.0, 1.0}, {1000.0, -6.0, 1.0},
        {4000.0, 0.0, 5.8}, {12500.0, 3.5, 2.0}, {20000.0, -12.0, 0.7}, {23000.0, 9.0, 4.0},
    };
    for (const Case& c : cases) {
        double p[3], a[3], b[3];
        DesignPeakingLattice(c.gainDb, c.f0Hz, c.q, p);
        DesignPeakingBiquad(kFs, c.f0Hz, c.gainDb, c.q, a, b);
        const double k = p[0];
        const double a1 = -(1.0 + k) * p[1];
        // The filter is dry + wet * A, where A is an all-pass with numerator k, a1, 1 and
        // denominator 1, a1, k. As dry + wet = 1, the middle term stays a1.
        const double dry = (1.0 + p[2]) / 2.0;
        const double wet = (1.0 - p[2]) / 2.0;
        // For 1000 Hz, 6 dB and q 1, dry is 1.497631 and wet -0.497631. With k = 0.877243 that
        // gives b0 = 1.061088 and b2 = 0.816156, the numbers of the peaking section.
        const double rebuilt[2][3] = {{1.0, a1, k}, {dry + wet * k, a1, dry * k + wet}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(rebuilt[0][i], a[i], 1e-12) << c.f0Hz << " " << c.gainDb << " a" << i;
            EXPECT_NEAR(rebuilt[1][i], b[i], 1e-12) << c.f0Hz << " " << c.gainDb << " b" << i;
        }
    }
}

TEST(LinearGainTimes, ScalesTheLinearGainAndSilencesMinus100dB) {
    struct Case {
        double gainDb;
        int factorA;
        int factorB;
        double expected;
    } cases[] = {
        {-100.0, 1, 1, 0.0},       // the floor itself
        {-250.0, 1000, 1000, 0.0},
        {-99.0, 1, 1, std::pow(10.0, -99.0 / 20.0)},  // just above the floor
        {0.0, 1, 1, 1.0},
        {0.0, 0, 7, 0.0},
        {20.0, 3, 2, 60.0},
        {-20.0, 10, 10, 10.0},
        {-40.0, 1 << 20, 4, 0.01 * (1 << 20) * 4},
        {6.0, -2, 1, -2.0 * std::pow(10.0, 0.3)},
    };
    // The tolerance is relative for results above 1 and absolute below, so large products are not
    // held to more digits than a double has.
    for (const Case& c : cases)
        EXPECT_NEAR(LinearGainTimes(c.gainDb, c.factorA, c.factorB), c.expected, 1e-12 * std::max(1.0, std::fabs(c.expected)))
            << c.gainDb << " " << c.factorA << " " << c.factorB;
    // Plain conversion of -100 dB would give 1e-5, so an exact zero proves that the floor is a cut
    // to silence.
    EXPECT_EQ(LinearGainTimes(-100.0, 1, 1), 0.0);
    EXPECT_GT(LinearGainTimes(-99.999, 1, 1), 0.0);
}

TEST(FixedPoint, ScalesByTheFractionBitsAndRejectsWhatTheFormCannotHold) {
    using F = FixedPointForm;
    struct Case {
        double value;
        int bits;
        F form;
        // Wider than 32 bits, so that -1 for a rejected value stays distinct from the unsigned
        // results above 2^31.
        std::int64_t expected;
    } cases[] = {
        {0.0, 0, F::Unsigned, 0},
        {3.75, 0, F::Signed, 3},     // truncated toward zero
        {-3.75, 0, F::Signed, -3},
        {0.5, 15, F::Signed, 16384},
        {-0.25, 8, F::Signed, -64},
        {-0.25, 8, F::Unsigned, -1},  // no negative value in the unsigned form
        {-1e-12, 8, F::Unsigned, -1},
        {1.0, 30, F::Signed, 1 << 30},  // below 31 bits the scale is a power of two
        {1.5, 30, F::Unsigned, 1610612736},
        {1.0, 31, F::Signed, 2147483647},  // 31 bits scale by 2^31 - 1
        {-1.0, 31, F::Signed, -2147483647},
        {0.5, 31, F::Unsigned, 1073741823},
        {1.0, 32, F::Signed, -1},  // more than 31 fraction bits
        {0.0, 32, F::Unsigned, -1},
        {0.5, 40, F::Signed, -1},
        {1.75, 31, F::Unsigned, 3758096382},  // the unsigned form reaches past 2^31
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToFixedPoint(c.value, c.bits, c.form), c.expected)
            << c.value << " " << c.bits << " " << (c.form == F::Signed ? "signed" : "unsigned");
}

TEST(ReverseBytes32, ReversesTheFourBytes) {
    struct Case {
        std::uint32_t value;
        std::uint32_t expected;
    } cases[] = {
        {0x00000000u, 0x00000000u}, {0xFFFFFFFFu, 0xFFFFFFFFu}, {0x12345678u, 0x78563412u},
        {0x000000FFu, 0xFF000000u}, {0xFF000000u, 0x000000FFu}, {0x0000FF00u, 0x00FF0000u},
        {0x80000001u, 0x01000080u}, {0xDEADBEEFu, 0xEFBEADDEu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReverseBytes32(c.value), c.expected) << std::hex << c.value;
        // Reversing twice must return the start, so each row is checked in both directions.
        EXPECT_EQ(ReverseBytes32(c.expected), c.value) << std::hex << c.value;
    }
}

TEST(SingleSectionResponse, AgreesWithTheCascadeEvaluatorForOneSection) {
    struct Case {
        const char* what;
        int order;
        double b[3];
        double a[3];
    };
    std::vector<Case> cases = {
        {"pure delay", 2, {0, 1, 0}, {1, 0, 0}},
        {"zero numerator", 2, {0, 0, 0}, {1, -0.5, 0.1}},
        {"gain only", 0, {0.5, 0, 0}, {1, 0, 0}},
        {"first-order low-pass", 1, {0.1, 0.1, 0}, {1, -0.8, 0}},
    };
    Case peak{"peaking", 2, {}, {}};
    // Fills the coefficients in place, so it must run before the case is copied into the list.
    DesignPeakingBiquad(kFs, 1000.0, 6.0, 1.0, peak.a, peak.b);
    cases.push_back(peak);
    Case cut{"deep cut", 2, {}, {}};
    DesignPeakingBiquad(kFs, 63.0, -18.0, 9.0, cut.a, cut.b);
    cases.push_back(cut);
    Biquad xo[4];
    // Order 3 gives a second-order and a first-order section. At this high cut-off much of the
    // grid lies under the -80 dB limit, so the floor is compared too.
    const int count = DesignCrossoverBiquads(false, 20000.0, 3, kFamilyButterworth, xo);
    for (int s = 0; s < count; ++s) {
        Case c{"high-pass section", 2, {}, {}};
        std::copy(xo[s].b, xo[s].b + 3, c.b);
        std::copy(xo[s].a, xo[s].a + 3, c.a);
        cases.push_back(c);
    }
    const std::vector<double> grid = Grid();
    for (const Case& c : cases) {
        for (int mode : {1, 2}) {
            // Each evaluator overwrites its own copy with phases, which leaves the shared grid
            // intact for the next mode and case.
            std::vector<double> cascadePhase = grid, singlePhase = grid;
            std::vector<double> cascade(kN), single(kN);
            CalcSectionResponse(c.b, c.a, c.order, 1, cascade.data(), cascadePhase.data(), kN, mode);
            CalcSingleSectionResponse(c.b, c.a, c.order, single.data(), singlePhase.data(), kN, mode);
            for (int i = 0; i < kN; ++i) {
                ASSERT_NEAR(single[i], cascade[i], 1e-9) << c.what << " mode " << mode << " at " << i;
                // The phase wraps at +-pi; compare it on the circle.
                ASSERT_NEAR(std::remainder(singlePhase[i] - cascadePhase[i], 2.0 * std::numbers::pi), 0.0, 1e-9)
                    << c.what << " mode " << mode << " at " << i;
            }
        }
    }
}

TEST(SingleSectionResponse, KeepsTheFloorAndTheGridRules) {
    // Below -80 dB a point reads -400 dB with phase 0.
    const double zero[3] = {0, 0, 0};
    const double a[3] = {1, -0.5, 0.1};
    std::vector<double> freqPhase = Grid();
    std::vector<double> out(kN);
    CalcSingleSectionResponse(zero, a, 2, out.data(), freqPhase.data(), kN, 2);
    for (int i = 0; i < kN; ++i) {
        ASSERT_EQ(out[i], -400.0) << i;
        ASSERT_EQ(freqPhase[i], 0.0) << i;
    }
    // A peaking section reads its gain at its centre and the last point (fs) as 0 Hz.
    double pa[3], pb[3];
    DesignPeakingBiquad(kFs, 1000.0, -6.0, 1.0, pa, pb);
    std::vector<double> at = PointAt(1000.0);
    std::vector<double> three(3);
    CalcSingleSectionResponse(pb, pa, 2, three.data(), at.data(), 3, 2);
    EXPECT_NEAR(three[0], -6.0, 1e-9);
    // The reading at 1000 Hz replaced the small grid with phases, so it is rebuilt, now with 0 Hz
    // first.
    at = PointAt(0.0);
    CalcSingleSectionResponse(pb, pa, 2, three.data(), at.data(), 3, 2);
    freqPhase = Grid();
    CalcSingleSectionResponse(pb, pa, 2, out.data(), freqPhase.data(), kN, 2);
    // three[0] now holds the level at 0 Hz, no longer the one at the centre.
    EXPECT_NEAR(out[kN - 1], three[0], 1e-9);
}

}  // namespace
