// The main window's pop-up menus against the virtual processor: menus opened by real
// clicks on their buttons, submenus opened by pointing, items chosen by real clicks (or,
// for the items no menu shows, by the record the menu would post), and the dialogs they
// open answered by clicks.
#pragma once

#include <QMouseEvent>

#include <cwchar>
#include <string>

#include "tests/e2e/edits_fixture.h"
#include "toolkit/menu_wnd.h"

namespace e2e {

class MenusTest : public EditsTest {
protected:
    void TearDown() override {
        DuiLib::CMenuWnd::DestroyMenu();
        testsupport::Pump(20);
        EditsTest::TearDown();
    }

    // The menu opened last, or null.
    DuiLib::CMenuWnd* Menu() { return mWnd->GetMenuWnd(); }

    // Clicks the button and waits until its menu is shown and laid out.
    DuiLib::CMenuWnd* OpenMenu(const std::wstring& button) {
        Click(button);
        DuiLib::CMenuWnd* menu = nullptr;
        const bool shown = testsupport::WaitUntil([&] {
            menu = Menu();
            return menu && menu->GetHWND() && tktest::WidgetOf(menu->GetHWND())->isVisible();
        });
        EXPECT_TRUE(shown) << "no menu opened by " << Narrow(button);
        if (!shown) return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tktest::WidgetOf(menu->GetHWND())));
        menu->GetPaintManager().UpdateLayout();
        return menu;
    }

    DuiLib::CMenuElementUI* Item(const wchar_t* name) {
        DuiLib::CMenuWnd* menu = Menu();
        DuiLib::CMenuElementUI* item = menu ? menu->FindMenuItem(name) : nullptr;
        EXPECT_NE(item, nullptr) << "no menu item " << Narrow(name);
        return item;
    }

    // The pointer rests on an item of the menu window shown (opening its submenu).
    static void Hover(DuiLib::CMenuWnd* shown, DuiLib::CMenuElementUI* item) {
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(item, nullptr);
        QWidget* widget = tktest::WidgetOf(shown->GetHWND());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
        shown->GetPaintManager().UpdateLayout();
        const QPoint pt = tktest::Center(item);
        QMouseEvent ev(QEvent::MouseMove, QPointF(pt), QPointF(widget->mapToGlobal(pt)), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(widget, &ev);
    }

    // Opens the submenus of groups one after the other by pointing at them, then clicks the
    // item in the innermost one.
    void Choose(const std::vector<const wchar_t*>& groups, const wchar_t* item) {
        DuiLib::CMenuWnd* shown = Menu();
        ASSERT_NE(shown, nullptr);
        for (const wchar_t* group : groups) {
            Hover(shown, Item(group));
            DuiLib::CMenuWnd* sub = shown->GetSubMenu();
            ASSERT_NE(sub, nullptr) << "no submenu of " << Narrow(group);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(tktest::WidgetOf(sub->GetHWND())));
            sub->GetPaintManager().UpdateLayout();
            shown = sub;
        }
        DuiLib::CMenuElementUI* element = Item(item);
        ASSERT_NE(element, nullptr);
        tktest::ClickAt(shown->GetHWND(), tktest::Center(element));
        testsupport::Pump(30);
    }

    // What a menu posts for a clicked item, posted directly (for the items no menu shows).
    void PostMenuClick(const wchar_t* name) {
        auto* cmd = new DuiLib::MenuCmd{};
        std::wcsncpy(cmd->szName, name, std::size(cmd->szName) - 1);
        if (!::PostMessage(Hwnd(), WM_MENU_CLICK, reinterpret_cast<WPARAM>(cmd), 0)) delete cmd;
        testsupport::Pump(30);
    }

    // The dialog of class cls that act opens (within act's events), closed with its close
    // button; what it showed.
    Box CloseDialogOpenedBy(const wchar_t* cls, const std::function<void()>& act) {
        return Answer(cls, {L"closebtn"}, [&] {
            act();
            testsupport::Pump(200);
        });
    }

    // The program's windows besides the main window and its menus.
    static int OtherWindows(HWND main) {
        int n = 0;
        for (HWND h : DuiLib::detail::AllWindows()) {
            DuiLib::CWindowWnd* w = DuiLib::CWindowWnd::FromHandle(h);
            if (h != main && w && !dynamic_cast<DuiLib::CMenuWnd*>(w) && IsWindowVisible(h)) ++n;
        }
        return n;
    }
};

}  // namespace e2e
