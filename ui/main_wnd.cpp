#include "ui/main_wnd.h"

#include "device/debug_log.h"
#include "toolkit/win_api.h"

using namespace DuiLib;

CMainWnd::CMainWnd() : CProgramWnd(Lifetime::OwnedByOpener) {}

CMainWnd::~CMainWnd() = default;

bool CMainWnd::CreateMainWindow() {
    return Create(nullptr, L"Pelcor DSP Audio", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 1230, 650) != nullptr;
}

void CMainWnd::OnInitWindow() {
    BuildChannelPanel();
    // Neither maximised nor resized by its border.
    const LONG style = GetWindowLongW(GetHWND(), GWL_STYLE);
    SetWindowLongW(GetHWND(), GWL_STYLE, style & ~static_cast<LONG>(WS_MAXIMIZEBOX | WS_THICKFRAME));
    mEqualizerManager.Init(&m_pm, GetHWND());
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
