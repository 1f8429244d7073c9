// The calibration dialog opened from the main window against the virtual processor, on a
// program clock twenty times faster than the wall clock: whole runs, failures, stopping,
// closing, unplugging, a held-up user-interface thread, the system close command, and the
// records the window takes, refuses and frees.
#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <utility>

#include "device/reply_records.h"
#include "manager/filter_math.h"
#include "platform/clock.h"
#include "platform/messaging.h"
#include "tests/e2e/main_window_fixture.h"
#include "ui/auto_cal_wnd.h"
#include "ui/ui_equalizer_ac.h"

using namespace DuiLib;

#if defined(__SANITIZE_THREAD__)
// Qt scales a large image for a painter on threads of its own pool, which share Qt's own
// data under Qt's own (uninstrumented) locks: ThreadSanitizer would report the memory
// calls Qt's core library makes there. The main window and this dialog are large enough
// to be drawn that way; nothing of ours runs on those threads.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libQt6Core.so.6\ncalled_from_lib:libQt6Gui.so.6\n"; }
#endif

namespace {

// Used twice: as the factor of the fixture's mClock, and to turn a pause in program time into wall
// time, where 100 ms of program time become 5 ms.
constexpr double kClockFactor = 20.0;
// Program time a whole run may take (a few seconds of wall time).
constexpr DWORD kRunMs = 200000;
// As zero-based channels these are 0 to 5, so the output mask of a full run has its six low bits
// set: 0x3F.
constexpr int kFrontOutputs = 6;  // outputs 1 to 6 have front roles, 7 and 8 subwoofers

using Range = std::pair<int, int>;

// The toolkit's diagnostic lines: the layout must build without any.
std::vector<std::string>& Traces() {
    // Built at the first call and shared by the whole test program, so lines left by one test
    // would show up in the next unless the fixture clears them.
    static std::vector<std::string> lines;
    return lines;
}
// A plain function, because the trace sink is set by function address. The text is copied into a
// string, so it need not outlive the call.
void RecordTrace(const char* line) { Traces().emplace_back(line); }

// What reaches the dialog, seen before the dialog handles it: the statuses, the progress
// values the worker posts (and whether the one before was shown when the next came), and
// the texts "tips" showed, in order.
class Observer : public IMessageFilterUI {
public:
    // Call this inside the script, before the run starts. The observer itself must be declared
    // outside Open, because the window's manager is given its address and may call it for as long
    // as the window exists.
    void Attach(WindowImplBase& w) {
        mTips = w.GetPaintManager().FindControl(L"tips");
        mProgress = w.GetPaintManager().FindControlAs<CProgressUI>(L"progress");
        ASSERT_NE(mTips, nullptr);
        ASSERT_NE(mProgress, nullptr);
        // Registered after both controls are known to exist: a failed ASSERT returns from Attach
        // before this line, and MessageHandler uses the two pointers without checking them.
        w.GetPaintManager().AddMessageFilter(this);
        // Takes the text shown before the run, so that the recorded list begins with the opening
        // hint rather than with the first phase.
        NoteTips();
    }
    LRESULT MessageHandler(UINT msg, WPARAM wParam, LPARAM, bool& handled) override {
        // Leaving the message unhandled lets it go on to the dialog; the observer watches and
        // takes nothing away.
        handled = false;
        // The dialog has not seen the current message yet, so this picks up the text the message
        // before it left. The text set by the very last message needs a further NoteTips call
        // after the run.
        NoteTips();
        if (msg == WM_IRC_PROGRESS) {
            // When 20 arrives, the bar must already stand at 10; if it does not, the dialog
            // skipped showing a value. The first value has no predecessor and is not checked.
            if (!progress.empty() && mProgress->GetValue() != progress.back()) ++progressNotShown;
            progress.push_back(static_cast<int>(wParam));
        }
        // The same message also carries reply records, with a sub-command in wParam and a pointer
        // in lParam. The bound lets the statuses through and keeps those out; wParam is unsigned,
        // so no lower bound is needed.
        if (msg == WM_IRC_VALUE && wParam <= IRC_RET_TEST_EXIT) {
            statuses.push_back(static_cast<int>(wParam));
            // Runs on the thread that dispatches messages, before the dialog gets the status. A
            // callback that sleeps therefore holds up the whole user-interface thread, which the
            // lag test relies on.
            if (onStatus) onStatus(static_cast<int>(wParam));
        }
        return 0;
    }
    // Stores a text when it differs from the last one stored, so repeated calls add nothing. A
    // text set and replaced between two calls leaves no entry.
    void NoteTips() {
        const std::wstring text = mTips->GetRawText();
        if (tips.empty() || tips.back() != text) tips.push_back(text);
    }
    int ProgressShown() const { return mProgress->GetValue(); }

    // Kept in order of arrival with repeats, so a status delivered twice or missed changes the
    // list.
    std::vector<int> statuses;
    std::vector<int> progress;
    // Covers the values up to the last but one, since a value is checked when its successor comes.
    // The final one has to be checked through ProgressShown.
    int progressNotShown = 0;
    std::vector<std::wstring> tips;
    std::function<void(int)> onStatus;

private:
    // Borrowed from the observed window: valid while that window lives, so ProgressShown and
    // NoteTips belong inside the script.
    CControlUI* mTips = nullptr;
    CProgressUI* mProgress = nullptr;
};

// Fixture that puts the scaled clock, the discard handler and the trace sink around the main
// window. A test passes a script to Open, which runs it inside the dialog's modal loop; the
// helpers then compare the frames the virtual processor recorded and its state with what the
// dialog shows.
class AutoCalTest : public e2e::MainWindowTest {
protected:
    void SetUp() override {
        // Before any thread that waits starts (the device link's worker starts with the window).
        platform::SetClock(&mClock);
        // Reply records travel as raw pointers in posted messages. One that is discarded with its
        // window reaches no handler that could free it, so this hook has to be in place before
        // windows exist.
        platform::SetDiscardedMessageHandler(&DeleteReplyRecord);
        MainWindowTest::SetUp();
        // From here on (the dialog's layout and everything it does) no toolkit complaint.
        Traces().clear();
        // Set after the base SetUp, so lines from building the main window are not counted, and
        // after the clear, so lines from an earlier test are not either.
        DuiLib::SetTraceSink(&RecordTrace);
    }
    // Takes things down from the inside out: the dialog, a quit left pending, the main window, and
    // then the hooks. The hooks stay until the windows are gone because the tear-down can still
    // discard messages and read the clock.
    void TearDown() override {
        DestroyAutoCalWnd();
        detail::ClearQuit();
        MainWindowTest::TearDown();
        DuiLib::SetTraceSink(nullptr);
        platform::SetDiscardedMessageHandler(nullptr);
        // The clock is a member of the fixture and the platform was given its address, so it must
        // let go before the fixture is destroyed.
        platform::SetClock(nullptr);
        // ADD_FAILURE does not return, so the loop reports all collected lines and not just the
        // first.
        for (const std::string& line : Traces()) ADD_FAILURE() << "toolkit: " << line;
    }

    // Opens the dialog from the main window and runs script inside its modal loop.
    int Open(const std::function<void(WindowImplBase&, CAutoCalWnd&)>& script) {
        // The last function opens the dialog and blocks in its modal loop; the script runs
        // meanwhile and has to bring the dialog to a close, or Open does not return. The value
        // handed back is the dialog's own result.
        return smallwnd::DriveModal(
            L"AutoCalWnd",
            [&](WindowImplBase& w) {
                auto* cal = dynamic_cast<CAutoCalWnd*>(&w);
                ASSERT_NE(cal, nullptr);
                script(w, *cal);
            },
            [&] { return ShowAutoCalWnd(Hwnd(), &Manager()); });
    }

    template <class T>
    static T* As(WindowImplBase& w, const std::wstring& name) {
        // A missing control is reported but does not end the test, since ASSERT cannot be used in
        // a function that returns a value. Callers that go on to use the pointer check it for null
        // themselves.
        T* c = w.GetPaintManager().FindControlAs<T>(name);
        EXPECT_NE(c, nullptr) << QString::fromStdWString(name).toStdString();
        return c;
    }
    // A control's text as stored: the language key it shows.
    static std::wstring Raw(WindowImplBase& w, const wchar_t* name) {
        CControlUI* c = w.GetPaintManager().FindControl(name);
        // A missing control gives a text that no expected key equals, so the comparison fails with
        // a readable message instead of a null access.
        return c ? c->GetRawText() : L"<missing>";
    }
    static std::wstring Tips(WindowImplBase& w) { return Raw(w, L"tips"); }
    // Gives false when the time runs out, so callers wrap it in ASSERT_TRUE to avoid checking a
    // run that has not got there.
    static bool Wait(const std::function<bool()>& pred, DWORD ms = kRunMs) { return testsupport::WaitUntil(pred, ms); }

    // Starts a run and waits until its worker has ended.
    static void RunToEnd(WindowImplBase& w, CAutoCalWnd& cal) {
        testsupport::Drive(w).Click(L"start_auto_cal");
        // No wait is needed here: the click has already started the worker by the time it returns.
        ASSERT_TRUE(cal.IsWorkerRunning());
        ASSERT_TRUE(Wait([&] { return !cal.IsWorkerRunning(); }));
        // The worker may end with messages still queued for the dialog. Pumping delivers them, so
        // that callers see the final text, progress and buttons.
        testsupport::Pump(20);
    }
    // Leaves only output 1 ticked (a short run).
    static void OnlyFirstOutput(WindowImplBase& w) {
        // A click toggles, so this works once on a freshly opened dialog, where the front boxes
        // are ticked. Boxes 1 to 5 are cleared and box 0 stays, which leaves the mask 0x01.
        for (int i = 1; i < kFrontOutputs; ++i) testsupport::Drive(w).Click(L"ch_checkbox_" + std::to_wstring(i));
    }

    // The calibration control frames (IRC_Ctrl) the processor received: their operations.
    std::vector<std::vector<std::uint8_t>> CtrlFrames() const {
        std::vector<std::vector<std::uint8_t>> out;
        // Control and status polling share one sub-command and differ in the operation type: a set
        // is a control frame, a get is a poll. The tests expect 1 in the first byte for start, 0
        // for stop, 2 for apply and 3 for discard.
        for (const auto& f : Frames(MCMD_DSP, IRC_SUB_STATUS))
            if (f.opType == OP_SET) out.push_back(f.payload);
        return out;
    }
    std::vector<std::uint8_t> CtrlOps() const {
        std::vector<std::uint8_t> ops;
        // An empty payload becomes 0xFF, which no test expects as an operation, so it shows up as
        // a mismatch instead of being read past its end.
        for (const auto& p : CtrlFrames()) ops.push_back(p.empty() ? 0xFF : p[0]);
        return ops;
    }
    // Counts since the recording was last cleared. Tests take the count, pump for a while and
    // compare: an unchanged count shows that the worker no longer polls.
    std::size_t StatusPolls() const {
        std::size_t n = 0;
        for (const auto& f : Frames(MCMD_DSP, IRC_SUB_STATUS)) n += f.opType == OP_GET ? 1 : 0;
        return n;
    }
    // The ranges requested of sub-command sub, per output.
    std::map<int, std::vector<Range>> Requests(std::uint8_t sub) const {
        std::map<int, std::vector<Range>> out;
        // The payload holds the output, the first index and the last index: {0, 9, 17} adds the
        // range 9 to 17 under output 0. Shorter payloads are skipped, and ranges keep the order in
        // which they were requested.
        for (const auto& f : Frames(MCMD_DSP, sub))
            if (f.opType == OP_GET && f.payload.size() >= 3) out[f.payload[0]].emplace_back(f.payload[1], f.payload[2]);
        return out;
    }
    // An edit stays in the simulator for later dialogs of the same test, so a test that loops over
    // cases sets its fields again on each pass.
    void EditCalibration(const std::function<void(sim::CalibrationState&)>& edit) {
        mSim.EditState([&](sim::ProcessorState& s) { edit(s.calibration); });
    }

    // Every output of the mask was read in full, and no other.
    void ExpectEveryOutputRead(std::uint16_t mask) const {
        std::vector<Range> spectrumRuns;
        // Thirteen runs of nine points, 0-8, 9-17 and so on up to 108-116, and then the last four,
        // 117-120: 13 * 9 + 4 = 121 points.
        for (int first = 0; first <= 108; first += 9) spectrumRuns.emplace_back(first, first + 8);
        spectrumRuns.emplace_back(117, 120);
        // Six bands and then five, which together are the 11 correction bands, 0 to 10.
        const std::vector<Range> eqRuns{{0, 5}, {6, 10}};
        auto spectrum = Requests(IRC_SUB_SPECTRUM);
        auto eq = Requests(IRC_SUB_EQ);
        for (int ch = 0; ch < kOutputCount; ++ch) {
            SCOPED_TRACE(ch);
            const bool measured = (mask >> ch) & 1;
            // Whole lists are compared, so a range that is missing, repeated or out of order
            // fails. For an output that sent no request the map's operator[] supplies an empty
            // list, which is what an output outside the mask must have.
            EXPECT_EQ(spectrum[ch], measured ? spectrumRuns : std::vector<Range>{});
            EXPECT_EQ(eq[ch], measured ? eqRuns : std::vector<Range>{});
        }
    }
    // The chart shows what the processor measured and computed for the outputs of the mask.
    void ExpectChartHoldsTheProcessorsData(UIEqualizerAc& chart, std::uint16_t mask) const {
        // One copy of the state, so the spectrum and the correction are judged against the same
        // moment.
        const sim::CalibrationState cal = mSim.State().calibration;
        std::array<double, kCurvePoints> grid{};
        MakeLogFrequencyGrid(kCurveSampleRateHz, kCurvePoints, grid.data());
        for (int ch = 0; ch < kOutputCount; ++ch) {
            SCOPED_TRACE(ch);
            if (!((mask >> ch) & 1)) continue;
            const auto& spectrum = chart.GetSpectrumCurve(ch);
            for (int j = 0; j < kIrcSpectrumPoints; ++j) {
                const sim::IrcSpectrumPoint& pt = cal.spectrum[ch][j];
                // Splits the value and narrows it to float the way the chart's data is expected to
                // have been made, because the checks below compare exactly: 100050 gives 1000 +
                // 0.5 = 1000.5.
                const float hz = static_cast<float>(pt.freqHundredths / 100 + (pt.freqHundredths % 100) / 100.0);
                // Division and remainder both round towards zero, so the two parts carry the same
                // sign: -350 gives -3 and -50, together -3.5 dB.
                const float db = static_cast<float>(static_cast<std::int8_t>(pt.gainHundredths / 100) +
                                                    static_cast<std::int8_t>(pt.gainHundredths % 100) / 100.0);
                // The chart keeps whole hertz, so 1000.5 is expected as 1000; the gain below keeps
                // its fraction.
                EXPECT_EQ(spectrum.freq[j], static_cast<double>(static_cast<int>(hz))) << j;
                EXPECT_EQ(spectrum.gain[j], static_cast<double>(db)) << j;
            }
            // The correction's 11 bands, the output's other bands flat at their ISO centres.
            std::array<double, kCurvePoints> expected{};
            std::array<double, kCurvePoints> band{};
            // The number of bands depends on the output, and the response must be summed over the
            // same bands as in the chart.
            const int bands = ch < kWideOutputCount ? kWideBandCount : kNarrowBandCount;
            for (int b = 0; b < bands; ++b) {
                // Starting values of a flat band. The first kIrcEqBands bands replace them with
                // the processor's correction; later bands keep them.
                double freq = g_IsoBandFreqs[b], q = kDefaultQ, gain = 0.0;
                if (b < kIrcEqBands) {
                    const sim::EqBandState& e = cal.eq[ch][b];
                    freq = e.freqHz;
                    q = static_cast<float>(e.qHundredths / 100 + (e.qHundredths % 100) / 100.0);
                    // The gain is stored in tenths of a decibel raised by 18 dB to stay positive:
                    // 240 gives 24 - 18 = 6 dB, 180 gives 0 and 0 gives -18.
                    gain = static_cast<float>(e.gain18Tenths / 10 + (e.gain18Tenths % 10) / 10.0 - 18.0);
                }
                CalcPeakingResponse(kCurveSampleRateHz, freq, gain, q, grid.data(), band.data(), kCurvePoints);
                // Filters in series multiply their responses, so in decibels the bands simply add
                // up.
                for (int p = 0; p < kCurvePoints; ++p) expected[p] += band[p];
            }
            const auto& eq = chart.GetEqCurve(ch);
            for (int p = 0; p < kCurvePoints; ++p) {
                // The grid must match exactly, while the gain gets a tiny tolerance for rounding
                // in the sums. ASSERT stops at the first wrong point instead of reporting the
                // whole curve.
                ASSERT_EQ(eq.freq[p], grid[p]) << p;
                ASSERT_NEAR(eq.gain[p], expected[p], 1e-9) << p;
            }
        }
    }

    // A member, so it exists before SetUp installs it and outlives the threads that TearDown ends.
    platform::ScaledClock mClock{kClockFactor};
};

// ---- A whole run ----

TEST_F(AutoCalTest, AWholeRunReadsEveryFrontOutputShowsEachPhaseAndApplies) {
    Observer seen;
    const int result = Open([&](WindowImplBase& w, CAutoCalWnd& cal) {
        EXPECT_EQ(w.GetTitle(), L"updatefwwnd");
        // The main window is minimised behind the dialog, which stays shown.
        EXPECT_TRUE(tktest::WidgetOf(Hwnd())->isMinimized());
        EXPECT_TRUE(IsWindowVisible(w.GetHWND()));
        EXPECT_EQ(g_pAutoCalWnd, &cal);
        // The device holds the dialog's window handle while the dialog is open; the end of the
        // test checks that it is cleared again.
        EXPECT_EQ(Device().mIrcWnd.load(), w.GetHWND());
        // Subwoofers are not calibrated.
        for (int i = 0; i < kOutputCount; ++i) {
            SCOPED_TRACE(i);
            auto* box = As<COptionUI>(w, L"ch_checkbox_" + std::to_wstring(i));
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->IsVisible());
            EXPECT_EQ(box->IsSelected(), i < kFrontOutputs);
            EXPECT_EQ(box->IsEnabled(), i < kFrontOutputs);
            const std::wstring tip = CResourceManager::GetInstance()->GetText(L"${irc_subwoof_not_test}");
            EXPECT_EQ(box->GetToolTip(), i < kFrontOutputs ? L"" : tip);
        }
        seen.Attach(w);
        RunToEnd(w, cal);
        // No further message follows the one that set the closing text, so the observer has to be
        // asked for it once more.
        seen.NoteTips();

        EXPECT_EQ(Frames(MCMD_DSP, IRC_SUB_TEST_MODULE).at(0).payload, (std::vector<std::uint8_t>{0x07}));
        ASSERT_FALSE(CtrlFrames().empty());
        // Operation 1 starts the run. The next two bytes are the output mask, 0x003F for the six
        // front outputs, and the last is the equaliser target, 0 for none.
        EXPECT_EQ(CtrlFrames()[0], (std::vector<std::uint8_t>{1, 0x00, 0x3F, 0}));
        const std::vector<std::wstring> phases{L"${irc_start_tips}",   L"${start_irc_tips}",  L"${detect_speaker}",
                                               L"${detect_level}",     L"${detect_location}", L"${adjust_ch_volume}",
                                               L"${compensate_eq}",    L"${test_freq_response}", L"${irc_completed}"};
        EXPECT_EQ(seen.tips, phases);
        std::vector<int> statuses{0, 1, 2, 3, 4, 5, 6};
        // Each front output contributes one pair, 7 then 8, so the whole list has 7 + 6 * 2 + 2 =
        // 21 statuses, although just nine different texts are shown.
        for (int ch = 0; ch < kFrontOutputs; ++ch) statuses.insert(statuses.end(), {7, 8});
        statuses.insert(statuses.end(), {9, 10});
        EXPECT_EQ(seen.statuses, statuses);
        EXPECT_EQ(seen.progress, (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 100}));
        // Together with the next line this proves that the bar showed each posted value: the
        // counter covers those that had a successor, ProgressShown the last one.
        EXPECT_EQ(seen.progressNotShown, 0);
        EXPECT_EQ(seen.ProgressShown(), 100);
        ExpectEveryOutputRead(0x3F);
        auto* chart = As<UIEqualizerAc>(w, L"equalizer_ac");
        ASSERT_NE(chart, nullptr);
        ExpectChartHoldsTheProcessorsData(*chart, 0x3F);
        for (int ch = 0; ch < kOutputCount; ++ch) {
            EXPECT_EQ(chart->IsSpectrumShown(ch), ch < kFrontOutputs) << ch;
            EXPECT_EQ(chart->IsEqCurveShown(ch), ch < kFrontOutputs) << ch;
        }
        EXPECT_EQ(Raw(w, L"start_auto_cal"), L"${start_irc}");
        EXPECT_TRUE(w.GetPaintManager().FindControl(L"closebtn")->IsEnabled());

        // A picture of the dialog with its curves, for the eye.
        w.GetPaintManager().UpdateLayout();
        const QImage image = w.GetPaintManager().RenderToImage();
        EXPECT_EQ(image.width(), 960);
        EXPECT_EQ(image.height(), 600);
        const auto shot = std::filesystem::path(AUTO_CAL_SHOT_DIR) / "auto_cal_run.png";
        EXPECT_TRUE(image.save(QString::fromStdString(shot.string()), "PNG"));

        testsupport::Drive(w).Click(L"irc_save_data");
        EXPECT_EQ(Tips(w), L"${irc_applyed}");
        // No 0 between them: the run finished by itself, so the dialog sent no stop.
        EXPECT_EQ(CtrlOps(), (std::vector<std::uint8_t>{1, 2}));
        EXPECT_EQ(CtrlFrames().back(), (std::vector<std::uint8_t>{2, 0, 0, 0}));
        testsupport::Drive(w).Click(L"closebtn");  // decided: no question
    });
    EXPECT_EQ(result, 1);
    // Checked again after closing: a result that was applied must not be followed by the discard
    // that closing sends in other cases.
    EXPECT_EQ(CtrlOps(), (std::vector<std::uint8_t>{1, 2}));
    // The processor's live bands hold the correction of every measured output.
    const sim::ProcessorState s = mSim.State();
    // Applying copies the computed correction into the processor's live bands, so the two parts of
    // its state must now agree.
    for (int ch = 0; ch < kFrontOutputs; ++ch)
        for (int b = 0; b < kIrcEqBands; ++b) {
            SCOPED_TRACE(ch * 100 + b);
            EXPECT_EQ(s.live.outputs[ch].bands[b].freqHz, s.calibration.eq[ch][b].freqHz);
            EXPECT_EQ(s.live.outputs[ch].bands[b].gain18Tenths, s.calibration.eq[ch][b].gain18Tenths);
        }
    EXPECT_FALSE(tktest::WidgetOf(Hwnd())->isMinimized());
    EXPECT_EQ(g_pAutoCalWnd, nullptr);
    EXPECT_EQ(Device().mIrcWnd.load(), nullptr);
}

TEST_F(AutoCalTest, TheStartCarriesTheChosenStepsAndEqualiserTarget) {
    struct Case {
        const char* what;
        int effect;                         // option clicked, -1 none
        std::vector<const wchar_t*> clear;  // module boxes cleared
        // One bit for each module box: irc_eq is 0x01, irc_delay 0x02 and irc_phase 0x04. Clearing
        // irc_delay leaves 0x07 - 0x02 = 0x05.
        std::uint8_t modules;
        // The clicked option's index plus one, so that 0 can mean no target: option 0 sends 1 and
        // option 8 sends 9.
        std::uint8_t eqMode;
    };
    const Case cases[] = {
        {"no target, every step", -1, {}, 0x07, 0},
        {"target 0", 0, {}, 0x07, 1},
        {"target 8", 8, {}, 0x07, 9},
        {"target 4 then no delay", 4, {L"irc_delay"}, 0x05, 5},
        {"phase only", -1, {L"irc_eq", L"irc_delay"}, 0x04, 0},
        {"equaliser only", 2, {L"irc_delay", L"irc_phase"}, 0x01, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one simulator, and the exact frame counts below hold only when the
        // recording starts empty.
        mSim.ClearRecording();
        const int result = Open([&](WindowImplBase& w, CAutoCalWnd& cal) {
            if (c.effect >= 0) testsupport::Drive(w).Click(L"audio_effect_" + std::to_wstring(c.effect));
            for (const wchar_t* name : c.clear) testsupport::Drive(w).Click(name);
            testsupport::Drive(w).Click(L"start_auto_cal");
            EXPECT_EQ(Raw(w, L"start_auto_cal"), L"${stop}");
            EXPECT_FALSE(w.GetPaintManager().FindControl(L"closebtn")->IsEnabled());
            // Two polls show that the worker is well inside its loop, so the next click stops a
            // run that is really under way.
            ASSERT_TRUE(Wait([&] { return StatusPolls() >= 2; }));
            testsupport::Drive(w).Click(L"start_auto_cal");  // stop
            // Checked without waiting: the stop click joins the worker before it returns.
            EXPECT_FALSE(cal.IsWorkerRunning());
            testsupport::Drive(w).Click(L"closebtn");
        });
        // A stopped run leaves no result, so closing asks nothing and returns 0.
        EXPECT_EQ(result, 0);
        const auto modules = Frames(MCMD_DSP, IRC_SUB_TEST_MODULE);
        ASSERT_EQ(modules.size(), 1u);
        EXPECT_EQ(modules[0].payload, std::vector<std::uint8_t>{c.modules});
        ASSERT_EQ(CtrlFrames().size(), 3u);  // start, stop, discard on closing
        EXPECT_EQ(CtrlFrames()[0], (std::vector<std::uint8_t>{1, 0x00, 0x3F, c.eqMode}));
        EXPECT_EQ(CtrlFrames()[1], (std::vector<std::uint8_t>{0, 0, 0, 0}));
        EXPECT_EQ(CtrlFrames()[2], (std::vector<std::uint8_t>{3, 0, 0, 0}));
    }
}

TEST_F(AutoCalTest, ARunTheDeviceEndsItselfCountsAsDone) {
    // Makes the simulated run end with the exit status in place of the usual final one; the dialog
    // must treat both as a finished run with data to apply.
    EditCalibration([](sim::CalibrationState& c) { c.exitRun = true; });
    Observer seen;
    const int result = Open([&](WindowImplBase& w, CAutoCalWnd& cal) {
        OnlyFirstOutput(w);
        seen.Attach(w);
        RunToEnd(w, cal);
        EXPECT_EQ(seen.statuses.back(), IRC_RET_TEST_EXIT);
        EXPECT_EQ(Tips(w), L"${irc_completed}");
        EXPECT_EQ(seen.ProgressShown(), 100);
        EXPECT_TRUE(w.GetPaintManager().FindControl(L"start_auto_cal")->IsEnabled());
        ExpectEveryOutputRead(0x01);
        testsupport::Drive(w).Click(L"irc_save_data");
        EXPECT_EQ(Tips(w), L"${irc_applyed}");
        // The result has already been applied, so this sends no frame, as the operations checked
        // at the end show, and merely puts the opening hint back.
        testsupport::Drive(w).Click(L"irc_cancel_data");  // decided already
        EXPECT_EQ(Tips(w), L"${irc_start_tips}");
        testsupport::Drive(w).Click(L"closebtn");
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(CtrlOps(), (std::vector<std::uint8_t>{1, 2}));
}

TEST_F(AutoCalTest, TheMainWindowsButtonReadsTheDeviceBackAfterAnAppliedRun) {
    const int result = smallwnd::DriveModal(
        L"AutoCalWnd",
        [&](WindowImplBase& w) {
            auto* cal = dynamic_cast<CAutoCalWnd*>(&w);
            ASSERT_NE(cal, nullptr);
            OnlyFirstOutput(w);
            RunToEnd(w, *cal);
            testsupport::Drive(w).Click(L"irc_save_data");
            testsupport::Drive(w).Click(L"closebtn");
        },
        [&] {
            // Opens the dialog through the main window's button instead of through Open, because
            // the button's handler is what acts on the dialog's result. The 0 returned here is the
            // lambda's own and says nothing about that result.
            MainWindowTest::Click(Find<CControlUI>(L"btn_irc"));
            return 0;
        });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(CtrlOps(), (std::vector<std::uint8_t>{1, 2}));
    // The result 1 disconnects and connects again: the read-back brings the correction in.
    auto* connect = Pm().FindControlAs<CSButtonUI>(L"btnConnect");
    ASSERT_NE(connect, nullptr);
    // Both conditions are needed: the button shows that the link is up again, and the absence of
    // the loading window that the read-back has finished.
    ASSERT_TRUE(Wait([&] { return connect->IsSelected() && !mWnd->GetLoadingWnd(); }, 60000));
    EXPECT_TRUE(Device().IsOpen());
    EXPECT_FALSE(tktest::WidgetOf(Hwnd())->isMinimized());
    const sim::ProcessorState s = mSim.State();
    for (int b = 0; b < kIrcEqBands; ++b) {
        SCOPED_TRACE(b);
        const EqBand& band = Live().channels[0].bands[b];
        EXPECT_EQ(band.freq, s.calibration.eq[0][b].freqHz);
        // The device's tenths are turned into decibels, 240 giving 24 - 18 = 6.0. The tolerance of
        // 0.05 is half of one such step.
        EXPECT_NEAR(band.gain, s.calibration.eq[0][b].gain18Tenths / 10.0 - 18.0, 0.05);
    }
}

// ---- Failures ----

TEST_F(AutoCalTest, AFailedRunNamesItsReasonAndLeavesNothingToApply) {
    const struct {
        std::uint8_t reason;
        const wchar_t* text;
    } cases[] = {
        {0, L"${irc_failed_level}"}, {1, L"${irc_failed_mic}"},      {2, L"${irc_failed_speaker}"},
        {3, L"${irc_failed_delay}"}, {4, L"${irc_failed_ch_volume}"}, {5, L"${irc_failed_eq}"},
        {7, L"${detect_level}"},  // a reason without a text keeps the last phase shown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // Set on each pass, since the simulator keeps the previous case's reason.
        EditCalibration([&](sim::CalibrationState& s) {
            s.failRun = true;
            s.failWith = c.reason;
        });
        mSim.ClearRecording();
        const int result = Open([&](WindowImplBase& w, CAutoCalWnd& cal) {
            RunToEnd(w, cal);
            EXPECT_EQ(Tips(w), c.text);
            EXPECT_EQ(Raw(w, L"start_auto_cal"), L"${start_irc}");
            EXPECT_TRUE(w.GetPaintManager().FindControl(L"start_auto_cal")->IsEnabled());
            EXPECT_TRUE(w.GetPaintManager().FindControl(L"closebtn")->IsEnabled());
            const std::size_t polls = StatusPolls();
            testsupport::Pump(100);
            // The count is taken after the failure, so a worker that carried on would raise it
            // during the pump.
            EXPECT_EQ(StatusPolls(), polls) << "the worker stopped polling";
            testsupport::Drive(w).Click(L"irc_save_data");
            EXPECT_EQ(Tips(w), L"${irc_start_tips}");
            testsupport::Drive(w).Click(L"closebtn");  // no result: discarded without a question
        });
        EXPECT_EQ(result, 0);
        // The failed run sends no stop, and pressing apply without a result sends nothing; the 3
        // is the discard sent on closing.
        EXPECT_EQ(CtrlOps(), (std::vector<std::uint8_t>{1, 3}));
    }
}

TEST_F(AutoCalTest, StartingWithoutAnyStepWarnsAndSendsNothing) {
    const int result = Open([&](WindowImplBase& w, CAutoCalWnd& cal) {
        for (const wchar_t* name : {L"irc_eq", L"irc_delay", L"irc_phase"}) testsupport::Drive(w).Click(name);
        // The inner script runs only if the message box appears, so this flag is what proves that
        // the warning came.
        bool warned = false;
        // The warning is modal, so the click on start does not return until the box has been
        // answered. The box therefore needs a driver of its own, nested in the dialog's script.
        smallwnd::DriveModal(
            L"MsgWnd",
            [&](WindowImplBase& box) {
                warned = true;
                EXPECT_EQ(Raw(box, L"MessageTitle"), L"${tips}");
                EXPECT_EQ(Raw(box, L"MessageText"), L"${irc_option_warning_tips}");
                EXPECT_FALSE(box.GetPaintManager().FindControl(L"cancel_btn")->IsVisible());
                testsupport::Drive(box).Click(L"confirm_btn");
            },
            [&] {
                testsupport::Drive(w).Click(L"start_auto_cal");
                return 0;
            });
        EXPECT_TRUE(warned);
        EXPECT_FALSE(cal.IsWorkerRunning());
        // Gives a frame sent by mistake time to reach the processor before the recordings are
        // checked for being empty.
        testsupport::Pump(50);
        EXPECT_TRUE(Frames(MCMD_DSP, IRC_SUB_TEST_MODULE).empty());
        EXPECT_TRUE(Frames(MCMD_DSP, IRC_SUB_STATUS).empty());
        EXPECT_EQ(Tips(w), L"${irc_start_tips}");
        testsupport::Drive(w).Click(L"closebtn");
    });
    EXPECT_EQ(result, 0);
}

// ---- Stopping and closing ----

TEST_F(AutoCalTest, StoppingMidRunJoinsTheWorkerAndFreesLaterRecords) {
    Observer seen;
    const int result = Open([&](WindowImplBase& w, CAutoCalWnd& cal) {
        auto* chart = As<UIEqualizerAc>(w, L"equalizer_ac");
        ASSERT_NE(chart, nullptr);
        // Taken before the start. The run is stopped at ${detect_location}, before the frequency
        // response phase, so this value must still be there at the end.
        const double firstGain = chart->GetSpectrumCurve(0).gain[5];
        seen.Attach(w);
        testsupport::Drive(w).Click(L"start_auto_cal");
        ASSERT_TRUE(Wait([&] { return Tips(w) == L"${detect_location}"; }));
        testsupport::Drive(w).Click(L"start_auto_cal");
        EXPECT_FALSE(cal.IsWorkerRunning());
        EXPECT_EQ(CtrlOps(), (std::vector<std::uint8_t>{1, 0}));
        EXPECT_EQ(Tips(w), L"${irc_stoped}");
        EXPECT_EQ(Raw(w, L"start_auto_cal"), L"${start_irc}");
        EXPECT_TRUE(w.GetPaintManager().FindControl(L"closebtn")->IsEnabled());
        const std::size_t polls = StatusPolls();
        // Replies that arrive after the stop change nothing and are freed (the leak check).
        auto* point = new IrcSpectrumRecord{0, 5, 1000.0f, 9.0f};
        auto* band = new IrcEqRecord{0, 10, 1000, 2.0f, 6.0f};
        auto* distance = new IrcChannelRecord{1, {}};
        distance->value.asFloat = 2.0f;
        // A successful post passes the record to the window, and the test must not touch or delete
        // it afterwards.
        ASSERT_TRUE(::PostMessage(w.GetHWND(), WM_IRC_VALUE, IRC_SUB_SPECTRUM, reinterpret_cast<LPARAM>(point)));
        ASSERT_TRUE(::PostMessage(w.GetHWND(), WM_IRC_VALUE, IRC_SUB_EQ, reinterpret_cast<LPARAM>(band)));
        ASSERT_TRUE(::PostMessage(w.GetHWND(), WM_IRC_VALUE, IRC_SUB_DISTANCE, reinterpret_cast<LPARAM>(distance)));
        // A late final status must not turn the stopped run into a completed one: the text stays
        // and there is still nothing to apply.
        ASSERT_TRUE(::PostMessage(w.GetHWND(), WM_IRC_VALUE, IRC_RET_TEST_DONE, 100));
        testsupport::Pump(100);
        EXPECT_EQ(chart->GetSpectrumCurve(0).gain[5], firstGain);
        // The distance record above names channel 1, so a visible label would mean that it had
        // been taken.
        EXPECT_FALSE(w.GetPaintManager().FindControl(L"ch_1: ")->IsVisible());
        EXPECT_EQ(Tips(w), L"${irc_stoped}");
        EXPECT_EQ(StatusPolls(), polls);
        testsupport::Drive(w).Click(L"irc_save_data");  // nothing to apply
        EXPECT_EQ(Tips(w), L"${irc_start_tips}");
        testsupport::Drive(w).Click(L"closebtn");
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(CtrlOps(), (std::vector<std::uint8_t>{1, 0, 3}));
}

// The dialog returns 1 when the result was settled with one of its two buttons or by answering
// yes, and 0 otherwise. Discarding with the button and answering no thus send the same frames, {1,
// 3}, but return 1 and 0.
TEST_F(AutoCalTest, ClosingDecidesAnUndecidedResult) {
    enum class Before { Applied, Discarded, Nothing };
    struct Case {
        const char* what;
        bool run;
        Before before;
        const wchar_t* answer;  // the closing question's button, null when none may come
        int result;
        std::vector<std::uint8_t> ops;
    };
    const Case cases[] = {
        {"applied: no question", true, Before::Applied, nullptr, 1, {1, 2}},
        {"discarded: no question", true, Before::Discarded, nullptr, 1, {1, 3}},
        {"a result and yes", true, Before::Nothing, L"confirm_btn", 1, {1, 2}},
        {"a result and no", true, Before::Nothing, L"cancel_btn", 0, {1, 3}},
        {"no result", false, Before::Nothing, nullptr, 0, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mSim.ClearRecording();
        bool asked = false;
        const int result = Open([&](WindowImplBase& w, CAutoCalWnd& cal) {
            OnlyFirstOutput(w);
            if (c.run) RunToEnd(w, cal);
            if (c.before == Before::Applied) testsupport::Drive(w).Click(L"irc_save_data");
            if (c.before == Before::Discarded) testsupport::Drive(w).Click(L"irc_cancel_data");
            if (!c.answer) {
                testsupport::Drive(w).Click(L"closebtn");
                return;
            }
            // The question is modal and opens inside the click on closebtn, so it is answered from
            // a nested script while that click is still waiting.
            smallwnd::DriveModal(
                L"MsgWnd",
                [&](WindowImplBase& box) {
                    asked = true;
                    EXPECT_EQ(Raw(box, L"MessageText"), L"${irc_apply_tips}");
                    testsupport::Drive(box).Click(c.answer);
                },
                [&] {
                    testsupport::Drive(w).Click(L"closebtn");
                    return 0;
                });
        });
        EXPECT_EQ(asked, c.answer != nullptr);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(CtrlOps(), c.ops);
    }
}

// ---- The device goes, the user-interface thread lags, the program ends ----

TEST_F(AutoCalTest, UnpluggingMidRunClosesTheWindowWithOneAndEndsTheWorker) {
    const int result = Open([&](WindowImplBase& w, CAutoCalWnd&) {
        testsupport::Drive(w).Click(L"start_auto_cal");
        ASSERT_TRUE(Wait([&] { return Tips(w) == L"${detect_level}"; }));
        mSim.UnplugNow();
        // The disconnect closes the calibration window with 1 and the link.
        Manager().Disconnect();
        EXPECT_FALSE(Device().IsOpen());
    });
    // Open returns once the window has closed and its worker has been joined: a worker the
    // disconnect did not stop would hold it for ever.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(g_pAutoCalWnd, nullptr);
    EXPECT_EQ(Device().mIrcWnd.load(), nullptr);
}

TEST_F(AutoCalTest, AUserInterfaceHeldUpBeyondThePauseMissesNoOutput) {
    Observer seen;
    // Each status waits three pauses of wall time before the window takes it.
    const auto hold = std::chrono::milliseconds(static_cast<int>(3 * CAutoCalWnd::kPollPauseMs / kClockFactor));
    // The observer sleeps before the dialog sees the status, while the worker keeps running on its
    // own thread. With a pause of 100 ms the hold is 300 / 20 = 15 ms of wall time.
    seen.onStatus = [&](int) { std::this_thread::sleep_for(hold); };
    const int result = Open([&](WindowImplBase& w, CAutoCalWnd& cal) {
        seen.Attach(w);
        RunToEnd(w, cal);
        EXPECT_EQ(Tips(w), L"${irc_completed}");
        // Holds despite the delay: the ranges of each output were requested once and in order,
        // with none lost or asked for again.
        ExpectEveryOutputRead(0x3F);
        auto* chart = As<UIEqualizerAc>(w, L"equalizer_ac");
        ASSERT_NE(chart, nullptr);
        ExpectChartHoldsTheProcessorsData(*chart, 0x3F);
        EXPECT_EQ(seen.progress, (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 100}));
        testsupport::Drive(w).Click(L"irc_cancel_data");
        EXPECT_EQ(Tips(w), L"${irc_canceled}");
        testsupport::Drive(w).Click(L"closebtn");
    });
    EXPECT_EQ(result, 1);
}

TEST_F(AutoCalTest, TheSystemCloseStopsTheDeviceDiscardsAndEndsTheProgram) {
    const int result = Open([&](WindowImplBase& w, CAutoCalWnd& cal) {
        testsupport::Drive(w).Click(L"start_auto_cal");
        // Waits for a phase in the middle of the run, so that closing has a live worker to end and
        // a running device to stop.
        ASSERT_TRUE(Wait([&] { return Tips(w) == L"${detect_location}"; }));
        tktest::WidgetOf(w.GetHWND())->close();  // Alt+F4
        EXPECT_FALSE(cal.IsWorkerRunning());
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(detail::QuitPending()) << "the program's quit";
    // The stop comes before the discard, as when the user stops and then closes; no question is
    // asked although the run was cut short.
    EXPECT_EQ(CtrlOps(), (std::vector<std::uint8_t>{1, 0, 3}));
    EXPECT_FALSE(mSim.State().calibration.running);
    // The window went before the opener returned, while the device object still exists.
    EXPECT_EQ(g_pAutoCalWnd, nullptr);
    EXPECT_EQ(smallwnd::FindWindowOfClass(L"AutoCalWnd"), nullptr);
    EXPECT_EQ(Device().mIrcWnd.load(), nullptr);
    const std::size_t polls = StatusPolls();
    testsupport::Pump(50);
    EXPECT_EQ(StatusPolls(), polls);
    // The quit flag belongs to the whole program and would otherwise still be pending in whatever
    // runs next.
    detail::ClearQuit();
}

// The main window's tear-down mid-run: the calibration window goes and its worker ends
// before the manager closes the device; nothing is asked afterwards.
TEST_F(AutoCalTest, TheMainWindowsTearDownEndsARunningCalibrationFirst) {
    const int result = Open([&](WindowImplBase& w, CAutoCalWnd& cal) {
        testsupport::Drive(w).Click(L"start_auto_cal");
        ASSERT_TRUE(Wait([&] { return Tips(w) == L"${detect_level}"; }));
        ASSERT_TRUE(cal.IsWorkerRunning());
        // Called from inside the dialog's own modal loop and takes the dialog away, so the script
        // must not use w or cal after this line.
        mWnd->StopWorkers();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g_pAutoCalWnd, nullptr);
    EXPECT_EQ(smallwnd::FindWindowOfClass(L"AutoCalWnd"), nullptr);
    EXPECT_EQ(Device().mIrcWnd.load(), nullptr);
    EXPECT_FALSE(Device().IsOpen());
    EXPECT_FALSE(Manager().HasReadBackWorker());
    const std::size_t polls = StatusPolls();
    testsupport::Pump(50);
    EXPECT_EQ(StatusPolls(), polls);
}

// ---- Records and display switches ----

TEST_F(AutoCalTest, RecordsOutOfRangeAreFreedUnreadAndDistancesShowWhereTheLayoutHasALabel) {
    const int result = Open([&](WindowImplBase& w, CAutoCalWnd&) {
        auto* chart = As<UIEqualizerAc>(w, L"equalizer_ac");
        ASSERT_NE(chart, nullptr);
        // Copies rather than references: GetEqCurve gives access to the chart's own data, and a
        // reference would compare the chart with itself.
        const UIEqualizerAc::EqCurve eqBefore = chart->GetEqCurve(0);
        const UIEqualizerAc::SpectrumCurve spectrumBefore = chart->GetSpectrumCurve(1);
        // The receiver knows the record's type from the sub-command alone, so sub and the
        // pointer's type have to match. Once posted, the record belongs to the window.
        auto post = [&](WPARAM sub, auto* record) {
            ASSERT_TRUE(::PostMessage(w.GetHWND(), WM_IRC_VALUE, sub, reinterpret_cast<LPARAM>(record)));
        };
        auto distance = [](int ch, float metres) {
            auto* r = new IrcChannelRecord{ch, {}};
            r->value.asFloat = metres;
            return r;
        };
        // Refused: outputs, bands and points out of range, values the curve cannot take.
        post(IRC_SUB_EQ, new IrcEqRecord{8, 10, 1000, 2.0f, 6.0f});
        post(IRC_SUB_EQ, new IrcEqRecord{-1, 10, 1000, 2.0f, 6.0f});
        post(IRC_SUB_EQ, new IrcEqRecord{6, 11, 1000, 2.0f, 6.0f});  // output 7 has 11 bands
        // One past the last band of this output, as 11 is for output 7 above; the lower index 10
        // is accepted further down.
        post(IRC_SUB_EQ, new IrcEqRecord{0, 31, 1000, 2.0f, 6.0f});
        post(IRC_SUB_EQ, new IrcEqRecord{0, 10, 0, 2.0f, 6.0f});
        post(IRC_SUB_EQ, new IrcEqRecord{0, 10, 1000, 0.0f, 6.0f});
        // Points run from 0 to 120, so 121 is the first one refused. Point 120 of the same output
        // is taken later, which tests both sides of the limit.
        post(IRC_SUB_SPECTRUM, new IrcSpectrumRecord{1, 121, 1000.0f, 3.0f});
        post(IRC_SUB_SPECTRUM, new IrcSpectrumRecord{8, 120, 1000.0f, 3.0f});
        post(IRC_SUB_DISTANCE, distance(6, 1.5f));   // outputs 7 and 8 have no distance label
        post(IRC_SUB_DISTANCE, distance(99, 1.5f));
        // Carried but not shown: trims, speaker sizes, phases, levels, noise levels.
        for (WPARAM sub : {IRC_SUB_TRIM, IRC_SUB_SPK_SIZE, IRC_SUB_SPK_PHASE, IRC_SUB_SPK_LEVEL, IRC_SUB_NOISE_LEVEL})
            post(sub, distance(0, 1.0f));
        // The posts merely queue the records. Without this pump the comparisons below would pass
        // before the dialog had looked at them.
        testsupport::Pump(50);
        EXPECT_EQ(std::vector<double>(eqBefore.gain, eqBefore.gain + kCurvePoints),
                  std::vector<double>(chart->GetEqCurve(0).gain, chart->GetEqCurve(0).gain + kCurvePoints));
        EXPECT_EQ(std::vector<double>(spectrumBefore.gain, spectrumBefore.gain + kIrcSpectrumPoints),
                  std::vector<double>(chart->GetSpectrumCurve(1).gain, chart->GetSpectrumCurve(1).gain + kIrcSpectrumPoints));
        EXPECT_EQ(Tips(w), L"${irc_start_tips}");

        // Taken: a distance, output 1's last correction band, output 2's last point.
        post(IRC_SUB_DISTANCE, distance(2, 3.25f));
        post(IRC_SUB_EQ, new IrcEqRecord{0, 10, 1000, 2.0f, 6.0f});
        post(IRC_SUB_SPECTRUM, new IrcSpectrumRecord{1, 120, 19999.7f, 3.5f});
        testsupport::Pump(50);
        CControlUI* label = w.GetPaintManager().FindControl(L"ch_2: ");
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->IsVisible());
        EXPECT_EQ(label->GetText(), L"3.250000");
        const auto& eq = chart->GetEqCurve(0);
        // The output's other bands are flat, so the highest point of the curve is this band's 6
        // dB. The tolerance allows for grid points that do not fall exactly on 1000 Hz.
        EXPECT_NEAR(*std::max_element(eq.gain, eq.gain + kCurvePoints), 6.0, 0.5);
        EXPECT_EQ(chart->GetSpectrumCurve(1).freq[120], 19999.0);  // whole hertz, towards zero
        EXPECT_EQ(chart->GetSpectrumCurve(1).gain[120], 3.5);

        // The messages nothing posts yet.
        const struct {
            UINT msg;
            const wchar_t* tips;
        } outcomes[] = {{WM_IRC_FAILED, L"${irc_failed}"}, {WM_IRC_STOPPED, L"${irc_stoped}"},
                        {WM_IRC_COMPLETED, L"${irc_completed}"}};
        for (const auto& o : outcomes) {
            ASSERT_TRUE(::PostMessage(w.GetHWND(), o.msg, 0, 0));
            // Delivers one message before the next is posted, so that its text can be checked
            // before it is replaced.
            testsupport::Pump(20);
            EXPECT_EQ(Tips(w), o.tips);
        }
        ASSERT_TRUE(::PostMessage(w.GetHWND(), WM_IRC_PROGRESS, 42, 0));
        testsupport::Pump(20);
        EXPECT_EQ(w.GetPaintManager().FindControlAs<CProgressUI>(L"progress")->GetValue(), 42);

        // Records still queued when the window goes reach the discard handler, which frees
        // each by its type (the leak check).
        for (WPARAM sub = IRC_SUB_DISTANCE; sub <= IRC_SUB_NOISE_LEVEL; ++sub) {
            const reply::RecordKind kind = reply::RecordKindOf(WM_IRC_VALUE, sub);
            ASSERT_NE(kind, reply::kNoRecord) << sub;
            if (kind == reply::kRecordKind<IrcEqRecord>) post(sub, new IrcEqRecord{0, 1, 100, 1.0f, 1.0f});
            else if (kind == reply::kRecordKind<IrcSpectrumRecord>) post(sub, new IrcSpectrumRecord{0, 1, 100.0f, 1.0f});
            else post(sub, distance(0, 1.0f));
        }
        // Follows the posts with no pump in between; otherwise the dialog would take the records
        // itself and the discard handler would have nothing to free.
        DestroyAutoCalWnd();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g_pAutoCalWnd, nullptr);
}

TEST_F(AutoCalTest, DisplaySwitchesAndOutputBoxesChooseTheCurvesShown) {
    const int result = Open([&](WindowImplBase& w, CAutoCalWnd&) {
        auto* chart = As<UIEqualizerAc>(w, L"equalizer_ac");
        ASSERT_NE(chart, nullptr);
        auto shown = [&](bool spectrum) {
            std::vector<int> out;
            for (int k = 0; k < kOutputCount; ++k)
                out.push_back(spectrum ? chart->IsSpectrumShown(k) : chart->IsEqCurveShown(k));
            return out;
        };
        const std::vector<int> front{1, 1, 1, 1, 1, 1, 0, 0}, none(8, 0);
        EXPECT_EQ(shown(true), front);
        EXPECT_EQ(shown(false), front);
        // Hides the measured curves for all outputs and leaves the correction curves alone; the
        // two switches work independently.
        testsupport::Drive(w).Click(L"display_spk");
        EXPECT_EQ(shown(true), none);
        EXPECT_EQ(shown(false), front);
        testsupport::Drive(w).Click(L"display_eq");
        EXPECT_EQ(shown(false), none);
        // Clicked while both switches are off, so nothing changes on the chart yet. When
        // display_spk comes back on, output 2 must be missing, which shows that a curve needs both
        // its box and its switch.
        testsupport::Drive(w).Click(L"ch_checkbox_1");
        testsupport::Drive(w).Click(L"display_spk");
        EXPECT_EQ(shown(true), (std::vector<int>{1, 0, 1, 1, 1, 1, 0, 0}));
        EXPECT_EQ(shown(false), none);
        testsupport::Drive(w).Click(L"ch_checkbox_6");  // disabled: a subwoofer
        EXPECT_EQ(shown(true), (std::vector<int>{1, 0, 1, 1, 1, 1, 0, 0}));
        testsupport::Drive(w).Click(L"closebtn");
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
