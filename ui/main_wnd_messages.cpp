// The main window's message table: which window message calls which manager method or
// window action. The first row of the message runs; handled rows end the message there,
// the others let it go on to the paint manager and the default handling (which never frees
// a record: the callbacks own and free what the replies carry).
#include "device/debug_log.h"
#include "device/dsp_protocol.h"
#include "manager/manager_notices.h"
#include "ui/loading_wnd.h"
#include "ui/main_wnd.h"

namespace {

struct MessageArgs {
    CMainWnd& wnd;
    EqualizerManager& manager;
    WPARAM wParam;
    LPARAM lParam;
};

using MessageHandler = void (*)(const MessageArgs&);

struct MessageRow {
    UINT message;
    bool handled;
    MessageHandler handler;
};

const MessageRow kMessageRows[] = {
    // The device link's decoded replies; the callbacks free their records.
    {WM_DSP_VALUE, false, [](const MessageArgs& a) { a.manager.ReadDspValueCallback(a.wParam, a.lParam); }},
    {WM_MCU_VALUE, false, [](const MessageArgs& a) { a.manager.ReadMcuValueCallback(a.wParam, a.lParam); }},
    {WM_SCENE_VALUE, false, [](const MessageArgs& a) { a.manager.ReadSenceValueCallback(a.wParam, a.lParam); }},
    {WM_KTV_VALUE, false, [](const MessageArgs& a) { a.manager.ReadKtvValueCallback(a.wParam, a.lParam); }},

    // The read-back's end notices.
    {WM_CONNECT_FAIL, false, [](const MessageArgs& a) { a.manager.OnConnectFail(); }},
    {WM_DEVICE_CONNECTED, false, [](const MessageArgs& a) { a.manager.OnDeviceConnected(); }},
    {WM_DEVICE_DISCONNECTED, false, [](const MessageArgs& a) { a.manager.OnReadBackDisconnected(); }},

    // The scene and file workers: the refresh after their replies, and their end.
    {WM_WORKER_SYNC, true, [](const MessageArgs& a) { a.manager.OnWorkerSync(); }},
    {WM_WORKER_DONE, true, [](const MessageArgs& a) { a.manager.OnWorkerDone(); }},

    // The loading window of long operations.
    {WM_SHOW_LOADING, false, [](const MessageArgs& a) { a.wnd.ShowLoading(); }},
    {WM_CLOSE_LOADING, true, [](const MessageArgs& a) { a.wnd.CloseLoading(); }},

    // The processor was unplugged.
    {WM_DEVICE_PLUGOUT, true, [](const MessageArgs& a) { a.manager.OnPlugOutNotice(); }},

    // A pop-up menu's clicked item; the window frees its record.
    {WM_MENU_CLICK, true, [](const MessageArgs& a) { a.wnd.OnMenuClick(a.wParam, a.lParam); }},
};

}  // namespace

LRESULT CMainWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    for (const MessageRow& row : kMessageRows) {
        if (row.message != uMsg) continue;
        row.handler(MessageArgs{*this, mEqualizerManager, wParam, lParam});
        bHandled = row.handled;
        return 0;
    }
    return CProgramWnd::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

void CMainWnd::ShowLoading() {
    CloseLoadingWnd(mLoadingWnd);
    mLoadingWnd = new CLoadingWnd(&mLoadingWnd);
    // Modal: returns once the window has closed; its loop keeps handling this window's
    // messages meanwhile (the replies, then WM_CLOSE_LOADING).
    ShowLoadingWnd(GetHWND(), mLoadingWnd);
}

void CMainWnd::CloseLoading() { CloseLoadingWnd(mLoadingWnd); }
