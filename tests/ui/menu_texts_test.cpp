// How the main window's pop-up menus are drawn, in both languages at 100 % and 150 %: each
// menu and each submenu of the speaker-role menu opened from the real skin over an owner
// window of that scale (the submenus by pointing at their groups), every item it shows fits
// its row whole, and a picture of it goes to this build folder
// (menu_<name>_<language>_<scale>.png).
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tests/ui/layout_checks.h"
#include "tests/support/test_windows.h"
#include "tests/ui/small_wnd_support.h"
#include "toolkit/menu_wnd.h"

using namespace DuiLib;
using layoutcheck::Narrow;

namespace {


// Runs a table of menus against two languages and two scales. The fixture loads the skin, sets the
// language and opens an owner window at the case's scale. Its opening step then builds the root
// menu against that owner's paint manager and walks down the listed groups by sending mouse moves,
// and the test counts, measures and pictures the window it ends on. The menu depends on the owner,
// so it is torn down first, and the language, held by a shared resource manager, is set back to
// English at the end.
struct MenuCase {
    const char* name;                    // of the test and the picture
    const wchar_t* layout;               // the menu's layout
    // Empty when the root menu itself is the one under test.
    std::vector<const wchar_t*> groups;  // the submenus to open, outermost first
    // Separator lines are not counted.
    std::size_t items;                   // how many items the menu shown holds
};

// Test parameters carry an index into this table rather than a case. The static is built on the
// first call, so the references handed out stay valid for the rest of the run.
const std::vector<MenuCase>& Menus() {
    static const std::vector<MenuCase> cases = {
        {"advance", L"xml/advance_menu.xml", {}, 5},
        {"option", L"xml/option_menu.xml", {}, 4},
        {"scene", L"xml/scene_menu.xml", {}, 7},
        {"output", L"xml/output_menu.xml", {}, 5},
        {"output_front", L"xml/output_menu.xml", {L"output_menu_front"}, 2},
        {"output_front_left", L"xml/output_menu.xml", {L"output_menu_front", L"output_menu_front_left"}, 6},
        {"output_front_right", L"xml/output_menu.xml", {L"output_menu_front", L"output_menu_front_right"}, 6},
        {"output_rear", L"xml/output_menu.xml", {L"output_menu_rear"}, 2},
        {"output_rear_left", L"xml/output_menu.xml", {L"output_menu_rear", L"output_menu_rear_left"}, 3},
        {"output_rear_right", L"xml/output_menu.xml", {L"output_menu_rear", L"output_menu_rear_right"}, 3},
        {"output_center", L"xml/output_menu.xml", {L"output_menu_center"}, 3},
        {"output_subwoof", L"xml/output_menu.xml", {L"output_menu_subwoof"}, 3},
    };
    return cases;
}

using Param = std::tuple<std::size_t, const wchar_t*, int>;  // menu, language, scale

std::string LanguageTag(const wchar_t* language) { return std::wstring(language) == L"en" ? "en" : "cn"; }

class MenuTexts : public ::testing::TestWithParam<Param> {
protected:
    void SetUp() override {
        smallwnd::OpenSkin();
        CResourceManager::GetInstance()->SetLanguage(Language());
        // Turns the percentage into dots per inch, with 96 as 100 %: 150 * 96 / 100 gives 144.
        owner = testsupport::OpenOwnerWindow(Scale() * 96 / 100);
    }
    void TearDown() override {
        CMenuWnd::DestroyMenu();
        menu.reset();
        // The owner is missing if setup stopped early, and its window may already be gone.
        if (owner && owner->GetHWND()) owner->DestroyWindow();
        owner.reset();
        QCoreApplication::processEvents();
        CResourceManager::GetInstance()->SetLanguage(L"en");
    }

    const MenuCase& Case() const { return Menus()[std::get<0>(GetParam())]; }
    const wchar_t* Language() const { return std::get<1>(GetParam()); }
    int Scale() const { return std::get<2>(GetParam()); }
    std::string Context() const {
        return std::string(Case().name) + " menu in " + Narrow(Language()) + " at " + std::to_string(Scale()) + " %";
    }

    // The pointer comes to rest on an item of a shown menu window.
    static void Point(CMenuWnd& shown, CControlUI* item) {
        QWidget* widget = tktest::WidgetOf(shown.GetHWND());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
        // The item's position is read next, so the layout has to be up to date.
        shown.GetPaintManager().UpdateLayout();
        const QPoint pt = tktest::Center(item);
        QMouseEvent ev(QEvent::MouseMove, QPointF(pt), QPointF(widget->mapToGlobal(pt)), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
        // The event is delivered synchronously and the real cursor does not move, so the caller
        // can look for the submenu as soon as this returns.
        QApplication::sendEvent(widget, &ev);
    }

    // Opens the case's menu and its submenus; the innermost one, laid out.
    CMenuWnd* Open() {
        menu = std::make_unique<CMenuWnd>();
        const POINT at = {20, 20};
        if (!menu->Init(nullptr, Case().layout, at, &owner->GetPaintManager())) {
            ADD_FAILURE() << "no menu from " << Narrow(Case().layout);
            return nullptr;
        }
        CMenuWnd* shown = menu.get();
        for (const wchar_t* group : Case().groups) {
            // The search starts from the root menu at every depth, while the pointing happens in
            // the window currently shown. For output_front_left, output_menu_front is pointed at
            // in the root and output_menu_front_left in the submenu that opened.
            CMenuElementUI* item = menu->FindMenuItem(group);
            if (!item) {
                ADD_FAILURE() << "no group " << Narrow(group);
                return nullptr;
            }
            // A fatal assertion inside Point leaves only Point; the submenu check below still runs
            // and ends the walk.
            Point(*shown, item);
            if (!shown->GetSubMenu()) {
                ADD_FAILURE() << "pointing at " << Narrow(group) << " opened no submenu";
                return nullptr;
            }
            shown = shown->GetSubMenu();
        }
        // Records a failure but carries on, so the caller still gets a window to measure.
        if (!QTest::qWaitForWindowExposed(tktest::WidgetOf(shown->GetHWND()))) ADD_FAILURE() << "not shown";
        shown->GetPaintManager().UpdateLayout();
        return shown;
    }

    std::unique_ptr<tktest::RecordingWnd> owner;
    std::unique_ptr<CMenuWnd> menu;
};

std::string ParamName(const ::testing::TestParamInfo<Param>& p) {
    // Gives names such as output_front_left_cn_at150, which must be unique within the suite.
    return std::string(Menus()[std::get<0>(p.param)].name) + "_" + LanguageTag(std::get<1>(p.param)) + "_at" +
           std::to_string(std::get<2>(p.param));
}

// 12 menus, 2 languages and 2 scales make 48 tests.
INSTANTIATE_TEST_SUITE_P(AllMenus, MenuTexts,
                         ::testing::Combine(::testing::Range<std::size_t>(0, Menus().size()),
                                            ::testing::Values(L"en", L"cn_zh"), ::testing::Values(100, 150)),
                         ParamName);

TEST_P(MenuTexts, EveryItemFitsItsRow) {
    CMenuWnd* shown = Open();
    ASSERT_NE(shown, nullptr) << Context();
    // For a submenu this also shows that the owner's scale was passed down through the menus above
    // it.
    EXPECT_EQ(shown->GetPaintManager().GetDPIObj()->GetScale(), Scale()) << Context();
    std::size_t items = 0;
    for (CControlUI* c : shown->GetBody()->Items()) {
        // Null for a control that is not a menu element, which is then skipped.
        auto* item = static_cast<CMenuElementUI*>(c->GetInterface(L"MenuElement"));
        if (item && !item->IsLine()) ++items;
    }
    EXPECT_EQ(items, Case().items) << Context();
    // The fit check returns how many items it examined; comparing that with the count above keeps
    // it from passing by overlooking some.
    EXPECT_EQ(layoutcheck::ExpectMenuFits(*shown, Context()), static_cast<int>(items)) << Context();

    // The expectations above are not fatal, so a picture is still saved when one of them fails.
    const QImage image = shown->GetPaintManager().RenderToImage();
    const std::filesystem::path shot = std::filesystem::path(MENU_LAYOUT_SHOT_DIR) /
                                       ("menu_" + std::string(Case().name) + "_" + LanguageTag(Language()) + "_" +
                                        std::to_string(Scale()) + ".png");
    EXPECT_TRUE(image.save(QString::fromStdString(shot.string()), "PNG")) << shot;
}

}  // namespace
