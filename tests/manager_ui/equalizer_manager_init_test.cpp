// The manager's binding and the first state Init leaves the window in, at 100 % and 150 %,
// on a layout with and without the optional controls.
#include <gtest/gtest.h>

#include "manager/equalizer_view.h"
#include "tests/manager_ui/manager_test_support.h"

namespace mgrtest {
namespace {

class ManagerInit : public ManagerUiTest, public ::testing::WithParamInterface<int> {};

// The first state, whatever the scale.
void ExpectFirstState(ManagerUiTest& t, ManagerWnd& wnd, EqualizerManager& mgr) {
    using namespace DuiLib;
    const Profile& p = mgr.GetProfile();
    // Main volume: the reset profile's -5 is not applied, so the slider keeps 30.
    auto* volume = wnd.FindAs<CSliderUI>(L"slider_main_volume");
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->GetValue(), 30);
    EXPECT_EQ(volume->GetMinValue(), 0);
    EXPECT_EQ(volume->GetMaxValue(), 40);
    EXPECT_EQ(wnd.Find(L"edit_main_volume")->GetText(), L"30");
    EXPECT_EQ(p.mainVolume, 30);

    // Input source: the high-level item, reached through the combo's notice.
    auto* source = wnd.FindAs<CComboUI>(L"btn_input_source");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetCurSel(), 5);
    EXPECT_EQ(p.source, 5);
    EXPECT_EQ(source->GetItemAt(3)->GetName(), L"source_aux");
    EXPECT_FALSE(source->GetItemAt(3)->IsVisible());
    for (int i : {0, 1, 2, 4, 5, 6}) EXPECT_TRUE(source->GetItemAt(i)->IsVisible()) << i;
    for (int i = 0; i < source->GetCount(); ++i) EXPECT_EQ(source->GetItemAt(i)->GetFixedHeight(), 16) << i;
    EXPECT_EQ(source->GetDropBoxSize().cy, 16 * 7);
    for (const wchar_t* combo : {L"comb_ch_unit", L"hp_type", L"lp_type", L"hp_slop", L"lp_slop"}) {
        auto* c = wnd.FindAs<CComboUI>(combo);
        ASSERT_NE(c, nullptr);
        for (int i = 0; i < c->GetCount(); ++i) EXPECT_EQ(c->GetItemAt(i)->GetFixedHeight(), 16);
    }

    // Output 1 is the one being edited.
    EXPECT_EQ(p.currChannel, 0);
    for (int n = 0; n < kOutputCount; ++n) EXPECT_EQ(t.SButton(Fmt(L"ch_enable_%d", n))->IsSelected(), n == 0) << n;

    const wchar_t* labels[] = {L"${front_left_full}", L"${front_right_full}", L"${rear_left_full}",
                               L"${rear_right_full}", L"${center_tweeter}", L"${center_woofer}",
                               L"${left_subwoofer_freq}", L"${right_subwoofer_freq}"};
    for (int n = 0; n < kOutputCount; ++n) EXPECT_EQ(wnd.Find(Fmt(L"ch_output_btn_%d", n))->GetRawText(), labels[n]);
    for (int r = 1; r <= 24; ++r) {
        const bool shown = r == 6 || r == 12 || r == 15 || r == 18 || r == 19 || r == 20 || r == 22 || r == 23;
        CControlUI* speaker = wnd.Find(Fmt(L"speaker_%d", r));
        EXPECT_EQ(speaker->IsVisible(), shown) << r;
        EXPECT_EQ(speaker->GetRawText(), L"") << r;
        EXPECT_EQ(t.SButton(Fmt(L"speaker_%d", r))->IsSelected(), r == 6) << r;  // output 1's role
    }

    // Graphic equaliser mode: frequency and Q rows disabled, points move in gain only.
    EXPECT_FALSE(t.SButton(L"btn_arg_eq")->IsSelected());
    EXPECT_EQ(wnd.Find(L"btn_arg_eq")->GetRawText(), L"${geq_mode}");
    EXPECT_FALSE(t.Curve()->GetDragAllDirection());
    for (int i = 0; i < kWideBandCount; ++i) {
        EXPECT_FALSE(t.Edit(L"eq_freq_%d", i)->IsEnabled()) << i;
        EXPECT_FALSE(t.Edit(L"eq_q_%d", i)->IsEnabled()) << i;
        EXPECT_TRUE(t.Edit(L"eq_gain_%d", i)->IsEnabled()) << i;
        EXPECT_EQ(t.Edit(L"eq_freq_%d", i)->GetText(), FormatText(L"%d", g_IsoBandFreqs[i])) << i;
        EXPECT_EQ(t.Edit(L"eq_q_%d", i)->GetText(), L"5.80") << i;
        EXPECT_EQ(t.Edit(L"eq_gain_%d", i)->GetText(), L"0.0") << i;
        EXPECT_FALSE(t.PtEnable(i)->IsSelected()) << i;
    }
    EXPECT_EQ(wnd.Find(L"btn_bypass")->GetRawText(), L"${restore_eq}");

    // The curve control holds output 1's 31 bands and eight computed curves (the grid runs
    // from about 1 Hz up to 24000 Hz at index 510 and 48000 Hz at 511).
    UIEqualizer* curve = t.Curve();
    EXPECT_EQ(curve->GetBandCount(), 31);
    EXPECT_EQ(curve->GetHpFreq(), 20);
    EXPECT_EQ(curve->GetLpFreq(), 20000);
    for (int ch = 0; ch < kOutputCount; ++ch) {
        EXPECT_NEAR(p.curveFreq[ch][0], 1.0199, 1e-4) << ch;
        EXPECT_DOUBLE_EQ(p.curveFreq[ch][511], 48000.0) << ch;
    }
    // Subwoofer outputs have their preset crossover: the curve falls off below 30 Hz.
    EXPECT_LT(p.curveGain[6][100], -10.0);

    // Crossover of output 1 (role 6: both halves off, type 3).
    EXPECT_EQ(wnd.Find(L"hp_freq")->GetText(), L"20Hz");
    EXPECT_EQ(wnd.Find(L"lp_freq")->GetText(), L"20000Hz");
    EXPECT_EQ(wnd.FindAs<CComboUI>(L"hp_type")->GetCurSel(), 3);
    EXPECT_EQ(wnd.FindAs<CComboUI>(L"hp_slop")->GetCurSel(), 0);

    // Output strips: trim range, delay slider hidden, routing of the high-level source.
    for (int n = 0; n < kOutputCount; ++n) {
        auto* trim = wnd.FindAs<CSliderUI>(Fmt(L"slider_ch_volume_%d", n));
        EXPECT_EQ(trim->GetMinValue(), -600);
        EXPECT_EQ(trim->GetMaxValue(), 0);
        EXPECT_EQ(trim->GetChangeStep(), 10);
        EXPECT_FALSE(wnd.Find(Fmt(L"slider_ch_delay_%d", n))->IsVisible());
        EXPECT_TRUE(wnd.Find(Fmt(L"edit_ch_delay_%d", n))->IsVisible());
        const std::uint32_t mask = p.inputs[5][n];
        for (int k = 1; k <= 3; ++k) {
            auto* option = wnd.FindAs<COptionUI>(Fmt(L"option_ch_in%d_%d", k, n));
            EXPECT_EQ(option->IsSelected(), ((mask >> (k - 1)) & 1u) != 0) << k << " " << n;
            EXPECT_TRUE(option->IsVisible());
        }
    }

    // The keyboard focus ends on the connect button.
    EXPECT_EQ(wnd.GetPaintManager().GetFocus(), wnd.Find(L"btnConnect"));
}

TEST_P(ManagerInit, LeavesTheWindowInItsFirstState) {
    Open(GetParam(), ManagerLayout(), /*connect=*/false);
    ExpectFirstState(*this, *wnd, *mgr);
    // The optional controls are shown.
    for (int n = 0; n < kOutputCount; ++n) {
        EXPECT_TRUE(C(Fmt(L"delay_lable_%d", n))->IsVisible());
        EXPECT_TRUE(C(Fmt(L"control_empty_%d", n))->IsVisible());
        for (int k = 4; k <= 6; ++k) EXPECT_TRUE(C(Fmt(L"option_ch_in%d_%d", k, n))->IsVisible());
    }
}

TEST_P(ManagerInit, BindsALayoutWithoutTheOptionalControls) {
    Open(GetParam(), ManagerLayout(LayoutOptions{false}), /*connect=*/false);
    ExpectFirstState(*this, *wnd, *mgr);
    EXPECT_EQ(C(L"delay_lable_0"), nullptr);
    EXPECT_EQ(C(L"input_456_0"), nullptr);
    // A source change still refreshes what there is.
    auto* source = wnd->FindAs<DuiLib::CComboUI>(L"btn_input_source");
    source->SelectItem(0);
    EXPECT_EQ(P().source, 0);
    EXPECT_FALSE(C(L"option_ch_in3_0")->IsVisible());
    source->SelectItem(4);
    EXPECT_TRUE(C(L"option_ch_in3_0")->IsVisible());
}

// The program's own main layout and channel panel, built as the main window builds them.
TEST_P(ManagerInit, LeavesTheProgramsMainLayoutInItsFirstState) {
    smallwnd::OpenSkin();
    Open(GetParam(), kMainLayout, /*connect=*/false);
    ExpectFirstState(*this, *wnd, *mgr);
    // Band rows of the layout take the gain range of their sliders: -18 to +12 dB.
    for (int i = 0; i < kWideBandCount; ++i) {
        EXPECT_EQ(Slider(i)->GetMinValue(), -180) << i;
        EXPECT_EQ(Slider(i)->GetMaxValue(), 120) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, ManagerInit, ::testing::Values(96, 144));

// On the program's layout at 150 %: a drag, a typed gain and an enable click by real input.
TEST_F(ManagerUiTest, EditsOnTheProgramsMainLayout) {
    smallwnd::OpenSkin();
    Open(144, kMainLayout);
    UIEqualizer* curve = Curve();
    Layout();
    const QPoint p = Q(curve->GetBandPoint(17));
    Drag(p, QPoint(p.x() + 30, p.y() - 45), 3);  // graphic mode: gain only
    const float g = Band(0, 17).gain;
    ASSERT_GT(g, 1.0f);
    EXPECT_EQ(Band(0, 17).freq, 1000);
    std::vector<Cmd> sent = Sent();
    ASSERT_EQ(sent.size(), 4u) << Describe(sent);
    EXPECT_EQ(sent[1], Bypass(0, 0));
    EXPECT_EQ(sent.back(), Eq(0, 17, 1000, 5.8f, g));

    Ui().Type(Edit(L"eq_gain_%d", 20), "-18.5", Qt::Key_Tab);
    EXPECT_EQ(Edit(L"eq_gain_%d", 20)->GetText(), L"-18.0");
    EXPECT_EQ(Slider(20)->GetValue(), -180);
    EXPECT_EQ(Sent(), (std::vector<Cmd>{Eq(0, 20, 2000, 5.8f, -18.0f)}));

    Click(PtEnable(17));
    EXPECT_EQ(Band(0, 17).enable, 0);
    EXPECT_EQ(Sent(), (std::vector<Cmd>{Eq(0, 17, 1000, 5.8f, 0.0f)}));
    const sim::ProcessorState s = vp.State();
    EXPECT_EQ(s.live.outputs[0].bands[17].gain18Tenths, 180);
    EXPECT_EQ(s.live.outputs[0].bands[20].gain18Tenths, 0);
    EXPECT_EQ(s.live.outputs[0].peqBypass, 0);
}

TEST_F(ManagerUiTest, InitSendsNothingBeforeAConnection) {
    // The device is open but queued mode is off, as before a connection.
    Open(96, ManagerLayout(), /*connect=*/false);
    mgr->GetDevice().OpenHIDDevice();
    ASSERT_TRUE(mgr->GetDevice().IsOpen());
    vp.ClearRecording();
    Click(L"ch_enable_2");
    mgr->GetDevice().EnableCmdQueue();
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ManagerUiTest, AStoredMainVolumeStepIsTaken) {
    beforeInit = [](EqualizerManager& m) { m.GetProfile().mainVolume = 12; };
    Open(96, ManagerLayout(), false);
    EXPECT_EQ(wnd->FindAs<DuiLib::CSliderUI>(L"slider_main_volume")->GetValue(), 12);
    EXPECT_EQ(Text(L"edit_main_volume"), L"12");
}

TEST_F(ManagerUiTest, TheCurveControlIsReachedThroughItsViewInterface) {
    Open(96, ManagerLayout(), false);
    UIEqualizer* curve = Curve();
    auto* view = static_cast<IEqualizerView*>(curve->GetInterface(kEqualizerViewInterface));
    ASSERT_NE(view, nullptr);
    EqBand bands[2] = {EqBand(3.0f, 2.0f, 100, 1), EqBand(-2.0f, 1.0f, 1000, 1)};
    view->SetEqData(bands, 2, 1);
    EXPECT_EQ(curve->GetBandCount(), 2);
    EXPECT_EQ(curve->GetCurrentBand(), 1);
    EXPECT_EQ(view->GetEqData()[1].freq, 1000);
    view->setCurEqHpLp(50, 5000);
    EXPECT_EQ(view->GetHpFreq(), 50);
    EXPECT_EQ(curve->GetLpFreq(), 5000);
    view->SetDragAllDirection(true);
    EXPECT_TRUE(curve->GetDragAllDirection());
}

}  // namespace
}  // namespace mgrtest
