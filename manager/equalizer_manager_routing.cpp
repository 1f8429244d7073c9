// Which input channels feed each output (the routing options of the main window) and the
// mixer window that edits the levels of those paths.
#include "device/debug_log.h"
#include "manager/equalizer_manager.h"
#include "manager/output_types.h"
#include "toolkit/option_ui.h"

namespace {

constexpr int kRoutingLevelOn = 100;  // the level a path gets when it is switched on at 0

bool ValidSource(int source) { return source >= 0 && source < kSourceCount; }

}  // namespace

void EqualizerManager::SetChInput(int input, int output) {
    // One line per input channel, as each option's handler writes it.
    static constexpr const wchar_t* kLines[kRoutingInputs] = {
        L"set channel %d input 1\n", L"set channel %d input 2\n", L"set channel %d input 3\n",
        L"set channel %d input 4\n", L"set channel %d input 5\n", L"set channel %d input 6\n"};
    if (input < 1 || input > kRoutingInputs || output < 0 || output >= kOutputCount) return;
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

int EqualizerManager::ShowMixerWnd(HWND parent, int source, EqualizerManager* manager) {
    if (!ValidSource(source) || !manager) return 0;
    return manager->RunDialog(
        {.window = DialogHost::Window::Mixer, .owner = parent, .manager = manager, .source = source});
}
