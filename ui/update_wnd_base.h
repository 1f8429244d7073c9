// CUpdateWndBase: what the firmware update window (ui/update_fw_wnd.h) and the forced update
// window (ui/force_update_wnd.h) share: the device, the worker of their last step on their
// worker slot (ui/update_worker.h) with the job it shares, queued mode taken off for a step
// and given back when the engine refused a file before anything was sent, "update_tips", and
// the system close command, refused while a worker runs and ending the whole program when
// idle (ending it mid-transfer would leave the processor with half an image).
//
// A window that goes asks a worker still running to stop; the worker itself is joined later
// (its window's next step, or JoinUpdateWorkers at the program's end), since its step may
// still be blocked in the device link. User-interface thread only.
#pragma once

#include <memory>
#include <string>

#include "ui/program_wnd.h"
#include "ui/update_worker.h"

class DspDevice;

class CUpdateWndBase : public CProgramWnd {
public:
    ~CUpdateWndBase() override;

    // Set by the opener before the modal loop.
    void SetDevice(DspDevice* device) { mDevice = device; }
    // Whether the worker of the window's last step still runs.
    bool IsUpdating() const;

protected:
    explicit CUpdateWndBase(UpdateWorkerSlot& slot) : mSlot(slot) {}

    // Binds "update_tips"; from the window's OnInitWindow.
    void BindTips();
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

    // Notes whether queued mode is on and switches it off, for a step that begins.
    void TakeQueueMode();
    // Gives queued mode back when it was on as the step began and the device is still
    // open: after the engine refused the file (UPG_RESULT_NO_FILE or UPG_RESULT_BAD_IMAGE)
    // nothing reached the device.
    void GiveQueueModeBack(WPARAM startResult);
    // Starts body on the window's slot with a new job (this window, the device, path,
    // step); false (nothing runs) when no thread can start.
    bool StartWorker(const std::wstring& path, int step, UpdateWorkerSlot::Body body);
    void ShowTips(const std::wstring& text);
    // The last report of the step's worker has been handled: its body posts nothing after it
    // and only returns, so it is joined here (at most the moment its return takes). From then
    // on the window is idle, as it looks: a close or a new step is not refused.
    void EndOfStep();

    DspDevice* mDevice = nullptr;
    DuiLib::CControlUI* mUpdateTips = nullptr;

private:
    UpdateWorkerSlot& mSlot;
    bool mQueueWasOn = false;         // when the step in hand began
    std::shared_ptr<UpdateJob> mJob;  // the last worker's, shared with it
};
