// The DSP reply decoder: reply frames in, posted values and records out (taken from a
// message queue registered as the main and noise windows), malformed replies dropped.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "device/dsp_device.h"
#include "device/dsp_records.h"
#include "device/reply_records.h"
#include "link_test_support.h"
#include "platform/messaging.h"

namespace {

using link_test::Contains;
using link_test::LogCapture;
using Bytes = std::vector<std::uint8_t>;
using Message = platform::QueueTarget::Message;

// Feeds byte vectors through the device's frame dispatcher and checks what lands in in-process
// message queues and in the log. The fixture configures a device and points it at two queues;
// Reply() pushes one body through it, then Value() or Take() pops the resulting messages in the
// order they were posted. A plain value travels in lParam itself, while a record travels as a
// pointer in lParam that whoever takes the message must free. The model configuration has to be
// set before a reply is sent, because channel limits and entry widths follow from it. Bodies are
// written as raw bytes, with b[0] the sub-command and b[1] the operation type.
constexpr std::uint8_t D = OP_DATA;

class DspReplies : public ::testing::Test {
protected:
    void SetUp() override {
        // The second and third arguments are the output and input counts: 8 outputs and 6 inputs,
        // so outputs 0 to 7 and inputs 0 to 5 are valid in every test that does not reconfigure.
        // The fourth selects the trim format (0 is one signed byte) and the last whether input
        // noise goes to the main window.
        device.SetModelConfig(62, 8, 6, 0, false);
        device.SetHwnd(mainWnd.hwnd());
        device.mNoiseWnd = noiseWnd.hwnd();
    }
    void TearDown() override {
        // Every test takes what it expects; a message left over is a post too many.
        EXPECT_EQ(mainWnd.Size(), 0u) << "unexpected posts to the main window";
        while (auto m = mainWnd.TryTake()) Free(*m);
        while (auto m = noiseWnd.TryTake()) Free(*m);
    }

    // Hands one reply body (sub-command, operation type, values) to the decoder as the
    // parser does.
    void Reply(const Bytes& body) {
        // A fatal assertion in a helper returns from the helper only, so an oversized body is
        // reported and never dispatched, and the test goes on.
        ASSERT_LE(body.size(), 60u);
        // The length passed counts the command byte as well as the body, hence the + 1: a
        // three-byte body is announced as 4. The cut replies further down depend on this length
        // being exact, since it tells the decoder where the body ends.
        device.DispatchFrame(static_cast<std::uint8_t>(body.size() + 1), MCMD_DSP, body.data());
    }

    // The next message of the main window: a plain value.
    LPARAM Value(std::uint8_t sub) {
        // Pops one message, so calls must follow the posting order. On an empty queue it records a
        // failure and returns 0 instead of dereferencing nothing.
        auto m = mainWnd.TryTake();
        EXPECT_TRUE(m.has_value());
        if (!m) return 0;
        EXPECT_EQ(m->msg, WM_DSP_VALUE);
        EXPECT_EQ(m->wParam, sub);
        return m->lParam;
    }

    // The next message of a window: a record of type T, now owned by the test.
    template <class T>
    std::unique_ptr<T> Take(std::uint8_t sub, platform::QueueTarget& wnd) {
        // The sub-command serves twice: it must match wParam, and together with T it decides
        // whether lParam may be turned back into a typed record. An empty queue gives null after a
        // recorded failure, which is why callers assert the pointer before reading fields.
        auto m = wnd.TryTake();
        EXPECT_TRUE(m.has_value()) << "no record posted";
        if (!m) return nullptr;
        EXPECT_EQ(m->msg, WM_DSP_VALUE);
        EXPECT_EQ(m->wParam, sub);
        EXPECT_NE(m->lParam, 0);
        auto record = TakeDspRecord<T>(m->wParam, m->lParam);
        EXPECT_TRUE(record) << "the record table names another type";
        return record;
    }
    template <class T>
    std::unique_ptr<T> Take(std::uint8_t sub) {
        return Take<T>(sub, mainWnd);
    }

    // Frees a record left in a queue by the record table.
    static void Free(const Message& m) { DeleteReplyRecord(m.msg, m.wParam, m.lParam); }

    platform::QueueTarget mainWnd;
    platform::QueueTarget noiseWnd;
    // Declared after the queues, so it is destroyed before them and the window handles it holds
    // stay valid for its whole life.
    link_test::TestDevice device;
};

// --- plain values ---

TEST_F(DspReplies, PlainValues) {
    // Levels are signed bytes: 0xFB is 251 - 256 = -5, 0x80 is -128 and 0xC4 is 196 - 256 = -60.
    // Other one-byte values are not sign-extended, so preset 0xFF stays 255. The two-byte value
    // has its high byte first: 0x12, 0x34 gives 0x1234.
    const struct {
        Bytes body;
        LPARAM value;
    } cases[] = {
        {{DSP_SUB_SOURCE, D, 0x53}, 0x53},
        {{DSP_SUB_MAIN_VOLUME, D, 0xFB}, -5},  // signed levels are sign-extended
        {{DSP_SUB_MAIN_VOLUME, D, 0x06}, 6},
        {{DSP_SUB_SUBWOOFER_VOLUME, D, 0x80}, -128},
        {{DSP_SUB_MUTE, D, 0x01}, 1},
        {{DSP_SUB_INPUT_THRESHOLD, D, 0xC4}, -60},
        {{DSP_SUB_REMOTE_CH, D, 0x12, 0x34}, 0x1234},
        {{DSP_SUB_FACTORY_PRESET, D, 0xFF}, 255},
        {{DSP_SUB_SETUP_MODE, D, 0x02}, 2},
        {{DSP_SUB_AUTO_ON, D, 0x01}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body[0]);
        Reply(c.body);
        EXPECT_EQ(Value(c.body[0]), c.value);
        // One reply gives exactly one message; checking inside the loop ties a surplus post to the
        // case that caused it.
        EXPECT_EQ(mainWnd.Size(), 0u);
    }
}

TEST_F(DspReplies, LogOnlyAndIgnoredRepliesPostNothing) {
    LogCapture log;
    // The count 3 is followed by that many source bytes. The log numbers them from 0 and prints
    // them in decimal, so the third, 0x53, appears as "source2 = 83".
    Reply({DSP_SUB_SOURCE_CONFIG, D, 3, 0x51, 0x52, 0x53});  // source configuration
    Reply({DSP_SUB_PEQ_RESET, D, 0});                    // equaliser reset
    Reply({DSP_SUB_CH_TYPE, OP_ACK, ACK_READY});
    Reply({DSP_SUB_REMAP_CH, D, 0, 0, 0, 0, 1});
    Reply({DSP_SUB_ALL_BYPASS, D, 0, 0, 1});
    Reply({0x40, D, 1});
    // The same body with OP_DATA posts 0x53 in PlainValues, so here the operation type alone makes
    // the difference.
    Reply({DSP_SUB_SOURCE, OP_ACK, 0x53});            // only OP_DATA carries values
    Reply({DSP_SUB_DELAY, OP_GET, 0, 0, 0, 0, 1, 0, 0});
    EXPECT_EQ(mainWnd.Size(), 0u);
    const std::wstring text = log.Text();
    EXPECT_TRUE(Contains(text, L"DSP_SOURCE_CONFIG update total source=3 -->\n"));
    EXPECT_TRUE(Contains(text, L"source2 = 83\n"));
    EXPECT_TRUE(Contains(text, L"DSP_EQ_RESET OP=0xdd, scene =0, \n"));
    EXPECT_TRUE(Contains(text, L"DSP_CH_TYPE OP_ACK\n"));
}

TEST_F(DspReplies, CalibrationRepliesGoToTheCalibrationWindow) {
    platform::QueueTarget ircWnd;
    device.mIrcWnd = ircWnd.hwnd();
    // Unlike the other replies, this one puts a payload byte in wParam: the status from b[2], with
    // the progress from b[5] in lParam. Both are plain numbers, so there is nothing to free.
    Reply({IRC_SUB_STATUS, D, 3, 0, 0, 40, 0});  // status 3 with progress 40
    auto m = ircWnd.TryTake();
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->msg, WM_IRC_VALUE);
    EXPECT_EQ(m->wParam, 3u);
    EXPECT_EQ(m->lParam, 40);
    EXPECT_EQ(mainWnd.Size(), 0u);
}

// --- records ---

TEST_F(DspReplies, EqBandsTravelAsQHundredthsAndGainPlus18) {
    LogCapture log;
    // scene, source, output, first band, last band; per band freq u16, Q, gain.
    Reply({DSP_SUB_EQ, D, 0, 0, 2, 3, 4, 0x03, 0xE8, 2, 25, 18, 0, 0x4E, 0x20, 5, 80, 10, 5});
    // One reply yields one record per band, first band first. Band 3 is 0x03E8 = 1000 Hz, Q 2 +
    // 25/100 = 2.25 and gain 18.0 - 18 = 0. Band 4 is 0x4E20 = 20000 Hz, Q 5.80 and gain 10.5 - 18
    // = -7.5; the offset lets unsigned bytes carry negative gains.
    auto r = Take<DspEqRecord>(DSP_SUB_EQ);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->scene, 0);
    EXPECT_EQ(r->ch, 2);
    EXPECT_EQ(r->band, 3);
    EXPECT_EQ(r->freq, 1000);
    EXPECT_FLOAT_EQ(r->q, 2.25f);
    EXPECT_FLOAT_EQ(r->gain, 0.0f);
    r = Take<DspEqRecord>(DSP_SUB_EQ);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->band, 4);
    EXPECT_EQ(r->freq, 20000);
    EXPECT_FLOAT_EQ(r->q, 5.80f);
    EXPECT_FLOAT_EQ(r->gain, -7.5f);
    const std::wstring text = log.Text();
    EXPECT_TRUE(Contains(text, L"DSP_EQ_CH OP=0xdd, scene =0, source = 0, ch= 2, band=3, band_end = 4\n"));
    EXPECT_TRUE(Contains(text, L"band(4), freq(20000), Q(5.80), Gain(-7.50)\n"));
}

TEST_F(DspReplies, InputEqBandsNameTheInput) {
    // The layout is that of the output bands, but b[4] is an input: 5 is the last of 6. The gain
    // 30.0 - 18 gives 12.
    Reply({DSP_SUB_INPUT_EQ, D, 4, 0, 5, 0, 0, 0x00, 0x14, 0, 50, 30, 0});
    auto r = Take<DspEqRecord>(DSP_SUB_INPUT_EQ);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->scene, 4);
    EXPECT_EQ(r->ch, 5);
    EXPECT_EQ(r->freq, 20);
    EXPECT_FLOAT_EQ(r->q, 0.5f);
    EXPECT_FLOAT_EQ(r->gain, 12.0f);
}

TEST_F(DspReplies, Filters) {
    // Outputs 6 to 7: HP type, HP freq, HP slope, LP type, LP freq, LP slope.
    Reply({DSP_SUB_FILTER, D, 2, 0, 6, 7, 1, 0x00, 0x50, 4, 2, 0x4E, 0x20, 0, 3, 0x01, 0xF4, 8, 2, 0x13, 0x88, 2});
    // Each output takes eight bytes, so the second entry starts right after the first LP slope.
    // Frequencies are high byte first: 0x0050 = 80, 0x01F4 = 500, 0x1388 = 5000.
    auto r = Take<DspFilterRecord>(DSP_SUB_FILTER);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->scene, 2);
    EXPECT_EQ(r->ch, 6);
    EXPECT_EQ(r->hp_type, 1);
    EXPECT_EQ(r->hp_freq, 80);
    EXPECT_EQ(r->hp_slope, 4);
    EXPECT_EQ(r->lp_type, 2);
    EXPECT_EQ(r->lp_freq, 20000);
    EXPECT_EQ(r->lp_slope, 0);
    r = Take<DspFilterRecord>(DSP_SUB_FILTER);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ch, 7);
    EXPECT_EQ(r->hp_type, 3);
    EXPECT_EQ(r->hp_freq, 500);
    EXPECT_EQ(r->hp_slope, 8);
    EXPECT_EQ(r->lp_type, 2);
    EXPECT_EQ(r->lp_freq, 5000);
    EXPECT_EQ(r->lp_slope, 2);
}

TEST_F(DspReplies, ChannelValuesByKind) {
    LogCapture log;
    // An entry is three bytes, whole milliseconds and then a u16 of thousandths: 1 and 0x01F4 =
    // 500 give 1.5, 2 and 0x0159 = 345 give 2.345.
    Reply({DSP_SUB_DELAY, D, 0, 0, 1, 2, 1, 0x01, 0xF4, 2, 0x01, 0x59});  // delays 1.5 and 2.345 ms
    auto r = Take<DspChannelRecord>(DSP_SUB_DELAY);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ch, 1);
    EXPECT_FLOAT_EQ(r->value.f, 1.5f);
    r = Take<DspChannelRecord>(DSP_SUB_DELAY);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ch, 2);
    EXPECT_FLOAT_EQ(r->value.f, 2.345f);

    // 0xEC is 236 - 256 = -20.
    Reply({DSP_SUB_TRIM, D, 3, 0, 0, 0, 0xEC});  // trim, one signed byte
    r = Take<DspChannelRecord>(DSP_SUB_TRIM);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->scene, 3);
    EXPECT_FLOAT_EQ(r->value.f, -20.0f);

    // One byte in the first byte for the phases, an i32 for the rest.
    const struct {
        std::uint8_t sub;
        bool oneByte;
    } kinds[] = {{DSP_SUB_MUTE_CH, false},    {DSP_SUB_PHASE, true},       {DSP_SUB_CH_TYPE, false},
                 {DSP_SUB_PEQ_BYPASS, false}, {DSP_SUB_INPUT_PHASE, true}, {DSP_SUB_CH_SOLO, false}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.sub);
        // Channel 5 is valid both as an output (of 8) and as an input (of 6), so one body serves
        // all the kinds. 0xC8 has its top bit set: it must arrive as 200, not sign-extended to
        // -56.
        Reply({k.sub, D, 0, 0, 5, 5, 0xC8});
        r = Take<DspChannelRecord>(k.sub);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->ch, 5);
        if (k.oneByte) {
            EXPECT_EQ(r->value.b[0], 0xC8);
            // The OR is zero only if all three bytes are, so the rest of the value must be cleared
            // and not left with stale memory.
            EXPECT_EQ(r->value.b[1] | r->value.b[2] | r->value.b[3], 0);
        } else {
            EXPECT_EQ(r->value.i, 0xC8);
        }
    }
    const std::wstring text = log.Text();
    EXPECT_TRUE(Contains(text, L"DSP_DELAY_CH OP=0xdd, scene =0, source = 0x0, from ch(1) to ch_end(2)\n"));
    EXPECT_TRUE(Contains(text, L"ch(2), delay(2.345)\n"));
    EXPECT_TRUE(Contains(text, L"ch(0), trim(-20.00)\n"));
    EXPECT_TRUE(Contains(text, L"ch(5), ch_type(200)\n"));
}

TEST_F(DspReplies, TrimInHundredths) {
    // With the fourth argument 1 a trim entry is two bytes, whole and hundredths of an
    // attenuation: 20 and 50 become -(20 + 0.50) = -20.5. Read in the one-byte format, the same
    // reply would give other values for outputs 3 and 4.
    device.SetModelConfig(62, 8, 6, 1, false);
    Reply({DSP_SUB_TRIM, D, 0, 0, 3, 4, 20, 50, 0, 0});
    auto r = Take<DspChannelRecord>(DSP_SUB_TRIM);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ch, 3);
    EXPECT_FLOAT_EQ(r->value.f, -20.5f);
    r = Take<DspChannelRecord>(DSP_SUB_TRIM);
    ASSERT_TRUE(r);
    EXPECT_FLOAT_EQ(r->value.f, 0.0f);
}

TEST_F(DspReplies, MixMaskWidthFollowsTheInputCount) {
    // With 6 inputs a mask fits one byte, so the two last bytes are the masks of outputs 0 and 1.
    Reply({DSP_SUB_MIX_CH, D, 0, 3, 0, 1, 0x03, 0x21});
    auto r = Take<DspMixRecord>(DSP_SUB_MIX_CH);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->source, 3);
    EXPECT_EQ(r->ch, 0);
    EXPECT_EQ(r->mask, 0x03);
    r = Take<DspMixRecord>(DSP_SUB_MIX_CH);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ch, 1);
    EXPECT_EQ(r->mask, 0x21);

    // The new configuration applies from the next reply on. Twelve inputs need two mask bytes,
    // high byte first, so 0x0F, 0xFF is now a single mask 0x0FFF for output 7.
    device.SetModelConfig(62, 8, 12, 0, false);
    Reply({DSP_SUB_MIX_CH, D, 1, 6, 7, 7, 0x0F, 0xFF});
    r = Take<DspMixRecord>(DSP_SUB_MIX_CH);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->scene, 1);
    EXPECT_EQ(r->source, 6);
    EXPECT_EQ(r->ch, 7);
    EXPECT_EQ(r->mask, 0x0FFF);
}

TEST_F(DspReplies, LinkTakesHalfTheOutputCountOfPairBytes) {
    LogCapture log;
    // Eight outputs make four pair bytes. The trailing 0xAA and 0xBB are surplus: they neither
    // cause a drop nor reach the record, whose unused slots stay zero.
    Reply({DSP_SUB_CH_LINK, D, 0, 1, 0x10, 0x32, 0x54, 0x76, 0xAA, 0xBB});
    auto r = Take<DspLinkRecord>(DSP_SUB_CH_LINK);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->scene, 0);
    EXPECT_EQ(r->on, 1);
    EXPECT_EQ(Bytes(r->pairs, r->pairs + 8), (Bytes{0x10, 0x32, 0x54, 0x76, 0, 0, 0, 0}));
    Reply({DSP_SUB_CH_TRIM_LINK, D, 2, 0, 1, 2, 3, 4});
    EXPECT_EQ(Take<DspLinkRecord>(DSP_SUB_CH_TRIM_LINK)->scene, 2);
    Reply({DSP_SUB_CH_DELAY_LINK, D, 0, 1, 1, 2, 3, 4});
    EXPECT_EQ(Take<DspLinkRecord>(DSP_SUB_CH_DELAY_LINK)->on, 1);
    Reply({DSP_SUB_CH_LOCK, D, 7, 1});
    auto lock = Take<DspLockRecord>(DSP_SUB_CH_LOCK);
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->scene, 7);
    EXPECT_EQ(lock->lock, 1);
    const std::wstring text = log.Text();
    EXPECT_TRUE(Contains(text, L"scene(0), link(1)\n"));
    EXPECT_TRUE(Contains(text, L"scene(2), trim_link(0)\n"));
    EXPECT_TRUE(Contains(text, L"scene(0), delay_link(1)\n"));
    EXPECT_TRUE(Contains(text, L"scene(7), lock(1)\n"));
}

TEST_F(DspReplies, InputRangesFillTheirSlots) {
    // Unlike the delays, a whole range arrives in one record. Values are stored by input number,
    // not by position in the reply: inputs 1 to 3 put 10, 20 and 30 in slots 1 to 3, and slot 0
    // stays zero.
    Reply({DSP_SUB_INPUT_TRIM, D, 0, 2, 1, 3, 10, 20, 30});
    auto r = Take<DspInputRangeRecord>(DSP_SUB_INPUT_TRIM);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->source, 2);
    EXPECT_EQ(r->ch_x, 1);
    EXPECT_EQ(r->ch_y, 3);
    EXPECT_EQ(Bytes(r->values, r->values + 16), (Bytes{0, 10, 20, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    Reply({DSP_SUB_INPUT_MUTE, D, 1, 0, 5, 5, 1});
    auto m = Take<DspInputRangeRecord>(DSP_SUB_INPUT_MUTE);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->scene, 1);
    EXPECT_EQ(m->values[5], 1);
}

TEST_F(DspReplies, InputMixTrimFillsTheNamedOutputsOnly) {
    LogCapture log;
    // scene, source, input 1, outputs 2 to 3, one level byte each from b[7].
    Reply({DSP_SUB_INPUT_MIX_TRIM, D, 0, 5, 1, 2, 3, 0x64, 0xF6});
    // Levels are kept as raw unsigned bytes and indexed by output number; 0xF6 is logged as 246,
    // not as a negative level.
    auto r = Take<DspInputMixTrimRecord>(DSP_SUB_INPUT_MIX_TRIM);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->source, 5);
    EXPECT_EQ(r->in_ch, 1);
    EXPECT_EQ(r->out_ch_x, 2);
    EXPECT_EQ(r->out_ch_y, 3);
    Bytes expected(16, 0);
    expected[2] = 0x64;
    expected[3] = 0xF6;
    EXPECT_EQ(Bytes(r->trim, r->trim + 16), expected);
    EXPECT_TRUE(Contains(link_test::WithoutWorkerStart(log.Text()), L"in_ch(1) -> out_ch_x(2) to out_ch_y(3), trim[2]=(100),trim[3]=(246),\n"));
}

TEST_F(DspReplies, InputNoiseGoesToTheNoiseWindow) {
    // This reply has no scene or source, so the range starts at b[2]. Each level is a whole byte
    // and a tenths byte, less 100: 40, 5 gives 40.5 - 100 = -59.5, and 120, 3 gives 20.3, so
    // levels above zero are possible.
    Reply({DSP_SUB_INPUT_NOISE, D, 0, 5, 40, 5, 100, 0, 0, 0, 60, 9, 99, 9, 120, 3});
    auto r = Take<DspInputNoiseRecord>(DSP_SUB_INPUT_NOISE, noiseWnd);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ch_x, 0);
    EXPECT_EQ(r->ch_y, 5);
    EXPECT_FLOAT_EQ(r->noise[0], -59.5f);
    EXPECT_FLOAT_EQ(r->noise[1], 0.0f);
    EXPECT_FLOAT_EQ(r->noise[2], -100.0f);
    EXPECT_FLOAT_EQ(r->noise[3], -39.1f);
    EXPECT_FLOAT_EQ(r->noise[4], -0.1f);
    EXPECT_FLOAT_EQ(r->noise[5], 20.3f);
    EXPECT_EQ(mainWnd.Size(), 0u);

    // Configured so, the main window takes them.
    device.SetModelConfig(62, 8, 6, 0, true);
    Reply({DSP_SUB_INPUT_NOISE, D, 2, 2, 40, 5});
    auto m = Take<DspInputNoiseRecord>(DSP_SUB_INPUT_NOISE);
    ASSERT_TRUE(m);
    EXPECT_FLOAT_EQ(m->noise[2], -59.5f);
    EXPECT_EQ(noiseWnd.Size(), 0u);
}

TEST_F(DspReplies, SpeakerConfigMixTypeAndQModes) {
    Reply({DSP_SUB_SPEAKER_CONFIG, D, 0x5A});
    EXPECT_EQ(Take<DspSpeakerConfigRecord>(DSP_SUB_SPEAKER_CONFIG)->spk_cfg, 0x5Au);
    Reply({DSP_SUB_MIX_TYPE, D, 3, 6, 2});
    auto t = Take<DspMixTypeRecord>(DSP_SUB_MIX_TYPE);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->scene, 3);
    EXPECT_EQ(t->source, 6);
    EXPECT_EQ(t->mix_type, 2);
    // Both sub-commands share one layout and record type. The modes are stored by output number,
    // so 2 and 3 land in slots 6 and 7.
    for (std::uint8_t sub : {DSP_SUB_HPF_Q_FACT_MODE, DSP_SUB_LPF_Q_FACT_MODE}) {
        Reply({sub, D, 1, 0, 6, 7, 2, 3});
        auto q = Take<DspQFactModeRecord>(sub);
        ASSERT_TRUE(q);
        EXPECT_EQ(q->scene, 1);
        EXPECT_EQ(q->ch_x, 6);
        EXPECT_EQ(q->ch_y, 7);
        EXPECT_EQ(Bytes(q->q_fact_mode, q->q_fact_mode + 16),
                  (Bytes{0, 0, 0, 0, 0, 0, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0}));
    }
}

TEST_F(DspReplies, CompressorPerOutput) {
    // The header takes six bytes and each output eleven, so the first entry runs from b[6] to
    // b[16].
    Bytes body = {DSP_SUB_COMPRESSOR, D, 2, 0, 0, 1};
    // bypass, threshold + 100 and tenths, ratio, knee, attack u16, release u16.
    const Bytes first = {1, 77, 5, 4, 5, 24, 0, 0x03, 0xE8, 0x75, 0x30};
    // The threshold 100, 0 is exactly zero once 100 is subtracted, the knee 1, 9 is 1.9, and the
    // release 0x01, 0x00 is 256, which shows the byte order.
    const Bytes second = {0, 100, 0, 100, 0, 1, 9, 0x00, 0x0A, 0x01, 0x00};
    body.insert(body.end(), first.begin(), first.end());
    body.insert(body.end(), second.begin(), second.end());  // b[17] to b[27]
    Reply(body);
    auto r = Take<DspCompressorRecord>(DSP_SUB_COMPRESSOR);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->scene, 2);
    EXPECT_EQ(r->ch, 0);
    EXPECT_EQ(r->bypass, 1);
    // The threshold is held in the noise field as an integer: 77.5 - 100 = -22.5. Rounding down
    // would give -23 instead.
    EXPECT_EQ(r->noise, -22);  // -22.5 truncated toward zero
    EXPECT_FLOAT_EQ(r->ratio, 4.5f);
    EXPECT_FLOAT_EQ(r->soft_knee, 24.0f);
    EXPECT_EQ(r->attack_time, 1000u);
    EXPECT_EQ(r->release_time, 30000u);
    r = Take<DspCompressorRecord>(DSP_SUB_COMPRESSOR);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ch, 1);
    EXPECT_EQ(r->bypass, 0);
    EXPECT_EQ(r->noise, 0);
    EXPECT_FLOAT_EQ(r->ratio, 100.0f);
    EXPECT_FLOAT_EQ(r->soft_knee, 1.9f);
    EXPECT_EQ(r->attack_time, 10u);
    EXPECT_EQ(r->release_time, 256u);
}

// --- malformed replies ---

// Each of these is dropped whole with a log line: nothing is posted, not even the entries
// that were complete.
TEST_F(DspReplies, MalformedRepliesAreDroppedWhole) {
    // The cases fall into two groups. Cut bodies are shorter than their range needs: delays for
    // outputs 0 to 3 take 12 bytes but only 6 follow, and the two complete entries must not be
    // posted either. Limit cases carry enough bytes, so only the index can be the reason: the
    // input trim for 0 to 6 brings all seven values, yet input 6 does not exist. Several ranges
    // start on a valid channel, which shows that the end is checked before the first post.
    const struct {
        const char* why;
        Bytes body;
    } cases[] = {
        {"value byte missing", {DSP_SUB_SOURCE, D}},
        {"u16 cut", {DSP_SUB_REMOTE_CH, D, 0x12}},
        {"source count beyond the body", {DSP_SUB_SOURCE_CONFIG, D, 5, 1, 2}},
        {"range header cut", {DSP_SUB_DELAY, D, 0, 0, 1}},
        {"range backwards", {DSP_SUB_DELAY, D, 0, 0, 2, 1, 1, 0, 0}},
        {"entries beyond the body", {DSP_SUB_DELAY, D, 0, 0, 0, 3, 1, 0, 0, 2, 0, 0}},
        {"output 8 of 8", {DSP_SUB_MUTE_CH, D, 0, 0, 7, 8, 1, 1}},
        {"output 200", {DSP_SUB_PHASE, D, 0, 0, 200, 200, 1}},
        {"scene 11", {DSP_SUB_MUTE_CH, D, 11, 0, 0, 0, 1}},
        {"scene 255", {DSP_SUB_CH_LOCK, D, 255, 1}},
        {"filter entry cut", {DSP_SUB_FILTER, D, 0, 0, 0, 0, 1, 0, 80, 4, 2, 0x4E, 0x20}},
        {"band 31", {DSP_SUB_EQ, D, 0, 0, 0, 31, 31, 0, 20, 1, 0, 18, 0}},
        {"eq output 8", {DSP_SUB_EQ, D, 0, 0, 8, 0, 0, 0, 20, 1, 0, 18, 0}},
        {"eq bands backwards", {DSP_SUB_EQ, D, 0, 0, 0, 4, 3, 0, 20, 1, 0, 18, 0}},
        {"eq second band cut", {DSP_SUB_EQ, D, 0, 0, 0, 0, 1, 0, 20, 1, 0, 18, 0, 0, 20}},
        {"input eq input 6", {DSP_SUB_INPUT_EQ, D, 0, 0, 6, 0, 0, 0, 20, 1, 0, 18, 0}},
        {"mix source 7", {DSP_SUB_MIX_CH, D, 0, 7, 0, 0, 3}},
        {"link pair bytes cut", {DSP_SUB_CH_LINK, D, 0, 1, 0x10, 0x32}},
        {"lock byte missing", {DSP_SUB_CH_LOCK, D, 0}},
        {"input trim input 6", {DSP_SUB_INPUT_TRIM, D, 0, 0, 0, 6, 1, 1, 1, 1, 1, 1, 1}},
        {"input phase input 6", {DSP_SUB_INPUT_PHASE, D, 0, 0, 6, 6, 1}},
        {"mix level input 6", {DSP_SUB_INPUT_MIX_TRIM, D, 0, 0, 6, 0, 0, 1}},
        {"mix level output 8", {DSP_SUB_INPUT_MIX_TRIM, D, 0, 0, 0, 7, 8, 1, 1}},
        {"mix level source 9", {DSP_SUB_INPUT_MIX_TRIM, D, 0, 9, 0, 0, 0, 1}},
        {"noise input 6", {DSP_SUB_INPUT_NOISE, D, 5, 6, 40, 5, 40, 5}},
        {"noise level cut", {DSP_SUB_INPUT_NOISE, D, 0, 1, 40, 5, 40}},
        {"mix type cut", {DSP_SUB_MIX_TYPE, D, 0, 0}},
        {"q mode output 9", {DSP_SUB_HPF_Q_FACT_MODE, D, 0, 0, 9, 9, 1}},
        {"compressor range cut", {DSP_SUB_COMPRESSOR, D, 0, 0, 0, 1, 1, 77, 5, 4, 5, 24, 0, 0x03, 0xE8, 0x75, 0x30, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Captured per case, so the "dropped" line has to come from this reply. The loops at the
        // end of the body empty the queues, so a failing case does not make the next one fail too.
        LogCapture log;
        Reply(c.body);
        EXPECT_EQ(mainWnd.Size(), 0u);
        EXPECT_EQ(noiseWnd.Size(), 0u);
        EXPECT_TRUE(Contains(log.Text(), L"dropped"));
        while (auto m = mainWnd.TryTake()) Free(*m);
        while (auto m = noiseWnd.TryTake()) Free(*m);
    }
}

// A 16-output device still keeps the link record's eight pair slots.
TEST_F(DspReplies, ChannelLimitsFollowTheConfiguration) {
    // With 16 outputs, number 15 is the last valid one and 16 is dropped, although the default
    // configuration already refuses 8.
    device.SetModelConfig(62, 16, 16, 0, false);
    Reply({DSP_SUB_MUTE_CH, D, 0, 0, 15, 15, 1});
    EXPECT_EQ(Take<DspChannelRecord>(DSP_SUB_MUTE_CH)->ch, 15);
    Reply({DSP_SUB_MUTE_CH, D, 0, 0, 16, 16, 1});
    EXPECT_EQ(mainWnd.Size(), 0u);
    Bytes link = {DSP_SUB_CH_LINK, D, 0, 1};
    // Sixteen outputs make eight pair bytes, which fill the slots exactly.
    for (int i = 0; i < 8; ++i) link.push_back(static_cast<std::uint8_t>(i + 1));
    Reply(link);
    auto r = Take<DspLinkRecord>(DSP_SUB_CH_LINK);
    ASSERT_TRUE(r);
    EXPECT_EQ(Bytes(r->pairs, r->pairs + 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

// A record whose post fails is freed by the decoder (the leak checker of the sanitizer
// build sees a record that is not).
TEST_F(DspReplies, RecordsForAMissingOrClosedWindowAreFreed) {
    // With no window to post to, neither reply can hand its record over, so the decoder still owns
    // it and must free it.
    device.SetHwnd(nullptr);
    device.mNoiseWnd = nullptr;
    Reply({DSP_SUB_EQ, D, 0, 0, 2, 3, 3, 0x03, 0xE8, 2, 25, 18, 0});
    Reply({DSP_SUB_INPUT_NOISE, D, 0, 0, 40, 5});
    HWND stale;
    {
        // The inner scope destroys the queue and leaves a handle that is not null but no longer
        // names a window. This takes the failing-post path rather than the null one.
        platform::QueueTarget closed;
        stale = closed.hwnd();
    }
    device.SetHwnd(stale);
    // The range 0 to 7 asks for eight records, so a failed post has to be handled for each entry
    // and not just once per reply.
    Reply({DSP_SUB_DELAY, D, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Reply({DSP_SUB_SPEAKER_CONFIG, D, 1});
    // Confirms that the handle really was dead; if it still named a window, the posts above would
    // not have failed and the test would prove nothing.
    EXPECT_FALSE(IsWindow(stale));
    EXPECT_EQ(mainWnd.Size(), 0u);
    EXPECT_EQ(noiseWnd.Size(), 0u);
}

}  // namespace
