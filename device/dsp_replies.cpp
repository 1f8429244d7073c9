// Reply decoders: one per command group, called by DspDevice::DispatchFrame with a frame
// whose checksum is good and whose body holds at least the sub-command and the operation
// type (len >= 3; body has len-1 bytes, at most 60).
//
// The DSP decoder goes here; the scene, microcontroller and karaoke decoders are in
// mcu_replies.cpp, the calibration decoder (OnIrcResponse) in irc_replies.cpp. A decoder
// reads the body by its sub-command and operation type, allocates a zero-filled record,
// and posts it to the window that receives that kind of reply (mMainWnd, mSceneWnd,
// mIrcWnd, mNoiseWnd); when the post fails the decoder frees the record. Decoders run on
// the reading thread under the link lock: they may change the device's fields (mModel,
// mcu_is_normal_mode, sys_upg_status, mUpgStep...) and post, but must not send.
#include <algorithm>
#include <iterator>
#include <memory>

#include "device/debug_log.h"
#include "device/dsp_device.h"
#include "device/dsp_records.h"
#include "device/reply_helpers.h"
#include "platform/messaging.h"

// --- group 1: DSP values ---
//
// Every reply is checked whole before anything is allocated or posted: it must hold every
// byte its layout names (header and entries), a range must run upwards, and every scene,
// source, channel and band must lie inside the arrays the receivers index. A reply that
// fails is dropped with one log line.

namespace {

using reply::Body;
using reply::NewRecord;

void PostDspRecord(HWND hwnd, std::uint8_t sub, auto record) {
    reply::PostRecord(hwnd, WM_DSP_VALUE, sub, std::move(record));
}

void PostValue(HWND hwnd, std::uint8_t sub, LPARAM value) { PostMessage(hwnd, WM_DSP_VALUE, sub, value); }

float Q(const Body& b, std::size_t at) { return static_cast<float>(b[at] + b[at + 1] / 100.0); }
float Gain(const Body& b, std::size_t at) { return static_cast<float>(b[at] + b[at + 1] / 10.0 - 18.0); }
float Delay(const Body& b, std::size_t at) { return static_cast<float>(b[at] + b.U16(at + 1) / 1000.0); }
double Tenths(const Body& b, std::size_t at) { return b[at] + b[at + 1] / 10.0; }

// The entry of `table` for sub-command sub, or null.
template <class Entry, std::size_t N>
const Entry* Find(const Entry (&table)[N], std::uint8_t sub) {
    for (const Entry& e : table)
        if (e.sub == sub) return &e;
    return nullptr;
}

// Replies that carry one value, posted as lParam.
enum class ValueForm { Byte, Signed, U16 };  // b[2]; b[2] sign-extended; b[2..3]
struct SingleValueReply {
    std::uint8_t sub;
    ValueForm form;
    bool logsOp;        // the line starts with the operation type
    const wchar_t* line;  // null: nothing logged
};
constexpr SingleValueReply kSingleValueReplies[] = {
    {DSP_SUB_SOURCE, ValueForm::Byte, true, L"DSP_SOURCE_SWITCH OP=0x%x, source = 0x%x\n"},
    {DSP_SUB_MAIN_VOLUME, ValueForm::Signed, true, L"DSP_VOLUME OP=0x%x, MVol = %d\n"},
    {DSP_SUB_SUBWOOFER_VOLUME, ValueForm::Signed, true, L"DSP_SUBWOOFER_VOLUME OP=0x%x, SUBW Vol = %d\n"},
    {DSP_SUB_MUTE, ValueForm::Byte, true, L"DSP_MUTE OP=0x%x, MUTE = %d\n"},
    {DSP_SUB_INPUT_THRESHOLD, ValueForm::Signed, false, L"input_threshold = %d\n"},
    {DSP_SUB_REMOTE_CH, ValueForm::U16, false, nullptr},
    {DSP_SUB_FACTORY_PRESET, ValueForm::Byte, false, L"fac_preset mode = %d\n"},
    {DSP_SUB_SETUP_MODE, ValueForm::Byte, false, L"setup_mode mode = %d\n"},
    {DSP_SUB_AUTO_ON, ValueForm::Byte, false, L"DSP_AUTO_EFFECTION_ON_OFF_CONTROL%d\n"},
};

// Range replies of one DspChannelRecord per channel: scene, source, x, y, then one entry
// per channel from b[6].
enum class ChannelValue {
    DelayMs,  // 3 bytes: whole ms, thousandths u16; into value.f
    TrimDb,   // 1 signed byte, or 2 bytes (whole dB, hundredths of the attenuation); value.f
    Byte,     // 1 byte into value.b[0]
    Int,      // 1 byte into value.i
};
struct ChannelReply {
    std::uint8_t sub;
    bool inputs;          // channels are inputs, not outputs
    ChannelValue value;
    const wchar_t* header;  // range line, null for none
    const wchar_t* line;    // per channel: channel, value
};
constexpr ChannelReply kChannelReplies[] = {
    {DSP_SUB_DELAY, false, ChannelValue::DelayMs,
     L"DSP_DELAY_CH OP=0x%x, scene =%d, source = 0x%x, from ch(%d) to ch_end(%d)\n", L"ch(%d), delay(%.3f)\n"},
    {DSP_SUB_TRIM, false, ChannelValue::TrimDb,
     L"DSP_TRIM_CH OP=0x%x, scene =%d, source = 0x%x, from ch(%d) to ch_end(%d)\n", L"ch(%d), trim(%.2f)\n"},
    {DSP_SUB_MUTE_CH, false, ChannelValue::Int,
     L"DSP_MUTE_CH OP=0x%x, scene =%d, source = 0x%x, from ch(%d) to ch_end(%d)\n", L"ch(%d), mute(%d)\n"},
    {DSP_SUB_PHASE, false, ChannelValue::Byte,
     L"Get DSP_PHASE_CH OP=0x%x, scene =%d, source = 0x%x, from ch(%d) to ch_end(%d)\n", L"ch(%d), phase(%d)\n"},
    {DSP_SUB_CH_TYPE, false, ChannelValue::Int, nullptr, L"ch(%d), ch_type(%d)\n"},
    {DSP_SUB_PEQ_BYPASS, false, ChannelValue::Int,
     L"DSP_EQ_BYPASS OP=0x%x, scene =%d, source = 0x%x, from ch(%d) to ch_end(%d)\n", L"ch(%d), bypass(%d)\n"},
    {DSP_SUB_INPUT_PHASE, true, ChannelValue::Byte,
     L"Get INPUT_CH_PHASE OP=0x%x, scene =%d, source = 0x%x, from ch(%d) to ch_end(%d)\n", L"ch(%d), phase(%d)\n"},
    {DSP_SUB_CH_SOLO, false, ChannelValue::Int,
     L"DSP_CH_SOLO OP=0x%x, scene =%d, source = 0x%x, from ch(%d) to ch_end(%d)\n", L"ch(%d), solo(%d)\n"},
};

// The other replies that differ only in their sub-command and log line.
struct LoggedReply {
    std::uint8_t sub;
    const wchar_t* line;
};
// scene, on, pair bytes: one DspLinkRecord.
constexpr LoggedReply kLinkReplies[] = {
    {DSP_SUB_CH_LINK, L"scene(%d), link(%d)\n"},
    {DSP_SUB_CH_TRIM_LINK, L"scene(%d), trim_link(%d)\n"},
    {DSP_SUB_CH_DELAY_LINK, L"scene(%d), delay_link(%d)\n"},
};
// An input range of one byte per input: one DspInputRangeRecord.
constexpr LoggedReply kInputRangeReplies[] = {
    {DSP_SUB_INPUT_TRIM, L"DSP_INPUT_TRIM_CH OP=0x%x, scene =%d, source = 0x%x, from ch(%d) to ch_end(%d)\n"},
    {DSP_SUB_INPUT_MUTE, L"DSP_INPUT_CH_MUTE OP=0x%x, scene =%d, source = 0x%x, from ch(%d) to ch_end(%d)\n"},
};
// An output range of one mode byte per output: one DspQFactModeRecord.
constexpr LoggedReply kQFactModeReplies[] = {
    {DSP_SUB_HPF_Q_FACT_MODE, L"DSP_HPF_Q_FACT_MODE OP=0x%x, ch_x=%d, ch_y = %d\n"},
    {DSP_SUB_LPF_Q_FACT_MODE, L"DSP_LPF_Q_FACT_MODE OP=0x%x, ch_x=%d, ch_y = %d\n"},
};

class DspReply {
public:
    DspReply(const Body& body, HWND mainWnd, int outputs, int inputs, bool trimHundredths)
        : b(body), mMainWnd(mainWnd), mOutputs(Slots(outputs)), mInputs(Slots(inputs)),
          mTrimWidth(trimHundredths ? 2 : 1), mMixWidth(inputs > 8 ? 2 : 1), mSub(body[0]), mOp(body[1]) {}

    void Decode(HWND noiseWnd);

private:
    // Channel counts as limits of the 16-slot arrays.
    static int Slots(int n) { return n < 0 ? 0 : (n > kDspChannelSlots ? kDspChannelSlots : n); }

    bool Drop(const wchar_t* why) const {
        reply::DropReply(MCMD_DSP, b, why);
        return false;
    }
    bool Need(std::size_t n) const { return b.Has(n) || Drop(L"shorter than its layout"); }
    bool SceneAt(std::size_t at) const { return b[at] <= kDspMaxScene || Drop(L"scene outside 0 to 10"); }
    bool SourceAt(std::size_t at) const { return b[at] < kDspSourceCount || Drop(L"source outside 0 to 6"); }
    // Entries b[firstAt]..b[firstAt+1] inclusive, `width` bytes each from `valuesAt`, every
    // number below `limit`, all inside the body.
    bool Entries(std::size_t firstAt, std::size_t valuesAt, std::size_t width, int limit) const {
        if (!Need(firstAt + 2)) return false;
        const int x = b[firstAt], y = b[firstAt + 1];
        if (y < x) return Drop(L"range runs backwards");
        if (y >= limit) return Drop(L"channel outside the configured channels");
        return Need(valuesAt + static_cast<std::size_t>(y - x + 1) * width);
    }
    // scene, source, x, y, then entries from b[6]. keepsSource: the record keeps the source.
    bool Range(std::size_t width, int limit, bool keepsSource) const {
        return Need(6) && SceneAt(2) && (!keepsSource || SourceAt(3)) && Entries(4, 6, width, limit);
    }
    int X() const { return b[4]; }
    int Y() const { return b[5]; }
    std::size_t At(int ch, std::size_t width) const { return 6 + static_cast<std::size_t>(ch - X()) * width; }
    void LogRangeHeader(const wchar_t* format) const { LogPrintfW(format, mOp, b[2], b[3], b[4], b[5]); }

    void SingleValue(const SingleValueReply& r);
    void Channels(const ChannelReply& r);
    void SourceConfig();
    void Filters();
    void EqBands(int limit, bool input);
    void Mix();
    void Link(const wchar_t* line);
    void Lock();
    void InputRange(const wchar_t* header);
    void InputMixTrim();
    void InputNoise(HWND noiseWnd);
    void SpeakerConfig();
    void MixType();
    void QFactMode(const wchar_t* header);
    void Compressor();

    const Body& b;
    HWND mMainWnd;
    int mOutputs;
    int mInputs;
    std::size_t mTrimWidth;
    std::size_t mMixWidth;
    std::uint8_t mSub;
    std::uint8_t mOp;
};

void DspReply::Decode(HWND noiseWnd) {
    if (const auto* r = Find(kSingleValueReplies, mSub)) return SingleValue(*r);
    if (const auto* r = Find(kChannelReplies, mSub)) return Channels(*r);
    if (const auto* r = Find(kLinkReplies, mSub)) return Link(r->line);
    if (const auto* r = Find(kInputRangeReplies, mSub)) return InputRange(r->line);
    if (const auto* r = Find(kQFactModeReplies, mSub)) return QFactMode(r->line);
    switch (mSub) {
    case DSP_SUB_SOURCE_CONFIG: SourceConfig(); break;
    case DSP_SUB_FILTER: Filters(); break;
    case DSP_SUB_EQ: EqBands(mOutputs, false); break;
    case DSP_SUB_MIX_CH: Mix(); break;
    case DSP_SUB_CH_LOCK: Lock(); break;
    case DSP_SUB_PEQ_RESET:
        if (!Need(3)) return;
        LogPrintfW(L"DSP_EQ_RESET OP=0x%x, scene =%d, \n", mOp, b[2]);
        break;
    case DSP_SUB_INPUT_EQ: EqBands(mInputs, true); break;
    case DSP_SUB_INPUT_MIX_TRIM: InputMixTrim(); break;
    case DSP_SUB_INPUT_NOISE: InputNoise(noiseWnd); break;
    case DSP_SUB_SPEAKER_CONFIG: SpeakerConfig(); break;
    case DSP_SUB_MIX_TYPE: MixType(); break;
    case DSP_SUB_COMPRESSOR: Compressor(); break;
    default: break;  // remap, all-bypass and the sub-commands without a reply: nothing
    }
}

void DspReply::SingleValue(const SingleValueReply& r) {
    if (!Need(r.form == ValueForm::U16 ? 4 : 3)) return;
    LPARAM value = b[2];
    if (r.form == ValueForm::Signed) value = b.Signed(2);
    if (r.form == ValueForm::U16) value = b.U16(2);
    if (r.line && r.logsOp) LogPrintfW(r.line, mOp, static_cast<int>(value));
    if (r.line && !r.logsOp) LogPrintfW(r.line, static_cast<int>(value));
    PostValue(mMainWnd, mSub, value);
}

// One DspChannelRecord per channel of the range.
void DspReply::Channels(const ChannelReply& r) {
    const std::size_t width =
        r.value == ChannelValue::DelayMs ? 3 : (r.value == ChannelValue::TrimDb ? mTrimWidth : 1);
    if (!Range(width, r.inputs ? mInputs : mOutputs, false)) return;
    if (r.header) LogRangeHeader(r.header);
    for (int ch = X(); ch <= Y(); ++ch) {
        const std::size_t o = At(ch, width);
        auto rec = NewRecord<DspChannelRecord>();
        rec->scene = b[2];
        rec->ch = ch;
        switch (r.value) {
        case ChannelValue::DelayMs:
            rec->value.f = Delay(b, o);
            LogPrintfW(r.line, ch, static_cast<double>(rec->value.f));
            break;
        case ChannelValue::TrimDb:
            // One signed byte of dB, or whole dB and hundredths of the attenuation.
            rec->value.f = width == 1 ? static_cast<float>(b.Signed(o))
                                      : static_cast<float>(-(b[o] + b[o + 1] / 100.0));
            LogPrintfW(r.line, ch, static_cast<double>(rec->value.f));
            break;
        case ChannelValue::Byte:
            rec->value.b[0] = b[o];
            LogPrintfW(r.line, ch, b[o]);
            break;
        case ChannelValue::Int:
            rec->value.i = b[o];
            LogPrintfW(r.line, ch, b[o]);
            break;
        }
        PostDspRecord(mMainWnd, mSub, std::move(rec));
    }
}

void DspReply::SourceConfig() {
    if (!Need(3) || !Need(3u + b[2])) return;
    LogPrintfW(L"DSP_SOURCE_CONFIG update total source=%d -->\n", b[2]);
    for (int i = 0; i < b[2]; ++i) LogPrintfW(L"source%d = %d\n", i, b[3 + static_cast<std::size_t>(i)]);
}

void DspReply::Filters() {
    constexpr std::size_t kWidth = 8;
    if (!Range(kWidth, mOutputs, false)) return;
    LogRangeHeader(L"DSP_FILTER_GET OP=0x%x, scene =%d, source = 0x%x, from ch(%d) to ch_end(%d)\n");
    for (int ch = X(); ch <= Y(); ++ch) {
        const std::size_t o = At(ch, kWidth);
        auto r = NewRecord<DspFilterRecord>();
        r->scene = b[2];
        r->ch = ch;
        r->hp_type = b[o];
        r->hp_freq = b.U16(o + 1);
        r->hp_slope = b[o + 3];
        r->lp_type = b[o + 4];
        r->lp_freq = b.U16(o + 5);
        r->lp_slope = b[o + 7];
        LogPrintfW(L"ch(%d): hp_type = %d, hp_freq = %d, hp_slope = %d, lp_type = %d, lp_freq = %d, lp_slope = %d\n",
                   ch, r->hp_type, r->hp_freq, r->hp_slope, r->lp_type, r->lp_freq, r->lp_slope);
        PostDspRecord(mMainWnd, mSub, std::move(r));
    }
}

// scene, source, channel, first band, last band; 6 bytes per band from b[7].
void DspReply::EqBands(int limit, bool input) {
    constexpr std::size_t kWidth = 6;
    if (!Need(7) || !SceneAt(2)) return;
    if (b[4] >= limit) {
        Drop(L"channel outside the configured channels");
        return;
    }
    if (!Entries(5, 7, kWidth, kDspEqBandSlots)) return;
    if (input) LogPrintfW(L"DSP_INPUT_EQ_CH OP=0x%x, scene =%d, \n", mOp, b[2]);
    LogPrintfW(L"DSP_EQ_CH OP=0x%x, scene =%d, source = %d, ch= %d, band=%d, band_end = %d\n", mOp, b[2], b[3], b[4],
               b[5], b[6]);
    for (int band = b[5]; band <= b[6]; ++band) {
        const std::size_t o = 7 + static_cast<std::size_t>(band - b[5]) * kWidth;
        auto r = NewRecord<DspEqRecord>();
        r->scene = b[2];
        r->ch = b[4];
        r->band = band;
        r->freq = b.U16(o);
        r->q = Q(b, o + 2);
        r->gain = Gain(b, o + 4);
        LogPrintfW(L"band(%d), freq(%d), Q(%1.2f), Gain(%.2f)\n", band, r->freq, static_cast<double>(r->q),
                   static_cast<double>(r->gain));
        PostDspRecord(mMainWnd, mSub, std::move(r));
    }
}

void DspReply::Mix() {
    if (!Range(mMixWidth, mOutputs, true)) return;
    LogRangeHeader(L"DSP_MIX_CH OP=0x%x, scene =%d, source = 0x%x, from ch(%d) to ch_end(%d)\n");
    for (int ch = X(); ch <= Y(); ++ch) {
        const std::size_t o = At(ch, mMixWidth);
        auto r = NewRecord<DspMixRecord>();
        r->scene = b[2];
        r->source = b[3];
        r->ch = ch;
        r->mask = mMixWidth == 1 ? b[o] : b.U16(o);
        LogPrintfW(L"source(%d) ch(%d), mix(%d)\n", r->source, ch, r->mask);
        PostDspRecord(mMainWnd, mSub, std::move(r));
    }
}

// scene, on, then one pair byte per two outputs.
void DspReply::Link(const wchar_t* line) {
    const std::size_t pairs =
        std::min(static_cast<std::size_t>(mOutputs / 2), std::size(DspLinkRecord{}.pairs));  // at most 8
    if (!Need(4 + pairs) || !SceneAt(2)) return;
    LogPrintfW(line, b[2], b[3]);
    auto r = NewRecord<DspLinkRecord>();
    r->scene = b[2];
    r->on = b[3];
    for (std::size_t i = 0; i < pairs; ++i) r->pairs[i] = b[4 + i];
    PostDspRecord(mMainWnd, mSub, std::move(r));
}

void DspReply::Lock() {
    if (!Need(4) || !SceneAt(2)) return;
    LogPrintfW(L"scene(%d), lock(%d)\n", b[2], b[3]);
    auto r = NewRecord<DspLockRecord>();
    r->scene = b[2];
    r->lock = b[3];
    PostDspRecord(mMainWnd, mSub, std::move(r));
}

// Inputs x..y, one byte each, in one record indexed by input.
void DspReply::InputRange(const wchar_t* header) {
    if (!Range(1, mInputs, true)) return;
    LogRangeHeader(header);
    auto r = NewRecord<DspInputRangeRecord>();
    r->scene = b[2];
    r->source = b[3];
    r->ch_x = X();
    r->ch_y = Y();
    for (int ch = X(); ch <= Y(); ++ch) {
        r->values[ch] = b[At(ch, 1)];
        LogPrintfW(L"ch(%d), trim(%d)\n", ch, r->values[ch]);
    }
    PostDspRecord(mMainWnd, mSub, std::move(r));
}

// scene, source, input, first output, last output; one level byte per output from b[7].
void DspReply::InputMixTrim() {
    if (!Need(7) || !SceneAt(2) || !SourceAt(3)) return;
    if (b[4] >= mInputs) {
        Drop(L"input outside the configured inputs");
        return;
    }
    if (!Entries(5, 7, 1, mOutputs)) return;
    LogPrintfW(L"DSP_INPUT_MIX_CH_TRIM OP=0x%x, scene =%d, source = 0x%x, in_ch(%d) from out_ch(%d) to "
               L"out_ch_end(%d)\n",
               mOp, b[2], b[3], b[4], b[5], b[6]);
    LogPrintfW(L"in_ch(%d) -> out_ch_x(%d) to out_ch_y(%d), ", b[4], b[5], b[6]);
    auto r = NewRecord<DspInputMixTrimRecord>();
    r->scene = b[2];
    r->source = b[3];
    r->in_ch = b[4];
    r->out_ch_x = b[5];
    r->out_ch_y = b[6];
    for (int out = b[5]; out <= b[6]; ++out) {
        r->trim[out] = b[7 + static_cast<std::size_t>(out - b[5])];
        LogPrintfW(L"trim[%d]=(%d),", out, r->trim[out]);
    }
    LogPrintfW(L"\n");
    PostDspRecord(mMainWnd, mSub, std::move(r));
}

// first input, last input; two bytes per input from b[4]: level + 100, tenths.
void DspReply::InputNoise(HWND noiseWnd) {
    if (!Entries(2, 4, 2, mInputs)) return;
    LogPrintfW(L"INPUT_NOISE OP=0x%x, ch_x=%d, ch_y = %d\n", mOp, b[2], b[3]);
    auto r = NewRecord<DspInputNoiseRecord>();
    r->ch_x = b[2];
    r->ch_y = b[3];
    for (int in = b[2]; in <= b[3]; ++in) {
        const std::size_t o = 4 + static_cast<std::size_t>(in - b[2]) * 2;
        r->noise[in] = static_cast<float>((b[o] - 100) + b[o + 1] / 10.0);
        LogPrintfW(L"noise[%d]=(%f),", in, static_cast<double>(r->noise[in]));
    }
    LogPrintfW(L"\n");
    PostDspRecord(noiseWnd, mSub, std::move(r));
}

void DspReply::SpeakerConfig() {
    if (!Need(3)) return;
    LogPrintfW(L"DSP_SPK_CH_CONFIG spk_cfg(0x%02x)\n", b[2]);
    auto r = NewRecord<DspSpeakerConfigRecord>();
    r->spk_cfg = b[2];
    PostDspRecord(mMainWnd, mSub, std::move(r));
}

void DspReply::MixType() {
    if (!Need(5) || !SceneAt(2) || !SourceAt(3)) return;
    LogPrintfW(L"MIX_TYPE OP=0x%x, scene =%d, source = 0x%x, mix_type(%d)\n", mOp, b[2], b[3], b[4]);
    LogPrintfW(L"mix_type(%d)\n", b[4]);
    auto r = NewRecord<DspMixTypeRecord>();
    r->scene = b[2];
    r->source = b[3];
    r->mix_type = b[4];
    PostDspRecord(mMainWnd, mSub, std::move(r));
}

// Outputs x..y, one mode byte each, in one record indexed by output.
void DspReply::QFactMode(const wchar_t* header) {
    if (!Range(1, mOutputs, true)) return;
    LogPrintfW(header, mOp, X(), Y());
    auto r = NewRecord<DspQFactModeRecord>();
    r->scene = b[2];
    r->source = b[3];
    r->ch_x = b[4];
    r->ch_y = b[5];
    for (int ch = X(); ch <= Y(); ++ch) {
        r->q_fact_mode[ch] = b[At(ch, 1)];
        LogPrintfW(L"q_fact_mode[%d]=(%d),", ch, r->q_fact_mode[ch]);
    }
    LogPrintfW(L"\n");
    PostDspRecord(mMainWnd, mSub, std::move(r));
}

// Per output: bypass, threshold + 100 and tenths, ratio and tenths, knee and tenths,
// attack u16, release u16.
void DspReply::Compressor() {
    constexpr std::size_t kWidth = 11;
    if (!Range(kWidth, mOutputs, false)) return;
    LogRangeHeader(L"DSP_COMPRESSOR_GET OP=0x%x, scene =%d, source =%d, from ch(%d) to ch_end(%d)\n");
    for (int ch = X(); ch <= Y(); ++ch) {
        const std::size_t o = At(ch, kWidth);
        auto r = NewRecord<DspCompressorRecord>();
        r->scene = b[2];
        r->ch = ch;
        r->bypass = b[o];
        r->noise = static_cast<std::int32_t>(static_cast<float>(Tenths(b, o + 1) - 100.0));
        r->ratio = static_cast<float>(Tenths(b, o + 3));
        r->soft_knee = static_cast<float>(Tenths(b, o + 5));
        r->attack_time = b.U16(o + 7);
        r->release_time = b.U16(o + 9);
        LogPrintfW(L"ch(%d): bypass = %d, noise = (%f), ratio = (%f), soft_knee =(%f), attack_time = %d, "
                   L"release_time = %d\n",
                   ch, r->bypass, static_cast<double>(r->noise), static_cast<double>(r->ratio),
                   static_cast<double>(r->soft_knee), r->attack_time, r->release_time);
        PostDspRecord(mMainWnd, mSub, std::move(r));
    }
}

}  // namespace

void DspDevice::OnDspResponse(std::uint8_t len, const std::uint8_t* body) {
    if (OnIrcResponse(len, body)) return;  // calibration replies, IRC_SUB_STATUS to IRC_SUB_NOISE_LEVEL
    const Body b(len, body);
    if (!b.Has(2)) return;
    const std::uint8_t sub = b[0];
    const std::uint8_t op = b[1];
    if (sub > DSP_SUB_LAST) return;
    if (op != OP_DATA) {
        if (sub == DSP_SUB_CH_TYPE && op == OP_ACK) LogPrintfW(L"DSP_CH_TYPE OP_ACK\n");
        return;
    }
    const HWND mainWnd = mMainWnd.load();
    const HWND noiseWnd = mNoiseToMainWnd ? mainWnd : mNoiseWnd.load();
    DspReply(b, mainWnd, mOutputNum, mInputNum, mTrimHundredths != 0).Decode(noiseWnd);
}
