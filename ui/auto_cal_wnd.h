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
//   - "start_auto_cal" starts the worker (ui/auto_cal_worker.h, on the window's worker
//     slot), which sends the test-module mask and the start, then polls and reads what the
//     device announces; the window hands it each status it takes;
//   - "start_auto_cal" while running sends the stop and joins the worker; "irc_save_data"
//     and "irc_cancel_data" apply or discard a finished result once; "closebtn" asks
//     whether to apply an undecided result; the system close command (Alt+F4) stops the
//     device, discards an undecided result, joins the worker and ends the program.
//
// Threads: the window's code runs on the user-interface thread, the worker on its own. The
// worker reads and writes only the window's CalibrationJob (never the window object nor a
// control: it posts WM_IRC_PROGRESS). The worker's requests and the window's stop, apply
// and discard are serialised by the device link. The destructor asks the worker to stop and
// joins it, so the worker never outlives the window; the device object must outlive the
// window (DestroyAutoCalWnd at the program's end).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "device/irc_records.h"
#include "manager/profile.h"
#include "ui/auto_cal_worker.h"
#include "ui/program_wnd.h"

class DspDevice;
class EqualizerManager;
class UIEqualizerAc;

namespace DuiLib {
class CProgressUI;
class COptionUI;
}  // namespace DuiLib

class CAutoCalWnd : public CProgramWnd {
public:
    DUI_DECLARE_MESSAGE_MAP(CAutoCalWnd)

public:
    static constexpr int kOutputs = kOutputCount;
    static constexpr int kEffects = 9;               // "audio_effect_0" .. "audio_effect_8"
    static constexpr int kModules = 3;               // equaliser, delay, phase
    static constexpr int kSpectrumPoints = kIrcSpectrumPoints;
    static constexpr int kEqPoints = kCurvePoints;
    static constexpr DWORD kPollPauseMs = CalibrationJob::kPollPauseMs;

    // profile, manager and device are the live ones (not owned); they must outlive the
    // window.
    CAutoCalWnd(Profile* profile, EqualizerManager* manager, DspDevice* device);
    ~CAutoCalWnd() override;

    // Whether the worker is still running a calibration the device has not ended (status
    // 10, 11 or 12 taken). Any thread once the window is initialised.
    bool IsCalibrating() const { return IsWorkerRunning() && !mRunEnded.load(); }
    // Whether the worker runs at all (it ends a pause after the device's last status).
    bool IsWorkerRunning() const { return mJob && mJob->IsRunning(); }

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
    // The worker body: a whole run on job (ui/auto_cal_worker.h, which holds its code). It
    // reads and writes only the job, never a window. Worker thread.
    static void AutoCalThread(CalibrationJob* job);
    // Stops and joins the worker in hand, then starts a run's worker on mJob with the inputs
    // chosen; false when no thread starts.
    bool StartWorker();
    // Asks the worker to stop and joins it (nothing when none has been started since).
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

    // The run's choices: the outputs, the test modules, the equaliser target (also what an
    // apply sends).
    std::uint16_t mIrcCh = 0;
    int mIrcModel = 7;
    int mIrcEqMode = 0;
    std::atomic<bool> mRunEnded{false};  // the device ended the run (10, 11, 12 taken)
    bool mHasResult = false;
    bool mResultDecided = false;

    HWND mOwnHwnd = nullptr;  // this window's handle, for the worker's posts
    // What the worker shares with the window, made at the initialisation (null before) and
    // kept for the window's life; the slot keeps it as long as its worker runs.
    std::shared_ptr<CalibrationJob> mJob;
    CalibrationWorkerSlot mThread;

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

// The calibration window while it is open (ShowAutoCalWnd through CProgramWnd::RunNamed),
// or null. User-interface thread.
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
