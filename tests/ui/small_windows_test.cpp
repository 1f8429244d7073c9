// The about box, the loading window and the check-box message box, opened by their
// openers over an owner window and driven by real input inside their modal loops.
#include <functional>

#include <gtest/gtest.h>

#include "tests/support/test_windows.h"
#include "tests/ui/small_wnd_support.h"
#include "manager/profile.h"
#include "ui/about_wnd.h"
#include "ui/loading_wnd.h"
#include "ui/maker_web_address.h"
#include "ui/msg_checkbox_wnd.h"

using namespace DuiLib;
using smallwnd::DriveModal;
using smallwnd::TextOf;

namespace {

// Gives each test an owner window for the modal boxes to disable, and a recorder that fails the
// test if building a layout traced anything.
class SmallWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        smallwnd::OpenSkin();
        // The layouts must build without a diagnostic line.
        traces = std::make_unique<testsupport::TraceRecorder>();
        CResourceManager::GetInstance()->SetLanguage(L"en");
        owner = testsupport::OpenOwnerWindow();
    }
    // The order matters: the owner goes first and pending events run before the recorder is
    // checked, so that lines traced during the closing count too. The owner's handle is tested
    // because the window may already be gone. The web page opener is reset because a test's opener
    // can capture that test's locals by reference.
    void TearDown() override {
        if (owner->GetHWND()) owner->DestroyWindow();
        owner.reset();
        SetWebPageOpener({});
        QCoreApplication::processEvents();
        traces->ExpectNone();
        traces.reset();
    }
    HWND Owner() const { return owner->GetHWND(); }
    // The system close command, as the window system's close button or Alt+F4 gives it.
    static void SystemClose(WindowImplBase& w) { tktest::WidgetOf(w.GetHWND())->close(); }

    std::unique_ptr<testsupport::TraceRecorder> traces;
    std::unique_ptr<tktest::RecordingWnd> owner;
};

// Each window applies the screen-scale rule before it is sized from its layout.
TEST_F(SmallWindowsTest, WindowsTakeTheScaleOfTheWidestMonitor) {
    // One monitor 1920 wide falls in the 144 DPI band, and 144 / 96 is the 150 % expected below.
    CScreenInfo::SetSource([] {
        ScreenLayout layout;
        layout.primary = RECT{0, 0, 1920, 1080};
        layout.monitors = {layout.primary};
        return layout;
    });
    struct Case {
        // A factory and not an object, because each window must come from new: it deletes itself
        // once destroyed, so the test never frees it.
        std::function<WindowImplBase*()> make;
        LONG width, height;  // the layout's size at 100 %
    };
    const Case cases[] = {
        {[] { return new CAboutWnd; }, 420, 270},
        {[] { return new CLoadingWnd; }, 320, 170},
        {[] { return new CMsgCheckBoxWnd; }, 440, 250},
    };
    for (const Case& c : cases) {
        WindowImplBase* w = c.make();
        ASSERT_NE(w->Create(Owner(), L"scaled", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW), nullptr);
        SCOPED_TRACE(QString::fromWCharArray(w->GetClassName()).toStdString());
        EXPECT_EQ(w->GetPaintManager().GetDPIObj()->GetScale(), 150);
        RECT rc = w->GetClientRect();
        // At 150 % the about box, 420 x 270 in its layout, must measure 630 x 405. The layout
        // sizes are all even, so the integer division loses nothing.
        EXPECT_EQ(rc.right - rc.left, c.width * 3 / 2);
        EXPECT_EQ(rc.bottom - rc.top, c.height * 3 / 2);
        w->DestroyWindow();  // the window object deletes itself
    }
}

// ---- About box ----

TEST_F(SmallWindowsTest, AboutShowsTheVersionsAndClosesWithItsCloseButton) {
    struct Case {
        // The last two numbers form the version shown, so 1 and 5 read v1.5. With -1 in all three
        // the firmware part is left out and only the model name stays.
        std::int32_t info[3];
        std::wstring fw;
    };
    const Case cases[] = {
        {{-1, -1, -1}, L"VL42.10"},  // no device has answered
        {{62, 1, 5}, L"VL42.10 Firmware version v1.5"},
    };
    for (const Case& c : cases) {
        // The expectations live in a callback, so a box that never opened would pass them unseen;
        // this flag makes that a failure.
        bool ran = false;
        // The first callback works on the open window from inside its modal loop, the second opens
        // it and blocks until it closes. The driving callback must therefore end by closing the
        // window, or the opener does not return.
        DriveModal(
            L"AboutWnd",
            [&](WindowImplBase& w) {
                ran = true;
                EXPECT_EQ(w.GetTitle(), L"msgwnd");
                EXPECT_EQ(TextOf(w, L"fw_version"), c.fw);
                EXPECT_EQ(TextOf(w, L"soft_version"), L"Software version v6.7.26");
                EXPECT_EQ(TextOf(w, L"inner_fw_version"), L"Built-in firmware version v1.6");
                EXPECT_TRUE(w.GetPaintManager().FindControl(L"inner_fw_version")->IsVisible());
                EXPECT_FALSE(w.GetPaintManager().FindControl(L"company_title")->IsVisible());
                // A modal box holds its owner disabled. The check after the loop makes sure that
                // the owner is enabled again, since otherwise it would stay dead to input.
                EXPECT_FALSE(IsWindowEnabled(Owner()));
                testsupport::Drive(w).Click(L"closebtn");
            },
            [&] {
                ShowAboutWnd(Owner(), c.info);
                return 0;
            });
        EXPECT_TRUE(ran);
        EXPECT_EQ(smallwnd::FindWindowOfClass(L"AboutWnd"), nullptr);
        EXPECT_TRUE(IsWindowEnabled(Owner()));
    }
}

TEST_F(SmallWindowsTest, AboutTextsFollowTheLanguageAndTheLiveProfile) {
    CResourceManager::GetInstance()->SetLanguage(L"cn_zh");
    // The opener also takes a whole profile in place of the three numbers; main version 2 and
    // slave version 0 must read v2.0. The language is switched before the box opens, so its texts
    // are expected in Chinese from the start.
    Profile live;
    live.model = 62;
    live.mainVersion = 2;
    live.slaveVersion = 0;
    DriveModal(
        L"AboutWnd",
        [&](WindowImplBase& w) {
            EXPECT_EQ(TextOf(w, L"fw_version"), L"VL42.10 固件版本 v2.0");
            EXPECT_EQ(TextOf(w, L"soft_version"), L"软件版本 v6.7.26");
            SystemClose(w);
        },
        [&] {
            ShowAboutWnd(Owner(), live);
            return 0;
        });
    EXPECT_EQ(smallwnd::FindWindowOfClass(L"AboutWnd"), nullptr);
}

TEST_F(SmallWindowsTest, AboutWebButtonOpensTheMakersPageAndStaysOpen) {
    std::vector<std::wstring> opened;
    // Stands in for the real opener, so the click records the address and starts no browser. The
    // list also shows that one click opens the page exactly once.
    SetWebPageOpener([&](const std::wstring& url) {
        opened.push_back(url);
        return true;
    });
    const std::int32_t info[3] = {-1, -1, -1};
    DriveModal(
        L"AboutWnd",
        [&](WindowImplBase& w) {
            testsupport::Drive(w).Click(L"web_btn");
            // Lets events queued by the click run first, so that a close they caused would be seen
            // by the next check.
            testsupport::Pump();
            EXPECT_TRUE(IsWindow(w.GetHWND()));
            testsupport::Drive(w).Click(L"confirm_btn");
        },
        [&] {
            ShowAboutWnd(Owner(), info);
            return 0;
        });
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], MakerWebAddress());
    EXPECT_FALSE(MakerWebAddress().empty());
}

// Creates the box directly instead of through ShowAboutWnd, because the value under test is what
// ShowModal returns. Only the confirm button gives 1; the close button and the system close both
// give 0.
TEST_F(SmallWindowsTest, AboutResultsByButton) {
    struct Case {
        const wchar_t* button;  // null: the system close command
        int result;
    };
    for (const Case& c : {Case{L"closebtn", 0}, Case{L"confirm_btn", 1}, Case{nullptr, 0}}) {
        int r = DriveModal(
            L"AboutWnd",
            [&](WindowImplBase& w) {
                if (c.button) {
                    testsupport::Drive(w).Click(c.button);
                } else {
                    SystemClose(w);
                }
            },
            [&] {
                auto* wnd = new CAboutWnd;
                // -1 matches no expected result, so a failed creation cannot pass for a box closed
                // with 0.
                if (!wnd->Create(Owner(), L"msgwnd", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW)) return -1;
                wnd->CenterWindow();
                return static_cast<int>(wnd->ShowModal());
            });
        EXPECT_EQ(r, c.result) << (c.button ? QString::fromWCharArray(c.button).toStdString() : "system close");
    }
}

// ---- Loading window ----

TEST_F(SmallWindowsTest, LoadingClosesOnlyThroughItsOpener) {
    CLoadingWnd* holder = nullptr;
    // Declared first and assigned second, because the window takes the address of the opener's
    // pointer. Through it the pointer becomes null when the window goes, which is what keeps a
    // later close from reaching a deleted object.
    holder = new CLoadingWnd(&holder);
    int r = DriveModal(
        L"LoadingWnd",
        [&](WindowImplBase& w) {
            HWND h = w.GetHWND();
            EXPECT_EQ(w.GetTitle(), L"loadingwnd");
            EXPECT_EQ(TextOf(w, L"MessageText"), L"Working, please wait...");
            // The user's ways of closing: the system close command, and the window's own
            // buttons (its hidden close button shown for the test).
            SystemClose(w);
            // These checks assert rather than expect: had the window closed, its object would be
            // deleted and the next use of w would touch freed memory.
            ASSERT_TRUE(IsWindow(h)) << "closed by the system close";
            w.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
            ASSERT_TRUE(IsWindow(h)) << "closed by SC_CLOSE";
            CControlUI* closeBtn = w.GetPaintManager().FindControl(L"closebtn");
            ASSERT_NE(closeBtn, nullptr);
            EXPECT_FALSE(closeBtn->IsVisible());
            closeBtn->SetVisible(true);
            tktest::ClickControl(h, closeBtn);
            testsupport::Pump();
            ASSERT_TRUE(IsWindow(h));
            // After three refused attempts to close, the opener's pointer must still name this
            // same window, or the close below would have nothing to act on.
            EXPECT_EQ(holder, static_cast<CLoadingWnd*>(&w));
            EXPECT_FALSE(IsWindowEnabled(Owner()));
            // The opener's close.
            CloseLoadingWnd(holder);
            EXPECT_EQ(holder, nullptr);
        },
        [&] { return ShowLoadingWnd(Owner(), holder); });
    // 1 tells the opener's own close from any other end, which gives 0 as in the next test.
    EXPECT_EQ(r, 1);
    EXPECT_EQ(smallwnd::FindWindowOfClass(L"LoadingWnd"), nullptr);
    EXPECT_TRUE(IsWindowEnabled(Owner()));
    CloseLoadingWnd(holder);  // nothing left to close
}

TEST_F(SmallWindowsTest, LoadingGoneAnotherWayClearsTheOpenersPointer) {
    CLoadingWnd* holder = nullptr;
    holder = new CLoadingWnd(&holder);
    // Destroys the window without CloseLoadingWnd, as happens when something other than the opener
    // ends it.
    int r = DriveModal(
        L"LoadingWnd", [&](WindowImplBase& w) { w.DestroyWindow(); },
        [&] { return ShowLoadingWnd(Owner(), holder); });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(holder, nullptr);
    // The opener's later close finds nothing to close (and touches no freed window).
    CloseLoadingWnd(holder);
    // Without a window there is no loop to run, so the call must return 0 at once instead of
    // blocking.
    EXPECT_EQ(ShowLoadingWnd(Owner(), nullptr), 0);
}

// ---- Check-box message box ----

// Opens the box over the owner with the link operation's texts (or the given options).
int AskCopyDirection(HWND owner, const std::wstring& option0 = L"${copy_left_to_right}",
                     const std::wstring& option1 = L"${copy_right_to_left}") {
    return ShowMsgCheckBoxWnd(owner, L"${tips}", L"${link_tips}", option0, option1);
}

TEST_F(SmallWindowsTest, CheckBoxBoxReturnsTheChosenOption) {
    struct Case {
        std::vector<const wchar_t*> clicks;  // in order, the last one closes
        // The option's index plus one, so that 0 is left free for a box closed without an answer:
        // check_box_1 confirmed gives 2, while check_box_1 followed by the close button gives 0.
        int result;
    };
    const Case cases[] = {
        {{L"check_box_0", L"confirm_btn"}, 1},
        {{L"check_box_1", L"confirm_btn"}, 2},
        {{L"check_box_0", L"check_box_1", L"confirm_btn"}, 2},  // one group: the later wins
        {{L"check_box_1", L"check_box_0", L"confirm_btn"}, 1},
        {{L"check_box_0", L"cancel_btn"}, 0},
        {{L"check_box_1", L"closebtn"}, 0},
        {{L"confirm_btn", L"check_box_1", L"confirm_btn"}, 2},  // the first confirm leaves it open
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const wchar_t* n : c.clicks) trace += QString::fromWCharArray(n).toStdString() + " ";
        SCOPED_TRACE(trace);
        int r = DriveModal(
            L"MsgCheckBoxWnd",
            [&](WindowImplBase& w) {
                for (const wchar_t* name : c.clicks) {
                    // An earlier click may have closed the box too soon. In the last case a
                    // confirm that wrongly closed it would stop here, naming check_box_1, before w
                    // is used again.
                    ASSERT_TRUE(IsWindow(w.GetHWND())) << "closed before " << QString::fromWCharArray(name).toStdString();
                    testsupport::Drive(w).Click(name);
                    testsupport::Pump(20);
                }
            },
            [&] { return AskCopyDirection(Owner()); });
        EXPECT_EQ(r, c.result);
    }
}

TEST_F(SmallWindowsTest, CheckBoxBoxShowsItsTextsAndStaysOpenWithoutAChoice) {
    int r = DriveModal(
        L"MsgCheckBoxWnd",
        [&](WindowImplBase& w) {
            EXPECT_EQ(w.GetTitle(), L"msgcbwnd");
            EXPECT_EQ(TextOf(w, L"MessageTitle"), L"Notice");
            EXPECT_EQ(TextOf(w, L"MessageText"), L"Link left and right channels. Choose the copy direction:");
            EXPECT_EQ(TextOf(w, L"check_box_0"), L"Left first");
            EXPECT_EQ(TextOf(w, L"check_box_1"), L"Right first");
            // Nothing is checked yet, so confirming must neither close the box nor pick a default;
            // the system close then ends it with 0.
            testsupport::Drive(w).Click(L"confirm_btn");
            testsupport::Pump();
            ASSERT_TRUE(IsWindow(w.GetHWND()));
            SystemClose(w);
        },
        [&] { return AskCopyDirection(Owner(), L"Left first", L"Right first"); });
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(IsWindowEnabled(Owner()));
}

// One missing option text discards both: "Only one" is not shown either, and the two boxes keep
// the layout's wording. Confirming stays without effect even with a box checked, so cancel has to
// end the loop, with 0.
TEST_F(SmallWindowsTest, CheckBoxBoxWithAnEmptyOptionTextKeepsTheLayoutsAndNeverConfirms) {
    int r = DriveModal(
        L"MsgCheckBoxWnd",
        [&](WindowImplBase& w) {
            EXPECT_EQ(TextOf(w, L"check_box_0"), L"Copy Left to Right");
            EXPECT_EQ(TextOf(w, L"check_box_1"), L"Copy Right to Left");
            testsupport::Drive(w).Click(L"check_box_0");
            testsupport::Drive(w).Click(L"confirm_btn");
            testsupport::Pump();
            ASSERT_TRUE(IsWindow(w.GetHWND()));
            testsupport::Drive(w).Click(L"cancel_btn");
        },
        [&] { return AskCopyDirection(Owner(), L"Only one", L""); });
    EXPECT_EQ(r, 0);
}

}  // namespace
