/*
 * Holds one worker slot per window kind and the transfer loop that runs on the worker thread,
 * reporting to the window only through posted messages.
 */
#include "ui/update_worker.h"

#include "device/debug_log.h"
#include "device/dsp_device.h"
#include "platform/messaging.h"

UpdateWorkerSlot& FirmwareUpdateWorker() {
    static UpdateWorkerSlot slot;
    return slot;
}

UpdateWorkerSlot& ForceUpdateWorker() {
    static UpdateWorkerSlot slot;
    return slot;
}

void JoinUpdateWorkers() {
    FirmwareUpdateWorker().StopAndJoin();
    ForceUpdateWorker().StopAndJoin();
}

void RunImageUpdate(UpdateJob* job, UINT startedMessage) {
    DspDevice& device = *job->device;
    const std::int32_t start = device.UpgradeStart(job->path.c_str());
    if (start != UPG_RESULT_OK) {
        LogPrintfW(L"UpgradeStart refused: %d\n", start);
        PostMessage(job->hwnd, WM_UPGRADE_LOAD_FAIL, static_cast<WPARAM>(start), 0);
        return;
    }
    if (startedMessage != 0) PostMessage(job->hwnd, startedMessage, 0, 0);
    // A block takes three steps; the window needs to hear only of a new percentage.
    int shown = -1;
    std::uint8_t result = 0;
    while (!job->stop.load()) {
        result = device.UpgradeStep();
        if (result > 100) break;
        // The initial -1 matches no result, so even a first 0 is posted; results 0, 0, 1 post 0
        // and 1.
        if (result != shown) {
            shown = result;
            PostMessage(job->hwnd, WM_UPGRADE_PROGRESS, result, 0);
        }
    }
    // After a stop request, result still holds the last progress, not a failure, so the done
    // message is posted.
    PostMessage(job->hwnd, result == UPG_STEP_FAILED ? WM_UPGRADE_FAIL : WM_UPGRADE_DONE, 0, 0);
}
