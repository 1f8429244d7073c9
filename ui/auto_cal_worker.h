// The calibration dialog's worker (ui/auto_cal_wnd.h) and what it shares with its window.
//
// The worker never touches its window object: what it reads and writes lives in a
// CalibrationJob that the window and the worker slot (device/worker_slot.h) share. The
// window keeps one job for its whole life and starts each run's worker on it; the slot keeps
// the job and the thread until the thread is joined.
//
// A run (the body is CAutoCalWnd::AutoCalThread, defined in ui/auto_cal_worker.cpp): the
// test-module mask and the start, then polls: IRC_Get, a pause of kPollPauseMs, and once the
// window has taken that poll's status (TakeStatus) the worker acts on it (reads the
// announced output's 121 points or 11 bands, or posts WM_IRC_PROGRESS to the window), then
// another pause. The device moves on at every poll, so the worker never acts on a status the
// window has not seen. It ends when the status taken is 10, 11 or 12, or at the stop
// request.
//
// Threads: the window writes the inputs only while no worker runs (before a start, after a
// join); the statuses, the output to read, the progress and the flags are atomic values,
// the count of statuses taken is under the job's lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "device/worker_slot.h"
#include "platform/win_types.h"

class DspDevice;

// IRC_Ctrl operations.
namespace irc_ops {
constexpr std::uint8_t kStop = 0;
constexpr std::uint8_t kStart = 1;
constexpr std::uint8_t kApply = 2;
constexpr std::uint8_t kDiscard = 3;
}  // namespace irc_ops

// Messages of the calibration dialog, all with lParam 0: its worker's progress (wParam the
// value) and three outcomes nothing posts at present.
constexpr UINT WM_IRC_COMPLETED = WM_USER + 241;
constexpr UINT WM_IRC_FAILED = WM_USER + 242;
constexpr UINT WM_IRC_STOPPED = WM_USER + 243;
constexpr UINT WM_IRC_PROGRESS = WM_USER + 244;

struct CalibrationJob : WorkerJob {
    static constexpr DWORD kPollPauseMs = 500;  // each of the two pauses around a poll
    // How long the worker waits beyond its pause for the window to take a poll's status
    // before it goes on with the status it has (a window held up this long is stuck).
    static constexpr DWORD kStatusWaitMs = 10000;

    CalibrationJob(HWND window, DspDevice* link) : hwnd(window), device(link) {}

    // Fixed for the job's life.
    const HWND hwnd;  // the window the worker posts to
    DspDevice* const device;

    // A run's inputs, written by the window before each start.
    std::uint16_t channels = 0;  // the outputs to measure, bit 0 output 1
    int model = 0;               // the test modules: bit 0 equaliser, 1 delay, 2 phase
    int eqMode = 0;              // the equaliser target, 0 to 9

    // Written by the window as it takes the device's statuses, read by the worker.
    std::atomic<int> mIrcStatus{0};           // the status last taken (-1 for a record or out of range)
    std::atomic<std::uint8_t> mIrcReadCh{0};  // the output a status 7 or 8 announced, 0xFF for none
    std::atomic<int> mIrcProgress{0};         // the last progress a status carried
    std::atomic<bool> mSkipProgress{false};   // a status 9 was taken: its poll posts no progress

    // The window, before a start (no worker runs): a new run's state. The count of the
    // statuses taken goes on.
    void ResetForRun();
    // Asks the worker to stop: its waits end at once. Any thread.
    void RequestStop();
    bool StopRequested() const { return mStopThread.load(); }
    // The window has taken a status (after writing what it carries): counts it and wakes the
    // worker's wait for it.
    void TakeStatus(int taken);

    // The worker's waits. Pause: ms of program time; false when the stop request ends it
    // (or was set). WaitForStatus: until the window has taken a status after `taken`
    // statuses, giving that status; false at the stop request; past kStatusWaitMs it logs
    // and gives the status the window last saw.
    bool Pause(DWORD ms);
    bool WaitForStatus(std::uint32_t taken, int& seen);
    std::uint32_t StatusesTaken();

private:
    std::atomic<bool> mStopThread{false};
    std::mutex mWaitMutex;
    std::condition_variable mWaitCond;
    std::uint32_t mStatusesTaken = 0;  // under mWaitMutex
    int mLastStatusTaken = 0;          // under mWaitMutex
};

// The calibration dialog's slot: one worker at a time.
using CalibrationWorkerSlot = WorkerSlot<CalibrationJob>;

