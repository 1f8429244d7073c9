// The program's window base, through a small dialog on it: the scale before the controls,
// the program's layout tags, the title and text labels, the title-bar buttons, the table
// of closing buttons, and who deletes the object.
#include <gtest/gtest.h>

#include "tests/ui/small_wnd_support.h"
#include "ui/program_wnd.h"

using namespace DuiLib;
using smallwnd::DriveModal;
using smallwnd::TextOf;

namespace {

// The size is unscaled: at 150 % the 300 x 200 window becomes 450 x 300. "other_btn" and "switch"
// are missing from the dialog's table of closing buttons on purpose, and the texts here are what
// the labels keep when they are given an empty one.
const wchar_t* kLayout = LR"(<Window size="300,200"><VerticalLayout>
    <HorizontalLayout height="40">
      <Label name="MessageTitle" text="${tips}"/>
      <Button name="minbtn" width="40"/>
      <Button name="closebtn" width="40"/>
    </HorizontalLayout>
    <Text name="MessageText" text="layout text"/>
    <HorizontalLayout height="40">
      <Button name="ok_btn" width="60"/>
      <Button name="cancel_btn" width="60"/>
      <Button name="other_btn" width="60"/>
      <SButton name="switch" width="60"/>
    </HorizontalLayout>
  </VerticalLayout></Window>)";

// What the dialog saw, kept outside it because the dialog may delete itself.
struct Seen {
    bool deleted = false;
    int scaleAtInit = 0;
    bool closeBoundAtInit = false;
    CSButtonUI* programTag = nullptr;
    std::vector<WPARAM> sysCommands;
};

// Each override either feeds the base class (layout, closing buttons) or notes in Seen what the
// base had done by then, so that the tests can check it from outside.
class CTestDialog : public CProgramWnd {
public:
    // Only a reference to seen is kept and the destructor writes through it, so the Seen object
    // must outlive the dialog.
    CTestDialog(Seen& seen, Lifetime lifetime = Lifetime::DeletesItself) : CProgramWnd(lifetime), mSeen(seen) {}
    ~CTestDialog() override { mSeen.deleted = true; }

protected:
    LPCTSTR GetWindowClassName() const override { return L"TestDialog"; }
    std::wstring GetSkinFile() override { return kLayout; }
    void OnInitWindow() override {
        mSeen.scaleAtInit = m_pm.GetDPIObj()->GetScale();
        // Tested for null first, since two missing buttons would compare equal and pass.
        mSeen.closeBoundAtInit = mButtons.mCloseBtn != nullptr && mButtons.mCloseBtn == m_pm.FindControl(L"closebtn");
        mSeen.programTag = m_pm.FindControlAs<CSButtonUI>(L"switch");
        // The close button is expected to be bound already at this point; the minimise button is
        // bound here, and its test depends on this line.
        mButtons.mMinBtn = m_pm.FindControlAs<CButtonUI>(L"minbtn");
    }
    // The span only points at the table, which is static and so outlives the call.
    std::span<const ButtonResult> ClosingButtons() const override { return kClosing; }
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
        // The system uses the low four bits of this parameter itself, so they are masked off
        // before comparing: 0xF022 would be noted as 0xF020, SC_MINIMIZE.
        mSeen.sysCommands.push_back(wParam & 0xFFF0);
        return CProgramWnd::OnSysCommand(uMsg, wParam, lParam, bHandled);
    }

private:
    // 7 differs from the 0 of every other way of closing tried here, so it proves that the table
    // was used. The first name differs in case from the layout's "ok_btn".
    static constexpr ButtonResult kClosing[] = {{L"OK_Btn", 7}, {L"cancel_btn", 0}};
    Seen& mSeen;
};

class ProgramWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        smallwnd::OpenSkin();
        // The expected texts are English: "${tips}" has to read "Notice".
        CResourceManager::GetInstance()->SetLanguage(L"en");
        owner = new tktest::RecordingWnd(LR"(<Window size="400,300"><VerticalLayout/></Window>)");
        ASSERT_NE(owner->Create(nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tktest::WidgetOf(owner->GetHWND())));
    }
    void TearDown() override {
        owner->DestroyWindow();
        delete owner;
        // Handles what the closed windows left in the queue, so that it does not run in the next
        // test.
        QCoreApplication::processEvents();
    }
    HWND Owner() const { return owner->GetHWND(); }

    tktest::RecordingWnd* owner = nullptr;
};

TEST_F(ProgramWndTest, TheScaleIsSetBeforeTheWindowBindsItsControls) {
    // Two screens: the primary, and to its right one that is 3200 - 1920 = 1280 wide and 1024
    // high.
    CScreenInfo::SetSource([] {
        ScreenLayout layout;
        layout.primary = RECT{0, 0, 1920, 1080};
        layout.monitors = {layout.primary, RECT{1920, 0, 3200, 1024}};
        return layout;
    });
    Seen seen;
    auto* wnd = new CTestDialog(seen);
    ASSERT_TRUE(CProgramWnd::Open(wnd, Owner(), L"testdialog"));
    EXPECT_EQ(seen.scaleAtInit, 150);
    EXPECT_TRUE(seen.closeBoundAtInit);
    EXPECT_NE(seen.programTag, nullptr) << "the program's tags are known to every window";
    EXPECT_EQ(wnd->GetTitle(), L"testdialog");
    RECT rc = wnd->GetClientRect();
    EXPECT_EQ(rc.right - rc.left, 450);
    EXPECT_EQ(rc.bottom - rc.top, 300);
    // This also deletes the object, so wnd must not be used afterwards; seen lives on the stack
    // and can still be read.
    wnd->DestroyWindow();
    EXPECT_TRUE(seen.deleted);
}

TEST_F(ProgramWndTest, ClosingButtonsTheCloseButtonAndTheSystemCloseGiveTheirResults) {
    struct Case {
        std::vector<const wchar_t*> clicks;  // null: the system close command
        int result;
    };
    const Case cases[] = {
        {{L"ok_btn"}, 7},                    // the table's name matches without regard to case
        {{L"cancel_btn"}, 0},
        {{L"closebtn"}, 0},
        {{L"other_btn", L"switch", L"ok_btn"}, 7},  // buttons off the table close nothing
        {{nullptr}, 0},
    };
    for (const Case& c : cases) {
        Seen seen;
        // The second argument works on the dialog while the third is still blocked in its modal
        // loop; the value returned is the dialog's result.
        int r = DriveModal(
            L"TestDialog",
            [&](WindowImplBase& w) {
                for (const wchar_t* name : c.clicks) {
                    // Checked before each click, this shows that the clicks before it closed
                    // nothing: in the fourth row the window must survive "other_btn" and "switch"
                    // before "ok_btn" ends it.
                    ASSERT_TRUE(IsWindow(w.GetHWND()));
                    if (name) {
                        testsupport::Drive(w).Click(name);
                    } else {
                        tktest::WidgetOf(w.GetHWND())->close();
                    }
                    testsupport::Pump(20);
                }
            },
            [&] { return CProgramWnd::OpenModal(new CTestDialog(seen), Owner(), L"testdialog"); });
        const wchar_t* last = c.clicks.back() ? c.clicks.back() : L"system close";
        EXPECT_EQ(r, c.result) << QString::fromWCharArray(last).toStdString();
        EXPECT_TRUE(seen.deleted) << "a dialog deletes itself when its window is gone";
    }
}

TEST_F(ProgramWndTest, ATitleBarButtonTheWindowBindsSendsItsSystemCommand) {
    Seen seen;
    DriveModal(
        L"TestDialog",
        [&](WindowImplBase& w) {
            testsupport::Drive(w).Click(L"minbtn");
            testsupport::Pump(20);
            EXPECT_EQ(seen.sysCommands, std::vector<WPARAM>{SC_MINIMIZE});
            // The minimise command does not end the modal loop, so the dialog is closed by hand.
            w.Close(0);
        },
        [&] { return CProgramWnd::OpenModal(new CTestDialog(seen), Owner(), L"testdialog"); });
}

TEST_F(ProgramWndTest, TitleAndTextReachTheirLabelsWhenSetBeforeOrAfterTheWindowExists) {
    struct Case {
        const wchar_t* title;
        const wchar_t* text;
        bool beforeOpen;
        const wchar_t* shownTitle;
        const wchar_t* shownText;
    };
    // The last two rows each leave one text empty: the label then keeps the layout's own, which
    // for the title is "${tips}", shown as "Notice".
    const Case cases[] = {
        {L"Before", L"text before", true, L"Before", L"text before"},
        {L"After", L"text after", false, L"After", L"text after"},
        {L"${tips}", L"", false, L"Notice", L"layout text"},  // empty keeps the layout's
        {L"", L"only text", true, L"Notice", L"only text"},
    };
    for (const Case& c : cases) {
        Seen seen;
        auto* wnd = new CTestDialog(seen);
        if (c.beforeOpen) {
            wnd->SetTitle(c.title);
            wnd->SetMsg(c.text);
        }
        ASSERT_TRUE(CProgramWnd::Open(wnd, Owner(), L"testdialog"));
        if (!c.beforeOpen) {
            wnd->SetTitle(c.title);
            wnd->SetMsg(c.text);
        }
        EXPECT_EQ(TextOf(*wnd, L"MessageTitle"), c.shownTitle);
        EXPECT_EQ(TextOf(*wnd, L"MessageText"), c.shownText);
        wnd->DestroyWindow();
        EXPECT_TRUE(seen.deleted);
    }
}

TEST_F(ProgramWndTest, AWindowOwnedByItsOpenerOutlivesItsWindow) {
    Seen seen;
    // With this lifetime the test owns the object and deletes it below; the modal run only takes
    // the window away and clears the handle.
    auto* wnd = new CTestDialog(seen, CProgramWnd::Lifetime::OwnedByOpener);
    int r = DriveModal(
        L"TestDialog", [&](WindowImplBase& w) { testsupport::Drive(w).Click(L"ok_btn"); },
        [&] { return CProgramWnd::OpenModal(wnd, Owner(), L"testdialog"); });
    EXPECT_EQ(r, 7);
    EXPECT_FALSE(seen.deleted);
    EXPECT_EQ(wnd->GetHWND(), nullptr);
    delete wnd;
    EXPECT_TRUE(seen.deleted);
}

TEST_F(ProgramWndTest, NoWindowObjectOpensNothing) {
    EXPECT_FALSE(CProgramWnd::Open(nullptr, Owner(), L"testdialog"));
    // 0 is also what a cancelled dialog returns, so a caller cannot tell the two apart by the
    // result.
    EXPECT_EQ(CProgramWnd::OpenModal(nullptr, Owner(), L"testdialog"), 0);
    EXPECT_EQ(CProgramWnd::RunModal(nullptr), 0);
}

}  // namespace
