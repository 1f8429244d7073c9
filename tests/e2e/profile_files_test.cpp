// The scene menu's file actions against the virtual processor: scene files and
// whole-device files loaded (sent to the processor, shown) and saved (the whole-device one
// read back from the processor first), with the dialogs answered by the test, and what a
// silent, refusing or unplugged processor and an unwritable path do to them.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "manager/profile_json.h"
#include "platform/file_util.h"
#include "tests/e2e/scene_fixture.h"
#include "toolkit/combo_ui.h"
#include "toolkit/edit_ui.h"
#include "toolkit/option_ui.h"
#include "toolkit/sbutton_ui.h"
#include "toolkit/slider_ui.h"

using namespace DuiLib;

namespace e2e {
namespace {

// ---- What the processor holds for a profile's values (the wire's forms) ----

int Trunc(float v) { return static_cast<int>(v); }

// The band in the integer units the simulator stores: hertz, hundredths for q, and tenths of a dB
// counted up from -18 dB for the gain. With q 2.5 and gain -8.5 the results are 200 + (25 % 10) *
// 10 = 250, and 90 + 95 % 10 = 95.
sim::EqBandState WireBand(const EqBand& b) {
    // Moving the gain up by 18 makes values from -18 dB non-negative before the split into whole
    // and tenth digits; with a negative number both the truncation and the remainder would go the
    // wrong way for an unsigned field.
    const float g = b.gain + 18.0f;
    // Whole part and first decimal are taken apart by truncation, not rounding, so a second
    // decimal of q is lost: 2.57 gives 250.
    return sim::EqBandState{static_cast<std::uint16_t>(b.freq),
                            static_cast<std::uint16_t>(Trunc(b.q) * 100 + (Trunc(b.q * 10.0f) % 10) * 10),
                            static_cast<std::uint16_t>(Trunc(g) * 10 + Trunc(g * 10.0f) % 10)};
}

// The processor's configuration sc holds everything a profile file carries of p.
void ExpectHolds(const sim::SceneConfig& sc, const Profile& p, const std::string& what) {
    // Compares field by field, converting the profile's floats by the same truncating arithmetic
    // as the wire. The checks are EXPECTs, so one wrong output does not hide the others, and the
    // trace names the scene and output that failed.
    for (int o = 0; o < kOutputCount; ++o) {
        SCOPED_TRACE(what + " output " + std::to_string(o));
        const sim::OutputState& so = sc.outputs[o];
        const OutputChannel& c = p.channels[o];
        EXPECT_EQ(so.hp.freqHz, c.crossover.hp.fs);
        EXPECT_EQ(so.hp.type, c.crossover.hp.type);
        EXPECT_EQ(so.hp.slope, c.crossover.hp.slope);
        EXPECT_EQ(so.lp.freqHz, c.crossover.lp.fs);
        EXPECT_EQ(so.lp.type, c.crossover.lp.type);
        EXPECT_EQ(so.lp.slope, c.crossover.lp.slope);
        // The number of bands depends on the output, so the loop asks the profile for it. The
        // band's enable flag is not compared.
        for (int b = 0; b < p.GetEqSize(o); ++b) {
            const sim::EqBandState want = WireBand(p.GetEqBands(o)[b]);
            EXPECT_EQ(so.bands[b].freqHz, want.freqHz) << "band " << b;
            EXPECT_EQ(so.bands[b].qHundredths, want.qHundredths) << "band " << b;
            EXPECT_EQ(so.bands[b].gain18Tenths, want.gain18Tenths) << "band " << b;
        }
        EXPECT_EQ(so.type, p.outputs[o]);
        // The trim is compared in whole dB: the fraction is cut before the multiplication, so -3.5
        // would be expected as -300. Test data therefore has to use whole dB gains.
        EXPECT_EQ(so.trimHundredths, Trunc(c.gain) * 100);
        EXPECT_EQ(so.mute, c.mute);
        EXPECT_EQ(so.phase, c.phase);
        // Milliseconds to thousandths, the whole part and the remainder separately: 9.5 gives 9 *
        // 1000 + 9500 % 1000 = 9500.
        EXPECT_EQ(so.delayThousandths, static_cast<std::uint32_t>(Trunc(c.delay) * 1000 + Trunc(c.delay * 1000.0f) % 1000));
        EXPECT_EQ(so.peqBypass, c.bypass);
        // Both tables are indexed by source first and output second; the routing of sources that
        // are not selected is compared too.
        for (int s = 0; s < kSourceCount; ++s) EXPECT_EQ(sc.mix[s][o], p.inputs[s][o]) << "source " << s;
    }
}

// A profile unlike the factory's and unlike another seed's, with values the wire carries
// exactly.
void Fill(Profile& p, int seed) {
    // Each field is derived from the output and the seed, so a value that lands on the wrong
    // output or in the wrong scene tends to show up as a mismatch. The file's checks depend on
    // this spread.
    for (int o = 0; o < kOutputCount; ++o) {
        OutputChannel& c = p.channels[o];
        // For seed 3 and output 0 this is 70 Hz, type 1, slope 3. The remainders keep the type
        // within 1 to 3 and the slope within 0 to 8; the low pass below is shifted by one type and
        // two slopes so that the two filters cannot be swapped unnoticed.
        c.crossover.hp = FilterParam(40 + seed * 10 + o, 1 + (o + seed) % 3, (o + seed) % 9);
        c.crossover.lp = FilterParam(12000 + seed * 100 + o, 1 + (o + seed + 1) % 3, (o + seed + 2) % 9);
        for (int b = 0; b < p.GetEqSize(o); ++b) {
            EqBand& band = p.GetEqBands(o)[b];
            band.freq = 30 + b * 600 + seed;
            // Steps of one half are exact in binary floating point, so the truncation in WireBand
            // loses nothing. The range is 1.0 to 7.5 for q here and -9.0 to 10.5 for the gain
            // below.
            band.q = 1.0f + 0.5f * static_cast<float>((b + seed) % 14);
            band.gain = -9.0f + 0.5f * static_cast<float>((b * 3 + seed + o) % 40);
            band.enable = 1;
        }
        // Whole dB from 0 down to -19, because ExpectHolds and the wire form it computes drop
        // fractions of the trim.
        c.gain = -static_cast<float>((o + seed) % 20);
        // Mute and phase get opposite parities, so for any output one is on and the other off, and
        // a mix-up of the two is seen.
        c.mute = (o + seed) % 2;
        c.phase = (o + seed + 1) % 2;
        c.delay = 0.5f * static_cast<float>((o + seed) % 20);
        c.bypass = static_cast<std::uint8_t>((o + seed) % 2);
        // The remainder keeps the routing within six bits, one for each of up to six inputs;
        // source 6, output 7 and seed 20 give 69, which wraps to 5.
        for (int s = 0; s < kSourceCount; ++s) p.inputs[s][o] = static_cast<std::uint32_t>((s * 7 + o + seed) % 64);
    }
    // The roles are the same for all seeds, unlike the other values: a comparison of roles proves
    // their order over the outputs but cannot tell one scene from another.
    const int roles[kOutputCount] = {6, 12, 15, 18, 19, 20, 22, 23};
    for (int o = 0; o < kOutputCount; ++o) p.outputs[o] = roles[o];
    // Stays within steps 10 to 39, for example 13 for seed 3 and 30 for seed 20.
    p.mainVolume = 10 + seed % 30;
    p.mainVolumeMute = seed % 2;
}

// Frames sent per device scene of a whole-device load: two filters per output, every band,
// roles, trims, mutes, phases, delays, bypasses, seven sources' routing, name and store.
constexpr int kSceneFrames = 2 * 8 + (6 * 31 + 2 * 11) + 6 + 7 + 2;

// Adds a private directory and scripted file dialogs to the scene fixture. A test queues its paths
// with Answer, starts the action through the manager or the menu, and then looks at the frames,
// the notices, the display and the files left in the directory.
class ProfileFilesTest : public SceneTest {
protected:
    // The directory comes first, and a failure to make it returns before the base fixture is set
    // up. The dialog handler is installed last, once the window exists to ask for files.
    void SetUp() override {
        mDir = platform::MakePrivateTempDir("vl42_files_test");
        ASSERT_FALSE(mDir.empty());
        SceneTest::SetUp();
        platform::SetFileDialogAnswer([this](const platform::FileDialogRequest& r) {
            // Recorded before the answer is chosen, so a dialog that ends up cancelled still
            // leaves its request to be examined.
            mRequests.push_back(r);
            // With nothing queued the dialog counts as cancelled, so an unexpected dialog cannot
            // block the test.
            if (mAnswers.empty()) return std::wstring();
            std::wstring next = mAnswers.front();
            mAnswers.erase(mAnswers.begin());
            return next;
        });
    }
    // The base fixture is taken down before the files go. The error code overload keeps a failed
    // removal from throwing out of the teardown.
    void TearDown() override {
        SceneTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(mDir, ec);
    }

    std::wstring PathOf(const std::string& name) const { return platform::Utf8ToWide(mDir + "/" + name); }
    // Returns the path even when the write fails; the failure is reported but the test goes on.
    std::wstring WriteFile(const std::string& name, const std::string& text) {
        EXPECT_TRUE(platform::WriteFileReplacing(mDir + "/" + name, text));
        return PathOf(name);
    }
    std::string ReadFile(const std::wstring& path) {
        std::string text;
        platform::ReadWholeFile(platform::WideToUtf8(path), text);
        return text;
    }
    // The next dialog is answered with path ("" cancels).
    void Answer(const std::wstring& path) { mAnswers.push_back(path); }

    std::string mDir;
    // Answers are used up from the front, one per dialog, in the order they were queued.
    std::vector<std::wstring> mAnswers;
    std::vector<platform::FileDialogRequest> mRequests;
};

// ---- The dialogs ----

// Through the scene menu: each item's dialog (kind, file types with the first chosen, the
// default extension, the current directory), and a cancelled one does nothing more.
TEST_F(ProfileFilesTest, TheMenuItemsOpenTheirDialogsAndACancelDoesNothing) {
    struct Case {
        const wchar_t* item;
        platform::FileDialogRequest::Kind kind;
        const wchar_t* firstType;
        const wchar_t* firstPattern;
        const wchar_t* extension;
    };
    using K = platform::FileDialogRequest::Kind;
    const Case cases[] = {
        {L"scene_item_load_file", K::Open, L"场景配置文件(*.spf)", L"*.spf", L""},
        {L"scene_item_save_file", K::Save, L"场景配置文件(*.spf)", L"*.spf", L"spf"},
        {L"scene_item_load_whole", K::Open, L"整机配置文件(*.wpf)", L"*.wpf", L""},
        {L"scene_item_save_whole", K::Save, L"整机配置文件(*.wpf)", L"*.wpf", L"wpf"},
    };
    std::error_code ec;
    // Taken once before the loop, so the comparison for the later items also shows that the
    // earlier dialogs left the current directory as it was.
    const std::wstring cwd = std::filesystem::current_path(ec).wstring();
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8Of(c.item));
        // The checks below read the first request, which would otherwise be the one of the
        // previous menu item.
        mRequests.clear();
        Click(Find<CControlUI>(L"btn_scene"));
        // The menu is a window of its own that appears after the click has been handled. It has to
        // exist, be exposed and be laid out before the centre of an item is a point that can be
        // clicked.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return mWnd->GetMenuWnd() && mWnd->GetMenuWnd()->GetHWND(); }));
        CMenuWnd* menu = mWnd->GetMenuWnd();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tktest::WidgetOf(menu->GetHWND())));
        menu->GetPaintManager().UpdateLayout();
        CMenuElementUI* item = menu->FindMenuItem(c.item);
        ASSERT_NE(item, nullptr);
        tktest::ClickAt(menu->GetHWND(), tktest::Center(item));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !mRequests.empty(); }));
        // The dialog has been cancelled by the empty answer list; the extra time lets any frame,
        // loading window or notice that should not follow show itself before the checks.
        Settle(200);
        const platform::FileDialogRequest& r = mRequests.front();
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.owner, Hwnd());
        ASSERT_EQ(r.filters.size(), 2u);
        EXPECT_EQ(r.filters[0].description, c.firstType);
        EXPECT_EQ(r.filters[0].patterns, c.firstPattern);
        EXPECT_EQ(r.filters[1].description, L"所有文件(*.*)");
        EXPECT_EQ(r.filters[1].patterns, L"*.*");
        EXPECT_EQ(r.defaultExtension, c.extension);
        EXPECT_EQ(r.initialDirectory, cwd);
        EXPECT_TRUE(r.title.empty());
        // The recording is not cleared between the items, so this covers the whole loop so far.
        EXPECT_TRUE(mSim.ReceivedFrames().empty());
        EXPECT_EQ(mWatch->shows, 0);
        EXPECT_TRUE(mSink.Notices().empty());
    }
}

// ---- Scene files ----

TEST_F(ProfileFilesTest, ASceneFileReachesTheProcessorWholeAndIsShown) {
    // Loads a file whose values differ from those already held, then checks three things in turn:
    // the frames and their order, the state the simulator built from them, and the controls of the
    // window.
    auto file = std::make_unique<Profile>();
    Fill(*file, 3);
    // Replaces the 13 that Fill gives for seed 3 by step 40, whose expected form on the wire, 0,
    // is known by hand.
    file->mainVolume = 40;
    const std::wstring path = WriteFile("car.spf", ProfileJson::SceneFileText(*file));
    Answer(path);
    Manager().LoadSenceConfigFromFile();
    ASSERT_TRUE(WaitForWorkers(1));
    EXPECT_EQ(mWatch->shows, 1);
    EXPECT_TRUE(mSink.Notices().empty());
    EXPECT_TRUE(Device().IsOpen());
    // Every command direct, in the upload's order, and nothing else.
    const auto frames = mSim.ReceivedFrames();
    // Main volume and mute come in addition to a scene's frames, while its name and store command
    // are left out: 2 + 239 - 2 = 239.
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(2 + kSceneFrames - 2));
    EXPECT_EQ(frames[0].subCommand, DSP_SUB_MAIN_VOLUME);
    EXPECT_EQ(frames[1].subCommand, DSP_SUB_MUTE);
    // The last seven frames are the routing, one per source; byte 1 of the payload is the source
    // number and has to run from 0 to 6.
    for (std::size_t i = frames.size() - 7; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].subCommand, DSP_SUB_MIX_CH);
        EXPECT_EQ(frames[i].payload[1], i - (frames.size() - 7)) << "the routing of every source, in order";
    }
    const sim::ProcessorState state = mSim.State();
    ExpectHolds(state.live, *file, "live");
    EXPECT_EQ(state.mainVolume, 0) << "step 40: 6 - 6 dB";
    EXPECT_EQ(state.mainMute, file->mainVolumeMute);
    // The display shows the file.
    for (int o = 0; o < kOutputCount; ++o) {
        const std::wstring n = std::to_wstring(o);
        // The slider works in tenths of a dB: the gain of output 0 is -3, so the slider stands at
        // -30.
        EXPECT_EQ(Find<CSliderUI>(L"slider_ch_volume_" + n)->GetValue(), Trunc(file->channels[o].gain * 10.0f)) << o;
        EXPECT_EQ(Find<COptionUI>(L"ch_mute_" + n)->IsSelected(), file->channels[o].mute != 0) << o;
        EXPECT_EQ(Find<COptionUI>(L"ch_phase_" + n)->IsSelected(), file->channels[o].phase != 0) << o;
        wchar_t delay[32];
        std::swprintf(delay, 32, L"%.3f ms", static_cast<double>(file->channels[o].delay));
        EXPECT_EQ(Find<CEditUI>(L"edit_ch_delay_" + n)->GetText(), delay) << o;
    }
    EXPECT_EQ(Find<CSliderUI>(L"slider_main_volume")->GetValue(), 40);
    EXPECT_EQ(Find<CEditUI>(L"edit_main_volume")->GetText(), L"40");
    // The upload bypasses the command queue, so the queue has to be on again afterwards or later
    // changes in the window would not be queued.
    EXPECT_EQ(Device().mQueueMode.load(), 1);
}

TEST_F(ProfileFilesTest, MainVolumeStepsTravelAsSixMinusTheLevel) {
    struct Case {
        int step;
        int sent;  // the signed byte the processor keeps
        const wchar_t* edit;
    };
    // The sent byte is 6 minus the level in dB, so the values 0, 66 and 6 stand for +6, -60 and 0
    // dB. Step 0 shows the text key for off in place of a number.
    const Case cases[] = {{40, 0, L"40"}, {0, 66, L"${off}"}, {28, 6, L"28"}};
    for (const Case& c : cases) {
        auto file = std::make_unique<Profile>();
        file->mainVolume = c.step;
        Answer(WriteFile("volume.spf", ProfileJson::SceneFileText(*file)));
        // The counter of finished workers runs on through the test, so each round waits for one
        // more than it found; a fixed number would be met at once from the second round on.
        const int before = mWatch->done;
        Manager().LoadSenceConfigFromFile();
        ASSERT_TRUE(WaitForWorkers(before + 1)) << c.step;
        EXPECT_EQ(mSim.State().mainVolume, c.sent) << c.step;
        EXPECT_EQ(Find<CSliderUI>(L"slider_main_volume")->GetValue(), c.step);
        EXPECT_EQ(Find<CEditUI>(L"edit_main_volume")->GetRawText(), c.edit) << c.step;
    }
}

TEST_F(ProfileFilesTest, AFileOfAnotherModelIsRefusedWithoutAFrame) {
    auto file = std::make_unique<Profile>();
    Fill(*file, 5);
    std::string text = ProfileJson::SceneFileText(*file);
    // Depends on the writer putting no space after the colon. The assertion that follows matters
    // because replace throws when the position is npos.
    const std::size_t at = text.find("\"model\":62");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 10, "\"model\":63");
    // Output 2 of the file has gain -7 and role 15. Keeping the values from before the load lets
    // the end of the test show that the refused file changed nothing in memory either.
    const float before = Live().channels[2].gain;
    const int role = Live().outputs[2];
    Answer(WriteFile("other.spf", text));
    Manager().LoadSenceConfigFromFile();
    // A refused file starts no worker whose end could be awaited, so a fixed time is given for
    // anything wrong to happen.
    Settle(300);
    EXPECT_EQ(mSink.Notices(), (std::vector<std::wstring>{L"${software_not_match}"}));
    EXPECT_TRUE(mSim.ReceivedFrames().empty());
    EXPECT_EQ(mWatch->shows, 0);
    EXPECT_FALSE(Manager().HasWorker());
    EXPECT_FLOAT_EQ(Live().channels[2].gain, before);
    EXPECT_EQ(Live().outputs[2], role);
}

// The link: default roles with link mode 1 come up linked and locked, the role buttons
// disabled, the pairs by the link-partner rule. The routing options follow the source.
TEST_F(ProfileFilesTest, LinkAndRoutingComeUpAsTheFileSays) {
    auto file = std::make_unique<Profile>();  // the default roles
    file->linkMode = 1;
    // The file says unlocked on purpose: the expected lock mode of 1 below can then only come from
    // the link mode forcing the lock.
    file->lockMode = 0;
    Answer(WriteFile("link.spf", ProfileJson::SceneFileText(*file)));
    Manager().LoadSenceConfigFromFile();
    ASSERT_TRUE(WaitForWorkers(1));
    EXPECT_TRUE(Find<CSButtonUI>(L"btn_link_output")->IsSelected());
    EXPECT_TRUE(Find<CSButtonUI>(L"btn_lock_output")->IsSelected());
    EXPECT_EQ(Live().lockMode, 1);
    for (int o = 0; o < kOutputCount; ++o)
        EXPECT_FALSE(Find<CControlUI>(L"ch_output_btn_" + std::to_wstring(o))->IsEnabled()) << o;
    // The partners point at each other, 0 with 1, 2 with 3 and 6 with 7; -1 marks outputs 4 and 5,
    // which have none.
    const std::int32_t partners[kOutputCount] = {1, 0, 3, 2, -1, -1, 7, 6};
    for (int o = 0; o < kOutputCount; ++o) EXPECT_EQ(Live().linkOutputs[o], partners[o]) << o;

    // Unlinked and locked: the lock alone, the buttons still disabled; unlinked and unlocked:
    // enabled, no partners.
    struct Case {
        int lock;
        bool enabled;
    };
    // Runs on from the linked state left above, so the first round also proves that loading an
    // unlinked file clears the partners. The button state depends on the lock alone here.
    for (const Case& c : {Case{1, false}, Case{0, true}}) {
        auto next = std::make_unique<Profile>();
        next->linkMode = 0;
        next->lockMode = c.lock;
        Answer(WriteFile("unlink.spf", ProfileJson::SceneFileText(*next)));
        const int before = mWatch->done;
        Manager().LoadSenceConfigFromFile();
        ASSERT_TRUE(WaitForWorkers(before + 1));
        EXPECT_FALSE(Find<CSButtonUI>(L"btn_link_output")->IsSelected());
        EXPECT_EQ(Find<CSButtonUI>(L"btn_lock_output")->IsSelected(), c.lock != 0);
        for (int o = 0; o < kOutputCount; ++o) {
            EXPECT_EQ(Find<CControlUI>(L"ch_output_btn_" + std::to_wstring(o))->IsEnabled(), c.enabled) << o;
            EXPECT_EQ(Live().linkOutputs[o], -1) << o;
        }
    }

    struct Source {
        int item;
        bool sixInputs;
    };
    for (const Source& s : {Source{0, false}, Source{5, true}}) {  // optical, high level
        // The source is chosen in the window before the load, because the file does not change it
        // and the routing options show the current source.
        Find<CComboUI>(L"btn_input_source")->SelectItem(s.item);
        Settle(50);
        ASSERT_EQ(Live().source, s.item);
        auto routed = std::make_unique<Profile>();
        // 0x3F sets the bits of all six inputs, so whichever options are visible for the source
        // must come up selected.
        for (int o = 0; o < kOutputCount; ++o) routed->inputs[s.item][o] = 0x3F;
        Answer(WriteFile("routing.spf", ProfileJson::SceneFileText(*routed)));
        const int before = mWatch->done;
        Manager().LoadSenceConfigFromFile();
        ASSERT_TRUE(WaitForWorkers(before + 1));
        EXPECT_EQ(Live().source, s.item) << "a file carries no source";
        for (int o = 0; o < kOutputCount; ++o) {
            for (int in = 1; in <= 6; ++in) {
                auto* option = Find<COptionUI>(L"option_ch_in" + std::to_wstring(in) + L"_" + std::to_wstring(o));
                ASSERT_NE(option, nullptr);
                // Optical shows two inputs per output and high level six. Hidden options are
                // checked for visibility only, as their selection says nothing to the user.
                EXPECT_EQ(option->IsVisible(), in <= 2 || s.sixInputs) << s.item << " output " << o << " input " << in;
                if (option->IsVisible()) {
                    EXPECT_TRUE(option->IsSelected()) << s.item << " output " << o << " input " << in;
                }
            }
        }
    }
}

TEST_F(ProfileFilesTest, WithoutADeviceASceneFileIsOnlyShown) {
    Manager().Disconnect();
    // Cleared after the disconnection, since closing the device sends frames of its own that would
    // spoil the check for an empty recording.
    mSim.ClearRecording();
    auto file = std::make_unique<Profile>();
    Fill(*file, 7);
    Answer(WriteFile("offline.spf", ProfileJson::SceneFileText(*file)));
    Manager().LoadSenceConfigFromFile();
    // Without a device no worker is started, so there is no end to wait for and a short pause
    // takes its place.
    Settle(200);
    EXPECT_EQ(mWatch->shows, 0);
    EXPECT_FALSE(Manager().HasWorker());
    EXPECT_TRUE(mSim.ReceivedFrames().empty());
    EXPECT_TRUE(mSink.Notices().empty());
    EXPECT_EQ(Find<CSliderUI>(L"slider_ch_volume_3")->GetValue(), Trunc(file->channels[3].gain * 10.0f));
    EXPECT_FLOAT_EQ(Live().channels[3].gain, file->channels[3].gain);
}

// A silent processor: the first command goes twice, then the upload ends; the display is
// refreshed all the same, the loading window closes, one notice, the device is closed.
TEST_F(ProfileFilesTest, ASilentUploadEndsWithOneNotice) {
    auto file = std::make_unique<Profile>();
    Fill(*file, 2);
    Answer(WriteFile("silent.spf", ProfileJson::SceneFileText(*file)));
    mSim.ClearRecording();
    // One dropped reply for the first command and one for its repetition; with a single one the
    // second try would succeed and the upload would carry on.
    mSim.DropNextReplies(2);
    const DWORD start = GetTickCount();
    Manager().LoadSenceConfigFromFile();
    ASSERT_TRUE(WaitForWorkers(1));
    // The reads that ran out, not the time taken (a loaded machine adds to that).
    EXPECT_EQ(mSim.ExpiredReadTimeouts(), (std::vector<int>{10000, 10000})) << "two time-outs of 10 s, no more";
    // Two time-outs of 10000 ms give the lower bound of 20000. There is no upper bound, as that
    // would depend on the machine's load.
    EXPECT_GE(GetTickCount() - start, 20000u);
    const auto frames = mSim.ReceivedFrames();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0].subCommand, DSP_SUB_MAIN_VOLUME);
    EXPECT_EQ(frames[1].subCommand, DSP_SUB_MAIN_VOLUME);
    // Frames of the MCU group are allowed after the failure because closing the device sends them;
    // a DSP frame here would mean that the upload went on.
    for (std::size_t i = 2; i < frames.size(); ++i) EXPECT_EQ(frames[i].group, MCMD_MCU) << "only the goodbye follows";
    EXPECT_EQ(mSink.Notices(), (std::vector<std::wstring>{L"${profile_send_fail}"}));
    EXPECT_FALSE(Device().IsOpen());
    EXPECT_EQ(Device().mQueueMode.load(), 0);
    EXPECT_EQ(Find<CSliderUI>(L"slider_ch_volume_1")->GetValue(), Trunc(file->channels[1].gain * 10.0f));
}

TEST_F(ProfileFilesTest, ASceneFileSavedUnderABareNameGetsItsExtension) {
    // Set directly in the live profile, with no control moved. The saved text must match the live
    // profile exactly, so it has to contain this value.
    Live().channels[4].gain = -17.0f;
    Answer(PathOf("bare"));
    Manager().SaveSenceConfigToFile();
    Settle(100);
    EXPECT_EQ(mSink.Notices(), (std::vector<std::wstring>{L"${profile_save_ok}"}));
    EXPECT_EQ(ReadFile(PathOf("bare.spf")), ProfileJson::SceneFileText(Live()));
    // The extension is added before the file is created, so nothing may be left under the bare
    // name.
    EXPECT_FALSE(std::filesystem::exists(mDir + "/bare"));
    EXPECT_TRUE(mSim.ReceivedFrames().empty());
    EXPECT_EQ(mWatch->shows, 0);
}

// ---- Whole-device files ----

struct WholeFile {
    // The contents of a whole-device file in the form the JSON writer takes: the live
    // configuration, ten scenes and ten name slots. The same object later serves as the expected
    // state of the processor.
    std::unique_ptr<Profile> live = std::make_unique<Profile>();
    std::unique_ptr<Profile[]> scenes = std::make_unique<Profile[]>(10);
    // A slot has eight UTF-16 units and a name of eight characters fills it without a terminator,
    // so the names are written through StoreSlot and read through SlotName, not as ordinary
    // strings.
    char16_t names[10][8] = {};
    std::string Text() const { return ProfileJson::WholeFileText(*live, scenes.get(), names); }
};

WholeFile DistinctWholeFile() {
    WholeFile f;
    Fill(*f.live, 20);
    // Scenes take seeds 1 to 10 and the live configuration seed 20, so no two share their values.
    // The names run from S1 to S9; the tenth needs a name of its own, as one character past '9' is
    // not a digit.
    for (int k = 0; k < 10; ++k) {
        Fill(f.scenes[k], k + 1);
        // The tenth: eight Chinese characters, sixteen bytes on the wire.
        const std::u16string name = k == 9 ? u"\u57CE\u5E02\u5BCC\u9A7E\u9AD8\u901F\u516C\u8DEF"
                                           : u"S" + std::u16string(1, static_cast<char16_t>(u'1' + k));
        scene_names::StoreSlot(f.names[k], name);
    }
    return f;
}

// Scenes 1 to 10 in order, each its own values and its own name (slot k - 1) before its
// store command 08 [k 01]; then the live configuration through the queue; the processor then
// holds the file.
TEST_F(ProfileFilesTest, AWholeDeviceFileStoresTheTenScenesInOrder) {
    // Works on the flat list of recorded frames, cut into blocks of kSceneFrames per scene, so a
    // single missing or extra frame shifts the later blocks and fails the checks on scene byte,
    // name and store.
    const WholeFile file = DistinctWholeFile();
    Answer(WriteFile("car.wpf", file.Text()));
    Manager().LoadWholeConfigFromFile();
    ASSERT_TRUE(WaitForWorkers(1));
    EXPECT_TRUE(mSink.Notices().empty());
    EXPECT_EQ(mWatch->shows, 1);
    const auto frames = mSim.ReceivedFrames();
    ASSERT_GE(frames.size(), static_cast<std::size_t>(10 * kSceneFrames));
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE("scene " + std::to_string(k));
        // Scene 4, for example, begins at 3 * 239 = 717, with its name at 954 and its store
        // command at 955.
        const std::size_t first = static_cast<std::size_t>((k - 1) * kSceneFrames);
        for (std::size_t i = first; i < first + kSceneFrames - 2; ++i) {
            ASSERT_EQ(frames[i].group, MCMD_DSP) << i;
            EXPECT_EQ(frames[i].payload[0], k) << "the scene byte, frame " << i;
        }
        const auto& name = frames[first + kSceneFrames - 2];
        const auto& store = frames[first + kSceneFrames - 1];
        EXPECT_EQ(name.group, MCMD_SCENE);
        EXPECT_EQ(name.subCommand, SCENE_SUB_NAME);
        // The payload is the scene number, the length and the name's bytes. The length is 16 even
        // for a short name such as S1, as the rest of the field is filled up.
        std::vector<std::uint8_t> want = {static_cast<std::uint8_t>(k), 16};
        const auto wire = WireName(scene_names::SlotName(file.names[k - 1]));
        want.insert(want.end(), wire.begin(), wire.end());
        EXPECT_EQ(name.payload, want);
        EXPECT_EQ(store.subCommand, SCENE_SUB_SAVE);
        EXPECT_EQ(store.payload, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(k), 1}));
    }
    // The tenth name, eight Chinese characters, fills its 16 bytes.
    const auto& tenth = frames[10 * kSceneFrames - 2].payload;
    // The first two bytes are skipped because they are the scene number and the length, not part
    // of the name.
    EXPECT_EQ(std::count(tenth.begin() + 2, tenth.end(), 0), 0);
    // The live configuration follows with scene byte 0, main volume first.
    ASSERT_GT(frames.size(), static_cast<std::size_t>(10 * kSceneFrames));
    EXPECT_EQ(frames[10 * kSceneFrames].subCommand, DSP_SUB_MAIN_VOLUME);
    // 2390 frames for the scenes and 239 for the live configuration, which has volume and mute but
    // no name or store: 2629 in all.
    EXPECT_EQ(frames.size(), static_cast<std::size_t>(10 * kSceneFrames + 2 + kSceneFrames - 2));

    const sim::ProcessorState state = mSim.State();
    for (int k = 0; k < 10; ++k) {
        ExpectHolds(state.scenes[k], file.scenes[k], "scene " + std::to_string(k + 1));
        EXPECT_TRUE(state.sceneStored[k]) << k;
        // DeviceName counts scenes from 1, while Slot and the arrays count from 0. Both the
        // processor's name and the window's own list must match the file.
        EXPECT_EQ(DeviceName(k + 1), scene_names::SlotName(file.names[k])) << k;
        EXPECT_EQ(Slot(k), scene_names::SlotName(file.names[k])) << k;
    }
    ExpectHolds(state.live, *file.live, "live");
    EXPECT_TRUE(Device().IsOpen());
}

TEST_F(ProfileFilesTest, UnpluggedDuringSceneFourOfAWholeDeviceLoad) {
    const WholeFile file = DistinctWholeFile();
    Answer(WriteFile("car.wpf", file.Text()));
    // 3 * 239 + 40 = 757 reports: three scenes are complete and the fourth breaks off long before
    // its store command, which comes last in the block.
    mSim.UnplugAfterReports(3 * kSceneFrames + 40);
    const DWORD start = GetTickCount();
    Manager().LoadWholeConfigFromFile();
    ASSERT_TRUE(WaitForWorkers(1));
    // The notice may arrive after the worker has ended, so it is awaited separately. The full
    // comparison below then shows that no failure notice was added to it.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return mSink.Count(L"${device_plugout}") == 1; }));
    EXPECT_LT(GetTickCount() - start, 15000u) << "no 20-second wait after a failed upload";
    const sim::ProcessorState state = mSim.State();
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(state.sceneStored[k]) << k;
        EXPECT_EQ(DeviceName(k + 1), scene_names::SlotName(file.names[k])) << k;
    }
    // A partly sent scene must not count as stored, and the upload must not go on to the later
    // ones.
    for (int k = 3; k < 10; ++k) EXPECT_FALSE(state.sceneStored[k]) << k;
    EXPECT_EQ(mSink.Notices(), (std::vector<std::wstring>{L"${device_plugout}"}));
    EXPECT_FALSE(Device().IsOpen());
    EXPECT_EQ(Device().mQueueMode.load(), 0);
    EXPECT_FALSE(mWnd->GetLoadingWnd());
}

// Starts from a processor that already holds ten stored scenes, so that a save has something to
// read back which the window could not have known from its defaults.
class WholeSaveTest : public ProfileFilesTest {
protected:
    // Ten stored scenes with their names and values, and a live configuration, all distinct.
    void PrepareProcessor() override {
        const WholeFile file = DistinctWholeFile();
        mSim.EditState([&](sim::ProcessorState& s) {
            for (int k = 0; k < 10; ++k) {
                sim::SceneConfig& c = s.scenes[k];
                for (int o = 0; o < 8; ++o) {
                    // Multiples of 100 are whole dB and survive the truncation in the later
                    // comparison; scene 10, output 8 gets -1600.
                    c.outputs[o].trimHundredths = static_cast<std::int16_t>(-100 * ((o + k) % 30));
                    // The frequency is different for all 80 pairs of scene and output, as the
                    // output adds at most 7 to steps of 10. 250 is a q of 2.5 and 150 a gain of -3
                    // dB.
                    c.outputs[o].bands[2] = sim::EqBandState{static_cast<std::uint16_t>(500 + k * 10 + o), 250, 150};
                    c.outputs[o].type = static_cast<std::uint8_t>(o + 1);
                    c.mix[3][o] = static_cast<std::uint8_t>(k + o);
                }
                s.sceneStored[k] = true;
                const auto wire = WireName(scene_names::SlotName(file.names[k]));
                std::copy(wire.begin(), wire.end(), s.sceneNames[k].begin());
            }
            // Read back as -21 dB at the end of the save test; the value lies outside those given
            // to the scenes, so it can only come from the live configuration.
            s.live.outputs[5].trimHundredths = -2100;
        });
    }
};

// The file holds what the processor holds, read back scene by scene.
TEST_F(WholeSaveTest, TheFileHoldsWhatTheProcessorHolds) {
    const std::wstring path = PathOf("device.wpf");
    Answer(path);
    Manager().SaveWholeConfigToFile();
    ASSERT_TRUE(WaitForWorkers(1));
    EXPECT_EQ(mSink.Notices(), (std::vector<std::wstring>{L"${profile_save_ok}"}));
    const std::string text = ReadFile(path);
    ASSERT_FALSE(text.empty());
    // Written from what the manager holds after the read-back.
    char16_t held[10][8] = {};
    for (int k = 0; k < 10; ++k) scene_names::StoreSlot(held[k], Slot(k));
    // The profiles are passed as a pointer to the first of ten, and GetSceneProfile counts from 1.
    EXPECT_EQ(text, ProfileJson::WholeFileText(Live(), Manager().GetSceneProfile(1), held));

    // The comparison above would miss an error shared by the manager and the file, so the file is
    // also parsed into fresh profiles and compared with the simulator's own state.
    auto live = std::make_unique<Profile>();
    auto scenes = std::make_unique<Profile[]>(10);
    char16_t names[10][8] = {};
    ProfileJson json;
    ASSERT_TRUE(json.LoadWholeFile(path.c_str(), *live, scenes.get(), names));
    const sim::ProcessorState state = mSim.State();
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE("scene " + std::to_string(k + 1));
        for (int o = 0; o < 8; ++o) {
            EXPECT_EQ(Trunc(scenes[k].channels[o].gain) * 100, state.scenes[k].outputs[o].trimHundredths) << o;
            EXPECT_EQ(scenes[k].GetEqBands(o)[2].freq, state.scenes[k].outputs[o].bands[2].freqHz) << o;
            EXPECT_EQ(scenes[k].outputs[o], state.scenes[k].outputs[o].type) << o;
            EXPECT_EQ(scenes[k].inputs[3][o], state.scenes[k].mix[3][o]) << o;
        }
        EXPECT_EQ(scene_names::SlotName(names[k]), DeviceName(k + 1));
    }
    EXPECT_FLOAT_EQ(live->channels[5].gain, -21.0f);
    EXPECT_TRUE(Device().IsOpen());
}

// A scene the processor does not answer for: nothing is written (the old file stays), the
// notice says why, the device is closed.
TEST_F(WholeSaveTest, ASilentReadBackKeepsTheOldFile) {
    const std::wstring path = WriteFile("device.wpf", "old contents");
    Answer(path);
    // As for an upload, a command is sent twice before it counts as failed, so both replies have
    // to be dropped.
    mSim.DropNextReplies(2);
    Manager().SaveWholeConfigToFile();
    ASSERT_TRUE(WaitForWorkers(1));
    EXPECT_EQ(mSink.Notices(), (std::vector<std::wstring>{L"${profile_read_fail}"}));
    // Holds as long as the file is opened for writing only after the whole read-back has
    // succeeded.
    EXPECT_EQ(ReadFile(path), "old contents");
    EXPECT_FALSE(Device().IsOpen());
    EXPECT_FALSE(mWnd->GetLoadingWnd());
}

// A path that cannot be written: the whole read-back happens first, then the box, and the
// loading window closes only after it.
TEST_F(WholeSaveTest, AnUnwritablePathIsToldAfterTheReadBack) {
    bool loadingDuringBox = false;
    std::size_t framesAtBox = 0;
    // Runs while the notice is being raised, the one moment at which the loading window and the
    // number of frames can be seen as they are during the box.
    mSink.onNotice = [&](const std::wstring&) {
        loadingDuringBox = mWnd->GetLoadingWnd() != nullptr;
        framesAtBox = mSim.ReceivedFrames().size();
    };
    // The folder does not exist, so the file cannot be created although the dialog returned a
    // path.
    Answer(PathOf("no such folder/device.wpf"));
    Manager().SaveWholeConfigToFile();
    ASSERT_TRUE(WaitForWorkers(1));
    EXPECT_EQ(mSink.Notices(), (std::vector<std::wstring>{L"${profile_create_error}"}));
    EXPECT_TRUE(loadingDuringBox);
    EXPECT_FALSE(mWnd->GetLoadingWnd());
    // Ten scenes read back, the live configuration loaded and read back as a connection does.
    EXPECT_EQ(framesAtBox, mSim.ReceivedFrames().size());
    const auto frames = mSim.ReceivedFrames();
    const auto loads = std::count_if(frames.begin(), frames.end(), [](const sim::ReceivedFrame& f) {
        return f.group == MCMD_SCENE && f.subCommand == SCENE_SUB_LOAD;
    });
    // Ten loads for the scenes and one for the live configuration.
    EXPECT_EQ(loads, 11);
    // 60 frames per scene is a deliberately loose lower bound: it tells a real read-back from bare
    // load commands without fixing the exact number of reads.
    EXPECT_GT(frames.size(), mConnectFrames.size() + 10 * 60);
    EXPECT_TRUE(Device().IsOpen());
    // The handler refers to local variables of this test, so it has to be removed before they go
    // out of scope; a notice during the teardown would otherwise write to them.
    mSink.onNotice = nullptr;
}

}  // namespace
}  // namespace e2e
