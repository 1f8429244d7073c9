/*
 * Runs the firmware update dialog between user clicks and a worker thread. BeginUpdate hands
 * mFilePath to the worker, whose posted messages come back through HandleMessage and its table to
 * one handler per message. OnProgress leaves the step running; OnDone, OnFail and OnLoadFail end
 * it by joining the worker first and enabling the controls after.
 */
#include "ui/update_fw_wnd.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "device/debug_log.h"
#include "device/dsp_device.h"
#include "platform/codepage.h"
#include "platform/file_dialogs.h"

using namespace DuiLib;

CUpdateFwWnd* g_pUpdateFwWnd = nullptr;

namespace {

// The chooser's one entry: the two names the processor's maker gives its images.
const platform::FileFilter kFirmwareFilter{L"VL42.10_MCU_UPG.bin,VL42.10_FLASH_UPG.bin",
                                           L"VL42.10_MCU_UPG.bin;VL42.10_FLASH_UPG.bin"};

std::wstring CurrentDirectory() {
    // The error_code overload reports a failure here instead of throwing; the caller then gets an
    // empty string as the dialog's starting directory.
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::current_path(ec);
    return ec ? std::wstring() : platform::Utf8ToWide(dir.string());
}

}  // namespace

DUI_BEGIN_MESSAGE_MAP(CUpdateFwWnd, CUpdateWndBase)
DUI_END_MESSAGE_MAP()

int ShowUpdateFwWnd(HWND hParent, DspDevice* device, const std::wstring& path) {
    return CProgramWnd::RunNamed(g_pUpdateFwWnd, new CUpdateFwWnd, hParent, L"updatefwwnd", [&](CUpdateFwWnd& wnd) {
        wnd.SetDevice(device);
        wnd.SetImagePath(path);
    });
}

void CUpdateFwWnd::SetImagePath(const std::wstring& path) {
    if (path.empty()) return;
    mFilePath = path;
    mAutoMode = true;
    if (mFilePathEdit) mFilePathEdit->SetText(path.c_str());
}

void CUpdateFwWnd::OnInitWindow() {
    mCancelBtn = m_pm.FindControlAs<CButtonUI>(L"cancel_btn");
    mFileBtn = m_pm.FindControlAs<CButtonUI>(L"file_btn");
    mUpdateBtn = m_pm.FindControlAs<CButtonUI>(L"update_btn");
    mFilePathEdit = m_pm.FindControlAs<CEditUI>(L"file_path_edt");
    mProgress = m_pm.FindControlAs<CProgressUI>(L"progress");
    BindTips();
    // The path shown is never the path flashed: only the chooser and the opener set it.
    if (mFilePathEdit) mFilePathEdit->SetReadOnly(true);
}

void CUpdateFwWnd::EnableControls(bool enabled) {
    // A control the layout lacks stays null and is skipped, so the list needs no check beforehand.
    CControlUI* const controls[] = {mButtons.mCloseBtn, mCancelBtn, mFileBtn, mUpdateBtn, mFilePathEdit};
    for (CControlUI* c : controls)
        if (c) c->SetEnabled(enabled);
}

void CUpdateFwWnd::OnClick(TNotifyUI& msg) {
    // The null test matters: a button that was not found is null too, and a message without a
    // sender would otherwise match it.
    if (msg.pSender && msg.pSender == mFileBtn) {
        ChooseFirmwareFile();
    } else if (msg.pSender && msg.pSender == mUpdateBtn) {
        BeginUpdate();
    } else {
        CProgramWnd::OnClick(msg);  // "closebtn" and "cancel_btn": 0
    }
}

void CUpdateFwWnd::Notify(TNotifyUI& msg) {
    LogPrintfW(L"Notify %ls\n", msg.sType.c_str());
    if (msg.sType == DUI_MSGTYPE_SETFOCUS) {
        LogPrintfW(L"on %ls DUI_MSGTYPE_SETFOCUS\n", msg.pSender ? msg.pSender->GetName().c_str() : L"");
        // Focus on the empty field opens the chooser. With a path in it, focus does nothing more,
        // and in both cases the message stops here and does not reach the base.
        if (msg.pSender && msg.pSender == mFilePathEdit) {
            if (mFilePathEdit->GetText().empty()) ChooseFirmwareFile();
            return;
        }
    }
    CProgramWnd::Notify(msg);
}

void CUpdateFwWnd::ChooseFirmwareFile() {
    platform::FileDialogRequest request;
    request.owner = GetHWND();
    request.filters = {kFirmwareFilter};
    request.initialDirectory = CurrentDirectory();
    request.initialFile = mFilePath;
    const std::wstring chosen = platform::ShowOpenFileDialog(request);
    // An empty result leaves the earlier path and the field's text as they were.
    if (chosen.empty()) return;
    LogPrintfW(L"Upg_GetOpenFileName %ls ok\n", chosen.c_str());
    mFilePath = chosen;
    if (!mFilePathEdit) return;
    // The text goes in before the focus: Notify opens the chooser when this field gains focus
    // while empty, so the reverse order could bring the dialog up again.
    mFilePathEdit->SetText(chosen.c_str());
    mFilePathEdit->SetFocus();
    mFilePathEdit->SetSelAll();
}

void CUpdateFwWnd::BeginUpdate() {
    LogPrintfW(L"%ls\n", L"CUpdateFwWnd::BeginUpdate");
    // These checks come before any change, so a refused click leaves queued mode, tips and
    // progress alone. TakeQueueMode relies on them, as it uses mDevice without a check of its own.
    if (!mDevice || !mDevice->IsOpen() || IsUpdating()) return;
    TakeQueueMode();
    ShowTips(L"${loading_fw}");
    if (mProgress) mProgress->SetValue(0);
    if (!StartWorker(mFilePath, 0, &CUpdateFwWnd::UpdateThreadProc)) {
        // No worker exists to post the failure, so the handler is called directly.
        // UPG_RESULT_NO_FILE is one of the two results for which GiveQueueModeBack restores queued
        // mode.
        OnLoadFail(UPG_RESULT_NO_FILE);
        return;
    }
    // Disabling after the start is still in time: the worker's messages are posted, so their
    // handlers run only once this thread is back in its message loop, and cannot enable the
    // controls before this line.
    EnableControls(false);
}

void CUpdateFwWnd::UpdateThreadProc(UpdateJob* job) {
    LogPrintfW(L"UpdateThreadProc start!\n");
    RunImageUpdate(job, 0);
    LogPrintfW(L"UpdateThreadProc end!\n");
}

LRESULT CUpdateFwWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // The base sees every message first and its result is what is returned; the handlers below
    // return nothing and cannot change it.
    const LRESULT result = CProgramWnd::HandleMessage(uMsg, wParam, lParam);
    struct Row {
        UINT message;
        void (CUpdateFwWnd::*handler)(WPARAM);
    };
    static constexpr Row kRows[] = {
        {WM_UPGRADE_PROGRESS, &CUpdateFwWnd::OnProgress},
        {WM_UPGRADE_DONE, &CUpdateFwWnd::OnDone},
        {WM_UPGRADE_FAIL, &CUpdateFwWnd::OnFail},
        {WM_UPGRADE_LOAD_FAIL, &CUpdateFwWnd::OnLoadFail},
    };
    for (const Row& row : kRows) {
        if (row.message == uMsg) {
            (this->*row.handler)(wParam);
            break;
        }
    }
    return result;
}

void CUpdateFwWnd::OnProgress(WPARAM percent) {
    // A wParam of 37 shows "37%" and sets the bar to 37.
    ShowTips(std::to_wstring(static_cast<unsigned>(percent)) + L"%");
    if (mProgress) mProgress->SetValue(static_cast<int>(percent));
}

void CUpdateFwWnd::OnDone(WPARAM) {
    EndOfStep();
    EnableControls(true);
    ShowTips(L"${update_ok}");
    // Only a path from SetImagePath turns this mode on. With "fw.bin" the file becomes
    // "fw.bin_bak"; a failed rename is logged and the success text stays.
    if (mAutoMode) {
        const std::string from = platform::WideToUtf8(mFilePath);
        const std::string to = from + "_bak";
        if (std::rename(from.c_str(), to.c_str()) != 0) LogPrintfW(L"rename to %ls_bak failed\n", mFilePath.c_str());
    }
}

void CUpdateFwWnd::OnFail(WPARAM) {
    EndOfStep();
    EnableControls(true);
    ShowTips(L"${update_fail}");
}

// Reached by the worker's posted refusal or straight from BeginUpdate; startResult decides whether
// queued mode returns.
void CUpdateFwWnd::OnLoadFail(WPARAM startResult) {
    EndOfStep();
    EnableControls(true);
    ShowTips(L"${load_fw_fail}");
    // Nothing reached the device for a file it never saw: its queued mode comes back.
    GiveQueueModeBack(startResult);
}
