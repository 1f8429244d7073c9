/*
 * Runs a modal window in which the upper twenty bands of one output are edited as rows of text
 * edits, sliders and buttons beside a response curve. User actions arrive in Notify, which picks a
 * handler; the handler settles the values and passes them to the manager, and Refresh then redraws
 * rows and curve from the manager's profile. The profile is thus the reference for what is shown,
 * while the window keeps control pointers, the output number and the last computed curve. The step
 * handlers write a new text and let OnEdit apply it, so stepped and typed values take the same
 * path.
 */
#include "manager/control_helpers.h"
#include "ui/custom_eq_wnd.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <string>
#include <string_view>

#include "device/debug_log.h"
#include "manager/edit_values.h"
#include "manager/equalizer_manager.h"
#include "manager/filter_math.h"
#include "platform/clock.h"
#include "ui/msg_wnd.h"
#include "ui/ui_equalizer.h"

using namespace DuiLib;

namespace {

// Built on the first call and kept. The grid depends on constants alone, so each later redraw can
// reuse it.
const std::array<double, kCurvePoints>& CurveGrid() {
    static const std::array<double, kCurvePoints> grid = [] {
        std::array<double, kCurvePoints> g{};
        MakeLogFrequencyGrid(kCurveSampleRateHz, kCurvePoints, g.data());
        return g;
    }();
    return grid;
}

// Whether a band can be designed as a peaking section (the design's preconditions).
bool IsDrawable(const EqBand& band) {
    // The frequency must lie strictly below half the sampling rate. A band that fails here adds
    // nothing to the summed curve but is still handed to the equalizer control.
    return band.freq > 0 && band.freq < kCurveSampleRateHz / 2.0 && std::isfinite(band.q) && band.q > 0.0f &&
           std::isfinite(band.gain);
}

bool Near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

}  // namespace

// Returns 0 when the window is not opened. The factory tables may be null; otherwise each needs at
// least kRows entries, entry 0 belonging to the first row and not to the output's first band.
int ShowCustomEqWnd(HWND parent, EqualizerManager* manager, const int* factoryFreqs, const int* factoryGains) {
    if (!manager) {
        LogPrintfW(L"ShowCustomEqWnd: no manager, not opened\n");
        return 0;
    }
    const Profile& live = manager->GetProfile();
    const int ch = live.currChannel;
    // Rows 0 to 19 stand for bands 11 to 30: an output of 11 bands has none of them.
    if (!ValidOutput(ch) || Profile::BandCapacity(ch) != kWideBandCount ||
        live.GetEqSize(ch) != kWideBandCount) {
        LogPrintfW(L"ShowCustomEqWnd: output %d has not %d bands, not opened\n", ch + 1, kWideBandCount);
        return 0;
    }
    const int result =
        CProgramWnd::OpenModal(new CCustomEqWnd(manager, factoryFreqs, factoryGains), parent, L"customeqwnd");
    // Runs whatever the result, because edits reach the manager as they are made and closing the
    // window does not take them back.
    manager->RefreshEqDisplay();
    return result;
}

void CCustomEqWnd::OnInitWindow() {
    // Fixed for the life of the window. Notify compares it with the manager's current output
    // before it acts on anything.
    mChannel = mManager->GetProfile().currChannel;
    mButtons.mMinBtn = m_pm.FindControlAs<CButtonUI>(L"minbtn");
    mButtons.mMaxBtn = m_pm.FindControlAs<CButtonUI>(L"maxbtn");
    mButtons.mRestoreBtn = m_pm.FindControlAs<CButtonUI>(L"restorebtn");
    mEqualizer = m_pm.FindControlAs<UIEqualizer>(L"equalizer");
    for (int i = 0; i < kRows; ++i) {
        mFreq[i] = m_pm.FindControlAs<CEditUI>(Indexed(L"eq_freq_%d", i));
        mQ[i] = m_pm.FindControlAs<CEditUI>(Indexed(L"eq_q_%d", i));
        mGain[i] = m_pm.FindControlAs<CEditUI>(Indexed(L"eq_gain_%d", i));
        mSlider[i] = m_pm.FindControlAs<CSliderUI>(Indexed(L"eq_slider_%d", i));
        mEnable[i] = m_pm.FindControlAs<CSButtonUI>(Indexed(L"pt_enable_%d", i));
    }
    // Without factory tables there is nothing to restore.
    mRestore = m_pm.FindControlAs<CButtonUI>(L"btn_reset_custom_eq");
    if (mRestore) mRestore->SetEnabled(mFactoryFreqs != nullptr && mFactoryGains != nullptr);
    if (mEqualizer) mEqualizer->SetDragAllDirection(true);
    // Set after the lookups, so a notification that comes earlier cannot reach a handler while
    // control pointers are still unfilled. The refresh then fills the rows without naming a
    // current one.
    mReady = true;
    Refresh(-1);
}

LRESULT CCustomEqWnd::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    mReady = false;  // the controls go with the window
    return CProgramWnd::OnDestroy(uMsg, wParam, lParam, bHandled);
}

// ---- The bands ----

const EqBand& CCustomEqWnd::Band(int row) const { return mManager->GetProfile().GetEqBands(mChannel)[kFirstBand + row]; }

// A band that is not enabled, or whose output is bypassed, shows 0 dB while its stored gain stays
// in the profile. Rows and curve both use this value, so they agree.
float CCustomEqWnd::ShownGain(int row) const {
    const EqBand& band = Band(row);
    if (band.enable != 1 || mManager->GetProfile().channels[mChannel].bypass != 0) return 0.0f;
    return band.gain;
}

int CCustomEqWnd::GainMinDb(int row) const {
    // The slider counts tenths of a dB, so a minimum of -180 means -18 dB. Without a slider the
    // general band limit applies.
    return mSlider[row] ? mSlider[row]->GetMinValue() / 10 : static_cast<int>(kMinBandGainDb);
}

int CCustomEqWnd::GainMaxDb(int row) const {
    return mSlider[row] ? mSlider[row]->GetMaxValue() / 10 : static_cast<int>(kMaxBandGainDb);
}

int CCustomEqWnd::RowFrequency(int row) const {
    const int freq = mFreq[row] ? FrequencyFromText(mFreq[row]->GetText()) : 0;
    // A number outside the range is not pulled to the nearest limit: the band keeps its stored
    // frequency. RowQ differs, as it clamps what was typed.
    return (freq >= kMinFreqHz && freq <= kMaxFreqHz) ? freq : Band(row).freq;
}

float CCustomEqWnd::RowQ(int row) const {
    if (!mQ[row]) return Band(row).q;
    // The factors of 1.0 turn the limits into doubles, since std::clamp needs three arguments of
    // one type. Text that reads as 0 becomes kMinQ.
    return static_cast<float>(std::clamp(ReadRealText(mQ[row]->GetText()), 1.0 * kMinQ, 1.0 * kMaxQ));
}

int CCustomEqWnd::RowOf(const std::wstring& name, const wchar_t* prefix) {
    const std::wstring_view view(name);
    const std::wstring_view want(prefix);
    // Takes one or two digits after the prefix, which also keeps the sum small. With prefix
    // "eq_q_", "eq_q_7" gives 7, while "eq_q_", "eq_q_x" and "eq_q_123" give -1.
    if (!view.starts_with(want) || view.size() == want.size() || view.size() > want.size() + 2) return -1;
    int row = 0;
    for (wchar_t c : view.substr(want.size())) {
        if (c < L'0' || c > L'9') return -1;
        row = row * 10 + (c - L'0');
    }
    return row < kRows ? row : -1;
}

// ---- Notifications ----

void CCustomEqWnd::Notify(TNotifyUI& msg) {
    LogPrintfW(L"Notify %ls\n", msg.sType.c_str());
    // The manager edits its current output: should that have changed, nothing here applies.
    if (mReady && msg.pSender && mManager->GetProfile().currChannel == mChannel) {
        const std::wstring name = msg.pSender->GetName();
        const std::wstring& type = msg.sType;
        int row = -1;
        const bool rowEdit = name.starts_with(L"eq_freq_") || name.starts_with(L"eq_q_") || name.starts_with(L"eq_gain_");
        // A name can match at most one of the prefixes, and the others yield -1, so the maximum is
        // the matching row or -1 when there is none.
        const int editRow = std::max({RowOf(name, L"eq_freq_"), RowOf(name, L"eq_q_"), RowOf(name, L"eq_gain_")});
        if (type == DUI_MSGTYPE_CLICK) {
            // The test itself sets row, which the handler then uses; a name with another prefix
            // leaves it at -1 and the chain goes on.
            if ((row = RowOf(name, L"pt_enable_")) >= 0) {
                OnEnable(row);
            } else if (name == L"btn_reset_eq") {
                SetOutputEqReset();
            } else if (name == L"btn_reset_custom_eq") {
                SetOutputEqRestore();
            }
        } else if ((type == DUI_MSGTYPE_VALUECHANGED || type == DUI_MSGTYPE_MOVEVALUECHANGED) &&
                   (row = RowOf(name, L"eq_slider_")) >= 0) {
            LogPrintfW(L"on eq silder %ls valuechanged index ", name.c_str());
            LogPrintfW(L"%d\n", row);
            if (mSlider[row]) LogPrintfW(L"value %d\n", mSlider[row]->GetValue());
            OnSlider(row);
        } else if (rowEdit && editRow >= 0) {
            if (type == L"valuechangedup" || type == L"valuechangeddown") {
                const bool up = type == L"valuechangedup";
                if (name.starts_with(L"eq_freq_")) StepFreq(editRow, up);
                else if (name.starts_with(L"eq_q_")) StepQ(editRow, up);
                else StepGain(editRow, up);
            } else if (type == L"valuechangedleft" || type == L"valuechangedright") {
                const bool right = type == L"valuechangedright";
                LogPrintfW(right ? L"on edit %ls DUI_MSGTYPE_VALUECHANGED_RIGHT\n"
                                 : L"on edit %ls DUI_MSGTYPE_VALUECHANGED_LEFT\n",
                           name.c_str());
                LogPrintfW(L"on eq %ls killfocus index ", name.c_str());
                LogPrintfW(L"%d\n", editRow);
                const int column = name.starts_with(L"eq_freq_") ? 0 : name.starts_with(L"eq_q_") ? 1 : 2;
                MoveAlongRows(column, editRow, right);
            } else if (type == DUI_MSGTYPE_RETURN) {
                // Enter moves through the row's frequency, Q and gain and on to the next
                // row; leaving an edit takes its value over.
                LogPrintfW(L"on edit %ls DUI_MSGTYPE_RETURN\n", name.c_str());
                // The remainder leads from the last row's gain back to the first row's frequency:
                // (19 + 1) % 20 is 0.
                CEditUI* next = name.starts_with(L"eq_freq_") ? mQ[editRow]
                                : name.starts_with(L"eq_q_")  ? mGain[editRow]
                                                              : mFreq[(editRow + 1) % kRows];
                if (next) next->SetFocus();
            } else if (type == DUI_MSGTYPE_KILLFOCUS) {
                LogPrintfW(L"on %ls DUI_MSGTYPE_KILLFOCUS\n", name.c_str());
                LogPrintfW(L"on eq %ls killfocus index ", name.c_str());
                LogPrintfW(L"%d\n", editRow);
                OnEdit(editRow);
            } else if (type == DUI_MSGTYPE_SETFOCUS) {
                LogPrintfW(L"on %ls DUI_MSGTYPE_SETFOCUS\n", name.c_str());
                LogPrintfW(L"on eq %ls setfocus index ", name.c_str());
                LogPrintfW(L"%d\n", editRow);
                // Redraws the curve alone, with this row as the current one. A full Refresh would
                // rewrite the edits from the profile and lose text not yet taken over.
                UpdateEqualizer(editRow);
            }
        } else if (type == L"equalizer_eq" && mEqualizer && msg.pSender == mEqualizer) {
            const int index = ReadIntText(mEqualizer->GetUserData());
            LogPrintfW(L"on DUI_MSGTYPE_EQUALIZERCHANGED index %d\n", index);
            OnCurvePoint(index);
        }
    }
    // The base class gets every notification, including those handled above and those that arrive
    // while the window is not ready.
    CProgramWnd::Notify(msg);
}

// The arrow keys' ring, as in the main window's band rows: every row's frequency, then
// every Q, then every gain, and round again; Right forward, Left backward. The focus loss
// takes the value over.
void CCustomEqWnd::MoveAlongRows(int column, int row, bool right) {
    constexpr int kPlaces = 3 * kRows;
    // Numbers the 60 edits column by column. Left adds 59 instead of subtracting 1, so the
    // remainder never sees a negative number: from place 0, the first frequency, it reaches 59,
    // the last gain, and Right from 59 returns to 0.
    const int place = (column * kRows + row + (right ? 1 : kPlaces - 1)) % kPlaces;
    // The order must match the column numbers Notify passes: 0 for frequency, 1 for Q and 2 for
    // gain.
    CEditUI* const* columns[] = {mFreq, mQ, mGain};
    // A row edit that the layout lacks keeps the focus where it is.
    if (CEditUI* next = columns[place / kRows][place % kRows]) next->SetFocus();
}

// ---- Edits ----

void CCustomEqWnd::OnEdit(int row) {
    const int band = kFirstBand + row;
    LogPrintfW(L"SetChEqEdit band=%d\n", band);
    const int freq = RowFrequency(row);
    // Writes back the value that will be applied, so a rejected frequency is replaced by the
    // stored one on screen even if the manager reports no change.
    SetText(mFreq[row], FormatText(L"%d", freq));
    const float q = RowQ(row);
    SetText(mQ[row], FormatText(L"%.2f", static_cast<double>(q)));
    // No finite number reads 0 ("nan" and "inf" too), then the slider's range holds it.
    bool readable = true;
    // The flag stays true when the layout has no gain edit, in which case the shown gain is used.
    const double typed = mGain[row] ? ReadRealText(mGain[row]->GetText(), &readable) : ShownGain(row);
    const double gain = std::clamp(typed, 1.0 * GainMinDb(row), 1.0 * GainMaxDb(row));
    // Text within the limits is left as typed here. "3.14" becomes "3.1" only if the edit below
    // leads to a refresh.
    if (!readable || std::fabs(gain - typed) > 0.001) SetText(mGain[row], FormatText(L"%.1f", gain));
    // The cast drops what is finer than a tenth: 2.37 dB puts the slider at 23.
    if (mSlider[row]) mSlider[row]->SetValue(static_cast<int>(gain * 10.0));
    LogPrintfW(L"freqValue(%d) ,qValue(%f) ,gainValue(%.1f)\n", freq, static_cast<double>(q), gain);
    if (mManager->ApplyBandEdit(band, freq, q, static_cast<float>(gain))) Refresh(row);
}

void CCustomEqWnd::OnSlider(int row) {
    if (!mSlider[row]) return;
    const float gain = static_cast<float>(mSlider[row]->GetValue()) / 10.0f;
    // Frequency and Q come from the row's edits and not from the profile, so text typed there but
    // not yet taken over is applied along with the slider's gain.
    const int freq = RowFrequency(row);
    const float q = RowQ(row);
    SetText(mGain[row], FormatText(L"%.1f", static_cast<double>(gain)));
    LogPrintfW(L"sliderValue (%.1f) ,freqValue(%d) ,qValue(%f) @band(%d) @ channel(%d)\n", static_cast<double>(gain),
               freq, static_cast<double>(q), kFirstBand + row, mChannel);
    if (mManager->ApplyBandEdit(kFirstBand + row, freq, q, gain)) Refresh(row);
}

void CCustomEqWnd::StepFreq(int row, bool up) {
    LogPrintfW(L"SetEqFreqUp index(%d) up(%d)\n", row, up ? 1 : 0);
    // Steps from the stored frequency, so a half-typed number in the edit is disregarded.
    const int freq = Band(row).freq;
    if ((up && freq >= kMaxFreqHz) || (!up && freq <= kMinFreqHz)) return;
    // Focus moves before the text is written. The edit that loses it runs OnEdit, whose refresh
    // rewrites every row and could wipe out the new number.
    if (mFreq[row]) mFreq[row]->SetFocus();
    SetText(mFreq[row], FormatText(L"%d", EqualizerManager::StepFreqLog(freq, up)));
    OnEdit(row);
    if (mFreq[row]) mFreq[row]->SetSelAll();
}

void CCustomEqWnd::StepQ(int row, bool up) {
    LogPrintfW(L"SetEqQUp index(%d) up(%d)\n", row, up ? 1 : 0);
    const float q = Band(row).q;
    if ((up && Near(q, kMaxQ, 0.01)) || (!up && Near(q, kMinQ, 0.01))) return;
    // The limit is tested 0.01 ahead but the step is 0.05, so the result may pass it. From 0.03
    // below kMaxQ the text overshoots by 0.02, and RowQ, called in OnEdit, brings it back to the
    // limit.
    const float next = up ? (q + 0.01f > kMaxQ ? kMaxQ : q + 0.05f) : (q - 0.01f < kMinQ ? kMinQ : q - 0.05f);
    if (mQ[row]) mQ[row]->SetFocus();
    SetText(mQ[row], FormatText(L"%.2f", static_cast<double>(next)));
    OnEdit(row);
    if (mQ[row]) mQ[row]->SetSelAll();
}

void CCustomEqWnd::StepGain(int row, bool up) {
    LogPrintfW(L"SetEqGainUp index(%d) up(%d)\n", row, up ? 1 : 0);
    // Starts from the gain on display, so a disabled band steps from 0 dB whatever its stored
    // gain. The step stops at the slider's range.
    const float gain = ShownGain(row);
    const float lo = static_cast<float>(GainMinDb(row));
    const float hi = static_cast<float>(GainMaxDb(row));
    if ((up && Near(gain, hi, 0.01)) || (!up && Near(gain, lo, 0.01))) return;
    const float next = up ? std::fmin(gain + 0.1f, hi) : std::fmax(gain - 0.1f, lo);
    SetText(mGain[row], FormatText(L"%.1f", static_cast<double>(next)));
    OnEdit(row);
    if (mGain[row]) mGain[row]->SetSelAll();
}

void CCustomEqWnd::OnEnable(int row) {
    LogPrintfW(L"OnEqEnable mEqIndex %d\n", row);
    // Hands over the gain the row displays, taken from the slider where there is one, and not the
    // gain stored in the band.
    const float shown = mSlider[row] ? static_cast<float>(mSlider[row]->GetValue()) / 10.0f : ShownGain(row);
    mManager->ToggleBandEnable(kFirstBand + row, shown);
    Refresh(-1);
}

void CCustomEqWnd::OnCurvePoint(int index) {
    LogPrintfW(L"%s cmd %d index %d\n", "EqualizerCallback", 0, index);
    // The index was read from the control's text, so it is held against both the rows here and the
    // control's own band count before it selects an element.
    if (!mEqualizer || index < 0 || index >= kRows || index >= mEqualizer->GetBandCount()) return;
    const EqBand& moved = mEqualizer->GetEqData()[index];
    // Must come before the clamps, because std::clamp lets NaN through.
    if (!std::isfinite(moved.gain) || !std::isfinite(moved.q)) return;
    const int freq = std::clamp(static_cast<int>(moved.freq), kMinFreqHz, kMaxFreqHz);
    const float q = std::clamp(moved.q, kMinQ, kMaxQ);
    const float gain = std::clamp(moved.gain, 1.0f * GainMinDb(index), 1.0f * GainMaxDb(index));
    // A hover that selects a band reports it unchanged.
    if (mManager->ApplyBandEdit(kFirstBand + index, freq, q, gain)) Refresh(index);
}

void CCustomEqWnd::SetOutputEqReset() {
    LogPrintfW(L"on %s\n", "CCustomEqWnd::SetOutputEqReset");
    // Any answer other than 1 leaves the bands untouched.
    if (CMsgWnd::MessageBox(GetHWND(), L"${tips}", L"${reset_all_eq_tips}") != 1) return;
    // Row i stands for band i + 11: 250 Hz to 20 kHz, as the main window's reset gives them.
    for (int row = 0; row < kRows; ++row)
        mManager->ApplyBandEdit(kFirstBand + row, g_IsoBandFreqs[kFirstBand + row], kDefaultQ, 0.0f, true);
    // One refresh after the loop redraws everything once instead of once for each band.
    Refresh(-1);
}

void CCustomEqWnd::SetOutputEqRestore() {
    LogPrintfW(L"on %s\n", "CCustomEqWnd::SetOutputEqRestore");
    // Checked here as well as in the button's enabled state, since the loop below reads both
    // tables without further tests.
    if (!mFactoryFreqs || !mFactoryGains) return;
    if (CMsgWnd::MessageBox(GetHWND(), L"${tips}", L"${restore_all_factory_eq_tips}") != 1) return;
    for (int row = 0; row < kRows; ++row) {
        const int freq = std::clamp(mFactoryFreqs[row], kMinFreqHz, kMaxFreqHz);
        // The table holds whole dB, limited here to what the row's slider can show. It carries no
        // Q, so each restored band gets kDefaultQ.
        const int gain = std::clamp(mFactoryGains[row], GainMinDb(row), GainMaxDb(row));
        mManager->ApplyBandEdit(kFirstBand + row, freq, kDefaultQ, static_cast<float>(gain), true);
    }
    Refresh(-1);
}

// ---- Display ----

void CCustomEqWnd::Refresh(int currentRow) {
    // The rows come first, then the curve; both read the profile afresh, so the manager must
    // already hold the new values.
    RefreshRows();
    UpdateEqualizer(currentRow);
}

void CCustomEqWnd::RefreshRows() {
    for (int row = 0; row < kRows; ++row) {
        const EqBand& band = Band(row);
        const float shown = ShownGain(row);
        if (mFreq[row]) {
            mFreq[row]->SetEnabled(true);
            SetText(mFreq[row], FormatText(L"%d", band.freq));
        }
        if (mQ[row]) {
            mQ[row]->SetEnabled(true);
            SetText(mQ[row], FormatText(L"%.2f", static_cast<double>(band.q)));
        }
        if (mGain[row]) {
            mGain[row]->SetEnabled(true);
            SetText(mGain[row], FormatText(L"%.1f", static_cast<double>(shown)));
        }
        if (mSlider[row]) {
            mSlider[row]->SetEnabled(true);
            // Truncates towards zero to tenths of a dB, so -2.37 dB becomes -23, then holds the
            // result to the slider's own range.
            mSlider[row]->SetValue(std::clamp(static_cast<int>(shown * 10.0f), mSlider[row]->GetMinValue(),
                                              mSlider[row]->GetMaxValue()));
        }
        if (mEnable[row]) {
            mEnable[row]->SetEnabled(true);
            // The button follows the shown gain and not the enable flag, so an enabled band at 0
            // dB appears unselected.
            mEnable[row]->Selected(shown != 0.0f);
        }
    }
}

void CCustomEqWnd::UpdateEqualizer(int currentRow) {
    LogPrintfW(L"UpdateEqualizer \n");
    // The difference of two DWORD tick counts stays right even if the counter wraps between them.
    const DWORD start = GetTickCount();
    EqBand shown[kRows];
    for (int row = 0; row < kRows; ++row) {
        // Works on copies, so the displayed gain can replace the stored one without changing the
        // profile.
        shown[row] = Band(row);
        shown[row].gain = ShownGain(row);
    }
    std::array<double, kCurvePoints> grid = CurveGrid();
    double section[kCurvePoints];
    // The array is a member and still holds the previous curve, so it must be cleared before the
    // sections are added.
    std::fill(std::begin(mCurveGain), std::end(mCurveGain), 0.0);
    for (const EqBand& band : shown) {
        if (!IsDrawable(band)) continue;
        CalcPeakingResponse(kCurveSampleRateHz, static_cast<double>(band.freq), static_cast<double>(band.gain),
                            static_cast<double>(band.q), grid.data(), section, kCurvePoints);
        // The sections are added point by point, as the dB gains of filters in series are. Two
        // bands giving 3 and -1 at one frequency make 2 there.
        for (int j = 0; j < kCurvePoints; ++j) mCurveGain[j] += section[j];
    }
    std::copy(grid.begin(), grid.end(), mCurveFreq);
    if (mEqualizer) {
        mEqualizer->SetEqData(shown, kRows, currentRow);
        mEqualizer->setCurEqHpLp(-1, -1);
        const int visible[1] = {1};
        // Both arrays are members and outlive this call, unlike the local section buffer.
        mEqualizer->SetCurves(mCurveFreq, mCurveGain, 1, 0, visible);
    }
    LogPrintfW(L"UpdateEqualizer 1 cost time %d ms\n", static_cast<int>(GetTickCount() - start));
}
