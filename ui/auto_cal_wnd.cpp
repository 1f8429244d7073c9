/*
 * Runs an automatic calibration on the device and shows what it measures as equaliser and spectrum
 * curves. OnStartStop gathers the chosen outputs, modules and effect, and StartWorker copies them
 * into mJob for a worker thread. The device's replies come back as window messages, which
 * OnIrcValue turns into status, progress and curve updates. The window and the worker share mJob,
 * whose inputs are rewritten only after the previous worker has been joined. A finished run leaves
 * a result that is applied or discarded from the buttons or on closing; mHasResult and
 * mResultDecided record where that decision stands.
 */
#include "ui/auto_cal_wnd.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cwchar>
#include <string>

#include "device/debug_log.h"
#include "device/dsp_device.h"
#include "device/reply_records.h"
#include "manager/equalizer_manager.h"
#include "manager/filter_math.h"
#include "platform/clock.h"
#include "toolkit/win_api.h"
#include "ui/msg_wnd.h"
#include "ui/ui_equalizer_ac.h"

using namespace DuiLib;

// Null means that no calibration window is open; CloseAutoCalWnd and DestroyAutoCalWnd then do
// nothing.
CAutoCalWnd* g_pAutoCalWnd = nullptr;

// The close button has no entry here: OnClick recognises it by comparing the sender with
// mCloseBtn.
DUI_BEGIN_MESSAGE_MAP(CAutoCalWnd, CProgramWnd)
DUI_ON_CLICK_CTRNAME(L"start_auto_cal", OnStartStop)
DUI_ON_CLICK_CTRNAME(L"irc_save_data", OnApply)
DUI_ON_CLICK_CTRNAME(L"irc_cancel_data", OnDiscard)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SELECTCHANGED, OnSelectChanged)
DUI_END_MESSAGE_MAP()

namespace {

constexpr int kFirstRecord = IRC_SUB_DISTANCE;     // 20
// The highest wParam OnIrcValue records as it is; anything above it is stored as -1.
constexpr int kLastRecord = IRC_SUB_NOISE_LEVEL;   // 27
constexpr int kLastPoint = kIrcSpectrumPoints - 1; // 120
constexpr int kLastEqBand = kIrcEqBands - 1;       // 10

// Roles that are not calibrated: no speaker, and the three subwoofers.
constexpr int kRoleNone = 0;
constexpr int kSubwooferRoles[] = {22, 23, 24};

// What each status shows: the tips text (null keeps it), whether lParam is the progress,
// and whether it ends the run (with or without a result).
enum class RunEnd { No, WithResult, WithoutResult };
struct StatusRow {
    const wchar_t* tips;
    bool progress;
    RunEnd end;
};
// Indexed by the status number, so a row's position is its meaning: inserting a row shifts the
// statuses after it and raises kStatusCount, the limit below which OnIrcValue takes wParam for a
// status. Status 4 with lParam 35, for example, shows the channel volume text, stores 35 as the
// progress and lets the run go on.
constexpr StatusRow kStatusRows[] = {
    {nullptr, true, RunEnd::No},                          // 0 test started
    {L"${detect_speaker}", true, RunEnd::No},             // 1 speaker check
    {L"${detect_level}", true, RunEnd::No},               // 2 level test
    {L"${detect_location}", true, RunEnd::No},            // 3 delay test
    {L"${adjust_ch_volume}", true, RunEnd::No},           // 4 trim test
    {L"${compensate_eq}", true, RunEnd::No},              // 5 equaliser test
    {L"${test_freq_response}", true, RunEnd::No},         // 6 frequency-response test
    {nullptr, false, RunEnd::No},                         // 7 an output's response is ready
    {nullptr, false, RunEnd::No},                         // 8 an output's equaliser is ready
    {L"${test_freq_response}", false, RunEnd::No},        // 9 test data update
    {L"${irc_completed}", true, RunEnd::WithResult},      // 10 done
    {nullptr, false, RunEnd::WithoutResult},              // 11 failed (lParam: the reason)
    {L"${irc_completed}", true, RunEnd::WithResult},      // 12 ended by the device
};
constexpr int kStatusCount = static_cast<int>(std::size(kStatusRows));

// The texts of the failure reasons 0 to 5; other reasons keep the text shown.
constexpr const wchar_t* kFailTexts[] = {
    L"${irc_failed_level}", L"${irc_failed_mic}", L"${irc_failed_speaker}",
    L"${irc_failed_delay}", L"${irc_failed_ch_volume}", L"${irc_failed_eq}",
};

constexpr const wchar_t* kModuleNames[CAutoCalWnd::kModules] = {L"irc_eq", L"irc_delay", L"irc_phase"};

// Builds control names: L"ch_checkbox_%d" with 3 gives "ch_checkbox_3". The result must fit 31
// characters and the terminator.
std::wstring Numbered(const wchar_t* format, int n) {
    wchar_t name[32];
    std::swprintf(name, 32, format, n);
    return name;
}

bool IsSubwooferRole(int role) {
    return std::find(std::begin(kSubwooferRoles), std::end(kSubwooferRoles), role) != std::end(kSubwooferRoles);
}

// The sender's user data as an index; -1 when it is no decimal number.
int IndexOf(const CControlUI* control) {
    if (!control) return -1;
    const std::wstring data = control->GetUserData();
    // Four digits at most keep the sum below 10000, so it cannot overflow. "12" goes 1, then 1 *
    // 10 + 2 = 12.
    if (data.empty() || data.size() > 4) return -1;
    int n = 0;
    for (wchar_t c : data) {
        if (c < L'0' || c > L'9') return -1;
        n = n * 10 + (c - L'0');
    }
    return n;
}

// A level or frequency from the device that the curves can take.
bool IsFiniteValue(float v) { return std::isfinite(v) && std::fabs(v) < 1.0e6f; }

}  // namespace

// ---- Opening and closing ----

int ShowAutoCalWnd(HWND hParent, EqualizerManager* manager) {
    if (!manager) return 0;
    HWND self = nullptr;
    const int result = CProgramWnd::RunNamed(g_pAutoCalWnd,
                                             new CAutoCalWnd(&manager->GetProfile(), manager, &manager->GetDevice()),
                                             hParent, L"updatefwwnd", [&](CAutoCalWnd& wnd) {
                                                 // The handle is kept apart from the object, which
                                                 // may already be deleted when RunNamed returns; it
                                                 // also shows afterwards whether the window was ever
                                                 // created.
                                                 self = wnd.GetHWND();
                                                 ::ShowWindow(hParent, SW_SHOWMINIMIZED);
                                             });
    if (!self) return 0;  // not created
    // The loop also ends at the program's quit (the system close command) with the window
    // still there: it goes now, while the device it uses is alive, and joins its worker.
    if (IsWindow(self)) ::DestroyWindow(self);
    ::ShowWindow(hParent, SW_SHOWNORMAL);
    return result;
}

void CloseAutoCalWnd() {
    // Only posts the close message, so the window is still there when this returns.
    // DestroyAutoCalWnd is the form that acts at once.
    if (g_pAutoCalWnd) g_pAutoCalWnd->Close(1);
}

void DestroyAutoCalWnd() {
    // The handle is checked as well, because the object exists before its native window does.
    if (g_pAutoCalWnd && g_pAutoCalWnd->GetHWND()) g_pAutoCalWnd->DestroyWindow();
}

CAutoCalWnd::CAutoCalWnd(Profile* profile, EqualizerManager* manager, DspDevice* device)
    : mProfile(profile), mManager(manager), mDevice(device) {
    for (int ch = 0; ch < kOutputs; ++ch) {
        mEqBandCount[ch] = ch < kWideOutputCount ? kWideBandCount : kNarrowBandCount;
        // Every output starts flat, with 0 dB in each band. All the wide bands are filled even for
        // a narrow output; mEqBandCount decides how many of them count.
        for (int b = 0; b < kWideBandCount; ++b) mEqBands[ch][b] = EqBand(0.0f, kDefaultQ, g_IsoBandFreqs[b], 1);
        // Placeholder points at 0 dB, spaced evenly from 20 Hz until the device sends measured
        // ones. j = 0 gives 20 Hz, the halfway point about 10010 Hz, and the last stays below
        // 20000 Hz because j never reaches the count.
        for (int j = 0; j < kSpectrumPoints; ++j)
            mSpectrum[ch][j] = EqBand(0.0f, 15.0f, 20 + ((20000 - 20) * j) / kSpectrumPoints, 1);
        mChVisible[ch] = 1;
    }
}

CAutoCalWnd::~CAutoCalWnd() {
    // The worker is joined before the members go. The device's reply target is then cleared only
    // if it still holds this window's handle, so a handle stored by another window since then is
    // left alone. mOwnHwnd serves here because GetHWND may no longer return the handle during
    // destruction.
    StopWorker();
    if (mDevice && mOwnHwnd) {
        HWND self = mOwnHwnd;
        mDevice->mIrcWnd.compare_exchange_strong(self, nullptr);
    }
}

// ---- Initialisation ----

void CAutoCalWnd::OnInitWindow() {
    mOwnHwnd = GetHWND();
    mDisplaySpk = m_pm.FindControlAs<COptionUI>(L"display_spk");
    mDisplayEq = m_pm.FindControlAs<COptionUI>(L"display_eq");
    mProgress = m_pm.FindControlAs<CProgressUI>(L"progress");
    mTips = m_pm.FindControl(L"tips");
    for (int i = 0; i < kOutputs; ++i) mChBoxes[i] = m_pm.FindControlAs<COptionUI>(Numbered(L"ch_checkbox_%d", i));
    for (int i = 0; i < kEffects; ++i) mEffects[i] = m_pm.FindControlAs<COptionUI>(Numbered(L"audio_effect_%d", i));
    for (int m = 0; m < kModules; ++m) mModules[m] = m_pm.FindControlAs<COptionUI>(kModuleNames[m]);
    mStartBtn = m_pm.FindControlAs<CButtonUI>(L"start_auto_cal");
    mChart = m_pm.FindControlAs<UIEqualizerAc>(L"equalizer_ac");
    mSaveBtn = m_pm.FindControlAs<CButtonUI>(L"irc_save_data");
    mCancelBtn = m_pm.FindControlAs<CButtonUI>(L"irc_cancel_data");
    if (mDisplaySpk) mShowSpectrum = mDisplaySpk->IsSelected();
    if (mDisplayEq) mShowEq = mDisplayEq->IsSelected();

    int model = 0;
    // Bit m stands for module m, and a module the layout lacks counts as selected. With the first
    // and third selected and the second not, the value is 1 + 4 = 5.
    for (int m = 0; m < kModules; ++m)
        if (!mModules[m] || mModules[m]->IsSelected()) model |= 1 << m;
    mIrcModel = model;

    for (int i = 0; i < kOutputs; ++i) {
        COptionUI* box = mChBoxes[i];
        if (box) box->SetVisible(true);
        mChVisible[i] = box && box->IsSelected() ? 1 : 0;
    }
    // Runs after the loop above so that it can overrule the visibility taken from the boxes.
    // Outputs without a speaker and subwoofers are hidden, and their boxes are deselected and
    // disabled, which keeps them out of the mask OnStartStop builds. Without a profile every
    // output counts as having no speaker.
    for (int i = 0; i < kOutputs; ++i) {
        CalcEqCurve(i);
        UpdateSpectrumCurve(i);
        const int role = mProfile ? mProfile->outputs[i] : kRoleNone;
        if (role != kRoleNone && !IsSubwooferRole(role)) continue;
        mChVisible[i] = 0;
        if (COptionUI* box = mChBoxes[i]) {
            box->Selected(false, true);
            box->SetEnabled(false);
            if (IsSubwooferRole(role)) box->SetToolTip(L"${irc_subwoof_not_test}");
        }
    }
    if (mChart) {
        mChart->SetEqCurves(&mEqCurveHz[0][0], &mEqCurveDb[0][0], kOutputs, 0, mChVisible);
        mChart->SetSpectrumCurves(&mSpectrumHz[0][0], &mSpectrumDb[0][0], kOutputs, 0, mChVisible);
    }
    // Made here and not in the constructor because the job needs the window's handle. Until it
    // exists StartWorker returns false.
    mJob = std::make_shared<CalibrationJob>(mOwnHwnd, mDevice);
    // From now on the device link posts the calibration replies here.
    if (mDevice) mDevice->mIrcWnd.store(mOwnHwnd);
}

// ---- Curves ----

void CAutoCalWnd::CalcEqCurve(int ch) {
    if (ch < 0 || ch >= kOutputs) return;
    double* hz = mEqCurveHz[ch];
    double* db = mEqCurveDb[ch];
    MakeLogFrequencyGrid(kCurveSampleRateHz, kEqPoints, hz);
    // The sum below adds to what is there, so the curve has to start from zero each time. Band
    // responses are in dB and simply add up: two bands giving +3 and +2 dB at one point make +5 dB
    // there.
    std::fill(db, db + kEqPoints, 0.0);
    std::array<double, kEqPoints> band{};
    for (int b = 0; b < mEqBandCount[ch]; ++b) {
        const EqBand& e = mEqBands[ch][b];
        CalcPeakingResponse(kCurveSampleRateHz, e.freq, e.gain, e.q, hz, band.data(), kEqPoints);
        for (int p = 0; p < kEqPoints; ++p) db[p] += band[p];
    }
}

void CAutoCalWnd::UpdateSpectrumCurve(int ch) {
    if (ch < 0 || ch >= kOutputs) return;
    // Nothing is calculated here, unlike in CalcEqCurve: the points are only widened to double for
    // the chart.
    for (int j = 0; j < kSpectrumPoints; ++j) {
        mSpectrumHz[ch][j] = static_cast<double>(mSpectrum[ch][j].freq);
        mSpectrumDb[ch][j] = static_cast<double>(mSpectrum[ch][j].gain);
    }
}

void CAutoCalWnd::ShowEqCurves() {
    // Switching the display off passes mChHidden and leaves mChVisible untouched, so the choice
    // made for each output comes back when the display is switched on again.
    if (mChart) mChart->SetEqCurves(&mEqCurveHz[0][0], &mEqCurveDb[0][0], kOutputs, 0, mShowEq ? mChVisible : mChHidden);
}

void CAutoCalWnd::ShowSpectrumCurves() {
    if (mChart)
        mChart->SetSpectrumCurves(&mSpectrumHz[0][0], &mSpectrumDb[0][0], kOutputs, 0,
                                  mShowSpectrum ? mChVisible : mChHidden);
}

void CAutoCalWnd::ShowTips(const wchar_t* key) {
    // A null key keeps the text shown, which is what the null entries of kStatusRows rely on.
    if (!mTips || !key) return;
    mTips->SetText(key);
}

// ---- Notifications ----

void CAutoCalWnd::OnSelectChanged(TNotifyUI& msg) {
    CControlUI* sender = msg.pSender;
    if (!sender) return;
    LogPrintfW(L"on %ls index %d\n", sender->GetName().c_str(), IndexOf(sender));
    auto* option = dynamic_cast<COptionUI*>(sender);
    if (!option) return;
    const bool on = option->IsSelected();
    // Senders are told apart by pointer, not by name, so an option the layout lacks (a null
    // member) can never match.
    if (option == mDisplayEq) {
        mShowEq = on;
        ShowEqCurves();
        return;
    }
    if (option == mDisplaySpk) {
        mShowSpectrum = on;
        ShowSpectrumCurves();
        return;
    }
    for (int i = 0; i < kOutputs; ++i) {
        if (option != mChBoxes[i]) continue;
        // The output comes from the box's user data, not from its place in mChBoxes. Missing or
        // out-of-range data leaves the visibility as it was.
        const int index = IndexOf(sender);
        if (index < 0 || index >= kOutputs) return;
        mChVisible[index] = on ? 1 : 0;
        ShowEqCurves();
        ShowSpectrumCurves();
        return;
    }
    for (int m = 0; m < kModules; ++m) {
        if (option != mModules[m]) continue;
        // Sets or clears the one bit: switching module 1 off turns 7 into 7 & ~2 = 5. A running
        // worker keeps the value StartWorker copied into the job; the change counts from the next
        // start.
        const int model = on ? (mIrcModel | (1 << m)) : (mIrcModel & ~(1 << m));
        mIrcModel = model;
        LogPrintfW(L"mIrcModel %02x\n", model);
        return;
    }
}

void CAutoCalWnd::OnStartStop(TNotifyUI&) {
    LogPrintfW(L"on start_auto_cal\n");
    if (mIrcModel == 0) {
        CMsgWnd::MessageBoxWithButtons(GetHWND(), L"${tips}", L"${irc_option_warning_tips}", {L"${confirm}", L"", L""},
                                       1);
        return;
    }
    // The first selected effect wins and is stored as its position plus one, so audio_effect_2
    // gives 3. 0 means that none is selected.
    int eqMode = 0;
    for (int n = 0; n < kEffects; ++n) {
        if (mEffects[n] && mEffects[n]->IsSelected()) {
            eqMode = n + 1;
            break;
        }
    }
    mIrcEqMode = eqMode;
    // Bit i stands for output i: outputs 0 and 3 selected give 0x0009.
    std::uint16_t mask = 0;
    for (int i = 0; i < kOutputs; ++i)
        if (mChBoxes[i] && mChBoxes[i]->IsSelected()) mask = static_cast<std::uint16_t>(mask | (1u << i));
    mIrcCh = mask;
    LogPrintfW(L"mIrcCh = 0x%x\n", mask);

    if (!IsCalibrating()) {
        // A worker that has finished (or whose run the device has ended) goes first.
        StopWorker();
        if (mStartBtn) mStartBtn->SetText(L"${stop}");
        ShowTips(L"${start_irc_tips}");
        if (mButtons.mCloseBtn) mButtons.mCloseBtn->SetEnabled(false);
        // The run's state is reset here, before the worker exists, so that a stop right
        // after the start cannot be undone by the worker's own start.
        mHasResult = false;
        mRunEnded = false;
        // A failed start puts the button text and the close button back, since no run will follow
        // that could do it.
        if (!StartWorker()) {
            LogPrintfW(L"AutoCalThread not started\n");
            if (mStartBtn) mStartBtn->SetText(L"${start_irc}");
            if (mButtons.mCloseBtn) mButtons.mCloseBtn->SetEnabled(true);
        }
    } else {
        // The device is told to stop before the join, which blocks until the worker has returned.
        SendStop();
        StopWorker();
        if (mButtons.mCloseBtn) mButtons.mCloseBtn->SetEnabled(true);
        if (mStartBtn) mStartBtn->SetText(L"${start_irc}");
        ShowTips(L"${irc_stoped}");
        mHasResult = false;
    }
    // Holds for both branches: a new run needs a new decision, and after a stop the cleared
    // mHasResult makes closing take the discard path.
    mResultDecided = false;
}

void CAutoCalWnd::OnApply(TNotifyUI&) {
    LogPrintfW(L"on irc_save_data\n");
    // Applying needs a run that has ended, a result, and no earlier decision, so a second press
    // shows the hint and sends nothing.
    if (IsCalibrating() || !mHasResult || mResultDecided) {
        ShowTips(L"${irc_start_tips}");
        return;
    }
    StopWorker();  // the run has ended; its worker is at most in its last pause
    SendApply();
    ShowTips(L"${irc_applyed}");
    mResultDecided = true;
}

void CAutoCalWnd::OnDiscard(TNotifyUI&) {
    LogPrintfW(L"on irc_cancel_data\n");
    // The same conditions as in OnApply, so one result cannot be both applied and discarded from
    // the two buttons.
    if (IsCalibrating() || !mHasResult || mResultDecided) {
        ShowTips(L"${irc_start_tips}");
        return;
    }
    StopWorker();
    SendDiscard();
    ShowTips(L"${irc_canceled}");
    mResultDecided = true;
}

void CAutoCalWnd::OnClick(TNotifyUI& msg) {
    if (!msg.pSender || msg.pSender != mButtons.mCloseBtn) {
        CProgramWnd::OnClick(msg);
        return;
    }
    LogPrintfW(L"on closebtn\n");
    StopWorker();
    // A result already decided, applied or discarded, closes with 1 and no question. An undecided
    // one is asked about: answer 1 applies it and closes with 1, any other answer discards it and
    // closes with 0. Without a result the device still gets the discard, and the window closes
    // with 0.
    if (mResultDecided) {
        Close(1);
    } else if (mHasResult) {
        if (CMsgWnd::MessageBox(GetHWND(), L"${tips}", L"${irc_apply_tips}") == 1) {
            SendApply();
            Close(1);
        } else {
            SendDiscard();
            Close(0);
        }
    } else {
        SendDiscard();
        Close(0);
    }
}

LRESULT CAutoCalWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    // The system uses the low four bits of wParam for itself, so they are masked off before the
    // comparison: 0xF063 still counts as SC_CLOSE (0xF060).
    if ((wParam & 0xFFF0) != SC_CLOSE) return CProgramWnd::OnSysCommand(uMsg, wParam, lParam, bHandled);
    bHandled = true;
    LogPrintfW(L"AutoCalWnd SC_CLOSE\n");
    // The program ends: the device must not go on measuring, nor keep a result no one
    // decided on.
    if (IsCalibrating()) SendStop();
    StopWorker();
    if (!mResultDecided) SendDiscard();
    // Marks the result as settled, so a later click on the close button sends neither an apply nor
    // a second discard.
    mResultDecided = true;
    PostQuitMessage(0);
    return 0;
}

// ---- Device commands ----

void CAutoCalWnd::SendStop() {
    if (mDevice) mDevice->IRC_Ctrl(irc_ops::kStop, 0, 0, true);
}

void CAutoCalWnd::SendApply() {
    // The mode is the one read at the last press of the start button, not the effect selected at
    // this moment.
    if (mDevice) mDevice->IRC_Ctrl(irc_ops::kApply, 0, static_cast<std::uint8_t>(mIrcEqMode), true);
}

void CAutoCalWnd::SendDiscard() {
    if (mDevice) mDevice->IRC_Ctrl(irc_ops::kDiscard, 0, 0, true);
}

// ---- Messages ----

LRESULT CAutoCalWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // The base class handles the message first, and its result is returned for the calibration
    // messages too.
    const LRESULT result = CProgramWnd::HandleMessage(uMsg, wParam, lParam);
    switch (uMsg) {
        case WM_IRC_VALUE: OnIrcValue(wParam, lParam); break;
        case WM_IRC_PROGRESS:
            if (mProgress) mProgress->SetValue(static_cast<int>(wParam));
            break;
        // Completion leaves mHasResult alone, because EndRun sets it from the device's own status.
        // Failure and stop clear it, after which OnApply and OnDiscard send nothing.
        case WM_IRC_COMPLETED:
            ShowTips(L"${irc_completed}");
            if (mButtons.mCloseBtn) mButtons.mCloseBtn->SetEnabled(true);
            break;
        case WM_IRC_FAILED:
            if (mButtons.mCloseBtn) mButtons.mCloseBtn->SetEnabled(true);
            ShowTips(L"${irc_failed}");
            mHasResult = false;
            break;
        case WM_IRC_STOPPED:
            if (mButtons.mCloseBtn) mButtons.mCloseBtn->SetEnabled(true);
            ShowTips(L"${irc_stoped}");
            mHasResult = false;
            break;
        default: break;
    }
    return result;
}

void CAutoCalWnd::OnIrcValue(WPARAM wParam, LPARAM lParam) {
    if (mJob) mJob->mIrcStatus = wParam <= static_cast<WPARAM>(kLastRecord) ? static_cast<int>(wParam) : -1;
    // Replies may still be queued when a stop is requested. They must not touch the display, but
    // lParam can carry a record that belongs to this handler, so a dropped message goes through
    // DeleteReplyRecord instead of just returning.
    if (mJob && mJob->StopRequested()) {
        DeleteReplyRecord(WM_IRC_VALUE, wParam, lParam);
        return;
    }
    // Values 0 to 12 are statuses and carry a plain number in lParam. TakeStatus comes after
    // OnIrcStatus so that the output number and progress are already in the job when it learns of
    // the status.
    if (wParam < static_cast<WPARAM>(kStatusCount)) {
        OnIrcStatus(static_cast<int>(wParam), lParam);
        if (mJob) mJob->TakeStatus(static_cast<int>(wParam));
        return;
    }
    switch (wParam) {
        case IRC_SUB_DISTANCE:
            // The take yields nothing when there is no usable record, and the handler is then
            // skipped.
            if (auto r = TakeIrcRecord<IrcChannelRecord>(wParam, lParam)) OnDistance(*r);
            break;
        case IRC_SUB_EQ:
            if (auto r = TakeIrcRecord<IrcEqRecord>(wParam, lParam)) OnEqBand(*r);
            break;
        case IRC_SUB_SPECTRUM:
            if (auto r = TakeIrcRecord<IrcSpectrumRecord>(wParam, lParam)) OnSpectrumPoint(*r);
            break;
        default: DeleteReplyRecord(WM_IRC_VALUE, wParam, lParam); break;  // the other records, and 13 to 19
    }
}

void CAutoCalWnd::OnIrcStatus(int status, LPARAM lParam) {
    // The caller has checked that status is below kStatusCount; there is no second check before
    // the table is indexed.
    const StatusRow& row = kStatusRows[status];
    ShowTips(row.tips);
    if (row.progress && mJob) mJob->mIrcProgress = static_cast<int>(lParam);
    switch (status) {
        case IRC_RET_SPEAKER_RTA_UPDATE:
        case IRC_RET_EQ_DATA_UPDATE:
            // For these two statuses lParam names the output whose data is ready. One outside the
            // range is stored as 0xFF, which matches no output, so the number left from an earlier
            // status is not used again.
            if (lParam >= 0 && lParam < kOutputs) {
                if (mJob) mJob->mIrcReadCh = static_cast<std::uint8_t>(lParam);
            } else {
                LogPrintfW(L"AutoCalWnd: status %d names output %ld: nothing read\n", status, static_cast<long>(lParam));
                if (mJob) mJob->mIrcReadCh = 0xFF;
            }
            break;
        case IRC_RET_TEST_DATA_UPDATE:
            if (mJob) mJob->mSkipProgress = true;
            break;
        case IRC_RET_TEST_FAIL:
            // The row for this status has no text of its own, so an unknown reason leaves the tips
            // unchanged. Reason 2 shows "${irc_failed_speaker}".
            if (lParam >= 0 && lParam < static_cast<LPARAM>(std::size(kFailTexts))) ShowTips(kFailTexts[lParam]);
            break;
        default: break;
    }
    if (row.end != RunEnd::No) EndRun(row.end == RunEnd::WithResult);
}

// Reached from statuses 10 and 12 with a result and from 11 without one. It does not join the
// worker: the next start, apply, discard or close does that.
void CAutoCalWnd::EndRun(bool hasResult) {
    mRunEnded = true;
    if (mStartBtn) {
        mStartBtn->SetText(L"${start_irc}");
        mStartBtn->SetEnabled(true);
    }
    if (mButtons.mCloseBtn) mButtons.mCloseBtn->SetEnabled(true);
    mHasResult = hasResult;
}

void CAutoCalWnd::OnDistance(const IrcChannelRecord& r) {
    if (r.ch < 0 || r.ch >= kOutputs) return;
    // The colon and the space are part of the control's name: output 3 is looked up as "ch_3: ".
    CControlUI* label = m_pm.FindControl(Numbered(L"ch_%d: ", r.ch));
    if (!label) {
        LogPrintfW(L"AutoCalWnd: no distance label for ch(%d)\n", r.ch);
        return;
    }
    mDistanceLabels[r.ch] = label;
    label->SetVisible(true);
    wchar_t text[64];
    // %f writes six decimals, so 1.5 appears as "1.500000".
    std::swprintf(text, 64, L"%f", static_cast<double>(r.value.asFloat));
    label->SetText(text);
}

void CAutoCalWnd::OnEqBand(const IrcEqRecord& r) {
    LogPrintfW(L"message DSP_IRC_EQ\n");
    // The band limit is the output's own count, so a narrow output refuses bands that a wide one
    // accepts.
    if (r.ch < 0 || r.ch >= kOutputs || r.band < 0 || r.band >= mEqBandCount[r.ch]) return;
    // The curve maths takes a centre inside the audio range and a positive Q only.
    if (r.freq < kMinFreqHz || r.freq > kMaxFreqHz || !(r.q > 0.0f) || !IsFiniteValue(r.q) || !IsFiniteValue(r.gain)) {
        // A Q that is not a number ends here too, because !(q > 0) is true for it. The refused
        // band keeps its previous values.
        LogPrintfW(L"AutoCalWnd: band ch(%d), band(%d) refused\n", r.ch, r.band);
        return;
    }
    EqBand& band = mEqBands[r.ch][r.band];
    band.freq = r.freq;
    band.q = r.q;
    band.gain = r.gain;
    LogPrintfW(L"ch(%d), band(%d), freq=%d, Q=%1.2f, Gain=%.2f\n", r.ch, r.band, r.freq, static_cast<double>(r.q),
               static_cast<double>(r.gain));
    // Lower bands only store their values. The sum over all bands is costly enough to do once,
    // when band 10 arrives, so the curve shows the bands received up to then.
    if (r.band >= kLastEqBand) {
        LogPrintfW(L"update EQ response\n");
        CalcEqCurve(r.ch);
        ShowEqCurves();
        LogPrintfW(L"update EQ response end\n");
    }
}

void CAutoCalWnd::OnSpectrumPoint(const IrcSpectrumRecord& r) {
    if (r.ch < 0 || r.ch >= kOutputs || r.band < 0 || r.band > kLastPoint) return;
    // Besides rejecting values that are not numbers, the limit of one million keeps the conversion
    // to a 32-bit integer below within range.
    if (!IsFiniteValue(r.freq) || !IsFiniteValue(r.gain)) return;
    EqBand& point = mSpectrum[r.ch][r.band];
    point.gain = r.gain;
    point.freq = static_cast<std::int32_t>(r.freq);  // towards zero
    // Redraws once for a whole set, at point 120, and not for each of the 121 points.
    if (r.band == kLastPoint) {
        UpdateSpectrumCurve(r.ch);
        ShowSpectrumCurves();
    }
}

// ---- The worker ----

bool CAutoCalWnd::StartWorker() {
    // There is no job before OnInitWindow has run, and so nothing to start.
    if (!mJob) return false;
    // The run's inputs and state are written only while no worker reads them.
    StopWorker();
    // The reset comes before the assignments, so it cannot wipe the inputs of the new run. The
    // thread is started last and finds the job complete; when it does not start, OnStartStop
    // restores the buttons.
    mJob->ResetForRun();
    mJob->channels = mIrcCh;
    mJob->model = mIrcModel;
    mJob->eqMode = mIrcEqMode;
    return mThread.Start(mJob, &CAutoCalWnd::AutoCalThread);
}

// Blocks the calling thread until the worker has ended, so the worker must not wait for the
// user-interface thread meanwhile. It is also called when no worker is running: on a start,
// OnStartStop and StartWorker both call it.
void CAutoCalWnd::StopWorker() { mThread.StopAndJoin(); }
