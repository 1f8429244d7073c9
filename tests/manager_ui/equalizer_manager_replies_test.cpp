// The device value callbacks on a bound manager: records as the device link posts them
// (heap, owned by the callback), what they store in which profile, what the controls show,
// the values held to the model's ranges, and records that name nothing valid. Every record
// is freed by the callback (the sanitizer build's leak check).
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "device/dsp_protocol.h"
#include "device/dsp_records.h"
#include "device/mcu_records.h"
#include "manager/message_sink.h"
#include "manager/output_types.h"
#include "tests/manager_ui/manager_test_support.h"
#include "toolkit/combo_ui.h"
#include "toolkit/option_ui.h"
#include "toolkit/resource_manager.h"

namespace {

using namespace mgrtest;

// Copies the record to the heap and packs the pointer into an LPARAM. Ownership passes with the
// call: the callback frees the copy, so a test must neither delete it nor post the same value
// twice. R has to be the record type that belongs to the posted code, because the callback gets a
// bare number and can only cast it by the code.
template <class R>
LPARAM Heap(const R& record) {
    return reinterpret_cast<LPARAM>(new R(record));
}

// Fills value as a float, the form the trim and delay replies use. Output numbers count from 0,
// and scene 0 stands for the live profile, while scenes proper count from 1.
DspChannelRecord Channel(int scene, int ch, float f) {
    DspChannelRecord r{};
    r.scene = scene;
    r.ch = ch;
    r.value.f = f;
    return r;
}
// The same record with value as an integer, used here for mute, role and bypass.
DspChannelRecord ChannelInt(int scene, int ch, std::int32_t i) {
    DspChannelRecord r{};
    r.scene = scene;
    r.ch = ch;
    r.value.i = i;
    return r;
}
// Only the first byte of value is set, the form the phase reply uses. Taking a uint8_t lets a test
// pass 0xFF and see how the callback treats the sign.
DspChannelRecord ChannelByte(int scene, int ch, std::uint8_t b) {
    DspChannelRecord r{};
    r.scene = scene;
    r.ch = ch;
    r.value.b[0] = b;
    return r;
}

// Everything the callbacks may write in a profile, as numbers, to compare whole profiles.
std::vector<double> Fingerprint(const Profile& p) {
    // Values of different types go into one vector in a fixed order, so == compares two profiles
    // position by position. Floats and 32-bit integers convert to double exactly, so even the
    // smallest change shows. A field a callback newly writes has to be added here, or the "nothing
    // changed" tests will not notice it.
    std::vector<double> v = {double(p.model),       double(p.mainVersion), double(p.slaveVersion),
                             double(p.source),      double(p.mainVolume),  double(p.mainVolumeMute),
                             double(p.autoEffect),  double(p.noiseThreshold), double(p.powerOffDelay),
                             double(p.linkMode),    double(p.lockMode),    double(p.micVolume),
                             double(p.musicVolume), double(p.howling),     double(p.echoLevel),
                             double(p.echoDelay),   double(p.reverbLevel), double(p.reverbTime),
                             double(p.voiceChanger), double(p.bassGain),   double(p.trebleGain)};
    for (int i = 0; i < 4; ++i) v.push_back(p.flashVersion[i]);
    for (int ch = 0; ch < kOutputCount; ++ch) {
        const OutputChannel& c = p.channels[ch];
        for (double x : {double(c.gain), double(c.mute), double(c.delay), double(c.phase), double(c.bypass),
                         double(c.crossover.hp.fs), double(c.crossover.hp.type), double(c.crossover.hp.slope),
                         double(c.crossover.lp.fs), double(c.crossover.lp.type), double(c.crossover.lp.slope),
                         double(p.outputs[ch]), double(p.linkOutputs[ch]), double(p.compBypass[ch]),
                         double(p.compNoise[ch]), double(p.compRatio[ch]), double(p.compAttack[ch]),
                         double(p.compRelease[ch]), double(p.compKnee[ch])})
            v.push_back(x);
        // The number of bands depends on the output, and the pointer carries no length, so the
        // loop must be bounded by BandCapacity(ch) and not by one common count.
        const EqBand* bands = p.GetEqBands(ch);
        for (int b = 0; b < Profile::BandCapacity(ch); ++b)
            for (double x : {double(bands[b].freq), double(bands[b].q), double(bands[b].gain), double(bands[b].enable)})
                v.push_back(x);
    }
    // Routing is one mask per source and output. The mix levels add the input as the middle index:
    // source, input, output.
    for (int s = 0; s < kSourceCount; ++s)
        for (int o = 0; o < kOutputCount; ++o) {
            v.push_back(p.inputs[s][o]);
            for (int i = 0; i < kMixInputCount; ++i) v.push_back(p.mixTrim[s][i][o]);
        }
    return v;
}

// A message sink that records each box and answers it at once.
class RecordingSink : public MessageSink {
public:
    // Holds copies of the strings, not the pointers passed in, so a test can read them after the
    // callback has returned and its buffers are gone.
    struct Box {
        std::wstring title, text, firstLabel;
        int count;
    };
    std::vector<Box> boxes;
    // Returns at once instead of waiting for a click, so a callback that raises a box runs to its
    // end inside the test.
    Answer MessageBoxWithButtons(HWND, const wchar_t* title, const wchar_t* text, const wchar_t* const labels[3],
                                 int count) override {
        // Null strings, a null label array or a null first label are stored as empty text, because
        // building a wstring from null is undefined.
        boxes.push_back({title ? title : L"", text ? text : L"", labels && labels[0] ? labels[0] : L"", count});
        return Answer::First;
    }
};

// Opens a bound manager for each test and posts replies by calling the callbacks directly. Tests
// then compare the live profile, the scene profiles and the controls with what was expected.
class RepliesTest : public ManagerUiTest {
protected:
    void SetUp() override {
        // The hook has to be assigned before Open(), which brings up the manager. The manager gets
        // the sink by address, so the sink is a member of the fixture and not a local of this
        // function.
        beforeInit = [this](EqualizerManager& m) { m.SetMessageSink(&sink); };
        Open();
    }

    // A direct call with no message queue between, so the effects can be checked on the next line.
    // Depending on the code, value is a plain number or a pointer made by Heap.
    void Dsp(WPARAM code, LPARAM value) { mgr->ReadDspValueCallback(code, value); }
    // Resolves a key such as "${off}" through the same resource manager the controls use, so
    // expectations do not hard-code the wording of a language.
    std::wstring Shown(const wchar_t* key) { return DuiLib::CResourceManager::GetInstance()->GetText(key); }
    int SliderValue(const std::wstring& name) {
        auto* s = wnd->FindAs<DuiLib::CSliderUI>(name);
        // A missing slider gives a number far outside the ones the tests expect, which run from
        // -600 to 15000, so the comparison fails without a null access.
        return s ? s->GetValue() : -99999;
    }
    bool OptionOn(const std::wstring& name) {
        auto* o = wnd->FindAs<DuiLib::COptionUI>(name);
        // A missing control reads as off here, and likewise in SButtonOn.
        return o && o->IsSelected();
    }
    bool SButtonOn(const std::wstring& name) { return SButton(name) && SButton(name)->IsSelected(); }

    // What the controls the callbacks write show.
    std::vector<std::wstring> Controls() {
        // Builds one string per control in a fixed order. Comparing two of these lists shows
        // whether a record touched the window, and a mismatch prints the control's name.
        std::vector<std::wstring> out;
        auto add = [&](const std::wstring& name) {
            DuiLib::CControlUI* c = C(name);
            // A missing control still gets an entry, so later entries keep their positions.
            if (!c) return out.push_back(name + L" missing");
            // Name, text, then v or h for visible or hidden and e or d for enabled or disabled. An
            // enabled delay edit reads "edit_ch_delay_4=1.500 ms ve".
            std::wstring s = name + L"=" + c->GetText() + (c->IsVisible() ? L" v" : L" h") + (c->IsEnabled() ? L"e" : L"d");
            // These are separate tests and not an else chain, so a control that matches several
            // types adds the state of each.
            if (auto* sl = dynamic_cast<DuiLib::CSliderUI*>(c)) s += L" " + std::to_wstring(sl->GetValue());
            if (auto* o = dynamic_cast<DuiLib::COptionUI*>(c)) s += o->IsSelected() ? L" on" : L" off";
            if (auto* b = dynamic_cast<DuiLib::CSButtonUI*>(c)) s += b->IsSelected() ? L" on" : L" off";
            if (auto* cb = dynamic_cast<DuiLib::CComboUI*>(c)) s += L" #" + std::to_wstring(cb->GetCurSel());
            out.push_back(s);
        };
        for (const wchar_t* n : {L"edit_main_volume", L"slider_main_volume", L"main_mute", L"btn_input_source",
                                 L"hp_freq", L"lp_freq", L"hp_slop", L"lp_slop", L"hp_type", L"lp_type",
                                 L"btn_bypass", L"btn_link_output", L"btn_lock_output"})
            add(n);
        for (int b = 0; b < kWideBandCount; ++b)
            for (const wchar_t* f : {L"eq_freq_%d", L"eq_q_%d", L"eq_gain_%d", L"eq_slider_%d", L"pt_enable_%d"})
                add(Fmt(f, b));
        for (int ch = 0; ch < kOutputCount; ++ch) {
            for (const wchar_t* f : {L"slider_ch_volume_%d", L"edit_ch_volume_%d", L"ch_mute_%d", L"ch_phase_%d",
                                     L"slider_ch_delay_%d", L"edit_ch_delay_%d", L"ch_output_btn_%d",
                                     L"ch_enable_%d"})
                add(Fmt(f, ch));
            // The input number in these names counts from 1 and the output from 0: option_ch_in1_0
            // is the first input of the first output.
            for (int k = 1; k <= 6; ++k) add(Fmt(L"option_ch_in%d_%d", k, ch));
        }
        // Speaker pictures are numbered by role, 1 to 24. Role 0 has none.
        for (int r = 1; r <= 24; ++r) add(Fmt(L"speaker_%d", r));
        return out;
    }

    RecordingSink sink;
};

// ---- Levels ----

TEST_F(RepliesTest, TheMainVolumeReplyIsTheLevelInDbReadAsTheNearestStep) {
    // Steps run from 0 (off) to 40, with 0 dB at step 28. Above 0 dB a decibel is two steps: 1 dB
    // gives 28 + 2 = 30 and 6 dB gives 28 + 12 = 40. Reports beyond the ends are held, so 127
    // gives 40, and -100 and -128 give 0.
    struct Case {
        int reportedDb;
        int step;
        const wchar_t* edit;  // null: the text of "${off}"
    } cases[] = {
        {0, 28, L"28"},   {6, 40, L"40"},  {1, 30, L"30"},  {-60, 1, L"1"},
        {-100, 0, nullptr}, {127, 40, L"40"}, {-128, 0, nullptr},
    };
    // The cases run one after another on the same window, and neighbouring cases expect different
    // steps, so a reply that was ignored would leave the previous step and fail.
    for (const Case& c : cases) {
        Dsp(DSP_SUB_MAIN_VOLUME, c.reportedDb);
        EXPECT_EQ(P().mainVolume, c.step) << c.reportedDb;
        EXPECT_EQ(SliderValue(L"slider_main_volume"), c.step) << c.reportedDb;
        EXPECT_EQ(Text(L"edit_main_volume"), c.edit ? std::wstring(c.edit) : Shown(L"${off}")) << c.reportedDb;
    }
}

TEST_F(RepliesTest, ATrimReplyIsTheTrimInDbHeldToItsRange) {
    // The slider counts tenths of a decibel, so -12.5 dB is -125. The edit drops the fraction
    // toward zero: -12.5 shows -12dB and -0.5 shows 0dB. The range is -60 to 0, so 5 is stored as
    // 0 and -70 as -60, and the lowest value shows as off.
    struct Case {
        int ch;
        float reportedDb;
        float stored;
        int slider;
        const wchar_t* edit;  // null: the text of "${off}"
    } cases[] = {
        {3, -60.0f, -60.0f, -600, nullptr}, {3, -12.5f, -12.5f, -125, L"-12dB"}, {0, -12.0f, -12.0f, -120, L"-12dB"},
        {1, -0.5f, -0.5f, -5, L"0dB"},      {1, 5.0f, 0.0f, 0, L"0dB"},          {2, -70.0f, -60.0f, -600, nullptr},
        {7, -20.0f, -20.0f, -200, L"-20dB"},
    };
    for (const Case& c : cases) {
        Dsp(DSP_SUB_TRIM, Heap(Channel(0, c.ch, c.reportedDb)));
        EXPECT_FLOAT_EQ(P().channels[c.ch].gain, c.stored) << c.reportedDb;
        EXPECT_EQ(SliderValue(Fmt(L"slider_ch_volume_%d", c.ch)), c.slider) << c.reportedDb;
        EXPECT_EQ(Text(Fmt(L"edit_ch_volume_%d", c.ch)), c.edit ? std::wstring(c.edit) : Shown(L"${off}"))
            << c.reportedDb;
    }
}

TEST_F(RepliesTest, ADelayReplyIsHeldToFifteenMilliseconds) {
    // The slider counts thousandths of a millisecond, so 1.5 ms is 1500, and the edit shows three
    // decimals. Values outside 0 to 15 ms are held at the nearer end: 20 becomes 15 and -1 becomes
    // 0.
    struct Case {
        float reported, stored;
        int slider;
        const wchar_t* edit;
    } cases[] = {{1.5f, 1.5f, 1500, L"1.500 ms"}, {20.0f, 15.0f, 15000, L"15.000 ms"}, {-1.0f, 0.0f, 0, L"0.000 ms"}};
    for (const Case& c : cases) {
        Dsp(DSP_SUB_DELAY, Heap(Channel(0, 4, c.reported)));
        EXPECT_FLOAT_EQ(P().channels[4].delay, c.stored);
        EXPECT_EQ(SliderValue(L"slider_ch_delay_4"), c.slider);
        EXPECT_EQ(Text(L"edit_ch_delay_4"), c.edit);
    }
}

// ---- Equaliser bands ----

TEST_F(RepliesTest, BandRepliesAreHeldToTheModelAndShownOnTheCurrentOutput) {
    // Output 1 starts bypassed, and the rows of a bypassed output show a gain of 0.0. Without this
    // reply the gain, slider and tick checks below would fail.
    Dsp(DSP_SUB_PEQ_BYPASS, Heap(ChannelInt(0, 0, 0)));  // output 1 not bypassed
    // Limits seen in the last two cases: frequency 20 to 20000, q 0.5 to 9, gain -18 to 12. The
    // band slider counts tenths of a decibel, so -7.5 is -75.
    struct Case {
        const char* what;
        int band, freq;
        float q, gain;
        int wantFreq;
        float wantQ, wantGain;
        const wchar_t *freqText, *qText, *gainText;
        int slider;
        bool enabled;
    } cases[] = {
        {"a band", 3, 1000, 2.25f, -7.5f, 1000, 2.25f, -7.5f, L"1000", L"2.25", L"-7.5", -75, true},
        {"flat", 4, 125, 5.8f, 0.0f, 125, 5.8f, 0.0f, L"125", L"5.80", L"0.0", 0, false},
        {"above every range", 5, 24000, 12.0f, 20.0f, 20000, 9.0f, 12.0f, L"20000", L"9.00", L"12.0", 120, true},
        {"below every range", 6, 0, 0.0f, -30.0f, 20, 0.5f, -18.0f, L"20", L"0.50", L"-18.0", -180, true},
    };
    for (const Case& c : cases) {
        // The fields are scene, output, band, frequency, q and gain.
        DspEqRecord r{0, 0, c.band, c.freq, c.q, c.gain};
        Dsp(DSP_SUB_EQ, Heap(r));
        const EqBand& b = Band(0, c.band);
        EXPECT_EQ(b.freq, c.wantFreq) << c.what;
        EXPECT_FLOAT_EQ(b.q, c.wantQ) << c.what;
        EXPECT_FLOAT_EQ(b.gain, c.wantGain) << c.what;
        // The stored flag is 1 even for the flat band, while the tick checked below is off for it.
        // The tick follows the gain shown, not the flag alone.
        EXPECT_EQ(b.enable, 1) << c.what;
        EXPECT_EQ(Text(Fmt(L"eq_freq_%d", c.band)), c.freqText) << c.what;
        EXPECT_EQ(Text(Fmt(L"eq_q_%d", c.band)), c.qText) << c.what;
        EXPECT_EQ(Text(Fmt(L"eq_gain_%d", c.band)), c.gainText) << c.what;
        EXPECT_EQ(SliderValue(Fmt(L"eq_slider_%d", c.band)), c.slider) << c.what;
        EXPECT_EQ(PtEnable(c.band)->IsSelected(), c.enabled) << c.what;
    }
}

TEST_F(RepliesTest, ABypassedOutputsBandIsStoredButItsRowShowsFlat) {
    // The test depends on this starting state. If the default changed, the flat row expected below
    // would no longer be right, so it stops here.
    ASSERT_EQ(P().channels[0].bypass, 1);
    DspEqRecord r{0, 0, 2, 800, 3.0f, 4.5f};
    Dsp(DSP_SUB_EQ, Heap(r));
    // Only the gain side of the row is flattened. The profile keeps 4.5 and the frequency still
    // shows 800, while the gain text, slider and tick show no gain.
    EXPECT_FLOAT_EQ(Band(0, 2).gain, 4.5f);
    EXPECT_EQ(Text(L"eq_gain_2"), L"0.0");
    EXPECT_EQ(Text(L"eq_freq_2"), L"800");
    EXPECT_EQ(SliderValue(L"eq_slider_2"), 0);
    EXPECT_FALSE(PtEnable(2)->IsSelected());
}

TEST_F(RepliesTest, ABandBeyondTheOutputsCountOrOfAnotherOutputChangesNoRow) {
    const auto before = Fingerprint(P());
    const auto controls = Controls();
    Dsp(DSP_SUB_EQ, Heap(DspEqRecord{0, 6, 11, 500, 2.0f, 3.0f}));  // outputs 7 and 8 have 11 bands
    Dsp(DSP_SUB_EQ, Heap(DspEqRecord{0, 0, 31, 500, 2.0f, 3.0f}));
    // A negative index needs its own check in the callback, since a test against the upper limit
    // alone would let it write before the array.
    Dsp(DSP_SUB_EQ, Heap(DspEqRecord{0, 0, -1, 500, 2.0f, 3.0f}));
    // Compared before the next record is posted, because that one is valid and does change the
    // profile.
    EXPECT_EQ(Fingerprint(P()), before);
    Dsp(DSP_SUB_EQ, Heap(DspEqRecord{0, 5, 3, 500, 2.0f, 3.0f}));  // stored, but output 6 is not shown
    EXPECT_FLOAT_EQ(Band(5, 3).gain, 3.0f);
    EXPECT_EQ(Controls(), controls);
}

// ---- Scenes ----

// Each kind of record, once for scene 4: only mScenes[3] changes, no control, no other
// profile.
TEST_F(RepliesTest, SceneRecordsChangeOnlyTheirScene) {
    struct Case {
        const char* what;
        WPARAM code;
        // A function and not a ready LPARAM, so the record is allocated only when its case runs
        // and is handed straight to the callback that frees it.
        std::function<LPARAM()> record;
    };
    // A compile-time constant, so the lambdas below can use it without capturing it. Scene numbers
    // count from 1, which is why scene 4 is index 3.
    static constexpr int s = 4;
    const Case cases[] = {
        {"filter", DSP_SUB_FILTER, [] { return Heap(DspFilterRecord{s, 2, 3, 500, 4, 1, 3000, 2}); }},
        {"band", DSP_SUB_EQ, [] { return Heap(DspEqRecord{s, 0, 3, 900, 2.0f, -3.0f}); }},
        {"delay", DSP_SUB_DELAY, [] { return Heap(Channel(s, 1, 2.5f)); }},
        {"trim", DSP_SUB_TRIM, [] { return Heap(Channel(s, 1, -9.0f)); }},
        {"mute", DSP_SUB_MUTE_CH, [] { return Heap(ChannelInt(s, 2, 1)); }},
        {"phase", DSP_SUB_PHASE, [] { return Heap(ChannelByte(s, 2, 1)); }},
        {"routing", DSP_SUB_MIX_CH, [] { return Heap(DspMixRecord{s, 5, 3, 0x3F}); }},
        {"role", DSP_SUB_CH_TYPE, [] { return Heap(ChannelInt(s, 4, 21)); }},
        {"bypass", DSP_SUB_PEQ_BYPASS, [] { return Heap(ChannelInt(s, 0, 0)); }},
        {"link", DSP_SUB_CH_LINK, [] { return Heap(DspLinkRecord{s, 1, {}}); }},
        {"lock", DSP_SUB_CH_LOCK, [] { return Heap(DspLockRecord{s, 1}); }},
        {"mix levels", DSP_SUB_INPUT_MIX_TRIM,
         [] {
             // The fields are scene, source, input, first output, last output and the levels. This
             // sets input 2 of source 5 to 40 for outputs 1 to 8.
             DspInputMixTrimRecord r{s, 4, 1, 0, 7, {}};
             for (auto& t : r.trim) t = 40;
             return Heap(r);
         }},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<double>> others;
        // Scene 4 gets an empty entry as a placeholder, so that scene k stays at index k - 1.
        for (int k = 1; k <= kSceneCount; ++k)
            others.push_back(k == s ? std::vector<double>() : Fingerprint(*mgr->GetSceneProfile(k)));
        // Taken again for each case, because the changes pile up in the scene as the table runs.
        const auto live = Fingerprint(P());
        const auto scene = Fingerprint(*mgr->GetSceneProfile(s));
        const auto controls = Controls();
        Dsp(c.code, c.record());
        // This needs a record whose values differ from what the scene holds at that moment,
        // earlier cases included. The lock case comes after the link case, so it also shows that a
        // link reply leaves a scene's lock alone, unlike in the live profile.
        EXPECT_NE(Fingerprint(*mgr->GetSceneProfile(s)), scene) << c.what << ": the scene is unchanged";
        EXPECT_EQ(Fingerprint(P()), live) << c.what;
        for (int k = 1; k <= kSceneCount; ++k)
            if (k != s) {
                EXPECT_EQ(Fingerprint(*mgr->GetSceneProfile(k)), others[k - 1]) << c.what << " scene " << k;
            }
        EXPECT_EQ(Controls(), controls) << c.what;
    }
    // The loop only proves that something in the scene changed. These checks show that the values
    // landed in the right fields.
    const Profile& sc = *mgr->GetSceneProfile(s);
    EXPECT_EQ(sc.channels[2].crossover.hp.fs, 500);
    EXPECT_FLOAT_EQ(sc.GetEqBands(0)[3].gain, -3.0f);
    EXPECT_EQ(sc.GetEqBands(0)[3].enable, 1);  // a scene's band keeps its flag
    EXPECT_FLOAT_EQ(sc.channels[1].gain, -9.0f);
    EXPECT_EQ(sc.outputs[4], 21);
    EXPECT_EQ(sc.linkMode, 1);
    EXPECT_EQ(sc.lockMode, 1);
    EXPECT_EQ(sc.mixTrim[4][1][0], 40);
}

TEST_F(RepliesTest, TheCompressorGoesToTheLiveProfileWhateverTheScene) {
    // The fields are scene, output, bypass, noise threshold, ratio, attack, release and knee. The
    // scene is 2 on purpose, to show that it does not steer where the values go.
    DspCompressorRecord r{2, 3, 0, -22, 4.5f, 1000, 30000, 6.5f};
    Dsp(DSP_SUB_COMPRESSOR, Heap(r));
    EXPECT_EQ(P().compBypass[3], 0);
    EXPECT_FLOAT_EQ(P().compNoise[3], -22.0f);
    EXPECT_FLOAT_EQ(P().compRatio[3], 4.5f);
    EXPECT_EQ(P().compAttack[3], 1000);
    EXPECT_EQ(P().compRelease[3], 30000);
    EXPECT_FLOAT_EQ(P().compKnee[3], 6.5f);
    // Scene 2 still has its compressor bypassed, so the record's 0 did not reach it.
    EXPECT_EQ(mgr->GetSceneProfile(2)->compBypass[3], 1);
}

// Records naming an output, scene, source, input or role outside the model change nothing.
TEST_F(RepliesTest, RecordsOutsideTheModelChangeNothing) {
    struct Case {
        const char* what;
        WPARAM code;
        std::function<LPARAM()> record;
    };
    // Most cases use the first number past an end. The valid ones are outputs 0 to 7, scenes 0 to
    // 10 with 0 the live profile, sources 0 to 6, roles 0 to 24 and mix inputs 0 to 7. The last
    // case posts a null pointer where a record is due, which the callback must notice before
    // reading it.
    const Case cases[] = {
        {"trim of output 9", DSP_SUB_TRIM, [] { return Heap(Channel(0, 8, -3.0f)); }},
        {"delay of output -1", DSP_SUB_DELAY, [] { return Heap(Channel(0, -1, 3.0f)); }},
        {"band of scene 11", DSP_SUB_EQ, [] { return Heap(DspEqRecord{11, 0, 3, 900, 2.0f, -3.0f}); }},
        {"filter of scene -1", DSP_SUB_FILTER, [] { return Heap(DspFilterRecord{-1, 0, 1, 100, 2, 1, 200, 2}); }},
        {"routing of source 7", DSP_SUB_MIX_CH, [] { return Heap(DspMixRecord{0, 7, 0, 3}); }},
        {"role 25", DSP_SUB_CH_TYPE, [] { return Heap(ChannelInt(0, 0, 25)); }},
        {"role -1", DSP_SUB_CH_TYPE, [] { return Heap(ChannelInt(0, 0, -1)); }},
        {"link of scene 12", DSP_SUB_CH_LINK, [] { return Heap(DspLinkRecord{12, 1, {}}); }},
        {"lock of scene 11", DSP_SUB_CH_LOCK, [] { return Heap(DspLockRecord{11, 1}); }},
        {"mix levels of input 8", DSP_SUB_INPUT_MIX_TRIM, [] { return Heap(DspInputMixTrimRecord{0, 0, 8, 0, 7, {}}); }},
        {"mix levels of source 7", DSP_SUB_INPUT_MIX_TRIM, [] { return Heap(DspInputMixTrimRecord{0, 7, 0, 0, 7, {}}); }},
        {"compressor of output 8", DSP_SUB_COMPRESSOR, [] { return Heap(DspCompressorRecord{0, 8, 0, 1, 2, 3, 4, 5}); }},
        {"a record without its record", DSP_SUB_TRIM, [] { return LPARAM{0}; }},
    };
    for (const Case& c : cases) {
        const auto live = Fingerprint(P());
        const auto controls = Controls();
        Dsp(c.code, c.record());
        EXPECT_EQ(Fingerprint(P()), live) << c.what;
        EXPECT_EQ(Controls(), controls) << c.what;
    }
}

// Records of codes the manager does not use, and plain values: freed, nothing changes.
TEST_F(RepliesTest, IgnoredCodesFreeTheirRecords) {
    // There is one check at the end for the whole list. A failure therefore does not tell which
    // code wrote to the profile.
    const auto live = Fingerprint(P());
    Dsp(DSP_SUB_INPUT_TRIM, Heap(DspInputRangeRecord{}));
    Dsp(DSP_SUB_INPUT_MUTE, Heap(DspInputRangeRecord{}));
    Dsp(DSP_SUB_INPUT_PHASE, Heap(ChannelByte(0, 1, 1)));
    Dsp(DSP_SUB_INPUT_EQ, Heap(DspEqRecord{0, 1, 2, 100, 1.0f, 1.0f}));
    Dsp(DSP_SUB_CH_TRIM_LINK, Heap(DspLinkRecord{0, 1, {}}));
    Dsp(DSP_SUB_CH_DELAY_LINK, Heap(DspLinkRecord{0, 1, {}}));
    Dsp(DSP_SUB_CH_SOLO, Heap(ChannelInt(0, 1, 1)));
    Dsp(DSP_SUB_SPEAKER_CONFIG, Heap(DspSpeakerConfigRecord{3}));
    Dsp(DSP_SUB_MIX_TYPE, Heap(DspMixTypeRecord{0, 1, 2}));
    // From here plain numbers are mixed with records. The callback must know by the code which is
    // which: freeing -3 or 0x1234 as a pointer would crash, and not freeing a record would leak.
    Dsp(DSP_SUB_SUBWOOFER_VOLUME, -3);
    Dsp(DSP_SUB_REMOTE_CH, 0x1234);
    // A code without a name here comes with a plain number, so an unknown code must not be taken
    // to carry a record.
    Dsp(0x40, 7);
    Dsp(DSP_SUB_HPF_Q_FACT_MODE, Heap(DspQFactModeRecord{0, 0, 0, 15, {}}));
    Dsp(DSP_SUB_LPF_Q_FACT_MODE, Heap(DspQFactModeRecord{0, 0, 3, 200, {}}));
    Dsp(DSP_SUB_INPUT_NOISE, Heap(DspInputNoiseRecord{-5, 300, {}}));
    Dsp(DSP_SUB_FACTORY_PRESET, 1);
    Dsp(DSP_SUB_SETUP_MODE, 2);
    // The other callbacks follow the same ownership rule: records are freed, and plain values such
    // as the 5 for code 0x77 are left alone.
    mgr->ReadMcuValueCallback(MCU_SUB_PASSWORD, Heap(McuPasswordRecord{}));
    mgr->ReadMcuValueCallback(MCU_SUB_41, Heap(McuBytesRecord{}));
    mgr->ReadMcuValueCallback(0x77, 5);
    mgr->ReadSenceValueCallback(SCENE_SUB_CURRENT, 3);
    // Karaoke codes run from 1 to 10, so 11 is the first one without a field.
    mgr->ReadKtvValueCallback(11, 5);
    EXPECT_EQ(Fingerprint(P()), live);
}

// ---- Roles, link, lock ----

TEST_F(RepliesTest, ARoleShowsItsSpeakerAndLabel) {
    // Index 6 is output 7. Giving it a new role has to hide the picture of the old role as well as
    // show the new one.
    Dsp(DSP_SUB_CH_TYPE, Heap(ChannelInt(0, 6, 24)));
    EXPECT_EQ(P().outputs[6], 24);
    EXPECT_TRUE(C(L"speaker_24")->IsVisible());
    EXPECT_FALSE(C(L"speaker_22")->IsVisible());  // output 7's old role
    EXPECT_EQ(C(L"ch_output_btn_6")->GetText(), Shown(GetOutputLabel(24)));
    // Role 0 means no speaker: the picture of role 24 goes and no other takes its place.
    Dsp(DSP_SUB_CH_TYPE, Heap(ChannelInt(0, 6, 0)));
    EXPECT_FALSE(C(L"speaker_24")->IsVisible());
}

TEST_F(RepliesTest, LinkOnFindsThePartnersFromTheRolesAndLocks) {
    const int roles[] = {6, 12, 15, 18, 19, 20, 22, 23};
    // The roles must be in place before the link reply, because the partners are worked out from
    // them when it arrives.
    for (int ch = 0; ch < kOutputCount; ++ch) Dsp(DSP_SUB_CH_TYPE, Heap(ChannelInt(0, ch, roles[ch])));
    DspLinkRecord link{0, 1, {7, 7, 7, 7}};  // the pair bytes are not used
    Dsp(DSP_SUB_CH_LINK, Heap(link));
    // Each entry is the index of the partner output, or -1 for none. Roles 6 and 12 pair outputs 0
    // and 1, 15 and 18 pair 2 and 3, and 22 and 23 pair 6 and 7. Roles 19 and 20 stay single.
    // Pairs point at each other, so entry 0 is 1 and entry 1 is 0.
    const int want[] = {1, 0, 3, 2, -1, -1, 7, 6};
    for (int ch = 0; ch < kOutputCount; ++ch) EXPECT_EQ(P().linkOutputs[ch], want[ch]) << ch;
    EXPECT_EQ(P().linkMode, 1);
    // Linking also locks: roles must not change while partners depend on them, so the role buttons
    // checked below are disabled.
    EXPECT_EQ(P().lockMode, 1);
    EXPECT_TRUE(SButtonOn(L"btn_link_output"));
    EXPECT_TRUE(SButtonOn(L"btn_lock_output"));
    for (int ch = 0; ch < kOutputCount; ++ch) EXPECT_FALSE(C(Fmt(L"ch_output_btn_%d", ch))->IsEnabled());
    // The current output and its partner are selected (the click on "ch_enable_0").
    EXPECT_TRUE(SButtonOn(L"ch_enable_0"));
    EXPECT_TRUE(SButtonOn(L"ch_enable_1"));

    // Turning the link off clears the partners, and the former partner of the current output loses
    // its selection.
    Dsp(DSP_SUB_CH_LINK, Heap(DspLinkRecord{0, 0, {}}));
    for (int ch = 0; ch < kOutputCount; ++ch) EXPECT_EQ(P().linkOutputs[ch], -1);
    EXPECT_EQ(P().linkMode, 0);
    EXPECT_FALSE(SButtonOn(L"btn_link_output"));
    EXPECT_FALSE(SButtonOn(L"ch_enable_1"));
}

TEST_F(RepliesTest, UnlockingALinkedConfigurationUnlinksTheDevice) {
    Dsp(DSP_SUB_CH_LINK, Heap(DspLinkRecord{0, 1, {}}));
    ASSERT_EQ(P().linkMode, 1);
    // Sent() returns the commands gathered so far and empties the list. This call drops earlier
    // ones, so the next check sees only what the lock reply causes.
    Sent();
    Dsp(DSP_SUB_CH_LOCK, Heap(DspLockRecord{0, 1}));  // locked: nothing more
    EXPECT_EQ(Sent(), std::vector<Cmd>{});
    EXPECT_EQ(P().linkMode, 1);
    for (int ch = 0; ch < kOutputCount; ++ch) EXPECT_FALSE(C(Fmt(L"ch_output_btn_%d", ch))->IsEnabled());

    // A link cannot stand without the lock, so an unlock reply clears both modes here and sends
    // the device one link-off command to keep it in step.
    Dsp(DSP_SUB_CH_LOCK, Heap(DspLockRecord{0, 0}));
    const std::vector<Cmd> unlink = {Cmd{DSP_SUB_CH_LINK, {0, 0, 0}}};
    EXPECT_EQ(Sent(), unlink);
    EXPECT_EQ(P().linkMode, 0);
    EXPECT_EQ(P().lockMode, 0);
    EXPECT_FALSE(SButtonOn(L"btn_link_output"));
    EXPECT_FALSE(SButtonOn(L"btn_lock_output"));
    for (int ch = 0; ch < kOutputCount; ++ch) EXPECT_TRUE(C(Fmt(L"ch_output_btn_%d", ch))->IsEnabled());
    Dsp(DSP_SUB_CH_LOCK, Heap(DspLockRecord{0, 0}));  // unlocked and unlinked: nothing to send
    EXPECT_EQ(Sent(), std::vector<Cmd>{});
}

// ---- Routing, mix levels, source, mute, phase, bypass, crossover ----

TEST_F(RepliesTest, RoutingOfTheShownSourceSetsItsOptions) {
    ASSERT_EQ(P().source, 5);
    Dsp(DSP_SUB_MIX_CH, Heap(DspMixRecord{0, 5, 2, 0x25}));  // inputs 1, 3 and 6
    EXPECT_EQ(P().inputs[5][2], 0x25u);
    // Bit k of the mask drives option k + 1. 0x25 is 1 + 4 + 32, so bits 0, 2 and 5 are set.
    const bool want[] = {true, false, true, false, false, true};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(OptionOn(Fmt(L"option_ch_in%d_%d", k + 1, 2)), want[k]) << k;
    // Taken after the first record, so the comparison below covers only the record for the source
    // that is not shown.
    const auto controls = Controls();
    Dsp(DSP_SUB_MIX_CH, Heap(DspMixRecord{0, 1, 2, 0x02}));  // another source: stored only
    EXPECT_EQ(P().inputs[1][2], 0x02u);
    EXPECT_EQ(Controls(), controls);
}

TEST_F(RepliesTest, MixLevelsOfRoutedInputsAtNoLevelAreFull) {
    // Written straight into the profile, since the callback consults the stored routing to decide
    // what a level of 0 means.
    P().inputs[4][0] = 0x2;  // input 2 feeds output 1
    P().inputs[4][1] = 0x1;  // only input 1 feeds output 2
    // Source index 4, input index 1, outputs 0 to 3. Input index 1 is bit 1 of a routing mask, so
    // mask 0x2 feeds output 1 from it and mask 0x1 does not feed output 2 from it.
    DspInputMixTrimRecord r{0, 4, 1, 0, 3, {}};
    r.trim[0] = 0;
    r.trim[1] = 0;
    r.trim[2] = 120;   // above 100
    r.trim[3] = 0xF6;  // -10 as a signed byte, input not routed
    Dsp(DSP_SUB_INPUT_MIX_TRIM, Heap(r));
    // The same level of 0 gives two results: 100 where the input is routed and 0 where it is not.
    // The others are held to 0 to 100, so 120 becomes 100 and the signed -10 becomes 0.
    EXPECT_EQ(P().mixTrim[4][1][0], 100);
    EXPECT_EQ(P().mixTrim[4][1][1], 0);
    EXPECT_EQ(P().mixTrim[4][1][2], 100);
    EXPECT_EQ(P().mixTrim[4][1][3], 0);
    EXPECT_EQ(P().mixTrim[4][1][4], 100);  // outside the record's range: as it was
}

TEST_F(RepliesTest, TheSourceCodeSelectsItsItem) {
    // From 0x51 to 0x57 the cases here follow code minus 0x51: 0x53 gives 2 and 0x56 gives 5. 0x58
    // and 0x00 do not fit that rule and give item 4.
    struct Case {
        int code, source;
    } cases[] = {{0x56, 5}, {0x51, 0}, {0x57, 6}, {0x58, 4}, {0x00, 4}, {0x53, 2}};
    for (const Case& c : cases) {
        Dsp(DSP_SUB_SOURCE, c.code);
        EXPECT_EQ(P().source, c.source) << c.code;
        EXPECT_EQ(wnd->FindAs<DuiLib::CComboUI>(L"btn_input_source")->GetCurSel(), c.source) << c.code;
    }
}

TEST_F(RepliesTest, MuteAndPhaseOfAnOutput) {
    // The main mute comes as a plain number, while the mute of one output comes as a record.
    Dsp(DSP_SUB_MUTE, 1);
    EXPECT_EQ(P().mainVolumeMute, 1);
    EXPECT_TRUE(OptionOn(L"main_mute"));
    Dsp(DSP_SUB_MUTE_CH, Heap(ChannelInt(0, 3, 1)));
    EXPECT_EQ(P().channels[3].mute, 1);
    EXPECT_TRUE(OptionOn(L"ch_mute_3"));
    Dsp(DSP_SUB_PHASE, Heap(ChannelByte(0, 3, 0xFF)));
    EXPECT_EQ(P().channels[3].phase, -1);  // the byte sign-extended
    // A phase other than 0 counts as reversed, so -1 turns the option on and changes its text.
    EXPECT_TRUE(OptionOn(L"ch_phase_3"));
    EXPECT_EQ(C(L"ch_phase_3")->GetText(), Shown(L"${reverse phase}"));
    Dsp(DSP_SUB_PHASE, Heap(ChannelByte(0, 3, 0)));
    EXPECT_EQ(P().channels[3].phase, 0);
    EXPECT_FALSE(OptionOn(L"ch_phase_3"));
    EXPECT_EQ(C(L"ch_phase_3")->GetText(), Shown(L"${positive_phase}"));
}

TEST_F(RepliesTest, BypassOfTheCurrentOutputNamesTheButton) {
    // 0x100 is not zero as an integer, but its low byte is, so the output counts as not bypassed.
    Dsp(DSP_SUB_PEQ_BYPASS, Heap(ChannelInt(0, 0, 0x100)));  // the low byte counts
    EXPECT_EQ(P().channels[0].bypass, 0);
    // The button names what a click would do, not the present state: bypass while the equaliser
    // works, restore while it is bypassed.
    EXPECT_EQ(Text(L"btn_bypass"), Shown(L"${bypass_eq}"));
    Dsp(DSP_SUB_PEQ_BYPASS, Heap(ChannelInt(0, 0, 1)));
    EXPECT_EQ(Text(L"btn_bypass"), Shown(L"${restore_eq}"));
    Dsp(DSP_SUB_PEQ_BYPASS, Heap(ChannelInt(0, 2, 0)));  // another output: stored only
    EXPECT_EQ(P().channels[2].bypass, 0);
    EXPECT_EQ(Text(L"btn_bypass"), Shown(L"${restore_eq}"));
}

TEST_F(RepliesTest, TheCrossoverOfTheCurrentOutputIsShownAsStored) {
    // The fields are scene, output, then type, frequency and slope of the high-pass, then the same
    // three for the low-pass. The slope of 200 and the frequency of 25000 are out of range on
    // purpose.
    Dsp(DSP_SUB_FILTER, Heap(DspFilterRecord{0, 0, 2, 500, 200, 3, 25000, 3}));
    const FreqDivider& x = P().channels[0].crossover;
    EXPECT_EQ(x.hp.fs, 500);
    EXPECT_EQ(x.hp.type, 2);
    EXPECT_EQ(x.hp.slope, 8);  // held to the highest order
    // Unlike a band's frequency, one above the range is not held at the upper end: 25000 becomes
    // 20, not 20000.
    EXPECT_EQ(x.lp.fs, 20);    // the setters' rule for a frequency out of range
    EXPECT_EQ(x.lp.type, 3);
    EXPECT_EQ(x.lp.slope, 3);
    EXPECT_EQ(Text(L"hp_freq"), L"500Hz");
    EXPECT_EQ(Text(L"lp_freq"), L"20Hz");
    auto* hpSlopes = wnd->FindAs<DuiLib::CComboUI>(L"hp_slop");
    // The stored slope is used directly as the index of the list item, so hiding items must not
    // renumber them.
    EXPECT_EQ(hpSlopes->GetCurSel(), 8);
    EXPECT_FALSE(hpSlopes->GetItemAt(3)->IsVisible());  // Linkwitz-Riley: no odd orders
    EXPECT_EQ(wnd->FindAs<DuiLib::CComboUI>(L"lp_slop")->GetCurSel(), 3);
    EXPECT_EQ(wnd->FindAs<DuiLib::CComboUI>(L"hp_type")->GetCurSel(), 2);

    const auto controls = Controls();
    Dsp(DSP_SUB_FILTER, Heap(DspFilterRecord{0, 5, 1, 80, 2, 1, 9000, 2}));  // not shown
    EXPECT_EQ(P().channels[5].crossover.hp.fs, 80);
    EXPECT_EQ(Controls(), controls);
}

// ---- The MCU, scene and karaoke callbacks ----

TEST_F(RepliesTest, AHandshakeOfAnotherModelInNormalModeIsTold) {
    // The device's mode decides whether a mismatch is told, so it is set before the handshake is
    // posted.
    mgr->GetDevice().mcu_is_normal_mode.store(1);
    mgr->ReadMcuValueCallback(MCU_SUB_HANDSHAKE, Heap(McuHandshakeRecord{62, 1, 6}));
    // Model 62 is the one this manager accepts, so its handshake is stored without a box.
    EXPECT_EQ(P().model, 62);
    EXPECT_EQ(P().mainVersion, 1);
    EXPECT_EQ(P().slaveVersion, 6);
    EXPECT_TRUE(sink.boxes.empty());

    mgr->ReadMcuValueCallback(MCU_SUB_HANDSHAKE, Heap(McuHandshakeRecord{61, 2, 0}));
    // The model is stored even when it does not match. Only the box tells the user.
    EXPECT_EQ(P().model, 61);
    ASSERT_EQ(sink.boxes.size(), 1u);
    // The title and the label reach the sink as unresolved keys, while the text arrives already
    // looked up, with the model number added after a space.
    EXPECT_EQ(sink.boxes[0].title, L"${tips}");
    EXPECT_EQ(sink.boxes[0].text, Shown(L"${device_not_match}") + L" 61");
    EXPECT_EQ(sink.boxes[0].firstLabel, L"${confirm}");
    EXPECT_EQ(sink.boxes[0].count, 1);

    mgr->GetDevice().mcu_is_normal_mode.store(0);  // boot mode: the update window tells
    mgr->ReadMcuValueCallback(MCU_SUB_HANDSHAKE, Heap(McuHandshakeRecord{61, 2, 0}));
    // Still the one box from before: the same mismatch in boot mode adds none.
    EXPECT_EQ(sink.boxes.size(), 1u);
}

TEST_F(RepliesTest, VersionsAndThePowerOffDelay) {
    mgr->ReadMcuValueCallback(MCU_SUB_FLASH_VERSION, Heap(McuFlashVersionRecord{{1, 6, 0, 2}}));
    EXPECT_EQ(P().flashVersion[0], 1);
    EXPECT_EQ(P().flashVersion[3], 2);
    // This reply is a plain number, so it goes without Heap.
    mgr->ReadMcuValueCallback(MCU_SUB_POWER_OFF_TIME, 3000);
    EXPECT_EQ(P().powerOffDelay, 3000);
}

TEST_F(RepliesTest, SceneNamesKeepWholeCharactersInEightUnits) {
    struct Case {
        const char* what;
        int index;
        std::vector<std::uint8_t> bytes;
        std::u16string name;  // the slot, zero-filled to 8 units
    };
    // Sixteen bytes make eight two-byte characters and so eight units. They fill the slot
    // completely, with no room for a terminating zero, so readers must go by the length.
    const std::vector<std::uint8_t> eight = {0xD6, 0xD0, 0xCE, 0xC4, 0xD6, 0xD0, 0xCE, 0xC4,
                                             0xD6, 0xD0, 0xCE, 0xC4, 0xD6, 0xD0, 0xCE, 0xC4};
    // Two single bytes and seven pairs are also sixteen bytes but nine characters. The ninth does
    // not fit in eight units and is dropped whole, which leaves "ab" and six more.
    std::vector<std::uint8_t> nine = {'a', 'b'};
    for (int i = 0; i < 7; ++i) nine.insert(nine.end(), {0xD6, 0xD0});
    // The last case uses slot 3 again, after the long name, to show that an empty name clears what
    // was there.
    const Case cases[] = {
        {"short", 0, {'B', 'a', 's', 's'}, u"Bass"},
        {"eight two-byte characters", 9, eight, u"\u4E2D\u6587\u4E2D\u6587\u4E2D\u6587\u4E2D\u6587"},
        {"nine characters", 3, nine, u"ab\u4E2D\u4E2D\u4E2D\u4E2D\u4E2D\u4E2D"},
        {"no name", 3, {}, u""},
    };
    for (const Case& c : cases) {
        SceneNameRecord r{};
        r.index = c.index;
        // An empty vector may return a null data(), which memcpy must not be given even for zero
        // bytes. The zeroed record then stands for no name.
        if (!c.bytes.empty()) std::memcpy(r.name, c.bytes.data(), c.bytes.size());
        mgr->ReadSenceValueCallback(SCENE_SUB_NAME, Heap(r));
        const char16_t* slot = mgr->GetSceneName(c.index);
        ASSERT_NE(slot, nullptr);
        std::u16string want = c.name;
        // Padding to the full slot makes the comparison cover the tail too, so units left over
        // from an earlier, longer name would fail it.
        want.resize(kSceneNameUnits, u'\0');
        EXPECT_EQ(std::u16string(slot, kSceneNameUnits), want) << c.what;
    }
    // Slots outside 0 to 9 change nothing.
    SceneNameRecord outside{};
    outside.index = -1;
    outside.name[0] = 'x';
    // Heap copies the record, so changing and posting the local one again is fine: each post has
    // its own allocation to free.
    mgr->ReadSenceValueCallback(SCENE_SUB_NAME, Heap(outside));
    outside.index = 10;
    mgr->ReadSenceValueCallback(SCENE_SUB_NAME, Heap(outside));
    for (int i = 0; i < kSceneCount; ++i) EXPECT_NE(mgr->GetSceneName(i)[0], u'x');
    EXPECT_EQ(mgr->GetSceneName(10), nullptr);
}

TEST_F(RepliesTest, TheSceneValidMaskIsKept) {
    // The mask has bits 0, 2 and 9 set, so one in the high byte shows that more than the low byte
    // is kept.
    mgr->ReadSenceValueCallback(SCENE_SUB_VALID, Heap(SceneValidRecord{0x0205}));
    EXPECT_EQ(mgr->GetFlashSceneValid(), 0x0205u);
}

TEST_F(RepliesTest, KaraokeValuesGoToTheirFields) {
    // Listed in code order, so code n belongs to entry n - 1. A reordered entry would check the
    // wrong field.
    const std::int32_t Profile::* fields[] = {
        &Profile::micVolume,   &Profile::musicVolume, &Profile::howling,    &Profile::echoLevel,
        &Profile::echoDelay,   &Profile::reverbLevel, &Profile::reverbTime, &Profile::voiceChanger,
        &Profile::bassGain,    &Profile::trebleGain,
    };
    // The values differ from code to code, so swapped fields would show, and code 9, the bass
    // gain, gets a negative one to prove the sign is kept. Checking starts after the last post, so
    // a code that overwrote another's field would be caught as well.
    for (int code = 1; code <= 10; ++code) mgr->ReadKtvValueCallback(code, code == 9 ? -3 : 100 + code);
    for (int code = 1; code <= 10; ++code) EXPECT_EQ(P().*fields[code - 1], code == 9 ? -3 : 100 + code) << code;
}

}  // namespace
