#include "ui/message_sink_ui.h"

#include <array>
#include <string>

#include "ui/auto_cal_wnd.h"
#include "ui/force_update_wnd.h"
#include "ui/mixer_wnd.h"
#include "ui/msg_checkbox_wnd.h"
#include "ui/msg_wnd.h"
#include "ui/scene_wnd.h"
#include "ui/update_fw_wnd.h"

namespace {

std::wstring Text(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

}  // namespace

int CProgramMessageSink::MessageBoxWithButtons(HWND owner, const wchar_t* title, const wchar_t* text,
                                               const wchar_t* const labels[3], int count) {
    std::array<std::wstring, 3> names;
    for (int i = 0; i < 3 && labels; ++i) names[i] = Text(labels[i]);
    return CMsgWnd::MessageBoxWithButtons(owner, Text(title), Text(text), names, count);
}

int CProgramMessageSink::MessageBox(HWND owner, const wchar_t* title, const wchar_t* text) {
    return CMsgWnd::MessageBox(owner, Text(title), Text(text));
}

int CProgramMessageSink::ShowMsgCheckBoxWnd(HWND owner, const wchar_t* title, const wchar_t* text,
                                            const wchar_t* const options[2]) {
    const std::wstring first = options ? Text(options[0]) : std::wstring();
    const std::wstring second = options ? Text(options[1]) : std::wstring();
    return ::ShowMsgCheckBoxWnd(owner, Text(title), Text(text), first, second);
}

void CProgramMessageSink::CloseDialog(Dialog which) {
    if (which == Dialog::Mixer) CloseMixerWnd(1);
    if (which == Dialog::UpdateFirmware && g_pUpdateFwWnd) g_pUpdateFwWnd->Close(1);
    if (which == Dialog::AutoCalibration) CloseAutoCalWnd();
}

int CProgramMessageSink::ShowMixerWnd(HWND owner, int source, EqualizerManager* manager) {
    return ::ShowMixerWnd(owner, source, manager);
}

void CProgramMessageSink::ShowSceneWnd(HWND owner, int mode, EqualizerManager* manager) {
    CSceneWnd::Run(owner, mode, manager);
}

bool CProgramMessageSink::HasForceUpdateWindow() { return g_pForceUpdateWnd != nullptr; }

void CProgramMessageSink::ContinueForceUpdate() {
    if (g_pForceUpdateWnd) g_pForceUpdateWnd->ContinueUpdate();
}

int CProgramMessageSink::ShowForceUpdateWnd(HWND owner, DspDevice* device, const wchar_t* mcuPath,
                                            const wchar_t* flashPath) {
    return ::ShowForceUpdateWnd(owner, device, Text(mcuPath), Text(flashPath));
}

int CProgramMessageSink::ShowUpdateFwWnd(HWND owner, DspDevice* device) {
    return ::ShowUpdateFwWnd(owner, device, L"");
}

void InstallProgramMessageSink() {
    static CProgramMessageSink sink;
    SetMessageSink(&sink);
}
