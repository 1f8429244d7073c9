// The message box on the real skin at 150 % (a 1920 x 1080 desktop): the layout from the
// embedded archive, its buttons hit at their scaled positions, each way of closing and
// its result.
#include <QTimer>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/test_windows.h"
#include "tests/toolkit/toolkit_test_util.h"
#include "ui/msg_wnd.h"
#include "ui/screen_info.h"

using namespace DuiLib;

namespace {

// The skin and the fake screen are set once for the suite, while each test gets its own owner
// window, which a box disables for as long as it is open.
class MsgWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tktest::EnsureApp();
        testsupport::LoadSkin();
        // With this source the scale follows from a single 1920 x 1080 screen and not from the
        // machine the test runs on, so 150 can be expected as a fixed number.
        CScreenInfo::SetSource([] {
            ScreenLayout l;
            l.primary = RECT{0, 0, 1920, 1080};
            l.monitors = {l.primary};
            return l;
        });
    }
    static void TearDownTestSuite() { CScreenInfo::SetSource(nullptr); }

    void SetUp() override {
        mOwner = new tktest::RecordingWnd(LR"(<Window size="600,400"><VerticalLayout/></Window>)");
        ASSERT_NE(mOwner->Create(nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0), nullptr);
    }
    void TearDown() override {
        // The window is destroyed first and the object deleted after it, since the fixture owns
        // the object.
        mOwner->DestroyWindow();
        delete mOwner;
    }

    // Runs act on the open message box once its modal loop runs.
    void WhenOpen(std::function<void(CMsgWnd*, CPaintManagerUI&)> act) {
        // The timer is queued before the caller enters the blocking call and fires inside that
        // call's loop. act is copied because WhenOpen has returned by then; what act captures by
        // reference is still alive, as the test has not left the blocking call.
        QTimer::singleShot(0, [act] {
            HWND h = FindWindowW(nullptr, L"msgwnd");
            ASSERT_NE(h, nullptr);
            auto* box = dynamic_cast<CMsgWnd*>(CWindowWnd::FromHandle(h));
            ASSERT_NE(box, nullptr);
            act(box, box->GetPaintManager());
        });
    }

    static void Click(CMsgWnd* box, CPaintManagerUI& pm, const wchar_t* name) {
        CControlUI* c = pm.FindControl(name);
        ASSERT_NE(c, nullptr) << "no control";
        ASSERT_TRUE(c->IsVisible());
        tktest::ClickControl(box->GetHWND(), c);
    }

    tktest::RecordingWnd* mOwner = nullptr;
};

TEST_F(MsgWndTest, OpensAtTheScreenScaleWithTheLayoutButtons) {
    int result = -1;
    WhenOpen([&](CMsgWnd* box, CPaintManagerUI& pm) {
        EXPECT_EQ(pm.GetDPIObj()->GetScale(), 150);
        SIZE init = pm.GetInitSize();
        // Whole-number arithmetic that drops the fraction: an initial width of 301 would be
        // expected as 45150 / 100 = 451.
        EXPECT_EQ(pm.GetClientSize(), (SIZE{init.cx * 150 / 100, init.cy * 150 / 100}));
        EXPECT_FALSE(IsWindowEnabled(mOwner->GetHWND()));
        // The controls are laid out now, so that the width read below is the finished one and does
        // not depend on a paint having happened.
        pm.UpdateLayout();
        CControlUI* confirm = pm.FindControl(L"confirm_btn");
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->GetWidth(), confirm->GetFixedWidth() * 150 / 100);
        EXPECT_EQ(pm.FindControl(L"MessageTitle")->GetText(), L"Notice");  // "${tips}" in English
        EXPECT_EQ(pm.FindControl(L"MessageText")->GetText(), L"Is it so?");
        EXPECT_TRUE(pm.FindControl(L"cancel_btn")->IsVisible());
        EXPECT_FALSE(pm.FindControl(L"third_btn")->IsVisible());
        Click(box, pm, L"confirm_btn");
    });
    // The empty title is the one that shows as "Notice" in the check above.
    result = CMsgWnd::MessageBox(mOwner->GetHWND(), L"", L"Is it so?");
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(IsWindowEnabled(mOwner->GetHWND()));
    EXPECT_EQ(FindWindowW(nullptr, L"msgwnd"), nullptr);
}

struct ButtonCase {
    int count;
    const wchar_t* click;  // control clicked, or null for the system close command
    int expected;
    bool cancelShown;
    bool thirdShown;
};

TEST_F(MsgWndTest, ButtonsByCountAndTheResultOfEachWayOfClosing) {
    // The result belongs to the button and not to the count: confirm gives 1, cancel 0 and the
    // third 2. The title bar's close button and the system close give 0 too, the same answer as
    // cancel.
    const ButtonCase cases[] = {
        {1, L"confirm_btn", 1, false, false}, {1, L"closebtn", 0, false, false},
        {2, L"cancel_btn", 0, true, false},   {3, L"third_btn", 2, true, true},
        {3, L"confirm_btn", 1, true, true},   {3, nullptr, 0, true, true},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " click "
                                        << (c.click ? QString::fromWCharArray(c.click).toStdString() : "system close"));
        WhenOpen([&](CMsgWnd* box, CPaintManagerUI& pm) {
            EXPECT_EQ(pm.FindControl(L"MessageTitle")->GetText(), L"Title");
            EXPECT_EQ(pm.FindControl(L"confirm_btn")->GetText(), L"OK");  // "${confirm}"
            EXPECT_EQ(pm.FindControl(L"cancel_btn")->IsVisible(), c.cancelShown);
            EXPECT_EQ(pm.FindControl(L"third_btn")->IsVisible(), c.thirdShown);
            if (c.count >= 2) {
                EXPECT_EQ(pm.FindControl(L"cancel_btn")->GetText(), L"Cancel");
            }
            if (c.count >= 3) {
                EXPECT_EQ(pm.FindControl(L"third_btn")->GetText(), L"third");
            }
            if (c.click) {
                Click(box, pm, c.click);
            } else {
                tktest::WidgetOf(box->GetHWND())->close();
            }
        });
        // Three labels are passed in every row, and the count alone decides how many buttons show:
        // with 1, the second and third stay hidden.
        int result = CMsgWnd::MessageBoxWithButtons(mOwner->GetHWND(), L"Title", L"${device_reboot}",
                                                    {L"${confirm}", L"${cancel}", L"third"}, c.count);
        EXPECT_EQ(result, c.expected);
    }
}

TEST_F(MsgWndTest, AClosePostedFromOutsideEndsTheBoxWithItsResult) {
    // The main window closes an open box by posting WM_CLOSE with 0 to the window titled
    // "msgwnd"; the title matches without regard to case.
    WhenOpen([](CMsgWnd*, CPaintManagerUI&) {
        HWND h = FindWindowW(nullptr, L"MsgWnd");
        ASSERT_NE(h, nullptr);
        ::PostMessage(h, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(CMsgWnd::MessageBox(mOwner->GetHWND(), L"${tips}", L"${device_plugout}"), 0);
}

TEST_F(MsgWndTest, ABoxAskedForByAWorkerRunsOnTheUiThreadAndTheWorkerGetsItsResult) {
    // Written by the worker and read by this thread, hence atomic; -1 stands for no answer yet and
    // is none of the results the box gives here.
    std::atomic<int> result{-1};
    HWND owner = mOwner->GetHWND();
    bool uiThreadBox = false;
    // The box's modal loop runs inside the event processing below, so the click comes
    // from a timer of the user-interface thread once the box is there.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        HWND box = FindWindowW(nullptr, L"msgwnd");
        auto* wnd = dynamic_cast<CMsgWnd*>(CWindowWnd::FromHandle(box));
        if (!wnd) return;
        // Stopped before the click, so that no later tick clicks again.
        poll.stop();
        uiThreadBox = IsUiThread() && result.load() == -1;  // the worker is still waiting
        Click(wnd, wnd->GetPaintManager(), L"confirm_btn");
    });
    poll.start(5);
    std::thread worker([&] {
        result = CMsgWnd::MessageBoxWithButtons(owner, L"${tips}", L"${device_plugout}", {L"${confirm}"}, 1);
    });
    // The wait keeps this thread processing events, which the box needs in order to run. Joining
    // the worker first would block the very thread it is waiting for.
    bool done = testsupport::WaitUntil([&] { return result.load() != -1; });
    // Joined before the assertion, because a failed ASSERT leaves the function, and destroying a
    // thread that is still joinable terminates the process.
    worker.join();
    ASSERT_TRUE(done);
    EXPECT_TRUE(uiThreadBox);
    EXPECT_EQ(result.load(), 1);
}

}  // namespace
