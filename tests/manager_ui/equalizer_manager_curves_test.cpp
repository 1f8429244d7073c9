// The outputs' response curves against the filter mathematics, and what the curve control
// and the band rows show of them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "manager/filter_math.h"
#include "tests/manager_ui/manager_test_support.h"

namespace mgrtest {
namespace {

// The straightforward evaluation: each crossover half and each band on its own, in dB.
std::vector<double> Expected(const Profile& p, int ch, bool bypassed) {
    // The part buffer is scratch: each filter call overwrites it, and its values are then added
    // into total. Adding is right because decibel values of filters in series sum up.
    std::vector<double> grid(kCurvePoints), part(kCurvePoints), total(kCurvePoints, 0.0);
    MakeLogFrequencyGrid(48000.0, kCurvePoints, grid.data());
    const FreqDivider& x = p.channels[ch].crossover;
    // A half that is off is skipped and adds nothing. The first argument of CalcCrossoverResponse
    // picks the half: 2 for the high-pass, 1 for the low-pass below.
    if (!x.getHPBypass()) {
        CalcCrossoverResponse(2, x.getHPFs(), x.getHPSlope(), x.getHPType(), kCurvePoints, grid.data(), part.data());
        for (int j = 0; j < kCurvePoints; ++j) total[j] += part[j];
    }
    if (!x.getLPBypass()) {
        CalcCrossoverResponse(1, x.getLPFs(), x.getLPSlope(), x.getLPType(), kCurvePoints, grid.data(), part.data());
        for (int j = 0; j < kCurvePoints; ++j) total[j] += part[j];
    }
    const EqBand* bands = p.GetEqBands(ch);
    for (int i = 0; i < p.GetEqSize(ch); ++i) {
        // A bypassed output or a disabled band is evaluated at 0 dB instead of being skipped. Just
        // the value 1 counts as enabled.
        const double gain = (bypassed || bands[i].enable != 1) ? 0.0 : bands[i].gain;
        CalcPeakingResponse(48000.0, bands[i].freq, gain, bands[i].q, grid.data(), part.data(), kCurvePoints);
        for (int j = 0; j < kCurvePoints; ++j) total[j] += part[j];
    }
    return total;
}

// Largest gap in dB over the whole curve. It reads the curve stored in the profile, so the manager
// must have computed that output before the call.
double MaxDifference(const Profile& p, int ch, const std::vector<double>& expected) {
    double worst = 0.0;
    for (int j = 0; j < kCurvePoints; ++j) worst = std::fmax(worst, std::fabs(p.curveGain[ch][j] - expected[j]));
    return worst;
}

class ManagerCurves : public ManagerUiTest {
protected:
    // Opened without a connection: these tests read the profile and the controls, so no processor
    // has to answer.
    void SetUp() override { Open(96, ManagerLayout(), false); }
};

TEST_F(ManagerCurves, MatchTheMathematicsWithinANanoDecibel) {
    // FreqDivider takes frequency, type and slope of the high-pass, then the same for the
    // low-pass; slope 0 turns a half off. EqBand takes gain, Q, frequency and the enable flag.
    struct Case {
        const char* what;
        int ch;
        FreqDivider crossover;
        std::vector<EqBand> bands;  // bands 0.. of the output; the rest stay flat
        bool bypassed;
    } cases[] = {
        {"all flat, both halves off", 0, FreqDivider(20, 1, 0, 20000, 1, 0), {}, false},
        {"high-pass only", 1, FreqDivider(80, 1, 3, 20000, 1, 0), {}, false},
        {"low-pass Linkwitz-Riley odd slope", 2, FreqDivider(20, 1, 0, 2000, 2, 3), {}, false},
        {"Bessel both, 8th order", 3, FreqDivider(100, 3, 8, 8000, 3, 8),
         {EqBand(6.0f, 1.0f, 1000, 1), EqBand(-12.0f, 9.0f, 31, 1)}, false},
        {"bands and a disabled one", 4, FreqDivider(20, 3, 0, 20000, 3, 0),
         {EqBand(3.0f, 2.0f, 100, 1), EqBand(-6.0f, 0.5f, 5000, 0), EqBand(12.0f, 4.0f, 16000, 1)}, false},
        {"bypassed: the crossover alone", 5, FreqDivider(70, 3, 3, 320, 3, 2),
         {EqBand(5.0f, 1.0f, 250, 1), EqBand(-3.0f, 3.0f, 2500, 1)}, true},
        {"11 bands, every one cut", 6, FreqDivider(30, 1, 4, 50, 1, 2),
         std::vector<EqBand>(11, EqBand(-18.0f, 0.5f, 63, 1)), false},
    };
    // Each case has an output of its own, 0 to 6, so no case disturbs another and the checks after
    // the loop can still read the bands of outputs 4 and 5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile& p = P();
        p.channels[c.ch].crossover = c.crossover;
        for (std::size_t i = 0; i < c.bands.size(); ++i) Band(c.ch, static_cast<int>(i)) = c.bands[i];
        p.channels[c.ch].bypass = c.bypassed ? 1 : 0;
        // The bypass goes in as an argument, and the line above stores the same value in the
        // profile so that the two agree.
        mgr->CalcChannelResponse(c.ch, c.bypassed);
        EXPECT_LT(MaxDifference(p, c.ch, Expected(p, c.ch, c.bypassed)), 1e-9);
        // Exact equality, because every output is expected on the same frequency grid. Output 0
        // serves as the reference, and the first case has just computed it.
        for (int j = 0; j < kCurvePoints; ++j) ASSERT_EQ(p.curveFreq[c.ch][j], p.curveFreq[0][j]);
    }
    // Flat everywhere, exactly.
    for (int j = 0; j < kCurvePoints; ++j) ASSERT_EQ(P().curveGain[0][j], 0.0) << j;
    // The stored gains of the bypassed and the disabled band stay.
    EXPECT_FLOAT_EQ(Band(5, 0).gain, 5.0f);
    // This band was drawn as 0 dB since its enable flag is 0, yet the model must keep -6 dB for
    // when it is enabled again.
    EXPECT_FLOAT_EQ(Band(4, 1).gain, -6.0f);
}

TEST_F(ManagerCurves, ABypassedOutputShowsItsBandsFlatAndKeepsTheirGains) {
    Band(1, 3) = EqBand(4.5f, 2.0f, 40, 1);
    Band(1, 20) = EqBand(-2.0f, 2.0f, 2000, 1);
    P().channels[1].bypass = 1;
    // Selecting the output is what recomputes its curve and refills the band rows; the direct
    // writes to the profile above show nowhere until then.
    Click(L"ch_enable_1");
    ASSERT_EQ(P().currChannel, 1);
    EXPECT_LT(MaxDifference(P(), 1, Expected(P(), 1, true)), 1e-9);
    UIEqualizer* curve = Curve();
    ASSERT_EQ(curve->GetBandCount(), 31);
    // Bands 3 and 20 hold 4.5 and -2 dB, so a row that ignored the bypass would fail here. The
    // other rows are flat anyway.
    for (int i = 0; i < 31; ++i) {
        EXPECT_EQ(curve->GetEqData()[i].gain, 0.0f) << i;
        EXPECT_EQ(Edit(L"eq_gain_%d", i)->GetText(), L"0.0") << i;
        EXPECT_EQ(Slider(i)->GetValue(), 0) << i;
        EXPECT_FALSE(PtEnable(i)->IsSelected()) << i;
    }
    // The bypass flattens gains alone: the band handed to the curve control keeps its frequency.
    EXPECT_EQ(curve->GetEqData()[3].freq, 40);
    // The button names the action it offers, not the present state: restore while bypassed, bypass
    // while active.
    EXPECT_EQ(C(L"btn_bypass")->GetRawText(), L"${restore_eq}");
    // Lifting the bypass (as the bypass button does) brings the stored gains back.
    P().channels[1].bypass = 0;
    // Output 1 is already the current one, so this relies on a click on the selected output
    // refreshing the rows again.
    Click(L"ch_enable_1");
    EXPECT_EQ(Edit(L"eq_gain_%d", 3)->GetText(), L"4.5");
    // Sliders count tenths of a decibel, so 4.5 dB is position 45.
    EXPECT_EQ(Slider(3)->GetValue(), 45);
    EXPECT_TRUE(PtEnable(3)->IsSelected());
    EXPECT_FLOAT_EQ(curve->GetEqData()[20].gain, -2.0f);
    EXPECT_EQ(C(L"btn_bypass")->GetRawText(), L"${bypass_eq}");
    EXPECT_LT(MaxDifference(P(), 1, Expected(P(), 1, false)), 1e-9);
}

TEST_F(ManagerCurves, ADisabledBandShowsZeroAndAFlatEnabledBandIsNotLit) {
    Band(0, 5) = EqBand(3.0f, 5.8f, 63, 0);
    Band(0, 6) = EqBand(0.0f, 5.8f, 80, 1);
    // Init leaves output 1 showing its equaliser as bypassed. With the bypass lifted, the zero in
    // row 5 can come from the enable flag alone.
    P().channels[0].bypass = 0;
    Click(L"ch_enable_0");
    EXPECT_EQ(Curve()->GetEqData()[5].gain, 0.0f);
    EXPECT_EQ(Edit(L"eq_gain_%d", 5)->GetText(), L"0.0");
    EXPECT_FALSE(PtEnable(5)->IsSelected());
    // Band 6 is enabled but holds 0 dB. The row's button lights for a band that has an effect, so
    // both the flag and a gain other than zero are needed.
    EXPECT_FALSE(PtEnable(6)->IsSelected());
    EXPECT_FLOAT_EQ(Band(0, 5).gain, 3.0f);
    for (int j = 0; j < kCurvePoints; ++j) ASSERT_EQ(P().curveGain[0][j], 0.0) << j;
}

TEST_F(ManagerCurves, AnElevenBandOutputDisablesTheRowsItLacks) {
    Band(7, 2) = EqBand(2.0f, 3.0f, 31, 1);
    P().channels[7].bypass = 0;
    // In graphic mode the frequency and Q edits are disabled for every band. Parametric mode is
    // needed for the checks below to tell present rows from lacking ones.
    Parametric();
    Click(L"ch_enable_7");
    ASSERT_EQ(P().currChannel, 7);
    EXPECT_EQ(Curve()->GetBandCount(), 11);
    for (int i = 0; i < 31; ++i) {
        // Bands 0 to 10 exist on this output; rows 11 to 30 have nothing behind them.
        const bool has = i < 11;
        EXPECT_EQ(Edit(L"eq_freq_%d", i)->IsEnabled(), has) << i;
        EXPECT_EQ(Edit(L"eq_q_%d", i)->IsEnabled(), has) << i;
        EXPECT_EQ(Edit(L"eq_gain_%d", i)->IsEnabled(), has) << i;
        EXPECT_EQ(Slider(i)->IsEnabled(), has) << i;
        EXPECT_EQ(PtEnable(i)->IsEnabled(), has) << i;
        // Rows without a band are disabled but not hidden, so the row layout is the same for all
        // outputs.
        EXPECT_TRUE(Edit(L"eq_freq_%d", i)->IsVisible()) << i;
        if (has) continue;
        EXPECT_EQ(Edit(L"eq_freq_%d", i)->GetText(), L"0") << i;
        EXPECT_EQ(Edit(L"eq_q_%d", i)->GetText(), L"0") << i;
        EXPECT_EQ(Edit(L"eq_gain_%d", i)->GetText(), L"0.0") << i;
        EXPECT_EQ(Slider(i)->GetValue(), 0) << i;
        EXPECT_FALSE(PtEnable(i)->IsSelected()) << i;
    }
    EXPECT_EQ(Edit(L"eq_freq_%d", 10)->GetText(), L"200");
    EXPECT_EQ(Edit(L"eq_gain_%d", 2)->GetText(), L"2.0");
    // Typing into a row the output lacks changes nothing.
    Ui().Type(Edit(L"eq_gain_%d", 10), "1.0", Qt::Key_Tab);
    // Index 10 is the last of the eleven bands, so this row is live and the typed 1.0 is stored.
    EXPECT_FLOAT_EQ(Band(7, 10).gain, 1.0f);
    // Direct calls get past the disabled controls, so the manager itself has to cope with index 20
    // on an output of eleven bands.
    mgr->SetChEqEdit(20);
    mgr->SetChEqSlider(20);
    EXPECT_FLOAT_EQ(Band(7, 2).gain, 2.0f);
}

// The partner's curve follows an edit of the current output only while linking is on.
TEST_F(ManagerCurves, ThePartnerIsRecomputedOnlyWhenLinked) {
    struct Case {
        int linkMode;
        int partnerEntry;
        bool recomputed;
    } cases[] = {{1, 1, true}, {0, 1, false}, {1, -1, false}};
    // Linking needs both the mode switched on and a partner entry: mode 0 with partner 1, or mode
    // 1 with entry -1, must leave output 1's curve alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "link " << c.linkMode << " entry " << c.partnerEntry);
        P().linkMode = c.linkMode;
        P().linkOutputs[0] = c.partnerEntry;
        P().linkOutputs[1] = c.partnerEntry == -1 ? -1 : 0;
        // A partner band changed behind the manager's back: its curve is stale until recomputed.
        Band(1, 10) = EqBand(6.0f, 2.0f, 160, 1);
        P().channels[1].bypass = 0;
        // 99 dB is far from any value these bands can give, so a point still at 99 proves that the
        // curve was not computed again.
        for (int j = 0; j < kCurvePoints; ++j) P().curveGain[1][j] = 99.0;
        Click(L"ch_enable_0");
        mgr->UpdateEqualizer(-1);
        if (c.recomputed) EXPECT_LT(MaxDifference(P(), 1, Expected(P(), 1, false)), 1e-9);
        else EXPECT_EQ(P().curveGain[1][200], 99.0);
    }
}

TEST_F(ManagerCurves, ShowingAnOutputComputesItAndHandsTheFlagsOver) {
    Band(3, 12) = EqBand(-4.0f, 1.5f, 1000, 1);
    P().channels[3].bypass = 0;
    // The marker value makes sure that the match below comes from the click and not from an
    // earlier computation.
    for (int j = 0; j < kCurvePoints; ++j) P().curveGain[3][j] = 99.0;
    Click(L"ch_show_3");
    EXPECT_EQ(P().showChEqualizer[3], 1);
    EXPECT_LT(MaxDifference(P(), 3, Expected(P(), 3, false)), 1e-9);
    Click(L"ch_show_3");
    EXPECT_EQ(P().showChEqualizer[3], 0);
    // Selecting another output shows each output's flag without a selection notice.
    P().showChEqualizer[5] = 1;
    // The flag of output 5 was written straight into the profile, so its button can only learn of
    // it through the refresh that a selection brings.
    Click(L"ch_enable_2");
    EXPECT_TRUE(wnd->FindAs<DuiLib::COptionUI>(L"ch_show_5")->IsSelected());
    EXPECT_FALSE(wnd->FindAs<DuiLib::COptionUI>(L"ch_show_3")->IsSelected());
}

// A stored gain beyond the slider's range (from a file or the device) puts the slider at
// its end instead of leaving it where the previous output had it.
TEST_F(ManagerCurves, ARowSliderFollowsAGainBeyondItsRange) {
    Band(1, 4) = EqBand(-9.0f, 5.8f, 50, 1);
    P().channels[1].bypass = 0;
    Click(L"ch_enable_1");
    // This puts the slider at -90 first. If the next value were refused instead of limited, the
    // slider would stay there and the test would see it.
    ASSERT_EQ(Slider(4)->GetValue(), -90);
    Band(2, 4) = EqBand(15.0f, 5.8f, 50, 1);
    P().channels[2].bypass = 0;
    Click(L"ch_enable_2");
    // 15 dB would be position 150; the range ends at 120. The edit still shows the full stored
    // gain.
    EXPECT_EQ(Slider(4)->GetValue(), 120);
    EXPECT_EQ(Edit(L"eq_gain_%d", 4)->GetText(), L"15.0");
}

TEST_F(ManagerCurves, BandsOutsideTheDesignRangeAreLeftOutOfTheCurve) {
    Band(2, 0) = EqBand(6.0f, 0.0f, 1000, 1);       // Q 0
    Band(2, 1) = EqBand(6.0f, 2.0f, 0, 1);          // 0 Hz
    Band(2, 2) = EqBand(6.0f, 2.0f, 30000, 1);      // beyond half the sample rate
    // A NaN gain that got into the sum would turn curve points into NaN, which never compares
    // equal to 0.0.
    Band(2, 3) = EqBand(NAN, 2.0f, 500, 1);
    mgr->CalcChannelResponse(2, false);
    for (int j = 0; j < kCurvePoints; ++j) ASSERT_EQ(P().curveGain[2][j], 0.0) << j;
}

}  // namespace
}  // namespace mgrtest
