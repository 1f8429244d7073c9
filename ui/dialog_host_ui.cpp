/*
 * Turns the manager's window requests into calls of the program's openers, and its later close and
 * continue calls into calls on the window that is open at that time. No window is remembered here,
 * so a close or continue can come when there is none: the two global pointers this code follows
 * are tested first.
 */
#include "ui/dialog_host_ui.h"

#include <string>

#include "ui/auto_cal_wnd.h"
#include "ui/force_update_wnd.h"
#include "ui/mixer_wnd.h"
#include "ui/scene_wnd.h"
#include "ui/update_fw_wnd.h"

namespace {

// A null path becomes an empty string, because building a std::wstring from a null pointer is
// undefined behaviour.
std::wstring Text(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

int SceneListMode(DialogHost::SceneMode mode) {
    switch (mode) {
        case DialogHost::SceneMode::Load: return CSceneWnd::kLoad;
        case DialogHost::SceneMode::SaveAs: return CSceneWnd::kSaveAs;
        case DialogHost::SceneMode::Delete: return CSceneWnd::kDelete;
    }
    return -1;  // opens nothing
}

}  // namespace

int CProgramDialogHost::Run(const Request& r) {
    switch (r.window) {
        case Window::Mixer: return ::ShowMixerWnd(r.owner, r.source, r.manager);
        case Window::SceneList: return CSceneWnd::Run(r.owner, SceneListMode(r.sceneMode), r.manager);
        case Window::UpdateFirmware: return ::ShowUpdateFwWnd(r.owner, r.device, L"");
        case Window::ForceUpdate: return ::ShowForceUpdateWnd(r.owner, r.device, Text(r.mcuPath), Text(r.flashPath));
        case Window::AutoCalibration: break;
    }
    // Also the answer for a value outside the enumeration, the same as a window closed without a
    // result.
    return 0;
}

void CProgramDialogHost::Close(Window window) {
    switch (window) {
        case Window::Mixer: CloseMixerWnd(1); break;
        case Window::UpdateFirmware:
            if (g_pUpdateFwWnd) g_pUpdateFwWnd->Close(1);
            break;
        case Window::AutoCalibration: CloseAutoCalWnd(); break;
        case Window::SceneList:
        case Window::ForceUpdate: break;
    }
}

bool CProgramDialogHost::HasForceUpdateWindow() { return g_pForceUpdateWnd != nullptr; }

void CProgramDialogHost::ContinueForceUpdate() {
    if (g_pForceUpdateWnd) g_pForceUpdateWnd->ContinueUpdate();
}
