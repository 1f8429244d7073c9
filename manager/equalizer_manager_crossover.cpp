// The crossover controls of the output being edited.
#include "device/debug_log.h"
#include "manager/edit_values.h"
#include "manager/equalizer_manager.h"
#include "manager/filter_math.h"
#include "toolkit/combo_ui.h"
#include "toolkit/edit_ui.h"

namespace {

// Linkwitz-Riley filters have even orders only: a half of that type offers no odd slope.
// The stored slope stays as it is (an odd one is drawn as the next even order).
void ShowOddSlopes(DuiLib::CComboUI* slopes, int type) {
    if (!slopes) return;
    const bool odd = type != kFamilyLinkwitzRiley;
    for (int item = 1; item < slopes->GetCount() && item <= 7; item += 2) {
        if (DuiLib::CControlUI* c = slopes->GetItemAt(item)) c->SetVisible(odd);
    }
}

void SelectItem(DuiLib::CComboUI* combo, int index) {
    if (combo) combo->SelectItem(index, false);
}

}  // namespace

void EqualizerManager::SetFreqDivider(int ch) {
    if (ch < 0 || ch >= kOutputCount) return;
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
