#include "ui/force_update_wnd.h"

#include "device/debug_log.h"
#include "device/dsp_device.h"
#include "manager/manager_notices.h"
#include "platform/clock.h"
#include "platform/messaging.h"

using namespace DuiLib;

CForceUpdateWnd* g_pForceUpdateWnd = nullptr;

DUI_BEGIN_MESSAGE_MAP(CForceUpdateWnd, CUpdateWndBase)
DUI_END_MESSAGE_MAP()

namespace {

// The factory-reset worker waits this long before it sends the reset.
constexpr DWORD kFactoryResetDelayMs = 1000;

}  // namespace

int ShowForceUpdateWnd(HWND hParent, DspDevice* device, const std::wstring& mcuPath, const std::wstring& flashPath) {
    // The window closes itself with its result (1 once finished): nothing of it is read here.
    return CProgramWnd::RunNamed(g_pForceUpdateWnd, new CForceUpdateWnd, hParent, L"updatefwwnd",
                                 [&](CForceUpdateWnd& wnd) {
                                     wnd.SetDevice(device);
                                     wnd.SetImagePaths(mcuPath, flashPath);
                                 });
}

void CForceUpdateWnd::OnInitWindow() {
    mMcuFile = m_pm.FindControl(L"mcu_file");
    mFlashFile = m_pm.FindControl(L"flash_file");
    mMcuProgress = m_pm.FindControlAs<CProgressUI>(L"mcu_progress");
    mFlashProgress = m_pm.FindControlAs<CProgressUI>(L"flash_progress");
    mFactoryBox = m_pm.FindControlAs<COptionUI>(L"check_box_facotry");
    BindTips();
    mUpdateBtn = m_pm.FindControlAs<CButtonUI>(L"update_btn");
    mCancelBtn = m_pm.FindControlAs<CButtonUI>(L"cancel_btn");
}

void CForceUpdateWnd::SetImagePaths(const std::wstring& mcuPath, const std::wstring& flashPath) {
    if (!mcuPath.empty()) {
        mMcuPath = mcuPath;
        if (mMcuFile) mMcuFile->SetText(mcuPath.c_str());
    }
    if (!flashPath.empty()) {
        mFlashPath = flashPath;
        if (mFlashFile) mFlashFile->SetText(flashPath.c_str());
    }
}

void CForceUpdateWnd::SetBars(int value) {
    if (mMcuProgress) mMcuProgress->SetValue(value);
    if (mFlashProgress) mFlashProgress->SetValue(value);
}

void CForceUpdateWnd::EnableButtons(bool enabled) {
    CControlUI* const buttons[] = {mUpdateBtn, mCancelBtn, mButtons.mCloseBtn};
    for (CControlUI* b : buttons)
        if (b) b->SetEnabled(enabled);
}

const std::wstring& CForceUpdateWnd::StepPath(int step) const {
    static const std::wstring kNone;
    if (step == kMcuStep) return mMcuPath;
    if (step == kFlashStep) return mFlashPath;
    return kNone;
}

void CForceUpdateWnd::OnClick(TNotifyUI& msg) {
    if (!msg.pSender) return;
    if (msg.pSender == mButtons.mCloseBtn || msg.pSender == mCancelBtn) {
        Close(mFinished ? 1 : 0);
    } else if (msg.pSender == mUpdateBtn) {
        BeginUpdate();
    }
}

void CForceUpdateWnd::Notify(TNotifyUI& msg) {
    LogPrintfW(L"Notify %ls\n", msg.sType.c_str());
    if (msg.sType == DUI_MSGTYPE_SETFOCUS) {
        LogPrintfW(L"on %ls DUI_MSGTYPE_SETFOCUS\n", msg.pSender ? msg.pSender->GetName().c_str() : L"");
        if (msg.pSender && msg.pSender->GetName() == L"file_path_edt") return;
    }
    CProgramWnd::Notify(msg);
}

bool CForceUpdateWnd::StartStep(int step, UpdateWorkerSlot::Body body) {
    if (!StartWorker(StepPath(step), step, body)) return false;
    mReportPending = true;
    mBackBeforeReport = false;
    return true;
}

void CForceUpdateWnd::BeginUpdate() {
    LogPrintfW(L"%ls\n", L"CForceUpdateWnd::BeginUpdate");
    // A worker that has reported its step is ending: Start joins it.
    if (!mDevice || !mDevice->IsOpen() || mReportPending) return;

    int next = kNoStep;
    if (mStepFailed && (mStep == kMcuStep || mStep == kFlashStep)) {
        next = mStep;  // the image that failed, once more
    } else if (mStep == kNoStep) {
        next = kMcuStep;
    } else if (mStep == kMcuStep) {
        next = kFlashStep;
    }
    if (next == kNoStep || StepPath(next).empty()) {
        ShowTips(L"${update_no_file}");
        SetBars(0);
        return;
    }

    TakeQueueMode();
    mStep = next;
    mStepFailed = false;
    if (next == kMcuStep) {
        SetBars(0);
    } else if (mFlashProgress) {
        mFlashProgress->SetValue(0);
    }
    EnableButtons(false);
    ShowTips(next == kMcuStep ? L"${update_check_mcu}" : L"${update_check_flash}");
    if (!StartStep(next, &CForceUpdateWnd::UpdateThread)) OnStepFailed(UPG_RESULT_NO_FILE, WM_UPGRADE_LOAD_FAIL);
}

void CForceUpdateWnd::ContinueUpdate() {
    LogPrintfW(L"%ls step %d\n", L"CForceUpdateWnd::ContinueUpdate", mStep);
    // The device may be back before the report of the step that restarted it has been
    // handled (its worker was slow to post it, or the message still waits in the queue):
    // the continuation then comes right after that report.
    if (mReportPending) {
        mBackBeforeReport = true;
        return;
    }
    // The step in hand failed: the device came back without its image, so the sequence
    // waits for "update_btn" to try that image again.
    if (mStepFailed) return;
    if (mStep == kMcuStep && !mFlashPath.empty()) {
        BeginUpdate();
        return;
    }
    const bool imageStep = mStep == kMcuStep || mStep == kFlashStep;
    if (imageStep && mFactoryBox && mFactoryBox->IsSelected()) {
        ShowTips(L"${update_factory}");
        ResetMcuFactoryDefault();
        return;
    }
    // The images are in (and the reset done when it was asked for): the sequence is over, and
    // the opener reads the device back.
    if (imageStep || mStep == kFactoryStep) ShowTips(L"${update_finish}");
    mFinished = true;
    EnableButtons(true);
    mStep = kNoStep;
}

void CForceUpdateWnd::ResetMcuFactoryDefault() {
    LogPrintfW(L"%ls\n", L"CForceUpdateWnd::ResetMcuFactoryDefault");
    mStep = kFactoryStep;
    mStepFailed = false;
    EnableButtons(false);
    if (!StartStep(kFactoryStep, &CForceUpdateWnd::FactoryDefaultThread)) {
        PostMessage(WM_DEVICE_REBOOT, 1, 0);
    }
}

void CForceUpdateWnd::UpdateThread(UpdateJob* job) {
    if (job->step != kMcuStep && job->step != kFlashStep) return;
    LogPrintfW(L"CForceUpdateWnd::UpdateThread start!\n");
    RunImageUpdate(job, job->step == kMcuStep ? WM_UPGRADE_START_MCU : WM_UPGRADE_START_FLASH);
    LogPrintfW(L"CForceUpdateWnd::UpdateThread end!\n");
}

void CForceUpdateWnd::FactoryDefaultThread(UpdateJob* job) {
    LogPrintfW(L"Factory default thread start!\n");
    Sleep(kFactoryResetDelayMs);
    if (!job->stop.load()) {
        // Done only when the device acknowledged it; wParam 1 tells the window it was not.
        const bool acknowledged = job->device->MCU_Factory_Default_Ctrl();
        ::PostMessage(job->hwnd, WM_DEVICE_REBOOT, acknowledged ? 0 : 1, 0);
    }
    LogPrintfW(L"Factory default thread end!\n");
}

LRESULT CForceUpdateWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CProgramWnd::HandleMessage(uMsg, wParam, lParam);
    switch (uMsg) {
        case WM_UPGRADE_PROGRESS:
            OnUpdateProgress(wParam);
            break;
        case WM_UPGRADE_DONE:
        case WM_UPGRADE_FAIL:
        case WM_UPGRADE_LOAD_FAIL:
        case WM_UPGRADE_START_MCU:
        case WM_UPGRADE_START_FLASH:
        case WM_DEVICE_REBOOT:
            OnUpdateStatus(uMsg, wParam);
            break;
        default:
            break;
    }
    const bool stepReport = uMsg == WM_UPGRADE_DONE || uMsg == WM_UPGRADE_FAIL || uMsg == WM_UPGRADE_LOAD_FAIL ||
                            uMsg == WM_DEVICE_REBOOT;
    if (stepReport && mReportPending) {
        mReportPending = false;
        EndOfStep();
        // Posted, so that the report's text is shown before the continuation's.
        if (mBackBeforeReport) {
            mBackBeforeReport = false;
            PostMessage(WM_FORCE_UPDATE_CONTINUE, 0, 0);
        }
    }
    if (uMsg == WM_FORCE_UPDATE_CONTINUE) ContinueUpdate();
    return result;
}

void CForceUpdateWnd::OnUpdateProgress(WPARAM percent) {
    const int value = static_cast<int>(percent);
    CResourceManager* rm = CResourceManager::GetInstance();
    if (mStep == kMcuStep) {
        ShowTips(rm->Format(L"${update_progress_mcu}", value));
        if (mMcuProgress) mMcuProgress->SetValue(value);
    } else if (mStep == kFlashStep) {
        ShowTips(rm->Format(L"${update_progress_flash}", value));
        if (mFlashProgress) mFlashProgress->SetValue(value);
    }
}

void CForceUpdateWnd::OnStepFailed(WPARAM startResult, UINT message) {
    ShowTips(message == WM_UPGRADE_FAIL ? L"${update_fail}" : L"${load_fw_fail}");
    mStepFailed = true;
    EnableButtons(true);
    // An image refused before anything was sent leaves the device as it was.
    if (message == WM_UPGRADE_LOAD_FAIL) GiveQueueModeBack(startResult);
}

void CForceUpdateWnd::OnUpdateStatus(UINT message, WPARAM wParam) {
    switch (message) {
        case WM_UPGRADE_DONE:
            if (mStep == kMcuStep) ShowTips(L"${update_reboot_mcu}");
            if (mStep == kFlashStep) ShowTips(L"${update_reboot_flash}");
            break;
        case WM_UPGRADE_FAIL:
        case WM_UPGRADE_LOAD_FAIL:
            OnStepFailed(wParam, message);
            break;
        case WM_UPGRADE_START_MCU:
            ShowTips(L"${update_start_mcu}");
            break;
        case WM_UPGRADE_START_FLASH:
            ShowTips(L"${update_start_flash}");
            break;
        case WM_DEVICE_REBOOT:
            if (wParam == 0) {
                ShowTips(L"${update_factory_reboot}");  // the device restarts; its return ends the sequence
            } else {
                // The images are in; only the reset went unconfirmed.
                ShowTips(L"${factory_default_fail}");
                mFinished = true;
                mStep = kNoStep;
                EnableButtons(true);
            }
            break;
        default:
            break;
    }
}
