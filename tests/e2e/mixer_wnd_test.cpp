// The mixer window opened by the manager over the main window, against the virtual
// processor: its grid for two- and six-input sources, and each cell's enable box, level
// edit, slider and phase box through real input. A picture of the six-input window goes
// to this build folder (mixer_wnd.png).
#include <filesystem>

#include "tests/e2e/dialogs_fixture.h"
#include "ui/mixer_wnd.h"

using namespace DuiLib;

namespace e2e {
namespace {

// Source numbers as Live().source takes them, and also the first index of the inputs, mixTrim and
// mixPhase tables. The first has two inputs and the second six, so the tests cover a partly hidden
// grid and a full one.
constexpr int kOptical = 0;
constexpr int kHighLevel = 5;
constexpr int kLayoutHeight = 626;  // the layout's height, six rows
constexpr int kLayoutWidth = 1052;

// Control names put the output before the input, while the model's level and phase tables are
// indexed source, input, output. The box Cell(L"box_edit_", 5, 1) therefore belongs to
// mixTrim[source][1][5]. Mixing up the two orders would silently test another cell.
std::wstring Cell(const wchar_t* part, int o, int i) {
    return std::wstring(part) + std::to_wstring(o) + L"_" + std::to_wstring(i);
}

// A test sets the model through Live() first, because the grid is filled from it on opening. Its
// script then runs while the window is open and must end by making the window close, with a button
// or a disconnection. Checks of the window's controls belong inside the script, those of the
// result and of the kept model after it.
class MixerTest : public DialogTest {
protected:
    // Opens the mixer for source through the manager and runs script in it; the result of
    // the window.
    int RunMixer(int source, const std::function<void(WindowImplBase&)>& script) {
        // OpenMixer takes no source of its own, so the model's source must be set before the call.
        Live().source = source;
        return Run(L"MixerWnd", [&] { return Manager().OpenMixer(); }, [&] { script(*mDialog); });
    }

    int ClientHeight() { return Dialog().Widget()->height(); }
    int ClientWidth() { return Dialog().Widget()->width(); }
    void Close(const wchar_t* button) { Dialog().Click(button); }
};

// ---- The grid ----

TEST_F(MixerTest, ATwoInputSourceShowsTwoRowsTitledLeftAndRight) {
    const int result = RunMixer(kOptical, [&](WindowImplBase&) {
        for (int i = 0; i < CMixerWnd::kRows; ++i) {
            // Rows stand for inputs: with two of them, rows 0 and 1 are shown and the rest hidden
            // in all their parts.
            const bool shown = i < 2;
            EXPECT_EQ(D(L"left_box_" + std::to_wstring(i))->IsVisible(), shown) << i;
            EXPECT_EQ(D(L"second_" + std::to_wstring(i))->IsVisible(), shown) << i;
            EXPECT_EQ(D(L"title_label_" + std::to_wstring(i))->IsVisible(), shown) << i;
            for (int o = 0; o < CMixerWnd::kOutputs; ++o) EXPECT_EQ(D(Cell(L"box_", o, i))->IsVisible(), shown) << o;
            // There is one gap fewer than there are rows, so the last row has no gap control to
            // look up. Two shown rows leave only gap 0 between them, hence i < 1 below.
            if (i < CMixerWnd::kRows - 1) {
                EXPECT_EQ(D(L"left_grap_" + std::to_wstring(i))->IsVisible(), i < 1) << i;
                EXPECT_EQ(D(L"second_grap_" + std::to_wstring(i))->IsVisible(), i < 1) << i;
                for (int o = 0; o < CMixerWnd::kOutputs; ++o)
                    EXPECT_EQ(D(Cell(L"box_grap_", o, i))->IsVisible(), i < 1) << o;
            }
        }
        EXPECT_EQ(D(L"title_label_0")->GetText(), L"Optical L");
        EXPECT_EQ(D(L"title_label_1")->GetText(), L"Optical R");
        // Four hidden rows with their gaps take 4 x 83 = 332 off the height, which leaves 294. The
        // width does not depend on the number of inputs.
        EXPECT_EQ(ClientHeight(), kLayoutHeight - 332);
        EXPECT_EQ(ClientWidth(), kLayoutWidth);
        // The buttons are below the last row, inside the window.
        EXPECT_GE(D(L"confirm_btn")->GetPos().top, D(Cell(L"box_", 0, 1))->GetPos().bottom);
        EXPECT_LE(D(L"confirm_btn")->GetPos().bottom, ClientHeight());
        Close(L"cancel_btn");
    });
    EXPECT_EQ(result, 0);
}

TEST_F(MixerTest, ASixInputSourceShowsEveryRowAndIsPictured) {
    // A mask has one bit for each input: 0x05 routes inputs 0 and 2 to output 0 and leaves input 1
    // off, although a level is stored for input 1 below.
    Live().inputs[kHighLevel][0] = 0x05;
    Live().mixTrim[kHighLevel][0][0] = 80;
    Live().mixTrim[kHighLevel][1][0] = 30;  // not routed: shown as 0
    Live().mixPhase[kHighLevel][2][0] = 1;
    const int result = RunMixer(kHighLevel, [&](WindowImplBase& w) {
        for (int i = 0; i < CMixerWnd::kRows; ++i) {
            EXPECT_TRUE(D(L"left_box_" + std::to_wstring(i))->IsVisible()) << i;
            // Titles count from 1 while rows count from 0: row 0 reads "High Level1".
            EXPECT_EQ(D(L"title_label_" + std::to_wstring(i))->GetText(), L"High Level" + std::to_wstring(i + 1));
            for (int o = 0; o < CMixerWnd::kOutputs; ++o) EXPECT_TRUE(D(Cell(L"box_", o, i))->IsVisible());
        }
        EXPECT_EQ(ClientHeight(), kLayoutHeight);
        // The cells show the model: routed paths their level, the others 0.
        EXPECT_TRUE(D<COptionUI>(Cell(L"box_enable_", 0, 0))->IsSelected());
        EXPECT_EQ(D<CSliderUI>(Cell(L"box_volume_", 0, 0))->GetValue(), 80);
        EXPECT_EQ(D(Cell(L"box_edit_", 0, 0))->GetText(), L"80");
        EXPECT_FALSE(D<COptionUI>(Cell(L"box_enable_", 0, 1))->IsSelected());
        EXPECT_EQ(D<CSliderUI>(Cell(L"box_volume_", 0, 1))->GetValue(), 0);
        EXPECT_EQ(D(Cell(L"box_edit_", 0, 1))->GetText(), L"0");
        EXPECT_TRUE(D<COptionUI>(Cell(L"box_phase_", 0, 2))->IsSelected());
        EXPECT_FALSE(D<COptionUI>(Cell(L"box_phase_", 0, 0))->IsSelected());
        // Filling the grid sent nothing and changed nothing.
        EXPECT_EQ(Live().mixTrim[kHighLevel][1][0], 30);
        // Setting sliders and boxes while the grid is filled must not act like a user's change.
        // Otherwise the 0 shown for the unrouted input 1 would overwrite its stored 30 and go to
        // the processor.
        EXPECT_TRUE(Sent().empty());

        QImage image = w.GetPaintManager().RenderToImage();
        const std::filesystem::path shot = std::filesystem::path(MIXER_SHOT_DIR) / "mixer_wnd.png";
        // QImage::save returns false when the file cannot be written, for instance when the folder
        // does not exist, and so the test fails too.
        EXPECT_TRUE(image.save(QString::fromStdString(shot.string()), "PNG")) << shot;
        Close(L"confirm_btn");
    });
    EXPECT_EQ(result, 1);
}

TEST_F(MixerTest, TheButtonsGiveTheirResults) {
    EXPECT_EQ(RunMixer(kOptical, [&](WindowImplBase&) { Close(L"closebtn"); }), 0);
    EXPECT_EQ(RunMixer(kOptical, [&](WindowImplBase&) { Close(L"cancel_btn"); }), 0);
    EXPECT_EQ(RunMixer(kOptical, [&](WindowImplBase&) { Close(L"confirm_btn"); }), 1);
    // The global pointer must be cleared after each way of closing, so that nothing reaches a
    // window that has gone.
    EXPECT_EQ(g_pMixerWnd, nullptr);
}

// A connection that closes closes the mixer with 1.
TEST_F(MixerTest, DisconnectingClosesTheMixer) {
    // The script clicks no button, so the result 1 comes from the disconnection alone. The pump
    // gives the window time to handle it.
    const int result = RunMixer(kOptical, [&](WindowImplBase&) {
        EXPECT_NE(g_pMixerWnd, nullptr);
        Manager().Disconnect();
        testsupport::Pump(50);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(g_pMixerWnd, nullptr);
}

TEST_F(MixerTest, ASourceOutsideTheTableOpensNothing) {
    // The values just below and just above the valid range, 0 to kSourceCount - 1.
    for (int source : {-1, kSourceCount}) {
        Live().source = source;
        EXPECT_EQ(Manager().OpenMixer(), 0);
        EXPECT_EQ(smallwnd::FindWindowOfClass(L"MixerWnd"), nullptr);
    }
    EXPECT_EQ(EqualizerManager::ShowMixerWnd(Hwnd(), 7, &Manager()), 0);
    // Source 0 is valid here, so it is the null manager that makes the call return 0.
    EXPECT_EQ(EqualizerManager::ShowMixerWnd(Hwnd(), 0, nullptr), 0);
}

// ---- The cells ----

TEST_F(MixerTest, TheEnableBoxRoutesThePathAndSendsItsLevelAndMask) {
    // Inputs 0 and 1 both feed output 2. Switching input 1 off must clear bit 1 only, taking the
    // mask from 0x03 to 0x01.
    Live().inputs[kHighLevel][2] = 0x03;
    Live().mixTrim[kHighLevel][1][2] = 70;
    RunMixer(kHighLevel, [&](WindowImplBase&) {
        Sent();
        // Cleared: level 0 and the mask without input 2.
        Dialog().Click(Cell(L"box_enable_", 2, 1));
        // The whole list is compared, so the order counts too: the level goes out before the mask.
        // MixLevel takes the input before the output, the reverse of Cell.
        EXPECT_EQ(Sent(), (std::vector<Cmd>{MixLevel(kHighLevel, 1, 2, 0), MixMask(kHighLevel, 2, 0x01)}));
        EXPECT_EQ(Live().inputs[kHighLevel][2], 0x01u);
        EXPECT_EQ(Live().mixTrim[kHighLevel][1][2], 0);
        EXPECT_EQ(D<CSliderUI>(Cell(L"box_volume_", 2, 1))->GetValue(), 0);
        EXPECT_EQ(D(Cell(L"box_edit_", 2, 1))->GetText(), L"0");
        // Selected again: level 100 and the mask with it.
        Dialog().Click(Cell(L"box_enable_", 2, 1));
        // Switching a path on again gives the full level 100. The 70 it had before it was switched
        // off does not come back.
        EXPECT_EQ(Sent(), (std::vector<Cmd>{MixLevel(kHighLevel, 1, 2, 100), MixMask(kHighLevel, 2, 0x03)}));
        EXPECT_EQ(Live().inputs[kHighLevel][2], 0x03u);
        EXPECT_EQ(Live().mixTrim[kHighLevel][1][2], 100);
        EXPECT_EQ(D<CSliderUI>(Cell(L"box_volume_", 2, 1))->GetValue(), 100);
        EXPECT_EQ(D(Cell(L"box_edit_", 2, 1))->GetText(), L"100");
        // Another path off: the main window shows it once the mixer has closed.
        Dialog().Click(Cell(L"box_enable_", 2, 0));
        Close(L"confirm_btn");
    });
    // Clearing input 0 takes the mask from 0x03 to 0x02.
    EXPECT_EQ(Live().inputs[kHighLevel][2], 0x02u);
    // In the main window's names the input counts from 1 and the output from 0: option_ch_in1_2 is
    // input 0 of output 2.
    EXPECT_FALSE(Find<COptionUI>(L"option_ch_in1_2")->IsSelected());
    EXPECT_TRUE(Find<COptionUI>(L"option_ch_in2_2")->IsSelected());
}

TEST_F(MixerTest, ATypedLevelIsHeldAndTheBoxFollows) {
    Live().inputs[kOptical][5] = 0x02;
    Live().mixTrim[kOptical][1][5] = 60;
    RunMixer(kOptical, [&](WindowImplBase&) {
        const std::wstring edit = Cell(L"box_edit_", 5, 1);
        Dialog().Click(edit);
        Sent();
        // 0 typed: the path goes off.
        Dialog().Type(edit, QStringLiteral("0"), Qt::Key_Return);
        // Sent() hands out each command once, so the list is kept here to be filtered twice below.
        std::vector<Cmd> sent = Sent();
        EXPECT_FALSE(D<COptionUI>(Cell(L"box_enable_", 5, 1))->IsSelected());
        EXPECT_EQ(Live().inputs[kOptical][5], 0u);
        EXPECT_EQ(Live().mixTrim[kOptical][1][5], 0);
        // The mask must go out exactly once, when the path changes between on and off. For the
        // level only the last command counts, so earlier ones sent during the typing do not fail
        // the test.
        EXPECT_EQ(Only(sent, DSP_SUB_MIX_CH), (std::vector<Cmd>{MixMask(kOptical, 5, 0x00)}));
        EXPECT_EQ(Only(sent, DSP_SUB_INPUT_MIX_TRIM).back(), MixLevel(kOptical, 1, 5, 0));
        // 150 typed: held to 100, shown as 100, the path on again.
        Dialog().Type(edit, QStringLiteral("150"), Qt::Key_Return);
        sent = Sent();
        EXPECT_EQ(D(edit)->GetText(), L"100");
        EXPECT_EQ(D<CSliderUI>(Cell(L"box_volume_", 5, 1))->GetValue(), 100);
        EXPECT_TRUE(D<COptionUI>(Cell(L"box_enable_", 5, 1))->IsSelected());
        EXPECT_EQ(Live().mixTrim[kOptical][1][5], 100);
        EXPECT_EQ(Live().inputs[kOptical][5], 0x02u);
        EXPECT_EQ(Only(sent, DSP_SUB_MIX_CH), (std::vector<Cmd>{MixMask(kOptical, 5, 0x02)}));
        EXPECT_EQ(Only(sent, DSP_SUB_INPUT_MIX_TRIM).back(), MixLevel(kOptical, 1, 5, 100));
        // Not a number reads 0; the edit keeps the focus.
        Dialog().Type(edit, QStringLiteral(""), Qt::Key_Return);
        EXPECT_EQ(D(edit)->GetText(), L"0");
        EXPECT_EQ(Live().mixTrim[kOptical][1][5], 0);
        EXPECT_EQ(Dialog().Focused(), edit);
        // The down key steps one level from the slider's value; at 0 it stays.
        Dialog().Type(edit, QStringLiteral("42"), Qt::Key_Return);
        // 42 goes down to 41, and the two up keys below bring it to 43, the value still stored
        // after the window is cancelled.
        Dialog().Key(edit, Qt::Key_Down);
        EXPECT_EQ(D(edit)->GetText(), L"41");
        EXPECT_EQ(Live().mixTrim[kOptical][1][5], 41);
        Dialog().Key(edit, Qt::Key_Up);
        Dialog().Key(edit, Qt::Key_Up);
        EXPECT_EQ(Live().mixTrim[kOptical][1][5], 43);
        Close(L"cancel_btn");
    });
    // Closing with cancel keeps what was changed.
    EXPECT_EQ(Live().mixTrim[kOptical][1][5], 43);
}

TEST_F(MixerTest, TheSliderSetsTheLevelAndSwitchesTheBoxOn) {
    Live().inputs[kOptical][3] = 0x00;
    Live().mixTrim[kOptical][0][3] = 0;
    RunMixer(kOptical, [&](WindowImplBase& w) {
        auto* slider = D<CSliderUI>(Cell(L"box_volume_", 3, 0));
        ASSERT_NE(slider, nullptr);
        Sent();
        tktest::WheelAt(tktest::WidgetOf(w.GetHWND()), tktest::Center(slider), true);
        testsupport::Pump(20);
        const std::vector<Cmd> sent = Sent();
        // The wheel's step is not fixed here. The slider's own value is read, and the model, the
        // edit and the commands must agree with it.
        const int level = slider->GetValue();
        EXPECT_GT(level, 0);
        EXPECT_EQ(Live().mixTrim[kOptical][0][3], level);
        EXPECT_TRUE(D<COptionUI>(Cell(L"box_enable_", 3, 0))->IsSelected());
        EXPECT_EQ(Live().inputs[kOptical][3], 0x01u);
        EXPECT_EQ(D(Cell(L"box_edit_", 3, 0))->GetText(), std::to_wstring(level));
        EXPECT_EQ(Dialog().Focused(), Cell(L"box_edit_", 3, 0));
        EXPECT_EQ(Only(sent, DSP_SUB_MIX_CH), (std::vector<Cmd>{MixMask(kOptical, 3, 0x01)}));
        // Without this check the loop below would pass when no level was sent at all.
        ASSERT_FALSE(Only(sent, DSP_SUB_INPUT_MIX_TRIM).empty());
        for (const Cmd& c : Only(sent, DSP_SUB_INPUT_MIX_TRIM)) EXPECT_EQ(c, MixLevel(kOptical, 0, 3, level));
        Close(L"cancel_btn");
    });
}

TEST_F(MixerTest, TheArrowsMoveAcrossRowsAndRoundTheGrid) {
    struct Move {
        int o, i;
        Qt::Key key;
        int toO, toI;
    };
    // The cells form one ring, output by output and then row by row: cell number = row x 8 +
    // output. With two rows, right from (7, 1) is 15 + 1 = 16, which wraps to 0, and left from (0,
    // 0) wraps to 15, which is (7, 1).
    const Move twoRows[] = {
        {0, 0, Qt::Key_Right, 1, 0}, {7, 0, Qt::Key_Right, 0, 1}, {7, 1, Qt::Key_Right, 0, 0},
        {0, 0, Qt::Key_Left, 7, 1},  {0, 1, Qt::Key_Left, 7, 0},  {4, 1, Qt::Key_Left, 3, 1},
    };
    RunMixer(kOptical, [&](WindowImplBase&) {
        for (const Move& m : twoRows) {
            SCOPED_TRACE(Narrow(Cell(L"box_edit_", m.o, m.i)));
            // Each move starts from its own click, so a failed move does not upset the next.
            Dialog().Click(Cell(L"box_edit_", m.o, m.i));
            Dialog().Key(Cell(L"box_edit_", m.o, m.i), m.key);
            EXPECT_EQ(Dialog().Focused(), Cell(L"box_edit_", m.toO, m.toI));
        }
        Close(L"cancel_btn");
    });
    // With six rows the ring has 48 cells, so left from the first lands on cell 47, which is
    // output 7 of row 5. The wrap follows the rows shown for the source.
    RunMixer(kHighLevel, [&](WindowImplBase&) {
        Dialog().Click(Cell(L"box_edit_", 0, 0));
        Dialog().Key(Cell(L"box_edit_", 0, 0), Qt::Key_Left);
        EXPECT_EQ(Dialog().Focused(), Cell(L"box_edit_", 7, 5));
        Dialog().Key(Cell(L"box_edit_", 7, 5), Qt::Key_Right);
        EXPECT_EQ(Dialog().Focused(), Cell(L"box_edit_", 0, 0));
        Close(L"cancel_btn");
    });
}

TEST_F(MixerTest, APhaseBoxChangesNothing) {
    Live().inputs[kHighLevel][1] = 0x01;
    Live().mixTrim[kHighLevel][0][1] = 64;
    RunMixer(kHighLevel, [&](WindowImplBase&) {
        Sent();
        Dialog().Click(Cell(L"box_phase_", 1, 0));
        Dialog().Click(Cell(L"box_phase_", 6, 4));
        // The click does select the box on the screen. The checks below show that this stays in
        // the window: no command goes out, and mask, level and stored phase keep their values.
        EXPECT_TRUE(D<COptionUI>(Cell(L"box_phase_", 1, 0))->IsSelected());
        EXPECT_TRUE(Sent().empty());
        EXPECT_EQ(Live().inputs[kHighLevel][1], 0x01u);
        EXPECT_EQ(Live().mixTrim[kHighLevel][0][1], 64);
        EXPECT_EQ(Live().mixPhase[kHighLevel][0][1], 0);
        EXPECT_EQ(Live().mixPhase[kHighLevel][4][6], 0);
        Close(L"cancel_btn");
    });
}

}  // namespace
}  // namespace e2e
