// One complete configuration of the processor and its records: outputs, equaliser bands,
// crossover filters, routing, roles and the curve buffers the display draws from.
#pragma once

#include <cstdint>

// Sizes of a configuration.
// The outputs: indices 0 to 7 (outputs 1 to 8). A request for every output names the first
// and the last; an index from a control, a record or a caller is checked with ValidOutput.
constexpr int kOutputCount = 8;
constexpr int kFirstOutput = 0;
constexpr int kLastOutput = kOutputCount - 1;
constexpr bool ValidOutput(int output) { return output >= kFirstOutput && output <= kLastOutput; }
constexpr int kWideOutputCount = 6;   // outputs 1 to 6 have 31 bands, 7 and 8 have 11
constexpr int kWideBandCount = 31;
constexpr int kNarrowBandCount = 11;
constexpr int kSourceCount = 7;       // input sources 0 to 6
constexpr int kMaxSourceInputs = 6;   // input channels of the largest source (routing options)
constexpr int kMixInputCount = 8;     // input channels of the mixer tables
constexpr int kCurvePoints = 512;     // points of a response curve
constexpr int kSceneCount = 10;       // stored device scenes 1 to 10
constexpr int kSceneNameUnits = 8;    // UTF-16 units of a scene name slot (16 bytes)

// ISO third-octave band centres in Hz; the 31.5 Hz band is stored as 31. Default band
// frequencies: all 31 for outputs 1 to 6, the first 11 for outputs 7 and 8.
extern const int g_IsoBandFreqs[kWideBandCount];

// Shared value ranges.
constexpr int kMinFreqHz = 20;
constexpr int kMaxFreqHz = 20000;
constexpr float kMinQ = 0.5f;
constexpr float kMaxQ = 9.0f;
constexpr float kDefaultQ = 5.8f;
constexpr float kMinBandGainDb = -18.0f;
constexpr float kMaxBandGainDb = 12.0f;
constexpr float kMinTrimDb = -60.0f;
constexpr float kMaxTrimDb = 0.0f;
constexpr float kMaxDelayMs = 15.0f;
constexpr int kMainVolumeMaxStep = 40;

// One equaliser band.
struct EqBand {
    float gain = 0.0f;        // dB, 0 = flat
    float q = kDefaultQ;      // quality factor 0.5 to 9.0
    std::int32_t freq = 12500;  // centre frequency in Hz
    std::uint8_t enable = 1;  // 1 = the band takes part

    EqBand() = default;
    EqBand(float gainDb, float quality, std::int32_t freqHz, std::uint8_t enabled)
        : gain(gainDb), q(quality), freq(freqHz), enable(enabled) {}
};

// One half of a crossover. type: 1 Butterworth, 2 Linkwitz-Riley, 3 Bessel; slope: the
// filter order, 0 = off (then bypass is 1).
struct FilterParam {
    std::int32_t fs = kMinFreqHz;
    std::int32_t type = 1;
    std::int32_t slope = 0;
    std::int32_t bypass = 0;

    FilterParam() = default;
    FilterParam(std::int32_t freqHz, std::int32_t filterType, std::int32_t filterSlope)
        : fs(freqHz), type(filterType), slope(filterSlope), bypass(filterSlope == 0 ? 1 : 0) {}
};

// The crossover of one output. bpType (0 none, 1 high-pass only, 2 low-pass only, 3 both)
// is set by the six-value constructor only; the setters leave it alone.
struct FreqDivider {
    std::int32_t bpType = 0;
    FilterParam hp{kMinFreqHz, 1, 0};
    FilterParam lp{kMaxFreqHz, 1, 0};

    FreqDivider() = default;
    FreqDivider(std::int32_t hpFreqHz, std::int32_t hpType, std::int32_t hpSlope,
                std::int32_t lpFreqHz, std::int32_t lpType, std::int32_t lpSlope);

    // The crossover preset of a speaker role; a role outside 0 to 24 takes role 0's.
    static FreqDivider FromOutputType(int role);

    std::int32_t getHPFs() const { return hp.fs; }
    std::int32_t getLPFs() const { return lp.fs; }
    std::int32_t getHPType() const { return hp.type; }
    std::int32_t getLPType() const { return lp.type; }
    std::int32_t getHPSlope() const { return hp.slope; }
    std::int32_t getLPSlope() const { return lp.slope; }
    std::int32_t getHPBypass() const { return hp.bypass; }
    std::int32_t getLPBypass() const { return lp.bypass; }

    // A frequency outside 20 to 20000 Hz is stored as 20 (for either half).
    void setHPFs(std::int32_t freqHz);
    void setLPFs(std::int32_t freqHz);
    // A type outside 1 to 3 is stored as 1.
    void setHPType(std::int32_t type);
    void setLPType(std::int32_t type);
    // A negative slope is stored as 0; bypass follows the stored slope.
    void setHPSlope(std::int32_t slope);
    void setLPSlope(std::int32_t slope);
    // Stored as given.
    void setHPBypass(std::int32_t bypass) { hp.bypass = bypass; }
    void setLPBypass(std::int32_t bypass) { lp.bypass = bypass; }
};

// The settings of one output. bands points into the owning profile's band storage.
struct OutputChannel {
    EqBand* bands = nullptr;
    std::int32_t eqSize = 0;
    float gain = 0.0f;         // trim in dB, -60 to 0
    std::int32_t mute = 0;     // 1 = muted
    float delay = 0.0f;        // milliseconds, 0 to 15
    std::int32_t phase = 1;    // 0 normal, 1 reversed
    std::uint8_t bypass = 1;   // 1 while every band is flat
    FreqDivider crossover;

    OutputChannel() = default;
    OutputChannel(EqBand* bandArray, std::int32_t bandCount, const FreqDivider& divider,
                  float gainDb, float delayMs, std::int32_t muted, std::int32_t phaseReversed)
        : bands(bandArray), eqSize(bandCount), gain(gainDb), mute(muted), delay(delayMs),
          phase(phaseReversed), bypass(1), crossover(divider) {}
};

// One complete configuration: the live one or a device scene. Plain data; never copied as
// a whole, since each channel points into the profile's own band storage.
class Profile {
public:
    Profile();
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    // Factory defaults. Leaves autoEffect, flashVersion, the curve buffers and
    // outputCount as they are.
    void Reset();
    // outputCount 6 when sixOutputs is set, else 8; then Reset.
    void SetOutputCount(bool sixOutputs);

    // The first band of an output's array; any index outside 0 to 7 gives output 0's.
    EqBand* GetEqBands(int output);
    const EqBand* GetEqBands(int output) const;
    // The band count of an output's channel (0 for an index outside 0 to 7).
    int GetEqSize(int output) const;
    // The size of an output's band storage: 31 for outputs 0 to 5, 11 for 6 and 7, else 0.
    static int BandCapacity(int output);

    // Copies the equaliser, crossover (through the setters), bypass flag and trim of one
    // output to another; mute, delay, phase and eqSize of the destination stay.
    void CopyOutputConfig(int from, int to);
    // Whether role may be given to output without clashing with another output's role.
    bool IsOutputTypeAllowed(int role, int output) const;
    // Whether any output has the role.
    bool IsOutputTypeUsed(int role) const;
    // Whether some output has a partner-role output in the same bank (1-6 or 7-8).
    bool HasLinkableOutputs() const;
    // The output linked to output (0 to 7) by the roles: the first other output, in
    // ascending order and in the same bank (outputs 0 to 5, or 6 and 7), whose role is the
    // partner role of its own; -1 when its role is empty or has no partner role, when no
    // such output exists, or for an index outside 0 to 7.
    int LinkPartnerOf(int output) const;
    // linkOutputs of every output by LinkPartnerOf (linkMode is left as it is).
    void UpdateLinkOutputs();

    // What the edits and the display read of the model, each safe for any index.
    // The output being edited: currChannel, or 0 when it is outside 0 to 7.
    int CurrentChannel() const;
    // The bands output uses: its eqSize held to 0 to its storage (0 for an index outside 0 to 7).
    int BandCount(int output) const;
    // While linking is on (linkMode 1), output's linkOutputs entry when that is another output
    // 0 to 7; otherwise -1 (also for an index outside 0 to 7).
    int LinkedPartner(int output) const;
    // Whether output's bypass flag is set (false for an index outside 0 to 7).
    bool IsBypassed(int output) const;
    // A band's gain as its row and the curve show it: the stored gain of an enabled band, 0 for
    // a disabled band, a bypassed output or a band the output lacks.
    float ShownGain(int output, int band) const;

    std::int32_t model = -1;
    std::int32_t mainVersion = -1;
    std::int32_t slaveVersion = -1;
    std::int32_t flashVersion[4] = {0, 0, 0, 0};
    std::int32_t source = 0;
    std::int32_t mainVolume = -5;       // slider step 0 to 40; -5 until set
    std::int32_t subVolume = 0;
    std::int32_t sceneId = 0;
    std::int32_t mainVolumeMute = 0;
    std::int32_t autoEffect = 0;
    std::int32_t outputCount = kOutputCount;
    OutputChannel channels[kOutputCount];
    std::uint32_t inputs[kSourceCount][kOutputCount] = {};
    std::int32_t mixTrim[kSourceCount][kMixInputCount][kOutputCount] = {};
    std::int32_t mixPhase[kSourceCount][kMixInputCount][kOutputCount] = {};
    std::int32_t outputs[kOutputCount] = {};
    std::int32_t linkOutputs[kOutputCount] = {};
    std::int32_t showChEqualizer[kOutputCount] = {};
    std::int32_t currChannel = 0;
    std::int32_t linkMode = 0;
    std::int32_t lockMode = 0;
    std::int32_t noiseThreshold = -60;
    std::int32_t powerOffDelay = 0;
    std::int32_t howling = 0;
    std::int32_t micVolume = 60;
    std::int32_t musicVolume = 60;
    std::int32_t voiceChanger = 0;
    std::int32_t echoLevel = 0;
    std::int32_t echoDelay = 0;
    std::int32_t reverbLevel = 0;
    std::int32_t reverbTime = 0;
    std::int32_t bassGain = 0;
    std::int32_t trebleGain = 0;
    std::int32_t compBypass[kOutputCount] = {};
    float compNoise[kOutputCount] = {};
    float compRatio[kOutputCount] = {};
    std::int32_t compAttack[kOutputCount] = {};
    std::int32_t compRelease[kOutputCount] = {};
    float compKnee[kOutputCount] = {};
    double hpCurve[kCurvePoints] = {};
    double lpCurve[kCurvePoints] = {};
    double curveFreq[kOutputCount][kCurvePoints] = {};
    double curveGain[kOutputCount][kCurvePoints] = {};
    // Band storage: outputs 0 to 5 have 31 bands each, then outputs 6 and 7 have 11.
    EqBand bands[kWideOutputCount * kWideBandCount + 2 * kNarrowBandCount];
};

// Main volume: the slider step 0 to 40 and the level in dB. Step 0 (and below) is -60 dB,
// step 40 (and above) exactly +6 dB, otherwise 41.25 * log10(step) - 60.
float MainVolumeLevelDb(int step);
// What the main-volume command carries: 6 - the level.
float MainVolumeCommandValue(int step);
// The step of a level the device reports (in dB): 10^((levelDb + 60) / 41.25) rounded to
// the nearest step, so 0 dB gives 28, +6 dB 40 and -60 dB 1 (0 below, at most 10^9 above).
int MainVolumeStepFromDb(double levelDb);

// Delay display units: 15 ms is 519 cm or 204 inches.
inline double DelayMsToCm(double delayMs) { return delayMs * 519.0 / 15.0; }
inline double DelayMsToInches(double delayMs) { return delayMs * 204.0 / 15.0; }
