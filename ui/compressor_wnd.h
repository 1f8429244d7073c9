// CCompressorWnd: the dialog of the output compressor of the output being edited (the live
// profile's currChannel; "curr_channel_text" shows "CH<n>"). Its layout is
// "XML_COMPRESSOR".
//
//   value          slider (its unit)                 edit, format                 steps
//   threshold      "slider_noise" (0.1 dB)           "edit_noise", "%.1fdB"       1
//   ratio          "slider_ratio" (0.1)              "edit_ratio", "%.1f"         1
//   attack time    "slider_attack_time" (ms)         "edit_attack_time", "%dms"   10
//   release time   "slider_release_time" (ms)        "edit_release_time", "%dms"  100
//   soft knee      "slider_soft_knee" (0.1 dB)       "edit_soft_knee", "%.1fdB"   1
//   bypass         the option "btn_bp"
//
// Every change is stored in the live profile's compressor fields of the output and sent at
// once with all six values (Compressor_Ctrl, queued). A slider shows its value in its edit,
// which takes the focus; Enter in an edit or leaving it takes its number (a unit after it is
// ignored, no finite number reads 0), held to the slider's range, whole milliseconds cut
// toward zero; the up and down keys move the slider by its step (nothing at its end); left
// and right move the focus round the ring of the five edits. "confirm_btn" closes with 1,
// "cancel_btn" and "closebtn" with 0, keeping what was sent; "minbtn" minimises.
// User-interface thread.
#pragma once

#include "ui/program_wnd.h"
#include "ui/slider_edit.h"

class EqualizerManager;

class CCompressorWnd : public CProgramWnd {
public:
    enum Param { kNoise, kRatio, kAttack, kRelease, kKnee, kParamCount };

    explicit CCompressorWnd(EqualizerManager* manager) : mManager(manager) {}

    // Logs, then the rules above, then the default route.
    void Notify(DuiLib::TNotifyUI& msg) override;

protected:
    LPCTSTR GetWindowClassName() const override { return L"CustomEqWnd"; }
    std::wstring GetSkinFile() override { return L"XML_COMPRESSOR"; }
    void OnInitWindow() override;
    std::span<const ButtonResult> ClosingButtons() const override { return kAnswerButtons; }
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

private:
    int Channel() const;
    // The parameter whose slider (or edit) is sender; -1 for none.
    int SliderParam(const DuiLib::CControlUI* sender) const;
    int EditParam(const DuiLib::CControlUI* sender) const;
    double Stored(int p) const;
    void Store(int p, double value);
    void OnSlider(int p);
    void OnEdit(int p);
    void OnStep(int p, bool up);
    void MoveFocus(int p, bool right);
    void OnBypass();
    void Send();

    EqualizerManager* mManager = nullptr;
    bool mReady = false;
    SliderEdit mParams[kParamCount] = {
        {L"%.1fdB", 10, false}, {L"%.1f", 10, false}, {L"%dms", 1, true}, {L"%dms", 1, true}, {L"%.1fdB", 10, false},
    };
    DuiLib::COptionUI* mBypass = nullptr;
};

// Opens the compressor dialog over parent for manager's live profile and device link and
// runs it modally: its result (0 or 1), 0 when it could not be opened or manager is null.
int ShowCompressorWnd(HWND parent, EqualizerManager* manager);
