// Windows, layouts and input: a layout built into a window, controls found by name,
// clicks at control positions, option groups, focus order, timers, posted messages and
// nested modal loops.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QMouseEvent>

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/file_util.h"
#include "platform/messaging.h"
#include "tests/toolkit/toolkit_test_util.h"

using namespace DuiLib;
using tktest::RecordingWnd;

namespace {

const wchar_t* kLayout = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,200" caption="0,0,0,30">
  <Font id="0" name="Sans" size="12" default="true"/>
  <Default name="Button" value="textcolor=&quot;#FF000000&quot; height=&quot;30&quot;"/>
  <VerticalLayout name="root" bkcolor="#FFF0F0F0" inset="10,10,10,10" childpadding="5">
    <Label name="title" text="Hello" height="30"/>
    <HorizontalLayout height="30" childpadding="10">
      <Button name="ok_btn" text="OK" width="80"/>
      <Button name="cancel_btn" text="Cancel" width="80"/>
      <Button name="off_btn" text="Off" width="80" enabled="false"/>
    </HorizontalLayout>
    <HorizontalLayout height="30">
      <Option name="opt_a" group="g" text="A" width="60" selected="true"/>
      <Option name="opt_b" group="g" text="B" width="60"/>
      <CheckBox name="chk" text="C" width="60"/>
    </HorizontalLayout>
    <Control/>
  </VerticalLayout>
</Window>)";

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tktest::EnsureApp(); }

    RecordingWnd* Open(const wchar_t* layout = kLayout) {
        auto* w = new RecordingWnd(layout);
        mWindows.push_back(w);
        HWND h = w->Create(nullptr, L"test", WS_POPUP | WS_VISIBLE, 0, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT);
        EXPECT_NE(h, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tktest::WidgetOf(h)));
        return w;
    }

    void TearDown() override {
        for (RecordingWnd* w : mWindows) {
            if (w->GetHWND()) w->DestroyWindow();
            delete w;
        }
        mWindows.clear();
        QCoreApplication::processEvents();
    }

    std::vector<RecordingWnd*> mWindows;
};

TEST_F(WindowTest, LayoutBuildsControlsWithSizesAndNames) {
    RecordingWnd* w = Open();
    CPaintManagerUI& pm = w->GetPaintManager();
    pm.UpdateLayout();
    EXPECT_EQ(pm.GetInitSize(), (SIZE{300, 200}));
    EXPECT_EQ(pm.GetClientSize(), (SIZE{300, 200}));
    CControlUI* ok = w->Find(L"ok_btn");
    ASSERT_NE(ok, nullptr);
    EXPECT_NE(ok->GetInterface(L"Button"), nullptr);
    // inset 10, title 30 high, child padding 5.
    EXPECT_EQ(ok->GetPos(), (RECT{10, 45, 90, 75}));
    EXPECT_EQ(w->Find(L"cancel_btn")->GetPos(), (RECT{100, 45, 180, 75}));
    EXPECT_EQ(w->Find(L"title")->GetText(), L"Hello");
    EXPECT_EQ(w->Find(L"nothing"), nullptr);
    // The Default element applied to every Button.
    std::wstring color;
    ASSERT_TRUE(ok->GetAttribute(L"textcolor", color));
    EXPECT_EQ(color, L"#FF000000");
}

TEST_F(WindowTest, ClickOnButtonSendsClickToTheWindow) {
    RecordingWnd* w = Open();
    tktest::ClickControl(w->GetHWND(), w->Find(L"ok_btn"));
    EXPECT_EQ(w->NotesOf(L"click"), std::vector<std::wstring>{L"ok_btn"});
    // A disabled button sends nothing; a press released outside the button is no click.
    tktest::ClickControl(w->GetHWND(), w->Find(L"off_btn"));
    QWidget* widget = tktest::WidgetOf(w->GetHWND());
    QPoint inside = tktest::Center(w->Find(L"cancel_btn"));
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, inside);
    QTest::mouseMove(widget, QPoint(5, 190));
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 190));
    EXPECT_EQ(w->NotesOf(L"click"), std::vector<std::wstring>{L"ok_btn"});
    // A double click is two clicks.
    w->GetPaintManager().UpdateLayout();
    QTest::mouseDClick(widget->windowHandle(), Qt::LeftButton, Qt::NoModifier, tktest::Center(w->Find(L"cancel_btn")));
    EXPECT_EQ(w->NotesOf(L"click"), (std::vector<std::wstring>{L"ok_btn", L"cancel_btn", L"cancel_btn"}));
}

}  // namespace

namespace {

TEST_F(WindowTest, OptionGroupKeepsOneSelectedAndNotifiesTheNewOne) {
    RecordingWnd* w = Open();
    auto* a = static_cast<COptionUI*>(w->Find(L"opt_a"));
    auto* b = static_cast<COptionUI*>(w->Find(L"opt_b"));
    auto* chk = static_cast<COptionUI*>(w->Find(L"chk"));
    ASSERT_TRUE(a && b && chk);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());

    tktest::ClickControl(w->GetHWND(), b);
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_EQ(w->NotesOf(L"selectchanged"), std::vector<std::wstring>{L"opt_b"});
    // Clicking the selected member of a group keeps it selected and sends nothing new.
    tktest::ClickControl(w->GetHWND(), b);
    EXPECT_TRUE(b->IsSelected());
    EXPECT_EQ(w->NotesOf(L"selectchanged").size(), 1u);

    // A check box toggles.
    tktest::ClickControl(w->GetHWND(), chk);
    EXPECT_TRUE(chk->IsSelected());
    tktest::ClickControl(w->GetHWND(), chk);
    EXPECT_FALSE(chk->IsSelected());
    EXPECT_EQ(w->NotesOf(L"selectchanged"), (std::vector<std::wstring>{L"opt_b", L"chk", L"chk"}));

    // Selected(on, true) changes the state without a notification.
    w->notes.clear();
    a->Selected(true, true);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
    a->Selected(false);
    EXPECT_EQ(w->NotesOf(L"selectchanged"), std::vector<std::wstring>{L"opt_a"});
}

TEST_F(WindowTest, ClickFocusesAndTabWalksTheTabStops) {
    RecordingWnd* w = Open();
    HWND h = w->GetHWND();
    QWidget* widget = tktest::WidgetOf(h);
    tktest::ClickControl(h, w->Find(L"ok_btn"));
    EXPECT_EQ(w->GetPaintManager().GetFocus(), w->Find(L"ok_btn"));
    w->notes.clear();
    // Tab: cancel (the disabled button is skipped), the options, the check box, around.
    const wchar_t* order[] = {L"cancel_btn", L"opt_a", L"opt_b", L"chk", L"ok_btn"};
    for (const wchar_t* name : order) {
        QTest::keyClick(widget, Qt::Key_Tab);
        EXPECT_EQ(w->GetPaintManager().GetFocus(), w->Find(name)) << "expected " << QString::fromWCharArray(name).toStdString();
    }
    QTest::keyClick(widget, Qt::Key_Backtab);
    EXPECT_EQ(w->GetPaintManager().GetFocus(), w->Find(L"chk"));
    // Each move is a "killfocus" from the old control, then a "setfocus" to the new one.
    ASSERT_GE(w->notes.size(), 2u);
    EXPECT_EQ(w->notes[0].type, L"killfocus");
    EXPECT_EQ(w->notes[0].sender, L"ok_btn");
    EXPECT_EQ(w->notes[1].type, L"setfocus");
    EXPECT_EQ(w->notes[1].sender, L"cancel_btn");
    // Space on a focused button activates it.
    QTest::keyClick(widget, Qt::Key_Tab);
    QTest::keyClick(widget, Qt::Key_Space);
    EXPECT_EQ(w->NotesOf(L"click"), std::vector<std::wstring>{L"ok_btn"});
}

TEST_F(WindowTest, TimersFireOnProgramTimeUntilKilled) {
    platform::ScaledClock fast(50.0);
    platform::ScopedClock scoped(&fast);
    RecordingWnd* w = Open();
    HWND h = w->GetHWND();
    ASSERT_EQ(::SetTimer(h, 4112, 500, nullptr), 4112u);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return w->messages.size() >= 2; }, 5000));
    EXPECT_EQ(w->messages[0].msg, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(w->messages[0].wParam, 4112u);
    EXPECT_TRUE(::KillTimer(h, 4112));
    std::size_t seen = w->messages.size();
    testsupport::WaitUntil([] { return false; }, 1500);
    EXPECT_EQ(w->messages.size(), seen);

    // Control timers reach the control as UIEVENT_TIMER, which the base turns into "timer".
    CControlUI* title = w->Find(L"title");
    ASSERT_TRUE(w->GetPaintManager().SetTimer(title, 7, 100));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !w->NotesOf(L"timer").empty(); }, 5000));
    EXPECT_EQ(w->NotesOf(L"timer")[0], L"title");
    EXPECT_TRUE(w->GetPaintManager().KillTimer(title, 7));
}

TEST_F(WindowTest, PostedMessagesFromAWorkerArriveInOrderOnTheUiThread) {
    RecordingWnd* w = Open();
    HWND h = w->GetHWND();
    std::thread::id ui = std::this_thread::get_id();
    bool allOnUi = true;
    w->onMessage = [&](UINT, WPARAM, LPARAM) { allOnUi = allOnUi && std::this_thread::get_id() == ui; };
    constexpr int kCount = 500;
    std::thread worker([h] {
        for (int i = 0; i < kCount; ++i) ASSERT_TRUE(::PostMessage(h, WM_USER + 210, static_cast<WPARAM>(i), -i));
    });
    worker.join();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return w->messages.size() >= static_cast<std::size_t>(kCount); }));
    ASSERT_EQ(w->messages.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(w->messages[static_cast<std::size_t>(i)].wParam, static_cast<WPARAM>(i));
        EXPECT_EQ(w->messages[static_cast<std::size_t>(i)].lParam, -i);
    }
    EXPECT_TRUE(allOnUi);
    // After the window is gone, posting fails and delivers nothing.
    w->DestroyWindow();
    EXPECT_TRUE(w->finalCalled);
    EXPECT_FALSE(::PostMessage(h, WM_USER + 1, 0, 0));
    EXPECT_FALSE(IsWindow(h));
}

// Records what the discard handler is given.
std::vector<std::pair<UINT, LPARAM>> g_discarded;
void RecordDiscarded(UINT msg, WPARAM, LPARAM lParam) { g_discarded.emplace_back(msg, lParam); }

TEST_F(WindowTest, MessagesStillQueuedWhenTheWindowGoesReachTheDiscardHandler) {
    g_discarded.clear();
    platform::SetDiscardedMessageHandler(&RecordDiscarded);
    RecordingWnd* w = Open();
    HWND h = w->GetHWND();
    ASSERT_TRUE(::PostMessage(h, WM_USER + 7, 0, 1));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !w->messages.empty(); }));
    ASSERT_TRUE(::PostMessage(h, WM_USER + 8, 0, 2));
    ASSERT_TRUE(::PostMessage(h, WM_USER + 9, 0, 3));
    w->DestroyWindow();  // before the two later messages were delivered
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    platform::SetDiscardedMessageHandler(nullptr);
    ASSERT_EQ(w->messages.size(), 1u) << "only the first message was delivered";
    const std::vector<std::pair<UINT, LPARAM>> expected{{WM_USER + 8, 2}, {WM_USER + 9, 3}};
    EXPECT_EQ(g_discarded, expected) << "the delivered one is not discarded, the others are, in order";
}

const wchar_t* kDialog = LR"(<Window size="200,100"><HorizontalLayout>
  <Button name="closebtn" width="40"/><Button name="confirm_btn" width="40"/></HorizontalLayout></Window>)";

// A dialog that, when it receives WM_USER, runs whatever the test put in step.
class Dialog : public RecordingWnd {
public:
    Dialog() : RecordingWnd(kDialog) {}
    std::function<void()> step;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
        if (uMsg == WM_USER && step) step();
        return RecordingWnd::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    }
};

TEST_F(WindowTest, ShowModalNestsAndReturnsEachCloseResult) {
    RecordingWnd* owner = Open();
    HWND ownerHwnd = owner->GetHWND();
    Dialog outer, inner;
    ASSERT_NE(outer.Create(ownerHwnd, L"outer", WS_POPUP, WS_EX_TOOLWINDOW), nullptr);
    UINT innerResult = 99;
    bool ownerDisabledInside = false;
    bool outerDisabledInside = false;
    // Inside the outer loop: open the inner dialog modally over the outer one.
    outer.step = [&] {
        ownerDisabledInside = !IsWindowEnabled(ownerHwnd);
        ASSERT_NE(inner.Create(outer.GetHWND(), L"inner", WS_POPUP, WS_EX_TOOLWINDOW), nullptr);
        ::PostMessage(inner.GetHWND(), WM_USER, 0, 0);
        innerResult = inner.ShowModal();
        // Back in the outer loop: close the outer dialog with 3.
        outer.Close(3);
    };
    // Inside the inner loop: messages posted to the owner are still delivered, then the
    // inner dialog closes with 2.
    inner.step = [&] {
        outerDisabledInside = !IsWindowEnabled(outer.GetHWND());
        ::PostMessage(ownerHwnd, WM_USER + 5, 0, 0);
        inner.Close(2);
    };
    ::PostMessage(outer.GetHWND(), WM_USER, 0, 0);
    UINT outerResult = outer.ShowModal();
    EXPECT_EQ(innerResult, 2u);
    EXPECT_EQ(outerResult, 3u);
    EXPECT_TRUE(ownerDisabledInside);
    EXPECT_TRUE(outerDisabledInside);
    EXPECT_TRUE(IsWindowEnabled(ownerHwnd));
    ASSERT_EQ(owner->messages.size(), 1u);
    EXPECT_EQ(owner->messages[0].msg, WM_USER + 5);
    EXPECT_TRUE(inner.finalCalled);
    EXPECT_TRUE(outer.finalCalled);
}

TEST_F(WindowTest, ModalResultIsZeroWithoutACloseRequestAndCloseButtonGivesOne) {
    RecordingWnd* owner = Open();
    {
        Dialog d;
        ASSERT_NE(d.Create(owner->GetHWND(), L"d", WS_POPUP, WS_EX_TOOLWINDOW), nullptr);
        d.step = [&] { d.DestroyWindow(); };
        ::PostMessage(d.GetHWND(), WM_USER, 0, 0);
        EXPECT_EQ(d.ShowModal(), 0u);
    }
    {
        // The system close command (title-bar button, Alt+F4) gives 0.
        Dialog d;
        ASSERT_NE(d.Create(owner->GetHWND(), L"d", WS_POPUP, WS_EX_TOOLWINDOW), nullptr);
        d.step = [&] { tktest::WidgetOf(d.GetHWND())->close(); };
        ::PostMessage(d.GetHWND(), WM_USER, 0, 0);
        EXPECT_EQ(d.ShowModal(), 0u);
    }
    {
        // The base click handling closes with 1 for "closebtn".
        Dialog d;
        ASSERT_NE(d.Create(owner->GetHWND(), L"d", WS_POPUP, WS_EX_TOOLWINDOW), nullptr);
        d.step = [&] { tktest::ClickControl(d.GetHWND(), d.Find(L"closebtn")); };
        ::PostMessage(d.GetHWND(), WM_USER, 0, 0);
        EXPECT_EQ(d.ShowModal(), 1u);
    }
}

// A dialog that refuses the close requests it is told to refuse.
class StubbornDialog : public Dialog {
public:
    int refuse = 0;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
        if (uMsg == WM_CLOSE && refuse > 0) {
            --refuse;
            bHandled = true;
            return 0;
        }
        return Dialog::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    }
};

TEST_F(WindowTest, ACloseRequestThatWasRefusedIsNotTheModalResult) {
    RecordingWnd* owner = Open();
    {
        // Refused with 5, then gone without a request: 0.
        StubbornDialog d;
        d.refuse = 1;
        ASSERT_NE(d.Create(owner->GetHWND(), L"d", WS_POPUP, WS_EX_TOOLWINDOW), nullptr);
        d.Close(5);
        d.step = [&] { d.DestroyWindow(); };
        ::PostMessage(d.GetHWND(), WM_USER, 0, 0);
        EXPECT_EQ(d.ShowModal(), 0u);
    }
    {
        // Refused with 5, then closed with 2: 2.
        StubbornDialog d;
        d.refuse = 1;
        ASSERT_NE(d.Create(owner->GetHWND(), L"d", WS_POPUP, WS_EX_TOOLWINDOW), nullptr);
        d.Close(5);
        d.Close(2);
        EXPECT_EQ(d.ShowModal(), 2u);
    }
}

// A dialog destroyed inside its own loop: the loop returns only once the handling in hand
// has, and a dialog opened meanwhile runs inside it. Work put off there runs once the
// destroyed dialog's ShowModal has returned to its caller; inside a dialog that is open
// (also one above the destroyed dialog's loop), and with no modal loop at all, it runs at
// once.
TEST_F(WindowTest, WorkPutOffInADestroyedDialogsLoopWaitsUntilItsShowModalHasReturned) {
    RecordingWnd* owner = Open();
    std::vector<std::string> order;
    bool inClosedLoop = false, inClosedLoopInsideTheInner = true, inClosedLoopWhenPutOffRan = true;
    RunAfterClosedModalLoops([&] { order.push_back("at once"); });
    Dialog outer, inner;
    ASSERT_NE(outer.Create(owner->GetHWND(), L"outer", WS_POPUP, WS_EX_TOOLWINDOW), nullptr);
    outer.step = [&] {
        outer.DestroyWindow();
        inClosedLoop = InClosedModalLoop();
        RunAfterClosedModalLoops([&] {
            order.push_back("put off");
            inClosedLoopWhenPutOffRan = InClosedModalLoop();
        });
        ASSERT_NE(inner.Create(owner->GetHWND(), L"inner", WS_POPUP, WS_EX_TOOLWINDOW), nullptr);
        inner.step = [&] {
            inClosedLoopInsideTheInner = InClosedModalLoop();
            RunAfterClosedModalLoops([&] { order.push_back("inside the open inner dialog"); });
            inner.Close(2);
        };
        ::PostMessage(inner.GetHWND(), WM_USER, 0, 0);
        EXPECT_EQ(inner.ShowModal(), 2u);
        order.push_back("inner returned");
    };
    ::PostMessage(outer.GetHWND(), WM_USER, 0, 0);
    EXPECT_EQ(outer.ShowModal(), 0u);
    order.push_back("outer returned");
    EXPECT_TRUE(testsupport::WaitUntil([&] { return order.size() == 5; }));
    const std::vector<std::string> expected = {"at once", "inside the open inner dialog", "inner returned",
                                               "outer returned", "put off"};
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(inClosedLoop);
    EXPECT_FALSE(inClosedLoopInsideTheInner);
    EXPECT_FALSE(inClosedLoopWhenPutOffRan);
    EXPECT_FALSE(InClosedModalLoop());
}

TEST_F(WindowTest, QuitInsideAModalLoopEndsItAndReachesTheOuterLoop) {
    RecordingWnd* owner = Open();
    Dialog d;
    ASSERT_NE(d.Create(owner->GetHWND(), L"d", WS_POPUP, WS_EX_TOOLWINDOW), nullptr);
    d.step = [&] { PostQuitMessage(7); };
    ::PostMessage(d.GetHWND(), WM_USER, 0, 0);
    EXPECT_EQ(d.ShowModal(), 0u);
    EXPECT_TRUE(IsWindow(d.GetHWND()));  // the quit ended the loop, not the window
    EXPECT_EQ(CPaintManagerUI::MessageLoop(), 7);
    d.DestroyWindow();
}

}  // namespace

namespace {

TEST_F(WindowTest, MainWindowStyleLosesItsMaximiseBoxAndSizingBorder) {
    auto* w = new RecordingWnd(LR"(<Window size="320,200"><VerticalLayout/></Window>)");
    mWindows.push_back(w);
    HWND h = w->Create(nullptr, L"Pelcor DSP Audio", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 1230, 650);
    ASSERT_NE(h, nullptr);
    QWidget* widget = tktest::WidgetOf(h);
    EXPECT_EQ(widget->windowTitle(), QStringLiteral("Pelcor DSP Audio"));
    EXPECT_TRUE(widget->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_NE(widget->minimumSize(), widget->maximumSize());
    LONG style = GetWindowLongW(h, GWL_STYLE);
    EXPECT_EQ(static_cast<DWORD>(style), WS_VISIBLE | WS_OVERLAPPEDWINDOW);
    SetWindowLongW(h, GWL_STYLE, style & ~static_cast<LONG>(WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_FALSE(widget->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(widget->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(widget->isVisible());
    ASSERT_TRUE(SetWindowPos(h, HWND_TOP, 0, 0, 480, 300, 0));
    EXPECT_EQ(widget->size(), QSize(480, 300));
    EXPECT_EQ(widget->minimumSize(), widget->maximumSize());  // fixed size
    RECT rc{};
    ASSERT_TRUE(GetClientRect(h, &rc));
    EXPECT_EQ(rc, (RECT{0, 0, 480, 300}));
    // The system close command closes and destroys the window.
    SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_TRUE(w->finalCalled);
}

TEST_F(WindowTest, ShowNormalRestoresAMinimisedWindow) {
    RecordingWnd* w = Open();
    HWND h = w->GetHWND();
    QWidget* widget = tktest::WidgetOf(h);
    EXPECT_TRUE(ShowWindow(h, SW_SHOWMINIMIZED));  // it was visible
    EXPECT_TRUE(widget->isMinimized());
    ShowWindow(h, SW_SHOW);  // shown, still minimised
    EXPECT_TRUE(widget->isMinimized());
    ShowWindow(h, SW_SHOWNORMAL);
    EXPECT_FALSE(widget->isMinimized());
    EXPECT_TRUE(widget->isVisible());
    ShowWindow(h, SW_SHOWNORMAL);  // a normal window stays as it is
    EXPECT_FALSE(widget->isMinimized());
    EXPECT_TRUE(widget->isVisible());
}

}  // namespace

namespace {

void MoveTo(HWND h, QPoint pt) {
    QWidget* w = tktest::WidgetOf(h);
    QMouseEvent move(QEvent::MouseMove, QPointF(pt), QPointF(w->mapToGlobal(pt)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}

// Buttons and combo boxes light up under the pointer and go dark when it leaves; a
// disabled one stays dark.
TEST_F(WindowTest, HoverLightsButtonsAndComboBoxesThatAreEnabled) {
    RecordingWnd* w = Open(LR"(<Window size="400,100"><HorizontalLayout>
        <Button name="btn" width="80"/><Combo name="combo" width="80"/>
        <Button name="off_btn" width="80" enabled="false"/><Combo name="off_combo" width="80" enabled="false"/>
        <Label name="plain" width="80"/></HorizontalLayout></Window>)");
    HWND h = w->GetHWND();
    w->GetPaintManager().UpdateLayout();
    struct Case {
        const wchar_t* name;
        bool lights;
    } cases[] = {{L"btn", true}, {L"combo", true}, {L"off_btn", false}, {L"off_combo", false}};
    for (const Case& c : cases) {
        CControlUI* control = w->Find(c.name);
        ASSERT_NE(control, nullptr) << c.name;
        auto state = [&] {
            if (auto* combo = dynamic_cast<CComboUI*>(control)) return combo->GetButtonState();
            return static_cast<CButtonUI*>(control)->GetButtonState();
        };
        MoveTo(h, tktest::Center(control));
        EXPECT_EQ((state() & UISTATE_HOT) != 0, c.lights) << c.name;
        MoveTo(h, tktest::Center(w->Find(L"plain")));
        EXPECT_EQ(state() & UISTATE_HOT, 0u) << c.name;
    }
}

TEST_F(WindowTest, HoverMakesAButtonHotAndShowsItsCursor) {
    RecordingWnd* w = Open(LR"(<Window size="200,100"><HorizontalLayout>
        <Button name="hand_btn" width="80" cursor="hand"/><Label name="plain" width="80"/></HorizontalLayout></Window>)");
    HWND h = w->GetHWND();
    auto* btn = static_cast<CButtonUI*>(w->Find(L"hand_btn"));
    w->GetPaintManager().UpdateLayout();
    MoveTo(h, tktest::Center(btn));
    EXPECT_EQ(w->GetPaintManager().GetHoverControl(), btn);
    EXPECT_NE(btn->GetButtonState() & UISTATE_HOT, 0u);
    EXPECT_EQ(tktest::WidgetOf(h)->cursor().shape(), Qt::PointingHandCursor);
    MoveTo(h, tktest::Center(w->Find(L"plain")));
    EXPECT_EQ(btn->GetButtonState() & UISTATE_HOT, 0u);
    EXPECT_EQ(tktest::WidgetOf(h)->cursor().shape(), Qt::ArrowCursor);
    // While the button is held it gets the moves and is drawn pushed only over itself.
    QWidget* widget = tktest::WidgetOf(h);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, tktest::Center(btn));
    EXPECT_NE(btn->GetButtonState() & UISTATE_PUSHED, 0u);
    MoveTo(h, tktest::Center(w->Find(L"plain")));
    EXPECT_EQ(btn->GetButtonState() & UISTATE_PUSHED, 0u);
    EXPECT_EQ(w->GetPaintManager().GetClickControl(), btn);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, tktest::Center(w->Find(L"plain")));
    EXPECT_EQ(w->GetPaintManager().GetClickControl(), nullptr);
    EXPECT_TRUE(w->NotesOf(L"click").empty());
}

TEST_F(WindowTest, PaintingShowsColoursAndLooksTextsUpAtEveryPaint) {
    CResourceManager* rm = CResourceManager::GetInstance();
    rm->Reset();
    ASSERT_TRUE(rm->LoadLanguage(LR"(<L><Text id="${word}" value="WWWWWWWW"/></L>)", L"cn_zh"));
    ASSERT_TRUE(rm->LoadLanguage(LR"(<L><Text id="${word}" value="i"/></L>)", L"en"));
    RecordingWnd* w = Open(LR"(<Window size="200,100"><Font id="0" size="20"/><VerticalLayout bkcolor="#FFFFFFFF">
        <Control name="red" height="20" bkcolor="#FFFF0000"/>
        <Label name="word" text="${word}" textcolor="#FF000000"/></VerticalLayout></Window>)");
    CPaintManagerUI& pm = w->GetPaintManager();
    QImage english = pm.RenderToImage();
    EXPECT_EQ(english.pixel(100, 10), qRgb(255, 0, 0));
    EXPECT_EQ(english.pixel(100, 90), qRgb(255, 255, 255));
    auto dark = [](const QImage& img) {
        int n = 0;
        for (int y = 20; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += qGray(img.pixel(x, y)) < 128;
        return n;
    };
    rm->SetLanguage(L"cn_zh");
    QImage chinese = pm.RenderToImage();
    EXPECT_GT(dark(chinese), dark(english) * 3);  // the long text in the other language
    rm->Reset();
}

}  // namespace

namespace {

class PopupWnd : public RecordingWnd {
public:
    PopupWnd() : RecordingWnd(LR"(<Window size="80,60"><VerticalLayout><Button name="item"/></VerticalLayout></Window>)") {}
    bool IsPopupWindow() const override { return true; }
};

TEST_F(WindowTest, APopupIsAQtPopupAndItsCloseDestroysIt) {
    RecordingWnd* owner = Open();
    PopupWnd popup;
    HWND h = popup.Create(owner->GetHWND(), L"menu", WS_POPUP, WS_EX_TOOLWINDOW, 20, 20, CW_USEDEFAULT, CW_USEDEFAULT);
    ASSERT_NE(h, nullptr);
    popup.ShowWindow(true, true);
    QWidget* widget = tktest::WidgetOf(h);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    EXPECT_TRUE(widget->windowFlags() & Qt::Popup);
    EXPECT_EQ(QApplication::activePopupWidget(), widget);
    // A click inside reaches the popup's controls.
    tktest::ClickControl(h, popup.Find(L"item"));
    EXPECT_EQ(popup.NotesOf(L"click"), std::vector<std::wstring>{L"item"});
    // Qt closes an active popup on a press outside it (the offscreen platform cannot
    // press outside a window, so the close comes directly): the window is destroyed.
    widget->close();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !IsWindow(h); }));
    EXPECT_TRUE(popup.finalCalled);
}

}  // namespace

namespace {

// A dialog that deletes itself when its window is gone and destroys its window, at once,
// from inside the handling of one kind of notification.
class SelfDeletingWnd : public RecordingWnd {
public:
    SelfDeletingWnd(std::wstring destroyOn, bool* gone)
        : RecordingWnd(LR"(<Window size="120,60"><VerticalLayout><Label name="lbl"/></VerticalLayout></Window>)"),
          mDestroyOn(std::move(destroyOn)),
          mGone(gone) {}

protected:
    void Notify(TNotifyUI& msg) override {
        RecordingWnd::Notify(msg);
        if (msg.sType == mDestroyOn) DestroyWindow();
    }
    void OnFinalMessage(HWND hWnd) override {
        RecordingWnd::OnFinalMessage(hWnd);
        *mGone = true;
        delete this;
    }

private:
    std::wstring mDestroyOn;
    bool* mGone;
};

TEST_F(WindowTest, AWindowDestroyedFromAControlTimerOrALaterNotificationGoesAfterTheHandling) {
    platform::ScaledClock fast(50.0);
    platform::ScopedClock scoped(&fast);
    for (const wchar_t* type : {L"timer", L"later"}) {
        SCOPED_TRACE(QString::fromWCharArray(type).toStdString());
        bool gone = false;
        auto* w = new SelfDeletingWnd(type, &gone);
        HWND h = w->Create(nullptr, L"selfdeleting", WS_POPUP | WS_VISIBLE, 0);
        ASSERT_NE(h, nullptr);
        // A second listener after the window, so the notification goes on after the
        // window's own handling.
        struct Listener : INotifyUI {
            int seen = 0;
            void Notify(TNotifyUI&) override { ++seen; }
        } listener;
        w->GetPaintManager().AddNotifier(&listener);
        CControlUI* lbl = w->Find(L"lbl");
        if (std::wstring(type) == L"timer") {
            ASSERT_TRUE(w->GetPaintManager().SetTimer(lbl, 3, 100));
        } else {
            // Two queued: the second's delivery is still pending when the window goes.
            w->GetPaintManager().SendNotify(lbl, L"later", 0, 0, true);
            w->GetPaintManager().SendNotify(lbl, L"later", 1, 0, true);
        }
        ASSERT_TRUE(testsupport::WaitUntil([&] { return gone; }, 5000));
        EXPECT_FALSE(IsWindow(h));
        EXPECT_EQ(listener.seen, 1);
        // Nothing of the deleted window runs afterwards.
        testsupport::WaitUntil([] { return false; }, 300);
    }
}

}  // namespace

namespace {

// A message filter that records what it sees and may run something first.
struct Filter : IMessageFilterUI {
    std::vector<UINT> seen;
    std::function<void()> first;
    LRESULT MessageHandler(UINT uMsg, WPARAM, LPARAM, bool& bHandled) override {
        seen.push_back(uMsg);
        if (first) first();
        bHandled = false;
        return 0;
    }
};

TEST(PaintManagerTest, AMessageFilterRemovedAndDeletedByAnEarlierOneIsNotCalled) {
    tktest::EnsureApp();
    CPaintManagerUI pm;
    Filter a;
    auto b = std::make_unique<Filter>();
    pm.AddMessageFilter(&a);
    pm.AddMessageFilter(b.get());
    LRESULT r = 0;
    pm.MessageHandler(WM_USER + 1, 0, 0, r);
    EXPECT_EQ(a.seen.size(), 1u);
    ASSERT_EQ(b->seen.size(), 1u);
    a.first = [&] {
        pm.RemoveMessageFilter(b.get());
        b.reset();
    };
    pm.MessageHandler(WM_USER + 2, 0, 0, r);
    EXPECT_EQ(a.seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
}

// Without the archive, skin files come from the resource folder. Names and folders
// outside ASCII (a Chinese image name, a program folder with a Chinese name) are read and
// painted; they once threw from std::filesystem's wide-text conversion and ended the program.
TEST_F(WindowTest, SkinFolderFilesWithNamesOutsideAsciiAreReadAndPainted) {
    const std::string base = platform::MakePrivateTempDir("vl42_skin_folder");
    ASSERT_FALSE(base.empty());
    const std::string folder = base + "/皮肤";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(red.save(QString::fromStdString(folder + "/图.png"), "PNG"));

    CPaintManagerUI::SetResourcePath(platform::Utf8ToWide(folder));
    std::string bytes;
    EXPECT_TRUE(CResourceManager::GetInstance()->ReadFile(L"图.png", bytes));
    EXPECT_FALSE(bytes.empty());
    EXPECT_FALSE(CResourceManager::GetInstance()->ReadFile(L"无.png", bytes));  // missing
    RecordingWnd* w = Open(LR"(<Window size="40,20"><HorizontalLayout>
        <Control width="20" bkimage="file='图.png'"/><Control bkimage="file='无.png'"/></HorizontalLayout></Window>)");
    const QImage shot = w->GetPaintManager().RenderToImage();
    EXPECT_EQ(shot.pixel(4, 4), qRgb(255, 0, 0));

    // The current folder with such a name comes back as it is.
    const std::filesystem::path before = std::filesystem::current_path();
    ASSERT_EQ(chdir(folder.c_str()), 0);
    EXPECT_EQ(CPaintManagerUI::GetCurrentPath(), platform::Utf8ToWide(std::filesystem::canonical(folder).string()) + L"/");
    std::filesystem::current_path(before);

    CPaintManagerUI::SetResourcePath(L"");
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
}

}  // namespace
