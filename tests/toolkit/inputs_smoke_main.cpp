// Opens a combo box's drop-down and a pop-up menu in real windows (run under Xvfb with the
// xcb platform): clicks the combo, saves a screenshot of the drop-down to the first
// argument's path, chooses an item; opens a menu at the window, saves a screenshot of it
// to the second argument's path, clicks an item and receives the posted record. Exit code
// 0 when both worked; another value names the first step that failed.
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "toolkit/combo_ui.h"
#include "toolkit/duilib.h"
#include "toolkit/menu_wnd.h"

using namespace DuiLib;

namespace {

const wchar_t* kMain = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="320,200">
  <Font id="0" name="Noto Sans CJK SC" size="13" default="true"/>
  <VerticalLayout bkcolor="#FFF0F0F0" inset="20,20,20,20" childpadding="10">
    <Combo name="combo" height="26" width="160" bkcolor="#FFFFFFFF" bordercolor="#FF808080" bordersize="1">
      <ListLabelElement name="source_opt" text="光纤 Optical"/>
      <ListLabelElement name="source_coax" text="同轴 Coax"/>
      <ListLabelElement name="source_aux" text="Aux" visible="false"/>
      <ListLabelElement name="source_hi" text="高电平 High"/>
    </Combo>
    <Button name="btn_option" height="30" width="100" text="Options" bkcolor="#FFDDDDDD"/>
    <Control/>
  </VerticalLayout>
</Window>)";

const wchar_t* kMenu = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window>
  <Font id="0" name="Noto Sans CJK SC" size="13" default="true"/>
  <Menu name="menu_root" itemheight="26">
    <MenuElement name="option_item_firmware_upgrade" text="固件升级"/>
    <MenuElement name="option_item_reset_default" text="恢复出厂设置" enabled="false"/>
    <MenuElement name="option_item_about" text="关于 About" userdata="about"/>
  </Menu>
</Window>)";

class MainWnd : public WindowImplBase {
public:
    std::wstring clicked;

protected:
    LPCTSTR GetWindowClassName() const override { return L"SmokeMain"; }
    std::wstring GetSkinFile() override { return kMain; }
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) override {
        bHandled = false;
        if (uMsg != WM_MENU_CLICK) return 0;
        auto* cmd = reinterpret_cast<MenuCmd*>(wParam);
        clicked = cmd->szName;
        CPaintManagerUI::DeletePtr(cmd);
        bHandled = true;
        return 0;
    }
};

bool Shoot(QWidget* widget, const QString& path) {
    if (!widget || !QTest::qWaitForWindowExposed(widget)) return false;
    QTest::qWait(150);  // the first frame
    QPixmap shot = widget->screen() ? widget->screen()->grabWindow(widget->winId()) : QPixmap();
    if (shot.isNull()) shot = widget->grab();
    return !shot.isNull() && shot.save(path, "PNG");
}

QPoint Center(CControlUI* c) {
    const RECT& rc = c->GetPos();
    return QPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

bool WaitFor(const std::function<bool()>& pred) {
    for (int i = 0; i < 200 && !pred(); ++i) QTest::qWait(10);
    return pred();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    QString comboShot = QString::fromLocal8Bit(argv[1]);
    QString menuShot = QString::fromLocal8Bit(argv[2]);
    CPaintManagerUI::SetInstance(nullptr);

    auto* wnd = new MainWnd;
    if (!wnd->Create(nullptr, L"smoke", WS_POPUP | WS_VISIBLE, 0, 100, 100)) return 3;
    QWidget* mainWidget = wnd->GetWidget();
    if (!QTest::qWaitForWindowExposed(mainWidget)) return 4;
    CPaintManagerUI& pm = wnd->GetPaintManager();
    pm.UpdateLayout();

    int result = 0;
    auto* combo = static_cast<CComboUI*>(pm.FindControl(L"combo"));
    // The drop-down: opened by a click, shown as its own window, an item chosen in it.
    QTest::mouseClick(mainWidget, Qt::LeftButton, Qt::NoModifier, Center(combo));
    CComboWnd* drop = combo->GetDropWindow();
    if (!drop) result = 10;
    if (result == 0 && !Shoot(drop->GetWidget(), comboShot)) result = 11;
    if (result == 0) {
        drop->GetPaintManager().UpdateLayout();
        QTest::mouseClick(drop->GetWidget(), Qt::LeftButton, Qt::NoModifier, Center(pm.FindControl(L"source_hi")));
        if (!WaitFor([&] { return combo->GetDropWindow() == nullptr; })) result = 12;
        else if (combo->GetCurSel() != 3) result = 13;
    }

    // The menu at the button's bottom-left corner; an item clicked and its record received.
    std::unique_ptr<CMenuWnd> menu;
    if (result == 0) {
        CControlUI* btn = pm.FindControl(L"btn_option");
        RECT wr = wnd->GetWindowRect();
        menu = std::make_unique<CMenuWnd>();
        if (!menu->Init(nullptr, kMenu, POINT{wr.left + btn->GetPos().left, wr.top + btn->GetPos().bottom}, &pm)) {
            result = 20;
        }
    }
    if (result == 0) {
        menu->ResizeMenu();
        if (!Shoot(menu->GetWidget(), menuShot)) result = 21;
    }
    if (result == 0) {
        menu->GetPaintManager().UpdateLayout();
        QTest::mouseClick(menu->GetWidget(), Qt::LeftButton, Qt::NoModifier,
                          Center(menu->FindMenuItem(L"option_item_about")));
        if (!WaitFor([&] { return !wnd->clicked.empty(); })) result = 22;
        else if (wnd->clicked != L"option_item_about") result = 23;
        else if (menu->GetHWND()) result = 24;
    }
    std::printf("result %d platform %s\n", result, QGuiApplication::platformName().toUtf8().constData());
    menu.reset();
    wnd->DestroyWindow();
    delete wnd;
    QCoreApplication::processEvents();
    CPaintManagerUI::Term();
    return result;
}
