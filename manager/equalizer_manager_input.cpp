// The input source and the routing options that show it.
#include "device/debug_log.h"
#include "manager/control_helpers.h"
#include "manager/equalizer_manager.h"
#include "manager/output_types.h"
#include "toolkit/combo_ui.h"
#include "toolkit/option_ui.h"
#include "toolkit/sbutton_ui.h"

namespace {

// The device's code of source 0 (optical); the others follow in order.
constexpr int kFirstSourceCode = 0x51;

void Offer(DuiLib::COptionUI* option, bool on, bool setEnabled) {
    if (!option) return;
    if (setEnabled) option->SetEnabled(on);
    option->SetVisible(on);
}

}  // namespace

void EqualizerManager::SetInputSource() {
    if (!mBtnInputSource) return;
    const int source = mBtnInputSource->GetCurSel();
    LogPrintfW(L"on %s index %d\n", "EqualizerManager::SetInputSource", source);
    // No selection gives -1: nothing to index the profile with.
    if (source < 0 || source >= kSourceCount) {
        LogPrintfW(L"SetInputSource: no source %d, ignored\n", source);
        return;
    }
    mProfile.source = source;
    ShowInputRouting(source);

    if (mBtnConnect && mBtnConnect->IsSelected()) {
        mDevice.Source_Switch_Ctrl(static_cast<std::uint8_t>(kFirstSourceCode + source), false);
    }
}

void EqualizerManager::ShowInputRouting(int source) {
    if (source < 0 || source >= kSourceCount) {
        LogPrintfW(L"ShowInputRouting: no source %d, ignored\n", source);
        return;
    }
    const int inputs = GetSourceInputCount(source);
    for (int n = 0; n < kOutputCount; ++n) {
        const std::uint32_t mask = mProfile.inputs[source][n];
        SelectQuietly(mOptionChIn[0][n], mask & 1u);
        SelectQuietly(mOptionChIn[1][n], mask & 2u);
        if (mOptionChIn[2][n]) {
            SelectQuietly(mOptionChIn[2][n], mask & 4u);
            SelectQuietly(mOptionChIn[3][n], mask & 8u);
        }
        if (mOptionChIn[4][n]) {
            SelectQuietly(mOptionChIn[4][n], mask & 16u);
            SelectQuietly(mOptionChIn[5][n], mask & 32u);
        }
        // A source without input channels (aux, never offered) changes only output 1's options.
        if (inputs == 0) break;
        const bool six = inputs > 2;
        Offer(mOptionChIn[2][n], six, true);
        Offer(mOptionChIn[3][n], six, true);
        Offer(mOptionChIn[4][n], six, false);
        Offer(mOptionChIn[5][n], six, false);
    }
}
