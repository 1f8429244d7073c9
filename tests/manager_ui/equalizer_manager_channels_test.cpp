// Choosing the output being edited, the crossover display and the curve's crossover handles,
// the input source and the main volume, through real input against the virtual processor.
#include <gtest/gtest.h>

#include "tests/manager_ui/manager_test_support.h"

namespace mgrtest {
namespace {

class Channels : public ManagerUiTest {
protected:
    void SetUp() override { Open(96); }
    DuiLib::CComboUI* Combo(const wchar_t* name) { return wnd->FindAs<DuiLib::CComboUI>(name); }
    static Cmd Filter(int ch, int filter, int type, int freq, int slope) {
        return Cmd{DSP_SUB_FILTER,
                   {0, 0, static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(filter),
                    static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(freq >> 8),
                    static_cast<std::uint8_t>(freq & 0xFF), static_cast<std::uint8_t>(slope)}};
    }
    static Cmd MainVolume(int value) { return Cmd{DSP_SUB_MAIN_VOLUME, {static_cast<std::uint8_t>(value)}}; }
    static Cmd Source(int code) { return Cmd{DSP_SUB_SOURCE, {static_cast<std::uint8_t>(code)}}; }
};

TEST_F(Channels, ChoosingAnOutputShowsItsCrossoverAndSendsNothing) {
    P().channels[2].crossover = FreqDivider(120, 2, 3, 3500, 3, 5);  // Linkwitz-Riley high-pass
    Click(L"ch_enable_2");
    EXPECT_EQ(P().currChannel, 2);
    EXPECT_EQ(Text(L"hp_freq"), L"120Hz");
    EXPECT_EQ(Text(L"lp_freq"), L"3500Hz");
    EXPECT_EQ(Combo(L"hp_type")->GetCurSel(), 2);
    EXPECT_EQ(Combo(L"lp_type")->GetCurSel(), 3);
    // A stored odd slope stays selected though its item is not offered with Linkwitz-Riley.
    EXPECT_EQ(Combo(L"hp_slop")->GetCurSel(), 3);
    EXPECT_EQ(Combo(L"lp_slop")->GetCurSel(), 5);
    for (int item = 0; item <= 8; ++item) {
        const bool odd = item % 2 == 1 && item <= 7;
        EXPECT_EQ(Combo(L"hp_slop")->GetItemAt(item)->IsVisible(), !odd) << item;
        EXPECT_TRUE(Combo(L"lp_slop")->GetItemAt(item)->IsVisible()) << item;
    }
    EXPECT_EQ(Curve()->GetHpFreq(), 120);
    EXPECT_EQ(Curve()->GetLpFreq(), 3500);
    // Back to output 1 (type 3): every slope is offered again.
    Click(L"ch_enable_0");
    for (int item = 0; item <= 8; ++item) EXPECT_TRUE(Combo(L"hp_slop")->GetItemAt(item)->IsVisible()) << item;
    EXPECT_TRUE(Sent().empty());
}

TEST_F(Channels, ALinkedOutputIsSelectedWithItsPartner) {
    P().linkMode = 1;
    P().linkOutputs[2] = 3;
    P().linkOutputs[3] = 2;
    Click(L"ch_enable_2");
    for (int n = 0; n < kOutputCount; ++n) EXPECT_EQ(SButton(Fmt(L"ch_enable_%d", n))->IsSelected(), n == 2 || n == 3);
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(SButton(Fmt(L"speaker_%d", r))->IsSelected(), r == 15 || r == 18) << r;
    P().linkMode = 0;
    Click(L"ch_enable_2");
    EXPECT_FALSE(SButton(L"ch_enable_3")->IsSelected());
    EXPECT_FALSE(SButton(L"speaker_18")->IsSelected());
}

TEST_F(Channels, TheHandlesSetTheCrossoverOfTheOutputAndItsPartner) {
    // Output 5 (centre woofer: high-pass 70 Hz order 3, low-pass 320 Hz order 2, Bessel).
    P().linkMode = 1;
    P().linkOutputs[5] = 4;
    Click(L"ch_enable_5");
    ASSERT_TRUE(Sent().empty());
    UIEqualizer* curve = Curve();
    Layout();
    const RECT h = curve->GetHpRect();
    const QPoint from((h.left + h.right) / 2, (h.top + h.bottom) / 2);
    Drag(from, QPoint(from.x() + 40, from.y()), 2);
    const int hp = P().channels[5].crossover.getHPFs();
    ASSERT_GT(hp, 70);
    EXPECT_EQ(hp, curve->GetHpFreq());
    EXPECT_EQ(Text(L"hp_freq"), FormatText(L"%dHz", hp));
    EXPECT_EQ(P().channels[4].crossover.getHPFs(), hp);
    std::vector<Cmd> sent = Sent();
    ASSERT_GE(sent.size(), 2u);
    // The partner (centre tweeter) keeps its own slope and type.
    EXPECT_EQ(sent[sent.size() - 2], Filter(5, 2, 3, hp, 3)) << Describe(sent);
    EXPECT_EQ(sent.back(), Filter(4, 2, 3, hp, 2));
    EXPECT_EQ(vp.State().live.outputs[5].hp.freqHz, hp);

    const RECT l = curve->GetLpRect();
    const QPoint lfrom((l.left + l.right) / 2, (l.top + l.bottom) / 2);
    Drag(lfrom, QPoint(lfrom.x() + 30, lfrom.y()), 1);
    const int lp = P().channels[5].crossover.getLPFs();
    ASSERT_GT(lp, 320);
    EXPECT_EQ(Text(L"lp_freq"), FormatText(L"%dHz", lp));
    // The move and the end of the drag each send the pair (handles have no test for an
    // unchanged value, like the crossover edits).
    sent = Sent();
    EXPECT_EQ(sent, (std::vector<Cmd>{Filter(5, 1, 3, lp, 2), Filter(4, 1, 3, lp, 0), Filter(5, 1, 3, lp, 2),
                                      Filter(4, 1, 3, lp, 0)}))
        << Describe(sent);
    const sim::ProcessorState s = vp.State();
    EXPECT_EQ(s.live.outputs[5].lp.freqHz, lp);
    EXPECT_EQ(s.live.outputs[4].lp.freqHz, lp);
}

TEST_F(Channels, TheInputSourceRefreshesTheRoutingAndIsSentOnlyWhenConnected) {
    DuiLib::CComboUI* source = Combo(L"btn_input_source");
    P().inputs[0][3] = 2;  // optical: input 2 into output 4
    source->SelectItem(0);
    EXPECT_EQ(P().source, 0);
    for (int n = 0; n < kOutputCount; ++n) {
        EXPECT_FALSE(C(Fmt(L"option_ch_in3_%d", n))->IsVisible()) << n;
        EXPECT_FALSE(C(Fmt(L"option_ch_in3_%d", n))->IsEnabled()) << n;
        EXPECT_FALSE(C(Fmt(L"option_ch_in6_%d", n))->IsVisible()) << n;
        EXPECT_TRUE(C(Fmt(L"option_ch_in2_%d", n))->IsVisible()) << n;
    }
    EXPECT_TRUE(wnd->FindAs<DuiLib::COptionUI>(L"option_ch_in2_3")->IsSelected());
    EXPECT_FALSE(wnd->FindAs<DuiLib::COptionUI>(L"option_ch_in1_3")->IsSelected());
    EXPECT_TRUE(Sent().empty());  // "btnConnect" is not selected: not connected

    // The low-level source with a connection: options 3 to 6 come back with their states.
    SButton(L"btnConnect")->Selected(true);
    P().inputs[4][2] = 0x24;  // inputs 3 and 6 into output 3
    source->SelectItem(2);
    EXPECT_TRUE(Sent() == (std::vector<Cmd>{Source(0x53)}));
    // Down on the focused combo skips the aux item, which is never offered.
    source->SetFocus();
    QTest::keyClick(widget, Qt::Key_Down);
    EXPECT_EQ(source->GetCurSel(), 4);
    EXPECT_EQ(P().source, 4);
    for (int n = 0; n < kOutputCount; ++n) {
        EXPECT_TRUE(C(Fmt(L"option_ch_in3_%d", n))->IsVisible()) << n;
        EXPECT_TRUE(C(Fmt(L"option_ch_in3_%d", n))->IsEnabled()) << n;
        EXPECT_TRUE(C(Fmt(L"option_ch_in6_%d", n))->IsVisible()) << n;
    }
    EXPECT_TRUE(wnd->FindAs<DuiLib::COptionUI>(L"option_ch_in3_2")->IsSelected());
    EXPECT_TRUE(wnd->FindAs<DuiLib::COptionUI>(L"option_ch_in6_2")->IsSelected());
    EXPECT_FALSE(wnd->FindAs<DuiLib::COptionUI>(L"option_ch_in4_2")->IsSelected());
    EXPECT_EQ(Sent(), (std::vector<Cmd>{Source(0x55)}));
    EXPECT_EQ(vp.State().sourceCode, 0x55);
}

TEST_F(Channels, TheMainVolumeSliderSendsSixMinusTheLevel) {
    auto* slider = wnd->FindAs<DuiLib::CSliderUI>(L"slider_main_volume");
    Layout();
    const RECT track = slider->GetPos();
    const RECT thumb = slider->GetThumbRect();
    const QPoint from((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
    struct Case {
        int x;  // where the drag ends
        int step;
        const wchar_t* text;
        int sent;
    } cases[] = {
        {track.right + 50, 40, L"40", 0},   // +6 dB
        {track.left - 50, 0, L"${off}", 66},  // -60 dB
    };
    QPoint at = from;
    for (const Case& c : cases) {
        Drag(at, QPoint(c.x, at.y()), 3);
        EXPECT_EQ(slider->GetValue(), c.step);
        EXPECT_EQ(C(L"edit_main_volume")->GetRawText(), c.text);
        EXPECT_EQ(P().mainVolume, c.step);
        const std::vector<Cmd> sent = Sent();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), MainVolume(c.sent)) << Describe(sent);
        Layout();
        const RECT t = slider->GetThumbRect();
        at = QPoint((t.left + t.right) / 2, (t.top + t.bottom) / 2);
    }
}

}  // namespace
}  // namespace mgrtest
