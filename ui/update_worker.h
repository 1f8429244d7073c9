// The worker threads of the two firmware update windows (ui/update_fw_wnd.h,
// ui/force_update_wnd.h) and what they share with their window.
//
// A worker never touches its window object: the window may be destroyed while a step is
// still blocked in the device link. What the worker reads lives in an UpdateJob that the
// window and the worker slot share: the stop request, the window handle it posts to (a
// post to a window that is gone fails and does nothing), the device, the image path and
// the step. The slot (device/worker_slot.h) keeps the job and the thread until the thread
// is joined, so the job outlives the worker whatever happens to the window.
//
// One slot per window kind, so at most one worker per window at a time. Start joins the
// worker that ran before (it has posted its closing message and ended, or is about to), and
// JoinUpdateWorkers, the program's tear-down hook, asks every worker to stop and waits for
// it: the main window calls it before the manager and its device link go.
//
// Everything here runs on the user-interface thread except the worker bodies and
// IsRunning (any thread).
#pragma once

#include <atomic>
#include <string>

#include "device/worker_slot.h"
#include "platform/win_types.h"

class DspDevice;

// The update windows' messages, posted by their workers with lParam 0.
constexpr UINT WM_UPGRADE_PROGRESS = WM_USER + 231;     // wParam the progress, 0 to 100
constexpr UINT WM_UPGRADE_DONE = WM_USER + 232;         // the image is in (or the worker was stopped)
constexpr UINT WM_UPGRADE_FAIL = WM_USER + 233;         // the transfer failed
constexpr UINT WM_UPGRADE_LOAD_FAIL = WM_USER + 234;    // wParam UpgradeStart's refusal, 1 to 4
constexpr UINT WM_UPGRADE_START_MCU = WM_USER + 235;    // the forced window's MCU image has started
constexpr UINT WM_UPGRADE_START_FLASH = WM_USER + 236;  // the forced window's DSP-flash image has started

struct UpdateJob : WorkerJob {
    UpdateJob(HWND window, DspDevice* link, std::wstring image, int stepNo)
        : hwnd(window), device(link), path(std::move(image)), step(stepNo) {}

    // Set by the window (its end, the tear-down); the worker reads it once per step.
    std::atomic<bool> stop{false};
    void RequestStop() { stop.store(true); }
    // Fixed before the worker starts, only read afterwards.
    const HWND hwnd;
    DspDevice* const device;
    const std::wstring path;
    const int step;  // the forced window's step (1 MCU, 2 DSP flash, 3 factory reset); 0 otherwise
};

// Runs update workers one at a time (device/worker_slot.h).
using UpdateWorkerSlot = WorkerSlot<UpdateJob>;

// The slots of the firmware update window and of the forced update window (its update and
// factory-reset workers take turns in one slot).
UpdateWorkerSlot& FirmwareUpdateWorker();
UpdateWorkerSlot& ForceUpdateWorker();

// The tear-down hook: stops and joins the workers of both windows. Call it before the
// device link they use is destroyed. Safe to call when nothing runs, and more than once.
void JoinUpdateWorkers();

// The body that both windows' image steps share: UpgradeStart on job->path (a refusal posts
// WM_UPGRADE_LOAD_FAIL with its result in wParam), then startedMessage unless it is 0, then
// UpgradeStep until the engine is done or has failed or the stop request is set, posting
// WM_UPGRADE_PROGRESS whenever the progress moves (and for the first step), and at the end
// WM_UPGRADE_FAIL for a failed transfer, else WM_UPGRADE_DONE. Worker thread.
void RunImageUpdate(UpdateJob* job, UINT startedMessage);
