#include "ui/main_wnd.h"

#include <filesystem>

#include "device/debug_log.h"
#include "platform/ini_file.h"
#include "toolkit/win_api.h"
#include "ui/message_sink_ui.h"

using namespace DuiLib;

CMainWnd::CMainWnd() : CProgramWnd(Lifetime::OwnedByOpener) {}

CMainWnd::~CMainWnd() {
    // An open menu draws with this window's paint manager and reports to this window.
    if (mMenuWnd) {
        CMenuWnd::DestroyMenu();
        delete mMenuWnd;
        mMenuWnd = nullptr;
    }
}

bool CMainWnd::CreateMainWindow() {
    return Create(nullptr, L"Pelcor DSP Audio", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 1230, 650) != nullptr;
}

void CMainWnd::OnInitWindow() {
    BuildChannelPanel();
    // Neither maximised nor resized by its border.
    const LONG style = GetWindowLongW(GetHWND(), GWL_STYLE);
    SetWindowLongW(GetHWND(), GWL_STYLE, style & ~static_cast<LONG>(WS_MAXIMIZEBOX | WS_THICKFRAME));
    LoadLanguages();
    // The manager's questions and notices are the program's own message boxes.
    InstallProgramMessageSink();
    mEqualizerManager.Init(&m_pm, GetHWND());
}

void CMainWnd::LoadLanguages() {
    CResourceManager* rm = CResourceManager::GetInstance();
    rm->LoadLanguage(L"lan/lan_cn.xml", L"cn_zh");
    rm->LoadLanguage(L"lan/lan_en.xml", L"en");
    // config.ini in the current directory: "lan" 0 is English, anything else Chinese.
    std::error_code ec;
    const std::wstring ini = (std::filesystem::current_path(ec) / "config.ini").wstring();
    rm->SetLanguage(GetPrivateProfileIntW(L"config", L"lan", 1, ini.c_str()) == 0 ? L"en" : L"cn_zh");
}

void CMainWnd::SetEndsProgram(bool ends) { mEndsProgram = ends; }

LRESULT CMainWnd::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    // Its closing notice can no longer come: a loading window would wait for ever.
    CloseLoading();
    const LRESULT result = CProgramWnd::OnDestroy(uMsg, wParam, lParam, bHandled);
    if (mEndsProgram) PostQuitMessage(0);
    return result;
}

bool CMainWnd::BuildChannelPanel() {
    auto* container = m_pm.FindControlAs<CContainerUI>(L"channel_settings");
    if (!container) {
        LogPrintfW(L"main window: no channel_settings container\n");
        return false;
    }
    CDialogBuilder builder;
    CControlUI* panel = builder.Create(kChannelPanel, nullptr, this, &m_pm, container);
    if (!panel) {
        LogPrintfW(L"main window: channel panel not built: %ls\n", builder.GetLastErrorMessage().c_str());
        return false;
    }
    m_pm.InitControls(panel, container);
    return true;
}

void CMainWnd::FocusControl(const std::wstring& name) {
    if (CControlUI* control = m_pm.FindControl(name)) control->SetFocus();
}
