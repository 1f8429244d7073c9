/*
 * Runs a calibration from the worker thread and supplies the waits that keep it in step with the
 * window. Each poll makes the device report a status, which the window records in the shared job
 * through TakeStatus. The worker wakes on that, then requests the announced data or posts
 * progress. One mutex and condition variable serve both the status count and the stop request, so
 * a stop also cuts short a wait in progress.
 */
#include "ui/auto_cal_worker.h"

#include <algorithm>

#include "device/debug_log.h"
#include "device/dsp_device.h"
#include "device/irc_records.h"
#include "manager/profile.h"
#include "platform/clock.h"
#include "platform/messaging.h"
#include "ui/auto_cal_wnd.h"

namespace {

constexpr int kSpectrumRun = 9;                     // points per spectrum request
constexpr int kLastPoint = kIrcSpectrumPoints - 1;  // 120
constexpr int kLastEqBand = kIrcEqBands - 1;        // 10

void ActOnStatus(CalibrationJob& job, int status) {
    DspDevice& device = *job.device;
    // Read once so that the range check and the requests below use the same output; 0xFF, meaning
    // none, fails the check.
    const std::uint8_t ch = job.mIrcReadCh.load();
    switch (status) {
        case IRC_RET_SPEAKER_RTA_UPDATE:
            if (ch >= kOutputCount) break;
            // Both ends of a request are inclusive: 0 to 8, 9 to 17, and so on. The fourteenth
            // starts at 117 and is cut to 117 to 120. A stop is noticed between requests.
            for (int first = 0; first <= kLastPoint && !job.StopRequested(); first += kSpectrumRun) {
                const int last = std::min(first + kSpectrumRun - 1, kLastPoint);
                device.IRC_Get_Spectrum(ch, static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(last));
            }
            break;
        case IRC_RET_EQ_DATA_UPDATE:
            if (ch >= kOutputCount) break;
            device.IRC_Get_EQ(ch, 0, 5);
            if (!job.StopRequested()) device.IRC_Get_EQ(ch, 6, kLastEqBand);
            break;
        case IRC_RET_TEST_DATA_UPDATE:
            // The exchange also clears the flag, so one status 9 suppresses a single post.
            if (job.mSkipProgress.exchange(false)) break;
            [[fallthrough]];
        default: ::PostMessage(job.hwnd, WM_IRC_PROGRESS, static_cast<WPARAM>(job.mIrcProgress.load()), 0); break;
    }
}

}  // namespace

void CalibrationJob::ResetForRun() {
    mStopThread = false;
    mSkipProgress = false;
    // Without this, the final status of the previous run would end the new loop before its first
    // poll.
    mIrcStatus = 0;
}

void CalibrationJob::RequestStop() {
    {
        // The flag is atomic, but setting it under the lock keeps a waiter from missing the
        // notification between testing its condition and going to sleep.
        std::lock_guard<std::mutex> lock(mWaitMutex);
        mStopThread = true;
    }
    mWaitCond.notify_all();
}

void CalibrationJob::TakeStatus(int taken) {
    {
        std::lock_guard<std::mutex> lock(mWaitMutex);
        mLastStatusTaken = taken;
        ++mStatusesTaken;
    }
    mWaitCond.notify_all();
}

bool CalibrationJob::Pause(DWORD ms) {
    std::unique_lock<std::mutex> lock(mWaitMutex);
    platform::WaitFor(mWaitCond, lock, ms, [this] { return mStopThread.load(); });
    return !mStopThread.load();
}

bool CalibrationJob::WaitForStatus(std::uint32_t taken, int& seen) {
    std::unique_lock<std::mutex> lock(mWaitMutex);
    const bool ended =
        platform::WaitFor(mWaitCond, lock, kStatusWaitMs, [&] { return mStopThread.load() || mStatusesTaken != taken; });
    // Tested first, so a stop wins even when a status arrived too.
    if (mStopThread.load()) return false;
    if (ended) {
        seen = mLastStatusTaken;
    } else {
        LogPrintfW(L"AutoCalThread: the window has not taken the status\n");
        seen = mIrcStatus.load();
    }
    return true;
}

std::uint32_t CalibrationJob::StatusesTaken() {
    std::lock_guard<std::mutex> lock(mWaitMutex);
    return mStatusesTaken;
}

void CAutoCalWnd::AutoCalThread(CalibrationJob* job) {
    LogPrintfW(L"AutoCalThread begin\n");
    DspDevice& device = *job->device;
    device.IRC_Sel_Test_Module(static_cast<std::uint8_t>(job->model), true);
    device.IRC_Ctrl(irc_ops::kStart, job->channels, static_cast<std::uint8_t>(job->eqMode), true);
    while (job->mIrcStatus.load() != IRC_RET_TEST_DONE) {
        const int status = job->mIrcStatus.load();
        if (status == IRC_RET_TEST_FAIL || status == IRC_RET_TEST_EXIT || job->StopRequested()) break;
        // Counted before the request: a status taken during IRC_Get or the pause already differs
        // from this count, so the wait returns at once.
        const std::uint32_t taken = job->StatusesTaken();
        const bool replied = device.IRC_Get();
        if (!job->Pause(CalibrationJob::kPollPauseMs)) break;
        // The device has moved on at this poll: act on its status only once the window has
        // taken it, however long the window takes. A poll without a reply has none.
        if (replied) {
            int seen = 0;
            if (!job->WaitForStatus(taken, seen)) break;
            ActOnStatus(*job, seen);
        }
        if (!job->Pause(CalibrationJob::kPollPauseMs)) break;
    }
    LogPrintfW(L"AutoCalThread end, pwm->mIrcStatus=0x%x\n", job->mIrcStatus.load());
}
