// CPowerOffDelayWnd: the dialog of the processor's power-off delay, 0 to 1000 ms, with the
// edit "value_edt" ("%d ms") and the slider "slider_poweroff_delay". Its layout is
// "XML_POWEROFF_DELAY".
//
// Every change ends the same way: the edit shows the value, the live profile's
// powerOffDelay takes it, it is sent (Set_Power_Off_Time, queued), the slider follows (unless
// it moved itself) and the edit takes the focus with its text selected. The changes: the
// slider; Enter in the edit (its number, held to the range; no finite number is 0); the up
// and down keys (in the edit, the wheel over it, or reaching the window) step the edit's
// value by 1 ms, sent again at either end.
//
// "confirm_btn" takes the edit's value and closes with 1; "cancel_btn" and "closebtn" close
// with 0, keeping what was sent. User-interface thread.
#pragma once

#include "ui/program_wnd.h"
#include "ui/slider_edit.h"

class EqualizerManager;

class CPowerOffDelayWnd : public CProgramWnd {
public:
    explicit CPowerOffDelayWnd(EqualizerManager* manager) : mManager(manager) {}

    // Logs, then the slider's and the edit's notifications, then the default route.
    void Notify(DuiLib::TNotifyUI& msg) override;

protected:
    LPCTSTR GetWindowClassName() const override { return L"PowerOffDelayWnd"; }
    std::wstring GetSkinFile() override { return L"XML_POWEROFF_DELAY"; }
    void OnInitWindow() override;
    void OnClick(DuiLib::TNotifyUI& msg) override;
    std::span<const ButtonResult> ClosingButtons() const override { return kClosing; }
    // The up and down keys that reach the window; passed on as not handled.
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

private:
    static constexpr ButtonResult kClosing[] = {{L"cancel_btn", 0}};

    void ApplyEditValue();
    void StepValue(bool up);
    void OnSliderChanged();
    // The common end of every change; fromSlider: the slider has moved there itself.
    void TakeValue(int ms, bool fromSlider);

    EqualizerManager* mManager = nullptr;
    SliderEdit mDelay{L"%d ms", 1, true};
};

// Opens the power-off delay dialog over parent for manager's live profile and device link
// and runs it modally: its result (0 or 1), 0 when it could not be opened or manager is null.
int ShowPowerOffDelayWnd(HWND parent, EqualizerManager* manager);
