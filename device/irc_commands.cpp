// Builders of the room calibration (group 1, sub-commands 0x13 to 0x1E) and of the input
// channels (0x20 to 0x28): trim, mute, phase, equaliser, the levels at which inputs feed
// outputs, the noise threshold and the measured input noise.
//
// The calibration builders' syncMode plays the part of `immediate`. Every request here is
// read with the default time-out. Range builders take one value per channel, entry i for
// the range's first channel + i (for Input_EQ_Ctrl: entry i for band + i). A range whose
// values would not fit one command is refused with a log line and nothing is sent.
#include <climits>
#include <cmath>
#include <cwchar>
#include <string>

#include "device/debug_log.h"
#include "device/dsp_device.h"

namespace {

// Value bytes a range command carries after its head.
constexpr int kMaxInputRangePayload = 40;
// Input equaliser: head of five bytes, six per band, within one report's 57 payload bytes.
constexpr int kInputEqHead = 5;
// Per band: frequency high byte, frequency low byte, Q integer, Q tenths, gain integer, gain
// tenths. Input_EQ_Ctrl writes them at fixed offsets, so this size and those offsets change
// together.
constexpr int kInputEqBandBytes = 6;
constexpr int kMaxInputEqBands = (57 - kInputEqHead) / kInputEqBandBytes;  // 8
// Room for one piece of a mix-level log line with every argument at its widest (a byte
// printed in three digits): swprintf leaves a piece that does not fit unterminated.
constexpr std::size_t kLogPieceChars = 96;

// Truncates toward zero; NaN gives 0 and values beyond int's range saturate.
int TruncToInt(float v) {
    // NaN has to go first: it fails both comparisons below and would reach the cast, where
    // converting it to int is undefined.
    if (std::isnan(v)) return 0;
    // INT_MAX has no exact float and rounds up to 2^31, so >= catches exactly the values that are
    // too large for int.
    if (v >= static_cast<float>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<float>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

// Q as its integer part and tenths digit (the product Q x 10 reduced to its low byte first).
void PutQ(std::uint8_t* at, float q) {
    // A Q of 2.5 gives 2 here, and 25 % 10 = 5 in the second byte. Digits past the tenths are
    // dropped, not rounded.
    at[0] = static_cast<std::uint8_t>(TruncToInt(q));
    at[1] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(TruncToInt(q * 10.0f)) % 10);
}

// Gain offset by 18 dB, as its integer part and tenths digit.
void PutGain(std::uint8_t* at, float gainDb) {
    // A gain of -3.5 dB becomes 14.5 and is sent as 14 and 5; -18 dB becomes 0 and 0, the lowest
    // gain this unsigned form can express.
    const float v = gainDb + 18.0f;
    at[0] = static_cast<std::uint8_t>(TruncToInt(v));
    at[1] = static_cast<std::uint8_t>(TruncToInt(v * 10.0f) % 10);
}

// Number of entries from x to y inclusive; 0 when y is below x.
int RangeCount(std::uint8_t x, std::uint8_t y) { return y >= x ? y - x + 1 : 0; }

// The payload of an input range command (scene, source, ch_x, ch_y, one byte per input),
// with its per-input log lines; null, logged, when the range does not fit one command.
DspDevice::Payload BuildInputRange(std::uint8_t subcmd, std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x,
                                   std::uint8_t ch_y, const std::uint8_t* values, std::uint8_t& len) {
    // Indexed by the distance from DSP_SUB_INPUT_TRIM, so the trim, mute and phase sub-commands
    // must stay consecutive and in this order, and no other sub-command may be passed in.
    static const wchar_t* const kNames[] = {L"Input_Trim_Ctrl", L"Mute_Input_Ch_Ctrl", L"Input_Phase_Ctrl"};
    const int count = RangeCount(ch_x, ch_y);
    // The head takes 4 of the 40 bytes, which leaves room for 36 channels: 0 to 35 passes and 0 to
    // 36 is refused. A reversed range counts as 0 entries, needs no values and yields the head
    // alone.
    if (4 + count > kMaxInputRangePayload || (count > 0 && !values)) {
        LogPrintfW(L"%ls: channels %d to %d refused\n", kNames[subcmd - DSP_SUB_INPUT_TRIM], ch_x, ch_y);
        return nullptr;
    }
    DspDevice::Payload p(new std::uint8_t[static_cast<std::size_t>(4 + count)]());
    p[0] = scene;
    p[1] = source;
    p[2] = ch_x;
    p[3] = ch_y;
    for (int i = 0; i < count; ++i) {
        p[4 + i] = values[i];
        // Affects the log only; the value is already stored. Phase is the default case, and only
        // the mute line prints the source.
        switch (subcmd) {
        case DSP_SUB_INPUT_TRIM:
            LogPrintfW(L"Input_Trim_Ctrl: scene(%d), channel(%d), gain(%d)\n", scene, ch_x + i, values[i]);
            break;
        case DSP_SUB_INPUT_MUTE:
            LogPrintfW(L"Mute_Input_Ch_Ctrl: scene(%d),source (%d), channel(%d), mute(%d)\n", scene, source, ch_x + i,
                       values[i]);
            break;
        default:
            LogPrintfW(L"Input_Phase_Ctrl: scene(%d), channel(%d), phase(%d)\n", scene, ch_x + i, values[i]);
            break;
        }
    }
    // Set only on success and at most 40, so the cast loses nothing. On a refusal the caller's len
    // keeps its old value and must not be used.
    len = static_cast<std::uint8_t>(4 + count);
    return p;
}

}  // namespace

// --- calibration ---

void DspDevice::IRC_Ctrl(std::uint8_t on, std::uint16_t ircch, std::uint8_t irc_eqmode, bool syncMode) {
    // The channel word travels high byte first: 0x0103 is sent as 0x01, 0x03. The mode byte
    // follows it.
    LogPrintfW(L"IRC_Ctrl: on(%d), ircch=0x%x, irc_eqmode = %d, syncMode(%d)\n", on, ircch, irc_eqmode,
               syncMode ? 1 : 0);
    Payload p = MakePayload(4);
    p[0] = on;
    p[1] = static_cast<std::uint8_t>(ircch >> 8);
    p[2] = static_cast<std::uint8_t>(ircch);
    p[3] = irc_eqmode;
    // The payload is moved into Submit and p is empty afterwards, so its length has to be passed
    // separately.
    Submit(MCMD_DSP, IRC_SUB_STATUS, OP_SET, std::move(p), 4, syncMode, READ_TIMEOUT_DEFAULT);
}

// Uses the same sub-command as IRC_Ctrl; only the operation type tells the read from the write,
// and a read needs no payload.
bool DspDevice::IRC_Get() {
    LogPrintfW(L"IRC_Get\n");
    return SendImmediate(MCMD_DSP, IRC_SUB_STATUS, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}

// This and the five channel-range reads that follow share one shape: first and last channel, two
// bytes, sent as given. No order or upper limit is checked here. The result is whatever
// SendImmediate reports.
bool DspDevice::IRC_Get_Distance(std::uint8_t ch, std::uint8_t ch_end) {
    LogPrintfW(L"IRC_Get_Distance from ch(%d) to ch_end(%d)\n", ch, ch_end);
    const std::uint8_t p[2] = {ch, ch_end};
    return SendImmediate(MCMD_DSP, IRC_SUB_DISTANCE, OP_GET, p, 2, READ_TIMEOUT_DEFAULT);
}

// The local array only has to last until SendImmediate returns, so no heap payload is needed as it
// is for Submit.
bool DspDevice::IRC_Get_Trim(std::uint8_t ch, std::uint8_t ch_end) {
    LogPrintfW(L"IRC_Get_Trim from ch(%d) to ch_end(%d)\n", ch, ch_end);
    const std::uint8_t p[2] = {ch, ch_end};
    return SendImmediate(MCMD_DSP, IRC_SUB_TRIM, OP_GET, p, 2, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::IRC_Get_Spk_Size(std::uint8_t ch, std::uint8_t ch_end) {
    LogPrintfW(L"IRC_Get_Spk_Size from ch(%d) to ch_end(%d)\n", ch, ch_end);
    const std::uint8_t p[2] = {ch, ch_end};
    return SendImmediate(MCMD_DSP, IRC_SUB_SPK_SIZE, OP_GET, p, 2, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::IRC_Get_Spk_Phase(std::uint8_t ch, std::uint8_t ch_end) {
    LogPrintfW(L"IRC_Get_Spk_Phase from ch(%d) to ch_end(%d)\n", ch, ch_end);
    const std::uint8_t p[2] = {ch, ch_end};
    return SendImmediate(MCMD_DSP, IRC_SUB_SPK_PHASE, OP_GET, p, 2, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::IRC_Get_Spk_Level(std::uint8_t ch, std::uint8_t ch_end) {
    LogPrintfW(L"IRC_Get_Spk_Level from ch(%d) to ch_end(%d)\n", ch, ch_end);
    const std::uint8_t p[2] = {ch, ch_end};
    return SendImmediate(MCMD_DSP, IRC_SUB_SPK_LEVEL, OP_GET, p, 2, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::IRC_Get_Noise_Level(std::uint8_t ch, std::uint8_t ch_end) {
    LogPrintfW(L"IRC_Get_Noise_Level from ch(%d) to ch_end(%d)\n", ch, ch_end);
    const std::uint8_t p[2] = {ch, ch_end};
    return SendImmediate(MCMD_DSP, IRC_SUB_NOISE_LEVEL, OP_GET, p, 2, READ_TIMEOUT_DEFAULT);
}

// Here the range runs over bands of a single channel, so the channel leads and the payload has
// three bytes. The band limits are not checked, unlike in Input_EQ_Ctrl, because the request
// carries no band values.
bool DspDevice::IRC_Get_EQ(std::uint8_t ch, std::uint8_t band, std::uint8_t band_end) {
    LogPrintfW(L"IRC_Get_EQ: from band(%d) to band_end(%d) @channel(%d)\n", band, band_end, ch);
    const std::uint8_t p[3] = {ch, band, band_end};
    return SendImmediate(MCMD_DSP, IRC_SUB_EQ, OP_GET, p, 3, READ_TIMEOUT_DEFAULT);
}

// Same payload order as IRC_Get_EQ: channel, first band, last band. Only the sub-command differs.
bool DspDevice::IRC_Get_Spectrum(std::uint8_t ch, std::uint8_t band, std::uint8_t band_end) {
    LogPrintfW(L"IRC_Get_Spectrum: from band(%d) to band_end(%d) @channel(%d)\n", band, band_end, ch);
    const std::uint8_t p[3] = {ch, band, band_end};
    return SendImmediate(MCMD_DSP, IRC_SUB_SPECTRUM, OP_GET, p, 3, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::IRC_Get_RTA() {
    LogPrintfW(L"IRC_Get_RTA\n");
    return SendImmediate(MCMD_DSP, IRC_SUB_RTA, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}

// A setting of a single byte goes through SubmitByte, which takes the value itself, so no payload
// is built here.
void DspDevice::IRC_Set_Test_Mic(std::uint8_t on, bool syncMode) {
    LogPrintfW(L"IRC_Set_Test_Mic: on(%d)\n", on);
    SubmitByte(MCMD_DSP, IRC_SUB_TEST_MIC, on, syncMode);
}

void DspDevice::IRC_Sel_Test_Module(std::uint8_t module, bool syncMode) {
    LogPrintfW(L"IRC_Sel_Test_Module: Module(0x%x), syncMode(%d)\n", module, syncMode ? 1 : 0);
    SubmitByte(MCMD_DSP, IRC_SUB_TEST_MODULE, module, syncMode);
}

// --- input channels ---

void DspDevice::Input_Trim_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                                const std::uint8_t* gain, bool immediate) {
    std::uint8_t len = 0;
    // The sub-command is given twice, here for the log name and text and in Submit for the wire;
    // both must name the same command. A null payload means the refusal has already been logged,
    // so the method just returns.
    Payload p = BuildInputRange(DSP_SUB_INPUT_TRIM, scene, source, ch_x, ch_y, gain, len);
    if (p) Submit(MCMD_DSP, DSP_SUB_INPUT_TRIM, OP_SET, std::move(p), len, immediate, READ_TIMEOUT_DEFAULT);
}

void DspDevice::Mute_Input_Ch_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                                   const std::uint8_t* mute, bool immediate) {
    std::uint8_t len = 0;
    // Mute values are forwarded unchanged, one byte per channel; they are not reduced to 0 or 1.
    Payload p = BuildInputRange(DSP_SUB_INPUT_MUTE, scene, source, ch_x, ch_y, mute, len);
    if (p) Submit(MCMD_DSP, DSP_SUB_INPUT_MUTE, OP_SET, std::move(p), len, immediate, READ_TIMEOUT_DEFAULT);
}

void DspDevice::Input_Phase_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                                 const std::uint8_t* phase, bool immediate) {
    std::uint8_t len = 0;
    Payload p = BuildInputRange(DSP_SUB_INPUT_PHASE, scene, source, ch_x, ch_y, phase, len);
    if (p) Submit(MCMD_DSP, DSP_SUB_INPUT_PHASE, OP_SET, std::move(p), len, immediate, READ_TIMEOUT_DEFAULT);
}

// The request is the four-byte head that BuildInputRange writes, without the values. A change to
// the head's order has to be made in both places, and in the mute and phase reads too.
bool DspDevice::Get_Input_Trim(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y) {
    LogPrintfW(L"Get_Input_Trim: scene(%d), channel(%d) to channel(%d)\n", scene, ch_x, ch_y);
    const std::uint8_t p[4] = {scene, source, ch_x, ch_y};
    return SendImmediate(MCMD_DSP, DSP_SUB_INPUT_TRIM, OP_GET, p, 4, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Get_Mute_Input_Ch(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y) {
    // The log names only the first channel, but the request still covers ch_x to ch_y.
    LogPrintfW(L"Get_Mute_Input_Ch: scene(%d), channel(%d)\n", scene, ch_x);
    const std::uint8_t p[4] = {scene, source, ch_x, ch_y};
    return SendImmediate(MCMD_DSP, DSP_SUB_INPUT_MUTE, OP_GET, p, 4, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Get_Input_Phase(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y) {
    LogPrintfW(L"Get_Input_Phase\n");
    const std::uint8_t p[4] = {scene, source, ch_x, ch_y};
    return SendImmediate(MCMD_DSP, DSP_SUB_INPUT_PHASE, OP_GET, p, 4, READ_TIMEOUT_DEFAULT);
}

void DspDevice::Input_EQ_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch, std::uint8_t band,
                              std::uint8_t band_end, const std::int32_t* freq, const float* q, const float* gain,
                              bool immediate) {
    const int count = RangeCount(band, band_end);
    // Has to come before the length is computed. Bands 0 to 7 make 5 + 6 x 8 = 53 bytes and pass;
    // 0 to 8 would need 59, more than the 57 a report can carry. All three arrays are required as
    // soon as the range holds one band.
    if (count > kMaxInputEqBands || (count > 0 && (!freq || !q || !gain))) {
        LogPrintfW(L"Input_EQ_Ctrl: bands %d to %d refused\n", band, band_end);
        return;
    }
    const int len = kInputEqHead + kInputEqBandBytes * count;
    Payload p = MakePayload(static_cast<std::size_t>(len));
    p[0] = scene;
    p[1] = source;
    p[2] = ch;
    p[3] = band;
    p[4] = band_end;
    for (int i = 0; i < count; ++i) {
        LogPrintfW(L"Input_EQ_Ctrl: gain(%02f) ,freqValue(%d) ,qValue(%f) @band(%d) @ channel(%d) @scene(%d)\n",
                   static_cast<double>(gain[i]), freq[i], static_cast<double>(q[i]), band + i, ch, scene);
        // Entry i starts at 5 + 6 x i, whatever the band number: for bands 2 to 3, band 2 is at
        // offset 5, band 3 at offset 11, and the payload is 17 bytes long.
        std::uint8_t* at = p.get() + kInputEqHead + kInputEqBandBytes * i;
        // High byte first: 1000 Hz is 0x03E8, sent as 0x03, 0xE8. Only the low 16 bits travel, so
        // 65535 is the largest frequency that arrives whole.
        at[0] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(freq[i]) >> 8);
        at[1] = static_cast<std::uint8_t>(freq[i]);
        PutQ(at + 2, q[i]);
        PutGain(at + 4, gain[i]);
    }
    Submit(MCMD_DSP, DSP_SUB_INPUT_EQ, OP_SET, std::move(p), static_cast<std::uint8_t>(len), immediate,
           READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Get_Input_EQ(std::uint8_t scene, std::uint8_t source, std::uint8_t ch, std::uint8_t band,
                             std::uint8_t band_end) {
    LogPrintfW(L"Get_Input_EQ: @ channel(%d) @scene(%d)\n", ch, scene);
    // The same five-byte head as Input_EQ_Ctrl, with no band data after it.
    const std::uint8_t p[5] = {scene, source, ch, band, band_end};
    return SendImmediate(MCMD_DSP, DSP_SUB_INPUT_EQ, OP_GET, p, 5, READ_TIMEOUT_DEFAULT);
}

void DspDevice::Input_Mix_Trim_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t in_ch, std::uint8_t out_x,
                                    std::uint8_t out_y, const std::uint8_t* trims, bool immediate) {
    const int count = RangeCount(out_x, out_y);
    // The head is one byte longer than in BuildInputRange, so one command holds 35 outputs, not
    // 36. An empty range still sends its five-byte head.
    if (5 + count > kMaxInputRangePayload || (count > 0 && !trims)) {
        LogPrintfW(L"Input_Mix_Trim_Ctrl: outputs %d to %d refused\n", out_x, out_y);
        return;
    }
    Payload p = MakePayload(static_cast<std::size_t>(5 + count));
    p[0] = scene;
    p[1] = source;
    p[2] = in_ch;
    p[3] = out_x;
    p[4] = out_y;
    wchar_t item[kLogPieceChars];
    std::swprintf(item, kLogPieceChars, L"Input_Mix_Trim_Ctrl: scene(%d), in_channel(%d),", scene, in_ch);
    // The log line grows piece by piece in a wstring, because up to 35 entries would not fit one
    // fixed buffer.
    std::wstring line = item;
    for (int i = 0; i < count; ++i) {
        p[5 + i] = trims[i];
        // The number printed as in_ch here is the output channel, out_x + i. It cannot pass out_y,
        // so it stays within three digits and the piece fits.
        std::swprintf(item, kLogPieceChars, L"in_ch(%d)=trim(%d), ", out_x + i, trims[i]);
        line += item;
    }
    // Logged as an argument, not as the format, and in one call, so the whole command stays on one
    // line.
    LogPrintfW(L"%ls\n", line.c_str());
    Submit(MCMD_DSP, DSP_SUB_INPUT_MIX_TRIM, OP_SET, std::move(p), static_cast<std::uint8_t>(5 + count), immediate,
           READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Get_Input_Mix_CH_Trim(std::uint8_t scene, std::uint8_t source, std::uint8_t in_ch, std::uint8_t out_x,
                                      std::uint8_t out_y) {
    LogPrintfW(L"Get_Input_Mix_CH_Trim: scene(%d), in_channel(%d), out_ch_x(%d) to out_ch_y(%d)\n", scene, in_ch,
               out_x, out_y);
    const std::uint8_t p[5] = {scene, source, in_ch, out_x, out_y};
    return SendImmediate(MCMD_DSP, DSP_SUB_INPUT_MIX_TRIM, OP_GET, p, 5, READ_TIMEOUT_DEFAULT);
}

// The signed value is sent as its two's complement byte: -60 goes out as 0xC4. The command carries
// no scene or source.
void DspDevice::Input_Ch_Threshold_Ctrl(std::int8_t threshold, bool immediate) {
    LogPrintfW(L"Input_Ch_Threshold_Ctrl:threshold(%d)\n", threshold);
    SubmitByte(MCMD_DSP, DSP_SUB_INPUT_THRESHOLD, static_cast<std::uint8_t>(threshold), immediate);
}

// Unlike most reads here, this one lets the caller choose immediate, so it goes through Submit,
// which takes ownership of a heap payload. A local array would not do.
bool DspDevice::Get_Input_Threshold(std::uint8_t scene, std::uint8_t source, bool immediate) {
    LogPrintfW(L"Get_Input_Threshold: scene(%d), source(%d)\n", scene, source);
    Payload p = MakePayload(2);
    p[0] = scene;
    p[1] = source;
    return Submit(MCMD_DSP, DSP_SUB_INPUT_THRESHOLD, OP_GET, std::move(p), 2, immediate, READ_TIMEOUT_DEFAULT);
}

// Addressed by channel range alone, with no scene or source in the payload. It goes through Submit
// for the same reason as Get_Input_Threshold.
bool DspDevice::Get_Input_Noise(std::uint8_t ch_x, std::uint8_t ch_y, bool immediate) {
    LogPrintfW(L"Get_Input_Noise: ch_x(%d) to ch_y(%d)\n", ch_x, ch_y);
    Payload p = MakePayload(2);
    p[0] = ch_x;
    p[1] = ch_y;
    return Submit(MCMD_DSP, DSP_SUB_INPUT_NOISE, OP_GET, std::move(p), 2, immediate, READ_TIMEOUT_DEFAULT);
}

// The counterpart of Input_Mix_Trim_Ctrl: there one input feeds a range of outputs, here a range
// of inputs feeds one output. The range therefore comes before the single channel in the head, and
// trims[i] belongs to input in_x + i.
void DspDevice::Input_Mix_Trim_Out_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t in_x, std::uint8_t in_y,
                                        std::uint8_t out_ch, const std::uint8_t* trims, bool immediate) {
    const int count = RangeCount(in_x, in_y);
    if (5 + count > kMaxInputRangePayload || (count > 0 && !trims)) {
        LogPrintfW(L"Input_Mix_Trim_Out_Ctrl: inputs %d to %d refused\n", in_x, in_y);
        return;
    }
    Payload p = MakePayload(static_cast<std::size_t>(5 + count));
    p[0] = scene;
    p[1] = source;
    p[2] = in_x;
    p[3] = in_y;
    p[4] = out_ch;
    wchar_t item[kLogPieceChars];
    // The log prefix is the same as in Input_Mix_Trim_Ctrl; the input range and out_ch tell the
    // two apart. At its widest this piece has 69 characters, within the 96 allowed.
    std::swprintf(item, kLogPieceChars, L"Input_Mix_Trim_Ctrl: scene(%d), in_channel(%d to %d),out_ch(%d), ", scene,
                  in_x, in_y, out_ch);
    std::wstring line = item;
    for (int i = 0; i < count; ++i) {
        p[5 + i] = trims[i];
        std::swprintf(item, kLogPieceChars, L"in_ch(%d)=trim(%d), ", in_x + i, trims[i]);
        line += item;
    }
    LogPrintfW(L"%ls\n", line.c_str());
    Submit(MCMD_DSP, DSP_SUB_INPUT_MIX_TRIM_OUT, OP_SET, std::move(p), static_cast<std::uint8_t>(5 + count), immediate,
           READ_TIMEOUT_DEFAULT);
}
