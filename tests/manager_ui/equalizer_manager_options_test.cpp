// An output sent again as the model holds it, the options no layout offers (automatic
// effect, command 3C, noise gate, synchronise) and the curve refresh's second name, against
// the virtual processor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "tests/manager_ui/manager_test_support.h"
#include "toolkit/option_ui.h"

namespace mgrtest {
namespace {

// Runs the manager connected to the virtual processor, so a test can compare three things: the
// commands sent, the state the processor ends in, and the model.
class Options : public ManagerUiTest {
protected:
    void SetUp() override { Open(96); }

    // An option as a host window would hand it over, in the given state.
    static std::unique_ptr<DuiLib::COptionUI> OptionIn(bool selected) {
        // The option belongs to no window, since the handlers need just its state and text. The
        // placeholder text reveals whether a handler rewrote it: the 3C cases expect it untouched.
        auto option = std::make_unique<DuiLib::COptionUI>();
        option->SetText(L"as laid out");
        option->Selected(selected, true);
        return option;
    }
    static std::uint8_t B(int v) { return static_cast<std::uint8_t>(v); }
    // The trim travels as a positive attenuation in whole decibels, with the output number given
    // twice.
    static Cmd Trim(int ch, int attenuationDb) { return Cmd{DSP_SUB_TRIM, {0, 0, B(ch), B(ch), B(attenuationDb)}}; }
    // The frequency is split into two bytes, high byte first: 5000 is 0x1388 and goes as 0x13,
    // 0x88. Filter 1 is the low-pass and filter 2 the high-pass.
    static Cmd Filter(int ch, int filter, int type, int freq, int slope) {
        return Cmd{DSP_SUB_FILTER, {0, 0, B(ch), B(filter), B(type), B(freq >> 8), B(freq & 0xFF), B(slope)}};
    }
    // A band command with the source byte it carries.
    static Cmd EqFrom(int source, int ch, int band, int freq, float q, float gainDb) {
        // Starts from the common band command and replaces the source byte alone, for tests that
        // select an input source.
        Cmd c = Eq(ch, band, freq, q, gainDb);
        c.payload[1] = B(source);
        return c;
    }
    // The processor's output ch holds what the model's output ch holds.
    void ExpectDeviceHolds(int ch) {
        const sim::OutputState o = vp.State().live.outputs[static_cast<std::size_t>(ch)];
        const OutputChannel& m = P().channels[ch];
        // The cast drops the fraction before scaling, as the whole-decibel command does: -12.5 dB
        // becomes -12 and is held as -1200.
        EXPECT_EQ(o.trimHundredths, static_cast<int>(m.gain) * 100) << ch;
        EXPECT_EQ(o.hp.freqHz, m.crossover.getHPFs()) << ch;
        EXPECT_EQ(o.hp.slope, m.crossover.getHPSlope()) << ch;
        EXPECT_EQ(o.hp.type, m.crossover.getHPType()) << ch;
        EXPECT_EQ(o.lp.freqHz, m.crossover.getLPFs()) << ch;
        EXPECT_EQ(o.lp.slope, m.crossover.getLPSlope()) << ch;
        EXPECT_EQ(o.lp.type, m.crossover.getLPType()) << ch;
        for (int b = 0; b < P().GetEqSize(ch); ++b) {
            const EqBand& band = Band(ch, b);
            // The processor has no separate enable flag in this comparison: a disabled band counts
            // as held when its gain there is 0 dB.
            const float gain = band.enable == 1 ? band.gain : 0.0f;
            EXPECT_EQ(o.bands[static_cast<std::size_t>(b)].freqHz, band.freq) << ch << " band " << b;
            // Band gains are held in tenths of a decibel above -18: 0 dB is 180, +12 dB is 300,
            // and -3.5 dB gives 145.
            EXPECT_EQ(o.bands[static_cast<std::size_t>(b)].gain18Tenths, static_cast<int>((gain + 18.0f) * 10.0f + 0.5f))
                << ch << " band " << b;
        }
    }
};

// ---- The options ----

TEST_F(Options, EachOptionSendsItsStateAndTheProcessorTakesIt) {
    using Handler = void (EqualizerManager::*)(DuiLib::COptionUI*);
    // The gate cases send the threshold as a signed byte: 0xC4 is 196 - 256 = -60 and 0x9C is 156
    // - 256 = -100, the values the processor must then hold.
    struct Case {
        const char* what;
        Handler handler;
        bool selected;
        Cmd sent;
        const wchar_t* text;
        std::function<void(sim::ProcessorState&)> before;  // the processor's opposite state
        std::function<bool(const sim::ProcessorState&)> took;
    } cases[] = {
        {"auto on", &EqualizerManager::SetAutoEffect, true, Cmd{DSP_SUB_AUTO_ON, {0, 1}}, L"Auto On",
         [](sim::ProcessorState& s) { s.live.autoOn = 0; }, [](const sim::ProcessorState& s) { return s.live.autoOn == 1; }},
        {"auto off", &EqualizerManager::SetAutoEffect, false, Cmd{DSP_SUB_AUTO_ON, {0, 0}}, L"Auto Off",
         [](sim::ProcessorState& s) { s.live.autoOn = 1; }, [](const sim::ProcessorState& s) { return s.live.autoOn == 0; }},
        {"3C on", &EqualizerManager::SetCmd3C, true, Cmd{DSP_SUB_CMD_3C, {0, 1}}, L"as laid out",
         [](sim::ProcessorState& s) { s.live.value3C = 0; }, [](const sim::ProcessorState& s) { return s.live.value3C == 1; }},
        {"3C off", &EqualizerManager::SetCmd3C, false, Cmd{DSP_SUB_CMD_3C, {0, 0}}, L"as laid out",
         [](sim::ProcessorState& s) { s.live.value3C = 1; }, [](const sim::ProcessorState& s) { return s.live.value3C == 0; }},
        {"gate open", &EqualizerManager::SetNoiseGate, true, Cmd{DSP_SUB_INPUT_THRESHOLD, {0xC4}}, L"${noise_open}",
         [](sim::ProcessorState& s) { s.inputThreshold = -100; },
         [](const sim::ProcessorState& s) { return s.inputThreshold == -60; }},
        {"gate closed", &EqualizerManager::SetNoiseGate, false, Cmd{DSP_SUB_INPUT_THRESHOLD, {0x9C}}, L"${noise_close}",
         [](sim::ProcessorState& s) { s.inputThreshold = -60; },
         [](const sim::ProcessorState& s) { return s.inputThreshold == -100; }},
    };
    // Neither 7 nor -45 is a value that any of the cases sends, so a handler writing its state
    // into the profile would be noticed.
    P().autoEffect = 7;
    P().noiseThreshold = -45;
    for (const Case& c : cases) {
        // Starting from the opposite state means that the final check can only pass if the command
        // arrived and was applied.
        vp.EditState(c.before);
        auto option = OptionIn(c.selected);
        (mgr.get()->*c.handler)(option.get());
        EXPECT_EQ(option->GetRawText(), c.text) << c.what;
        EXPECT_EQ(option->IsSelected(), c.selected) << c.what;
        // Sent returns what has arrived since it was last called, so each pass sees its own
        // command and no earlier one.
        const std::vector<Cmd> sent = Sent();
        EXPECT_EQ(sent, std::vector<Cmd>{c.sent}) << c.what << ": " << Describe(sent);
        EXPECT_TRUE(c.took(vp.State())) << c.what;
        // The profile keeps what the device last reported and what the noise window set.
        EXPECT_EQ(P().autoEffect, 7) << c.what;
        EXPECT_EQ(P().noiseThreshold, -45) << c.what;
    }
}

TEST_F(Options, WhileDisconnectedTheTextsChangeAndNothingIsSent) {
    // Switching the command queue off is how the tests put the device into the state it has
    // without a connection.
    mgr->GetDevice().DisableCmdQueue();
    auto autoEffect = OptionIn(true);
    auto gate = OptionIn(false);
    auto cmd3c = OptionIn(true);
    mgr->SetAutoEffect(autoEffect.get());
    mgr->SetNoiseGate(gate.get());
    mgr->SetCmd3C(cmd3c.get());
    EXPECT_EQ(autoEffect->GetRawText(), L"Auto On");
    EXPECT_EQ(gate->GetRawText(), L"${noise_close}");
    // The queue is back on before Sent is read, so a command that had merely been held back would
    // turn up in the list.
    mgr->GetDevice().EnableCmdQueue();
    EXPECT_TRUE(Sent().empty());
    // Closing the gate would have set -100; the processor still has its starting threshold.
    EXPECT_EQ(vp.State().inputThreshold, -60);
}

TEST_F(Options, NoOptionDoesNothing) {
    mgr->SetAutoEffect(nullptr);
    mgr->SetCmd3C(nullptr);
    mgr->SetNoiseGate(nullptr);
    // Output 1 is valid, so the missing option alone must stop the copy.
    mgr->SetChSync(1, nullptr);
    EXPECT_TRUE(Sent().empty());
}

// ---- One output sent again ----

TEST_F(Options, AnOutputIsSentAgainAsTheModelHoldsIt) {
    const int ch = 2;
    // The selected source must reappear in the source byte of every band command below.
    P().source = 5;
    OutputChannel& out = P().channels[ch];
    // Half a decibel is more than the trim command can carry: 12 is sent, while the model keeps
    // -12.5.
    out.gain = -12.5f;
    out.crossover = FreqDivider(80, 2, 4, 5000, 3, 3);
    out.bypass = 1;  // the equaliser bypassed: the crossover still goes with its slopes
    Band(ch, 0) = EqBand(-3.5f, 2.0f, 25, 1);
    Band(ch, 7) = EqBand(5.0f, 1.2f, 125, 0);  // disabled: the device holds it at 0 dB
    Band(ch, 30) = EqBand(12.0f, 9.0f, 20000, 1);
    // The processor holds something else.
    vp.EditState([](sim::ProcessorState& s) {
        s.live.outputs[2].hp = sim::FilterState{1, 400, 0};
        s.live.outputs[2].lp = sim::FilterState{1, 20000, 0};
        // Position 300 is +12 dB. The disabled band must therefore really be sent as 0 dB; leaving
        // it out would keep this boost.
        s.live.outputs[2].bands[7].gain18Tenths = 300;
        s.live.outputs[2].trimHundredths = -3000;
    });

    mgr->SendChannelConfig(ch);
    const std::vector<Cmd> sent = Sent();
    // The comparison is sensitive to order: the trim, then bands 0 to 30, then the low-pass and
    // the high-pass, 34 commands in all.
    std::vector<Cmd> expected{Trim(ch, 12)};
    for (int b = 0; b < kWideBandCount; ++b) {
        const EqBand& band = Band(ch, b);
        expected.push_back(EqFrom(5, ch, b, band.freq, band.q, band.enable == 1 ? band.gain : 0.0f));
    }
    expected.push_back(Filter(ch, 1, 3, 5000, 3));
    expected.push_back(Filter(ch, 2, 2, 80, 4));
    EXPECT_EQ(sent, expected) << Describe(sent);
    ExpectDeviceHolds(ch);
    // The model is as it was.
    EXPECT_EQ(Band(ch, 7).gain, 5.0f);
    // Sending a disabled band as 0 dB must not write that zero, or a changed flag, back into the
    // model.
    EXPECT_EQ(Band(ch, 7).enable, 0);
    EXPECT_EQ(out.bypass, 1);
    EXPECT_EQ(out.gain, -12.5f);
}

TEST_F(Options, ANarrowOutputSendsItsElevenBandsAndNoOutputNothing) {
    mgr->SendChannelConfig(7);
    std::vector<Cmd> sent = Sent();
    // One trim, eleven bands and two filter halves make 14 commands. The trim comes first, which
    // is why the bands are read from index 1 on.
    ASSERT_EQ(sent.size(), 1u + kNarrowBandCount + 2u) << Describe(sent);
    for (int b = 0; b < kNarrowBandCount; ++b) EXPECT_EQ(sent[1 + b].payload[3], b);
    ExpectDeviceHolds(7);
    // The nearest indexes on either side of the valid outputs 0 to 7.
    for (int ch : {-1, 8}) {
        mgr->SendChannelConfig(ch);
        EXPECT_TRUE(Sent().empty()) << ch;
    }
    mgr->GetDevice().DisableCmdQueue();
    mgr->SendChannelConfig(3);
    mgr->GetDevice().EnableCmdQueue();
    EXPECT_TRUE(Sent().empty());
}

// ---- Synchronise ----

TEST_F(Options, SynchronisingCopiesTheOutputToEveryOtherAndSendsEachWhole) {
    // The sender is not the current output, which is 0, so the copy also has to refresh the rows
    // and the curve on display.
    const int from = 1;
    OutputChannel& src = P().channels[from];
    src.gain = -20.0f;
    src.crossover = FreqDivider(150, 1, 2, 8000, 2, 4);
    src.bypass = 0;
    // Neighbouring bands differ in gain, from -3 to +3 dB, and every band has its own frequency,
    // so a copy that slipped by one band would show.
    for (int b = 0; b < kWideBandCount; ++b) Band(from, b) = EqBand(static_cast<float>(b % 7) - 3.0f, 1.5f, 30 + 60 * b, 1);
    // Band 4 stores 1 dB but is off. Receivers must take over both the gain and the flag, while
    // the processor gets 0 dB.
    Band(from, 4).enable = 0;
    // What the copy leaves: mute, delay and phase of the receivers.
    P().channels[5].mute = 1;
    P().channels[5].delay = 2.5f;
    P().channels[5].phase = 0;

    auto option = OptionIn(true);
    mgr->SetChSync(from, option.get());
    const std::vector<Cmd> sent = Sent();
    for (int k = 0; k < kOutputCount; ++k) {
        if (k == from) continue;
        const OutputChannel& c = P().channels[k];
        EXPECT_EQ(c.gain, -20.0f) << k;
        EXPECT_EQ(c.bypass, 0) << k;
        EXPECT_EQ(c.crossover.getHPFs(), 150) << k;
        EXPECT_EQ(c.crossover.getLPSlope(), 4) << k;
        // The loop ends at the receiver's own band count, so an output of eleven bands is compared
        // with the sender's first eleven.
        for (int b = 0; b < P().GetEqSize(k); ++b) {
            EXPECT_EQ(Band(k, b).gain, Band(from, b).gain) << k << " band " << b;
            EXPECT_EQ(Band(k, b).freq, Band(from, b).freq) << k << " band " << b;
            EXPECT_EQ(Band(k, b).enable, Band(from, b).enable) << k << " band " << b;
        }
        // The model has just been matched with the sender, so this second step extends the proof
        // from the model to the processor.
        ExpectDeviceHolds(k);
        EXPECT_EQ(vp.State().live.outputs[static_cast<std::size_t>(k)].peqBypass, 0) << k;
        EXPECT_EQ(Text(Fmt(L"edit_ch_volume_%d", k)), L"-20dB") << k;
        // Each receiver's trim reached the device.
        EXPECT_NE(std::find(sent.begin(), sent.end(), Trim(k, 20)), sent.end()) << k;
    }
    EXPECT_EQ(P().channels[5].mute, 1);
    EXPECT_EQ(P().channels[5].delay, 2.5f);
    EXPECT_EQ(P().channels[5].phase, 0);
    // The sending output itself sends nothing.
    for (const Cmd& c : sent) EXPECT_NE(c.payload[2], from) << Describe({c});
    // The current output (output 1) shows its new bands and crossover.
    EXPECT_EQ(P().currChannel, 0);
    // Band 1 was given 1 % 7 - 3 = -2 dB.
    EXPECT_EQ(Text(L"eq_gain_1"), L"-2.0");
    EXPECT_EQ(Text(L"hp_freq"), L"150Hz");
    EXPECT_EQ(Curve()->GetHpFreq(), 150);
}

TEST_F(Options, AnUnselectedSynchroniseOptionChangesNothing) {
    // Output 1 is made different from the others, so an unwanted copy would change output 0
    // visibly.
    P().channels[1].gain = -20.0f;
    Band(1, 3).gain = 6.0f;
    auto option = OptionIn(false);
    mgr->SetChSync(1, option.get());
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(P().channels[0].gain, 0.0f);
    EXPECT_EQ(Band(0, 3).gain, 0.0f);
    auto on = OptionIn(true);
    // The option is selected here, so the output number alone must stop the call.
    mgr->SetChSync(8, on.get());
    mgr->SetChSync(-1, on.get());
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(P().channels[0].gain, 0.0f);
}

// ---- The curve refresh's second name ----

TEST_F(Options, TheSecondRefreshShowsWhatUpdateEqualizerShows) {
    Band(0, 12) = EqBand(9.0f, 2.0f, 250, 1);
    P().channels[0].bypass = 0;
    P().channels[0].crossover = FreqDivider(60, 1, 2, 12000, 1, 2);
    // No band is selected yet, so the 12 found below can only come from the refresh.
    ASSERT_EQ(Curve()->GetCurrentBand(), -1);
    mgr->RefreshEqualizer(12);
    EXPECT_EQ(Curve()->GetCurrentBand(), 12);
    ASSERT_EQ(Curve()->GetBandCount(), kWideBandCount);
    EXPECT_EQ(Curve()->GetEqData()[12].gain, 9.0f);
    EXPECT_EQ(Curve()->GetHpFreq(), 60);
    EXPECT_EQ(Curve()->GetLpFreq(), 12000);
    // The curve now holds the boost at 250 Hz (grid point nearest it) and the crossover.
    double at250 = -1000.0;
    // The logarithmic grid need not have a point at exactly 250 Hz, so the closest one is looked
    // up.
    double nearest = 1e9;
    for (int j = 0; j < kCurvePoints; ++j) {
        const double d = std::fabs(P().curveFreq[0][j] - 250.0);
        if (d < nearest) {
            nearest = d;
            at250 = P().curveGain[0][j];
        }
    }
    // The tolerance leaves room for the grid point's distance from 250 Hz and for the small loss
    // from the crossover at 60 and 12000 Hz.
    EXPECT_NEAR(at250, 9.0, 0.2);
    // A copy is needed because UpdateEqualizer writes its result into the same array. The two
    // calls must then agree exactly at every point.
    const std::vector<double> after(&P().curveGain[0][0], &P().curveGain[0][0] + kCurvePoints);
    mgr->UpdateEqualizer(12);
    EXPECT_EQ(std::vector<double>(&P().curveGain[0][0], &P().curveGain[0][0] + kCurvePoints), after);
    // Refreshing is display work: neither name may send anything, even while connected.
    EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace mgrtest
