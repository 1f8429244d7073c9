// The response curve of an output: 31 peaking bands plus an eighth-order high-pass and an
// eighth-order low-pass (four sections each) on the 512-point grid, for one output (an
// edit) and for all eight (a read-back or a file load). "Sectionwise" evaluates each
// section through the section evaluator, a sine and cosine per point per section;
// "Summed" evaluates all sections with one sine and cosine per point.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "manager/filter_math.h"
#include "manager/profile.h"

namespace {

constexpr int kN = kCurvePoints;
constexpr int kBands = kWideBandCount;

struct Channel {
    double freqHz[kBands], gainDb[kBands], q[kBands];
    double hpHz, lpHz;
    int hpFamily, lpFamily;
};

std::vector<Channel> MakeChannels() {
    std::vector<Channel> channels(kOutputCount);
    for (int k = 0; k < kOutputCount; ++k) {
        Channel& c = channels[k];
        for (int i = 0; i < kBands; ++i) {
            c.freqHz[i] = g_IsoBandFreqs[i];
            c.gainDb[i] = -18.0 + std::fmod(7.3 * (i + 3 * k), 30.0);
            c.q[i] = 0.5 + std::fmod(0.37 * (i + k), 8.5);
        }
        c.hpHz = 40.0 + 30.0 * k;
        c.lpHz = 3000.0 + 2000.0 * k;
        c.hpFamily = 1 + k % 3;
        c.lpFamily = 1 + (k + 1) % 3;
    }
    return channels;
}

void Sectionwise(const Channel& c, double* grid, double* outDb) {
    std::vector<double> part(kN);
    CalcHighPassResponse(c.hpHz, 8, c.hpFamily, kN, grid, outDb);
    CalcLowPassResponse(c.lpHz, 8, c.lpFamily, kN, grid, part.data());
    for (int j = 0; j < kN; ++j) outDb[j] += part[j];
    for (int i = 0; i < kBands; ++i) {
        CalcPeakingResponse(kCurveSampleRateHz, c.freqHz[i], c.gainDb[i], c.q[i], grid, part.data(), kN);
        for (int j = 0; j < kN; ++j) outDb[j] += part[j];
    }
}

// The channel's sections: both crossover halves, then every band. Returns how many.
int DesignSections(const Channel& c, Biquad* sections) {
    int count = DesignCrossoverBiquads(false, c.hpHz, 8, c.hpFamily, sections);
    count += DesignCrossoverBiquads(true, c.lpHz, 8, c.lpFamily, sections + count);
    for (int i = 0; i < kBands; ++i, ++count) {
        DesignPeakingBiquad(kCurveSampleRateHz, c.freqHz[i], c.gainDb[i], c.q[i], sections[count].a,
                            sections[count].b);
    }
    return count;
}

void Summed(const Channel& c, const double* grid, double* outDb) {
    Biquad sections[kBands + 8];
    const int count = DesignSections(c, sections);
    std::fill(outDb, outDb + kN, 0.0);
    AddSectionsResponseDb(sections, count, grid, kN, outDb);
}

double MaxDifferenceDb(const std::vector<Channel>& channels, std::vector<double>& grid) {
    std::vector<double> a(kN), b(kN);
    double worst = 0.0;
    for (const Channel& c : channels) {
        Sectionwise(c, grid.data(), a.data());
        Summed(c, grid.data(), b.data());
        for (int j = 0; j < kN; ++j) worst = std::max(worst, std::fabs(a[j] - b[j]));
    }
    return worst;
}

// As Summed, on unit-circle points made once for the grid (what the program does).
void SummedOnCircle(const Channel& c, const double* zr, const double* zi, double* outDb) {
    Biquad sections[kBands + 8];
    const int count = DesignSections(c, sections);
    std::fill(outDb, outDb + kN, 0.0);
    AddSectionsResponseDbAt(sections, count, zr, zi, kN, outDb);
}

template <bool kSummed>
void BM_ChannelCurves(benchmark::State& state) {
    const int outputs = static_cast<int>(state.range(0));
    const std::vector<Channel> channels = MakeChannels();
    std::vector<double> grid(kN);
    MakeLogFrequencyGrid(kCurveSampleRateHz, kN, grid.data());
    const double worst = MaxDifferenceDb(channels, grid);
    if (worst > 1e-9) {
        state.SkipWithError("summed evaluation differs by more than 1e-9 dB");
        return;
    }
    std::vector<double> curves(static_cast<std::size_t>(kOutputCount) * kN);
    for (auto _ : state) {
        for (int k = 0; k < outputs; ++k) {
            double* out = curves.data() + static_cast<std::size_t>(k) * kN;
            if constexpr (kSummed) Summed(channels[k], grid.data(), out);
            else Sectionwise(channels[k], grid.data(), out);
        }
        benchmark::DoNotOptimize(curves.data());
        benchmark::ClobberMemory();
    }
    state.counters["max_diff_dB"] = worst;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * outputs);
}

// The eight outputs' curves as a read-back computes them, on points made once, against the
// section evaluator (within 1e-9 dB).
void BM_ChannelCurvesOnCircle(benchmark::State& state) {
    const int outputs = static_cast<int>(state.range(0));
    const std::vector<Channel> channels = MakeChannels();
    std::vector<double> grid(kN), zr(kN), zi(kN), reference(kN);
    MakeLogFrequencyGrid(kCurveSampleRateHz, kN, grid.data());
    MakeUnitCirclePoints(grid.data(), kN, zr.data(), zi.data());
    std::vector<double> curves(static_cast<std::size_t>(kOutputCount) * kN);
    double worst = 0.0;
    for (int k = 0; k < kOutputCount; ++k) {
        Sectionwise(channels[k], grid.data(), reference.data());
        SummedOnCircle(channels[k], zr.data(), zi.data(), curves.data());
        for (int j = 0; j < kN; ++j) worst = std::max(worst, std::fabs(curves[j] - reference[j]));
    }
    if (worst > 1e-9) {
        state.SkipWithError("evaluation on the unit circle differs by more than 1e-9 dB");
        return;
    }
    for (auto _ : state) {
        for (int k = 0; k < outputs; ++k)
            SummedOnCircle(channels[k], zr.data(), zi.data(), curves.data() + static_cast<std::size_t>(k) * kN);
        benchmark::DoNotOptimize(curves.data());
        benchmark::ClobberMemory();
    }
    state.counters["max_diff_dB"] = worst;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * outputs);
}

void BM_ChannelCurvesSectionwise(benchmark::State& state) { BM_ChannelCurves<false>(state); }
void BM_ChannelCurvesSummed(benchmark::State& state) { BM_ChannelCurves<true>(state); }

BENCHMARK(BM_ChannelCurvesSectionwise)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChannelCurvesSummed)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChannelCurvesOnCircle)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
