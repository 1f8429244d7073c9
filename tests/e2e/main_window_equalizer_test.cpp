// The main window against the virtual processor: its first state, and equaliser edits by
// real mouse and keys reaching the processor.
#include <algorithm>
#include <cmath>
#include <cwchar>

#include "tests/e2e/main_window_fixture.h"

using namespace DuiLib;

namespace {

using e2e::MainWindowTest;

// The gain bytes of an equaliser band command: whole dB and tenths of gain + 18 dB.
std::vector<std::uint8_t> GainBytes(double gainDb) {
    // Rounding to tenths comes before the split, so a floating-point error cannot drop a tenth.
    // For -4.5 dB the sum is 13.5, tenths is 135 and the bytes are 13 and 5.
    const int tenths = static_cast<int>(std::lround((gainDb + 18.0) * 10.0));
    return {static_cast<std::uint8_t>(tenths / 10), static_cast<std::uint8_t>(tenths % 10)};
}

TEST_F(MainWindowTest, OpensInItsFirstState) {
    EXPECT_EQ(Find<CSliderUI>(L"slider_main_volume")->GetValue(), 30);
    EXPECT_EQ(Find<CEditUI>(L"edit_main_volume")->GetText(), L"30");
    EXPECT_EQ(Find<CComboUI>(L"btn_input_source")->GetCurSel(), 5);
    EXPECT_EQ(Live().source, 5);
    EXPECT_EQ(Live().currChannel, 0);
    EXPECT_TRUE(Find<CSButtonUI>(L"ch_enable_0")->IsSelected());
    EXPECT_FALSE(Find<CSButtonUI>(L"ch_enable_1")->IsSelected());
    EXPECT_FALSE(Find<CSButtonUI>(L"btn_arg_eq")->IsSelected());  // graphic mode
    // Graphic mode fixes the band frequencies, so the frequency edit is locked while the gain edit
    // next to it stays usable.
    EXPECT_FALSE(Find<CEditUI>(L"eq_freq_0")->IsEnabled());
    EXPECT_TRUE(Find<CEditUI>(L"eq_gain_0")->IsEnabled());
    EXPECT_EQ(Pm().GetFocus(), Find<CControlUI>(L"btnConnect"));
    const int shown[] = {6, 12, 15, 18, 19, 20, 22, 23};
    // All 24 roles are checked, so a speaker that shows without being in the list fails just as a
    // missing one does.
    for (int role = 1; role <= 24; ++role) {
        const bool expected = std::find(std::begin(shown), std::end(shown), role) != std::end(shown);
        EXPECT_EQ(Find<CControlUI>(L"speaker_" + std::to_wstring(role))->IsVisible(), expected) << role;
    }
}

TEST_F(MainWindowTest, DraggingABandUpSendsItsGainAndLiftsTheBypass) {
    auto* curve = Find<UIEqualizer>(L"equalizer");
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(Live().channels[0].bypass, 1);  // a fresh profile is bypassed (all flat)
    // Read before the drag, as both the model and the sent command are compared with it
    // afterwards.
    const int freqBefore = Live().channels[0].bands[10].freq;
    const POINT from = curve->GetBandPoint(10);
    const int targetY = curve->GainToY(6.0f);
    QWidget* widget = tktest::WidgetOf(Hwnd());
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(from.x, from.y));
    // The pointer moves in four equal parts, the last one landing exactly on targetY. The x
    // position never changes.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(widget, QPoint(from.x, from.y + (targetY - from.y) * step / 4));
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(from.x, targetY));

    const EqBand& band = Live().channels[0].bands[10];
    // The drag aims at 6 dB, but the gain reached is only required to be above 3. The checks that
    // follow use band.gain itself, so they hold for whatever value the pixels gave.
    EXPECT_GT(band.gain, 3.0f);
    EXPECT_EQ(band.freq, freqBefore);  // graphic mode: the frequency stays
    // Both waits are needed before reading the recording: the first for the bypass command to
    // arrive, the second for the rest of the queue to go out.
    ASSERT_TRUE(WaitForFrames(1, MCMD_DSP, DSP_SUB_PEQ_BYPASS));
    ASSERT_TRUE(WaitForQueue());
    const auto eq = Frames(MCMD_DSP, DSP_SUB_EQ);
    ASSERT_FALSE(eq.empty());
    // A drag can send several gains on its way; the last one has to match the final state. The
    // size check guards the reads up to byte 9.
    const auto& last = eq.back().payload;
    ASSERT_GE(last.size(), 10u);
    EXPECT_EQ(last[2], 0);   // output 1
    EXPECT_EQ(last[3], 10);  // band 11
    EXPECT_EQ((last[4] << 8) | last[5], freqBefore);
    EXPECT_EQ(std::vector<std::uint8_t>(last.begin() + 8, last.begin() + 10), GainBytes(band.gain));
    const auto bypass = Frames(MCMD_DSP, DSP_SUB_PEQ_BYPASS);
    EXPECT_EQ(bypass.back().payload.back(), 0);
    const auto state = mSim.State().live.outputs[0];
    EXPECT_EQ(state.peqBypass, 0);
    // The processor holds the gain as tenths above -18 dB, so 6.0 dB would be 240.
    EXPECT_EQ(state.bands[10].gain18Tenths, static_cast<std::uint16_t>(std::lround((band.gain + 18.0f) * 10.0f)));
    wchar_t text[16];
    std::swprintf(text, 16, L"%.1f", static_cast<double>(band.gain));
    EXPECT_EQ(Find<CEditUI>(L"eq_gain_10")->GetText(), text);
}

TEST_F(MainWindowTest, TypedGainReachesTheProcessorAndTheSlider) {
    // Tab leaves the edit, which is what makes its text take effect.
    Main().Type(Find<CEditUI>(L"eq_gain_3"), QStringLiteral("-4.5"), Qt::Key_Tab);
    ASSERT_TRUE(WaitForFrames(1, MCMD_DSP, DSP_SUB_EQ));
    ASSERT_TRUE(WaitForQueue());
    const auto eq = Frames(MCMD_DSP, DSP_SUB_EQ);
    EXPECT_EQ(eq.back().payload[3], 3);
    EXPECT_EQ(std::vector<std::uint8_t>(eq.back().payload.begin() + 8, eq.back().payload.begin() + 10),
              GainBytes(-4.5));
    // The slider counts in tenths of a dB, while the processor's value is shifted by 18 dB: -4.5
    // is -45 here and 135 there.
    EXPECT_EQ(Find<CSliderUI>(L"eq_slider_3")->GetValue(), -45);
    EXPECT_FLOAT_EQ(Live().channels[0].bands[3].gain, -4.5f);
    EXPECT_EQ(mSim.State().live.outputs[0].bands[3].gain18Tenths, 135);
}

// A band's button: off sends 0 dB and keeps the gain, on sends the gain again.
TEST_F(MainWindowTest, TheBandButtonSwitchesABandBetweenItsGainAnd0dB) {
    Main().Type(Find<CEditUI>(L"eq_gain_3"), QStringLiteral("-4.5"), Qt::Key_Tab);
    ASSERT_TRUE(WaitForFrames(1, MCMD_DSP, DSP_SUB_EQ));
    ASSERT_TRUE(WaitForQueue());
    ASSERT_TRUE(Find<CSButtonUI>(L"pt_enable_3")->IsSelected());
    struct Step {
        bool selected;
        int enable;
        double sentDb;
        const wchar_t* shown;
    };
    // The order matters: the band starts switched on, so the first click turns it off and the
    // second turns it on again.
    const Step steps[] = {{false, 0, 0.0, L"0.0"}, {true, 1, -4.5, L"-4.5"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.selected ? "on" : "off");
        // Without this, the frames of the typed gain or of the previous step would still count,
        // and the check for exactly one command would fail.
        mSim.ClearRecording();
        Click(Find<CControlUI>(L"pt_enable_3"));
        ASSERT_TRUE(WaitForFrames(1, MCMD_DSP, DSP_SUB_EQ));
        ASSERT_TRUE(WaitForQueue());
        const auto eq = Frames(MCMD_DSP, DSP_SUB_EQ);
        ASSERT_EQ(eq.size(), 1u);
        EXPECT_EQ(eq[0].payload[3], 3);
        EXPECT_EQ(std::vector<std::uint8_t>(eq[0].payload.begin() + 8, eq[0].payload.begin() + 10), GainBytes(step.sentDb));
        EXPECT_EQ(Find<CSButtonUI>(L"pt_enable_3")->IsSelected(), step.selected);
        EXPECT_EQ(Live().channels[0].bands[3].enable, step.enable);
        EXPECT_FLOAT_EQ(Live().channels[0].bands[3].gain, -4.5f);  // kept while off
        EXPECT_EQ(Find<CEditUI>(L"eq_gain_3")->GetText(), step.shown);
    }
}

TEST_F(MainWindowTest, TheMinimiseButtonMinimisesTheWindow) {
    QWidget* widget = tktest::WidgetOf(Hwnd());
    ASSERT_NE(widget, nullptr);
    ASSERT_FALSE(widget->isMinimized());
    Click(Find<CControlUI>(L"minbtn"));
    // The window state can change some time after the click, so it is waited for and not read at
    // once.
    EXPECT_TRUE(testsupport::WaitUntil("the window minimised", [&] { return widget->isMinimized(); }));
    EXPECT_TRUE(IsWindow(Hwnd()));  // minimised, not closed
}

TEST_F(MainWindowTest, WithoutQueuedModeEditsChangeTheWindowOnly) {
    // With the queue off there is no frame to wait for. Settle() lets the edit finish before the
    // test looks at the window and at the empty recording.
    Device().DisableCmdQueue();
    Main().Type(Find<CEditUI>(L"eq_gain_2"), QStringLiteral("3"), Qt::Key_Tab);
    Settle();
    EXPECT_FLOAT_EQ(Live().channels[0].bands[2].gain, 3.0f);
    EXPECT_EQ(Find<CSliderUI>(L"eq_slider_2")->GetValue(), 30);
    EXPECT_TRUE(mSim.ReceivedFrames().empty());
}

TEST_F(MainWindowTest, AnOutputButtonMakesItsOutputTheOneEdited) {
    // Written to the model while output 1 is on screen, so the 2.5 can only appear in the edit if
    // the click loads the values of output 7.
    Live().channels[6].bands[4].gain = 2.5f;
    Live().channels[6].bypass = 0;
    Click(Find<CControlUI>(L"ch_enable_6"));
    EXPECT_EQ(Live().currChannel, 6);
    EXPECT_TRUE(Find<CSButtonUI>(L"ch_enable_6")->IsSelected());
    EXPECT_FALSE(Find<CSButtonUI>(L"ch_enable_0")->IsSelected());
    EXPECT_EQ(Find<CEditUI>(L"eq_gain_4")->GetText(), L"2.5");
    // Index 11 is the twelfth band, the first one past the end for this output.
    EXPECT_FALSE(Find<CEditUI>(L"eq_gain_11")->IsEnabled());  // outputs 7 and 8 have 11 bands
    EXPECT_EQ(Find<UIEqualizer>(L"equalizer")->GetBandCount(), 11);
}

}  // namespace
