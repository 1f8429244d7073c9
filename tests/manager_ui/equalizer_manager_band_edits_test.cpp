// Equaliser editing through real mouse and key input, against the virtual processor: the
// commands each edit sends (payloads and order), the processor's state afterwards, and the
// edits that must change nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/manager_ui/manager_test_support.h"

namespace mgrtest {
namespace {

constexpr float kQ = 5.8f;

class EqEdit : public ManagerUiTest {
protected:
    void SetUp() override { Open(96); }

    // Stores bands of an output and shows it (a click on its output button), then forgets
    // what the refresh sent (nothing) so each test sees only its own edit.
    void Show(int ch) {
        Click(Fmt(L"ch_enable_%d", ch));
        EXPECT_EQ(P().currChannel, ch);
        EXPECT_TRUE(Sent().empty());
    }
    // The band's point on the curve control.
    QPoint Point(int band) {
        Layout();
        return Q(Curve()->GetBandPoint(band));
    }
    const sim::EqBandState& Device(int ch, int band) {
        mState = vp.State();
        return mState.live.outputs[ch].bands[band];
    }
    static std::uint16_t Wire(float gainDb) {
        const float g = gainDb + 18.0f;
        return static_cast<std::uint16_t>(static_cast<int>(g) * 10 + static_cast<int>(g * 10.0f) % 10);
    }
    int Notices(const std::wstring& what) {
        int n = 0;
        for (const std::wstring& s : wnd->notices) n += s == what ? 1 : 0;
        return n;
    }

    sim::ProcessorState mState;
};

TEST_F(EqEdit, ABandDragSendsTheBandAndLiftsTheBypass) {
    // Graphic mode: the point moves in gain only. The reset output is bypassed and flat.
    ASSERT_EQ(P().channels[0].bypass, 1);
    const QPoint p = Point(10);
    Drag(p, QPoint(p.x() + 25, p.y() - 40), 4);
    const EqBand& band = Band(0, 10);
    ASSERT_GT(band.gain, 1.0f);
    EXPECT_EQ(band.freq, 200);
    EXPECT_EQ(band.enable, 1);
    EXPECT_FLOAT_EQ(band.gain, Curve()->GetEqData()[10].gain);
    EXPECT_EQ(P().channels[0].bypass, 0);

    const std::vector<Cmd> sent = Sent();
    ASSERT_EQ(sent.size(), 5u) << Describe(sent);  // four moves; the release changes nothing
    EXPECT_EQ(sent[1], Bypass(0, 0));
    for (std::size_t k : {0u, 2u, 3u, 4u}) {
        ASSERT_EQ(sent[k].sub, DSP_SUB_EQ);
        EXPECT_EQ(std::vector<std::uint8_t>(sent[k].payload.begin(), sent[k].payload.begin() + 8),
                  (std::vector<std::uint8_t>{0, 0, 0, 10, 0, 200, 5, 8}));
    }
    EXPECT_EQ(sent[4], Eq(0, 10, 200, kQ, band.gain));
    // Each move sent a higher gain.
    EXPECT_LT(sent[0].payload[8] * 10 + sent[0].payload[9], sent[4].payload[8] * 10 + sent[4].payload[9]);

    const sim::EqBandState& dev = Device(0, 10);
    EXPECT_EQ(dev.freqHz, 200);
    EXPECT_EQ(dev.qHundredths, 580);
    EXPECT_EQ(dev.gain18Tenths, Wire(band.gain));
    EXPECT_EQ(mState.live.outputs[0].peqBypass, 0);

    // The row shows the drag; the bypass button offers to bypass.
    EXPECT_EQ(Edit(L"eq_gain_%d", 10)->GetText(), FormatText(L"%.1f", static_cast<double>(band.gain)));
    EXPECT_EQ(Slider(10)->GetValue(), static_cast<int>(band.gain * 10.0f));
    EXPECT_TRUE(PtEnable(10)->IsSelected());
    EXPECT_EQ(C(L"btn_bypass")->GetRawText(), L"${bypass_eq}");
}

TEST_F(EqEdit, DraggingTheLastBandBackToZeroBypassesTheOutput) {
    Band(0, 10).gain = 3.0f;
    P().channels[0].bypass = 0;
    Show(0);
    const QPoint p = Point(10);
    Drag(p, QPoint(p.x(), Curve()->GainToY(0.0f)), 2);
    ASSERT_EQ(Band(0, 10).gain, 0.0f);
    const std::vector<Cmd> sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), Bypass(0, 1)) << Describe(sent);
    EXPECT_EQ(sent[sent.size() - 2], Eq(0, 10, 200, kQ, 0.0f));
    EXPECT_EQ(P().channels[0].bypass, 1);
    EXPECT_EQ(C(L"btn_bypass")->GetRawText(), L"${restore_eq}");
    EXPECT_EQ(vp.State().live.outputs[0].peqBypass, 1);
}

TEST_F(EqEdit, TypedTextsAreReadCheckedAndShownAsTaken) {
    Band(0, 8) = EqBand(2.0f, kQ, 125, 1);
    P().channels[0].bypass = 0;
    Parametric();
    Show(0);
    struct Case {
        const wchar_t* edit;
        const char* typed;
        const wchar_t* shown;
        int freq;
        float q;
        float gain;
        bool sends;
    } cases[] = {
        {L"eq_freq_%d", "1k2", L"1200", 1200, kQ, 2.0f, true},
        {L"eq_freq_%d", "1.2k", L"1000", 1000, kQ, 2.0f, true},
        {L"eq_freq_%d", "50000", L"1000", 1000, kQ, 2.0f, false},       // out of range: the stored one
        {L"eq_freq_%d", "abc", L"1000", 1000, kQ, 2.0f, false},
        {L"eq_freq_%d", "4294967496", L"1000", 1000, kQ, 2.0f, false},  // saturates, never wraps to 200
        {L"eq_freq_%d", "19", L"1000", 1000, kQ, 2.0f, false},
        {L"eq_q_%d", "12", L"9.00", 1000, 9.0f, 2.0f, true},
        {L"eq_q_%d", "0.1", L"0.50", 1000, 0.5f, 2.0f, true},
        {L"eq_q_%d", "nan", L"0.50", 1000, 0.5f, 2.0f, false},          // reads 0, held to 0.5
        {L"eq_q_%d", "2.5", L"2.50", 1000, 2.5f, 2.0f, true},
        {L"eq_gain_%d", "-25", L"-18.0", 1000, 2.5f, -18.0f, true},     // below range: clamped, rewritten
        {L"eq_gain_%d", "2.55", L"2.55", 1000, 2.5f, 2.55f, true},      // in range: kept as typed
        {L"eq_gain_%d", "2.55", L"2.55", 1000, 2.5f, 2.55f, false},     // the same again
        {L"eq_gain_%d", "13", L"12.0", 1000, 2.5f, 12.0f, true},
        {L"eq_gain_%d", "inf", L"0.0", 1000, 2.5f, 0.0f, true},         // no finite number: 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed);
        Ui().Type(Edit(c.edit, 8), QString::fromLatin1(c.typed), Qt::Key_Tab);
        EXPECT_EQ(Edit(c.edit, 8)->GetText(), c.shown);
        const EqBand& b = Band(0, 8);
        EXPECT_EQ(b.freq, c.freq);
        EXPECT_FLOAT_EQ(b.q, c.q);
        EXPECT_FLOAT_EQ(b.gain, c.gain);
        EXPECT_TRUE(std::isfinite(b.gain) && std::isfinite(b.q));
        const std::vector<Cmd> sent = Sent();
        if (!c.sends) {
            EXPECT_TRUE(sent.empty()) << Describe(sent);
            continue;
        }
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), Eq(0, 8, c.freq, c.q, c.gain)) << Describe(sent);
    }
    // The last case set the output's only gain to 0: it is bypassed now, the bypass command
    // going before the band's.
    EXPECT_EQ(P().channels[0].bypass, 1);
    const sim::EqBandState& dev = Device(0, 8);
    EXPECT_EQ(dev.freqHz, 1000);
    EXPECT_EQ(dev.qHundredths, 250);
    EXPECT_EQ(dev.gain18Tenths, 180);
    EXPECT_EQ(mState.live.outputs[0].peqBypass, 1);
}

TEST_F(EqEdit, ANanGainIsTakenAsZero) {
    Band(0, 4) = EqBand(3.0f, kQ, 50, 1);
    Band(0, 6) = EqBand(1.0f, kQ, 80, 1);
    P().channels[0].bypass = 0;
    Show(0);
    Ui().Type(Edit(L"eq_gain_%d", 4), "nan", Qt::Key_Tab);
    EXPECT_EQ(Edit(L"eq_gain_%d", 4)->GetText(), L"0.0");
    EXPECT_EQ(Band(0, 4).gain, 0.0f);
    EXPECT_FALSE(PtEnable(4)->IsSelected());
    EXPECT_EQ(Sent(), (std::vector<Cmd>{Eq(0, 4, 50, kQ, 0.0f)}));  // band 6 keeps the output active
    EXPECT_EQ(P().channels[0].bypass, 0);
}

TEST_F(EqEdit, FrequencyStepKeysFollowTheLogarithmicSteps) {
    Parametric();
    struct Case {
        int from;
        Qt::Key key;
        int to;  // equal to from: no step
    } cases[] = {
        {20, Qt::Key_Up, 21}, {21, Qt::Key_Up, 22}, {1000, Qt::Key_Up, 1026}, {1000, Qt::Key_Down, 957},
        {20000, Qt::Key_Up, 20000}, {20, Qt::Key_Down, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << (c.key == Qt::Key_Up ? " up" : " down"));
        Band(0, 12) = EqBand(1.0f, kQ, c.from, 1);
        P().channels[0].bypass = 0;
        Show(0);
        Ui().Key(Edit(L"eq_freq_%d", 12), c.key);
        EXPECT_EQ(Band(0, 12).freq, c.to);
        EXPECT_EQ(Edit(L"eq_freq_%d", 12)->GetText(), FormatText(L"%d", c.to));
        const std::vector<Cmd> sent = Sent();
        if (c.to == c.from) EXPECT_TRUE(sent.empty()) << Describe(sent);
        else EXPECT_EQ(sent, (std::vector<Cmd>{Eq(0, 12, c.to, kQ, 1.0f)})) << Describe(sent);
        // Leave the band rows before the next case changes the band behind the manager.
        Click(L"btn_advance");
        EXPECT_TRUE(Sent().empty());
    }
}

TEST_F(EqEdit, QAndGainStepKeysStopAtTheirLimits) {
    Parametric();
    Band(0, 3) = EqBand(12.0f, 9.0f, 40, 1);
    P().channels[0].bypass = 0;
    Show(0);
    Ui().Key(Edit(L"eq_q_%d", 3), Qt::Key_Up);      // at 9.00
    Ui().Key(Edit(L"eq_gain_%d", 3), Qt::Key_Up);   // at the slider's top
    EXPECT_TRUE(Sent().empty());
    Ui().Key(Edit(L"eq_q_%d", 3), Qt::Key_Down);
    EXPECT_FLOAT_EQ(Band(0, 3).q, 8.95f);
    EXPECT_EQ(Edit(L"eq_q_%d", 3)->GetText(), L"8.95");
    Ui().Key(Edit(L"eq_gain_%d", 3), Qt::Key_Down);
    EXPECT_FLOAT_EQ(Band(0, 3).gain, 11.9f);
    EXPECT_EQ(Edit(L"eq_gain_%d", 3)->GetText(), L"11.9");
    EXPECT_EQ(Sent(), (std::vector<Cmd>{Eq(0, 3, 40, 8.95f, 12.0f), Eq(0, 3, 40, 8.95f, 11.9f)}));
}

// The gain step starts from the gain the row shows: a disabled band's row shows 0.0.
TEST_F(EqEdit, TheGainStepOfADisabledBandStartsFromZero) {
    Band(0, 9) = EqBand(3.0f, kQ, 125, 0);
    Band(0, 2) = EqBand(1.0f, kQ, 31, 1);
    P().channels[0].bypass = 0;
    Show(0);
    ASSERT_EQ(Edit(L"eq_gain_%d", 9)->GetText(), L"0.0");
    Ui().Key(Edit(L"eq_gain_%d", 9), Qt::Key_Up);
    EXPECT_EQ(Edit(L"eq_gain_%d", 9)->GetText(), L"0.1");
    EXPECT_FLOAT_EQ(Band(0, 9).gain, 0.1f);
    EXPECT_EQ(Band(0, 9).enable, 1);
    EXPECT_EQ(Sent(), (std::vector<Cmd>{Eq(0, 9, 125, kQ, 0.1f)}));
}

// A hover over a band, a press and release in place, and a focus pass through a row report
// the band as shown: nothing is stored or sent, and hidden gains stay.
TEST_F(EqEdit, HoverAndFocusPassesKeepGainsAndSendNothing) {
    struct Case {
        const char* what;
        bool bypassed;
        bool linked;
    } cases[] = {{"a disabled band", false, false}, {"a bypassed output", true, false},
                 {"a bypassed linked output", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Band(0, 9) = EqBand(3.0f, kQ, 125, 0);
        Band(0, 2) = EqBand(1.0f, kQ, 31, 1);
        Band(1, 5) = EqBand(-2.0f, kQ, 63, 1);
        P().channels[0].bypass = c.bypassed ? 1 : 0;
        P().channels[1].bypass = c.bypassed ? 1 : 0;
        P().linkMode = c.linked ? 1 : 0;
        P().linkOutputs[0] = 1;
        P().linkOutputs[1] = 0;
        Show(0);
        const int before = Notices(L"equalizer_eq equalizer");
        MouseTo(QPoint(Point(9).x(), Curve()->GetPlotRect().top + 2), false);
        for (int band : {9, 2}) {
            MouseTo(Point(band), false);
            Press(Point(band));
            Release(Point(band));
        }
        EXPECT_GE(Notices(L"equalizer_eq equalizer"), before + 2);  // the hovers were reported
        for (int band : {9, 2}) {
            Click(Edit(L"eq_gain_%d", band));
            Ui().Key(Edit(L"eq_gain_%d", band), Qt::Key_Tab);
        }
        EXPECT_TRUE(Sent().empty());
        EXPECT_FLOAT_EQ(Band(0, 9).gain, 3.0f);
        EXPECT_EQ(Band(0, 9).enable, 0);
        EXPECT_FLOAT_EQ(Band(0, 2).gain, 1.0f);
        EXPECT_FLOAT_EQ(Band(1, 5).gain, -2.0f);
        EXPECT_EQ(P().channels[0].bypass, c.bypassed ? 1 : 0);
        EXPECT_EQ(P().channels[1].bypass, c.bypassed ? 1 : 0);
    }
}

// Editing a bypassed linked output: first every hidden gain goes (the output's, then the
// partner's), then the band and the bypass of each output.
TEST_F(EqEdit, CommandOrderOnABypassedLinkedOutput) {
    auto prepare = [&] {
        for (int ch : {0, 1})
            for (int i = 0; i < 31; ++i) Band(ch, i).gain = 0.0f;
        Band(0, 3) = EqBand(2.0f, kQ, 40, 1);
        Band(0, 7) = EqBand(-1.5f, kQ, 80, 0);
        Band(1, 4) = EqBand(1.0f, kQ, 50, 1);
        P().channels[0].bypass = 1;
        P().channels[1].bypass = 1;
        P().linkMode = 1;
        P().linkOutputs[0] = 1;
        P().linkOutputs[1] = 0;
        vp.EditState([](sim::ProcessorState& s) {
            s.live.outputs[0].bands[3].gain18Tenths = 200;
            s.live.outputs[1].bands[4].gain18Tenths = 190;
        });
        Show(0);
        EXPECT_TRUE(SButton(L"ch_enable_1")->IsSelected());
    };

    // A drag of band 12.
    prepare();
    const QPoint p = Point(12);
    Drag(p, QPoint(p.x(), p.y() - 30), 2);
    const float g = Band(0, 12).gain;
    ASSERT_GT(g, 0.5f);
    std::vector<Cmd> sent = Sent();
    ASSERT_GE(sent.size(), 7u) << Describe(sent);
    const std::vector<Cmd> first(sent.begin(), sent.begin() + 7);
    EXPECT_EQ(first[0], Eq(0, 3, 40, kQ, 0.0f));
    EXPECT_EQ(first[1], Eq(0, 7, 80, kQ, 0.0f));
    EXPECT_EQ(first[2], Eq(1, 4, 50, kQ, 0.0f));
    EXPECT_EQ(first[3].sub, DSP_SUB_EQ);
    EXPECT_EQ(first[3].payload[2], 0);
    EXPECT_EQ(first[3].payload[3], 12);
    EXPECT_EQ(first[4], Bypass(0, 0));
    EXPECT_EQ(first[5].payload, (std::vector<std::uint8_t>{0, 0, 1, 12, first[3].payload[4], first[3].payload[5],
                                                           first[3].payload[6], first[3].payload[7],
                                                           first[3].payload[8], first[3].payload[9]}));
    EXPECT_EQ(first[6], Bypass(1, 0));
    EXPECT_EQ(sent.back(), Eq(1, 12, 315, kQ, g));
    EXPECT_EQ(sent[sent.size() - 2], Eq(0, 12, 315, kQ, g));
    EXPECT_FLOAT_EQ(Band(1, 12).gain, g);
    EXPECT_EQ(Band(0, 3).gain, 0.0f);
    EXPECT_EQ(Band(0, 7).enable, 1);
    EXPECT_EQ(Band(1, 4).gain, 0.0f);
    const sim::ProcessorState s = vp.State();
    EXPECT_EQ(s.live.outputs[0].bands[3].gain18Tenths, 180);
    EXPECT_EQ(s.live.outputs[1].bands[4].gain18Tenths, 180);
    EXPECT_EQ(s.live.outputs[0].bands[12].gain18Tenths, Wire(g));
    EXPECT_EQ(s.live.outputs[1].bands[12].gain18Tenths, Wire(g));
    EXPECT_EQ(s.live.outputs[0].peqBypass, 0);
    EXPECT_EQ(s.live.outputs[1].peqBypass, 0);

    // A typed gain: the bypass commands go before the bands.
    prepare();
    Ui().Type(Edit(L"eq_gain_%d", 12), "3", Qt::Key_Tab);
    sent = Sent();
    EXPECT_EQ(sent, (std::vector<Cmd>{Eq(0, 3, 40, kQ, 0.0f), Eq(0, 7, 80, kQ, 0.0f), Eq(1, 4, 50, kQ, 0.0f),
                                      Bypass(0, 0), Bypass(1, 0), Eq(0, 12, 315, kQ, 3.0f),
                                      Eq(1, 12, 315, kQ, 3.0f)}))
        << Describe(sent);
}

// The last band taken to 0 dB bypasses the output. A drag counts only exactly 0 dB; a typed
// gain counts anything within 0.001 dB. The drag sends each output's band before its bypass
// byte; a typed gain sends the bypass bytes first (see CommandOrderOnABypassedLinkedOutput).
TEST_F(EqEdit, ADragIsFlatOnlyAtExactlyZeroATypedGainWithinAThousandth) {
    struct Case {
        const char* what;
        bool drag;
        float gain;
        const char* typed;
        std::uint8_t bypass;
    } cases[] = {
        {"drag to 0.0005 dB", true, 0.0005f, nullptr, 0},
        {"drag to 0 dB", true, 0.0f, nullptr, 1},
        {"typed 0.0005 dB", false, 0.0005f, "0.0005", 1},
        {"typed 0.002 dB", false, 0.002f, "0.002", 0},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 31; ++i) Band(0, i).gain = 0.0f;
        Band(0, 10) = EqBand(3.0f, kQ, 200, 1);
        P().channels[0].bypass = 0;
        Show(0);
        Sent();
        if (c.drag) {
            EqBand bands[31];
            for (int i = 0; i < 31; ++i) bands[i] = Band(0, i);
            bands[10].gain = c.gain;
            Curve()->SetEqData(bands, 31, 10);
            mgr->EqualizerCallback(10, 0);
        } else {
            Ui().Type(Edit(L"eq_gain_%d", 10), c.typed, Qt::Key_Tab);
        }
        EXPECT_FLOAT_EQ(Band(0, 10).gain, c.gain) << c.what;
        EXPECT_EQ(P().channels[0].bypass, c.bypass) << c.what;
        const std::vector<Cmd> sent = Sent();
        std::vector<Cmd> want{Eq(0, 10, 200, kQ, c.gain)};
        if (c.bypass) want.insert(c.drag ? want.end() : want.begin(), Bypass(0, 1));
        EXPECT_EQ(sent, want) << c.what << Describe(sent);
        EXPECT_EQ(PtEnable(10)->IsSelected(), c.bypass == 0) << c.what;
        EXPECT_EQ(C(L"btn_bypass")->GetRawText(), c.bypass ? L"${restore_eq}" : L"${bypass_eq}") << c.what;
    }
}

// A parametric drag that moves only the frequency of a band of a bypassed output is an edit
// too: the hidden gains go, and the output, flat, stays bypassed (they do not come back).
TEST_F(EqEdit, AFrequencyDragOnABypassedOutputDropsTheHiddenGains) {
    Parametric();
    Band(0, 3) = EqBand(2.0f, kQ, 40, 1);
    Band(0, 20) = EqBand(-4.0f, kQ, 2000, 1);
    P().channels[0].bypass = 1;
    Show(0);
    const QPoint p = Point(12);
    Drag(p, QPoint(p.x() + 40, p.y()), 2);
    const EqBand& moved = Band(0, 12);
    ASSERT_GT(moved.freq, 315);
    EXPECT_EQ(moved.gain, 0.0f);
    EXPECT_EQ(Band(0, 3).gain, 0.0f);
    EXPECT_EQ(Band(0, 20).gain, 0.0f);
    EXPECT_EQ(P().channels[0].bypass, 1);
    EXPECT_EQ(C(L"btn_bypass")->GetRawText(), L"${restore_eq}");
    const std::vector<Cmd> sent = Sent();
    ASSERT_GE(sent.size(), 3u) << Describe(sent);
    EXPECT_EQ(sent[0], Eq(0, 3, 40, kQ, 0.0f));
    EXPECT_EQ(sent[1], Eq(0, 20, 2000, kQ, 0.0f));
    for (const Cmd& c : sent) EXPECT_EQ(c.sub, DSP_SUB_EQ) << Describe(sent);  // no bypass change
    EXPECT_EQ(sent.back(), Eq(0, 12, moved.freq, kQ, 0.0f));
}

// The band slider takes the row's frequency and Q, but never an unreadable or out-of-range
// frequency: a text typed and not yet taken falls back to the stored one.
TEST_F(EqEdit, TheBandSliderNeverTakesAnUnreadableFrequency) {
    Parametric();
    Band(0, 2) = EqBand(1.0f, kQ, 31, 1);
    P().channels[0].bypass = 0;
    Show(0);
    Ui().Type(Edit(L"eq_freq_%d", 5), "abc", Qt::Key_unknown);
    DuiLib::CSliderUI* slider = Slider(5);
    Layout();
    const RECT thumb = slider->GetThumbRect();
    const QPoint from((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
    Drag(from, QPoint(from.x(), from.y() - 20), 2);
    ASSERT_GT(slider->GetValue(), 0);
    EXPECT_EQ(Band(0, 5).freq, 63);
    EXPECT_FLOAT_EQ(Band(0, 5).gain, static_cast<float>(slider->GetValue()) / 10.0f);
    const std::vector<Cmd> sent = Sent();
    ASSERT_FALSE(sent.empty());
    for (const Cmd& c : sent) EXPECT_EQ((c.payload[4] << 8) | c.payload[5], 63) << Describe(sent);
}

TEST_F(EqEdit, WithoutALinkOnlyTheCurrentOutputChanges) {
    for (int entry : {1, -1}) {
        P().linkMode = entry == 1 ? 0 : 1;  // link off with a partner entry, or on without one
        P().linkOutputs[0] = entry;
        Band(0, 2) = EqBand(1.0f, kQ, 31, 1);
        P().channels[0].bypass = 0;
        Show(0);
        Ui().Type(Edit(L"eq_gain_%d", 6), "4", Qt::Key_Tab);
        EXPECT_FLOAT_EQ(Band(0, 6).gain, 4.0f);
        EXPECT_EQ(Band(1, 6).gain, 0.0f);
        EXPECT_EQ(Sent(), (std::vector<Cmd>{Eq(0, 6, 80, kQ, 4.0f)}));
        Band(0, 6).gain = 0.0f;
    }
}

TEST_F(EqEdit, TheBandSliderDragsTheGain) {
    Band(0, 2) = EqBand(1.0f, kQ, 31, 1);
    P().channels[0].bypass = 0;
    Show(0);
    DuiLib::CSliderUI* slider = Slider(5);
    Layout();
    const RECT thumb = slider->GetThumbRect();
    const QPoint from((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
    Drag(from, QPoint(from.x(), from.y() - 30), 3);
    const int value = slider->GetValue();
    ASSERT_GT(value, 0);
    const float gain = static_cast<float>(value) / 10.0f;
    EXPECT_FLOAT_EQ(Band(0, 5).gain, gain);
    EXPECT_EQ(Edit(L"eq_gain_%d", 5)->GetText(), FormatText(L"%.1f", static_cast<double>(gain)));
    EXPECT_TRUE(PtEnable(5)->IsSelected());
    const std::vector<Cmd> sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), Eq(0, 5, 63, kQ, gain)) << Describe(sent);
    EXPECT_EQ(Device(0, 5).gain18Tenths, Wire(gain));
}

TEST_F(EqEdit, EnablingTwiceRestoresTheBand) {
    Band(0, 14) = EqBand(3.0f, kQ, 500, 1);
    P().channels[0].bypass = 0;
    Show(0);
    Click(PtEnable(14));
    EXPECT_EQ(Band(0, 14).enable, 0);
    EXPECT_FLOAT_EQ(Band(0, 14).gain, 3.0f);
    EXPECT_EQ(Edit(L"eq_gain_%d", 14)->GetText(), L"0.0");
    EXPECT_EQ(Slider(14)->GetValue(), 0);
    EXPECT_FALSE(PtEnable(14)->IsSelected());
    EXPECT_EQ(C(L"btn_bypass")->GetRawText(), L"${restore_eq}");
    EXPECT_EQ(Curve()->GetEqData()[14].gain, 0.0f);
    EXPECT_EQ(Sent(), (std::vector<Cmd>{Eq(0, 14, 500, kQ, 0.0f)}));
    EXPECT_EQ(Device(0, 14).gain18Tenths, 180);

    Click(PtEnable(14));
    EXPECT_EQ(Band(0, 14).enable, 1);
    EXPECT_EQ(Edit(L"eq_gain_%d", 14)->GetText(), L"3.0");
    EXPECT_EQ(Slider(14)->GetValue(), 30);
    EXPECT_TRUE(PtEnable(14)->IsSelected());
    EXPECT_EQ(C(L"btn_bypass")->GetRawText(), L"${bypass_eq}");
    EXPECT_FLOAT_EQ(Curve()->GetEqData()[14].gain, 3.0f);
    EXPECT_EQ(Sent(), (std::vector<Cmd>{Eq(0, 14, 500, kQ, 3.0f)}));
    EXPECT_EQ(Device(0, 14).gain18Tenths, 210);
    EXPECT_EQ(P().channels[0].bypass, 0);  // the bypass byte is not touched
}

TEST_F(EqEdit, EnableButtonsOfFlatBandsAndBypassedOutputsSwitchNothing) {
    Band(0, 14) = EqBand(3.0f, kQ, 500, 0);
    P().channels[0].bypass = 1;  // its rows show 0.0
    Band(0, 20) = EqBand(0.0f, kQ, 2000, 1);
    Show(0);
    Click(PtEnable(14));
    Click(PtEnable(20));
    EXPECT_EQ(Band(0, 14).enable, 0);
    EXPECT_EQ(Band(0, 20).enable, 1);
    EXPECT_FALSE(PtEnable(14)->IsSelected());
    EXPECT_EQ(Edit(L"eq_gain_%d", 14)->GetText(), L"0.0");
    EXPECT_TRUE(Sent().empty());

    // With a partner, its band is sent again with its own values.
    P().linkMode = 1;
    P().linkOutputs[0] = 1;
    Band(1, 20) = EqBand(2.0f, 3.0f, 2500, 1);
    Click(PtEnable(20));
    EXPECT_EQ(Sent(), (std::vector<Cmd>{Eq(1, 20, 2500, 3.0f, 2.0f)}));
}

TEST_F(EqEdit, OffQueuedModeEveryEditChangesTheModelAndSendsNothing) {
    mgr->GetDevice().DisableCmdQueue();
    const QPoint p = Point(6);
    Drag(p, QPoint(p.x(), p.y() - 30), 2);
    EXPECT_GT(Band(0, 6).gain, 0.5f);
    Ui().Type(Edit(L"eq_gain_%d", 7), "-3", Qt::Key_Tab);
    EXPECT_FLOAT_EQ(Band(0, 7).gain, -3.0f);
    Click(PtEnable(7));
    EXPECT_EQ(Band(0, 7).enable, 0);
    mgr->GetDevice().EnableCmdQueue();
    EXPECT_TRUE(Sent().empty());
}

// A processor unplugged in the middle of a drag: the drag goes on, the model and the
// display follow every move; the link's commands fail quietly.
TEST_F(EqEdit, UnpluggedMidDragTheDragGoesOn) {
    const QPoint p = Point(15);
    Press(p);
    MouseTo(QPoint(p.x(), p.y() - 10), true);
    vp.UnplugNow();
    for (int k = 2; k <= 6; ++k) {
        MouseTo(QPoint(p.x(), p.y() - 10 * k), true);
        EXPECT_FLOAT_EQ(Band(0, 15).gain, Curve()->GetEqData()[15].gain) << k;
        EXPECT_EQ(Edit(L"eq_gain_%d", 15)->GetText(),
                  FormatText(L"%.1f", static_cast<double>(Curve()->GetEqData()[15].gain)));
    }
    Release(QPoint(p.x(), p.y() - 60));
    EXPECT_EQ(Curve()->GetCaptureState(), UIEqualizer::NOT_CAPTURED);
    EXPECT_GT(Band(0, 15).gain, 1.0f);
}

}  // namespace
}  // namespace mgrtest
