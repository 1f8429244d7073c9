// The main window's pop-up menus: opening them at their buttons, and the table of what a
// clicked item does. Rows are tried in order; the first whose name matches the item acts.
#include <cwchar>
#include <filesystem>
#include <string>
#include <string_view>

#include "device/debug_log.h"
#include "platform/ini_file.h"
#include "toolkit/win_api.h"
#include "ui/about_wnd.h"
#include "ui/auto_cal_wnd.h"
#include "ui/main_wnd.h"
#include "ui/noise_threshold_wnd.h"
#include "ui/update_fw_wnd.h"

using namespace DuiLib;

namespace {

enum class Match { BeginsWith, Equals, EqualsIgnoringCase };

using MenuAction = void (*)(CMainWnd& wnd, const std::wstring& item);

struct MenuRow {
    const wchar_t* name;
    Match match;
    MenuAction action;
};

bool Matches(const std::wstring& item, const wchar_t* pattern, Match match) {
    const std::wstring_view want(pattern);
    switch (match) {
    case Match::BeginsWith: return std::wstring_view(item).starts_with(want);
    case Match::Equals: return item == want;
    case Match::EqualsIgnoringCase: return NameIs(std::wstring_view(item), want);
    }
    return false;
}

void SetRole(CMainWnd& wnd, const std::wstring& item) {
    wnd.GetManager().SetOutputValue(wnd.GetCurOutputIndex(), item.c_str());
}

void DoNothing(CMainWnd&, const std::wstring& item) { LogPrintfW(L"menu item %ls does nothing\n", item.c_str()); }

const MenuRow kMenuRows[] = {
    // A speaker role (or the empty one) for the output whose button opened the menu.
    {L"output_menu", Match::BeginsWith, &SetRole},
    {L"output_item", Match::BeginsWith, &SetRole},

    // The option menu.
    {L"option_item_firmware_upgrade", Match::BeginsWith,
     [](CMainWnd& wnd, const std::wstring&) { ShowUpdateFwWnd(wnd.GetHWND(), &wnd.GetManager().GetDevice(), L""); }},
    {L"option_item_reset_default", Match::BeginsWith,
     [](CMainWnd& wnd, const std::wstring&) { wnd.GetManager().ResetMcuFactoryDefault(); }},
    {L"option_item_about", Match::BeginsWith,
     [](CMainWnd& wnd, const std::wstring&) { ShowAboutWnd(wnd.GetHWND(), wnd.GetManager().GetProfile()); }},
    {L"option_item_language", Match::EqualsIgnoringCase, [](CMainWnd& wnd, const std::wstring&) { wnd.SwitchLanguage(); }},

    // The scene menu, each item by its exact name; any other scene item does nothing.
    {L"scene_item_load_scene", Match::Equals,
     [](CMainWnd& wnd, const std::wstring&) { wnd.GetManager().LoadSenceConfigFromDSP(wnd.GetHWND()); }},
    {L"scene_item_saveas_scene", Match::Equals,
     [](CMainWnd& wnd, const std::wstring&) { wnd.GetManager().SaveSenceConfigToDSP(wnd.GetHWND()); }},
    {L"scene_item_delete_scene", Match::Equals,
     [](CMainWnd& wnd, const std::wstring&) { wnd.GetManager().DeleteDSPSenceConfig(wnd.GetHWND()); }},
    {L"scene_item_load_file", Match::Equals,
     [](CMainWnd& wnd, const std::wstring&) { wnd.GetManager().LoadSenceConfigFromFile(); }},
    {L"scene_item_save_file", Match::Equals,
     [](CMainWnd& wnd, const std::wstring&) { wnd.GetManager().SaveSenceConfigToFile(); }},
    {L"scene_item_load_whole", Match::Equals,
     [](CMainWnd& wnd, const std::wstring&) { wnd.GetManager().LoadWholeConfigFromFile(); }},
    {L"scene_item_save_whole", Match::Equals,
     [](CMainWnd& wnd, const std::wstring&) { wnd.GetManager().SaveWholeConfigToFile(); }},
    {L"scene_item_", Match::BeginsWith, &DoNothing},

    // The advance menu, each item by its exact name; any other advance item does nothing.
    {L"advance_item_autocal", Match::Equals,
     [](CMainWnd& wnd, const std::wstring&) {
         if (ShowAutoCalWnd(wnd.GetHWND(), &wnd.GetManager()) != 1) return;
         // The calibration changed the device's settings: read them all back.
         LogPrintfW(L"Auto cal finished, need to sync data from dsp again!\n");
         wnd.GetManager().Disconnect();
         wnd.GetManager().Connect(false);
     }},
    {L"advance_item_mixer", Match::Equals, [](CMainWnd& wnd, const std::wstring&) { wnd.GetManager().OpenMixer(); }},
    {L"advance_item_noise_threshold", Match::Equals,
     [](CMainWnd& wnd, const std::wstring&) { ShowNoiseThresholdWnd(wnd.GetHWND(), &wnd.GetManager()); }},
    {L"advance_item_", Match::BeginsWith, &DoNothing},
};

// The text of a record's field: at most its size, even when the field is not terminated.
std::wstring Bounded(const wchar_t* field, std::size_t size) { return std::wstring(field, wcsnlen(field, size)); }

}  // namespace

void CMainWnd::ShowAdvanceMenu(CControlUI* button) {
    mEqualizerManager.ShowAdvanceMenu(GetHWND(), button, &mMenuCheckInfo, &mMenuWnd, &m_pm);
}

void CMainWnd::ShowOutputMenu(CControlUI* button, int output) {
    // The item clicked later acts on this output, whatever is being edited by then.
    mCurOutputIndex = output;
    mEqualizerManager.ShowOutputMenu(GetHWND(), button, &mMenuCheckInfo, &mMenuWnd, &m_pm, output);
}

void CMainWnd::ShowOptionMenu(CControlUI* button) {
    mEqualizerManager.ShowOptionMenu(GetHWND(), button, &mMenuCheckInfo, &mMenuWnd, &m_pm);
}

void CMainWnd::ShowSceneMenu(CControlUI* button) {
    mEqualizerManager.ShowSceneMenu(GetHWND(), button, &mMenuCheckInfo, &mMenuWnd, &m_pm);
}

LRESULT CMainWnd::OnMenuClick(WPARAM wParam, LPARAM) {
    auto* cmd = reinterpret_cast<MenuCmd*>(wParam);
    if (!cmd) return 0;
    // The record is ours: copied, then freed before anything acts (an action may run a
    // modal loop for a long time).
    const std::wstring item = Bounded(cmd->szName, std::size(cmd->szName));
    const std::wstring userData = Bounded(cmd->szUserData, std::size(cmd->szUserData));
    const std::wstring text = Bounded(cmd->szText, std::size(cmd->szText));
    CPaintManagerUI::DeletePtr(cmd);
    LogPrintfW(L"on menu click %ls\n", item.c_str());
    for (const MenuRow& row : kMenuRows) {
        if (!Matches(item, row.name, row.match)) continue;
        row.action(*this, item);
        break;
    }
    return 0;
}

void CMainWnd::SwitchLanguage() {
    // The whole path, however long the current directory is.
    std::error_code ec;
    const std::wstring ini = (std::filesystem::current_path(ec) / "config.ini").wstring();
    CResourceManager* rm = CResourceManager::GetInstance();
    const wchar_t* value = nullptr;
    if (NameIs(std::wstring_view(rm->GetLanguage()), std::wstring_view(L"cn_zh"))) {
        LogPrintfW(L"change language to en\n");
        rm->SetLanguage(L"en");
        value = L"0";
    } else {
        LogPrintfW(L"change language to cn\n");
        rm->SetLanguage(L"cn_zh");
        value = L"1";
    }
    if (ec || !WritePrivateProfileStringW(L"config", L"lan", value, ini.c_str()))
        LogPrintfW(L"change language: %ls not written\n", ini.c_str());
    InvalidateRect(GetHWND(), nullptr, FALSE);
    m_pm.NeedUpdate();
    LogPrintfW(L"change language finish\n");
    mEqualizerManager.UpdateAllVolumeEdit();
}
