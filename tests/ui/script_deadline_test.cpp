// The bounds of the fixtures' waits: a user script or a wait that waits for what never comes
// fails its test at its deadline, naming the step, the windows open and what the fixtures
// report, and closes the dialogs left open so that the test goes on; a modal window a
// script does not expect fails it at once with the window's name; a box a step waits for
// does not.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/deadline.h"
#include "tests/support/failures.h"
#include "tests/ui/modal_script.h"
#include "tests/ui/small_wnd_support.h"
#include "ui/msg_checkbox_wnd.h"
#include "ui/msg_wnd.h"

using namespace std::chrono_literals;

namespace {

using testsupport::FailuresOf;
using testsupport::Joined;

bool AnyOpen(const wchar_t* cls) {
    for (HWND h : DuiLib::detail::AllWindows()) {
        DuiLib::CWindowWnd* w = DuiLib::CWindowWnd::FromHandle(h);
        if (w && std::wstring(w->GetClassName()) == cls) return true;
    }
    return false;
}

class ScriptDeadlineTest : public ::testing::Test {
protected:
    void SetUp() override {
        smallwnd::OpenSkin();
        DuiLib::CResourceManager::GetInstance()->SetLanguage(L"en");
    }
    void TearDown() override {
        for (const wchar_t* cls : {L"MsgWnd", L"MsgCheckBoxWnd"})
            while (DuiLib::WindowImplBase* w = smallwnd::FindWindowOfClass(cls)) w->DestroyWindow();
        testsupport::Pump(20);
    }
    static void ClickIn(const wchar_t* cls, const wchar_t* name) {
        DuiLib::WindowImplBase* w = smallwnd::FindWindowOfClass(cls);
        ASSERT_NE(w, nullptr);
        testsupport::Drive(w).Click(name);
    }
    // A box with a title and a text, which stays until it is answered.
    static int Box(const std::wstring& title, const std::wstring& text) {
        return CMsgWnd::MessageBox(nullptr, title, text);
    }
};

// The box is made before its loop runs, and so before the deadline's timer can fire.
TEST_F(ScriptDeadlineTest, AScriptWaitingForAWindowThatNeverComesFailsAtItsDeadlineNamingTheStep) {
    deadline::ScopedReport report([] { return std::string("the fixture's own report"); });
    modal::Script script;
    script.Then("the name entry that never comes", [] { return smallwnd::FindWindowOfClass(L"NameMsgWnd") != nullptr; });
    const deadline::Limit limit = 300ms;
    int result = -1;
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::string> failures = FailuresOf(
        [&] { result = script.Play([] { return Box(L"Waiting", L"${still_here}"); }, {L"MsgWnd"}, limit); });
    const auto took = std::chrono::steady_clock::now() - start;

    ASSERT_EQ(failures.size(), 1u) << Joined(failures);
    for (const char* part : {"0.3 s of wall time in vain for: the name entry that never comes",
                             "windows open: ", "MsgWnd \"Waiting\" [${still_here}]", "the fixture's own report"})
        EXPECT_NE(failures[0].find(part), std::string::npos) << part << " in:\n" << failures[0];
    EXPECT_GE(took, limit) << "not before the deadline";
    EXPECT_EQ(result, 99) << "the box left open was closed";
    EXPECT_FALSE(AnyOpen(L"MsgWnd"));
}

// A box opened by a step's action inside the script's dialog: a step that waits for it
// answers it; a script that has no step for it fails at once with its class and title.
TEST_F(ScriptDeadlineTest, AModalBoxNoStepExpectsFailsAtOnceWithItsNameAndOneAStepWaitsForDoesNot) {
    struct Case {
        const char* what;
        bool stepWaitsForTheBox;
    };
    const Case cases[] = {{"a step waits for the box", true}, {"no step for the box", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int checkResult = -1;
        modal::Script script;
        script.Then("the subject", [] { return smallwnd::FindWindowOfClass(L"MsgWnd") != nullptr; }, [&] {
            checkResult = ShowMsgCheckBoxWnd(nullptr, L"Which way", L"${copy_direction}", L"left", L"right");
        });
        if (c.stepWaitsForTheBox)
            script.Then("the check-box box", [] { return smallwnd::FindWindowOfClass(L"MsgCheckBoxWnd") != nullptr; },
                        [] { ClickIn(L"MsgCheckBoxWnd", L"cancel_btn"); });
        script.Then("the check-box box gone", [&] { return checkResult != -1; },
                    [] { ClickIn(L"MsgWnd", L"confirm_btn"); });
        int result = -1;
        // The deadline only ends a test whose guard let the box hold the loop.
        const std::vector<std::string> failures = FailuresOf(
            [&] { result = script.Play([] { return Box(L"Subject", L"${subject}"); }, {L"MsgWnd"}, 20s); });

        if (c.stepWaitsForTheBox) {
            EXPECT_TRUE(failures.empty()) << Joined(failures);
            EXPECT_TRUE(script.Done()) << script.Waiting();
            EXPECT_EQ(checkResult, 0);
            EXPECT_EQ(result, 1);
        } else {
            ASSERT_EQ(failures.size(), 1u) << Joined(failures);
            for (const char* part : {"a modal window the script does not expect: MsgCheckBoxWnd \"Which way\"",
                                     "while waiting for: the check-box box gone"})
                EXPECT_NE(failures[0].find(part), std::string::npos) << part << " in:\n" << failures[0];
            EXPECT_EQ(failures[0].find("in vain"), std::string::npos) << "failed at once, not at the deadline";
            EXPECT_EQ(checkResult, 99) << "the unexpected box was closed";
            EXPECT_EQ(result, 99) << "and so was the script's dialog";
        }
        EXPECT_FALSE(AnyOpen(L"MsgCheckBoxWnd"));
        EXPECT_FALSE(AnyOpen(L"MsgWnd"));
    }
}

// A plain wait on a condition: bounded in wall time whatever its program time, also when
// a modal box opened meanwhile holds its loop; the box is closed so that the wait returns.
TEST_F(ScriptDeadlineTest, AWaitThatNeverEndsFailsAtItsDeadlineAndEndsTheModalLoopsOpenedMeanwhile) {
    struct Case {
        const char* what;
        bool boxOpensMeanwhile;
    };
    const Case cases[] = {{"in the wait's own loop", false}, {"inside a box opened meanwhile", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        deadline::ScopedLimit limit(200ms);
        int boxResult = -1;
        QObject context;
        if (c.boxOpensMeanwhile) QTimer::singleShot(0, &context, [&] { boxResult = Box(L"Meanwhile", L"${meanwhile}"); });
        bool returned = true;
        const std::vector<std::string> failures =
            FailuresOf([&] { returned = testsupport::WaitUntil("the flag that is never set", [] { return false; }, 3600000); });

        EXPECT_FALSE(returned);
        ASSERT_EQ(failures.size(), 1u) << Joined(failures);
        EXPECT_NE(failures[0].find("0.2 s of wall time in vain for: the flag that is never set"), std::string::npos)
            << failures[0];
        if (c.boxOpensMeanwhile) {
            EXPECT_NE(failures[0].find("MsgWnd \"Meanwhile\" [${meanwhile}]"), std::string::npos) << failures[0];
            EXPECT_EQ(boxResult, 99);
        }
        EXPECT_FALSE(AnyOpen(L"MsgWnd"));
    }
}

// A wait the caller does not name is named by its place.
TEST_F(ScriptDeadlineTest, AnUnnamedWaitIsNamedByItsLine) {
    deadline::ScopedLimit limit(100ms);
    const int line = __LINE__ + 1;
    EXPECT_NONFATAL_FAILURE(testsupport::WaitUntil([] { return false; }, 3600000),
                            "script_deadline_test.cpp:" + std::to_string(line));
}

// What the fixtures report of the virtual processor: its last frames, oldest first.
TEST(LastFrames, TheLastFramesInHexOldestFirst) {
    struct Frame {
        std::uint8_t group, subCommand, opType;
        std::vector<std::uint8_t> payload;
    };
    struct Processor {
        std::vector<Frame> frames;
        std::vector<Frame> ReceivedFrames() const { return frames; }
    };
    struct Case {
        std::vector<Frame> frames;
        std::size_t count;
        std::string expected;
    };
    const Case cases[] = {
        {{}, 12, "last frames the processor received (0 of 0):"},
        {{{0x01, 0x22, 0x03, {0x00, 0x0A}}, {0x02, 0x05, 0x04, {}}},
         12,
         "last frames the processor received (2 of 2): 01/22/03[00 0A]; 02/05/04"},
        {{{0x01, 0x01, 0x03, {1}}, {0x01, 0x02, 0x03, {2}}, {0x01, 0x03, 0x03, {1, 2, 3, 4, 5, 6, 7, 8, 9}}},
         2,
         "last frames the processor received (2 of 3): 01/02/03[02]; 01/03/03[01 02 03 04 05 06 07 08 ...]"},
    };
    for (const Case& c : cases) EXPECT_EQ(deadline::LastFrames(Processor{c.frames}, c.count), c.expected);
}

}  // namespace
