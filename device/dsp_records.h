// The records that the DSP reply decoder (DspDevice::OnDspResponse) posts as WM_DSP_VALUE.
//
// Ownership: the decoder allocates each record with `new T()` (value-initialised, so every
// field, array slot and padding byte starts at zero) and passes it as lParam; wParam is
// the reply's sub-command, which names the record type below. Once PostMessage has
// succeeded the record belongs to the receiving window, which must `delete` it (as the
// type that wParam names) after handling it, also when it ignores it. When the post fails
// (no window set, a stale or closed window) the decoder deletes the record itself. The
// table of which sub-command carries which record, TakeDspRecord and DeleteReplyRecord are
// in device/reply_records.h.
//
// Sub-commands whose reply carries a single value (0x01 source code, 0x02 main level,
// 0x03 subwoofer level, 0x04 main mute, 0x26 input noise threshold, 0x32 remote channel,
// 0x39 factory preset mode, 0x3A setup mode, 0x3B automatic effect) post that value in
// lParam instead of a record; the signed ones (0x02, 0x03, 0x26) sign-extended.
//
// Every record is checked before it is posted: a scene is 0 (live) to 10, an output below
// the configured output count, an input below the configured input count, a source 0 to
// 6, a band 0 to 30, and every index into an array below lies inside it.
#pragma once

#include <cstdint>

// Slots of the arrays indexed by channel number (channels 0 to 15).
constexpr int kDspChannelSlots = 16;
// Highest scene number: 0 is the live configuration, 1 to 10 the stored scenes.
constexpr int kDspMaxScene = 10;
// Input sources 0 to 6.
constexpr int kDspSourceCount = 7;
// Equaliser bands 0 to 30.
constexpr int kDspEqBandSlots = 31;

// 0x05: an output's crossover. Frequencies in Hz; slope is the filter order, 0 off.
struct DspFilterRecord {
    std::int32_t scene;
    std::int32_t ch;
    std::int32_t hp_type;
    std::int32_t hp_freq;
    std::int32_t hp_slope;
    std::int32_t lp_type;
    std::int32_t lp_freq;
    std::int32_t lp_slope;
};

// 0x06 (output band, ch an output) and 0x23 (input band, ch an input).
struct DspEqRecord {
    std::int32_t scene;
    std::int32_t ch;
    std::int32_t band;
    std::int32_t freq;  // Hz
    float q;
    float gain;         // dB
};

// The 4-byte value of a DspChannelRecord; which member holds it depends on the sub-command.
union DspChannelValue {
    float f;            // 0x07 delay in ms, 0x08 trim in dB
    std::int32_t i;     // 0x09 mute, 0x0D output type, 0x12 equaliser bypass, 0x34 solo
    std::uint8_t b[4];  // 0x0A output phase, 0x22 input phase: b[0], the rest 0
};

// 0x07, 0x08, 0x09, 0x0A, 0x0D, 0x12, 0x34 (ch an output) and 0x22 (ch an input).
struct DspChannelRecord {
    std::int32_t scene;
    std::int32_t ch;
    DspChannelValue value;
};

// 0x0B: the inputs that feed one output (bit i set: input i+1) for one source.
struct DspMixRecord {
    std::int32_t scene;
    std::int32_t source;
    std::int32_t ch;
    std::int32_t mask;
};

// 0x0E output link, 0x30 trim link, 0x31 delay link: the first output count / 2 bytes of
// the reply's pair bytes, the rest 0.
struct DspLinkRecord {
    std::int32_t scene;
    std::int32_t on;
    std::uint8_t pairs[8];
};

// 0x0F.
struct DspLockRecord {
    std::int32_t scene;
    std::int32_t lock;
};

// 0x20 input trim, 0x21 input mute: values[input] for inputs ch_x to ch_y, the rest 0.
struct DspInputRangeRecord {
    std::int32_t scene;
    std::int32_t source;
    std::int32_t ch_x;
    std::int32_t ch_y;
    std::uint8_t values[kDspChannelSlots];
};

// 0x24: the levels at which one input feeds outputs out_ch_x to out_ch_y (trim[output]).
struct DspInputMixTrimRecord {
    std::int32_t scene;
    std::int32_t source;
    std::int32_t in_ch;
    std::int32_t out_ch_x;
    std::int32_t out_ch_y;
    std::uint8_t trim[kDspChannelSlots];
};

// 0x27: measured input noise in dBu, noise[input] for inputs ch_x to ch_y. Posted to the
// noise window (or the main window when the device is configured so).
struct DspInputNoiseRecord {
    std::int32_t ch_x;
    std::int32_t ch_y;
    float noise[kDspChannelSlots];
};

// 0x35.
struct DspSpeakerConfigRecord {
    std::uint32_t spk_cfg;
};

// 0x36.
struct DspMixTypeRecord {
    std::int32_t scene;
    std::int32_t source;
    std::int32_t mix_type;
};

// 0x37 high-pass, 0x38 low-pass: q_fact_mode[output] for outputs ch_x to ch_y.
struct DspQFactModeRecord {
    std::uint8_t scene;
    std::uint8_t source;
    std::uint8_t ch_x;
    std::uint8_t ch_y;
    std::uint8_t q_fact_mode[kDspChannelSlots];
};

// 0x3E: one output's compressor.
struct DspCompressorRecord {
    std::int32_t scene;
    std::int32_t ch;
    std::int32_t bypass;
    std::int32_t noise;  // threshold in dB, a whole number
    float ratio;
    std::uint32_t attack_time;
    std::uint32_t release_time;
    float soft_knee;
};
