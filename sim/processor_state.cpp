/*
 * Builds the state a processor starts from, in the raw units of the wire. FactorySceneConfig fills
 * one audio path configuration, and FactoryState copies that into the live one and each stored
 * scene, then adds made-up but repeatable measurements for calibration. Nothing is kept between
 * calls, so each caller gets a state of its own.
 */
#include "sim/processor_state.h"

namespace sim {

namespace {

// The 31 third-octave band centres from 20 Hz to 20 kHz.
constexpr std::uint16_t kBandFrequencies[kEqBandCount] = {
    20,  25,  31,  40,  50,  63,  80,  100,  125,  160,  200,  250,  315,   400,   500,  630,
    800, 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};

constexpr std::uint8_t kDefaultTypes[kOutputCount] = {6, 12, 15, 18, 19, 20, 22, 23};

void ResetBands(std::array<EqBandState, kEqBandCount>& bands) {
    for (int i = 0; i < kEqBandCount; ++i) bands[i] = EqBandState{kBandFrequencies[i], 580, 180};
}

}  // namespace

SceneConfig FactorySceneConfig() {
    SceneConfig c;
    for (int k = 0; k < kOutputCount; ++k) {
        ResetBands(c.outputs[k].bands);
        c.outputs[k].type = kDefaultTypes[k];
    }
    for (auto& in : c.inputs) ResetBands(in.bands);
    // Each value is a mask with one bit per input: 1 is the first input, 2 the second, 3 both.
    // With six channels the third and fourth outputs take inputs of their own, by masks 4 and 8.
    static constexpr std::uint8_t kTwoChannel[kOutputCount] = {1, 2, 1, 2, 3, 3, 1, 2};
    static constexpr std::uint8_t kSixChannel[kOutputCount] = {1, 2, 4, 8, 3, 3, 1, 2};
    for (int src = 0; src < kSourceCount; ++src) {
        const bool six = src == 4 || src == 5;
        for (int k = 0; k < kOutputCount; ++k) c.mix[src][k] = six ? kSixChannel[k] : kTwoChannel[k];
        for (auto& row : c.inputMixTrim[src]) row.fill(100);
    }
    return c;
}

ProcessorState FactoryState() {
    ProcessorState s;
    s.live = FactorySceneConfig();
    for (auto& scene : s.scenes) scene = FactorySceneConfig();
    for (auto& name : s.sceneNames) name.fill(0xFF);
    // Tenths of a dBu: -90.0 for the first input, -89.5 for the second, up to -86.5 for the
    // eighth.
    for (int i = 0; i < kInputCount; ++i) s.inputNoiseTenths[i] = static_cast<std::int16_t>(-900 + 5 * i);
    CalibrationState& cal = s.calibration;
    for (int k = 0; k < kOutputCount; ++k) {
        cal.distanceHundredths[k] = static_cast<std::uint16_t>(100 + 25 * k);
        cal.trim[k] = static_cast<std::uint8_t>(k);
        cal.speakerSize[k] = 1;
        cal.speakerLevel[k] = 80;
        cal.noiseLevel[k] = 30;
        for (int b = 0; b < kIrcEqBands; ++b)
            cal.eq[k][b] = EqBandState{kBandFrequencies[b], 200, static_cast<std::uint16_t>(180 - 5 * (b % 3))};
        for (int i = 0; i < kIrcSpectrumPoints; ++i) {
            // 20 Hz to 20 kHz in twelfth octaves, a gentle slope.
            double hz = 20.0;
            // The factor is the twelfth root of two, so point 12 lies near 40 Hz.
            for (int j = 0; j < i; ++j) hz *= 1.059463;
            cal.spectrum[k][i].freqHundredths = static_cast<std::uint32_t>(hz * 100.0);
            cal.spectrum[k][i].gainHundredths = static_cast<std::int16_t>((i % 12) * 25 - 150);
        }
    }
    return s;
}

}  // namespace sim
