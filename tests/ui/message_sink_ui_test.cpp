// The program's message sink over the real boxes: each button, option and way of closing of
// the message box and the two-choice box comes back as its named answer; and the program's
// dialog host with none of its windows open.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_windows.h"
#include "tests/support/window_driver.h"
#include "tests/ui/small_wnd_support.h"
#include "ui/dialog_host_ui.h"
#include "ui/message_sink_ui.h"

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

// With none of its windows open the host closes nothing and knows no forced update; the
// calibration window is not one it runs.
TEST(ProgramDialogHost, WithNoWindowOpenNothingIsClosedOrContinued) {
    smallwnd::OpenSkin();
    CProgramDialogHost host;
    for (auto window : {DialogHost::Window::Mixer, DialogHost::Window::SceneList, DialogHost::Window::UpdateFirmware,
                        DialogHost::Window::ForceUpdate, DialogHost::Window::AutoCalibration})
        host.Close(window);
    EXPECT_FALSE(host.HasForceUpdateWindow());
    host.ContinueForceUpdate();
    EXPECT_EQ(host.Run({.window = DialogHost::Window::AutoCalibration}), 0);
}

}  // namespace
