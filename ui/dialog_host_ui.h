// The windows the manager opens, run by the program's own openers: ShowMixerWnd
// (ui/mixer_wnd.h), CSceneWnd::Run (ui/scene_wnd.h), ShowUpdateFwWnd (ui/update_fw_wnd.h)
// and ShowForceUpdateWnd (ui/force_update_wnd.h); closed through the windows' globals. The
// main window owns one and hands it to its manager.
#pragma once

#include "manager/dialog_host.h"

class CProgramDialogHost : public DialogHost {
public:
    // The mixer of the request's source for its manager; the scene list in its mode for its
    // manager, deleted after its loop; the firmware update window for its device with no
    // image chosen; the forced-update window for its device and the two image paths. The
    // calibration window is not run here (0).
    int Run(const Request& request) override;
    // The firmware update window (g_pUpdateFwWnd), the mixer (g_pMixerWnd) and the
    // calibration window (g_pAutoCalWnd) close with 1; the others are not closed here.
    void Close(Window window) override;
    // g_pForceUpdateWnd and its ContinueUpdate.
    bool HasForceUpdateWindow() override;
    void ContinueForceUpdate() override;
};
