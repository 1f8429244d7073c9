// The output being edited, which curves are drawn, and the main volume.
#include "device/debug_log.h"
#include "manager/edit_values.h"
#include "manager/equalizer_manager.h"
#include "manager/equalizer_view.h"
#include "toolkit/edit_ui.h"
#include "toolkit/option_ui.h"
#include "toolkit/sbutton_ui.h"
#include "toolkit/slider_ui.h"

// Switches the output being edited, shows or hides response curves and sends the main volume to
// the device. Selecting an output updates its button, its linked partner's button and their
// speakers, then refreshes the divider, the band edits, the bypass text and the graph. The
// selection and the curve flags live in mProfile, which the curve drawing reads as well.
void EqualizerManager::SetCurChannelChange(int ch) {
    LogPrintfW(L"on SetCurChannelChange channel index %d\n", ch);
    if (ch < 0 || ch >= kOutputCount) return;
    const int partner = LinkedPartner(ch);
    for (int n = 0; n < kOutputCount; ++n) {
        if (mChEnable[n]) mChEnable[n]->Selected(n == ch || n == partner);
    }
    mProfile.currChannel = ch;
    const int shown = mProfile.outputCount < kOutputCount ? mProfile.outputCount : kOutputCount;
    for (int n = 0; n < shown; ++n) {
        if (mChShow[n]) mChShow[n]->Selected(mProfile.showChEqualizer[n] != 0, true);
    }

    // The speakers of the output (and of its partner) on the car picture.
    const int role = mProfile.outputs[ch];
    // A missing partner gives role 0, which lies outside the loop's 1 to kSpeakerCount, so it
    // lights no extra speaker.
    const int partnerRole = partner >= 0 ? mProfile.outputs[partner] : 0;
    for (int r = 1; r <= kSpeakerCount; ++r) {
        if (mSpeaker[r - 1]) mSpeaker[r - 1]->Selected(r == role || r == partnerRole);
    }

    SetFreqDivider(ch);
    UpdateEqEdit(ch);
    bool any = false;
    const int count = BandCount(ch);
    for (int i = 0; i < count; ++i) any = any || (mPtEnable[i] && mPtEnable[i]->IsSelected());
    SetBypassButtonText(any);
    UpdateEqualizer(-1);
}

// Stores the button's state as 1 or 0 and recalculates this output's curve before the graph
// receives the arrays for every output.
void EqualizerManager::SetChShow(int ch) {
    if (ch < 0 || ch >= kOutputCount || !mChShow[ch]) return;
    mProfile.showChEqualizer[ch] = mChShow[ch]->IsSelected() ? 1 : 0;
    CalcChannelResponse(ch, IsBypassed(ch));
    if (mEqualizer) {
        mEqualizer->SetCurves(&mProfile.curveFreq[0][0], &mProfile.curveGain[0][0], kOutputCount, CurrentChannel(),
                              mProfile.showChEqualizer);
    }
}

void EqualizerManager::SetMainVolume() {
    if (!mSliderMainVolume) return;
    const int step = mSliderMainVolume->GetValue();
    // The slider's lowest step means off, whatever its number.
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
    // The device call takes the distance below +6 dB: the top step sends 0, and off sends 6 -
    // (-60) = 66.
    mDevice.Main_Volume_Ctrl(6.0f - level, false);
}
