// The response chart in a window: what a repaint shows, sampled at computed pixels.
#include "ui/ui_equalizer_ac.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <vector>

#include "manager/filter_math.h"
#include "tests/ui/curve_test_support.h"

namespace {

using curvetest::CurveWindow;

// Layout units at 100 %. Open's dpi scales them: at 144 the factor is 1.5, so this box becomes 30,
// 30, 1230, 630 in pixels.
const RECT kLayoutPos{20, 20, 820, 420};
const SIZE kLayoutSize{900, 500};

// Compares red, green and blue separately, each within the tolerance; alpha is ignored, so a
// pixel's opacity is not tested.
bool Near(QRgb pixel, DWORD argb, int tolerance = 24) {
    return std::abs(qRed(pixel) - static_cast<int>((argb >> 16) & 0xFF)) <= tolerance &&
           std::abs(qGreen(pixel) - static_cast<int>((argb >> 8) & 0xFF)) <= tolerance &&
           std::abs(qBlue(pixel) - static_cast<int>(argb & 0xFF)) <= tolerance;
}

// Flat rows: spectra (121 points from 20 Hz up in equal ratios) and equaliser curves (the
// 512-point response grid), each output at its own gain.
constexpr float kSpectrumGains[8] = {-18.0f, -13.0f, -8.0f, -3.0f, 2.0f, 7.0f, 12.0f, 17.0f};
// No gain here equals one of the spectra's. The closest pairs, such as 7 and 8 dB, are 1 dB apart,
// which is 15 pixels at 150 %, so a sample on one line cannot pick up its neighbour.
constexpr float kEqGains[8] = {-16.0f, -11.0f, -6.0f, -1.0f, 3.5f, 8.0f, 13.0f, 18.0f};

// Eight outputs' rows laid end to end: output k starts at k * 121 in the spectrum arrays and at k
// * 512 in the equaliser arrays.
struct Rows {
    std::vector<double> specFreq, specGain, eqFreq, eqGain;
};

Rows FlatRows() {
    Rows r;
    r.specFreq.resize(8 * 121);
    r.specGain.resize(8 * 121);
    r.eqFreq.resize(8 * 512);
    r.eqGain.resize(8 * 512);
    for (int k = 0; k < 8; ++k) {
        for (int i = 0; i < 121; ++i) {
            // Point 0 is 20 Hz, point 40 is 200 Hz and point 120 is 20000 Hz, so both ends of the
            // axis are included.
            r.specFreq[k * 121 + i] = 20.0 * std::pow(1000.0, i / 120.0);
            r.specGain[k * 121 + i] = kSpectrumGains[k];
        }
        MakeLogFrequencyGrid(48000.0, 512, r.eqFreq.data() + k * 512);
        for (int i = 0; i < 512; ++i) r.eqGain[k * 512 + i] = kEqGains[k];
    }
    return r;
}

// Each test calls Open first, since chart and wnd are null until then.
class ResponseChart : public ::testing::Test {
protected:
    void Open(int dpi) {
        chart = new UIEqualizerAc;
        wnd = std::make_unique<CurveWindow>(chart, kLayoutPos, kLayoutSize, dpi);
        // An opaque black ground gives the samples a known colour wherever nothing is drawn.
        ASSERT_TRUE(chart->SetAttribute(L"bkcolor", L"#FF000000"));
    }
    // How many of the 8 pixels right of x on row y have colour c (a dashed pen leaves gaps).
    int Hits(const QImage& image, int x, int y, DWORD c) {
        int n = 0;
        for (int dx = 0; dx < 8; ++dx) n += Near(image.pixel(x + dx, y), c, 40) ? 1 : 0;
        return n;
    }
    // Owned by the window's tree, so it must not be deleted here or used after wnd is gone.
    UIEqualizerAc* chart = nullptr;
    std::unique_ptr<CurveWindow> wnd;
};

TEST_F(ResponseChart, SpectraAndDashedCurvesOfTheShownOutputsAtOneAndAHalfScale) {
    Open(144);
    Rows r = FlatRows();
    // Output 3 (k = 2) is hidden in both sets; the loop below expects neither of its lines.
    const std::uint8_t shown[8] = {1, 1, 0, 1, 1, 1, 1, 1};
    chart->SetSpectrumCurves(r.specFreq.data(), r.specGain.data(), 8, 0, shown);
    chart->SetEqCurves(r.eqFreq.data(), r.eqGain.data(), 8, 0, shown);
    QImage image = wnd->Render();

    const RECT P = chart->GetPlotRect();
    // The plot is 600 pixels high for 40 dB, so 15 pixels per dB: 0 dB lies at 330, and 20 dB is
    // 300 pixels above it.
    ASSERT_EQ(P, (RECT{30, 30, 1230, 630}));
    EXPECT_EQ(chart->GetZeroDbY(), 330.0f);
    EXPECT_EQ(chart->GainToY(20.0f), 30.0f);
    EXPECT_EQ(chart->GainToY(-20.0f), 630.0f);
    EXPECT_EQ(static_cast<int>(chart->FreqToX(20.0f)), 30);

    const int x = static_cast<int>(chart->FreqToX(1500.0f));
    for (int k = 0; k < 8; ++k) {
        const int ys = static_cast<int>(std::roundf(chart->GainToY(kSpectrumGains[k])));
        // The cast drops the fraction: 3.5 dB gives 277.5 and samples row 277.
        const int ye = static_cast<int>(chart->GainToY(kEqGains[k]));
        if (k == 2) {
            EXPECT_TRUE(Near(image.pixel(x, ys), 0xFF000000)) << k;
            EXPECT_EQ(Hits(image, x, ye, UIEqualizerAc::CurveColor(k)), 0) << k;
            continue;
        }
        // Spectra take colours 8 to 15 and the equaliser curves 0 to 7, so k alone would name the
        // wrong pen here.
        EXPECT_TRUE(Near(image.pixel(x, ys), UIEqualizerAc::CurveColor(8 + k))) << k << std::hex << " "
                                                                               << image.pixel(x, ys);
        // Half of the eight pixels is enough, because where the dashes fall at x is not fixed by
        // the test.
        EXPECT_GE(Hits(image, x, ye, UIEqualizerAc::CurveColor(k)), 4) << k;
    }
    // The grid: 1-pixel solid lines at 100 Hz and 1 kHz, the middle 0-dB line.
    const int yClear = static_cast<int>(chart->GainToY(-4.5f));
    // Row -4.5 dB runs between the -3 dB spectrum and the -6 dB curve, about 22 pixels from
    // either, so only grid lines can colour it. The black pixel two to the right shows that the
    // line is thin.
    for (float f : {100.0f, 1000.0f}) {
        const int gx = static_cast<int>(chart->FreqToX(f));
        EXPECT_TRUE(Near(image.pixel(gx, yClear), 0xFF444444, 4)) << f;
        EXPECT_TRUE(Near(image.pixel(gx + 2, yClear), 0xFF000000, 4)) << f;
    }
    EXPECT_TRUE(Near(image.pixel(x, 330), 0xFF444444, 4));
}

TEST_F(ResponseChart, SpectrumPointsOutsideTheAxisAreNotDrawn) {
    Open(96);
    // Two-point spectra drawn as a straight line at +12 dB across the plot.
    std::vector<double> freq(8 * 121, 0.0), gain(8 * 121, 0.0);
    // Both outputs are shown, so a missing second line can only come from its frequencies.
    const std::uint8_t shown[8] = {1, 1, 0, 0, 0, 0, 0, 0};
    freq[0] = 20.0;
    freq[1] = 20000.0;
    // Row 1 starts at index 121. Its two points miss the axis by 1 Hz at each end, while row 0's
    // lie exactly on the limits and must be drawn. The other points stay at 0 Hz, outside the axis
    // too.
    freq[121] = 19.0;
    freq[122] = 20001.0;
    for (int i : {0, 1, 121, 122}) gain[i] = 12.0;
    chart->SetSpectrumCurves(freq.data(), gain.data(), 8, 0, shown);
    QImage image = wnd->Render();
    const int y = static_cast<int>(chart->GainToY(12.0f));
    const int x = static_cast<int>(chart->FreqToX(1500.0f));
    EXPECT_TRUE(Near(image.pixel(x, y), UIEqualizerAc::CurveColor(8))) << std::hex << image.pixel(x, y);
    // Only output 1's line: output 2's points both lie outside 20 .. 20000 Hz.
    int coloured = 0;
    // Output 2 has the same 12 dB, so its line would fall on output 1's row; three rows either
    // side are searched for its colour.
    for (int dy = -3; dy <= 3; ++dy) coloured += Near(image.pixel(x, y + dy), UIEqualizerAc::CurveColor(9), 8);
    EXPECT_EQ(coloured, 0);

    // No rows: the old spectra stay.
    chart->SetSpectrumCurves(nullptr, nullptr, 0, 0, nullptr);
    EXPECT_EQ(chart->GetSpectrumCount(), 8);
    image = wnd->Render();
    EXPECT_TRUE(Near(image.pixel(x, y), UIEqualizerAc::CurveColor(8)));
}

TEST_F(ResponseChart, MoreRowsThanSlotsAreCut) {
    Open(96);
    // Every point has the same frequency and gain, so the repaint below also meets curves without
    // width. Its pixels are not checked.
    std::vector<double> freq(12 * 512, 1000.0), gain(12 * 512, 1.0);
    std::vector<std::uint8_t> shown(12, 1);
    chart->SetEqCurves(freq.data(), gain.data(), 12, 0, shown.data());
    EXPECT_EQ(chart->GetEqCurveCount(), 8);
    wnd->Render();
    // UIEqualizer answers to the same interface name, so a caller must know which of the two
    // controls it holds before casting the pointer.
    EXPECT_EQ(chart->GetInterface(L"Curve"), static_cast<void*>(chart));
    EXPECT_TRUE(chart->SetAttribute(L"align", L"center"));
    // Only the horizontal flag was set; vertical centring and the single line are the defaults it
    // must leave alone.
    EXPECT_EQ(chart->GetTextStyle(), static_cast<UINT>(DT_CENTER | DT_VCENTER | DT_SINGLELINE));
    EXPECT_FALSE(chart->SetAttribute(L"curvecolor", L"#FF000000"));  // the chart's colours are fixed
}

}  // namespace
