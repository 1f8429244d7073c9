// Connecting, the handshake and the read-back of the device's state, disconnecting, the
// processor's arrival and removal, and the connect button's looks.
//
// The read-back itself (its requests, its worker and its end notices) is the session's
// (manager/device_session.h); the callbacks (equalizer_manager_replies.cpp) apply its
// replies on the user-interface thread, before the worker's end notice arrives there.
//
// Connect opens the device, switches queued mode off, posts WM_SHOW_LOADING and starts the
// read-back worker, which asks the device for everything; the replies' records reach the
// callbacks on this thread, then the worker's end notice (manager/manager_notices.h)
// reaches OnDeviceConnected, which switches queued mode on.
#include <array>
#include <cstdint>
#include <vector>

#include "device/debug_log.h"
#include "manager/edit_values.h"
#include "manager/equalizer_manager.h"
#include "manager/manager_notices.h"
#include "manager/output_types.h"
#include "platform/clock.h"
#include "platform/messaging.h"
#include "toolkit/edit_ui.h"
#include "toolkit/sbutton_ui.h"
#include "toolkit/slider_ui.h"

namespace {

// While a firmware update holds the device, connecting, disconnecting and the plug notices
// leave it alone.
bool HeldByUpdate(const DspDevice& device) {
    const std::int32_t state = device.sys_upg_status.load();
    return state == UPG_ENTER || state == UPG_START;
}

struct Look {
    const wchar_t* text;
    DWORD textColor;
    bool selected;
};
constexpr Look kLooks[] = {
    {L"${btn_disconnected}", 0xFFFF0000, false},
    {L"${btn_connecting}", 0xFFFF0000, false},
    {L"${btn_connected}", 0xFFFFFFFF, true},
};

}  // namespace

// ---- The connect button ----

// The three looks of "btnConnect": red "${btn_disconnected}", red "${btn_connecting}",
// white and selected "${btn_connected}".
void EqualizerManager::SetConnectLook(ConnectLook look) {
    if (!mBtnConnect) return;
    const Look& l = kLooks[static_cast<int>(look)];
    mBtnConnect->SetText(l.text);
    mBtnConnect->SetTextColor(l.textColor);
    mBtnConnect->Selected(l.selected);
}

// ---- Connecting and disconnecting ----

// "click" on "btnConnect" (true), start-up and arrival (false): disconnects an open
// device (the button toggles), else opens one and starts the read-back (or, when a forced
// update waits for the device to come back, continues that update). A device that cannot
// be opened shows "${device_connect_fail}" only when showFailBox is set. A previous
// read-back worker is joined first (it has been asked to stop).
void EqualizerManager::Connect(bool showFailBox) {
    // Not while an update holds the device: in a transfer a disconnect would cut the image.
    if (IsUpdateBusy()) return;
    if (mDevice.IsOpen()) {
        Disconnect();
        return;
    }
    // The worker of an earlier read-back has been told to stop and its device is closed, so
    // it ends at once; its end notices still on their way must not judge this connection.
    mSession.Stop();
    mSession.JoinReadBack();
    // Nor may a scene or file worker of the old connection go on with the new one.
    JoinWorker();
    mSession.DropPendingReadBackNotices();

    mDevice.OpenHIDDevice();
    if (!mDevice.IsOpen()) {
        LogPrintfW(L"Can not conect usb devices, please connect devices again!\n");
        if (showFailBox) ShowNotice(mHwnd, L"${device_connect_fail}");
        SetConnectLook(ConnectLook::Disconnected);
        return;
    }
    CloseDialog(DialogHost::Window::UpdateFirmware);
    CloseDialog(DialogHost::Window::Mixer);
    LogPrintfW(L"Connect OK\uFF01\n");
    SetConnectLook(ConnectLook::Connecting);

    // A forced update restarted the device and waits for it: the update goes on, no read-back.
    if (mForceUpdating == 1 && mDialogs && mDialogs->HasForceUpdateWindow()) {
        SetConnectLook(ConnectLook::Connected);
        mDialogs->ContinueForceUpdate();
        return;
    }

    StartReadBack();
}

// Switches queued mode off, posts WM_SHOW_LOADING and starts the read-back worker (an
// earlier one stopped and joined first; its notices still on their way are dropped).
void EqualizerManager::StartReadBack() {
    mSession.Stop();
    mSession.JoinReadBack();
    mSession.DropPendingReadBackNotices();
    mDevice.DisableCmdQueue();
    PostMessage(mHwnd, WM_SHOW_LOADING, 0, 0);
    if (!mSession.StartReadBack(mProfile)) {
        PostMessage(mHwnd, WM_CLOSE_LOADING, 0, 0);
        Disconnect();
    }
}

// The program's end: closes the device (a processor still open hears that the PC leaves), so
// that every worker ends at its next request, then asks each (the read-back, the scene or file
// worker, the factory reset) to stop and joins it. The main window's tear-down calls it before
// the manager and the device link go.
void EqualizerManager::StopAndJoinWorkers() {
    mDevice.CloseHIDDevice(true);
    mSession.StopAndJoinWorkers();
}

// Closes the mixer and calibration windows, switches queued mode off, closes the device
// (telling it that the PC leaves), gives "btnConnect" its disconnected look and sets the
// live model to -1. A running read-back is asked to stop: its remaining requests and its
// wait end at once and it posts only WM_CLOSE_LOADING. Does not wait for the worker.
void EqualizerManager::Disconnect() {
    if (IsUpdateBusy()) return;
    CloseDevice();
}

// Disconnect without its guard: the removal notice's (the device has gone).
void EqualizerManager::CloseDevice() {
    // First, so that a read-back in progress ends at its next step and posts no verdict.
    mSession.Stop();
    CloseDialog(DialogHost::Window::Mixer);
    CloseDialog(DialogHost::Window::AutoCalibration);
    mDevice.DisableCmdQueue();
    mDevice.CloseHIDDevice(true);
    // A scene or file worker of this connection sends nothing more.
    mSession.ConnectionClosed();
    SetConnectLook(ConnectLook::Disconnected);
    mProfile.model = -1;
}

// WM_DEVICE_CONNECTED: every output's curve, then for a device still open in normal mode
// the connected look and queued mode on, a disconnect for a model other than 62 and
// WM_FORCE_UPDATE for MCU firmware older than 1.6. The notice of a read-back that a later
// Connect replaced changes nothing.
void EqualizerManager::OnDeviceConnected() {
    if (mSession.IsStaleReadBackNotice()) return;
    for (int ch = 0; ch < kOutputCount; ++ch) CalcChannelResponse(ch, mProfile.IsBypassed(ch));
    UpdateEqualizer(-1);
    // A device in upgrade mode stays open, queued mode off, for the firmware update window.
    if (HeldByUpdate(mDevice) || mDevice.mcu_is_normal_mode.load() != 1) return;
    if (!mDevice.IsOpen() || mProfile.model == -1) {
        Disconnect();
        return;
    }
    SetConnectLook(ConnectLook::Connected);
    mDevice.EnableCmdQueue();
    if (mProfile.model != kSupportedModel) {
        Disconnect();  // the handshake's callback has told the user
        return;
    }
    const bool old = mProfile.mainVersion < 1 || (mProfile.mainVersion == 1 && mProfile.slaveVersion < 6);
    if (old) PostMessage(mHwnd, WM_FORCE_UPDATE, 0, 0);
}

// WM_DEVICE_DISCONNECTED: Disconnect, and WM_CONNECT_FAIL: "${device_connect_fail}";
// both ignored when they come from a read-back that a later Connect replaced.
void EqualizerManager::OnReadBackDisconnected() {
    if (mSession.IsStaleReadBackNotice()) return;
    Disconnect();
}

void EqualizerManager::OnConnectFail() {
    if (mSession.IsStaleReadBackNotice()) return;
    ShowNotice(mHwnd, L"${device_connect_fail}");
}

// ---- Arrival and removal ----

// The processor arrived (the main window has tested the path): connects unless a device
// is open already.
void EqualizerManager::DevicePlugin() {
    LogPrintfW(L"DevicePlugin\n");
    if (HeldByUpdate(mDevice)) {
        LogPrintfW(L"sys_upg_status UPG_ENTER or UPG_START\n");
        return;
    }
    // Another interface or a second processor arriving must not end the connection in use.
    if (mDevice.IsOpen()) {
        LogPrintfW(L"DevicePlugin: a device is open already\n");
        return;
    }
    Connect(false);
}

// The processor was removed: disconnects and posts WM_DEVICE_PLUGOUT (not while a forced
// update waits for the device's restart).
void EqualizerManager::DevicePlugOut(const wchar_t* path) {
    LogPrintfW(L"DevicePlugOut\n");
    if (path) LogPrintfW(L"%ls\n", path);
    if (HeldByUpdate(mDevice)) {
        LogPrintfW(L"sys_upg_status UPG_ENTER or UPG_START\n");
        return;
    }
    // Also in the middle of a transfer: the device has gone, and the update ends with the
    // failure of its next step.
    CloseDevice();
    // The device restarts during a forced update: no notice.
    if (mForceUpdating != 1) PostMessage(mHwnd, WM_DEVICE_PLUGOUT, 0, 0);
}

// WM_DEVICE_PLUGOUT: the notice "${device_plugout}", unless a device is open again.
void EqualizerManager::OnPlugOutNotice() {
    if (mDevice.IsOpen()) {
        LogPrintfW(L"unplug notice: a device is open again\n");
        return;
    }
    LogPrintfW(L"DisconnectMsgThread start!\n");
    ShowNotice(mHwnd, L"${device_plugout}");
    LogPrintfW(L"DisconnectMsgThread end!\n");
}

// ---- The read-back (the session's) ----

// Body of the read-back worker: UIStatusInit, then the end notices by its result; after a
// full read it waits 1000 ms (cut short by Disconnect) before WM_DEVICE_CONNECTED.
void EqualizerManager::ReadMcuValueThread(EqualizerManager* manager) { manager->mSession.RunReadBack(manager->mProfile); }

// The handshake and, for a model-62 device in normal mode, the full read-back of the live
// configuration (63 requests), all direct on the calling thread; a request whose reply
// does not come within its time-out is sent once more. Any thread but the user-interface
// thread (it waits for the device).
int EqualizerManager::UIStatusInit() { return mSession.ReadBackLive(mProfile); }

// The read-back of stored scene 1 to 10 into its scene profile (77 requests); true when
// every request was answered (again with one repeat each). Worker threads.
bool EqualizerManager::ReadSceneStatus(std::uint8_t scene) { return mSession.ReadBackScene(scene, mProfile); }

// ---- Volume edits after a language switch ----

// The main volume and every output's trim edit written again (after a language switch).
void EqualizerManager::UpdateAllVolumeEdit() {
    LogPrintfW(L"%s\n", "EqualizerManager::UpdateAllVolumeEdit");
    LogPrintfW(L"on main volume edit change to %d dB\n", mProfile.mainVolume);
    if (mSliderMainVolume) mSliderMainVolume->SetValue(mProfile.mainVolume);
    if (mEditMainVolume) {
        // The slider keeps its place for a step it cannot show (the reset value): so does the edit.
        const int step = mSliderMainVolume ? mSliderMainVolume->GetValue() : mProfile.mainVolume;
        const bool off = mSliderMainVolume ? step == mSliderMainVolume->GetMinValue() : step <= 0;
        mEditMainVolume->SetText(off ? L"${off}" : FormatText(L"%d", step).c_str());
    }
    for (int ch = 0; ch < kOutputCount; ++ch) {
        const int dB = static_cast<int>(mProfile.channels[ch].gain);
        LogPrintfW(L"on ch volume edit change to %d dB\n", dB);
        if (!mEditChVolume[ch]) continue;
        const int minDb = mSliderChVolume[ch] ? mSliderChVolume[ch]->GetMinValue() / 10 : static_cast<int>(kMinTrimDb);
        mEditChVolume[ch]->SetText(dB == minDb ? L"${off}" : FormatText(L"%ddB", dB).c_str());
    }
}
