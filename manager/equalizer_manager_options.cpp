// One output sent again as the model holds it, and the handlers of options that the main
// window's layout does not offer: the automatic effect, command 3C, the input noise gate
// and the per-output synchronise copy.
#include <cstdint>

#include "device/debug_log.h"
#include "manager/equalizer_manager.h"
#include "toolkit/option_ui.h"

namespace {

constexpr std::int8_t kNoiseGateOpenDb = -60;
constexpr std::int8_t kNoiseGateClosedDb = -100;

bool ValidOutput(int ch) { return ch >= 0 && ch < kOutputCount; }

std::uint8_t Low(std::int32_t value) { return static_cast<std::uint8_t>(value); }

}  // namespace

void EqualizerManager::SendChannelConfig(int ch) {
    if (!ValidOutput(ch)) return;
    SendTrim(ch);
    const std::uint8_t scene = Low(mProfile.sceneId);
    const std::uint8_t source = Low(mProfile.source);
    const EqBand* bands = mProfile.GetEqBands(ch);
    const int count = BandCount(ch);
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

void EqualizerManager::SetAutoEffect(DuiLib::COptionUI* option) {
    if (!option) return;
    const bool on = option->IsSelected();
    option->SetText(on ? L"Auto On" : L"Auto Off");
    mDevice.AUTO_ON_Ctrl(Low(mProfile.sceneId), on ? 1 : 0, false);
}

void EqualizerManager::SetCmd3C(DuiLib::COptionUI* option) {
    if (!option) return;
    mDevice.Set_Cmd_3C(Low(mProfile.sceneId), option->IsSelected() ? 1 : 0, false);
}

void EqualizerManager::SetNoiseGate(DuiLib::COptionUI* option) {
    if (!option) return;
    const bool open = option->IsSelected();
    option->SetText(open ? L"${noise_open}" : L"${noise_close}");
    mDevice.Input_Ch_Threshold_Ctrl(open ? kNoiseGateOpenDb : kNoiseGateClosedDb, false);
}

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
    ActivateOutput(CurrentChannel());
}
