// Trim, mute, phase, delay and main volume of the main window against the virtual
// processor: typed texts, keys and drags, the partners that follow a trim, what the
// processor receives and keeps.
#include <cmath>

#include "tests/e2e/edits_fixture.h"

using namespace DuiLib;

namespace e2e {
namespace {

// The trim command of one output: the attenuation's whole dB as a signed byte.
Cmd Trim(int ch, int attenuationDb) {
    // Attenuation is passed as a positive number, so a trim of -12 dB on output 2 is Trim(2, 12)
    // and carries the bytes 0, 0, 2, 2, 12. The output index fills both the third and the fourth
    // byte.
    const auto c = static_cast<std::uint8_t>(ch);
    return Cmd{DSP_SUB_TRIM, {0, 0, c, c, static_cast<std::uint8_t>(attenuationDb)}};
}

// The delay command of one output: whole ms, then the thousandths as a 16-bit count, as
// the device link builds them from the float the model holds.
Cmd Delay(int ch, float ms) {
    const auto c = static_cast<std::uint8_t>(ch);
    // Truncated, not rounded, and from the same float the model holds, or the last count could
    // differ by one. 7.5 ms gives 7500 % 1000 = 500, sent as the bytes 7, 1, 244.
    const int thousandths = static_cast<int>(ms * 1000.0f) % 1000;
    return Cmd{DSP_SUB_DELAY,
               {0, 0, c, c, static_cast<std::uint8_t>(static_cast<int>(ms)), static_cast<std::uint8_t>(thousandths >> 8),
                static_cast<std::uint8_t>(thousandths & 0xFF)}};
}

// Shared lookups for the tests below. Trim sliders count tenths of a dB (-600 to 0) and delay
// sliders count thousandths of a ms (0 to 15000), while the processor gets whole dB, or ms plus
// thousandths.
class LevelsTest : public EditsTest {
protected:
    CSliderUI* Slider(const wchar_t* prefix, int ch) { return Find<CSliderUI>(Nth(prefix, ch)); }
    std::wstring EditText(const wchar_t* prefix, int ch) { return C(Nth(prefix, ch))->GetText(); }
    // The trim the processor holds, in dB (0 or below): the attenuation it was sent, negated.
    int SimTrimDb(int ch) { return mSim.State().live.outputs[ch].trimHundredths / 100; }
};

// A typed trim is cut to whole dB towards zero and held between -60 and 0, and slider, edit, model
// and command must all agree on the result. "-12.5" gives slider -120, gain -12.0 and attenuation
// 12.
TEST_F(LevelsTest, TypedTrimsSetSliderEditAndCommand) {
    struct Case {
        const char* text;
        int slider;
        // The lowest trim has no number of its own: at -60 dB the edit shows the translated off
        // text.
        const wchar_t* shown;  // null: the text of "${off}"
        int attenuation;
    };
    // Text that is no number ends at 0 dB, except the off text, which must read back as -60. The
    // twenty-digit row is far outside the range of an int and still has to stop at -60.
    const Case cases[] = {
        {"-12.5", -120, L"-12dB", 12},
        {"5", 0, L"0dB", 0},
        {"-70", -600, nullptr, 60},
        {"-60", -600, nullptr, 60},
        {"-0.9", 0, L"0dB", 0},
        {"-33dB", -330, L"-33dB", 33},
        {"nan", 0, L"0dB", 0},
        {"abc", 0, L"0dB", 0},
        {"-99999999999999999999", -600, nullptr, 60},
        {"Off", -600, nullptr, 60},  // the text the edit shows for "${off}"
    };
    // The rows run on one window without a reset. "-60" follows "-70" with the trim already at its
    // end and still expects a command, so leaving the edit sends the trim even when the value has
    // not changed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Main().Type(L"edit_ch_volume_2", QString::fromUtf8(c.text), Qt::Key_Tab);
        EXPECT_EQ(Slider(L"slider_ch_volume_", 2)->GetValue(), c.slider);
        EXPECT_EQ(EditText(L"edit_ch_volume_", 2), c.shown ? std::wstring(c.shown) : Shown(L"${off}"));
        EXPECT_FLOAT_EQ(Live().channels[2].gain, c.slider / 10.0f);
        EXPECT_EQ(Live().currChannel, 0);  // typing does not change the output edited
        // Sent() hands over the commands since its previous call, so the result is kept for both
        // the check and the failure text.
        const std::vector<Cmd> sent = Sent();
        EXPECT_EQ(Only(sent, DSP_SUB_TRIM), std::vector<Cmd>{Trim(2, c.attenuation)}) << Describe(sent);
        EXPECT_EQ(SimTrimDb(2), -c.attenuation);
    }
}

// Outputs 6 and 7 hold the roles 22 and 23 and move together even with link mode 0. The edited
// output's command goes first and its partner's second, so the expected order flips with the side
// that is edited.
TEST_F(LevelsTest, SubwooferOutputsShareTheirTrimWithoutALink) {
    ASSERT_EQ(Live().outputs[6], 22);
    ASSERT_EQ(Live().outputs[7], 23);
    ASSERT_EQ(Live().linkMode, 0);
    Main().Type(L"edit_ch_volume_6", QStringLiteral("-10"), Qt::Key_Tab);
    EXPECT_EQ(Only(Sent(), DSP_SUB_TRIM), (std::vector<Cmd>{Trim(6, 10), Trim(7, 10)}));
    EXPECT_EQ(Slider(L"slider_ch_volume_", 7)->GetValue(), -100);
    EXPECT_EQ(EditText(L"edit_ch_volume_", 7), L"-10dB");
    EXPECT_FLOAT_EQ(Live().channels[7].gain, -10.0f);

    // A step on the right subwoofer makes it the output edited and moves the left one.
    Main().Key(L"edit_ch_volume_7", Qt::Key_Down);
    EXPECT_EQ(Live().currChannel, 7);
    // One step down from -10 dB gives an attenuation of 11 for both, now with output 7 in front.
    EXPECT_EQ(Only(Sent(), DSP_SUB_TRIM), (std::vector<Cmd>{Trim(7, 11), Trim(6, 11)}));
    EXPECT_EQ(Slider(L"slider_ch_volume_", 6)->GetValue(), -110);
    EXPECT_EQ(EditText(L"edit_ch_volume_", 6), L"-11dB");
    EXPECT_EQ(SimTrimDb(6), -11);
    EXPECT_EQ(SimTrimDb(7), -11);

    // Other outputs stand alone (the right subwoofer's edit, left, takes its text again).
    Main().Type(L"edit_ch_volume_4", QStringLiteral("-3"), Qt::Key_Tab);
    EXPECT_EQ(Only(Sent(), DSP_SUB_TRIM), (std::vector<Cmd>{Trim(7, 11), Trim(6, 11), Trim(4, 3)}));
    // Output 5 is next to output 4 but is not its partner while link mode is 0, so it stays at 0
    // dB.
    EXPECT_EQ(Slider(L"slider_ch_volume_", 5)->GetValue(), 0);
}

TEST_F(LevelsTest, ALinkedPartnerFollowsTheTrimOnce) {
    // The mode is written straight into the model, not chosen in the window, so UpdateLinkOutputs
    // has to be called by hand before the first edit.
    Live().linkMode = 1;
    Live().UpdateLinkOutputs();
    Main().Type(L"edit_ch_volume_0", QStringLiteral("-20"), Qt::Key_Tab);
    EXPECT_EQ(Only(Sent(), DSP_SUB_TRIM), (std::vector<Cmd>{Trim(0, 20), Trim(1, 20)}));
    EXPECT_EQ(Slider(L"slider_ch_volume_", 1)->GetValue(), -200);
    EXPECT_EQ(EditText(L"edit_ch_volume_", 1), L"-20dB");
    EXPECT_FLOAT_EQ(Live().channels[1].gain, -20.0f);

    Main().Type(L"edit_ch_volume_1", QStringLiteral("-70"), Qt::Key_Tab);
    // The link works in both directions, and the partner gets the limited value: -70 is held at
    // -60 before it is passed on.
    EXPECT_EQ(Only(Sent(), DSP_SUB_TRIM), (std::vector<Cmd>{Trim(1, 60), Trim(0, 60)}));
    EXPECT_EQ(EditText(L"edit_ch_volume_", 0), Shown(L"${off}"));

    // Linked subwoofers: the partner's command only, not a second one for the pair.
    Main().Type(L"edit_ch_volume_6", QStringLiteral("-4"), Qt::Key_Tab);
    EXPECT_EQ(Only(Sent(), DSP_SUB_TRIM), (std::vector<Cmd>{Trim(6, 4), Trim(7, 4)}));
}

// Drags with real mouse events. Where the thumb lands depends on the layout, so the expected text,
// gain and command are worked out from the slider's final value instead of being fixed numbers.
TEST_F(LevelsTest, ADraggedTrimSliderEndsWithSliderEditAndCommandAgreeing) {
    CSliderUI* slider = Slider(L"slider_ch_volume_", 1);
    // The rectangles read next are only meaningful after a layout pass.
    Pm().UpdateLayout();
    const RECT thumb = slider->GetThumbRect();
    const RECT track = slider->GetPos();
    // The press must hit the middle of the thumb. A click beside a thumb is a step, not a drag.
    const QPoint from((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
    const QPoint to(track.left + (track.right - track.left) * 2 / 5, from.y());
    QWidget* widget = tktest::WidgetOf(Hwnd());
    QTest::mouseMove(widget, from);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
    // The last of the five moves lands exactly on the target (s / 5 is 1), so the release adds no
    // further movement.
    for (int s = 1; s <= 5; ++s) QTest::mouseMove(widget, QPoint(from.x() + (to.x() - from.x()) * s / 5, from.y()));
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, to);
    testsupport::Pump(20);

    const int value = slider->GetValue();
    // The bounds prove that the drag moved the thumb well away from 0, and keep it off -600, where
    // the edit would show the off text and not a number.
    ASSERT_LT(value, -100);
    ASSERT_GT(value, -600);
    EXPECT_EQ(Live().currChannel, 1);  // the slider's output became the one edited
    // A drag can stop between whole dB. With a value of -365 the edit shows -36dB and the command
    // carries 36, while the model keeps -36.5.
    EXPECT_EQ(EditText(L"edit_ch_volume_", 1), std::to_wstring(value / 10) + L"dB");
    EXPECT_FLOAT_EQ(Live().channels[1].gain, value / 10.0f);
    const std::vector<Cmd> trims = Only(Sent(), DSP_SUB_TRIM);
    // A drag may send several trims on its way, so only the last one is compared.
    ASSERT_FALSE(trims.empty());
    EXPECT_EQ(trims.back(), Trim(1, -value / 10)) << Describe(trims);
    EXPECT_EQ(SimTrimDb(1), value / 10);

    // The edit took the focus; leaving it keeps the three in step (on its whole dB).
    Click(L"ch_enable_0");
    // Leaving the edit takes its whole-dB text back into the slider: -365 becomes -360. The same
    // attenuation is sent once more.
    EXPECT_EQ(slider->GetValue(), value / 10 * 10);
    EXPECT_EQ(EditText(L"edit_ch_volume_", 1), std::to_wstring(value / 10) + L"dB");
    EXPECT_EQ(Only(Sent(), DSP_SUB_TRIM), std::vector<Cmd>{Trim(1, -value / 10)});
}

TEST_F(LevelsTest, TrimStepsMoveOneDecibelAndStopAtTheEnds) {
    Main().Key(L"edit_ch_volume_3", Qt::Key_Up);  // at 0 dB already
    // A step against the end sends nothing, unlike typed text, which is sent even when the value
    // stays the same.
    EXPECT_TRUE(Only(Sent(), DSP_SUB_TRIM).empty());
    Main().Key(L"edit_ch_volume_3", Qt::Key_Down);
    // One key step is 1 dB, which is 10 slider units.
    EXPECT_EQ(Slider(L"slider_ch_volume_", 3)->GetValue(), -10);
    EXPECT_EQ(EditText(L"edit_ch_volume_", 3), L"-1dB");
    EXPECT_EQ(Only(Sent(), DSP_SUB_TRIM), std::vector<Cmd>{Trim(3, 1)});
}

// The full range of 15 ms equals 519 cm or 204 in, and typed values are limited to it in the unit
// shown. Model and command stay in ms whatever the unit.
TEST_F(LevelsTest, TypedDelaysInEachUnit) {
    struct Case {
        int unit;  // 0 ms, 1 cm, 2 in
        const char* text;
        const wchar_t* shown;
        int slider;
        float ms;
    };
    // 34.6 cm is 34.6 * 15 / 519 = 1 ms, slider 1000. 1 in is 15 / 204 = 0.0735 ms, slider 73
    // after truncation. "inf" counts as no number and gives 0, not the upper end that "20"
    // reaches.
    const Case cases[] = {
        {0, "20", L"15.000 ms", 15000, 15.0f},
        {0, "-1", L"0.000 ms", 0, 0.0f},
        {0, "nan", L"0.000 ms", 0, 0.0f},
        {0, "inf", L"0.000 ms", 0, 0.0f},
        {0, "7.5", L"7.500 ms", 7500, 7.5f},
        {1, "600", L"519.00 cm", 15000, 15.0f},
        {1, "nan", L"0.00 cm", 0, 0.0f},
        {1, "34.6", L"34.60 cm", 1000, static_cast<float>(34.6 * 15.0 / 519.0)},
        {2, "1", L"1.00 in", 73, static_cast<float>(15.0 / 204.0)},
        {2, "300", L"204.00 in", 15000, 15.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.unit) + " " + c.text);
        // The rows are grouped by unit, so the list is only touched where the unit changes.
        if (Find<CComboUI>(L"comb_ch_unit")->GetCurSel() != c.unit) Choose(L"comb_ch_unit", c.unit);
        Main().Type(L"edit_ch_delay_4", QString::fromUtf8(c.text), Qt::Key_Tab);
        EXPECT_EQ(EditText(L"edit_ch_delay_", 4), c.shown);
        EXPECT_EQ(Slider(L"slider_ch_delay_", 4)->GetValue(), c.slider);
        EXPECT_FLOAT_EQ(Live().channels[4].delay, c.ms);
        EXPECT_TRUE(std::isfinite(Live().channels[4].delay));
        const std::vector<Cmd> sent = Sent();
        EXPECT_EQ(Only(sent, DSP_SUB_DELAY), std::vector<Cmd>{Delay(4, c.ms)}) << Describe(sent);
        EXPECT_EQ(mSim.State().live.outputs[4].delayThousandths, static_cast<std::uint32_t>(c.ms * 1000.0f));
    }
}

TEST_F(LevelsTest, TheUnitListRewritesEveryDelay) {
    Main().Type(L"edit_ch_delay_0", QStringLiteral("10"), Qt::Key_Tab);
    Main().Type(L"edit_ch_delay_7", QStringLiteral("15"), Qt::Key_Tab);
    // Drops the commands of the two typed delays, so that the last check covers the unit changes
    // alone.
    Sent();
    Choose(L"comb_ch_unit", 1);
    // 10 ms is 10 * 519 / 15 = 346 cm, and further down 10 * 204 / 15 = 136 in.
    EXPECT_EQ(EditText(L"edit_ch_delay_", 0), L"346.00 cm");
    EXPECT_EQ(EditText(L"edit_ch_delay_", 7), L"519.00 cm");
    EXPECT_EQ(EditText(L"edit_ch_delay_", 3), L"0.00 cm");
    Choose(L"comb_ch_unit", 2);
    EXPECT_EQ(EditText(L"edit_ch_delay_", 0), L"136.00 in");
    EXPECT_EQ(EditText(L"edit_ch_delay_", 7), L"204.00 in");
    Choose(L"comb_ch_unit", 0);
    EXPECT_EQ(EditText(L"edit_ch_delay_", 0), L"10.000 ms");
    // Changing the unit rewrites texts only. The delays themselves stay as they are, so nothing
    // goes to the processor.
    EXPECT_TRUE(Only(Sent(), DSP_SUB_DELAY).empty());
}

TEST_F(LevelsTest, DelayStepsMoveBy21MicrosecondsAndStopAtTheEnds) {
    Main().Type(L"edit_ch_delay_2", QStringLiteral("15"), Qt::Key_Return);
    Sent();
    Main().Key(L"edit_ch_delay_2", Qt::Key_Up);
    EXPECT_TRUE(Only(Sent(), DSP_SUB_DELAY).empty());
    EXPECT_EQ(EditText(L"edit_ch_delay_", 2), L"15.000 ms");
    Main().Key(L"edit_ch_delay_2", Qt::Key_Down);
    // 15000 - 21 = 14979, which goes out as 14 whole ms and 979 thousandths.
    EXPECT_EQ(Slider(L"slider_ch_delay_", 2)->GetValue(), 14979);
    EXPECT_EQ(EditText(L"edit_ch_delay_", 2), L"14.979 ms");
    EXPECT_EQ(Only(Sent(), DSP_SUB_DELAY), std::vector<Cmd>{Delay(2, 14.979f)});

    Main().Type(L"edit_ch_delay_2", QStringLiteral("0"), Qt::Key_Return);
    Sent();
    Main().Key(L"edit_ch_delay_2", Qt::Key_Down);
    EXPECT_TRUE(Only(Sent(), DSP_SUB_DELAY).empty());
}

TEST_F(LevelsTest, TheDelaySliderShowsOnlyWhileItsOutputsDelayHasTheFocus) {
    // Each output shows either its slider or the two controls that otherwise take its place. With
    // -1 no output matches, so every slider must be hidden.
    auto expectShown = [&](int editing) {
        for (int ch = 0; ch < kOutputCount; ++ch) {
            SCOPED_TRACE(ch);
            EXPECT_EQ(C(Nth(L"slider_ch_delay_", ch))->IsVisible(), ch == editing);
            EXPECT_EQ(C(Nth(L"control_empty_", ch))->IsVisible(), ch != editing);
            EXPECT_EQ(C(Nth(L"input_456_", ch))->IsVisible(), ch != editing);
        }
    };
    expectShown(-1);
    Click(L"edit_ch_delay_3");
    expectShown(3);
    Click(L"edit_ch_delay_5");
    expectShown(5);
    // Drops what the focus changes sent, since an edit that loses the focus sends its text again.
    Sent();
    // Its own slider keeps it shown; a release beside the thumb steps the delay.
    CSliderUI* slider = Slider(L"slider_ch_delay_", 5);
    // The slider was hidden until its edit got the focus, so it needs a layout pass before its
    // position is read.
    Pm().UpdateLayout();
    const RECT track = slider->GetPos();
    tktest::ClickAt(Hwnd(), QPoint(track.right - 2, (track.top + track.bottom) / 2));
    expectShown(5);
    // The click is near the right end while the thumb stands at 0, yet the delay moves by a single
    // step of 21 and does not jump to the mouse.
    EXPECT_EQ(slider->GetValue(), 21);
    EXPECT_EQ(EditText(L"edit_ch_delay_", 5), L"0.021 ms");
    // (the edit's focus loss first takes its text once more)
    EXPECT_EQ(Only(Sent(), DSP_SUB_DELAY), (std::vector<Cmd>{Delay(5, 0.0f), Delay(5, 0.021f)}));
    Click(L"edit_ch_volume_0");
    expectShown(-1);
}

// Main volume runs in whole steps from 0 to 40. Typed text is truncated and limited like a trim,
// so "39.9" gives 39, and step 0 shows the off text.
TEST_F(LevelsTest, MainVolumeTextsAndSteps) {
    struct Case {
        const char* text;
        int step;
        const wchar_t* shown;  // null: the text of "${off}"
    };
    const Case cases[] = {
        {"50", 40, L"40"}, {"0", 0, nullptr}, {"25", 25, L"25"}, {"-3", 0, nullptr},
        {"Off", 0, nullptr}, {"nan", 0, nullptr}, {"39.9", 39, L"39"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Main().Type(L"edit_main_volume", QString::fromUtf8(c.text), Qt::Key_Tab);
        EXPECT_EQ(Find<CSliderUI>(L"slider_main_volume")->GetValue(), c.step);
        EXPECT_EQ(C(L"edit_main_volume")->GetText(), c.shown ? std::wstring(c.shown) : Shown(L"${off}"));
        EXPECT_EQ(Live().mainVolume, c.step);
        // The expected byte comes from the program's own conversion, so the loop only shows that
        // window, command and processor agree. The two fixed values after the loop pin the
        // conversion itself, which falls as the volume rises.
        const auto want = static_cast<std::uint8_t>(static_cast<int>(MainVolumeCommandValue(c.step)));
        EXPECT_EQ(Only(Sent(), DSP_SUB_MAIN_VOLUME), (std::vector<Cmd>{{DSP_SUB_MAIN_VOLUME, {want}}}));
        EXPECT_EQ(static_cast<std::uint8_t>(mSim.State().mainVolume), want);
    }
    // 40 sends 0 and 0 sends 66.
    EXPECT_EQ(static_cast<int>(MainVolumeCommandValue(40)), 0);
    EXPECT_EQ(static_cast<int>(MainVolumeCommandValue(0)), 66);

    // Puts the volume at its upper end, so that Up has nowhere to go and Down must give 39.
    Main().Type(L"edit_main_volume", QStringLiteral("40"), Qt::Key_Return);
    Sent();
    Main().Key(L"edit_main_volume", Qt::Key_Up);
    EXPECT_TRUE(Only(Sent(), DSP_SUB_MAIN_VOLUME).empty());
    Main().Key(L"edit_main_volume", Qt::Key_Down);
    EXPECT_EQ(C(L"edit_main_volume")->GetText(), L"39");
    const auto want = static_cast<std::uint8_t>(static_cast<int>(MainVolumeCommandValue(39)));
    EXPECT_EQ(Only(Sent(), DSP_SUB_MAIN_VOLUME), (std::vector<Cmd>{{DSP_SUB_MAIN_VOLUME, {want}}}));
}

TEST_F(LevelsTest, MuteAndPhaseNameOneOutputOnly) {
    Click(L"ch_mute_2");
    // The whole list is compared without a filter, so any extra command, such as one for a
    // partner, fails the test. The last byte is the new state, 1 for muted.
    EXPECT_EQ(Sent(), (std::vector<Cmd>{{DSP_SUB_MUTE_CH, {0, 0, 2, 2, 1}}}));
    EXPECT_EQ(Live().channels[2].mute, 1);
    const sim::ProcessorState s = mSim.State();
    for (int ch = 0; ch < kOutputCount; ++ch) EXPECT_EQ(s.live.outputs[ch].mute, ch == 2 ? 1 : 0) << ch;

    Live().linkMode = 1;
    Live().UpdateLinkOutputs();  // mute and phase never follow a partner
    Click(L"ch_phase_2");
    EXPECT_EQ(Sent(), (std::vector<Cmd>{{DSP_SUB_PHASE, {0, 0, 2, 2, 1}}}));
    // The raw text is the language key, so this check does not depend on the translation.
    EXPECT_EQ(C(L"ch_phase_2")->GetRawText(), L"${reverse phase}");
    EXPECT_EQ(Live().channels[2].phase, 1);
    EXPECT_EQ(mSim.State().live.outputs[2].phase, 1);
    Click(L"ch_phase_2");
    EXPECT_EQ(Sent(), (std::vector<Cmd>{{DSP_SUB_PHASE, {0, 0, 2, 2, 0}}}));
    EXPECT_EQ(C(L"ch_phase_2")->GetRawText(), L"${positive_phase}");
    Click(L"ch_mute_2");
    EXPECT_EQ(Sent(), (std::vector<Cmd>{{DSP_SUB_MUTE_CH, {0, 0, 2, 2, 0}}}));

    Click(L"main_mute");
    // The main mute belongs to no output, so its command is the state byte alone.
    EXPECT_EQ(Sent(), (std::vector<Cmd>{{DSP_SUB_MUTE, {1}}}));
    EXPECT_EQ(Live().mainVolumeMute, 1);
    EXPECT_EQ(mSim.State().mainMute, 1);
}

TEST_F(LevelsTest, WithoutQueuedModeTheWindowAndModelChangeOnly) {
    // The device stays open; only queued mode is switched off. Edits must still reach the window
    // and the model.
    Device().DisableCmdQueue();
    Main().Type(L"edit_ch_volume_2", QStringLiteral("-8"), Qt::Key_Tab);
    Main().Type(L"edit_ch_delay_2", QStringLiteral("3"), Qt::Key_Tab);
    Click(L"ch_mute_2");
    Main().Type(L"edit_main_volume", QStringLiteral("12"), Qt::Key_Tab);
    EXPECT_EQ(Slider(L"slider_ch_volume_", 2)->GetValue(), -80);
    EXPECT_FLOAT_EQ(Live().channels[2].delay, 3.0f);
    EXPECT_EQ(Live().channels[2].mute, 1);
    EXPECT_EQ(Live().mainVolume, 12);
    // Gives a late frame time to arrive before the recording is checked. WaitForQueue would not do
    // here, because it issues a command of its own.
    Settle();
    EXPECT_TRUE(mSim.ReceivedFrames().empty());
}

}  // namespace
}  // namespace e2e
