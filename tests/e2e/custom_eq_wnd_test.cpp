// The custom equaliser over the main window against the virtual processor: row i is band
// i + 11 of the output being edited, on the display, in the model and on the wire; its
// edits, slider, steps, enable buttons and curve follow the main window's rules (a bypassed
// output leaves its bypass, a linked partner follows); the arrow keys move along the rows;
// its reset and factory restore; the main window shows the change once it has closed; an
// output of 11 bands opens no window; its curve is the sum of the 20 bands' peaking
// responses.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "manager/filter_math.h"
#include "tests/e2e/dialogs_fixture.h"
#include "ui/custom_eq_wnd.h"
#include "ui/ui_equalizer.h"

using namespace DuiLib;

namespace e2e {
namespace {

// Bands count from 0 here and on the wire, while the buttons in the window count from 1: row 0 is
// band 11 with the caption 12, and row 19 is band 30.
constexpr int kFirstBand = CCustomEqWnd::kFirstBand;

// One band command: scene 0, source 0, output, band, frequency (u16), Q (whole, tenths),
// gain + 18 dB (whole, tenths).
Cmd Band(int output, int band, int freqHz, int qTenths, int gainTenths) {
    // The shift by 180 tenths keeps the gain bytes from going negative: -4.5 dB gives -45 + 180 =
    // 135, sent as 13 and 5. A gain below -18 dB would not fit this form.
    const int g = gainTenths + 180;
    // The frequency goes high byte first, so 1200 Hz becomes 0x04 and 0xB0. The arguments are in
    // tenths to keep the expected bytes free of floating point rounding.
    return Cmd{DSP_SUB_EQ,
               {0, 0, static_cast<std::uint8_t>(output), static_cast<std::uint8_t>(band),
                static_cast<std::uint8_t>(freqHz >> 8), static_cast<std::uint8_t>(freqHz & 0xFF),
                static_cast<std::uint8_t>(qTenths / 10), static_cast<std::uint8_t>(qTenths % 10),
                static_cast<std::uint8_t>(g / 10), static_cast<std::uint8_t>(g % 10)}};
}

// The output goes into the payload twice. The last byte is 1 to bypass it and 0 to leave the
// bypass.
Cmd Bypass(int output, int byte) {
    const auto o = static_cast<std::uint8_t>(output);
    return Cmd{DSP_SUB_PEQ_BYPASS, {0, 0, o, o, static_cast<std::uint8_t>(byte)}};
}

class CustomEqTest : public DialogTest {
protected:
    // Output 1 active (not bypassed) with one gain away from the window's rows.
    void ActiveOutput(int ch = 0) {
        // The 2 dB on band 2 lies below the window's first row, so no row shows it. It keeps the
        // output from being flat when every row is at 0 dB; setting the last gain of an active
        // output to 0 would otherwise bypass it and send a further command.
        Live().channels[ch].bypass = 0;
        Live().GetEqBands(ch)[2].gain = 2.0f;
    }
    // Sent() empties the record first, so a script sees nothing but what the window itself causes.
    // The script runs while the window is open and has to close it by a button; confirm_btn makes
    // the result 1. Without tables the factory restore stays disabled.
    int Open(const std::function<void()>& script, const int* freqs = nullptr, const int* gains = nullptr) {
        Sent();
        return Run(L"CustomEqWnd", [&] { return ShowCustomEqWnd(Hwnd(), &Manager(), freqs, gains); }, script);
    }
    // For use inside a script, while mDialog is the open equaliser window: the cast's result is
    // dereferenced without a check.
    CCustomEqWnd& Wnd() { return *dynamic_cast<CCustomEqWnd*>(mDialog); }
    // Returns a reference into the live model, so a test can prepare a row before opening the
    // window and read the same row back after an edit. The row must be 0 to 19.
    EqBand& Stored(int row, int ch = 0) { return Live().GetEqBands(ch)[kFirstBand + row]; }
    static std::wstring Row(const wchar_t* prefix, int row) { return prefix + std::to_wstring(row); }
};

TEST_F(CustomEqTest, RowsShowBands12To31) {
    Stored(0).gain = 4.5f;
    Stored(19).freq = 19000;
    ActiveOutput();
    Open([&] {
        EXPECT_EQ(DText(L"eq_freq_0"), L"250");
        EXPECT_EQ(DText(L"eq_gain_0"), L"4.5");
        // The slider counts in tenths of a dB, so 4.5 dB is position 45.
        EXPECT_EQ(SliderOf(L"eq_slider_0"), 45);
        EXPECT_TRUE(D<CSButtonUI>(L"pt_enable_0")->IsSelected());
        EXPECT_EQ(DText(L"eq_freq_19"), L"19000");
        EXPECT_EQ(DText(L"eq_q_19"), L"5.80");
        EXPECT_EQ(DText(L"pt_enable_0"), L"12");
        // Row 1 is still at 0 dB, so its button is unselected, unlike that of row 0 with its 4.5
        // dB.
        EXPECT_FALSE(D<CSButtonUI>(L"pt_enable_1")->IsSelected());
        auto* curve = D<UIEqualizer>(L"equalizer");
        EXPECT_EQ(curve->GetBandCount(), 20);
        EXPECT_EQ(curve->GetEqData()[0].freq, 250);
        EXPECT_FLOAT_EQ(curve->GetEqData()[0].gain, 4.5f);
        EXPECT_TRUE(curve->GetDragAllDirection());
        EXPECT_EQ(curve->GetHpRect().right - curve->GetHpRect().left, 0);  // no crossover handles
        Dialog().Click(L"closebtn");
    });
    EXPECT_TRUE(Sent().empty());  // showing sends nothing
}

TEST_F(CustomEqTest, Row0Gain3IsBand11OnTheWire) {
    ActiveOutput();
    const int result = Open([&] {
        Dialog().Type(L"eq_gain_0", QStringLiteral("3"), Qt::Key_Return);
        // Written out as raw bytes and not through Band(), so that an error in the helper cannot
        // hide one in the command: 0x0B is band 11, 0x00FA is 250 Hz, 5 and 8 are Q 5.8, and 0x15
        // is 3 + 18 = 21 dB.
        EXPECT_EQ(Sent(), (std::vector<Cmd>{Cmd{DSP_SUB_EQ, {0x00, 0x00, 0x00, 0x0B, 0x00, 0xFA, 0x05, 0x08, 0x15, 0x00}}}));
        EXPECT_FLOAT_EQ(Stored(0).gain, 3.0f);
        EXPECT_EQ(Stored(0).enable, 1);
        EXPECT_EQ(DText(L"eq_gain_0"), L"3.0");
        EXPECT_EQ(SliderOf(L"eq_slider_0"), 30);
        EXPECT_TRUE(D<CSButtonUI>(L"pt_enable_0")->IsSelected());
        // Enter moved on to the next row's frequency.
        EXPECT_EQ(Dialog().Focused(), L"eq_freq_1");
        Dialog().Click(L"confirm_btn");
    });
    EXPECT_EQ(result, 1);
    // The main window's row 11 shows the change.
    EXPECT_EQ(Find<CEditUI>(L"eq_gain_11")->GetText(), L"3.0");
    EXPECT_EQ(Find<CSliderUI>(L"eq_slider_11")->GetValue(), 30);
    EXPECT_TRUE(Find<CSButtonUI>(L"pt_enable_11")->IsSelected());
    // The button's text names the action on offer: bypass_eq on an active output, restore_eq on a
    // bypassed one.
    EXPECT_EQ(Find<CControlUI>(L"btn_bypass")->GetRawText(), L"${bypass_eq}");
    EXPECT_FLOAT_EQ(Find<UIEqualizer>(L"equalizer")->GetEqData()[11].gain, 3.0f);
}

TEST_F(CustomEqTest, TheRowsEditsAsATable) {
    struct Case {
        const char* name;
        const wchar_t* control;
        // Type ends with Tab, because leaving the edit takes the text over; Up and Down press the
        // key in the edit, and WheelSlider turns the wheel once over the slider.
        enum { Type, Up, Down, WheelSlider } act;
        const wchar_t* text;
        // Empty when the value ends up as it was stored: an edit that changes nothing sends no
        // band command.
        std::vector<Cmd> sent;
        // Null where the text is not checked.
        const wchar_t* shownEdit;  // the edited row's edit afterwards
    };
    // The frequency step depends on the frequency it starts from, so the expected value comes from
    // the manager's own step function.
    const int up250 = EqualizerManager::StepFreqLog(250, true);
    // Expected gains and Qs are in tenths: a typed 20 is held to 12 dB and sent as 120. The Q step
    // shows that the wire is coarser than the edit: 5.80 goes up to 5.85, but the command still
    // carries 58.
    const std::vector<Case> cases = {
        {"nan reads 0 dB", L"eq_gain_0", Case::Type, L"nan", {}, L"0.0"},
        {"a gain above the slider", L"eq_gain_0", Case::Type, L"20", {Band(0, 11, 250, 58, 120)}, L"12.0"},
        {"inf reads 0 dB", L"eq_gain_1", Case::Type, L"inf", {}, L"0.0"},
        {"a frequency with k", L"eq_freq_1", Case::Type, L"1k2", {Band(0, 12, 1200, 58, 0)}, L"1200"},
        {"an unreadable frequency keeps the stored", L"eq_freq_1", Case::Type, L"abc", {}, L"315"},
        {"a Q held to 9", L"eq_q_2", Case::Type, L"12", {Band(0, 13, 400, 90, 0)}, L"9.00"},
        {"the frequency steps up", L"eq_freq_0", Case::Up, nullptr, {Band(0, 11, up250, 58, 0)}, nullptr},
        {"the Q steps up", L"eq_q_0", Case::Up, nullptr, {Band(0, 11, 250, 58, 0)}, L"5.85"},
        {"the gain steps down", L"eq_gain_3", Case::Down, nullptr, {Band(0, 14, 500, 58, -1)}, L"-0.1"},
        {"the slider's wheel", L"eq_slider_4", Case::WheelSlider, nullptr, {Band(0, 15, 630, 58, 1)}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed on each pass, because the reset at the end of the loop also undoes this
        // preparation.
        ActiveOutput();
        Open([&] {
            switch (c.act) {
            case Case::Type: Dialog().Type(c.control, QString::fromWCharArray(c.text), Qt::Key_Tab); break;
            case Case::Up: Dialog().Key(c.control, Qt::Key_Up); break;
            case Case::Down: Dialog().Key(c.control, Qt::Key_Down); break;
            case Case::WheelSlider: Dialog().Wheel(c.control, true); break;
            }
            EXPECT_EQ(Only(Sent(), DSP_SUB_EQ), c.sent) << Describe(Sent());
            if (c.shownEdit) {
                EXPECT_EQ(DText(c.control), c.shownEdit);
            }
            Dialog().Click(L"closebtn");
        });
        // Each case from a fresh output.
        Live().Reset();
    }
}

// The left and right arrow keys move along the rows as the main window's do in its band
// rows: every frequency, then every Q, then every gain, round again, within the 20 rows.
TEST_F(CustomEqTest, TheArrowKeysMoveAlongTheRows) {
    struct Case {
        const wchar_t* from;
        Qt::Key key;
        const wchar_t* to;
    };
    const Case cases[] = {
        {L"eq_freq_0", Qt::Key_Right, L"eq_freq_1"},
        {L"eq_freq_1", Qt::Key_Left, L"eq_freq_0"},
        {L"eq_freq_19", Qt::Key_Right, L"eq_q_0"},
        {L"eq_q_0", Qt::Key_Left, L"eq_freq_19"},
        {L"eq_q_7", Qt::Key_Right, L"eq_q_8"},
        {L"eq_q_19", Qt::Key_Right, L"eq_gain_0"},
        {L"eq_gain_0", Qt::Key_Left, L"eq_q_19"},
        {L"eq_gain_12", Qt::Key_Left, L"eq_gain_11"},
        {L"eq_gain_19", Qt::Key_Right, L"eq_freq_0"},
        {L"eq_freq_0", Qt::Key_Left, L"eq_gain_19"},
    };
    ActiveOutput();
    Open([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(Narrow(c.from) + " -> " + Narrow(c.to));
            // The click sets the starting point anew, so a case does not depend on where the one
            // before it ended.
            Dialog().Click(c.from);
            // Tells a click that failed to focus the edit apart from an arrow key that moved
            // wrongly.
            ASSERT_EQ(Dialog().Focused(), c.from);
            Dialog().Key(c.from, c.key);
            EXPECT_EQ(Dialog().Focused(), c.to);
        }
        EXPECT_TRUE(Sent().empty());  // moving alone changes nothing
        Dialog().Click(L"closebtn");
    });
}

// Leaving a row edit by an arrow key takes its value over, as leaving it otherwise does.
TEST_F(CustomEqTest, AnArrowKeyTakesTheTypedValueOver) {
    ActiveOutput();
    Open([&] {
        // The last gain edit is used so that the move also wraps round to the first frequency.
        Dialog().Type(L"eq_gain_19", QStringLiteral("-4.5"), Qt::Key_Right);
        EXPECT_EQ(Dialog().Focused(), L"eq_freq_0");
        EXPECT_EQ(Only(Sent(), DSP_SUB_EQ), std::vector<Cmd>{Band(0, kFirstBand + 19, 20000, 58, -45)});
        EXPECT_FLOAT_EQ(Stored(19).gain, -4.5f);
        Dialog().Type(L"eq_freq_3", QStringLiteral("1k5"), Qt::Key_Left);
        EXPECT_EQ(Dialog().Focused(), L"eq_freq_2");
        // Reading Sent() above emptied the record, so the earlier gain edit does not appear here
        // again.
        EXPECT_EQ(Only(Sent(), DSP_SUB_EQ), std::vector<Cmd>{Band(0, kFirstBand + 3, 1500, 58, 0)});
        Dialog().Click(L"confirm_btn");
    });
}

TEST_F(CustomEqTest, OnABypassedOutputAnEditLeavesTheBypass) {
    // The test relies on a fresh output starting out bypassed.
    ASSERT_EQ(Live().channels[0].bypass, 1);
    Live().GetEqBands(0)[2].gain = 4.0f;     // stored, unheard
    Live().GetEqBands(0)[20].gain = -3.0f;
    Open([&] {
        // Row 9 is band 11 + 9 = 20. Its stored -3 dB is not shown, because a bypassed output
        // sounds flat.
        EXPECT_EQ(DText(L"eq_gain_9"), L"0.0");  // band 20 shows flat
        Dialog().Type(L"eq_gain_0", QStringLiteral("3"), Qt::Key_Return);
        // The order matters: the stored gains of bands 2 and 20 are set to 0 dB before the bypass
        // is lifted, so they never become audible, and the edit itself comes last. Band 2 is
        // cleared too, although the window has no row for it.
        EXPECT_EQ(Sent(), (std::vector<Cmd>{Band(0, 2, 31, 58, 0), Band(0, 20, 2000, 58, 0), Bypass(0, 0),
                                            Band(0, 11, 250, 58, 30)}));
        EXPECT_EQ(Live().channels[0].bypass, 0);
        // The old gain is gone from the model as well, not just on the device.
        EXPECT_FLOAT_EQ(Live().GetEqBands(0)[2].gain, 0.0f);
        Dialog().Click(L"confirm_btn");
    });
    EXPECT_EQ(Find<CControlUI>(L"btn_bypass")->GetRawText(), L"${bypass_eq}");
    // Setting it back to 0 dB bypasses the output again.
    Open([&] {
        Dialog().Type(L"eq_gain_0", QStringLiteral("0"), Qt::Key_Return);
        // Bands 2 and 20 were cleared by the first edit, so row 0 held the last gain left and 0 dB
        // makes the whole output flat. This time the bypass command goes ahead of the band.
        EXPECT_EQ(Sent(), (std::vector<Cmd>{Bypass(0, 1), Band(0, 11, 250, 58, 0)}));
        Dialog().Click(L"confirm_btn");
    });
    EXPECT_EQ(Find<CControlUI>(L"btn_bypass")->GetRawText(), L"${restore_eq}");
}

TEST_F(CustomEqTest, ALinkedPartnerFollows) {
    Live().outputs[0] = 6;   // front left full range
    Live().outputs[1] = 12;  // front right full range
    Live().linkMode = 1;
    // Works out the partners from the output types and the link mode; linkOutputs[0] being 1 means
    // that output 0 leads output 1.
    Live().UpdateLinkOutputs();
    ASSERT_EQ(Live().linkOutputs[0], 1);
    // Both outputs are active, so neither has to leave a bypass and the edit gives one band
    // command for each.
    ActiveOutput(0);
    ActiveOutput(1);
    Open([&] {
        Dialog().Type(L"eq_gain_5", QStringLiteral("-6"), Qt::Key_Return);
        EXPECT_EQ(Only(Sent(), DSP_SUB_EQ), (std::vector<Cmd>{Band(0, 16, 800, 58, -60), Band(1, 16, 800, 58, -60)}));
        EXPECT_FLOAT_EQ(Stored(5, 1).gain, -6.0f);
        Dialog().Click(L"confirm_btn");
    });
}

TEST_F(CustomEqTest, TheEnableButtonSwitchesBetweenTheGainAnd0dB) {
    ActiveOutput();
    Stored(0).gain = 3.0f;
    Open([&] {
        Dialog().Click(L"pt_enable_0");
        // Switching off sends 0 dB in place of the gain and clears the enable flag, while the
        // model keeps 3 dB. That kept value is what the second click sends again.
        EXPECT_EQ(Only(Sent(), DSP_SUB_EQ), std::vector<Cmd>{Band(0, 11, 250, 58, 0)});
        EXPECT_EQ(Stored(0).enable, 0);
        EXPECT_FLOAT_EQ(Stored(0).gain, 3.0f);  // kept
        EXPECT_EQ(DText(L"eq_gain_0"), L"0.0");
        EXPECT_FALSE(D<CSButtonUI>(L"pt_enable_0")->IsSelected());
        Dialog().Click(L"pt_enable_0");
        EXPECT_EQ(Only(Sent(), DSP_SUB_EQ), std::vector<Cmd>{Band(0, 11, 250, 58, 30)});
        EXPECT_EQ(DText(L"eq_gain_0"), L"3.0");
        Dialog().Click(L"confirm_btn");
    });
}

TEST_F(CustomEqTest, DraggingAPointOfTheCurve) {
    ActiveOutput();
    Open([&] {
        auto* curve = D<UIEqualizer>(L"equalizer");
        ASSERT_NE(curve, nullptr);
        // The positions below are read from the laid out control, so the layout has to be settled
        // first.
        Dialog().Pm().UpdateLayout();
        const POINT from = curve->GetBandPoint(7);
        const int targetY = curve->GainToY(6.0f);
        QWidget* widget = Dialog().Widget();
        QTest::mouseMove(widget, QPoint(from.x, from.y));
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(from.x, from.y));
        // Multiplying before dividing makes the last step land exactly on targetY: a distance of
        // -50 pixels gives -12, -25, -37 and -50.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(widget, QPoint(from.x, from.y + (targetY - from.y) * step / 4));
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(from.x, targetY));
        testsupport::Pump(20);
        // Looser than the 6 dB aimed at, because the drag works in whole pixels.
        EXPECT_GT(Stored(7).gain, 3.0f);
        EXPECT_EQ(DText(L"eq_gain_7"), QString::asprintf("%.1f", Stored(7).gain).toStdWString());
        // The number of commands sent during a drag is left open; the last one must be for band
        // 18, which is payload byte 3.
        const std::vector<Cmd> eq = Only(Sent(), DSP_SUB_EQ);
        ASSERT_FALSE(eq.empty());
        EXPECT_EQ(eq.back().payload[3], kFirstBand + 7);
        Dialog().Click(L"confirm_btn");
    });
}

TEST_F(CustomEqTest, TheResetGives250HzTo20kHz) {
    ActiveOutput();
    // A frequency, a gain and a Q are each moved away from their default, so that the checks after
    // the reset can see all three return.
    Stored(4).freq = 700;
    Stored(4).gain = 3.0f;
    Stored(12).q = 2.0f;
    Open([&] {
        // Declined: nothing.
        AnswerQuestion(false, [&] { Dialog().Click(L"btn_reset_eq"); });
        EXPECT_TRUE(Sent().empty());
        const Box box = AnswerQuestion(true, [&] { Dialog().Click(L"btn_reset_eq"); });
        EXPECT_EQ(box.textKey, L"${reset_all_eq_tips}");
        std::vector<Cmd> expected;
        // One command per row in row order, including the rows that already had their defaults.
        // Band 2 with its 2 dB is not among them: the reset stays within the window's rows.
        for (int row = 0; row < CCustomEqWnd::kRows; ++row)
            expected.push_back(Band(0, kFirstBand + row, g_IsoBandFreqs[kFirstBand + row], 58, 0));
        EXPECT_EQ(Only(Sent(), DSP_SUB_EQ), expected);
        EXPECT_EQ(DText(L"eq_freq_0"), L"250");
        EXPECT_EQ(DText(L"eq_freq_4"), L"630");
        EXPECT_EQ(DText(L"eq_freq_19"), L"20000");
        EXPECT_EQ(DText(L"eq_q_12"), L"5.80");
        EXPECT_EQ(DText(L"eq_gain_4"), L"0.0");
        for (int row = 0; row < CCustomEqWnd::kRows; ++row) EXPECT_EQ(Stored(row).freq, g_IsoBandFreqs[kFirstBand + row]);
        Dialog().Click(L"confirm_btn");
    });
}

TEST_F(CustomEqTest, TheRestoreNeedsFactoryTables) {
    ActiveOutput();
    Open([&] {
        EXPECT_FALSE(D(L"btn_reset_custom_eq")->IsEnabled());
        Dialog().Click(L"btn_reset_custom_eq");  // nothing asked, nothing sent
        EXPECT_EQ(smallwnd::FindWindowOfClass(L"MsgWnd"), nullptr);
        Dialog().Click(L"confirm_btn");
    });
    EXPECT_TRUE(Sent().empty());

    // The window gets these as bare pointers without a length, so each needs an entry for every
    // row and has to outlive the Open() call.
    std::array<int, CCustomEqWnd::kRows> freqs{};
    std::array<int, CCustomEqWnd::kRows> gains{};
    for (int row = 0; row < CCustomEqWnd::kRows; ++row) {
        // Rows 0, 1 and 2 give 300, 400 and 500 Hz with -1, 0 and 1 dB, so neighbouring rows
        // differ and a shifted table would show.
        freqs[static_cast<std::size_t>(row)] = 300 + 100 * row;
        gains[static_cast<std::size_t>(row)] = row % 3 - 1;  // -1, 0, 1 dB
    }
    freqs[19] = 50000;  // beyond the range: held to 20 kHz
    gains[18] = 40;     // beyond the slider: held to +12 dB
    Open(
        [&] {
            EXPECT_TRUE(D(L"btn_reset_custom_eq")->IsEnabled());
            const Box box = AnswerQuestion(true, [&] { Dialog().Click(L"btn_reset_custom_eq"); });
            EXPECT_EQ(box.textKey, L"${restore_all_factory_eq_tips}");
            std::vector<Cmd> expected;
            for (int row = 0; row < CCustomEqWnd::kRows; ++row) {
                const int freq = row == 19 ? 20000 : freqs[static_cast<std::size_t>(row)];
                const int gain = row == 18 ? 12 : gains[static_cast<std::size_t>(row)];
                // The tables hold whole dB, hence the factor 10, and no Q: each row gets 5.8.
                expected.push_back(Band(0, kFirstBand + row, freq, 58, gain * 10));
            }
            EXPECT_EQ(Only(Sent(), DSP_SUB_EQ), expected);
            EXPECT_EQ(DText(L"eq_freq_1"), L"400");
            EXPECT_EQ(DText(L"eq_gain_2"), L"1.0");
            Dialog().Click(L"confirm_btn");
        },
        freqs.data(), gains.data());
}

TEST_F(CustomEqTest, AnOutputOf11BandsOpensNothing) {
    // These outputs end at band 10, so nothing is left for rows that begin at band 11.
    for (int ch : {6, 7}) {
        Live().currChannel = ch;
        Sent();
        EXPECT_EQ(ShowCustomEqWnd(Hwnd(), &Manager(), nullptr, nullptr), 0);
        EXPECT_EQ(smallwnd::FindWindowOfClass(L"CustomEqWnd"), nullptr);
        EXPECT_TRUE(Sent().empty());
    }
    // Without a manager the call likewise returns 0.
    EXPECT_EQ(ShowCustomEqWnd(Hwnd(), nullptr, nullptr, nullptr), 0);
}

TEST_F(CustomEqTest, TheCurveIsTheSumOfThePeakingResponses) {
    ActiveOutput();
    // The arguments are gain, Q, frequency and enable flag.
    Stored(1) = EqBand(6.0f, 2.0f, 1000, 1);
    Stored(8) = EqBand(5.0f, 4.0f, 3000, 0);  // disabled: counts 0 dB
    Stored(15) = EqBand(-4.5f, 0.7f, 9000, 1);
    Stored(19) = EqBand(11.0f, 9.0f, 19500, 1);
    Open([&] {
        std::array<double, kCurvePoints> grid{};
        // Built by the same function and constants as the expected curve needs, which allows the
        // frequencies to be compared exactly.
        MakeLogFrequencyGrid(kCurveSampleRateHz, kCurvePoints, grid.data());
        std::array<double, kCurvePoints> sum{};
        std::array<double, kCurvePoints> one{};
        for (int row = 0; row < CCustomEqWnd::kRows; ++row) {
            const EqBand& b = Stored(row);
            const double gain = b.enable == 1 ? b.gain : 0.0;
            // Each pass overwrites the response in one, so it is added to sum before the next row.
            CalcPeakingResponse(kCurveSampleRateHz, b.freq, gain, b.q, grid.data(), one.data(), kCurvePoints);
            for (int j = 0; j < kCurvePoints; ++j) sum[static_cast<std::size_t>(j)] += one[static_cast<std::size_t>(j)];
        }
        const double* freqs = Wnd().GetCurveFreqs();
        const double* gains = Wnd().GetCurveGains();
        double peak = 0.0;
        for (int j = 0; j < kCurvePoints; ++j) {
            EXPECT_EQ(freqs[j], grid[static_cast<std::size_t>(j)]) << j;
            // The sums may differ in the last digits with the order of addition, hence the small
            // tolerance.
            EXPECT_NEAR(gains[j], sum[static_cast<std::size_t>(j)], 1e-9) << j;
            peak = std::max(peak, gains[j]);
        }
        // Guards against a pass in which both curves are merely zero.
        EXPECT_GT(peak, 5.0);  // the curve is not flat
        Shot("dialog_custom_eq_bands.png");
        Dialog().Click(L"confirm_btn");
    });
}

}  // namespace
}  // namespace e2e
