// The DSP command builders against a scripted HID backend: the exact output report of each
// builder, its log line, its mode (immediate, queued, dropped) and its read time-out, and
// the refusal of ranges that do not fit one report.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "device/dsp_device.h"
#include "link_test_support.h"
#include "platform/clock.h"
#include "scripted_hid.h"

namespace {

using link_test::Contains;
using link_test::LogCapture;
using link_test::TestDevice;
using testing_hid::Bytes;
using testing_hid::ScriptedHid;

// The factor for the scaled clock: at 50, a read time-out of 10 s in program time costs the test
// about 0.2 s.
constexpr double kSpeed = 50.0;
// The limit for waits on the worker thread. It must stay above the 10 s read time-out, or the test
// of the queued read would give up before the read does.
constexpr DWORD kLongWaitMs = 60000;

// The frame of one output report: group, sub-command, operation type and payload, after
// checking the report's framing (report id, head, length, checksum, zero fill).
struct Sent {
    // These stay zero and empty when Parse gives up on a report before it reaches the fields.
    std::uint8_t group = 0, sub = 0, op = 0;
    Bytes payload;
};

// Takes a report apart by position: id at 0, head at 1 and 2, length at 3, then group, sub-command
// and operation type, the payload from 7 and the checksum right behind it. It uses EXPECT with
// early returns, because ASSERT cannot be used in a function that returns a value.
Sent Parse(const Bytes& report) {
    Sent s;
    EXPECT_EQ(report.size(), 65u);
    if (report.size() != 65u) return s;
    EXPECT_EQ(report[0], 0x00);
    EXPECT_EQ(report[1], 0xAA);
    EXPECT_EQ(report[2], 0x55);
    // The length byte also counts group, sub-command and operation type, so a payload of one byte
    // has length 4. A length below 3 wraps to a huge unsigned number, which the next check
    // catches.
    const std::size_t n = report[3] - 3u;
    EXPECT_LE(n, 57u);
    // 57 is what remains of 65 bytes after the 7 in front of the payload and the checksum. Going
    // on with more would read past the end of the report.
    if (n > 57u) return s;
    s.group = report[4];
    s.sub = report[5];
    s.op = report[6];
    s.payload.assign(report.begin() + 7, report.begin() + 7 + static_cast<std::ptrdiff_t>(n));
    unsigned sum = 0;
    // The sum runs from the length byte through the checksum, leaving out the id and the head. If
    // the bytes before the checksum add up to 0x64, the checksum must be 0x9C to complete 0x100.
    for (std::size_t i = 3; i <= 7 + n; ++i) sum += report[i];
    EXPECT_EQ(sum % 256u, 0u) << "checksum";
    for (std::size_t i = 8 + n; i < 65; ++i) EXPECT_EQ(report[i], 0x00) << "fill byte " << i;
    return s;
}

// Gives each test an open device on top of a scripted backend that acknowledges everything. Tests
// about silence or other models change the reply rule or the model afterwards.
class DspCommands : public ::testing::Test {
protected:
    // The backend is installed before SetUp creates and opens the device, so no real HID device is
    // touched.
    DspCommands() : clock(kSpeed), scopedClock(&clock) { hid::SetBackend(&fake); }
    ~DspCommands() override {
        // The device goes first, while the backend it was opened on is still installed and alive.
        // Left to the member destructors, it would be destroyed after the backend had been taken
        // away.
        device.reset();
        hid::SetBackend(nullptr);
    }
    void SetUp() override {
        device = std::make_unique<TestDevice>();
        // The third value is the number of inputs and the fourth selects the trim format. With 6
        // and 0 a mix mask takes one byte and a trim one signed byte; later tests switch to 12
        // inputs or to hundredths.
        device->SetModelConfig(62, 8, 6, 0, false);
        fake.SetReplyRule(testing_hid::AckEverything);
        device->OpenHIDDevice();
        ASSERT_TRUE(device->IsOpen());
    }

    // Runs call and returns the one report it wrote.
    Sent SendOne(const std::function<void()>& call) {
        const std::size_t before = fake.Writes().size();
        call();
        auto writes = fake.Writes();
        EXPECT_EQ(writes.size(), before + 1);
        // Without this return a call that wrote nothing would have an older report parsed in its
        // place, or back() called on an empty list.
        if (writes.size() != before + 1) return {};
        return Parse(writes.back());
    }

    // The order of these members matters. They are destroyed from the bottom up, so the clock
    // outlives the scope that installed it, and both outlive the backend and the device.
    platform::ScaledClock clock;
    platform::ScopedClock scopedClock;
    ScriptedHid fake;
    std::unique_ptr<TestDevice> device;
};

using Call = std::function<void(TestDevice&, bool immediate)>;

// One builder call with the report it must produce. The device and the mode are passed in at the
// time of the call, so the same row serves the immediate and the queued test.
struct Case {
    const char* name;
    Call call;
    std::uint8_t sub;
    std::uint8_t op;
    // Only the bytes after the operation type; Parse has already checked the framing around them.
    Bytes payload;
    const wchar_t* log;  // a line the builder writes; null when it logs nothing
    bool queueable;      // takes `immediate`
};

constexpr std::uint8_t S = OP_SET;
constexpr std::uint8_t G = OP_GET;

// Each value is split into whole milliseconds and thousandths: 2.345 becomes 2 and 345 (0x01
// 0x59), 0.5 becomes 0 and 500 (0x01 0xF4).
const float kDelays[] = {2.345f, 15.0f, 0.5f};
// -12.5 shows the direction of the cut: it is sent as -12 (0xF4), while rounding down would give
// -13 (0xF3).
const float kTrims[] = {-60.0f, -0.5f, -12.5f, 0.0f};
// The first entry belongs to the first channel of the range, not to channel 0: Phase_Ctrl for
// channels 5 to 6 sends entries 0 and 1, that is 1 and 0.
const std::uint8_t kBytes[] = {1, 0, 1, 1, 0, 0, 1, 0};
const std::uint8_t kTypes[] = {6, 12};
// One mask per output. 0x21 sets bits 0 and 5, the highest bit that six inputs can use, so both
// values fit one byte.
const std::int32_t kMasks[] = {0x03, 0x21};
const std::uint8_t kInputs[] = {0, 1};
// Read two at a time as from and to. The count passed with them counts pairs, so 2 takes all four
// bytes, and kPairs + 2 starts at the second pair.
const std::uint8_t kPairs[] = {0, 1, 2, 3};
// A list of channels rather than a first and last one: the count 2 goes out in front of the two
// numbers.
const std::uint8_t kResetChannels[] = {3, 4};

// The rows also show where the order of arguments and of bytes differs: Filter_Ctrl takes the type
// last but sends it before the frequency, so 80 Hz, slope 4, type 2 becomes 2, 0x00, 0x50, 4. A
// builder with two log lines to check has two rows. The value arrays live at namespace scope
// because the lambdas run after this function has returned.
std::vector<Case> SetterCases() {
    return {
        {"Source_Switch_Ctrl", [](TestDevice& d, bool i) { d.Source_Switch_Ctrl(0x53, i); }, DSP_SUB_SOURCE, S, {0x53},
         L"Source_Switch_Ctrl: source(0x53)\n", true},
        // The main level travels as whole dB, truncated toward zero.
        {"Main_Volume_Ctrl -5.7", [](TestDevice& d, bool i) { d.Main_Volume_Ctrl(-5.7f, i); }, DSP_SUB_MAIN_VOLUME, S,
         {0xFB}, L"Main_Volume_Ctrl gain:(-5.7)\n", true},
        {"Main_Volume_Ctrl 66", [](TestDevice& d, bool i) { d.Main_Volume_Ctrl(66.0f, i); }, DSP_SUB_MAIN_VOLUME, S,
         {0x42}, L"Main_Volume_Ctrl gain:(66.0)\n", true},
        {"Subwoofer_Volume_Ctrl", [](TestDevice& d, bool i) { d.Subwoofer_Volume_Ctrl(7, i); },
         DSP_SUB_SUBWOOFER_VOLUME, S, {7}, nullptr, true},
        {"Mute_Ctrl", [](TestDevice& d, bool i) { d.Mute_Ctrl(1, i); }, DSP_SUB_MUTE, S, {1}, nullptr, true},
        // scene, source, ch, iFilter (2 high-pass), type, freq high, freq low, slope.
        {"Filter_Ctrl high-pass", [](TestDevice& d, bool i) { d.Filter_Ctrl(0, 0, 3, 2, 80, 4, 2, i); }, DSP_SUB_FILTER,
         S, {0, 0, 3, 2, 2, 0x00, 0x50, 4},
         L"Filter_Ctrl scene@(0), source(0), ch(3), iFilter(2), freq(80), slope(4), type(2)\n", true},
        {"Filter_Ctrl low-pass", [](TestDevice& d, bool i) { d.Filter_Ctrl(1, 0, 7, 1, 20000, 8, 3, i); },
         DSP_SUB_FILTER, S, {1, 0, 7, 1, 3, 0x4E, 0x20, 8}, nullptr, true},
        // Q as integer and tenths; gain + 18 dB as integer and tenths.
        {"EQ_Ctrl worked example", [](TestDevice& d, bool i) { d.EQ_Ctrl(0, 0, 2, 5, 1000, 5.8f, -3.5f, i); },
         DSP_SUB_EQ, S, {0, 0, 2, 5, 0x03, 0xE8, 5, 8, 14, 5},
         L"EQ_Ctrl: gain(-3.50) ,freqValue(1000) ,qValue(5.800000) @ band(5) @channel(2) @scene(0)\n", true},
        {"EQ_Ctrl +12 dB", [](TestDevice& d, bool i) { d.EQ_Ctrl(3, 0, 0, 30, 20000, 9.0f, 12.0f, i); }, DSP_SUB_EQ, S,
         {3, 0, 0, 30, 0x4E, 0x20, 9, 0, 30, 0}, nullptr, true},
        {"EQ_Ctrl -18 dB", [](TestDevice& d, bool i) { d.EQ_Ctrl(0, 0, 7, 10, 20, 0.5f, -18.0f, i); }, DSP_SUB_EQ, S,
         {0, 0, 7, 10, 0x00, 0x14, 0, 5, 0, 0}, nullptr, true},
        // Q 2.25 sends its tenths digit only; a gain of -7.45 dB sends 10 and 5.
        {"EQ_Ctrl tenths truncate", [](TestDevice& d, bool i) { d.EQ_Ctrl(0, 0, 1, 0, 63, 2.25f, -7.45f, i); },
         DSP_SUB_EQ, S, {0, 0, 1, 0, 0x00, 0x3F, 2, 2, 10, 5}, nullptr, true},
        // Per channel: whole ms, thousandths u16.
        {"Delay_Ctrl", [](TestDevice& d, bool i) { d.Delay_Ctrl(0, 0, 2, 4, kDelays, i); }, DSP_SUB_DELAY, S,
         {0, 0, 2, 4, 2, 0x01, 0x59, 15, 0x00, 0x00, 0, 0x01, 0xF4},
         L"Delay_Ctrl: scene(0), channel(3), delay(15.000)\n", true},
        // One signed byte of whole dB: -60 is 0xC4, -0.5 truncates to 0.
        {"Trim_Ctrl", [](TestDevice& d, bool i) { d.Trim_Ctrl(0, 0, 4, 7, kTrims, i); }, DSP_SUB_TRIM, S,
         {0, 0, 4, 7, 0xC4, 0x00, 0xF4, 0x00}, L"Trim_Ctrl: scene(0), channel(5), trim(-0.50)\n", true},
        {"Trim_Ctrl header line", [](TestDevice& d, bool i) { d.Trim_Ctrl(0, 0, 4, 4, kTrims, i); }, DSP_SUB_TRIM, S,
         {0, 0, 4, 4, 0xC4}, L"destch_x = 4, dest_chy = 4\n", true},
        {"Mute_Ch_Ctrl", [](TestDevice& d, bool i) { d.Mute_Ch_Ctrl(0, 0, 0, 7, kBytes, i); }, DSP_SUB_MUTE_CH, S,
         {0, 0, 0, 7, 1, 0, 1, 1, 0, 0, 1, 0}, L"Mute_Ch_Ctrl: scene(0), channel(6), mute(1)\n", true},
        // The phase line counts the channel from 0 within the range.
        {"Phase_Ctrl", [](TestDevice& d, bool i) { d.Phase_Ctrl(2, 0, 5, 6, kBytes, i); }, DSP_SUB_PHASE, S,
         {2, 0, 5, 6, 1, 0}, L"Phase_Ctrl: scene(2), channel(1), phase(0)\n", true},
        // Six inputs: one mask byte per output.
        {"Mix_Ch_Ctrl", [](TestDevice& d, bool i) { d.Mix_Ch_Ctrl(0, 3, 0, 1, kMasks, i); }, DSP_SUB_MIX_CH, S,
         {0, 3, 0, 1, 0x03, 0x21}, L"Mix_Ch_Ctrl: scene(0), source(3), output_channel(1), input_ch(0x21)\n", true},
        {"Remap_Ch_Ctrl", [](TestDevice& d, bool i) { d.Remap_Ch_Ctrl(0, 0, 2, kInputs, 2, i); }, DSP_SUB_REMAP_CH, S,
         {0, 0, 2, 0, 1}, L"Remap_Ch_Ctrl: scene(0), output_channel(2), input_ch(1)\n", true},
        {"CH_Type_Ctrl", [](TestDevice& d, bool i) { d.CH_Type_Ctrl(0, 0, 0, 1, kTypes, i); }, DSP_SUB_CH_TYPE, S,
         {0, 0, 0, 1, 6, 12}, L"CH_Type_Ctrl channel(1) -> t_ch_type(0xc)\n", true},
        {"CH_Type_Ctrl header", [](TestDevice& d, bool i) { d.CH_Type_Ctrl(0, 0, 0, 1, kTypes, i); }, DSP_SUB_CH_TYPE,
         S, {0, 0, 0, 1, 6, 12}, L"CH_Type_Ctrl scene(0), source(0), ch_x(0), ch_y(1)\n", true},
        {"CH_Link_Ctrl", [](TestDevice& d, bool i) { d.CH_Link_Ctrl(0, 1, 2, kPairs, i); }, DSP_SUB_CH_LINK, S,
         {0, 1, 2, 0, 1, 2, 3}, L"from ch(2) to ch(3)\n", true},
        {"CH_Link_Ctrl unlink", [](TestDevice& d, bool i) { d.CH_Link_Ctrl(0, 0, 0, nullptr, i); }, DSP_SUB_CH_LINK, S,
         {0, 0, 0}, L"CH_Link_Ctrl scene(0), link(0), ch_count(0)\n", true},
        {"CH_Lock_Ctrl", [](TestDevice& d, bool i) { d.CH_Lock_Ctrl(0, 1, i); }, DSP_SUB_CH_LOCK, S, {0, 1}, nullptr,
         true},
        // The channel is only logged.
        {"DSP_Bypass_Ctrl", [](TestDevice& d, bool i) { d.DSP_Bypass_Ctrl(2, 0, 5, 1, i); }, DSP_SUB_ALL_BYPASS, S,
         {2, 0, 1}, L"DSP_Bypass_Ctrl: scene(2), channel(5), bypass(1)\n", true},
        {"PEQ_Reset_Ctrl", [](TestDevice& d, bool i) { d.PEQ_Reset_Ctrl(0, 0, 2, kResetChannels, i); },
         DSP_SUB_PEQ_RESET, S, {0, 0, 2, 3, 4}, L"ch(4), ", true},
        {"PEQ_Bypass_Ctrl", [](TestDevice& d, bool i) { d.PEQ_Bypass_Ctrl(0, 0, 4, 4, kBytes, i); }, DSP_SUB_PEQ_BYPASS,
         S, {0, 0, 4, 4, 1}, L"PEQ_Bypass_Ctrl: scene(0), channel(4), bypass(1)\n", true},
        {"CH_Trim_Link_Ctrl", [](TestDevice& d, bool i) { d.CH_Trim_Link_Ctrl(1, 1, 1, kPairs, i); },
         DSP_SUB_CH_TRIM_LINK, S, {1, 1, 1, 0, 1}, L"CH_Trim_Link_Ctrl scene(1), link(1), ch_count(1)\n", true},
        {"CH_Delay_Link_Ctrl", [](TestDevice& d, bool i) { d.CH_Delay_Link_Ctrl(0, 1, 1, kPairs + 2, i); },
         DSP_SUB_CH_DELAY_LINK, S, {0, 1, 1, 2, 3}, L"CH_Delay_Link_Ctrl scene(0), link(1), ch_count(1)\n", true},
        {"Sel_Remote_CH_Ctrl", [](TestDevice& d, bool i) { d.Sel_Remote_CH_Ctrl(0x1234, i); }, DSP_SUB_REMOTE_CH, S,
         {0x12, 0x34}, L"Sel_Remote_CH_Ctrl sel_ch(4660) \n", true},
        {"Set_Cmd_33", [](TestDevice& d, bool i) { d.Set_Cmd_33(9, i); }, DSP_SUB_CMD_33, S, {9}, nullptr, true},
        {"Solo_Ctrl", [](TestDevice& d, bool i) { d.Solo_Ctrl(0, 0, 1, 2, kBytes, i); }, DSP_SUB_CH_SOLO, S,
         {0, 0, 1, 2, 1, 0}, L"Solo_Ctrl: scene(0), channel(2), solo(0)\n", true},
        {"Speaker_Config_Ctrl", [](TestDevice& d, bool i) { d.Speaker_Config_Ctrl(3, i); }, DSP_SUB_SPEAKER_CONFIG, S,
         {3}, nullptr, true},
        {"Mix_Type_Ctrl", [](TestDevice& d, bool i) { d.Mix_Type_Ctrl(1, 2, 3, i); }, DSP_SUB_MIX_TYPE, S, {1, 2, 3},
         L"Mix_Type_Ctrl: scene(1), source(2), type(3)\n", true},
        {"HPF_Q_Fact_Ctrl", [](TestDevice& d, bool i) { d.HPF_Q_Fact_Ctrl(0, 0, 0, 2, kBytes, i); },
         DSP_SUB_HPF_Q_FACT_MODE, S, {0, 0, 0, 2, 1, 0, 1}, L"HPF_Q_Fact_Ctrl: scene(0), channel(2), Q_fac_type(1)\n",
         true},
        {"LPF_Q_Fact_Ctrl", [](TestDevice& d, bool i) { d.LPF_Q_Fact_Ctrl(0, 0, 6, 7, kBytes, i); },
         DSP_SUB_LPF_Q_FACT_MODE, S, {0, 0, 6, 7, 1, 0}, L"LPF_Q_Fact_Ctrl: scene(0), channel(6), Q_fac_type(1)\n",
         true},
        {"Factory_Preset_Ctrl", [](TestDevice& d, bool) { d.Factory_Preset_Ctrl(2); }, DSP_SUB_FACTORY_PRESET, S, {2},
         L"Factory_Preset_Ctrl: mode(2)\n", false},
        {"Setup_Mode_Ctrl", [](TestDevice& d, bool) { d.Setup_Mode_Ctrl(1); }, DSP_SUB_SETUP_MODE, S, {1},
         L"Setup_Mode_Ctrl: mode(1)\n", false},
        {"AUTO_ON_Ctrl", [](TestDevice& d, bool i) { d.AUTO_ON_Ctrl(0, 1, i); }, DSP_SUB_AUTO_ON, S, {0, 1}, nullptr,
         true},
        {"Set_Cmd_3C", [](TestDevice& d, bool i) { d.Set_Cmd_3C(4, 5, i); }, DSP_SUB_CMD_3C, S, {4, 5}, nullptr, true},
    };
}

// Each row asks for a state instead of setting it, so the payload holds only the selection: scene,
// source and an inclusive range where the query needs them, or nothing at all.
std::vector<Case> GetterCases() {
    // Fills in what the rows have in common. f is captured by copy, since the row is called long
    // after this helper has gone.
    auto get = [](std::uint8_t sub, Bytes payload, const wchar_t* log, std::function<void(TestDevice&)> f) {
        // Getters have no queued form: the mode flag is ignored, and queueable is false.
        return Case{"get", [f](TestDevice& d, bool) { f(d); }, sub, G, std::move(payload), log, false};
    };
    return {
        get(DSP_SUB_SOURCE_CONFIG, {}, L"Get_Source_Config\n", [](TestDevice& d) { d.Get_Source_Config(); }),
        get(DSP_SUB_SOURCE, {}, L"Get_Source\n", [](TestDevice& d) { d.Get_Source(); }),
        get(DSP_SUB_MAIN_VOLUME, {}, L"Get_Main_Volume\n", [](TestDevice& d) { d.Get_Main_Volume(); }),
        get(DSP_SUB_SUBWOOFER_VOLUME, {}, L"Get_Subwoofer_Volume\n", [](TestDevice& d) { d.Get_Subwoofer_Volume(); }),
        get(DSP_SUB_MUTE, {}, L"Get_Mute\n", [](TestDevice& d) { d.Get_Mute(); }),
        get(DSP_SUB_FILTER, {1, 0, 4, 7}, L"Get_Filter: channel(4) to channel(7) @source(0), scene(1)\n",
         [](TestDevice& d) { d.Get_Filter(1, 0, 4, 7); }),
        get(DSP_SUB_EQ, {0, 0, 2, 8, 15}, L"Get_EQ: band(8) band_end(15) @channel(2) @source(0), scene(0)\n",
         [](TestDevice& d) { d.Get_EQ(0, 0, 2, 8, 15); }),
        get(DSP_SUB_DELAY, {0, 0, 0, 7}, L"Get_Delay: scene(0), channel(0)\n",
         [](TestDevice& d) { d.Get_Delay(0, 0, 0, 7); }),
        get(DSP_SUB_TRIM, {5, 0, 0, 7}, L"Get_Trim: scene(5), channel(0)\n",
         [](TestDevice& d) { d.Get_Trim(5, 0, 0, 7); }),
        get(DSP_SUB_MUTE_CH, {0, 0, 1, 7}, L"Get_Mute_Ch: scene(0), channel(1)\n",
         [](TestDevice& d) { d.Get_Mute_Ch(0, 0, 1, 7); }),
        get(DSP_SUB_PHASE, {0, 0, 0, 7}, L"Get_Phase: scene(0), channel(0)\n",
         [](TestDevice& d) { d.Get_Phase(0, 0, 0, 7); }),
        get(DSP_SUB_MIX_CH, {0, 6, 0, 7}, L"Get_Mix_Ch: scene(0), output_channel(0)\n",
         [](TestDevice& d) { d.Get_Mix_Ch(0, 6, 0, 7); }),
        get(DSP_SUB_REMAP_CH, {0, 0, 2, 2}, L"Get_Remap_Ch: scene(0), output_channel(2)\n",
         [](TestDevice& d) { d.Get_Remap_Ch(0, 0, 2, 2); }),
        get(DSP_SUB_CH_TYPE, {0, 0, 0, 7}, L"Get_CH_Type: scene(0), channel(0), channel_end(7)\n",
         [](TestDevice& d) { d.Get_CH_Type(0, 0, 0, 7); }),
        get(DSP_SUB_CH_LINK, {3}, L"Get_CH_Link: scene(3)\n", [](TestDevice& d) { d.Get_CH_Link(3); }),
        get(DSP_SUB_CH_LOCK, {0}, L"Get_CH_Lock: scene(0)\n", [](TestDevice& d) { d.Get_CH_Lock(0); }),
        get(DSP_SUB_ALL_BYPASS, {0, 0, 0, 7}, L"Get_All_Bypass: scene(0), channel(0)\n",
         [](TestDevice& d) { d.Get_All_Bypass(0, 0, 0, 7); }),
        get(DSP_SUB_PEQ_RESET, {0, 0, 0, 7}, L"Get_PEQ_Reset: scene(0), channel(0)\n",
         [](TestDevice& d) { d.Get_PEQ_Reset(0, 0, 0, 7); }),
        get(DSP_SUB_PEQ_BYPASS, {0, 0, 0, 7}, L"Get_PEQ_Bypass: scene(0), channel(0)\n",
         [](TestDevice& d) { d.Get_PEQ_Bypass(0, 0, 0, 7); }),
        get(DSP_SUB_CH_TRIM_LINK, {2}, L"Get_CH_Trim_Link: scene(2)\n", [](TestDevice& d) { d.Get_CH_Trim_Link(2); }),
        get(DSP_SUB_CH_DELAY_LINK, {2}, L"Get_CH_Delay_Link: scene(2)\n",
         [](TestDevice& d) { d.Get_CH_Delay_Link(2); }),
        get(DSP_SUB_REMOTE_CH, {}, nullptr, [](TestDevice& d) { d.Get_Sel_Remote_CH(); }),
        get(DSP_SUB_CH_SOLO, {0, 0, 0, 7}, L"Get_Ch_Solo: scene(0), channel(0) to ch(7)\n",
         [](TestDevice& d) { d.Get_Ch_Solo(0, 0, 0, 7); }),
        get(DSP_SUB_SPEAKER_CONFIG, {}, L"Get_Speaker_Config\n", [](TestDevice& d) { d.Get_Speaker_Config(); }),
        get(DSP_SUB_MIX_TYPE, {1, 2}, L"Get_Mix_Type: scene(1), source(2)\n",
         [](TestDevice& d) { d.Get_Mix_Type(1, 2); }),
        get(DSP_SUB_HPF_Q_FACT_MODE, {0, 0, 0, 7}, L"Get_HPF_Q_Fact_Mode: scene(0), ch_x(0) ch_y(7)\n",
         [](TestDevice& d) { d.Get_HPF_Q_Fact_Mode(0, 0, 0, 7); }),
        get(DSP_SUB_LPF_Q_FACT_MODE, {0, 0, 0, 7}, L"Get_LPF_Q_Fact_Mode: scene(0), ch_x(0) ch_y(7)\n",
         [](TestDevice& d) { d.Get_LPF_Q_Fact_Mode(0, 0, 0, 7); }),
        get(DSP_SUB_FACTORY_PRESET, {}, L"Get_Factory_Preset", [](TestDevice& d) { d.Get_Factory_Preset(); }),
        get(DSP_SUB_SETUP_MODE, {}, L"Get_Setup_Mode", [](TestDevice& d) { d.Get_Setup_Mode(); }),
        get(DSP_SUB_AUTO_ON, {}, L"Get_AUTO_ON\n", [](TestDevice& d) { d.Get_AUTO_ON(); }),
        get(DSP_SUB_COMPRESSOR, {0, 0, 0, 3}, L"Get_Compressor: scene(0), source(0), ch(0), ch_end(3)\n",
         [](TestDevice& d) { d.Get_Compressor(0, 0, 0, 3); }),
    };
}

// Runs each row in immediate mode and compares report, reads and log. SendOne is a member of the
// fixture, so the tests hand it in wrapped in a lambda.
void CheckCases(ScriptedHid& fake, TestDevice& device, const std::vector<Case>& cases,
                const std::function<Sent(const std::function<void()>&)>& sendOne) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The getters all carry the name "get", so the sub-command is what tells them apart in a
        // failure message.
        SCOPED_TRACE(c.sub);
        // A new capture for each row, so that a line logged by an earlier row cannot satisfy this
        // one.
        LogCapture log;
        // Taken before the call: one more read afterwards shows that the builder fetched its reply
        // itself, and did so once.
        const int readsBefore = fake.ReadCalls();
        Sent s = sendOne([&] { c.call(device, true); });
        EXPECT_EQ(s.group, MCMD_DSP);
        EXPECT_EQ(s.sub, c.sub);
        EXPECT_EQ(s.op, c.op);
        EXPECT_EQ(s.payload, c.payload);
        EXPECT_EQ(fake.ReadCalls(), readsBefore + 1);  // the reply is read at once
        // Only the presence of the line is checked, so a builder may log further lines around it.
        if (c.log) {
            EXPECT_TRUE(Contains(log.Text(), c.log)) << "missing log line";
        }
    }
}

TEST_F(DspCommands, SettersWriteTheirExactReports) {
    CheckCases(fake, *device, SetterCases(), [this](const std::function<void()>& f) { return SendOne(f); });
}

TEST_F(DspCommands, GettersWriteTheirExactReports) {
    CheckCases(fake, *device, GetterCases(), [this](const std::function<void()>& f) { return SendOne(f); });
}

// Sends each command twice, first with the queue off and then with it on, and expects a single
// report from the two calls.
TEST_F(DspCommands, QueuedSettersGoThroughTheWorkerOrAreDroppedWhenQueuedModeIsOff) {
    for (const Case& c : SetterCases()) {
        // Builders without the flag send at once whatever the queue does, so the check that
        // nothing was written would fail for them.
        if (!c.queueable) continue;
        SCOPED_TRACE(c.name);
        const std::size_t before = fake.Writes().size();
        const int readsBefore = fake.ReadCalls();
        device->DisableCmdQueue();
        c.call(*device, false);
        EXPECT_EQ(fake.Writes().size(), before);  // dropped unsent
        device->EnableCmdQueue();
        c.call(*device, false);
        ASSERT_TRUE(fake.WaitForWrites(before + 1, kLongWaitMs));
        // The write alone is not the end of the command. Waiting for its read as well keeps a late
        // reply from being counted in the next row.
        ASSERT_TRUE(fake.WaitForReads(readsBefore + 1, kLongWaitMs));  // the worker reads the reply
        device->DisableCmdQueue();
        Sent s = Parse(fake.Writes().back());
        EXPECT_EQ(s.sub, c.sub);
        EXPECT_EQ(s.payload, c.payload);
        EXPECT_EQ(fake.Writes().size(), before + 1);  // the dropped command never came back
    }
}

TEST_F(DspCommands, WideInputCountsSendTheMixMaskAsBigEndianU16) {
    device->SetModelConfig(62, 8, 12, 0, false);
    // The two bytes of 0x0103 differ, so a swapped order would show as 03 01. 0x0FFF uses all
    // twelve inputs and needs both bytes.
    const std::int32_t masks[] = {0x0103, 0x0FFF};
    Sent s = SendOne([&] { device->Mix_Ch_Ctrl(0, 3, 0, 1, masks, true); });
    EXPECT_EQ(s.payload, (Bytes{0, 3, 0, 1, 0x01, 0x03, 0x0F, 0xFF}));
}

TEST_F(DspCommands, TrimInHundredthsSendsTheMagnitudeAsWholeDbAndHundredths) {
    device->SetModelConfig(62, 8, 6, 1, false);
    // -20.5 becomes 20 and 50, and -0.25 becomes 0 and 25. No byte carries the sign; with whole dB
    // in one signed byte, -0.25 would have been sent as 0.
    const float trims[] = {-20.5f, -60.0f, 0.0f, -0.25f};
    Sent s = SendOne([&] { device->Trim_Ctrl(0, 0, 0, 3, trims, true); });
    EXPECT_EQ(s.payload, (Bytes{0, 0, 0, 3, 20, 50, 60, 0, 0, 0, 0, 25}));
}

TEST_F(DspCommands, CsAutoCopiesTheWholeBlock) {
    std::uint8_t block[DspDevice::kCsAutoBlockSize];
    // Counting up from 1 makes neighbouring bytes differ, so a copy that is shifted or stops early
    // cannot match.
    std::iota(block, block + sizeof block, std::uint8_t{1});
    Sent s = SendOne([&] { device->CS_Auto_Ctrl(block, true); });
    EXPECT_EQ(s.sub, DSP_SUB_CS_AUTO);
    EXPECT_EQ(s.payload, Bytes(block, block + sizeof block));
}

TEST_F(DspCommands, CompressorPayload) {
    const std::uint8_t bypass = 1;
    const float noise = -22.5f, ratio = 4.5f, knee = 25.6f;
    // Both times are sent as two bytes, high byte first: 1000 is 0x03 0xE8 and 30000 is 0x75 0x30.
    const std::int32_t attack = 1000, release = 30000;
    Sent s = SendOne([&] { device->Compressor_Ctrl(2, 1, 3, &bypass, &noise, &ratio, &attack, &release, &knee, true); });
    EXPECT_EQ(s.sub, DSP_SUB_COMPRESSOR);
    // Threshold + 100 = 77.5; the knee's tenths come from the low byte of 256, so 0.
    EXPECT_EQ(s.payload, (Bytes{2, 1, 3, 1, 77, 5, 4, 5, 25, 0, 0x03, 0xE8, 0x75, 0x30}));
}

TEST_F(DspCommands, RangeBelowItsStartSendsTheHeaderOnly) {
    // From 3 to 2 there are 2 - 3 + 1 = 0 entries. The second call, 5 to 0, gives -4, which must
    // count as none too and not turn into a large unsigned number.
    Sent s = SendOne([&] { device->Delay_Ctrl(0, 0, 3, 2, kDelays, true); });
    EXPECT_EQ(s.payload, (Bytes{0, 0, 3, 2}));
    s = SendOne([&] { device->Mute_Ch_Ctrl(0, 0, 5, 0, kBytes, true); });
    EXPECT_EQ(s.payload, (Bytes{0, 0, 5, 0}));
}

// Payloads of range, pair and list commands stop at 40 bytes: the largest that fits is
// sent whole, one more entry is refused with a log line and nothing is written.
TEST_F(DspCommands, RangesThatDoNotFitOneReportAreRefused) {
    std::vector<float> floats(64, -1.0f);
    // Enough for the largest list in the table, 19 pairs or 38 bytes, but not for the 256 channels
    // of the Solo_Ctrl call below. That call has to be refused before its values are read.
    std::vector<std::uint8_t> bytes(128, 1);
    std::vector<std::int32_t> masks(64, 3);
    // The expected size is header + fits * perEntry, so a row states both the limit and how it
    // comes about.
    struct Limit {
        const char* name;
        std::function<void(std::uint8_t n)> send;  // n entries
        std::uint8_t fits;                           // the most entries that are sent
        std::size_t perEntry;
        std::size_t header;
    };
    // Delay_Ctrl reaches 4 + 12 * 3 = 40 bytes exactly. Pairs stop at 3 + 18 * 2 = 39, because a
    // nineteenth would make 41. PEQ_Reset_Ctrl has a lower limit of its own, 7 channels.
    // Phase_Ctrl starts at channel 2, which shows that the width of the range counts and not its
    // last channel.
    const Limit limits[] = {
        {"Delay_Ctrl", [&](std::uint8_t n) { device->Delay_Ctrl(0, 0, 0, n - 1, floats.data(), true); }, 12, 3, 4},
        {"Trim_Ctrl", [&](std::uint8_t n) { device->Trim_Ctrl(0, 0, 0, n - 1, floats.data(), true); }, 36, 1, 4},
        {"Mute_Ch_Ctrl", [&](std::uint8_t n) { device->Mute_Ch_Ctrl(0, 0, 0, n - 1, bytes.data(), true); }, 36, 1, 4},
        {"Phase_Ctrl", [&](std::uint8_t n) { device->Phase_Ctrl(0, 0, 2, n + 1, bytes.data(), true); }, 36, 1, 4},
        {"CH_Type_Ctrl", [&](std::uint8_t n) { device->CH_Type_Ctrl(0, 0, 0, n - 1, bytes.data(), true); }, 36, 1, 4},
        {"Mix_Ch_Ctrl", [&](std::uint8_t n) { device->Mix_Ch_Ctrl(0, 0, 0, n - 1, masks.data(), true); }, 36, 1, 4},
        {"CH_Link_Ctrl", [&](std::uint8_t n) { device->CH_Link_Ctrl(0, 1, n, bytes.data(), true); }, 18, 2, 3},
        {"CH_Trim_Link_Ctrl", [&](std::uint8_t n) { device->CH_Trim_Link_Ctrl(0, 1, n, bytes.data(), true); }, 18, 2,
         3},
        {"Remap_Ch_Ctrl", [&](std::uint8_t n) { device->Remap_Ch_Ctrl(0, 0, 1, bytes.data(), n, true); }, 37, 1, 3},
        {"PEQ_Reset_Ctrl", [&](std::uint8_t n) { device->PEQ_Reset_Ctrl(0, 0, n, bytes.data(), true); }, 7, 1, 3},
    };
    for (const Limit& l : limits) {
        SCOPED_TRACE(l.name);
        Sent s = SendOne([&] { l.send(l.fits); });
        EXPECT_EQ(s.payload.size(), l.header + l.fits * l.perEntry);
        // Starts after the command that fits, so the refusal has to come from the longer one.
        LogCapture log;
        const std::size_t before = fake.Writes().size();
        l.send(static_cast<std::uint8_t>(l.fits + 1));
        EXPECT_EQ(fake.Writes().size(), before);
        EXPECT_TRUE(Contains(log.Text(), L"not sent\n"));
    }
    // A 256-channel range (0 to 255) must not wrap around to a small one.
    const std::size_t before = fake.Writes().size();
    // In eight bits a count of 256 would be 0, which passes any upper limit.
    device->Solo_Ctrl(0, 0, 0, 255, bytes.data(), true);
    EXPECT_EQ(fake.Writes().size(), before);

    // Twelve inputs make the mask two bytes: 18 outputs fit.
    device->SetModelConfig(62, 8, 12, 0, false);
    // 4 + 18 * 2 = 40 bytes, exactly the limit; the nineteenth output in the next call would make
    // 42.
    EXPECT_EQ(SendOne([&] { device->Mix_Ch_Ctrl(0, 0, 0, 17, masks.data(), true); }).payload.size(), 40u);
    device->Mix_Ch_Ctrl(0, 0, 0, 18, masks.data(), true);
    // before still dates from the Solo_Ctrl check, so the one extra report is the mask command
    // that fitted.
    EXPECT_EQ(fake.Writes().size(), before + 1);
}

TEST_F(DspCommands, ImmediateBuildersOnAClosedDeviceSendNothing) {
    device->CloseHIDDevice(false);
    LogCapture log;
    device->EQ_Ctrl(0, 0, 2, 5, 1000, 5.8f, -3.5f, true);
    // With no device a query reports failure through its result, while the setter above returns
    // nothing and leaves only its log line.
    EXPECT_FALSE(device->Get_EQ(0, 0, 2, 0, 7));
    EXPECT_TRUE(fake.Writes().empty());
    // The builder logs its values even though nothing is sent, so the line alone does not prove
    // that a command reached the device.
    EXPECT_TRUE(Contains(log.Text(), L"EQ_Ctrl: gain(-3.50)"));
}

// Read time-outs of immediate requests on a device that never answers.
TEST_F(DspCommands, ImmediateReadsWaitTheirOwnTimeOut) {
    // With no rule the backend accepts the write and gives no reply, so each read runs to its
    // time-out.
    fake.SetReplyRule(nullptr);
    struct Wait {
        const char* name;
        std::function<void()> call;
        DWORD timeoutMs;
    };
    // A command and its query may differ: Setup_Mode_Ctrl waits 1 s, Get_Setup_Mode 10 s. The
    // setters have no result to check, so only the getters are expected to return false.
    const Wait waits[] = {
        {"Get_Source_Config", [&] { EXPECT_FALSE(device->Get_Source_Config()); }, 500},
        {"Factory_Preset_Ctrl", [&] { device->Factory_Preset_Ctrl(1); }, 1000},
        {"Setup_Mode_Ctrl", [&] { device->Setup_Mode_Ctrl(1); }, 1000},
        {"Get_Setup_Mode", [&] { EXPECT_FALSE(device->Get_Setup_Mode()); }, 10000},
        {"EQ_Ctrl", [&] { device->EQ_Ctrl(0, 0, 0, 0, 20, 1.0f, 0.0f, true); }, 10000},
    };
    for (const Wait& w : waits) {
        SCOPED_TRACE(w.name);
        // Both lists keep growing over the loop, so their sizes before the call mark where its own
        // entries begin.
        const std::size_t from = fake.Events().size();
        const std::size_t expiredFrom = fake.ExpiredReadTimeouts().size();
        w.call();
        auto events = fake.Events();
        // Exactly one write and one read: a command without an answer is not sent again. The
        // ASSERT also guards the two index accesses below.
        ASSERT_EQ(events.size(), from + 2);
        EXPECT_EQ(events[from].kind, 'W');
        EXPECT_EQ(events[from + 1].kind, 'T');
        const DWORD waited = events[from + 1].tick - events[from].tick;
        EXPECT_GE(waited + 1, w.timeoutMs);  // ticks are whole milliseconds
        // The one read was given the command's own time-out (not the time taken, which a
        // loaded machine adds to).
        const std::vector<int> expired = fake.ExpiredReadTimeouts();
        // Comparing lists checks two things at once: the value of the time-out, and that only one
        // read ran out.
        EXPECT_EQ(std::vector<int>(expired.begin() + static_cast<std::ptrdiff_t>(expiredFrom), expired.end()),
                  std::vector<int>{static_cast<int>(w.timeoutMs)});
    }
}

// A queued command is read with 10 s whatever its own immediate time-out.
TEST_F(DspCommands, QueuedReadWaitsTenSeconds) {
    fake.SetReplyRule(nullptr);
    // Needed before the call, because a queued command is dropped while the queue is off.
    device->EnableCmdQueue();
    const std::size_t from = fake.Events().size();
    device->Source_Switch_Ctrl(0x51, false);
    // The count includes reports from before the call, but opening the device writes none, so the
    // first report is this command.
    ASSERT_TRUE(fake.WaitForWrites(1, kLongWaitMs));
    // The write is in, but the read is recorded only when it ends. The loop polls for that second
    // event, and the deadline keeps a stuck worker from hanging the test.
    const DWORD t0 = GetTickCount();
    while (fake.Events().size() < from + 2 && GetTickCount() - t0 < kLongWaitMs) Sleep(5);
    ASSERT_GE(fake.Events().size(), from + 2);
    device->DisableCmdQueue();
    auto events = fake.Events();
    // Measured from the write, so time the command spent in the queue does not count as waiting
    // for the reply.
    const DWORD waited = events[from + 1].tick - events[from].tick;
    EXPECT_EQ(events[from + 1].kind, 'T');
    EXPECT_GE(waited + 1, READ_TIMEOUT_DEFAULT);
}

}  // namespace
