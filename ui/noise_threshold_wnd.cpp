#include "manager/control_helpers.h"
#include "ui/noise_threshold_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <string>

#include "device/debug_log.h"
#include "device/dsp_device.h"
#include "device/reply_records.h"
#include "manager/edit_values.h"
#include "manager/equalizer_manager.h"
#include "manager/output_types.h"
#include "manager/profile.h"
#include "platform/clock.h"

using namespace DuiLib;

namespace {

constexpr const wchar_t* kOffKey = L"${off}";

}  // namespace

int ShowNoiseThresholdWnd(HWND parent, EqualizerManager* manager) {
    if (!manager) {
        LogPrintfW(L"ShowNoiseThresholdWnd: no manager, not opened\n");
        return 0;
    }
    return CProgramWnd::OpenModal(new CNoiseThresholdWnd(manager), parent, L"msgwnd");
}

CNoiseThresholdWnd::~CNoiseThresholdWnd() { StopWorker(); }

void CNoiseThresholdWnd::OnInitWindow() {
    Profile& live = mManager->GetProfile();
    mInputCount = std::clamp(GetSourceInputCount(live.source), 0, kRows);
    mValueEdit = m_pm.FindControlAs<CEditUI>(L"value_edt");
    ShowThreshold(live.noiseThreshold);
    for (int i = 0; i < kRows; ++i) {
        mProgress[i] = m_pm.FindControlAs<CProgressUI>(Indexed(L"progress_%d", i));
        mIn[i] = m_pm.FindControl(Indexed(L"in_%d", i));
        mNoise[i] = m_pm.FindControl(Indexed(L"noise_%d", i));
        mGroup[i] = m_pm.FindControl(Indexed(L"prg_group_%d", i));
        if (mProgress[i]) mProgress[i]->SetValue(-100);
        if (i >= mInputCount) {
            if (mIn[i]) mIn[i]->SetVisible(false);
            if (mGroup[i]) mGroup[i]->SetVisible(false);
        }
    }
    FitHeight();

    DspDevice& device = mManager->GetDevice();
    device.mNoiseWnd.store(GetHWND());
    // A source without inputs has nothing to measure.
    if (device.IsOpen() && mInputCount > 0) mTimerRunning = SetTimer(kPollTimerId, kPollPeriodMs);
    mOpen = true;
}

void CNoiseThresholdWnd::FitHeight() {
    const int hidden = kRows - mInputCount;
    if (hidden <= 0) return;
    const SIZE init = m_pm.GetInitSize();
    const int scale = m_pm.GetDPIObj()->GetScale();
    ResizeClient(init.cx * scale / 100, (init.cy - hidden * kRowHeight) * scale / 100);
}

LRESULT CNoiseThresholdWnd::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    StopWorker();
    mOpen = false;
    mValueEdit = nullptr;  // the controls go with the window: no commit from here on
    // A reply still on its way finds no window and is freed by its poster.
    HWND self = GetHWND();
    mManager->GetDevice().mNoiseWnd.compare_exchange_strong(self, nullptr);
    return CProgramWnd::OnDestroy(uMsg, wParam, lParam, bHandled);
}

void CNoiseThresholdWnd::StopPolling() {
    mStopPolling = true;
    if (PollJob* job = mThread.CurrentJob()) job->RequestStop();
    if (mTimerRunning) KillTimer(kPollTimerId);
    mTimerRunning = false;
}

void CNoiseThresholdWnd::StopWorker() {
    StopPolling();
    mThread.Join();  // at most one enqueue away: the wait ends with the stop
}

bool CNoiseThresholdWnd::StartInputNoiseThread() {
    // Only over the open window: a closing window has stopped polling for good, and its end
    // must find every worker it has to join.
    if (mThread.Holds() || !mOpen || mStopPolling) return false;
    if (mThread.Start(std::make_shared<PollJob>(&mManager->GetDevice(), mInputCount - 1),
                      &CNoiseThresholdWnd::GetInputNoiseThread))
        return true;
    LogPrintfW(L"GetInputNoiseThread not started\n");
    return false;
}

void CNoiseThresholdWnd::PollJob::RequestStop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    wake.notify_all();
}

void CNoiseThresholdWnd::GetInputNoiseThread(PollJob* job) {
    LogPrintfW(L"GetInputNoiseThread start\n");
    std::unique_lock<std::mutex> lock(job->mutex);
    while (!job->stop) {
        // A source without inputs has nothing to measure. The request is dropped unsent
        // while queued mode is off.
        if (job->lastInput >= 0) job->device->Get_Input_Noise(0, static_cast<std::uint8_t>(job->lastInput), false);
        platform::WaitFor(job->wake, lock, kWorkerPeriodMs, [job] { return job->stop; });
    }
    lock.unlock();
    LogPrintfW(L"GetInputNoiseThread end\n");
}

LRESULT CNoiseThresholdWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    switch (uMsg) {
    case WM_TIMER:
        if (wParam != kPollTimerId) break;
        LogPrintfW(L"WM_TIMER %d\n", static_cast<int>(wParam));
        Poll();
        bHandled = true;
        return 0;
    case WM_DSP_VALUE:
        // This window receives the level replies only; anything else posted here is freed.
        if (wParam != DSP_SUB_INPUT_NOISE) {
            DeleteReplyRecord(uMsg, wParam, lParam);
        } else if (auto record = TakeDspRecord<DspInputNoiseRecord>(wParam, lParam)) {
            ShowLevels(*record);
        }
        bHandled = true;
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_UP || wParam == VK_DOWN) TakeThreshold(ReadThreshold() + (wParam == VK_UP ? 1 : -1), true);
        break;  // passed on as not handled
    default:
        break;
    }
    return CProgramWnd::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

void CNoiseThresholdWnd::Poll() {
    if (mStopPolling || mInputCount <= 0) return;
    DspDevice& device = mManager->GetDevice();
    const DWORD now = GetTickCount();
    // A device that answers slowly (or not at all) would otherwise find a poll queued every
    // period, and the user's edits would wait behind all of them.
    if (mPollPending && now - mPollSentAt < DspDevice::kQueuedReadTimeoutMs) return;
    mPollPending = false;
    if (!device.IsOpen() || device.mQueueMode.load() == 0) return;  // dropped unsent: nothing to wait for
    device.Get_Input_Noise(0, static_cast<std::uint8_t>(mInputCount - 1), false);
    mPollPending = true;
    mPollSentAt = now;
}

void CNoiseThresholdWnd::ShowLevels(const DspInputNoiseRecord& record) {
    mPollPending = false;
    LogPrintfA("input noise value %.1f %.1f %.1f %.1f %.2f %.1f\n", static_cast<double>(record.noise[0]),
               static_cast<double>(record.noise[1]), static_cast<double>(record.noise[2]),
               static_cast<double>(record.noise[3]), static_cast<double>(record.noise[4]),
               static_cast<double>(record.noise[5]));
    // Only the inputs the reply carries, and only the rows shown.
    const int first = std::max(0, record.ch_x);
    const int last = std::min({record.ch_y, mInputCount - 1, kRows - 1});
    for (int i = first; i <= last; ++i) {
        const float level = record.noise[i];
        if (!std::isfinite(level)) continue;
        if (mNoise[i]) mNoise[i]->SetText(FormatText(L" %.1f", static_cast<double>(level)).c_str());
        if (mProgress[i]) mProgress[i]->SetValue(static_cast<int>(std::trunc(level)));
    }
}

int CNoiseThresholdWnd::ReadThreshold() const {
    if (!mValueEdit) return mManager->GetProfile().noiseThreshold;
    const std::wstring text = mValueEdit->GetText();
    if (mValueEdit->GetRawText() == kOffKey || text == CResourceManager::GetInstance()->GetText(kOffKey))
        return kThresholdOff;
    return ReadIntText(text);
}

void CNoiseThresholdWnd::ShowThreshold(int value) {
    if (!mValueEdit) return;
    if (value < kThresholdOff + 1) {
        mValueEdit->SetText(kOffKey);
    } else {
        mValueEdit->SetText(FormatText(L"%ddBu", value).c_str());
    }
}

void CNoiseThresholdWnd::TakeThreshold(int value, bool keepFocus) {
    if (!mValueEdit) return;
    value = std::clamp(value, kThresholdOff, kThresholdMax);
    LogPrintfW(L"on input threshold edit change to %d dB\n", value);
    ShowThreshold(value);
    mManager->GetProfile().noiseThreshold = value;
    mManager->GetDevice().Input_Ch_Threshold_Ctrl(static_cast<std::int8_t>(value), false);
    if (!keepFocus) return;
    if (m_pm.GetFocus() != mValueEdit) mValueEdit->SetFocus();
    mValueEdit->SetSelAll();
}

void CNoiseThresholdWnd::Notify(TNotifyUI& msg) {
    LogPrintfW(L"Notify %ls\n", msg.sType.c_str());
    if (mValueEdit && msg.pSender == mValueEdit) {
        const std::wstring& type = msg.sType;
        if (type == L"valuechangedup" || type == L"valuechangeddown") {
            TakeThreshold(ReadThreshold() + (type == L"valuechangedup" ? 1 : -1), true);
        } else if (type == DUI_MSGTYPE_RETURN) {
            TakeThreshold(ReadThreshold(), true);
        } else if (type == DUI_MSGTYPE_KILLFOCUS) {
            // Taking the focus back while it leaves would keep it in the edit for ever.
            TakeThreshold(ReadThreshold(), false);
        }
    }
    CProgramWnd::Notify(msg);
}

void CNoiseThresholdWnd::OnClick(TNotifyUI& msg) {
    if (!msg.pSender) return;
    const std::wstring name = msg.pSender->GetName();
    if (NameIs(std::wstring_view(name), std::wstring_view(L"confirm_btn"))) {
        StopPolling();
        Close(1);
    } else if (NameIs(std::wstring_view(name), std::wstring_view(L"cancel_btn"))) {
        StopPolling();
        Close(0);
    } else {
        if (msg.pSender == mButtons.mCloseBtn) StopWorker();
        CProgramWnd::OnClick(msg);
    }
}
