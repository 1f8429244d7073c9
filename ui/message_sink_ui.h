// The manager's message boxes shown by the program's windows: CMsgWnd for notices,
// questions and boxes with labelled buttons, CMsgCheckBoxWnd for the two-choice box.
#pragma once

#include "manager/message_sink.h"

class CProgramMessageSink : public MessageSink {
public:
    // CMsgWnd::MessageBoxWithButtons; from a worker the box runs on the user-interface
    // thread while the worker waits.
    int MessageBoxWithButtons(HWND owner, const wchar_t* title, const wchar_t* text, const wchar_t* const labels[3],
                              int count) override;
    // CMsgWnd::MessageBox: 1 for its confirm button, 0 otherwise. Any thread, as above.
    int MessageBox(HWND owner, const wchar_t* title, const wchar_t* text) override;
    // ShowMsgCheckBoxWnd (ui/msg_checkbox_wnd.h). User-interface thread.
    int ShowMsgCheckBoxWnd(HWND owner, const wchar_t* title, const wchar_t* text,
                           const wchar_t* const options[2]) override;
    // The firmware update window (g_pUpdateFwWnd) and the calibration window
    // (g_pAutoCalWnd) close with 1, and so does the mixer (g_pMixerWnd). User-interface
    // thread.
    void CloseDialog(Dialog which) override;
    // ShowMixerWnd (ui/mixer_wnd.h).
    int ShowMixerWnd(HWND owner, int source, EqualizerManager* manager) override;
    // CSceneWnd::Run (ui/scene_wnd.h): the scene list, deleted after its loop.
    void ShowSceneWnd(HWND owner, int mode, EqualizerManager* manager) override;
    // g_pForceUpdateWnd and its ContinueUpdate; ShowForceUpdateWnd (ui/force_update_wnd.h).
    bool HasForceUpdateWindow() override;
    void ContinueForceUpdate() override;
    int ShowForceUpdateWnd(HWND owner, DspDevice* device, const wchar_t* mcuPath, const wchar_t* flashPath) override;
    // ShowUpdateFwWnd (ui/update_fw_wnd.h) with no image chosen.
    int ShowUpdateFwWnd(HWND owner, DspDevice* device) override;
};

// Makes the program's sink (one object for the whole run) the one the manager uses.
// Calling it again changes nothing.
void InstallProgramMessageSink();
