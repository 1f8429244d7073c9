// The scene, system, karaoke, calibration and input-channel builders: the exact report each
// writes, the read that follows it, its log line, queued mode, and the arguments refused
// because they would not fit one report.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "device/dsp_device.h"
#include "link_test_support.h"
#include "mcu_test_support.h"
#include "platform/clock.h"

namespace {

using link_test::Contains;
using link_test::LogCapture;
using link_test::TestDevice;
using mcu_test::Bytes;
using mcu_test::ParseReport;
using mcu_test::RecordingHid;

// Drives the command methods of DspDevice against a recording HID backend and compares what the
// backend saw with literal expectations. A call goes through the device into the fixture's fake,
// which keeps the written reports and the time-outs of the reads; ParseReport then splits a report
// into group, sub, op and payload. The tables hold lambdas, so one loop can run calls with quite
// different arguments. The fake is shared by all steps of a test, so it has to be cleared before
// each command whose traffic is counted. Log checks open a capture first and read it once the call
// is back.
constexpr int kNoRead = -1;
constexpr DWORD kLongWaitMs = 60000;

// Gives each test an open device on the fake backend, with the clock replaced for as long as the
// fixture lives. The backend is a process-wide setting here, so it is set in the constructor and
// taken back in the destructor.
class Builders : public ::testing::Test {
protected:
    // The body runs after all members are constructed, so the address handed to SetBackend is that
    // of a finished fake. The device does not exist yet; SetUp makes it once the backend is in
    // place.
    Builders() : clock(50.0), scopedClock(&clock) { hid::SetBackend(&fake); }
    ~Builders() override {
        // The device goes first, while its backend is still set and the fake is still alive. Left
        // to the member destructors, it would be torn down only after SetBackend(nullptr).
        device.reset();
        hid::SetBackend(nullptr);
    }
    void SetUp() override {
        // The reply rule comes before OpenHIDDevice, so that anything the opening sends already
        // finds a device that answers.
        fake.SetReplyRule(testing_hid::AckEverything);
        device = std::make_unique<TestDevice>();
        device->SetModelConfig(62, 8, 6, 0, false);
        device->OpenHIDDevice();
        ASSERT_TRUE(device->IsOpen());
        // Drops the traffic recorded so far. The tests count reports and reads from zero, and one
        // left over from the opening would break a check for exactly one.
        fake.Clear();
    }

    // The order of these members matters: scopedClock takes the address of clock when it is
    // constructed, so clock must stand before it. Destruction runs the other way, so the replaced
    // clock is taken back before the clock object itself goes.
    platform::ScaledClock clock;
    platform::ScopedClock scopedClock;
    RecordingHid fake;
    std::unique_ptr<TestDevice> device;
};

// One command and all that it must cause on the link. The payload is what follows group, sub and
// op in the report, so a command without arguments has an empty one.
struct Row {
    const char* name;
    // Runs inside RunRows, while the calling test is still on the stack, so a row may capture the
    // test's local arrays by reference.
    std::function<void(DspDevice&)> call;
    std::uint8_t group, sub, op;
    Bytes payload;
    int timeoutMs;  // the reply read's time-out, kNoRead when none follows
};

// Runs each row on a cleared fake and expects exactly one report from it. The record is read
// straight after the call, with no wait, so a row must use a command that is written before the
// call returns; builders with a final mode flag are therefore given true. A failed ASSERT leaves
// this function only: the remaining rows are skipped, but the calling test goes on after it.
void RunRows(RecordingHid& fake, DspDevice& device, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fake.Clear();
        row.call(device);
        auto written = fake.Written();
        // Has to stop the function when it fails, since the next line takes the first element of
        // what may be an empty list.
        ASSERT_EQ(written.size(), 1u);
        auto f = ParseReport(written[0]);
        EXPECT_EQ(f.group, row.group);
        EXPECT_EQ(f.sub, row.sub);
        EXPECT_EQ(f.op, row.op);
        EXPECT_EQ(f.payload, row.payload);
        // The whole list of time-outs is compared, so a second read fails the row just as a wrong
        // time-out does.
        if (row.timeoutMs == kNoRead)
            EXPECT_TRUE(fake.Timeouts().empty());
        else
            EXPECT_EQ(fake.Timeouts(), std::vector<int>{row.timeoutMs});
    }
}

// The array has 17 elements with its terminator. Users must pass the length 16 or copy up to
// kName16 + 16, otherwise a zero byte joins the name.
const char kName16[] = "ABCDEFGHIJKLMNOP";  // 16 bytes, the terminator not sent

// Multi-byte numbers go high byte first: the flash address 0x01020304 becomes 1, 2, 3, 4, followed
// by the length 3 and the block 9, 8, 7. SetSceneProfile likewise sends scene 2, start 0x0102 as
// 1, 2, length 2 and then the data. Saving, loading, deleting and both profile commands wait 20000
// ms, the others 10000, and the flash data block is not followed by a read.
TEST_F(Builders, SceneCommandsWriteTheirPayloadAndWaitAsLongAsTheirKind) {
    const std::uint8_t block[3] = {9, 8, 7};
    const std::uint8_t profile[2] = {1, 2};
    Bytes name(kName16, kName16 + 16);
    // The scene number 3 and the length 0x10, which is 16, come before the characters, so the
    // expected payload is 18 bytes long.
    Bytes nameCmd = {0x03, 0x10};
    nameCmd.insert(nameCmd.end(), name.begin(), name.end());
    RunRows(fake, *device,
            {
                {"Flash_Upg_Start_Ctrl", [](DspDevice& d) { d.Flash_Upg_Start_Ctrl(1, 2, 3, 4); }, 2,
                 SCENE_SUB_FLASH_UPG_START, OP_SET, {1, 2, 3, 4}, 10000},
                {"Flash_Upg_Data_Ctrl", [&](DspDevice& d) { d.Flash_Upg_Data_Ctrl(0x01020304, block, 3); }, 2,
                 SCENE_SUB_FLASH_UPG_DATA, OP_SET, {1, 2, 3, 4, 3, 9, 8, 7}, kNoRead},
                {"SaveScene", [](DspDevice& d) { d.SaveScene(5, 1); }, 2, SCENE_SUB_SAVE, OP_SET, {5, 1}, 20000},
                {"ReadScene", [](DspDevice& d) { d.ReadScene(4, 0xFF); }, 2, SCENE_SUB_LOAD, OP_SET, {4, 0xFF}, 20000},
                {"DeleteScene", [](DspDevice& d) { d.DeleteScene(7); }, 2, SCENE_SUB_DELETE, OP_SET, {7}, 20000},
                {"SetSceneName", [](DspDevice& d) { d.SetSceneName(3, kName16, 16); }, 2, SCENE_SUB_NAME, OP_SET,
                 nameCmd, 10000},
                {"Get_Scene_Name", [](DspDevice& d) { d.Get_Scene_Name(2); }, 2, SCENE_SUB_NAME, OP_GET, {2}, 10000},
                {"SetSceneProfile", [&](DspDevice& d) { d.SetSceneProfile(2, 0x0102, profile, 2); }, 2,
                 SCENE_SUB_PROFILE, OP_SET, {2, 1, 2, 2, 1, 2}, 20000},
                {"GetSceneProfile", [](DspDevice& d) { d.GetSceneProfile(2, 0x0304, 9); }, 2, SCENE_SUB_PROFILE, OP_GET,
                 {2, 3, 4, 9}, 20000},
                {"Get_Scene_0D", [](DspDevice& d) { d.Get_Scene_0D(6); }, 2, SCENE_SUB_0D, OP_GET, {6}, 10000},
                {"Get_Current_Scene", [](DspDevice& d) { d.Get_Current_Scene(); }, 2, SCENE_SUB_CURRENT, OP_GET, {},
                 10000},
                {"Get_Scene_Valid", [](DspDevice& d) { d.Get_Scene_Valid(); }, 2, SCENE_SUB_VALID, OP_GET, {}, 10000},
            });
}

// SetPWD sends two strings, each with its length in front, so the four characters 1234 and the two
// of ab make 1 + 4 + 1 + 2 = 8 bytes. The power-off time 1000 is 0x03E8 and goes out as 03 E8. The
// time-outs differ on purpose in this table: 500 ms for the two version queries and the power-off
// time query, 30000 for the factory reset, no read for PC_Connect, and 10000 for the rest.
TEST_F(Builders, MicrocontrollerCommandsWriteTheirPayloadAndWaitAsLongAsTheirKind) {
    RunRows(fake, *device,
            {
                {"MCU_Enter_Upg_Mode", [](DspDevice& d) { d.MCU_Enter_Upg_Mode(); }, 3, MCU_SUB_ENTER_UPG_MODE, OP_SET,
                 {}, 10000},
                {"MCU_Upg_Start_Ctrl", [](DspDevice& d) { d.MCU_Upg_Start_Ctrl(5, 6, 7, 8); }, 3, MCU_SUB_UPG_START,
                 OP_SET, {5, 6, 7, 8}, 10000},
                {"Hand_Connect", [](DspDevice& d) { d.Hand_Connect(); }, 3, MCU_SUB_HANDSHAKE, OP_SET, {}, 10000},
                {"Get_Flash_Version", [](DspDevice& d) { d.Get_Flash_Version(); }, 3, MCU_SUB_FLASH_VERSION, OP_GET, {},
                 500},
                {"Get_Bootloader_Version", [](DspDevice& d) { d.Get_Bootloader_Version(); }, 3,
                 MCU_SUB_BOOTLOADER_VERSION, OP_GET, {}, 500},
                {"SetPWD", [](DspDevice& d) { d.SetPWD("1234", 4, "ab", 2); }, 3, MCU_SUB_PASSWORD, OP_SET,
                 {4, '1', '2', '3', '4', 2, 'a', 'b'}, 10000},
                {"Get_PWD", [](DspDevice& d) { d.Get_PWD(); }, 3, MCU_SUB_PASSWORD, OP_GET, {}, 10000},
                {"PC_Connect", [](DspDevice& d) { d.PC_Connect(1); }, 3, MCU_SUB_PC_CONNECT, OP_SET, {1}, kNoRead},
                {"Get_MCU_41", [](DspDevice& d) { d.Get_MCU_41(true); }, 3, MCU_SUB_41, OP_GET, {}, 10000},
                {"MCU_Reboot_Ctrl", [](DspDevice& d) { d.MCU_Reboot_Ctrl(); }, 3, MCU_SUB_REBOOT, OP_SET, {}, 10000},
                {"MCU_Factory_Default_Ctrl", [](DspDevice& d) { d.MCU_Factory_Default_Ctrl(); }, 3,
                 MCU_SUB_FACTORY_DEFAULT, OP_SET, {}, 30000},
                {"Set_Power_Off_Time", [](DspDevice& d) { d.Set_Power_Off_Time(1000, true); }, 3,
                 MCU_SUB_POWER_OFF_TIME, OP_SET, {0x03, 0xE8}, 10000},
                {"Get_Delay_Power_Off_Time", [](DspDevice& d) { d.Get_Delay_Power_Off_Time(); }, 3,
                 MCU_SUB_POWER_OFF_TIME, OP_GET, {}, 500},
                {"MCU_BL_Enter_Upg_Mode", [](DspDevice& d) { d.MCU_BL_Enter_Upg_Mode(); }, 3, MCU_SUB_BL_ENTER_UPG_MODE,
                 OP_SET, {}, 10000},
                {"MCU_BL_Upg_Start_Ctrl", [](DspDevice& d) { d.MCU_BL_Upg_Start_Ctrl(9, 8, 7, 6); }, 3,
                 MCU_SUB_BL_UPG_START, OP_SET, {9, 8, 7, 6}, 10000},
            });
}

// The echo delay 300 is 0x012C and needs the two bytes 01 2C; a single byte would keep only 2C,
// which is 44. The bass gain 0xFD must arrive unchanged, which shows that the builder does not
// limit it to small values. The queries carry no payload and differ from their setters by op
// alone, as both use the same sub.
TEST_F(Builders, KaraokeCommandsCarryOneByteEchoDelayTwo) {
    RunRows(fake, *device,
            {
                {"KTV_Mic_Vol_Ctrl", [](DspDevice& d) { d.KTV_Mic_Vol_Ctrl(33, true); }, 7, KTV_SUB_MIC_VOL, OP_SET,
                 {33}, 10000},
                {"KTV_Music_Vol_Ctrl", [](DspDevice& d) { d.KTV_Music_Vol_Ctrl(44, true); }, 7, KTV_SUB_MUSIC_VOL,
                 OP_SET, {44}, 10000},
                {"KTV_Howling_Ctrl", [](DspDevice& d) { d.KTV_Howling_Ctrl(1, true); }, 7, KTV_SUB_HOWLING, OP_SET, {1},
                 10000},
                {"KTV_Echo_Level_Ctrl", [](DspDevice& d) { d.KTV_Echo_Level_Ctrl(5, true); }, 7, KTV_SUB_ECHO_LEVEL,
                 OP_SET, {5}, 10000},
                {"KTV_Echo_Delay_Ctrl", [](DspDevice& d) { d.KTV_Echo_Delay_Ctrl(300, true); }, 7, KTV_SUB_ECHO_DELAY,
                 OP_SET, {0x01, 0x2C}, 10000},
                {"KTV_Reverb_Level_Ctrl", [](DspDevice& d) { d.KTV_Reverb_Level_Ctrl(6, true); }, 7,
                 KTV_SUB_REVERB_LEVEL, OP_SET, {6}, 10000},
                {"KTV_Reverb_Time_Ctrl", [](DspDevice& d) { d.KTV_Reverb_Time_Ctrl(7, true); }, 7, KTV_SUB_REVERB_TIME,
                 OP_SET, {7}, 10000},
                {"KTV_Voice_Changer_Ctrl", [](DspDevice& d) { d.KTV_Voice_Changer_Ctrl(8, true); }, 7,
                 KTV_SUB_VOICE_CHANGER, OP_SET, {8}, 10000},
                {"KTV_Bass_Gain_Ctrl", [](DspDevice& d) { d.KTV_Bass_Gain_Ctrl(0xFD, true); }, 7, KTV_SUB_BASS_GAIN,
                 OP_SET, {0xFD}, 10000},
                {"KTV_Treble_Gain_Ctrl", [](DspDevice& d) { d.KTV_Treble_Gain_Ctrl(3, true); }, 7, KTV_SUB_TREBLE_GAIN,
                 OP_SET, {3}, 10000},
                {"Get_KTV_Mic_Vol", [](DspDevice& d) { d.Get_KTV_Mic_Vol(); }, 7, KTV_SUB_MIC_VOL, OP_GET, {}, 10000},
                {"Get_KTV_Music_Vol", [](DspDevice& d) { d.Get_KTV_Music_Vol(); }, 7, KTV_SUB_MUSIC_VOL, OP_GET, {},
                 10000},
                {"Get_KTV_Howling", [](DspDevice& d) { d.Get_KTV_Howling(); }, 7, KTV_SUB_HOWLING, OP_GET, {}, 10000},
                {"Get_KTV_Echo_Level", [](DspDevice& d) { d.Get_KTV_Echo_Level(); }, 7, KTV_SUB_ECHO_LEVEL, OP_GET, {},
                 10000},
                {"Get_KTV_Echo_Delay", [](DspDevice& d) { d.Get_KTV_Echo_Delay(); }, 7, KTV_SUB_ECHO_DELAY, OP_GET, {},
                 10000},
                {"Get_KTV_Reverb_Level", [](DspDevice& d) { d.Get_KTV_Reverb_Level(); }, 7, KTV_SUB_REVERB_LEVEL,
                 OP_GET, {}, 10000},
                {"Get_KTV_Reverb_Time", [](DspDevice& d) { d.Get_KTV_Reverb_Time(); }, 7, KTV_SUB_REVERB_TIME, OP_GET,
                 {}, 10000},
                {"Get_KTV_Voice_Changer", [](DspDevice& d) { d.Get_KTV_Voice_Changer(); }, 7, KTV_SUB_VOICE_CHANGER,
                 OP_GET, {}, 10000},
                {"Get_KTV_Bass_Gain", [](DspDevice& d) { d.Get_KTV_Bass_Gain(); }, 7, KTV_SUB_BASS_GAIN, OP_GET, {},
                 10000},
                {"Get_KTV_Treble_Gain", [](DspDevice& d) { d.Get_KTV_Treble_Gain(); }, 7, KTV_SUB_TREBLE_GAIN, OP_GET,
                 {}, 10000},
            });
}

// The channel mask of IRC_Ctrl takes two bytes, high byte first. The first row's 0x00FF shows that
// a zero high byte is still sent, and 0x0102 in the second would show swapped bytes. The queries
// send their arguments in call order; for IRC_Get_EQ that is the channel 2, then the bands 6 to
// 10.
TEST_F(Builders, CalibrationCommands) {
    RunRows(fake, *device,
            {
                {"IRC_Ctrl", [](DspDevice& d) { d.IRC_Ctrl(1, 0x00FF, 0, true); }, 1, IRC_SUB_STATUS, OP_SET,
                 {1, 0x00, 0xFF, 0}, 10000},
                {"IRC_Ctrl apply", [](DspDevice& d) { d.IRC_Ctrl(2, 0x0102, 3, true); }, 1, IRC_SUB_STATUS, OP_SET,
                 {2, 0x01, 0x02, 3}, 10000},
                {"IRC_Get", [](DspDevice& d) { d.IRC_Get(); }, 1, IRC_SUB_STATUS, OP_GET, {}, 10000},
                {"IRC_Get_Distance", [](DspDevice& d) { d.IRC_Get_Distance(0, 7); }, 1, IRC_SUB_DISTANCE, OP_GET,
                 {0, 7}, 10000},
                {"IRC_Get_Trim", [](DspDevice& d) { d.IRC_Get_Trim(1, 2); }, 1, IRC_SUB_TRIM, OP_GET, {1, 2}, 10000},
                {"IRC_Get_EQ", [](DspDevice& d) { d.IRC_Get_EQ(2, 6, 10); }, 1, IRC_SUB_EQ, OP_GET, {2, 6, 10}, 10000},
                {"IRC_Get_Spk_Size", [](DspDevice& d) { d.IRC_Get_Spk_Size(3, 4); }, 1, IRC_SUB_SPK_SIZE, OP_GET,
                 {3, 4}, 10000},
                {"IRC_Get_Spk_Phase", [](DspDevice& d) { d.IRC_Get_Spk_Phase(0, 0); }, 1, IRC_SUB_SPK_PHASE, OP_GET,
                 {0, 0}, 10000},
                {"IRC_Get_Spk_Level", [](DspDevice& d) { d.IRC_Get_Spk_Level(5, 6); }, 1, IRC_SUB_SPK_LEVEL, OP_GET,
                 {5, 6}, 10000},
                {"IRC_Get_Spectrum", [](DspDevice& d) { d.IRC_Get_Spectrum(1, 117, 120); }, 1, IRC_SUB_SPECTRUM, OP_GET,
                 {1, 117, 120}, 10000},
                {"IRC_Get_Noise_Level", [](DspDevice& d) { d.IRC_Get_Noise_Level(0, 7); }, 1, IRC_SUB_NOISE_LEVEL,
                 OP_GET, {0, 7}, 10000},
                {"IRC_Get_RTA", [](DspDevice& d) { d.IRC_Get_RTA(); }, 1, IRC_SUB_RTA, OP_GET, {}, 10000},
                {"IRC_Set_Test_Mic", [](DspDevice& d) { d.IRC_Set_Test_Mic(1, true); }, 1, IRC_SUB_TEST_MIC, OP_SET,
                 {1}, 10000},
                {"IRC_Sel_Test_Module", [](DspDevice& d) { d.IRC_Sel_Test_Module(0x3F, true); }, 1, IRC_SUB_TEST_MODULE,
                 OP_SET, {0x3F}, 10000},
            });
}

// The value arrays are read from their start, not by channel number: for channels 2 to 3 the trim
// takes two[0] and two[1], giving 5, 6 after the range. A range of one channel, 5 to 5, sends one
// value, and a backward range, 3 to 2, sends its four leading bytes and no values. The threshold
// -60 goes out as one two's complement byte, 256 - 60 = 196 = 0xC4.
TEST_F(Builders, InputChannelCommands) {
    const std::uint8_t two[2] = {5, 6};
    const std::int32_t freq[2] = {1000, 63};
    const float q[2] = {5.8f, 0.7f};
    const float gain[2] = {-3.5f, 12.0f};
    RunRows(fake, *device,
            {
                {"Input_Trim_Ctrl", [&](DspDevice& d) { d.Input_Trim_Ctrl(0, 1, 2, 3, two, true); }, 1,
                 DSP_SUB_INPUT_TRIM, OP_SET, {0, 1, 2, 3, 5, 6}, 10000},
                {"Input_Trim_Ctrl backwards", [&](DspDevice& d) { d.Input_Trim_Ctrl(0, 1, 3, 2, two, true); }, 1,
                 DSP_SUB_INPUT_TRIM, OP_SET, {0, 1, 3, 2}, 10000},
                {"Mute_Input_Ch_Ctrl", [&](DspDevice& d) { d.Mute_Input_Ch_Ctrl(4, 0, 0, 1, two, true); }, 1,
                 DSP_SUB_INPUT_MUTE, OP_SET, {4, 0, 0, 1, 5, 6}, 10000},
                {"Input_Phase_Ctrl", [&](DspDevice& d) { d.Input_Phase_Ctrl(0, 0, 5, 5, two, true); }, 1,
                 DSP_SUB_INPUT_PHASE, OP_SET, {0, 0, 5, 5, 5}, 10000},
                {"Get_Input_Trim", [](DspDevice& d) { d.Get_Input_Trim(1, 2, 0, 5); }, 1, DSP_SUB_INPUT_TRIM, OP_GET,
                 {1, 2, 0, 5}, 10000},
                {"Get_Mute_Input_Ch", [](DspDevice& d) { d.Get_Mute_Input_Ch(1, 2, 0, 5); }, 1, DSP_SUB_INPUT_MUTE,
                 OP_GET, {1, 2, 0, 5}, 10000},
                {"Get_Input_Phase", [](DspDevice& d) { d.Get_Input_Phase(1, 2, 0, 5); }, 1, DSP_SUB_INPUT_PHASE, OP_GET,
                 {1, 2, 0, 5}, 10000},
                // Bands 3 and 4: 1000 Hz, Q 5.8, -3.5 dB (gain + 18 = 14.5); 63 Hz, Q 0.7, +12 dB.
                {"Input_EQ_Ctrl", [&](DspDevice& d) { d.Input_EQ_Ctrl(0, 0, 1, 3, 4, freq, q, gain, true); }, 1,
                 DSP_SUB_INPUT_EQ, OP_SET, {0, 0, 1, 3, 4, 0x03, 0xE8, 5, 8, 14, 5, 0x00, 0x3F, 0, 7, 30, 0}, 10000},
                {"Get_Input_EQ", [](DspDevice& d) { d.Get_Input_EQ(0, 0, 1, 3, 4); }, 1, DSP_SUB_INPUT_EQ, OP_GET,
                 {0, 0, 1, 3, 4}, 10000},
                {"Input_Mix_Trim_Ctrl", [&](DspDevice& d) { d.Input_Mix_Trim_Ctrl(0, 5, 1, 2, 3, two, true); }, 1,
                 DSP_SUB_INPUT_MIX_TRIM, OP_SET, {0, 5, 1, 2, 3, 5, 6}, 10000},
                {"Get_Input_Mix_CH_Trim", [](DspDevice& d) { d.Get_Input_Mix_CH_Trim(0, 5, 1, 0, 7); }, 1,
                 DSP_SUB_INPUT_MIX_TRIM, OP_GET, {0, 5, 1, 0, 7}, 10000},
                {"Input_Ch_Threshold_Ctrl", [](DspDevice& d) { d.Input_Ch_Threshold_Ctrl(-60, true); }, 1,
                 DSP_SUB_INPUT_THRESHOLD, OP_SET, {0xC4}, 10000},
                {"Get_Input_Threshold", [](DspDevice& d) { d.Get_Input_Threshold(0, 2, true); }, 1,
                 DSP_SUB_INPUT_THRESHOLD, OP_GET, {0, 2}, 10000},
                {"Get_Input_Noise", [](DspDevice& d) { d.Get_Input_Noise(0, 5, true); }, 1, DSP_SUB_INPUT_NOISE, OP_GET,
                 {0, 5}, 10000},
                {"Input_Mix_Trim_Out_Ctrl", [&](DspDevice& d) { d.Input_Mix_Trim_Out_Ctrl(0, 5, 1, 2, 6, two, true); },
                 1, DSP_SUB_INPUT_MIX_TRIM_OUT, OP_SET, {0, 5, 1, 2, 6, 5, 6}, 10000},
            });
}

// Values at the edges of their wire forms: truncation toward zero, the tenths digits, the
// offset of 18 dB.
TEST_F(Builders, InputEqualiserEncodesQAndGainDigits) {
    // The digits after the first tenth are dropped, so Q 12.34 gives 12 and 3. The gains -18 and
    // 12 become 0 and 30 once the offset is added, which keeps the sent number from going
    // negative. Rounding instead of truncating would turn 17.95 into 18 and 0, and the fourth case
    // would fail.
    const struct {
        float q, gain;
        Bytes qGain;  // Q integer, Q tenths, gain+18 integer, gain+18 tenths
    } cases[] = {
        {5.8f, 0.0f, {5, 8, 18, 0}},
        {0.5f, -18.0f, {0, 5, 0, 0}},
        {12.34f, 12.0f, {12, 3, 30, 0}},
        {1.0f, -0.05f, {1, 0, 17, 9}},  // 17.95: truncated
        {25.6f, 2.5f, {25, 0, 20, 5}},  // Q x 10 = 256, reduced to its low byte: 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.q);
        fake.Clear();
        // The range is band 0 to 0, so the builder needs one element from each array, and the
        // address of a single variable is enough.
        const std::int32_t f = 20;
        device->Input_EQ_Ctrl(0, 0, 0, 0, 0, &f, &c.q, &c.gain, true);
        auto written = fake.Written();
        ASSERT_EQ(written.size(), 1u);
        auto frame = ParseReport(written[0]);
        // One band makes 5 leading bytes, 2 for the frequency and 4 for Q and gain, 11 in all. The
        // check must stop the test on failure, because the next line starts copying at byte 7.
        ASSERT_EQ(frame.payload.size(), 11u);
        EXPECT_EQ(Bytes(frame.payload.begin() + 7, frame.payload.end()), c.qGain);
    }
}

// Each command is tried on both sides of its own limit: the refused call is past it, and the
// accepted one is the largest that fits. The limits are not the same for all. An equaliser range
// of 8 bands takes 5 + 8 x 6 = 53 bytes, and a ninth would need 59. A trim for channels 0 to 35
// takes 4 + 36 = 40, a scene name 2 + 28 = 30, a profile 4 + 53 = 57, a flash block 5 + 50 = 55,
// and the two password strings 1 + 30 + 1 + 8 = 40.
TEST_F(Builders, ArgumentsThatWouldOverflowTheReportAreRefused) {
    // These need to cover the accepted calls, of which the profile reads the most with 53 bytes.
    // The refused phase range 0 to 255 would need 256 values, more than the array has, so that row
    // depends on being refused before the values are read.
    const std::uint8_t bytes[64] = {};
    const std::int32_t freq[16] = {};
    const float values[16] = {};
    // The lambdas capture the arrays above by reference. largestPayload counts the payload of the
    // accepted call only, leading bytes included.
    const struct {
        const char* name;
        std::function<void(DspDevice&)> refused;
        std::function<void(DspDevice&)> largestAccepted;
        std::size_t largestPayload;
    } cases[] = {
        {"Input_EQ_Ctrl", [&](DspDevice& d) { d.Input_EQ_Ctrl(0, 0, 0, 0, 8, freq, values, values, true); },
         [&](DspDevice& d) { d.Input_EQ_Ctrl(0, 0, 0, 0, 7, freq, values, values, true); }, 53},
        {"Input_Trim_Ctrl", [&](DspDevice& d) { d.Input_Trim_Ctrl(0, 0, 0, 36, bytes, true); },
         [&](DspDevice& d) { d.Input_Trim_Ctrl(0, 0, 0, 35, bytes, true); }, 40},
        {"Mute_Input_Ch_Ctrl", [&](DspDevice& d) { d.Mute_Input_Ch_Ctrl(0, 0, 10, 46, bytes, true); },
         [&](DspDevice& d) { d.Mute_Input_Ch_Ctrl(0, 0, 10, 45, bytes, true); }, 40},
        {"Input_Phase_Ctrl", [&](DspDevice& d) { d.Input_Phase_Ctrl(0, 0, 0, 255, bytes, true); },
         [&](DspDevice& d) { d.Input_Phase_Ctrl(0, 0, 0, 35, bytes, true); }, 40},
        {"Input_Mix_Trim_Ctrl", [&](DspDevice& d) { d.Input_Mix_Trim_Ctrl(0, 0, 0, 0, 35, bytes, true); },
         [&](DspDevice& d) { d.Input_Mix_Trim_Ctrl(0, 0, 0, 0, 34, bytes, true); }, 40},
        {"Input_Mix_Trim_Out_Ctrl", [&](DspDevice& d) { d.Input_Mix_Trim_Out_Ctrl(0, 0, 0, 35, 0, bytes, true); },
         [&](DspDevice& d) { d.Input_Mix_Trim_Out_Ctrl(0, 0, 0, 34, 0, bytes, true); }, 40},
        {"SetSceneName", [&](DspDevice& d) { d.SetSceneName(1, reinterpret_cast<const char*>(bytes), 29); },
         [&](DspDevice& d) { d.SetSceneName(1, reinterpret_cast<const char*>(bytes), 28); }, 30},
        {"SetSceneProfile", [&](DspDevice& d) { d.SetSceneProfile(1, 0, bytes, 54); },
         [&](DspDevice& d) { d.SetSceneProfile(1, 0, bytes, 53); }, 57},
        {"Flash_Upg_Data_Ctrl", [&](DspDevice& d) { d.Flash_Upg_Data_Ctrl(0, bytes, 51); },
         [&](DspDevice& d) { d.Flash_Upg_Data_Ctrl(0, bytes, 50); }, 55},
        {"SetPWD", [&](DspDevice& d) { d.SetPWD("123456789012345678901234567890", 30, "123456789", 9); },
         [&](DspDevice& d) { d.SetPWD("123456789012345678901234567890", 30, "12345678", 8); }, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.Clear();
        {
            // The capture covers the refused call alone. Nothing may be written or read for it,
            // and the log must say so, which tells a refusal from a command that was merely lost.
            LogCapture log;
            c.refused(*device);
            EXPECT_TRUE(fake.Written().empty());
            EXPECT_TRUE(fake.Timeouts().empty());
            EXPECT_TRUE(Contains(log.Text(), L"refused"));
        }
        // Without this call a builder that refused everything would pass. The payload size also
        // shows that the data was sent whole and not shortened to fit.
        c.largestAccepted(*device);
        auto written = fake.Written();
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(ParseReport(written[0]).payload.size(), c.largestPayload);
    }
}

// Runs the same list twice, first with the queue off and then with it on; the false at the end of
// each call asks for queued sending. In the first pass the commands must vanish without a report.
// In the second the worker thread sends them, so the test has to wait for the traffic instead of
// reading it straight after the calls.
TEST_F(Builders, QueuedBuildersDropTheirCommandOutsideQueuedModeAndQueueItInside) {
    const std::uint8_t two[2] = {1, 2};
    const std::int32_t freq = 100;
    const float v = 1.0f;
    // The first and the last entry are checked by their sub at the end of the test, so adding a
    // command at either end means changing those checks too.
    const std::function<void(DspDevice&)> queued[] = {
        [](DspDevice& d) { d.Get_MCU_41(false); },
        [](DspDevice& d) { d.Set_Power_Off_Time(500, false); },
        [](DspDevice& d) { d.KTV_Mic_Vol_Ctrl(1, false); },
        [](DspDevice& d) { d.KTV_Echo_Delay_Ctrl(2, false); },
        [](DspDevice& d) { d.KTV_Treble_Gain_Ctrl(3, false); },
        [](DspDevice& d) { d.IRC_Ctrl(1, 3, 0, false); },
        [](DspDevice& d) { d.IRC_Set_Test_Mic(1, false); },
        [](DspDevice& d) { d.IRC_Sel_Test_Module(1, false); },
        [&](DspDevice& d) { d.Input_Trim_Ctrl(0, 0, 0, 1, two, false); },
        [&](DspDevice& d) { d.Mute_Input_Ch_Ctrl(0, 0, 0, 1, two, false); },
        [&](DspDevice& d) { d.Input_Phase_Ctrl(0, 0, 0, 1, two, false); },
        [&](DspDevice& d) { d.Input_EQ_Ctrl(0, 0, 0, 0, 0, &freq, &v, &v, false); },
        [&](DspDevice& d) { d.Input_Mix_Trim_Ctrl(0, 0, 0, 0, 1, two, false); },
        [](DspDevice& d) { d.Input_Ch_Threshold_Ctrl(-100, false); },
        [](DspDevice& d) { d.Get_Input_Threshold(0, 0, false); },
        [](DspDevice& d) { d.Get_Input_Noise(0, 5, false); },
        [&](DspDevice& d) { d.Input_Mix_Trim_Out_Ctrl(0, 0, 0, 1, 0, two, false); },
    };
    for (const auto& call : queued) call(*device);
    // A queued command would be sent by another thread, after the call has returned. The pause
    // gives it time to show up; without it the next check could pass too early.
    Sleep(50);
    EXPECT_TRUE(fake.Written().empty());

    device->EnableCmdQueue();
    for (const auto& call : queued) call(*device);
    // Taken from the array, so the expected number of reports follows the list when a command is
    // added.
    const std::size_t n = sizeof queued / sizeof queued[0];
    ASSERT_TRUE(fake.WaitForWrites(n, kLongWaitMs));
    // Each command's read comes after its write, so waiting for the writes alone could end before
    // the last read was recorded, and the loop below would miss its time-out.
    ASSERT_TRUE(fake.WaitForReads(static_cast<int>(n), kLongWaitMs));
    for (int t : fake.Timeouts()) EXPECT_EQ(t, 10000);  // the worker's read, whatever the command
    auto written = fake.Written();
    ASSERT_EQ(written.size(), n);
    // The first report comes from the first call and the last from the last call, as a first-in,
    // first-out queue must give.
    EXPECT_EQ(ParseReport(written[0]).sub, MCU_SUB_41);
    EXPECT_EQ(ParseReport(written[n - 1]).sub, DSP_SUB_INPUT_MIX_TRIM_OUT);
}

// Each line is compared with its exact punctuation and line end, down to the comma and space that
// close the mix trim lines. The trim builder writes one line for each channel, while the mix trim
// builders put all values on a single line. The name given as Car, a zero byte and two more bytes
// has the length 6 but is logged only up to the zero. The profile call passes a null pointer with
// length 0, so there is no data to read.
TEST_F(Builders, LogLines) {
    const std::uint8_t two[2] = {7, 9};
    const std::int32_t freq = 1000;
    const float q = 5.8f, gain = -3.5f;
    const struct {
        std::function<void(DspDevice&)> call;
        const wchar_t* line;
    } cases[] = {
        {[](DspDevice& d) { d.SaveScene(3, 0); }, L"SaveScene scene(3) immediately=0\n"},
        {[](DspDevice& d) { d.ReadScene(2, 255); }, L"ReadScene from scene(2) to scene(255)\n"},
        {[](DspDevice& d) { d.DeleteScene(4); }, L"DeleteScene scene(4)\n"},
        {[](DspDevice& d) { d.SetSceneName(3, kName16, 16); }, L"SetSceneName scene(3), len(16), (name)ABCDEFGHIJKLMNOP\n"},
        {[](DspDevice& d) { d.SetSceneName(3, "Car\0\xff\xff", 6); }, L"SetSceneName scene(3), len(6), (name)Car\n"},
        {[](DspDevice& d) { d.SetSceneProfile(5, 0, nullptr, 0); }, L"SetSceneProfile scene(5)\n"},
        {[](DspDevice& d) { d.GetSceneProfile(5, 300, 20); }, L"GetSceneProfile scene(5), start = 300, data_len = 20\n"},
        {[](DspDevice& d) { d.MCU_Enter_Upg_Mode(); }, L"MCU_Enter_Upg_Mode\n"},
        {[](DspDevice& d) { d.Hand_Connect(); }, L"Hand_Connect\n"},
        {[](DspDevice& d) { d.Get_Flash_Version(); }, L"Get_Flash_Version\n"},
        {[](DspDevice& d) { d.Get_Bootloader_Version(); }, L"Get_Bootloader_Version\n"},
        {[](DspDevice& d) { d.PC_Connect(1); }, L"PC_Connect = 1\n"},
        {[](DspDevice& d) { d.MCU_Reboot_Ctrl(); }, L"MCU_Reboot_Ctrl\n"},
        {[](DspDevice& d) { d.Set_Power_Off_Time(1000, true); }, L"Set_Power_Off_Time = 1000ms\n"},
        {[](DspDevice& d) { d.Get_Delay_Power_Off_Time(); }, L"Get_Delay_Power_Off_Time\n"},
        {[](DspDevice& d) { d.IRC_Ctrl(1, 0xFF, 2, true); }, L"IRC_Ctrl: on(1), ircch=0xff, irc_eqmode = 2, syncMode(1)\n"},
        {[](DspDevice& d) { d.IRC_Get(); }, L"IRC_Get\n"},
        {[](DspDevice& d) { d.IRC_Get_Distance(0, 7); }, L"IRC_Get_Distance from ch(0) to ch_end(7)\n"},
        {[](DspDevice& d) { d.IRC_Get_Noise_Level(1, 2); }, L"IRC_Get_Noise_Level from ch(1) to ch_end(2)\n"},
        {[](DspDevice& d) { d.IRC_Get_EQ(3, 0, 5); }, L"IRC_Get_EQ: from band(0) to band_end(5) @channel(3)\n"},
        {[](DspDevice& d) { d.IRC_Get_Spectrum(3, 9, 17); }, L"IRC_Get_Spectrum: from band(9) to band_end(17) @channel(3)\n"},
        {[](DspDevice& d) { d.IRC_Get_RTA(); }, L"IRC_Get_RTA\n"},
        {[](DspDevice& d) { d.IRC_Set_Test_Mic(1, true); }, L"IRC_Set_Test_Mic: on(1)\n"},
        {[](DspDevice& d) { d.IRC_Sel_Test_Module(0x3f, false); }, L"IRC_Sel_Test_Module: Module(0x3f), syncMode(0)\n"},
        {[&](DspDevice& d) { d.Input_Trim_Ctrl(1, 0, 2, 3, two, true); },
         L"Input_Trim_Ctrl: scene(1), channel(2), gain(7)\nInput_Trim_Ctrl: scene(1), channel(3), gain(9)\n"},
        {[&](DspDevice& d) { d.Mute_Input_Ch_Ctrl(1, 4, 2, 2, two, true); },
         L"Mute_Input_Ch_Ctrl: scene(1),source (4), channel(2), mute(7)\n"},
        {[&](DspDevice& d) { d.Input_Phase_Ctrl(1, 0, 0, 0, two, true); }, L"Input_Phase_Ctrl: scene(1), channel(0), phase(7)\n"},
        {[&](DspDevice& d) { d.Input_EQ_Ctrl(2, 0, 1, 4, 4, &freq, &q, &gain, true); },
         L"Input_EQ_Ctrl: gain(-3.500000) ,freqValue(1000) ,qValue(5.800000) @band(4) @ channel(1) @scene(2)\n"},
        {[&](DspDevice& d) { d.Input_Mix_Trim_Ctrl(0, 0, 1, 2, 3, two, true); },
         L"Input_Mix_Trim_Ctrl: scene(0), in_channel(1),in_ch(2)=trim(7), in_ch(3)=trim(9), \n"},
        {[&](DspDevice& d) { d.Input_Mix_Trim_Out_Ctrl(0, 0, 1, 2, 5, two, true); },
         L"Input_Mix_Trim_Ctrl: scene(0), in_channel(1 to 2),out_ch(5), in_ch(1)=trim(7), in_ch(2)=trim(9), \n"},
        // Every argument three digits wide: the line is whole, not cut or run on.
        {[&](DspDevice& d) { d.Input_Mix_Trim_Ctrl(255, 0, 255, 200, 200, two, true); },
         L"Input_Mix_Trim_Ctrl: scene(255), in_channel(255),in_ch(200)=trim(7), \n"},
        {[&](DspDevice& d) { d.Input_Mix_Trim_Out_Ctrl(255, 0, 254, 255, 255, two, true); },
         L"Input_Mix_Trim_Ctrl: scene(255), in_channel(254 to 255),out_ch(255), in_ch(254)=trim(7), "
         L"in_ch(255)=trim(9), \n"},
        {[](DspDevice& d) { d.Input_Ch_Threshold_Ctrl(-60, true); }, L"Input_Ch_Threshold_Ctrl:threshold(-60)\n"},
        {[](DspDevice& d) { d.Get_Input_Trim(1, 0, 0, 5); }, L"Get_Input_Trim: scene(1), channel(0) to channel(5)\n"},
        {[](DspDevice& d) { d.Get_Mute_Input_Ch(1, 0, 2, 5); }, L"Get_Mute_Input_Ch: scene(1), channel(2)\n"},
        {[](DspDevice& d) { d.Get_Input_Phase(1, 0, 2, 5); }, L"Get_Input_Phase\n"},
        {[](DspDevice& d) { d.Get_Input_EQ(3, 0, 2, 0, 5); }, L"Get_Input_EQ: @ channel(2) @scene(3)\n"},
        {[](DspDevice& d) { d.Get_Input_Mix_CH_Trim(0, 1, 2, 0, 7); },
         L"Get_Input_Mix_CH_Trim: scene(0), in_channel(2), out_ch_x(0) to out_ch_y(7)\n"},
        {[](DspDevice& d) { d.Get_Input_Threshold(0, 3, true); }, L"Get_Input_Threshold: scene(0), source(3)\n"},
        {[](DspDevice& d) { d.Get_Input_Noise(0, 5, true); }, L"Get_Input_Noise: ch_x(0) to ch_y(5)\n"},
    };
    for (const auto& c : cases) {
        // The expected text is wide, and PrintToString makes a printable narrow string of it, so a
        // failure names the line that was looked for.
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.line)));
        // A fresh capture for each case keeps a line from an earlier case from satisfying a later
        // one. Its destructor removes the file at the end of each turn, before the next capture
        // opens its own, possibly under the same name.
        LogCapture log;
        c.call(*device);
        EXPECT_TRUE(Contains(log.Text(), c.line));
    }
}

TEST_F(Builders, KaraokeBuildersWriteNoLineOfTheirOwn) {
    LogCapture log;
    device->KTV_Mic_Vol_Ctrl(1, true);
    device->Get_KTV_Bass_Gain();
    // Text() ends the capture, so it comes after the last call under test, and the result is kept
    // for both checks.
    const std::wstring text = log.Text();
    EXPECT_FALSE(Contains(text, L"KTV"));
    EXPECT_TRUE(Contains(text, L"SendCtrlCommand\n"));  // the send path's lines still come
}

// Looks for both strings in the two forms in which the log could show them: as characters and as
// hex bytes, where s3cr is 73 33 63 72 and note is 6e 6f 74 65. The length line is expected as
// well, because the four checks for absence would also pass on an empty log.
TEST_F(Builders, ThePasswordNeverReachesTheLog) {
    LogCapture log;
    device->SetPWD("s3cr", 4, "note", 4);
    const std::wstring text = log.Text();
    EXPECT_TRUE(Contains(text, L"SetPWD len(4)\n"));
    EXPECT_FALSE(Contains(text, L"s3cr"));
    EXPECT_FALSE(Contains(text, L"note"));
    EXPECT_FALSE(Contains(text, L"73 33 63 72"));  // the password's bytes in the hex dump
    EXPECT_FALSE(Contains(text, L"6e 6f 74 65"));
}

TEST_F(Builders, PcConnectReturnsWithoutWaitingAndFactoryResetWaitsLong) {
    fake.SetReplyRule(nullptr);  // a silent device
    device->PC_Connect(0);
    EXPECT_EQ(fake.Written().size(), 1u);
    EXPECT_TRUE(fake.Timeouts().empty());  // no reply is read for: nothing to wait on

    // The factory reset is answered after 25 seconds.
    fake.Clear();
    // MCU_Factory_Default_Ctrl blocks until its reply comes, so the reply has to be queued by
    // another thread, started before the call. The delay of 25000 ms lies between the usual
    // time-out of 10000 and the 30000 of this command, so a builder with the usual one would give
    // up before the answer.
    std::thread answer([&] {
        if (!fake.WaitForWrites(2, kLongWaitMs)) return;
        Sleep(25000);
        // The reply names the sub it answers, followed by the acknowledge op and status, and is
        // then filled with zeros to a 64-byte report.
        testing_hid::Bytes ack = testing_hid::MakeFrame(MCMD_MCU, {MCU_SUB_FACTORY_DEFAULT, OP_ACK, ACK_READY});
        ack.resize(64, 0);
        fake.QueueInput(ack);
    });
    // EXPECT and not ASSERT: an early return would destroy a thread that has not been joined, and
    // that ends the whole test program.
    EXPECT_TRUE(device->MCU_Factory_Default_Ctrl());
    // The thread uses the fixture's fake and must be finished before the test body returns and the
    // fixture is torn down.
    answer.join();
    EXPECT_EQ(fake.Timeouts(), std::vector<int>{30000});
}

}  // namespace
