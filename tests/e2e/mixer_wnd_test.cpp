// The mixer window opened by the manager over the main window, against the virtual
// processor: its grid for two- and six-input sources, and each cell's enable box, level
// edit, slider and phase box through real input. A picture of the six-input window goes
// to this build folder (mixer_wnd.png).
#include <filesystem>

#include "tests/e2e/edits_fixture.h"
#include "tests/toolkit/inputs_test_util.h"
#include "ui/mixer_wnd.h"

using namespace DuiLib;

namespace e2e {
namespace {

constexpr int kOptical = 0;
constexpr int kHighLevel = 5;
constexpr int kLayoutHeight = 626;  // the layout's height, six rows
constexpr int kLayoutWidth = 1052;

std::wstring Cell(const wchar_t* part, int o, int i) {
    return std::wstring(part) + std::to_wstring(o) + L"_" + std::to_wstring(i);
}

Cmd MixMask(int source, int output, int mask) {
    const auto o = static_cast<std::uint8_t>(output);
    return Cmd{DSP_SUB_MIX_CH, {0, static_cast<std::uint8_t>(source), o, o, static_cast<std::uint8_t>(mask)}};
}

Cmd MixLevel(int source, int input, int output, int level) {
    const auto o = static_cast<std::uint8_t>(output);
    return Cmd{DSP_SUB_INPUT_MIX_TRIM,
               {0, static_cast<std::uint8_t>(source), static_cast<std::uint8_t>(input), o, o,
                static_cast<std::uint8_t>(level)}};
}

class MixerTest : public EditsTest {
protected:
    // Opens the mixer for source through the manager and runs script in it; the result of
    // the window.
    int RunMixer(int source, const std::function<void(WindowImplBase&)>& script) {
        Live().source = source;
        return smallwnd::DriveModal(
            L"MixerWnd",
            [&](WindowImplBase& w) {
                mMixer = &w;
                w.GetPaintManager().UpdateLayout();
                script(w);
                mMixer = nullptr;
            },
            [&] { return Manager().OpenMixer(); });
    }

    template <class T = CControlUI>
    T* M(const std::wstring& name) {
        T* c = mMixer ? mMixer->GetPaintManager().FindControlAs<T>(name) : nullptr;
        EXPECT_NE(c, nullptr) << "no mixer control " << Narrow(name);
        return c;
    }
    void ClickM(const std::wstring& name) {
        CControlUI* c = M(name);
        ASSERT_NE(c, nullptr);
        tktest::ClickControl(mMixer->GetHWND(), c);
        testsupport::Pump(20);
    }
    QWidget* NativeEditM(const std::wstring& name) {
        auto* edit = M<CEditUI>(name);
        CEditWnd* native = edit ? edit->GetNativeWindow() : nullptr;
        return native ? native->GetLineEdit() : nullptr;
    }
    // Clicks the edit, replaces its text and ends with the key.
    void TypeM(const std::wstring& edit, const QString& text, Qt::Key end = Qt::Key_Return) {
        ClickM(edit);
        QWidget* focus = NativeEditM(edit);
        ASSERT_NE(focus, nullptr) << "no native edit on " << Narrow(edit);
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(focus, Qt::Key_Backspace);
        QTest::keyClicks(focus, text);
        QTest::keyClick(focus, end);
        testsupport::Pump(20);
    }
    void KeyM(const std::wstring& edit, Qt::Key key) {
        QWidget* focus = NativeEditM(edit);
        ASSERT_NE(focus, nullptr) << "no native edit on " << Narrow(edit);
        QTest::keyClick(focus, key);
        testsupport::Pump(20);
    }
    std::wstring Focused() {
        CControlUI* f = mMixer->GetPaintManager().GetFocus();
        return f ? f->GetName() : L"";
    }
    int ClientHeight() { return tktest::WidgetOf(mMixer->GetHWND())->height(); }
    int ClientWidth() { return tktest::WidgetOf(mMixer->GetHWND())->width(); }
    void Close(const wchar_t* button) { ClickM(button); }

    WindowImplBase* mMixer = nullptr;
};

// ---- The grid ----

TEST_F(MixerTest, ATwoInputSourceShowsTwoRowsTitledLeftAndRight) {
    const int result = RunMixer(kOptical, [&](WindowImplBase&) {
        for (int i = 0; i < CMixerWnd::kRows; ++i) {
            const bool shown = i < 2;
            EXPECT_EQ(M(L"left_box_" + std::to_wstring(i))->IsVisible(), shown) << i;
            EXPECT_EQ(M(L"second_" + std::to_wstring(i))->IsVisible(), shown) << i;
            EXPECT_EQ(M(L"title_label_" + std::to_wstring(i))->IsVisible(), shown) << i;
            for (int o = 0; o < CMixerWnd::kOutputs; ++o) EXPECT_EQ(M(Cell(L"box_", o, i))->IsVisible(), shown) << o;
            if (i < CMixerWnd::kRows - 1) {
                EXPECT_EQ(M(L"left_grap_" + std::to_wstring(i))->IsVisible(), i < 1) << i;
                EXPECT_EQ(M(L"second_grap_" + std::to_wstring(i))->IsVisible(), i < 1) << i;
                for (int o = 0; o < CMixerWnd::kOutputs; ++o)
                    EXPECT_EQ(M(Cell(L"box_grap_", o, i))->IsVisible(), i < 1) << o;
            }
        }
        EXPECT_EQ(M(L"title_label_0")->GetText(), L"Optical L");
        EXPECT_EQ(M(L"title_label_1")->GetText(), L"Optical R");
        EXPECT_EQ(ClientHeight(), kLayoutHeight - 332);
        EXPECT_EQ(ClientWidth(), kLayoutWidth);
        // The buttons are below the last row, inside the window.
        EXPECT_GE(M(L"confirm_btn")->GetPos().top, M(Cell(L"box_", 0, 1))->GetPos().bottom);
        EXPECT_LE(M(L"confirm_btn")->GetPos().bottom, ClientHeight());
        Close(L"cancel_btn");
    });
    EXPECT_EQ(result, 0);
}

TEST_F(MixerTest, ASixInputSourceShowsEveryRowAndIsPictured) {
    Live().inputs[kHighLevel][0] = 0x05;
    Live().mixTrim[kHighLevel][0][0] = 80;
    Live().mixTrim[kHighLevel][1][0] = 30;  // not routed: shown as 0
    Live().mixPhase[kHighLevel][2][0] = 1;
    const int result = RunMixer(kHighLevel, [&](WindowImplBase& w) {
        for (int i = 0; i < CMixerWnd::kRows; ++i) {
            EXPECT_TRUE(M(L"left_box_" + std::to_wstring(i))->IsVisible()) << i;
            EXPECT_EQ(M(L"title_label_" + std::to_wstring(i))->GetText(), L"High Level" + std::to_wstring(i + 1));
            for (int o = 0; o < CMixerWnd::kOutputs; ++o) EXPECT_TRUE(M(Cell(L"box_", o, i))->IsVisible());
        }
        EXPECT_EQ(ClientHeight(), kLayoutHeight);
        // The cells show the model: routed paths their level, the others 0.
        EXPECT_TRUE(M<COptionUI>(Cell(L"box_enable_", 0, 0))->IsSelected());
        EXPECT_EQ(M<CSliderUI>(Cell(L"box_volume_", 0, 0))->GetValue(), 80);
        EXPECT_EQ(M(Cell(L"box_edit_", 0, 0))->GetText(), L"80");
        EXPECT_FALSE(M<COptionUI>(Cell(L"box_enable_", 0, 1))->IsSelected());
        EXPECT_EQ(M<CSliderUI>(Cell(L"box_volume_", 0, 1))->GetValue(), 0);
        EXPECT_EQ(M(Cell(L"box_edit_", 0, 1))->GetText(), L"0");
        EXPECT_TRUE(M<COptionUI>(Cell(L"box_phase_", 0, 2))->IsSelected());
        EXPECT_FALSE(M<COptionUI>(Cell(L"box_phase_", 0, 0))->IsSelected());
        // Filling the grid sent nothing and changed nothing.
        EXPECT_EQ(Live().mixTrim[kHighLevel][1][0], 30);
        EXPECT_TRUE(Sent().empty());

        QImage image = w.GetPaintManager().RenderToImage();
        const std::filesystem::path shot = std::filesystem::path(MIXER_SHOT_DIR) / "mixer_wnd.png";
        EXPECT_TRUE(image.save(QString::fromStdString(shot.string()), "PNG")) << shot;
        Close(L"confirm_btn");
    });
    EXPECT_EQ(result, 1);
}

TEST_F(MixerTest, TheButtonsGiveTheirResults) {
    EXPECT_EQ(RunMixer(kOptical, [&](WindowImplBase&) { Close(L"closebtn"); }), 0);
    EXPECT_EQ(RunMixer(kOptical, [&](WindowImplBase&) { Close(L"cancel_btn"); }), 0);
    EXPECT_EQ(RunMixer(kOptical, [&](WindowImplBase&) { Close(L"confirm_btn"); }), 1);
    EXPECT_EQ(g_pMixerWnd, nullptr);
}

// A connection that closes closes the mixer with 1.
TEST_F(MixerTest, DisconnectingClosesTheMixer) {
    const int result = RunMixer(kOptical, [&](WindowImplBase&) {
        EXPECT_NE(g_pMixerWnd, nullptr);
        Manager().Disconnect();
        testsupport::Pump(50);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(g_pMixerWnd, nullptr);
}

TEST_F(MixerTest, ASourceOutsideTheTableOpensNothing) {
    for (int source : {-1, kSourceCount}) {
        Live().source = source;
        EXPECT_EQ(Manager().OpenMixer(), 0);
        EXPECT_EQ(smallwnd::FindWindowOfClass(L"MixerWnd"), nullptr);
    }
    EXPECT_EQ(EqualizerManager::ShowMixerWnd(Hwnd(), 7, &Manager()), 0);
    EXPECT_EQ(EqualizerManager::ShowMixerWnd(Hwnd(), 0, nullptr), 0);
}

// ---- The cells ----

TEST_F(MixerTest, TheEnableBoxRoutesThePathAndSendsItsLevelAndMask) {
    Live().inputs[kHighLevel][2] = 0x03;
    Live().mixTrim[kHighLevel][1][2] = 70;
    RunMixer(kHighLevel, [&](WindowImplBase&) {
        Sent();
        // Cleared: level 0 and the mask without input 2.
        ClickM(Cell(L"box_enable_", 2, 1));
        EXPECT_EQ(Sent(), (std::vector<Cmd>{MixLevel(kHighLevel, 1, 2, 0), MixMask(kHighLevel, 2, 0x01)}));
        EXPECT_EQ(Live().inputs[kHighLevel][2], 0x01u);
        EXPECT_EQ(Live().mixTrim[kHighLevel][1][2], 0);
        EXPECT_EQ(M<CSliderUI>(Cell(L"box_volume_", 2, 1))->GetValue(), 0);
        EXPECT_EQ(M(Cell(L"box_edit_", 2, 1))->GetText(), L"0");
        // Selected again: level 100 and the mask with it.
        ClickM(Cell(L"box_enable_", 2, 1));
        EXPECT_EQ(Sent(), (std::vector<Cmd>{MixLevel(kHighLevel, 1, 2, 100), MixMask(kHighLevel, 2, 0x03)}));
        EXPECT_EQ(Live().inputs[kHighLevel][2], 0x03u);
        EXPECT_EQ(Live().mixTrim[kHighLevel][1][2], 100);
        EXPECT_EQ(M<CSliderUI>(Cell(L"box_volume_", 2, 1))->GetValue(), 100);
        EXPECT_EQ(M(Cell(L"box_edit_", 2, 1))->GetText(), L"100");
        // Another path off: the main window shows it once the mixer has closed.
        ClickM(Cell(L"box_enable_", 2, 0));
        Close(L"confirm_btn");
    });
    EXPECT_EQ(Live().inputs[kHighLevel][2], 0x02u);
    EXPECT_FALSE(Find<COptionUI>(L"option_ch_in1_2")->IsSelected());
    EXPECT_TRUE(Find<COptionUI>(L"option_ch_in2_2")->IsSelected());
}

TEST_F(MixerTest, ATypedLevelIsHeldAndTheBoxFollows) {
    Live().inputs[kOptical][5] = 0x02;
    Live().mixTrim[kOptical][1][5] = 60;
    RunMixer(kOptical, [&](WindowImplBase&) {
        const std::wstring edit = Cell(L"box_edit_", 5, 1);
        ClickM(edit);
        Sent();
        // 0 typed: the path goes off.
        TypeM(edit, QStringLiteral("0"));
        std::vector<Cmd> sent = Sent();
        EXPECT_FALSE(M<COptionUI>(Cell(L"box_enable_", 5, 1))->IsSelected());
        EXPECT_EQ(Live().inputs[kOptical][5], 0u);
        EXPECT_EQ(Live().mixTrim[kOptical][1][5], 0);
        EXPECT_EQ(Only(sent, DSP_SUB_MIX_CH), (std::vector<Cmd>{MixMask(kOptical, 5, 0x00)}));
        EXPECT_EQ(Only(sent, DSP_SUB_INPUT_MIX_TRIM).back(), MixLevel(kOptical, 1, 5, 0));
        // 150 typed: held to 100, shown as 100, the path on again.
        TypeM(edit, QStringLiteral("150"));
        sent = Sent();
        EXPECT_EQ(M(edit)->GetText(), L"100");
        EXPECT_EQ(M<CSliderUI>(Cell(L"box_volume_", 5, 1))->GetValue(), 100);
        EXPECT_TRUE(M<COptionUI>(Cell(L"box_enable_", 5, 1))->IsSelected());
        EXPECT_EQ(Live().mixTrim[kOptical][1][5], 100);
        EXPECT_EQ(Live().inputs[kOptical][5], 0x02u);
        EXPECT_EQ(Only(sent, DSP_SUB_MIX_CH), (std::vector<Cmd>{MixMask(kOptical, 5, 0x02)}));
        EXPECT_EQ(Only(sent, DSP_SUB_INPUT_MIX_TRIM).back(), MixLevel(kOptical, 1, 5, 100));
        // Not a number reads 0; the edit keeps the focus.
        TypeM(edit, QStringLiteral(""));
        EXPECT_EQ(M(edit)->GetText(), L"0");
        EXPECT_EQ(Live().mixTrim[kOptical][1][5], 0);
        EXPECT_EQ(Focused(), edit);
        // The down key steps one level from the slider's value; at 0 it stays.
        TypeM(edit, QStringLiteral("42"));
        KeyM(edit, Qt::Key_Down);
        EXPECT_EQ(M(edit)->GetText(), L"41");
        EXPECT_EQ(Live().mixTrim[kOptical][1][5], 41);
        KeyM(edit, Qt::Key_Up);
        KeyM(edit, Qt::Key_Up);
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
        auto* slider = M<CSliderUI>(Cell(L"box_volume_", 3, 0));
        ASSERT_NE(slider, nullptr);
        Sent();
        tktest::WheelAt(tktest::WidgetOf(w.GetHWND()), tktest::Center(slider), true);
        testsupport::Pump(20);
        const std::vector<Cmd> sent = Sent();
        const int level = slider->GetValue();
        EXPECT_GT(level, 0);
        EXPECT_EQ(Live().mixTrim[kOptical][0][3], level);
        EXPECT_TRUE(M<COptionUI>(Cell(L"box_enable_", 3, 0))->IsSelected());
        EXPECT_EQ(Live().inputs[kOptical][3], 0x01u);
        EXPECT_EQ(M(Cell(L"box_edit_", 3, 0))->GetText(), std::to_wstring(level));
        EXPECT_EQ(Focused(), Cell(L"box_edit_", 3, 0));
        EXPECT_EQ(Only(sent, DSP_SUB_MIX_CH), (std::vector<Cmd>{MixMask(kOptical, 3, 0x01)}));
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
    const Move twoRows[] = {
        {0, 0, Qt::Key_Right, 1, 0}, {7, 0, Qt::Key_Right, 0, 1}, {7, 1, Qt::Key_Right, 0, 0},
        {0, 0, Qt::Key_Left, 7, 1},  {0, 1, Qt::Key_Left, 7, 0},  {4, 1, Qt::Key_Left, 3, 1},
    };
    RunMixer(kOptical, [&](WindowImplBase&) {
        for (const Move& m : twoRows) {
            SCOPED_TRACE(Narrow(Cell(L"box_edit_", m.o, m.i)));
            ClickM(Cell(L"box_edit_", m.o, m.i));
            KeyM(Cell(L"box_edit_", m.o, m.i), m.key);
            EXPECT_EQ(Focused(), Cell(L"box_edit_", m.toO, m.toI));
        }
        Close(L"cancel_btn");
    });
    RunMixer(kHighLevel, [&](WindowImplBase&) {
        ClickM(Cell(L"box_edit_", 0, 0));
        KeyM(Cell(L"box_edit_", 0, 0), Qt::Key_Left);
        EXPECT_EQ(Focused(), Cell(L"box_edit_", 7, 5));
        KeyM(Cell(L"box_edit_", 7, 5), Qt::Key_Right);
        EXPECT_EQ(Focused(), Cell(L"box_edit_", 0, 0));
        Close(L"cancel_btn");
    });
}

TEST_F(MixerTest, APhaseBoxChangesNothing) {
    Live().inputs[kHighLevel][1] = 0x01;
    Live().mixTrim[kHighLevel][0][1] = 64;
    RunMixer(kHighLevel, [&](WindowImplBase&) {
        Sent();
        ClickM(Cell(L"box_phase_", 1, 0));
        ClickM(Cell(L"box_phase_", 6, 4));
        EXPECT_TRUE(M<COptionUI>(Cell(L"box_phase_", 1, 0))->IsSelected());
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
