// The numbers behind every response curve the program draws: a logarithmic frequency
// grid, the peaking equaliser section, crossover high-pass and low-pass filters
// (Butterworth, Linkwitz-Riley, Bessel; orders 1 to 8) as cascades of second-order
// sections, and their magnitude in dB on the grid. The processor does the real filtering;
// these only show what its parameters do. Free functions without state, double precision;
// the crossover design works at 48000 Hz, the grid and the peaking design take the sample
// rate, which every caller gives as 48000.
//
// A second-order section is H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2);
// a[0] is 1 and never read. A first-order section has b2 = a2 = 0.
#pragma once

#include <cstdint>

constexpr double kCurveSampleRateHz = 48000.0;

// Crossover filter families (the type of a crossover half).
enum CrossoverFamily {
    kFamilyQ1 = 0,            // one second-order section with Q = 1, whatever the order
    kFamilyButterworth = 1,
    kFamilyLinkwitzRiley = 2,  // an odd order counts as the next even one
    kFamilyBessel = 3,
};

// Bessel filter of order n, to ten decimal places: the poles of the reverse Bessel
// polynomial theta_n(s) = sum_k (2n - k)! / (2^(n-k) k! (n-k)!) s^k (unit group delay at
// 0 Hz), phase-normalised so that the phase reaches -n * 45 degrees at the cut-off.
struct BesselConstants {
    double delayScale;   // E(n) = 1 / w_phi, w_phi where the unit-delay phase is -n * 45 deg
    double pairs[4][2];  // per complex pole pair, in increasing |p|: (|p|, -2 Re p / |p|)
    double realPole;     // R(n) = -p of the real pole of an odd order (0 for even orders)
};
// The constants of order 1 to 8 (an order outside is held to that range).
const BesselConstants& GetBesselConstants(int order);

// Fills out[0..n-1] (n >= 2) with n-1 points in equal ratios from 10^(log10(fs/2)/(n-1))
// up to fs/2 at index n-2, then fs itself at index n-1.
void MakeLogFrequencyGrid(double sampleRateHz, int n, double* out);

// A peaking section of gainDb at centre f0Hz with quality q: exactly gainDb at f0Hz, and a
// cut is the exact inverse of the boost of the same size. Fills a[3] and b[3].
void DesignPeakingBiquad(double sampleRateHz, double f0Hz, double gainDb, double q, double* a,
                         double* b);

// Overwrites outDb[0..n-1] with the peaking section's response in dB on grid (a grid of
// MakeLogFrequencyGrid). grid holds its values again on return.
void CalcPeakingResponse(double sampleRateHz, double f0Hz, double gainDb, double q, double* grid,
                         double* outDb, int n);

// Fills the crossover section table: sections[0..3] = c1, [4..7] = c2, [8..11] = kind of
// sections 0 to 3, kind -1 empty, 0 first-order, 1 second-order. A second-order section has
// c1 = (1 - alpha) / (1 + alpha), alpha = sin(w) / (2Q), a first-order one
// c1 = (tan(w/2) - 1) / (tan(w/2) + 1); c2 = cos(w) for both, w the section's frequency in
// radians per sample. The order is held to 1..8 (after Linkwitz-Riley raises an odd one)
// and the cut-off to 0.0025..22000 Hz. family is 0 to 3.
void DesignCrossoverSections(bool lowPass, double cutoffHz, int order, int family,
                             double* sections);

// Overwrites outDb[0..n-1] with the filter's response in dB on grid: the sum of its
// sections' responses. grid holds its values again on return.
void CalcHighPassResponse(double cutoffHz, int order, int family, int n, double* grid,
                          double* outDb);
void CalcLowPassResponse(double cutoffHz, int order, int family, int n, double* grid,
                         double* outDb);
// kind 1 is the low-pass, any other kind the high-pass.
void CalcCrossoverResponse(int kind, double cutoffHz, int order, int family, int n,
                           double* grid, double* outDb);

// Evaluates a cascade of sections (each with order + 1 values in b and in a, one section
// after the other). On entry freqPhase[0..n-1] holds a grid of MakeLogFrequencyGrid, whose
// point n-2 is taken as half the sample rate; on return it holds the cascade's phase in
// radians. out receives the magnitude (mode 1) or the magnitude in dB (mode 2), where a
// point of -80 dB or lower reads -400 dB (and phase 0).
void CalcSectionResponse(const double* b, const double* a, int order, int sections,
                         double* out, double* freqPhase, int n, int mode);

// A second-order section for the summed evaluation below.
struct Biquad {
    double b[3];
    double a[3];
};

// The sections of a high-pass (lowPass false) or low-pass crossover filter, as
// CalcHighPassResponse and CalcLowPassResponse evaluate them. Writes at most 4 sections
// into out and returns how many.
int DesignCrossoverBiquads(bool lowPass, double cutoffHz, int order, int family, Biquad* out);

// Adds to outDb[0..n-1] the sum of the sections' responses in dB on grid, each section read
// as CalcSectionResponse (mode 2) reads it, -400 dB floor included. grid is not written.
// The curve display's evaluator: one sine and cosine pair per point for all sections.
void AddSectionsResponseDb(const Biquad* sections, int count, const double* grid, int n,
                           double* outDb);
// The points z^-1 = cos w - j sin w of a grid as AddSectionsResponseDb reads it (w = pi f /
// grid[n - 2]), for callers that evaluate many curves on one grid.
void MakeUnitCirclePoints(const double* grid, int n, double* zr, double* zi);
// AddSectionsResponseDb on points made by MakeUnitCirclePoints: the same values, with no
// sine or cosine computed; one product of the sections' powers and one logarithm per point.
void AddSectionsResponseDbAt(const Biquad* sections, int count, const double* zr, const double* zi, int n,
                             double* outDb);

// ---- Helpers for the processor's own coefficient words ----
// Kept beside the curve functions for work on the processor's filter parameters; the
// program's curves do not use them.

// The lattice (all-pass) form of the peaking section DesignPeakingBiquad designs at
// 48000 Hz: params[0] = (2k - sin w0) / (2k + sin w0), the all-pass coefficient, which is
// the section's a2; params[1] = cos w0; params[2] = 10^(gainDb / 20), the linear gain. k is
// the peaking design's bandwidth term for a band of quality bandwidthQ (centre over width),
// scaled by the linear gain for a cut. With p = params[0], c = params[1], g = params[2] the
// section (1 + g) / 2 + (1 - g) / 2 * (p - (1 + p) c z^-1 + z^-2) / (1 - (1 + p) c z^-1 + p z^-2)
// is DesignPeakingBiquad's for the same gain, centre and quality. f0Hz lies strictly between
// 0 and 24000 Hz, bandwidthQ above 0.
void DesignPeakingLattice(double gainDb, double f0Hz, double bandwidthQ, double* params);

// 10^(gainDb / 20) * factorA * factorB; exactly 0 when gainDb is -100 dB or less.
double LinearGainTimes(double gainDb, int factorA, int factorB);

// Whether a fixed-point word may hold negative values.
enum class FixedPointForm { Signed, Unsigned };
// value in fixed point with fractionBits fraction bits: value * 2^fractionBits, where 31
// bits scale by 2^31 - 1 (so that 1.0 still fits a signed 32-bit word), truncated toward
// zero. -1 for more than 31 fraction bits, and for a value below 0 in the unsigned form.
// fractionBits is at least 0; value is finite and its product fits the form's 32-bit word
// (signed -2^31 to 2^31 - 1, unsigned 0 to 2^32 - 1).
std::int64_t ToFixedPoint(double value, int fractionBits, FixedPointForm form);

// value with its four bytes in the opposite order (0x12345678 gives 0x78563412).
std::uint32_t ReverseBytes32(std::uint32_t value);

// CalcSectionResponse for one section of order + 1 values in b and in a, with the same
// contract (freqPhase: the grid on entry, the phase on return; modes 1 and 2 and the
// -400 dB floor), the numerator and denominator summed term by term.
void CalcSingleSectionResponse(const double* b, const double* a, int order, double* out,
                               double* freqPhase, int n, int mode);
