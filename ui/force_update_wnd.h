// CForceUpdateWnd: the forced firmware update, in steps across the processor's restarts.
// The manager writes the two built-in images to a private directory and opens the window
// with their paths (EqualizerManager::ForceUpdate). "update_btn" sends the MCU image
// (step 1); the processor restarts, and when the manager has connected it again it calls
// ContinueUpdate, which sends the DSP-flash image (step 2); after the next restart the
// next continuation resets the processor to its factory settings when
// "check_box_facotry" is ticked (step 3), and the one after that ends the sequence. Its
// layout is "XML_FORCE_UPDATE".
//
// The images go through the device link's update engine on a worker, the factory reset on
// another (ui/update_worker.h; they take turns in one slot). "closebtn" and "cancel_btn"
// close the window with 1 once the sequence has finished (mFinished), else with 0; both
// are disabled from the first step until the sequence ends or a step fails.
//
// A failed step (the engine refused the image, or the transfer failed) gives the buttons
// back: "update_btn" then tries that image again, and a continuation (the device came
// back) does not move on to the next one. While a worker runs the system close command is
// refused; idle, it ends the whole program (the workers, queued mode, "update_tips" and the
// system close: ui/update_wnd_base.h).
//
// User-interface thread only (the worker bodies excepted).
#pragma once

#include <string>

#include "ui/update_wnd_base.h"

// The window's own: the continuation of a device that came back before the report of the
// step that restarted it, posted once that report has been handled.
constexpr UINT WM_FORCE_UPDATE_CONTINUE = WM_USER + 237;

class CForceUpdateWnd : public CUpdateWndBase {
public:
    DUI_DECLARE_MESSAGE_MAP(CForceUpdateWnd)

public:
    // The steps.
    static constexpr int kNoStep = 0;
    static constexpr int kMcuStep = 1;
    static constexpr int kFlashStep = 2;
    static constexpr int kFactoryStep = 3;

    CForceUpdateWnd() : CUpdateWndBase(ForceUpdateWorker()) {}

    // Set by the opener before the modal loop. An empty path leaves its label and path
    // empty.
    void SetImagePaths(const std::wstring& mcuPath, const std::wstring& flashPath);

    // "update_btn" and the first continuation: with a device open, the next image step (the
    // MCU image first, then the DSP-flash image; after a failed step the same one again) on
    // the worker, queued mode off. With no image for that step: "${update_no_file}", both
    // bars at 0, the step unchanged. Nothing without a device or while a worker runs.
    void BeginUpdate();
    // The device is back after a restart (the manager's Connect): the flash image after the
    // MCU image, then the factory reset when it is ticked, then the end of the sequence.
    // After a failed step, nothing. Before the step's worker has reported its end (the
    // device can come back first), the continuation waits for that report.
    void ContinueUpdate();
    // Step 3: the factory-reset worker.
    void ResetMcuFactoryDefault();

    // Worker bodies.
    static void UpdateThread(UpdateJob* job);
    static void FactoryDefaultThread(UpdateJob* job);

    int GetStep() const { return mStep; }
    bool IsFinished() const { return mFinished; }

    // The base handling, then the workers' messages.
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

protected:
    LPCTSTR GetWindowClassName() const override { return L"ForceUpdateWnd"; }
    std::wstring GetSkinFile() override { return L"XML_FORCE_UPDATE"; }
    void OnInitWindow() override;
    void OnClick(DuiLib::TNotifyUI& msg) override;
    void Notify(DuiLib::TNotifyUI& msg) override;
    // The system close command as the base handles it (refused while a step runs, else the
    // program ends).
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
        return CUpdateWndBase::OnSysCommand(uMsg, wParam, lParam, bHandled);
    }

private:
    void OnUpdateProgress(WPARAM percent);
    void OnUpdateStatus(UINT message, WPARAM wParam);
    void OnStepFailed(WPARAM startResult, UINT message);
    void EnableButtons(bool enabled);
    void SetBars(int value);
    const std::wstring& StepPath(int step) const;
    // The step's worker on the window's slot; the report it owes is pending from now on.
    bool StartStep(int step, UpdateWorkerSlot::Body body);

    int mStep = kNoStep;
    bool mFinished = false;
    bool mStepFailed = false;  // the step in hand failed; update_btn tries it again
    // A worker has started and its closing report (WM_UPGRADE_DONE, WM_UPGRADE_FAIL,
    // WM_UPGRADE_LOAD_FAIL or WM_DEVICE_REBOOT) has not been handled yet.
    bool mReportPending = false;
    bool mBackBeforeReport = false;  // the device came back meanwhile
    std::wstring mMcuPath;
    std::wstring mFlashPath;

    DuiLib::CControlUI* mMcuFile = nullptr;
    DuiLib::CControlUI* mFlashFile = nullptr;
    DuiLib::CProgressUI* mMcuProgress = nullptr;
    DuiLib::CProgressUI* mFlashProgress = nullptr;
    DuiLib::COptionUI* mFactoryBox = nullptr;
    DuiLib::CButtonUI* mUpdateBtn = nullptr;
    DuiLib::CButtonUI* mCancelBtn = nullptr;
};

// The window while it is open (ShowForceUpdateWnd through CProgramWnd::RunNamed), else
// null.
extern CForceUpdateWnd* g_pForceUpdateWnd;

// Opens the window over hParent for device with the two image paths and runs it modally:
// 1 when the sequence has finished, else 0. g_pForceUpdateWnd names it meanwhile.
int ShowForceUpdateWnd(HWND hParent, DspDevice* device, const std::wstring& mcuPath, const std::wstring& flashPath);
