// Windows, layouts and input: a layout built into a window, controls found by name,
// clicks at control positions, option groups, focus order, timers, posted messages and
// nested modal loops.
#include <thread>

#include <gtest/gtest.h>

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
}

}  // namespace
