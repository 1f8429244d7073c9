/*
 * Keeps the state of one update step: the job shared with the worker, and whether queued mode was
 * on. A step calls TakeQueueMode, then StartWorker, and EndOfStep once its last message arrives;
 * GiveQueueModeBack relies on what TakeQueueMode noted.
 */
#include "ui/update_wnd_base.h"

#include "device/debug_log.h"
#include "device/dsp_device.h"

CUpdateWndBase::~CUpdateWndBase() {
    if (mJob) mJob->RequestStop();
}

bool CUpdateWndBase::IsUpdating() const { return mJob && mJob->IsRunning(); }

void CUpdateWndBase::BindTips() { mUpdateTips = m_pm.FindControl(L"update_tips"); }

LRESULT CUpdateWndBase::OnSysCommand(UINT, WPARAM wParam, LPARAM, bool& bHandled) {
    // Windows uses the low four bits of a system command internally, so they are masked off:
    // 0xF063 still compares equal to SC_CLOSE, 0xF060.
    if ((wParam & 0xFFF0) != SC_CLOSE) {
        bHandled = false;
        return 0;
    }
    bHandled = true;
    if (IsUpdating()) {
        LogPrintfW(L"%ls: system close refused while its worker runs\n", GetWindowClassName());
        return 0;
    }
    PostQuitMessage(0);
    return 0;
}

void CUpdateWndBase::TakeQueueMode() {
    // Read before the switch-off, which would otherwise hide the earlier state.
    mQueueWasOn = mDevice->mQueueMode.load() != 0;
    mDevice->DisableCmdQueue();
}

void CUpdateWndBase::GiveQueueModeBack(WPARAM startResult) {
    const bool fileRefused = startResult == UPG_RESULT_NO_FILE || startResult == UPG_RESULT_BAD_IMAGE;
    if (fileRefused && mQueueWasOn && mDevice && mDevice->IsOpen()) mDevice->EnableCmdQueue();
}

bool CUpdateWndBase::StartWorker(const std::wstring& path, int step, UpdateWorkerSlot::Body body) {
    mJob = std::make_shared<UpdateJob>(GetHWND(), mDevice, path, step);
    if (mSlot.Start(mJob, body)) return true;
    LogPrintfW(L"%ls: the worker cannot start\n", GetWindowClassName());
    // Without a job IsUpdating is false, so a later attempt is not blocked.
    mJob.reset();
    return false;
}

void CUpdateWndBase::EndOfStep() { mSlot.Join(); }

void CUpdateWndBase::ShowTips(const std::wstring& text) {
    if (!mUpdateTips) return;
    mUpdateTips->SetText(text.c_str());
    mUpdateTips->NeedUpdate();
}
