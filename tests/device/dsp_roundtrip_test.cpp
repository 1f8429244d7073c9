// Every DSP setter through the device link to the virtual processor, read back through
// the device link and compared as the decoded record or value the main window receives.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

#include "device/dsp_device.h"
#include "device/dsp_records.h"
#include "link_test_support.h"
#include "platform/clock.h"
#include "platform/messaging.h"
#include "sim/virtual_processor.h"
#include "tests/support/device_on_sim.h"

namespace {

using link_test::TestDevice;
using Bytes = std::vector<std::uint8_t>;

// Fixture for the round trips: device and virtual processor come from the base class, and mainWnd
// collects what the device posts. A test calls a setter, then the matching query, then takes the
// posts in the order they arrived. A query over a range posts one record per output or band unless
// the test says otherwise, so the number of takes has to match the range.
class DspRoundTrip : public testsupport::DeviceOnSim<TestDevice> {
protected:
    // The base part runs first because device is used straight after it. The window handle is set
    // before the device is opened, and the assertion ends the test early if opening failed, since
    // each later query would then fail for the same reason.
    void SetUp() override {
        DeviceOnSim::SetUp();
        device->SetHwnd(mainWnd.hwnd());
        device->OpenHIDDevice();
        ASSERT_TRUE(device->IsOpen());
    }
    // A post left in the queue means a reply produced more records than the test took, or a setter
    // without a value reply posted something after all. Both fail here, so a new test has to take
    // each post it causes.
    void TearDown() override { EXPECT_EQ(mainWnd.Size(), 0u) << "unexpected posts"; }

    // The next post: a plain value for sub.
    LPARAM Value(std::uint8_t sub) {
        // The tests call this right after the query, so the post has to be in the queue by the
        // time the Get method returns.
        auto m = mainWnd.TryTake();
        EXPECT_TRUE(m.has_value()) << "nothing posted for 0x" << std::hex << int(sub);
        // The missing post is already recorded as a failure, so the 0 only lets the test run on;
        // an expected value of 0 does not hide the problem.
        if (!m) return 0;
        EXPECT_EQ(m->msg, WM_DSP_VALUE);
        EXPECT_EQ(m->wParam, sub);
        return m->lParam;
    }
    // The next post: a record of type T for sub, now the test's.
    template <class T>
    std::unique_ptr<T> Take(std::uint8_t sub) {
        auto m = mainWnd.TryTake();
        EXPECT_TRUE(m.has_value()) << "nothing posted for 0x" << std::hex << int(sub);
        // Callers dereference the result without a check, so a missing post yields a default
        // record instead of null.
        if (!m) return std::make_unique<T>();
        EXPECT_EQ(m->msg, WM_DSP_VALUE);
        EXPECT_EQ(m->wParam, sub);
        // The pointer is cast only when the sub matches and it is not 0. A post for another sub
        // may hold a plain number or a different record type, and reading or deleting that as a T
        // would be undefined behaviour.
        if (m->wParam != sub || m->lParam == 0) return std::make_unique<T>();
        // The window message hands over ownership: whoever takes the post must delete the record,
        // and here the unique_ptr does it with the type T named by the caller. T therefore has to
        // be the type that belongs to sub.
        return std::unique_ptr<T>(reinterpret_cast<T*>(m->lParam));
    }

};

TEST_F(DspRoundTrip, DeviceWideValues) {
    // The last argument true is used wherever the query follows at once; the queue test at the end
    // passes false to go through the worker instead.
    device->Source_Switch_Ctrl(0x53, true);
    ASSERT_TRUE(device->Get_Source());
    EXPECT_EQ(Value(DSP_SUB_SOURCE), 0x53);

    // The command carries 6 minus the level; the reply is the level in dB.
    device->Main_Volume_Ctrl(11.0f, true);
    ASSERT_TRUE(device->Get_Main_Volume());
    // The argument 11 is 6 - (-5), so the level read back is -5 dB.
    EXPECT_EQ(Value(DSP_SUB_MAIN_VOLUME), -5);

    // The argument is a signed byte in disguise: 0xFD is 253, and 253 - 256 gives the -3 expected
    // below.
    device->Subwoofer_Volume_Ctrl(0xFD, true);
    ASSERT_TRUE(device->Get_Subwoofer_Volume());
    EXPECT_EQ(Value(DSP_SUB_SUBWOOFER_VOLUME), -3);

    device->Mute_Ctrl(1, true);
    ASSERT_TRUE(device->Get_Mute());
    EXPECT_EQ(Value(DSP_SUB_MUTE), 1);

    // The two bytes differ, so a swapped byte order would come back as 0x3412 and fail.
    device->Sel_Remote_CH_Ctrl(0x1234, true);
    ASSERT_TRUE(device->Get_Sel_Remote_CH());
    EXPECT_EQ(Value(DSP_SUB_REMOTE_CH), 0x1234);

    device->Speaker_Config_Ctrl(5, true);
    ASSERT_TRUE(device->Get_Speaker_Config());
    // Unlike its neighbours this reply is posted as a record, so it needs Take; Value would
    // compare a pointer with 5.
    EXPECT_EQ(Take<DspSpeakerConfigRecord>(DSP_SUB_SPEAKER_CONFIG)->spk_cfg, 5u);

    device->Factory_Preset_Ctrl(2);
    ASSERT_TRUE(device->Get_Factory_Preset());
    EXPECT_EQ(Value(DSP_SUB_FACTORY_PRESET), 2);

    device->Setup_Mode_Ctrl(1);
    ASSERT_TRUE(device->Get_Setup_Mode());
    EXPECT_EQ(Value(DSP_SUB_SETUP_MODE), 1);

    // The value read back is the second argument. The first one is 0, so mixing up the two would
    // show.
    device->AUTO_ON_Ctrl(0, 1, true);
    ASSERT_TRUE(device->Get_AUTO_ON());
    EXPECT_EQ(Value(DSP_SUB_AUTO_ON), 1);

    device->Set_Cmd_33(9, true);
    EXPECT_EQ(vp.State().value33, 9);  // no query reads it back

    // The source configuration is only logged.
    link_test::LogCapture log;
    // The capture is in place before the query so that it sees the lines logged for the reply. No
    // post is taken afterwards, and the check in TearDown confirms that there is none.
    ASSERT_TRUE(device->Get_Source_Config());
    const std::wstring text = log.Text();
    EXPECT_TRUE(link_test::Contains(text, L"DSP_SOURCE_CONFIG update total source=7 -->\n"));
    EXPECT_TRUE(link_test::Contains(text, L"source6 = 87\n"));
    EXPECT_FALSE(link_test::Contains(text, L"dropped"));
}

TEST_F(DspRoundTrip, Crossover) {
    // The fourth argument picks the half of the crossover, 2 for high-pass and 1 for low-pass;
    // then come frequency, slope and filter type. The two halves are sent as separate commands but
    // return in one record, so the second command must leave the first half intact.
    device->Filter_Ctrl(0, 0, 3, 2, 80, 4, 2, true);     // high-pass
    device->Filter_Ctrl(0, 0, 3, 1, 12000, 8, 3, true);  // low-pass
    device->Filter_Ctrl(2, 0, 4, 2, 250, 1, 1, true);    // a stored scene
    ASSERT_TRUE(device->Get_Filter(0, 0, 3, 3));
    auto r = Take<DspFilterRecord>(DSP_SUB_FILTER);
    EXPECT_EQ(r->scene, 0);
    EXPECT_EQ(r->ch, 3);
    EXPECT_EQ(r->hp_type, 2);
    EXPECT_EQ(r->hp_freq, 80);
    EXPECT_EQ(r->hp_slope, 4);
    EXPECT_EQ(r->lp_type, 3);
    EXPECT_EQ(r->lp_freq, 12000);
    EXPECT_EQ(r->lp_slope, 8);
    // Only the high-pass half was set for scene 2, so only that half is compared.
    ASSERT_TRUE(device->Get_Filter(2, 0, 4, 4));
    r = Take<DspFilterRecord>(DSP_SUB_FILTER);
    EXPECT_EQ(r->scene, 2);
    EXPECT_EQ(r->hp_type, 1);
    EXPECT_EQ(r->hp_freq, 250);
    EXPECT_EQ(r->hp_slope, 1);
}

// Q goes out in tenths and comes back in hundredths; the gain travels offset by 18 dB.
TEST_F(DspRoundTrip, EqualiserBands) {
    // Each row tests the scalings differently: a Q of 5.8 goes out as 58 and returns as 580, a
    // gain of -3.5 dB is shifted to 14.5, and -18 dB becomes 0, the bottom of the shifted range.
    const struct {
        std::uint8_t scene, ch, band;
        std::uint16_t freq;
        float q, gain;
    } bands[] = {
        {0, 2, 5, 1000, 5.8f, -3.5f}, {0, 0, 0, 20, 0.5f, -18.0f}, {0, 7, 10, 200, 9.0f, 12.0f},
        {4, 1, 30, 20000, 2.2f, 0.3f},
    };
    for (const auto& b : bands) {
        SCOPED_TRACE(b.band);
        device->EQ_Ctrl(b.scene, 0, b.ch, b.band, b.freq, b.q, b.gain, true);
        // First and last band are the same, so exactly one record is posted.
        ASSERT_TRUE(device->Get_EQ(b.scene, 0, b.ch, b.band, b.band));
        auto r = Take<DspEqRecord>(DSP_SUB_EQ);
        EXPECT_EQ(r->scene, b.scene);
        EXPECT_EQ(r->ch, b.ch);
        EXPECT_EQ(r->band, b.band);
        EXPECT_EQ(r->freq, b.freq);
        // Q and gain pass through scaled numbers on the way, so they are compared with a tolerance
        // and not bit for bit.
        EXPECT_NEAR(r->q, b.q, 1e-4);
        EXPECT_NEAR(r->gain, b.gain, 1e-4);
    }
    // A run of bands comes back one record each, in order.
    ASSERT_TRUE(device->Get_EQ(0, 0, 2, 4, 6));
    for (int band = 4; band <= 6; ++band) EXPECT_EQ(Take<DspEqRecord>(DSP_SUB_EQ)->band, band);

    // The equaliser reset brings the output's gains back to 0 dB.
    const std::uint8_t channels[] = {2};
    // The third argument is the number of entries in channels.
    device->PEQ_Reset_Ctrl(0, 0, 1, channels, true);
    ASSERT_TRUE(device->Get_EQ(0, 0, 2, 5, 5));
    // The first row of the table left -3.5 dB on output 2, band 5, so a gain of 0 here has to come
    // from the reset.
    EXPECT_NEAR(Take<DspEqRecord>(DSP_SUB_EQ)->gain, 0.0f, 1e-4);
}

TEST_F(DspRoundTrip, DelayAndTrim) {
    const float delays[] = {2.345f, 0.5f, 15.0f};
    // The range is inclusive, 0 to 2, and delays[0] belongs to the first output of the range.
    device->Delay_Ctrl(0, 0, 0, 2, delays, true);
    ASSERT_TRUE(device->Get_Delay(0, 0, 0, 2));
    for (int ch = 0; ch < 3; ++ch) {
        auto r = Take<DspChannelRecord>(DSP_SUB_DELAY);
        EXPECT_EQ(r->ch, ch);
        EXPECT_NEAR(r->value.f, delays[ch], 1e-4);
    }

    // Trims go out as attenuations and come back as the trim in dB.
    const float attenuations[] = {12.0f, 60.0f, 0.0f};
    device->Trim_Ctrl(0, 0, 5, 7, attenuations, true);
    ASSERT_TRUE(device->Get_Trim(0, 0, 5, 7));
    for (int ch = 5; ch <= 7; ++ch) {
        auto r = Take<DspChannelRecord>(DSP_SUB_TRIM);
        EXPECT_EQ(r->ch, ch);
        // The array starts at the first output of the range, hence ch - 5: output 5 was sent 12
        // and reads -12 dB, output 6 was sent 60 and reads -60 dB.
        EXPECT_FLOAT_EQ(r->value.f, 0.0f - attenuations[ch - 5]);
    }
}

TEST_F(DspRoundTrip, TrimInHundredths) {
    // Both ends have to change together, the device through its model configuration and the
    // processor through trimHundredths; otherwise they would scale the same number differently. In
    // this mode the setter takes the signed trim itself and not an attenuation.
    device->SetModelConfig(62, 8, 6, 1, false);
    vp.EditState([](sim::ProcessorState& s) { s.trimHundredths = true; });
    const float trims[] = {-20.5f, -0.25f};
    device->Trim_Ctrl(0, 0, 0, 1, trims, true);
    ASSERT_TRUE(device->Get_Trim(0, 0, 0, 1));
    EXPECT_NEAR(Take<DspChannelRecord>(DSP_SUB_TRIM)->value.f, -20.5f, 1e-4);
    // A quarter of a dB needs the finer step: it is 25 hundredths but no whole number of tenths.
    EXPECT_NEAR(Take<DspChannelRecord>(DSP_SUB_TRIM)->value.f, -0.25f, 1e-4);
}

// The one-byte-per-output settings, set over a range and read back per output.
TEST_F(DspRoundTrip, ByteRanges) {
    using Set = bool (DspDevice::*)(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, const std::uint8_t*, bool);
    using Get = bool (DspDevice::*)(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t);
    // These setters share one signature, and so do their queries, so member pointers let one loop
    // cover them. A further setting of the same shape only needs a row.
    const struct {
        const char* name;
        Set set;
        Get get;
        std::uint8_t sub;
        bool oneByte;  // phase: the byte sits in value.b[0]
    } kinds[] = {
        {"mute", &DspDevice::Mute_Ch_Ctrl, &DspDevice::Get_Mute_Ch, DSP_SUB_MUTE_CH, false},
        {"phase", &DspDevice::Phase_Ctrl, &DspDevice::Get_Phase, DSP_SUB_PHASE, true},
        {"type", &DspDevice::CH_Type_Ctrl, &DspDevice::Get_CH_Type, DSP_SUB_CH_TYPE, false},
        {"eq bypass", &DspDevice::PEQ_Bypass_Ctrl, &DspDevice::Get_PEQ_Bypass, DSP_SUB_PEQ_BYPASS, false},
        {"solo", &DspDevice::Solo_Ctrl, &DspDevice::Get_Ch_Solo, DSP_SUB_CH_SOLO, false},
    };
    // The pattern is irregular, so values shifted by one output would not match.
    const std::uint8_t values[] = {1, 0, 1, 1, 0, 0, 1, 0};
    const std::uint8_t types[] = {6, 12, 15, 18, 19, 20, 22, 23};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        // Channel types are compared with numbers of their own, because 0 and 1 would not show
        // whether larger values survive.
        const std::uint8_t* v = k.sub == DSP_SUB_CH_TYPE ? types : values;
        ((*device).*k.set)(0, 0, 0, 7, v, true);
        ASSERT_TRUE(((*device).*k.get)(0, 0, 0, 7));
        for (int ch = 0; ch < 8; ++ch) {
            auto r = Take<DspChannelRecord>(k.sub);
            EXPECT_EQ(r->scene, 0);
            EXPECT_EQ(r->ch, ch);
            // Phase is compared by its first byte alone. The other kinds are compared as a whole
            // integer, so stray upper bytes would fail.
            if (k.oneByte)
                EXPECT_EQ(r->value.b[0], v[ch]);
            else
                EXPECT_EQ(r->value.i, v[ch]);
        }
    }
    // Q factor modes come back in one record per range.
    device->HPF_Q_Fact_Ctrl(0, 0, 2, 4, values, true);
    ASSERT_TRUE(device->Get_HPF_Q_Fact_Mode(0, 0, 2, 4));
    auto hp = Take<DspQFactModeRecord>(DSP_SUB_HPF_Q_FACT_MODE);
    // The setter's array counts from the start of the range, the record's array from output 0:
    // values[0] to values[2], which are 1, 0, 1, land at indexes 2 to 4.
    EXPECT_EQ(Bytes(hp->q_fact_mode + 2, hp->q_fact_mode + 5), (Bytes{1, 0, 1}));
    device->LPF_Q_Fact_Ctrl(0, 0, 7, 7, values, true);
    ASSERT_TRUE(device->Get_LPF_Q_Fact_Mode(0, 0, 7, 7));
    // With a range of just output 7, values[0] is the one sent, and it returns at index 7.
    EXPECT_EQ(Take<DspQFactModeRecord>(DSP_SUB_LPF_Q_FACT_MODE)->q_fact_mode[7], 1);
}

TEST_F(DspRoundTrip, MixRouting) {
    const std::int32_t masks[] = {0x03, 0x21, 0x3F};
    // The second argument is the source, and the two after it are the inclusive output range. The
    // masks all differ, so a mask that reached the wrong output is noticed.
    device->Mix_Ch_Ctrl(0, 3, 0, 2, masks, true);
    ASSERT_TRUE(device->Get_Mix_Ch(0, 3, 0, 2));
    for (int ch = 0; ch < 3; ++ch) {
        auto r = Take<DspMixRecord>(DSP_SUB_MIX_CH);
        EXPECT_EQ(r->source, 3);
        EXPECT_EQ(r->ch, ch);
        EXPECT_EQ(r->mask, masks[ch]);
    }
    device->Mix_Type_Ctrl(0, 2, 3, true);
    ASSERT_TRUE(device->Get_Mix_Type(0, 2));
    auto t = Take<DspMixTypeRecord>(DSP_SUB_MIX_TYPE);
    EXPECT_EQ(t->source, 2);
    EXPECT_EQ(t->mix_type, 3);

    const std::uint8_t inputs[] = {0, 1};
    // The third argument is the output and the fifth the number of entries in inputs.
    device->Remap_Ch_Ctrl(0, 0, 2, inputs, 2, true);
    EXPECT_EQ(vp.State().live.outputs[2].remap, (Bytes{0, 1}));  // its reply carries no values
}

TEST_F(DspRoundTrip, LinkAndLock) {
    // Two pairs, (0, 1) and (2, 3); the setter's third argument counts pairs, not bytes, so 2
    // covers all four entries.
    const std::uint8_t pairs[] = {0, 1, 2, 3};
    using SetLink = bool (DspDevice::*)(std::uint8_t, std::uint8_t, std::uint8_t, const std::uint8_t*, bool);
    using GetLink = bool (DspDevice::*)(std::uint8_t);
    const struct {
        SetLink set;
        GetLink get;
        std::uint8_t sub;
    } links[] = {
        {&DspDevice::CH_Link_Ctrl, &DspDevice::Get_CH_Link, DSP_SUB_CH_LINK},
        {&DspDevice::CH_Trim_Link_Ctrl, &DspDevice::Get_CH_Trim_Link, DSP_SUB_CH_TRIM_LINK},
        {&DspDevice::CH_Delay_Link_Ctrl, &DspDevice::Get_CH_Delay_Link, DSP_SUB_CH_DELAY_LINK},
    };
    for (const auto& l : links) {
        SCOPED_TRACE(l.sub);
        ((*device).*l.set)(0, 1, 2, pairs, true);
        ASSERT_TRUE(((*device).*l.get)(0));
        auto r = Take<DspLinkRecord>(l.sub);
        EXPECT_EQ(r->scene, 0);
        EXPECT_EQ(r->on, 1);
        // The reply's pair bytes are the processor's own form; the record keeps the first
        // output count / 2 of them and nothing after.
        EXPECT_NE(Bytes(r->pairs, r->pairs + 4), Bytes(4, 0));
        EXPECT_EQ(Bytes(r->pairs + 4, r->pairs + 8), Bytes(4, 0));
        ((*device).*l.set)(0, 0, 0, nullptr, true);
        // Switching the link off takes no pairs: the count is 0 and the pointer null.
        ASSERT_TRUE(((*device).*l.get)(0));
        EXPECT_EQ(Take<DspLinkRecord>(l.sub)->on, 0);
    }
    device->CH_Lock_Ctrl(0, 1, true);
    ASSERT_TRUE(device->Get_CH_Lock(0));
    EXPECT_EQ(Take<DspLockRecord>(DSP_SUB_CH_LOCK)->lock, 1);
}

TEST_F(DspRoundTrip, Compressor) {
    const std::uint8_t bypass = 0;
    const float noise = -22.5f, ratio = 4.5f, knee = 12.3f;
    const std::int32_t attack = 250, release = 4000;
    // Each pointer stands for an array with one entry per output of the range. The range is output
    // 1 alone, so the addresses of single variables are enough; a wider range would read past
    // them.
    device->Compressor_Ctrl(0, 0, 1, &bypass, &noise, &ratio, &attack, &release, &knee, true);
    ASSERT_TRUE(device->Get_Compressor(0, 0, 1, 1));
    auto r = Take<DspCompressorRecord>(DSP_SUB_COMPRESSOR);
    EXPECT_EQ(r->ch, 1);
    EXPECT_EQ(r->bypass, 0);
    EXPECT_EQ(r->noise, -22);  // a whole number on the way back
    EXPECT_NEAR(r->ratio, 4.5f, 1e-4);
    EXPECT_NEAR(r->soft_knee, 12.3f, 1e-4);
    EXPECT_EQ(r->attack_time, 250u);
    EXPECT_EQ(r->release_time, 4000u);
    // Four outputs fill 50 of the reply's 60 bytes.
    ASSERT_TRUE(device->Get_Compressor(0, 0, 0, 3));
    // Only the output number is compared, because just output 1 was given known settings above.
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(Take<DspCompressorRecord>(DSP_SUB_COMPRESSOR)->ch, ch);
}

// Setters whose replies carry no values change the processor's state.
TEST_F(DspRoundTrip, BlocksAndSceneWideSettings) {
    std::uint8_t block[DspDevice::kCsAutoBlockSize];
    // The bytes run 1, 2, 3 and so on, so a shifted, shortened or reordered block would differ
    // from the original.
    std::iota(block, block + sizeof block, std::uint8_t{1});
    device->CS_Auto_Ctrl(block, true);
    device->Set_Cmd_3C(0, 5, true);
    device->DSP_Bypass_Ctrl(0, 0, 3, 1, true);
    // The state is copied once, after all three commands, and each comparison below reads that
    // copy.
    const sim::ProcessorState s = vp.State();
    EXPECT_EQ(Bytes(s.live.customSound.begin(), s.live.customSound.end()), Bytes(block, block + sizeof block));
    EXPECT_EQ(s.live.value3C, 5);
    EXPECT_EQ(s.live.allBypass, 1);
}

// Queued setters reach the processor through the worker; the read-back sees them.
TEST_F(DspRoundTrip, QueuedSettersReadBack) {
    // The queue has to be running before setters are called with false as the last argument.
    device->EnableCmdQueue();
    device->EQ_Ctrl(0, 0, 4, 7, 500, 3.2f, 6.5f, false);
    const float delay = 7.125f;
    device->Delay_Ctrl(0, 0, 4, 4, &delay, false);
    // The loop ends at two replies, one per queued setter, or after 60 seconds. The unsigned
    // subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 0x20, which
    // is 32 ms.
    const DWORD t0 = GetTickCount();
    while (vp.RepliesSent() < 2 && GetTickCount() - t0 < 60000) Sleep(5);
    device->DisableCmdQueue();
    // This turns a timeout into a clear failure, before the queries below compare values that may
    // never have been set.
    ASSERT_GE(vp.RepliesSent(), 2u);
    ASSERT_TRUE(device->Get_EQ(0, 0, 4, 7, 7));
    auto eq = Take<DspEqRecord>(DSP_SUB_EQ);
    EXPECT_EQ(eq->freq, 500);
    EXPECT_NEAR(eq->q, 3.2f, 1e-4);
    EXPECT_NEAR(eq->gain, 6.5f, 1e-4);
    ASSERT_TRUE(device->Get_Delay(0, 0, 4, 4));
    EXPECT_NEAR(Take<DspChannelRecord>(DSP_SUB_DELAY)->value.f, 7.125f, 1e-4);
}

}  // namespace
