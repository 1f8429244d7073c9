// CAutoCalWnd: the automatic acoustic calibration ("IRC") dialog. The user chooses the
// outputs, the test steps and an equaliser target, and starts; the processor measures on
// its own while the dialog's worker polls its status, shows each phase, reads each output's
// measured response and correction equaliser as the device announces them, and draws both
// on the response chart. At the end the result is applied to the device or discarded.
//
// How it runs
// -----------
//   - ShowAutoCalWnd (the main window's "btn_irc" and "advance_item_autocal") opens it
//     modally over the minimised main window and returns 1 when a result was applied or
//     discarded, or the window was closed by a disconnect (the caller then reads the device
//     back), 0 otherwise;
//   - InitWindow makes this window the device link's calibration window
//     (DspDevice::mIrcWnd): the decoders post every calibration reply here as WM_IRC_VALUE,
//     a status 0 to 12 with a plain lParam or a record 20 to 27 (device/irc_records.h);
//   - "start_auto_cal" starts the worker (AutoCalThread, through Thread), which sends the
//     test-module mask and the start, then polls: IRC_Get, a pause of 500 ms, and once the
//     window has taken that poll's status it acts on it (reads the announced output's 121
//     points or 11 bands, or posts WM_IRC_PROGRESS), then another 500 ms. The device moves
//     on at every poll, so the worker never acts on a status the window has not seen;
//   - "start_auto_cal" while running sends the stop and joins the worker; "irc_save_data"
//     and "irc_cancel_data" apply or discard a finished result once; "closebtn" asks
//     whether to apply an undecided result; the system close command (Alt+F4) stops the
//     device, discards an undecided result, joins the worker and ends the program.
//
// Threads: the window's code runs on the user-interface thread; AutoCalThread on its own.
// They share the status, the output to read, the progress and the flags as atomic values;
// the worker touches no control (it posts WM_IRC_PROGRESS). The worker's requests and the
// window's stop, apply and discard are serialised by the device link. The destructor sets
// the stop flag and joins the worker, so the worker never outlives the window object; the
// device object must outlive the window (DestroyAutoCalWnd at the program's end).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "device/irc_records.h"
#include "manager/profile.h"
#include "ui/program_wnd.h"

class DspDevice;
class EqualizerManager;
class Thread;
class UIEqualizerAc;

namespace DuiLib {
class CProgressUI;
class COptionUI;
}  // namespace DuiLib

// Messages of the calibration dialog, all with lParam 0: its worker's progress (wParam the
// value) and three outcomes nothing posts at present.
constexpr UINT WM_IRC_COMPLETED = WM_USER + 241;
constexpr UINT WM_IRC_FAILED = WM_USER + 242;
constexpr UINT WM_IRC_STOPPED = WM_USER + 243;
constexpr UINT WM_IRC_PROGRESS = WM_USER + 244;

class CAutoCalWnd : public CProgramWnd {
public:
    DUI_DECLARE_MESSAGE_MAP(CAutoCalWnd)

public:
    static constexpr int kOutputs = kOutputCount;
    static constexpr int kEffects = 9;               // "audio_effect_0" .. "audio_effect_8"
    static constexpr int kModules = 3;               // equaliser, delay, phase
    static constexpr int kSpectrumPoints = kIrcSpectrumPoints;
    static constexpr int kEqPoints = kCurvePoints;
    static constexpr DWORD kPollPauseMs = 500;       // each of the two pauses around a poll
    // How long the worker waits beyond its pause for the window to take a poll's status
    // before it goes on with the status it has (a window held up this long is stuck).
    static constexpr DWORD kStatusWaitMs = 10000;

    // profile, manager and device are the live ones (not owned); they must outlive the
    // window.
    CAutoCalWnd(Profile* profile, EqualizerManager* manager, DspDevice* device);
    ~CAutoCalWnd() override;

    // Whether the worker is still running a calibration the device has not ended (status
    // 10, 11 or 12 taken). Any thread.
    bool IsCalibrating() const { return mThreadRunning.load() && !mRunEnded.load(); }
    // Whether the worker runs at all (it ends a pause after the device's last status).
    bool IsWorkerRunning() const { return mThreadRunning.load(); }

    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

protected:
    LPCTSTR GetWindowClassName() const override { return L"AutoCalWnd"; }
    std::wstring GetSkinFile() override { return L"XML_AUTO_CAL"; }
    void OnInitWindow() override;
    // "closebtn": the closing question (the only click this handler serves itself).
    void OnClick(DuiLib::TNotifyUI& msg) override;
    // SC_CLOSE: stop, discard an undecided result, end the program.
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

private:
    // ---- Notifications ----
    void OnStartStop(DuiLib::TNotifyUI& msg);
    void OnApply(DuiLib::TNotifyUI& msg);
    void OnDiscard(DuiLib::TNotifyUI& msg);
    void OnSelectChanged(DuiLib::TNotifyUI& msg);

    // ---- Replies and the worker's messages (user-interface thread) ----
    void OnIrcValue(WPARAM wParam, LPARAM lParam);
    void OnIrcStatus(int status, LPARAM lParam);
    void OnDistance(const IrcChannelRecord& r);
    void OnEqBand(const IrcEqRecord& r);
    void OnSpectrumPoint(const IrcSpectrumRecord& r);
    // The run is over (status 10, 11, 12): start enabled, close allowed.
    void EndRun(bool hasResult);
    void ShowTips(const wchar_t* key);

    // ---- Curves ----
    // Output ch's equaliser curve: the peaking responses of its bands summed on the
    // 512-point grid (the enable flag is not consulted).
    void CalcEqCurve(int ch);
    // Output ch's measured curve from its 121 points.
    void UpdateSpectrumCurve(int ch);
    void ShowEqCurves();
    void ShowSpectrumCurves();

    // ---- The worker ----
    static void AutoCalThread(CAutoCalWnd* wnd);
    void RunCalibration();
    void ActOnStatus(int status);
    // Waits ms of program time; false when the stop flag ends the wait (or was set).
    bool Pause(DWORD ms);
    // Waits until the window has taken a status after `taken` statuses and gives that
    // status; false when the stop flag ends the wait. Past kStatusWaitMs it logs and gives
    // the status the window last saw.
    bool WaitForStatus(std::uint32_t taken, int& status);
    std::uint32_t StatusesTaken();
    void SetStopFlag();
    // Sets the stop flag, joins the worker and deletes its wrapper (nothing without one).
    void StopWorker();

    // ---- Device commands (the caller's thread, each waiting for its reply) ----
    void SendStop();
    void SendApply();
    void SendDiscard();

    Profile* mProfile;
    [[maybe_unused]] EqualizerManager* mManager;
    DspDevice* mDevice;

    EqBand mEqBands[kOutputs][kWideBandCount];
    int mEqBandCount[kOutputs];
    EqBand mSpectrum[kOutputs][kSpectrumPoints];  // gain: level in dB; freq: Hz
    double mEqCurveHz[kOutputs][kEqPoints] = {};
    double mEqCurveDb[kOutputs][kEqPoints] = {};
    double mSpectrumHz[kOutputs][kSpectrumPoints] = {};
    double mSpectrumDb[kOutputs][kSpectrumPoints] = {};
    std::uint8_t mChVisible[kOutputs];
    std::uint8_t mChHidden[kOutputs] = {};
    bool mShowEq = true;
    bool mShowSpectrum = true;

    // Set on the user-interface thread before the worker starts, read by it.
    std::atomic<std::uint16_t> mIrcCh{0};
    std::atomic<int> mIrcModel{7};
    std::atomic<int> mIrcEqMode{0};
    // Shared with the worker.
    std::atomic<int> mIrcStatus{0};
    std::atomic<std::uint8_t> mIrcReadCh{0};
    std::atomic<int> mIrcProgress{0};
    std::atomic<bool> mThreadRunning{false};
    std::atomic<bool> mStopThread{false};
    std::atomic<bool> mSkipProgress{false};
    std::atomic<bool> mRunEnded{false};  // the device ended the run (10, 11, 12 taken)
    bool mHasResult = false;
    bool mResultDecided = false;

    // The worker's waits: the stop flag and the statuses the window has taken.
    std::mutex mWaitMutex;
    std::condition_variable mWaitCond;
    std::uint32_t mStatusesTaken = 0;  // under mWaitMutex
    int mLastStatusTaken = 0;          // under mWaitMutex

    Thread* mThread = nullptr;  // owned
    HWND mOwnHwnd = nullptr;    // this window's handle, for the worker's posts

    DuiLib::CControlUI* mDistanceLabels[kOutputs] = {};
    DuiLib::COptionUI* mDisplaySpk = nullptr;
    DuiLib::COptionUI* mDisplayEq = nullptr;
    DuiLib::CProgressUI* mProgress = nullptr;
    DuiLib::CControlUI* mTips = nullptr;
    DuiLib::COptionUI* mChBoxes[kOutputs] = {};
    DuiLib::COptionUI* mEffects[kEffects] = {};
    DuiLib::COptionUI* mModules[kModules] = {};  // "irc_eq", "irc_delay", "irc_phase": bits 0, 1, 2
    DuiLib::CButtonUI* mStartBtn = nullptr;
    UIEqualizerAc* mChart = nullptr;
    DuiLib::CButtonUI* mSaveBtn = nullptr;
    DuiLib::CButtonUI* mCancelBtn = nullptr;
};

// The calibration window while it exists (set by ShowAutoCalWnd, cleared when the window
// object goes), or null. User-interface thread.
extern CAutoCalWnd* g_pAutoCalWnd;

// Opens the calibration dialog over hParent for the manager's live profile and device:
// minimises hParent, runs the modal loop (the dialog stays shown), shows hParent normally
// again and returns the loop's result (see the guide above). 0 at once when manager is
// null or the window cannot be created. When the program's quit ends the loop (the system
// close command) the window is destroyed before this returns 0, so its worker has ended
// while the manager and the device still exist.
int ShowAutoCalWnd(HWND hParent, EqualizerManager* manager);

// Closes the open calibration window with result 1 (a disconnect: the caller reads the
// device back). Nothing when none is open.
void CloseAutoCalWnd();

// Destroys the calibration window if it still exists, which stops and joins its worker
// (for a tear-down that must be sure no dialog is left before the device object goes).
void DestroyAutoCalWnd();
