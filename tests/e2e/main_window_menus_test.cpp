// The main window's four pop-up menus and what their items do, against the virtual
// processor: items shown, enabled and ticked by the connection and the outputs' roles, one
// menu at a time, and each item's action through a real click (or the posted record of an
// item no menu shows).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "manager/output_types.h"
#include "platform/ini_file.h"
#include "platform/messaging.h"
#include "tests/e2e/menus_fixture.h"
#include "toolkit/resource_manager.h"
#include "ui/auto_cal_wnd.h"
#include "ui/discard_message.h"

using namespace DuiLib;

namespace e2e {
namespace {

// ---- Which items the menus offer ----

struct ItemState {
    const wchar_t* name;
    bool enabled;
};

struct MenuCase {
    const char* label;
    bool connected;
    const wchar_t* button;
    std::vector<ItemState> items;
};

TEST_F(MenusTest, ItemsAreEnabledByTheConnection) {
    const MenuCase cases[] = {
        {"option menu disconnected", false, L"btn_option",
         {{L"option_item_firmware_upgrade", true},
          {L"option_item_reset_default", false},
          {L"option_item_about", true},
          {L"option_item_language", true}}},
        {"option menu connected", true, L"btn_option",
         {{L"option_item_firmware_upgrade", true},
          {L"option_item_reset_default", true},
          {L"option_item_about", true},
          {L"option_item_language", true}}},
        {"scene menu disconnected", false, L"btn_scene",
         {{L"scene_item_load_scene", false},
          {L"scene_item_saveas_scene", false},
          {L"scene_item_delete_scene", false},
          {L"scene_item_load_whole", false},
          {L"scene_item_save_whole", false},
          {L"scene_item_load_file", true},
          {L"scene_item_save_file", true}}},
        {"scene menu connected", true, L"btn_scene",
         {{L"scene_item_load_scene", true},
          {L"scene_item_saveas_scene", true},
          {L"scene_item_delete_scene", true},
          {L"scene_item_load_whole", true},
          {L"scene_item_save_whole", true},
          {L"scene_item_load_file", true},
          {L"scene_item_save_file", true}}},
    };
    // Connected cases first: closing the device is the last change.
    for (bool connected : {true, false}) {
        if (!connected) Device().CloseHIDDevice(false);
        for (const MenuCase& c : cases) {
            if (c.connected != connected) continue;
            SCOPED_TRACE(c.label);
            ASSERT_NE(OpenMenu(c.button), nullptr);
            for (const ItemState& s : c.items) {
                CMenuElementUI* item = Item(s.name);
                ASSERT_NE(item, nullptr);
                EXPECT_TRUE(item->IsVisible()) << Narrow(s.name);
                EXPECT_EQ(item->IsEnabled(), s.enabled) << Narrow(s.name);
            }
            CMenuWnd::DestroyMenu();
        }
    }
}

TEST_F(MenusTest, TheAdvanceMenuShowsOnlyTheCalibration) {
    ASSERT_NE(OpenMenu(L"btn_advance"), nullptr);
    EXPECT_TRUE(Item(L"advance_item_autocal")->IsVisible());
    EXPECT_TRUE(Item(L"advance_item_autocal")->IsEnabled());
    for (const wchar_t* hidden : {L"advance_item_mixer", L"advance_item_noise_threshold",
                                  L"advance_item_poweroff_delay", L"advance_item_ktv"}) {
        EXPECT_FALSE(Item(hidden)->IsVisible()) << Narrow(hidden);
    }
    // The menu is sized to its one shown row.
    CMenuWnd* menu = Menu();
    EXPECT_EQ(menu->GetBody()->ContentHeight(), Item(L"advance_item_autocal")->GetHeight());
}

// Output 1 takes the front-left full-range role through its own menu; output 2's menu then
// offers no front-left role (each would overlap the full range) and ticks the roles in use.
TEST_F(MenusTest, TheOutputMenuTicksUsedRolesAndGreysOutOverlappingOnes) {
    ASSERT_NE(OpenMenu(L"ch_output_btn_0"), nullptr);
    Choose({L"output_menu_front", L"output_menu_front_left"}, L"output_menu_front_left_all_freq");
    ASSERT_EQ(Live().outputs[0], 6);
    EXPECT_EQ(C(L"ch_output_btn_0")->GetRawText(), L"${front_left_full}");

    ASSERT_NE(OpenMenu(L"ch_output_btn_1"), nullptr);
    for (int role = 1; role < kRoleCount; ++role) {
        const wchar_t* name = GetOutputItemName(role);
        SCOPED_TRACE(Narrow(name));
        CMenuElementUI* item = Item(name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetIcon(), Live().IsOutputTypeUsed(role) ? L"right.png" : L"");
        EXPECT_EQ(item->GetIconSize().cx, 18);
        EXPECT_EQ(item->GetIconSize().cy, 18);
        EXPECT_EQ(item->IsEnabled(), Live().IsOutputTypeAllowed(role, 1));
    }
    // Spelled out for the front left: all greyed, the full range ticked.
    for (const wchar_t* name :
         {L"output_menu_front_left_high_freq", L"output_menu_front_left_mid_freq", L"output_menu_front_left_low_freq",
          L"output_menu_front_left_mid_high_freq", L"output_menu_front_left_mid_low_freq"}) {
        EXPECT_FALSE(Item(name)->IsEnabled()) << Narrow(name);
        EXPECT_EQ(Item(name)->GetIcon(), L"") << Narrow(name);
    }
    EXPECT_FALSE(Item(L"output_menu_front_left_all_freq")->IsEnabled());
    EXPECT_EQ(Item(L"output_menu_front_left_all_freq")->GetIcon(), L"right.png");
    // Output 2's own front-right full range does not bar it from the other front-right roles.
    EXPECT_EQ(Live().outputs[1], 12);
    EXPECT_TRUE(Item(L"output_menu_front_right_high_freq")->IsEnabled());
    EXPECT_EQ(Item(L"output_menu_front_right_all_freq")->GetIcon(), L"right.png");
    // The empty role stays as the layout has it.
    EXPECT_TRUE(Item(L"output_item_empty")->IsEnabled());
    EXPECT_EQ(Item(L"output_item_empty")->GetIcon(), L"");
}

TEST_F(MenusTest, ASecondMenuReplacesTheFirst) {
    ASSERT_NE(OpenMenu(L"btn_option"), nullptr);
    ASSERT_NE(OpenMenu(L"btn_scene"), nullptr);
    ASSERT_NE(OpenMenu(L"ch_output_btn_3"), nullptr);
    Hover(Menu(), Item(L"output_menu_rear"));
    ASSERT_NE(Menu()->GetSubMenu(), nullptr);
    ASSERT_NE(OpenMenu(L"btn_advance"), nullptr);
    // One menu window and its object: the advance menu's.
    ASSERT_EQ(CPopupWnd::OpenPopups().size(), 1u);
    EXPECT_EQ(CPopupWnd::OpenPopups().front(), Menu());
    EXPECT_NE(Menu()->FindMenuItem(L"advance_item_autocal"), nullptr);
    EXPECT_EQ(Menu()->FindMenuItem(L"scene_item_load_file"), nullptr);
}

TEST_F(MenusTest, TheWindowObjectDestroysAnOpenMenu) {
    ASSERT_NE(OpenMenu(L"btn_option"), nullptr);
    ASSERT_EQ(CPopupWnd::OpenPopups().size(), 1u);
    Device().CloseHIDDevice(false);
    DestroyWindow(Hwnd());
    testsupport::Pump(20);
    mWnd.reset();
    EXPECT_TRUE(CPopupWnd::OpenPopups().empty());
}

// ---- What the items do ----

// A speaker role goes to the output whose button opened the menu, even when another output
// is being edited by the time the item is chosen.
TEST_F(MenusTest, ARoleGoesToTheOutputWhoseButtonOpenedTheMenu) {
    // Output 4 (rear right full range) becomes the rear right tweeter.
    ASSERT_NE(OpenMenu(L"ch_output_btn_3"), nullptr);
    Choose({L"output_menu_rear", L"output_menu_rear_right"}, L"output_menu_rear_right_high_freq");
    EXPECT_EQ(Live().outputs[3], 16);
    EXPECT_EQ(C(L"ch_output_btn_3")->GetRawText(), L"${rear_right_tweeter}");
    const std::vector<Cmd> sent = Sent();
    EXPECT_EQ(Only(sent, DSP_SUB_CH_TYPE), (std::vector<Cmd>{Cmd{DSP_SUB_CH_TYPE, {0, 0, 3, 3, 16}}}));
    // A greyed-out role does nothing: the rear left woofer overlaps output 3's full range.
    ASSERT_NE(OpenMenu(L"ch_output_btn_3"), nullptr);
    Choose({L"output_menu_rear", L"output_menu_rear_left"}, L"output_menu_rear_left_low_freq");
    EXPECT_EQ(Live().outputs[3], 16);
    CMenuWnd::DestroyMenu();
    EXPECT_TRUE(Sent().empty());

    // Output 6's menu opened and closed; output 2 is edited since; the item acts on 6.
    ASSERT_NE(OpenMenu(L"ch_output_btn_5"), nullptr);
    QTest::keyClick(tktest::WidgetOf(Menu()->GetHWND()), Qt::Key_Escape);
    testsupport::Pump(20);
    Click(L"ch_enable_1");
    ASSERT_EQ(Live().currChannel, 1);
    PostMenuClick(L"output_item_empty");
    EXPECT_EQ(Live().outputs[5], 0);
    EXPECT_EQ(Live().outputs[1], 12);
    EXPECT_EQ(Live().outputs[3], 16);
}

struct DialogCase {
    const wchar_t* button;  // the menu's button; null: the item is posted (no menu shows it)
    const wchar_t* item;
    const wchar_t* cls;     // the window the item opens
    const wchar_t* textKey; // what it says (message boxes)
};

TEST_F(MenusTest, ItemsOpenTheirWindows) {
    const DialogCase cases[] = {
        {L"btn_option", L"option_item_firmware_upgrade", L"UpdateFwWnd", L""},
        {L"btn_option", L"option_item_reset_default", L"MsgWnd", L"${factory_default_tips}"},
        {L"btn_option", L"option_item_about", L"AboutWnd", L""},
        {nullptr, L"advance_item_mixer", L"MixerWnd", L""},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(Narrow(c.item));
        const Box box = CloseDialogOpenedBy(c.cls, [&] {
            if (c.button) {
                ASSERT_NE(OpenMenu(c.button), nullptr);
                Choose({}, c.item);
            } else {
                PostMenuClick(c.item);
            }
        });
        EXPECT_EQ(box.cls, c.cls);
        if (*c.textKey) {
            EXPECT_EQ(box.textKey, c.textKey);
        }
        EXPECT_EQ(OtherWindows(Hwnd()), 0) << "a window stayed open";
    }
    // The factory reset was not confirmed: nothing was reset.
    EXPECT_TRUE(Only(Sent(), DSP_SUB_CH_TYPE).empty());
}

// The calibration chosen in the advance menu: a window that ends with 1 has changed the
// device, which is then read back; one that ends otherwise leaves the connection alone.
TEST_F(MenusTest, TheCalibrationReadsTheDeviceBackOnlyAfterResultOne) {
    auto readBackRequests = [&] {
        int n = 0;
        for (const sim::ReceivedFrame& f : mSim.ReceivedFrames())
            n += f.group == MCMD_DSP && f.subCommand == DSP_SUB_SOURCE && f.opType == OP_GET ? 1 : 0;
        return n;
    };
    auto* connect = Find<CSButtonUI>(L"btnConnect");
    for (int ending : {0, 1}) {
        SCOPED_TRACE(ending);
        mSim.ClearRecording();
        const int result = smallwnd::DriveModal(
            L"AutoCalWnd",
            [&](WindowImplBase& w) {
                if (ending == 1) {
                    CloseAutoCalWnd();  // what a disconnect does: result 1
                } else {
                    tktest::ClickControl(w.GetHWND(), w.GetPaintManager().FindControl(L"closebtn"));
                }
            },
            [&] {
                EXPECT_NE(OpenMenu(L"btn_advance"), nullptr);
                Choose({}, L"advance_item_autocal");
                testsupport::Pump(300);
                return 0;
            });
        EXPECT_EQ(result, 0);
        if (ending == 1) {
            ASSERT_TRUE(testsupport::WaitUntil([&] { return connect->IsSelected() && !mWnd->GetLoadingWnd(); }, 20000));
            EXPECT_TRUE(Device().IsOpen());
            EXPECT_EQ(readBackRequests(), 1);
        } else {
            Settle(300);
            EXPECT_EQ(readBackRequests(), 0);
            EXPECT_TRUE(Device().IsOpen());
        }
    }
}

// Names no row takes, or takes without an action: nothing is changed, sent or opened.
TEST_F(MenusTest, UnknownItemsDoNothing) {
    const wchar_t* names[] = {L"",
                              L"bogus",
                              L"Output_menu_front_left_high_freq",  // the prefixes count case
                              L"output_menu_front_left_high_freq_2",
                              L"output_item_nothing",
                              L"option_item_bogus",
                              L"option_item_languages",
                              L"scene_item_bogus",
                              L"advance_item_ktv",
                              L"advance_item_poweroff_delay",
                              L"advance_item_mixers"};
    const std::vector<int> roles(Live().outputs, Live().outputs + kOutputCount);
    const std::wstring language = CResourceManager::GetInstance()->GetLanguage();
    Sent();
    for (const wchar_t* name : names) {
        SCOPED_TRACE(Narrow(name));
        ExpectNoBox([&] { PostMenuClick(name); });
        EXPECT_EQ(OtherWindows(Hwnd()), 0);
    }
    EXPECT_EQ(std::vector<int>(Live().outputs, Live().outputs + kOutputCount), roles);
    EXPECT_EQ(CResourceManager::GetInstance()->GetLanguage(), language);
    EXPECT_TRUE(Sent().empty());
}

// A record whose window is gone before it arrives is freed by the program's discard
// handler (the leak check of the sanitizer build sees the rest).
TEST_F(MenusTest, ARecordLeftQueuedIsFreed) {
    platform::SetDiscardedMessageHandler(&DiscardProgramMessage);
    auto* cmd = new MenuCmd{};
    std::wcsncpy(cmd->szName, L"option_item_about", std::size(cmd->szName) - 1);
    ASSERT_TRUE(::PostMessage(Hwnd(), WM_MENU_CLICK, reinterpret_cast<WPARAM>(cmd), 0));
    Device().CloseHIDDevice(false);
    DestroyWindow(Hwnd());
    testsupport::Pump(20);
    mWnd.reset();
    platform::SetDiscardedMessageHandler(nullptr);
    EXPECT_EQ(FindWindowW(L"AboutWnd", nullptr), nullptr);
}

// ---- The language switch ----

class LanguageTest : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        std::error_code ec;
        mOldDir = std::filesystem::current_path(ec);
        char tmpl[] = "/tmp/vl42_language_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        mDir = tmpl;
        std::filesystem::current_path(mDir);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::current_path(mOldDir, ec);
        std::filesystem::remove_all(mDir, ec);
        CResourceManager::GetInstance()->SetLanguage(L"en");
        MenusTest::TearDown();
    }
    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The language item chosen in the option menu.
    void SwitchByMenu() {
        ASSERT_NE(OpenMenu(L"btn_option"), nullptr);
        Choose({}, L"option_item_language");
    }

    std::filesystem::path mOldDir;
    std::filesystem::path mDir;
};

TEST_F(LanguageTest, SwapsTheLanguagesAndRemembersTheChoice) {
    CResourceManager* rm = CResourceManager::GetInstance();
    const std::filesystem::path ini = mDir / "config.ini";
    ASSERT_FALSE(std::filesystem::exists(ini));
    ASSERT_EQ(rm->GetLanguage(), L"en");
    EXPECT_EQ(C(L"btn_option")->GetText(), L"Options");

    // English to Chinese: config.ini is created with lan 1.
    SwitchByMenu();
    EXPECT_EQ(rm->GetLanguage(), L"cn_zh");
    EXPECT_EQ(GetPrivateProfileIntW(L"config", L"lan", -1, ini.wstring().c_str()), 1);
    EXPECT_EQ(C(L"btn_option")->GetText(), rm->GetText(L"${option_menu}"));
    EXPECT_NE(C(L"btn_option")->GetText(), L"Options");

    // Back to English, case of the name ignored.
    PostMenuClick(L"OPTION_ITEM_LANGUAGE");
    EXPECT_EQ(rm->GetLanguage(), L"en");
    EXPECT_EQ(GetPrivateProfileIntW(L"config", L"lan", -1, ini.wstring().c_str()), 0);
    EXPECT_EQ(C(L"btn_option")->GetText(), L"Options");
    // Only the one key: the rest of the file is the ini writer's.
    EXPECT_NE(Read(ini).find("lan=0"), std::string::npos) << Read(ini);
}

// A current directory whose path is longer than 260 characters still gets its own
// config.ini (a cut path would write somewhere else).
TEST_F(LanguageTest, ALongCurrentDirectoryIsWrittenWhole) {
    std::filesystem::path deep = mDir;
    while (deep.string().size() < 300) deep /= "a_rather_long_folder_name_for_the_test";
    std::filesystem::create_directories(deep);
    std::filesystem::current_path(deep);
    SwitchByMenu();
    EXPECT_EQ(CResourceManager::GetInstance()->GetLanguage(), L"cn_zh");
    EXPECT_EQ(GetPrivateProfileIntW(L"config", L"lan", -1, (deep / "config.ini").wstring().c_str()), 1);
    // Nothing anywhere else in the tree.
    int written = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(mDir))
        written += entry.path().filename() == "config.ini" ? 1 : 0;
    EXPECT_EQ(written, 1);
}

}  // namespace
}  // namespace e2e
