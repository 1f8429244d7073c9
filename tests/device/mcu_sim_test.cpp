// Round trips through the virtual processor: every scene, system, karaoke, calibration and
// input-channel setter reaches the processor's state, and its getter brings the value back
// through the decoders to the window that receives it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "device/dsp_device.h"
#include "device/dsp_records.h"
#include "device/irc_records.h"
#include "device/mcu_records.h"
#include "link_test_support.h"
#include "mcu_test_support.h"
#include "platform/clock.h"
#include "sim/virtual_processor.h"
#include "tests/support/device_on_sim.h"
#include "tests/support/wait.h"

namespace {

using link_test::TestDevice;
using mcu_test::Bytes;
using mcu_test::TakeRecord;

// An upper limit in milliseconds for work done on another thread. It is generous so that a slow
// machine does not fail the test.
constexpr DWORD kLongWaitMs = 60000;

// The base class supplies the virtual processor vp, the device and the main window. A typical test
// calls a setter, compares the processor's state, calls the getter and takes the posted value from
// a queue. The getters return after the reply has been decoded, so the tests take messages without
// waiting. Messages left over from a setter have to be drained or ruled out first, because the
// queues are read in order.
class SimRoundTrip : public testsupport::DeviceOnSim<TestDevice> {
protected:
    ~SimRoundTrip() override {
        // The device belongs to the base class, which is destroyed after this class's members.
        // Without closing and releasing it here it would outlive the scene, calibration and noise
        // queues. The check covers a set-up that ended before there was a device.
        if (device) device->CloseHIDDevice(false);
        device.reset();  // before the windows it posts to
    }
    void SetUp() override {
        DeviceOnSim::SetUp();
        // The windows are set before the device is opened, so that whatever it posts from then on
        // has a queue to land in.
        device->SetHwnd(mainWnd.hwnd());
        device->mSceneWnd = sceneWnd.hwnd();
        device->mIrcWnd = ircWnd.hwnd();
        device->mNoiseWnd = noiseWnd.hwnd();
        device->OpenHIDDevice();
        ASSERT_TRUE(device->IsOpen());
    }
    // Returns a copy, a snapshot of one moment. Call it again after a change; a stored copy does
    // not follow the processor.
    sim::ProcessorState state() const { return vp.State(); }
    // The one plain value posted to q with msg and wParam.
    LPARAM TakeValue(platform::QueueTarget& q, UINT msg, WPARAM wParam) {
        auto m = q.TryTake();
        EXPECT_TRUE(m.has_value());
        if (!m) return -9999;
        EXPECT_EQ(m->msg, msg);
        EXPECT_EQ(m->wParam, wParam);
        return m->lParam;
    }

    platform::QueueTarget sceneWnd, ircWnd, noiseWnd;
};

// --- handshake ---

TEST_F(SimRoundTrip, HandshakeInNormalMode) {
    ASSERT_TRUE(device->Hand_Connect());
    EXPECT_EQ(device->mcu_is_normal_mode.load(), 1);
    EXPECT_EQ(device->mModel.load(), 62);
    auto p = TakeRecord<McuHandshakeRecord>(mainWnd);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->msg, WM_MCU_VALUE);
    EXPECT_EQ(p->record->model, 62);
    EXPECT_EQ(p->record->mainVersion, 1);
    EXPECT_EQ(p->record->slaveVersion, 6);
}

TEST_F(SimRoundTrip, HandshakeInBootMode) {
    // The edit changes the simulated processor itself, so the boot-mode answer travels the same
    // path as a real reply. Hand_Connect still returns true below: it reports that an answer came,
    // not that the mode is normal.
    vp.EditState([](sim::ProcessorState& s) { s.mode = sim::DeviceMode::Boot; });
    device->mcu_is_normal_mode = 1;
    ASSERT_TRUE(device->Hand_Connect());
    EXPECT_EQ(device->mcu_is_normal_mode.load(), 0);
    EXPECT_EQ(device->mModel.load(), -1);
    EXPECT_EQ(TakeValue(mainWnd, WM_DEVICE_STATUS_ABNORMAL, 0), 0);
    EXPECT_EQ(mainWnd.Size(), 0u);
}

TEST_F(SimRoundTrip, NoHandshakeReplyMeansFalse) {
    // Losing a single reply is enough to make Hand_Connect return false.
    vp.DropNextReplies(1);
    EXPECT_FALSE(device->Hand_Connect());
    EXPECT_EQ(mainWnd.Size(), 0u);
}

// --- scenes ---

TEST_F(SimRoundTrip, SceneSaveNameLoadAndDelete) {
    // The nine characters leave seven bytes, which the language fills with zeros, so comparing all
    // 16 bytes later is well defined.
    const char name[16] = {'R', 'o', 'a', 'd', ' ', 't', 'r', 'i', 'p'};
    // The mute serves as a mark on the live configuration, by which the stored copy can be
    // recognised.
    vp.EditState([](sim::ProcessorState& s) { s.live.outputs[0].mute = 1; });

    EXPECT_TRUE(device->SetSceneName(3, name, 16));
    EXPECT_TRUE(device->SaveScene(3, 0));
    // The acknowledgement carries scene number 3, while the processor's arrays count from 0 and
    // hold it at index 2.
    EXPECT_EQ(TakeValue(sceneWnd, WM_SCENE_VALUE, 3), 0);
    EXPECT_TRUE(state().sceneStored[2]);
    EXPECT_EQ(state().scenes[2].outputs[0].mute, 1);
    EXPECT_EQ(mainWnd.Size(), 0u);  // the naming acknowledgement posts nothing

    EXPECT_TRUE(device->Get_Scene_Name(3));
    auto n = TakeRecord<SceneNameRecord>(mainWnd);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->wParam, SCENE_SUB_NAME);
    EXPECT_EQ(n->record->index, 2);
    EXPECT_EQ(std::memcmp(n->record->name, name, 16), 0);

    EXPECT_TRUE(device->Get_Scene_Valid());
    auto v = TakeRecord<SceneValidRecord>(mainWnd);
    ASSERT_TRUE(v);
    // Scene n has bit n - 1, so scene 3 alone gives 1 << 2 = 4.
    EXPECT_EQ(v->record->mask, 1u << 2);

    // Load: the stored scene becomes the live configuration.
    vp.EditState([](sim::ProcessorState& s) { s.live.outputs[0].mute = 0; });
    EXPECT_TRUE(device->ReadScene(3, 0));
    EXPECT_EQ(state().live.outputs[0].mute, 1);
    EXPECT_EQ(mainWnd.Size() + sceneWnd.Size(), 0u);  // the load acknowledgement posts nothing
    EXPECT_TRUE(device->Get_Current_Scene());
    EXPECT_EQ(TakeValue(mainWnd, WM_SCENE_VALUE, SCENE_SUB_CURRENT), 3);

    EXPECT_TRUE(device->DeleteScene(3));
    EXPECT_EQ(TakeValue(sceneWnd, WM_SCENE_DELETE_ACK, 3), 0);
    EXPECT_FALSE(state().sceneStored[2]);
    EXPECT_TRUE(device->Get_Scene_Name(3));
    n = TakeRecord<SceneNameRecord>(mainWnd);
    ASSERT_TRUE(n);
    EXPECT_EQ(Bytes(n->record->name, n->record->name + 16), Bytes(16, 0));  // erased: no name
    EXPECT_TRUE(device->Get_Scene_Valid());
    v = TakeRecord<SceneValidRecord>(mainWnd);
    ASSERT_TRUE(v);
    // With its one stored scene deleted, the processor reports an empty mask.
    EXPECT_EQ(v->record->mask, 0u);
}

TEST_F(SimRoundTrip, RefusedSceneSavePostsNothing) {
    // Scene 11 is above the highest scene and 0, tried below, is under the lowest. The return
    // value says that a reply arrived, not that the scene was saved, so callers learn of success
    // through the posted message.
    EXPECT_TRUE(device->SaveScene(11, 0));  // a reply came: NOT_READY
    EXPECT_EQ(sceneWnd.Size(), 0u);
    EXPECT_TRUE(device->DeleteScene(0));
    EXPECT_EQ(sceneWnd.Size(), 0u);
}

// --- system ---

TEST_F(SimRoundTrip, PowerOffDelayPasswordAndVersions) {
    // With true as the last argument the change has reached the processor when the call returns,
    // so the state can be read at once. The queued test further down passes false and has to wait.
    device->Set_Power_Off_Time(1500, true);
    EXPECT_EQ(state().powerOffDelayMs, 1500);
    EXPECT_TRUE(device->Get_Delay_Power_Off_Time());
    EXPECT_EQ(TakeValue(mainWnd, WM_MCU_VALUE, MCU_SUB_POWER_OFF_TIME), 1500);

    // Both lengths are given without the terminating zero, so the processor stores exactly four
    // and three bytes.
    EXPECT_TRUE(device->SetPWD("4321", 4, "car", 3));
    EXPECT_EQ(state().password, (Bytes{'4', '3', '2', '1'}));
    EXPECT_EQ(state().passwordNote, (Bytes{'c', 'a', 'r'}));
    EXPECT_TRUE(device->Get_PWD());
    auto pwd = TakeRecord<McuPasswordRecord>(mainWnd);
    ASSERT_TRUE(pwd);
    EXPECT_EQ(pwd->record->len, 4);
    EXPECT_EQ(std::memcmp(pwd->record->pwd, "4321", 4), 0);
    EXPECT_EQ(pwd->record->remark_len, 3);
    EXPECT_EQ(std::memcmp(pwd->record->remark, "car", 3), 0);

    EXPECT_TRUE(device->Get_Flash_Version());
    auto fv = TakeRecord<McuFlashVersionRecord>(mainWnd);
    ASSERT_TRUE(fv);
    EXPECT_EQ(std::vector<int>(fv->record->version, fv->record->version + 4), (std::vector<int>{1, 6, 0, 0}));

    EXPECT_TRUE(device->Get_Bootloader_Version());
    // Compared with the processor's own value, because this getter fills a field of the device and
    // posts no message.
    EXPECT_EQ(device->mBootloaderVersion.load(), state().bootloaderVersion);

    // The bytes are put straight into the processor's state, so this part tests the getter alone.
    vp.EditState([](sim::ProcessorState& s) { s.mcu41Bytes = {7, 8, 9}; });
    EXPECT_TRUE(device->Get_MCU_41(true));
    auto b = TakeRecord<McuBytesRecord>(mainWnd);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->record->count, 3);
    EXPECT_EQ(Bytes(b->record->bytes, b->record->bytes + 3), (Bytes{7, 8, 9}));
    // An empty queue at the end shows that no getter posted more than the one message taken for
    // it.
    EXPECT_EQ(mainWnd.Size(), 0u);
}

TEST_F(SimRoundTrip, PcConnectTellsTheProcessorWithoutAReply) {
    device->PC_Connect(1);
    EXPECT_TRUE(state().pcConnected);
    device->PC_Connect(0);
    EXPECT_FALSE(state().pcConnected);
    // The count covers the whole life of the processor so far, so opening the device drew no reply
    // either.
    EXPECT_EQ(vp.RepliesSent(), 0u);
}

TEST_F(SimRoundTrip, FactoryResetAnsweredLateStillSucceeds) {
    // Moves one value away from its default so that the reset has something to undo.
    vp.EditState([](sim::ProcessorState& s) { s.karaoke.micVolume = 1; });
    // The delay is in milliseconds. The call below must wait through 25 seconds of clock time and
    // not give up earlier.
    vp.DelayNextReply(25000);
    const DWORD t0 = GetTickCount();
    EXPECT_TRUE(device->MCU_Factory_Default_Ctrl());
    // Shows that the delay was really waited out. The unsigned subtraction gives the right
    // interval even if the tick counter wraps between the two readings.
    EXPECT_GE(GetTickCount() - t0, 25000u);
    EXPECT_EQ(state().karaoke.micVolume, sim::FactoryState().karaoke.micVolume);
}

// --- karaoke ---

TEST_F(SimRoundTrip, KaraokeValuesReachTheProcessorAndComeBack) {
    // Each row holds a setter, its getter and a reader for the stored field. One value is checked
    // twice, in the processor and in the posted message. The bass row passes 0xFD and expects -3
    // in both places, which fixes the signed reading on the way out and on the way back.
    const struct {
        std::uint8_t sub;
        std::function<void(DspDevice&)> set;
        std::function<bool(DspDevice&)> get;
        // Returning int gives the stored fields one common type to compare, and keeps the sign of
        // the gains.
        std::function<int(const sim::KaraokeState&)> stored;
        LPARAM value;
    } cases[] = {
        {1, [](DspDevice& d) { d.KTV_Mic_Vol_Ctrl(33, true); }, [](DspDevice& d) { return d.Get_KTV_Mic_Vol(); },
         [](const sim::KaraokeState& k) { return k.micVolume; }, 33},
        {2, [](DspDevice& d) { d.KTV_Music_Vol_Ctrl(44, true); }, [](DspDevice& d) { return d.Get_KTV_Music_Vol(); },
         [](const sim::KaraokeState& k) { return k.musicVolume; }, 44},
        {3, [](DspDevice& d) { d.KTV_Howling_Ctrl(1, true); }, [](DspDevice& d) { return d.Get_KTV_Howling(); },
         [](const sim::KaraokeState& k) { return k.howling; }, 1},
        {4, [](DspDevice& d) { d.KTV_Echo_Level_Ctrl(5, true); }, [](DspDevice& d) { return d.Get_KTV_Echo_Level(); },
         [](const sim::KaraokeState& k) { return k.echoLevel; }, 5},
        {5, [](DspDevice& d) { d.KTV_Echo_Delay_Ctrl(300, true); }, [](DspDevice& d) { return d.Get_KTV_Echo_Delay(); },
         [](const sim::KaraokeState& k) { return k.echoDelay; }, 300},
        {6, [](DspDevice& d) { d.KTV_Reverb_Level_Ctrl(6, true); },
         [](DspDevice& d) { return d.Get_KTV_Reverb_Level(); },
         [](const sim::KaraokeState& k) { return k.reverbLevel; }, 6},
        {7, [](DspDevice& d) { d.KTV_Reverb_Time_Ctrl(7, true); }, [](DspDevice& d) { return d.Get_KTV_Reverb_Time(); },
         [](const sim::KaraokeState& k) { return k.reverbTime; }, 7},
        {8, [](DspDevice& d) { d.KTV_Voice_Changer_Ctrl(2, true); },
         [](DspDevice& d) { return d.Get_KTV_Voice_Changer(); },
         [](const sim::KaraokeState& k) { return k.voiceChanger; }, 2},
        {9, [](DspDevice& d) { d.KTV_Bass_Gain_Ctrl(0xFD, true); }, [](DspDevice& d) { return d.Get_KTV_Bass_Gain(); },
         [](const sim::KaraokeState& k) { return k.bassGain; }, -3},
        {10, [](DspDevice& d) { d.KTV_Treble_Gain_Ctrl(4, true); },
         [](DspDevice& d) { return d.Get_KTV_Treble_Gain(); }, [](const sim::KaraokeState& k) { return k.trebleGain; },
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.sub));
        c.set(*device);
        EXPECT_EQ(c.stored(state().karaoke), c.value);
        // This also protects the next step: a message left here would be taken by TakeValue in
        // place of the getter's answer.
        EXPECT_EQ(mainWnd.Size(), 0u);  // the acknowledgement posts nothing
        EXPECT_TRUE(c.get(*device));
        // The table's sub number is the wParam of the posted value, so it has to match the getter
        // in the same row.
        EXPECT_EQ(TakeValue(mainWnd, WM_KTV_VALUE, c.sub), c.value);
    }
}

TEST_F(SimRoundTrip, QueuedSettersReachTheProcessorThroughTheWorker) {
    // The queue must be enabled before the three setters, which pass false and return without
    // waiting for the processor.
    device->EnableCmdQueue();
    device->KTV_Mic_Vol_Ctrl(21, false);
    device->Set_Power_Off_Time(700, false);
    device->Input_Ch_Threshold_Ctrl(-100, false);
    // Each setter is answered once, so three replies mean that all three commands were handled.
    // Reading the state sooner would race with the worker thread.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return vp.RepliesSent() >= 3; }, kLongWaitMs));
    EXPECT_EQ(state().karaoke.micVolume, 21);
    EXPECT_EQ(state().powerOffDelayMs, 700);
    EXPECT_EQ(state().inputThreshold, -100);
}

// --- input channels ---

TEST_F(SimRoundTrip, InputTrimMuteAndPhase) {
    // An array holds one value per channel of its range, starting at the first: mute[0] goes to
    // channel 4 and mute[1] to channel 5. Its size must match the range passed with it.
    const std::uint8_t trim[2] = {3, 4}, mute[2] = {1, 0}, phase[1] = {1};
    device->Input_Trim_Ctrl(0, 0, 0, 1, trim, true);
    device->Mute_Input_Ch_Ctrl(0, 0, 4, 5, mute, true);
    device->Input_Phase_Ctrl(0, 0, 2, 2, phase, true);
    // One snapshot serves the five checks, so they all describe the same moment.
    const auto s = state();
    EXPECT_EQ(s.live.inputs[0].trim, 3);
    EXPECT_EQ(s.live.inputs[1].trim, 4);
    EXPECT_EQ(s.live.inputs[4].mute, 1);
    EXPECT_EQ(s.live.inputs[5].mute, 0);
    EXPECT_EQ(s.live.inputs[2].phase, 1);
    // Empties the main queue so that the next record taken comes from the getter.
    while (mainWnd.TryTake()) {
    }

    EXPECT_TRUE(device->Get_Input_Trim(0, 0, 0, 1));
    auto r = TakeRecord<DspInputRangeRecord>(mainWnd);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->wParam, DSP_SUB_INPUT_TRIM);
    // The third value belongs to channel 2, which was not asked for, and must be zero.
    EXPECT_EQ(Bytes(r->record->values, r->record->values + 3), (Bytes{3, 4, 0}));
    EXPECT_TRUE(device->Get_Mute_Input_Ch(0, 0, 4, 5));
    r = TakeRecord<DspInputRangeRecord>(mainWnd);
    ASSERT_TRUE(r);
    // The values are indexed by the channel's own number, so channel 4 is at index 4 although the
    // request began there.
    EXPECT_EQ(r->record->values[4], 1);
    EXPECT_TRUE(device->Get_Input_Phase(0, 0, 2, 2));
    // Phase comes back as one record per channel, unlike trim and mute, which return a whole range
    // in one record.
    auto ph = TakeRecord<DspChannelRecord>(mainWnd);
    ASSERT_TRUE(ph);
    EXPECT_EQ(ph->record->ch, 2);
    EXPECT_EQ(ph->record->value.b[0], 1);
}

TEST_F(SimRoundTrip, InputEqualiser) {
    const std::int32_t freq[2] = {1000, 63};
    const float q[2] = {5.8f, 0.7f};
    const float gain[2] = {-3.5f, 12.0f};
    device->Input_EQ_Ctrl(0, 0, 1, 3, 4, freq, q, gain, true);
    const auto band3 = state().live.inputs[1].bands[3];
    EXPECT_EQ(band3.freqHz, 1000);
    // The processor keeps whole numbers: q 5.8 becomes 580 hundredths. The gain is stored in
    // tenths with 18 added, so -3.5 gives 14.5 * 10 = 145 and 12.0 gives 30 * 10 = 300.
    EXPECT_EQ(band3.qHundredths, 580);
    EXPECT_EQ(band3.gain18Tenths, 145);
    EXPECT_EQ(state().live.inputs[1].bands[4].gain18Tenths, 300);
    while (mainWnd.TryTake()) {
    }
    EXPECT_TRUE(device->Get_Input_EQ(0, 0, 1, 3, 4));
    auto e = TakeRecord<DspEqRecord>(mainWnd);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->wParam, DSP_SUB_INPUT_EQ);
    EXPECT_EQ(e->record->band, 3);
    EXPECT_EQ(e->record->freq, 1000);
    EXPECT_FLOAT_EQ(e->record->q, 5.8f);
    EXPECT_FLOAT_EQ(e->record->gain, -3.5f);
    // The getter posts one record per band, in band order, so the second one is band 4.
    e = TakeRecord<DspEqRecord>(mainWnd);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->record->freq, 63);
    EXPECT_FLOAT_EQ(e->record->q, 0.7f);
    EXPECT_FLOAT_EQ(e->record->gain, 12.0f);
}

TEST_F(SimRoundTrip, InputMixLevelsThresholdAndNoise) {
    const std::uint8_t levels[2] = {10, 20};
    // The arguments 2 and 1 pick the first two indices of inputMixTrim, and 2 to 3 is the range of
    // the last one. The levels land at [2][1][2] and [2][1][3].
    device->Input_Mix_Trim_Ctrl(0, 2, 1, 2, 3, levels, true);
    EXPECT_EQ(state().live.inputMixTrim[2][1][2], 10);
    EXPECT_EQ(state().live.inputMixTrim[2][1][3], 20);
    device->Input_Ch_Threshold_Ctrl(-60, true);
    EXPECT_EQ(state().inputThreshold, -60);
    while (mainWnd.TryTake()) {
    }

    EXPECT_TRUE(device->Get_Input_Mix_CH_Trim(0, 2, 1, 2, 3));
    auto t = TakeRecord<DspInputMixTrimRecord>(mainWnd);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->record->in_ch, 1);
    // The record is indexed by channel number, so the two levels sit at 2 and 3 and not at the
    // start.
    EXPECT_EQ(Bytes(t->record->trim + 2, t->record->trim + 4), (Bytes{10, 20}));
    EXPECT_TRUE(device->Get_Input_Threshold(0, 0, true));
    EXPECT_EQ(TakeValue(mainWnd, WM_DSP_VALUE, DSP_SUB_INPUT_THRESHOLD), -60);

    // The noise is kept in tenths, so -595 must arrive as -59.5. It is posted to the noise window
    // and not to the main one.
    vp.EditState([](sim::ProcessorState& s) { s.inputNoiseTenths[0] = -595; });
    EXPECT_TRUE(device->Get_Input_Noise(0, 5, true));
    auto n = TakeRecord<DspInputNoiseRecord>(noiseWnd);
    ASSERT_TRUE(n);
    EXPECT_FLOAT_EQ(n->record->noise[0], -59.5f);
}

// --- calibration ---

TEST_F(SimRoundTrip, CalibrationRunWithItsDataAndApply) {
    device->IRC_Set_Test_Mic(1, true);
    device->IRC_Sel_Test_Module(0x3F, true);
    // Starts the run with command 1, a channel mask and an equaliser mode. The mask 0x0003 has
    // bits 0 and 1 set, so two channels are measured, and the totals after the loop depend on
    // that.
    device->IRC_Ctrl(1, 0x0003, 1, true);
    {
        const auto cal = state().calibration;
        EXPECT_EQ(cal.testMic, 1);
        EXPECT_EQ(cal.testModule, 0x3F);
        EXPECT_TRUE(cal.running);
        EXPECT_EQ(cal.channelMask, 0x0003);
        EXPECT_EQ(cal.eqMode, 1);
    }
    ASSERT_EQ(ircWnd.Size(), 0u);  // acknowledgements post nothing

    // Taken before polling begins, this copy is the reference for the spectra, equalisers and
    // distances read back below.
    const auto expected = state().calibration;
    int spectra = 0, equalisers = 0;
    WPARAM last = 0;
    // The limit of 100 polls turns a run that never ends into a failed check on the last status
    // instead of a hang.
    for (int poll = 0; poll < 100 && last != IRC_RET_TEST_DONE && last != IRC_RET_TEST_FAIL; ++poll) {
        ASSERT_TRUE(device->IRC_Get());
        auto m = ircWnd.TryTake();
        ASSERT_TRUE(m);
        ASSERT_EQ(m->msg, WM_IRC_VALUE);
        last = m->wParam;
        // This is a channel number just for the two update statuses handled below. For other
        // statuses lParam means something else, so ch must not be used outside those branches.
        const int ch = static_cast<int>(m->lParam);
        if (last == IRC_RET_SPEAKER_RTA_UPDATE) {
            for (int first = 0; first <= 117; first += 9) {
                // Points are fetched nine at a time. Thirteen requests cover 0 to 116, and the
                // last one stops at 120, since 117 + 8 = 125 would be past the last point. That
                // makes 13 * 9 + 4 = 121 points.
                const int end = first == 117 ? 120 : first + 8;
                ASSERT_TRUE(device->IRC_Get_Spectrum(static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(first),
                                                     static_cast<std::uint8_t>(end)));
            }
            for (int k = 0; k < kIrcSpectrumPoints; ++k) {
                auto p = TakeRecord<IrcSpectrumRecord>(ircWnd);
                ASSERT_TRUE(p);
                ASSERT_EQ(p->record->band, k);
                EXPECT_EQ(p->record->ch, ch);
                const auto& pt = expected.spectrum[ch][k];
                // The record holds a float while the processor counts in hundredths, so the
                // comparison allows for rounding.
                EXPECT_NEAR(p->record->freq, pt.freqHundredths / 100.0, 0.01);
                EXPECT_NEAR(p->record->gain, pt.gainHundredths / 100.0, 0.001);
            }
            ++spectra;
        } else if (last == IRC_RET_EQ_DATA_UPDATE) {
            // The eleven bands are fetched in two requests, six and then five. At six bytes a
            // band, the first reply carries 36 bytes of band data.
            ASSERT_TRUE(device->IRC_Get_EQ(static_cast<std::uint8_t>(ch), 0, 5));
            ASSERT_TRUE(device->IRC_Get_EQ(static_cast<std::uint8_t>(ch), 6, 10));
            for (int b = 0; b < kIrcEqBands; ++b) {
                auto p = TakeRecord<IrcEqRecord>(ircWnd);
                ASSERT_TRUE(p);
                ASSERT_EQ(p->record->band, b);
                EXPECT_EQ(p->record->freq, expected.eq[ch][b].freqHz);
                EXPECT_NEAR(p->record->q, expected.eq[ch][b].qHundredths / 100.0, 1e-4);
                // Reverses the stored form: tenths with 18 added, so 145 would read as 14.5 - 18 =
                // -3.5.
                EXPECT_NEAR(p->record->gain, expected.eq[ch][b].gain18Tenths / 10.0 - 18.0, 1e-4);
            }
            ++equalisers;
        }
        // Each poll must account for everything it caused. A leftover message would be taken as
        // the next status and throw off the polls after it.
        ASSERT_EQ(ircWnd.Size(), 0u);
    }
    // The loop also ends on failure or at the poll limit, so the status has to be checked before
    // the totals mean anything.
    EXPECT_EQ(last, IRC_RET_TEST_DONE);
    EXPECT_EQ(spectra, 2);
    EXPECT_EQ(equalisers, 2);

    ASSERT_TRUE(device->IRC_Get_Distance(0, 1));
    for (int ch = 0; ch < 2; ++ch) {
        auto p = TakeRecord<IrcChannelRecord>(ircWnd);
        ASSERT_TRUE(p);
        EXPECT_FLOAT_EQ(p->record->value.asFloat, expected.distanceHundredths[ch] / 100.0f);
    }

    device->IRC_Ctrl(2, 0x0003, 1, true);  // apply
    EXPECT_EQ(state().calibration.lastCommand, 2);
    // Applying copies the calculated equaliser into the live outputs; the first band of output 0
    // stands for the rest.
    EXPECT_EQ(state().live.outputs[0].bands[0].freqHz, expected.eq[0][0].freqHz);
}

TEST_F(SimRoundTrip, CalibrationFailureReportsItsReason) {
    // The failure is planned before the run starts, with the reason that should come back.
    vp.EditState([](sim::ProcessorState& s) {
        s.calibration.failRun = true;
        s.calibration.failWith = IRC_FAIL_NO_MIC;
    });
    device->IRC_Ctrl(1, 0x00FF, 0, true);
    WPARAM status = 0;
    LPARAM value = 0;
    // The last status and value are kept outside the loop, so they still hold the failure message
    // when it ends. If no failure came within 20 polls, the first check below reports it.
    for (int poll = 0; poll < 20 && status != IRC_RET_TEST_FAIL; ++poll) {
        ASSERT_TRUE(device->IRC_Get());
        auto m = ircWnd.TryTake();
        ASSERT_TRUE(m);
        status = m->wParam;
        value = m->lParam;
    }
    EXPECT_EQ(status, IRC_RET_TEST_FAIL);
    // For a failed run the posted value is the reason and not the progress.
    EXPECT_EQ(value, IRC_FAIL_NO_MIC);
    // Command 3 ends the run, and the processor must no longer count it as running.
    device->IRC_Ctrl(3, 0x00FF, 0, true);  // cancel
    EXPECT_FALSE(state().calibration.running);
}

}  // namespace
