// CNoiseThresholdWnd: the modal dialog of the processor's input noise threshold, with the
// live noise level of each input channel of the current source. Its layout is
// "XML_NOISE_THRESHOLD"; it is created with the name "msgwnd", so the main window's
// handling of the processor's arrival and removal closes it (with 0) as it closes a
// message box.
//
// The threshold: "value_edt" shows the live profile's noiseThreshold as "%ddBu", or
// "${off}" at -61 (off). Enter or leaving the edit takes its text (the whole number at its
// start; the "${off}" text reads -61); the up and down keys (in the edit, the wheel over it,
// or reaching the window itself) step it by 1 dB. Each change is held to -61 to -40,
// stored in the profile and sent (Input_Ch_Threshold_Ctrl, queued) at once; closing keeps
// it whatever the result.
//
// The levels: the window is the device link's noise window (DspDevice::mNoiseWnd, cleared
// again when the window goes). While the device is open it polls the levels of inputs 0 to
// count - 1 (Get_Input_Noise, queued) every 500 ms of program time (timer 4112), but never
// while an earlier poll is still unanswered, for at most the queued read's time-out; a
// source without inputs is never polled. Each reply shows its inputs: "noise_%d" as
// " %.1f", "progress_%d" the level cut toward zero. Rows beyond the source's input count
// ("in_%d", "prg_group_%d") are hidden and the window is shorter by their height.
//
// The polling worker: GetInputNoiseThread, which nothing in the program starts
// (StartInputNoiseThread does, for tests and tools), queues the same level request every
// 1000 ms of program time on a thread of its own until polling stops. Polling stops when
// the window closes by any road; "closebtn" also joins the worker and lets it go at once,
// and the window's end joins it at the latest, so the worker never outlives the window.
//
// "confirm_btn" closes with 1, "cancel_btn" and "closebtn" with 0. User-interface thread,
// except the worker body.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "device/worker_slot.h"
#include "ui/program_wnd.h"

class DspDevice;
class EqualizerManager;
struct DspInputNoiseRecord;

class CNoiseThresholdWnd : public CProgramWnd {
public:
    static constexpr int kRows = 6;                   // input rows of the layout
    static constexpr int kRowHeight = 40;             // layout units of a row
    static constexpr UINT_PTR kPollTimerId = 4112;
    static constexpr UINT kPollPeriodMs = 500;
    static constexpr int kThresholdOff = -61;         // the threshold switched off
    static constexpr int kThresholdMax = -40;
    static constexpr DWORD kWorkerPeriodMs = 1000;  // the polling worker's period

    explicit CNoiseThresholdWnd(EqualizerManager* manager) : mManager(manager) {}
    // Stops and joins the polling worker if it still runs.
    ~CNoiseThresholdWnd() override;

    // Logs, then the threshold edit's notifications, then the default route.
    void Notify(DuiLib::TNotifyUI& msg) override;

    int GetInputCount() const { return mInputCount; }
    // Whether a poll has been queued and not yet answered.
    bool IsPollPending() const { return mPollPending; }

    // Starts the polling worker over this open window: it queues Get_Input_Noise for inputs
    // 0 to count - 1 (nothing for a source without inputs) at once and then every
    // kWorkerPeriodMs, until polling stops. False, and nothing started, when a worker
    // already exists, the window is not open or is closing, or no thread can be made.
    bool StartInputNoiseThread();
    // Whether a polling worker has been started and not yet joined.
    bool HasInputNoiseThread() const { return mThread.Holds(); }

protected:
    LPCTSTR GetWindowClassName() const override { return L"NoiseThresholdWnd"; }
    std::wstring GetSkinFile() override { return L"XML_NOISE_THRESHOLD"; }
    void OnInitWindow() override;
    void OnClick(DuiLib::TNotifyUI& msg) override;
    // The poll timer, the level replies, and the up and down keys that reach the window.
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

private:
    void Poll();
    void ShowLevels(const DspInputNoiseRecord& record);
    // The edit's text as a threshold (before it is held to the range).
    int ReadThreshold() const;
    // Holds value to the range, shows, stores and sends it; with keepFocus the edit takes
    // the focus with its whole text selected (not while the focus is leaving it).
    void TakeThreshold(int value, bool keepFocus);
    void ShowThreshold(int value);
    // Stops the timer and asks the worker to stop (without waiting for it).
    void StopPolling();
    // StopPolling, then waits for the worker to end and lets it go.
    void StopWorker();
    void FitHeight();

    // What the polling worker reads: the device link and the last input, fixed before it
    // starts, and the stop request, under its lock so that a worker about to wait cannot
    // miss it.
    struct PollJob : WorkerJob {
        PollJob(DspDevice* link, int last) : device(link), lastInput(last) {}
        DspDevice* const device;
        const int lastInput;
        std::mutex mutex;
        std::condition_variable wake;
        bool stop = false;  // under mutex
        void RequestStop();
    };
    // The worker body; worker thread.
    static void GetInputNoiseThread(PollJob* job);

    EqualizerManager* mManager = nullptr;
    int mInputCount = 0;
    bool mStopPolling = false;  // set when the window closes: no poll, no worker from then on
    bool mOpen = false;  // from the end of the initialisation to the window's end
    bool mTimerRunning = false;
    bool mPollPending = false;
    DWORD mPollSentAt = 0;

    DuiLib::CEditUI* mValueEdit = nullptr;
    DuiLib::CProgressUI* mProgress[kRows] = {};
    DuiLib::CControlUI* mIn[kRows] = {};
    DuiLib::CControlUI* mNoise[kRows] = {};
    DuiLib::CControlUI* mGroup[kRows] = {};
    // Last: its worker is joined before anything else of the window goes.
    WorkerSlot<PollJob> mThread;
};

// Opens the noise threshold dialog over parent for manager's live profile and device link
// and runs it modally: its result (0 or 1), 0 when it could not be opened or manager is
// null.
int ShowNoiseThresholdWnd(HWND parent, EqualizerManager* manager);
