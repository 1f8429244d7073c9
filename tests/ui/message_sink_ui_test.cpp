// The program's message sink over the real boxes: each button, option and way of closing of
// the message box and the two-choice box comes back as its named answer; and the program's
// dialog host: with none of its windows open, and closing only the window of the kind asked.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_windows.h"
#include "tests/support/window_driver.h"
#include "tests/ui/small_wnd_support.h"
#include "ui/dialog_host_ui.h"
#include "ui/force_update_wnd.h"
#include "ui/message_sink_ui.h"
#include "ui/update_fw_wnd.h"

using namespace DuiLib;
using Answer = MessageSink::Answer;

namespace {

// Clicks in a box, in order (null: the system close command), and the answer they give.
struct ClickCase {
    std::vector<const wchar_t*> clicks;
    Answer answer;
};

class ProgramSinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        smallwnd::OpenSkin();
        CResourceManager::GetInstance()->SetLanguage(L"en");
        mOwner = testsupport::OpenOwnerWindow();
    }
    void TearDown() override {
        if (mOwner->GetHWND()) mOwner->DestroyWindow();
        mOwner.reset();
        QCoreApplication::processEvents();
    }
    HWND Owner() const { return mOwner->GetHWND(); }

    // For each case, runs ask with the case's clicks (null: the system close command) played
    // in the window of class cls, and expects the case's answer.
    template <class Ask>
    void ExpectAnswers(const wchar_t* cls, const std::vector<ClickCase>& cases, Ask ask) {
        for (const ClickCase& c : cases) {
            std::string trace;
            for (const wchar_t* n : c.clicks) trace += (n ? QString::fromWCharArray(n).toStdString() : "system close") + " ";
            SCOPED_TRACE(trace);
            std::optional<Answer> answer;  // none until the box has returned
            smallwnd::DriveModal(
                cls,
                [&](WindowImplBase& w) {
                    for (const wchar_t* name : c.clicks) {
                        ASSERT_TRUE(IsWindow(w.GetHWND()));
                        if (name) {
                            testsupport::Drive(w, testsupport::kSettleAll).Click(name);
                        } else {
                            tktest::WidgetOf(w.GetHWND())->close();
                            testsupport::Pump(20);
                        }
                    }
                },
                [&] {
                    answer = ask();
                    return 0;
                });
            EXPECT_EQ(answer, c.answer);
        }
    }

    CProgramMessageSink mSink;
    std::unique_ptr<tktest::RecordingWnd> mOwner;
};

TEST_F(ProgramSinkTest, TheBoxWithThreeButtonsAnswersByTheButton) {
    const wchar_t* const labels[3] = {L"${default}", L"${cancel}", L"${emptied}"};
    ExpectAnswers(L"MsgWnd",
                  {
                      {{L"confirm_btn"}, Answer::First},
                      {{L"cancel_btn"}, Answer::None},  // the second button is a close
                      {{L"third_btn"}, Answer::Third},
                      {{L"closebtn"}, Answer::None},
                      {{nullptr}, Answer::None},
                  },
                  [&] { return mSink.MessageBoxWithButtons(Owner(), L"${tips}", L"${empty_output_tips}", labels, 3); });
}

TEST_F(ProgramSinkTest, AQuestionAnswersFirstOnlyForItsConfirmButton) {
    ExpectAnswers(L"MsgWnd",
                  {
                      {{L"confirm_btn"}, Answer::First},
                      {{L"cancel_btn"}, Answer::None},
                      {{L"closebtn"}, Answer::None},
                      {{nullptr}, Answer::None},
                  },
                  [&] { return mSink.MessageBox(Owner(), L"${tips}", L"${reset_all_eq_tips}"); });
}

TEST_F(ProgramSinkTest, TheTwoChoiceBoxAnswersByTheOption) {
    const wchar_t* const options[2] = {L"${copy_left_to_right}", L"${copy_right_to_left}"};
    ExpectAnswers(L"MsgCheckBoxWnd",
                  {
                      {{L"check_box_0", L"confirm_btn"}, Answer::First},
                      {{L"check_box_1", L"confirm_btn"}, Answer::Second},
                      {{L"check_box_1", L"cancel_btn"}, Answer::None},
                      {{L"check_box_0", L"closebtn"}, Answer::None},
                  },
                  [&] { return mSink.ShowMsgCheckBoxWnd(Owner(), L"${tips}", L"${link_tips}", options); });
}

// With none of its windows open the host knows no forced update; the calibration window is
// not one it runs.
TEST(ProgramDialogHost, WithNoWindowOpenItKnowsNoForcedUpdateAndRunsNoCalibration) {
    smallwnd::OpenSkin();
    CProgramDialogHost host;
    EXPECT_FALSE(host.HasForceUpdateWindow());
    EXPECT_EQ(host.Run({.window = DialogHost::Window::AutoCalibration}), 0);
}

// Each close reaches its own window only: over an open update window, the close of every
// other kind (and the forced update's continuation, where it is not that window) leaves it
// standing and named; the firmware update window's own close ends it with 1, the forced
// update window is closed by none.
TEST_F(ProgramSinkTest, TheHostClosesOnlyTheWindowOfTheKindAsked) {
    using Window = DialogHost::Window;
    struct Case {
        const char* name;
        const wchar_t* cls;
        Window own;
        std::function<int(HWND)> open;
        std::function<CWindowWnd*()> global;
        bool closedByHost;
    };
    const Case cases[] = {
        {"firmware update", L"UpdateFwWnd", Window::UpdateFirmware,
         [](HWND owner) { return ShowUpdateFwWnd(owner, nullptr, L""); },
         [] { return static_cast<CWindowWnd*>(g_pUpdateFwWnd); }, true},
        {"forced update", L"ForceUpdateWnd", Window::ForceUpdate,
         [](HWND owner) { return ShowForceUpdateWnd(owner, nullptr, L"", L""); },
         [] { return static_cast<CWindowWnd*>(g_pForceUpdateWnd); }, false},
    };
    const Window kinds[] = {Window::Mixer, Window::SceneList, Window::UpdateFirmware, Window::ForceUpdate,
                            Window::AutoCalibration};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProgramDialogHost host;
        const int result = smallwnd::DriveModal(
            c.cls,
            [&](WindowImplBase& w) {
                const HWND hwnd = w.GetHWND();  // w may be gone once its window is
                EXPECT_EQ(host.HasForceUpdateWindow(), c.own == Window::ForceUpdate);
                if (c.own != Window::ForceUpdate) host.ContinueForceUpdate();
                for (Window kind : kinds) {
                    if (kind == c.own) continue;
                    host.Close(kind);
                    testsupport::Pump(20);
                    ASSERT_TRUE(IsWindow(hwnd)) << "closed by the close of kind " << static_cast<int>(kind);
                    EXPECT_EQ(c.global(), &w);
                }
                host.Close(c.own);
                testsupport::Pump(20);
                EXPECT_EQ(!IsWindow(hwnd), c.closedByHost);
                if (IsWindow(hwnd)) w.Close(0);
            },
            [&] { return c.open(Owner()); });
        EXPECT_EQ(result, c.closedByHost ? 1 : 0);
        EXPECT_EQ(c.global(), nullptr);
        EXPECT_FALSE(host.HasForceUpdateWindow());
    }
}

}  // namespace
