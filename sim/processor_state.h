// The whole state of the virtual VL42.10: what a real processor keeps in its memory and
// flash. Values are held in the units the wire carries (tenths, hundredths, raw bytes), so
// that whatever the program sets reads back exactly.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace sim {

inline constexpr int kOutputCount = 8;
inline constexpr int kInputCount = 8;     // slots for input channels (the VL42.10 uses 6)
inline constexpr int kSourceCount = 7;    // sources 0 to 6
inline constexpr int kEqBandCount = 31;   // bands per output (outputs 7 and 8 use the first 11)
inline constexpr int kSceneCount = 10;    // stored scenes 1 to 10
inline constexpr int kSceneNameSize = 16;
inline constexpr int kIrcEqBands = 11;
inline constexpr int kIrcSpectrumPoints = 121;

struct EqBandState {
    std::uint16_t freqHz = 1000;
    std::uint16_t qHundredths = 580;   // Q 5.80
    std::uint16_t gain18Tenths = 180;  // (gain + 18 dB) in tenths: 180 is 0 dB
};

struct FilterState {
    std::uint8_t type = 1;      // 1 Butterworth, 2 Linkwitz-Riley, 3 Bessel
    std::uint16_t freqHz = 20;
    std::uint8_t slope = 0;     // filter order, 0 off
};

// Compressor values as their wire bytes.
struct CompressorState {
    std::uint8_t bypass = 1;
    std::uint8_t noise100 = 77, noiseTenths = 0;  // threshold + 100 dB
    std::uint8_t ratio = 100, ratioTenths = 0;
    std::uint8_t knee = 24, kneeTenths = 0;
    std::uint16_t attack = 1000;
    std::uint16_t release = 30000;
};

struct OutputState {
    FilterState hp;
    FilterState lp{1, 20000, 0};
    std::array<EqBandState, kEqBandCount> bands{};
    std::uint32_t delayThousandths = 0;  // delay in thousandths of a millisecond
    std::int16_t trimHundredths = 0;     // trim in hundredths of a dB (0 or below)
    std::uint8_t mute = 0;
    std::uint8_t phase = 0;
    std::uint8_t type = 0;               // speaker role
    std::uint8_t peqBypass = 1;
    std::uint8_t solo = 0;
    std::uint8_t hpfQMode = 0;
    std::uint8_t lpfQMode = 0;
    std::vector<std::uint8_t> remap;     // input channels of the remap command
    CompressorState compressor;
};

struct InputState {
    std::uint8_t trim = 0;
    std::uint8_t mute = 0;
    std::uint8_t phase = 0;
    std::array<EqBandState, kEqBandCount> bands{};
};

// A link command's state: on flag and the (from, to) pairs, at most four. Its query answers
// with the on flag and one byte per pair slot: "from" in the high half, "to" in the low.
struct LinkState {
    std::uint8_t on = 0;
    std::uint8_t pairCount = 0;
    std::array<std::uint8_t, 8> pairs{};  // from, to, from, to ...
};

// One configuration of the audio path: the live one, and each stored scene.
struct SceneConfig {
    std::array<OutputState, kOutputCount> outputs{};
    std::array<InputState, kInputCount> inputs{};
    std::array<std::array<std::uint8_t, kOutputCount>, kSourceCount> mix{};  // [source][output] input mask
    std::array<std::array<std::array<std::uint8_t, kOutputCount>, kInputCount>, kSourceCount>
        inputMixTrim{};                                                      // [source][input][output]
    std::array<std::uint8_t, kSourceCount> mixType{};
    LinkState link, trimLink, delayLink;
    std::uint8_t lock = 0;
    std::uint8_t allBypass = 0;
    std::uint8_t autoOn = 0;
    std::uint8_t value3C = 0;
    std::array<std::uint8_t, 52> customSound{};
};

struct KaraokeState {
    std::uint8_t micVolume = 60;
    std::uint8_t musicVolume = 60;
    std::uint8_t howling = 0;
    std::uint8_t echoLevel = 0;
    std::uint16_t echoDelay = 0;
    std::uint8_t reverbLevel = 0;
    std::uint8_t reverbTime = 0;
    std::uint8_t voiceChanger = 0;
    std::int8_t bassGain = 0;
    std::int8_t trebleGain = 0;
};

// Calibration statuses as the status reply reports them.
enum IrcStatus : std::uint8_t {
    kIrcStartTest = 0,
    kIrcSpeakerStatusTest = 1,
    kIrcLevelTest = 2,
    kIrcDelayTest = 3,
    kIrcTrimTest = 4,
    kIrcEqTest = 5,
    kIrcSpeakerRtaTest = 6,
    kIrcSpeakerRtaUpdate = 7,
    kIrcEqDataUpdate = 8,
    kIrcTestDataUpdate = 9,
    kIrcTestDone = 10,
    kIrcTestFail = 11,
    kIrcTestExit = 12,
};

struct IrcSpectrumPoint {
    std::uint32_t freqHundredths = 0;  // Hz in hundredths
    std::int16_t gainHundredths = 0;   // dB in hundredths
};

struct CalibrationState {
    bool running = false;
    std::uint8_t status = kIrcTestExit;
    std::uint8_t output = 0;          // output that the last data notice names
    std::uint8_t progress = 0;
    std::uint8_t failReason = 0;
    std::uint16_t channelMask = 0;
    std::uint8_t eqMode = 0;
    std::uint8_t testModule = 0;
    std::uint8_t testMic = 0;
    std::uint8_t lastCommand = 0;     // 0 stop, 1 start, 2 apply, 3 cancel
    // Set by a test: the run fails with this reason (0 to 5) instead of finishing.
    bool failRun = false;
    std::uint8_t failWith = 1;
    // Set by a test: the device ends the run itself (kIrcTestExit) where it would finish.
    bool exitRun = false;
    // The statuses the next polls report, in order; filled when a run starts.
    std::vector<std::array<std::uint8_t, 3>> script;  // status, output, progress
    std::size_t scriptPos = 0;
    // Measured results, per output.
    std::array<std::uint16_t, kOutputCount> distanceHundredths{};
    std::array<std::uint8_t, kOutputCount> trim{};
    std::array<std::uint8_t, kOutputCount> speakerSize{};
    std::array<std::uint8_t, kOutputCount> speakerPhase{};
    std::array<std::uint8_t, kOutputCount> speakerLevel{};
    std::array<std::uint8_t, kOutputCount> noiseLevel{};
    std::array<std::array<EqBandState, kIrcEqBands>, kOutputCount> eq{};
    std::array<std::array<IrcSpectrumPoint, kIrcSpectrumPoints>, kOutputCount> spectrum{};
};

enum class DeviceMode : std::uint8_t { Normal, Boot };

struct ProcessorState {
    // Identity and firmware.
    std::uint8_t model = 62;
    std::uint8_t mcuMainVersion = 1;
    std::uint8_t mcuSlaveVersion = 6;
    std::array<std::uint8_t, 4> flashVersion{1, 6, 0, 0};
    std::uint8_t bootloaderVersion = 1;
    DeviceMode mode = DeviceMode::Normal;
    bool pcConnected = false;

    // Device-wide settings.
    std::vector<std::uint8_t> sourceCodes{0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57};
    std::uint8_t sourceCode = 0x56;
    std::int8_t mainVolume = 5;     // 6 minus the level in dB, as the program sends it
    std::int8_t subVolume = 0;
    std::uint8_t mainMute = 0;
    std::uint8_t speakerConfig = 0;
    std::uint16_t remoteChannel = 0;
    std::uint8_t value33 = 0;
    std::uint8_t factoryPreset = 0;
    std::uint8_t setupMode = 0;
    std::uint16_t powerOffDelayMs = 0;
    std::int8_t inputThreshold = -60;
    std::array<std::int16_t, kInputCount> inputNoiseTenths{};  // measured noise in tenths of a dBu
    std::vector<std::uint8_t> password;
    std::vector<std::uint8_t> passwordNote;
    std::vector<std::uint8_t> mcu41Bytes;
    // Trims travel as one signed byte (false) or as integer and hundredths bytes (true).
    bool trimHundredths = false;
    KaraokeState karaoke;

    // Configurations.
    SceneConfig live;
    std::array<SceneConfig, kSceneCount> scenes{};
    std::array<bool, kSceneCount> sceneStored{};
    std::array<std::array<std::uint8_t, kSceneNameSize>, kSceneCount> sceneNames{};
    std::uint8_t currentScene = 0;

    CalibrationState calibration;
};

// The state of a processor fresh from the factory (also what the factory reset restores,
// firmware versions and mode excepted).
ProcessorState FactoryState();

// The configuration a factory reset or an empty scene starts from.
SceneConfig FactorySceneConfig();

}  // namespace sim
