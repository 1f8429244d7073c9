// Where the main window's menus open: the top-left corner of each menu at its button's
// bottom-left corner on the screen, at 100 % and at 150 %. The program runs on an
// offscreen desktop large enough for the window at 150 % (big_desktop.json), so that no
// menu is pushed back inside the screen.
#include <gtest/gtest.h>

#include <memory>

#include <QTest>

#include "tests/ui/small_wnd_support.h"
#include "toolkit/menu_wnd.h"
#include "ui/main_wnd.h"

using namespace DuiLib;

namespace {

struct Place {
    int monitorWidth;  // of the desktop the screen-scale rule sees
    int monitorHeight;
    int scale;         // percent it gives
};

class MenuPlaceTest : public ::testing::TestWithParam<Place> {
protected:
    void SetUp() override {
        // Before the first window: the application is made on the large desktop.
        if (!QCoreApplication::instance())
            qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + VL42_BIG_DESKTOP);
        smallwnd::OpenSkin();
        const Place p = GetParam();
        CScreenInfo::SetSource([p] {
            ScreenLayout layout;
            layout.primary = RECT{0, 0, p.monitorWidth, p.monitorHeight};
            layout.monitors = {layout.primary};
            return layout;
        });
        mWnd = std::make_unique<CMainWnd>();
        ASSERT_TRUE(mWnd->CreateMainWindow());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tktest::WidgetOf(mWnd->GetHWND())));
        ASSERT_EQ(mWnd->GetPaintManager().GetDPIObj()->GetScale(), p.scale);
    }
    void TearDown() override {
        CMenuWnd::DestroyMenu();
        if (mWnd && IsWindow(mWnd->GetHWND())) DestroyWindow(mWnd->GetHWND());
        testsupport::Pump(20);
        mWnd.reset();
    }
    std::unique_ptr<CMainWnd> mWnd;
};

TEST_P(MenuPlaceTest, EachMenuOpensAtItsButtonsBottomLeftCorner) {
    CPaintManagerUI& pm = mWnd->GetPaintManager();
    // The window away from the screen's corner, so that the client origin counts.
    tktest::WidgetOf(mWnd->GetHWND())->move(37, 53);
    testsupport::Pump(20);
    for (const wchar_t* name : {L"btn_option", L"btn_scene", L"btn_advance", L"ch_output_btn_0", L"ch_output_btn_7"}) {
        SCOPED_TRACE(QString::fromWCharArray(name).toStdString());
        CControlUI* button = pm.FindControl(name);
        ASSERT_NE(button, nullptr);
        tktest::ClickControl(mWnd->GetHWND(), button);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return mWnd->GetMenuWnd() && mWnd->GetMenuWnd()->GetHWND(); }));
        QWidget* menu = tktest::WidgetOf(mWnd->GetMenuWnd()->GetHWND());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        const QPoint corner =
            tktest::WidgetOf(mWnd->GetHWND())->mapToGlobal(QPoint(button->GetPos().left, button->GetPos().bottom));
        EXPECT_EQ(menu->pos(), corner);
        // The menu takes the window's scale: its rows are scaled like the window.
        CMenuWnd* m = mWnd->GetMenuWnd();
        EXPECT_EQ(m->GetPaintManager().GetDPIObj()->GetScale(), GetParam().scale);
        CMenuWnd::DestroyMenu();
        testsupport::Pump(10);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, MenuPlaceTest,
                         ::testing::Values(Place{1366, 768, 100}, Place{1920, 1080, 150}),
                         [](const ::testing::TestParamInfo<Place>& p) { return "at" + std::to_string(p.param.scale); });

}  // namespace
