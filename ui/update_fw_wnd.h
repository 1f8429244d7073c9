// CUpdateFwWnd: the firmware update window. The user picks an image file with the chooser
// ("file_btn", or a focus on the empty "file_path_edt"), and "update_btn" has the
// processor updated from it by the device link's update engine on a worker
// (ui/update_worker.h); "progress" and "update_tips" follow the worker's messages.
// "closebtn" and "cancel_btn" close the window with 0; the manager's connection closes it
// with 1 (through g_pUpdateFwWnd). Its layout is "XML_UPDATE_FW".
//
// The update always takes the chooser's file (or the opener's): "file_path_edt" is
// read-only and only shows it. While the worker runs the five controls are disabled and
// the system close command (Alt+F4) is refused; idle, it ends the whole program (the
// worker, queued mode, "update_tips" and the system close: ui/update_wnd_base.h).
//
// User-interface thread only (the worker body excepted).
#pragma once

#include <string>

#include "ui/update_wnd_base.h"

class CUpdateFwWnd : public CUpdateWndBase {
public:
    DUI_DECLARE_MESSAGE_MAP(CUpdateFwWnd)

public:
    CUpdateFwWnd() : CUpdateWndBase(FirmwareUpdateWorker()) {}

    // Set by the opener before the modal loop. An image named by the opener: shown, taken for the update, and renamed to
    // "<path>_bak" once it is in (automatic mode). Empty: nothing changes.
    void SetImagePath(const std::wstring& path);

    // "update_btn": with a device open, queued mode off, "${loading_fw}", the progress at 0,
    // the worker started and the five controls disabled. Nothing without a device.
    void BeginUpdate();
    // "file_btn": the open-file dialog for the two image names (case ignored) in the
    // current directory; a chosen file is shown, focused and selected, and taken for the
    // update. A cancelled dialog changes nothing.
    void ChooseFirmwareFile();
    // The worker body: RunImageUpdate without a start message.
    static void UpdateThreadProc(UpdateJob* job);

    const std::wstring& GetFilePath() const { return mFilePath; }

    // The base handling, then the worker's messages.
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

protected:
    LPCTSTR GetWindowClassName() const override { return L"UpdateFwWnd"; }
    std::wstring GetSkinFile() override { return L"XML_UPDATE_FW"; }
    void OnInitWindow() override;
    void OnClick(DuiLib::TNotifyUI& msg) override;
    void Notify(DuiLib::TNotifyUI& msg) override;
    // The system close command as the base handles it (refused while a step runs, else the
    // program ends).
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
        return CUpdateWndBase::OnSysCommand(uMsg, wParam, lParam, bHandled);
    }
    std::span<const ButtonResult> ClosingButtons() const override { return kClosing; }

private:
    static constexpr ButtonResult kClosing[] = {{L"cancel_btn", 0}};

    void OnProgress(WPARAM percent);
    void OnDone(WPARAM);
    void OnFail(WPARAM);
    void OnLoadFail(WPARAM startResult);
    // "closebtn", "cancel_btn", "file_btn", "update_btn" and "file_path_edt".
    void EnableControls(bool enabled);

    bool mAutoMode = false;
    std::wstring mFilePath;  // the image the update takes

    DuiLib::CButtonUI* mCancelBtn = nullptr;
    DuiLib::CButtonUI* mFileBtn = nullptr;
    DuiLib::CButtonUI* mUpdateBtn = nullptr;
    DuiLib::CEditUI* mFilePathEdit = nullptr;
    DuiLib::CProgressUI* mProgress = nullptr;
};

// The window while it is open (ShowUpdateFwWnd through CProgramWnd::RunNamed), else null.
extern CUpdateFwWnd* g_pUpdateFwWnd;

// Opens the window over hParent for device (path: see SetImagePath) and runs it modally:
// 0 from its buttons, 1 when the manager's connection closed it. g_pUpdateFwWnd names it
// meanwhile, and never names a window opened after it.
int ShowUpdateFwWnd(HWND hParent, DspDevice* device, const std::wstring& path);
