// The levels: per-output trim, mute, phase and delay edits, the delay slider's place, the
// main volume (its slider, edit, steps and mute), and the device-wide switches that no layout
// offers (the automatic effect, command 3C).
//
// Trim: the slider holds tenths of a dB (-600 to 0, step 10), the edit the whole dB as
// "%ddB" or "${off}" at -60 dB, the device the attenuation 0 - gain. Delay: the slider
// holds microseconds (0 to 15000, step 21), the edit the delay in the unit of
// "comb_ch_unit" (0 ms, 1 cm, 2 in; 15 ms are 519 cm or 204 in).
//
// Commands go queued (dropped while queued mode is off), scene 0, source 0, one output as
// both ends of the range. A linked partner follows the trim; the subwoofer-left (22) and
// -right (23) outputs always share their trim; mute, phase and delay never follow another
// output. The main window binds no control to the device-wide switches: each handler takes
// the option whose state it reads (a null option does nothing), and sends with the live
// profile's scene byte.
#include <algorithm>
#include <cmath>
#include <string>

#include "device/debug_log.h"
#include "manager/control_helpers.h"
#include "manager/edit_values.h"
#include "manager/equalizer_manager.h"
#include "toolkit/combo_ui.h"
#include "toolkit/edit_ui.h"
#include "toolkit/option_ui.h"
#include "toolkit/resource_manager.h"
#include "toolkit/sbutton_ui.h"
#include "toolkit/slider_ui.h"

namespace {

constexpr int kRoleSubwooferLeft = 22;
constexpr int kRoleSubwooferRight = 23;
constexpr int kTrimStepTenths = 10;     // one dB
constexpr int kDelayStepMicros = 21;    // about one sample at 48 kHz
constexpr int kMaxDelayMicros = 15000;
constexpr double kMaxDelayCm = 519.0;
constexpr double kMaxDelayInches = 204.0;
constexpr int kUnitCm = 1;
constexpr int kUnitInches = 2;


std::uint8_t Low(std::int32_t value) { return static_cast<std::uint8_t>(value); }

// The other subwoofer role of a subwoofer-left or -right role; 0 for any other role.
int OtherSubwooferRole(int role) {
    if (role == kRoleSubwooferLeft) return kRoleSubwooferRight;
    if (role == kRoleSubwooferRight) return kRoleSubwooferLeft;
    return 0;
}

std::wstring TrimText(int sliderValue, bool off) {
    return off ? std::wstring(L"${off}") : FormatText(L"%ddB", sliderValue / 10);
}

// A delay of s microseconds in a unit: the display texts of the slider and of a stored delay.
std::wstring DelayTextOf(int unit, int micros, double ms) {
    if (unit == kUnitCm) return FormatText(L"%.2f cm", micros * kMaxDelayCm / 15.0 / 1000.0);
    if (unit == kUnitInches) return FormatText(L"%.2f in", micros * kMaxDelayInches / 15.0 / 1000.0);
    return FormatText(L"%.3f ms", ms);
}

// The whole microseconds of a delay in ms, within the slider's range.
int DelayMicros(double ms) {
    const double us = ms * 1000.0;
    if (!(us > 0.0)) return 0;
    return us >= kMaxDelayMicros ? kMaxDelayMicros : static_cast<int>(us);
}

// Whether the edit's text is the "${off}" the window shows.
bool ShowsOff(const DuiLib::CControlUI* edit) {
    if (!edit) return false;
    if (edit->GetRawText() == L"${off}") return true;
    return edit->GetText() == DuiLib::CResourceManager::GetInstance()->GetText(L"${off}");
}

// Output ch's delay to the device.
void SendDelay(DspDevice& device, const Profile& profile, int ch) {
    if (!ValidOutput(ch)) return;
    const float ms = profile.channels[ch].delay;
    device.Delay_Ctrl(static_cast<std::uint8_t>(profile.sceneId), 0, static_cast<std::uint8_t>(ch),
                      static_cast<std::uint8_t>(ch), &ms, false);
}

// The delay unit "comb_ch_unit" selects (0 ms, 1 cm, 2 in); ms without the list.
int DelayUnit(const DuiLib::CComboUI* units) { return units ? units->GetCurSel() : 0; }

}  // namespace

// ---- Helpers ----

void EqualizerManager::SendTrim(int ch) {
    if (!ValidOutput(ch)) return;
    const float attenuation = 0.0f - mProfile.channels[ch].gain;
    mDevice.Trim_Ctrl(static_cast<std::uint8_t>(mProfile.sceneId), 0, static_cast<std::uint8_t>(ch),
                      static_cast<std::uint8_t>(ch), &attenuation, false);
}

// Output ch's trim shown: slider at sliderValue (tenths of a dB), edit "%ddB" of the
// whole dB or "${off}" when the slider stands at its minimum.
void EqualizerManager::ShowTrim(int ch, int sliderValue) {
    if (!ValidOutput(ch)) return;
    DuiLib::CSliderUI* slider = mSliderChVolume[ch];
    bool off = sliderValue <= static_cast<int>(kMinTrimDb) * 10;
    if (slider) {
        slider->SetValue(sliderValue);
        off = slider->GetValue() == slider->GetMinValue();
    }
    if (mEditChVolume[ch]) mEditChVolume[ch]->SetText(TrimText(sliderValue, off).c_str());
}

// After output ch's trim changed: the partner (when linked) and the other subwoofer role
// take the same slider value and gain; then the commands, ch's first.
void EqualizerManager::FollowTrim(int ch, int sliderValue) {
    const float gain = mProfile.channels[ch].gain;
    const int partner = mProfile.LinkedPartner(ch);
    if (partner >= 0) {
        LogPrintfW(L"set link slider %d\n", sliderValue);
        ShowTrim(partner, sliderValue);
        mProfile.channels[partner].gain = gain;
    }
    // The subwoofer pair shares its trim, linked or not.
    const int other = OtherSubwooferRole(mProfile.outputs[ch]);
    if (other != 0) {
        for (int k = 0; k < kOutputCount; ++k) {
            if (k == ch || mProfile.outputs[k] != other || mProfile.channels[k].gain == gain) continue;
            ShowTrim(k, sliderValue);
            mProfile.channels[k].gain = gain;
        }
    }
    SendTrim(ch);
    if (partner >= 0) {
        SendTrim(partner);
    } else if (other != 0) {
        for (int k = 0; k < kOutputCount; ++k) {
            if (k != ch && mProfile.outputs[k] == other) SendTrim(k);
        }
    }
}

// The delay edit's text of output ch in the unit selected in "comb_ch_unit".
std::wstring EqualizerManager::DelayText(int ch) const {
    const double ms = mProfile.channels[ch].delay;
    return DelayTextOf(DelayUnit(mCombChUnit), DelayMicros(ms), ms);
}

// ---- Trim ----

// "valuechanged" or "movevaluechanged" on "slider_ch_volume_%d" (and the step keys):
// output ch becomes the one edited when it is not; its edit shows "%ddB" ("${off}" at
// -60 dB) and takes the focus; partner and subwoofer pair follow.
void EqualizerManager::SetChVolume(int ch) {
    if (!ValidOutput(ch) || !mSliderChVolume[ch]) return;
    if (ch != mProfile.currChannel) ActivateOutput(ch);
    DuiLib::CSliderUI* slider = mSliderChVolume[ch];
    const int value = slider->GetValue();
    const float gain = static_cast<float>(value) / 10.0f;
    LogPrintfW(L"set channel %d volume to %.1fdB\n", ch, static_cast<double>(gain));
    if (DuiLib::CEditUI* edit = mEditChVolume[ch]) {
        edit->SetText(TrimText(value, value == slider->GetMinValue()).c_str());
        edit->SetFocus();
        edit->SetSelAll();
    }
    mProfile.channels[ch].gain = gain;
    FollowTrim(ch, value);
}

// "return" or "killfocus" on "edit_ch_volume_%d": the whole dB of the text ("${off}" is
// -60; an unreadable text 0), held to -60 to 0.
void EqualizerManager::SetChVolumeEdit(int ch) {
    if (!ValidOutput(ch) || !mEditChVolume[ch]) return;
    DuiLib::CEditUI* edit = mEditChVolume[ch];
    DuiLib::CSliderUI* slider = mSliderChVolume[ch];
    int gain = ShowsOff(edit) ? static_cast<int>(kMinTrimDb) : ReadIntText(edit->GetText());
    const int lo = slider ? slider->GetMinValue() / 10 : static_cast<int>(kMinTrimDb);
    const int hi = slider ? slider->GetMaxValue() / 10 : static_cast<int>(kMaxTrimDb);
    const int held = std::clamp(gain, lo, hi);
    if (held != gain) edit->SetText(FormatText(L"%ddB", held).c_str());
    gain = held;
    LogPrintfW(L"on ch %d volume edit change to %.1f dB\n", ch, static_cast<double>(gain));
    if (slider) slider->SetValue(gain * 10);
    edit->SetText(TrimText(gain * 10, gain == lo).c_str());
    mProfile.channels[ch].gain = static_cast<float>(gain);
    edit->SetSelAll();
    FollowTrim(ch, gain * 10);
}

// "valuechangedup" / "valuechangeddown" on "edit_ch_volume_%d": 1 dB, nothing at the end.
void EqualizerManager::SetChVolumeUp(int ch, bool up) {
    LogPrintfW(L"SetChVolumeUp %d \n", up ? 1 : 0);
    if (!ValidOutput(ch) || !mSliderChVolume[ch]) return;
    DuiLib::CSliderUI* slider = mSliderChVolume[ch];
    const int value = slider->GetValue();
    if ((up && value >= slider->GetMaxValue()) || (!up && value <= slider->GetMinValue())) return;
    slider->SetValue(std::clamp(value + (up ? kTrimStepTenths : -kTrimStepTenths), slider->GetMinValue(),
                                slider->GetMaxValue()));
    SetChVolume(ch);
}

// ---- Mute and phase ----

// "selectchanged" on "ch_mute_%d" / "ch_phase_%d".
void EqualizerManager::SetChMute(int ch) {
    if (!ValidOutput(ch) || !mChMute[ch]) return;
    const bool selected = mChMute[ch]->IsSelected();
    LogPrintfW(L"channel %d mute seleted %d\n", ch, selected ? 1 : 0);
    mProfile.channels[ch].mute = selected ? 1 : 0;
    const std::uint8_t mute = selected ? 1 : 0;
    mDevice.Mute_Ch_Ctrl(static_cast<std::uint8_t>(mProfile.sceneId), 0, static_cast<std::uint8_t>(ch),
                         static_cast<std::uint8_t>(ch), &mute, false);
}

void EqualizerManager::SetChPhase(int ch) {
    if (!ValidOutput(ch) || !mChPhase[ch]) return;
    const bool selected = mChPhase[ch]->IsSelected();
    LogPrintfW(L"channel %d phase seleted %d\n", ch, selected ? 1 : 0);
    mChPhase[ch]->SetText(selected ? L"${reverse phase}" : L"${positive_phase}");
    mProfile.channels[ch].phase = selected ? 1 : 0;
    const std::uint8_t phase = selected ? 1 : 0;
    mDevice.Phase_Ctrl(static_cast<std::uint8_t>(mProfile.sceneId), 0, static_cast<std::uint8_t>(ch),
                       static_cast<std::uint8_t>(ch), &phase, false);
}

// ---- Delay ----

// "valuechanged" or "movevaluechanged" on "slider_ch_delay_%d" (microseconds): the edit
// shows the delay in the unit of "comb_ch_unit" and takes the focus.
void EqualizerManager::SetChDelay(int ch) {
    if (!ValidOutput(ch) || !mSliderChDelay[ch]) return;
    const int micros = mSliderChDelay[ch]->GetValue();
    const float ms = static_cast<float>(micros) / 1000.0f;
    LogPrintfW(L"channel %d delay value %.3f\n", ch, static_cast<double>(ms));
    mProfile.channels[ch].delay = ms;
    if (DuiLib::CEditUI* edit = mEditChDelay[ch]) {
        edit->SetText(DelayTextOf(DelayUnit(mCombChUnit), micros, ms).c_str());
        edit->SetFocus();
        edit->SetSelAll();
    }
    SendDelay(mDevice, mProfile, ch);
}

// "return" or "killfocus" on "edit_ch_delay_%d": the text in the selected unit (ms 0 to
// 15, cm 0 to 519, in 0 to 204; no finite number reads as 0).
void EqualizerManager::SetChDelayEdit(int ch) {
    if (!ValidOutput(ch) || !mEditChDelay[ch]) return;
    DuiLib::CEditUI* edit = mEditChDelay[ch];
    // A text that holds no finite number ("nan", "inf", "abc") reads as 0.
    const double typed = ReadRealText(edit->GetText());
    LogPrintfW(L"channel %d delay edit value %.3f\n", ch, typed);
    double ms;
    switch (DelayUnit(mCombChUnit)) {
        case kUnitCm: {
            const double cm = std::clamp(typed, 0.0, kMaxDelayCm);
            edit->SetText(FormatText(L"%.2f cm", cm).c_str());
            ms = cm * 15.0 / kMaxDelayCm;
            break;
        }
        case kUnitInches: {
            const double in = std::clamp(typed, 0.0, kMaxDelayInches);
            edit->SetText(FormatText(L"%.2f in", in).c_str());
            ms = in * 15.0 / kMaxDelayInches;
            break;
        }
        default:
            ms = std::clamp(typed, 0.0, static_cast<double>(kMaxDelayMs));
            edit->SetText(FormatText(L"%.3f ms", ms).c_str());
            break;
    }
    mProfile.channels[ch].delay = static_cast<float>(ms);
    if (mSliderChDelay[ch]) mSliderChDelay[ch]->SetValue(DelayMicros(mProfile.channels[ch].delay));
    edit->SetSelAll();
    SendDelay(mDevice, mProfile, ch);
}

// "valuechangedup" / "valuechangeddown" on "edit_ch_delay_%d": 21 microseconds, nothing
// at the end.
void EqualizerManager::SetChDelayUp(int ch, bool up) {
    LogPrintfW(L"SetChDelayUp %d \n", up ? 1 : 0);
    if (!ValidOutput(ch) || !mSliderChDelay[ch]) return;
    DuiLib::CSliderUI* slider = mSliderChDelay[ch];
    const int value = slider->GetValue();
    if ((up && value >= slider->GetMaxValue()) || (!up && value <= slider->GetMinValue())) return;
    slider->SetValue(std::clamp(value + (up ? kDelayStepMicros : -kDelayStepMicros), slider->GetMinValue(),
                                slider->GetMaxValue()));
    SetChDelay(ch);
}

// "itemselect" on "comb_ch_unit": every delay edit in the new unit.
void EqualizerManager::SetChDelayUnit() {
    LogPrintfW(L"on eq comb_ch_unit valuechanged\n");
    for (int ch = 0; ch < kOutputCount; ++ch) {
        if (mEditChDelay[ch]) mEditChDelay[ch]->SetText(DelayText(ch).c_str());
    }
    for (int ch = 0; ch < kOutputCount; ++ch) {
        const int role = mProfile.outputs[ch];
        if (role > 0 && role <= kSpeakerCount) Show(mSpeaker[role - 1], true);
    }
}

// "setfocus" on any other control: every delay slider hidden, the controls it replaces
// shown.
void EqualizerManager::ResetDelayEditors() {
    for (int ch = 0; ch < kOutputCount; ++ch) {
        Show(mSliderChDelay[ch], false);
        Show(mControlEmpty[ch], true);
        Show(mInput456[ch], true);
    }
}

// "setfocus" on "edit_ch_delay_%d" or "slider_ch_delay_%d": output ch's delay slider
// shows in place of "control_empty_%d" and "input_456_%d"; every other one hides.
void EqualizerManager::BeginDelayEdit(int ch) {
    ResetDelayEditors();
    if (!ValidOutput(ch)) return;
    Show(mControlEmpty[ch], false);
    Show(mInput456[ch], false);
    Show(mSliderChDelay[ch], true);
}

// ---- Main volume ----

// "valuechanged" or "movevaluechanged" on "slider_main_volume" (and Init): the edit
// shows the step ("${off}" at 0), the profile stores it, the level is sent.
void EqualizerManager::SetMainVolume() {
    if (!mSliderMainVolume) return;
    const int step = mSliderMainVolume->GetValue();
    const bool off = step == mSliderMainVolume->GetMinValue();
    if (mEditMainVolume) {
        mEditMainVolume->SetText(off ? L"${off}" : FormatText(L"%d", step).c_str());
        mEditMainVolume->SetFocus();
        mEditMainVolume->SetSelAll();
    }
    mProfile.mainVolume = step;
    float level;
    if (off) level = -60.0f;
    else if (step == mSliderMainVolume->GetMaxValue()) level = 6.0f;
    else level = MainVolumeLevelDb(step);
    mDevice.Main_Volume_Ctrl(6.0f - level, false);
}

// "return" or "killfocus" on "edit_main_volume": the step 0 to 40 ("${off}" is 0).
void EqualizerManager::SetMainVolumeEdit() {
    if (!mEditMainVolume) return;
    int step = ShowsOff(mEditMainVolume) ? static_cast<int>(kMinTrimDb) : ReadIntText(mEditMainVolume->GetText());
    const int lo = mSliderMainVolume ? mSliderMainVolume->GetMinValue() : 0;
    const int hi = mSliderMainVolume ? mSliderMainVolume->GetMaxValue() : kMainVolumeMaxStep;
    step = std::clamp(step, lo, hi);
    if (mSliderMainVolume) mSliderMainVolume->SetValue(step);
    mEditMainVolume->SetText(step == 0 ? L"${off}" : FormatText(L"%d", step).c_str());
    mProfile.mainVolume = step;
    mEditMainVolume->SetSelAll();
    // Step 0 (shown "${off}") is -60 dB, the top step +6 dB.
    const bool off = ShowsOff(mEditMainVolume);
    float level;
    if (off) level = -60.0f;
    else if (step == hi) level = 6.0f;
    else level = MainVolumeLevelDb(step);
    mDevice.Main_Volume_Ctrl(6.0f - level, false);
}

// "valuechangedup" / "valuechangeddown" on "edit_main_volume": one step.
void EqualizerManager::SetMainVolumeUp(bool up) {
    LogPrintfW(L"SetMainVolumeUp %d \n", up ? 1 : 0);
    if (!mSliderMainVolume) return;
    const int step = mSliderMainVolume->GetValue();
    if ((up && step >= mSliderMainVolume->GetMaxValue()) || (!up && step <= mSliderMainVolume->GetMinValue())) return;
    mSliderMainVolume->SetValue(
        std::clamp(step + (up ? 1 : -1), mSliderMainVolume->GetMinValue(), mSliderMainVolume->GetMaxValue()));
    SetMainVolume();
}

// "selectchanged" on "main_mute".
void EqualizerManager::SetMainMute() {
    if (!mMainMute) return;
    const bool selected = mMainMute->IsSelected();
    LogPrintfW(L"set main mute to %d\n", selected ? 1 : 0);
    mProfile.mainVolumeMute = selected ? 1 : 0;
    mDevice.Mute_Ctrl(selected ? 1 : 0, false);
}

// ---- Device-wide switches no layout offers ----

// The automatic effect on or off as the option shows: its text "Auto On" or "Auto Off",
// AUTO_ON_Ctrl with 1 or 0. The profile's autoEffect stays what the device last reported.
void EqualizerManager::SetAutoEffect(DuiLib::COptionUI* option) {
    if (!option) return;
    const bool on = option->IsSelected();
    option->SetText(on ? L"Auto On" : L"Auto Off");
    mDevice.AUTO_ON_Ctrl(Low(mProfile.sceneId), on ? 1 : 0, false);
}

// Set_Cmd_3C with 1 or 0 as the option shows.
void EqualizerManager::SetCmd3C(DuiLib::COptionUI* option) {
    if (!option) return;
    mDevice.Set_Cmd_3C(Low(mProfile.sceneId), option->IsSelected() ? 1 : 0, false);
}
