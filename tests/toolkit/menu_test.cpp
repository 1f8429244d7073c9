// Pop-up menus through real input: a menu opened at a point, items hidden, disabled and
// given icons before it is sized, an item clicked and the posted record received and
// freed, submenus opened by pointing, check items with a check table, closing by Escape
// and by a press elsewhere.
#include <gtest/gtest.h>

#include <map>

#include <QMouseEvent>
#include <memory>

#include "tests/toolkit/inputs_test_util.h"
#include "toolkit/menu_wnd.h"

using namespace DuiLib;
using tktest::RecordingWnd;

namespace {

// The button gives the menus a point to open at. The area below it is empty, so a press there hits
// no button.
const wchar_t* kMainLayout = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,200">
  <VerticalLayout name="root">
    <Button name="btn_option" height="30" width="100" text="Options"/>
    <Control/>
  </VerticalLayout>
</Window>)";

// Five root rows of 24 pixels, so the tests expect a height of 5 * 24 + 2 = 122 with all of them
// shown. The front group nests two levels deep, which allows three menu windows to be open
// together.
const wchar_t* kMenu = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window>
  <Font id="0" name="Sans" size="12" default="true"/>
  <Menu name="menu_root" itemheight="24">
    <MenuElement name="option_item_about" text="About" userdata="7"/>
    <MenuElement name="option_item_reset_default" text="Reset"/>
    <MenuElement name="option_item_hidden" text="Hidden"/>
    <MenuElement name="option_item_check" text="Check" checkitem="true"/>
    <MenuElement name="output_menu_front" text="Front">
      <MenuElement name="output_menu_front_left" text="Left">
        <MenuElement name="output_menu_front_left_high" text="High" height="30"/>
      </MenuElement>
      <MenuElement name="output_menu_front_right" text="Right"/>
    </MenuElement>
  </Menu>
</Window>)";

// A copy of the last click record, kept because the record itself is freed as soon as it has been
// handled.
struct Received {
    std::wstring name;
    std::wstring userData;
    std::wstring text;
    // Starts at neither 0 nor 1, so a reported unchecked state can be told from no report.
    BOOL checked = -1;
    int count = 0;
};

class MenuTest : public tktest::InputWindowTest {
protected:
    void SetUp() override {
        w = Open(kMainLayout, 50, 50);
        // The message carries a pointer to a record that the receiver must free, so the fields are
        // copied out before DeletePtr. Other messages are left alone.
        w->onMessage = [this](UINT msg, WPARAM wParam, LPARAM) {
            if (msg != WM_MENU_CLICK) return;
            auto* cmd = reinterpret_cast<MenuCmd*>(wParam);
            got.name = cmd->szName;
            got.userData = cmd->szUserData;
            got.text = cmd->szText;
            got.checked = cmd->bChecked;
            ++got.count;
            CPaintManagerUI::DeletePtr(cmd);
        };
    }
    void TearDown() override {
        // The menu was given the main window's paint manager, so it has to go before the base
        // class destroys that window.
        CMenuWnd::DestroyMenu();
        menu.reset();
        tktest::InputWindowTest::TearDown();
    }
    // Opens the menu at the button's bottom-left corner, as the program does.
    void OpenMenu(std::map<std::wstring, bool>* checks = nullptr) {
        CControlUI* btn = w->Find(L"btn_option");
        RECT wr = w->GetWindowRect();
        // Adds the button's client position to the window's screen position. With the window at
        // 50,50 and the button 30 high at its top, the point is 50,80.
        POINT pt{wr.left + btn->GetPos().left, wr.top + btn->GetPos().bottom};
        menu = std::make_unique<CMenuWnd>();
        ASSERT_TRUE(menu->Init(nullptr, kMenu, pt, &w->GetPaintManager(), checks,
                               eMenuAlignment_Left | eMenuAlignment_Top));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tktest::WidgetOf(menu->GetHWND())));
    }
    // The lookup starts at the root menu and also finds items shown in submenus. The result is in
    // client coordinates of the window showing the item, so the event must be sent to that window.
    // A missing item fails the test and gives 0,0 instead of a null access.
    QPoint ItemCenter(const wchar_t* name) {
        CMenuElementUI* e = menu->FindMenuItem(name);
        EXPECT_NE(e, nullptr);
        return e ? tktest::Center(e) : QPoint();
    }
    // The centre of an item in the menu window that shows it, once that window is laid out.
    QPoint CenterIn(CMenuWnd* shown, const wchar_t* name) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tktest::WidgetOf(shown->GetHWND())));
        // Item positions are only valid after layout, so this must come before the centre is
        // computed.
        shown->GetPaintManager().UpdateLayout();
        return ItemCenter(name);
    }
    // Sends a move with no button held. sendEvent returns after the event is handled, so callers
    // can look for the submenu at once.
    void Hover(HWND h, QPoint pt) {
        QWidget* widget = tktest::WidgetOf(h);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
        QMouseEvent ev(QEvent::MouseMove, QPointF(pt), QPointF(widget->mapToGlobal(pt)), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(widget, &ev);
    }

    // Owned by the base fixture, which deletes it in its TearDown.
    RecordingWnd* w = nullptr;
    std::unique_ptr<CMenuWnd> menu;
    Received got;
};

TEST_F(MenuTest, ClickedItemArrivesAsAPostedRecordAndTheMenuCloses) {
    OpenMenu();
    // Both changes come before ResizeMenu, which sizes the window to the rows still shown. The
    // hidden row drops out while the disabled one keeps its place: 4 * 24 + 2 = 98.
    menu->FindMenuItem(L"option_item_hidden")->SetVisible(false);
    menu->FindMenuItem(L"option_item_reset_default")->SetEnabled(false);
    CMenuElementUI* about = menu->FindMenuItem(L"option_item_about");
    about->SetIcon(L"right.png");
    about->SetIconSize(18, 18);
    menu->ResizeMenu();
    QWidget* mw = tktest::WidgetOf(menu->GetHWND());
    // Top-left corner at the button's bottom-left; four shown rows of 24.
    CControlUI* btn = w->Find(L"btn_option");
    QPoint corner = tktest::WidgetOf(w->GetHWND())->mapToGlobal(QPoint(btn->GetPos().left, btn->GetPos().bottom));
    // The window may take its new size only after events have run, so the height is waited for
    // before the position is checked.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return mw->height() == 4 * 24 + 2; }));
    EXPECT_EQ(mw->pos(), corner);
    EXPECT_EQ(menu->GetMenuUI()->GetName(), L"menu_root");

    // The disabled item does nothing.
    tktest::ClickAt(menu->GetHWND(), ItemCenter(L"option_item_reset_default"));
    // Gives a wrongly posted record the chance to arrive; without this the zero count below would
    // prove nothing.
    QCoreApplication::processEvents();
    EXPECT_NE(menu->GetHWND(), nullptr);
    EXPECT_EQ(got.count, 0);

    tktest::ClickAt(menu->GetHWND(), ItemCenter(L"option_item_about"));
    // The record is posted, not sent, so the count rises only once the event loop runs.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return got.count == 1; }));
    EXPECT_EQ(got.name, L"option_item_about");
    EXPECT_EQ(got.userData, L"7");
    EXPECT_EQ(got.text, L"About");
    // An item without a check mark reports 0, not the initial -1.
    EXPECT_EQ(got.checked, 0);
    EXPECT_EQ(menu->GetHWND(), nullptr);
    EXPECT_TRUE(CPopupWnd::OpenPopups().empty());
}

TEST_F(MenuTest, SubmenusOpenOnPointingAndTheirItemsAreReported) {
    OpenMenu();
    Hover(menu->GetHWND(), ItemCenter(L"output_menu_front"));
    CMenuWnd* sub = menu->GetSubMenu();
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(sub->GetHWND(), nullptr);
    // The submenu shows the group's two items beside it.
    EXPECT_EQ(sub->GetBody()->Items().size(), 2u);
    EXPECT_GE(tktest::WidgetOf(sub->GetHWND())->pos().x(), tktest::WidgetOf(menu->GetHWND())->pos().x() + 50);
    Hover(sub->GetHWND(), CenterIn(sub, L"output_menu_front_left"));
    CMenuWnd* subsub = sub->GetSubMenu();
    ASSERT_NE(subsub, nullptr);
    // The root, the front submenu and the one inside it.
    EXPECT_EQ(CPopupWnd::OpenPopups().size(), 3u);
    // Pointing at another item of the first submenu closes the inner one.
    Hover(sub->GetHWND(), CenterIn(sub, L"output_menu_front_right"));
    EXPECT_EQ(sub->GetSubMenu(), nullptr);
    Hover(sub->GetHWND(), CenterIn(sub, L"output_menu_front_left"));
    // The inner submenu was closed in between, so its pointer must be fetched again and the old
    // one not used.
    subsub = sub->GetSubMenu();
    ASSERT_NE(subsub, nullptr);
    tktest::ClickAt(subsub->GetHWND(), CenterIn(subsub, L"output_menu_front_left_high"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return got.count == 1; }));
    EXPECT_EQ(got.name, L"output_menu_front_left_high");
    // A choice in the innermost menu closes the whole chain, not only its own window.
    EXPECT_TRUE(CPopupWnd::OpenPopups().empty());
}

TEST_F(MenuTest, KeysWalkTheMenusAndEnterChooses) {
    OpenMenu();
    menu->FindMenuItem(L"option_item_reset_default")->SetEnabled(false);
    // The keys go to the main window, yet they steer the open menu.
    QWidget* main = tktest::WidgetOf(w->GetHWND());
    // Four presses reach the fifth row because the disabled reset item is skipped. The item named
    // hidden is a stop here, since this test doesn't hide it.
    for (int i = 0; i < 4; ++i) QTest::keyClick(main, Qt::Key_Down);  // about, hidden, check, front
    EXPECT_EQ(menu->GetBody()->GetHotItem(), menu->FindMenuItem(L"output_menu_front"));
    QTest::keyClick(main, Qt::Key_Right);
    ASSERT_NE(menu->GetSubMenu(), nullptr);
    // Opening by key also selects the first item of the submenu, which opening by pointer isn't
    // checked for.
    EXPECT_EQ(menu->GetSubMenu()->GetBody()->GetHotItem(), menu->FindMenuItem(L"output_menu_front_left"));
    // Left closes the submenu again; Right reopens it.
    QTest::keyClick(main, Qt::Key_Left);
    EXPECT_EQ(CPopupWnd::OpenPopups().size(), 1u);
    QTest::keyClick(main, Qt::Key_Right);
    // The first Right reopens the front submenu with its left item selected, and this one opens
    // that item's own submenu. Return then takes the first item there.
    QTest::keyClick(main, Qt::Key_Right);
    ASSERT_EQ(CPopupWnd::OpenPopups().size(), 3u);
    QTest::keyClick(main, Qt::Key_Return);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return got.count == 1; }));
    EXPECT_EQ(got.name, L"output_menu_front_left_high");
    EXPECT_TRUE(CPopupWnd::OpenPopups().empty());
}

TEST_F(MenuTest, CheckItemFollowsAndUpdatesTheCheckTable) {
    // The table sets the item's state when the menu opens and is written back on a click, so it
    // starts as true to make the change visible.
    std::map<std::wstring, bool> checks{{L"option_item_check", true}};
    OpenMenu(&checks);
    EXPECT_TRUE(menu->FindMenuItem(L"option_item_check")->GetChecked());
    EXPECT_FALSE(menu->FindMenuItem(L"option_item_about")->GetChecked());
    tktest::ClickAt(menu->GetHWND(), ItemCenter(L"option_item_check"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return got.count == 1; }));
    // The record holds the state after the click: true at opening, so 0 here.
    EXPECT_EQ(got.checked, 0);
    EXPECT_FALSE(checks[L"option_item_check"]);
}

TEST_F(MenuTest, EscapeOrAPressElsewhereClosesWithoutAClick) {
    OpenMenu();
    QTest::keyClick(tktest::WidgetOf(menu->GetHWND()), Qt::Key_Escape);
    EXPECT_EQ(menu->GetHWND(), nullptr);
    OpenMenu();
    // A submenu is opened first so that the press has to close two windows.
    Hover(menu->GetHWND(), ItemCenter(L"output_menu_front"));
    ASSERT_NE(menu->GetSubMenu(), nullptr);
    // Inside the 300 by 200 main window but below the 30 pixel high button.
    tktest::ClickAt(w->GetHWND(), QPoint(150, 150));
    EXPECT_TRUE(CPopupWnd::OpenPopups().empty());
    EXPECT_EQ(menu->GetHWND(), nullptr);
    // Any record posted by the closing would arrive now, before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(got.count, 0);
}

TEST_F(MenuTest, RightAndBottomAlignmentPutTheMenusCornerAtThePoint) {
    RECT wr = w->GetWindowRect();
    POINT pt{wr.left + 280, wr.top + 180};
    menu = std::make_unique<CMenuWnd>();
    ASSERT_TRUE(menu->Init(nullptr, kMenu, pt, &w->GetPaintManager(), nullptr,
                           eMenuAlignment_Right | eMenuAlignment_Bottom));
    QWidget* mw = tktest::WidgetOf(menu->GetHWND());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mw));
    // Nothing is hidden, so the height is 122. The position depends on the size, so the corner is
    // checked only after the height has settled: the top edge must lie 122 pixels above the point.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return mw->height() == 5 * 24 + 2; }));
    EXPECT_EQ(mw->pos().x() + mw->width(), pt.x);
    EXPECT_EQ(mw->pos().y() + mw->height(), pt.y);
}

TEST_F(MenuTest, OpeningASecondMenuReplacesTheFirst) {
    OpenMenu();
    // The handle is kept by value because OpenMenu frees the first menu object, and only the
    // handle can then show that its window is gone.
    HWND first = menu->GetHWND();
    CMenuWnd::DestroyMenu();
    OpenMenu();
    EXPECT_FALSE(::IsWindow(first));
    EXPECT_EQ(CPopupWnd::OpenPopups().size(), 1u);
    // A layout without a menu root builds nothing.
    CMenuWnd bad;
    // A separate object, so the menu opened above stays untouched. Init must report the failure
    // and leave no window handle behind.
    EXPECT_FALSE(bad.Init(nullptr, L"<Button name=\"x\"/>", POINT{0, 0}, &w->GetPaintManager()));
    EXPECT_EQ(bad.GetHWND(), nullptr);
}

}  // namespace
