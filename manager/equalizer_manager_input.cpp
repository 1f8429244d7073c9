// The input side: the input source, the routing options that show which input channels feed
// each output and their edits, the mixer window that edits the levels of those paths, and
// the input noise gate (an option no layout offers).
//
// Routing commands go queued (dropped while queued mode is off) for the profile's source.
#include <cstdint>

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

constexpr int kRoutingLevelOn = 100;  // the level a path gets when it is switched on at 0

constexpr std::int8_t kNoiseGateOpenDb = -60;
constexpr std::int8_t kNoiseGateClosedDb = -100;

bool ValidSource(int source) { return source >= 0 && source < kSourceCount; }

void Offer(DuiLib::COptionUI* option, bool on, bool setEnabled) {
    if (!option) return;
    if (setEnabled) option->SetEnabled(on);
    option->SetVisible(on);
}

}  // namespace

// "itemselect" on "btn_input_source" (and Init): the selected source becomes the
// profile's; the routing options show its masks (ShowInputRouting); sent to the device
// only while "btnConnect" is selected (connected). No selection (or an index outside
// 0 to 6) changes nothing.
void EqualizerManager::SetInputSource() {
    if (!mBtnInputSource) return;
    const int source = mBtnInputSource->GetCurSel();
    LogPrintfW(L"on %s index %d\n", "EqualizerManager::SetInputSource", source);
    // No selection gives -1: nothing to index the profile with.
    if (!ValidSource(source)) {
        LogPrintfW(L"SetInputSource: no source %d, ignored\n", source);
        return;
    }
    mProfile.source = source;
    ShowInputRouting(source);

    if (mBtnConnect && mBtnConnect->IsSelected()) {
        mDevice.Source_Switch_Ctrl(static_cast<std::uint8_t>(kFirstSourceCode + source), false);
    }
}

// The routing options of every output show source's masks, without "selectchanged":
// options 3 to 6 shown (3 and 4 also enabled) for a six-input source, hidden (3 and 4
// also disabled) for a two-input one; a source without inputs sets output 1's options
// only. Runs after a source change, a file load and the mixer. A source outside 0 to 6
// changes nothing.
void EqualizerManager::ShowInputRouting(int source) {
    if (!ValidSource(source)) {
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

// ---- Routing and the mixer ----

// "selectchanged" on "option_ch_in1_%d" to "option_ch_in6_%d": input channel 1 to 6
// feeds output o or not, as its option now shows. The output's mask goes to the device;
// a path switched on whose level is 0 gets level 100, sent too. One body (SetChInput)
// serves all six; an output outside 0 to 7, an input outside 1 to 6 or a profile
// source outside 0 to 6 does nothing.
void EqualizerManager::SetChInput(int input, int output) {
    // One line per input channel, as each option's handler writes it.
    static constexpr const wchar_t* kLines[kRoutingInputs] = {
        L"set channel %d input 1\n", L"set channel %d input 2\n", L"set channel %d input 3\n",
        L"set channel %d input 4\n", L"set channel %d input 5\n", L"set channel %d input 6\n"};
    if (input < 1 || input > kRoutingInputs || !ValidOutput(output)) return;
    LogPrintfW(kLines[input - 1], output);
    const int source = mProfile.source;
    DuiLib::COptionUI* option = mOptionChIn[input - 1][output];
    if (!ValidSource(source) || !option) return;

    const std::uint32_t bit = 1u << (input - 1);
    std::uint32_t& mask = mProfile.inputs[source][output];
    const bool on = option->IsSelected();
    if (on) {
        mask |= bit;
    } else {
        mask &= ~bit;
    }
    LogPrintfW(L"set channel %d input = 0x%x\n", output, mask);
    const auto o = static_cast<std::uint8_t>(output);
    const auto s = static_cast<std::uint8_t>(source);
    const auto word = static_cast<std::int32_t>(mask);
    mDevice.Mix_Ch_Ctrl(static_cast<std::uint8_t>(mProfile.sceneId), s, o, o, &word, false);

    // A path switched on at level 0 would stay silent: it gets the full level.
    std::int32_t& level = mProfile.mixTrim[source][input - 1][output];
    if (on && level == 0) {
        level = kRoutingLevelOn;
        const std::uint8_t byte = kRoutingLevelOn;
        mDevice.Input_Mix_Trim_Ctrl(0, s, static_cast<std::uint8_t>(input - 1), o, o, &byte, false);
    }
}

// "advance_item_mixer": the mixer window over the main window for the profile's source
// (nothing, logged, for a source outside 0 to 6); afterwards the routing options show
// what the mixer changed. Returns the window's result.
int EqualizerManager::OpenMixer() {
    LogPrintfW(L"%s\n", "EqualizerManager::OpenMixer");
    const int source = mProfile.source;
    if (!ValidSource(source)) {
        LogPrintfW(L"OpenMixer: no source %d, ignored\n", source);
        return 0;
    }
    const int result = ShowMixerWnd(mHwnd, source, this);
    // The mixer switches paths on and off: the routing options follow.
    ShowInputRouting(mProfile.source);
    return result;
}

// Runs the mixer window of source modally over parent through manager's dialog host: 0
// cancelled or closed, 1 confirmed, 2 the third button; 0 without a host or for a
// source outside 0 to 6. The window edits manager's live profile and sends its levels
// and masks.
int EqualizerManager::ShowMixerWnd(HWND parent, int source, EqualizerManager* manager) {
    if (!ValidSource(source) || !manager) return 0;
    return manager->RunDialog(
        {.window = DialogHost::Window::Mixer, .owner = parent, .manager = manager, .source = source});
}

// ---- The input noise gate (no layout offers it) ----

// The input noise gate as the option shows: "${noise_open}" and a threshold of -60 dB, or
// "${noise_close}" and -100 dB. The profile's noiseThreshold (the noise window's value)
// stays.
void EqualizerManager::SetNoiseGate(DuiLib::COptionUI* option) {
    if (!option) return;
    const bool open = option->IsSelected();
    option->SetText(open ? L"${noise_open}" : L"${noise_close}");
    mDevice.Input_Ch_Threshold_Ctrl(open ? kNoiseGateOpenDb : kNoiseGateClosedDb, false);
}
