// The main window's message table: which window message calls which manager method or
// window action. The first row of the message runs; handled rows end the message there,
// the others let it go on to the paint manager and the default handling (which never frees
// a record: the callbacks own and free what the replies carry).
#include "device/debug_log.h"
#include "device/dsp_protocol.h"
#include "manager/manager_notices.h"
#include "manager/message_sink.h"
#include "platform/device_notices.h"
#include "platform/new_copy.h"
#include "toolkit/win_api.h"
#include "ui/loading_wnd.h"
#include "ui/main_wnd.h"

namespace {

struct MessageArgs {
    CMainWnd& wnd;
    EqualizerManager& manager;
    WPARAM wParam;
    LPARAM lParam;
    bool& handled;  // the row's value; a handler that decides by the message changes it
};

using MessageHandler = void (*)(const MessageArgs&);

struct MessageRow {
    UINT message;
    bool handled;
    MessageHandler handler;
    // The handling opens a window (a notice, a dialog): while the innermost modal loop is
    // that of a window that has gone, it waits until that loop has returned (CMainWnd::PutOff).
    bool opensWindow = false;
};
constexpr bool kOpensWindow = true;

const MessageRow kMessageRows[] = {
    // Closing (refused while busy), showing, the display's and the devices' changes.
    {WM_CLOSE, false, [](const MessageArgs& a) { a.handled = !a.wnd.OnCloseRequest(); }},
    {WM_SHOWWINDOW, false, [](const MessageArgs& a) { InvalidateRect(a.wnd.GetHWND(), nullptr, TRUE); }},
    {WM_DISPLAYCHANGE, false, [](const MessageArgs& a) { a.wnd.OnDisplayChange(); }},
    {WM_TIMER, false,
     [](const MessageArgs& a) {
         a.handled = a.wParam == CMainWnd::kRestartTimer;
         a.wnd.OnTimer(a.wParam);
     }},
    {WM_DEVICECHANGE, false, [](const MessageArgs& a) { a.handled = a.wnd.OnDeviceChange(a.wParam, a.lParam); }},

    // The device's own notices.
    {WM_DEVICE_STATUS_ABNORMAL, false, [](const MessageArgs& a) { a.wnd.OnDeviceStatusAbnormal(); }, kOpensWindow},
    {WM_DEVICE_REBOOT, false,
     [](const MessageArgs& a) {
         a.wnd.CloseLoading();
         a.manager.OnDeviceReboot(a.wParam);
     },
     kOpensWindow},
    {WM_FORCE_UPDATE, false, [](const MessageArgs& a) { a.manager.ForceUpdate(); }, kOpensWindow},

    // The device link's decoded replies; the callbacks free their records.
    {WM_DSP_VALUE, false, [](const MessageArgs& a) { a.manager.ReadDspValueCallback(a.wParam, a.lParam); }},
    {WM_MCU_VALUE, false, [](const MessageArgs& a) { a.manager.ReadMcuValueCallback(a.wParam, a.lParam); }},
    {WM_SCENE_VALUE, false, [](const MessageArgs& a) { a.manager.ReadSenceValueCallback(a.wParam, a.lParam); }},
    {WM_KTV_VALUE, false, [](const MessageArgs& a) { a.manager.ReadKtvValueCallback(a.wParam, a.lParam); }},

    // The read-back's end notices.
    {WM_CONNECT_FAIL, false, [](const MessageArgs& a) { a.manager.OnConnectFail(); }, kOpensWindow},
    {WM_DEVICE_CONNECTED, false, [](const MessageArgs& a) { a.manager.OnDeviceConnected(); }},
    {WM_DEVICE_DISCONNECTED, false, [](const MessageArgs& a) { a.manager.OnReadBackDisconnected(); }},

    // The scene and file workers: the refresh after their replies, and their end.
    {WM_WORKER_SYNC, true, [](const MessageArgs& a) { a.manager.OnWorkerSync(); }},
    {WM_WORKER_DONE, true, [](const MessageArgs& a) { a.manager.OnWorkerDone(); }},

    // The loading window of long operations (ShowLoading waits for a closed loop itself).
    {WM_SHOW_LOADING, false, [](const MessageArgs& a) { a.wnd.ShowLoading(); }},
    {WM_CLOSE_LOADING, true, [](const MessageArgs& a) { a.wnd.CloseLoading(); }},

    // The processor was unplugged.
    {WM_DEVICE_PLUGOUT, true, [](const MessageArgs& a) { a.manager.OnPlugOutNotice(); }, kOpensWindow},

    // A pop-up menu's clicked item; the window frees its record.
    {WM_MENU_CLICK, true, [](const MessageArgs& a) { a.wnd.OnMenuClick(a.wParam, a.lParam); }},
};

}  // namespace

LRESULT CMainWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    for (const MessageRow& row : kMessageRows) {
        if (row.message != uMsg) continue;
        bHandled = row.handled;
        if (row.opensWindow) {
            const auto handler = row.handler;
            const bool putOff = PutOff([handler, wParam, lParam](CMainWnd& wnd) {
                bool handled = false;
                handler(MessageArgs{wnd, wnd.mEqualizerManager, wParam, lParam, handled});
            });
            if (putOff) return 0;
        }
        row.handler(MessageArgs{*this, mEqualizerManager, wParam, lParam, bHandled});
        return 0;
    }
    return CProgramWnd::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

bool CMainWnd::PutOff(std::function<void(CMainWnd&)> call) {
    if (!DuiLib::InClosedModalLoop()) return false;
    // The window may have gone by then: it is found again by its handle.
    const HWND self = GetHWND();
    DuiLib::RunAfterClosedModalLoops([self, call = std::move(call)] {
        if (auto* wnd = dynamic_cast<CMainWnd*>(DuiLib::CWindowWnd::FromHandle(self))) call(*wnd);
    });
    return true;
}

void CMainWnd::ShowLoading() {
    CloseLoadingWnd(mLoadingWnd);
    // Shown once a closed window's loop has returned, unless WM_CLOSE_LOADING comes first.
    if (PutOff([](CMainWnd& wnd) {
            if (wnd.mLoadingPutOff) wnd.ShowLoading();
        })) {
        mLoadingPutOff = true;
        return;
    }
    mLoadingPutOff = false;
    mLoadingWnd = new CLoadingWnd(&mLoadingWnd);
    // Modal: returns once the window has closed; its loop keeps handling this window's
    // messages meanwhile (the replies, then WM_CLOSE_LOADING).
    ShowLoadingWnd(GetHWND(), mLoadingWnd);
}

void CMainWnd::CloseLoading() {
    mLoadingPutOff = false;
    CloseLoadingWnd(mLoadingWnd);
}

bool CMainWnd::OnCloseRequest() {
    // A dialog over the window, a loading window or an update holds the device and the
    // manager; the window stays until they have ended.
    if (IsBusy()) {
        LogPrintfW(L"main window: close refused while busy\n");
        return false;
    }
    mEqualizerManager.Disconnect();
    EndTipsWindow();
    if (mProgramWindow) PostQuitMessage(0);
    return true;
}

void CMainWnd::OnDisplayChange() {
    LogPrintfW(L"Message WM_DISPLAYCHANGE\n");
    if (!mProgramWindow) return;
    // A restart now would cut a firmware update or a long operation short: it waits.
    if (IsBusy()) {
        if (!mRestartPending) LogPrintfW(L"display changed while busy: the restart waits\n");
        mRestartPending = true;
        SetTimer(kRestartTimer, 1000);
        return;
    }
    Restart();
}

void CMainWnd::OnTimer(UINT_PTR id) {
    if (id != kRestartTimer || !mRestartPending || IsBusy()) return;
    Restart();
}

void CMainWnd::Restart() {
    KillTimer(kRestartTimer);
    mRestartPending = false;
    mEqualizerManager.Disconnect();
    mInstanceLock.Release();
    if (platform::StartNewCopy()) {
        PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
    // Without a new copy closing would leave the user with no program: this copy stays.
    LogPrintfW(L"display changed: the new copy did not start; this one stays\n");
    if (mInstanceLock.Acquire(kInstanceLockName) == platform::SingleInstanceLock::Result::AlreadyExists) {
        LogPrintfW(L"another copy holds the lock now: this one closes\n");
        PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
    mEqualizerManager.Connect(false);
}

bool CMainWnd::IsProcessorPath(const std::wstring& path) {
    wchar_t vendor[8], product[8];
    std::swprintf(product, 8, L"%04x", static_cast<unsigned>(VL42_PRODUCT_ID));
    std::swprintf(vendor, 8, L"%04x", static_cast<unsigned>(VL42_VENDOR_ID));
    return path.find(L"HID") != std::wstring::npos && path.find(product) != std::wstring::npos &&
           path.find(vendor) != std::wstring::npos;
}

void CMainWnd::EndTipsWindow() {
    const std::wstring tips = DuiLib::CResourceManager::GetInstance()->GetText(L"${tips}");
    HWND box = FindWindowW(nullptr, tips.c_str());
    DWORD boxProcess = 0, ownProcess = 0;
    GetWindowThreadProcessId(box, &boxProcess);
    GetWindowThreadProcessId(GetHWND(), &ownProcess);
    if (box && box != GetHWND() && boxProcess == ownProcess) EndDialog(box, 0);
}

void CMainWnd::CloseOpenNotices() {
    EndTipsWindow();
    // Titles compare without regard to case: the message boxes, the about and the noise
    // threshold windows ("msgwnd").
    DWORD ownProcess = 0;
    GetWindowThreadProcessId(GetHWND(), &ownProcess);
    HWND box = FindWindowW(nullptr, L"MsgWnd");
    DWORD process = 0;
    GetWindowThreadProcessId(box, &process);
    if (box && process == ownProcess) ::PostMessage(box, WM_CLOSE, 0, 0);
}

bool CMainWnd::OnDeviceChange(WPARAM event, LPARAM lParam) {
    if (event == platform::DBT_DEVNODES_CHANGED) {
        LogPrintfW(L"Message DBT_DEVNODES_CHANGED\n");
        return true;
    }
    if (event != platform::DBT_DEVICEARRIVAL && event != platform::DBT_DEVICEREMOVECOMPLETE) {
        LogPrintfW(L"Message %d\n", static_cast<int>(event));
        return false;
    }
    const bool arrival = event == platform::DBT_DEVICEARRIVAL;
    LogPrintfW(arrival ? L"Message DBT_DEVICEARRIVAL\n" : L"Message DBT_DEVICEREMOVECOMPLETE\n");
    // The record is this window's from the post on, whatever it says.
    const auto record = platform::TakeDeviceNotice(lParam);
    if (!record || record->dbcc_devicetype != platform::DBT_DEVTYP_DEVICEINTERFACE) return false;
    const std::wstring path = platform::DeviceNoticePath(*record);
    if (!IsProcessorPath(path)) return true;
    CloseOpenNotices();
    if (arrival) {
        mEqualizerManager.DevicePlugin();
    } else {
        mEqualizerManager.DevicePlugOut(path.c_str());
    }
    return true;
}

// Through the manager's message sink and dialog host, as its own boxes and windows. The row
// waits for a closed window's loop to return (a firmware update window the connection has
// just closed is gone by now); so does the new window after the notice, which may have been
// answered inside a loop that has closed since (the loading window's).
void CMainWnd::OnDeviceStatusAbnormal() {
    ShowNotice(mEqualizerManager.GetMessageSink(), GetHWND(), L"${device_status_unnormal}");
    const auto updateWindow = [](CMainWnd& wnd) {
        EqualizerManager& manager = wnd.mEqualizerManager;
        manager.RunDialog(
            {.window = DialogHost::Window::UpdateFirmware, .owner = wnd.GetHWND(), .device = &manager.GetDevice()});
    };
    if (PutOff(updateWindow)) return;
    updateWindow(*this);
}
