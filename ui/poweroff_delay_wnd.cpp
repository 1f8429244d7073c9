/*
 * Edits one number through a slider and an edit that are kept in step. Notifications and keys go
 * to a small handler each, which reads the new value from its control and passes it to TakeValue.
 * There it is limited, shown, stored in the profile and sent to the device. The controls are bound
 * when the window initialises and dropped when it is destroyed.
 */
#include "ui/poweroff_delay_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "device/debug_log.h"
#include "device/dsp_device.h"
#include "manager/edit_values.h"
#include "manager/equalizer_manager.h"
#include "manager/profile.h"

using namespace DuiLib;

namespace {

constexpr int kMaxPowerOffDelayMs = 1000;

}  // namespace

int ShowPowerOffDelayWnd(HWND parent, EqualizerManager* manager) {
    if (!manager) {
        LogPrintfW(L"ShowPowerOffDelayWnd: no manager, not opened\n");
        return 0;
    }
    return CProgramWnd::OpenModal(new CPowerOffDelayWnd(manager), parent, L"poweroffdelaywnd");
}

void CPowerOffDelayWnd::OnInitWindow() {
    mDelay.Bind(m_pm, L"slider_poweroff_delay", L"value_edt");
    mDelay.Show(mManager->GetProfile().powerOffDelay);
}

LRESULT CPowerOffDelayWnd::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    // The handlers test IsBound before they use the slider or the edit.
    mDelay = SliderEdit();  // the controls go with the window
    return CProgramWnd::OnDestroy(uMsg, wParam, lParam, bHandled);
}

void CPowerOffDelayWnd::TakeValue(int ms, bool fromSlider) {
    if (!mDelay.IsBound()) return;
    // StepValue may pass -1 or 1001, which become 0 and 1000 here. The limit also keeps the value
    // inside the 16 bits that are sent.
    ms = std::clamp(ms, 0, kMaxPowerOffDelayMs);
    LogPrintfW(L"set power off delay to %d ms\n", ms);
    // A slider that moved itself is not set again, only the edit is.
    mDelay.Show(ms, !fromSlider);
    mManager->GetProfile().powerOffDelay = ms;
    mManager->GetDevice().Set_Power_Off_Time(static_cast<std::uint16_t>(ms), false);
    mDelay.FocusEdit();
}

// The text is limited as a double before the cast, because converting a double too large for int
// is undefined. Fractions are cut: 12.9 gives 12.
void CPowerOffDelayWnd::ApplyEditValue() {
    if (!mDelay.IsBound()) return;
    // The slider's range may be narrower than the device's; the device's bounds rule.
    TakeValue(static_cast<int>(std::trunc(std::clamp(ReadRealText(mDelay.Edit()->GetText()), 0.0, 1.0 * kMaxPowerOffDelayMs))),
              false);
}

void CPowerOffDelayWnd::StepValue(bool up) {
    if (!mDelay.IsBound()) return;
    // The typed number is limited before the step, so 1500 followed by a step down gives 999, not
    // 1499.
    const int ms = static_cast<int>(std::clamp(ReadRealText(mDelay.Edit()->GetText()), 0.0, 1.0 * kMaxPowerOffDelayMs));
    TakeValue(ms + (up ? 1 : -1), false);
}

void CPowerOffDelayWnd::OnSliderChanged() {
    if (!mDelay.IsBound()) return;
    TakeValue(static_cast<int>(mDelay.SliderValue()), true);
}

void CPowerOffDelayWnd::Notify(TNotifyUI& msg) {
    LogPrintfW(L"Notify %ls\n", msg.sType.c_str());
    const std::wstring& type = msg.sType;
    if (msg.pSender && mDelay.IsBound()) {
        if (msg.pSender == mDelay.Slider() && (type == DUI_MSGTYPE_VALUECHANGED || type == L"movevaluechanged")) {
            OnSliderChanged();
        } else if (msg.pSender == mDelay.Edit()) {
            if (type == L"valuechangedup" || type == L"valuechangeddown") {
                StepValue(type == L"valuechangedup");
            } else if (type == DUI_MSGTYPE_RETURN) {
                ApplyEditValue();
            }
        }
    }
    CProgramWnd::Notify(msg);
}

LRESULT CPowerOffDelayWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    if (uMsg == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN)) StepValue(wParam == VK_UP);
    return CProgramWnd::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

void CPowerOffDelayWnd::OnClick(TNotifyUI& msg) {
    if (msg.pSender && NameIs(std::wstring_view(msg.pSender->GetName()), std::wstring_view(L"confirm_btn"))) {
        // Text typed without Enter has not been taken yet, so it is applied here, before Close,
        // while the edit still exists.
        ApplyEditValue();
        Close(1);
        return;
    }
    CProgramWnd::OnClick(msg);
}
