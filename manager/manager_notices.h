// The notices the manager and its workers post to the main window (EqualizerManager::mHwnd),
// each with wParam 0 and lParam 0 (they carry nothing to free). The main window's handling of
// each is in ui/main_wnd_messages.cpp.
#pragma once

#include "platform/win_types.h"

// The factory-reset worker: the device restarts (the loading window closes, a notice says so).
constexpr UINT WM_DEVICE_REBOOT = WM_USER + 216;
// The read-back worker: the handshake, or a request sent twice, got no reply (a notice
// "${device_connect_fail}"; WM_DEVICE_DISCONNECTED follows).
constexpr UINT WM_CONNECT_FAIL = WM_USER + 218;
// The read-back worker: every value is read and applied; EqualizerManager::OnDeviceConnected.
constexpr UINT WM_DEVICE_CONNECTED = WM_USER + 219;
// The read-back worker: the connection failed or the device went; EqualizerManager::Disconnect
// (through EqualizerManager::OnReadBackDisconnected).
constexpr UINT WM_DEVICE_DISCONNECTED = WM_USER + 221;
// EqualizerManager::OnDeviceConnected: the MCU firmware is older than 1.6.
constexpr UINT WM_FORCE_UPDATE = WM_USER + 224;
// EqualizerManager::DevicePlugOut: the processor was unplugged; the main window shows
// "${device_plugout}" unless a device is open again by then (EqualizerManager::OnPlugOutNotice).
// The notice box runs on the user-interface thread, so no worker waits for it.
constexpr UINT WM_DEVICE_PLUGOUT = WM_USER + 226;
// A scene or file worker has sent everything and the replies posted before this notice have
// been applied: the display is refreshed, or the whole-device save takes its file text
// (EqualizerManager::OnWorkerSync; the worker waits for that, a stop ends its wait).
constexpr UINT WM_WORKER_SYNC = WM_USER + 227;
// A scene or file worker has ended (after its WM_CLOSE_LOADING, or before it for the
// whole-device save, whose result box comes first): EqualizerManager::OnWorkerDone.
constexpr UINT WM_WORKER_DONE = WM_USER + 228;
// Before a long operation (Connect, the forced update, the factory reset, the file loads and
// the whole-device save): a new modal loading window, closing an old one.
constexpr UINT WM_SHOW_LOADING = WM_USER + 250;
// At the end of a long operation: the loading window closes.
constexpr UINT WM_CLOSE_LOADING = WM_USER + 251;
