// The compressor, karaoke, power-off delay and custom-sound windows over the main window
// against the virtual processor: each window's edges as one table of real input (typed,
// stepped, wheeled, slid), with the frame the processor received and the profile field or
// block it changed; the edits' focus rings; their buttons.
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/dialogs_fixture.h"
#include "ui/compressor_wnd.h"
#include "ui/cs_auto_wnd.h"
#include "ui/ktv_wnd.h"
#include "ui/poweroff_delay_wnd.h"

using namespace DuiLib;

namespace e2e {
namespace {

using Bytes = std::vector<std::uint8_t>;

// How a case changes a value through its slider and edit.
enum class Act { Type, TypeAndLeave, Up, Down, Wheel, WheelSlider, KeyToWindow };

// One row of a window's table. An act that types needs text; the others leave it null because Do
// reads it for the two typing acts alone. The tables use sent differently: compressor and karaoke
// compare its first payload, power-off delay the whole list, and custom sound leaves it empty and
// checks the block instead.
struct ValueCase {
    const char* name;
    const wchar_t* edit;
    const wchar_t* slider;
    Act act;
    const wchar_t* text;  // typed, for Type and TypeAndLeave
    const wchar_t* shown;  // the edit afterwards
    // In the slider's own whole steps, not the unit shown: tenths for the compressor's dB and
    // ratio values (-12.5dB is -125), hundredths for custom sound (2.500 is 250), and the plain
    // number for milliseconds.
    int sliderValue;
    std::vector<Bytes> sent;  // the payloads of the window's command
};

// Shared base of the four fixtures. Each derived class adds an Open that shows its window and runs
// a script in it; the script must end by clicking a button that closes the window, since Open's
// result is the window's.
class ValueDialogTest : public DialogTest {
protected:
    // Turns a row's act into real input. Typing ends with Return to enter the value or with Tab to
    // leave the edit, so both ways of taking a value over are covered. KeyToWindow names no
    // control: the key goes to the window itself, and the window has to pass it on to the value.
    void Do(const ValueCase& c) {
        switch (c.act) {
        case Act::Type: Dialog().Type(c.edit, QString::fromWCharArray(c.text), Qt::Key_Return); break;
        case Act::TypeAndLeave: Dialog().Type(c.edit, QString::fromWCharArray(c.text), Qt::Key_Tab); break;
        case Act::Up: Dialog().Key(c.edit, Qt::Key_Up); break;
        case Act::Down: Dialog().Key(c.edit, Qt::Key_Down); break;
        case Act::Wheel: Dialog().Wheel(c.edit, true); break;
        case Act::WheelSlider: Dialog().Wheel(c.slider, true); break;
        case Act::KeyToWindow: Dialog().KeyToWindow(Qt::Key_Up); break;
        }
    }
    // Left and right in each edit of a ring move the focus to its neighbours.
    void ExpectRing(const std::vector<const wchar_t*>& ring) {
        // Both keys are sent to ring[i] by name, so a wrong neighbour does not shift the checks
        // that follow. Adding n before subtracting 1 keeps the unsigned index from wrapping: with
        // n = 5 and i = 0 the left neighbour is (0 + 5 - 1) % 5 = 4, the last edit.
        const std::size_t n = ring.size();
        for (std::size_t i = 0; i < n; ++i) {
            Dialog().Key(ring[i], Qt::Key_Right);
            EXPECT_EQ(Dialog().Focused(), ring[(i + 1) % n]) << "right of " << Narrow(ring[i]);
            Dialog().Key(ring[i], Qt::Key_Left);
            EXPECT_EQ(Dialog().Focused(), ring[(i + n - 1) % n]) << "left of " << Narrow(ring[i]);
        }
    }
};

// ---- Compressor ----

class CompressorTest : public ValueDialogTest {
protected:
    // Zero-based, so index 2 is the output that the window titles CH3. The same number is byte 2
    // of the frame.
    static constexpr int kCh = 2;  // output 3 is the one being edited

    void SetUp() override {
        ValueDialogTest::SetUp();
        StartValues();
    }
    // These numbers and the base bytes in Frame describe the same state and must be changed
    // together. The step cases depend on them too: an attack of 100 goes up to 110, a release of
    // 500 down to 400.
    void StartValues() {
        Live().currChannel = kCh;
        Live().compBypass[kCh] = 0;
        Live().compNoise[kCh] = -30.0f;
        Live().compRatio[kCh] = 4.0f;
        Live().compAttack[kCh] = 100;
        Live().compRelease[kCh] = 500;
        Live().compKnee[kCh] = 2.5f;
    }
    // Returns what ShowCompressorWnd returned: 1 after the confirm button, 0 after the close
    // button.
    int Open(const std::function<void()>& script) {
        return Run(L"CustomEqWnd", [&] { return ShowCompressorWnd(Hwnd(), &Manager()); }, script);
    }
    // The frame of the start values (scene 0, the high-level source that the main window
    // selects) with some bytes replaced.
    static Bytes Frame(std::initializer_list<std::pair<int, std::uint8_t>> changes) {
        // Bytes 2 and 3 are the output and its bypass. Threshold, ratio and knee follow as a whole
        // part and a tenths digit, with the threshold raised by 100 to stay positive: -30.0 is 70,
        // 0 and -12.5 is 87.5, so 87, 5. Attack and release are 16 bits, high byte first: 500 is
        // 0x01, 0xF4.
        Bytes b{0, 5, kCh, 0, 70, 0, 4, 0, 2, 5, 0, 100, 0x01, 0xF4};
        // The positions are not checked, so a pair must name a byte from 0 to 13. If a position is
        // given twice, the later pair wins.
        for (auto [at, v] : changes) b[static_cast<std::size_t>(at)] = v;
        return b;
    }
};

TEST_F(CompressorTest, TheValuesAsATable) {
    // The rows pin the order of the steps: text is read as a number, unreadable numbers become 0,
    // and only then is the range applied. That is why inf in the ratio gives 1.0: it reads as 0,
    // which is below the minimum of 1.0. Times lose their fraction and are not rounded, so 12.7
    // becomes 12.
    const std::vector<ValueCase> cases = {
        {"a threshold above the slider is its maximum", L"edit_noise", L"slider_noise", Act::Type, L"5", L"0.0dB", 0,
         {Frame({{4, 100}, {5, 0}})}},
        {"a threshold in tenths", L"edit_noise", L"slider_noise", Act::Type, L"-12.5", L"-12.5dB", -125,
         {Frame({{4, 87}, {5, 5}})}},
        {"a threshold below the slider is its minimum", L"edit_noise", L"slider_noise", Act::Type, L"-100", L"-90.0dB",
         -900, {Frame({{4, 10}, {5, 0}})}},
        {"nan reads 0, within the range", L"edit_noise", L"slider_noise", Act::Type, L"nan", L"0.0dB", 0,
         {Frame({{4, 100}, {5, 0}})}},
        {"inf reads 0, held to the ratio's minimum", L"edit_ratio", L"slider_ratio", Act::Type, L"inf", L"1.0", 10,
         {Frame({{6, 1}, {7, 0}})}},
        {"leaving the edit takes it over", L"edit_ratio", L"slider_ratio", Act::TypeAndLeave, L"8", L"8.0", 80,
         {Frame({{6, 8}, {7, 0}})}},
        {"an attack of 12.7 is 12 ms", L"edit_attack_time", L"slider_attack_time", Act::Type, L"12.7", L"12ms", 12,
         {Frame({{10, 0}, {11, 12}})}},
        {"the unit after the number is ignored", L"edit_attack_time", L"slider_attack_time", Act::Type, L"250ms",
         L"250ms", 250, {Frame({{10, 0}, {11, 250}})}},
        {"a soft knee is held like the threshold", L"edit_soft_knee", L"slider_soft_knee", Act::Type, L"25", L"20.0dB",
         200, {Frame({{8, 20}, {9, 0}})}},
        {"the release steps down by 100 ms", L"edit_release_time", L"slider_release_time", Act::Down, nullptr, L"400ms",
         400, {Frame({{12, 0x01}, {13, 0x90}})}},
        {"the attack steps up by 10 ms", L"edit_attack_time", L"slider_attack_time", Act::Up, nullptr, L"110ms", 110,
         {Frame({{11, 110}})}},
        {"the wheel steps the ratio by a tenth", L"edit_ratio", L"slider_ratio", Act::Wheel, nullptr, L"4.1", 41,
         {Frame({{6, 4}, {7, 1}})}},
        {"the slider's wheel", L"edit_soft_knee", L"slider_soft_knee", Act::WheelSlider, nullptr, L"2.6dB", 26,
         {Frame({{8, 2}, {9, 6}})}},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Payloads hands over what arrived since it was last asked, so a call whose result is
        // dropped clears frames left by earlier cases. Without it, front() below could be a frame
        // of the case before.
        Payloads(MCMD_DSP, DSP_SUB_COMPRESSOR);
        Open([&] {
            Do(c);
            EXPECT_EQ(DText(c.edit), c.shown);
            EXPECT_EQ(SliderOf(c.slider), c.sliderValue);
            const auto sent = Payloads(MCMD_DSP, DSP_SUB_COMPRESSOR);
            // An ASSERT leaves just the lambda it stands in, here before front() would read an
            // empty list. The first frame alone is compared; further frames with the value are
            // allowed.
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.front(), c.sent.front());
            Dialog().Click(L"cancel_btn");
        });
        // The next case starts from the start values again.
        StartValues();
    }
}

TEST_F(CompressorTest, TheProfileTakesEachValueAndTheArrowsStopAtTheEnds) {
    // Set before the window opens, so that the release starts at its slider's maximum. StartValues
    // in SetUp has already filled in the other values.
    Live().compRelease[kCh] = 30000;
    Open([&] {
        EXPECT_EQ(DText(L"curr_channel_text"), L"CH3");
        Dialog().Type(L"edit_attack_time", QStringLiteral("12.7"), Qt::Key_Return);
        EXPECT_EQ(Live().compAttack[kCh], 12);
        Dialog().Type(L"edit_noise", QStringLiteral("-12.5"), Qt::Key_Return);
        EXPECT_FLOAT_EQ(Live().compNoise[kCh], -12.5f);
        Dialog().Type(L"edit_soft_knee", QStringLiteral("7.5"), Qt::Key_Return);
        EXPECT_FLOAT_EQ(Live().compKnee[kCh], 7.5f);
        // Drops the frames of the three typed values. The loop further down must see just those
        // sent from here on, since the frames sent before the attack was typed would carry other
        // bytes.
        Payloads(MCMD_DSP, DSP_SUB_COMPRESSOR);
        // The release at the slider's maximum: the up key does nothing.
        Dialog().Key(L"edit_release_time", Qt::Key_Up);
        EXPECT_EQ(DText(L"edit_release_time"), L"30000ms");
        EXPECT_EQ(Live().compRelease[kCh], 30000);
        // Killfocus of the attack edit when the release edit was clicked took its text again.
        for (const Bytes& b : Payloads(MCMD_DSP, DSP_SUB_COMPRESSOR)) EXPECT_EQ(b[11], 12);
        // A slider drag: the edit shows it and takes the focus.
        Dialog().DragSlider(L"slider_ratio", 0.5);
        // Where a drag to the middle ends depends on the slider's size in pixels, so the test
        // reads the position back and checks the rest against it. The bounds 10 and 200 are the
        // ends of the slider, 1.0 and 20.0, and show that the thumb stopped between them. A
        // position of 55 would mean 5.5 in profile and edit.
        const int ratio = SliderOf(L"slider_ratio");
        EXPECT_GT(ratio, 10);
        EXPECT_LT(ratio, 200);
        EXPECT_FLOAT_EQ(Live().compRatio[kCh], ratio / 10.0f);
        EXPECT_EQ(DText(L"edit_ratio"), QString::asprintf("%.1f", ratio / 10.0).toStdWString());
        EXPECT_EQ(Dialog().Focused(), L"edit_ratio");
        // The bypass option.
        Dialog().Click(L"btn_bp");
        EXPECT_EQ(Live().compBypass[kCh], 1);
        // The drag and the click may have sent several frames, so the last one is checked: it must
        // carry the bypass in byte 3 and still name the edited output in byte 2.
        const auto sent = Payloads(MCMD_DSP, DSP_SUB_COMPRESSOR);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back()[3], 1);
        EXPECT_EQ(sent.back()[2], kCh);
        Dialog().Click(L"confirm_btn");
    });
    // Nothing else of the output changed; the other outputs' compressors stay.
    EXPECT_EQ(Live().compAttack[0], 1000);
}

TEST_F(CompressorTest, TheEditsFormARingAndTheButtonsClose) {
    EXPECT_EQ(Open([&] {
                  ExpectRing({L"edit_noise", L"edit_ratio", L"edit_attack_time", L"edit_release_time", L"edit_soft_knee"});
                  Dialog().Click(L"confirm_btn");
              }),
              1);
    EXPECT_EQ(Open([&] { Dialog().Click(L"closebtn"); }), 0);
    // Called without Run: with no manager the opener returns 0 at once, so there is no window for
    // a script to close.
    EXPECT_EQ(ShowCompressorWnd(Hwnd(), nullptr), 0);
}

// ---- Karaoke ----

class KtvTest : public ValueDialogTest {
protected:
    void SetUp() override {
        ValueDialogTest::SetUp();
        StartValues();
    }
    // The starting points lie inside the sliders' ranges so that a single step shows in either
    // direction: music 40 goes up to 41, reverb time 20 down to 19. The slider test also relies on
    // the reverb time starting at 20.
    void StartValues() {
        Profile& p = Live();
        p.micVolume = 30;
        p.musicVolume = 40;
        p.voiceChanger = 0;
        p.trebleGain = 0;
        p.bassGain = 0;
        p.echoLevel = 10;
        p.echoDelay = 100;
        p.reverbLevel = 5;
        p.reverbTime = 20;
        p.howling = 0;
    }
    int Open(const std::function<void()>& script) {
        return Run(L"KtvWnd", [&] { return ShowKtvWnd(Hwnd(), &Manager()); }, script);
    }
};

TEST_F(KtvTest, TheValuesAsATable) {
    // Karaoke has a subcommand for each value, unlike the compressor's single frame, so a row also
    // names its subcommand. The member pointer lets one loop check a different profile field per
    // row.
    struct Case {
        ValueCase v;
        std::uint8_t sub;
        std::int32_t Profile::*field;
        int stored;
    };
    // Payloads hold the bare value in one byte, except the echo delay, which takes two with the
    // high byte first: 1000 is 0x03, 0xE8. Negative gains are in two's complement, so a bass of
    // -12 is 256 - 12 = 244, or 0xF4.
    const std::vector<Case> cases = {
        {{"99 into a slider ending at 60", L"edit_mic_volume", L"slider_mic_volume", Act::Type, L"99", L"60dB", 60, {{60}}},
         KTV_SUB_MIC_VOL, &Profile::micVolume, 60},
        {{"up on 40dB, the unit ignored", L"edit_bgmusic_volume", L"slider_bgmusic_volume", Act::Up, nullptr, L"41dB",
          41, {{41}}},
         KTV_SUB_MUSIC_VOL, &Profile::musicVolume, 41},
        {{"a bass below -12", L"edit_bass", L"slider_bass", Act::Type, L"-20", L"-12", -12, {{0xF4}}},
         KTV_SUB_BASS_GAIN, &Profile::bassGain, -12},
        {{"nan reads 0", L"edit_treble", L"slider_treble", Act::Type, L"nan", L"0", 0, {{0}}}, KTV_SUB_TREBLE_GAIN,
         &Profile::trebleGain, 0},
        {{"an echo delay beyond 1000 ms", L"edit_echo_delay", L"slider_echo_delay", Act::Type, L"5000", L"1000ms",
          1000, {{0x03, 0xE8}}},
         KTV_SUB_ECHO_DELAY, &Profile::echoDelay, 1000},
        {{"leaving the edit takes it over", L"edit_reverb_level", L"slider_reverb_level", Act::TypeAndLeave, L"200",
          L"200", 200, {{200}}},
         KTV_SUB_REVERB_LEVEL, &Profile::reverbLevel, 200},
        {{"down on a reverb time", L"edit_reverb_time", L"slider_reverb_time", Act::Down, nullptr, L"19ms", 19, {{19}}},
         KTV_SUB_REVERB_TIME, &Profile::reverbTime, 19},
        {{"the wheel over the echo level", L"edit_echo_level", L"slider_echo_level", Act::Wheel, nullptr, L"11dB", 11,
          {{11}}},
         KTV_SUB_ECHO_LEVEL, &Profile::echoLevel, 11},
        {{"the slider's wheel", L"edit_voice_changer", L"slider_voice_changer", Act::WheelSlider, nullptr, L"1", 1,
          {{1}}},
         KTV_SUB_VOICE_CHANGER, &Profile::voiceChanger, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v.name);
        // The rows share one profile and the windows write into it directly, so every row starts
        // by putting the values back before its window reads them.
        StartValues();
        Payloads(MCMD_KTV, c.sub);
        Open([&] {
            Do(c.v);
            EXPECT_EQ(DText(c.v.edit), c.v.shown);
            EXPECT_EQ(SliderOf(c.v.slider), c.v.sliderValue);
            // The dot in c.field binds tighter than .*, so this reads the profile member that
            // c.field points to.
            EXPECT_EQ(Live().*c.field, c.stored);
            const auto sent = Payloads(MCMD_KTV, c.sub);
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.front(), c.v.sent.front());
            Dialog().Click(L"closebtn");
        });
    }
}

TEST_F(KtvTest, AtTheMaximumTheUpKeyStaysAndSendsIt) {
    // 60 is the end of the microphone slider. The step cannot raise the value, yet the window
    // sends it once more; the exact list comparison below fails on no frame as well as on two.
    Live().micVolume = 60;
    Open([&] {
        Dialog().Key(L"edit_mic_volume", Qt::Key_Up);
        EXPECT_EQ(DText(L"edit_mic_volume"), L"60dB");
        EXPECT_EQ(Payloads(MCMD_KTV, KTV_SUB_MIC_VOL), (std::vector<Bytes>{{60}}));
        Dialog().Click(L"confirm_btn");
    });
}

TEST_F(KtvTest, TheSliderTheHowlingOptionAndTheRing) {
    Open([&] {
        Dialog().DragSlider(L"slider_reverb_time", 0.5);
        // The drag's end point is read back instead of assumed. It must lie above the starting 20,
        // and the edit, the profile, the last frame and the processor's state must all agree with
        // it.
        const int v = SliderOf(L"slider_reverb_time");
        EXPECT_GT(v, 20);
        EXPECT_EQ(DText(L"edit_reverb_time"), std::to_wstring(v) + L"ms");
        EXPECT_EQ(Dialog().Focused(), L"edit_reverb_time");
        EXPECT_EQ(Live().reverbTime, v);
        const auto slid = Payloads(MCMD_KTV, KTV_SUB_REVERB_TIME);
        ASSERT_FALSE(slid.empty());
        // A drag can send a frame for positions on the way, so only the last must match the final
        // value.
        EXPECT_EQ(slid.back(), (Bytes{static_cast<std::uint8_t>(v)}));
        EXPECT_EQ(mSim.State().karaoke.reverbTime, v);

        Dialog().Click(L"option_howling_control");
        EXPECT_EQ(Live().howling, 1);
        // Each click must give exactly one frame. Because Payloads clears what it returns, the
        // second list holds the 0 of switching off without the 1 from before.
        EXPECT_EQ(Payloads(MCMD_KTV, KTV_SUB_HOWLING), (std::vector<Bytes>{{1}}));
        Dialog().Click(L"option_howling_control");
        EXPECT_EQ(Live().howling, 0);
        EXPECT_EQ(Payloads(MCMD_KTV, KTV_SUB_HOWLING), (std::vector<Bytes>{{0}}));

        // The right key on the voice changer goes to the treble, the left key on the
        // microphone to the reverb time: the whole ring.
        ExpectRing({L"edit_mic_volume", L"edit_bgmusic_volume", L"edit_voice_changer", L"edit_treble", L"edit_bass",
                    L"edit_echo_level", L"edit_echo_delay", L"edit_reverb_level", L"edit_reverb_time"});
        Dialog().Click(L"confirm_btn");
    });
    EXPECT_EQ(ShowKtvWnd(Hwnd(), nullptr), 0);
}

// ---- Power-off delay ----

class PowerOffDelayTest : public ValueDialogTest {
protected:
    int Open(const std::function<void()>& script) {
        return Run(L"PowerOffDelayWnd", [&] { return ShowPowerOffDelayWnd(Hwnd(), &Manager()); }, script);
    }
};

TEST_F(PowerOffDelayTest, TheDelayAsATable) {
    // Slider, profile and processor all use whole milliseconds here, so one number serves for all
    // three checks. Input is held to 0 to 1000 and sent as two bytes, high byte first: 300 is
    // 0x01, 0x2C and 499 is 0x01, 0xF3.
    const std::vector<ValueCase> cases = {
        {"1500 is 1000 ms", L"value_edt", L"slider_poweroff_delay", Act::Type, L"1500", L"1000 ms", 1000, {{0x03, 0xE8}}},
        {"-5 is 0 ms", L"value_edt", L"slider_poweroff_delay", Act::Type, L"-5", L"0 ms", 0, {{0x00, 0x00}}},
        {"nan is 0 ms", L"value_edt", L"slider_poweroff_delay", Act::Type, L"nan", L"0 ms", 0, {{0x00, 0x00}}},
        {"the unit is ignored", L"value_edt", L"slider_poweroff_delay", Act::Type, L"300 ms", L"300 ms", 300,
         {{0x01, 0x2C}}},
        {"down from 500", L"value_edt", L"slider_poweroff_delay", Act::Down, nullptr, L"499 ms", 499, {{0x01, 0xF3}}},
        {"the wheel", L"value_edt", L"slider_poweroff_delay", Act::Wheel, nullptr, L"501 ms", 501, {{0x01, 0xF5}}},
        {"up reaching the window", L"value_edt", L"slider_poweroff_delay", Act::KeyToWindow, nullptr, L"501 ms", 501,
         {{0x01, 0xF5}}},
        {"the slider's wheel", L"value_edt", L"slider_poweroff_delay", Act::WheelSlider, nullptr, L"501 ms", 501,
         {{0x01, 0xF5}}},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The step rows count from 500, so it is set again before each window opens; the check of
        // the edit's text below proves that the window picked it up.
        Live().powerOffDelay = 500;
        Payloads(MCMD_MCU, MCU_SUB_POWER_OFF_TIME);
        Open([&] {
            EXPECT_EQ(DText(L"value_edt"), L"500 ms");
            Do(c);
            EXPECT_EQ(DText(L"value_edt"), c.shown);
            EXPECT_EQ(SliderOf(L"slider_poweroff_delay"), c.sliderValue);
            EXPECT_EQ(Live().powerOffDelay, c.sliderValue);
            // The whole list is compared, so a row fails if its input sends the delay twice. It
            // has to be read before the cancel click, which is not part of the case.
            EXPECT_EQ(Payloads(MCMD_MCU, MCU_SUB_POWER_OFF_TIME), c.sent);
            EXPECT_EQ(mSim.State().powerOffDelayMs, c.sliderValue);
            Dialog().Click(L"cancel_btn");
        });
    }
}

TEST_F(PowerOffDelayTest, TheUpKeyAt1000StaysAndStillSends) {
    Live().powerOffDelay = 1000;
    Open([&] {
        Dialog().Key(L"value_edt", Qt::Key_Up);
        EXPECT_EQ(DText(L"value_edt"), L"1000 ms");
        // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the comma between the two bytes would otherwise split the macro's arguments.
        EXPECT_EQ(Payloads(MCMD_MCU, MCU_SUB_POWER_OFF_TIME), (std::vector<Bytes>{{0x03, 0xE8}}));
        EXPECT_EQ(Dialog().Focused(), L"value_edt");
        Dialog().Click(L"cancel_btn");
    });
}

TEST_F(PowerOffDelayTest, TheSliderMovesTheEditAndConfirmTakesTheEdit) {
    Live().powerOffDelay = 0;
    const int result = Open([&] {
        Dialog().DragSlider(L"slider_poweroff_delay", 0.5);
        // Starting from 0, a drag to the middle should land near 500. The wide bounds of 100 and
        // 900 allow for the slider's pixel size, and the exact value is then taken from the
        // slider.
        const int v = SliderOf(L"slider_poweroff_delay");
        EXPECT_GT(v, 100);
        EXPECT_LT(v, 900);
        EXPECT_EQ(DText(L"value_edt"), std::to_wstring(v) + L" ms");
        EXPECT_EQ(Live().powerOffDelay, v);
        EXPECT_EQ(Dialog().Focused(), L"value_edt");
        // Typed, not entered: confirm takes it.
        Dialog().Type(L"value_edt", QStringLiteral("250"), Qt::Key_Tab);
        // Clears the frames of the drag and of leaving the edit, so that the list read after the
        // window has closed shows what the confirm button itself sent: 250 as 0x00, 0xFA.
        Payloads(MCMD_MCU, MCU_SUB_POWER_OFF_TIME);
        Dialog().Click(L"confirm_btn");
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Live().powerOffDelay, 250);
    EXPECT_EQ(Payloads(MCMD_MCU, MCU_SUB_POWER_OFF_TIME), (std::vector<Bytes>{{0x00, 0xFA}}));
    EXPECT_EQ(Open([&] { Dialog().Click(L"closebtn"); }), 0);
    EXPECT_EQ(ShowPowerOffDelayWnd(Hwnd(), nullptr), 0);
}

// ---- Custom sound ----

class CsAutoTest : public ValueDialogTest {
protected:
    static constexpr int kSource = 5;

    // The manager's own block, which Open also hands to the window. A test can therefore prepare
    // values before opening and read the window's changes through it, but the changes also outlast
    // the window.
    CsAutoBlock& Block() { return Manager().GetCsAutoBlock(); }
    int Open(const std::function<void()>& script) {
        return Run(L"CSAutoWnd", [&] { return ShowCSAutoWnd(Hwnd(), &Manager(), kSource, &Block()); }, script);
    }
    // The blocks sent since the last call; each must be the whole block.
    std::vector<Bytes> Blocks() { return Payloads(MCMD_DSP, DSP_SUB_CS_AUTO); }
    // The block's floats go out low byte first, the reverse of the times in the other windows.
    // Shifting the bits makes this independent of the machine's byte order: 2.5f is 0x40200000 and
    // gives 00 00 20 40.
    static Bytes FloatBytes(float v) {
        const auto bits = std::bit_cast<std::uint32_t>(v);
        return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits >> 16),
                static_cast<std::uint8_t>(bits >> 24)};
    }
    // Layout of the 52 bytes: the profile's byte at 0, switch n at n + 1, the nine values from 12
    // in four bytes each, and selection n at 48 + n. Value 1 is thus bytes 16 to 19 and value 8
    // bytes 44 to 47. The block must reach past the value asked for.
    static Bytes ValueBytes(const Bytes& block, int n) {
        return Bytes(block.begin() + 12 + 4 * n, block.begin() + 16 + 4 * n);
    }
};

TEST_F(CsAutoTest, TheValuesAsATable) {
    struct Case {
        ValueCase v;
        int value;     // the value's number
        float stored;  // the block's value afterwards
    };
    // The steps start from 2.49, slider position 249, so one step up is 250 and one down is 248.
    // 1.15 has no exact binary form and times 100 can fall just short of 115; the row makes sure
    // that the slider ends at 115 and not at 114.
    const std::vector<Case> cases = {
        {{"a slider at 250 sends 2.5", L"edit_auto_0", L"slider_auto_0", Act::WheelSlider, nullptr, L"2.500", 250, {}},
         0, 2.5f},
        {{"99 into an edit of 0 to 500 is 5", L"edit_auto_1", L"slider_auto_1", Act::Type, L"99", L"5.000", 500, {}},
         1, 5.0f},
        {{"nan is 0", L"edit_auto_2", L"slider_auto_2", Act::Type, L"nan", L"0.000", 0, {}}, 2, 0.0f},
        {{"a negative value is 0", L"edit_auto_3", L"slider_auto_3", Act::Type, L"-3", L"0.000", 0, {}}, 3, 0.0f},
        {{"hundredths typed", L"edit_auto_4", L"slider_auto_4", Act::Type, L"1.15", L"1.150", 115, {}}, 4, 1.15f},
        {{"up moves the slider one step", L"edit_auto_5", L"slider_auto_5", Act::Up, nullptr, L"2.500", 250, {}}, 5,
         2.5f},
        {{"down moves it one step", L"edit_auto_6", L"slider_auto_6", Act::Down, nullptr, L"2.480", 248, {}}, 6, 2.48f},
        {{"the wheel over the edit", L"edit_auto_7", L"slider_auto_7", Act::Wheel, nullptr, L"2.500", 250, {}}, 7, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v.name);
        // Resets all the values, because the edit of the previous row is still in the block.
        for (int n = 0; n < CsAutoBlock::kValueCount; ++n) Block().SetValue(n, 2.49f);
        Blocks();
        Open([&] {
            Do(c.v);
            EXPECT_EQ(DText(c.v.edit), c.v.shown);
            EXPECT_EQ(SliderOf(c.v.slider), c.v.sliderValue);
            EXPECT_FLOAT_EQ(Block().Value(c.value), c.stored);
            const auto sent = Blocks();
            ASSERT_FALSE(sent.empty());
            // Must hold before ValueBytes, which takes iterators into the block without checking
            // its length.
            ASSERT_EQ(sent.back().size(), 52u);
            EXPECT_EQ(ValueBytes(sent.back(), c.value), FloatBytes(c.stored));
            // The frame must equal the manager's block byte for byte, so the switches, selections
            // and other values went along with the edited one.
            EXPECT_EQ(sent.back(), Bytes(Block().bytes.begin(), Block().bytes.end()));
            Dialog().Click(L"cancel_btn");
        });
    }
}

// 5.0 and 0.0 are the two ends of a value. Unlike the karaoke and power-off windows, which send an
// unchanged value again, this one must stay silent when a step has nowhere to go.
TEST_F(CsAutoTest, AtTheEndsTheStepsDoNothing) {
    Block().SetValue(0, 5.0f);
    Block().SetValue(1, 0.0f);
    Open([&] {
        Dialog().Key(L"edit_auto_0", Qt::Key_Up);
        Dialog().Key(L"edit_auto_1", Qt::Key_Down);
        EXPECT_TRUE(Blocks().empty());
        Dialog().Click(L"cancel_btn");
    });
}

TEST_F(CsAutoTest, SwitchesSelectionsAndTheProfilesByte) {
    // Kept in the profile and not set through the block, yet it has to appear as byte 0 of what is
    // sent.
    Live().autoEffect = 3;
    Block().SetSwitch(2, true);
    Block().SetChoice(1, 4);
    Open([&] {
        EXPECT_TRUE(D<COptionUI>(L"btn_auto_2")->IsSelected());
        EXPECT_FALSE(D<COptionUI>(L"btn_auto_4")->IsSelected());
        EXPECT_EQ(D<CComboUI>(L"combo_front")->GetCurSel(), 4);
        EXPECT_TRUE(Blocks().empty());  // opening sends nothing

        // Switch 4 is byte 5 of the block. The first click sets it and the second clears it, one
        // block each, while switch 2 in byte 3 keeps the value it had on opening.
        Dialog().Click(L"btn_auto_4");
        auto sent = Blocks();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0][0], 3);  // the profile's byte
        EXPECT_EQ(sent[0][5], 1);  // switch 4
        EXPECT_EQ(sent[0][3], 1);  // switch 2 as it was
        Dialog().Click(L"btn_auto_4");
        sent = Blocks();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0][5], 0);

        // A selection through its list.
        auto* combo = D<CComboUI>(L"combo_surround");
        ASSERT_NE(combo, nullptr);
        tktest::ClickControl(Dialog().Hwnd(), combo);
        // The list is a window of its own, so the click on the item has to go to that window's
        // handle. It exists only after the combo was clicked, and it must be exposed before it can
        // take the mouse.
        CComboWnd* drop = combo->GetDropWindow();
        ASSERT_NE(drop, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tktest::WidgetOf(drop->GetHWND())));
        tktest::ClickAt(drop->GetHWND(), tktest::Center(combo->GetItemAt(7)));
        // Gives the queued messages a chance to run, so that the selection has reached the main
        // window before the blocks are read. The list is closed by hand only if it is still open
        // afterwards.
        testsupport::Pump(30);
        if (combo->GetDropWindow()) combo->CloseDropDown();
        sent = Blocks();
        ASSERT_EQ(sent.size(), 1u);
        // Selection 2 is byte 48 + 2 = 50. The same 7 must be found in the sent block, the
        // manager's block and the processor's state.
        EXPECT_EQ(sent[0][50], 7);
        EXPECT_EQ(Block().Choice(2), 7);
        EXPECT_EQ(mSim.State().live.customSound[50], 7);
        Dialog().Click(L"confirm_btn");
    });
}

TEST_F(CsAutoTest, RestoringTheDefaults) {
    // Cancelled: nothing changes.
    Open([&] {
        // Answers the question with no, so neither the click nor the refused question may send a
        // block.
        AnswerQuestion(false, [&] { Dialog().Click(L"btn_restore_cs_auto"); });
        EXPECT_TRUE(Blocks().empty());
        Dialog().Click(L"cancel_btn");
    });
    const int result = Open([&] {
        const Box box = AnswerQuestion(true, [&] { Dialog().Click(L"btn_restore_cs_auto"); });
        // Compares the key of the text and not its translation, so the check does not depend on
        // the language.
        EXPECT_EQ(box.textKey, L"${restore_cs_auto}");
        const auto sent = Blocks();
        ASSERT_EQ(sent.size(), 1u);
        const Bytes& b = sent[0];
        // The defaults checked byte by byte: the eleven switches on, the nine values at 1.0f,
        // which is 0x3F800000 and so 00 00 80 3F, then the four selections. Comparing from byte 48
        // to the end also fixes the block's length at 52.
        for (int i = 1; i <= 11; ++i) EXPECT_EQ(b[static_cast<std::size_t>(i)], 1) << i;
        for (int n = 0; n < 9; ++n) EXPECT_EQ(ValueBytes(b, n), (Bytes{0x00, 0x00, 0x80, 0x3F})) << n;
        EXPECT_EQ(Bytes(b.begin() + 48, b.end()), (Bytes{0, 5, 5, 5}));
        // The window shows them.
        EXPECT_TRUE(D<COptionUI>(L"btn_auto_10")->IsSelected());
        EXPECT_EQ(DText(L"edit_auto_8"), L"1.000");
        EXPECT_EQ(SliderOf(L"slider_auto_8"), 100);
        EXPECT_EQ(D<CComboUI>(L"combo_subwoofer")->GetCurSel(), 5);
        EXPECT_EQ(D<CComboUI>(L"combo_mode")->GetCurSel(), 0);
        Dialog().Click(L"confirm_btn");
    });
    EXPECT_EQ(result, 1);
}

TEST_F(CsAutoTest, TheButtonsAndTheOpenersRefusals) {
    EXPECT_EQ(Open([&] { Dialog().Click(L"closebtn"); }), 0);
    EXPECT_EQ(ShowCSAutoWnd(Hwnd(), nullptr, kSource, &Block()), 0);
    EXPECT_EQ(ShowCSAutoWnd(Hwnd(), &Manager(), kSource, nullptr), 0);
    // Manager and block are valid here, so the refusal comes from the source number alone; the
    // other tests open the window with source 5.
    EXPECT_EQ(ShowCSAutoWnd(Hwnd(), &Manager(), 7, &Block()), 0);
    // Neither the window closed above nor the three refused calls may leave a window of this class
    // behind.
    EXPECT_EQ(smallwnd::FindWindowOfClass(L"CSAutoWnd"), nullptr);
}

}  // namespace
}  // namespace e2e
