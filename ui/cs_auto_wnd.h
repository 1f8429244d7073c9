// CSAutoWnd: the dialog of the processor's custom-sound (CS auto) block: eleven switches,
// nine values and four selections (mode, front, surround, subwoofer). Its layout is
// "XML_CS_AUTO".
//
//   "btn_auto_<n>", n 0 to 10      options: switch n on or off
//   "slider_auto_<n>", n 0 to 8    value n in hundredths (0 to 500: 0.00 to 5.00)
//   "edit_auto_<n>"                value n as "%.3f"
//   "combo_mode", "combo_front", "combo_surround", "combo_subwoofer"   the selections
//
// The window edits the block the opener gives (manager/cs_auto_block.h), whose byte 0 it
// fills from the live profile's autoEffect when it opens, and sends the whole block
// (CS_Auto_Ctrl, queued) after every change. A slider shows its value in its edit; Enter in
// an edit takes its number (no finite number reads 0) held to the slider's range / 100;
// the up and down keys move the slider by its step (nothing at its end).
// "btn_restore_cs_auto" asks, then sets every switch on, every value to 1.0, mode 0 and the
// other three selections 5, and sends. "confirm_btn" closes with 1, "cancel_btn" and
// "closebtn" with 0, "third_btn" with 2, keeping what was sent. User-interface thread.
#pragma once

#include "manager/cs_auto_block.h"
#include "ui/program_wnd.h"
#include "ui/slider_edit.h"

class EqualizerManager;

class CSAutoWnd : public CProgramWnd {
public:
    static constexpr int kSwitches = CsAutoBlock::kSwitchCount;
    static constexpr int kValues = CsAutoBlock::kValueCount;
    static constexpr int kChoices = CsAutoBlock::kChoiceCount;

    // source: the input source the window is opened for; block: the block it edits (not
    // owned, outlives the window).
    CSAutoWnd(EqualizerManager* manager, int source, CsAutoBlock* block)
        : mManager(manager), mSource(source), mBlock(block) {}

    // Logs, then the rules above, then the default route.
    void Notify(DuiLib::TNotifyUI& msg) override;

    int GetSource() const { return mSource; }

protected:
    LPCTSTR GetWindowClassName() const override { return L"CSAutoWnd"; }
    std::wstring GetSkinFile() override { return L"XML_CS_AUTO"; }
    void OnInitWindow() override;
    void OnClick(DuiLib::TNotifyUI& msg) override;
    std::span<const ButtonResult> ClosingButtons() const override { return kAnswerButtons; }
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

private:
    void BindControls();
    // Switches, values and selections as the block holds them (no notifications).
    void ShowBlock();
    void OnSwitchChanged(int n);
    void OnSliderChanged(int n);
    void StepValue(int n, bool up);
    void ApplyEditValue(int n);
    void OnChoiceSelect(int k);
    void RestoreCSAuto();
    void Send();

    EqualizerManager* mManager = nullptr;
    int mSource = 0;
    int mInputCount = 0;
    CsAutoBlock* mBlock = nullptr;
    bool mInitialised = false;
    DuiLib::COptionUI* mSwitch[kSwitches] = {};
    SliderEdit mValue[kValues];
    DuiLib::CComboUI* mChoice[kChoices] = {};
};

// Opens the custom-sound dialog over parent for manager's live profile and device link,
// editing block (the manager's GetCsAutoBlock() in the program) for source, and runs it
// modally: its result (0, 1 or 2); 0 when it could not be opened, manager or block is null
// or source lies outside 0 to 6.
int ShowCSAutoWnd(HWND parent, EqualizerManager* manager, int source, CsAutoBlock* block);
