// The main window's four pop-up menus: which items they show, enable and tick.
//
// Each opener destroys the menu *menu holds (every open menu window closes, the object is
// deleted), opens a new one from its layout with its top-left corner at button's bottom-left
// corner on the screen and stores it in *menu (null when it could not be opened). The items'
// clicks reach hwnd's window as WM_MENU_CLICK (toolkit/menu_wnd.h). checkInfo is the window's
// check table, which these menus do not use. A null button, menu or pm opens nothing.
#include "device/debug_log.h"
#include "manager/equalizer_manager.h"
#include "manager/output_types.h"
#include "toolkit/menu_wnd.h"
#include "toolkit/win_api.h"

using DuiLib::CMenuElementUI;
using DuiLib::CMenuWnd;

namespace {

constexpr const wchar_t* kAdvanceMenu = L"xml/advance_menu.xml";
constexpr const wchar_t* kOutputMenu = L"xml/output_menu.xml";
constexpr const wchar_t* kOptionMenu = L"xml/option_menu.xml";
constexpr const wchar_t* kSceneMenu = L"xml/scene_menu.xml";

// The advance items that exist in the layout but are never offered.
constexpr const wchar_t* kHiddenAdvanceItems[] = {L"advance_item_mixer", L"advance_item_noise_threshold",
                                                  L"advance_item_poweroff_delay", L"advance_item_ktv"};
// The scene menu's items that need an open device (the scene-file items do not).
constexpr const wchar_t* kDeviceSceneItems[] = {L"scene_item_load_scene", L"scene_item_saveas_scene",
                                                L"scene_item_delete_scene", L"scene_item_load_whole",
                                                L"scene_item_save_whole"};

constexpr const wchar_t* kUsedRoleIcon = L"right.png";
constexpr int kRoleIconSize = 18;

// Closes and deletes the menu *menu holds, then opens the layout at the bottom-left corner
// of button on the screen. The new menu (or null) is stored in *menu.
CMenuWnd* OpenMenu(HWND hwnd, DuiLib::CControlUI* button, CMenuWnd** menu, DuiLib::CPaintManagerUI* pm,
                   const wchar_t* layout) {
    if (!menu) return nullptr;
    if (*menu) {
        CMenuWnd::DestroyMenu();
        delete *menu;
        *menu = nullptr;
    }
    if (!button || !pm) return nullptr;
    // The button's rectangle is in client coordinates; a native frame would move the
    // window rectangle's origin away from the client area's.
    const RECT& rc = button->GetPos();
    POINT pt{rc.left, rc.bottom};
    if (!ClientToScreen(hwnd, &pt)) {
        LogPrintfW(L"menu %ls: no window to open at\n", layout);
        return nullptr;
    }
    auto* opened = new CMenuWnd;
    if (!opened->Init(nullptr, layout, pt, pm, nullptr, DuiLib::eMenuAlignment_Left | DuiLib::eMenuAlignment_Top)) {
        LogPrintfW(L"menu %ls: not opened\n", layout);
        delete opened;
        return nullptr;
    }
    *menu = opened;
    return opened;
}

void SetItemEnabled(CMenuWnd* menu, const wchar_t* name, bool enabled) {
    if (CMenuElementUI* item = menu->FindMenuItem(name)) item->SetEnabled(enabled);
}

}  // namespace

// "click" on "btn_advance": only "advance_item_autocal" shown.
void EqualizerManager::ShowAdvanceMenu(HWND hwnd, DuiLib::CControlUI* button, std::map<std::wstring, bool>*,
                                       CMenuWnd** menu, DuiLib::CPaintManagerUI* pm) {
    LogPrintfW(L"%s\n", "EqualizerManager::ShowAdvanceMenu");
    CMenuWnd* opened = OpenMenu(hwnd, button, menu, pm, kAdvanceMenu);
    if (!opened) return;
    SetItemEnabled(opened, L"advance_item_autocal", true);
    for (const wchar_t* name : kHiddenAdvanceItems) {
        if (CMenuElementUI* item = opened->FindMenuItem(name)) item->SetVisible(false);
    }
    opened->ResizeMenu();
}

// "click" on "ch_output_btn_%d": the speaker roles for output (SetSubMenu on each).
void EqualizerManager::ShowOutputMenu(HWND hwnd, DuiLib::CControlUI* button, std::map<std::wstring, bool>*,
                                      CMenuWnd** menu, DuiLib::CPaintManagerUI* pm, int output) {
    LogPrintfW(L"%s\n", "EqualizerManager::ShowOutputMenu");
    CMenuWnd* opened = OpenMenu(hwnd, button, menu, pm, kOutputMenu);
    if (!opened) return;
    if (opened->GetMenuUI()) {
        // Role 0 ("output_item_empty") stays as the layout has it.
        for (int role = 1; role < kRoleCount; ++role) {
            const wchar_t* name = GetOutputItemName(role);
            if (!name) continue;
            SetSubMenu(opened->FindMenuItem(name), name, output);
        }
    }
    opened->ResizeMenu();
}

// "click" on "btn_option": "option_item_reset_default" disabled while no device is open.
void EqualizerManager::ShowOptionMenu(HWND hwnd, DuiLib::CControlUI* button, std::map<std::wstring, bool>*,
                                      CMenuWnd** menu, DuiLib::CPaintManagerUI* pm) {
    LogPrintfW(L"%s\n", "EqualizerManager::ShowOptionMenu");
    CMenuWnd* opened = OpenMenu(hwnd, button, menu, pm, kOptionMenu);
    if (!opened) return;
    if (!mDevice.IsOpen()) SetItemEnabled(opened, L"option_item_reset_default", false);
    opened->ResizeMenu();
}

// "click" on "btn_scene": the device-scene and whole-device items disabled while no
// device is open; the two scene-file items always enabled.
void EqualizerManager::ShowSceneMenu(HWND hwnd, DuiLib::CControlUI* button, std::map<std::wstring, bool>*,
                                     CMenuWnd** menu, DuiLib::CPaintManagerUI* pm) {
    LogPrintfW(L"%s\n", "EqualizerManager::ShowSceneMenu");
    CMenuWnd* opened = OpenMenu(hwnd, button, menu, pm, kSceneMenu);
    if (!opened) return;
    if (!mDevice.IsOpen()) {
        for (const wchar_t* name : kDeviceSceneItems) SetItemEnabled(opened, name, false);
    }
    opened->ResizeMenu();
}

// One role item of the output menu for output: the tick "right.png" (18 x 18) when
// some output has the role, enabled exactly when output may take it. A null item or a
// name of no role is left alone.
void EqualizerManager::SetSubMenu(CMenuElementUI* item, const wchar_t* itemName, int output) {
    LogPrintfW(L"on %s\n", "EqualizerManager::SetSubMenu");
    if (!item || !itemName) return;
    const int role = GetOutputTypeByItem(itemName);
    if (role < 0 || role >= kRoleCount) return;
    item->SetIcon(mProfile.IsOutputTypeUsed(role) ? kUsedRoleIcon : L"");
    item->SetIconSize(kRoleIconSize, kRoleIconSize);
    item->SetEnabled(mProfile.IsOutputTypeAllowed(role, output));
}
