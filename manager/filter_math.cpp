#include "manager/filter_math.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kMinCutoffHz = 0.0025;
constexpr double kMaxCutoffHz = 22000.0;
constexpr double kFloorPower = 1e-8;   // |H|^2 at -80 dB
constexpr double kFloorDb = -400.0;    // what a point at or below the floor reads

constexpr BesselConstants kBessel[9] = {
    {1.0, {}, 1.0},  // order 0 is never used
    {1.0, {}, 1.0},
    {0.5773502692, {{1.7320508076, 1.7320508076}}, 0.0},
    {0.4030076571, {{2.5415414011, 1.4470803599}}, 2.3221853546},
    {0.3086066999, {{3.0232649388, 1.9159489237}, {3.3893657927, 1.2414059301}}, 0.0},
    {0.2496411504, {{3.7778936609, 1.7745107195}, {4.2610228013, 1.0911344114}}, 3.6467385953},
    {0.2093977333,
     {{4.3360270513, 1.9595631418}, {4.5664891522, 1.6361402521}, {5.1491771521, 0.9772172032}},
     0.0},
    {0.1802208568,
     {{5.0662061498, 1.8784433114}, {5.3792700335, 1.5132682086}, {6.0495276805, 0.8878963849}},
     4.9717868585},
    {0.1581178777,
     {{5.6548408694, 1.9763194659},
      {5.8253532155, 1.7869614419},
      {6.2104149036, 1.4067624418},
      {6.9593116508, 0.8158806765}},
     0.0},
};

// 1/Q of each section of a Linkwitz-Riley filter: a Butterworth of half the order, twice.
constexpr double kLinkwitzRiley[9][4] = {
    {}, {}, {2.0}, {}, {1.4142135624, 1.4142135624}, {}, {2.0, 1.0, 1.0}, {},
    {1.847759065, 0.7653668647, 1.847759065, 0.7653668647},
};

double ClampW(double w) {
    const double lo = 2.0 * kPi * kMinCutoffHz / kCurveSampleRateHz;
    const double hi = 2.0 * kPi * kMaxCutoffHz / kCurveSampleRateHz;
    return std::clamp(w, lo, hi);
}

// Moves a section frequency by a Bessel scale: up for a low-pass, down for a high-pass.
double Scale(double w, double factor, bool lowPass) { return lowPass ? w * factor : w / factor; }

// Turns one column of the section table into its section; false for an empty one.
bool SectionFromTable(bool lowPass, double c1, double c2, double kind, Biquad& out) {
    if (kind == 0.0) {
        const double g = lowPass ? (1.0 + c1) / 2.0 : (1.0 - c1) / 2.0;
        out = Biquad{{g, lowPass ? g : -g, 0.0}, {1.0, c1, 0.0}};
        return true;
    }
    if (kind == 1.0) {
        const double g = lowPass ? (1.0 + c1) * (1.0 - c2) / 4.0 : (1.0 + c1) * (1.0 + c2) / 4.0;
        out = Biquad{{g, (lowPass ? 2.0 : -2.0) * g, g}, {1.0, -(1.0 + c1) * c2, c1}};
        return true;
    }
    return false;
}

// The crossover filter's response: one section at a time through the section evaluator.
void CalcPassResponse(bool lowPass, double cutoffHz, int order, int family, int n, double* grid,
                      double* outDb) {
    assert(n >= 2 && grid && outDb);
    Biquad sections[4];
    const int count = DesignCrossoverBiquads(lowPass, cutoffHz, order, family, sections);
    std::vector<double> savedGrid(grid, grid + n);
    std::vector<double> scratch(static_cast<std::size_t>(n));
    std::fill(outDb, outDb + n, 0.0);
    for (int s = 0; s < count; ++s) {
        CalcSectionResponse(sections[s].b, sections[s].a, 2, 1, scratch.data(), grid, n, 2);
        std::copy(savedGrid.begin(), savedGrid.end(), grid);
        for (int i = 0; i < n; ++i) outDb[i] += scratch[i];
    }
}

}  // namespace

const BesselConstants& GetBesselConstants(int order) { return kBessel[std::clamp(order, 1, 8)]; }

void MakeLogFrequencyGrid(double sampleRateHz, int n, double* out) {
    assert(sampleRateHz > 0.0 && n >= 2 && out);
    const double step = std::log10(sampleRateHz / 2.0) / (n - 1);
    for (int i = 1; i <= n - 1; ++i) out[i - 1] = std::pow(10.0, i * step);
    out[n - 1] = sampleRateHz;
}

namespace {

// The bandwidth term of a peaking section at w0 (radians per sample) of quality q and linear
// gain: from the band's lower edge, scaled by the gain for a cut so that a cut is the exact
// inverse of the boost of the same size.
double PeakingBandwidthTerm(double w0, double q, double gain) {
    const double wl = (std::sqrt(4.0 * q * q + 1.0) - 1.0) * w0 / (2.0 * q);
    double k = std::sin(wl) * std::sin(w0) / (2.0 * (std::cos(wl) - std::cos(w0)));
    if (gain < 1.0) k *= gain;
    return k;
}

}  // namespace

void DesignPeakingBiquad(double sampleRateHz, double f0Hz, double gainDb, double q, double* a,
                         double* b) {
    assert(sampleRateHz > 0.0 && f0Hz > 0.0 && f0Hz < sampleRateHz / 2.0 && q > 0.0 && a && b);
    const double gain = std::pow(10.0, gainDb / 20.0);
    const double w0 = 2.0 * kPi * f0Hz / sampleRateHz;
    const double s0 = std::sin(w0);
    const double c0 = std::cos(w0);
    const double k = PeakingBandwidthTerm(w0, q, gain);
    const double d = 2.0 * k + s0;
    a[0] = 1.0;
    a[1] = -4.0 * k * c0 / d;
    a[2] = (2.0 * k - s0) / d;
    b[0] = (2.0 * k + gain * s0) / d;
    b[1] = -4.0 * k * c0 / d;
    b[2] = (2.0 * k - gain * s0) / d;
}

void CalcPeakingResponse(double sampleRateHz, double f0Hz, double gainDb, double q, double* grid,
                         double* outDb, int n) {
    assert(n >= 2 && grid && outDb);
    double a[3];
    double b[3];
    DesignPeakingBiquad(sampleRateHz, f0Hz, gainDb, q, a, b);
    std::vector<double> savedGrid(grid, grid + n);
    CalcSectionResponse(b, a, 2, 1, outDb, grid, n, 2);
    std::copy(savedGrid.begin(), savedGrid.end(), grid);
}

void DesignCrossoverSections(bool lowPass, double cutoffHz, int order, int family,
                             double* sections) {
    assert(family >= kFamilyQ1 && family <= kFamilyBessel && sections);
    if (family == kFamilyQ1) order = 2;
    // Every order above 8 ends at 8; holding it there first keeps the raise from overflowing.
    order = std::min(order, 8);
    if (family == kFamilyLinkwitzRiley && order % 2 != 0) order += 1;
    order = std::clamp(order, 1, 8);

    const double w = ClampW(2.0 * kPi * cutoffHz / kCurveSampleRateHz);
    const BesselConstants& bessel = kBessel[order];
    int remaining = order;
    int pair = 0;
    for (int s = 0; s < 4; ++s) {
        double ws = w;
        if (family == kFamilyBessel) ws = Scale(w, bessel.delayScale, lowPass);
        double c1 = 0.0;
        double kind = -1.0;
        if (remaining == 1) {
            if (family == kFamilyBessel) ws = ClampW(Scale(ws, bessel.realPole, lowPass));
            c1 = (std::cos(ws) + std::sin(ws) - 1.0) / (std::cos(ws) - std::sin(ws) - 1.0);
            kind = 0.0;
            remaining -= 1;
        } else if (remaining >= 2) {
            double d;
            switch (family) {
                case kFamilyQ1:
                    d = 1.0;
                    break;
                case kFamilyLinkwitzRiley:
                    d = kLinkwitzRiley[order][s];
                    break;
                case kFamilyBessel:
                    d = bessel.pairs[pair][1];
                    ws = ClampW(Scale(ws, bessel.pairs[pair][0], lowPass));
                    break;
                default:
                    d = 2.0 * std::sin((2 * (order / 2 - 1 - s) + 1) * kPi / (2.0 * order));
                    break;
            }
            ++pair;
            c1 = (2.0 - d * std::sin(ws)) / (2.0 + d * std::sin(ws));
            kind = 1.0;
            remaining -= 2;
        }
        sections[s] = c1;
        sections[4 + s] = std::cos(ws);
        sections[8 + s] = kind;
    }
}

int DesignCrossoverBiquads(bool lowPass, double cutoffHz, int order, int family, Biquad* out) {
    assert(out);
    double table[12];
    DesignCrossoverSections(lowPass, cutoffHz, order, family, table);
    int count = 0;
    for (int s = 0; s < 4; ++s) {
        if (SectionFromTable(lowPass, table[s], table[4 + s], table[8 + s], out[count])) ++count;
    }
    return count;
}

void CalcHighPassResponse(double cutoffHz, int order, int family, int n, double* grid,
                          double* outDb) {
    CalcPassResponse(false, cutoffHz, order, family, n, grid, outDb);
}

void CalcLowPassResponse(double cutoffHz, int order, int family, int n, double* grid,
                         double* outDb) {
    CalcPassResponse(true, cutoffHz, order, family, n, grid, outDb);
}

void CalcCrossoverResponse(int kind, double cutoffHz, int order, int family, int n,
                           double* grid, double* outDb) {
    if (kind == 1) CalcLowPassResponse(cutoffHz, order, family, n, grid, outDb);
    else CalcHighPassResponse(cutoffHz, order, family, n, grid, outDb);
}

void CalcSectionResponse(const double* b, const double* a, int order, int sections,
                         double* out, double* freqPhase, int n, int mode) {
    assert(b && a && out && freqPhase && order >= 0 && sections >= 0 && n >= 2);
    assert(mode == 1 || mode == 2);
    const double fRef = freqPhase[n - 2];
    for (int i = 0; i < n; ++i) {
        const double w = kPi * freqPhase[i] / fRef;
        // z^-1 on the unit circle.
        const double zr = std::cos(w);
        const double zi = -std::sin(w);
        double hr = 1.0;
        double hi = 0.0;
        for (int s = 0; s < sections; ++s) {
            const double* bs = b + s * (order + 1);
            const double* as = a + s * (order + 1);
            // Horner from the highest power down; a[0] counts as 1.
            double nr = bs[order], ni = 0.0;
            double dr = order == 0 ? 1.0 : as[order], di = 0.0;
            for (int k = order - 1; k >= 0; --k) {
                const double tnr = nr * zr - ni * zi + bs[k];
                ni = nr * zi + ni * zr;
                nr = tnr;
                const double tdr = dr * zr - di * zi + (k == 0 ? 1.0 : as[k]);
                di = dr * zi + di * zr;
                dr = tdr;
            }
            // H *= N / D, as N * conj(D) / |D|^2.
            const double dd = dr * dr + di * di;
            const double qr = (nr * dr + ni * di) / dd;
            const double qi = (ni * dr - nr * di) / dd;
            const double t = hr * qr - hi * qi;
            hi = hr * qi + hi * qr;
            hr = t;
        }
        if (mode == 1) {
            const double mag = std::hypot(hr, hi);
            out[i] = mag;
            freqPhase[i] = mag == 0.0 ? 0.0 : std::atan2(hi, hr);
        } else {
            double power = hr * hr + hi * hi;
            if (power > kFloorPower) {
                freqPhase[i] = std::atan2(hi, hr);
            } else {
                power = 1e-40;
                freqPhase[i] = 0.0;
            }
            out[i] = 10.0 * std::log10(power);
        }
    }
}

void MakeUnitCirclePoints(const double* grid, int n, double* zr, double* zi) {
    assert(grid && zr && zi && n >= 2);
    const double fRef = grid[n - 2];
    for (int i = 0; i < n; ++i) {
        const double w = kPi * grid[i] / fRef;
        zr[i] = std::cos(w);
        zi[i] = -std::sin(w);
    }
}

namespace {

// |H|^2 of one section at z^-1 = (zr, zi), numerator and denominator in Horner form, as
// the section evaluator computes them.
inline double SectionPower(const double* b, const double* a, double zr, double zi) {
    const double tnr = b[2] * zr + b[1];
    const double tni = b[2] * zi;
    const double nr = tnr * zr - tni * zi + b[0];
    const double ni = tnr * zi + tni * zr;
    const double tdr = a[2] * zr + a[1];
    const double tdi = a[2] * zi;
    const double dr = tdr * zr - tdi * zi + 1.0;
    const double di = tdr * zi + tdi * zr;
    return (nr * nr + ni * ni) / (dr * dr + di * di);
}

// One point's sum in dB, renormalising the product into dB whenever it drifts far from 1:
// slower, but safe for any number of sections of any gain.
double SectionsPointDb(const Biquad* sections, int count, double zr, double zi) {
    double product = 1.0;
    double sumDb = 0.0;
    for (int s = 0; s < count; ++s) {
        const double power = SectionPower(sections[s].b, sections[s].a, zr, zi);
        if (power > kFloorPower) {
            product *= power;
            if (product < 1e-200 || product > 1e200) {
                sumDb += 10.0 * std::log10(product);
                product = 1.0;
            }
        } else {
            sumDb += kFloorDb;
        }
    }
    return sumDb + 10.0 * std::log10(product);
}

// The body of AddSectionsResponseDbAt, compiled twice below: for any x86-64 and for
// processors with AVX2.
[[gnu::always_inline]] inline void SectionsAt(const Biquad* sections, int count, const double* zr,
                                              const double* zi, int n, double* outDb) {
    // A point at or below the floor reads kFloorDb: as a factor, its power.
    constexpr double kFloorFactor = 1e-40;
    static_assert(kFloorDb == -400.0, "the floor factor is the floor in dB as a power");
    // Points in chunks, sections outside: each inner loop is one section over many points,
    // without branches, which the compiler turns into vector code.
    // The numerators' and the denominators' powers are multiplied apart, so a point costs
    // one division however many sections there are; a section below the floor
    // (|N|^2 <= floor |D|^2) contributes the floor factor times |D|^2 instead of |N|^2.
    constexpr int kChunk = 128;
    double numerator[kChunk];
    double denominator[kChunk];
    for (int start = 0; start < n; start += kChunk) {
        const int len = std::min(kChunk, n - start);
        const double* __restrict cr = zr + start;
        const double* __restrict ci = zi + start;
        for (int j = 0; j < len; ++j) numerator[j] = denominator[j] = 1.0;
        for (int s = 0; s < count; ++s) {
            const double* b = sections[s].b;
            const double* a = sections[s].a;
            const double b0 = b[0], b1 = b[1], b2 = b[2], a1 = a[1], a2 = a[2];
            for (int j = 0; j < len; ++j) {
                const double x = cr[j], y = ci[j];
                const double tnr = b2 * x + b1;
                const double tni = b2 * y;
                const double nr = tnr * x - tni * y + b0;
                const double ni = tnr * y + tni * x;
                const double tdr = a2 * x + a1;
                const double tdi = a2 * y;
                const double dr = tdr * x - tdi * y + 1.0;
                const double di = tdr * y + tdi * x;
                const double nn = nr * nr + ni * ni;
                const double dd = dr * dr + di * di;
                numerator[j] *= nn > kFloorPower * dd ? nn : kFloorFactor * dd;
                denominator[j] *= dd;
            }
        }
        for (int j = 0; j < len; ++j) {
            const double p = numerator[j] / denominator[j];
            // The single logarithm holds while both products stay well inside the doubles'
            // range; a point that left it (extreme gains, many sections at the floor) is
            // summed the slow way.
            const bool inRange = numerator[j] > 1e-280 && numerator[j] < 1e280 && denominator[j] > 1e-280 &&
                                 denominator[j] < 1e280;
            outDb[start + j] += inRange ? 10.0 * std::log10(p) : SectionsPointDb(sections, count, cr[j], ci[j]);
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Chosen by a run-time test rather than an ifunc, whose resolver runs before the sanitizers
// are set up.
[[gnu::target("avx2")]] void SectionsAtAvx2(const Biquad* sections, int count, const double* zr, const double* zi,
                                           int n, double* outDb) {
    SectionsAt(sections, count, zr, zi, n, outDb);
}
bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

}  // namespace

void AddSectionsResponseDbAt(const Biquad* sections, int count, const double* zr, const double* zi, int n,
                             double* outDb) {
    assert(sections && zr && zi && outDb && count >= 0 && n >= 0);
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasAvx2()) {
        SectionsAtAvx2(sections, count, zr, zi, n, outDb);
        return;
    }
#endif
    SectionsAt(sections, count, zr, zi, n, outDb);
}

void AddSectionsResponseDb(const Biquad* sections, int count, const double* grid, int n,
                           double* outDb) {
    assert(sections && grid && outDb && count >= 0 && n >= 2);
    std::vector<double> zr(static_cast<std::size_t>(n)), zi(static_cast<std::size_t>(n));
    MakeUnitCirclePoints(grid, n, zr.data(), zi.data());
    AddSectionsResponseDbAt(sections, count, zr.data(), zi.data(), n, outDb);
}

// ---- Helpers for the processor's own coefficient words ----

namespace {

constexpr double kSilentGainDb = -100.0;
constexpr int kMaxFractionBits = 31;

}  // namespace

void DesignPeakingLattice(double gainDb, double f0Hz, double bandwidthQ, double* params) {
    assert(f0Hz > 0.0 && f0Hz < kCurveSampleRateHz / 2.0 && bandwidthQ > 0.0 && params);
    const double gain = std::pow(10.0, gainDb / 20.0);
    const double w0 = 2.0 * kPi * f0Hz / kCurveSampleRateHz;
    const double s0 = std::sin(w0);
    const double k = PeakingBandwidthTerm(w0, bandwidthQ, gain);
    params[0] = (2.0 * k - s0) / (2.0 * k + s0);
    params[1] = std::cos(w0);
    params[2] = gain;
}

double LinearGainTimes(double gainDb, int factorA, int factorB) {
    if (gainDb <= kSilentGainDb) return 0.0;
    return std::pow(10.0, gainDb / 20.0) * factorA * factorB;
}

std::int64_t ToFixedPoint(double value, int fractionBits, FixedPointForm form) {
    assert(fractionBits >= 0 && std::isfinite(value));
    if (fractionBits > kMaxFractionBits) return -1;
    if (form == FixedPointForm::Unsigned && value < 0.0) return -1;
    const double scale = fractionBits == kMaxFractionBits ? 2147483647.0 : std::ldexp(1.0, fractionBits);
    const double product = std::trunc(value * scale);
    assert(form == FixedPointForm::Signed ? product >= -2147483648.0 && product <= 2147483647.0
                                          : product <= 4294967295.0);
    return static_cast<std::int64_t>(product);
}

std::uint32_t ReverseBytes32(std::uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

void CalcSingleSectionResponse(const double* b, const double* a, int order, double* out,
                               double* freqPhase, int n, int mode) {
    assert(b && a && out && freqPhase && order >= 0 && n >= 2);
    assert(mode == 1 || mode == 2);
    const double fRef = freqPhase[n - 2];
    for (int i = 0; i < n; ++i) {
        const double w = kPi * freqPhase[i] / fRef;
        // N = sum b[k] e^(-jkw), D = 1 + sum over k >= 1 of a[k] e^(-jkw).
        double nr = b[0], ni = 0.0;
        double dr = 1.0, di = 0.0;
        for (int k = 1; k <= order; ++k) {
            const double c = std::cos(k * w);
            const double s = std::sin(k * w);
            nr += b[k] * c;
            ni -= b[k] * s;
            dr += a[k] * c;
            di -= a[k] * s;
        }
        const double dd = dr * dr + di * di;
        const double hr = (nr * dr + ni * di) / dd;
        const double hi = (ni * dr - nr * di) / dd;
        if (mode == 1) {
            const double mag = std::hypot(hr, hi);
            out[i] = mag;
            freqPhase[i] = mag == 0.0 ? 0.0 : std::atan2(hi, hr);
        } else {
            double power = hr * hr + hi * hi;
            if (power > kFloorPower) {
                freqPhase[i] = std::atan2(hi, hr);
            } else {
                power = 1e-40;
                freqPhase[i] = 0.0;
            }
            out[i] = 10.0 * std::log10(power);
        }
    }
}
