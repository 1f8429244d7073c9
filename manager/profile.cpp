/*
 * Builds a configuration, answers questions about its outputs and converts the main volume between
 * slider steps and decibels. Band data for all outputs sits in one array; kBandOffsets says where
 * an output's part begins, and its channel holds a pointer there. Reset works in a fixed order:
 * outputCount selects the roles, the roles select the crossover presets, and the channels are
 * built last. UpdateLinkOutputs pairs outputs by role within a bank and stores the pairs that
 * LinkedPartner reads.
 */
#include "manager/profile.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>

#include "device/debug_log.h"
#include "manager/output_types.h"

const int g_IsoBandFreqs[kWideBandCount] = {
    20,   25,   31,   40,   50,   63,   80,   100,  125,   160,   200,
    250,  315,  400,  500,  630,  800,  1000, 1250, 1600,  2000,  2500,
    3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};

namespace {

// Six blocks of 31 bands end at 186 and two of 11 follow, so 197 + 11 = 208 is exactly the size of
// Profile::bands.
constexpr int kBandOffsets[kOutputCount] = {0,   31,  62,  93, 124, 155,
                                            186, 197};


std::int32_t ClampFreq(std::int32_t freqHz) {
    return (freqHz < kMinFreqHz || freqHz > kMaxFreqHz) ? kMinFreqHz : freqHz;
}

std::int32_t ClampType(std::int32_t type) { return (type < 1 || type > 3) ? 1 : type; }

// Rewrites bypass along with the slope, so a bypass meant to differ has to be set after the slope.
void SetSlope(FilterParam& half, std::int32_t slope) {
    half.slope = slope < 0 ? 0 : slope;
    half.bypass = half.slope == 0 ? 1 : 0;
}

constexpr std::int32_t kDefaultRoles8[kOutputCount] = {6, 12, 15, 18, 19, 20, 22, 23};
constexpr std::int32_t kDefaultRoles6[kOutputCount] = {6, 12, 15, 18, 22, 23, 0, 0};
constexpr std::uint32_t kTwoChannelMasks[kOutputCount] = {1, 2, 1, 2, 3, 3, 1, 2};
constexpr std::uint32_t kSixChannelMasks[kOutputCount] = {1, 2, 4, 8, 3, 3, 1, 2};

}  // namespace

FreqDivider::FreqDivider(std::int32_t hpFreqHz, std::int32_t hpType, std::int32_t hpSlope,
                         std::int32_t lpFreqHz, std::int32_t lpType, std::int32_t lpSlope)
    : hp(hpFreqHz, hpType, hpSlope), lp(lpFreqHz, lpType, lpSlope) {
    if (hpSlope != 0 && lpSlope != 0) bpType = 3;
    else if (hpSlope != 0) bpType = 1;
    else if (lpSlope != 0) bpType = 2;
    else bpType = 0;
}

FreqDivider FreqDivider::FromOutputType(int role) {
    const CrossoverPreset& p = GetCrossoverPreset(role);
    return FreqDivider(p.hpFreqHz, p.type, p.hpSlope, p.lpFreqHz, p.type, p.lpSlope);
}

void FreqDivider::setHPFs(std::int32_t freqHz) { hp.fs = ClampFreq(freqHz); }
void FreqDivider::setLPFs(std::int32_t freqHz) { lp.fs = ClampFreq(freqHz); }
void FreqDivider::setHPType(std::int32_t type) { hp.type = ClampType(type); }
void FreqDivider::setLPType(std::int32_t type) { lp.type = ClampType(type); }
void FreqDivider::setHPSlope(std::int32_t slope) { SetSlope(hp, slope); }
void FreqDivider::setLPSlope(std::int32_t slope) { SetSlope(lp, slope); }

Profile::Profile() {
    // Has to precede Reset, which picks the role table by it.
    outputCount = kOutputCount;
    mainVolumeMute = 0;
    for (EqBand& band : bands) band = EqBand();
    Reset();
}

void Profile::Reset() {
    model = -1;
    mainVersion = -1;
    slaveVersion = -1;

    micVolume = 60;
    musicVolume = 60;
    powerOffDelay = 0;
    noiseThreshold = -60;
    howling = voiceChanger = echoLevel = echoDelay = 0;
    reverbLevel = reverbTime = bassGain = trebleGain = 0;

    for (int k = 0; k < kOutputCount; ++k) {
        compBypass[k] = 1;
        compNoise[k] = 23.0f;
        compRatio[k] = 100.0f;
        compAttack[k] = 1000;
        compRelease[k] = 30000;
        compKnee[k] = 24.0f;
    }

    const std::int32_t* roles = outputCount == 6 ? kDefaultRoles6 : kDefaultRoles8;
    std::copy(roles, roles + kOutputCount, outputs);

    currChannel = 0;
    linkMode = 0;
    lockMode = 0;
    std::fill(std::begin(linkOutputs), std::end(linkOutputs), -1);

    source = 0;
    mainVolume = -5;
    mainVolumeMute = 0;
    subVolume = 0;
    sceneId = 0;

    for (int s = 0; s < kSourceCount; ++s) {
        const std::uint32_t* masks = (s == 4 || s == 5) ? kSixChannelMasks : kTwoChannelMasks;
        std::copy(masks, masks + kOutputCount, inputs[s]);
    }

    for (auto& source2 : mixTrim)
        for (auto& row : source2) std::fill(std::begin(row), std::end(row), 100);
    for (auto& source2 : mixPhase)
        for (auto& row : source2) std::fill(std::begin(row), std::end(row), 0);
    std::fill(std::begin(showChEqualizer), std::end(showChEqualizer), 0);

    for (int k = 0; k < kOutputCount; ++k) {
        EqBand* array = GetEqBands(k);
        const int count = BandCapacity(k);
        for (int i = 0; i < count; ++i) array[i] = EqBand(0.0f, kDefaultQ, g_IsoBandFreqs[i], 1);
    }

    for (int k = 0; k < kOutputCount; ++k) {
        // Needs the roles copied above. The constructor sets bypass to 1, so ShownGain returns 0
        // for a fresh output until that flag is cleared.
        channels[k] = OutputChannel(GetEqBands(k), BandCapacity(k),
                                    FreqDivider::FromOutputType(outputs[k]), 0.0f, 0.0f, 0, 0);
    }
}

void Profile::SetOutputCount(bool sixOutputs) {
    outputCount = sixOutputs ? 6 : kOutputCount;
    Reset();
}

int Profile::BandCapacity(int output) {
    if (!ValidOutput(output)) return 0;
    return output < kWideOutputCount ? kWideBandCount : kNarrowBandCount;
}

EqBand* Profile::GetEqBands(int output) {
    // A bad index yields output 0's real bands rather than null, so a write through the result
    // would change output 0.
    return bands + kBandOffsets[ValidOutput(output) ? output : 0];
}

const EqBand* Profile::GetEqBands(int output) const {
    return bands + kBandOffsets[ValidOutput(output) ? output : 0];
}

int Profile::GetEqSize(int output) const {
    assert(ValidOutput(output));
    return ValidOutput(output) ? channels[output].eqSize : 0;
}

void Profile::CopyOutputConfig(int from, int to) {
    LogPrintfA("copy out config from %d to %d\n", from, to);
    if (!ValidOutput(from) || !ValidOutput(to)) return;
    const OutputChannel& src = channels[from];
    OutputChannel& dst = channels[to];

    // Between banks only the shared bands are copied: from output 0 to 6, min(11, 31) = 11; the
    // other way, bands 11 to 30 of the destination keep their values.
    const int count = std::min(dst.eqSize, src.eqSize);
    for (int k = 0; k < count; ++k) {
        dst.bands[k].gain = src.bands[k].gain;
        dst.bands[k].q = src.bands[k].q;
        dst.bands[k].freq = src.bands[k].freq;
        dst.bands[k].enable = src.bands[k].enable;
    }

    const FreqDivider& x = src.crossover;
    dst.crossover.setHPType(x.getHPType());
    dst.crossover.setLPType(x.getLPType());
    dst.crossover.setHPFs(x.getHPFs());
    dst.crossover.setLPFs(x.getLPFs());
    // Sets the bypass flag from the slope too, so a bypass that setHPBypass stored on the source
    // is not carried over; bpType also stays the destination's.
    dst.crossover.setHPSlope(x.getHPSlope());
    dst.crossover.setLPSlope(x.getLPSlope());

    dst.bypass = src.bypass;
    dst.gain = src.gain;
}

bool Profile::IsOutputTypeAllowed(int role, int output) const {
    if (role < 0 || role >= kRoleCount) return false;
    const RoleGroup group = GetRoleGroup(role);
    const int mask = GetOutputBandMask(role);
    for (int j = 0; j < kOutputCount; ++j) {
        if (j == output) continue;
        const int other = outputs[j];
        // Role 4 has mask 6; if another output holds role 2, 6 & 2 = 2 refuses it, while role 3
        // with mask 1 does not clash with role 2. Role 0 has mask 0 and passes.
        if (other >= group.first && other <= group.last && (mask & GetOutputBandMask(other)) != 0)
            return false;
    }
    return true;
}

bool Profile::IsOutputTypeUsed(int role) const {
    return std::find(std::begin(outputs), std::end(outputs), role) != std::end(outputs);
}

bool Profile::HasLinkableOutputs() const {
    for (int i = 0; i < kOutputCount; ++i) {
        const int partner = GetPartnerOutputType(outputs[i]);
        // Without this, a role that has no partner would search for 0 and could match an empty
        // output.
        if (partner == 0) continue;
        int j = 0;
        while (j < kOutputCount && (j == i || outputs[j] != partner)) ++j;
        if (j == kOutputCount) continue;
        const bool iWide = i < kWideOutputCount;
        const bool jWide = j < kWideOutputCount;
        if (iWide == jWide) return true;
    }
    return false;
}

int Profile::LinkPartnerOf(int output) const {
    if (!ValidOutput(output)) return -1;
    const int partner = GetPartnerOutputType(outputs[output]);
    if (outputs[output] == 0 || partner == 0) return -1;
    const bool wide = output < kWideOutputCount;
    // Staying within the bank gives both linked outputs the same band capacity. With the default
    // eight roles, output 6 (role 22) finds 7 (role 23), and output 4 (role 19, centre) gives -1.
    const int first = wide ? 0 : kWideOutputCount;
    const int last = wide ? kWideOutputCount : kOutputCount;
    for (int j = first; j < last; ++j) {
        if (j != output && outputs[j] == partner) return j;
    }
    return -1;
}

void Profile::UpdateLinkOutputs() {
    // A stored snapshot: after a role change, LinkedPartner keeps returning the old pairs until
    // this runs again.
    for (int i = 0; i < kOutputCount; ++i) linkOutputs[i] = LinkPartnerOf(i);
}

int Profile::CurrentChannel() const { return ValidOutput(currChannel) ? currChannel : 0; }

int Profile::BandCount(int output) const {
    if (!ValidOutput(output)) return 0;
    const int size = GetEqSize(output);
    const int capacity = BandCapacity(output);
    // eqSize is a public field, so it is held to the storage: 40 on output 7 counts as 11.
    return size < 0 ? 0 : (size > capacity ? capacity : size);
}

int Profile::LinkedPartner(int output) const {
    if (linkMode != 1 || !ValidOutput(output)) return -1;
    const int partner = linkOutputs[output];
    return (ValidOutput(partner) && partner != output) ? partner : -1;
}

bool Profile::IsBypassed(int output) const { return ValidOutput(output) && channels[output].bypass != 0; }

float Profile::ShownGain(int output, int band) const {
    // BandCount is 0 for a bad output, so the fallback of GetEqBands to output 0 is not reached.
    if (band < 0 || band >= BandCount(output) || IsBypassed(output)) return 0.0f;
    const EqBand& b = GetEqBands(output)[band];
    return b.enable == 1 ? b.gain : 0.0f;
}

float MainVolumeLevelDb(int step) {
    // Keeps zero and negative steps, such as the initial -5, away from log10.
    if (step <= 0) return -60.0f;
    // The formula alone would give about 6.08 dB at step 40.
    if (step >= kMainVolumeMaxStep) return 6.0f;
    // Step 20 gives 41.25 * 1.301 - 60, about -6.33 dB.
    return static_cast<float>(41.25 * std::log10(static_cast<double>(step)) - 60.0);
}

float MainVolumeCommandValue(int step) { return 6.0f - MainVolumeLevelDb(step); }

int MainVolumeStepFromDb(double levelDb) {
    // Rounded to the nearest step: the level of step 40 (+6 dB) comes back as 39.99...
    double step = std::round(std::pow(10.0, (levelDb + 60.0) / 41.25));
    // Written as a negation so that NaN is caught too, since converting it to int is undefined.
    if (!(step >= 0.0)) return 0;
    // The cap comes before the cast, as a double beyond the range of int has no defined
    // conversion.
    return step > 1e9 ? 1000000000 : static_cast<int>(step);
}
