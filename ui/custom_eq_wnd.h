// CCustomEqWnd: the dialog of the further equaliser bands of the output being edited: 20
// rows like the main window's band rows and a curve control of their own. Row i stands for
// band i + 11 (zero-based) of a 31-band output, 250 Hz to 20 kHz by default. Its layout is
// "XML_CUSTOM_EQ".
//
//   "eq_freq_<i>", "eq_q_<i>", "eq_gain_<i>"   the row's edits (Hz, Q, dB)
//   "eq_slider_<i>"                           the gain in tenths of a dB (its range holds
//                                             every gain of the window)
//   "pt_enable_<i>"                           switches the band between its gain and 0 dB
//   "equalizer"                               the curve control (parametric dragging)
//   "btn_reset_eq"                            asks, then every row 0 dB, Q 5.8, its ISO
//                                             frequency
//   "btn_reset_custom_eq"                     asks, then every row the factory frequency
//                                             and gain, Q 5.8; disabled without factory
//                                             tables
//
// The left and right arrow keys move the focus along the rows as in the main window's band
// rows: Right from a row's frequency to the next row's, from the last frequency to the first
// Q, from the last Q to the first gain and from the last gain back to the first frequency;
// Left the other way.
//
// The rows are read and stepped as the main window's (an unreadable or out-of-range
// frequency falls back to the stored one, "k" means thousands; Q held to 0.5 to 9.0; a gain
// that is no finite number reads 0, then is held to the slider's range), and every band
// change goes through the manager's rules of a band edit (EqualizerManager::ApplyBandEdit,
// ToggleBandEnable): a bypassed output leaves its bypass, a linked partner follows, and the
// bands go to the device queued. The curve is the sum of the 20 bands' peaking responses
// (a disabled band, or every band of a bypassed output, at 0 dB) without crossover handles.
// "confirm_btn" closes with 1, "closebtn" with 0, keeping every change; the opener then
// refreshes the main window's rows, bypass text and curves. User-interface thread.
#pragma once

#include "manager/profile.h"
#include "ui/program_wnd.h"

class EqualizerManager;
class UIEqualizer;

class CCustomEqWnd : public CProgramWnd {
public:
    static constexpr int kRows = 20;
    static constexpr int kFirstBand = 11;  // the band of row 0

    // factoryFreqs and factoryGains: kRows values each for the restore (Hz and whole dB),
    // or null (then the restore is disabled); not owned, they outlive the window.
    CCustomEqWnd(EqualizerManager* manager, const int* factoryFreqs, const int* factoryGains)
        : mManager(manager), mFactoryFreqs(factoryFreqs), mFactoryGains(factoryGains) {}

    // Logs, then the rows', buttons' and curve's notifications, then the default route.
    void Notify(DuiLib::TNotifyUI& msg) override;

    // The curve shown: kCurvePoints frequencies and gains.
    const double* GetCurveFreqs() const { return mCurveFreq; }
    const double* GetCurveGains() const { return mCurveGain; }
    int GetChannel() const { return mChannel; }

protected:
    LPCTSTR GetWindowClassName() const override { return L"CustomEqWnd"; }
    std::wstring GetSkinFile() override { return L"XML_CUSTOM_EQ"; }
    void OnInitWindow() override;
    std::span<const ButtonResult> ClosingButtons() const override { return kClosing; }
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

private:
    static constexpr ButtonResult kClosing[] = {{L"confirm_btn", 1}};

    // The row of a control named prefix + number; -1 for none.
    static int RowOf(const std::wstring& name, const wchar_t* prefix);
    const EqBand& Band(int row) const;
    // The gain the row and the curve show: 0 for a disabled band or a bypassed output.
    float ShownGain(int row) const;
    int GainMinDb(int row) const;
    int GainMaxDb(int row) const;
    // The row's frequency and Q as its edits show them (the stored ones when unreadable).
    int RowFrequency(int row) const;
    float RowQ(int row) const;

    // The left and right arrow keys in the edit of column (0 frequency, 1 Q, 2 gain) of row.
    void MoveAlongRows(int column, int row, bool right);
    void OnEdit(int row);
    void OnSlider(int row);
    void StepFreq(int row, bool up);
    void StepQ(int row, bool up);
    void StepGain(int row, bool up);
    void OnEnable(int row);
    void OnCurvePoint(int index);
    void SetOutputEqReset();
    void SetOutputEqRestore();
    void Refresh(int currentRow);
    void RefreshRows();
    void UpdateEqualizer(int currentRow);

    EqualizerManager* mManager = nullptr;
    int mChannel = 0;
    bool mReady = false;
    double mCurveFreq[kCurvePoints] = {};
    double mCurveGain[kCurvePoints] = {};
    const int* mFactoryFreqs = nullptr;
    const int* mFactoryGains = nullptr;

    UIEqualizer* mEqualizer = nullptr;
    DuiLib::CEditUI* mFreq[kRows] = {};
    DuiLib::CEditUI* mQ[kRows] = {};
    DuiLib::CEditUI* mGain[kRows] = {};
    DuiLib::CSliderUI* mSlider[kRows] = {};
    DuiLib::CSButtonUI* mEnable[kRows] = {};
    DuiLib::CButtonUI* mRestore = nullptr;
};

// Opens the custom equaliser over parent for manager's current output and runs it modally;
// afterwards the main window's equaliser display shows what changed. Its result (0 or 1);
// 0, and nothing opened, when manager is null or the current output has not 31 bands
// (outputs 7 and 8 have 11). factoryFreqs and factoryGains as CCustomEqWnd's.
int ShowCustomEqWnd(HWND parent, EqualizerManager* manager, const int* factoryFreqs, const int* factoryGains);
