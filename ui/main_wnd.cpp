#include "ui/main_wnd.h"

#include <cwchar>
#include <filesystem>

#include "device/debug_log.h"
#include "platform/device_notices.h"
#include "platform/display_notices.h"
#include "platform/ini_file.h"
#include "toolkit/win_api.h"
#include "ui/auto_cal_wnd.h"
#include "ui/screen_info.h"
#include "ui/update_worker.h"

using namespace DuiLib;

CMainWnd::CMainWnd() : CProgramWnd(Lifetime::OwnedByOpener) {
    mEqualizerManager.SetMessageSink(&mMessageSink);
    mEqualizerManager.SetDialogHost(&mDialogHost);
    mMainPage.SetPaintMagager(&m_pm);
    AddVirtualWnd(L"mainpage", &mMainPage);
    m_pm.GetDPIObj()->SetAwareness(2);
}

CMainWnd::~CMainWnd() {
    // An open menu draws with this window's paint manager and reports to this window.
    if (mMenuWnd) {
        CMenuWnd::DestroyMenu();
        delete mMenuWnd;
        mMenuWnd = nullptr;
    }
    CMenuWnd::DestroyMenu();
    StopWorkers();
    SkinChangedNotices().RemoveReceiver(this);
    CResourceManager::GetInstance()->SetTextQueryInterface(nullptr);
    EndNoticeRegistrations();
    RemoveVirtualWnd(L"mainpage");
}

void CMainWnd::StopWorkers() {
    // Each owner ends its workers. The dialogs' hold the device's address: they end before
    // it can go (the calibration window goes, and joins its worker; the update windows'
    // workers are stopped and joined).
    DestroyAutoCalWnd();
    JoinUpdateWorkers();
    // The manager's end at their next request once it has closed the device.
    mEqualizerManager.StopAndJoinWorkers();
}

bool CMainWnd::CreateMainWindow() {
    return Create(nullptr, L"Pelcor DSP Audio", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 1230, 650) != nullptr;
}

void CMainWnd::SetProgramWindow(bool program) { mProgramWindow = program; }

// The screen scale is set already (CProgramWnd::InitWindow).
void CMainWnd::OnInitWindow() {
    BuildChannelPanel();
    // Neither maximised nor resized by its border.
    const LONG style = GetWindowLongW(GetHWND(), GWL_STYLE);
    SetWindowLongW(GetHWND(), GWL_STYLE, style & ~static_cast<LONG>(WS_MAXIMIZEBOX | WS_THICKFRAME));
    CResourceManager::GetInstance()->SetTextQueryInterface(this);
    LoadLanguages();
    SkinChangedNotices().AddReceiver(this);
    mDpiEdit = m_pm.FindControlAs<CEditUI>(L"edt_dpi");
    PlaceOnWidestMonitor();
    mEqualizerManager.Init(&m_pm, GetHWND());
    if (mProgramWindow) StartAsProgram();
}

void CMainWnd::PlaceOnWidestMonitor() {
    const RECT widest = CScreenInfo().GetLargestScreenRect();
    const SIZE init = m_pm.GetInitSize();
    const int scale = m_pm.GetDPIObj()->GetScale();
    ::SetWindowPos(GetHWND(), nullptr, widest.left, widest.top, init.cx * scale / 100, init.cy * scale / 100, 0);
}

void CMainWnd::StartAsProgram() {
    if (mInstanceLock.Acquire(kInstanceLockName) == platform::SingleInstanceLock::Result::AlreadyExists) {
        LogPrintfW(L"another copy of the program runs\n");
        ShowNotice(mEqualizerManager.GetMessageSink(), GetHWND(), L"${mutex_tips}");
        PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
    if (!mInstanceLock.IsHeld()) LogPrintfW(L"single-instance lock not taken: running as the first copy\n");
    mEqualizerManager.Connect(false);
    mDevNotify = platform::RegisterHidDeviceNotification(GetHWND());
    if (!mDevNotify) LogPrintfW(L"RegisterDeviceNotification\n");
    mDisplayNotify = platform::RegisterDisplayChangeNotification(GetHWND());
}

void CMainWnd::EndNoticeRegistrations() {
    if (mDevNotify) platform::UnregisterHidDeviceNotification(mDevNotify);
    if (mDisplayNotify) platform::UnregisterDisplayChangeNotification(mDisplayNotify);
    mDevNotify = 0;
    mDisplayNotify = 0;
}

bool CMainWnd::IsBusy() {
    return mEqualizerManager.IsUpdateBusy() || mLoadingWnd != nullptr || mLoadingPutOff ||
           !::IsWindowEnabled(GetHWND());
}

void CMainWnd::ApplyTestDpi() {
    if (!mDpiEdit) return;
    const std::wstring text = mDpiEdit->GetText();
    wchar_t* end = nullptr;
    const long dpi = std::wcstol(text.c_str(), &end, 10);
    // A DPI far beyond the monitors' would make every image and font enormous.
    if (text.empty() || end == text.c_str() || *end != L'\0' || dpi < kMinTestDpi || dpi > kMaxTestDpi) {
        LogPrintfW(L"btnDpi: %ls is no DPI of %d to %d\n", text.c_str(), kMinTestDpi, kMaxTestDpi);
        return;
    }
    m_pm.SetDPI(static_cast<int>(dpi));
}

int CMainWnd::Receive(SkinChangedParam param) {
    if (CControlUI* root = m_pm.FindControl(L"root")) {
        if (param.bColor) {
            root->SetBkColor(param.bkcolor);
            root->SetBkImage(L"");
        } else {
            root->SetBkColor(0);
            root->SetBkImage(param.bgimage.c_str());
        }
    }
    return 1;
}

const wchar_t* CMainWnd::QueryControlText(const wchar_t*, const wchar_t*) { return nullptr; }

LRESULT CMainWnd::OnKillFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    LogPrintfW(L"on CMainWnd DUI_MSGTYPE_KILLFOCUS\n");
    return CProgramWnd::OnKillFocus(uMsg, wParam, lParam, bHandled);
}

void CMainWnd::LoadLanguages() {
    CResourceManager* rm = CResourceManager::GetInstance();
    rm->LoadLanguage(L"lan/lan_cn.xml", L"cn_zh");
    rm->LoadLanguage(L"lan/lan_en.xml", L"en");
    // config.ini in the current directory: "lan" 0 is English, anything else Chinese.
    std::error_code ec;
    const std::wstring ini = (std::filesystem::current_path(ec) / "config.ini").wstring();
    const int lan = GetPrivateProfileIntW(L"config", L"lan", 1, ini.c_str());
    mEqualizerManager.SetFactoryEQ(GetPrivateProfileIntW(L"config", L"factoryEQ", 0, ini.c_str()));
    rm->SetLanguage(lan == 0 ? L"en" : L"cn_zh");
}

LRESULT CMainWnd::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    // Its closing notice can no longer come: a loading window would wait for ever.
    CloseLoading();
    KillTimer(kRestartTimer);
    mRestartPending = false;
    // The name is free from the moment the window has gone.
    mInstanceLock.Release();
    EndNoticeRegistrations();
    return CProgramWnd::OnDestroy(uMsg, wParam, lParam, bHandled);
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
