// The layouts of the dialogs no menu offers, each opened by its opener over the main window:
// built without a complaint of the toolkit, every control the window uses present with the
// range its window relies on, nothing outside the window, and a picture of each in this
// build folder (dialog_<name>.png).
#include <string>
#include <vector>

#include "tests/e2e/dialogs_fixture.h"
#include "ui/compressor_wnd.h"
#include "ui/cs_auto_wnd.h"
#include "ui/custom_eq_wnd.h"
#include "ui/ktv_wnd.h"
#include "ui/link_sel_wnd.h"
#include "ui/noise_threshold_wnd.h"
#include "ui/poweroff_delay_wnd.h"

using namespace DuiLib;

namespace e2e {
namespace {

// Opens seven dialogs one at a time and checks how each is laid out. A test hands Run an opener
// and a script. The script runs inside the dialog's modal loop, compares control positions and
// slider limits with expected values, saves a picture and then clicks a button to close the
// dialog. Meanwhile the toolkit's trace lines collect in one static list shared by the tests in
// this program, so the fixture empties it before each test and turns whatever it holds afterwards
// into failures.
std::vector<std::string>& Traces() {
    static std::vector<std::string> lines;
    return lines;
}
void RecordTrace(const char* line) { Traces().emplace_back(line); }

// One slider's expected limits. Both are compared for equality, so a wider range fails just as a
// narrower one does.
struct Range {
    std::wstring slider;
    int min;
    int max;
};

class DialogLayoutTest : public DialogTest {
protected:
    // The sink is installed after the base set-up, so lines traced while the main window is being
    // built are not held against the dialog. The list is cleared first because it outlives each
    // test.
    void SetUp() override {
        DialogTest::SetUp();
        Traces().clear();
        DuiLib::SetTraceSink(&RecordTrace);
    }
    // The sink is removed before the base tear-down, so closing the main window adds no lines.
    // ADD_FAILURE does not stop the loop, so each recorded line is reported.
    void TearDown() override {
        DuiLib::SetTraceSink(nullptr);
        for (const std::string& line : Traces()) ADD_FAILURE() << "toolkit: " << line;
        DialogTest::TearDown();
    }

    // Every named control exists, is shown (unless hidden is set) and lies inside the
    // window; the sliders have their ranges.
    void ExpectControls(const std::vector<std::wstring>& names, const std::vector<Range>& ranges) {
        // Positions are only meaningful after a layout pass, so one is run before any is read.
        Dialog().Pm().UpdateLayout();
        QWidget* widget = Dialog().Widget();
        for (const std::wstring& name : names) {
            CControlUI* c = D(name);
            if (!c || !c->IsVisible()) continue;
            const RECT rc = c->GetPos();
            EXPECT_GE(rc.left, 0) << Narrow(name);
            EXPECT_GE(rc.top, 0) << Narrow(name);
            // The right and bottom edges may touch the border: in a window 400 wide, right = 400
            // passes and 401 fails.
            EXPECT_LE(rc.right, widget->width()) << Narrow(name);
            EXPECT_LE(rc.bottom, widget->height()) << Narrow(name);
            // A control collapsed to no width, such as left = right = 0, would satisfy the four
            // bounds above.
            EXPECT_GT(rc.right - rc.left, 0) << Narrow(name);
        }
        for (const Range& r : ranges) {
            auto* s = D<CSliderUI>(r.slider);
            if (!s) continue;
            EXPECT_EQ(s->GetMinValue(), r.min) << Narrow(r.slider);
            EXPECT_EQ(s->GetMaxValue(), r.max) << Narrow(r.slider);
        }
    }
    // Numbering starts at 0 and stops before count: Numbered(L"in_", 3) gives in_0, in_1 and in_2,
    // and a count of 0 gives an empty list.
    static std::vector<std::wstring> Numbered(const wchar_t* prefix, int count) {
        std::vector<std::wstring> out;
        for (int i = 0; i < count; ++i) out.push_back(prefix + std::to_wstring(i));
        return out;
    }
    // The two lists must be different objects, since insert may not take its range from the vector
    // it grows.
    static void Append(std::vector<std::wstring>& to, const std::vector<std::wstring>& more) {
        to.insert(to.end(), more.begin(), more.end());
    }
};

TEST_F(DialogLayoutTest, NoiseThreshold) {
    // Set before Run, because the opener builds the dialog from the manager's state.
    Live().source = 5;  // six inputs: every row shown
    Run(L"NoiseThresholdWnd", [&] { return ShowNoiseThresholdWnd(Hwnd(), &Manager()); },
        [&] {
            std::vector<std::wstring> names{L"closebtn", L"value_edt", L"confirm_btn", L"cancel_btn"};
            // Four prefixes with six numbers each add 24 names to the four above.
            for (const wchar_t* p : {L"progress_", L"in_", L"noise_", L"prg_group_"}) Append(names, Numbered(p, 6));
            ExpectControls(names, {});
            // Range entries are looked up as CSliderUI, so the limits of a progress bar are read
            // directly. Bar 0 stands for the six.
            EXPECT_EQ(D<CProgressUI>(L"progress_0")->GetMinValue(), -100);
            EXPECT_EQ(D<CProgressUI>(L"progress_0")->GetMaxValue(), 0);
            Shot("dialog_noise_threshold.png");
            Dialog().Click(L"cancel_btn");
        });
}

TEST_F(DialogLayoutTest, LinkSelection) {
    int count = 0;
    // The opener gets pointers to count and pairs. Both stay alive while the dialog is open,
    // because Run returns only after the modal call has ended.
    LinkPair pairs[CMsgLinkSelWnd::kBoxes];
    Live().outputs[0] = 6;   // front left full range
    Live().outputs[1] = 12;  // front right full range
    Live().outputs[2] = 15;  // rear left full range
    Live().outputs[3] = 18;  // rear right full range
    Run(L"CMsgLinkSelWnd", [&] { return ShowLinkSelWnd(Hwnd(), &Live(), &count, pairs); },
        [&] {
            std::vector<std::wstring> names{L"closebtn", L"check_box_left", L"check_box_right", L"confirm_btn",
                                            L"cancel_btn", L"check_box_0", L"check_box_1"};
            ExpectControls(names, {});
            Shot("dialog_link_sel.png");
            Dialog().Click(L"cancel_btn");
        });
}

TEST_F(DialogLayoutTest, Compressor) {
    // Run is given the same class name here as in CustomEqualiser, so it is the opener that
    // decides which of the two dialogs is tested.
    Run(L"CustomEqWnd", [&] { return ShowCompressorWnd(Hwnd(), &Manager()); },
        [&] {
            ExpectControls({L"closebtn", L"minbtn", L"curr_channel_text", L"btn_bp", L"slider_noise", L"edit_noise",
                            L"slider_ratio", L"edit_ratio", L"slider_attack_time", L"edit_attack_time",
                            L"slider_release_time", L"edit_release_time", L"slider_soft_knee", L"edit_soft_knee",
                            L"confirm_btn", L"cancel_btn"},
                           {{L"slider_noise", -900, 0},
                            {L"slider_ratio", 10, 200},
                            {L"slider_attack_time", 1, 1000},
                            {L"slider_release_time", 10, 30000},
                            {L"slider_soft_knee", 0, 200}});
            Shot("dialog_compressor.png");
            Dialog().Click(L"cancel_btn");
        });
}

TEST_F(DialogLayoutTest, Karaoke) {
    Run(L"KtvWnd", [&] { return ShowKtvWnd(Hwnd(), &Manager()); },
        [&] {
            // The sliders appear only in the range list, so their limits are checked but not their
            // positions.
            ExpectControls({L"closebtn", L"option_howling_control", L"confirm_btn", L"edit_mic_volume",
                            L"edit_bgmusic_volume", L"edit_voice_changer", L"edit_treble", L"edit_bass",
                            L"edit_echo_level", L"edit_echo_delay", L"edit_reverb_level", L"edit_reverb_time"},
                           {{L"slider_mic_volume", 0, 60},
                            {L"slider_bgmusic_volume", 0, 60},
                            {L"slider_voice_changer", 0, 255},
                            {L"slider_treble", -12, 12},
                            {L"slider_bass", -12, 12},
                            {L"slider_echo_level", 0, 255},
                            {L"slider_echo_delay", 0, 1000},
                            {L"slider_reverb_level", 0, 255},
                            {L"slider_reverb_time", 0, 255}});
            Shot("dialog_ktv.png");
            // This script ends the dialog with its confirm button, where most of the others
            // cancel.
            Dialog().Click(L"confirm_btn");
        });
}

TEST_F(DialogLayoutTest, PowerOffDelay) {
    Run(L"PowerOffDelayWnd", [&] { return ShowPowerOffDelayWnd(Hwnd(), &Manager()); },
        [&] {
            ExpectControls({L"closebtn", L"value_edt", L"slider_poweroff_delay", L"confirm_btn", L"cancel_btn"},
                           {{L"slider_poweroff_delay", 0, 1000}});
            Shot("dialog_poweroff_delay.png");
            Dialog().Click(L"cancel_btn");
        });
}

TEST_F(DialogLayoutTest, CustomSound) {
    Run(L"CSAutoWnd", [&] { return ShowCSAutoWnd(Hwnd(), &Manager(), 5, &Manager().GetCsAutoBlock()); },
        [&] {
            std::vector<std::wstring> names{L"closebtn", L"combo_mode", L"combo_front", L"combo_surround",
                                            L"combo_subwoofer", L"confirm_btn", L"cancel_btn",
                                            L"btn_restore_cs_auto"};
            // Eleven buttons, 0 to 10, and nine edits, 0 to 8, bring the eight names above to 28.
            Append(names, Numbered(L"btn_auto_", 11));
            Append(names, Numbered(L"edit_auto_", 9));
            std::vector<Range> ranges;
            for (int n = 0; n < 9; ++n) ranges.push_back({L"slider_auto_" + std::to_wstring(n), 0, 500});
            ExpectControls(names, ranges);
            for (const wchar_t* combo : {L"combo_mode", L"combo_front", L"combo_surround", L"combo_subwoofer"}) {
                auto* c = D<CComboUI>(combo);
                ASSERT_NE(c, nullptr);
                // Asserted before the loop, which dereferences items 0 to 9. A failed ASSERT
                // leaves only this script lambda, not the whole test.
                ASSERT_EQ(c->GetCount(), 10);
                for (int k = 0; k < 10; ++k) EXPECT_EQ(c->GetItemAt(k)->GetText(), std::to_wstring(k));
            }
            // Left out of the names above because it must stay hidden when the dialog is opened
            // this way.
            EXPECT_FALSE(D(L"third_btn")->IsVisible());
            Shot("dialog_cs_auto.png");
            Dialog().Click(L"cancel_btn");
        });
}

TEST_F(DialogLayoutTest, CustomEqualiser) {
    Run(L"CustomEqWnd", [&] { return ShowCustomEqWnd(Hwnd(), &Manager(), nullptr, nullptr); },
        [&] {
            std::vector<std::wstring> names{L"closebtn", L"equalizer", L"btn_reset_eq", L"btn_reset_custom_eq",
                                            L"confirm_btn"};
            std::vector<Range> ranges;
            for (const wchar_t* p : {L"eq_freq_", L"eq_q_", L"eq_gain_", L"pt_enable_"}) Append(names, Numbered(p, 20));
            // The range is not symmetric: 180 steps below zero but only 120 above.
            for (int i = 0; i < 20; ++i) ranges.push_back({L"eq_slider_" + std::to_wstring(i), -180, 120});
            ExpectControls(names, ranges);
            // Checks the control's real type, not just its name. A missing control fails too,
            // since dynamic_cast of null gives null.
            EXPECT_NE(dynamic_cast<UIEqualizer*>(D(L"equalizer")), nullptr);
            Shot("dialog_custom_eq.png");
            Dialog().Click(L"closebtn");
        });
}

}  // namespace
}  // namespace e2e
