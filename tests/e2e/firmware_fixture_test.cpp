// The firmware fixture's user script against the real update window: a step that waits
// for what never comes fails the test at the deadline naming the step, the windows open and
// the processor's last frames, and the window is closed so that the test ends; a box the
// script has no step for fails it at once with its name, while the unplug notice the
// script answers itself goes by.
#include <gtest/gtest-spi.h>

#include <QTimer>

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/firmware_update_fixture.h"
#include "tests/support/failures.h"
#include "ui/msg_wnd.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

using testsupport::FailuresOf;
using testsupport::Joined;

class FirmwareScriptTest : public FirmwareTest {
protected:
    void SetUp() override {
        FirmwareTest::SetUp();
        ASSERT_TRUE(Device().Hand_Connect());
        Settle();
        mSim.ClearRecording();
    }
    static bool AnyOpen(const wchar_t* cls) {
        for (HWND h : DuiLib::detail::AllWindows()) {
            DuiLib::CWindowWnd* w = DuiLib::CWindowWnd::FromHandle(h);
            if (w && std::wstring(w->GetClassName()) == cls) return true;
        }
        return false;
    }
};

// The window is made before its loop runs, and so before the deadline's timer can fire.
TEST_F(FirmwareScriptTest, AStepWaitingForWhatNeverComesFailsAtTheDeadlineWithTheWindowsAndFrames) {
    ASSERT_TRUE(Device().Hand_Connect());  // a frame for the report
    UserScript script;
    script.Then("the box that never comes", [] { return Window(L"NameMsgWnd") != nullptr; });
    const std::vector<std::string> failures =
        FailuresOf([&] { Play(script, [&] { return ShowUpdateFwWnd(Hwnd(), &Device(), L""); }, 500ms); });

    ASSERT_EQ(failures.size(), 1u) << Joined(failures);
    for (const char* part : {"0.5 s of wall time in vain for: the box that never comes", "MainWnd \"",
                             "UpdateFwWnd \"", "last frames the processor received ("})
        EXPECT_NE(failures[0].find(part), std::string::npos) << part << " in:\n" << failures[0];
    EXPECT_EQ(failures[0].find("(0 of 0)"), std::string::npos) << "the handshake is among the frames";
    EXPECT_FALSE(AnyOpen(L"UpdateFwWnd")) << "the window was closed";
}

// A box opened by the program's loop while the update window runs, which no step looks up.
TEST_F(FirmwareScriptTest, ABoxNoStepLooksUpFailsAtOnceAndTheUnplugNoticeGoesBy) {
    struct Case {
        const wchar_t* text;
        bool expected;  // answered by the script itself
    };
    const Case cases[] = {{L"${device_plugout}", true}, {L"${something_else}", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        int boxResult = -1;
        QObject context;
        UserScript script;
        script
            .Then("the window", [] { return Window(L"UpdateFwWnd") != nullptr; },
                  [&] {
                      QTimer::singleShot(0, &context,
                                         [&] { boxResult = CMsgWnd::MessageBox(Hwnd(), L"Odd", c.text); });
                  })
            .Then("the box answered", [&] { return boxResult != -1; },
                  [] { testsupport::Drive(*Window(L"UpdateFwWnd")).Click(L"cancel_btn"); });
        int result = -1;
        // The deadline only ends a test whose guard let the box hold the loop.
        const std::vector<std::string> failures = FailuresOf(
            [&] { result = Play(script, [&] { return ShowUpdateFwWnd(Hwnd(), &Device(), L""); }, 20s); });

        if (c.expected) {
            EXPECT_TRUE(failures.empty()) << Joined(failures);
            EXPECT_EQ(script.PlugOutBoxes(), 1);
            EXPECT_EQ(boxResult, 1);
            EXPECT_EQ(result, 0);
        } else {
            ASSERT_EQ(failures.size(), 1u) << Joined(failures);
            for (const char* part : {"a modal window the script does not expect: MsgWnd \"Odd\" [${something_else}]",
                                     "while waiting for: the box answered"})
                EXPECT_NE(failures[0].find(part), std::string::npos) << part << " in:\n" << failures[0];
            EXPECT_EQ(failures[0].find("in vain"), std::string::npos) << "failed at once, not at the deadline";
            EXPECT_EQ(boxResult, 99) << "the box was closed";
        }
        EXPECT_FALSE(AnyOpen(L"MsgWnd"));
        EXPECT_FALSE(AnyOpen(L"UpdateFwWnd"));
    }
}

}  // namespace
}  // namespace e2e
