// CKtvWnd: the dialog of the processor's karaoke effects. Its layout is "XML_KTV".
//
//   value             slider / edit                                   format  command
//   microphone        "slider_mic_volume" / "edit_mic_volume"         %ddB    KTV_Mic_Vol_Ctrl
//   music             "slider_bgmusic_volume" / "edit_bgmusic_volume" %ddB    KTV_Music_Vol_Ctrl
//   voice changer     "slider_voice_changer" / "edit_voice_changer"   %d      KTV_Voice_Changer_Ctrl
//   treble            "slider_treble" / "edit_treble"                 %d      KTV_Treble_Gain_Ctrl
//   bass              "slider_bass" / "edit_bass"                     %d      KTV_Bass_Gain_Ctrl
//   echo level        "slider_echo_level" / "edit_echo_level"         %ddB    KTV_Echo_Level_Ctrl
//   echo delay        "slider_echo_delay" / "edit_echo_delay"         %dms    KTV_Echo_Delay_Ctrl
//   reverb level      "slider_reverb_level" / "edit_reverb_level"     %d      KTV_Reverb_Level_Ctrl
//   reverb time       "slider_reverb_time" / "edit_reverb_time"       %dms    KTV_Reverb_Time_Ctrl
//   howling           the option "option_howling_control"                     KTV_Howling_Ctrl
//
// The rows are in the order of the edits' focus ring. Every change is stored in the live
// profile's karaoke field and sent at once (queued). A slider shows its value in its edit,
// which takes the focus; Enter in an edit or leaving it takes its whole number (a unit after
// it is ignored, no finite number reads 0) held to the slider's range; the up and down keys
// step the edit's value by 1 within that range (sent again at either end); left and right
// move the focus round the ring. The layout's ranges are what the commands carry. The
// howling option sends 1 or 0. "confirm_btn" closes with 1, "closebtn" with 0, keeping what
// was sent. User-interface thread.
#pragma once

#include "ui/program_wnd.h"
#include "ui/slider_edit.h"

class EqualizerManager;

class CKtvWnd : public CProgramWnd {
public:
    enum Param { kMic, kMusic, kVoiceChanger, kTreble, kBass, kEchoLevel, kEchoDelay, kReverbLevel, kReverbTime,
                 kParamCount };

    explicit CKtvWnd(EqualizerManager* manager) : mManager(manager) {}

    // Logs, then the rules above, then the default route.
    void Notify(DuiLib::TNotifyUI& msg) override;

protected:
    LPCTSTR GetWindowClassName() const override { return L"KtvWnd"; }
    std::wstring GetSkinFile() override { return L"XML_KTV"; }
    void OnInitWindow() override;
    std::span<const ButtonResult> ClosingButtons() const override { return kClosing; }
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

private:
    static constexpr ButtonResult kClosing[] = {{L"confirm_btn", 1}};

    // The parameter whose control's name begins with one of its control names; -1 for none.
    int ParamOf(const std::wstring& name, bool slider) const;
    int& Field(int p);
    void OnParamEdit(int p);
    void OnParamSlider(int p);
    void OnParamStep(int p, bool up);
    void MoveFocus(int p, bool right);
    void OnHowling();
    void Send(int p, int value);

    EqualizerManager* mManager = nullptr;
    bool mReady = false;
    SliderEdit mParams[kParamCount];
    DuiLib::COptionUI* mHowling = nullptr;
};

// Opens the karaoke dialog over parent for manager's live profile and device link and runs
// it modally: its result (0 or 1), 0 when it could not be opened or manager is null.
int ShowKtvWnd(HWND parent, EqualizerManager* manager);
