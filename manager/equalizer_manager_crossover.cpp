// The crossover of the output being edited: its six controls filled from the profile, and
// its edits (typed and stepped frequencies, slope and type choices). The high-pass and
// low-pass handlers are twins; what differs is the half, its controls, its filter number and
// on which side the other half limits its frequency.
//
// Each edit works on the current output and, while linking is on, its partner, and sends the
// changed half of each (current output first) with Filter_Ctrl, queued: filter 2 the
// high-pass, 1 the low-pass, with the half's stored frequency, slope and type.
#include <algorithm>
#include <string>

#include "device/debug_log.h"
#include "manager/edit_values.h"
#include "manager/equalizer_manager.h"
#include "manager/filter_math.h"
#include "toolkit/combo_ui.h"
#include "toolkit/edit_ui.h"

namespace {

// The largest slope the curve mathematics draws (the filter order).
constexpr int kMaxSlope = 8;
constexpr int kFirstType = 1;
constexpr int kLastType = 3;

// Linkwitz-Riley filters have even orders only: a half of that type offers no odd slope
// (items 1, 3, 5, 7). The stored slope stays as it is (an odd one is drawn as the next even
// order).
void ShowOddSlopes(DuiLib::CComboUI* slopes, int type) {
    if (!slopes) return;
    const bool odd = type != kFamilyLinkwitzRiley;
    for (int item = 1; item <= 7 && item < slopes->GetCount(); item += 2) {
        if (DuiLib::CControlUI* c = slopes->GetItemAt(item)) c->SetVisible(odd);
    }
}

void SelectItem(DuiLib::CComboUI* combo, int index) {
    if (combo) combo->SelectItem(index, false);
}

// The text of a list's item, or "" when there is none.
std::wstring ItemText(DuiLib::CComboUI* combo, int index) {
    DuiLib::CControlUI* item = (combo && index >= 0) ? combo->GetItemAt(index) : nullptr;
    return item ? item->GetText() : std::wstring();
}

}  // namespace

// ---- Display ----

// Shows output ch's crossover in the six crossover controls; the odd slope items of a
// half are shown exactly when its type is not Linkwitz-Riley. Sends nothing.
void EqualizerManager::SetFreqDivider(int ch) {
    if (!ValidOutput(ch)) return;
    const FreqDivider& crossover = mProfile.channels[ch].crossover;
    LogPrintfW(L"on SetFreqDivider getHPType %d\n", crossover.getHPType());
    SelectItem(mHpType, crossover.getHPType());
    LogPrintfW(L"on SetFreqDivider getLPType %d\n", crossover.getLPType());
    SelectItem(mLpType, crossover.getLPType());
    LogPrintfW(L"on SetFreqDivider getHPFs %d\n", crossover.getHPFs());
    LogPrintfW(L"on SetFreqDivider getLPFs %d\n", crossover.getLPFs());
    if (mHpFreq) mHpFreq->SetText(FormatText(L"%dHz", crossover.getHPFs()).c_str());
    if (mLpFreq) mLpFreq->SetText(FormatText(L"%dHz", crossover.getLPFs()).c_str());
    LogPrintfW(L"on SetFreqDivider getHPSlope %d\n", crossover.getHPSlope());
    LogPrintfW(L"on SetFreqDivider getLPSlope %d\n", crossover.getLPSlope());
    ShowOddSlopes(mHpSlop, crossover.getHPType());
    ShowOddSlopes(mLpSlop, crossover.getLPType());
    SelectItem(mHpSlop, crossover.getHPSlope());
    SelectItem(mLpSlop, crossover.getLPSlope());
}

// ---- Edits ----

// One crossover half of output ch to the device (filter 2 high-pass, 1 low-pass).
void EqualizerManager::SendFilter(int ch, bool highPass) {
    if (!ValidOutput(ch)) return;
    const FreqDivider& x = mProfile.channels[ch].crossover;
    const int fs = highPass ? x.getHPFs() : x.getLPFs();
    const int slope = highPass ? x.getHPSlope() : x.getLPSlope();
    const int type = highPass ? x.getHPType() : x.getLPType();
    mDevice.Filter_Ctrl(static_cast<std::uint8_t>(mProfile.sceneId), 0, static_cast<std::uint8_t>(ch),
                        highPass ? kHighPass : kLowPass, static_cast<std::uint16_t>(fs), static_cast<std::uint8_t>(slope),
                        static_cast<std::uint8_t>(type), false);
}

// The high-pass (true) or low-pass frequency edit's text taken over.
void EqualizerManager::TakeCrossoverFreq(bool highPass) {
    DuiLib::CEditUI* edit = highPass ? mHpFreq : mLpFreq;
    if (!edit) return;
    int freq = FrequencyFromText(edit->GetText());
    LogPrintfW(highPass ? L"set hp freq to %d \n" : L"set lp freq to %d \n", freq);
    const int cur = mProfile.CurrentChannel();
    const int partner = mProfile.LinkedPartner(cur);
    FreqDivider& x = mProfile.channels[cur].crossover;
    freq = std::clamp(freq, kMinFreqHz, kMaxFreqHz);
    freq = highPass ? std::min(freq, static_cast<int>(x.getLPFs())) : std::max(freq, static_cast<int>(x.getHPFs()));
    for (int out : {cur, partner}) {
        if (out < 0) continue;
        FreqDivider& d = mProfile.channels[out].crossover;
        if (highPass) d.setHPFs(freq);
        else d.setLPFs(freq);
    }
    edit->SetText(FormatText(L"%dHz", freq).c_str());
    edit->SetSelAll();
    UpdateEqualizer(-1);
    SendFilter(cur, highPass);
    if (partner >= 0) SendFilter(partner, highPass);
}

// One step of the high-pass (true) or low-pass frequency.
void EqualizerManager::StepCrossoverFreq(bool highPass, bool up) {
    LogPrintfW(highPass ? L"SetHpFreqUp up(%d)\n" : L"SetLpFreqUp up(%d)\n", up ? 1 : 0);
    DuiLib::CEditUI* edit = highPass ? mHpFreq : mLpFreq;
    if (!edit) return;
    const FreqDivider& x = mProfile.channels[mProfile.CurrentChannel()].crossover;
    const int freq = highPass ? x.getHPFs() : x.getLPFs();
    if ((up && freq >= kMaxFreqHz) || (!up && freq <= kMinFreqHz)) return;
    edit->SetFocus();
    int next = StepFreqLog(freq, up);
    // The other half is the limit of a step.
    if (highPass) next = std::min(next, static_cast<int>(x.getLPFs()));
    else next = std::max(next, static_cast<int>(x.getHPFs()));
    edit->SetText(FormatText(L"%dHz", next).c_str());
    TakeCrossoverFreq(highPass);
}

void EqualizerManager::TakeCrossoverSlope(bool highPass) {
    DuiLib::CComboUI* list = highPass ? mHpSlop : mLpSlop;
    if (!list) return;
    const int slope = list->GetCurSel();
    LogPrintfW(highPass ? L"set hp slop to %ls index " : L"set lp slop to %ls index ", ItemText(list, slope).c_str());
    LogPrintfW(L"%d\n", slope);
    // A list with more items than the mathematics has orders offers nothing beyond them.
    if (slope < 0 || slope > kMaxSlope) return;
    const int cur = mProfile.CurrentChannel();
    FreqDivider& x = mProfile.channels[cur].crossover;
    if (slope == (highPass ? x.getHPSlope() : x.getLPSlope())) return;
    const int partner = mProfile.LinkedPartner(cur);
    for (int out : {cur, partner}) {
        if (out < 0) continue;
        FreqDivider& d = mProfile.channels[out].crossover;
        if (highPass) d.setHPSlope(slope);
        else d.setLPSlope(slope);
    }
    UpdateEqualizer(-1);
    SendFilter(cur, highPass);
    if (partner >= 0) SendFilter(partner, highPass);
}

void EqualizerManager::TakeCrossoverType(bool highPass) {
    DuiLib::CComboUI* list = highPass ? mHpType : mLpType;
    if (!list) return;
    const int type = list->GetCurSel();
    LogPrintfW(highPass ? L"set hp type to %ls index " : L"set lp type to %ls index ", ItemText(list, type).c_str());
    LogPrintfW(L"%d\n", type);
    if (type < kFirstType || type > kLastType) return;
    const int cur = mProfile.CurrentChannel();
    FreqDivider& x = mProfile.channels[cur].crossover;
    if (type == (highPass ? x.getHPType() : x.getLPType())) return;
    // The stored slope stays: an odd one under Linkwitz-Riley is drawn as the next even
    // order and sent as it is.
    ShowOddSlopes(highPass ? mHpSlop : mLpSlop, type);
    const int partner = mProfile.LinkedPartner(cur);
    for (int out : {cur, partner}) {
        if (out < 0) continue;
        FreqDivider& d = mProfile.channels[out].crossover;
        if (highPass) d.setHPType(type);
        else d.setLPType(type);
    }
    UpdateEqualizer(-1);
    SendFilter(cur, highPass);
    if (partner >= 0) SendFilter(partner, highPass);
}

// "return" or "killfocus" on "hp_freq" / "lp_freq": the text read by the frequency rule
// (an unreadable one is 0), held to 20 to 20000 Hz and to the other half (high-pass at
// most the low-pass frequency, low-pass at least the high-pass one), shown as "%dHz".
// Sent even when unchanged.
void EqualizerManager::SetHpFreq() { TakeCrossoverFreq(true); }
void EqualizerManager::SetLpFreq() { TakeCrossoverFreq(false); }
// "valuechangedup" (up true) or "valuechangeddown" on "hp_freq" / "lp_freq": one
// StepFreqLog step, stopping at the other half; nothing at 20000 Hz up or 20 Hz down.
void EqualizerManager::SetHpFreqUp(bool up) { StepCrossoverFreq(true, up); }
void EqualizerManager::SetLpFreqUp(bool up) { StepCrossoverFreq(false, up); }
// "itemselect" on "hp_slop" / "lp_slop": the item index is the slope (0 off); the stored
// slope again sends nothing.
void EqualizerManager::SetHpSlope() { TakeCrossoverSlope(true); }
void EqualizerManager::SetLpSlope() { TakeCrossoverSlope(false); }
// "itemselect" on "hp_type" / "lp_type": the item index is the type 1 to 3; the stored
// type again sends nothing. The half's odd slope items are hidden for Linkwitz-Riley.
void EqualizerManager::SetHpType() { TakeCrossoverType(true); }
void EqualizerManager::SetLpType() { TakeCrossoverType(false); }
