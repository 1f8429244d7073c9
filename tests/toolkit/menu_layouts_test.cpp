// The main window's four menu layouts from the real skin archive: each opens as a menu with
// the items the main window looks up; the speaker-role menu holds every role under its
// group, labelled with texts both language tables have.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_windows.h"
#include "tests/toolkit/toolkit_test_util.h"
#include "toolkit/menu_wnd.h"

using namespace DuiLib;

namespace {

// The skin is loaded once for the suite, while the menu belongs to a single test and is held by
// the fixture.
class MenuLayoutsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tktest::EnsureApp();
        testsupport::LoadSkin();
    }
    void TearDown() override {
        // The menu windows are closed before their object is freed, and events still queued by the
        // closing are run before the next test starts.
        CMenuWnd::DestroyMenu();
        menu.reset();
        QCoreApplication::processEvents();
    }
    // The fixture keeps ownership: the returned pointer is valid until the next call or TearDown.
    // A failed Init is recorded but doesn't stop the test, so callers check the window or manager
    // themselves.
    CMenuWnd* OpenMenu(const wchar_t* layout) {
        menu = std::make_unique<CMenuWnd>();
        EXPECT_TRUE(menu->Init(nullptr, layout, POINT{10, 10}, nullptr));
        return menu.get();
    }

    std::unique_ptr<CMenuWnd> menu;
};

TEST_F(MenuLayoutsTest, EachMenuHoldsTheItemsTheMainWindowUses) {
    struct Case {
        const wchar_t* layout;
        std::vector<const wchar_t*> items;
    } cases[] = {
        {L"xml/advance_menu.xml",
         {L"advance_item_autocal", L"advance_item_mixer", L"advance_item_noise_threshold",
          L"advance_item_poweroff_delay", L"advance_item_ktv"}},
        {L"xml/option_menu.xml",
         {L"option_item_firmware_upgrade", L"option_item_reset_default", L"option_item_about",
          L"option_item_language"}},
        {L"xml/scene_menu.xml",
         {L"scene_item_load_scene", L"scene_item_saveas_scene", L"scene_item_delete_scene", L"scene_item_load_whole",
          L"scene_item_save_whole", L"scene_item_load_file", L"scene_item_save_file"}},
        {L"XML_OUTPUT_MENU", {L"output_item_empty", L"output_menu_front", L"output_menu_subwoof"}},
    };
    for (const Case& c : cases) {
        CMenuWnd* m = nullptr;
        {
            // The recorder lives in this inner block so that it covers only the opening of the
            // menu. The pointer is declared outside because the checks below still need it.
            testsupport::TraceRecorder traces;
            m = OpenMenu(c.layout);
            // Every tag and attribute of the layout is known.
            EXPECT_TRUE(traces.Lines().empty()) << (traces.Lines().empty() ? "" : traces.Lines().front());
        }
        ASSERT_NE(m->GetHWND(), nullptr) << QString::fromWCharArray(c.layout).toStdString();
        for (const wchar_t* name : c.items) {
            CMenuElementUI* item = m->FindMenuItem(name);
            ASSERT_NE(item, nullptr) << QString::fromWCharArray(name).toStdString();
            EXPECT_TRUE(item->IsVisible());
            EXPECT_TRUE(item->IsEnabled());
            EXPECT_FALSE(item->GetText().empty());
        }
        // Closed here because the next round replaces the menu object that owns this window.
        CMenuWnd::DestroyMenu();
    }
}

TEST_F(MenuLayoutsTest, OutputMenuHoldsEveryRoleUnderItsGroup) {
    CMenuWnd* m = OpenMenu(L"xml/output_menu.xml");
    // The lookups below go through the manager of the menu root, which also knows the items that
    // sit in submenus.
    CPaintManagerUI* pm = m->GetMenuUI()->GetManager();
    ASSERT_NE(pm, nullptr);
    struct Group {
        const wchar_t* group;
        std::vector<const wchar_t*> roles;
    } groups[] = {
        {L"output_menu_front_left",
         {L"output_menu_front_left_high_freq", L"output_menu_front_left_mid_freq", L"output_menu_front_left_low_freq",
          L"output_menu_front_left_mid_high_freq", L"output_menu_front_left_mid_low_freq",
          L"output_menu_front_left_all_freq"}},
        {L"output_menu_front_right",
         {L"output_menu_front_right_high_freq", L"output_menu_front_right_mid_freq",
          L"output_menu_front_right_low_freq", L"output_menu_front_right_mid_high_freq",
          L"output_menu_front_right_mid_low_freq", L"output_menu_front_right_all_freq"}},
        {L"output_menu_rear_left",
         {L"output_menu_rear_left_high_freq", L"output_menu_rear_left_low_freq", L"output_menu_rear_left_all_freq"}},
        {L"output_menu_rear_right",
         {L"output_menu_rear_right_high_freq", L"output_menu_rear_right_low_freq", L"output_menu_rear_right_all_freq"}},
        {L"output_menu_center",
         {L"output_menu_center_high_freq", L"output_menu_center_low_freq", L"output_menu_center_all_freq"}},
        {L"output_menu_subwoof",
         {L"output_menu_subwoof_left", L"output_menu_subwoof_right", L"output_menu_subwoof_low"}},
    };
    // Counts the roles really found: 6 + 6 + 3 + 3 + 3 + 3 = 24. The total below fails if a row is
    // dropped from the table by mistake.
    int roles = 0;
    for (const Group& g : groups) {
        // The table names six groups but the root shows only four, so some of these must be found
        // at a deeper level.
        CControlUI* group = pm->FindControl(g.group);
        ASSERT_NE(group, nullptr) << QString::fromWCharArray(g.group).toStdString();
        for (const wchar_t* name : g.roles) {
            // Searching from the group, not from the root, makes a role that sits under the wrong
            // group fail.
            CControlUI* item = pm->FindSubControlByName(group, name);
            ASSERT_NE(item, nullptr) << QString::fromWCharArray(name).toStdString();
            ++roles;
            // The label is a text of both tables, not the key itself.
            for (const wchar_t* lang : {L"cn_zh", L"en"}) {
                // The language is a setting of the shared manager, and GetText is expected to
                // follow it without the menu being opened again. A text equal to the raw one would
                // mean that the table has no entry for the key. The loop leaves the language at
                // en.
                CResourceManager::GetInstance()->SetLanguage(lang);
                EXPECT_NE(item->GetText(), item->GetRawText()) << QString::fromWCharArray(name).toStdString();
            }
        }
    }
    EXPECT_EQ(roles, 24);
    // The role items sit in submenus: the root shows the empty role and the four groups.
    EXPECT_EQ(m->GetBody()->Items().size(), 5u);
}

}  // namespace
