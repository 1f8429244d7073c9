// Command builders. Each is one DspDevice method over the helpers of dsp_device.h:
// SendImmediate for direct requests, SendNoReply for commands without a reply read, Submit
// for builders with the `immediate` argument. A builder that logs writes its line before
// it sends or queues.
#include "device/debug_log.h"
#include "device/dsp_device.h"

#include <cmath>
#include <cstring>

// The flag is the whole payload. The command goes out without a reply read and the method returns
// nothing, so a caller cannot learn from it whether the processor took the flag.
void DspDevice::PC_Connect(std::uint8_t on) {
    LogPrintfW(L"PC_Connect = %d\n", on);
    SendNoReply(MCMD_MCU, MCU_SUB_PC_CONNECT, OP_SET, &on, 1);
}

// --- group 1: the audio parameters ---

namespace {

constexpr DWORD kSourceConfigTimeoutMs = READ_TIMEOUT_SHORT;
constexpr DWORD kModeSetTimeoutMs = 1000;  // factory preset and setup mode
constexpr std::size_t kRangeHeader = 4;     // scene, source, ch_x, ch_y
constexpr std::size_t kPairHeader = 3;      // scene, link, count
constexpr std::size_t kListHeader = 3;      // scene, source, output or count
// The limit PEQ_Reset_Ctrl puts on its channel list, in place of the general payload limit the
// other list builders test.
constexpr std::uint8_t kMaxResetChannels = 7;

// float to int, truncating toward zero, in single precision; values outside int (and NaN)
// are held at the ends instead of being undefined.
int Trunc(float v) {
    // Only NaN differs from itself. This test has to come first, because NaN compares false with
    // both bounds below and would reach the cast, which is undefined for it.
    if (!(v == v)) return 0;
    // 2147483520 is the largest float below 2^31. The int maximum itself has no exact float and
    // would round up to 2^31, so the bound is written as the last value that can be represented.
    if (v >= 2147483520.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(v);
}

// Keeps the low eight bits. A negative number becomes its two's complement byte, for example -1
// becomes 0xFF.
std::uint8_t Byte(int v) { return static_cast<std::uint8_t>(v); }

// Q: integer part, then the tenths digit of Q x 10 taken as a byte.
void PutQ(std::uint8_t* p, float q) {
    // Q 2.5 gives 2 and 25 % 10 = 5. From 0 up to 25.5 the result equals that of PutTenths; above
    // that the extra byte cast can change the digit, so the two helpers are not interchangeable.
    p[0] = Byte(Trunc(q));
    p[1] = Byte(Byte(Trunc(q * 10.0f)) % 10);
}

// A value as its integer part and its tenths digit.
void PutTenths(std::uint8_t* p, float v) {
    // The digit is cut, not rounded: 12.375 gives 12 and 123 % 10 = 3. No sign is sent apart from
    // the bytes, so callers whose value can be negative add an offset first, 18 for the equaliser
    // gain and 100 for the compressor.
    p[0] = Byte(Trunc(v));
    p[1] = Byte(Trunc(v * 10.0f) % 10);
}

// Equaliser gain, offset by 18 dB so that -18..+12 dB travels as 0.0..30.0.
void PutGain(std::uint8_t* p, float gainDb) { PutTenths(p, gainDb + 18.0f); }

void PutU16(std::uint8_t* p, unsigned v) {
    // High byte first: 1000 is 0x03E8 and travels as 03 E8. Bits above the sixteenth are dropped.
    p[0] = Byte(static_cast<int>((v >> 8) & 0xFF));
    p[1] = Byte(static_cast<int>(v & 0xFF));
}

// Delay: whole milliseconds, then the thousandths as a u16.
void PutDelay(std::uint8_t* p, float ms) {
    // 12.375 ms gives 12, then 12375 % 1000 = 375, which is 0x0177, so the three bytes are 0C 01
    // 77. The product has to fit 16 bits, which holds for delays from 0 to 65.535 ms.
    p[0] = Byte(Trunc(ms));
    PutU16(p + 1, static_cast<std::uint16_t>(Trunc(ms * 1000.0f)) % 1000u);
}

// Fills the first four bytes of each channel-range command. kRangeHeader has to stay equal to the
// number of bytes written here, because the builders start their entries at that offset.
void PutRangeHeader(std::uint8_t* p, std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x,
                    std::uint8_t ch_y) {
    p[0] = scene;
    p[1] = source;
    p[2] = ch_x;
    p[3] = ch_y;
}

// Narrows without checking. The builders whose length depends on an argument compare it with a
// limit before they get here.
std::uint8_t Len(std::size_t n) { return static_cast<std::uint8_t>(n); }

// Both ends belong to the range: 2 to 5 is four channels and 3 to 3 is one. A reversed range
// counts as 0, so its command carries the header alone and reads no values. The difference is
// taken as int, so 0 to 255 gives 256 and does not wrap.
std::size_t RangeCount(std::uint8_t ch_x, std::uint8_t ch_y) {
    return ch_y < ch_x ? 0 : static_cast<std::size_t>(ch_y - ch_x) + 1;
}

// False, with a log line, when a range of `count` entries of `width` bytes does not fit.
bool RangeFits(const wchar_t* name, std::uint8_t ch_x, std::uint8_t ch_y, std::size_t width) {
    // Builders call this before they allocate the payload or read the caller's values. Six delays
    // of three bytes need 4 + 6 * 3 = 22 bytes. The refusal is logged under the builder's name,
    // and the builder then returns false with nothing sent.
    if (kRangeHeader + RangeCount(ch_x, ch_y) * width <= DspDevice::kMaxRangePayload) return true;
    LogPrintfW(L"%ls: ch(%d) to ch(%d) does not fit one report, not sent\n", name, ch_x, ch_y);
    return false;
}

}  // namespace

bool DspDevice::Get_Source_Config() {
    LogPrintfW(L"Get_Source_Config\n");
    // The one request here that uses the short read timeout; the other reads use the default.
    return SendImmediate(MCMD_DSP, DSP_SUB_SOURCE_CONFIG, OP_GET, nullptr, 0, kSourceConfigTimeoutMs);
}

bool DspDevice::Source_Switch_Ctrl(std::uint8_t source, bool immediate) {
    LogPrintfW(L"Source_Switch_Ctrl: source(0x%x)\n", source);
    // A one-byte setting needs no payload of its own; SubmitByte takes the value directly. The
    // immediate flag is passed through and decides between sending at once and queueing.
    return SubmitByte(MCMD_DSP, DSP_SUB_SOURCE, source, immediate);
}

bool DspDevice::Get_Source() {
    LogPrintfW(L"Get_Source\n");
    return SendImmediate(MCMD_DSP, DSP_SUB_SOURCE, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Main_Volume_Ctrl(float value, bool immediate) {
    LogPrintfW(L"Main_Volume_Ctrl gain:(%.1f)\n", static_cast<double>(value));
    // Only whole decibels travel, cut toward zero and stored as a signed byte: -20.7 becomes -20,
    // which is 0xEC. The log line above still shows the tenth that the command leaves out.
    return SubmitByte(MCMD_DSP, DSP_SUB_MAIN_VOLUME, Byte(Trunc(value)), immediate);
}

bool DspDevice::Get_Main_Volume() {
    LogPrintfW(L"Get_Main_Volume\n");
    return SendImmediate(MCMD_DSP, DSP_SUB_MAIN_VOLUME, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Subwoofer_Volume_Ctrl(std::uint8_t value, bool immediate) {
    return SubmitByte(MCMD_DSP, DSP_SUB_SUBWOOFER_VOLUME, value, immediate);
}

bool DspDevice::Get_Subwoofer_Volume() {
    LogPrintfW(L"Get_Subwoofer_Volume\n");
    return SendImmediate(MCMD_DSP, DSP_SUB_SUBWOOFER_VOLUME, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Mute_Ctrl(std::uint8_t mute, bool immediate) {
    return SubmitByte(MCMD_DSP, DSP_SUB_MUTE, mute, immediate);
}

bool DspDevice::Get_Mute() {
    LogPrintfW(L"Get_Mute\n");
    return SendImmediate(MCMD_DSP, DSP_SUB_MUTE, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Filter_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch, std::uint8_t iFilter,
                            std::uint16_t freq, std::uint8_t slope, std::uint8_t type, bool immediate) {
    Payload p = MakePayload(8);
    p[0] = scene;
    p[1] = source;
    p[2] = ch;
    p[3] = iFilter;
    // The byte order differs from the argument order: type comes before the frequency and slope
    // comes last. A frequency of 1000 Hz fills bytes 5 and 6 with 03 E8.
    p[4] = type;
    PutU16(&p[5], freq);
    p[7] = slope;
    LogPrintfW(L"Filter_Ctrl scene@(%d), source(%d), ch(%d), iFilter(%d), freq(%d), slope(%d), type(%d)\n", scene,
               source, ch, iFilter, freq, slope, type);
    // The payload is given away here, so p must not be touched afterwards. This is why the log
    // line, here and in the other builders, comes before the submit.
    return Submit(MCMD_DSP, DSP_SUB_FILTER, OP_SET, std::move(p), 8, immediate, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Get_Filter(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y) {
    LogPrintfW(L"Get_Filter: channel(%d) to channel(%d) @source(%d), scene(%d)\n", ch_x, ch_y, source, scene);
    // An array on the stack is enough for a read request, since it is sent directly. The setters
    // build an owned Payload instead, because a queued command can outlive the call. The length
    // passed below has to match the number of entries.
    const std::uint8_t p[] = {scene, source, ch_x, ch_y};
    return SendImmediate(MCMD_DSP, DSP_SUB_FILTER, OP_GET, p, 4, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::EQ_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch, std::uint8_t band,
                        std::uint16_t freq, float q, float gain, bool immediate) {
    // Ten bytes for one band. With 1000 Hz, Q 2.5 and -3.5 dB, bytes 4 to 9 are 03 E8 02 05 0E 05:
    // the gain travels as -3.5 + 18 = 14.5. A gain of at least -18 dB keeps that sum from going
    // negative.
    Payload p = MakePayload(10);
    p[0] = scene;
    p[1] = source;
    p[2] = ch;
    p[3] = band;
    PutU16(&p[4], freq);
    PutQ(&p[6], q);
    PutGain(&p[8], gain);
    LogPrintfW(L"EQ_Ctrl: gain(%.2f) ,freqValue(%d) ,qValue(%f) @ band(%d) @channel(%d) @scene(%d)\n",
               static_cast<double>(gain), freq, static_cast<double>(q), band, ch, scene);
    return Submit(MCMD_DSP, DSP_SUB_EQ, OP_SET, std::move(p), 10, immediate, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Get_EQ(std::uint8_t scene, std::uint8_t source, std::uint8_t ch, std::uint8_t band,
                       std::uint8_t band_end) {
    LogPrintfW(L"Get_EQ: band(%d) band_end(%d) @channel(%d) @source(%d), scene(%d)\n", band, band_end, ch, source,
               scene);
    // The range here runs over the bands of a single channel, not over channels as in the other
    // range reads. Both ends are passed on as given, without a check of their order.
    const std::uint8_t p[] = {scene, source, ch, band, band_end};
    return SendImmediate(MCMD_DSP, DSP_SUB_EQ, OP_GET, p, 5, READ_TIMEOUT_DEFAULT);
}


bool DspDevice::Delay_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                           const float* ms, bool immediate) {
    constexpr std::size_t kWidth = 3;
    // The test comes first so that an oversized range is refused before any memory is allocated or
    // ms is read.
    if (!RangeFits(L"Delay_Ctrl", ch_x, ch_y, kWidth)) return false;
    const std::size_t count = RangeCount(ch_x, ch_y);
    Payload p = MakePayload(kRangeHeader + count * kWidth);
    PutRangeHeader(p.get(), scene, source, ch_x, ch_y);
    for (std::size_t i = 0; i < count; ++i) {
        // ms is indexed from the start of the range, not by channel number: for channels 2 to 4,
        // ms[0] belongs to channel 2. The array needs one entry per channel; these three make a
        // payload of 4 + 3 * 3 = 13 bytes.
        PutDelay(&p[kRangeHeader + i * kWidth], ms[i]);
        LogPrintfW(L"Delay_Ctrl: scene(%d), channel(%d), delay(%.3f)\n", scene, static_cast<int>(ch_x + i),
                   static_cast<double>(ms[i]));
    }
    return Submit(MCMD_DSP, DSP_SUB_DELAY, OP_SET, std::move(p), Len(kRangeHeader + count * kWidth), immediate,
                  READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Get_Delay(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y) {
    LogPrintfW(L"Get_Delay: scene(%d), channel(%d)\n", scene, ch_x);
    // The whole range is requested, although the log line names only its first channel. Several of
    // the range reads below log in the same way.
    const std::uint8_t p[] = {scene, source, ch_x, ch_y};
    return SendImmediate(MCMD_DSP, DSP_SUB_DELAY, OP_GET, p, 4, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Trim_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                          const float* dB, bool immediate) {
    // mTrimHundredths selects the wire format for the entire command: two bytes per channel with
    // hundredths, or one byte with whole decibels. The range test, the allocation, the offsets and
    // the final length all depend on this one width and have to agree.
    const std::size_t width = mTrimHundredths ? 2 : 1;
    if (!RangeFits(L"Trim_Ctrl", ch_x, ch_y, width)) return false;
    const std::size_t count = RangeCount(ch_x, ch_y);
    Payload p = MakePayload(kRangeHeader + count * width);
    PutRangeHeader(p.get(), scene, source, ch_x, ch_y);
    LogPrintfW(L"destch_x = %d, dest_chy = %d\n", ch_x, ch_y);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* v = &p[kRangeHeader + i * width];
        if (width == 1) {
            v[0] = Byte(Trunc(dB[i]));  // a signed byte: -60 dB is 0xC4
        } else {
            // The attenuation's magnitude: whole dB, then hundredths.
            const float magnitude = std::fabs(dB[i]);
            // -12.25 dB gives 12 and 1225 % 100 = 25, where the one-byte form would send -12 as
            // 0xF4. The sign is not sent, so this form suits attenuations only: 3 dB and -3 dB
            // produce the same bytes.
            v[0] = Byte(Trunc(magnitude));
            v[1] = Byte(Trunc(magnitude * 100.0f) % 100);
        }
        LogPrintfW(L"Trim_Ctrl: scene(%d), channel(%d), trim(%.2f)\n", scene, static_cast<int>(ch_x + i),
                   static_cast<double>(dB[i]));
    }
    return Submit(MCMD_DSP, DSP_SUB_TRIM, OP_SET, std::move(p), Len(kRangeHeader + count * width), immediate,
                  READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Get_Trim(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y) {
    LogPrintfW(L"Get_Trim: scene(%d), channel(%d)\n", scene, ch_x);
    const std::uint8_t p[] = {scene, source, ch_x, ch_y};
    return SendImmediate(MCMD_DSP, DSP_SUB_TRIM, OP_GET, p, 4, READ_TIMEOUT_DEFAULT);
}

// One byte per channel of the range, each logged with `line` (scene, channel, value); the
// channel logged is ch_x + i, or i when `fromZero`.
bool DspDevice::SendByteRange(std::uint8_t subcmd, const wchar_t* name, const wchar_t* line, bool fromZero,
                              std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                              const std::uint8_t* values, bool immediate) {
    // Shared body of the setters that send one byte per channel. It tests the range, writes the
    // header, copies the values unchanged and submits. As in the other range builders, values[0]
    // belongs to ch_x, and the array has to cover the range.
    if (!RangeFits(name, ch_x, ch_y, 1)) return false;
    const std::size_t count = RangeCount(ch_x, ch_y);
    Payload p = MakePayload(kRangeHeader + count);
    PutRangeHeader(p.get(), scene, source, ch_x, ch_y);
    for (std::size_t i = 0; i < count; ++i) {
        p[kRangeHeader + i] = values[i];
        // The line is used as a format, so each caller's text needs exactly three integer
        // conversions, in the order scene, channel, value. A null line turns the per-channel
        // logging off.
        if (line) LogPrintfW(line, scene, static_cast<int>(fromZero ? i : ch_x + i), values[i]);
    }
    return Submit(MCMD_DSP, subcmd, OP_SET, std::move(p), Len(kRangeHeader + count), immediate, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Mute_Ch_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                             const std::uint8_t* mute, bool immediate) {
    return SendByteRange(DSP_SUB_MUTE_CH, L"Mute_Ch_Ctrl", L"Mute_Ch_Ctrl: scene(%d), channel(%d), mute(%d)\n", false,
                         scene, source, ch_x, ch_y, mute, immediate);
}

bool DspDevice::Get_Mute_Ch(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y) {
    LogPrintfW(L"Get_Mute_Ch: scene(%d), channel(%d)\n", scene, ch_x);
    const std::uint8_t p[] = {scene, source, ch_x, ch_y};
    return SendImmediate(MCMD_DSP, DSP_SUB_MUTE_CH, OP_GET, p, 4, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Phase_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                           const std::uint8_t* phase, bool immediate) {
    // The only caller that passes true for fromZero, so its log counts from the start of the
    // range: channels 4 and 5 are logged as 0 and 1. The payload still carries 4 and 5.
    return SendByteRange(DSP_SUB_PHASE, L"Phase_Ctrl", L"Phase_Ctrl: scene(%d), channel(%d), phase(%d)\n", true, scene,
                         source, ch_x, ch_y, phase, immediate);
}

bool DspDevice::Get_Phase(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y) {
    LogPrintfW(L"Get_Phase: scene(%d), channel(%d)\n", scene, ch_x);
    const std::uint8_t p[] = {scene, source, ch_x, ch_y};
    return SendImmediate(MCMD_DSP, DSP_SUB_PHASE, OP_GET, p, 4, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Mix_Ch_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                            const std::int32_t* inputMask, bool immediate) {
    // Up to eight inputs fit a one-byte mask; with more, each mask takes two bytes, high byte
    // first, so 0x0105 travels as 01 05. The width follows mInputNum as it stands at the time of
    // the call, so that field has to be set before routing is sent.
    const std::size_t width = mInputNum > 8 ? 2 : 1;
    if (!RangeFits(L"Mix_Ch_Ctrl", ch_x, ch_y, width)) return false;
    const std::size_t count = RangeCount(ch_x, ch_y);
    Payload p = MakePayload(kRangeHeader + count * width);
    PutRangeHeader(p.get(), scene, source, ch_x, ch_y);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* v = &p[kRangeHeader + i * width];
        if (width == 1)
            v[0] = Byte(inputMask[i]);
        else
            PutU16(v, static_cast<unsigned>(inputMask[i]));
        LogPrintfW(L"Mix_Ch_Ctrl: scene(%d), source(%d), output_channel(%d), input_ch(0x%x)\n", scene, source,
                   static_cast<int>(ch_x + i), static_cast<unsigned>(inputMask[i]));
    }
    return Submit(MCMD_DSP, DSP_SUB_MIX_CH, OP_SET, std::move(p), Len(kRangeHeader + count * width), immediate,
                  READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Get_Mix_Ch(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y) {
    LogPrintfW(L"Get_Mix_Ch: scene(%d), output_channel(%d)\n", scene, ch_x);
    const std::uint8_t p[] = {scene, source, ch_x, ch_y};
    return SendImmediate(MCMD_DSP, DSP_SUB_MIX_CH, OP_GET, p, 4, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Remap_Ch_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t outCh, const std::uint8_t* inputs,
                              std::uint8_t count, bool immediate) {
    // The test uses the list header, because this command addresses one output and not a channel
    // range. Three inputs make a payload of 3 + 3 = 6 bytes.
    if (kListHeader + count > kMaxRangePayload) {
        LogPrintfW(L"Remap_Ch_Ctrl: %d inputs do not fit one report, not sent\n", count);
        return false;
    }
    Payload p = MakePayload(kListHeader + count);
    p[0] = scene;
    p[1] = source;
    // The third byte is the output, not a count. The number of inputs shows only in the payload
    // length, unlike PEQ_Reset_Ctrl, which writes its count here.
    p[2] = outCh;
    for (std::size_t i = 0; i < count; ++i) {
        p[kListHeader + i] = inputs[i];
        LogPrintfW(L"Remap_Ch_Ctrl: scene(%d), output_channel(%d), input_ch(%d)\n", scene, outCh, inputs[i]);
    }
    return Submit(MCMD_DSP, DSP_SUB_REMAP_CH, OP_SET, std::move(p), Len(kListHeader + count), immediate,
                  READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Get_Remap_Ch(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y) {
    LogPrintfW(L"Get_Remap_Ch: scene(%d), output_channel(%d)\n", scene, ch_x);
    const std::uint8_t p[] = {scene, source, ch_x, ch_y};
    return SendImmediate(MCMD_DSP, DSP_SUB_REMAP_CH, OP_GET, p, 4, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::CH_Type_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                             const std::uint8_t* types, bool immediate) {
    // SendByteRange makes the same test again. It is needed here too because the loop below reads
    // and logs types before that call; an oversized range is thus refused, and logged as refused,
    // once.
    if (!RangeFits(L"CH_Type_Ctrl", ch_x, ch_y, 1)) return false;
    LogPrintfW(L"CH_Type_Ctrl scene(%d), source(%d), ch_x(%d), ch_y(%d)\n", scene, source, ch_x, ch_y);
    for (std::size_t i = 0; i < RangeCount(ch_x, ch_y); ++i)
        LogPrintfW(L"CH_Type_Ctrl channel(%d) -> t_ch_type(0x%x)\n", static_cast<int>(ch_x + i), types[i]);
    // A null line, since the channels have already been logged above and would otherwise appear
    // twice.
    return SendByteRange(DSP_SUB_CH_TYPE, L"CH_Type_Ctrl", nullptr, false, scene, source, ch_x, ch_y, types, immediate);
}

bool DspDevice::Get_CH_Type(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y) {
    LogPrintfW(L"Get_CH_Type: scene(%d), channel(%d), channel_end(%d)\n", scene, ch_x, ch_y);
    const std::uint8_t p[] = {scene, source, ch_x, ch_y};
    return SendImmediate(MCMD_DSP, DSP_SUB_CH_TYPE, OP_GET, p, 4, READ_TIMEOUT_DEFAULT);
}

// scene, link, count, then the count (from, to) pairs.
bool DspDevice::SendPairs(std::uint8_t subcmd, const wchar_t* name, std::uint8_t scene, std::uint8_t link,
                          std::uint8_t count, const std::uint8_t* pairs, bool immediate) {
    // count is the number of pairs, not of bytes, so pairs has to hold twice as many entries.
    // Three pairs make 3 + 2 * 3 = 9 bytes. A count of 0 is accepted and sends the three header
    // bytes alone.
    const std::size_t len = kPairHeader + 2u * count;
    if (len > kMaxRangePayload) {
        LogPrintfW(L"%ls: %d pairs do not fit one report, not sent\n", name, count);
        return false;
    }
    Payload p = MakePayload(len);
    p[0] = scene;
    p[1] = link;
    p[2] = count;
    LogPrintfW(L"%ls scene(%d), link(%d), ch_count(%d)\n", name, scene, link, count);
    for (std::size_t i = 0; i < count; ++i) {
        // The pairs lie flat in the array: pair i has its "from" channel at 2 * i and its "to"
        // channel right after it, and they keep that order on the wire.
        p[kPairHeader + 2 * i] = pairs[2 * i];
        p[kPairHeader + 2 * i + 1] = pairs[2 * i + 1];
        LogPrintfW(L"from ch(%d) to ch(%d)\n", pairs[2 * i], pairs[2 * i + 1]);
    }
    return Submit(MCMD_DSP, subcmd, OP_SET, std::move(p), Len(len), immediate, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::CH_Link_Ctrl(std::uint8_t scene, std::uint8_t link, std::uint8_t count, const std::uint8_t* pairs,
                             bool immediate) {
    // The general, trim and delay links share the layout made by SendPairs and differ only in
    // subcommand and logged name. A change to that layout therefore changes all three commands.
    return SendPairs(DSP_SUB_CH_LINK, L"CH_Link_Ctrl", scene, link, count, pairs, immediate);
}

bool DspDevice::Get_CH_Link(std::uint8_t scene) {
    LogPrintfW(L"Get_CH_Link: scene(%d)\n", scene);
    // The request is the scene number alone. The links are kept per scene, so there is no source
    // or channel range to give.
    return SendImmediate(MCMD_DSP, DSP_SUB_CH_LINK, OP_GET, &scene, 1, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::CH_Lock_Ctrl(std::uint8_t scene, std::uint8_t lock, bool immediate) {
    // Scene and state only, with no source or channel. Unlike most setters here, this one writes
    // no log line.
    Payload p = MakePayload(2);
    p[0] = scene;
    p[1] = lock;
    return Submit(MCMD_DSP, DSP_SUB_CH_LOCK, OP_SET, std::move(p), 2, immediate, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Get_CH_Lock(std::uint8_t scene) {
    LogPrintfW(L"Get_CH_Lock: scene(%d)\n", scene);
    return SendImmediate(MCMD_DSP, DSP_SUB_CH_LOCK, OP_GET, &scene, 1, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::DSP_Bypass_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t channel, std::uint8_t bypass,
                                bool immediate) {
    Payload p = MakePayload(3);
    p[0] = scene;
    p[1] = source;
    // The third byte is the bypass state. The channel argument goes into the log line only, so
    // callers cannot use it to restrict the command to one channel.
    p[2] = bypass;
    LogPrintfW(L"DSP_Bypass_Ctrl: scene(%d), channel(%d), bypass(%d)\n", scene, channel, bypass);
    return Submit(MCMD_DSP, DSP_SUB_ALL_BYPASS, OP_SET, std::move(p), 3, immediate, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Get_All_Bypass(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y) {
    LogPrintfW(L"Get_All_Bypass: scene(%d), channel(%d)\n", scene, ch_x);
    const std::uint8_t p[] = {scene, source, ch_x, ch_y};
    return SendImmediate(MCMD_DSP, DSP_SUB_ALL_BYPASS, OP_GET, p, 4, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::PEQ_Reset_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t count,
                               const std::uint8_t* channels, bool immediate) {
    // At seven channels the payload is at most 3 + 7 = 10 bytes. A longer list is refused as a
    // whole, not split or shortened, so a caller with more channels has to issue several commands.
    if (count > kMaxResetChannels) {
        LogPrintfW(L"PEQ_Reset_Ctrl: %d channels, at most %d go in one command, not sent\n", count,
                   kMaxResetChannels);
        return false;
    }
    Payload p = MakePayload(kListHeader + count);
    p[0] = scene;
    p[1] = source;
    p[2] = count;
    // The text line is put together from several log calls and ended by the bare newline below.
    // The log counts each call as a line of its own, so a reset of two channels counts as four
    // toward the next flush.
    LogPrintfW(L"PEQ_Reset_Ctrl: scene(%d), ch_count(%d), ", scene, count);
    for (std::size_t i = 0; i < count; ++i) {
        p[kListHeader + i] = channels[i];
        LogPrintfW(L"ch(%d), ", channels[i]);
    }
    LogPrintfW(L"\n");
    return Submit(MCMD_DSP, DSP_SUB_PEQ_RESET, OP_SET, std::move(p), Len(kListHeader + count), immediate,
                  READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Get_PEQ_Reset(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y) {
    LogPrintfW(L"Get_PEQ_Reset: scene(%d), channel(%d)\n", scene, ch_x);
    const std::uint8_t p[] = {scene, source, ch_x, ch_y};
    return SendImmediate(MCMD_DSP, DSP_SUB_PEQ_RESET, OP_GET, p, 4, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::PEQ_Bypass_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                                const std::uint8_t* bypass, bool immediate) {
    // Carries one bypass byte for each channel of the range, where DSP_Bypass_Ctrl sends a single
    // byte for a scene and source.
    return SendByteRange(DSP_SUB_PEQ_BYPASS, L"PEQ_Bypass_Ctrl",
                         L"PEQ_Bypass_Ctrl: scene(%d), channel(%d), bypass(%d)\n", false, scene, source, ch_x, ch_y,
                         bypass, immediate);
}

bool DspDevice::Get_PEQ_Bypass(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y) {
    LogPrintfW(L"Get_PEQ_Bypass: scene(%d), channel(%d)\n", scene, ch_x);
    const std::uint8_t p[] = {scene, source, ch_x, ch_y};
    return SendImmediate(MCMD_DSP, DSP_SUB_PEQ_BYPASS, OP_GET, p, 4, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::CH_Trim_Link_Ctrl(std::uint8_t scene, std::uint8_t link, std::uint8_t count,
                                  const std::uint8_t* pairs, bool immediate) {
    return SendPairs(DSP_SUB_CH_TRIM_LINK, L"CH_Trim_Link_Ctrl", scene, link, count, pairs, immediate);
}

bool DspDevice::Get_CH_Trim_Link(std::uint8_t scene) {
    LogPrintfW(L"Get_CH_Trim_Link: scene(%d)\n", scene);
    return SendImmediate(MCMD_DSP, DSP_SUB_CH_TRIM_LINK, OP_GET, &scene, 1, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::CH_Delay_Link_Ctrl(std::uint8_t scene, std::uint8_t link, std::uint8_t count,
                                   const std::uint8_t* pairs, bool immediate) {
    return SendPairs(DSP_SUB_CH_DELAY_LINK, L"CH_Delay_Link_Ctrl", scene, link, count, pairs, immediate);
}

bool DspDevice::Get_CH_Delay_Link(std::uint8_t scene) {
    LogPrintfW(L"Get_CH_Delay_Link: scene(%d)\n", scene);
    return SendImmediate(MCMD_DSP, DSP_SUB_CH_DELAY_LINK, OP_GET, &scene, 1, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Sel_Remote_CH_Ctrl(std::uint16_t value, bool immediate) {
    Payload p = MakePayload(2);
    // Sent as two bytes, high byte first, and without a scene, so the selection is not tied to
    // one.
    PutU16(p.get(), value);
    LogPrintfW(L"Sel_Remote_CH_Ctrl sel_ch(%d) \n", value);
    return Submit(MCMD_DSP, DSP_SUB_REMOTE_CH, OP_SET, std::move(p), 2, immediate, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Get_Sel_Remote_CH() {
    return SendImmediate(MCMD_DSP, DSP_SUB_REMOTE_CH, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Set_Cmd_33(std::uint8_t value, bool immediate) {
    return SubmitByte(MCMD_DSP, DSP_SUB_CMD_33, value, immediate);
}

bool DspDevice::Solo_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                          const std::uint8_t* solo, bool immediate) {
    // Logs the real channel numbers, since fromZero is false: a solo command for channels 4 and 5
    // names 4 and 5 in the trace.
    return SendByteRange(DSP_SUB_CH_SOLO, L"Solo_Ctrl", L"Solo_Ctrl: scene(%d), channel(%d), solo(%d)\n", false, scene,
                         source, ch_x, ch_y, solo, immediate);
}

bool DspDevice::Get_Ch_Solo(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y) {
    LogPrintfW(L"Get_Ch_Solo: scene(%d), channel(%d) to ch(%d)\n", scene, ch_x, ch_y);
    const std::uint8_t p[] = {scene, source, ch_x, ch_y};
    return SendImmediate(MCMD_DSP, DSP_SUB_CH_SOLO, OP_GET, p, 4, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Speaker_Config_Ctrl(std::uint8_t value, bool immediate) {
    return SubmitByte(MCMD_DSP, DSP_SUB_SPEAKER_CONFIG, value, immediate);
}

bool DspDevice::Get_Speaker_Config() {
    LogPrintfW(L"Get_Speaker_Config\n");
    return SendImmediate(MCMD_DSP, DSP_SUB_SPEAKER_CONFIG, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Mix_Type_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t type, bool immediate) {
    // One type for a whole scene and source. No channel is sent, in contrast to the routing masks
    // of Mix_Ch_Ctrl.
    Payload p = MakePayload(3);
    p[0] = scene;
    p[1] = source;
    p[2] = type;
    LogPrintfW(L"Mix_Type_Ctrl: scene(%d), source(%d), type(%d)\n", scene, source, type);
    return Submit(MCMD_DSP, DSP_SUB_MIX_TYPE, OP_SET, std::move(p), 3, immediate, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Get_Mix_Type(std::uint8_t scene, std::uint8_t source) {
    LogPrintfW(L"Get_Mix_Type: scene(%d), source(%d)\n", scene, source);
    const std::uint8_t p[] = {scene, source};
    return SendImmediate(MCMD_DSP, DSP_SUB_MIX_TYPE, OP_GET, p, 2, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::HPF_Q_Fact_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                                const std::uint8_t* modes, bool immediate) {
    // The high-pass and low-pass variants send the same layout, one mode byte per channel, and are
    // told apart by the subcommand alone.
    return SendByteRange(DSP_SUB_HPF_Q_FACT_MODE, L"HPF_Q_Fact_Ctrl",
                         L"HPF_Q_Fact_Ctrl: scene(%d), channel(%d), Q_fac_type(%d)\n", false, scene, source, ch_x,
                         ch_y, modes, immediate);
}

bool DspDevice::Get_HPF_Q_Fact_Mode(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y) {
    LogPrintfW(L"Get_HPF_Q_Fact_Mode: scene(%d), ch_x(%d) ch_y(%d)\n", scene, ch_x, ch_y);
    const std::uint8_t p[] = {scene, source, ch_x, ch_y};
    return SendImmediate(MCMD_DSP, DSP_SUB_HPF_Q_FACT_MODE, OP_GET, p, 4, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::LPF_Q_Fact_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                                const std::uint8_t* modes, bool immediate) {
    return SendByteRange(DSP_SUB_LPF_Q_FACT_MODE, L"LPF_Q_Fact_Ctrl",
                         L"LPF_Q_Fact_Ctrl: scene(%d), channel(%d), Q_fac_type(%d)\n", false, scene, source, ch_x,
                         ch_y, modes, immediate);
}

bool DspDevice::Get_LPF_Q_Fact_Mode(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y) {
    LogPrintfW(L"Get_LPF_Q_Fact_Mode: scene(%d), ch_x(%d) ch_y(%d)\n", scene, ch_x, ch_y);
    const std::uint8_t p[] = {scene, source, ch_x, ch_y};
    return SendImmediate(MCMD_DSP, DSP_SUB_LPF_Q_FACT_MODE, OP_GET, p, 4, READ_TIMEOUT_DEFAULT);
}

void DspDevice::Factory_Preset_Ctrl(std::uint8_t mode) {
    LogPrintfW(L"Factory_Preset_Ctrl: mode(%d)\n", mode);
    // Sent directly, never queued, and with the 1000 ms timeout in place of the default. The
    // result is dropped, so a caller that needs to know the outcome has to ask with
    // Get_Factory_Preset.
    SendImmediate(MCMD_DSP, DSP_SUB_FACTORY_PRESET, OP_SET, &mode, 1, kModeSetTimeoutMs);
}

bool DspDevice::Get_Factory_Preset() {
    LogPrintfW(L"Get_Factory_Preset\n");
    return SendImmediate(MCMD_DSP, DSP_SUB_FACTORY_PRESET, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}

void DspDevice::Setup_Mode_Ctrl(std::uint8_t mode) {
    LogPrintfW(L"Setup_Mode_Ctrl: mode(%d)\n", mode);
    // Handled like the factory preset: direct, with the 1000 ms timeout and no result for the
    // caller.
    SendImmediate(MCMD_DSP, DSP_SUB_SETUP_MODE, OP_SET, &mode, 1, kModeSetTimeoutMs);
}

bool DspDevice::Get_Setup_Mode() {
    LogPrintfW(L"Get_Setup_Mode\n");
    return SendImmediate(MCMD_DSP, DSP_SUB_SETUP_MODE, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::AUTO_ON_Ctrl(std::uint8_t scene, std::uint8_t on, bool immediate) {
    // Setting names a scene, while the read below sends an empty payload and so cannot ask for a
    // particular one.
    Payload p = MakePayload(2);
    p[0] = scene;
    p[1] = on;
    return Submit(MCMD_DSP, DSP_SUB_AUTO_ON, OP_SET, std::move(p), 2, immediate, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Get_AUTO_ON() {
    LogPrintfW(L"Get_AUTO_ON\n");
    return SendImmediate(MCMD_DSP, DSP_SUB_AUTO_ON, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Set_Cmd_3C(std::uint8_t scene, std::uint8_t value, bool immediate) {
    Payload p = MakePayload(2);
    p[0] = scene;
    p[1] = value;
    return Submit(MCMD_DSP, DSP_SUB_CMD_3C, OP_SET, std::move(p), 2, immediate, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::CS_Auto_Ctrl(const std::uint8_t* block, bool immediate) {
    Payload p = MakePayload(kCsAutoBlockSize);
    // The block is copied, so the caller may reuse or free it once the method returns. It has to
    // hold at least kCsAutoBlockSize bytes, as neither its length nor a null pointer is checked.
    std::memcpy(p.get(), block, kCsAutoBlockSize);
    return Submit(MCMD_DSP, DSP_SUB_CS_AUTO, OP_SET, std::move(p), Len(kCsAutoBlockSize), immediate,
                  READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Compressor_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch, const std::uint8_t* bypass,
                                const float* noise, const float* ratio, const std::int32_t* attack,
                                const std::int32_t* release, const float* knee, bool immediate) {
    // Sets one channel. The parameters are pointers, but only element 0 of each is read, and none
    // may be null. A threshold of -20.5 travels as 79.5, bytes 4F 05; a ratio of 4 as 04 00; an
    // attack of 300 as 01 2C.
    Payload p = MakePayload(14);
    p[0] = scene;
    p[1] = source;
    p[2] = ch;
    p[3] = bypass[0];
    PutTenths(&p[4], noise[0] + 100.0f);  // the threshold offset by 100 dB
    PutTenths(&p[6], ratio[0]);
    PutQ(&p[8], knee[0]);                 // integer part, tenths of the product's low byte
    // Attack and release keep only their low 16 bits, so values from 0 to 65535 arrive unchanged.
    PutU16(&p[10], static_cast<unsigned>(attack[0]));
    PutU16(&p[12], static_cast<unsigned>(release[0]));
    return Submit(MCMD_DSP, DSP_SUB_COMPRESSOR, OP_SET, std::move(p), 14, immediate, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Get_Compressor(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y) {
    LogPrintfW(L"Get_Compressor: scene(%d), source(%d), ch(%d), ch_end(%d)\n", scene, source, ch_x, ch_y);
    // Reading covers a range of channels, although the setter above handles one channel per
    // command.
    const std::uint8_t p[] = {scene, source, ch_x, ch_y};
    return SendImmediate(MCMD_DSP, DSP_SUB_COMPRESSOR, OP_GET, p, 4, READ_TIMEOUT_DEFAULT);
}
