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
// "confirm_btn" closes with 1, "cancel_btn" and "closebtn" with 0. User-interface thread.
#pragma once

#include "ui/program_wnd.h"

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

    explicit CNoiseThresholdWnd(EqualizerManager* manager) : mManager(manager) {}

    // Logs, then the threshold edit's notifications, then the default route.
    void Notify(DuiLib::TNotifyUI& msg) override;

    int GetInputCount() const { return mInputCount; }
    // Whether a poll has been queued and not yet answered.
    bool IsPollPending() const { return mPollPending; }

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
    void StopPolling();
    void FitHeight();

    EqualizerManager* mManager = nullptr;
    int mInputCount = 0;
    bool mStopPolling = false;
    bool mTimerRunning = false;
    bool mPollPending = false;
    DWORD mPollSentAt = 0;

    DuiLib::CEditUI* mValueEdit = nullptr;
    DuiLib::CProgressUI* mProgress[kRows] = {};
    DuiLib::CControlUI* mIn[kRows] = {};
    DuiLib::CControlUI* mNoise[kRows] = {};
    DuiLib::CControlUI* mGroup[kRows] = {};
};

// Opens the noise threshold dialog over parent for manager's live profile and device link
// and runs it modally: its result (0 or 1), 0 when it could not be opened or manager is
// null.
int ShowNoiseThresholdWnd(HWND parent, EqualizerManager* manager);
