// The outputs as wholes: the output being edited, speaker roles and their reset, lock, link
// (with the copy of one side onto the other), an output re-sent as the model holds it and
// the per-output synchronise copy (an option no layout offers), equaliser bypass, graphic or
// parametric editing, equaliser reset and the speakers on the car picture.
//
// Linking always locks the roles, unlinking unlocks them, unlocking unlinks. While linked,
// each output's partner is the one the link-partner rule gives (Profile::LinkPartnerOf).
// Questions go through the manager's message sink (manager/message_sink.h) and go ahead
// only when confirmed; without a sink nothing is asked and nothing goes ahead. The lock and
// link commands carry scene 0. The re-send and the synchronise copy go queued with the live
// profile's scene byte; the synchronise handler takes the option whose state it reads (a
// null option, like an output outside 0 to 7, does nothing).
#include <cmath>
#include <cstdint>

#include "device/debug_log.h"
#include "manager/control_helpers.h"
#include "manager/edit_values.h"
#include "manager/equalizer_manager.h"
#include "manager/equalizer_view.h"
#include "manager/output_types.h"
#include "toolkit/button_ui.h"
#include "toolkit/edit_ui.h"
#include "toolkit/option_ui.h"
#include "toolkit/sbutton_ui.h"
#include "toolkit/slider_ui.h"

namespace {

constexpr int kRoleSubwooferLeft = 22;
constexpr int kRoleSubwooferRight = 23;

// Default roles of the outputs, for eight and for six outputs.
constexpr int kDefaultRoles[kOutputCount] = {6, 12, 15, 18, 19, 20, 22, 23};
constexpr int kDefaultRolesSix[kOutputCount] = {6, 12, 15, 18, 22, 23, 0, 0};

// Answers of the role reset box.
constexpr MessageSink::Answer kResetDefault = MessageSink::Answer::First;
constexpr MessageSink::Answer kResetEmptied = MessageSink::Answer::Third;

// Answers of the copy-direction box.
constexpr MessageSink::Answer kCopyLeftToRight = MessageSink::Answer::First;
constexpr MessageSink::Answer kCopyRightToLeft = MessageSink::Answer::Second;

constexpr std::uint8_t kLockScene = 0;


std::uint8_t Low(std::int32_t value) { return static_cast<std::uint8_t>(value); }

}  // namespace

// ---- Helpers ----

// The eight role buttons enabled or not.
void EqualizerManager::EnableRoleButtons(bool enabled) {
    for (DuiLib::CButtonUI* button : mChOutputBtn) {
        if (button) button->SetEnabled(enabled);
    }
}

// Linking off in the model and on "btn_link_output"; with send the device is told.
void EqualizerManager::ClearLink(bool send) {
    mProfile.linkMode = 0;
    for (std::int32_t& partner : mProfile.linkOutputs) partner = -1;
    Select(mBtnLinkOutput, false);
    if (send) mDevice.CH_Link_Ctrl(kLockScene, 0, 0, nullptr, false);
}

// The speaker buttons of the outputs' roles shown, every other one hidden.
void EqualizerManager::ShowRoleSpeakers() {
    for (DuiLib::CSButtonUI* speaker : mSpeaker) {
        if (speaker) speaker->SetVisible(false);
    }
    for (int k = 0; k < kOutputCount; ++k) {
        const int role = mProfile.outputs[k];
        if (mChOutputBtn[k]) {
            const wchar_t* label = GetOutputLabel(role);
            mChOutputBtn[k]->SetText(label ? label : L"");
        }
        if (role > 0 && role <= kSpeakerCount && mSpeaker[role - 1]) mSpeaker[role - 1]->SetVisible(true);
    }
}

// Everything a link copy changed on output ch sent: bands (as shown), both crossover
// halves, bypass, trim; and its trim controls and curve refreshed.
void EqualizerManager::SendCopiedOutput(int ch) {
    const OutputChannel& out = mProfile.channels[ch];
    const EqBand* bands = mProfile.GetEqBands(ch);
    const int count = mProfile.BandCount(ch);
    // The device holds a disabled band at 0 dB and a bypassed output's gains behind its
    // bypass byte, as the edits left them on the side copied from.
    for (int b = 0; b < count; ++b) SendBand(ch, b, bands[b].enable == 1 ? bands[b].gain : 0.0f);
    SendFilter(ch, true);
    SendFilter(ch, false);
    SendBypass(ch);
    SendTrim(ch);
    ShowTrim(ch, static_cast<int>(out.gain * 10.0f));
    CalcChannelResponse(ch, mProfile.IsBypassed(ch));
}

// ---- The output being edited ----

// "click" on "ch_enable_%d" (and Init): makes output ch the one being edited and shows
// its buttons, speaker, crossover, band rows, bypass text and curves.
void EqualizerManager::SetCurChannelChange(int ch) {
    LogPrintfW(L"on SetCurChannelChange channel index %d\n", ch);
    if (!ValidOutput(ch)) return;
    const int partner = mProfile.LinkedPartner(ch);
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
    const int partnerRole = partner >= 0 ? mProfile.outputs[partner] : 0;
    for (int r = 1; r <= kSpeakerCount; ++r) {
        if (mSpeaker[r - 1]) mSpeaker[r - 1]->Selected(r == role || r == partnerRole);
    }

    SetFreqDivider(ch);
    UpdateEqEdit(ch);
    bool any = false;
    const int count = mProfile.BandCount(ch);
    for (int i = 0; i < count; ++i) any = any || (mPtEnable[i] && mPtEnable[i]->IsSelected());
    SetBypassButtonText(any);
    UpdateEqualizer(-1);
}

// Makes output ch the one edited through its button's click (or directly without it).
void EqualizerManager::ActivateOutput(int ch) {
    if (!ValidOutput(ch)) return;
    if (!mChEnable[ch] || !mChEnable[ch]->Activate()) SetCurChannelChange(ch);
}

// ---- Roles ----

// A role item of the output menu (or the reset) for output o: its role, label, crossover
// preset, type and filter commands, the speakers shown; the subwoofer pair shares o's
// trim. An item that names no role changes nothing.
void EqualizerManager::SetOutputValue(int output, const wchar_t* itemName) {
    LogPrintfW(L"SetOutputValue channel %d selected value %ls\n", output, itemName ? itemName : L"");
    if (!ValidOutput(output) || !itemName) return;
    const int role = GetOutputTypeByItem(itemName);
    if (role < 0 || role >= kRoleCount) {
        LogPrintfW(L"SetOutputValue: %ls names no role\n", itemName);
        return;
    }
    if (mChOutputBtn[output]) {
        const wchar_t* label = GetLabelByItem(itemName);
        mChOutputBtn[output]->SetText(label ? label : L"");
    }
    mProfile.outputs[output] = role;
    OutputChannel& out = mProfile.channels[output];
    out.crossover = FreqDivider::FromOutputType(role);
    if (output == mProfile.currChannel) SetFreqDivider(output);
    ShowRoleSpeakers();
    UpdateEqualizer(-1);
    ActivateOutput(output);

    const std::uint8_t type = static_cast<std::uint8_t>(role);
    const auto o = static_cast<std::uint8_t>(output);
    mDevice.CH_Type_Ctrl(static_cast<std::uint8_t>(mProfile.sceneId), 0, o, o, &type, false);
    SendFilter(output, true);
    SendFilter(output, false);

    // The subwoofer pair shares the new subwoofer's trim.
    const int other = role == kRoleSubwooferLeft ? kRoleSubwooferRight : role == kRoleSubwooferRight ? kRoleSubwooferLeft : 0;
    bool follows[kOutputCount] = {};
    if (other != 0) {
        for (int k = 0; k < kOutputCount; ++k) {
            if (k == output || mProfile.outputs[k] != other) continue;
            follows[k] = true;
            ShowTrim(k, static_cast<int>(out.gain * 10.0f));
            mProfile.channels[k].gain = out.gain;
        }
    }
    SendTrim(output);
    for (int k = 0; k < kOutputCount; ++k) {
        if (follows[k]) SendTrim(k);
    }
}

// "click" on "btn_reset_output": asks "${default}", "${cancel}" or "${emptied}"; gives
// every output its default role or the empty one, unlocks, unlinks, resends all trims.
void EqualizerManager::SetOutputReset() {
    LogPrintfW(L"on %s\n", "EqualizerManager::SetOutputReset");
    const wchar_t* const labels[3] = {L"${default}", L"${cancel}", L"${emptied}"};
    const MessageSink::Answer answer =
        mSink ? mSink->MessageBoxWithButtons(mHwnd, L"${tips}", L"${empty_output_tips}", labels, 3)
              : MessageSink::Answer::None;
    if (answer != kResetDefault && answer != kResetEmptied) return;

    const int* roles = mProfile.outputCount == kWideOutputCount ? kDefaultRolesSix : kDefaultRoles;
    for (int o = 0; o < kOutputCount; ++o) {
        const wchar_t* item = GetOutputItemName(answer == kResetDefault ? roles[o] : 0);
        if (item) SetOutputValue(o, item);
    }

    mProfile.lockMode = 0;
    Select(mBtnLockOutput, false);
    mDevice.CH_Lock_Ctrl(kLockScene, 0, false);
    EnableRoleButtons(true);
    ClearLink(true);

    // The subwoofer-right outputs take the first subwoofer-left output's trim.
    int left = -1;
    for (int k = 0; k < kOutputCount && left < 0; ++k) {
        if (mProfile.outputs[k] == kRoleSubwooferLeft) left = k;
    }
    if (left >= 0) {
        const float gain = mProfile.channels[left].gain;
        for (int k = 0; k < kOutputCount; ++k) {
            if (mProfile.outputs[k] != kRoleSubwooferRight) continue;
            ShowTrim(k, static_cast<int>(gain * 10.0f));
            mProfile.channels[k].gain = gain;
        }
    }
    float attenuation[kOutputCount];
    for (int k = 0; k < kOutputCount; ++k) attenuation[k] = 0.0f - mProfile.channels[k].gain;
    mDevice.Trim_Ctrl(static_cast<std::uint8_t>(mProfile.sceneId), 0, kFirstOutput, kLastOutput, attenuation, false);
    ActivateOutput(0);
}

// ---- Lock and link ----

// "click" on "btn_lock_output": asks to lock or unlock; unlocking unlinks. The lock
// command goes after every click.
void EqualizerManager::SetOutpuLock() {
    LogPrintfW(L"on %s\n", "EqualizerManager::SetOutpuLock");
    if (mProfile.lockMode != 0) {
        const bool unlock = AskQuestion(mHwnd, L"${unlock_output_tips}");
        mProfile.lockMode = unlock ? 0 : 1;
    } else {
        const bool lock = AskQuestion(mHwnd, L"${lock_output_tips}");
        mProfile.lockMode = lock ? 1 : 0;
    }
    Select(mBtnLockOutput, mProfile.lockMode != 0);
    EnableRoleButtons(mProfile.lockMode == 0);
    if (mProfile.lockMode != 0) {
        mDevice.CH_Lock_Ctrl(kLockScene, 1, false);
        return;
    }
    if (mProfile.linkMode == 1) ClearLink(true);
    ActivateOutput(mProfile.CurrentChannel());
    mDevice.CH_Lock_Ctrl(kLockScene, 0, false);
}

// "click" on "btn_link_output": links (asking the copy direction, then copying and
// sending each receiving output's settings) or unlinks; linking locks, unlinking unlocks.
void EqualizerManager::SetOutputLink() {
    LogPrintfW(L"on %s\n", "EqualizerManager::SetOutputLink");
    if (!mProfile.HasLinkableOutputs()) {
        Select(mBtnLinkOutput, false);
        mProfile.linkMode = 0;
        mDevice.CH_Link_Ctrl(kLockScene, 0, 0, nullptr, false);
        ShowNotice(mHwnd, L"${not_linkable_tips}");
        return;
    }

    const int cur = mProfile.CurrentChannel();
    std::uint8_t pairs[2 * kOutputCount] = {};
    int pairCount = 0;
    if (mProfile.linkMode != 0) {
        ClearLink(false);
        mProfile.lockMode = 0;
        Select(mBtnLockOutput, false);
        mDevice.CH_Lock_Ctrl(kLockScene, 0, false);
        EnableRoleButtons(true);
    } else {
        const wchar_t* options[2] = {L"${copy_left_to_right}", L"${copy_right_to_left}"};
        const MessageSink::Answer direction = ShowMsgCheckBoxWnd(mHwnd, L"${tips}", L"${link_tips}", options);
        if (direction != kCopyLeftToRight && direction != kCopyRightToLeft) {
            Select(mBtnLinkOutput, false);
            return;
        }
        LogPrintfW(L"CMsgCheckBoxWnd %d\n", direction == kCopyLeftToRight ? 1 : 2);
        mProfile.linkMode = 1;
        Select(mBtnLinkOutput, true);
        mProfile.lockMode = 1;
        Select(mBtnLockOutput, true);
        mDevice.CH_Lock_Ctrl(kLockScene, 1, false);
        EnableRoleButtons(false);
        mProfile.UpdateLinkOutputs();

        // Left roles have the smaller numbers, so each pair is copied once, from the chosen
        // side; the receiving output's new settings go to the device before the link.
        for (int i = 0; i < kOutputCount; ++i) {
            const int j = mProfile.linkOutputs[i];
            if (!ValidOutput(j)) continue;
            const int from = mProfile.outputs[i];
            const int to = mProfile.outputs[j];
            const bool copy = (direction == kCopyLeftToRight && from < to) || (direction == kCopyRightToLeft && from > to);
            if (!copy || pairCount >= kOutputCount) continue;
            mProfile.CopyOutputConfig(i, j);
            pairs[2 * pairCount] = static_cast<std::uint8_t>(i);
            pairs[2 * pairCount + 1] = static_cast<std::uint8_t>(j);
            ++pairCount;
            SendCopiedOutput(j);
        }
        if (mSliderChVolume[cur]) mSliderChVolume[cur]->SetValue(static_cast<int>(mProfile.channels[cur].gain * 10.0f));
        SetChVolume(cur);
        if (mChEnable[cur]) mChEnable[cur]->SetFocus();
    }
    ActivateOutput(cur);
    mDevice.CH_Link_Ctrl(kLockScene, mProfile.linkMode == 1 ? 1 : 0, static_cast<std::uint8_t>(pairCount), pairs,
                         false);
}

// The two-choice box over parent through the message sink: First or Second for the option
// chosen, None when closed or cancelled (and without a sink).
MessageSink::Answer EqualizerManager::ShowMsgCheckBoxWnd(HWND parent, const wchar_t* title, const wchar_t* text,
                                                         const wchar_t* options[2]) {
    return mSink ? mSink->ShowMsgCheckBoxWnd(parent, title, text, options) : MessageSink::Answer::None;
}

// ---- One output re-sent, and the synchronise copy ----

// Output ch to the device again as the model holds it: its trim, every band (a disabled
// band at 0 dB, as the edits leave it on the device) with the profile's source byte,
// then the low-pass and the high-pass half with their stored slopes. Changes nothing.
void EqualizerManager::SendChannelConfig(int ch) {
    if (!ValidOutput(ch)) return;
    SendTrim(ch);
    const std::uint8_t scene = Low(mProfile.sceneId);
    const std::uint8_t source = Low(mProfile.source);
    const EqBand* bands = mProfile.GetEqBands(ch);
    const int count = mProfile.BandCount(ch);
    for (int b = 0; b < count; ++b) {
        // The device holds a disabled band at 0 dB; a bypassed output's gains sit behind its
        // bypass byte, which this leaves alone.
        const float gain = bands[b].enable == 1 ? bands[b].gain : 0.0f;
        mDevice.EQ_Ctrl(scene, source, Low(ch), Low(b), static_cast<std::uint16_t>(bands[b].freq), bands[b].q, gain,
                        false);
    }
    // The stored slopes whatever the equaliser's bypass: the crossover guards the speaker
    // and the curve shows it on.
    const FreqDivider& x = mProfile.channels[ch].crossover;
    mDevice.Filter_Ctrl(scene, 0, Low(ch), kLowPass, static_cast<std::uint16_t>(x.getLPFs()), Low(x.getLPSlope()),
                        Low(x.getLPType()), false);
    mDevice.Filter_Ctrl(scene, 0, Low(ch), kHighPass, static_cast<std::uint16_t>(x.getHPFs()), Low(x.getHPSlope()),
                        Low(x.getHPType()), false);
}

// Output ch's synchronise option: when it shows selected, every other output below the
// profile's output count takes output ch's equaliser, crossover, bypass and trim (as a
// link copy does), each is sent whole, and the display shows the current output again.
void EqualizerManager::SetChSync(int ch, DuiLib::COptionUI* option) {
    if (!ValidOutput(ch) || !option) return;
    const bool selected = option->IsSelected();
    LogPrintfW(L"channel %d synchronize seleted %d\n", ch, selected ? 1 : 0);
    if (!selected) return;
    const int outputs = mProfile.outputCount < kOutputCount ? mProfile.outputCount : kOutputCount;
    for (int k = 0; k < outputs; ++k) {
        if (k == ch) continue;
        mProfile.CopyOutputConfig(ch, k);
        // Everything copied goes to the device, so that it holds what the display shows.
        SendCopiedOutput(k);
    }
    ActivateOutput(mProfile.CurrentChannel());
}

// ---- Equaliser bypass, mode and reset ----

// "click" on "btn_bypass": asks to bypass the current output's equaliser (any band shown
// off 0) or to restore stored gains; the partner takes the same byte.
void EqualizerManager::SetOutputBypass() {
    LogPrintfW(L"on %s\n", "EqualizerManager::SetOutputBypass");
    const int cur = mProfile.CurrentChannel();
    OutputChannel& out = mProfile.channels[cur];
    const int count = mProfile.BandCount(cur);
    if (count > 0) {
        // What the sliders show (tenths of a dB) against what is stored.
        long shown = 0;
        double stored = 0.0;
        const EqBand* bands = mProfile.GetEqBands(cur);
        for (int b = 0; b < count; ++b) {
            if (mEqSlider[b]) shown += std::labs(static_cast<long>(mEqSlider[b]->GetValue()));
            stored += std::fabs(static_cast<double>(bands[b].gain));
        }
        if (shown != 0) {
            if (!AskQuestion(mHwnd, L"${bypass_all_eq_tips}")) return;
            SetBypassButtonText(false);
            out.bypass = 1;
        } else if (stored >= 0.01) {
            if (!AskQuestion(mHwnd, L"${restore_all_eq_tips}")) return;
            SetBypassButtonText(true);
            out.bypass = 0;
        }
    }
    SendBypass(cur);
    const int partner = mProfile.LinkedPartner(cur);
    if (partner >= 0) {
        mProfile.channels[partner].bypass = out.bypass;
        SendBypass(partner);
    }
    UpdateEqEdit(cur);
    UpdateEqualizer(-1);
}

// "click" on "btn_arg_eq": asks to switch between graphic and parametric editing.
void EqualizerManager::SetEqMode() {
    if (!mBtnArgEq) return;
    const bool parametric = mBtnArgEq->IsSelected();
    if (!AskQuestion(mHwnd, parametric ? L"${geq_mode_tips}" : L"${peq_mode_tips}")) return;
    ShowEqMode(!parametric);
    UpdateEqEdit(mProfile.CurrentChannel());
    UpdateEqualizer(-1);
}

// "click" on "btn_reset_eq": asks, then flattens the current output's bands (and its
// partner's) to their default frequencies; the device's reset is followed by each
// reset output's own bypass byte.
void EqualizerManager::SetOutputEqReset() {
    LogPrintfW(L"on %s\n", "EqualizerManager::SetOutputEqReset");
    if (!AskQuestion(mHwnd, L"${reset_all_eq_tips}")) return;
    const int cur = mProfile.CurrentChannel();
    const int partner = mProfile.LinkedPartner(cur);
    const int count = mProfile.BandCount(cur);
    std::uint8_t reset[2] = {static_cast<std::uint8_t>(cur), 0};
    std::uint8_t resetCount = 1;
    for (int out : {cur, partner}) {
        if (out < 0) continue;
        EqBand* bands = mProfile.GetEqBands(out);
        const int n = count < mProfile.BandCount(out) ? count : mProfile.BandCount(out);
        for (int b = 0; b < n; ++b) bands[b] = EqBand(0.0f, kDefaultQ, g_IsoBandFreqs[b], 1);
        if (out == partner) reset[resetCount++] = static_cast<std::uint8_t>(partner);
    }
    UpdateEqEdit(cur);
    SetBypassButtonText(true);
    UpdateEqualizer(-1);
    mDevice.PEQ_Reset_Ctrl(static_cast<std::uint8_t>(mProfile.sceneId), 0, resetCount, reset, false);
    // The device's reset leaves its bypass as it chooses; the model's byte stays, so the
    // device is told it again.
    for (int i = 0; i < resetCount; ++i) SendBypass(reset[i]);
}

// ---- The car picture ----

// "click" on "speaker_%d" (the number is the role): selects the speaker and makes each
// output of that role the one edited.
void EqualizerManager::SetSpeakerFocus(int speaker) {
    LogPrintfW(L"on %s index %d\n", "EqualizerManager::SetSpeakerFocus", speaker);
    if (speaker < 1 || speaker > kSpeakerCount) return;
    Select(mSpeaker[speaker - 1], true);
    const int outputs = mProfile.outputCount < kOutputCount ? mProfile.outputCount : kOutputCount;
    for (int k = 0; k < outputs; ++k) {
        if (mProfile.outputs[k] == speaker) ActivateOutput(k);
    }
}
